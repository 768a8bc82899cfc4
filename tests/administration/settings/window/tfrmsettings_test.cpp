// The settings window on a real database: what closing stores, the colours, the firm row,
// Esc and the labels of the supplied tabs, the desktop entries and the line list.
#include "administration/admin/core/login.h"
#include "administration/reports/window/reportpreview.h"
#include "administration/settings/core/programsettings.h"
#include "administration/settings/core/settingsdata.h"
#include "administration/settings/window/colourstab.h"
#include "administration/settings/window/firmtab.h"
#include "administration/settings/window/generaltab.h"
#include "administration/settings/window/linestab.h"
#include "administration/settings/window/tfrmsettings.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "shared/window/gridcolors.h"
#include "shared/window/settingstab.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace settings {

namespace {

// A tab as the tariff subsystem supplies them: it counts what the window asks of it.
class FakeTab : public SettingsTab {
public:
    using SettingsTab::SettingsTab;
    QString recordCountText() const override { return count; }
    QString planInfoText() const override { return plan; }
    void activate() override { ++activated; }
    void clearFilters() override { ++cleared; }
    void closing() override { ++closed; }
    QList<QAction *> gridMenuActions() override
    {
        ++menuAsked;
        return menuItems;
    }
    void setTexts(const QString &c, const QString &p)
    {
        count = c;
        plan = p;
        emit labelsChanged();
    }

    QString count;
    QString plan;
    int activated = 0;
    int cleared = 0;
    int closed = 0;
    int menuAsked = 0;
    QList<QAction *> menuItems;
};

QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class SettingsWindow : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        apphome::set(tdb().home());
        QFile::remove(ConstsIniPath());
        db().ExecSql("delete from ats_firm");
        db().ExecSql("delete from ats_num_conversion");
        db().ExecSql("delete from ats_tarplan");
        tdb().clearLog();
        admin::CurrentUserName = "Admin";
        admin::CurrentUserIsAdmin = true;
        savedColours = SharedGridColors();
        // Desktop entries go to temporary folders.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            savedEnv.push_back({name, qgetenv(name)});
        qputenv("XDG_CONFIG_HOME", xdg.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", xdg.filePath("data").toUtf8());
        QDir().mkpath(xdg.filePath("config"));
        QFile dirs(xdg.filePath("config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + xdg.filePath("Desktop").toUtf8() + "\"\n");
    }
    void TearDown() override
    {
        SharedGridColors() = savedColours;
        for (const auto &[name, value] : savedEnv)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }

    GridColors savedColours;
    QTemporaryDir xdg;
    std::vector<std::pair<const char *, QByteArray>> savedEnv;
};

// Whichever way the window closes, every control reaches the settings and consts.ini at
// once, and the refresh timer's values are announced.
TEST_F(SettingsWindow, ClosingStoresTheControlsAndWritesConstsIni)
{
    const struct {
        const char *how;
        std::function<void(TfrmSettings &)> close;
    } ways[] = {
        {"OK", [](TfrmSettings &w) { w.btnOk()->click(); }},
        {"close box", [](TfrmSettings &w) { w.close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        QFile::remove(ConstsIniPath());
        ProgramSettings s;
        s.timeArcDaily = "25:99"; // not a time: the box shows 09:00
        TfrmSettings w(db(), s);
        QSignalSpy refresh(&w, &TfrmSettings::refreshTimerChanged);
        w.show();
        GeneralTab *g = w.generalTab();
        EXPECT_EQ(g->edtArcTime->time(), QTime(9, 0));
        EXPECT_EQ(g->spnRefrMinutes->value(), 60);
        EXPECT_EQ(g->chbRateAfterImport->text(), "Тарифицировать после импорта по таймеру");
        EXPECT_FALSE(g->chbRateAfterImport->isChecked()); // off by default
        g->chbRateAfterImport->setChecked(true);
        g->chbDesigner->setChecked(true);
        g->chbAutoRefr->setChecked(true);
        g->spnRefrMinutes->setValue(7);
        g->chbArcDaily->setChecked(true);
        g->edtArcTime->setTime(QTime(18, 30));
        w.linesTab()->chbLineConv->setChecked(true);
        ColoursTab *c = w.coloursTab();
        c->chbSebra->setChecked(false);
        c->spnMaxRingTime->setValue(12);
        c->edtStartNum->setText(" 375 ");
        way.close(w);
        EXPECT_FALSE(w.isVisible());

        ProgramSettings file;
        ASSERT_TRUE(file.load());
        for (const ProgramSettings *p : {&s, &file}) {
            EXPECT_TRUE(p->designer);
            EXPECT_TRUE(p->autoRefrRings);
            EXPECT_TRUE(p->rateAfterImport);
            EXPECT_EQ(p->newRingTimer, 7);
            EXPECT_TRUE(p->arcDaily);
            EXPECT_EQ(p->timeArcDaily, "18:30");
            EXPECT_TRUE(p->alowConvLines);
            EXPECT_FALSE(p->gridColors.sebraColors);
            EXPECT_EQ(p->maxRingTime, 12);
            EXPECT_EQ(p->startNumColor, "375");
        }
        EXPECT_FALSE(SharedGridColors().sebraColors);
        ASSERT_EQ(refresh.size(), 1);
        EXPECT_EQ(refresh[0], QVariantList({true, 7}));
    }
}

TEST_F(SettingsWindow, ConstsIniThatCannotBeWrittenIsReported)
{
    MessageRecorder messages(mrOk);
    QFile::remove(ConstsIniPath());
    ASSERT_TRUE(QDir().mkpath(ConstsIniPath())); // a folder where the file should be
    ProgramSettings s;
    {
        TfrmSettings w(db(), s);
        w.show();
        w.close();
    }
    QDir(ConstsIniPath()).removeRecursively();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.trimmed().startsWith("Ошибка № 101 сохранения настроек "))
        << messages.lastText().toStdString();
    ASSERT_FALSE(tdb().logLines().isEmpty());
    EXPECT_TRUE(tdb().logLines().last().contains(", Ошибка № 101 сохранения настроек "));
}

// A colour picked takes effect at once (settings, the grids' colours, the sample); the
// two "По умолчанию" restore their groups; the file gets them on closing.
TEST_F(SettingsWindow, ColoursApplyAtOnceAndTheirDefaults)
{
    ProgramSettings s;
    TfrmSettings w(db(), s);
    QSignalSpy repaint(&w, &TfrmSettings::coloursChanged);
    w.show();
    ColoursTab *c = w.coloursTab();
    QColor offered;
    QColor answer(0x12, 0x34, 0x56);
    c->chooseColour = [&](const QColor &initial, QWidget *) {
        offered = initial;
        return answer;
    };
    c->chooseButton(ColoursTab::Odd)->click();
    EXPECT_EQ(offered, ColorFromBgr(0xFFF0F0));
    EXPECT_EQ(s.gridColors.oddColor, 0x563412u);
    EXPECT_EQ(SharedGridColors().oddColor, 0x563412u);
    EXPECT_EQ(c->sample(ColoursTab::Odd)->palette().color(QPalette::Window), answer);
    c->chooseButton(ColoursTab::Holidays)->click();
    EXPECT_EQ(s.holyDaysColor, 0x563412u);
    c->chooseButton(ColoursTab::Selected)->click();
    EXPECT_EQ(repaint.size(), 3);
    answer = QColor(); // cancelled: nothing changes
    c->chooseButton(ColoursTab::Focused)->click();
    EXPECT_EQ(s.gridColors.focusedColor, 14270903u);
    EXPECT_EQ(repaint.size(), 3);

    c->btnDefaultTable->click();
    EXPECT_EQ(SharedGridColors().oddColor, 0xFFF0F0u);
    EXPECT_EQ(s.gridColors.selectedColor, 14798534u);
    EXPECT_EQ(s.holyDaysColor, 0x563412u); // the other group keeps its colour
    c->btnDefaultCalls->click();
    EXPECT_EQ(s.holyDaysColor, 15456255u);
    EXPECT_EQ(c->sample(ColoursTab::Holidays)->palette().color(QPalette::Window), ColorFromBgr(15456255));

    answer = QColor(0xAB, 0xCD, 0xEF);
    c->chooseButton(ColoursTab::Prefix)->click();
    w.close();
    ProgramSettings file;
    ASSERT_TRUE(file.load());
    EXPECT_EQ(file.startNumbColor, 0xEFCDABu);
    EXPECT_EQ(file.gridColors.oddColor, 0xFFF0F0u);
}

// An empty ats_firm gets its row when the tab is shown; what is typed is saved on closing
// (slashes only in "Код" and "ОКПО"); a failed save is logged only.
TEST_F(SettingsWindow, FirmRowMadeWhenMissingAndSavedOnClosing)
{
    MessageRecorder messages(mrOk);
    ProgramSettings s;
    {
        TfrmSettings w(db(), s);
        w.show();
        EXPECT_EQ(db().SelectInt("select count(*) from ats_firm"), 0); // only when the tab is shown
        w.pages()->setCurrentIndex(TfrmSettings::tabFirm);
        EXPECT_EQ(db().SelectInt("select count(*) from ats_firm"), 1);
        FirmTab *f = w.firmTab();
        EXPECT_EQ(f->edit("f_name")->text(), "Название организации");
        f->edit("f_name")->setText("ООО \"Ромашка\"");
        QTest::keyClicks(f->edit("f_name"), "/1");
        QTest::keyClicks(f->edit("f_bkod"), "153/749");
        QTest::keyClicks(f->edit("f_okpo"), "12/34");
        w.close();
    }
    EXPECT_EQ(db().SelectText("select f_name from ats_firm"), "ООО \"Ромашка\"1");
    EXPECT_EQ(db().SelectText("select f_bkod from ats_firm"), "153/749");
    EXPECT_EQ(db().SelectText("select f_okpo from ats_firm"), "12/34");
    EXPECT_EQ(db().SelectText("select f_fio_dir from ats_firm"), "Директор");
    EXPECT_EQ(db().SelectInt("select count(*) from ats_firm"), 1);

    {
        TfrmSettings w(db(), s);
        w.show();
        w.pages()->setCurrentIndex(TfrmSettings::tabFirm);
        EXPECT_EQ(w.firmTab()->edit("f_name")->text(), "ООО \"Ромашка\"1");
        QTest::keyClicks(w.firmTab()->edit("f_www"), "x");
        db().ExecSql("alter table ats_firm rename to ats_firm_away");
        w.close();
        db().ExecSql("alter table ats_firm_away rename to ats_firm");
    }
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(tdb().logLines().last().startsWith("Ошибка № 222-092 ")) << tdb().logLines().last().toStdString();
    EXPECT_EQ(db().SelectText("select f_www from ats_firm"), "");
}

// The supplied tabs: made by the factory (a null one is a placeholder), activated when
// chosen, their labels shown while they are current, their filters cleared by Esc,
// which does not close the window, and told when it closes.
TEST_F(SettingsWindow, SuppliedTabsLabelsEscAndClosing)
{
    ProgramSettings s;
    QList<FakeTab *> made;
    const SettingsTabFactory factory = [&made](int index, QWidget *parent) -> SettingsTab * {
        if (index == TfrmSettings::tabBlackList)
            return nullptr;
        auto *tab = new FakeTab(parent);
        tab->setProperty("index", index);
        made << tab;
        return tab;
    };
    TfrmSettings w(db(), s, factory);
    ASSERT_EQ(made.size(), 3);
    FakeTab *plans = made[0], *tariffs = made[1], *zones = made[2];
    EXPECT_EQ(w.suppliedTab(TfrmSettings::tabTariffs), tariffs);
    EXPECT_EQ(w.suppliedTab(TfrmSettings::tabBlackList), nullptr);
    EXPECT_NE(w.pages()->widget(TfrmSettings::tabBlackList)->findChild<QLabel *>("lblPlaceholder"), nullptr);
    QStringList captions;
    for (int i = 0; i < w.pages()->count(); ++i)
        captions << w.pages()->tabText(i);
    EXPECT_EQ(captions, QStringList({"Общие", "Тарифные планы", "Тарифы", "Зоны", "Линии", "Данные фирмы", "Цвета",
                                     "Черный список"}));
    w.show();
    EXPECT_EQ(w.windowTitle(), "Настройки");
    EXPECT_EQ(w.pages()->currentIndex(), TfrmSettings::tabGeneral);
    EXPECT_FALSE(w.lblRecCount->isVisible());

    tariffs->setTexts("3/10 ", "План: Город");
    EXPECT_FALSE(w.lblRecCount->isVisible()); // not the current tab
    w.pages()->setCurrentIndex(TfrmSettings::tabTariffs);
    EXPECT_EQ(tariffs->activated, 1);
    EXPECT_TRUE(w.lblRecCount->isVisible());
    EXPECT_EQ(w.lblRecCount->text(), "3/10 ");
    EXPECT_TRUE(w.lblTarPlanInfo->isVisible());
    EXPECT_EQ(w.lblTarPlanInfo->text(), "План: Город");
    tariffs->setTexts("4/10 ", "");
    EXPECT_EQ(w.lblRecCount->text(), "4/10 ");
    EXPECT_FALSE(w.lblTarPlanInfo->isVisible());
    zones->setTexts("1/2 ", "");
    w.pages()->setCurrentIndex(TfrmSettings::tabZones);
    EXPECT_EQ(w.lblRecCount->text(), "1/2 ");
    w.pages()->setCurrentIndex(TfrmSettings::tabColours);
    EXPECT_FALSE(w.lblRecCount->isVisible());
    EXPECT_FALSE(w.lblTarPlanInfo->isVisible());

    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(w.coloursTab()->edtStartNum, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(tariffs->cleared, 2);
    EXPECT_EQ(zones->cleared, 2);
    EXPECT_EQ(plans->cleared, 0);
    EXPECT_EQ(plans->activated, 0);

    // The grid popup shows the current tab's items after its own, on that tab only.
    QAction move("Перевести в другую зону", &w);
    tariffs->menuItems = {&move};
    const auto popupItems = [&w] {
        DataGrid *grid = w.findChild<DataGrid *>();
        emit grid->customContextMenuRequested(QPoint(1, 1));
        QMenu *menu = w.findChild<QMenu *>("ppmGridsSettings");
        QStringList texts;
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                texts << item->text();
        menu->close();
        return texts;
    };
    w.pages()->setCurrentIndex(TfrmSettings::tabTariffs);
    EXPECT_EQ(popupItems(), QStringList({"Настройка таблицы", "Экспорт таблицы", "Перевести в другую зону"}));
    EXPECT_EQ(popupItems(), QStringList({"Настройка таблицы", "Экспорт таблицы", "Перевести в другую зону"}));
    EXPECT_EQ(tariffs->menuAsked, 2);
    w.pages()->setCurrentIndex(TfrmSettings::tabLines);
    EXPECT_EQ(popupItems(), QStringList({"Настройка таблицы", "Экспорт таблицы"}));

    w.close();
    for (FakeTab *tab : made)
        EXPECT_EQ(tab->closed, 1) << tab->property("index").toInt();
}

// The boxes show which entries are there and put or remove them at once; the quick
// launch bar has no counterpart.
TEST_F(SettingsWindow, DesktopEntriesFollowTheirBoxes)
{
    const QString desktop = xdg.filePath("Desktop/Talvora.desktop");
    const QString menu = xdg.filePath("data/applications/Talvora.desktop");
    const QString autostart = xdg.filePath("config/autostart/Talvora.desktop");
    QDir().mkpath(xdg.filePath("Desktop"));
    QFile existing(desktop);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("[Desktop Entry]\nName=Talvora\n");
    existing.close();
    ProgramSettings s;
    TfrmSettings w(db(), s);
    w.show();
    GeneralTab *g = w.generalTab();
    EXPECT_TRUE(g->chbDesktop->isChecked());
    EXPECT_FALSE(g->chbMenu->isChecked());
    EXPECT_FALSE(g->chbAutostart->isChecked());
    EXPECT_FALSE(g->chbQuickLaunch->isEnabled());
    EXPECT_FALSE(g->chbQuickLaunch->toolTip().isEmpty());

    g->chbDesktop->click();
    EXPECT_FALSE(QFile::exists(desktop));
    g->chbMenu->click();
    g->chbAutostart->click();
    ASSERT_TRUE(QFile::exists(menu));
    ASSERT_TRUE(QFile::exists(autostart));
    const QString text = readFile(menu);
    EXPECT_TRUE(text.contains("\nExec=")) << text.toStdString();
    EXPECT_TRUE(text.contains("--home")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nPath=" + QDir::cleanPath(GetAppDir()) + "\n")) << text.toStdString();
    g->chbAutostart->click();
    EXPECT_FALSE(QFile::exists(autostart));

    // A folder that cannot be made: the box goes back and the failure is told.
    MessageRecorder messages(mrOk);
    QFile blocker(xdg.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_CONFIG_HOME", xdg.filePath("blocked").toUtf8());
    g->chbAutostart->click();
    EXPECT_FALSE(g->chbAutostart->isChecked());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.lastText().trimmed().startsWith("Ошибка создания ярлыка: "))
        << messages.lastText().toStdString();
    w.close();
}

// The line list: its query and columns, changes for administrators only, and "Печать"
// with its query, its template and the box when there is nothing to print.
TEST_F(SettingsWindow, LineListAndItsPrint)
{
    db().ExecSql("insert into ats_tarplan (idPlan,NameTarPlan,PrimTarPlan) values (1,'Город','городская')");
    db().ExecSql("insert into ats_num_conversion (n_line,n_number,Descr,tarPlan) values ('5','2223345','факс',1)");
    ProgramSettings s;
    TfrmSettings w(db(), s);
    w.show();
    w.pages()->setCurrentIndex(TfrmSettings::tabLines);
    LinesPanel *panel = w.linesTab()->panel();
    ASSERT_NE(panel->query(), nullptr);
    // the lines by number (1, 2, 10)
    EXPECT_EQ(panel->query()->sql(),
              "select anc.*,tp.idPlan,tp.NameTarPlan,tp.PrimTarPlan \nfrom ats_num_conversion anc\n"
              "left outer join ats_tarplan tp on tp.idPlan=anc.tarPlan \norder by not anc.n_line regexp "
              "\"^[0-9]{1,18}$\" ASC, if(anc.n_line regexp \"^[0-9]{1,18}$\", cast(anc.n_line as unsigned), 0) ASC, "
              "anc.n_line ASC");
    ASSERT_EQ(panel->query()->rowCount(), 1);
    QStringList shown;
    for (const GridColumn &c : panel->grConvertLine->columns())
        if (c.visible)
            shown << c.caption + "=" + c.fieldName;
    EXPECT_EQ(shown, QStringList({"Линия=n_line", "Номер телефона=n_number", "Примечание к линии=Descr",
                                  "Тарифный план=NameTarPlan", "Примечание к тарифному плану=PrimTarPlan"}));

    {
        MessageRecorder messages(mrOk);
        admin::CurrentUserIsAdmin = false;
        bool dialogShown = false;
        panel->runDialog = [&dialogShown](collection::TfrmLineConv &) { return dialogShown = true; };
        panel->btnAdd->click();
        panel->btnEdit->click();
        panel->btnDelete->click();
        admin::CurrentUserIsAdmin = true;
        EXPECT_FALSE(dialogShown);
        ASSERT_EQ(messages.shown.size(), 3);
        EXPECT_EQ(messages.shown[0].text, "\r\nВы не администратор");
        EXPECT_EQ(db().SelectInt("select count(*) from ats_num_conversion"), 1);
    }

    // The real report: the shipped template over the print's rows.
    QDir().mkpath(GetAppDir() + "shablon");
    QFile::remove(GetAppDir() + "shablon/printLines.frf");
    ASSERT_TRUE(QFile::copy(PBX_SOURCE_DIR "/shablon/printLines.frf", GetAppDir() + "shablon/printLines.frf"));
    QString texts;
    QTimer::singleShot(0, [&texts] {
        if (auto *preview = qobject_cast<reports::ReportPreview *>(QApplication::activeModalWidget())) {
            for (const reports::Page &page : preview->report().pages)
                texts += page.texts.join('|');
            preview->close();
        }
    });
    panel->btnPrint->click();
    EXPECT_TRUE(texts.contains("2223345")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("Город")) << texts.toStdString();

    // Nothing to print: the box, then the report all the same.
    db().ExecSql("delete from ats_num_conversion");
    MessageRecorder messages(mrOk);
    QString templateName, sql;
    w.runReport = [&](const QString &name, const QString &text, const reports::ReportVariables &variables,
                      const std::function<void()> &whenEmpty) {
        templateName = name;
        sql = text;
        EXPECT_TRUE(variables.contains("f_name"));
        whenEmpty();
    };
    panel->btnPrint->click();
    EXPECT_EQ(templateName, "printLines.frf");
    EXPECT_EQ(sql, LinesReportSql());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, " Печать ");
    EXPECT_EQ(messages.shown[0].text.trimmed(), "Ничего не найдено");
    EXPECT_EQ(messages.shown[0].seconds, 10);
    w.close();
}

} // namespace settings
