#include "tariffsnapshots.h"

#include "administration/tariffs/core/tariffsql.h"
#include "administration/tariffs/window/bookdialogs.h"
#include "administration/tariffs/window/booktabs.h"
#include "administration/tariffs/window/codedialogs.h"
#include "administration/tariffs/window/sprpicker.h"
#include "administration/tariffs/window/tariffstab.h"
#include "administration/tariffs/window/tariffwindow.h"
#include "shared/core/database.h"
#include "shared/window/settingstab.h"
#include "snapshot.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace snapshots {

namespace {

// Zones, codes of two plans, holidays and black-listed numbers, once.
void addTariffSamples(Database &db)
{
    static bool added = false;
    if (added)
        return;
    added = true;
    db.ExecSql(QStringLiteral("insert into zone (id, name) values (1, \"Городская\"), (2, \"Междугородняя\"), "
                              "(3, \"Мобильная\"), (4, \"Международная\")"));
    db.ExecSql(QStringLiteral("insert into ats_tarplan (idPlan, NameTarPlan, PrimTarPlan) values (2, \"Льготный\", "
                              "\"Для линий отделений\")"));
    const char *codes[] = {
        "1, \"2\", \"Город\", 1, 0.02, 0.01, 0.001, 0.001, 1",
        "1, \"8017\", \"Минск\", 0, 0.12, 0.06, 0.01, 0.005, 2",
        "1, \"8015\", \"Гродно\", 0, 0.12, 0.06, 0.01, 0.005, 2",
        "1, \"8029\", \"МТС\", 0, 0.2, 0.2, 0, 0, 3",
        "1, \"8044\", \"Velcom\", 0, 0.2, 0.2, 0, 0, 3",
        "1, \"810\", \"Международная\", 0, 1.5, 1.2, 0, 0, 4",
        "2, \"8017\", \"Минск\", 0, 0.1, 0.05, 0.01, 0.005, 2",
    };
    for (const char *values : codes)
        db.ExecSql(QStringLiteral("insert into phonemask (tarPlan, mask, pDirection, kontrol, costDay, costNight, "
                                  "costMestDay, costMestNight, id_zone) values (") +
                   QString::fromUtf8(values) + QLatin1Char(')'));
    db.ExecSql(QStringLiteral("insert into holidays (data_hol, descr_hol) values (\"2026-01-01\", \"Новый год\"), "
                              "(\"2026-01-07\", \"Рождество\"), (\"2026-05-09\", \"День Победы\")"));
    db.ExecSql(QStringLiteral("insert into ats_blacklist (blackNum, descr) values (\"80291234567\", \"Спам\"), "
                              "(\"80175550000\", \"Платная справочная\")"));
}

// A tab alone in a plain window, made current as the settings window makes it.
QWidget *tabWindow(SnapshotContext &ctx, int index)
{
    addTariffSamples(ctx.db);
    auto *w = new QWidget;
    w->resize(860, 480);
    auto *layout = new QVBoxLayout(w);
    SettingsTab *tab = tariffs::MakeTariffTab(index, ctx.db, w);
    layout->addWidget(tab, 1);
    auto *labels = new QLabel(w);
    layout->addWidget(labels);
    tab->activate();
    labels->setText(tab->recordCountText() + QStringLiteral("    ") + tab->planInfoText());
    return w;
}

tariffs::CodeRow sampleRow()
{
    tariffs::CodeRow r;
    r.mask = QStringLiteral("8017");
    r.direction = QStringLiteral("Минск");
    r.costDay = 0.12;
    r.costNight = 0.06;
    r.costMestDay = 0.01;
    r.zoneId = 2;
    r.formula = QStringLiteral("((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2");
    return r;
}

} // namespace

void RegisterTariffSnapshots()
{
    RegisterSnapshot(QStringLiteral("TariffPlansTab"), [](SnapshotContext &ctx) { return tabWindow(ctx, 1); });
    RegisterSnapshot(QStringLiteral("TariffsTab"), [](SnapshotContext &ctx) { return tabWindow(ctx, 2); });
    RegisterSnapshot(QStringLiteral("ZonesTab"), [](SnapshotContext &ctx) { return tabWindow(ctx, 3); });
    RegisterSnapshot(QStringLiteral("BlackListTab"), [](SnapshotContext &ctx) { return tabWindow(ctx, 7); });
    RegisterSnapshot(QStringLiteral("TfrmPhoneControl"), [](SnapshotContext &ctx) -> QWidget * {
        addTariffSamples(ctx.db);
        auto *w = new tariffs::TfrmPhoneControl(ctx.db, tariffs::TfrmPhoneControl::Mode::Code);
        w->setWindowTitle(QStringLiteral("Изменение шаблона тарифа"));
        w->setRow(sampleRow());
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmPhoneControl_zone"), [](SnapshotContext &ctx) -> QWidget * {
        addTariffSamples(ctx.db);
        auto *w = new tariffs::TfrmPhoneControl(ctx.db, tariffs::TfrmPhoneControl::Mode::Zone);
        w->setWindowTitle(QStringLiteral("Изменение цен плана \"Основной\""));
        w->setRow(sampleRow());
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmChFormulaAll"), [](SnapshotContext &ctx) -> QWidget * {
        addTariffSamples(ctx.db);
        return new tariffs::TfrmChFormulaAll(ctx.db, QStringLiteral("cena*sec/60+"), 0.12, 0.01);
    });
    RegisterSnapshot(QStringLiteral("TfrmChDateAll"), [](SnapshotContext &) -> QWidget * {
        return new tariffs::TfrmChDateAll({QStringLiteral("08:00:00"), QStringLiteral("20:00:00"),
                                           QStringLiteral("20:00:00"), QStringLiteral("08:00:00")});
    });
    RegisterSnapshot(QStringLiteral("TfrmChangeTar2"), [](SnapshotContext &ctx) -> QWidget * {
        addTariffSamples(ctx.db);
        auto *w = new tariffs::TfrmChangeTar2(ctx.db);
        w->sprZone->setKey(2);
        w->edtMestDay->setText(QStringLiteral("0.01"));
        w->edtMestNight->setText(QStringLiteral("0.005"));
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmMoveZone"), [](SnapshotContext &ctx) -> QWidget * {
        addTariffSamples(ctx.db);
        auto *w = new tariffs::TfrmMoveZone(ctx.db);
        w->sprZone->setKey(3);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmSelFormula"), [](SnapshotContext &ctx) -> QWidget * {
        addTariffSamples(ctx.db);
        return new tariffs::TfrmSelFormula(ctx.db, QString());
    });
    RegisterSnapshot(QStringLiteral("TfrmHolidays"), [](SnapshotContext &ctx) -> QWidget * {
        addTariffSamples(ctx.db);
        auto *w = new tariffs::TfrmHolidays(ctx.db);
        w->openList();
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmEditHoliday"), [](SnapshotContext &) -> QWidget * {
        auto *w = new tariffs::TfrmEditHoliday;
        w->dpHol->setDate(QDate(2026, 1, 7));
        w->edtNameHol->setText(QStringLiteral("Рождество"));
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmCreatePlan"), [](SnapshotContext &ctx) -> QWidget * {
        addTariffSamples(ctx.db);
        auto *w = new tariffs::TfrmCreatePlan(ctx.db, true);
        w->edtName->setText(QStringLiteral("Новый план"));
        w->cbbTarPlan->setCurrentIndex(0);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmZone"), [](SnapshotContext &ctx) -> QWidget * {
        auto *w = new tariffs::TfrmZone(ctx.db, 0, QStringLiteral("Новая зона"));
        w->setWindowTitle(QStringLiteral("Добавление зоны"));
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmEditBL"), [](SnapshotContext &) -> QWidget * {
        auto *w = new tariffs::TfrmEditBL;
        w->setWindowTitle(QStringLiteral("Добавление"));
        w->edtBLn->setText(QStringLiteral("80291234567"));
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmMSpr_selsprav2"), [](SnapshotContext &ctx) -> QWidget * {
        addTariffSamples(ctx.db);
        tariffs::SprSource source;
        source.MyTableName = QStringLiteral("zone");
        source.MySprCaption = QStringLiteral("Тарифные зоны:");
        auto *w = new tariffs::TfrmMSpr_selsprav2(ctx.db, source, 2);
        w->start(QStringLiteral("М"));
        return w;
    });
}

} // namespace snapshots
