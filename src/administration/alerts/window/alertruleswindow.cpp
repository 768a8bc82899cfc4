#include "administration/alerts/window/alertruleswindow.h"

#include "administration/admin/core/login.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace alerts {

namespace {

const char *const kDayNames[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс", "Праздники"};

QTableWidget *listWidget(const QStringList &headers, QWidget *parent)
{
    auto *table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

void setRow(QTableWidget *table, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells[c]));
}

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The left side of a page: a list of the rows (objectName list), under it the buttons to
// make a new row, save the form and delete the chosen row (objectNames btnNew/btnSave/
// btnDelete + what), laid into row.
struct ListSide {
    QTableWidget *list;
    QPushButton *add, *save, *remove;
};

ListSide listSide(QHBoxLayout *row, QWidget *page, const QStringList &headers, const QString &list,
                  const QString &newCaption, const QString &what)
{
    auto *left = new QVBoxLayout;
    ListSide side{listWidget(headers, page), button(newCaption, QStringLiteral("btnNew") + what, page),
                  button(QStringLiteral("Сохранить"), QStringLiteral("btnSave") + what, page),
                  button(QStringLiteral("Удалить"), QStringLiteral("btnDelete") + what, page)};
    side.list->setObjectName(list);
    left->addWidget(side.list);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(side.add);
    buttons->addWidget(side.save);
    buttons->addWidget(side.remove);
    buttons->addStretch();
    left->addLayout(buttons);
    row->addLayout(left, 3);
    return side;
}

QString ruleSummary(const AlertRule &r)
{
    QStringList parts;
    if (!r.prefix.isEmpty())
        parts << r.prefix + QStringLiteral("…");
    if (!r.direction.isEmpty())
        parts << r.direction;
    if (r.timeFrom != r.timeTo)
        parts << r.timeFrom.toString(QStringLiteral("HH:mm")) + QStringLiteral("–") +
                     r.timeTo.toString(QStringLiteral("HH:mm"));
    if (r.minSec > 0)
        parts << QStringLiteral("от %1 с").arg(r.minSec);
    if (r.minCost > 0)
        parts << QStringLiteral("от %1").arg(r.minCost);
    if (r.isThreshold())
        parts << QStringLiteral("порог за %1 мин").arg(r.windowMin);
    return parts.join(QStringLiteral(", "));
}

} // namespace

TfrmAlertRules::TfrmAlertRules(Database &db, QWidget *parent) : TfrmDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmAlertRules"));
    setWindowTitle(QStringLiteral("Оповещения и бюджеты"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(body());
    m_pages->addTab(buildRulesPage(), QStringLiteral("Правила"));
    m_pages->addTab(buildBudgetsPage(), QStringLiteral("Бюджеты"));
    layout->addWidget(m_pages);
    btnCancel()->hide();
    btnOk()->setText(QStringLiteral("Закрыть"));
    setStoredProperties(StorePosition | StoreSize);
    resize(900, 560);
    reloadRules();
    reloadBudgets();
    newRule();
    newBudget();
    finishSetUp();
}

QWidget *TfrmAlertRules::buildRulesPage()
{
    auto *page = new QWidget(m_pages);
    auto *row = new QHBoxLayout(page);
    const ListSide side = listSide(
        row, page,
        {QStringLiteral("Правило"), QStringLiteral("Важность"), QStringLiteral("Вкл."), QStringLiteral("Условия")},
        QStringLiteral("grRules"), QStringLiteral("Новое"), QStringLiteral("Rule"));
    m_rules = side.list;

    auto *form = new QFormLayout;
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("edtRuleName"));
    m_enabled = new QCheckBox(QStringLiteral("Включено"), page);
    m_severity = new QComboBox(page);
    for (int s = 0; s <= int(Severity::Critical); ++s)
        m_severity->addItem(SeverityText(s), s);
    m_calls = new QComboBox(page);
    m_calls->addItems({QStringLiteral("Исходящие"), QStringLiteral("Входящие"), QStringLiteral("Все")});
    m_prefix = new QLineEdit(page);
    m_prefix->setObjectName(QStringLiteral("edtPrefix"));
    m_prefix->setPlaceholderText(QStringLiteral("810"));
    m_direction = new QLineEdit(page);
    auto *times = new QHBoxLayout;
    m_from = new QTimeEdit(page);
    m_to = new QTimeEdit(page);
    m_from->setDisplayFormat(QStringLiteral("HH:mm"));
    m_to->setDisplayFormat(QStringLiteral("HH:mm"));
    times->addWidget(m_from);
    times->addWidget(m_to);
    auto *days = new QGridLayout;
    for (int d = 0; d < 8; ++d) {
        auto *box = new QCheckBox(QString::fromUtf8(kDayNames[d]), page);
        box->setObjectName(QStringLiteral("chkDay%1").arg(d));
        m_days << box;
        days->addWidget(box, d / 4, d % 4);
    }
    m_minSec = new QSpinBox(page);
    m_minSec->setRange(0, 86400);
    m_minCost = new QDoubleSpinBox(page);
    m_minCost->setRange(0, 1e9);
    m_line = new QLineEdit(page);
    m_ext = new QSpinBox(page);
    m_ext->setRange(0, 999999999);
    m_window = new QSpinBox(page);
    m_window->setRange(0, 1440);
    m_maxCalls = new QSpinBox(page);
    m_maxCalls->setRange(0, 1000000);
    m_maxMoney = new QDoubleSpinBox(page);
    m_maxMoney->setRange(0, 1e9);
    m_perExt = new QCheckBox(QStringLiteral("С одного внутреннего"), page);
    m_recipients = new QLineEdit(page);
    m_recipients->setObjectName(QStringLiteral("edtRecipients"));
    m_recipients->setPlaceholderText(QStringLiteral("admin@example.org, ..."));
    form->addRow(QStringLiteral("Название:"), m_name);
    form->addRow(QString(), m_enabled);
    form->addRow(QStringLiteral("Важность:"), m_severity);
    form->addRow(QStringLiteral("Звонки:"), m_calls);
    form->addRow(QStringLiteral("Номер начинается с:"), m_prefix);
    form->addRow(QStringLiteral("Направление содержит:"), m_direction);
    form->addRow(QStringLiteral("Время суток с/по:"), times);
    form->addRow(QStringLiteral("Дни:"), days);
    form->addRow(QStringLiteral("Длительность от, с:"), m_minSec);
    form->addRow(QStringLiteral("Стоимость от:"), m_minCost);
    form->addRow(QStringLiteral("Линия:"), m_line);
    form->addRow(QStringLiteral("Внутренний (0 — любой):"), m_ext);
    form->addRow(QStringLiteral("Порог: окно, мин:"), m_window);
    form->addRow(QStringLiteral("Порог: больше звонков:"), m_maxCalls);
    form->addRow(QStringLiteral("Порог: больше суммы:"), m_maxMoney);
    form->addRow(QString(), m_perExt);
    form->addRow(QStringLiteral("Получатели (e-mail):"), m_recipients);
    row->addLayout(form, 2);

    connect(m_rules, &QTableWidget::itemSelectionChanged, this, &TfrmAlertRules::ruleChosen);
    connect(side.add, &QPushButton::clicked, this, &TfrmAlertRules::newRule);
    connect(side.save, &QPushButton::clicked, this, [this] { saveRule(); });
    connect(side.remove, &QPushButton::clicked, this, &TfrmAlertRules::deleteRule);
    return page;
}

QWidget *TfrmAlertRules::buildBudgetsPage()
{
    auto *page = new QWidget(m_pages);
    auto *row = new QHBoxLayout(page);
    const ListSide side = listSide(
        row, page,
        {QStringLiteral("Вид"), QStringLiteral("Кому"), QStringLiteral("Лимит в месяц"), QStringLiteral("Получатели")},
        QStringLiteral("grBudgets"), QStringLiteral("Новый"), QStringLiteral("Budget"));
    m_budgets = side.list;
    auto *form = new QFormLayout;
    m_budgetKind = new QComboBox(page);
    m_budgetKind->addItems({QStringLiteral("Сотрудник"), QStringLiteral("Департамент")});
    m_target = new QComboBox(page);
    m_target->setObjectName(QStringLiteral("cbbTarget"));
    m_limit = new QDoubleSpinBox(page);
    m_limit->setRange(0, 1e9);
    m_limit->setObjectName(QStringLiteral("edtLimit"));
    m_budgetRecipients = new QLineEdit(page);
    form->addRow(QStringLiteral("Вид:"), m_budgetKind);
    form->addRow(QStringLiteral("Кому:"), m_target);
    form->addRow(QStringLiteral("Лимит в месяц:"), m_limit);
    form->addRow(QStringLiteral("Получатели (e-mail):"), m_budgetRecipients);
    form->addRow(QString(), new QWidget(page));
    row->addLayout(form, 2);
    connect(m_budgetKind, qOverload<int>(&QComboBox::currentIndexChanged), this, &TfrmAlertRules::fillTargets);
    connect(m_budgets, &QTableWidget::itemSelectionChanged, this, &TfrmAlertRules::budgetChosen);
    connect(side.add, &QPushButton::clicked, this, &TfrmAlertRules::newBudget);
    connect(side.save, &QPushButton::clicked, this, [this] { saveBudget(); });
    connect(side.remove, &QPushButton::clicked, this, &TfrmAlertRules::deleteBudget);
    return page;
}

AlertRule TfrmAlertRules::formRule() const
{
    AlertRule r;
    r.id = m_ruleId;
    r.name = m_name->text().trimmed();
    r.enabled = m_enabled->isChecked();
    r.severity = m_severity->currentData().toInt();
    r.calls = m_calls->currentIndex();
    r.prefix = m_prefix->text().trimmed();
    r.direction = m_direction->text().trimmed();
    r.timeFrom = m_from->time();
    r.timeTo = m_to->time();
    r.days = 0;
    for (int d = 0; d < m_days.size(); ++d)
        if (m_days[d]->isChecked())
            r.days |= 1 << d;
    r.minSec = m_minSec->value();
    r.minCost = m_minCost->value();
    r.line = m_line->text().trimmed();
    r.ext = m_ext->value();
    r.windowMin = m_window->value();
    r.maxCalls = m_maxCalls->value();
    r.maxMoney = m_maxMoney->value();
    r.perExt = m_perExt->isChecked();
    r.recipients = m_recipients->text().trimmed();
    return r;
}

void TfrmAlertRules::setFormRule(const AlertRule &r)
{
    m_ruleId = r.id;
    m_name->setText(r.name);
    m_enabled->setChecked(r.enabled);
    m_severity->setCurrentIndex(qMax(0, m_severity->findData(r.severity)));
    m_calls->setCurrentIndex(r.calls);
    m_prefix->setText(r.prefix);
    m_direction->setText(r.direction);
    m_from->setTime(r.timeFrom);
    m_to->setTime(r.timeTo);
    for (int d = 0; d < m_days.size(); ++d)
        m_days[d]->setChecked((r.days & (1 << d)) != 0);
    m_minSec->setValue(r.minSec);
    m_minCost->setValue(r.minCost);
    m_line->setText(r.line);
    m_ext->setValue(r.ext);
    m_window->setValue(r.windowMin);
    m_maxCalls->setValue(r.maxCalls);
    m_maxMoney->setValue(r.maxMoney);
    m_perExt->setChecked(r.perExt);
    m_recipients->setText(r.recipients);
}

Budget TfrmAlertRules::formBudget() const
{
    Budget b;
    b.id = m_budgetId;
    b.kind = m_budgetKind->currentIndex();
    b.target = m_target->currentData().toLongLong();
    b.limit = m_limit->value();
    b.recipients = m_budgetRecipients->text().trimmed();
    return b;
}

void TfrmAlertRules::setFormBudget(const Budget &b)
{
    m_budgetId = b.id;
    m_budgetKind->setCurrentIndex(b.kind);
    fillTargets(b.kind);
    m_target->setCurrentIndex(qMax(0, m_target->findData(b.target)));
    m_limit->setValue(b.limit);
    m_budgetRecipients->setText(b.recipients);
}

bool TfrmAlertRules::change(const std::function<void()> &what)
{
    try {
        what();
        return true;
    } catch (const std::exception &e) {
        TimedMessageDlg(windowTitle(), ErrorText(e), mtWarning, mbOK, false, 0);
        return false;
    }
}

void TfrmAlertRules::reloadRules(qint64 select)
{
    change([&] { m_ruleRows = ReadRules(m_db); });
    QSignalBlocker block(m_rules);
    m_rules->setRowCount(int(m_ruleRows.size()));
    for (int i = 0; i < m_ruleRows.size(); ++i) {
        const AlertRule &r = m_ruleRows[i];
        setRow(m_rules, i,
               {r.name, SeverityText(r.severity), r.enabled ? QStringLiteral("да") : QStringLiteral("нет"),
                ruleSummary(r)});
        if (r.id == select)
            m_rules->selectRow(i);
    }
    m_rules->resizeColumnsToContents();
}

void TfrmAlertRules::reloadBudgets(qint64 select)
{
    change([&] { m_budgetRows = ReadBudgets(m_db); });
    QSignalBlocker block(m_budgets);
    m_budgets->setRowCount(int(m_budgetRows.size()));
    for (int i = 0; i < m_budgetRows.size(); ++i) {
        const Budget &b = m_budgetRows[i];
        setRow(m_budgets, i,
               {b.kind == int(BudgetKind::Employee) ? QStringLiteral("Сотрудник") : QStringLiteral("Департамент"),
                b.targetName, QString::number(b.limit, 'f', 2), b.recipients});
        if (b.id == select)
            m_budgets->selectRow(i);
    }
    m_budgets->resizeColumnsToContents();
}

void TfrmAlertRules::fillTargets(int kind)
{
    QSignalBlocker block(m_target);
    m_target->clear();
    change([&] {
        for (const BudgetTarget &t : ReadBudgetTargets(m_db, kind))
            m_target->addItem(t.name, t.id);
    });
}

void TfrmAlertRules::ruleChosen()
{
    const int row = m_rules->currentRow();
    if (row >= 0 && row < m_ruleRows.size())
        setFormRule(m_ruleRows[row]);
}

void TfrmAlertRules::budgetChosen()
{
    const int row = m_budgets->currentRow();
    if (row >= 0 && row < m_budgetRows.size())
        setFormBudget(m_budgetRows[row]);
}

void TfrmAlertRules::newRule()
{
    AlertRule r;
    r.name = QStringLiteral("Новое правило");
    setFormRule(r);
    m_rules->clearSelection();
}

bool TfrmAlertRules::saveRule()
{
    AlertRule r = formRule();
    if (!change([&] { SaveRule(m_db, admin::CurrentRight(), r); }))
        return false;
    m_ruleId = r.id;
    reloadRules(r.id);
    return true;
}

void TfrmAlertRules::deleteRule()
{
    if (m_ruleId == 0)
        return;
    if (TimedMessageDlg(windowTitle(), QStringLiteral("Удалить правило \"") + m_name->text() + QStringLiteral("\"?"),
                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    if (change([&] { DeleteRule(m_db, admin::CurrentRight(), m_ruleId); })) {
        reloadRules();
        newRule();
    }
}

void TfrmAlertRules::newBudget()
{
    Budget b;
    setFormBudget(b);
    m_budgets->clearSelection();
}

bool TfrmAlertRules::saveBudget()
{
    Budget b = formBudget();
    if (!change([&] { SaveBudget(m_db, admin::CurrentRight(), b); }))
        return false;
    m_budgetId = b.id;
    reloadBudgets(b.id);
    return true;
}

void TfrmAlertRules::deleteBudget()
{
    if (m_budgetId == 0)
        return;
    if (TimedMessageDlg(windowTitle(), QStringLiteral("Удалить бюджет?"), mtConfirmation, mbYes | mbNo, false, 0) !=
        mrYes)
        return;
    if (change([&] { DeleteBudget(m_db, admin::CurrentRight(), m_budgetId); })) {
        reloadBudgets();
        newBudget();
    }
}

} // namespace alerts
