#pragma once

// Window tests: message boxes recorded and answered instead of shown.

#include "shared/window/timedmessage.h"

#include <QList>

// While it lives, boxes are recorded instead of shown and answered with `answer`.
struct MessageRecorder {
    explicit MessageRecorder(int answerWith = mrYes) : answer(answerWith)
    {
        SetMessageInterceptor([this](const MessageRequest &r) {
            shown << r;
            return answer;
        });
    }
    ~MessageRecorder() { SetMessageInterceptor({}); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

    QList<MessageRequest> shown;
    int answer;
};
