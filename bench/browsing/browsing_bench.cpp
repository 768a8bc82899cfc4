// The main window's call list with 1,000,000 calls in ats_phone: opening a month of
// about 100,000 calls (first screen and footer sums), then scrolling through it.
// Needs a server: PBX_TEST_DB_HOST/PORT/USER/PASSWORD (bench/browsing/run-bench starts one).
#include "apperror.h"
#include "apphome.h"
#include "database.h"
#include "datagrid.h"
#include "dbsetup.h"
#include "login.h"
#include "mainwindow.h"
#include "schema.h"
#include "serverenv.h"
#include "sqlgridmodel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void out(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir home;
    apphome::set(home.path());
    try {
        Database db;
        const QString name = QStringLiteral("bench_browsing");
        ConnectToFreshDatabase(db, QStringLiteral("PBX_TEST_DB"), name);
        db.ExecSql(QStringLiteral("insert into ats_org (NameOrg) values (\"Вторая\")"));
        db.ExecSql(QStringLiteral("insert into ats_people (name, org) select concat(\"Сотрудник \", seq), 1 + seq mod 2 "
                                  "from seq_1_to_300"));
        QElapsedTimer t;
        t.start();
        // 26 seconds apart: about 100,000 calls a month over ten months.
        db.ExecSql(QStringLiteral("insert into ats_phone (id_ats_cdr, ats_DateTime, curr_DateTime, IntNumb, LineNumb, "
                                  "CallNumb, Direction, SpeakTimeSec, SpeakTimeMin, moneyTarif, ring_money, owner_ext, org) "
                                  "select seq, date_add(\"2024-01-01\", interval seq * 26 second), "
                                  "date_add(\"2024-01-01\", interval seq * 26 second), 100 + seq mod 900, seq mod 16, "
                                  "concat(\"8495\", lpad(seq, 7, \"0\")), \"Москва\", seq mod 600, sec_to_time(seq mod 600), "
                                  "0.05, (seq mod 600) * 0.05, 1 + seq mod 300, 1 + seq mod 2 from seq_1_to_") +
                   QString::number(rows));
        out(QStringLiteral("filled ats_phone with %1 rows in %2 ms").arg(rows).arg(t.elapsed()));
        t.restart();
        schema::UpgradeAtStart(db);
        out(QStringLiteral("start upgrade steps (indexes) in %1 ms").arg(t.elapsed()));
        CurrentUserName = QStringLiteral("Admin");
        CurrentUserIsAdmin = true;

        TfrmMain window(db);
        window.confirmClose = false;
        window.resize(1200, 800);
        window.show();
        window.fillListOrg();
        const struct {
            const char *label;
            int org;
        } cases[] = {{"March 2024, all organisations", 0}, {"March 2024, one organisation", 1}};
        for (const auto &c : cases) {
            window.cbbOrg->setCurrentIndex(c.org);
            window.periodStart = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
            window.periodEnd = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
            t.restart();
            window.btnRefreshClick();
            (void)window.grab(); // first screen and footers painted
            const qint64 first = t.elapsed();
            QScrollBar *bar = window.grMain->verticalScrollBar();
            t.restart();
            qint64 worst = 0;
            for (int step = 1; step <= 20; ++step) {
                QElapsedTimer s1;
                s1.start();
                bar->setValue(bar->maximum() * step / 20);
                (void)window.grMain->grab();
                worst = qMax(worst, s1.elapsed());
            }
            const qint64 scroll = t.elapsed();
            out(QStringLiteral("%1: %2 rows; open, first screen and footers %3 ms (seconds sum %4, money sum %5); "
                               "20 scroll jumps %6 ms, the slowest %7 ms")
                    .arg(QString::fromUtf8(c.label))
                    .arg(window.qrMain->rowCount())
                    .arg(first)
                    .arg(window.grMain->footerText(QStringLiteral("SpeakTimeSec")),
                         window.grMain->footerText(QStringLiteral("ring_money")))
                    .arg(scroll)
                    .arg(worst));
        }
        window.close();
        dbsetup::DropDatabase(db, name);
    } catch (const std::exception &e) {
        out(QStringLiteral("failed: ") + ErrorText(e));
        return 1;
    }
    return 0;
}
