#include "shared/window/fontadjust.h"

#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/window/timedmessage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

bool IsDefaultDpi(int &dpi)
{
    try {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            throw AppError(QStringLiteral("no screen"), ErrorKind::Other);
        dpi = qRound(screen->logicalDotsPerInchX());
        return dpi == 96;
    } catch (const std::exception &e) {
        WidgetsLog().tryDated(QStringLiteral(", Ошибка № 1003 ") + ErrorText(e));
        return false;
    }
}

namespace {

void setOwnFont(QWidget *w, int height)
{
    if (!w->testAttribute(Qt::WA_SetFont))
        return;
    QFont f = w->font();
    f.setFamily(QStringLiteral("Tahoma"));
    if (height < 0)
        f.setPixelSize(-height);
    else if (height > 0)
        f.setPointSize(height);
    w->setFont(f);
}

} // namespace

void SetControlFonts(QWidget *control, int height)
{
    if (!control)
        return;
    try {
        setOwnFont(control, height);
    } catch (const std::exception &) {
        throw AppError(QStringLiteral("Ошибка изменения размера одного из шрифтов в контроле: ") +
                           control->objectName(),
                       ErrorKind::Other);
    }
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        try {
            SetControlFonts(child, height);
        } catch (const std::exception &e) {
            WidgetsLog().tryDated(QStringLiteral(", Ошибка № 1002 ") + ErrorText(e));
        }
    }
}

void AdjustWindowFonts(QWidget *window)
{
    int dpi = 96;
    if (IsDefaultDpi(dpi))
        return;
    try {
        SetControlFonts(window, -12);
    } catch (const std::exception &e) {
        WidgetsLog().tryDated(QStringLiteral(", Ошибка № 1001 ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral("Ошибка № 1001 ") + ErrorText(e), mtError, mbOK, false,
                        0);
    }
}
