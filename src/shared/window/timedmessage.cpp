#include "shared/window/timedmessage.h"

#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

std::function<int(const MessageRequest &)> &interceptor()
{
    static std::function<int(const MessageRequest &)> f;
    return f;
}

LogFile &widgetsLog()
{
    static LogFile log;
    return log;
}

struct ButtonDef {
    unsigned bit;
    QMessageBox::StandardButton standard;
    int result;
};

const ButtonDef kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrHelp},
};

QMessageBox::Icon iconOf(MsgKind kind)
{
    switch (kind) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

QColor ButtonFaceColor()
{
    return QColor(0xF0, 0xF0, 0xF0);
}

const LogFile &WidgetsLog()
{
    LogFile &log = widgetsLog();
    if (!log.isSet())
        log = LogFile(GetAppDir() + QStringLiteral("error.log"));
    return log;
}

void SetWidgetsLog(const LogFile &log)
{
    widgetsLog() = log;
}

void SetMessageInterceptor(std::function<int(const MessageRequest &)> f)
{
    interceptor() = std::move(f);
}

int TimedMessageDlg(const QString &caption, const QString &text, MsgKind kind, unsigned buttons, bool keepPosition,
                    int seconds, const QColor &colour, bool expiryYes)
{
    seconds = qBound(0, seconds, 255);
    QString body = text;
    if (!body.startsWith(QLatin1String("\r\n")))
        body.prepend(QLatin1String("\r\n"));

    if (interceptor()) {
        MessageRequest r{caption, body, kind, buttons, seconds, false};
        return interceptor()(r);
    }

    QPointer<QMessageBox> box;
    QMap<QAbstractButton *, int> results;
    try {
        box = new QMessageBox(iconOf(kind), caption, QString(body).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        if (buttons == 0)
            buttons = mbOK;
        for (const ButtonDef &b : kButtons) {
            if (!(buttons & b.bit))
                continue;
            QAbstractButton *button = nullptr;
            if (b.bit == mbAll) // no standard "All" button: one of our own
                button = box->addButton(QStringLiteral("Все"), QMessageBox::AcceptRole);
            else
                button = box->addButton(b.standard);
            if (b.bit == mbYes)
                button->setText(QStringLiteral("Да"));
            else if (b.bit == mbNo)
                button->setText(QStringLiteral("Нет"));
            results.insert(button, b.result);
        }
        auto *count = new QLabel(box);
        count->setObjectName(QStringLiteral("lbl_count"));
        count->move(4, 2);
        count->setText(QString());
        count->setAttribute(Qt::WA_TranslucentBackground);
        count->setAlignment(Qt::AlignVCenter);
        count->adjustSize();
        box->setProperty("countdown", seconds);
        box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, colour);
        if (colour == QColor(Qt::red) || colour == QColor(Qt::black)) {
            pal.setColor(QPalette::WindowText, Qt::white);
            pal.setColor(QPalette::Text, Qt::white);
        }
        box->setPalette(pal);
    } catch (const std::exception &e) {
        QGuiApplication::restoreOverrideCursor();
        delete box;
        throw AppError(QStringLiteral("Error № 100-0 ") + ErrorText(e), ErrorKind::Other);
    }

    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();

    if (!keepPosition) {
        if (QWidget *active = QApplication::activeWindow(); active && active != box) {
            box->adjustSize();
            const QRect a = active->frameGeometry();
            box->move(a.left() + a.width() / 2 - box->width() / 2, a.top() + a.height() / 2 - box->height() / 2);
        }
    }

    QTimer timer;
    timer.setInterval(1000);
    if (seconds != 0) {
        QObject::connect(&timer, &QTimer::timeout, box, [box, expiryYes] {
            try {
                const int left = box->property("countdown").toInt() - 1;
                box->setProperty("countdown", left);
                if (left < 1) {
                    if (auto *l = box->findChild<QLabel *>(QStringLiteral("lbl_count"))) {
                        l->setText(QStringLiteral("Time is expired."));
                        l->adjustSize();
                    }
                    box->done(expiryYes ? mrYes : mrCancel);
                }
            } catch (const std::exception &e) {
                WidgetsLog().tryLine(QStringLiteral("Error № 00 ") + ErrorText(e));
            }
        });
        timer.start();
    }

    int result = 0;
    try {
        const int code = box->exec();
        timer.stop();
        if (box) {
            if (QAbstractButton *clicked = box->clickedButton(); clicked && results.contains(clicked))
                result = results.value(clicked);
            else if (code == mrYes || code == mrCancel) // closed by the countdown
                result = code;
            else
                result = (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk; // Esc or window close
        }
    } catch (const std::exception &e) {
        timer.stop();
        WidgetsLog().tryLine(QStringLiteral("Error № 0 ") + ErrorText(e));
        result = 0;
    }
    delete box;
    return result;
}

void ShowPlainMessage(QWidget *parent, const QString &text)
{
    if (interceptor()) {
        MessageRequest r{QApplication::applicationName(), text, mtInformation, mbOK, 0, true};
        interceptor()(r);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                    QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")), QMessageBox::Ok, parent);
    box.exec();
}
