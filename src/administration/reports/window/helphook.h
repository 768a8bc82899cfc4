#pragma once

#include <functional>

namespace reports {

// The help of the report windows: a window asks for a topic number and the program
// shows it. Until the program sets a handler, asking does nothing.
using HelpHandler = std::function<void(int topic)>;
void SetHelpHandler(HelpHandler handler);
void ShowHelpTopic(int topic);

} // namespace reports
