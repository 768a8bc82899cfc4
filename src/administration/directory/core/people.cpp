#include "administration/directory/core/people.h"

#include "shared/core/database.h"
#include "shared/core/passwords.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace directory {

namespace {

QString Key(qint64 key)
{
    return QString::number(key);
}

QString QuotedKey(qint64 key)
{
    return QLatin1Char('"') + QString::number(qMax<qint64>(0, key)) + QLatin1Char('"');
}

QString Flag(bool on)
{
    return on ? QStringLiteral("\"1\"") : QStringLiteral("\"0\"");
}

const QString kListSql = QStringLiteral(
    "select pe.id_people,pe.createPeople,pe.name,pe.ext,pe.org,pe.departm,pe.division,pe.doljnost,pe.id_room,"
    "pe.accCode,pe.isAdmin,pe.alowLogin,pe.markaTa,pe.portAts,pe.prim,pe.email,org.NameOrg org_name, dp.name "
    "dp_name,dv.name "
    "dv_name,do.name doljn, sk.name "
    "nameTa,sk.markaEq,t.typeName, ro.name room from ats_people pe left outer join ats_org org on org.id=pe.Org left "
    "outer join ats_departm dp on dp.id_dep=pe.departm left outer join ats_division dv on dv.id_div=pe.division left "
    "outer join ats_doljnost do on do.idDolj=pe.doljnost left outer join scladEq sk on sk.id=pe.markaTa left outer "
    "join room ro on ro.id=pe.id_room left outer join typeEq t on t.id=sk.typeEq \r\n\r\n");

} // namespace

// The employee list and its print name their columns: neither carries the password hash
// (a hidden grid column can be shown by the user) nor the photos (up to a megabyte each,
// read again at every keystroke of the search).
QString PeopleListSql()
{
    return kListSql;
}

QString PeopleSearchSql(SearchBy by, const QString &text)
{
    static const char *columns[] = {"pe.ext", "pe.name", "pe.portAts"};
    return kListSql.trimmed() + QStringLiteral(" where ") + QLatin1String(columns[int(by)]) +
           QStringLiteral(" like \"%") + SqlLikeLiteral(text.trimmed()) + QStringLiteral("%\" \r\n\r\n");
}

QString InsertPersonSql(const PersonEntry &e, const QString &pwdHash)
{
    return QStringLiteral("insert into ats_people "
                          "(name,isAdmin,org,departm,division,doljnost,accCode,ext,pwd,markaTa,prim,alowLogin,portAts,"
                          "createPeople,id_room,email) values (") +
           SqlQuote(e.name.trimmed()) + QStringLiteral(", ") + Flag(e.isAdmin) + QStringLiteral(", ") +
           QuotedKey(e.org) + QStringLiteral(", ") + QuotedKey(e.departm) + QStringLiteral(", ") +
           QuotedKey(e.division) + QStringLiteral(", ") + QuotedKey(e.doljnost) + QStringLiteral(", ") +
           SqlQuote(e.accCode.trimmed()) + QStringLiteral(", ") + SqlQuote(e.ext.trimmed()) + QStringLiteral(", ") +
           SqlQuote(pwdHash) + QStringLiteral(", ") + QuotedKey(e.markaTa) + QStringLiteral(", ") +
           SqlQuote(e.prim.trimmed()) + QStringLiteral(", ") + Flag(e.alowLogin) + QStringLiteral(", ") +
           SqlQuote(e.portAts.trimmed()) + QStringLiteral(", now(), ") + QuotedKey(e.id_room) + QStringLiteral(", ") +
           SqlQuote(e.email.trimmed()) + QStringLiteral(")");
}

QString UpdatePersonSql(const PersonEntry &e, qint64 key, const QString &pwdHash)
{
    QString sql = QStringLiteral("update ats_people set name=") + SqlQuote(e.name.trimmed()) +
                  QStringLiteral(",isAdmin=") + Flag(e.isAdmin) + QStringLiteral(", alowLogin=") + Flag(e.alowLogin) +
                  QStringLiteral(", org=") + QuotedKey(e.org) + QStringLiteral(", departm=") + QuotedKey(e.departm) +
                  QStringLiteral(", division=") + QuotedKey(e.division) + QStringLiteral(", accCode=") +
                  SqlQuote(e.accCode.trimmed()) + QStringLiteral(", ext=") + SqlQuote(e.ext.trimmed());
    if (!pwdHash.isEmpty())
        sql += QStringLiteral(", pwd=") + SqlQuote(pwdHash);
    sql += QStringLiteral(", doljnost=") + QuotedKey(e.doljnost) + QStringLiteral(", markaTa=") + QuotedKey(e.markaTa) +
           QStringLiteral(", prim=") + SqlQuote(e.prim.trimmed()) + QStringLiteral(", portAts=") +
           SqlQuote(e.portAts.trimmed()) + QStringLiteral(", id_room=") + QuotedKey(e.id_room) +
           QStringLiteral(", email=") + SqlQuote(e.email.trimmed()) + QStringLiteral(" where id_people=") + Key(key);
    return sql;
}

QString DeletePersonSql(qint64 key)
{
    return QStringLiteral("delete pe, h from ats_people pe left outer join ats_unit_heads h on "
                          "h.id_people=pe.id_people where pe.id_people=") +
           Key(key);
}

QString AdminCountSql()
{
    return QStringLiteral("select count(id_people) from ats_people where isAdmin=1");
}

QString IsAdminSql(qint64 key)
{
    return QStringLiteral("select isAdmin from ats_people where id_people=") + Key(key);
}

QString CheckPerson(const PersonEntry &e, int *field)
{
    if (e.name.trimmed().isEmpty()) {
        if (field)
            *field = 1;
        return QStringLiteral("Введите фамилию сотрудника");
    }
    if (e.ext.trimmed().isEmpty()) {
        if (field)
            *field = 2;
        return QStringLiteral("Введите внутренний номер телефона сотрудника");
    }
    if (const QString problem = EmailProblem(e.email); !problem.isEmpty()) {
        if (field)
            *field = 4;
        return problem;
    }
    // An administrator who may not log in could never use his right.
    if (e.isAdmin && !e.alowLogin) {
        if (field)
            *field = 3;
        return QStringLiteral("Администратор должен иметь право входа: отметьте \"Разрешен вход\" или снимите "
                              "\"Администратор\"");
    }
    return QString();
}

QString EmailProblem(const QString &email)
{
    const QString text = email.trimmed();
    if (text.isEmpty())
        return {};
    static const QRegularExpression address(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s\"<>,;]+@[^@\\s\"<>,;]+\\.[^@\\s\"<>,;.]+")));
    if (text.size() > 100 || !address.match(text).hasMatch())
        return QStringLiteral("Неверный адрес электронной почты: ") + text;
    return {};
}

QString HeadedUnitsSql(qint64 people)
{
    return QStringLiteral("select unit_kind, unit_id from ats_unit_heads where id_people=") + Key(people) +
           QStringLiteral(" order by unit_kind, unit_id");
}

QList<HeadedUnit> ReadHeadedUnits(Database &db, qint64 people)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, HeadedUnitsSql(people), true);
    QList<HeadedUnit> units;
    while (q.next()) {
        const int kind = q.value(0).toInt();
        if (kind == HeadedUnit::Department || kind == HeadedUnit::Division)
            units.append({HeadedUnit::Kind(kind), q.value(1).toLongLong()});
    }
    return units;
}

QStringList HeadedUnitsStatements(qint64 people, const QList<HeadedUnit> &units)
{
    QStringList statements{QStringLiteral("delete from ats_unit_heads where id_people=") + Key(people)};
    QStringList values;
    QList<HeadedUnit> seen;
    for (const HeadedUnit &u : units) {
        if (u.id <= 0 || (u.kind != HeadedUnit::Department && u.kind != HeadedUnit::Division) || seen.contains(u))
            continue;
        seen << u;
        values << QStringLiteral("(") + Key(people) + QLatin1Char(',') + QString::number(int(u.kind)) +
                      QLatin1Char(',') + Key(u.id) + QLatin1Char(')');
    }
    if (!values.isEmpty())
        statements << QStringLiteral("insert into ats_unit_heads (id_people, unit_kind, unit_id) values ") +
                          values.join(QLatin1Char(','));
    return statements;
}

void SaveHeadedUnits(Database &db, UserRight right, qint64 people, const QList<HeadedUnit> &units)
{
    RequireAdministrator(right);
    if (people <= 0)
        throw AppError(QStringLiteral("Не указан сотрудник"), ErrorKind::Conversion);
    db.ExecSql(QStringLiteral("start transaction"));
    try {
        for (const QString &sql : HeadedUnitsStatements(people, units))
            db.ExecSql(sql);
        db.ExecSql(QStringLiteral("commit"));
    } catch (...) {
        try {
            db.ExecSql(QStringLiteral("rollback"));
        } catch (...) {
            // the first error is the one to report
        }
        throw;
    }
}

QString HeadUnitChoicesSql()
{
    return QStringLiteral("select 1 kind, id_dep id, name from ats_departm union all select 2 kind, id_div id, name "
                          "from ats_division order by kind, name, id");
}

bool MayDropAdmin(Database &db)
{
    return db.SelectInt(AdminCountSql()) > 1;
}

bool MayDeletePerson(Database &db, qint64 key)
{
    return db.SelectInt(IsAdminSql(key)) == 0;
}

qint64 SavePerson(Database &db, UserRight right, const PersonEntry &entry, qint64 key)
{
    RequireAdministrator(right);
    if (entry.isAdmin && !entry.alowLogin) {
        int field = 0;
        throw AppError(CheckPerson(entry, &field), ErrorKind::Conversion);
    }
    if (const QString problem = EmailProblem(entry.email); !problem.isEmpty())
        throw AppError(problem, ErrorKind::Conversion);
    const QString typed = entry.newPassword.trimmed();
    QString hash;
    if (!typed.isEmpty()) {
        hash = passwords::Hash(typed);
        schema::WidenPasswordColumn(db);
    }
    if (key > 0) {
        db.ExecSql(UpdatePersonSql(entry, key, hash));
    } else {
        db.ExecSql(InsertPersonSql(entry, hash));
        key = db.LastInsertId();
    }
    SaveHeadedUnits(db, right, key, entry.headedUnits);
    return key;
}

QString PrintAllPeopleSql()
{
    return QStringLiteral(
        "select so.id_people, so.createPeople, so.name, so.ext, so.org, so.departm, so.division, so.doljnost, "
        "so.id_room, so.accCode, so.isAdmin, so.alowLogin, so.markaTa, so.portAts, so.prim, dp.name dp_name, dv.name "
        "dv_name, r.name room from ats_people so left outer join ats_departm dp "
        "on dp.id_dep=so.departm left outer join ats_division dv on dv.id_div=so.division left outer join room r on "
        "r.id=so.id_room order by so.org,dp.name,dv.name,so.doljnost,room");
}

QString PhoneSetPickSql()
{
    return QStringLiteral("select sc.id,t.typeName ,sc.markaEq,sc.typeEq from scladEq sc left outer join typeEq t on "
                          "t.id=sc.typeEq where sc.isPhone=1 order by typeName");
}

QString PeoplePickSql()
{
    return QStringLiteral("select id_people, name  from ats_people order by name");
}

// --- equipment -------------------------------------------------------------------------

QDate ZeroDate()
{
    return QDate(1899, 12, 30);
}

QDate ShownDate(const QVariant &value)
{
    const QDate d = value.toDate();
    return d.isValid() && d != ZeroDate() ? d : QDate();
}

QString DateOrZero(const QDate &date)
{
    return SqlDate(date.isValid() ? date : ZeroDate());
}

QString EquipmentListSql(qint64 idSotr)
{
    return QStringLiteral("select * from equipment_sotr \r\nwhere\r\nidSotr=") + Key(idSotr) +
           QStringLiteral(" \r\norder by Equipment, serNomer,dateVydachi");
}

QString InsertEquipmentSql(const EquipmentEntry &e)
{
    return QStringLiteral("insert into equipment_sotr (idSotr,Equipment,dateVydachi,dateSdachi,serNomer,idSklad,prim) "
                          "values (") +
           Key(e.idSotr) + QStringLiteral(", ") + SqlQuote(e.Equipment.trimmed()) + QStringLiteral(", ") +
           DateOrZero(e.dateVydachi) + QStringLiteral(", ") + DateOrZero(e.dateSdachi) + QStringLiteral(", ") +
           SqlQuote(e.serNomer.trimmed()) + QStringLiteral(", ") + QuotedKey(e.idSklad) + QStringLiteral(", ") +
           SqlQuote(e.prim.trimmed()) + QStringLiteral(") ");
}

QString UpdateEquipmentSql(const EquipmentEntry &e, qint64 key)
{
    return QStringLiteral("update equipment_sotr set idSotr=") + Key(e.idSotr) + QStringLiteral(", Equipment=") +
           SqlQuote(e.Equipment.trimmed()) + QStringLiteral(",dateVydachi=") + DateOrZero(e.dateVydachi) +
           QStringLiteral(", dateSdachi=") + DateOrZero(e.dateSdachi) + QStringLiteral(", serNomer=") +
           SqlQuote(e.serNomer.trimmed()) + QStringLiteral(", idSklad=") + QuotedKey(e.idSklad) +
           QStringLiteral(", prim=") + SqlQuote(e.prim.trimmed()) + QStringLiteral(" where idEq=") + Key(key);
}

QString DeleteEquipmentSql(qint64 key)
{
    return QStringLiteral("delete from equipment_sotr where idEq=") + Key(key);
}

QString CheckEquipment(const EquipmentEntry &e)
{
    return e.Equipment.trimmed().isEmpty() ? QStringLiteral("Заполните поле \"Название оборудования\"") : QString();
}

// --- photos ------------------------------------------------------------------------------

PhotoFormat DetectPhotoFormat(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return PhotoFormat::Png;
    if (bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return PhotoFormat::Jpeg;
    if (bytes.size() >= 26 && bytes.startsWith("BM"))
        return PhotoFormat::Bmp;
    return PhotoFormat::None;
}

QString PhotoProblem(qint64 size, const QByteArray &head)
{
    if (size <= 0)
        return QStringLiteral("Файл пуст.");
    if (size > kMaxPhotoBytes)
        return QStringLiteral("Файл фотографии больше 1 МБ. Выберите файл меньшего размера.");
    if (DetectPhotoFormat(head) == PhotoFormat::None)
        return QStringLiteral("Файл не является изображением PNG, JPEG или BMP.");
    return QString();
}

QByteArray ReadPhotoFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Не удаётся открыть файл \"") + path + QStringLiteral("\": ") + file.errorString();
        return {};
    }
    const qint64 size = file.size();
    const QString problem = PhotoProblem(size, file.peek(32));
    if (!problem.isEmpty()) {
        *error = problem;
        return {};
    }
    QByteArray bytes = file.readAll();
    if (bytes.size() != size) {
        *error = QStringLiteral("Не удаётся прочитать файл \"") + path + QStringLiteral("\".");
        return {};
    }
    return bytes;
}

QString StorePhotoSql(qint64 key, const QByteArray &bytes)
{
    // the bytes as a hexadecimal literal: nothing in them can end it
    const QString value =
        bytes.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("0x") + QString::fromLatin1(bytes.toHex());
    return QStringLiteral("update ats_people set image=") + value + QStringLiteral(" where id_people=") + Key(key);
}

QString PhotoSelectSql(qint64 key)
{
    return QStringLiteral("select image from ats_people where id_people=") + Key(key);
}

void StorePhoto(Database &db, UserRight right, qint64 key, const QByteArray &bytes)
{
    RequireAdministrator(right);
    db.ExecSql(StorePhotoSql(key, bytes));
}

QByteArray ReadPhoto(Database &db, qint64 key)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, PhotoSelectSql(key), true);
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

} // namespace directory
