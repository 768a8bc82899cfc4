// The data grid over a query of 1,000,000 rows: time to open the query and paint the
// first screen, to jump to the middle and to the end, and the memory the process holds.
// Needs a server: PBX_TEST_DB_HOST/PORT/USER/PASSWORD (bench/widgets/run-bench starts one).
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/dbsetup.h"
#include "shared/core/schema.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "support/serverenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>

#include <cstdio>

namespace {

void out(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        Database db;
        const QString name = QStringLiteral("bench_widgets");
        ConnectToFreshDatabase(db, QStringLiteral("PBX_TEST_DB"), name);
        QElapsedTimer t;
        t.start();
        db.ExecSql(
            QStringLiteral("insert into ats_phone (id_ats_cdr, ats_DateTime, IntNumb, CallNumb, Direction, "
                           "SpeakTimeSec, moneyTarif) "
                           "select seq, date_add(\"2024-01-01\", interval seq * 31 second), 100 + seq mod 900, "
                           "concat(\"8495\", lpad(seq, 7, \"0\")), \"Москва\", seq mod 600, (seq mod 600) * 0.05 "
                           "from seq_1_to_") +
            QString::number(rows));
        out(QStringLiteral("filled ats_phone with %1 rows in %2 ms").arg(rows).arg(t.elapsed()));
        const long rssBefore = rssKb();

        const struct {
            const char *label;
            const char *sql;
        } queries[] = {
            {"in table order",
             "select id_phone, ats_DateTime, IntNumb, CallNumb, Direction, SpeakTimeSec, moneyTarif from ats_phone"},
            {"order by id_phone desc", "select id_phone, ats_DateTime, IntNumb, CallNumb, Direction, SpeakTimeSec, "
                                       "moneyTarif from ats_phone order by id_phone desc"},
            {"order by CallNumb (no index)", "select id_phone, ats_DateTime, IntNumb, CallNumb, Direction, "
                                             "SpeakTimeSec, moneyTarif from ats_phone order by CallNumb"},
        };
        for (const auto &q : queries) {
            SqlGridModel model(db);
            model.setSql(QString::fromUtf8(q.sql));
            DataGrid grid;
            grid.resize(1000, 700);
            t.restart();
            model.open();
            grid.setDataModel(&model);
            grid.show();
            (void)grid.grab(); // the first screen painted
            const qint64 first = t.elapsed();
            t.restart();
            grid.verticalScrollBar()->setValue(model.rowCount() / 2);
            (void)grid.grab();
            const qint64 middle = t.elapsed();
            t.restart();
            grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
            (void)grid.grab();
            const qint64 end = t.elapsed();
            out(QStringLiteral("%1: %2 rows; open and first screen %3 ms, jump to the middle %4 ms, to the end %5 ms; "
                               "%6 block reads; RSS +%7 MB")
                    .arg(QString::fromUtf8(q.label))
                    .arg(model.rowCount())
                    .arg(first)
                    .arg(middle)
                    .arg(end)
                    .arg(model.blockReads())
                    .arg((rssKb() - rssBefore) / 1024.0, 0, 'f', 1));
        }
        dbsetup::DropDatabase(db, name);
    } catch (const std::exception &e) {
        out(QStringLiteral("failed: ") + ErrorText(e));
        return 1;
    }
    return 0;
}
