#include "portal/core/portaldata.h"

#include "administration/browsing/core/calllist.h"
#include "administration/browsing/core/reportqueries.h"
#include "shared/core/database.h"
#include "shared/core/numberformat.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/sqltext.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>

namespace portal {

using browsing::CallListColumn;
using browsing::FindCallListColumn;

namespace {

// The columns of the portal's list and the expression each sorts by. A key names a
// column of the call list (browsing::CallListColumns); the expression is fixed here,
// never taken from the request.
struct PortalColumn {
    const char *key;
    const char *orderBy;
    bool needsJoins; // the expression reads a joined book (the names)
};

const std::array<PortalColumn, 10> kColumns = {{
    {"ats_dateTime", "ph.ats_DateTime", false},
    {"intNumb", "ph.IntNumb", false},
    {"callNumb", "ph.CallNumb", false},
    {"direction", "ph.Direction", false},
    {"IncomingMark", "ph.IncomingMark", false},
    {"SpeakTimeMin", "ph.SpeakTimeSec", false},
    {"ring_money", "ph.ring_money", false},
    {"pe_name", "pe.name", true},
    {"dp_name", "dp.name", true},
    {"dv_name", "dv.name", true},
}};

const PortalColumn *findColumn(const QString &key)
{
    for (const PortalColumn &c : kColumns)
        if (key == QLatin1String(c.key))
            return &c;
    return nullptr;
}

const PortalColumn &sortColumn(const QString &key)
{
    if (key.isEmpty())
        return kColumns[0];
    const PortalColumn *column = findColumn(key);
    if (!column)
        throw BadQuery(QStringLiteral("Неизвестный столбец сортировки"));
    return *column;
}

// The joins the sort expressions of names read.
const QString kNameJoins =
    QStringLiteral(" left outer join ats_people pe on pe.id_people=ph.owner_ext left outer join ats_departm dp on "
                   "dp.id_dep=ph.departm left outer join ats_division dv on dv.id_div=ph.division");

const QString kNotIncoming = QStringLiteral(" and ph.IncomingMark <> \"I\" ");

QString unitCondition(const UnitRef &unit)
{
    return (unit.kind == UnitRef::Division ? QStringLiteral("ph.division=") : QStringLiteral("ph.departm=")) +
           QString::number(unit.id);
}

void checkUnit(const UnitRef &unit)
{
    if ((unit.kind != UnitRef::Department && unit.kind != UnitRef::Division) || unit.id <= 0)
        throw BadQuery(QStringLiteral("Неверное подразделение"));
}

bool heads(const PortalUser &who, const UnitRef &unit)
{
    return std::any_of(who.headedUnits.begin(), who.headedUnits.end(),
                       [&](const UnitRef &u) { return u.kind == unit.kind && u.id == unit.id && u.id > 0; });
}

QString ownCondition(const PortalUser &who)
{
    // owner_ext 0 is a call bound to nobody: never anybody's own.
    if (who.peopleId <= 0)
        return QStringLiteral(" and 1=0 ");
    return QStringLiteral(" and ph.owner_ext=") + QString::number(who.peopleId) + QLatin1Char(' ');
}

// The period as whole days; BadQuery for invalid or reversed dates and too long a period.
void checkPeriod(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        throw BadQuery(QStringLiteral("Неверный период"));
    if (from.daysTo(to) >= MaxPeriodDays)
        throw BadQuery(QStringLiteral("Период длиннее %1 дней").arg(MaxPeriodDays));
}

QString numberCondition(const QString &number)
{
    if (number.isEmpty())
        return {};
    return QStringLiteral(" and ph.CallNumb like \"%") + SqlLikeLiteral(number) + QStringLiteral("%\" ");
}

// The where clause of a call query: period, visibility and number.
QString callWhere(const PortalUser &who, const CallQuery &q)
{
    CheckCallQuery(q);
    return QStringLiteral(" where ") + browsing::PeriodCondition(q.from, q.to) +
           VisibleCondition(who, q.scope, q.unit) + numberCondition(q.number);
}

QString orderBy(const CallQuery &q)
{
    const QString direction = q.descending ? QStringLiteral(" desc") : QStringLiteral(" asc");
    return QStringLiteral(" order by ") + QLatin1String(sortColumn(q.sortKey).orderBy) + direction +
           QStringLiteral(", ph.id_phone") + direction;
}

// A value as the call list's grid shows it: its number pattern for numbers, the
// grid's text for the rest (dates "dd.MM.yyyy hh:mm:ss", times "hh:mm:ss").
QString cellText(const CallListColumn *column, const QVariant &value)
{
    if (column && *column->format && !value.isNull()) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok)
            return FormatFloat(QString::fromUtf8(column->format), number);
    }
    return SqlGridModel::displayText(value).trimmed();
}

QString moneyPattern()
{
    return QString::fromUtf8(FindCallListColumn(QStringLiteral("ring_money"))->format);
}

// The scope of the totals: one unit when given, else everything the user sees as a whole.
QString totalsCondition(const PortalUser &who, const std::optional<UnitRef> &unit)
{
    if (unit)
        return VisibleCondition(who, CallScope::Unit, unit);
    if (who.role == PortalRole::Administrator)
        return VisibleCondition(who, CallScope::All, std::nullopt);
    if (!who.headedUnits.isEmpty())
        return VisibleCondition(who, CallScope::Unit, std::nullopt);
    return VisibleCondition(who, CallScope::Own, std::nullopt);
}

} // namespace

std::optional<PortalUser> LoadPortalUser(Database &db, int peopleId)
{
    if (peopleId <= 0)
        return std::nullopt;
    QSqlQuery q = db.newQuery();
    db.OpenSql(
        q,
        QStringLiteral("select id_people, name, ext, isAdmin, alowLogin, email from ats_people where id_people=") +
            QString::number(peopleId),
        true);
    if (!q.next() || q.value(4).toInt() != 1)
        return std::nullopt;
    PortalUser user;
    user.peopleId = q.value(0).toInt();
    user.login = q.value(1).toString().trimmed();
    user.fullName = user.login;
    const qint64 ext = q.value(2).toLongLong();
    if (ext != 0)
        user.internalNumbers << QString::number(ext);
    const bool admin = q.value(3).toInt() > 0;
    user.email = q.value(5).toString().trimmed();
    db.OpenSql(q,
               QStringLiteral("select unit_kind, unit_id from ats_unit_heads where id_people=") +
                   QString::number(peopleId) + QStringLiteral(" and unit_id>0 order by unit_kind, unit_id"),
               true);
    while (q.next()) {
        const int kind = q.value(0).toInt();
        if (kind != UnitRef::Department && kind != UnitRef::Division)
            continue;
        user.headedUnits.append({UnitRef::Kind(kind), q.value(1).toInt()});
    }
    user.role = admin                         ? PortalRole::Administrator
                : !user.headedUnits.isEmpty() ? PortalRole::UnitHead
                                              : PortalRole::Employee;
    return user;
}

QList<UnitChoice> UnitChoices(Database &db, const PortalUser &who)
{
    QList<UnitChoice> choices;
    const bool admin = who.role == PortalRole::Administrator;
    if (!admin && who.headedUnits.isEmpty())
        return choices;
    QSqlQuery q = db.newQuery();
    db.OpenSql(q,
               QStringLiteral("select 1 kind, id_dep id, name from ats_departm union all select 2 kind, id_div id, "
                              "name from ats_division order by kind, name, id"),
               true);
    while (q.next()) {
        const UnitRef unit{UnitRef::Kind(q.value(0).toInt()), q.value(1).toInt()};
        if (unit.id <= 0 || (!admin && !heads(who, unit)))
            continue;
        choices.append(
            {unit, (unit.kind == UnitRef::Division ? QStringLiteral("Отдел: ") : QStringLiteral("Департамент: ")) +
                       q.value(2).toString().trimmed()});
    }
    return choices;
}

bool MaySee(const PortalUser &who, const CallOwner &owner)
{
    if (who.role == PortalRole::Administrator)
        return true;
    if (who.peopleId > 0 && owner.peopleId == who.peopleId)
        return true;
    return std::any_of(who.headedUnits.begin(), who.headedUnits.end(), [&](const UnitRef &u) {
        return u.id > 0 && (u.kind == UnitRef::Department ? owner.departm == u.id : owner.division == u.id);
    });
}

QString VisibleCondition(const PortalUser &who, CallScope scope, const std::optional<UnitRef> &unit)
{
    const bool admin = who.role == PortalRole::Administrator;
    if (unit) {
        checkUnit(*unit);
        if (scope != CallScope::Unit)
            throw BadQuery(QStringLiteral("Подразделение указывается только для звонков подразделения"));
        if (!admin && !heads(who, *unit))
            throw AccessRefused(QStringLiteral("Нет доступа к звонкам этого подразделения"));
        return QStringLiteral(" and ") + unitCondition(*unit) + QLatin1Char(' ');
    }
    switch (scope) {
    case CallScope::Own:
        return ownCondition(who);
    case CallScope::All:
        if (!admin)
            throw AccessRefused(QStringLiteral("Нет доступа ко всем звонкам"));
        return QStringLiteral(" ");
    case CallScope::Unit: {
        QStringList units;
        for (const UnitRef &u : who.headedUnits)
            if (u.id > 0 && (u.kind == UnitRef::Department || u.kind == UnitRef::Division))
                units << unitCondition(u);
        if (units.isEmpty())
            throw AccessRefused(QStringLiteral("Вы не руководитель подразделения"));
        return QStringLiteral(" and (") + units.join(QStringLiteral(" or ")) + QStringLiteral(") ");
    }
    }
    throw BadQuery(QStringLiteral("Неверный выбор звонков"));
}

QStringList CallSortKeys()
{
    QStringList keys;
    for (const PortalColumn &c : kColumns)
        keys << QLatin1String(c.key);
    return keys;
}

QStringList CallHeaders()
{
    QStringList headers;
    for (const PortalColumn &c : kColumns)
        headers << QString::fromUtf8(FindCallListColumn(QLatin1String(c.key))->caption);
    return headers;
}

void CheckCallQuery(const CallQuery &q)
{
    checkPeriod(q.from, q.to);
    // Anchored as a whole: a "$" would also match before a final line feed.
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9*#]{1,%1}").arg(MaxNumberLength)));
    if (!q.number.isEmpty() && !digits.match(q.number).hasMatch())
        throw BadQuery(
            QStringLiteral("Номер может содержать только цифры, * и # (не больше %1 знаков)").arg(MaxNumberLength));
    if (!q.sortKey.isEmpty() && !findColumn(q.sortKey))
        throw BadQuery(QStringLiteral("Неизвестный столбец сортировки"));
    if (q.offset < 0 || q.offset > MaxOffset)
        throw BadQuery(QStringLiteral("Неверный номер страницы"));
    if (q.limit < 1 || q.limit > MaxLimit)
        throw BadQuery(QStringLiteral("На странице от 1 до %1 звонков").arg(MaxLimit));
}

QString VisibleCallsSql(const PortalUser &who, const CallQuery &q)
{
    const QString where = callWhere(who, q); // checks the query before anything else reads it
    return browsing::CallListSelect() + where + orderBy(q);
}

QList<std::pair<QString, QVariant>> DownloadVariables(Database &db, const PortalUser &who, const CallQuery &q)
{
    VisibleCallsSql(who, q); // the same checks as the rows
    QStringList criteria;
    QList<UnitRef> units;
    if (q.unit)
        units << *q.unit;
    else if (q.scope == CallScope::Unit)
        units = who.headedUnits;
    if (q.scope == CallScope::Own)
        criteria << QStringLiteral("Сотрудник: ") + who.fullName;
    for (const UnitRef &u : std::as_const(units)) {
        const bool division = u.kind == UnitRef::Division;
        const QString name = db.SelectText((division ? QStringLiteral("select name from ats_division where id_div=")
                                                     : QStringLiteral("select name from ats_departm where id_dep=")) +
                                           QString::number(u.id));
        criteria << (division ? QStringLiteral("Отдел: ") : QStringLiteral("Департамент: ")) +
                        (name.trimmed().isEmpty() ? QString::number(u.id) : name.trimmed());
    }
    if (!q.number.isEmpty())
        criteria << QStringLiteral("номер содержит ") + q.number;
    const QString format = QStringLiteral("dd.MM.yyyy");
    return {{QStringLiteral("dataS"), q.from.toString(format)},
            {QStringLiteral("dataPo"), q.to.toString(format)},
            {QStringLiteral("criteria"), criteria.join(QStringLiteral("; "))},
            {QStringLiteral("organization"), QString()}};
}

CallPage ReadCalls(Database &db, const PortalUser &who, const CallQuery &q)
{
    const QString where = callWhere(who, q);
    CallPage page;
    page.keys = CallSortKeys();
    page.headers = CallHeaders();

    QSqlQuery query = db.newQuery();
    // The count reads only the call list's index; the money sum reads the rows.
    db.OpenSql(query,
               q.withSums ? QStringLiteral("select count(*), ifnull(sum(ph.SpeakTimeSec),0), "
                                           "ifnull(sum(ph.ring_money),0) from ats_phone ph") +
                                where
                          : QStringLiteral("select count(*), 0, 0 from ats_phone ph") + where,
               true);
    if (query.next()) {
        page.total = query.value(0).toLongLong();
        if (q.withSums) {
            page.seconds = query.value(1).toLongLong();
            page.money = FormatFloat(moneyPattern(), query.value(2).toDouble());
        }
    }
    if (page.total == 0 || q.offset >= page.total)
        return page;

    // The page's calls first, by the index of the period, then their rows with the names.
    const bool joins = sortColumn(q.sortKey).needsJoins;
    db.OpenSql(query,
               QStringLiteral("select ph.id_phone from ats_phone ph") + (joins ? kNameJoins : QString()) + where +
                   orderBy(q) + QStringLiteral(" limit ") + QString::number(q.limit) + QStringLiteral(" offset ") +
                   QString::number(q.offset),
               true);
    QStringList ids;
    while (query.next()) {
        page.callIds << query.value(0).toLongLong();
        ids << QString::number(page.callIds.last());
    }
    if (ids.isEmpty())
        return page;
    db.OpenSql(query,
               browsing::CallListSelect() + QStringLiteral(" where ph.id_phone in (") + ids.join(QLatin1Char(',')) +
                   QLatin1Char(')'),
               true);
    QHash<qint64, QStringList> rows;
    QList<const CallListColumn *> columns;
    for (const QString &key : std::as_const(page.keys))
        columns << FindCallListColumn(key);
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < page.keys.size(); ++i)
            cells << cellText(columns[i], query.value(page.keys[i]));
        rows.insert(query.value(QStringLiteral("id_phone")).toLongLong(), cells);
    }
    for (qint64 id : std::as_const(page.callIds))
        page.rows << rows.value(id);
    return page;
}

// --- totals and charts -------------------------------------------------------------------

QList<TotalsRow> ReadTotals(Database &db, const PortalUser &who, QDate from, QDate to, TotalsBy by,
                            std::optional<UnitRef> unit)
{
    checkPeriod(from, to);
    const QString where =
        QStringLiteral(" where ") + browsing::PeriodCondition(from, to) + kNotIncoming + totalsCondition(who, unit);
    QString key, label, joins, order = QStringLiteral(" order by money desc, kol desc, label, k");
    switch (by) {
    case TotalsBy::Employee:
        key = QStringLiteral("ph.owner_ext");
        label = QStringLiteral("ifnull(pe.name,\"Не указан\")");
        joins = QStringLiteral(" left outer join ats_people pe on pe.id_people=ph.owner_ext");
        break;
    case TotalsBy::Department:
        key = QStringLiteral("ph.departm");
        label = QStringLiteral("ifnull(dp.name,\"Не указан\")");
        joins = QStringLiteral(" left outer join ats_departm dp on dp.id_dep=ph.departm");
        break;
    case TotalsBy::Division:
        key = QStringLiteral("ph.division");
        label = QStringLiteral("ifnull(dv.name,\"Не указан\")");
        joins = QStringLiteral(" left outer join ats_division dv on dv.id_div=ph.division");
        break;
    case TotalsBy::Direction:
        // The desktop's direction chart: a group per direction of the call, named by its code.
        key = QStringLiteral("ph.Direction");
        label = QStringLiteral("ifnull(max(pm.pDirection),\"Не определено\")");
        joins = QStringLiteral(" left outer join phonemask pm on pm.idMask=ph.id_mask");
        break;
    case TotalsBy::Day:
        key = QStringLiteral("date_format(ph.ats_DateTime,\"%Y-%m-%d\")");
        label = QStringLiteral("date_format(ph.ats_DateTime,\"%d.%m.%Y\")");
        order = QStringLiteral(" order by k");
        break;
    case TotalsBy::Month:
        key = QStringLiteral("date_format(ph.ats_DateTime,\"%Y-%m\")");
        label = key;
        order = QStringLiteral(" order by k");
        break;
    }
    QSqlQuery q = db.newQuery();
    db.OpenSql(q,
               QStringLiteral("select ") + key + QStringLiteral(" k, ") + label +
                   QStringLiteral(" label, count(ph.id_phone) kol, ifnull(sum(ph.SpeakTimeSec),0) sec, "
                                  "ifnull(sum(ph.ring_money),0) money from ats_phone ph") +
                   joins + where + QStringLiteral(" group by k") + order,
               true);
    QList<TotalsRow> rows;
    while (q.next()) {
        TotalsRow row;
        row.key = q.value(0).toString().trimmed();
        row.label = q.value(1).toString().trimmed();
        if (by == TotalsBy::Month) {
            const QDate month = QDate::fromString(row.key + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
            row.label = browsing::ChartMonthName(month.month()) + QLatin1Char(' ') + QString::number(month.year());
        }
        row.calls = q.value(2).toLongLong();
        row.seconds = q.value(3).toLongLong();
        row.amount = q.value(4).toDouble();
        row.money = browsing::ChartMoneyText(row.amount);
        row.duration = browsing::ChartSecondsText(row.seconds);
        rows << row;
    }
    return rows;
}

browsing::ChartData ReadChart(Database &db, const PortalUser &who, int year, int month, std::optional<UnitRef> unit)
{
    if (year < 2000 || year > 2100 || month < 0 || month > 12)
        throw BadQuery(QStringLiteral("Неверный месяц или год"));
    const QDate start(year, month == 0 ? 1 : month, 1);
    const QDate end = month == 0 ? start.addYears(1) : start.addMonths(1);
    const QString index =
        month == 0 ? QStringLiteral("month(ph.ats_DateTime)") : QStringLiteral("dayofmonth(ph.ats_DateTime)");
    QSqlQuery q = db.newQuery();
    db.OpenSql(q,
               QStringLiteral("select ") + index +
                   QStringLiteral(" i, count(ph.id_phone) kol, ifnull(sum(ph.ring_money),0) money, "
                                  "ifnull(sum(ph.SpeakTimeSec),0) sec from ats_phone ph where ") +
                   browsing::PeriodCondition(start, end.addDays(-1)) + kNotIncoming + totalsCondition(who, unit) +
                   QStringLiteral(" group by i order by i"),
               true);
    QList<browsing::ChartRow> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toDouble(), q.value(3).toLongLong()});
    return browsing::AggregateChart(month == 0 ? browsing::YearChartPoints : browsing::MonthChartPoints, rows);
}

QStringList ChartLabels(int month)
{
    QStringList labels;
    if (month == 0) {
        for (int m = 1; m <= browsing::YearChartPoints; ++m)
            labels << browsing::ChartMonthShortName(m);
    } else {
        for (int day = 1; day <= browsing::MonthChartPoints; ++day)
            labels << QString::number(day);
    }
    return labels;
}

QString ChartTitle(const browsing::ChartData &data, int year, int month)
{
    const QString period = month == 0 ? browsing::YearText(year)
                                      : browsing::ChartMonthName(month) + QLatin1Char(' ') + browsing::YearText(year) +
                                            QStringLiteral("а");
    return period + QStringLiteral(".  ") + browsing::ChartTotalsText(data);
}

QString XmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            // Control characters other than tab and line ends are not allowed in XML.
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                out += QLatin1Char(' ');
            else
                out += c;
        }
    }
    return out;
}

QString ChartSvg(const browsing::ChartData &data, const QStringList &labels, const QString &title)
{
    QList<TotalsRow> rows;
    for (int i = 0; i < data.points.size(); ++i) {
        TotalsRow row;
        row.label = labels.value(i, QString::number(data.points[i].index));
        row.calls = data.points[i].calls;
        row.seconds = data.points[i].seconds;
        row.amount = data.points[i].money;
        rows << row;
    }
    return ChartSvg(rows, title);
}

QString ChartSvg(const QList<TotalsRow> &rows, const QString &title)
{
    const int width = 800, height = 360, left = 50, right = 10, top = 40, bottom = 50;
    const int plotWidth = width - left - right, plotHeight = height - top - bottom;
    qint64 highest = 0;
    for (const TotalsRow &row : rows)
        highest = std::max(highest, row.calls);
    const qint64 scaleTop = highest + std::max<qint64>(1, highest / 8);
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 "
                                 "%1 %2\" role=\"img\" font-family=\"sans-serif\" font-size=\"11\">")
                      .arg(width)
                      .arg(height);
    svg += QStringLiteral("<title>") + XmlEscape(title) + QStringLiteral("</title>");
    svg += QStringLiteral("<text x=\"%1\" y=\"20\" text-anchor=\"middle\" font-size=\"13\">").arg(width / 2) +
           XmlEscape(title) + QStringLiteral("</text>");
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"#000\"/>")
               .arg(left)
               .arg(top)
               .arg(top + plotHeight);
    svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#000\"/>")
               .arg(left)
               .arg(top + plotHeight)
               .arg(left + plotWidth);
    const int count = int(rows.size());
    if (count > 0) {
        const double slot = double(plotWidth) / count;
        const double barWidth = slot * 0.7;
        for (int i = 0; i < count; ++i) {
            const TotalsRow &row = rows[i];
            const double barHeight = double(row.calls) * plotHeight / double(scaleTop);
            const double x = left + slot * i + (slot - barWidth) / 2;
            const double y = top + plotHeight - barHeight;
            // The desktop's bar colours go round the colour circle.
            const int hue = count > 1 ? (i * 300) / (count - 1) : 200;
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"hsl(%5,70%,55%)\">"
                                  "<title>")
                       .arg(x, 0, 'f', 1)
                       .arg(y, 0, 'f', 1)
                       .arg(barWidth, 0, 'f', 1)
                       .arg(barHeight, 0, 'f', 1)
                       .arg(hue) +
                   XmlEscape(row.label + QStringLiteral(": ") + QString::number(row.calls)) +
                   QStringLiteral("</title></rect>");
            if (row.calls > 0)
                svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\">")
                           .arg(x + barWidth / 2, 0, 'f', 1)
                           .arg(y - 3, 0, 'f', 1) +
                       QString::number(row.calls) + QStringLiteral("</text>");
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\">")
                       .arg(x + barWidth / 2, 0, 'f', 1)
                       .arg(top + plotHeight + 15) +
                   XmlEscape(row.label.left(12)) + QStringLiteral("</text>");
        }
    }
    svg += QStringLiteral("</svg>");
    return svg;
}

QList<alerts::Alert> ReadPortalAlerts(Database &db, const PortalUser &who, bool openOnly)
{
    if (who.role != PortalRole::Administrator)
        throw AccessRefused(QStringLiteral("Оповещения видит только администратор"));
    alerts::AlertFilter filter;
    filter.unacknowledgedOnly = openOnly;
    filter.limit = 500;
    return alerts::ReadAlerts(db, filter);
}

} // namespace portal
