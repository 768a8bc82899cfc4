#include "administration/browsing/core/calllist.h"

#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"
#include "shared/core/textutils.h"

#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace browsing {

QString CallListSelect()
{
    return QStringLiteral(
        "select ph.*, ifNull(dp.name,\"???\") dp_name, ifNull(dv.name,\"???\") dv_name, ifNull(do.name,\"???\") "
        "do_name, "
        "ifNull(pe.name,\"???\") pe_name, ifNull(org.NameOrg,\"???\") org_name, tp.NameTarPlan, r.name room, "
        "pm.formula "
        "from ats_phone ph left outer join ats_org org on org.id=ph.org left outer join ats_departm dp on "
        "dp.id_dep=ph.departm left outer join ats_division dv on dv.id_div=ph.division left outer join ats_people pe "
        "on "
        "pe.id_people=ph.owner_ext left outer join room r on r.id=ph.id_room left outer join ats_doljnost do on "
        "do.idDolj=ph.doljnost left outer join ats_tarplan tp on tp.idPlan=ph.tarPlan left outer join phoneMask pm on "
        "pm.idMask=ph.id_mask");
}

QString OrgCondition(const QString &orgKey)
{
    if (orgKey == QLatin1String(AllOrgKey))
        return {};
    if (!IsDigits(orgKey) || orgKey.isEmpty())
        throw AppError(QStringLiteral("Неверный код организации: ") + orgKey, ErrorKind::Conversion);
    return QStringLiteral(" and ph.org=") + orgKey;
}

QString DateRangeCondition(const QDate &start, const QDate &end)
{
    return QStringLiteral("and ph.ats_DateTime >= ") + SqlDate(start) + QStringLiteral(" and ph.ats_DateTime < ") +
           SqlDate(end.addDays(1)) + QStringLiteral(" ");
}

QString CallListQuery(const QDate &periodStart, const QDate &periodEnd, const QString &orgKey)
{
    return CallListSelect() + QStringLiteral(" where date(ph.ats_DateTime) between ") + SqlDate(periodStart) +
           QStringLiteral(" and ") + SqlDate(periodEnd) + QStringLiteral(" ") +
           DateRangeCondition(periodStart, periodEnd) + OrgCondition(orgKey) + QStringLiteral(" \r\n\r\n");
}

QString UnboundCallCountQuery(const QDate &periodStart, const QDate &periodEnd)
{
    return QStringLiteral("select count(ph.id_phone) from ats_phone ph left outer join ats_people pe on "
                          "pe.id_people=ph.owner_ext where pe.id_people is null ") +
           DateRangeCondition(periodStart, periodEnd);
}

qint64 UnboundCallCount(Database &db, const QDate &periodStart, const QDate &periodEnd)
{
    return db.SelectInt(UnboundCallCountQuery(periodStart, periodEnd));
}

QString UnboundCallListQuery(const QDate &periodStart, const QDate &periodEnd)
{
    return CallListSelect() + QStringLiteral(" where pe.id_people is null ") +
           DateRangeCondition(periodStart, periodEnd) + QStringLiteral(" \r\n\r\n");
}

QString UnboundCallsText(qint64 count)
{
    if (count <= 0)
        return {};
    return QStringLiteral("Без сотрудника: ") + QString::number(count);
}

bool PeriodMenuBounds(int tag, const QDateTime &now, QDateTime &start, QDateTime &end)
{
    const QDate today = now.date();
    end = now;
    switch (tag) {
    case ptToday:
        start = now;
        return true;
    case ptYesterday:
        start = now.addDays(-1);
        end = start;
        return true;
    case ptWeek:
        start = QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(0, 0));
        return true;
    case ptMonth:
        start = QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0));
        return true;
    case ptYear:
        start = QDateTime(QDate(today.year(), 1, 1), QTime(0, 0));
        return true;
    case ptAll:
        start = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        return true;
    default:
        return false;
    }
}

void StartPeriod(const QDateTime &now, QDateTime &start, QDateTime &end)
{
    PeriodMenuBounds(ptMonth, now, start, end);
}

QString OrgListQuery()
{
    return QStringLiteral("select * from ats_org order by NameOrg");
}

OrgList LoadOrgList(Database &db)
{
    OrgList list;
    QSqlQuery query = db.newQuery();
    db.OpenSql(query, OrgListQuery(), true);
    QString current;
    while (query.next()) {
        const QString name = query.value(QStringLiteral("NameOrg")).toString().trimmed();
        list.names << name;
        list.keys << QString::number(query.value(QStringLiteral("id")).toLongLong());
        if (query.value(QStringLiteral("current")).toInt() > 0)
            current = name;
    }
    if (list.names.isEmpty())
        return list;
    list.names.prepend(QString::fromUtf8(AllOrgName));
    list.keys.prepend(QString::fromLatin1(AllOrgKey));
    list.selected = 0;
    if (!current.isEmpty()) {
        const int index = list.names.indexOf(current);
        if (index >= 0)
            list.selected = index;
    }
    return list;
}

qint64 CallCount(Database &db)
{
    return db.SelectInt(QStringLiteral("select count(id_phone) from ats_phone"));
}

void EmptyCallTable(Database &db, UserRight right)
{
    RequireAdministrator(right);
    db.ExecSql(QStringLiteral("truncate table ats_phone"));
    NoteCallsDeleted();
}

namespace {

std::atomic<quint64> g_callDeletions{0};

} // namespace

void NoteCallsDeleted()
{
    ++g_callDeletions;
}

QString CallTableStateQuery()
{
    return QStringLiteral("select (select create_time from information_schema.tables where "
                          "table_schema=database() and table_name='ats_phone') made, ifnull(min(id_phone),0), "
                          "ifnull(max(id_phone),0), min(ats_DateTime), max(ats_DateTime) from ats_phone");
}

QString CallCountAfterQuery(qint64 afterId)
{
    QString sql = QStringLiteral("select count(id_phone), ifnull(max(id_phone),") + SqlNumber(afterId) +
                  QStringLiteral(") from ats_phone");
    if (afterId > 0)
        sql += QStringLiteral(" where id_phone > ") + SqlNumber(afterId);
    return sql;
}

CallTotals CallTotalsCache::read(Database &db)
{
    // Read before the table: a deletion noted from here on is seen at the next read.
    const quint64 deletions = g_callDeletions.load();
    CallTotals totals;
    QString made;
    qint64 minId = 0;
    qint64 maxId = 0;
    {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, CallTableStateQuery(), true);
        if (q.next()) {
            made = q.value(0).toString();
            minId = q.value(1).toLongLong();
            maxId = q.value(2).toLongLong();
            totals.first = q.value(3).toDateTime();
            totals.last = q.value(4).toDateTime();
        }
    }
    const bool same = m_valid && deletions == m_deletions && made == m_made && minId == m_minId && maxId >= m_maxId;
    m_countedAll = !same;
    if (!same || maxId > m_maxId) {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, CallCountAfterQuery(same ? m_maxId : 0), true);
        if (q.next()) {
            m_count = (same ? m_count : 0) + q.value(0).toLongLong();
            // The highest id of the calls counted: those written since come next time.
            m_maxId = q.value(1).toLongLong();
        }
    }
    m_made = made;
    m_minId = minId;
    m_deletions = deletions;
    m_valid = true;
    totals.count = m_count;
    return totals;
}

CallTotals ReadCallTotals(Database &db)
{
    CallTotals totals;
    totals.count = CallCount(db);
    totals.first = db.SelectDateTime(QStringLiteral("select min(ats_DateTime) from ats_phone"));
    totals.last = db.SelectDateTime(QStringLiteral("select max(ats_DateTime) from ats_phone"));
    return totals;
}

QString TotalsCaption(const CallTotals &totals)
{
    return QStringLiteral("Talvora. Всего звонков: ") + QString::number(totals.count) + QStringLiteral(" (") +
           totals.first.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral("-") +
           totals.last.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(")");
}

QString TotalsStatusText(const CallTotals &totals, bool fromMenu, const QDateTime &periodStart,
                         const QDateTime &periodEnd)
{
    const QString format = QStringLiteral("dd.MM.yyyy");
    if (fromMenu)
        return QStringLiteral("Выбран период:  с ") + periodStart.toString(format) + QStringLiteral(" по ") +
               periodEnd.toString(format) + QStringLiteral(" ");
    return QStringLiteral("Всего звонков в базе данных: ") + QString::number(totals.count) + QStringLiteral(" (с ") +
           totals.first.toString(format) + QStringLiteral(" по ") + totals.last.toString(format) + QStringLiteral(")");
}

QString DbUserText(const QString &database, const QString &user)
{
    return QStringLiteral("DB: \"") + database + QStringLiteral("\" user: \"") + user + QStringLiteral("\"");
}

QString SecondsFooterText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 - hours * 60;
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void FollowCurrentCall(const CallFollowers &followers, const QString &peName, const LogFile &log)
{
    const auto follow = [&](const char *number, const std::function<void()> &step) {
        try {
            step();
        } catch (const std::exception &e) {
            log.tryDated(QStringLiteral(", Ошибка № ") + QLatin1String(number) + QStringLiteral(" ") + ErrorText(e));
            throw;
        }
    };
    if (followers.callCard)
        follow("99", followers.callCard);
    if (followers.employeeCaption)
        follow("93", [&] { followers.employeeCaption(peName); });
}

bool IsLongCall(qint64 seconds, int maxRingTime)
{
    return seconds >= static_cast<qint64>(maxRingTime) * 60;
}

bool MinutesTextToSeconds(const QString &text, qint64 &seconds)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() > 3)
        return false;
    qint64 total = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const qint64 value = part.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        total = total * 60 + value;
    }
    seconds = total;
    return true;
}

bool HasHighlightPrefix(const QString &number, const QString &prefix)
{
    return number.left(prefix.size()) == prefix;
}

bool ArchiveTimeDue(const QString &timeArcDaily, const QTime &clock)
{
    const QString text = timeArcDaily.trimmed() + QStringLiteral(":00");
    const QStringList parts = text.split(QLatin1Char(':'));
    int values[3] = {};
    bool ok = parts.size() == 3;
    for (int i = 0; ok && i < 3; ++i) {
        const QString part = parts[i].trimmed();
        ok = !part.isEmpty() && part.size() <= 2 && IsDigits(part);
        values[i] = ok ? part.toInt() : 0;
    }
    const QTime stored(values[0], values[1], values[2]);
    if (!ok || !stored.isValid())
        throw AppError(QStringLiteral("\"") + text + QStringLiteral("\" не является правильным временем"),
                       ErrorKind::Conversion);
    const QString format = QStringLiteral("hh:mm:ss");
    return stored.toString(format) == clock.toString(format);
}

QString PhotoQuery(qint64 ownerExt)
{
    return QStringLiteral("select image from ats_people where id_people=") + QString::number(ownerExt);
}

QByteArray ReadPhoto(Database &db, qint64 ownerExt)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, PhotoQuery(ownerExt), true);
    QByteArray bytes;
    if (q.next())
        bytes = q.value(0).toByteArray();
    q.finish();
    return bytes;
}

} // namespace browsing
