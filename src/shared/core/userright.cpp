#include "shared/core/userright.h"

#include "shared/core/database.h"

QString NotAdministratorText()
{
    return QStringLiteral("Вы не администратор");
}

void RequireAdministrator(UserRight right)
{
    if (right != UserRight::Administrator)
        throw NotAdministrator();
}

void ExecChange(Database &db, UserRight right, const QString &sql)
{
    RequireAdministrator(right);
    db.ExecSql(sql);
}
