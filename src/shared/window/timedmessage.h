#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class LogFile;
class QWidget;

// Kinds of message (they choose the icon).
enum MsgKind { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

// Buttons, a set of bits (so 4 is OK alone and 3 is Yes and No).
enum MsgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
    mbHelp = 1u << 10,
};

// Dialog results.
enum MsgResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrHelp = 11
};

// Default background of the boxes (the button face colour).
QColor ButtonFaceColor();

// A message box that can close itself: after `seconds` (1..255, 0 = never) it closes
// with Yes (expiryYes) or Cancel. Yes and No read "Да" and "Нет"; the label
// "lbl_count" in its top-left corner says "Time is expired." when the time ran out.
// Unless keepPosition, it is centred on the active window. Returns the result code,
// 0 when showing failed ("Error № 0 ..." logged). Always on top.
int TimedMessageDlg(const QString &caption, const QString &text, MsgKind kind, unsigned buttons, bool keepPosition,
                    int seconds, const QColor &colour = ButtonFaceColor(), bool expiryYes = true);

// A plain message (the program's name as caption, OK).
void ShowPlainMessage(QWidget *parent, const QString &text);

// The log the window routines write their failures to (error.log of the program
// folder unless the program sets another).
const LogFile &WidgetsLog();
void SetWidgetsLog(const LogFile &log);

// Everything a box would show; handed to the interceptor instead of showing it.
struct MessageRequest {
    QString caption;
    QString text;
    MsgKind kind = mtInformation;
    unsigned buttons = mbOK;
    int seconds = 0;
    bool plain = false; // ShowPlainMessage
};
// For unattended runs and tests: when set, boxes are not shown; the interceptor's
// answer is the result. Pass an empty function to show boxes again.
void SetMessageInterceptor(std::function<int(const MessageRequest &)> interceptor);
