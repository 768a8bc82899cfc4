#include "collection/window/windowapp.h"

#include "collection/core/collectorengine.h"
#include "collection/window/mainform.h"
#include "platform/core/singleinstance.h"
#include "platform/core/termsignals.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/window/connection.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QToolTip>

namespace collection {

namespace {

int refuseSecondCopy()
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("SMDR"),
                    QStringLiteral("Запуск второй копии программы недопустим."), QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    return 3;
}

} // namespace

int RunWindow(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Brenvik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Brenvik"));
    // One copy per user; and one collector per program folder (the headless mode takes the same lock).
    platform::SingleInstanceLock lock(QStringLiteral("Brenvik"));
    if (!lock.tryLock())
        return refuseSecondCopy();
    QLockFile folderLock(GetAppDir() + QStringLiteral("brenvik.lock"));
    folderLock.setStaleLockTime(0);
    if (!folderLock.tryLock(0))
        return refuseSecondCopy();

    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(252, 208, 56));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);
    app.setQuitOnLastWindowClosed(false);

    Database db;
    CollectorEngine engine(db, GetAppDir());
    SetWidgetsLog(engine.logs().smdr);
    ConnectAtStartBrenvik();

    TMainForm form(engine);
    platform::WatchTerminationSignals(&form, [&form] {
        form.finish();
        QCoreApplication::quit();
    });
    // End of the session: the port is closed first, the rest when the loop ends.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&engine] {
        if (engine.serial().isOpen()) {
            try {
                engine.serial().close();
            } catch (const std::exception &e) {
                engine.logs().smdr.dated(QStringLiteral(", Ошибка закрытия порта при завершении работы системы: ") +
                                         ErrorText(e));
            }
        }
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] { form.finish(); });
    form.start();
    const int status = QApplication::exec();
    form.finish();
    return status;
}

} // namespace collection
