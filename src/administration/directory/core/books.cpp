#include "administration/directory/core/books.h"

#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QSqlQuery>

namespace directory {

namespace {

QString Key(qint64 key)
{
    return QString::number(key);
}

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

const BookInfo &InfoOf(Book book)
{
    static const BookInfo infos[] = {
        {QStringLiteral("ats_org"), QStringLiteral("id"), QStringLiteral("NameOrg"),
         QStringLiteral("select * from ats_org"), QStringLiteral("TfrmOrg"), QStringLiteral("Организации"),
         QStringLiteral("TfrmOrgEdit"), QStringLiteral("Новая организация"),
         QStringLiteral("Такая организация уже есть. Нельзя допускать дублирующих записей"),
         QStringLiteral("Удаление организации"), QStringLiteral("Хотите удалить выбранную организацию \"")},
        {QStringLiteral("ats_departm"), QStringLiteral("id_dep"), QStringLiteral("name"),
         QStringLiteral("select * from ats_departm"), QStringLiteral("TfrmDep"), QStringLiteral("Департаменты"),
         QStringLiteral("TfrmDepEdit"), QStringLiteral("Новый департамент"),
         QStringLiteral("Такой департамент уже есть. Нельзя допускать дублирующих записей"),
         QStringLiteral("Удаление департамента"), QStringLiteral("Хотите удалить выбранный департамент \"")},
        {QStringLiteral("ats_division"), QStringLiteral("id_div"), QStringLiteral("name"),
         QStringLiteral("select dv.*,dp.name dp_name from ats_division dv\r\nleft outer join ats_departm dp on "
                        "dp.id_dep=dv.departm"),
         QStringLiteral("TfrmDivision"), QStringLiteral("Отделы"), QStringLiteral("TfrmDivEdit"),
         QStringLiteral("Новый отдел"), QStringLiteral("Такой отдел уже есть. Нельзя допускать дублирующих записей"),
         QStringLiteral("Удаление отдела"), QStringLiteral("Хотите удалить выбранный отдел \"")},
        {QStringLiteral("ats_doljnost"), QStringLiteral("idDolj"), QStringLiteral("Name"),
         QStringLiteral("select * from ats_doljnost"), QStringLiteral("TfrmDoljnost"), QStringLiteral("Должности"),
         QStringLiteral("TfrmEditDoljnost"), QString(), QString(), QStringLiteral("Удаление должности"),
         QStringLiteral("Хотите удалить выбранную должность \"")},
        {QStringLiteral("room"), QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("select * from room"),
         QStringLiteral("TfrmRooms"), QStringLiteral("Комната/местоположение"), QStringLiteral("TfrmEditRooms"),
         QStringLiteral("Новая комната"),
         QStringLiteral("Такая комната уже есть. Нельзя допускать дублирующих записей"),
         QStringLiteral("Удаление комнаты"), QStringLiteral("Хотите удалить выбранную комнату \"")},
    };
    return infos[int(book)];
}

QString PlaceholderCheckSql(Book book)
{
    const BookInfo &info = InfoOf(book);
    return QStringLiteral("select ") + info.keyField + QStringLiteral(" from ") + info.table +
           QStringLiteral(" where ") + info.nameField + QStringLiteral("=") + SqlQuote(info.placeholder);
}

QString PlaceholderInsertSql(Book book)
{
    switch (book) {
    case Book::Organisations:
        return QStringLiteral(
            "insert into ats_org (NameOrg,dateCreate,current) values (\"Новая организация\",now(),0)");
    case Book::Departments:
        return QStringLiteral("insert into ats_departm (name,createDepartm) values (\"Новый департамент\",now())");
    case Book::Divisions:
        return QStringLiteral("insert into ats_division (name,createDiv,enabled) values (\"Новый отдел\",now(),1)");
    case Book::Rooms:
        return QStringLiteral("insert into room (name) values (\"Новая комната\")");
    case Book::Positions:
        break;
    }
    return QString();
}

QString UpdateSql(Book book, const BookEntry &e, qint64 key, bool added)
{
    const QString name = SqlQuote(e.name.trimmed());
    switch (book) {
    case Book::Organisations:
        return QStringLiteral("update ats_org set NameOrg=") + name + QStringLiteral(",enabled=") + Flag(e.enabled) +
               QStringLiteral(", Current=") + Flag(e.current) + QStringLiteral(" where id=") + Key(key);
    case Book::Departments:
        return QStringLiteral("update ats_departm set name=") + name + QStringLiteral(",enabled=") + Flag(e.enabled) +
               QStringLiteral(" where id_dep=") + Key(key);
    case Book::Divisions: {
        const QString dep = Key(qMax<qint64>(0, e.departm));
        return QStringLiteral("update ats_division set name=") + name + QStringLiteral(",enabled=") + Flag(e.enabled) +
               QStringLiteral(", departm=") + (added ? QLatin1Char('"') + dep + QLatin1Char('"') : dep) +
               QStringLiteral(" where id_div=") + Key(key);
    }
    case Book::Positions:
        return QStringLiteral("update ats_doljnost set name=") + name + QStringLiteral(",enabled=\"") +
               Flag(e.enabled) + QStringLiteral("\" where idDolj=") + Key(key);
    case Book::Rooms:
        return RoomRenameSql(e.name, key);
    }
    return QString();
}

QString InsertPositionSql(const BookEntry &e)
{
    return QStringLiteral("insert into ats_doljnost (name,enabled) values (") + SqlQuote(e.name.trimmed()) +
           QStringLiteral(", \"") + Flag(e.enabled) + QStringLiteral("\")");
}

QStringList DeleteStatements(Book book, qint64 key)
{
    const BookInfo &info = InfoOf(book);
    QStringList out{QStringLiteral("delete from ") + info.table + QStringLiteral(" where ") + info.keyField +
                    QStringLiteral("=") + Key(key)};
    if (book == Book::Positions)
        out << QStringLiteral("update ats_phone set doljnost=0 where doljnost=") + Key(key);
    return out;
}

QString DeleteQuestion(Book book, const QString &name)
{
    return InfoOf(book).deleteQuestionStart + name + QStringLiteral("\"?");
}

QString RoomCountSql(const QString &name)
{
    return QStringLiteral("select count(*) from room where name= ") + SqlQuote(name.trimmed());
}

QString RoomRenameSql(const QString &name, qint64 key)
{
    return QStringLiteral("update room set name=") + SqlQuote(name.trimmed()) + QStringLiteral(" where id=") + Key(key);
}

QString RoomKeyByNameSql(const QString &name)
{
    return QStringLiteral("select id from room where name=") + SqlQuote(name.trimmed()) +
           QStringLiteral(" order by id limit 1");
}

QString OrgPickSql(bool enabledOnly)
{
    return enabledOnly ? QStringLiteral("select * from ats_org where enabled=1")
                       : QStringLiteral("select * from ats_org");
}

QString DepartmentPickSql(bool enabledOnly)
{
    return enabledOnly ? QStringLiteral("select * from ats_departm where enabled=1")
                       : QStringLiteral("select * from ats_departm");
}

QString DivisionPickSql(bool enabledOnly)
{
    return enabledOnly ? QStringLiteral("select * from ats_division where enabled=1")
                       : QStringLiteral("select * from ats_division");
}

QString PositionPickSql()
{
    return QStringLiteral("select distinct * from ats_doljnost where enabled=1");
}

QString RoomPickSql()
{
    return QStringLiteral("select * from room order by name");
}

qint64 AddPlaceholder(Database &db, UserRight right, Book book, bool *existed)
{
    RequireAdministrator(right);
    const qint64 found = db.SelectInt(PlaceholderCheckSql(book));
    *existed = found >= 1;
    if (*existed)
        return found;
    db.ExecSql(PlaceholderInsertSql(book));
    return db.LastInsertId();
}

qint64 RenameRoom(Database &db, UserRight right, const QString &name, qint64 key, bool *renamed)
{
    RequireAdministrator(right);
    const bool free = db.SelectInt(RoomCountSql(name)) == 0;
    if (renamed)
        *renamed = free;
    if (free) {
        db.ExecSql(RoomRenameSql(name, key));
        return key;
    }
    const qint64 other = db.SelectInt(RoomKeyByNameSql(name));
    return other > 0 ? other : key;
}

QStringList SaveOrganisation(Database &db, UserRight right, const BookEntry &entry, qint64 key, bool added)
{
    RequireAdministrator(right);
    QStringList others;
    if (entry.current) {
        const QString where = QStringLiteral(" from ats_org where Current<>0 and id<>") + Key(key);
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, QStringLiteral("select NameOrg") + where + QStringLiteral(" order by NameOrg"), true);
        while (q.next())
            others << q.value(0).toString().trimmed();
        q.finish();
        if (!others.isEmpty())
            db.ExecSql(QStringLiteral("update ats_org set Current=0 where Current<>0 and id<>") + Key(key));
    }
    db.ExecSql(UpdateSql(Book::Organisations, entry, key, added));
    return others;
}

} // namespace directory
