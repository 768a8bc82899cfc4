// The tariff book's tabs and dialogs on a real database, boxes recorded: the guards of
// plans, zones and the black list, the code list's filters and commands, the formula
// try-out, the zone price file and the zone picker.
#include "administration/admin/core/login.h"
#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/core/tariffsql.h"
#include "administration/tariffs/window/bookdialogs.h"
#include "administration/tariffs/window/booktabs.h"
#include "administration/tariffs/window/codedialogs.h"
#include "administration/tariffs/window/sprpicker.h"
#include "administration/tariffs/window/tariffstab.h"
#include "administration/tariffs/window/tariffwindow.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

namespace tariffs {

namespace {

QStringList texts(const MessageRecorder &r)
{
    QStringList list;
    // A timed box's text as the user reads it (the box starts it on a new line).
    for (const MessageRequest &m : r.shown)
        list << (!m.plain && m.text.startsWith(QLatin1String("\r\n")) ? m.text.mid(2) : m.text);
    return list;
}

} // namespace

class TariffWindows : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped())
            return;
        admin::CurrentUserIsAdmin = true;
        apphome::set(m_home.path());
        for (const char *table : {"phonemask", "zone", "ats_blacklist", "ats_phone", "holidays"})
            db().ExecSql(QStringLiteral("delete from ") + QLatin1String(table));
        db().ExecSql(QStringLiteral("delete from ats_tarplan where idPlan<>1"));
        db().ExecSql(QStringLiteral("insert into ats_tarplan (idPlan, NameTarPlan) values (2, \"Второй\")"));
        db().ExecSql(QStringLiteral("insert into zone (id, name) values (1, \"Север\"), (2, \"Юг\"), (3, \"Запад\")"));
        db().ExecSql(QStringLiteral(
            "insert into phonemask (tarPlan, mask, pDirection, costDay, costNight, id_zone, formula) values "
            "(1, \"4912\", \"Берлин\", 1.5, 1, 1, \"cena*sec/60\"), (1, \"375\", \"Минск\", 0.5, 0.4, 2, \"sec\"), "
            "(1, \"7\", \"Москва\", 0.6, 0.5, 1, \"sec\"), (2, \"49\", \"Германия\", 2, 2, 1, \"sec\")"));
    }
    void TearDown() override { admin::CurrentUserIsAdmin = false; }

    QTemporaryDir m_home;
};

TEST_F(TariffWindows, PlanGuardsAskAndRefuseAsTheyShould)
{
    TariffPlansTab tab(db());
    tab.activate();
    PlanPanel *p = tab.panel;
    ASSERT_EQ(p->query()->rowCount(), 2);

    {
        MessageRecorder boxes;
        admin::CurrentUserIsAdmin = false;
        p->dispatch(referencebook::BookAction::Delete);
        admin::CurrentUserIsAdmin = true;
        EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("Вы не администратор")});
    }
    {
        MessageRecorder boxes;
        p->selectRow(p->query()->findRow(QStringLiteral("idPlan"), 1));
        p->dispatch(referencebook::BookAction::Delete);
        EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("Удаление невозможно")});
    }
    // A new plan copied from plan 1: both checks of the dialog, then the plan.
    {
        MessageRecorder boxes;
        p->runDialog = [](TfrmCreatePlan &d) {
            EXPECT_EQ(d.lblCopyNote->text(), PlanCopyNote()); // the copies keep their formulas
            d.btnOk()->click();                               // no name
            d.edtName->setText(QStringLiteral("Третий \"новый\""));
            d.btnOk()->click(); // no source plan
            d.cbbTarPlan->setCurrentIndex(d.cbbTarPlan->findData(1));
            d.memNote->setPlainText(QStringLiteral("копия"));
            d.btnOk()->click();
            return d.result() == QDialog::Accepted;
        };
        p->dispatch(referencebook::BookAction::Add);
        EXPECT_EQ(texts(boxes), (QStringList{QStringLiteral("Не указано наименование тарифного плана."),
                                             QStringLiteral("Не указано из какого плана копировать тарифы"),
                                             QStringLiteral("Новый тарифный план \"Третий \"новый\"\" создан")}));
        const qint64 id = db().SelectInt(QStringLiteral("select max(idPlan) from ats_tarplan"));
        EXPECT_EQ(db().SelectInt(PlanCodeCountSql(id)), 3);
        EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from phonemask where tarPlan=") + QString::number(id) +
                                 QStringLiteral(" and formula=\"sec\"")),
                  2);
        EXPECT_EQ(p->query()->value(p->currentRow(), QStringLiteral("idPlan")).toLongLong(), id);
    }
    // A plan that calls use: two questions, then the plan and its codes go.
    db().ExecSql(QStringLiteral("insert into ats_phone (tarPlan, CallNumb) values (2, \"1\")"));
    {
        MessageRecorder boxes;
        p->selectRow(p->query()->findRow(QStringLiteral("idPlan"), 2));
        p->dispatch(referencebook::BookAction::Delete);
        EXPECT_EQ(texts(boxes),
                  (QStringList{QStringLiteral("Тарифный план \"Второй\" используется. Все равно удалить?"),
                               QStringLiteral("Удалить тарифный план \"Второй\"?")}));
        EXPECT_EQ(db().SelectInt(PlanCodeCountSql(2)), 0);
        EXPECT_EQ(p->query()->findRow(QStringLiteral("idPlan"), 2), -1);
    }
}

TEST_F(TariffWindows, ZonesRefuseATakenNameSearchAndLoadPrices)
{
    ZonesTab tab(db());
    tab.activate();
    ZonePanel *p = tab.panel;
    EXPECT_EQ(tab.recordCountText(), QStringLiteral(" 1/3"));
    {
        MessageRecorder boxes;
        p->runDialog = [](TfrmZone &d) {
            d.edtNameZone->setText(QStringLiteral("  ")); // silently refused
            d.btnOk()->click();
            d.edtNameZone->setText(QStringLiteral("СЕВЕР"));
            d.btnOk()->click();
            return d.result() == QDialog::Accepted;
        };
        p->dispatch(referencebook::BookAction::Add);
        EXPECT_EQ(texts(boxes), QStringList{QStringLiteral(
                                    "Зона \"СЕВЕР\" уже существует. Измените название или нажмите \"Отмена\"")});
        EXPECT_EQ(p->query()->value(p->currentRow(), QStringLiteral("name")).toString(), QStringLiteral("Север"));
    }
    // Renaming a zone to its own name (in another letter case) is allowed.
    p->runDialog = [](TfrmZone &d) {
        d.edtNameZone->setText(QStringLiteral("север"));
        d.btnOk()->click();
        return d.result() == QDialog::Accepted;
    };
    p->dispatch(referencebook::BookAction::Edit);
    EXPECT_EQ(db().SelectText(ZoneNameSql(1)), QStringLiteral("север"));

    tab.edtFindZone->setText(QStringLiteral("за"));
    EXPECT_EQ(tab.recordCountText(), QStringLiteral(" 1/1"));
    EXPECT_EQ(tab.GridZoneDetail->sqlModel()->rowCount(), 0) << "Запад has no codes";
    tab.clearFilters();
    EXPECT_EQ(tab.recordCountText(), QStringLiteral(" 1/3"));
    p->selectRow(p->query()->findRow(QStringLiteral("id"), 1));
    EXPECT_EQ(tab.recordCountText(), QStringLiteral(" 2/3"));
    EXPECT_EQ(tab.GridZoneDetail->sqlModel()->rowCount(), 3) << "север's codes in both plans";

    // The price file: a zero price, an unknown zone, the summary and the list opened.
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("phoneTarifs.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Север\t1,5\t0.75\nЮг\t0\t1\nВосток\t1\t1\n").toUtf8());
    f.close();
    tab.choosePriceFile = [&] { return file; };
    QString opened;
    tab.openFile = [&](const QString &path) {
        opened = path;
        return true;
    };
    MessageRecorder boxes;
    tab.loadPrices();
    EXPECT_EQ(texts(boxes),
              (QStringList{QStringLiteral("Загрузить новые тарифы из файла?"),
                           QStringLiteral("Юг, значение основного тарифа: 0 должно быть больше \"0\"\r\nЗагрузка этой "
                                          "строки не выполнялась."),
                           QStringLiteral("Загружено: 1, не загружено: 1\r\nВсего тарифных зон в тарифах: 2"),
                           QStringLiteral("Открыть список не загруженных тарифных зон?")}));
    EXPECT_EQ(opened, GetAppDir() + QStringLiteral("not_exists.txt"));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from phonemask where costDay=1.5 and costNight=0.75")), 3);
}

TEST_F(TariffWindows, BlackListSavesQuotesAndTellsTheCallListAfterAddAndEditOnly)
{
    BlackListTab tab(db());
    int reloads = 0;
    tab.setBlackListChanged([&] { ++reloads; });
    tab.activate();
    BlackListPanel *p = tab.panel;
    MessageRecorder boxes;
    p->runDialog = [](TfrmEditBL &d) {
        d.btnOk()->click(); // no number
        d.edtBLn->setText(QStringLiteral(" 8029\"1' "));
        d.edtDescr->setText(QStringLiteral("спам \\ 100%"));
        d.btnOk()->click();
        return d.result() == QDialog::Accepted;
    };
    p->dispatch(referencebook::BookAction::Add);
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("Добавьте номер телефона")});
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(db().SelectText(QStringLiteral("select concat(blackNum, \"|\", descr) from ats_blacklist")),
              QStringLiteral("8029\"1'|спам \\ 100%"));
    p->runDialog = [](TfrmEditBL &) { return false; };
    p->dispatch(referencebook::BookAction::Edit);
    EXPECT_EQ(reloads, 2) << "a cancelled edit reloads too";
    p->dispatch(referencebook::BookAction::Delete);
    EXPECT_EQ(reloads, 2) << "a deletion counts from the next reload";
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_blacklist")), 0);
}

// Prices show as plain decimals, a small one too.
TEST_F(TariffWindows, SmallPricesShowAsDecimals)
{
    db().ExecSql(QStringLiteral("update phonemask set costDay=0.00004, costNight=0.1234 where mask=\"375\""));
    std::unique_ptr<SettingsTab> made(MakeTariffTab(2, db(), nullptr));
    auto *tab = qobject_cast<TariffsTab *>(made.get());
    ASSERT_NE(tab, nullptr);
    tab->activate();
    const QAbstractItemModel *m = tab->panel->grid()->model();
    const int row = tab->panel->query()->findRow(QStringLiteral("mask"), QStringLiteral("375"));
    ASSERT_GE(row, 0);
    const auto shown = [&](const char *field) {
        return m->index(row, tab->panel->query()->fieldIndex(QString::fromLatin1(field))).data().toString();
    };
    EXPECT_EQ(shown("costDay"), QStringLiteral("0.00004"));
    EXPECT_EQ(shown("costNight"), QStringLiteral("0.1234"));
}

TEST_F(TariffWindows, TheCodeListFiltersAndItsCommandsAct)
{
    std::unique_ptr<SettingsTab> made(MakeTariffTab(2, db(), nullptr));
    auto *tab = qobject_cast<TariffsTab *>(made.get());
    ASSERT_NE(tab, nullptr);
    for (int other : {0, 4, 5, 6, 8})
        EXPECT_EQ(MakeTariffTab(other, db(), nullptr), nullptr);
    tab->activate();
    EXPECT_EQ(tab->planInfoText(), QStringLiteral("Тарифный план: Основной"));
    EXPECT_EQ(tab->cbbZone->count(), 4);
    EXPECT_EQ(tab->recordCountText(), QStringLiteral(" 1/3"));

    const struct {
        std::function<void()> act;
        int rows;
    } filters[] = {
        {[&] { tab->edtMask->setText(QStringLiteral("49")); }, 1},
        {[&] { tab->edtMask->clear(); }, 3},
        {[&] { tab->edtSearchDir->setText(QStringLiteral("ск")); }, 2},
        {[&] { tab->cbbZone->setCurrentIndex(tab->cbbZone->findData(2)); }, 1},
        {[&] { tab->clearFilters(); }, 3},
        {[&] { tab->cbbTarPlanSelect->setCurrentIndex(1); }, 1},
        {[&] { tab->cbbTarPlanSelect->setCurrentIndex(0); }, 3},
    };
    for (const auto &f : filters) {
        f.act();
        EXPECT_EQ(tab->panel->query()->rowCount(), f.rows);
    }

    // A new code: the try-out follows the typed formula; a quote in the direction saves.
    MessageRecorder boxes;
    QString tryOut, newFormula;
    tab->runCodeDialog = [&](TfrmPhoneControl &d) {
        newFormula = d.edtFormula->text();
        d.edtShablon->setText(QStringLiteral("8017"));
        d.edtPdirection->setText(QStringLiteral("Минск \"центр\""));
        d.edtDay->setText(QStringLiteral("1,5"));
        d.edtFormula->setText(QStringLiteral("cena*sec/60"));
        tryOut = d.lblTryOut->text();
        d.edtFormula->setText(QStringLiteral("cena*"));
        EXPECT_TRUE(d.lblTryOut->text().startsWith(QStringLiteral("Ошибка в формуле: ")));
        d.edtFormula->setText(QStringLiteral("cena*sec/60"));
        d.sprZone->setKey(3);
        d.btnOk()->click();
        return d.result() == QDialog::Accepted;
    };
    tab->panel->dispatch(referencebook::BookAction::Add);
    EXPECT_EQ(newFormula, DefaultCodeFormula()) << "a new code starts with the default formula";
    EXPECT_EQ(tryOut, QStringLiteral("60 с: 1.5;  90 с: 2.25"));
    EXPECT_TRUE(boxes.shown.isEmpty()) << texts(boxes).join('|').toStdString();
    EXPECT_EQ(db().SelectText(QStringLiteral("select pDirection from phonemask where mask=\"8017\"")),
              QStringLiteral("Минск \"центр\""));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select id_zone from phonemask where mask=\"8017\"")), 3);

    // The formula for the listed codes: with a code search only those, said so.
    tab->edtMask->setText(QStringLiteral("4"));
    tab->runFormulaDialog = [](TfrmChFormulaAll &d) {
        d.edtFormula->setText(QStringLiteral("sec*2"));
        return true;
    };
    boxes.shown.clear();
    tab->applyFormula();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("ВЫБРАННЫХ ТАРИФОВ")));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from phonemask where formula=\"sec*2\"")), 1);

    // Moving codes needs a selection.
    tab->clearFilters();
    tab->panel->grid()->clearSelection();
    boxes.shown.clear();
    tab->moveToZone();
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("Выделите несколько строк")});
    tab->panel->grid()->selectAll();
    tab->updateMoveZoneCaption();
    EXPECT_EQ(tab->actMoveZone->text(), QStringLiteral("Перевести в другую зону (4 записей?)"));
    tab->runMoveDialog = [](TfrmMoveZone &d) {
        d.sprZone->setKey(2);
        return true;
    };
    tab->moveToZone();
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from phonemask where tarPlan=1 and id_zone=2")), 4);

    // The plan check: no faults in plan 1 now.
    boxes.shown.clear();
    tab->checkPlan();
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("Ошибок по тарифному плану \"Основной\" не найдено")});

    // "Печать" hands the directory query to the report.
    QString printed;
    tab->printReport = [&](const QString &name, const QString &) { printed = name; };
    tab->print();
    EXPECT_EQ(printed, QStringLiteral("printTarifs.frf"));
}

TEST_F(TariffWindows, TheZonePickerOpensOnTypingAndClearsOnDelete)
{
    SprSource source;
    source.MyTableName = QStringLiteral("zone");
    source.MySprCaption = QStringLiteral("Тарифные зоны:");
    TSprEditButton picker(db(), source);
    QString shownSearch;
    QString current;
    picker.runPickList = [&](TfrmMSpr_selsprav2 &list) {
        shownSearch = list.edFind->text();
        current = list.grid->currentIndex().data().toString();
        list.btnOk()->click();
        return list.result() == QDialog::Accepted;
    };
    QList<std::pair<qint64, qint64>> changes;
    QObject::connect(&picker, &TSprEditButton::SprAfterChangeValue, [&](qint64 previous, qint64 key, const QString &) {
        changes.append({previous, key});
    });
    picker.edit()->setFocus();
    picker.edit()->setText(QString());
    emit picker.edit()->textEdited(QStringLiteral("ю"));
    EXPECT_EQ(shownSearch, QStringLiteral("ю"));
    EXPECT_EQ(current, QStringLiteral("Юг"));
    EXPECT_EQ(picker.key(), 2);
    EXPECT_EQ(picker.text(), QStringLiteral("Юг"));
    picker.clear();
    EXPECT_EQ(picker.key(), 0);
    EXPECT_EQ(changes, (QList<std::pair<qint64, qint64>>{{0, 2}, {2, 0}}));

    // The anywhere mode filters the list; a quote in the text does not break it.
    WriteFirstCharsMode(QStringLiteral("zone"), false);
    TfrmMSpr_selsprav2 list(db(), source, 0);
    list.start(QStringLiteral("ап"));
    EXPECT_EQ(list.grid->sqlModel()->rowCount(), 1);
    list.edFind->setText(QStringLiteral("'\""));
    EXPECT_EQ(list.grid->sqlModel()->rowCount(), 0);
    list.btnOk()->click();
    EXPECT_NE(list.result(), QDialog::Accepted) << "an empty list stays open";
    EXPECT_FALSE(ReadFirstCharsMode(QStringLiteral("zone")));
}

} // namespace tariffs

namespace tariffs {

TEST_F(TariffWindows, TheCodeDialogChecksItsEntryInBothModes)
{
    const struct {
        TfrmPhoneControl::Mode mode;
        const char *code;
        qint64 zone;
        const char *t1End;
        int answer; // to the "no zone" question
        bool accepted;
        const char *message;
    } cases[] = {
        {TfrmPhoneControl::Mode::Code, "7", 0, "20:00", mrNo, false, "Не указана зона. Все равно продолжить?"},
        {TfrmPhoneControl::Mode::Code, "7", 0, "20:00", mrYes, true, "Не указана зона. Все равно продолжить?"},
        {TfrmPhoneControl::Mode::Code, "  ", 1, "20:00", mrYes, false, "Заполните поле \"Код номера\""},
        {TfrmPhoneControl::Mode::Code, "7", 1, "", mrYes, false, "Введите правильно время (HH:MM)"},
        {TfrmPhoneControl::Mode::Code, "7", 1, "19:30", mrYes, true, ""},
        {TfrmPhoneControl::Mode::Zone, "", 0, "20:00", mrYes, false, "Выберите зону"},
        {TfrmPhoneControl::Mode::Zone, "", 2, "19:30", mrYes, true, ""},
    };
    for (const auto &c : cases) {
        MessageRecorder boxes(c.answer);
        TfrmPhoneControl d(db(), c.mode);
        CodeRow row;
        row.mask = QStringLiteral("7");
        d.setRow(row);
        if (c.mode == TfrmPhoneControl::Mode::Code)
            d.edtShablon->setText(QString::fromUtf8(c.code));
        d.sprZone->setKey(c.zone);
        d.edt2T1->setText(QString::fromLatin1(c.t1End));
        d.btnOk()->click();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.message;
        EXPECT_EQ(boxes.shown.isEmpty() ? QString() : texts(boxes).first(), QString::fromUtf8(c.message));
        if (c.accepted) {
            EXPECT_EQ(d.row().t2Start, d.row().t1End) << "the reduced tariff starts where the main one ends";
        }
    }
    // The zone mode shows neither code nor direction and no "Праздники".
    TfrmPhoneControl zone(db(), TfrmPhoneControl::Mode::Zone);
    CodeRow row;
    row.mask = QStringLiteral("4912");
    zone.setRow(row);
    EXPECT_TRUE(zone.edtShablon->text().isEmpty());
    EXPECT_FALSE(zone.edtShablon->isEnabled());
    EXPECT_TRUE(zone.btnHolidays->isHidden());
}

TEST_F(TariffWindows, ZonePricesLocalFeesAndZoneDeletionActOnTheirCodes)
{
    TariffsTab tab(db());
    tab.activate();
    // "Изменить тариф для зон" on a row of zone 1 of plan 1: every zone-1 code of plan 1.
    tab.panel->selectRow(tab.panel->query()->findRow(QStringLiteral("mask"), QStringLiteral("4912")));
    tab.runCodeDialog = [](TfrmPhoneControl &d) {
        d.edtDay->setText(QStringLiteral("3,5"));
        d.chbIsMobile->setChecked(true);
        d.btnOk()->click();
        return d.result() == QDialog::Accepted;
    };
    {
        MessageRecorder boxes;
        tab.changeZonePrices();
        EXPECT_EQ(texts(boxes),
                  (QStringList{ZoneChangeQuestion(QStringLiteral("Основной"), QStringLiteral("Север"),
                                                  {QStringLiteral("Тариф основной"), QStringLiteral("Мобильный")}),
                               QStringLiteral(" Изменение тарифов выполнено ")}));
    }
    const auto count = [&](const char *where) {
        return db().SelectInt(QStringLiteral("select count(*) from phonemask where ") + QString::fromUtf8(where));
    };
    EXPECT_EQ(count("costDay=3.5 and isMobile=1"), 2);
    EXPECT_EQ(count("costDay=3.5 and (tarPlan<>1 or id_zone<>1)"), 0);
    // the other code of the zone keeps its own formula and reduced price
    EXPECT_EQ(count("mask=\"7\" and costDay=3.5 and formula=\"sec\" and costNight=0.5"), 1);

    // "Изменить местный тариф" without a zone: every code of the plan.
    tab.runLocalFeesDialog = [](TfrmChangeTar2 &d) {
        d.sprZone->clear();
        d.edtMestDay->setText(QStringLiteral("0,25"));
        d.edtMestNight->clear();
        d.btnApply->click();
    };
    {
        MessageRecorder boxes;
        tab.changeLocalFees();
        EXPECT_EQ(texts(boxes), (QStringList{QStringLiteral("Зона не указана! \r\nТарифы будут применены для всех зон "
                                                            "сразу. Прололжить?"),
                                             QStringLiteral("Выполнено!")}));
    }
    EXPECT_EQ(count("costMestDay=0.25 and costMestNight=0"), 3);
    EXPECT_EQ(count("costMestDay=0.25 and tarPlan=2"), 0);

    // A zone that codes use asks twice; its codes keep its number.
    ZonesTab zones(db());
    zones.activate();
    zones.panel->selectRow(zones.panel->query()->findRow(QStringLiteral("id"), 1));
    MessageRecorder boxes;
    zones.panel->dispatch(referencebook::BookAction::Delete);
    EXPECT_EQ(texts(boxes), (QStringList{QStringLiteral("Удалить зону \"Север\""),
                                         QStringLiteral("Зона используется. Всё равно удалить?")}));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from zone where id=1")), 0);
    EXPECT_EQ(count("id_zone=1"), 3);
}

TEST_F(TariffWindows, HolidaysRefuseToAddBesideDuplicatesAndKeepACancelledNewRow)
{
    TfrmHolidays window(db());
    window.openList();
    HolidayPanel *p = window.panel;
    p->runDialog = [](TfrmEditHoliday &) { return false; };
    {
        MessageRecorder boxes;
        p->dispatch(referencebook::BookAction::Add);
        EXPECT_TRUE(boxes.shown.isEmpty());
    }
    EXPECT_EQ(db().SelectText(QStringLiteral("select concat(descr_hol, \"|\", data_hol=curdate()) from holidays")),
              QStringLiteral("Новый праздник|1"));
    p->runDialog = [](TfrmEditHoliday &d) {
        d.dpHol->setDate(QDate(2026, 1, 7));
        d.edtNameHol->setText(QStringLiteral(" Рождество \"православное\" "));
        return true;
    };
    p->dispatch(referencebook::BookAction::Edit);
    EXPECT_EQ(db().SelectText(QStringLiteral("select concat(descr_hol, \"|\", data_hol) from holidays")),
              QStringLiteral("Рождество \"православное\"|2026-01-07"));
    db().ExecSql(QStringLiteral("insert into holidays (descr_hol, data_hol) values (\"Второй\", \"2026-01-07\")"));
    MessageRecorder boxes;
    p->dispatch(referencebook::BookAction::Add);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("Найдены праздники с одинаковыми датами.")));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from holidays")), 2);
}

} // namespace tariffs
