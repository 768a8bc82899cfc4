#include "administration/browsing/window/selectedsotr.h"

#include "administration/browsing/core/periods.h"
#include "administration/browsing/core/reportsetup.h"
#include "administration/browsing/window/perioddialog.h"
#include "administration/browsing/window/printpeople.h"
#include "administration/reports/core/reportvariables.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace browsing {

namespace {

const QString kPrefix = QStringLiteral("edPrefix%1");
const QString kPeriod = QStringLiteral("chbPeriod");

} // namespace

TfrmSelectedSotr::TfrmSelectedSotr(Database &db, PrintHook print, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_print(std::move(print))
{
    setObjectName(QStringLiteral("frmSelectedSotr"));
    setLayoutSection(QStringLiteral("TfrmSelectedSotr"));
    setModal(false);
    setWindowTitle(QStringLiteral("Сотрудник: "));

    auto *layout = new QVBoxLayout(body());
    auto *grid = new QGridLayout;
    for (int i = 0; i < PrefixCount; ++i) {
        auto *edit = new QLineEdit(body());
        edit->setObjectName(QStringLiteral("edPrefix%1").arg(i + 1));
        edit->setMaxLength(20);
        edits << edit;
        grid->addWidget(edit, i / 4, i % 4);
    }
    layout->addLayout(grid);
    lblInfo = new QLabel(QStringLiteral("Укажите начальные цифры набранных номеров, по одному в поле. Например: 810 - "
                                        "международные, 2 - городские, 8029 или 8044 - мобильные операторы. Звонки "
                                        "сотрудника на такие номера будут сгруппированы по кодам."),
                         body());
    lblInfo->setWordWrap(true);
    layout->addWidget(lblInfo);

    const QDate today = QDate::currentDate();
    chbPeriod = new QCheckBox(QStringLiteral("За период дат"), body());
    chbPeriod->setChecked(true);
    dp1 = new QDateEdit(FirstOfMonth(today), body());
    dp2 = new QDateEdit(today, body());
    for (QDateEdit *d : {dp1, dp2})
        d->setCalendarPopup(true);
    btnQuick = new QPushButton(QStringLiteral("Быстрый выбор"), body());
    auto *dates = new QHBoxLayout;
    dates->addWidget(chbPeriod);
    dates->addWidget(dp1);
    dates->addWidget(dp2);
    dates->addWidget(btnQuick);
    layout->addLayout(dates);
    connect(btnQuick, &QPushButton::clicked, this, &TfrmSelectedSotr::quickPeriod);

    btnPrint = new QPushButton(QStringLiteral("Печать"), this);
    buttonBar()->insertWidget(0, btnPrint);
    btnOk()->hide();
    btnCancel()->setText(QStringLiteral("Закрыть"));
    connect(btnPrint, &QPushButton::clicked, this, &TfrmSelectedSotr::printClicked);

    finishSetUp();
    loadControls();
}

TfrmSelectedSotr::~TfrmSelectedSotr()
{
    controlsOnClose();
}

void TfrmSelectedSotr::setCurrentCall(const QString &peName, qint64 ownerExt, const QString &orgName)
{
    m_hasCall = true;
    m_ownerExt = ownerExt;
    m_orgName = orgName;
    setWindowTitle(QStringLiteral("Сотрудник: ") + peName);
}

void TfrmSelectedSotr::clearCurrentCall()
{
    m_hasCall = false;
    m_ownerExt = 0;
    m_orgName.clear();
    setWindowTitle(QStringLiteral("Сотрудник: "));
}

void TfrmSelectedSotr::quickPeriod()
{
    QDateTime start(FirstOfMonth(QDate::currentDate()), QTime());
    QDateTime end(QDate::currentDate(), QTime());
    if (!AskPeriod(start, end, QString(), this))
        return;
    dp1->setDate(start.date());
    dp2->setDate(end.date());
}

void TfrmSelectedSotr::print()
{
    if (!m_hasCall) {
        TimedMessageDlg(QStringLiteral("Проверка"), QStringLiteral("Не выбран сотрудник. (Пусто)"), mtInformation, mbOK,
                        false, 0);
        return;
    }
    EmployeePrefixRequest request;
    request.ownerExt = m_ownerExt;
    for (const QLineEdit *edit : std::as_const(edits))
        request.prefixes << edit->text();
    const QString numbers = PrefixNumbersText(request.prefixes);
    if (numbers.isEmpty()) {
        TimedMessageDlg(QStringLiteral("Поиск по сотруднику"),
                        QStringLiteral("Укажите хотя бы один номер или его часть"), mtError, mbOK, false, 10);
        edits.first()->setFocus();
        return;
    }
    request.byPeriod = chbPeriod->isChecked();
    ReportRequest dates;
    if (request.byPeriod) {
        request.start = dates.start = dp1->date();
        request.end = dates.end = dp2->date();
    }
    try {
        const ReportDescriptor *report = FindReport(QStringLiteral("printSotr_mask"));
        if (!report)
            throw AppError(QStringLiteral("printSotr_mask"), ErrorKind::Conversion);
        reports::ReportVariables variables;
        SetReportVariables(m_db, variables, *report, dates, m_orgName, numbers);
        RunReportStatements(m_db, EmployeePrefixStatements(request), [&](const QString &select) {
            QSqlQuery q = m_db.newQuery();
            m_db.OpenSql(q, select, true);
            const bool empty = !q.next();
            q.finish();
            if (empty) {
                const EmptyReportMessage m = EmptyReportText(*report, dates);
                TimedMessageDlg(m.caption, m.text, mtInformation, mbOK, false, m.timeoutSeconds);
            }
            if (m_print)
                m_print(report->templateFile, select, variables);
        });
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Ошибка № 379 ") + ErrorText(e));
    }
}

void TfrmSelectedSotr::printClicked()
{
    RunPrintButton(m_db, errorHandler, [this] { print(); });
}

void TfrmSelectedSotr::loadControls()
{
    readLayoutValues([this](const IniFile &ini, const QString &s) {
        for (int i = 0; i < edits.size(); ++i)
            if (ini.valueExists(s, kPrefix.arg(i + 1)))
                edits[i]->setText(ini.readString(s, kPrefix.arg(i + 1)));
        chbPeriod->setChecked(ini.readBool(s, kPeriod, chbPeriod->isChecked()));
    });
}

void TfrmSelectedSotr::storeControls()
{
    QList<QPair<QString, QString>> values;
    for (int i = 0; i < edits.size(); ++i)
        values << qMakePair(kPrefix.arg(i + 1), edits[i]->text());
    values << qMakePair(kPeriod, chbPeriod->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    writeLayoutValues(values);
}

} // namespace browsing
