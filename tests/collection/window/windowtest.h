#pragma once

// Helpers of the collector's window tests: boxes answered without a screen.

#include "timedmessage.h"

#include <QList>

struct Messages {
    Messages()
    {
        SetMessageInterceptor([this](const MessageRequest &r) {
            shown << r;
            return answer;
        });
    }
    ~Messages() { SetMessageInterceptor({}); }
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    QList<MessageRequest> shown;
    int answer = mrYes;
};
