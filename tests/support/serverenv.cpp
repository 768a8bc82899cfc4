/*
 * Finds a server through prefixed environment variables and rebuilds a named database on it. The
 * connection is made with no database chosen, because the one wanted may not exist yet.
 */
#include "support/serverenv.h"

#include "shared/core/apperror.h"
#include "shared/core/dbsetup.h"
#include "shared/core/schema.h"

ConnectionSettings ServerSettingsFromEnvironment(const QString &prefix)
{
    // The fallback applies only to an unset variable; one set to an empty string is taken as
    // empty, which makes the port 0.
    auto env = [&](const char *name, const QString &fallback) {
        return qEnvironmentVariable((prefix + QLatin1String(name)).toLatin1().constData(), fallback);
    };
    ConnectionSettings s;
    s.host = env("_HOST", QStringLiteral("127.0.0.1"));
    s.port = env("_PORT", QStringLiteral("3306")).toInt();
    s.user = env("_USER", QStringLiteral("root"));
    s.password = env("_PASSWORD", QString());
    s.database.clear();
    return s;
}

void ConnectToFreshDatabase(Database &db, const QString &prefix, const QString &name)
{
    QString error;
    if (!db.connect(ServerSettingsFromEnvironment(prefix), &error))
        throw AppError(QStringLiteral("server unreachable: ") + error);
    dbsetup::DropDatabase(db, name);
    dbsetup::CreateCallDatabase(db, name, schema::BaseSchemaPath(), QStringLiteral("admin"));
}
