#include "shared/window/windowlayout.h"

#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/inifile.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QGuiApplication>
#include <QPair>
#include <QScreen>
#include <QWidget>

bool LoadWindowLayout(QWidget *window, const QList<DataGrid *> &grids, const QString &file, const QString &section,
                      int flags)
{
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        IniFile ini(file);
        if (!ini.lastError().isEmpty())
            throw AppError(ini.lastError(), ErrorKind::FileIo);
        if (flags & wlPosition) {
            if (ini.valueExists(section, QStringLiteral("Left")) && ini.valueExists(section, QStringLiteral("Top")))
                window->move(ini.readInteger(section, QStringLiteral("Left"), window->x()),
                             ini.readInteger(section, QStringLiteral("Top"), window->y()));
        }
        if (flags & wlSize) {
            const int w = ini.readInteger(section, QStringLiteral("Width"), 0);
            const int h = ini.readInteger(section, QStringLiteral("Height"), 0);
            if (w > 0 && h > 0)
                window->resize(w, h);
        }
        if (flags & wlGrids)
            for (DataGrid *grid : grids)
                grid->restoreLayout(ini, section);
        QGuiApplication::restoreOverrideCursor();
        return true;
    } catch (const std::exception &e) {
        QGuiApplication::restoreOverrideCursor();
        WidgetsLog().tryDated(QStringLiteral(", Ошибка № 1000 ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral(" Ошибка № 1000 ") + ErrorText(e), mtError, mbOK,
                        false, 0);
        return false;
    }
}

bool SaveWindowLayout(const QWidget *window, const QList<DataGrid *> &grids, const QString &file,
                      const QString &section, int flags)
{
    try {
        QList<QPair<QString, QString>> values;
        if (flags & wlPosition) {
            values << qMakePair(QStringLiteral("Left"), QString::number(window->x()));
            values << qMakePair(QStringLiteral("Top"), QString::number(window->y()));
        }
        if (flags & wlSize) {
            values << qMakePair(QStringLiteral("Width"), QString::number(window->width()));
            values << qMakePair(QStringLiteral("Height"), QString::number(window->height()));
        }
        if (flags & wlGrids)
            for (DataGrid *grid : grids)
                grid->saveLayout(values);
        if (values.isEmpty())
            return true;
        IniFile ini(file);
        if (!ini.writeValues(section, values))
            throw AppError(ini.lastError(), ErrorKind::FileIo);
        return true;
    } catch (const std::exception &e) {
        WidgetsLog().tryDated(QStringLiteral(", Ошибка № 2000 ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral(" Ошибка № 2000 ") + ErrorText(e), mtError, mbOK,
                        false, 1);
        return false;
    }
}

void KeepFormOnScreen(QWidget *form)
{
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desk = screen->virtualGeometry();
    const QRect frame = form->frameGeometry();
    const int deskRight = desk.x() + desk.width();
    const int deskBottom = desk.y() + desk.height();
    QPoint to = frame.topLeft();
    if (to.x() >= deskRight - 10)
        to.setX(deskRight - frame.width() - 5);
    if (to.y() >= deskBottom - 10)
        to.setY(deskBottom - frame.height() - 5);
    if (to != frame.topLeft())
        form->move(to);
}
