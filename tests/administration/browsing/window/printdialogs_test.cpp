// The print dialogs of the reports menu on a real database: what "Печать" hands to
// the print hook, the "all" boxes, the remembered controls and the boxes shown.
#include "administration/browsing/window/printpeople.h"
#include "administration/browsing/window/selectedsotr.h"
#include "administration/reports/core/reportjob.h"
#include "administration/reports/core/reportlayout.h"
#include "administration/reports/core/reportpdf.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/core/reportvariables.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace browsing {

class PrintDialogs : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        for (const char *table : {"ats_phone", "ats_people", "ats_num_conversion"})
            db().ExecSql(QStringLiteral("delete from ") + QLatin1String(table));
        db().ExecSql("insert into ats_people (id_people, name, ext, org) values (11, 'Петров', 201, 1), "
                     "(12, 'Иванов', 202, 2)");
        insertLines();
        db().ExecSql("insert into ats_phone (ats_DateTime, IntNumb, LineNumb, CallNumb, SpeakTimeSec, owner_ext, org, "
                     "IncomingMark, id_mask, ring_money) values "
                     "('2009-05-02 10:00:00', 201, '2560596', '80291', 300, 11, 1, '', 1, 1.5), "
                     "('2009-05-03 10:00:00', 202, '2560597', '80441', 30, 12, 2, '', 2, 0.25), "
                     "('2009-05-04 10:00:00', 201, '2560596', '17', 900, 11, 1, 'I', 3, 2), "
                     "('2009-05-05 10:00:00', 201, '2560597', '1_7', 60, 11, 1, '', 3, 0.5)");
    }

    static void insertLines()
    {
        db().ExecSql("insert into ats_num_conversion (n_line, n_number, tarPlan) values ('2', '2560597', 1), "
                     "('1', '2560596', 1)");
    }

    void SetUp() override
    {
        DatabaseSuite::SetUp();
        freshHome();
        printed.clear();
    }

    // A program folder without remembered controls.
    void freshHome()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        apphome::set(m_folder->path());
        layoutSaveEnabled = true;
    }

    // What the hook got; the numbers of the calls are read while the query can still run.
    struct Printed {
        QString templateName;
        QString sql;
        reports::ReportVariables variables;
        QStringList numbers;
    };

    PrintHook hook()
    {
        return [this](const QString &templateName, const QString &sql, const reports::ReportVariables &variables) {
            if (!pdfFolder.isEmpty())
                writePdf(templateName, sql, variables);
            Printed p{templateName, sql, variables, {}};
            QSqlQuery q = db().newQuery();
            db().OpenSql(q, sql, true);
            const bool summary = templateName == QLatin1String("printSotr_mask.frf");
            while (q.next())
                p.numbers << q.value(summary ? "mask" : "CallNumb").toString();
            p.numbers.sort();
            printed << p;
        };
    }

    template <class Dialog> std::unique_ptr<Dialog> open(const QString &org = "all", const QString &orgName = {})
    {
        auto w = std::make_unique<Dialog>(db(), org, orgName, hook());
        w->dp1->setDate(QDate(2009, 5, 1));
        w->dp2->setDate(QDate(2009, 5, 31));
        return w;
    }

    static void checkLine(QListWidget *list, const QString &text)
    {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        items.first()->setCheckState(Qt::Checked);
    }

    // The report as the shipped template lays it out, written to pdfFolder and read back
    // by pdftotext with its runs of spaces collapsed (pdfTexts, by template).
    void writePdf(const QString &templateName, const QString &sql, const reports::ReportVariables &variables)
    {
        const reports::Template report =
            reports::LoadTemplate(QStringLiteral(PBX_SOURCE_DIR "/shablon/") + templateName);
        const std::unique_ptr<reports::RowSource> rows = reports::OpenReportRows(db(), sql);
        const QString path = pdfFolder + QLatin1Char('/') + templateName + QStringLiteral(".pdf");
        reports::WritePdf(reports::LayOutReport(report, *rows, variables, LogFile()), path);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        text.waitForFinished(60000);
        pdfTexts[templateName] = QString::fromUtf8(text.readAllStandardOutput())
                                     .replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    }

    QList<Printed> printed;
    QString pdfFolder;
    QMap<QString, QString> pdfTexts;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

TEST_F(PrintDialogs, EmployeeDialogPrintsTheCallsItsControlsChoose)
{
    struct Case {
        const char *name;
        std::function<void(TfrmPrintPeople &)> set;
        QString org;
        QStringList numbers;
    };
    const QList<Case> cases = {
        {"all", [](TfrmPrintPeople &) {}, "all", {"17", "1_7", "80291", "80441"}},
        {"employee",
         [](TfrmPrintPeople &w) {
             w.chbAllSotr->setChecked(false);
             w.cbbSotr->setCurrentIndex(w.cbbSotr->findText("Петров"));
         },
         "all",
         {"17", "1_7", "80291"}},
        {"line",
         [](TfrmPrintPeople &w) {
             w.chbAllLines->setChecked(false);
             checkLine(w.chbLb, "2560597");
         },
         "all",
         {"1_7", "80441"}},
        // No line checked: the lines do not limit the report.
        {"no line checked",
         [](TfrmPrintPeople &w) { w.chbAllLines->setChecked(false); },
         "all",
         {"17", "1_7", "80291", "80441"}},
        // "_" of a prefix stands for any one character and "%" for any run, as in the searches.
        {"prefix",
         [](TfrmPrintPeople &w) {
             w.chbAllNumbers->setChecked(false);
             w.edPrefix->setText(" 1_ ");
         },
         "all",
         {"17", "1_7"}},
        {"prefix with %",
         [](TfrmPrintPeople &w) {
             w.chbAllNumbers->setChecked(false);
             w.edPrefix->setText("8%1");
         },
         "all",
         {"80291", "80441"}},
        {"outgoing",
         [](TfrmPrintPeople &w) { w.rgDirection->button(0)->setChecked(true); },
         "all",
         {"1_7", "80291", "80441"}},
        {"incoming", [](TfrmPrintPeople &w) { w.rgDirection->button(1)->setChecked(true); }, "all", {"17"}},
        {"organisation", [](TfrmPrintPeople &) {}, "2", {"80441"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        printed.clear();
        freshHome();
        MessageRecorder boxes;
        auto w = open<TfrmPrintPeople>(c.org, "Вторая");
        c.set(*w);
        w->btnPrint->click();
        EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();
        ASSERT_EQ(printed.size(), 1);
        EXPECT_EQ(printed[0].templateName, "printGroupSotr.frf");
        EXPECT_EQ(printed[0].sql, EmployeePrintQuery(w->filter()));
        EXPECT_EQ(printed[0].numbers, c.numbers);
        EXPECT_EQ(printed[0].variables.value("dataS").toString(), "01.05.09");
        EXPECT_EQ(printed[0].variables.value("dataPo").toString(), "31.05.09");
        EXPECT_EQ(printed[0].variables.value("organization").toString(), c.org == "2" ? "Вторая" : "");
        w->reject();
    }
    // The employee list holds the organisation's employees only.
    auto second = open<TfrmPrintPeople>("2", "Вторая");
    ASSERT_EQ(second->cbbSotr->count(), 1);
    EXPECT_EQ(second->cbbSotr->itemText(0), "Иванов");
}

TEST_F(PrintDialogs, LineDialogHasNoEmployeesAndOrdersByLine)
{
    MessageRecorder boxes;
    auto w = open<TfrmPrintLines>();
    EXPECT_EQ(w->windowTitle(), "Линии");
    EXPECT_EQ(w->cbbSotr, nullptr);
    EXPECT_EQ(w->chbLb->item(0)->text(), "2560596");
    w->chbAllLines->setChecked(false);
    checkLine(w->chbLb, "2560596");
    w->btnPrint->click();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].templateName, "printLinesOne.frf");
    EXPECT_EQ(printed[0].sql, LinePrintQuery(w->filter()));
    EXPECT_TRUE(printed[0].sql.endsWith(" order by ph.lineNumb, ph.ats_DateTime"));
    EXPECT_EQ(printed[0].numbers, QStringList({"17", "80291"}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A line chosen by its external number also finds the calls that keep the PBX's own line
// (imported without line conversion), "02" as line 2 too.
TEST_F(PrintDialogs, ExternalLinesMatchThroughTheLineTable)
{
    db().ExecSql("insert into ats_phone (ats_DateTime, IntNumb, LineNumb, CallNumb, SpeakTimeSec, owner_ext, org, "
                 "IncomingMark, id_mask, ring_money) values "
                 "('2009-05-06 10:00:00', 201, '2', '555', 60, 11, 1, '', 1, 1), "
                 "('2009-05-07 10:00:00', 201, '02', '556', 60, 11, 1, '', 1, 1), "
                 "('2009-05-08 10:00:00', 201, '1', '557', 60, 11, 1, '', 1, 1)");
    MessageRecorder boxes;
    auto lines = open<TfrmPrintLines>();
    lines->chbAllLines->setChecked(false);
    checkLine(lines->chbLb, "2560597");
    lines->btnPrint->click();
    auto people = open<TfrmPrintPeople>();
    people->chbAllLines->setChecked(false);
    checkLine(people->chbLb, "2560596");
    people->btnPrint->click();
    db().ExecSql("delete from ats_phone where CallNumb in ('555', '556', '557')");
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[0].numbers, QStringList({"1_7", "555", "556", "80441"}));
    EXPECT_EQ(printed[1].numbers, QStringList({"17", "557", "80291"}));
}

TEST_F(PrintDialogs, NothingFoundShowsTheBoxAndStillPrints)
{
    MessageRecorder boxes;
    auto w = open<TfrmPrintPeople>();
    w->dp1->setDate(QDate(2010, 5, 1));
    w->dp2->setDate(QDate(2010, 5, 31));
    w->btnPrint->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, " Печать ");
    EXPECT_EQ(boxes.shown[0].text, "\r\n"
                                   "За период c \"01.05.10\" по \"31.05.10\" записей по данному запросу не найдено");
    EXPECT_EQ(boxes.shown[0].kind, mtInformation);
    EXPECT_EQ(boxes.shown[0].seconds, 0);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].numbers.isEmpty());
}

// The three dialogs' reports through their shipped templates: the totals in the PDF.
TEST_F(PrintDialogs, TheirReportsPrintTheirTotalsToPdf)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils (pdftotext) is not installed";
    QTemporaryDir out;
    pdfFolder = out.path();
    MessageRecorder boxes;
    open<TfrmPrintPeople>()->btnPrint->click();
    open<TfrmPrintLines>()->btnPrint->click();
    auto sotr = std::make_unique<TfrmSelectedSotr>(db(), hook());
    sotr->dp1->setDate(QDate(2009, 5, 1));
    sotr->dp2->setDate(QDate(2009, 5, 31));
    sotr->setCurrentCall("Петров", 11, "Первая");
    sotr->edits[0]->setText("8029");
    sotr->edits[1]->setText("1");
    sotr->btnPrint->click();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();

    const struct {
        const char *report;
        QStringList expected;
    } cases[] = {
        {"printGroupSotr.frf",
         {"Звонки по сотрудникам (абонентам) за период с 01.05.09 по 31.05.09",
          "Итого по сотруднику Петров: звонков 3 00:21:00 4.00", "Всего: звонков 4 00:21:30 4.25"}},
        {"printLinesOne.frf",
         {"Итого по линии 2560596: звонков 2 00:20:00 3.50", "Итого по линии 2560597: звонков 2 00:01:30 0.75",
          "Всего: звонков 4 00:21:30 4.25"}},
        // the employee's outgoing calls of the two prefixes
        {"printSotr_mask.frf",
         {"Номера, начинающиеся с: 8029,1", "Организация: Первая", "Сотрудник: Петров", "Всего 2 00:06:00 2.00"}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(pdfTexts.contains(c.report)) << c.report;
        for (const QString &expected : c.expected)
            EXPECT_TRUE(pdfTexts[c.report].contains(expected)) << c.report << ": " << expected.toStdString() << "\n"
                                                               << pdfTexts[c.report].toStdString();
    }
}

TEST_F(PrintDialogs, AllBoxesSwitchTheirControlsOff)
{
    auto w = open<TfrmPrintPeople>();
    const std::pair<QCheckBox *, QWidget *> pairs[] = {
        {w->chbAllSotr, w->cbbSotr}, {w->chbAllLines, w->chbLb}, {w->chbAllNumbers, w->edPrefix}};
    for (const auto &[box, control] : pairs) {
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(control->isEnabled());
        box->setChecked(false);
        EXPECT_TRUE(control->isEnabled());
        box->setChecked(true);
        EXPECT_FALSE(control->isEnabled());
    }
    EXPECT_EQ(w->edPrefix->text(), "8");
    EXPECT_TRUE(w->rgDirection->button(2)->isChecked());

    // A double click toggles a line.
    w->chbAllLines->setChecked(false);
    QListWidgetItem *item = w->chbLb->item(1);
    emit w->chbLb->itemDoubleClicked(item);
    EXPECT_EQ(item->checkState(), Qt::Checked);
    emit w->chbLb->itemDoubleClicked(item);
    EXPECT_EQ(item->checkState(), Qt::Unchecked);
}

TEST_F(PrintDialogs, NoLinesLeaveAllLinesCheckedAndFixed)
{
    db().ExecSql("delete from ats_num_conversion");
    {
        auto w = open<TfrmPrintLines>();
        w->chbAllLines->setChecked(false);
        w->reject();
    }
    auto w = open<TfrmPrintLines>();
    insertLines();
    EXPECT_EQ(w->chbLb->count(), 0);
    EXPECT_TRUE(w->chbAllLines->isChecked());
    EXPECT_FALSE(w->chbAllLines->isEnabled());
}

TEST_F(PrintDialogs, PrintDialogsRememberTheirControls)
{
    {
        auto w = open<TfrmPrintPeople>();
        w->chbAllSotr->setChecked(false);
        w->chbAllLines->setChecked(false);
        w->chbAllNumbers->setChecked(false);
        w->edPrefix->setText("810");
        w->rgDirection->button(1)->setChecked(true);
        w->reject();
    }
    auto w = open<TfrmPrintPeople>();
    EXPECT_FALSE(w->chbAllSotr->isChecked());
    EXPECT_FALSE(w->chbAllLines->isChecked());
    EXPECT_FALSE(w->chbAllNumbers->isChecked());
    EXPECT_TRUE(w->edPrefix->isEnabled());
    EXPECT_EQ(w->edPrefix->text(), "810");
    EXPECT_TRUE(w->rgDirection->button(1)->isChecked());
    // The line dialog keeps its own.
    auto lines = open<TfrmPrintLines>();
    EXPECT_TRUE(lines->chbAllNumbers->isChecked());
    EXPECT_EQ(lines->edPrefix->text(), "8");
}

class SelectedSotr : public PrintDialogs {
protected:
    std::unique_ptr<TfrmSelectedSotr> openSotr()
    {
        auto w = std::make_unique<TfrmSelectedSotr>(db(), hook());
        w->dp1->setDate(QDate(2009, 5, 1));
        w->dp2->setDate(QDate(2009, 5, 31));
        return w;
    }

    static bool tmpSotrExists()
    {
        try {
            db().SelectInt("select count(*) from tmp_sotr");
            return true;
        } catch (const AppError &) {
            return false;
        }
    }
};

TEST_F(SelectedSotr, PrintsTheEmployeesCallsByPrefixAndDropsTheTable)
{
    MessageRecorder boxes;
    auto w = openSotr();
    EXPECT_EQ(w->windowTitle(), "Сотрудник: ");
    w->setCurrentCall("Петров", 11, "Первая");
    EXPECT_EQ(w->windowTitle(), "Сотрудник: Петров");
    w->edits[0]->setText(" 8029 ");
    w->edits[3]->setText("1");
    w->btnPrint->click();
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].templateName, "printSotr_mask.frf");
    // The incoming call 17 is left out; one row per dialling code.
    EXPECT_EQ(printed[0].numbers.size(), 2);
    const reports::ReportVariables &v = printed[0].variables;
    EXPECT_EQ(v.value("numbers").toString(), "8029,1");
    EXPECT_EQ(v.value("organization").toString(), "Первая");
    EXPECT_EQ(v.value("dataS").toString(), "01.05.2009");
    EXPECT_EQ(v.value("summa").toInt(), 0);
    EXPECT_FALSE(tmpSotrExists());

    // Without the period the dates are empty; outside it nothing is found.
    printed.clear();
    w->chbPeriod->setChecked(false);
    w->dp1->setDate(QDate(2010, 1, 1));
    w->dp2->setDate(QDate(2010, 1, 31));
    w->btnPrint->click();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed[0].numbers.size(), 2);
    EXPECT_EQ(printed[0].variables.value("dataS").toString(), "");
    printed.clear();
    w->chbPeriod->setChecked(true);
    w->btnPrint->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, " Печать ");
    EXPECT_EQ(boxes.shown[0].text, "\r\n"
                                   " Ничего не найдено ");
    EXPECT_EQ(boxes.shown[0].seconds, 10);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].numbers.isEmpty());
    EXPECT_FALSE(tmpSotrExists());
}

TEST_F(SelectedSotr, MissingCallOrPrefixShowsItsBox)
{
    MessageRecorder boxes;
    auto w = openSotr();
    w->edits[0]->setText("8");
    w->btnPrint->click();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, "Проверка");
    EXPECT_EQ(boxes.shown[0].text, "\r\n"
                                   "Не выбран сотрудник. (Пусто)");
    EXPECT_EQ(boxes.shown[0].kind, mtInformation);

    w->setCurrentCall("Петров", 11, "");
    for (QLineEdit *e : w->edits)
        e->setText("  ");
    w->show();
    w->edits[4]->setFocus();
    w->btnPrint->click();
    EXPECT_EQ(w->focusWidget(), w->edits[0]);
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1].caption, "Поиск по сотруднику");
    EXPECT_EQ(boxes.shown[1].text, "\r\n"
                                   "Укажите хотя бы один номер или его часть");
    EXPECT_EQ(boxes.shown[1].kind, mtError);
    EXPECT_EQ(boxes.shown[1].seconds, 10);
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(SelectedSotr, AnErrorIsNumberedAndTheTableDropped)
{
    MessageRecorder boxes;
    auto w = std::make_unique<TfrmSelectedSotr>(
        db(),
        [](const QString &, const QString &, const reports::ReportVariables &) { throw AppError("шаблон не найден"); });
    QString handled;
    w->errorHandler = [&](const std::exception &e) { handled = ErrorText(e); };
    w->setCurrentCall("Петров", 11, "");
    w->edits[0]->setText("8");
    w->btnPrint->click();
    EXPECT_EQ(handled, "Ошибка № 379 шаблон не найден");
    EXPECT_FALSE(tmpSotrExists());
}

TEST_F(SelectedSotr, RemembersPrefixesAndThePeriodBox)
{
    {
        auto w = openSotr();
        EXPECT_TRUE(w->chbPeriod->isChecked());
        w->edits[0]->setText("810");
        w->edits[6]->setText("8044");
        w->chbPeriod->setChecked(false);
        w->reject();
    }
    auto w = openSotr();
    EXPECT_EQ(w->edits[0]->text(), "810");
    EXPECT_EQ(w->edits[1]->text(), "");
    EXPECT_EQ(w->edits[6]->text(), "8044");
    EXPECT_FALSE(w->chbPeriod->isChecked());
}

} // namespace browsing
