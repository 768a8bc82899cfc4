// The tariff book on 20,000 codes in 3 plans and 1,000 zones: opening the tab "Тарифы"
// (list and selectors), switching the plan, a code search and a zone filter; one formula
// for 10,000 listed codes (one transaction); a price file of 1,000 zones.
// Needs a server: PBX_TEST_DB_HOST/PORT/USER/PASSWORD (bench/tariffs/run-bench starts one).
#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/core/zoneprices.h"
#include "administration/tariffs/window/tariffstab.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "support/serverenv.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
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
    const int codes = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int zones = 1000;
    try {
        Database db;
        ConnectToFreshDatabase(db, QStringLiteral("PBX_TEST_DB"), QStringLiteral("bench_tariffs"));
        QElapsedTimer t;
        t.start();
        db.ExecSql(
            QStringLiteral("insert into ats_tarplan (idPlan, NameTarPlan) values (2, \"Второй\"), (3, \"Третий\")"));
        db.ExecSql(QStringLiteral("insert into zone (id, name) select seq, concat(\"Зона \", lpad(seq, 4, \"0\")) "
                                  "from seq_1_to_%1")
                       .arg(zones));
        db.ExecSql(
            QStringLiteral("insert into phonemask (tarPlan, mask, pDirection, costDay, costNight, id_zone) "
                           "select 1 + seq mod 3, concat(seq mod 997, lpad(seq, 6, \"0\")), concat(\"Направление "
                           "\", seq mod 500), 0.1 + (seq mod 50) / 100, 0.05, 1 + seq mod %1 from seq_1_to_%2")
                .arg(zones)
                .arg(codes));
        out(QStringLiteral("filled %1 codes in 3 plans and %2 zones in %3 ms").arg(codes).arg(zones).arg(t.elapsed()));

        tariffs::TariffsTab tab(db);
        tab.resize(1000, 600);
        tab.show();
        t.restart();
        tab.activate();
        QApplication::processEvents();
        out(QStringLiteral("tab opened (list %1 rows, plan and zone selectors) in %2 ms")
                .arg(tab.panel->query()->rowCount())
                .arg(t.elapsed()));
        t.restart();
        tab.cbbTarPlanSelect->setCurrentIndex(1);
        QApplication::processEvents();
        out(QStringLiteral("plan switched (%1 rows) in %2 ms").arg(tab.panel->query()->rowCount()).arg(t.elapsed()));
        t.restart();
        tab.edtMask->setText(QStringLiteral("49"));
        QApplication::processEvents();
        out(QStringLiteral("code search \"49\" (%1 rows) in %2 ms")
                .arg(tab.panel->query()->rowCount())
                .arg(t.elapsed()));
        tab.edtMask->clear();
        t.restart();
        tab.cbbZone->setCurrentIndex(500);
        QApplication::processEvents();
        out(QStringLiteral("zone filter (%1 rows) in %2 ms").arg(tab.panel->query()->rowCount()).arg(t.elapsed()));

        QList<qint64> ids;
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, QStringLiteral("select idMask from phonemask order by idMask limit 10000"), true);
        while (q.next())
            ids << q.value(0).toLongLong();
        t.restart();
        tariffs::ChangeFormula(db, UserRight::Administrator, QStringLiteral("cena*sec/60*1.2"), ids);
        out(QStringLiteral("formula of %1 codes changed in one transaction in %2 ms").arg(ids.size()).arg(t.elapsed()));

        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("phoneTarifs.txt")));
        if (!file.open(QIODevice::WriteOnly))
            throw AppError(QStringLiteral("cannot write the price file"));
        for (int zone = 1; zone <= zones; ++zone)
            file.write(QStringLiteral("Зона %1\t0,%2\t0.05\n")
                           .arg(zone, 4, 10, QLatin1Char('0'))
                           .arg(zone % 90 + 10)
                           .toUtf8());
        file.close();
        t.restart();
        const tariffs::PriceLoadResult r =
            tariffs::LoadZonePrices(db, UserRight::Administrator, file.fileName(), dir.path() + QLatin1Char('/'));
        out(QStringLiteral("price file of %1 zones: loaded %2, not loaded %3 in %4 ms")
                .arg(zones)
                .arg(r.loaded)
                .arg(r.notLoaded)
                .arg(t.elapsed()));
        return r.ok() ? 0 : 1;
    } catch (const std::exception &e) {
        out(QStringLiteral("bench failed: ") + ErrorText(e));
        return 1;
    }
}
