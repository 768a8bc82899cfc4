// The portal's pages over a year of calls, about 100,000 a month (1,200,000 by default):
// for an administrator (every call of March), a department head (a tenth of them) and
// an employee (his own), the first page of the call list in three orders, the totals
// by employee, department and day, the month's chart, and beside them a bare
// "select count(*)" of the same rows. Each figure is the median of five runs.
// Needs a server: PBX_TEST_DB_HOST/PORT/USER/PASSWORD (bench/portal/run-bench starts one).
//   portal_bench [rows]
#include "administration/browsing/core/reportqueries.h"
#include "portal/core/portaldata.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/schema.h"
#include "support/serverenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

void out(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The median of five runs, in milliseconds.
double median(const std::function<void()> &step)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1200000;
    using namespace portal;
    try {
        Database db;
        ConnectToFreshDatabase(db, QStringLiteral("PBX_TEST_DB"), QStringLiteral("bench_portal"));
        QElapsedTimer t;
        t.start();
        // 400 employees in 10 departments of 4 divisions each; employee 1 the administrator,
        // employee 2 the head of department 3.
        db.ExecSql(QStringLiteral("delete from ats_people"));
        db.ExecSql(QStringLiteral("insert into ats_departm (id_dep, name) select seq, concat(\"Департамент \", seq) "
                                  "from seq_1_to_10"));
        db.ExecSql(QStringLiteral("insert into ats_division (id_div, name, departm) select seq, concat(\"Отдел \", "
                                  "seq), 1 + (seq - 1) div 4 from seq_1_to_40"));
        db.ExecSql(QStringLiteral("insert into ats_people (id_people, name, ext, departm, division, isAdmin, "
                                  "alowLogin) select seq, concat(\"Сотрудник \", seq), 100 + seq, 1 + seq mod 10, "
                                  "1 + (seq mod 10) * 4 + seq mod 4, seq = 1, 1 from seq_1_to_400"));
        db.ExecSql(QStringLiteral("insert into ats_unit_heads (id_people, unit_kind, unit_id) values (2, 1, 3)"));
        db.ExecSql(QStringLiteral("insert into phonemask (idMask, mask, pDirection) select seq, concat(\"8\", seq), "
                                  "concat(\"Направление \", seq) from seq_1_to_50"));
        // Evenly over 2026, every tenth call incoming; each call bound to its employee's units.
        db.ExecSql(QStringLiteral("insert into ats_phone (ats_DateTime, IntNumb, owner_ext, departm, division, "
                                  "CallNumb, IncomingMark, SpeakTimeSec, SpeakTimeMin, ring_money, org, id_mask, "
                                  "Direction) select date_add(\"2026-01-01\", interval floor(seq * 31536000 / %1) "
                                  "second), 100 + p, p, 1 + p mod 10, 1 + (p mod 10) * 4 + p mod 4, concat(\"8017\", "
                                  "lpad(seq, 7, \"0\")), if(seq mod 10 = 0, \"I\", \"\"), 30 + seq mod 600, "
                                  "sec_to_time(30 + seq mod 600), (seq mod 500) / 10, 1, 1 + seq mod 50, "
                                  "concat(\"Направление \", 1 + seq mod 50) from (select seq, 1 + seq mod 400 p from "
                                  "seq_0_to_%2) s")
                       .arg(rows)
                       .arg(rows - 1));
        out(QStringLiteral("filled ats_phone with %1 rows in %2 ms").arg(rows).arg(t.elapsed()));
        schema::UpgradeAtStart(db);
        db.ExecSql(QStringLiteral("analyze table ats_phone"));

        const QDate from(2026, 3, 1), to(2026, 3, 31);
        struct Who {
            const char *name;
            int id;
            CallScope scope;
        };
        for (const Who &w : {Who{"administrator", 1, CallScope::All}, Who{"department head", 2, CallScope::Unit},
                             Who{"employee", 5, CallScope::Own}}) {
            const std::optional<PortalUser> who = LoadPortalUser(db, w.id);
            if (!who)
                throw AppError(QStringLiteral("no user ") + QString::number(w.id));
            CallQuery q;
            q.from = from;
            q.to = to;
            q.scope = w.scope;
            q.limit = 50;
            const QString count = QStringLiteral("select count(*) from ats_phone ph where ") +
                                  browsing::PeriodCondition(from, to) + VisibleCondition(*who, w.scope, std::nullopt);
            qint64 total = 0;
            const double bare = median([&] { total = db.SelectInt(count); });
            out(QStringLiteral("%1: %2 calls in March; bare count %3 ms")
                    .arg(QLatin1String(w.name))
                    .arg(total)
                    .arg(bare, 0, 'f', 1));
            const auto report = [&](const QString &what, const std::function<void()> &step) {
                const double ms = median(step);
                out(QStringLiteral("  %1: %2 ms (%3 x the bare count)")
                        .arg(what)
                        .arg(ms, 0, 'f', 1)
                        .arg(ms / bare, 0, 'f', 1));
                return ms;
            };
            const QString where = QStringLiteral(" from ats_phone ph where ") + browsing::PeriodCondition(from, to) +
                                  VisibleCondition(*who, w.scope, std::nullopt);
            report(QStringLiteral("count and seconds (the index alone)"),
                   [&] { db.SelectInt(QStringLiteral("select count(*), sum(ph.SpeakTimeSec)") + where); });
            report(QStringLiteral("count, seconds and money (the footer sums: every row)"), [&] {
                db.SelectInt(QStringLiteral("select count(*), sum(ph.SpeakTimeSec), sum(ph.ring_money)") + where);
            });
            report(QStringLiteral("first page of ids by date"), [&] {
                db.SelectInt(QStringLiteral("select ph.id_phone") + where +
                             QStringLiteral(" order by ph.ats_DateTime desc, ph.id_phone desc limit 50"));
            });
            double firstPage = 0;
            for (const char *key : {"ats_dateTime", "ring_money", "pe_name"}) {
                q.sortKey = QString::fromLatin1(key);
                const double ms =
                    report(QStringLiteral("first page by %1").arg(QLatin1String(key)), [&] { ReadCalls(db, *who, q); });
                if (q.sortKey == QLatin1String("ats_dateTime"))
                    firstPage = ms;
            }
            q.sortKey.clear();
            q.offset = 50000 > total ? int(total / 2) : 50000;
            report(QStringLiteral("page at offset %1").arg(q.offset), [&] { ReadCalls(db, *who, q); });
            q.offset = 0;
            q.number = QStringLiteral("77");
            report(QStringLiteral("search for \"77\""), [&] { ReadCalls(db, *who, q); });
            q.number.clear();
            const double totals = report(QStringLiteral("totals by employee"),
                                         [&] { ReadTotals(db, *who, from, to, TotalsBy::Employee); });
            report(QStringLiteral("totals by department"),
                   [&] { ReadTotals(db, *who, from, to, TotalsBy::Department); });
            report(QStringLiteral("totals by direction"), [&] { ReadTotals(db, *who, from, to, TotalsBy::Direction); });
            report(QStringLiteral("totals by day"), [&] { ReadTotals(db, *who, from, to, TotalsBy::Day); });
            report(QStringLiteral("month chart (31 points, SVG)"), [&] {
                const browsing::ChartData data = ReadChart(db, *who, 2026, 3);
                ChartSvg(data, ChartLabels(3), ChartTitle(data, 2026, 3));
            });
            out(QStringLiteral("  first page + totals by employee: %1 ms").arg(firstPage + totals, 0, 'f', 1));
        }
    } catch (const AppError &e) {
        out(QStringLiteral("failed: ") + e.text());
        return 1;
    }
    return 0;
}
