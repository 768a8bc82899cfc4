// The portal's data core: the rule of who sees which calls (as a table, then the same
// table through the statements), refused and malformed requests, the call pages and
// the totals, which must be the desktop's figures for the same period.
#include "administration/browsing/core/chartpoints.h"
#include "administration/browsing/core/reportqueries.h"
#include "administration/browsing/core/searches.h"
#include "portal/core/portaldata.h"
#include "portalfixture.h"
#include "shared/core/database.h"
#include "shared/core/dbsetup.h"
#include "shared/core/sqltext.h"
#include "support/testdb.h"

#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>

namespace portal {

namespace {

// Departments 1 and 2; divisions 11 and 12 of department 1, 21 of department 2.
PortalUser user(PortalRole role, int id, QList<UnitRef> units = {})
{
    PortalUser u;
    u.peopleId = id;
    u.role = role;
    u.headedUnits = units;
    return u;
}

} // namespace

// The rule: role × headed unit × the call's owner and unit.
TEST(PortalRule, WhoSeesWhichCall)
{
    const PortalUser admin = user(PortalRole::Administrator, 1);
    const PortalUser depHead = user(PortalRole::UnitHead, 2, {kDep1});
    const PortalUser divHead = user(PortalRole::UnitHead, 3, {kDiv12});
    const PortalUser employee = user(PortalRole::Employee, 4);
    const PortalUser nobody = user(PortalRole::Employee, 0);
    struct Case {
        const char *what;
        const PortalUser &who;
        CallOwner owner;
        bool visible;
    } cases[] = {
        {"administrator: another department's call", admin, {5, 2, 21}, true},
        {"administrator: a call bound to nobody", admin, {0, 0, 0}, true},
        {"department head: own department, another's call", depHead, {4, 1, 11}, true},
        {"department head: a division of it", depHead, {3, 1, 12}, true},
        {"department head: another department", depHead, {5, 2, 21}, false},
        {"department head: own call elsewhere", depHead, {2, 2, 21}, true},
        {"department head: a call bound to nobody", depHead, {0, 0, 0}, false},
        {"division head: own division", divHead, {4, 1, 12}, true},
        {"division head: the other division of the department", divHead, {4, 1, 11}, false},
        {"division head: a division id equal to a department's",
         user(PortalRole::UnitHead, 3, {{UnitRef::Division, 2}}),
         {5, 2, 21},
         false},
        {"employee: own call", employee, {4, 1, 11}, true},
        {"employee: a colleague's call in the same division", employee, {6, 1, 11}, false},
        {"employee: a call bound to nobody", employee, {0, 1, 11}, false},
        {"user without id: a call bound to nobody", nobody, {0, 0, 0}, false},
        {"head of a unit id 0: a call of no unit",
         user(PortalRole::UnitHead, 7, {{UnitRef::Department, 0}}),
         {5, 0, 0},
         false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MaySee(c.who, c.owner), c.visible) << c.what;
}

TEST(PortalRule, RefusedScopes)
{
    const PortalUser employee = user(PortalRole::Employee, 4);
    const PortalUser depHead = user(PortalRole::UnitHead, 2, {kDep1});
    const PortalUser divHead = user(PortalRole::UnitHead, 3, {kDiv12});
    const PortalUser admin = user(PortalRole::Administrator, 1);
    EXPECT_THROW(VisibleCondition(employee, CallScope::All, std::nullopt), AccessRefused);
    EXPECT_THROW(VisibleCondition(employee, CallScope::Unit, std::nullopt), AccessRefused);
    EXPECT_THROW(VisibleCondition(employee, CallScope::Unit, kDep1), AccessRefused);
    EXPECT_THROW(VisibleCondition(depHead, CallScope::All, std::nullopt), AccessRefused);
    EXPECT_THROW(VisibleCondition(depHead, CallScope::Unit, kDep2), AccessRefused);
    // A head of division 12 is no head of its department, nor of a department numbered 12.
    EXPECT_THROW(VisibleCondition(divHead, CallScope::Unit, kDep1), AccessRefused);
    EXPECT_THROW(VisibleCondition(divHead, CallScope::Unit, (UnitRef{UnitRef::Department, 12})), AccessRefused);
    EXPECT_THROW(VisibleCondition(depHead, CallScope::Own, kDep1), BadQuery);
    EXPECT_THROW(VisibleCondition(admin, CallScope::Unit, (UnitRef{UnitRef::Kind(7), 1})), BadQuery);
    EXPECT_THROW(VisibleCondition(admin, CallScope::Unit, (UnitRef{UnitRef::Department, 0})), BadQuery);
    EXPECT_THROW(VisibleCondition(admin, CallScope::Unit, (UnitRef{UnitRef::Department, -3})), BadQuery);
    EXPECT_NO_THROW(VisibleCondition(admin, CallScope::Unit, kDep2));
    EXPECT_NO_THROW(VisibleCondition(divHead, CallScope::Unit, kDiv12));
}

// Every text of a request that is not one of the few the portal takes is refused before
// any statement is built.
TEST(PortalQuery, MalformedRequestsAreRefused)
{
    const PortalUser admin = user(PortalRole::Administrator, 1);
    const auto base = [] {
        CallQuery q;
        q.from = QDate(2026, 3, 1);
        q.to = QDate(2026, 3, 31);
        q.scope = CallScope::All;
        return q;
    };
    struct Case {
        const char *what;
        std::function<void(CallQuery &)> change;
    } cases[] = {
        {"sort key with a statement", [](CallQuery &q) { q.sortKey = "ats_dateTime; drop table ats_phone"; }},
        {"sort key with a direction", [](CallQuery &q) { q.sortKey = "ring_money desc"; }},
        {"sort key by position", [](CallQuery &q) { q.sortKey = "1"; }},
        {"sort key of a column not listed", [](CallQuery &q) { q.sortKey = "pwd"; }},
        {"sort key in another case", [](CallQuery &q) { q.sortKey = "RING_MONEY"; }},
        {"sort key by a subquery", [](CallQuery &q) { q.sortKey = "(select pwd from ats_people limit 1)"; }},
        {"number with a quote", [](CallQuery &q) { q.number = "1\" or \"1\"=\"1"; }},
        {"number with a LIKE wildcard", [](CallQuery &q) { q.number = "12%"; }},
        {"number with an underscore", [](CallQuery &q) { q.number = "1_3"; }},
        {"number with a backslash", [](CallQuery &q) { q.number = "12\\"; }},
        {"number with a blank", [](CallQuery &q) { q.number = "12 34"; }},
        {"number with a line feed after it", [](CallQuery &q) { q.number = "1234\n"; }},
        {"number with letters", [](CallQuery &q) { q.number = "0x1F"; }},
        {"number too long", [](CallQuery &q) { q.number = QString(MaxNumberLength + 1, QLatin1Char('7')); }},
        {"number with a non-ASCII digit", [](CallQuery &q) { q.number = QString::fromUtf8("١٢٣"); }},
        {"no period start", [](CallQuery &q) { q.from = QDate(); }},
        {"period reversed", [](CallQuery &q) { q.from = QDate(2026, 4, 1); }},
        {"period too long", [](CallQuery &q) { q.from = q.to.addDays(-MaxPeriodDays); }},
        {"no row per page", [](CallQuery &q) { q.limit = 0; }},
        {"too many rows per page", [](CallQuery &q) { q.limit = MaxLimit + 1; }},
        {"negative offset", [](CallQuery &q) { q.offset = -1; }},
        {"offset beyond bounds", [](CallQuery &q) { q.offset = MaxOffset + 1; }},
    };
    for (const Case &c : cases) {
        CallQuery q = base();
        c.change(q);
        EXPECT_THROW(CheckCallQuery(q), BadQuery) << c.what;
        EXPECT_THROW(VisibleCallsSql(admin, q), BadQuery) << c.what;
    }
    CallQuery ok = base();
    ok.number = "*12#";
    ok.sortKey = "pe_name";
    ok.limit = MaxLimit;
    ok.from = ok.to.addDays(1 - MaxPeriodDays);
    EXPECT_NO_THROW(CheckCallQuery(ok));
    for (const QString &key : CallSortKeys()) {
        ok.sortKey = key;
        EXPECT_NO_THROW(CheckCallQuery(ok)) << key.toStdString();
    }
}

TEST(PortalChart, SvgEscapesEveryText)
{
    TotalsRow row;
    row.label = QStringLiteral("<script>alert(\"x\")</script> & 'b'");
    row.calls = 3;
    TotalsRow other;
    other.label = QStringLiteral("Иванов");
    other.calls = 0;
    const QString svg = ChartSvg({row, other}, QStringLiteral("Звонки </title><script>1</script>"));
    EXPECT_FALSE(svg.contains(QStringLiteral("<script")));
    EXPECT_FALSE(svg.contains(QStringLiteral("'b'")));
    EXPECT_TRUE(svg.contains(QStringLiteral("&lt;script&gt;")));
    EXPECT_TRUE(svg.contains(QStringLiteral("Иванов")));
    EXPECT_TRUE(svg.startsWith(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"")));
    EXPECT_TRUE(svg.endsWith(QStringLiteral("</svg>")));
    // One bar per row, none drawn above the plot.
    EXPECT_EQ(svg.count(QStringLiteral("<rect ")), 2);
    // Control characters are not allowed in XML at all.
    EXPECT_FALSE(ChartSvg({}, QStringLiteral("a\x01b")).contains(QChar(1)));
    // The desktop's month points: 31 bars, labelled 1..31.
    browsing::ChartData data = browsing::AggregateChart(browsing::MonthChartPoints, {{3, 2, 1.5, 60}});
    const QString month = ChartSvg(data, ChartLabels(3), ChartTitle(data, 2026, 3));
    EXPECT_EQ(month.count(QStringLiteral("<rect ")), 31);
    EXPECT_TRUE(month.contains(QStringLiteral(">31</text>")));
    EXPECT_TRUE(ChartTitle(data, 2026, 3).contains(QStringLiteral("Звонков: 2, на сумму: 1.50р.")));
}

// --- on a database -------------------------------------------------------------------------

TEST_F(PortalData, LoadsRolesUnitsAndNumbers)
{
    const PortalUser admin = load(1);
    EXPECT_EQ(admin.role, PortalRole::Administrator);
    EXPECT_EQ(admin.login, QStringLiteral("Админ"));
    EXPECT_EQ(admin.internalNumbers, QStringList{QStringLiteral("100")});
    EXPECT_EQ(admin.email, QStringLiteral("admin@example.org"));
    const PortalUser head = load(2);
    EXPECT_EQ(head.role, PortalRole::UnitHead);
    EXPECT_EQ(head.headedUnits, QList<UnitRef>{kDep1});
    EXPECT_EQ(load(3).headedUnits, QList<UnitRef>{kDiv12});
    EXPECT_EQ(load(4).role, PortalRole::Employee);
    EXPECT_TRUE(load(4).headedUnits.isEmpty());
    // Without "Разрешен вход" nobody, even a head; and no row, no user.
    EXPECT_FALSE(LoadPortalUser(db(), 6).has_value());
    EXPECT_FALSE(LoadPortalUser(db(), 77).has_value());
    EXPECT_FALSE(LoadPortalUser(db(), 0).has_value());
}

TEST_F(PortalData, UnitChoicesAreTheUnitsTheUserMayAskFor)
{
    const auto names = [this](int id) {
        QStringList out;
        for (const UnitChoice &c : UnitChoices(db(), load(id)))
            out << c.name;
        return out;
    };
    EXPECT_EQ(names(1), (QStringList{"Департамент: Продажи", "Департамент: Склад", "Отдел: Опт", "Отдел: Приёмка",
                                     "Отдел: Розница"}));
    EXPECT_EQ(names(2), QStringList{"Департамент: Продажи"});
    EXPECT_EQ(names(3), QStringList{"Отдел: Розница"});
    EXPECT_TRUE(names(4).isEmpty());
    // Every choice is one the calls may be asked for.
    for (int id : {1, 2, 3})
        for (const UnitChoice &c : UnitChoices(db(), load(id))) {
            CallQuery q = march(CallScope::Unit);
            q.unit = c.unit;
            EXPECT_NO_THROW(ReadCalls(db(), load(id), q)) << c.name.toStdString();
        }
}

// The statements select exactly the calls the rule table allows, for every user.
TEST_F(PortalData, StatementsFollowTheRule)
{
    QSqlQuery q = db().newQuery();
    db().OpenSql(q,
                 "select id_phone, owner_ext, departm, division from ats_phone where ats_DateTime >= \"2026-03-01\" "
                 "and ats_DateTime < \"2026-04-01\"",
                 true);
    QList<std::pair<qint64, CallOwner>> march;
    while (q.next())
        march.append({q.value(0).toLongLong(), {q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()}});
    ASSERT_EQ(march.size(), 8);
    for (int id : {1, 2, 3, 4, 5}) {
        const PortalUser who = load(id);
        QSet<qint64> expected;
        for (const auto &[call, owner] : march)
            if (MaySee(who, owner))
                expected.insert(call);
        EXPECT_EQ(visibleIds(who), expected) << id;
    }
    EXPECT_EQ(visibleIds(load(1)).size(), 8);
    EXPECT_EQ(visibleIds(load(4)).size(), 2); // own: the outgoing and the incoming call
}

TEST_F(PortalData, ForgedUnitsAndNumbersGetNothing)
{
    const PortalUser employee = load(4);
    const PortalUser head = load(2);
    const PortalUser divHead = load(3);
    CallQuery q = march(CallScope::Unit);
    q.unit = kDep2;
    EXPECT_THROW(ReadCalls(db(), employee, q), AccessRefused);
    EXPECT_THROW(ReadCalls(db(), head, q), AccessRefused);
    EXPECT_THROW(VisibleCallsSql(head, q), AccessRefused);
    EXPECT_THROW(ReadTotals(db(), head, q.from, q.to, TotalsBy::Employee, kDep2), AccessRefused);
    EXPECT_THROW(ReadChart(db(), head, 2026, 3, kDep2), AccessRefused);
    q.unit = kDep1;
    EXPECT_THROW(ReadCalls(db(), divHead, q), AccessRefused);
    EXPECT_THROW(ReadCalls(db(), employee, march(CallScope::All)), AccessRefused);
    EXPECT_THROW(ReadTotals(db(), employee, q.from, q.to, TotalsBy::Day, kDep1), AccessRefused);

    // The storekeeper's number searched by an employee: nothing, not the storekeeper's call.
    CallQuery own = march(CallScope::Own);
    own.number = QStringLiteral("84990001122");
    const CallPage page = ReadCalls(db(), employee, own);
    EXPECT_EQ(page.total, 0);
    EXPECT_TRUE(page.rows.isEmpty());
    // The head's search finds the number in his department only.
    CallQuery unit = march(CallScope::Unit);
    unit.number = QStringLiteral("1234567");
    EXPECT_EQ(ReadCalls(db(), head, unit).total, 0);
    unit.number = QStringLiteral("89161112233");
    EXPECT_EQ(ReadCalls(db(), head, unit).total, 2);
    unit.number = QStringLiteral("*12#");
    EXPECT_EQ(ReadCalls(db(), divHead, unit).total, 1);
    // The employee's totals are his own calls whatever he asks for.
    const QList<TotalsRow> totals = ReadTotals(db(), employee, own.from, own.to, TotalsBy::Employee);
    ASSERT_EQ(totals.size(), 1);
    EXPECT_EQ(totals[0].key, QStringLiteral("4"));
    EXPECT_EQ(totals[0].calls, 1);
}

TEST_F(PortalData, PagesAreSortedPagedAndFormatted)
{
    const PortalUser admin = load(1);
    CallQuery q = march(CallScope::All);
    q.sortKey = QStringLiteral("ring_money");
    q.descending = true;
    q.withSums = true;
    const CallPage all = ReadCalls(db(), admin, q);
    EXPECT_EQ(all.total, 8);
    EXPECT_EQ(all.seconds, 125 + 600 + 61 + 300 + 40 + 900 + 30 + 10);
    ASSERT_EQ(all.rows.size(), 8);
    EXPECT_EQ(all.headers.size(), all.keys.size());
    const int money = int(all.keys.indexOf(QStringLiteral("ring_money")));
    const int date = int(all.keys.indexOf(QStringLiteral("ats_dateTime")));
    const int minutes = int(all.keys.indexOf(QStringLiteral("SpeakTimeMin")));
    const int name = int(all.keys.indexOf(QStringLiteral("pe_name")));
    EXPECT_EQ(all.headers[money], QStringLiteral("Деньги"));
    // The desktop's formats: money by the call list's pattern, its dates and times.
    EXPECT_EQ(all.rows[0][money], QStringLiteral("1 234.5р."));
    EXPECT_EQ(all.rows[0][date], QStringLiteral("02.03.2026 10:00:00"));
    EXPECT_EQ(all.rows[0][minutes], QStringLiteral("00:10:00"));
    EXPECT_EQ(all.rows[0][name], QStringLiteral("Начальник"));
    EXPECT_EQ(all.rows[1][money], QStringLiteral("20.0р."));
    EXPECT_EQ(all.money, QStringLiteral("1 280.75р."));

    // Pages of three make up the whole list, in the same order, every key both ways.
    for (const QString &key : CallSortKeys()) {
        for (bool descending : {false, true}) {
            CallQuery whole = march(CallScope::All);
            whole.sortKey = key;
            whole.descending = descending;
            const QList<qint64> expected = ReadCalls(db(), admin, whole).callIds;
            QList<qint64> paged;
            for (whole.offset = 0, whole.limit = 3; whole.offset < 8; whole.offset += 3) {
                const CallPage page = ReadCalls(db(), admin, whole);
                EXPECT_EQ(page.rows.size(), page.callIds.size());
                paged += page.callIds;
            }
            EXPECT_EQ(paged, expected) << key.toStdString() << descending;
            EXPECT_EQ(QSet<qint64>(expected.begin(), expected.end()).size(), 8);
        }
    }
    // By date, oldest first: the call of 23:59:59 on the last day is in, April's is not.
    q.sortKey = QStringLiteral("ats_dateTime");
    q.descending = false;
    const CallPage byDate = ReadCalls(db(), admin, q);
    EXPECT_EQ(byDate.rows.first()[date], QStringLiteral("02.03.2026 09:00:00"));
    EXPECT_EQ(byDate.rows.last()[date], QStringLiteral("31.03.2026 23:59:59"));
    // A page beyond the end is empty but knows the total.
    q.offset = 8;
    const CallPage beyond = ReadCalls(db(), admin, q);
    EXPECT_TRUE(beyond.rows.isEmpty());
    EXPECT_EQ(beyond.total, 8);
    EXPECT_EQ(beyond.money, QStringLiteral("1 280.75р."));
    // Without the sums asked for, none are read.
    q.withSums = false;
    const CallPage plain = ReadCalls(db(), admin, q);
    EXPECT_EQ(plain.total, 8);
    EXPECT_EQ(plain.seconds, 0);
    EXPECT_TRUE(plain.money.isEmpty());
}

// The rows of the printed list and the workbook are those of the pages.
TEST_F(PortalData, DownloadStatementHoldsTheVisibleCalls)
{
    const PortalUser head = load(2);
    CallQuery q = march(CallScope::Unit);
    const QString sql = VisibleCallsSql(head, q);
    QSqlQuery rows = db().newQuery();
    db().OpenSql(rows, sql, true);
    QList<qint64> ids;
    while (rows.next()) {
        ids << rows.value(QStringLiteral("id_phone")).toLongLong();
        EXPECT_FALSE(rows.value(QStringLiteral("pe_name")).toString().isEmpty());
    }
    EXPECT_EQ(ids, ReadCalls(db(), head, q).callIds);
    EXPECT_EQ(ids.size(), 4);
}

// The portal's totals are the desktop's: its summary reports and its chart window read
// the same calls of the same period (every call but the incoming ones).
TEST_F(PortalData, TotalsEqualTheDesktopReports)
{
    const PortalUser admin = load(1);
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    struct Sum {
        qint64 calls = 0;
        qint64 seconds = 0;
        double money = 0;
    };
    const auto desktop = [&](const QString &sql, const char *label, const char *calls, const char *money,
                             const char *seconds) {
        QMap<QString, Sum> sums;
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, sql, true);
        while (q.next()) {
            Sum &s = sums[q.value(QLatin1String(label)).toString().trimmed()];
            s.calls += q.value(QLatin1String(calls)).toLongLong();
            s.money += q.value(QLatin1String(money)).toDouble();
            if (*seconds)
                s.seconds += q.value(QLatin1String(seconds)).toLongLong();
        }
        return sums;
    };
    const auto portal = [&](TotalsBy by) {
        QMap<QString, Sum> sums;
        for (const TotalsRow &row : ReadTotals(db(), admin, from, to, by)) {
            EXPECT_FALSE(sums.contains(row.label)) << row.label.toStdString();
            sums[row.label] = {row.calls, row.seconds, row.amount};
        }
        return sums;
    };
    const auto same = [](const QMap<QString, Sum> &a, const QMap<QString, Sum> &b, const char *what) {
        EXPECT_EQ(a.keys(), b.keys()) << what;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const Sum other = b.value(it.key());
            EXPECT_EQ(it->calls, other.calls) << what << " " << it.key().toStdString();
            EXPECT_NEAR(it->money, other.money, 0.005) << what << " " << it.key().toStdString();
        }
    };
    const QString all = QString::fromLatin1(browsing::AllOrgKey);
    const QMap<QString, Sum> employees =
        desktop(browsing::SummaryQuery(3, from, to, all), "pe_name", "kol", "sum_money", "sec");
    same(portal(TotalsBy::Employee), employees, "employees");
    for (auto it = employees.begin(); it != employees.end(); ++it)
        EXPECT_EQ(portal(TotalsBy::Employee).value(it.key()).seconds, it->seconds) << it.key().toStdString();
    same(portal(TotalsBy::Department),
         desktop(browsing::SummaryQuery(1, from, to, all), "dp_name", "kol", "sum_money", "sec"), "departments");
    same(portal(TotalsBy::Division),
         desktop(browsing::SummaryQuery(2, from, to, all), "dv_name", "kol", "sum_money", "sec"), "divisions");
    same(portal(TotalsBy::Direction),
         desktop(browsing::DirectionChartQuery(from, to, all), "direction", "kol", "summa", ""), "directions");

    // The chart of the month: the desktop's points and totals line.
    QList<browsing::ChartRow> rows;
    QSqlQuery q = db().newQuery();
    db().OpenSql(q, browsing::ChartMonthQuery(2026, 3, all), true);
    while (q.next())
        rows.append({q.value(QStringLiteral("dayRing")).toInt(), q.value(QStringLiteral("kol")).toLongLong(),
                     q.value(QStringLiteral("ring_money")).toDouble(), q.value(QStringLiteral("sec")).toLongLong()});
    const browsing::ChartData theirs = browsing::AggregateChart(browsing::MonthChartPoints, rows);
    const browsing::ChartData ours = ReadChart(db(), admin, 2026, 3);
    ASSERT_EQ(ours.points.size(), theirs.points.size());
    for (int i = 0; i < ours.points.size(); ++i)
        EXPECT_EQ(ours.points[i].calls, theirs.points[i].calls) << i;
    EXPECT_EQ(browsing::ChartTotalsText(ours), browsing::ChartTotalsText(theirs));
    EXPECT_EQ(ours.calls, 7);
    // The days add up to the month.
    qint64 days = 0;
    for (const TotalsRow &row : ReadTotals(db(), admin, from, to, TotalsBy::Day))
        days += row.calls;
    EXPECT_EQ(days, ours.calls);
    const QList<TotalsRow> months = ReadTotals(db(), admin, from, to, TotalsBy::Month);
    ASSERT_EQ(months.size(), 1);
    EXPECT_EQ(months[0].label, QStringLiteral("Март 2026"));
    EXPECT_EQ(months[0].calls, 7);
}

TEST_F(PortalData, TotalsPutTheTopSpendersFirst)
{
    const PortalUser head = load(2);
    const QList<TotalsRow> rows = ReadTotals(db(), head, QDate(2026, 3, 1), QDate(2026, 3, 31), TotalsBy::Employee);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].label, QStringLiteral("Начальник"));
    EXPECT_EQ(rows[0].money, QStringLiteral("1 234.50р."));
    EXPECT_EQ(rows[0].duration, QStringLiteral("00:10:00"));
    EXPECT_EQ(rows[1].label, QStringLiteral("Сотрудник"));
    EXPECT_EQ(rows[2].label, QStringLiteral("Заведующая"));
    // One division of his department.
    const QList<TotalsRow> division =
        ReadTotals(db(), load(3), QDate(2026, 3, 1), QDate(2026, 3, 31), TotalsBy::Employee, kDiv12);
    ASSERT_EQ(division.size(), 1);
    EXPECT_EQ(division[0].label, QStringLiteral("Заведующая"));
}

// The portal's own account reads what the pages show and changes nothing.
TEST_F(PortalData, PortalAccountOnlyReads)
{
    Database own;
    const auto account = portalAccount(own);
    ASSERT_TRUE(own.isConnected());
    const std::optional<PortalUser> head = LoadPortalUser(own, 2);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(ReadCalls(own, *head, march(CallScope::Unit)).total, 4);
    EXPECT_FALSE(ReadTotals(own, *head, QDate(2026, 3, 1), QDate(2026, 3, 31), TotalsBy::Employee).isEmpty());
    EXPECT_GE(own.SelectInt("select count(*) from ats_firm"), 0);
    for (const char *refused :
         {"delete from ats_phone", "update ats_phone set ring_money=0",
          "insert into ats_unit_heads (id_people) values (4)", "update ats_people set isAdmin=1 where id_people=4",
          "select count(*) from ats_cdr", "select count(*) from ats_template", "create table ats_new (id int)",
          "drop table ats_phone", "alter table ats_phone add column x int"}) {
        EXPECT_THROW(own.ExecSql(QString::fromLatin1(refused)), AppError) << refused;
    }
    // The report engine's store of a long report's rows: a table of the connection's own.
    EXPECT_NO_THROW(own.ExecSql("create temporary table tmp_rows select id_phone from ats_phone"));
    EXPECT_EQ(own.SelectInt("select count(*) from tmp_rows"), calls().size());
    own.ExecSql("drop temporary table tmp_rows");
    EXPECT_EQ(db().SelectInt("select count(*) from ats_phone"), calls().size());
}

// The alerts page: the administrator sees the raised alerts, through the portal's own
// account too; a head or an employee is refused (an alert names other people's calls).
TEST_F(PortalData, AlertsAreTheAdministratorsOnly)
{
    db().ExecSql("delete from alert_raised");
    db().ExecSql("insert into alert_raised (raised, once_key, severity, title, ext, calls, money, acked) values "
                 "(\"2026-03-02 03:10:00\", \"r1\", 2, \"Ночные международные\", 103, 3, 120.5, 0), "
                 "(\"2026-03-03 10:00:00\", \"b1\", 1, \"Бюджет отдела: 80 %\", 0, 0, 0, 1)");
    Database own;
    const auto account = portalAccount(own);
    ASSERT_TRUE(own.isConnected());
    const PortalUser admin = *LoadPortalUser(own, 1);
    const QList<alerts::Alert> open = ReadPortalAlerts(own, admin, true);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].title, QStringLiteral("Ночные международные"));
    EXPECT_EQ(ReadPortalAlerts(own, admin, false).size(), 2);
    for (int id : {2, 3, 4})
        EXPECT_THROW(ReadPortalAlerts(own, *LoadPortalUser(own, id), false), AccessRefused) << id;
    db().ExecSql("delete from alert_raised");
}

} // namespace portal
