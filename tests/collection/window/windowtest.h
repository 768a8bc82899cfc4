#pragma once

// Helpers of the collector's window tests: boxes answered without a screen.

#include "support/messagerecorder.h"

#include <QList>

namespace collection {

using Messages = MessageRecorder;

} // namespace collection
