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
void copyFast(Database &db, const ImportOptions &options, const JobHooks &hooks, ImportResult &result)
{
    const qint64 lastId = db.SelectInt(QStringLiteral("select coalesce(max(id_cdr),0) from ats_cdr"));
    result.found = db.SelectInt(QStringLiteral("SELECT count(*) FROM ats_cdr cdr WHERE cdr.id_cdr<=") +
                                QString::number(lastId) + QStringLiteral(" and") + kNotImported);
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
    qint64 after = 0;
    qint64 row = 0;
    MultiRowInsert insert(db, bindNow ? kBoundInsertHead : kInsertHead);
    // The rows go to the server as files (LOAD DATA LOCAL INFILE), stored by a second
    // connection while the next rows are read and prepared here; where the server does
    // not allow that, as multi-row inserts on this connection.
    std::unique_ptr<BulkLoader> loader =
        std::make_unique<BulkLoader>(db, QStringLiteral("ats_phone"), bindNow ? kBoundInsertColumns : kInsertColumns);
    {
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

void runBinding(Database &db, bool fast, const JobHooks &hooks, ImportResult &result)
{
    hooks.setStatus(QStringLiteral("Обновление данных о сотрудниках...."));
    hooks.setElapsed(StopwatchText());
    try {
        if (!fast || !BindCallsAtOnce(db, BindingScope{}, &hooks))
            for (int i = 0; i < 7; ++i)
                db.ExecSql(QString::fromLatin1(kBindingStatements[i]) + (i == 4 ? kEveryDatedCall : QString()));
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

namespace {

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
    const QString org = cleaned(QStringLiteral("org"), idList(db, QStringLiteral("select id from ats_org"))),
                  departm =
                      cleaned(QStringLiteral("departm"), idList(db, QStringLiteral("select id_dep from ats_departm"))),
                  division = cleaned(QStringLiteral("division"),
                                     idList(db, QStringLiteral("select id_div from ats_division"))),
                  doljnost = cleaned(QStringLiteral("doljnost"),
                                     idList(db, QStringLiteral("select idDolj from ats_doljnost")));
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
        // A column that keeps its own value is neither read nor written (a placeholder
        // fills its place in tmpBinding), so that an index holding the others can serve.
        const bool kept = value == QStringLiteral("ph.") + name;
        values += kept ? QStringLiteral(", 0") : QStringLiteral(", ") + value;
        if (kept)
            continue;
        if (!apply.isEmpty())
            apply += QStringLiteral(", ");
        apply += QStringLiteral("ph.") + name + QStringLiteral("=b.") + name;
        const bool employeeColumn =
            std::any_of(employeeColumns.begin(), employeeColumns.end(), [&](const Bound &b) { return b.name == name; });
        if (employeeColumn)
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
    // The employees by internal number in a memory table: one hash lookup a call instead
    // of the number's index and then the employee's row (each number has one employee
    // at most, checked above).
    db.CreateTempTable(QStringLiteral("tmpBindPeople"),
                       QStringLiteral("(ext INT NOT NULL PRIMARY KEY, id_people INT NOT NULL, org INT NOT NULL, "
                                      "departm INT NOT NULL, division INT NOT NULL, doljnost INT NOT NULL, "
                                      "id_room INT NOT NULL) ENGINE=MEMORY"));
    db.ExecSql(QStringLiteral("insert into tmpBindPeople (ext, id_people, org, departm, division, doljnost, id_room) "
                              "select ext, id_people, org, departm, division, doljnost, id_room from ats_people"));
    QString joins = QStringLiteral(" from ats_phone ph left join tmpBindPeople p on p.ext=ph.IntNumb");
    if (!scope.rating)
        joins += QStringLiteral(" left join ats_cdr c on c.id_cdr=ph.id_ats_cdr and (ph.Line_Numb_orig=\"\" or "
                                "ph.Line_Numb_orig=\"0\")");

    const QString table = QStringLiteral("tmpBinding");
    db.CreateTempTable(table,
                       QStringLiteral("(id_phone INT NOT NULL PRIMARY KEY, org INT NOT NULL, departm INT NOT NULL, "
                                      "division INT NOT NULL, owner_ext INT NOT NULL, doljnost INT NOT NULL, "
                                      "id_room INT NOT NULL, SpeakTimeMin TIME NOT NULL, "
                                      "Line_Numb_orig VARCHAR(25) NOT NULL) ENGINE=MEMORY DEFAULT CHARSET=cp1251"));
    QStringList parts = scope.parts;
    if (parts.isEmpty()) {
        const qint64 first = db.SelectInt(QStringLiteral("select coalesce(min(id_phone),0) from ats_phone"));
        const qint64 last = db.SelectInt(QStringLiteral("select coalesce(max(id_phone),0) from ats_phone"));
        // ranges of ids small enough for a memory table (at most about 3 MB) and for a
        // pause of the caller's window well under a second
        const qint64 step = 50000;
        for (qint64 from = first; from <= last; from += step)
            parts << QStringLiteral("ph.id_phone between ") + QString::number(from) + QStringLiteral(" and ") +
                         QString::number(from + step - 1);
    }
    // the rating reads and writes the calls of its period only
    const QString inScope = scope.rating ? QStringLiteral(" and ") + period : QString();
    for (qsizetype part = 0; part < parts.size(); ++part) {
        if (hooks && part > 0)
            hooks->setProgress(part, parts.size());
        db.ExecSql(QStringLiteral("insert into tmpBinding select ph.id_phone") + values + joins +
                   QStringLiteral(" where (") + parts[part] + QLatin1Char(')') + inScope + QStringLiteral(" and (") +
                   changed + QLatin1Char(')'));
        if (db.SelectInt(QStringLiteral("select count(*) from tmpBinding")) == 0)
            continue;
        db.ExecSql(QStringLiteral("update ats_phone ph, tmpBinding b set ") + apply +
                   QStringLiteral(" where ph.id_phone=b.id_phone"));
        db.ExecSql(QStringLiteral("delete from tmpBinding"));
    }
    db.DropTempTable(table);
    db.DropTempTable(QStringLiteral("tmpBindPeople"));
    return true;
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
        runBinding(db, options.fast, leased, result);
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
