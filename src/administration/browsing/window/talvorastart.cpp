#include "administration/browsing/window/talvorastart.h"

#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/alerts/core/alertevaluation.h"
#include "administration/browsing/window/mainwindow.h"
#include "administration/browsing/window/talvoraapplication.h"
#include "administration/maintenance/window/repairwindow.h"
#include "administration/reports/window/helphook.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/programlocale.h"
#include "shared/core/schema.h"
#include "shared/window/connection.h"
#include "shared/window/helpwindow.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QToolTip>

#include <cstdio>

namespace browsing {

namespace {

QStringList commandArguments(const QStringList &arguments)
{
    return apphome::withoutHomeOption(arguments);
}

} // namespace

bool TalvoraWindowWanted(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QStringList rest = commandArguments(arguments);
    return rest.size() < 2 || (rest.size() == 2 && rest[1] == QLatin1String("r"));
}

int RunTalvoraWindow(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("talvora: no display for the window (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                   "The jobs run without one: talvora import | rate | eval-formula | report | check-db | upgrade-db | "
                   "run-script (see talvora --help).\n",
                   stderr);
        return 2;
    }
    TalvoraApplication app(argc, argv);
    ApplyProgramLocale();
    QString translationError;
    if (!LoadQtTranslations(&translationError))
        std::fprintf(stderr, "talvora: %s\n", qPrintable(translationError));
    // The desktop entry and the icon of the package (a build has none: Qt's default icon).
    QGuiApplication::setDesktopFileName(QStringLiteral("talvora"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("talvora"), QApplication::windowIcon()));
    QApplication::setApplicationName(QStringLiteral("Talvora"));
    const QStringList arguments = QApplication::arguments();
    apphome::set(apphome::resolve(arguments));
    alerts::EvaluateAfterJobs(alerts::AlertMailing::Background);
    const LogFile log(GetAppDir() + QStringLiteral("error.log"));
    SetWidgetsLog(log);
    Database db(log);

    if (!ConnectAtStartTalvora(db))
        return 0;
    // However the program ends from here on, the host and database it worked with are kept.
    struct ConnectionKeeper {
        const Database &db;
        const LogFile &log;
        ~ConnectionKeeper() { SaveConnectionAtEnd(db.settings(), ConnectionSettingsPath(), log); }
    } keeper{db, log};
    const QStringList rest = commandArguments(arguments);
    if (rest.size() == 2 && rest[1] == QLatin1String("r")) {
        // The repair window before the login: no call list to refresh yet.
        maintenance::TfrmRepair repair(db, {});
        repair.exec();
    }
    try {
        if (!admin::login::LoginAtStart([&db] { return admin::ShowLogin(db); }))
            return 0;
    } catch (...) {
        // Logged and shown by the kind of the error; without a login the program ends.
        ReportEscapedError(std::current_exception(), nullptr);
        return 1;
    }
    schema::UpgradeAtStart(db);

    // Hints: yellow as in the collector's windows, shown by the status bar as well.
    QPalette tips = QToolTip::palette();
    tips.setColor(QPalette::ToolTipBase, QColor(252, 208, 56));
    tips.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(tips);

    // The report windows' help buttons open the program's help window.
    reports::SetHelpHandler([](int topic) { OpenHelp(topic); });
    TfrmMain window(db);
    try {
        window.blackList.reload(db);
    } catch (const std::exception &e) {
        log.dated(QStringLiteral(", ") + ErrorText(e));
    }
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window] { window.sessionEnding(); });
    app.errorHandler = [&window](std::exception_ptr error, QObject *receiver) {
        window.handleEscaped(error, receiver);
    };
    window.show();
    window.startUp();
    const int status = QApplication::exec();
    window.saveSettings();
    app.errorHandler = {};
    return status;
}

} // namespace browsing
