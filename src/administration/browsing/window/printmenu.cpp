// The "Печать" menu of the main window: the reports of the period, the year, the list
// and, under "Графическая статистика", the chart reports. Queries and variables come from
// the report-queries module; this file only asks (period, year, organisation) and runs.
#include "administration/browsing/core/reportqueries.h"
#include "administration/browsing/core/reportsetup.h"
#include "administration/browsing/window/calendar.h"
#include "administration/browsing/window/chartwindow.h"
#include "administration/browsing/window/mainwindow.h"
#include "administration/browsing/window/peoplechartwindow.h"
#include "administration/browsing/window/printpeople.h"
#include "administration/browsing/window/selectedsotr.h"
#include "administration/reports/window/reportrunner.h"
#include "administration/reports/window/selectdialog.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/textutils.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>

namespace browsing {

namespace {

// The menu items of the reports: the report's name and the item's object name.
struct MenuItem {
    const char *report;
    const char *objectName;
};

const MenuItem kDetailed[] = {{"printGroupDeps", "N_printDeps"},
                              {"printGroupDiv", "N_printDiv"},
                              {"printGroupSotr", "N_printSotr"},
                              {"printLinesOne", "N_Print_Lines"}};
const MenuItem kGrouped[] = {{"printDep_sum", "N_printDeps_group"},
                             {"printDiv_sum", "N_printDiv_group"},
                             {"printSotr_sum", "N_printSotr_group"},
                             {"printDoljn_sum", "N_printDoljn_group"}};
const MenuItem kOthers[] = {{"printSotrReg", "N_rings_pe_reg"},
                            {"printYearRegion", "N_year_month"},
                            {"printMobile", "N_mobile"},
                            {"rooms", "N_ring_rooms"}};
const MenuItem kCharts[] = {{"deps_kol_gr", "N_ringDeps_g"},
                            {"Div_kol_gr", "N_ringDiv_g"},
                            {"people_kol_gr", "N_ringPe_g"},
                            {"ringRegion_kol", "N_ringStran_g"},
                            {"zagrLines_g", "N_zagrLines_g"}};

void showEmpty(const EmptyReportMessage &m)
{
    TimedMessageDlg(m.caption, m.text, mtInformation, mbOK, false, m.timeoutSeconds);
}

} // namespace

void TfrmMain::buildPrintMenu(QMenu *print)
{
    const auto item = [this](QMenu *menu, const MenuItem &m) {
        const ReportDescriptor *report = FindReport(QString::fromLatin1(m.report));
        return addAction(
            menu, QString::fromLatin1(m.objectName), report ? report->caption : QString(), {},
            [this, report] {
                if (report && report->name == QLatin1String("people_kol_gr"))
                    openPeopleChart(*report);
                else
                    runMenuReport(*report);
            },
            !report);
    };
    for (const MenuItem &m : kDetailed)
        item(print, m);
    QMenu *grouped = print->addMenu(QStringLiteral("Сгруппированные отчеты"));
    for (const MenuItem &m : kGrouped)
        item(grouped, m);
    print->addSeparator();
    for (const MenuItem &m : kOthers)
        item(print, m);
    print->addSeparator();
    item(print, {"mainGrid", "N22"});
    item(print, {"printSotr_mask", "N28"});
    print->addSeparator();
    QMenu *charts = print->addMenu(QStringLiteral("Графическая статистика"));
    for (const MenuItem &m : kCharts)
        item(charts, m);
    addAction(charts, QStringLiteral("N_ringYear_g"), QStringLiteral("За год по месяцам (диаграмма)"), {}, [this] {
        const QString key = orgKey();
        TfrmChartGroup chart(m_db, key, OrganisationName(m_db, key), this);
        if (chart.load())
            chart.exec();
    });
}

void TfrmMain::openPeopleChart(const ReportDescriptor &report)
{
    QDate first, last;
    MonthBounds(QDate::currentDate(), first, last);
    QDateTime start(first, QTime(0, 0)), end(last, QTime(0, 0));
    if (!askPeriod || !askPeriod(start, end))
        return;
    ReportRequest request;
    request.start = start.date();
    request.end = end.date();
    request.orgKey = orgKey();
    const QList<PeopleChartRow> rows = ReadPeopleChart(m_db, request.start, request.end, request.orgKey);
    if (rows.isEmpty()) {
        showEmpty(EmptyReportText(report, request));
        return;
    }
    const QString orgName =
        request.orgKey == QLatin1String(AllOrgKey) ? QString() : OrganisationName(m_db, request.orgKey);
    TfrmChartPeople chart(QStringLiteral("с ") + request.start.toString(QStringLiteral("dd.MM.yyyy")) +
                              QStringLiteral(" по ") + request.end.toString(QStringLiteral("dd.MM.yyyy")),
                          orgName, this);
    chart.setRows(rows);
    chart.printTable = [this, &report, request] { runReport(report, request); };
    if (showPeopleChart)
        showPeopleChart(chart);
    else
        chart.exec();
}

void TfrmMain::runMenuReport(const ReportDescriptor &report)
{
    ReportRequest request;
    switch (report.input) {
    case ReportInput::Period:
        if (report.name == QLatin1String("rooms")) {
            if (!askRoomsPeriod(request))
                return;
        } else {
            QDate first, last;
            MonthBounds(QDate::currentDate(), first, last);
            QDateTime start(first, QTime(0, 0)), end(last, QTime(0, 0));
            if (!askPeriod || !askPeriod(start, end))
                return;
            request.start = start.date();
            request.end = end.date();
            request.orgKey = orgKey();
        }
        break;
    case ReportInput::Year: {
        request.orgKey = orgKey();
        const QList<int> years = askReportYears(request.orgKey);
        for (int year : years) {
            request.year = year;
            runReport(report, request);
        }
        return;
    }
    case ReportInput::CurrentList:
        // A search's result is titled with the search's own period and criteria.
        request.start = m_searchTitle ? m_searchTitle->start : periodStart.date();
        request.end = m_searchTitle ? m_searchTitle->end : periodEnd.date();
        request.criteria = m_searchTitle ? m_searchTitle->criteria : QString();
        request.orgKey = orgKey();
        break;
    case ReportInput::Dialog:
        openReportDialog(report);
        return;
    }
    runReport(report, request);
}

void TfrmMain::runReport(const ReportDescriptor &report, const ReportRequest &request)
{
    QString orgName;
    if (report.name != QLatin1String("printMobile"))
        orgName = OrganisationName(m_db, request.orgKey);

    reports::ReportVariables variables;
    SetReportVariables(m_db, variables, report, request, orgName);
    const auto empty = [&report, &request] { showEmpty(EmptyReportText(report, request)); };
    if (report.input == ReportInput::Year) {
        RunReportStatements(m_db, YearReportStatements(request.year, request.orgKey),
                            [&](const QString &select) { printReport(report.templateFile, select, variables, empty); });
        return;
    }
    const QString sql =
        report.input == ReportInput::CurrentList ? qrMain->sql() : PeriodReportQuery(report.name, request);
    printReport(report.templateFile, sql, variables, empty);
}

void TfrmMain::openReportDialog(const ReportDescriptor &report)
{
    const PrintHook print = [this](const QString &templateName, const QString &sql,
                                   const reports::ReportVariables &variables) {
        printReport(templateName, sql, variables);
    };
    if (report.name == QLatin1String("printSotr_mask")) {
        // one window, beside the list, following the current call
        if (!m_selectedSotr) {
            m_selectedSotr = new TfrmSelectedSotr(m_db, print, this);
            m_selectedSotr->setAttribute(Qt::WA_DeleteOnClose);
            followers.employeeCaption = [this](const QString &) { updateSelectedSotr(); };
        }
        updateSelectedSotr();
        m_selectedSotr->show();
        m_selectedSotr->raise();
        return;
    }
    const QString key = orgKey();
    const QString name = OrganisationName(m_db, key);
    if (report.name == QLatin1String("printLinesOne")) {
        TfrmPrintLines dialog(m_db, key, name, print, this);
        dialog.exec();
    } else {
        TfrmPrintPeople dialog(m_db, key, name, print, this);
        dialog.exec();
    }
}

void TfrmMain::updateSelectedSotr()
{
    if (!m_selectedSotr)
        return;
    const QModelIndex current = grMain->currentIndex();
    if (!qrMain->isOpen() || qrMain->rowCount() == 0 || !current.isValid()) {
        m_selectedSotr->clearCurrentCall();
        return;
    }
    const int row = grMain->toData(current).row();
    m_selectedSotr->setCurrentCall(qrMain->value(row, QStringLiteral("pe_name")).toString(),
                                   qrMain->value(row, QStringLiteral("owner_ext")).toLongLong(),
                                   qrMain->value(row, QStringLiteral("org_name")).toString());
}

bool TfrmMain::askRoomsPeriod(ReportRequest &request)
{
    QStringList names;
    for (int i = 0; i < cbbOrg->count(); ++i)
        names << cbbOrg->itemText(i);
    TfrmCalendar dialog(names, orgKeys, this);
    dialog.setWindowTitle(QStringLiteral("По размещению"));
    dialog.lblInfo->setText(QStringLiteral("Выберите даты поиска:"));
    dialog.btnOk()->setText(QStringLiteral("Печать"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.start = dialog.dp1->date();
    request.end = dialog.dp2->date();
    request.orgKey = dialog.orgKey();
    return true;
}

QList<int> TfrmMain::askReportYears(const QString &orgKey)
{
    QList<int> years;
    QSqlQuery q = m_db.newQuery();
    m_db.OpenSql(q, YearListQuery(orgKey), true);
    while (q.next())
        years << q.value(0).toInt();
    if (years.isEmpty()) {
        ShowPlainMessage(this, QStringLiteral("Ничего не найдено"));
        return {};
    }
    reports::TfrmSelect dialog(this);
    for (int year : years)
        dialog.addItem(YearText(year), year);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.checkedValues();
}

} // namespace browsing
