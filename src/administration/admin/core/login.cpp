#include "administration/admin/core/login.h"

#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/core/passwords.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"

#include <QSqlQuery>
#include <QVariant>

namespace admin {

QString CurrentUserName;
bool CurrentUserIsAdmin = false;

UserRight CurrentRight()
{
    return CurrentUserIsAdmin ? UserRight::Administrator : UserRight::User;
}

namespace login {

QString UserQueryText()
{
    return QStringLiteral("select id_people, name, pwd,isAdmin from \r\nats_people where alowLogin=1 order by name");
}

QList<LoginEntry> LoadUsers(Database &db)
{
    QList<LoginEntry> entries;
    QSqlQuery query = db.newQuery();
    db.OpenSql(query, UserQueryText(), true);
    while (query.next()) {
        LoginEntry entry;
        entry.shownName = query.value(1).toString();
        entry.user.id_people = query.value(0).toInt();
        entry.user.name = entry.shownName.trimmed();
        entry.user.pwd = query.value(2).toString().trimmed();
        entry.user.isAdmin = static_cast<quint8>(query.value(3).toInt());
        entries.append(entry);
    }
    return entries;
}

QString ReadLastUser(const IniFile &ini)
{
    return ini.readString(QStringLiteral("general"), QStringLiteral("lastUser"), QStringLiteral("Admin"));
}

void WriteLastUser(IniFile &ini, const QString &name)
{
    ini.writeString(QStringLiteral("general"), QStringLiteral("lastUser"), name);
}

int FindUser(const QList<LoginEntry> &entries, const QString &name)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].shownName.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool PasswordMatches(const TPwdObject &user, const QString &typed)
{
    const QString password = typed.trimmed();
    if (passwords::IsHash(user.pwd))
        return passwords::Verify(user.pwd, password);
    return user.pwd == password;
}

bool AcceptLogin(Database &db, TPwdObject &user, const QString &typed, IniFile *ini)
{
    if (!PasswordMatches(user, typed)) {
        CurrentUserIsAdmin = false;
        CurrentUserName.clear();
        return false;
    }
    CurrentUserIsAdmin = user.isAdmin == 1;
    CurrentUserName = user.name;
    if (!passwords::IsHash(user.pwd)) {
        // A password left in clear by an older version: store its hash from now on.
        try {
            const QString hash = passwords::Hash(typed.trimmed());
            schema::WidenPasswordColumn(db);
            db.ExecSql(QStringLiteral("update ats_people set pwd=") + SqlQuote(hash) +
                       QStringLiteral(" where id_people=") + SqlNumber(user.id_people));
            user.pwd = hash;
        } catch (const std::exception &e) {
            db.log().dated(QStringLiteral(", Ошибка № 3001 сохранения пароля ") + ErrorText(e));
        }
    }
    if (ini)
        WriteLastUser(*ini, user.name);
    return true;
}

bool LoginAtStart(const std::function<bool()> &showLogin)
{
    try {
        return showLogin();
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Ошибка № 3001 ") + ErrorText(e), ErrorKindOf(e));
    }
}

QString ChangeSelectText(const QString &userName)
{
    return QStringLiteral("select * from ats_people where name = ") + SqlQuote(userName) +
           QStringLiteral(" and name <> \"\"");
}

ChangeResult ChangePassword(Database &db, const QString &listText, const QString &oldPwd, const QString &newPwd,
                            const QString &confirm, QString *newHash, QString *error)
{
    if (newPwd.trimmed() != confirm.trimmed())
        return ChangeResult::ConfirmMismatch;
    const QString userName = listText.trimmed();
    try {
        QSqlQuery query = db.newQuery();
        db.OpenSql(query, ChangeSelectText(userName), true);
        if (!query.next())
            return ChangeResult::NoSuchUser;
        const QString name = query.value(QStringLiteral("name")).toString();
        TPwdObject stored;
        stored.pwd = query.value(QStringLiteral("pwd")).toString();
        const int id = query.value(QStringLiteral("id_people")).toInt();
        // A hash is verified against the trimmed old password; a plain one is compared as typed.
        const bool oldMatches = passwords::IsHash(stored.pwd.trimmed())
                                    ? passwords::Verify(stored.pwd.trimmed(), oldPwd.trimmed())
                                    : stored.pwd == oldPwd;
        if (name != listText || !oldMatches)
            return ChangeResult::WrongOld;
        const QString hash = passwords::Hash(newPwd.trimmed());
        schema::WidenPasswordColumn(db);
        db.ExecSql(QStringLiteral("update ats_people set pwd=") + SqlQuote(hash) + QStringLiteral(" where id_people=") +
                   SqlNumber(id));
        if (newHash)
            *newHash = hash;
        return ChangeResult::Changed;
    } catch (const std::exception &e) {
        if (error)
            *error = ErrorText(e);
        return ChangeResult::Failed;
    }
}

} // namespace login

} // namespace admin
