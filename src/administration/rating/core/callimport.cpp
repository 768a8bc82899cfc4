#include "administration/rating/core/callimport.h"

#include "administration/rating/core/bulkload.h"
#include "administration/rating/core/codelookup.h"
#include "administration/rating/core/importlease.h"
#include "administration/rating/core/multirowinsert.h"
#include "administration/settings/core/programsettings.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"
#include "shared/core/sysutils.h"
#include "shared/core/textutils.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <memory>
#include <vector>

namespace rating {

const char *const kBindingStatements[7] = {
    "update ats_phone set doljnost=0 where doljnost not in (select idDolj from ats_doljnost)",
    "update ats_phone set division=0 where division not in (select id_div from ats_division)",
    "update ats_phone set departm=0 where departm not in (select id_dep from ats_departm)",
    "update ats_phone set org=0 where org not in (select id from ats_org)",
    "UPDATE ats_phone ph, ats_people p set ph.org=p.org, ph.departm=p.departm, ph.division=p.division, "
    "ph.owner_ext=p.id_people, ph.doljnost=p.doljnost where (ph.IntNumb=p.ext and (ph.departm=0 or ph.division=0 or "
    "ph.owner_ext=0 or ph.doljnost=0 or ph.org=0)) and ",
    "UPDATE ats_phone ph, ats_people p set ph.id_room=p.id_room where ph.IntNumb=p.ext",
    "UPDATE ats_phone ph, ats_cdr c set ph.Line_Numb_orig=c.lineNumb where ph.id_ats_cdr=c.id_cdr and "
    "(ph.Line_Numb_orig=\"\" or ph.Line_Numb_orig=\"0\")",
};

namespace {

// The date-times also as the server's text: a date it keeps but the program cannot read
// (day 0 of a month) goes into the call as it is, on both paths.
const QString kSelectNew = QStringLiteral(
    "SELECT cdr.*, cast(cdr.ats_DateTime as char) dateTimeText, cast(cdr.curr_DateTime as char) currDateTimeText "
    "FROM ats_cdr cdr WHERE not EXISTS (SELECT * FROM ats_phone ph WHERE ph.id_ats_cdr = cdr.id_cdr)");
const QString kNotImported =
    QStringLiteral(" not EXISTS (SELECT * FROM ats_phone ph WHERE ph.id_ats_cdr = cdr.id_cdr)");
const QString kInsertHead = QStringLiteral(
    "insert into ats_phone (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, Line_Numb_orig,tarPlan, "
    "CallNumb, Direction, owner_ext, IncomingMark, SpeakTimeSec, SpeakTimeMin, accountCode, ring_money, trimSec, "
    "idTemplate, id_ats_cdr,isMobile, disa_sec, id_mask) values ");
// The fast copy also writes what the binding would give a new call at once.
const QString kBoundInsertHead = QStringLiteral(
    "insert into ats_phone (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, Line_Numb_orig,tarPlan, "
    "CallNumb, Direction, owner_ext, IncomingMark, SpeakTimeSec, SpeakTimeMin, accountCode, ring_money, trimSec, "
    "idTemplate, id_ats_cdr,isMobile, disa_sec, id_mask, org, departm, division, doljnost, id_room) values ");
const QString kZeroDateTime = QStringLiteral("0000-00-00 00:00:00");
// The end of the fifth binding statement after an import: every call with a date.
const QString kEveryDatedCall = QStringLiteral("date(ph.ats_DateTime)");
const QString kEmployeesTwice =
    QStringLiteral("select count(*) from (select ext from ats_people group by ext having count(*)>1) twice");

// An employee as the binding statements copy him into his calls.
struct Employee {
    QString id; // id_people
    QString org, departm, division, doljnost, room;
};

// One raw call as the import reads it.
struct RawCall {
    QString atsName, dateTime, currDateTime;
    qint64 intNumb = 0;
    QString lineNumb;
    qint64 tarPlan = 0;
    QString callNumb, incomingMark;
    qint64 speakSec = 0;
    QString accountCode;
    double money = 0;
    qint64 trimSec = 0, idTemplate = 0, idCdr = 0;
    double disaSec = 0;
};

// A date-time column as the statements write it: the server's own text (cast as char),
// a missing one zero (the column's own default).
QString dateTimeText(const QVariant &serverText)
{
    const QString text = serverText.toString();
    return text.isEmpty() ? kZeroDateTime : text;
}

// The columns of kInsertHead and kBoundInsertHead, for the load files.
const QStringList kInsertColumns = {
    QStringLiteral("ats_name"),     QStringLiteral("ats_DateTime"), QStringLiteral("curr_DateTime"),
    QStringLiteral("IntNumb"),      QStringLiteral("LineNumb"),     QStringLiteral("Line_Numb_orig"),
    QStringLiteral("tarPlan"),      QStringLiteral("CallNumb"),     QStringLiteral("Direction"),
    QStringLiteral("owner_ext"),    QStringLiteral("IncomingMark"), QStringLiteral("SpeakTimeSec"),
    QStringLiteral("SpeakTimeMin"), QStringLiteral("accountCode"),  QStringLiteral("ring_money"),
    QStringLiteral("trimSec"),      QStringLiteral("idTemplate"),   QStringLiteral("id_ats_cdr"),
    QStringLiteral("isMobile"),     QStringLiteral("disa_sec"),     QStringLiteral("id_mask"),
};
const QStringList kBoundInsertColumns =
    kInsertColumns + QStringList{QStringLiteral("org"), QStringLiteral("departm"), QStringLiteral("division"),
                                 QStringLiteral("doljnost"), QStringLiteral("id_room")};

// The values of one ats_phone row in column order: 21, or 26 with the binding's columns.
struct PhoneRow {
    QString values[26];
    int count = 21;
};

void fillRow(PhoneRow &row, const RawCall &c, const QString &line, const QString &owner, const CodeMatch *code,
             const QString &lineOrig)
{
    QString *v = row.values;
    v[0] = c.atsName.trimmed();
    v[1] = c.dateTime;
    v[2] = c.currDateTime;
    v[3] = QString::number(c.intNumb);
    v[4] = line;
    v[5] = lineOrig;
    v[6] = QString::number(c.tarPlan);
    v[7] = c.callNumb.trimmed();
    v[8] = code ? code->direction : QStringLiteral("?");
    v[9] = owner;
    v[10] = c.incomingMark.trimmed();
    v[11] = QString::number(c.speakSec);
    v[12] = SecondsToTimeText(c.speakSec);
    v[13] = c.accountCode.trimmed();
    v[14] = SqlNumber(c.money);
    v[15] = QString::number(c.trimSec);
    v[16] = QString::number(c.idTemplate);
    v[17] = QString::number(c.idCdr);
    v[18] = QString::number(code ? code->isMobile : 0);
    v[19] = SqlNumber(c.disaSec);
    v[20] = QString::number(code ? code->idMask : 0);
    row.count = 21;
}

// A new call with the binding statements' work done: the employee's organisation data
// when he owns the number and the call has a date (statements 5 and 6), the raw line
// number when the trimmed one is empty or "0" (statement 7).
void fillBoundRow(PhoneRow &row, const RawCall &c, const QString &line, const Employee *employee, const CodeMatch *code)
{
    const QString lineOrig = c.lineNumb.trimmed();
    const bool dated = !c.dateTime.startsWith(QStringLiteral("0000-00-00"));
    const bool bound = employee && dated;
    fillRow(row, c, line, employee ? employee->id : QString(), code,
            lineOrig.isEmpty() || lineOrig == QLatin1String("0") ? c.lineNumb : lineOrig);
    const QString zero = QStringLiteral("0");
    row.values[21] = bound ? employee->org : zero;
    row.values[22] = bound ? employee->departm : zero;
    row.values[23] = bound ? employee->division : zero;
    row.values[24] = bound ? employee->doljnost : zero;
    row.values[25] = employee ? employee->room : zero;
    row.count = 26;
}

// The row as a value list of an insert statement, each value in double quotes.
QString quotedRow(const PhoneRow &row)
{
    QString text = QStringLiteral("(");
    for (int i = 0; i < row.count; ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += SqlQuote(row.values[i]);
    }
    text += QStringLiteral(") ");
    return text;
}

QString insertValues(const RawCall &c, const QString &line, const QString &owner, const CodeMatch *code)
{
    PhoneRow row;
    fillRow(row, c, line, owner, code, c.lineNumb.trimmed());
    return quotedRow(row);
}

QString errorTypeName(const std::exception &e)
{
    if (dynamic_cast<const JobBusyError *>(&e))
        return QStringLiteral("JobBusyError");
    if (dynamic_cast<const AppError *>(&e))
        return QStringLiteral("AppError");
    return QStringLiteral("Exception");
}

// Copy, statement by statement: one owner query, one code lookup, optionally one
// line query and one insert per raw call.
void copyReference(Database &db, const ImportOptions &options, const JobHooks &hooks, ImportResult &result)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, kSelectNew, true);
    result.found = q.size() < 0 ? 0 : q.size();
    if (result.found > 0) {
        hooks.setStatus(QStringLiteral("Обновление звонков. Новых записей: ") + QString::number(result.found));
        db.CreateTempTable(QStringLiteral("tmpMask"), QString::fromLatin1(kImportMaskSelect));
        hooks.setProgress(0, result.found);
        const QSqlRecord r = q.record();
        auto at = [&](const char *name) { return r.indexOf(QLatin1String(name)); };
        const int iName = at("ats_name"), iDt = at("dateTimeText"), iCurr = at("currDateTimeText"),
                  iInt = at("IntNumb"), iLine = at("LineNumb"), iPlan = at("tarPlan"), iCall = at("CallNumb"),
                  iIn = at("IncomingMark"), iSec = at("SpeakTimeSec"), iAcc = at("accountCode"),
                  iMoney = at("ats_money"), iTrim = at("trimSec"), iTpl = at("idTemplate"), iId = at("id_cdr"),
                  iDisa = at("disa_sec");
        qint64 row = 0;
        while (q.next()) {
            if (hooks.isCancelled()) {
                result.cancelled = true;
                break;
            }
            RawCall c;
            c.atsName = q.value(iName).toString();
            c.dateTime = dateTimeText(q.value(iDt));
            c.currDateTime = dateTimeText(q.value(iCurr));
            c.intNumb = q.value(iInt).toLongLong();
            c.lineNumb = q.value(iLine).toString();
            c.tarPlan = q.value(iPlan).toLongLong();
            c.callNumb = q.value(iCall).toString();
            c.incomingMark = q.value(iIn).toString();
            c.speakSec = q.value(iSec).toLongLong();
            c.accountCode = q.value(iAcc).toString();
            c.money = q.value(iMoney).toDouble();
            c.trimSec = q.value(iTrim).toLongLong();
            c.idTemplate = q.value(iTpl).toLongLong();
            c.idCdr = q.value(iId).toLongLong();
            c.disaSec = q.value(iDisa).toDouble();

            const QString owner = db.SelectText(QStringLiteral("select id_people from ats_people where ext=") +
                                                QString::number(c.intNumb))
                                      .trimmed();
            const CodeMatch code = IsFoundCode(db, c.callNumb.trimmed(), c.tarPlan, &hooks);
            QString line;
            if (options.alowConvLines)
                line = db.SelectText(QStringLiteral("select n_number from ats_num_conversion where ") +
                                     LineNumberCondition(QStringLiteral("trim(n_line)"), c.lineNumb) +
                                     QStringLiteral(" order by id limit 1"))
                           .trimmed();
            if (line.isEmpty())
                line = c.lineNumb.trimmed();
            db.ExecSql(kInsertHead + insertValues(c, line, owner, code.found ? &code : nullptr));
            ++result.inserted;
            hooks.setProgress(++row, result.found);
            hooks.setElapsed(StopwatchText());
        }
    }
    q.finish();
}

// The same copy with the owners, lines and codes read once and the rows written
// a thousand to a statement.
// The raw calls before the last imported one that the copy looks at again: a raw call
// stored by a second collector at the moment of the last import may have got its id
// before a call that was stored (and imported) first.
const qint64 kRawCallsLookedAtAgain = 100;
// At most this many new calls go as multi-row inserts (one statement) instead of load files.
const qint64 kFewCalls = 2000;

// The import counts and reads only the raw calls after the last imported one (the
// indexes of both tables find it), never the whole of ats_cdr.
void copyFast(Database &db, const ImportOptions &options, const JobHooks &hooks, ImportResult &result)
{
    const qint64 lastId = db.SelectInt(QStringLiteral("select coalesce(max(id_cdr),0) from ats_cdr"));
    const qint64 lastImported = db.SelectInt(QStringLiteral("select coalesce(max(id_ats_cdr),0) from ats_phone"));
    qint64 after = 0;
    if (lastImported > lastId) {
        // the raw calls were emptied and begin again below the imported ones: each is
        // looked for among the imported calls, as before the last imported one was known
        db.log().dated(QStringLiteral(", Импорт: последний импортированный звонок (id_cdr ") +
                       QString::number(lastImported) +
                       QStringLiteral(") новее последней записи ats_cdr, новые записи ищутся по всей таблице"));
        result.found = db.SelectInt(QStringLiteral("SELECT count(*) FROM ats_cdr cdr WHERE cdr.id_cdr<=") +
                                    QString::number(lastId) + QStringLiteral(" and") + kNotImported);
    } else {
        after = std::max<qint64>(0, lastImported - kRawCallsLookedAtAgain);
        // an anti-join through the index of ats_phone.id_ats_cdr for the raw ids after it
        result.found =
            lastImported == 0
                ? db.SelectInt(QStringLiteral("select count(*) from ats_cdr where id_cdr<=") + QString::number(lastId))
                : db.SelectInt(QStringLiteral("select count(*) from ats_cdr cdr left join ats_phone ph on "
                                              "ph.id_ats_cdr=cdr.id_cdr where cdr.id_cdr>") +
                               QString::number(after) + QStringLiteral(" and cdr.id_cdr<=") + QString::number(lastId) +
                               QStringLiteral(" and ph.id_phone is null"));
    }
    if (result.found <= 0) {
        result.found = 0;
        return;
    }
    hooks.setStatus(QStringLiteral("Обновление звонков. Новых записей: ") + QString::number(result.found));
    hooks.setProgress(0, result.found);

    // internal number -> employee; the first one wins. When each number has one
    // employee at most, the rows are written bound (the binding then leaves them be).
    const bool bindNow = db.SelectInt(kEmployeesTwice) == 0;
    QHash<qint64, Employee> owners;
    {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q,
                   QStringLiteral("select id_people, ext, org, departm, division, doljnost, id_room from ats_people "
                                  "order by id_people"),
                   true);
        while (q.next()) {
            const qint64 ext = q.value(1).toLongLong();
            if (owners.contains(ext))
                continue;
            Employee e;
            e.id = q.value(0).toString().trimmed();
            e.org = QString::number(q.value(2).toLongLong());
            e.departm = QString::number(q.value(3).toLongLong());
            e.division = QString::number(q.value(4).toLongLong());
            e.doljnost = QString::number(q.value(5).toLongLong());
            e.room = QString::number(q.value(6).toLongLong());
            owners.insert(ext, e);
        }
        q.finish();
    }
    QHash<QString, QString> lines; // LineNumberKey of the line -> external number
    if (options.alowConvLines) {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, QStringLiteral("select n_line, n_number from ats_num_conversion order by id"), true);
        while (q.next()) {
            const QString key = LineNumberKey(q.value(0).toString());
            if (!lines.contains(key))
                lines.insert(key, q.value(1).toString().trimmed());
        }
        q.finish();
    }
    CodeDirectory codes;
    codes.load(db, QStringLiteral("select * from phonemask order by idMask"));

    const int chunk = 20000;
    qint64 row = 0;
    MultiRowInsert insert(db, bindNow ? kBoundInsertHead : kInsertHead);
    // The rows go to the server as files (LOAD DATA LOCAL INFILE), stored by a second
    // connection while the next rows are read and prepared here; where the server does
    // not allow that, as multi-row inserts on this connection.
    // A few new calls (the timer's import) go as one insert on this connection: the second
    // connection and its load file would cost more than the rows.
    std::unique_ptr<BulkLoader> loader;
    if (result.found > kFewCalls) {
        loader = std::make_unique<BulkLoader>(db, QStringLiteral("ats_phone"),
                                              bindNow ? kBoundInsertColumns : kInsertColumns);
        QString why;
        if (!loader->start(&why)) {
            loader.reset();
            db.log().dated(QStringLiteral(", Импорт без LOAD DATA LOCAL INFILE (звонки записываются командами "
                                          "INSERT): ") +
                           why);
        }
    }
    auto flush = [&]() {
        if (loader) {
            loader->send();
            result.inserted = loader->stored();
        } else {
            const int sent = insert.flush();
            if (sent == 0)
                return;
            result.inserted += sent;
        }
        hooks.setProgress(row, result.found);
        hooks.setElapsed(StopwatchText());
    };
    PhoneRow values;
    // Each chunk: the raw rows of an id range, then the ids of that range already
    // imported (an index range on ats_phone.id_ats_cdr; a NOT EXISTS per chunk would
    // make the server materialise the whole ats_phone index every time).
    std::vector<RawCall> calls;
    calls.reserve(chunk);
    for (;;) {
        calls.clear();
        QSqlQuery q = db.newQuery();
        db.OpenSql(q,
                   QStringLiteral("SELECT id_cdr, ats_name, cast(ats_DateTime as char), cast(curr_DateTime as char), "
                                  "IntNumb, LineNumb, tarPlan, CallNumb, IncomingMark, SpeakTimeSec, accountCode, "
                                  "ats_money, trimSec, idTemplate, disa_sec FROM ats_cdr WHERE id_cdr>") +
                       QString::number(after) + QStringLiteral(" and id_cdr<=") + QString::number(lastId) +
                       QStringLiteral(" order by id_cdr limit ") + QString::number(chunk),
                   true);
        while (q.next()) {
            RawCall c;
            c.idCdr = q.value(0).toLongLong();
            c.atsName = q.value(1).toString();
            c.dateTime = dateTimeText(q.value(2));
            c.currDateTime = dateTimeText(q.value(3));
            c.intNumb = q.value(4).toLongLong();
            c.lineNumb = q.value(5).toString();
            c.tarPlan = q.value(6).toLongLong();
            c.callNumb = q.value(7).toString();
            c.incomingMark = q.value(8).toString();
            c.speakSec = q.value(9).toLongLong();
            c.accountCode = q.value(10).toString();
            c.money = q.value(11).toDouble();
            c.trimSec = q.value(12).toLongLong();
            c.idTemplate = q.value(13).toLongLong();
            c.disaSec = q.value(14).toDouble();
            calls.push_back(std::move(c));
        }
        q.finish();
        if (calls.empty())
            break;
        const qint64 last = calls.back().idCdr;
        QSet<qint64> imported;
        db.OpenSql(q,
                   QStringLiteral("select id_ats_cdr from ats_phone where id_ats_cdr>") + QString::number(after) +
                       QStringLiteral(" and id_ats_cdr<=") + QString::number(last),
                   true);
        while (q.next())
            imported.insert(q.value(0).toLongLong());
        q.finish();
        after = last;

        for (const RawCall &c : calls) {
            if (imported.contains(c.idCdr))
                continue;
            if (hooks.isCancelled()) {
                result.cancelled = true;
                break;
            }
            const auto owner = owners.constFind(c.intNumb);
            const Employee *employee = owner == owners.constEnd() ? nullptr : &*owner;
            const CodeMatch *code = codes.find(c.callNumb.trimmed(), c.tarPlan);
            QString line;
            if (options.alowConvLines)
                line = lines.value(LineNumberKey(c.lineNumb));
            if (line.isEmpty())
                line = c.lineNumb.trimmed();
            if (bindNow)
                fillBoundRow(values, c, line, employee, code);
            else
                fillRow(values, c, line, employee ? employee->id : QString(), code, c.lineNumb.trimmed());
            bool full = false;
            if (loader) {
                AppendLoadDataRow(loader->rows(), values.values, values.count);
                full = loader->rowAdded();
            } else {
                full = insert.add(quotedRow(values));
            }
            ++row;
            if (full)
                flush();
        }
        flush();
        if (result.cancelled || qsizetype(calls.size()) < chunk)
            break;
    }
    if (loader) {
        loader->finish();
        result.inserted = loader->stored();
    }
}

// The ids of a reference table as a list for "in (...)"; empty when it has none.
QString idList(Database &db, const QString &sql)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, sql, true);
    QStringList ids;
    while (q.next())
        ids << QString::number(q.value(0).toLongLong());
    q.finish();
    return ids.join(QLatin1Char(','));
}

// A reference column after its clean-up: 0 unless its value is one of ids.
QString cleaned(const QString &column, const QString &ids)
{
    if (ids.isEmpty())
        return QStringLiteral("0"); // "not in" an empty table holds for every call
    return QStringLiteral("if(ph.") + column + QStringLiteral(" in (") + ids + QStringLiteral("), ph.") + column +
           QStringLiteral(", 0)");
}

// The reference books whose deleted rows the clean-ups take out of the calls (statements
// 1 to 4): their kind in ats_bind_refs, the call's column, the book's table and key.
struct RefBook {
    int kind;
    const char *column, *table, *key;
};
const RefBook kRefBooks[4] = {
    {1, "org", "ats_org", "id"},
    {2, "departm", "ats_departm", "id_dep"},
    {3, "division", "ats_division", "id_div"},
    {4, "doljnost", "ats_doljnost", "idDolj"},
};

// The directory as one binding reads it, once: the ids of each reference book (in the
// order of kRefBooks), and the employees by internal number in the memory table
// tmpBindPeople (one hash lookup a call instead of the number's index and then the
// employee's row; each number has one employee at most, checked before).
struct Directory {
    QString ids[4];
};

Directory readDirectory(Database &db)
{
    Directory d;
    for (int i = 0; i < 4; ++i)
        d.ids[i] = idList(db, QStringLiteral("select %1 from %2 order by %1")
                                  .arg(QLatin1String(kRefBooks[i].key), QLatin1String(kRefBooks[i].table)));
    db.CreateTempTable(QStringLiteral("tmpBindPeople"),
                       QStringLiteral("(ext INT NOT NULL PRIMARY KEY, id_people INT NOT NULL, org INT NOT NULL, "
                                      "departm INT NOT NULL, division INT NOT NULL, doljnost INT NOT NULL, "
                                      "id_room INT NOT NULL) ENGINE=MEMORY"));
    db.ExecSql(QStringLiteral("insert into tmpBindPeople (ext, id_people, org, departm, division, doljnost, id_room) "
                              "select ext, id_people, org, departm, division, doljnost, id_room from ats_people"));
    return d;
}

// The temporary table of the calls one import binds (its id_phone), when it binds only some.
const QString kListedCalls = QStringLiteral("tmpBindIds");

// The binding statements' work for scope with one read of ats_phone per range of ids and
// one update of the calls whose values change. listed: only the calls of kListedCalls;
// note: the ids of the calls it writes go to ats_bind_pending, so that the next import
// binds them again (a binding with another scope or another directory than the import's
// last one).
void bindPass(Database &db, const BindingScope &scope, const Directory &dir, const JobHooks *hooks, bool listed,
              bool note)
{
    const QString org = cleaned(QStringLiteral("org"), dir.ids[0]),
                  departm = cleaned(QStringLiteral("departm"), dir.ids[1]),
                  division = cleaned(QStringLiteral("division"), dir.ids[2]),
                  doljnost = cleaned(QStringLiteral("doljnost"), dir.ids[3]);
    // Which calls statement 5 binds, with the references as the clean-ups left them.
    const QString period = QLatin1Char('(') + PeriodRange(scope.from, scope.to) + QLatin1Char(')');
    QString bind = QStringLiteral("(p.id_people is not null and (") + departm + QStringLiteral("=0 or ") + division +
                   QStringLiteral("=0 or ph.owner_ext=0 or ") + doljnost + QStringLiteral("=0 or ") + org +
                   QStringLiteral("=0) and ");
    if (!scope.rating)
        bind += QStringLiteral("date(ph.ats_DateTime))");
    else if (scope.org.isEmpty())
        bind += period + QLatin1Char(')');
    else
        // the organisation's calls and those of no organisation yet whose employee is its
        bind += period + QStringLiteral(" and (") + org + QStringLiteral("=") + scope.org + QStringLiteral(" or (") +
                org + QStringLiteral("=0 and p.org=") + scope.org + QStringLiteral(")))");
    // The employee columns take the employee's value where the call is bound and their
    // cleaned value otherwise; the change test below asks for the binding once per call.
    struct Bound {
        QString name, fromEmployee, otherwise;
    };
    const QList<Bound> employeeColumns = {
        {QStringLiteral("org"), QStringLiteral("p.org"), org},
        {QStringLiteral("departm"), QStringLiteral("p.departm"), departm},
        {QStringLiteral("division"), QStringLiteral("p.division"), division},
        {QStringLiteral("owner_ext"), QStringLiteral("p.id_people"), QStringLiteral("ph.owner_ext")},
        {QStringLiteral("doljnost"), QStringLiteral("p.doljnost"), doljnost},
    };
    auto bound = [&](const QString &fromEmployee, const QString &otherwise) {
        return QStringLiteral("if(") + bind + QStringLiteral(", ") + fromEmployee + QStringLiteral(", ") + otherwise +
               QLatin1Char(')');
    };
    // Every written column: its name and its value after the statements.
    const QString speakTimeMin = scope.rating ? QStringLiteral("if(") + period +
                                                    (scope.org.isEmpty() ? QString()
                                                                         : QStringLiteral(" and (ph.org=") + scope.org +
                                                                               QStringLiteral(" or ph.org=0)")) +
                                                    QStringLiteral(", sec_to_time(ph.SpeakTimeSec), ph.SpeakTimeMin)")
                                              : QStringLiteral("ph.SpeakTimeMin");
    QList<std::pair<QString, QString>> columns;
    for (const Bound &b : employeeColumns)
        columns.append({b.name, bound(b.fromEmployee, b.otherwise)});
    columns += QList<std::pair<QString, QString>>{
        {QStringLiteral("id_room"), scope.rating
                                        ? QStringLiteral("ph.id_room")
                                        : QStringLiteral("if(p.id_people is not null, p.id_room, ph.id_room)")},
        {QStringLiteral("SpeakTimeMin"), speakTimeMin},
        {QStringLiteral("Line_Numb_orig"),
         scope.rating ? QStringLiteral("ph.Line_Numb_orig")
                      : QStringLiteral("if(c.id_cdr is not null, c.lineNumb, ph.Line_Numb_orig)")},
    };
    // Which calls change: "if(binding, any employee column differs from the employee's,
    // any differs from its cleaned value) or any other column differs". A column that
    // keeps its own value is left out of the test.
    auto differs = [](const QList<QString> &terms) {
        return terms.isEmpty() ? QStringLiteral("false")
                               : QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
    };
    QList<QString> fromEmployee, otherwise, others;
    for (const Bound &b : employeeColumns) {
        fromEmployee << QStringLiteral("ph.") + b.name + QStringLiteral("<>") + b.fromEmployee;
        if (b.otherwise != QStringLiteral("ph.") + b.name)
            otherwise << QStringLiteral("ph.") + b.name + QStringLiteral("<>") + b.otherwise;
    }
    QString values, apply;
    for (const auto &[name, value] : columns) {
        values += QStringLiteral(", ") + value;
        if (!apply.isEmpty())
            apply += QStringLiteral(", ");
        apply += QStringLiteral("ph.") + name + QStringLiteral("=b.") + name;
        const bool employeeColumn =
            std::any_of(employeeColumns.begin(), employeeColumns.end(), [&](const Bound &b) { return b.name == name; });
        if (employeeColumn || value == QStringLiteral("ph.") + name)
            continue;
        if (name == QLatin1String("Line_Numb_orig")) // byte for byte: a change of letter case or blanks counts
            others << QStringLiteral("binary ph.") + name + QStringLiteral("<>binary ") + value;
        else
            others << QStringLiteral("ph.") + name + QStringLiteral("<>") + value;
    }
    QString changed = QStringLiteral("if(") + bind + QStringLiteral(", ") + differs(fromEmployee) +
                      QStringLiteral(", ") + differs(otherwise) + QLatin1Char(')');
    for (const QString &term : others)
        changed += QStringLiteral(" or ") + term;
    QString joins =
        listed ? QStringLiteral(" from ") + kListedCalls + QStringLiteral(" t join ats_phone ph on ph.id_phone=t.id")
               : QStringLiteral(" from ats_phone ph");
    joins += QStringLiteral(" left join tmpBindPeople p on p.ext=ph.IntNumb");
    if (!scope.rating)
        joins += QStringLiteral(" left join ats_cdr c on c.id_cdr=ph.id_ats_cdr and (ph.Line_Numb_orig=\"\" or "
                                "ph.Line_Numb_orig=\"0\")");

    const QString table = QStringLiteral("tmpBinding");
    db.CreateTempTable(table,
                       QStringLiteral("(id_phone INT NOT NULL PRIMARY KEY, org INT NOT NULL, departm INT NOT NULL, "
                                      "division INT NOT NULL, owner_ext INT NOT NULL, doljnost INT NOT NULL, "
                                      "id_room INT NOT NULL, SpeakTimeMin TIME NOT NULL, "
                                      "Line_Numb_orig VARCHAR(25) NOT NULL) ENGINE=MEMORY DEFAULT CHARSET=cp1251"));
    // The calls of one range of ids; false when there were none to write.
    auto bindRange = [&](const QString &range) {
        db.ExecSql(QStringLiteral("insert into tmpBinding select ph.id_phone") + values + joins +
                   QStringLiteral(" where ") + range + QStringLiteral(" and (") + changed + QLatin1Char(')'));
        if (db.SelectInt(QStringLiteral("select count(*) from tmpBinding")) == 0)
            return;
        if (note)
            db.ExecSql(
                QStringLiteral("insert ignore into ats_bind_pending (id_phone) select id_phone from tmpBinding"));
        db.ExecSql(QStringLiteral("update ats_phone ph, tmpBinding b set ") + apply +
                   QStringLiteral(" where ph.id_phone=b.id_phone"));
        db.ExecSql(QStringLiteral("delete from tmpBinding"));
    };
    // ranges of ids small enough for a memory table (at most about 3 MB) and for a
    // pause of the caller's window well under a second
    const qint64 step = 50000;
    if (listed) {
        const qint64 total = db.SelectInt(QStringLiteral("select count(*) from ") + kListedCalls);
        qint64 after = 0, done = 0;
        for (;;) {
            const qint64 last =
                db.SelectInt(QStringLiteral("select coalesce(max(id),0) from (select id from ") + kListedCalls +
                             QStringLiteral(" where id>") + QString::number(after) +
                             QStringLiteral(" order by id limit ") + QString::number(step) + QStringLiteral(") x"));
            if (last == 0)
                break;
            if (hooks && done > 0)
                hooks->setProgress(done, total);
            bindRange(QStringLiteral("t.id>") + QString::number(after) + QStringLiteral(" and t.id<=") +
                      QString::number(last));
            after = last;
            done += step;
        }
    } else {
        QList<std::pair<qint64, qint64>> ranges = scope.ids;
        if (ranges.isEmpty())
            ranges.append({db.SelectInt(QStringLiteral("select coalesce(min(id_phone),0) from ats_phone")),
                           db.SelectInt(QStringLiteral("select coalesce(max(id_phone),0) from ats_phone"))});
        qint64 total = 0, done = 0;
        for (const auto &[low, high] : ranges)
            total += high - low + 1;
        for (const auto &[low, high] : ranges)
            for (qint64 from = low; from <= high; from += step) {
                if (hooks && done > 0)
                    hooks->setProgress(done, total);
                const qint64 to = std::min(high, from + step - 1);
                done += to - from + 1;
                bindRange(QStringLiteral("ph.id_phone between ") + QString::number(from) + QStringLiteral(" and ") +
                          QString::number(to));
            }
    }
    db.DropTempTable(table);
}

// The numbers of a list of ids ("1,2,3") that another lacks.
QStringList idsMissingFrom(const QString &ids, const QString &other)
{
    const QStringList now = other.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QSet<QString> kept(now.begin(), now.end());
    QStringList missing;
    for (const QString &id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!kept.contains(id))
            missing << id;
    return missing;
}

// The binding statements one after the other over every call.
void bindByStatements(Database &db)
{
    for (int i = 0; i < 7; ++i)
        db.ExecSql(QString::fromLatin1(kBindingStatements[i]) + (i == 4 ? kEveryDatedCall : QString()));
}

// The fast import's binding. It binds the calls that can come out otherwise than they
// are: the new ones (after the last bound call or of the raw calls just copied), those
// others have written since (ats_bind_pending), those of an internal number whose
// employee was added, changed or removed, and those that held an organisation,
// department, division or position deleted since, or none (a deleted position is also
// taken out of the calls when it is deleted, and the rating clears deleted references).
// Each such change is found by comparing the directory with what the last binding saw
// (ats_bind_people, ats_bind_refs), so every writer of the directory counts, whatever
// program or statement it was. Every other call already is what the statements would
// make of it. When that cannot be known, every call is bound and the log says why.
void bindImported(Database &db, qint64 lastBeforeCopy, const JobHooks &hooks, ImportResult &result)
{
    const bool kept = db.TableExists(QStringLiteral("ats_bind_state"));
    if (db.SelectInt(kEmployeesTwice) != 0) {
        // which of two employees a joined update takes is the server's choice: the statements run
        if (kept)
            db.ExecSql(QStringLiteral("delete from ats_bind_state"));
        result.everyCallWhy = QStringLiteral("один внутренний номер у нескольких сотрудников");
        db.log().dated(QStringLiteral(", Привязка всех звонков к сотрудникам: ") + result.everyCallWhy);
        bindByStatements(db);
        return;
    }
    if (!kept) {
        result.everyCallWhy = QStringLiteral("нет таблицы ats_bind_state (структура базы не обновлена)");
        db.log().dated(QStringLiteral(", Привязка всех звонков к сотрудникам: ") + result.everyCallWhy);
        BindCallsAtOnce(db, BindingScope{}, &hooks);
        return;
    }
    bool known = false, rated = false;
    qint64 lastBound = 0;
    {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, QStringLiteral("select last_phone, rated from ats_bind_state where id=1"), true);
        if (q.next()) {
            known = true;
            lastBound = q.value(0).toLongLong();
            rated = q.value(1).toLongLong() != 0;
        }
        q.finish();
    }
    const Directory dir = readDirectory(db);
    const qint64 first = db.SelectInt(QStringLiteral("select coalesce(min(id_phone),0) from ats_phone"));
    const qint64 last = db.SelectInt(QStringLiteral("select coalesce(max(id_phone),0) from ats_phone"));
    // until this binding is done, the next one binds every call
    db.ExecSql(QStringLiteral("delete from ats_bind_state"));
    QString why;
    if (!known)
        why = QStringLiteral("нет сведений о прошлой привязке");
    else if (rated)
        why = QStringLiteral("тарификация привязала звонки командами");
    else if (last < lastBound)
        why = QStringLiteral("таблица звонков очищена после прошлой привязки");
    bool peopleChanged = true, refsChanged = true;
    QString refsBefore[4];
    if (why.isEmpty()) {
        db.CreateTempTable(kListedCalls, QStringLiteral("(id INT NOT NULL PRIMARY KEY) ENGINE=InnoDB"));
        const QString list = QStringLiteral("insert ignore into ") + kListedCalls + QStringLiteral(" (id) ");
        // the new calls: after the last bound one and after the last one before the copy
        // (lower when the calls were emptied and imported again since)
        db.ExecSql(list + QStringLiteral("select id_phone from ats_phone where id_phone>") +
                   QString::number(std::min(lastBound, lastBeforeCopy)));
        db.ExecSql(list + QStringLiteral("select id_phone from ats_bind_pending"));
        // the internal numbers whose employee was added, changed or removed
        db.CreateTempTable(QStringLiteral("tmpBindExt"),
                           QStringLiteral("(ext INT NOT NULL PRIMARY KEY) ENGINE=MEMORY"));
        db.ExecSql(QStringLiteral(
            "insert ignore into tmpBindExt (ext) select p.ext from tmpBindPeople p left join ats_bind_people s on "
            "s.ext=p.ext where s.ext is null or s.id_people<>p.id_people or s.org<>p.org or s.departm<>p.departm or "
            "s.division<>p.division or s.doljnost<>p.doljnost or s.id_room<>p.id_room"));
        db.ExecSql(QStringLiteral("insert ignore into tmpBindExt (ext) select s.ext from ats_bind_people s left join "
                                  "tmpBindPeople p on p.ext=s.ext where p.ext is null"));
        peopleChanged = db.SelectInt(QStringLiteral("select count(*) from tmpBindExt")) > 0;
        if (peopleChanged)
            db.ExecSql(list + QStringLiteral("select ph.id_phone from tmpBindExt e join ats_phone ph on "
                                             "ph.IntNumb=e.ext"));
        db.DropTempTable(QStringLiteral("tmpBindExt"));
        // the calls that held a reference deleted since, or none
        refsChanged = false;
        for (int i = 0; i < 4; ++i) {
            refsBefore[i] = idList(db, QStringLiteral("select id from ats_bind_refs where kind=") +
                                           QString::number(kRefBooks[i].kind) + QStringLiteral(" order by id"));
            if (refsBefore[i] == dir.ids[i])
                continue;
            refsChanged = true;
            const QStringList deleted = idsMissingFrom(refsBefore[i], dir.ids[i]);
            if (deleted.isEmpty())
                continue;
            const QString column = QStringLiteral("ph.") + QLatin1String(kRefBooks[i].column);
            db.ExecSql(list + QStringLiteral("select id_phone from ats_phone ph where ") + column +
                       QStringLiteral(" in (") + deleted.join(QLatin1Char(',')) + QLatin1Char(')'));
            // a call whose reference was cleared already (0) comes out otherwise only when
            // its employee binds it again: when it does not hold the employee's values
            db.ExecSql(list +
                       QStringLiteral("select ph.id_phone from ats_phone ph join tmpBindPeople p on "
                                      "p.ext=ph.IntNumb where ") +
                       column +
                       QStringLiteral("=0 and (ph.org<>p.org or ph.departm<>p.departm or ph.division<>p.division "
                                      "or ph.owner_ext<>p.id_people or ph.doljnost<>p.doljnost)"));
        }
        result.bound = db.SelectInt(QStringLiteral("select count(*) from ") + kListedCalls);
        // beyond a quarter of the calls one pass over all of them costs less
        const qint64 most = std::max<qint64>(100000, (last - first + 1) / 4);
        if (result.bound > most)
            why = QStringLiteral("новых или затронутых изменениями справочников звонков ") +
                  QString::number(result.bound);
    }
    if (!why.isEmpty()) {
        result.everyCallWhy = why;
        result.bound = last > 0 ? last - first + 1 : 0;
        if (known)
            db.log().dated(QStringLiteral(", Привязка всех звонков к сотрудникам: ") + why);
    }
    bindPass(db, BindingScope{}, dir, &hooks, why.isEmpty(), false);
    // what this binding saw, for the next one
    if (peopleChanged) {
        db.ExecSql(QStringLiteral("delete from ats_bind_people"));
        db.ExecSql(QStringLiteral("insert into ats_bind_people (ext, id_people, org, departm, division, doljnost, "
                                  "id_room) select ext, id_people, org, departm, division, doljnost, id_room from "
                                  "tmpBindPeople"));
    }
    if (refsChanged) {
        db.ExecSql(QStringLiteral("delete from ats_bind_refs"));
        for (int i = 0; i < 4; ++i) {
            QStringList rows;
            for (const QString &id : dir.ids[i].split(QLatin1Char(','), Qt::SkipEmptyParts))
                rows << QLatin1Char('(') + QString::number(kRefBooks[i].kind) + QLatin1Char(',') + id +
                            QLatin1Char(')');
            if (!rows.isEmpty())
                db.ExecSql(QStringLiteral("insert into ats_bind_refs (kind, id) values ") +
                           rows.join(QLatin1Char(',')));
        }
    }
    if (why.isEmpty()) {
        db.ExecSql(QStringLiteral("delete p from ats_bind_pending p join ") + kListedCalls +
                   QStringLiteral(" t on t.id=p.id_phone"));
        db.DropTempTable(kListedCalls);
    } else {
        db.ExecSql(QStringLiteral("delete from ats_bind_pending"));
    }
    db.ExecSql(QStringLiteral("insert into ats_bind_state (id, last_phone, rated) values (1, ") +
               QString::number(last) + QStringLiteral(", 0)"));
    db.DropTempTable(QStringLiteral("tmpBindPeople"));
}

void runBinding(Database &db, bool fast, qint64 lastBeforeCopy, const JobHooks &hooks, ImportResult &result)
{
    hooks.setStatus(QStringLiteral("Обновление данных о сотрудниках...."));
    hooks.setElapsed(StopwatchText());
    try {
        if (fast) {
            bindImported(db, lastBeforeCopy, hooks, result);
        } else {
            ForgetImportBinding(db);
            bindByStatements(db);
        }
        hooks.setStatus(QStringLiteral("Выполнено"));
    } catch (const std::exception &e) {
        result.bindingFailed = true;
        if (result.error.isEmpty())
            result.error = ErrorText(e);
        hooks.setStatus(QStringLiteral("Ошибка"));
        db.log().dated(QStringLiteral(", Ошибка № 2345 ") + ErrorText(e));
    }
}

} // namespace

QString PeriodRange(const QString &from, const QString &to, const QString &column)
{
    return column + QStringLiteral(" >= ") + from + QStringLiteral(" and ") + column + QStringLiteral(" < date_add(") +
           to + QStringLiteral(", interval 1 day)");
}

bool BindCallsAtOnce(Database &db, const BindingScope &scope, const JobHooks *hooks)
{
    if (db.SelectInt(kEmployeesTwice) != 0)
        return false;
    // the calls written here are bound again by the next import (its last binding saw another directory)
    const bool note = db.TableExists(QStringLiteral("ats_bind_pending"));
    const Directory dir = readDirectory(db);
    bindPass(db, scope, dir, hooks, false, note);
    db.DropTempTable(QStringLiteral("tmpBindPeople"));
    return true;
}

void NoteBindingByStatements(Database &db)
{
    if (db.TableExists(QStringLiteral("ats_bind_state")))
        db.ExecSql(QStringLiteral("update ats_bind_state set rated=1"));
}

void ForgetImportBinding(Database &db)
{
    if (db.TableExists(QStringLiteral("ats_bind_state")))
        db.ExecSql(QStringLiteral("delete from ats_bind_state"));
}

ImportOptions ImportOptions::fromSettings(const settings::ProgramSettings &settings)
{
    ImportOptions o;
    o.alowConvLines = settings.alowConvLines;
    return o;
}

ImportResult RunImport(Database &db, const ImportOptions &options, const JobHooks &hooks)
{
    RatingJobGuard guard(db, RatingJobKind::Import);
    ImportResult result;
    hooks.setStatus(QString());
    StartStopwatch();
    try {
        // One import at a time for the database, also through other nodes of a cluster.
        ImportLease lease(db);
        // The lease is renewed as the copy and the binding report their progress.
        JobHooks leased = hooks;
        leased.progress = [&lease, &hooks](qint64 done, qint64 total) {
            lease.renew();
            hooks.setProgress(done, total);
        };
        // the last call before the copy: the binding binds the calls after it
        const qint64 lastBeforeCopy = db.SelectInt(QStringLiteral("select coalesce(max(id_phone),0) from ats_phone"));
        try {
            if (options.fast)
                copyFast(db, options, leased, result);
            else
                copyReference(db, options, leased, result);
            // Still ours before the binding (the binding renews it as it goes).
            lease.renew(true);
            hooks.setStatus(QStringLiteral("Обновление звонков выполнено. Новых записей: ") +
                            QString::number(result.found));
            if (!options.fast)
                db.DropTempTable(QStringLiteral("tmpMask"));
        } catch (const std::exception &e) {
            result.failed = true;
            result.error = ErrorText(e);
            hooks.setStatus(QStringLiteral("Ошибка обновления звонков: ") + result.error);
            db.log().dated(QStringLiteral(", Ошибка № 348 ") + result.error);
            try {
                if (!options.fast)
                    db.DropTempTable(QStringLiteral("tmpMask"));
            } catch (...) {
                // already logged by DropTempTable
            }
            hooks.showNotice(QStringLiteral("Ошибка"),
                             QStringLiteral("Ошибка ") + errorTypeName(e) + QStringLiteral(", Ошибка № 348 ") +
                                 result.error,
                             NoticeKind::Error);
        }
        runBinding(db, options.fast, lastBeforeCopy, leased, result);
    } catch (const JobBusyError &) {
        throw;
    } catch (const std::exception &e) {
        // the lease could not be asked for (connection lost) or was lost: nothing more was copied
        result.failed = true;
        result.error = ErrorText(e);
        hooks.setStatus(QStringLiteral("Ошибка обновления звонков: ") + result.error);
        db.log().dated(QStringLiteral(", Ошибка № 348 ") + result.error);
        hooks.showNotice(QStringLiteral("Ошибка"),
                         QStringLiteral("Ошибка ") + errorTypeName(e) + QStringLiteral(", Ошибка № 348 ") +
                             result.error,
                         NoticeKind::Error);
        return result;
    }
    if (hooks.reopenList) {
        try {
            hooks.reopenList();
        } catch (const std::exception &e) {
            db.log().dated(QStringLiteral(", Ошибка № 2391 ") + ErrorText(e));
            hooks.showNotice(QStringLiteral("Ошибка"), QStringLiteral("Ошибка обновления записей ") + ErrorText(e),
                             NoticeKind::Error);
        }
    }
    result.elapsed = StopwatchText();
    hooks.setElapsed(result.elapsed);
    return result;
}

} // namespace rating
