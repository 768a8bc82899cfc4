// Renders every registered window to <folder>/<ClassName>.png, offscreen, filled from
// a scratch database with sample data.
//   snapshots --out DIR [--host H] [--port P] [--socket S] [--user U]
// Defaults come from PBX_TEST_DB_* (as scripts/snapshots sets them); the password only
// from PBX_TEST_DB_PASSWORD, never an argument (any local user reads those).
#include "archivesnapshots.h"
#include "browsingsnapshots.h"
#include "collectionsnapshots.h"
#include "directorysnapshots.h"
#include "installersnapshots.h"
#include "printdialogsnapshots.h"
#include "reportsnapshots.h"
#include "settingssnapshots.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/dbsetup.h"
#include "shared/core/inifile.h"
#include "shared/core/schema.h"
#include "shared/window/timedmessage.h"
#include "snapshot.h"
#include "tariffsnapshots.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace snapshots {

namespace {

void out(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

bool save(QWidget *w, const QString &path)
{
    w->show();
    w->raise();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return w->grab().save(path, "PNG");
}

// Renders the windows; the exit code of the program.
int Run(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvora"));
    QCommandLineParser args;
    args.addHelpOption();
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("folder of the pictures"),
                                    QStringLiteral("dir"));
    const QCommandLineOption hostOpt(QStringLiteral("host"), QStringLiteral("server"), QStringLiteral("host"),
                                     qEnvironmentVariable("PBX_TEST_DB_HOST", QStringLiteral("127.0.0.1")));
    const QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("port"), QStringLiteral("port"),
                                     qEnvironmentVariable("PBX_TEST_DB_PORT", QStringLiteral("3306")));
    const QCommandLineOption socketOpt(QStringLiteral("socket"), QStringLiteral("socket"), QStringLiteral("path"),
                                       qEnvironmentVariable("PBX_TEST_DB_SOCKET"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("user"), QStringLiteral("user"),
                                     qEnvironmentVariable("PBX_TEST_DB_USER", QStringLiteral("root")));
    QCommandLineOption passOpt(QStringLiteral("password"), QStringLiteral("refused"), QStringLiteral("password"));
    passOpt.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption onlyOpt(QStringLiteral("only"), QStringLiteral("render only this window"),
                                     QStringLiteral("class"));
    args.addOptions({outOpt, hostOpt, portOpt, socketOpt, userOpt, passOpt, onlyOpt});
    args.process(app);
    if (args.isSet(passOpt)) {
        out(QStringLiteral("option --password is not accepted (any local user reads the command line): "
                           "give the password in PBX_TEST_DB_PASSWORD"));
        return 2;
    }
    if (!args.isSet(outOpt)) {
        out(QStringLiteral("--out DIR is required"));
        return 2;
    }
    const QString outDir = QDir(args.value(outOpt)).absolutePath();
    QDir().mkpath(outDir);

    QTemporaryDir home;
    apphome::set(home.path());
    SetWidgetsLog(LogFile(home.filePath(QStringLiteral("error.log"))));

    ConnectionSettings server;
    server.host = args.value(hostOpt);
    server.port = args.value(portOpt).toInt();
    server.socket = args.value(socketOpt);
    server.user = args.value(userOpt);
    server.password = qEnvironmentVariable("PBX_TEST_DB_PASSWORD");
    server.database.clear();
    const QString name = QStringLiteral("snapshots_%1").arg(QApplication::applicationPid());
    Database db(LogFile(home.filePath(QStringLiteral("error.log"))));
    int failures = 0;
    try {
        QString error;
        if (!db.connect(server, &error))
            throw AppError(QStringLiteral("server unreachable: ") + error);
        dbsetup::CreateCallDatabase(db, name, schema::BaseSchemaPath(), QStringLiteral("admin"));
        InsertSnapshotSampleData(db);
        ConnectionSettings s = server;
        s.database = name;
        s.toIni(*std::make_unique<IniFile>(SettingsFilePath(QStringLiteral("admin.ini")), true));

        // one line per subsystem
        RegisterSharedSnapshots();
        RegisterCollectionSnapshots();
        RegisterBrowsingSnapshots();
        RegisterArchiveSnapshots();
        RegisterPrintDialogSnapshots();
        RegisterReportSnapshots();
        RegisterSettingsSnapshots();
        RegisterTariffSnapshots();
        RegisterDirectorySnapshots();
        RegisterInstallerSnapshots();

        SnapshotContext context{db, home.path() + QLatin1Char('/')};
        for (const SnapshotEntry &e : SnapshotRegistry()) {
            if (args.isSet(onlyOpt) && e.name != args.value(onlyOpt))
                continue;
            const QString path = outDir + QLatin1Char('/') + e.name + QStringLiteral(".png");
            bool ok = false;
            try {
                if (e.create) {
                    std::unique_ptr<QWidget> w(e.create(context));
                    QWidget *top = w.get();
                    ok = top && save(top, path);
                    // an owner window created with it goes too
                    if (QWidget *owner = top ? top->parentWidget() : nullptr) {
                        w.release();
                        delete owner->window();
                    }
                } else if (e.openModal) {
                    QTimer::singleShot(300, [&] {
                        if (QWidget *modal = QApplication::activeModalWidget()) {
                            ok = modal->grab().save(path, "PNG");
                            modal->close();
                        }
                    });
                    e.openModal(context);
                }
            } catch (const std::exception &ex) {
                out(e.name + QStringLiteral(": ") + ErrorText(ex));
            }
            out((ok ? QStringLiteral("ok      ") : QStringLiteral("FAILED  ")) + path);
            failures += ok ? 0 : 1;
        }
    } catch (const std::exception &e) {
        out(QStringLiteral("snapshots failed: ") + ErrorText(e));
        failures += 1;
    }
    try {
        dbsetup::DropDatabase(db, name);
    } catch (...) {
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

} // namespace snapshots

int main(int argc, char **argv)
{
    return snapshots::Run(argc, argv);
}
