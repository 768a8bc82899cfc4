#include "databasesetup.h"

#include "shared/core/apperror.h"
#include "shared/core/dbsetup.h"
#include "shared/core/inifile.h"
#include "shared/core/passwords.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"

#include <QDir>

namespace installer {

namespace {

void Connect(Database &db, const ConnectionSettings &root)
{
    QString error;
    if (!db.connect(root, &error))
        throw AppError(QStringLiteral("Не удалось подключиться к серверу: ") + error);
}

} // namespace

bool CallDatabaseExists(const ConnectionSettings &root, const QString &name)
{
    Database db;
    Connect(db, root);
    return !db.SelectText(QStringLiteral("show databases like \"") + SqlLikeLiteral(name) + QLatin1Char('"')).isEmpty();
}

DatabaseSetupResult SetUpCallDatabase(const ConnectionSettings &root, const QString &programDir, int port,
                                      const QString &adminPassword, const QString &name)
{
    Database db(LogFile(programDir + QStringLiteral("error.log")));
    Connect(db, root);
    DatabaseSetupResult result;
    const dbsetup::Result made = dbsetup::CreateCallDatabase(db, name, schema::BaseSchemaPath(), adminPassword);
    result.created = made.created;
    result.adminPassword = made.adminPassword;
    if (!made.created)
        return result;

    QDir().mkpath(programDir + QStringLiteral("Setting"));
    result.settingsPath = programDir + QStringLiteral("Setting/admin.ini");
    IniFile ini(result.settingsPath, true);
    ConnectionSettings app = ConnectionSettings::fromIni(ini);
    app.host = QStringLiteral("127.0.0.1");
    app.port = port;
    app.socket.clear();
    app.database = name;
    app.user = QStringLiteral("userAdmin");
    app.password = passwords::Random(20);
    dbsetup::GrantAccount(db, name, app.user, QStringLiteral("127.0.0.1"), app.password);
    const QString collectorPassword = passwords::Random(20);
    result.collectorUser = dbsetup::CollectorUser();
    dbsetup::GrantCollectorAccount(db, name, result.collectorUser, app.host, collectorPassword);
    if (!app.toIni(ini) ||
        !ini.writeValues(CollectorAccountSection(), {{QStringLiteral("user"), result.collectorUser},
                                                     {QStringLiteral("password"), collectorPassword}}))
        throw AppError(QStringLiteral("Не удалось записать ") + ini.path() + QStringLiteral(": ") + ini.lastError());
    return result;
}

} // namespace installer
