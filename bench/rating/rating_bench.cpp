// Speed of the import and the rating run: the statement-by-statement path (on a
// sample, scaled), the batched path on the full data, and the server's own limit
// for the same work (one INSERT ... SELECT, one UPDATE).
//
//   rating_bench [--calls N] [--codes N] [--plans N] [--employees N] [--sample N] [--ratings N]
//                [--increments N]
// --ratings N rates the batched calls N times more (a steadier figure on a busy machine).
// --increments N then N times adds 100 raw calls and imports them (beside the server's own
// copy of the same rows), imports once more with nothing new, and after the last round
// imports after a change of one employee's room.
// --upgrade 1 then times the upgrade step that adds the import's indexes to the full
// ats_phone (the three indexes dropped first).
// Server: PBX_BENCH_DB_HOST, PBX_BENCH_DB_PORT, PBX_BENCH_DB_USER, PBX_BENCH_DB_PASSWORD
// (bench/rating/run.sh starts a private one).

#include "administration/rating/core/callimport.h"
#include "administration/rating/core/ratingrun.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/dbsetup.h"
#include "shared/core/schema.h"
#include "support/ratinggen.h"
#include "support/serverenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <ctime>

using rating::ImportOptions;
using rating::ImportResult;
using rating::JobHooks;
using rating::RatingOptions;
using rating::RatingResult;
using rating::RunImport;
using rating::RunRating;

namespace {

void say(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Processor time of this program so far: what the client side of a path costs.
double clientSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

ConnectionSettings server()
{
    return ServerSettingsFromEnvironment(QStringLiteral("PBX_BENCH_DB"));
}

void makeDatabase(Database &db, const QString &name)
{
    dbsetup::DropDatabase(db, name);
    dbsetup::CreateCallDatabase(db, name, QStringLiteral(PBX_SOURCE_DIR "/sql/cdr-schema.sql"), QStringLiteral("x"));
}

struct Timing {
    double import = 0;
    double rating = 0;
};

Timing importAndRate(Database &db, bool fast, const RatingDataSpec &data, qint64 expected)
{
    Timing t;
    QElapsedTimer clock;
    clock.start();
    // Where the time goes: the status texts mark the start of each phase.
    double phaseStart = 0;
    JobHooks hooks;
    hooks.status = [&](const QString &text) {
        if (text.startsWith(QStringLiteral("Обновление данных")) || text.startsWith(QStringLiteral("Тарификация....")))
            phaseStart = seconds(clock);
    };
    ImportOptions import;
    import.fast = fast;
    import.alowConvLines = true;
    double cpu = clientSeconds();
    const ImportResult imported = RunImport(db, import, hooks);
    t.import = seconds(clock);
    const double importCpu = clientSeconds() - cpu;
    const double copyPart = phaseStart;
    if (imported.failed || imported.inserted != expected)
        throw AppError(
            QStringLiteral("import failed: %1 of %2, %3").arg(imported.inserted).arg(expected).arg(imported.error));
    RatingOptions rating;
    rating.fast = fast;
    rating.from = data.first;
    rating.to = data.first.addDays(data.days);
    clock.restart();
    phaseStart = 0;
    cpu = clientSeconds();
    const RatingResult rated = RunRating(db, UserRight::Administrator, rating, hooks);
    t.rating = seconds(clock);
    const double ratingCpu = clientSeconds() - cpu;
    say(QStringLiteral("  %1 path: %2 calls imported in %3 s (copy %4 s, binding %5 s), %6 rated in %7 s "
                       "(durations and binding %8 s, pricing %9 s); client processor time: import %10 s, rating %11 s")
            .arg(fast ? QStringLiteral("batched") : QStringLiteral("reference"))
            .arg(imported.inserted)
            .arg(t.import, 0, 'f', 2)
            .arg(copyPart, 0, 'f', 2)
            .arg(t.import - copyPart, 0, 'f', 2)
            .arg(rated.rated)
            .arg(t.rating, 0, 'f', 2)
            .arg(phaseStart, 0, 'f', 2)
            .arg(t.rating - phaseStart, 0, 'f', 2)
            .arg(importCpu, 0, 'f', 2)
            .arg(ratingCpu, 0, 'f', 2));
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    RatingDataSpec data;
    data.calls = 1000000;
    data.codes = 5000;
    data.plans = 3;
    data.employees = 500;
    data.days = 365;
    data.first = QDate(2025, 12, 1);
    qint64 sample = 10000;
    bool keep = false; // --keep 1: leave the batched database for a look afterwards
    int ratings = 0;
    int increments = 0;
    bool upgrade = false;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &name = args[i];
        const qint64 value = args[i + 1].toLongLong();
        if (name == QLatin1String("--calls"))
            data.calls = value;
        else if (name == QLatin1String("--codes"))
            data.codes = int(value);
        else if (name == QLatin1String("--plans"))
            data.plans = int(value);
        else if (name == QLatin1String("--employees"))
            data.employees = int(value);
        else if (name == QLatin1String("--sample"))
            sample = value;
        else if (name == QLatin1String("--keep"))
            keep = value != 0;
        else if (name == QLatin1String("--ratings"))
            ratings = int(value);
        else if (name == QLatin1String("--increments"))
            increments = int(value);
        else if (name == QLatin1String("--upgrade"))
            upgrade = value != 0;
        else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(name));
            return 2;
        }
    }
    sample = qMin(sample, data.calls);
    try {
        Database db;
        QString error;
        if (!db.connect(server(), &error))
            throw AppError(QStringLiteral("no server: ") + error);
        say(QStringLiteral("calls %1, codes %2 in %3 plans, employees %4, reference sample %5")
                .arg(data.calls)
                .arg(data.codes)
                .arg(data.plans)
                .arg(data.employees)
                .arg(sample));

        // The reference path on a sample of the same data.
        makeDatabase(db, QStringLiteral("bench_rating_ref"));
        {
            RatingDataGenerator generator(data);
            generator.makeDirectory(db);
            generator.makeCalls(db, sample);
        }
        const Timing reference = importAndRate(db, false, data, sample);
        const double scale = double(data.calls) / double(sample);
        dbsetup::DropDatabase(db, QStringLiteral("bench_rating_ref"));

        // The batched path on the full data.
        makeDatabase(db, QStringLiteral("bench_rating_fast"));
        QElapsedTimer clock;
        clock.start();
        RatingDataGenerator generator(data);
        generator.makeDirectory(db);
        generator.makeCalls(db, data.calls, [&](qint64 done) {
            if (done % 100000 == 0)
                say(QStringLiteral("  generated %1 raw calls").arg(done));
        });
        say(QStringLiteral("  data generated in %1 s").arg(seconds(clock), 0, 'f', 1));
        const Timing fast = importAndRate(db, true, data, data.calls);
        for (int i = 0; i < ratings; ++i) {
            RatingOptions again;
            again.from = data.first;
            again.to = data.first.addDays(data.days);
            clock.restart();
            const double cpu = clientSeconds();
            const RatingResult rated = RunRating(db, UserRight::Administrator, again);
            say(QStringLiteral("  batched rating again: %1 calls in %2 s (client processor time %3 s)")
                    .arg(rated.rated)
                    .arg(seconds(clock), 0, 'f', 2)
                    .arg(clientSeconds() - cpu, 0, 'f', 2));
        }

        const QString copyColumns = QStringLiteral(
            "insert into ats_phone (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, Line_Numb_orig, tarPlan, "
            "CallNumb, Direction, owner_ext, IncomingMark, SpeakTimeSec, SpeakTimeMin, accountCode, ring_money, "
            "trimSec, idTemplate, id_ats_cdr, isMobile, disa_sec, id_mask");
        const QString plainCopy =
            copyColumns +
            QStringLiteral(
                ") select trim(ats_name), ats_DateTime, curr_DateTime, IntNumb, trim(LineNumb), trim(LineNumb), "
                "tarPlan, trim(CallNumb), \"?\", 0, trim(IncomingMark), SpeakTimeSec, "
                "sec_to_time(SpeakTimeSec), trim(accountCode), ats_money, trimSec, idTemplate, id_cdr, 0, "
                "disa_sec, 0 from ats_cdr cdr");

        // New calls on the full table: the import of 100 beside the server's own copy of
        // the same rows (copied, then deleted again), and the import of nothing.
        auto timedImport = [&](const char *what) {
            ImportOptions options;
            options.alowConvLines = true;
            // the phases by their status texts: the count of new calls, the copy, the binding
            double counted = 0, copied = 0;
            JobHooks hooks;
            hooks.status = [&](const QString &text) {
                if (text.startsWith(QStringLiteral("Обновление звонков. Новых")))
                    counted = seconds(clock);
                else if (text.startsWith(QStringLiteral("Обновление данных")))
                    copied = seconds(clock);
            };
            clock.restart();
            const ImportResult r = RunImport(db, options, hooks);
            const double took = seconds(clock);
            say(QStringLiteral("  import of %1: %2 calls in %3 s (to the count %4 s, copy %5 s, binding %6 s "
                               "%7)")
                    .arg(QLatin1String(what))
                    .arg(r.inserted)
                    .arg(took, 0, 'f', 3)
                    .arg(counted, 0, 'f', 3)
                    .arg(copied - counted, 0, 'f', 3)
                    .arg(took - copied, 0, 'f', 3)
                    .arg(r.everyCallWhy.isEmpty() ? QStringLiteral("of %1 calls").arg(r.bound)
                                                  : QStringLiteral("of every call: ") + r.everyCallWhy));
            return took;
        };
        for (int round = 0; round < increments; ++round) {
            generator.makeCalls(db, 100);
            const qint64 lastPhone = db.SelectInt(QStringLiteral("select max(id_phone) from ats_phone"));
            const qint64 lastImported = db.SelectInt(QStringLiteral("select max(id_ats_cdr) from ats_phone"));
            clock.restart();
            db.ExecSql(plainCopy + QStringLiteral(" where id_cdr>") + QString::number(lastImported));
            const double serverCopy = seconds(clock);
            db.ExecSql(QStringLiteral("delete from ats_phone where id_phone>") + QString::number(lastPhone));
            const double hundred = timedImport("100 new calls");
            const double none = timedImport("nothing new");
            say(QStringLiteral("  round %1: server's copy of the 100 rows %2 s; import %3x it, nothing new %4x it")
                    .arg(round + 1)
                    .arg(serverCopy, 0, 'f', 3)
                    .arg(hundred / serverCopy, 0, 'f', 1)
                    .arg(none / serverCopy, 0, 'f', 1));
        }
        if (increments > 0) {
            db.ExecSql(QStringLiteral("update ats_people set id_room=id_room+1 where ext=120"));
            timedImport("nothing new after one employee's room changed");
        }

        if (upgrade) {
            db.ExecSql(QStringLiteral("alter table ats_phone drop index IntNumb, drop index org, drop index doljnost"));
            clock.restart();
            if (!schema::UpgradeAtStart(db))
                throw AppError(QStringLiteral("the upgrade failed"));
            say(QStringLiteral("  upgrade adding the import's three indexes to %1 calls: %2 s")
                    .arg(db.SelectInt(QStringLiteral("select count(*) from ats_phone")))
                    .arg(seconds(clock), 0, 'f', 1));
        }

        // The server's own limit: one INSERT ... SELECT copying the rows, one UPDATE of the prices.
        // Into an emptied table as the import wrote into a new one: a "delete" would leave a
        // million delete-marked index entries to the purge and slow the copy down.
        // First a copy that writes what the import writes into the employee columns (the
        // employee of the internal number, his organisation data and room), then the plain
        // one with zeros there, then the UPDATE, then the plain copy once more into the
        // table that now holds a copy of every call.
        db.ExecSql(QStringLiteral("truncate table ats_phone"));
        clock.restart();
        db.ExecSql(
            copyColumns +
            QStringLiteral(
                ", org, departm, division, doljnost, id_room) "
                "select trim(cdr.ats_name), cdr.ats_DateTime, cdr.curr_DateTime, cdr.IntNumb, trim(cdr.LineNumb), "
                "trim(cdr.LineNumb), cdr.tarPlan, trim(cdr.CallNumb), \"?\", coalesce(p.id_people,0), "
                "trim(cdr.IncomingMark), cdr.SpeakTimeSec, sec_to_time(cdr.SpeakTimeSec), trim(cdr.accountCode), "
                "cdr.ats_money, cdr.trimSec, cdr.idTemplate, cdr.id_cdr, 0, cdr.disa_sec, 0, coalesce(p.org,0), "
                "coalesce(p.departm,0), coalesce(p.division,0), coalesce(p.doljnost,0), coalesce(p.id_room,0) "
                "from ats_cdr cdr left join ats_people p on p.ext=cdr.IntNumb where not exists "
                "(select * from ats_phone ph where ph.id_ats_cdr = cdr.id_cdr)"));
        const double boundCopy = seconds(clock);
        db.ExecSql(QStringLiteral("truncate table ats_phone"));
        clock.restart();
        db.ExecSql(plainCopy + QStringLiteral(" where not exists (select * from ats_phone ph where ph.id_ats_cdr = "
                                              "cdr.id_cdr)"));
        const double copy = seconds(clock);
        clock.restart();
        db.ExecSql(
            QStringLiteral("update ats_phone set DTarification=now(), ring_money=SpeakTimeSec*0.01, "
                           "moneyTarif=0.5, isHolyday=0, isMobile=0, Direction=\"x\" where trim(IncomingMark)=\"\" "
                           "and date(ats_DateTime) between ") +
            SqlDate(data.first) + QStringLiteral(" and ") + SqlDate(data.first.addDays(data.days)));
        const double update = seconds(clock);
        clock.restart();
        db.ExecSql(plainCopy);
        const double copyAgain = seconds(clock);
        say(QStringLiteral("  server: INSERT ... SELECT %1 s (with the employees' values %2 s, into the table "
                           "holding every call already %3 s), UPDATE %4 s")
                .arg(copy, 0, 'f', 2)
                .arg(boundCopy, 0, 'f', 2)
                .arg(copyAgain, 0, 'f', 2)
                .arg(update, 0, 'f', 2));
        if (!keep)
            dbsetup::DropDatabase(db, QStringLiteral("bench_rating_fast"));

        say(QStringLiteral("\nresults for %1 calls (reference scaled from %2):").arg(data.calls).arg(sample));
        say(QStringLiteral(
                "  import: reference %1 s, batched %2 s, server copy %3 s -> %4x faster, %5x the server's copy "
                "(targets: >= 50x, <= 1.5x)")
                .arg(reference.import * scale, 0, 'f', 1)
                .arg(fast.import, 0, 'f', 1)
                .arg(copy, 0, 'f', 1)
                .arg(reference.import * scale / fast.import, 0, 'f', 1)
                .arg(fast.import / copy, 0, 'f', 2));
        say(QStringLiteral("  import against the other copies: %1x the copy with the employees' values, %2x the "
                           "copy into a table holding every call already")
                .arg(fast.import / boundCopy, 0, 'f', 2)
                .arg(fast.import / copyAgain, 0, 'f', 2));
        say(QStringLiteral(
                "  rating: reference %1 s, batched %2 s, server update %3 s -> %4x faster, %5x the server's update "
                "(targets: <= 10 s, <= 3x)")
                .arg(reference.rating * scale, 0, 'f', 1)
                .arg(fast.rating, 0, 'f', 1)
                .arg(update, 0, 'f', 1)
                .arg(reference.rating * scale / fast.rating, 0, 'f', 1)
                .arg(fast.rating / update, 0, 'f', 2));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorText(e)));
        return 1;
    }
}
