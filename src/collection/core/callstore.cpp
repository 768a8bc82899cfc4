#include "collection/core/callstore.h"

#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"
#include "shared/core/textutils.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>

namespace collection {

namespace {

const QString kDuplicateText = QStringLiteral("Строка не добавлена(уже есть): ");
const QString kPartnerDuplicateText = QStringLiteral("Строка не добавлена: ");

QString duplicateEntry(const QString &line, MakeVariant variant)
{
    return (variant == MakeVariant::Partner ? kPartnerDuplicateText : kDuplicateText) + line;
}

// Appends many lines to one log with one open (code page 1251, CR LF).
void appendLines(const LogFile &log, const QStringList &lines)
{
    if (log.isSet())
        AppendLogLines(log.path(), lines);
}

} // namespace

int CallStore::planOf(qint64 rawPlan)
{
    const int plan = int(quint64(rawPlan) & 0xFF);
    return plan == 0 ? 1 : plan;
}

QString CallStore::dateTimeText(const CallRecord &r)
{
    return r.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           r.time.toString(QStringLiteral("hh:mm:ss"));
}

QString CallStore::lineLookupSql(int lineNumb)
{
    return QStringLiteral("select n_number,tarPlan from ats_num_conversion where n_line=") + QString::number(lineNumb);
}

QString CallStore::duplicateSql(const CallRecord &r, int secFromATS, bool withDuration)
{
    QString sql = QStringLiteral("select count(*) from ats_cdr where ats_DateTime=") + SqlQuote(dateTimeText(r)) +
                  QStringLiteral(" and IntNumb=") + SqlQuote(QString::number(r.IntNumb)) + QStringLiteral(" and ");
    if (withDuration)
        sql += QStringLiteral("secFromATS=") + QString::number(secFromATS) + QStringLiteral(" and ");
    // An incoming and an outgoing call of the same minute are two calls.
    sql += QStringLiteral("CallNumb=") + SqlQuote(r.CallNumb) + QStringLiteral(" and IncomingMark=") +
           SqlQuote(r.IncomingMark);
    return sql;
}

namespace {

// The values of one row as "(\"...\",...)" in the column order of the insert.
QString rowValues(const CallRecord &r, const QString &lineText, int tarPlan, int secFromATS)
{
    const QString speakTimeMin = SecondsToTime(r.SpeakTimeSec).toString(QStringLiteral("hh:mm:ss"));
    return QStringLiteral("(") + SqlQuote(r.ats_name) + QLatin1Char(',') + SqlQuote(CallStore::dateTimeText(r)) +
           QStringLiteral(",now(),") + SqlQuote(QString::number(r.IntNumb)) + QLatin1Char(',') + SqlQuote(lineText) +
           QLatin1Char(',') + SqlQuote(QString::number(tarPlan)) + QLatin1Char(',') + SqlQuote(r.CallNumb) +
           QLatin1Char(',') + SqlQuote(r.IncomingMark) + QLatin1Char(',') + SqlQuote(QString::number(secFromATS)) +
           QLatin1Char(',') + SqlQuote(QString::number(r.SpeakTimeSec)) + QLatin1Char(',') + SqlQuote(speakTimeMin) +
           QLatin1Char(',') + SqlQuote(r.accountCode) + QLatin1Char(',') + SqlQuote(SqlNumber(r.ats_money)) +
           QLatin1Char(',') + SqlQuote(QString::number(r.trimSec)) + QLatin1Char(',') +
           SqlQuote(SqlNumber(r.disa_sec)) + QLatin1Char(',') + SqlQuote(QString::number(r.idTemplate)) +
           QLatin1Char(',') + SqlQuote(r.IntNumbText) + QLatin1Char(',') + SqlQuote(r.ddiNumber) + QLatin1Char(')');
}

const QString kInsertHead =
    QStringLiteral("insert into ats_cdr (ats_name,ats_DateTime,curr_DateTime,IntNumb,LineNumb,tarPlan,CallNumb,"
                   "IncomingMark,secFromATS,SpeakTimeSec,SpeakTimeMin,accountCode,ats_money,trimSec,disa_sec,"
                   "idTemplate,IntNumbText,DdiNumb) values ");

} // namespace

QString CallStore::insertSql(const CallRecord &r, const QString &lineText, int tarPlan, int secFromATS)
{
    return kInsertHead + rowValues(r, lineText, tarPlan, secFromATS);
}

LineInfo CallStore::lookupLine(int lineNumb)
{
    LineInfo info;
    QSqlQuery q = m_db.newQuery();
    m_db.OpenSql(q, lineLookupSql(lineNumb), true);
    if (q.next()) {
        info.number = q.value(0).toString().trimmed();
        info.tarPlan = planOf(q.value(1).toLongLong());
    }
    q.finish();
    return info;
}

QString CallStore::lineText(const CallRecord &r, const LineInfo &info, const ParserSettings &settings)
{
    return settings.convertLine && !info.number.isEmpty() ? info.number : QString::number(r.LineNumb);
}

CallStore::Refusal CallStore::RefusalBySettings(CallRecord &r, MakeVariant variant, const ParserSettings &settings)
{
    if (settings.dontWriteNul && r.SpeakTimeSec == 0)
        return Refusal::ZeroDuration;
    const bool incoming = r.IncomingMark == QLatin1String("I");
    if (incoming && !settings.allowIncoming)
        return Refusal::IncomingOff;
    if (HasCallerNumber(variant)) {
        if (incoming)
            r.CallNumb = r.callerNumber;
        // outgoing calls only: an incoming call from a hidden number is still a call
        else if (r.CallNumb.size() < settings.minLength)
            return Refusal::ShortNumber;
    }
    return Refusal::None;
}

bool CallStore::passes(ParsedLine &parsed, MakeVariant variant, const ParserSettings &settings, QStringList *memo)
{
    const Refusal why = RefusalBySettings(parsed.record, variant, settings);
    if (why == Refusal::IncomingOff && TellsIncomingRefusal(variant) && memo)
        memo->append(QStringLiteral("Водящий звонок. Обработка отключена"));
    return why == Refusal::None;
}

CallStore::Result CallStore::store(const QString &line, ParsedLine &parsed, MakeVariant variant,
                                   const ParserSettings &settings, QStringList *memo)
{
    CallRecord &r = parsed.record;
    if (!passes(parsed, variant, settings, memo))
        return Result::Skipped;
    const LineInfo info = lookupLine(r.LineNumb);
    // The line logs are passed over when they cannot be written (a full disk): the row is
    // what counts, and a failing log must not turn a stored line into a failed one.
    if (m_db.SelectInt(duplicateSql(r, parsed.secFromATS, variant != MakeVariant::Partner)) >= 1) {
        m_logs.notInserted.tryLine(duplicateEntry(line, variant));
        return Result::Duplicate;
    }
    // The unique key over the compared columns refuses a row that another collector (or
    // another node of a cluster) stored between the test and the insert: a duplicate too.
    if (!m_db.InsertUnlessDuplicate(insertSql(r, lineText(r, info, settings), info.tarPlan, parsed.secFromATS))) {
        m_logs.notInserted.tryLine(duplicateEntry(line, variant));
        return Result::Duplicate;
    }
    m_logs.validStr.tryLine(line);
    return Result::Stored;
}

bool CallStore::storeBatch(QList<Item> &items, const ParserSettings &settings)
{
    if (items.isEmpty())
        return true;
    // Lines of the run: the lookup of the one-by-one path, once for every line number, so
    // that the server compares n_line with the number the same way for both paths.
    QHash<int, LineInfo> lines;
    for (const Item &item : std::as_const(items)) {
        const int lineNumb = item.parsed.record.LineNumb;
        if (lines.contains(lineNumb))
            continue;
        QSqlQuery q = m_db.newQuery();
        if (!m_db.isConnected() || !q.exec(lineLookupSql(lineNumb)))
            return false;
        LineInfo info;
        if (q.next()) {
            info.number = q.value(0).toString().trimmed();
            info.tarPlan = planOf(q.value(1).toLongLong());
        }
        lines.insert(lineNumb, info);
    }

    // Filters, in order; a working copy so that a fallback starts from the parsed records.
    struct Candidate {
        int index;
        CallRecord record;
        LineInfo info;
        QString dateTime;
    };
    QList<Candidate> candidates;
    QSet<QString> dateTimes;
    QList<QStringList> memos(items.size());
    for (int i = 0; i < items.size(); ++i) {
        Item &item = items[i];
        ParsedLine parsed = item.parsed;
        if (!passes(parsed, item.variant, settings, &memos[i]))
            continue;
        const LineInfo info = lines.value(parsed.record.LineNumb);
        Candidate c{i, parsed.record, info, dateTimeText(parsed.record)};
        // A duration of 24 hours or more cannot be stored: leave such runs to the one-by-one path.
        if (c.record.SpeakTimeSec >= 24 * 3600)
            return false;
        dateTimes.insert(c.dateTime);
        candidates.append(c);
    }

    // Rows already stored at the same moments.
    auto key = [](const QString &dt, qint64 ext, qint64 sec, const QString &number, const QString &mark) {
        return dt + QLatin1Char('|') + QString::number(ext) + QLatin1Char('|') + QString::number(sec) +
               QLatin1Char('|') + number + QLatin1Char('|') + mark;
    };
    QSet<QString> full, partner;
    if (!dateTimes.isEmpty()) {
        QString sql = QStringLiteral("select ats_DateTime,IntNumb,secFromATS,CallNumb,IncomingMark from ats_cdr where "
                                     "ats_DateTime in (");
        bool first = true;
        for (const QString &dt : std::as_const(dateTimes)) {
            if (!first)
                sql += QLatin1Char(',');
            sql += SqlQuote(dt);
            first = false;
        }
        sql += QLatin1Char(')');
        QSqlQuery q = m_db.newQuery();
        if (!m_db.isConnected() || !q.exec(sql))
            return false;
        while (q.next()) {
            const QString dt = q.value(0).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            const QString number = q.value(3).toString().toUpper().trimmed();
            const QString mark = q.value(4).toString().toUpper().trimmed();
            full.insert(key(dt, q.value(1).toLongLong(), q.value(2).toLongLong(), number, mark));
            partner.insert(key(dt, q.value(1).toLongLong(), -1, number, mark));
        }
    }

    QList<int> accepted;
    QList<Result> results(items.size(), Result::Skipped);
    QString sql;
    for (const Candidate &c : std::as_const(candidates)) {
        const Item &item = items[c.index];
        const QString number = c.record.CallNumb.toUpper();
        const QString mark = c.record.IncomingMark.toUpper();
        const QString fullKey = key(c.dateTime, c.record.IntNumb, item.parsed.secFromATS, number, mark);
        const QString partnerKey = key(c.dateTime, c.record.IntNumb, -1, number, mark);
        const bool duplicate =
            item.variant == MakeVariant::Partner ? partner.contains(partnerKey) : full.contains(fullKey);
        if (duplicate) {
            results[c.index] = Result::Duplicate;
            continue;
        }
        full.insert(fullKey);
        partner.insert(partnerKey);
        results[c.index] = Result::Stored;
        sql += (accepted.isEmpty() ? kInsertHead : QStringLiteral(",")) +
               rowValues(c.record, lineText(c.record, c.info, settings), c.info.tarPlan, item.parsed.secFromATS);
        accepted.append(c.index);
    }
    // A row stored meanwhile by another collector makes the unique key refuse the whole
    // statement, which then stores nothing: the lines go one by one, where it is told apart.
    if (!accepted.isEmpty()) {
        QSqlQuery q = m_db.newQuery();
        if (!m_db.isConnected() || !q.exec(sql))
            return false;
    }

    // Stored: the outcome and the logs, in the order of the lines.
    QStringList duplicates, stored;
    for (int i = 0; i < items.size(); ++i) {
        Item &item = items[i];
        item.result = results[i];
        item.memo = memos[i];
        if (item.result == Result::Duplicate)
            duplicates << duplicateEntry(item.line, item.variant);
        else if (item.result == Result::Stored)
            stored << item.line;
    }
    for (const Candidate &c : std::as_const(candidates))
        if (items[c.index].result == Result::Stored)
            items[c.index].parsed.record = c.record;
    try {
        appendLines(m_logs.notInserted, duplicates);
        appendLines(m_logs.validStr, stored);
    } catch (const AppError &e) {
        m_logs.smdr.tryDated(QStringLiteral(", ") + e.text());
    }
    return true;
}

} // namespace collection
