#include "shared/core/dbsetup.h"

#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/passwords.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"

namespace dbsetup {

Result CreateCallDatabase(Database &db, const QString &name, const QString &schemaPath, const QString &adminPassword)
{
    Result result;
    const bool exists =
        !db.SelectText(QStringLiteral("show databases like \"") + SqlLikeLiteral(name) + QLatin1Char('"')).isEmpty();
    if (exists) {
        // An existing database is only selected: the script is not run, no administrator is added
        // and adminPassword goes unused.
        db.UseDatabase(name);
        return result;
    }
    // Stays outside the try, so a failed create never leads to the drop below.
    db.ExecSql(QStringLiteral("create database ") + SqlIdentifier(name) +
               QStringLiteral(" character set cp1251 collate cp1251_general_ci"));
    try {
        db.UseDatabase(name);
        schema::RunSqlScript(db, schemaPath);
        // A password is generated and returned only when the caller gave none; a supplied one is
        // not echoed back.
        result.adminPassword = adminPassword.isEmpty() ? passwords::Random() : QString();
        const QString password = adminPassword.isEmpty() ? result.adminPassword : adminPassword;
        db.ExecSql(QStringLiteral("insert into ats_people (createPeople, name, pwd, isAdmin, alowLogin) values (now(), "
                                  "\"Admin\", ") +
                   SqlQuote(passwords::Hash(password)) + QStringLiteral(", 1, 1)"));
    } catch (const AppError &) {
        // MySQL commits schema statements at once, so undoing means dropping the database. An
        // AppError from the drop is swallowed so that the rethrow below reports the original
        // failure.
        try {
            DropDatabase(db, name);
        } catch (const AppError &) {
        }
        throw;
    }
    result.created = true;
    return result;
}

namespace {

QString MakeAccount(Database &db, const QString &user, const QString &host, const QString &password)
{
    const QString account = SqlQuote(user) + QLatin1Char('@') + SqlQuote(host);
    db.ExecSql(QStringLiteral("create user if not exists ") + account + QStringLiteral(" identified by ") +
               SqlQuote(password));
    db.ExecSql(QStringLiteral("alter user ") + account + QStringLiteral(" identified by ") + SqlQuote(password));
    return account;
}

} // namespace

void GrantAccount(Database &db, const QString &name, const QString &user, const QString &host, const QString &password)
{
    const QString account = MakeAccount(db, user, host, password);
    // The administration program lists the archived copies "cdr..." and creates temporary tables.
    db.ExecSql(QStringLiteral("grant all privileges on ") + SqlIdentifier(name) + QStringLiteral(".* to ") + account);
    db.ExecSql(QStringLiteral("grant all privileges on `") +
               SqlLikeLiteral(name).replace(QLatin1Char('`'), QLatin1String("``")) + QStringLiteral("%`.* to ") +
               account);
}

QString CollectorUser()
{
    return QStringLiteral("userCollector");
}

QStringList CollectorGrantStatements(const QString &name, const QString &account)
{
    const QString db = SqlIdentifier(name) + QLatin1Char('.');
    const auto grant = [&](const char *rights, const char *table) {
        return QStringLiteral("grant ") + QLatin1String(rights) + QStringLiteral(" on ") + db + QLatin1String(table) +
               QStringLiteral(" to ") + account;
    };
    return {QStringLiteral("revoke all privileges, grant option from ") + account, grant("select, insert", "ats_cdr"),
            grant("select, insert, update, delete", "ats_template"),
            grant("select, insert, update, delete", "ats_num_conversion"), grant("select", "ats_tarplan")};
}

void GrantCollectorAccount(Database &db, const QString &name, const QString &user, const QString &host,
                           const QString &password)
{
    const QString account = MakeAccount(db, user, host, password);
    for (const QString &statement : CollectorGrantStatements(name, account))
        db.ExecSql(statement);
}

QString PortalUser()
{
    return QStringLiteral("userPortal");
}

QStringList PortalTables()
{
    return {QStringLiteral("ats_phone"),      QStringLiteral("ats_org"),      QStringLiteral("ats_departm"),
            QStringLiteral("ats_division"),   QStringLiteral("ats_doljnost"), QStringLiteral("ats_people"),
            QStringLiteral("room"),           QStringLiteral("ats_tarplan"),  QStringLiteral("phonemask"),
            QStringLiteral("ats_unit_heads"), QStringLiteral("ats_firm"),     QStringLiteral("alert_raised"),
            QStringLiteral("alert_call")};
}

QStringList PortalGrantStatements(const QString &name, const QString &account)
{
    QStringList statements{QStringLiteral("revoke all privileges, grant option from ") + account,
                           QStringLiteral("grant create temporary tables on ") + SqlIdentifier(name) +
                               QStringLiteral(".* to ") + account};
    for (const QString &table : PortalTables())
        statements << QStringLiteral("grant select on ") + SqlIdentifier(name) + QLatin1Char('.') + table +
                          QStringLiteral(" to ") + account;
    return statements;
}

void GrantPortalAccount(Database &db, const QString &name, const QString &user, const QString &host,
                        const QString &password)
{
    const QString account = MakeAccount(db, user, host, password);
    for (const QString &statement : PortalGrantStatements(name, account))
        db.ExecSql(statement);
}

void DropDatabase(Database &db, const QString &name)
{
    db.ExecSql(QStringLiteral("drop database if exists ") + SqlIdentifier(name));
}

} // namespace dbsetup
