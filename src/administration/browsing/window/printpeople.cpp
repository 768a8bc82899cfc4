#include "administration/browsing/window/printpeople.h"

#include "administration/browsing/core/calllist.h"
#include "administration/browsing/core/periods.h"
#include "administration/browsing/core/reportsetup.h"
#include "administration/browsing/window/perioddialog.h"
#include "administration/reports/core/reportvariables.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/window/timedmessage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace browsing {

namespace {

const QString kAllSotr = QStringLiteral("chbAllSotr");
const QString kAllLines = QStringLiteral("chbAllLines");
const QString kAllNumbers = QStringLiteral("chbAllNumbers");
const QString kPrefix = QStringLiteral("edPrefix");
const QString kDirection = QStringLiteral("rgDirection");

// A check box "all" that switches its control off while checked.
QCheckBox *allBox(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    QObject::connect(box, &QCheckBox::toggled, control, [control](bool on) { control->setEnabled(!on); });
    return box;
}

} // namespace

TfrmPrintPeople::TfrmPrintPeople(Database &db, const QString &orgKey, const QString &orgName, PrintHook print,
                                 QWidget *parent)
    : TfrmPrintPeople(Mode::People, db, orgKey, orgName, std::move(print), parent)
{
}

TfrmPrintLines::TfrmPrintLines(Database &db, const QString &orgKey, const QString &orgName, PrintHook print,
                               QWidget *parent)
    : TfrmPrintPeople(Mode::Lines, db, orgKey, orgName, std::move(print), parent)
{
}

TfrmPrintPeople::TfrmPrintPeople(Mode mode, Database &db, const QString &orgKey, const QString &orgName,
                                 PrintHook print, QWidget *parent)
    : TfrmDialog(parent), m_mode(mode), m_db(db), m_orgKey(orgKey.isEmpty() ? QString::fromLatin1(AllOrgKey) : orgKey),
      m_orgName(orgName), m_print(std::move(print))
{
    const bool people = mode == Mode::People;
    setObjectName(people ? QStringLiteral("frmPrintPeople") : QStringLiteral("frmPrintLines"));
    setLayoutSection(people ? QStringLiteral("TfrmPrintPeople") : QStringLiteral("TfrmPrintLines"));
    setWindowTitle(people ? QStringLiteral("Сотрудники") : QStringLiteral("Линии"));
    setModal(true);

    auto *layout = new QVBoxLayout(body());
    const QDate today = QDate::currentDate();
    dp1 = new QDateEdit(FirstOfMonth(today), body());
    dp2 = new QDateEdit(today, body());
    for (QDateEdit *d : {dp1, dp2})
        d->setCalendarPopup(true);
    btnQuick = new QPushButton(QStringLiteral("Быстрый выбор"), body());
    auto *dates = new QHBoxLayout;
    dates->addWidget(dp1);
    dates->addWidget(dp2);
    dates->addWidget(btnQuick);
    layout->addLayout(dates);
    connect(btnQuick, &QPushButton::clicked, this, &TfrmPrintPeople::quickPeriod);

    if (people) {
        cbbSotr = new QComboBox(body());
        cbbSotr->setObjectName(QStringLiteral("cbbSotr"));
        cbbSotr->setMinimumWidth(260);
        chbAllSotr = allBox(QStringLiteral("Все сотрудники"), cbbSotr, body());
        auto *row = new QHBoxLayout;
        row->addWidget(cbbSotr, 1);
        row->addWidget(chbAllSotr);
        layout->addLayout(row);
    }

    chbLb = new QListWidget(body());
    chbLb->setObjectName(QStringLiteral("chbLb"));
    chbAllLines = allBox(QStringLiteral("Все линии"), chbLb, body());
    layout->addWidget(new QLabel(QStringLiteral("Внешние линии:"), body()));
    layout->addWidget(chbLb);
    layout->addWidget(chbAllLines);
    connect(chbLb, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem *item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    edPrefix = new QLineEdit(QStringLiteral("8"), body());
    edPrefix->setObjectName(QStringLiteral("edPrefix"));
    chbAllNumbers = allBox(QStringLiteral("Все номера"), edPrefix, body());
    auto *numbers = new QFormLayout;
    auto *prefixRow = new QHBoxLayout;
    prefixRow->addWidget(edPrefix, 1);
    prefixRow->addWidget(chbAllNumbers);
    numbers->addRow(QStringLiteral("Номера начинающиеся с..."), prefixRow);
    layout->addLayout(numbers);

    rgDirection = new QButtonGroup(this);
    auto *directions = new QHBoxLayout;
    const char *names[] = {"Исходящие", "Входящие", "Все"};
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(QString::fromUtf8(names[i]), body());
        rgDirection->addButton(r, i);
        directions->addWidget(r);
    }
    rgDirection->button(2)->setChecked(true);
    layout->addLayout(directions);

    btnPrint = new QPushButton(QStringLiteral("Печать"), this);
    buttonBar()->insertWidget(0, btnPrint);
    btnOk()->hide();
    btnCancel()->setText(QStringLiteral("Закрыть"));
    connect(btnPrint, &QPushButton::clicked, this, &TfrmPrintPeople::printClicked);

    // Every "all" box starts checked, so its control starts switched off.
    for (QCheckBox *box : {chbAllSotr, chbAllLines, chbAllNumbers})
        if (box)
            box->setChecked(true);
    fillLists();
    finishSetUp();
    loadControls();
    if (chbLb->count() == 0) {
        chbAllLines->setChecked(true);
        chbAllLines->setEnabled(false);
    }
}

TfrmPrintPeople::~TfrmPrintPeople()
{
    controlsOnClose();
}

void TfrmPrintPeople::fillLists()
{
    try {
        QSqlQuery q = m_db.newQuery();
        if (cbbSotr) {
            m_db.OpenSql(q, PrintPeopleListQuery(m_orgKey), true);
            while (q.next()) {
                cbbSotr->addItem(q.value(0).toString());
                m_people << q.value(1).toLongLong();
            }
        }
        m_db.OpenSql(q, PrintLinesListQuery(), true);
        while (q.next()) {
            auto *item = new QListWidgetItem(q.value(1).toString(), chbLb);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (const std::exception &e) {
        m_db.log().tryDated(QStringLiteral(", ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 0);
    }
}

void TfrmPrintPeople::quickPeriod()
{
    QDateTime start(FirstOfMonth(QDate::currentDate()), QTime());
    QDateTime end(QDate::currentDate(), QTime());
    if (!AskPeriod(start, end, QString(), this))
        return;
    dp1->setDate(start.date());
    dp2->setDate(end.date());
}

PrintDialogFilter TfrmPrintPeople::filter() const
{
    PrintDialogFilter f;
    f.start = dp1->date();
    f.end = dp2->date();
    if (cbbSotr && !chbAllSotr->isChecked()) {
        const int index = cbbSotr->currentIndex();
        if (index < 0 || index >= m_people.size())
            throw AppError(QStringLiteral("Не выбран сотрудник"), ErrorKind::Conversion);
        f.employee = m_people[index];
    }
    f.allLines = chbAllLines->isChecked();
    for (int i = 0; i < chbLb->count(); ++i)
        if (chbLb->item(i)->checkState() == Qt::Checked)
            f.lines << chbLb->item(i)->text();
    f.allNumbers = chbAllNumbers->isChecked();
    f.prefix = edPrefix->text();
    f.direction = rgDirection->checkedId() == 0   ? CallDirection::Outgoing
                  : rgDirection->checkedId() == 1 ? CallDirection::Incoming
                                                  : CallDirection::All;
    f.orgKey = m_orgKey;
    return f;
}

void TfrmPrintPeople::print()
{
    const bool people = m_mode == Mode::People;
    const ReportDescriptor *report =
        FindReport(people ? QStringLiteral("printGroupSotr") : QStringLiteral("printLinesOne"));
    if (!report)
        throw AppError(QStringLiteral("Отчет не найден"), ErrorKind::Conversion);
    const PrintDialogFilter f = filter();
    ReportRequest request;
    request.start = f.start;
    request.end = f.end;
    request.orgKey = m_orgKey;
    const QString orgName = m_orgKey == QLatin1String(AllOrgKey) ? QString() : m_orgName;
    reports::ReportVariables variables;
    SetReportVariables(m_db, variables, *report, request, orgName);
    const QString sql = people ? EmployeePrintQuery(f) : LinePrintQuery(f);

    QSqlQuery q = m_db.newQuery();
    m_db.OpenSql(q, sql, true);
    const bool empty = !q.next();
    q.finish();
    if (empty) {
        const EmptyReportMessage m = EmptyReportText(*report, request);
        TimedMessageDlg(m.caption, m.text, mtInformation, mbOK, false, m.timeoutSeconds);
    }
    if (m_print)
        m_print(report->templateFile, sql, variables);
}

void RunPrintButton(Database &db, const std::function<void(const std::exception &)> &errorHandler,
                    const std::function<void()> &print)
{
    try {
        print();
    } catch (const std::exception &e) {
        if (errorHandler) {
            errorHandler(e);
            return;
        }
        db.log().tryDated(QStringLiteral(", ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 0);
    }
}

void TfrmPrintPeople::printClicked()
{
    RunPrintButton(m_db, errorHandler, [this] { print(); });
}

void TfrmPrintPeople::loadControls()
{
    readLayoutValues([this](const IniFile &ini, const QString &s) {
        if (chbAllSotr)
            chbAllSotr->setChecked(ini.readBool(s, kAllSotr, chbAllSotr->isChecked()));
        chbAllLines->setChecked(ini.readBool(s, kAllLines, chbAllLines->isChecked()));
        chbAllNumbers->setChecked(ini.readBool(s, kAllNumbers, chbAllNumbers->isChecked()));
        if (ini.valueExists(s, kPrefix))
            edPrefix->setText(ini.readString(s, kPrefix));
        const int direction = ini.readInteger(s, kDirection, rgDirection->checkedId());
        if (QAbstractButton *b = rgDirection->button(direction))
            b->setChecked(true);
    });
}

void TfrmPrintPeople::storeControls()
{
    const auto flag = [](const QCheckBox *b) { return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); };
    QList<QPair<QString, QString>> values;
    if (chbAllSotr)
        values << qMakePair(kAllSotr, flag(chbAllSotr));
    // A list that is empty now says nothing of the user's choice.
    if (chbAllLines->isEnabled())
        values << qMakePair(kAllLines, flag(chbAllLines));
    values << qMakePair(kAllNumbers, flag(chbAllNumbers)) << qMakePair(kPrefix, edPrefix->text())
           << qMakePair(kDirection, QString::number(rgDirection->checkedId()));
    writeLayoutValues(values);
}

} // namespace browsing
