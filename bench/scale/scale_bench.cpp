// The scale benchmark's parts that need the program's own code (bench/scale/run-scale
// runs the rest with the command-line jobs and the server's client):
//
//   scale_bench generate --calls N --first YYYY-MM-DD --days D [--employees N] [--codes N] [--plans N]
//       Fills the call database's directory, codes and plans and N raw calls spread over the
//       D days from the first (the rating benchmark's generator), printing its progress.
//   scale_bench list --from YYYY-MM-DD --to YYYY-MM-DD
//       Opens the main window's call list of that period offscreen, twice, each until the
//       first screen and the footers are painted, and beside it the server's own pass over
//       the list's rows (a count over the list's statement) in the same run.
//   scale_bench sql calllist|summary --from YYYY-MM-DD --to YYYY-MM-DD
//       Prints the statement of the call list's report (what `talvora report mainGrid.frf`
//       reads) or of the department summary (`printDep_sum`) of all organisations, UTF-8.
//
// Server: PBX_BENCH_DB_HOST, PBX_BENCH_DB_PORT, PBX_BENCH_DB_USER, PBX_BENCH_DB_PASSWORD; the
// database: PBX_BENCH_DB_NAME (default cdr).

#include "administration/admin/core/login.h"
#include "administration/app/reportoutput.h"
#include "administration/browsing/core/calllist.h"
#include "administration/browsing/core/reportqueries.h"
#include "administration/browsing/window/mainwindow.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "support/ratinggen.h"
#include "support/serverenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>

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

// The options after the subcommand: "--name value" pairs.
QHash<QString, QString> options(const QStringList &args, int from)
{
    QHash<QString, QString> result;
    for (int i = from; i + 1 < args.size(); i += 2) {
        if (!args[i].startsWith(QLatin1String("--")))
            throw AppError(QStringLiteral("unexpected argument ") + args[i]);
        result.insert(args[i].mid(2), args[i + 1]);
    }
    if ((args.size() - from) % 2 != 0)
        throw AppError(QStringLiteral("an option without its value: ") + args.last());
    return result;
}

QDate dateOption(const QHash<QString, QString> &opts, const QString &name)
{
    const QDate date = QDate::fromString(opts.value(name), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw AppError(QStringLiteral("--%1 needs a date as YYYY-MM-DD").arg(name));
    return date;
}

void connectDb(Database &db)
{
    ConnectionSettings settings = ServerSettingsFromEnvironment(QStringLiteral("PBX_BENCH_DB"));
    settings.database = qEnvironmentVariable("PBX_BENCH_DB_NAME", QStringLiteral("cdr"));
    QString error;
    if (!db.connect(settings, &error))
        throw AppError(QStringLiteral("no server: ") + error);
}

int generate(const QHash<QString, QString> &opts)
{
    RatingDataSpec data;
    data.calls = opts.value(QStringLiteral("calls"), QStringLiteral("1000000")).toLongLong();
    data.codes = opts.value(QStringLiteral("codes"), QStringLiteral("5000")).toInt();
    data.plans = opts.value(QStringLiteral("plans"), QStringLiteral("3")).toInt();
    data.employees = opts.value(QStringLiteral("employees"), QStringLiteral("500")).toInt();
    data.first = dateOption(opts, QStringLiteral("first"));
    data.days = opts.value(QStringLiteral("days")).toInt();
    if (data.calls <= 0 || data.days <= 0)
        throw AppError(QStringLiteral("--calls and --days must be positive"));
    Database db;
    connectDb(db);
    QElapsedTimer clock;
    clock.start();
    RatingDataGenerator generator(data);
    generator.makeDirectory(db);
    const qint64 step = qMax<qint64>(data.calls / 10, 1);
    generator.makeCalls(db, data.calls, [&](qint64 done) {
        if (done % step == 0 || done == data.calls)
            say(QStringLiteral("  generated %1 raw calls (%2 s)").arg(done).arg(seconds(clock), 0, 'f', 0));
    });
    return 0;
}

// The main window's open of the period: the list's statement, its rows counted, the first
// screen and the footers painted.
double openList(browsing::TfrmMain &window)
{
    QElapsedTimer clock;
    clock.start();
    window.btnRefreshClick();
    (void)window.grab();
    return seconds(clock);
}

int list(const QHash<QString, QString> &opts)
{
    const QDate from = dateOption(opts, QStringLiteral("from"));
    const QDate to = dateOption(opts, QStringLiteral("to"));
    QTemporaryDir home;
    apphome::set(home.path());
    Database db;
    connectDb(db);
    admin::CurrentUserName = QStringLiteral("Admin");
    admin::CurrentUserIsAdmin = true;
    browsing::TfrmMain window(db);
    window.confirmClose = false;
    window.resize(1200, 800);
    window.show();
    window.fillListOrg();
    window.periodStart = QDateTime(from, QTime(0, 0));
    window.periodEnd = QDateTime(to, QTime(0, 0));
    const double first = openList(window);
    const double again = openList(window);
    const qint64 rows = window.query()->rowCount();
    // The server's own pass over the same rows: the list's statement, its rows counted.
    QElapsedTimer clock;
    clock.start();
    const qint64 counted =
        db.SelectInt(QStringLiteral("select count(*) from (") + window.query()->sql() + QStringLiteral(") as rows_"));
    const double server = seconds(clock);
    say(QStringLiteral("list: %1 rows (server counted %2); open %3 s, again %4 s; server %5 s")
            .arg(rows)
            .arg(counted)
            .arg(first, 0, 'f', 3)
            .arg(again, 0, 'f', 3)
            .arg(server, 0, 'f', 3));
    window.close();
    return 0;
}

int sql(const QString &which, const QHash<QString, QString> &opts)
{
    const QDate from = dateOption(opts, QStringLiteral("from"));
    const QDate to = dateOption(opts, QStringLiteral("to"));
    const QString all = QString::fromLatin1(browsing::AllOrgKey);
    if (which == QLatin1String("calllist"))
        say(talvora::CallListReportQuery(from, to, all));
    else if (which == QLatin1String("summary"))
        say(browsing::SummaryQuery(1, from, to, all));
    else
        throw AppError(QStringLiteral("sql: calllist or summary, not ") + which);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        const QString command = args.value(1);
        if (command == QLatin1String("generate"))
            return generate(options(args, 2));
        if (command == QLatin1String("list"))
            return list(options(args, 2));
        if (command == QLatin1String("sql"))
            return sql(args.value(2), options(args, 3));
        std::fprintf(stderr, "usage: scale_bench generate|list|sql ... (see the file's head)\n");
        return 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(ErrorText(e)));
        return 1;
    }
}
