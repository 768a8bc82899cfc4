#include "administration/tariffs/window/tariffstab.h"

#include "administration/admin/window/loginwindow.h"
#include "administration/reports/core/reportvariables.h"
#include "administration/reports/window/reportrunner.h"
#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/window/booktabs.h"
#include "administration/tariffs/window/codedialogs.h"
#include "administration/tariffs/window/sprpicker.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/userright.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlQuery>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tariffs {

namespace {

// Bound to a scope, so the cursor is restored on an early return or an exception too. Qt stacks
// override cursors, so nested instances unwind correctly. Declare it after the dialogs and
// questions, or they appear under the hourglass.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

GridColumn column(const char *field, const char *caption, int width)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    // Prices as plain decimals, a small one too (0.00004, not 4e-05).
    if (c.fieldName.startsWith(QLatin1String("cost")))
        c.displayFormat = kPriceDisplayFormat;
    return c;
}

// A search edit that a double click empties.
class SearchEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The base handler is not called, so the usual word selection does not happen. Clearing a
    // non-empty edit emits textChanged, which reloads the list; on an empty edit nothing is
    // emitted.
    void mouseDoubleClickEvent(QMouseEvent *) override { clear(); }
};

// Decides whether an edited row needs saving. Times are compared by their first five characters,
// so "08:00:00" and "08:00" count as equal. The id, the plan, nds and nadb are not compared, so a
// difference in those alone counts as no change.
bool same(const CodeRow &a, const CodeRow &b)
{
    return a.mask == b.mask && a.direction == b.direction && a.formula == b.formula && a.kontrol == b.kontrol &&
           a.costDay == b.costDay && a.costNight == b.costNight && a.costMestDay == b.costMestDay &&
           a.costMestNight == b.costMestNight && a.t1Start.left(5) == b.t1Start.left(5) &&
           a.t1End.left(5) == b.t1End.left(5) && a.t2Start.left(5) == b.t2Start.left(5) &&
           a.t2End.left(5) == b.t2End.left(5) && a.lgotaVyh == b.lgotaVyh && a.isMobile == b.isMobile &&
           a.zoneId == b.zoneId;
}

} // namespace

// --- code list --------------------------------------------------------------------------------

CodePanel::CodePanel(Database &db, const LogFile &log, TariffsTab *tab) : ReferenceBookPanel(db, log, tab), m_tab(tab)
{
    // The list starts on a query that needs no plan; setFilter puts the plan's own SQL in its
    // place once a plan is selected.
    setList(EmptyCodeListSql(), QStringLiteral("qrShablon"));
    setKeyField(QStringLiteral("idMask"));
    setFocusField(QStringLiteral("mask"));
    btnAdd = addActionButton(BookAction::Add, QStringLiteral("btnAdd"), QStringLiteral("Добавить"));
    btnAdd->setProperty("tag", 1);
    btnAdd->setToolTip(QStringLiteral("Добавить новый тариф"));
    btnDel = addActionButton(BookAction::Delete, QStringLiteral("btnDel"), QStringLiteral("Удалить"));
    btnDel->setProperty("tag", 2);
    btnEdit = addActionButton(BookAction::Edit, QStringLiteral("btnEdit"), QStringLiteral("Изменить"));
    btnEdit->setProperty("tag", 3);
    btnCheck = addButton(QStringLiteral("btnCheck"), QStringLiteral("Проверить"),
                         QStringLiteral("Проверить правильность заполнения тарифов"));
    btnEditMenu = addButton(QStringLiteral("btnEditMenu"), QStringLiteral("Правка"));
    // The button has no action of its own: a click opens the menu that the tab attaches after
    // building the panel.
    btnEditMenu->setPopupMode(QToolButton::InstantPopup);
    btnPrint = addButton(QStringLiteral("btnPrint"), QStringLiteral("Печать"));
    grid()->setObjectName(QStringLiteral("grTemplate"));
    grid()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected because moving codes to another zone works on the whole
    // selection.
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridColumn mobile = column("isMobile", "Мобильный", 70);
    mobile.checkBoxes = true;
    grid()->setColumns({column("kontrol", "Контроль", 60), column("mask", "Код номера", 90),
                        column("pDirection", "Направление звонка", 200), column("costDay", "Тариф основной", 90),
                        column("costNight", "Тариф льготный", 90), column("time1_tar1", "Время Т1 с", 70),
                        column("time2_tar1", "Время Т1 по", 70), column("time1_tar2", "Время Т2 с", 70),
                        column("time2_tar2", "Время Т2 по", 70), column("costMestDay", "Тариф местный основной", 90),
                        column("costMestNight", "Тариф местный льготный", 90), mobile, column("id_zone", "№ зоны", 50),
                        column("zone", "Зона", 150), column("formula", "Расчет", 260)});
    // The query also returns fields without a column above, such as idMask, which the code reads
    // but the user does not see.
    grid()->setExtraFieldsHidden(true);
}

// Stores the permission once for the action that follows. addRow, editRow and deleteRow test only
// the stored answer, so this has to run before each of them.
void CodePanel::beforeAction()
{
    m_allowed = admin::AdminAllowed();
}

void CodePanel::addRow()
{
    if (!m_allowed || m_tab->planId() <= 0)
        return;
    CodeRow row;
    if (currentRow() >= 0) {
        const CodeRow current = m_tab->readCodeRow(keyOf(currentRow()));
        row.costDay = current.costDay;
        row.costNight = current.costNight;
        row.costMestDay = current.costMestDay;
        row.costMestNight = current.costMestNight;
        row.t1Start = current.t1Start;
        row.t1End = current.t1End;
        row.t2Start = current.t2Start;
        row.t2End = current.t2End;
        row.nds = current.nds;
        row.nadb = current.nadb;
    }
    row.direction = QStringLiteral("Не определён");
    row.formula = DefaultCodeFormula();
    row.planId = m_tab->planId();
    TfrmPhoneControl dialog(database(), TfrmPhoneControl::Mode::Code, window());
    dialog.setWindowTitle(QStringLiteral("Добавление шаблона тарифа"));
    dialog.setRow(row);
    if (!m_tab->runCodeDialog(dialog))
        return;
    WaitCursor wait;
    CodeRow saved = dialog.row();
    saved.planId = m_tab->planId();
    ExecChange(database(), admin::CurrentRight(), InsertCodeSql(saved));
    reopenAt(database().LastInsertId(), MissingRow::Keep);
}

void CodePanel::editRow(int row)
{
    if (!m_allowed)
        return;
    const CodeRow original = m_tab->readCodeRow(keyOf(row));
    TfrmPhoneControl dialog(database(), TfrmPhoneControl::Mode::Code, window());
    dialog.setWindowTitle(QStringLiteral("Изменение шаблона тарифа"));
    dialog.setRow(original);
    if (!m_tab->runCodeDialog(dialog))
        return;
    const CodeRow changed = dialog.row();
    // A change of the zone alone is saved too.
    if (same(original, changed))
        return;
    WaitCursor wait;
    ExecChange(database(), admin::CurrentRight(), UpdateCodeSql(changed));
    refresh();
    selectRow(row);
}

void CodePanel::deleteRow(int row)
{
    if (!m_allowed)
        return;
    const QString text = QStringLiteral("Удалить шаблон кода города \"") +
                         query()->value(row, QStringLiteral("mask")).toString() + QStringLiteral("\", ") +
                         query()->value(row, QStringLiteral("pDirection")).toString() + QLatin1Char('?');
    if (TimedMessageDlg(QStringLiteral("Удаление"), text, mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    ExecChange(database(), admin::CurrentRight(), DeleteCodeSql(keyOf(row)));
    refresh();
    selectRow(qMin(row, query()->rowCount() - 1));
}

// --- tab --------------------------------------------------------------------------------------

TariffsTab::TariffsTab(Database &db, QWidget *parent) : SettingsTab(parent), m_db(db)
{
    setObjectName(QStringLiteral("tsTarifs"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *selectors = new QHBoxLayout;
    cbbTarPlanSelect = new QComboBox(this);
    cbbTarPlanSelect->setObjectName(QStringLiteral("cbbTarPlanSelect"));
    cbbTarPlanSelect->setToolTip(QStringLiteral("Выбор тарифного плана для просмотра и редактирования"));
    cbbTarPlanSelect->setMaxVisibleItems(15);
    cbbTarPlanSelect->setMinimumWidth(180);
    cbbZone = new QComboBox(this);
    cbbZone->setObjectName(QStringLiteral("cbbZone"));
    cbbZone->setToolTip(QStringLiteral("Выбор зоны для просмотра и редактирования"));
    cbbZone->setMaxVisibleItems(40);
    cbbZone->setMinimumWidth(160);
    edtSearchDir = new SearchEdit(this);
    edtSearchDir->setObjectName(QStringLiteral("edtSearchDir"));
    edtSearchDir->setToolTip(QStringLiteral("Фильтр по направлениям звонков"));
    edtSearchDir->setPlaceholderText(QStringLiteral("Направление звонка"));
    edtMask = new SearchEdit(this);
    edtMask->setObjectName(QStringLiteral("edtMask"));
    edtMask->setToolTip(QStringLiteral("Фильтр по кодам номеров"));
    edtMask->setPlaceholderText(QStringLiteral("Код номера"));
    selectors->addWidget(new QLabel(QStringLiteral("План:"), this));
    selectors->addWidget(cbbTarPlanSelect);
    selectors->addWidget(new QLabel(QStringLiteral("Зона:"), this));
    selectors->addWidget(cbbZone);
    selectors->addWidget(edtSearchDir, 1);
    selectors->addWidget(edtMask);
    layout->addLayout(selectors);
    panel = new CodePanel(db, db.log(), this);
    layout->addWidget(panel, 1);

    menuEdit = new QMenu(this);
    menuEdit->setObjectName(QStringLiteral("pmEdit"));
    actZonePrices = menuEdit->addAction(QStringLiteral("Изменить тариф для зон"));
    actLocalFees = menuEdit->addAction(QStringLiteral("Изменить местный тариф"));
    actFormula = menuEdit->addAction(QStringLiteral("Применить формулу для тарифов"));
    actTimes = menuEdit->addAction(QStringLiteral("Применить даты для тарифов"));
    actMoveZoneMenu = menuEdit->addAction(QStringLiteral("Перевести в другую зону"));
    panel->btnEditMenu->setMenu(menuEdit);
    // This item keeps a caption without a number, unlike actMoveZone, whose caption carries the
    // count of selected rows.
    connect(menuEdit, &QMenu::aboutToShow, this,
            [this] { actMoveZoneMenu->setText(QStringLiteral("Перевод в другую зону")); });
    // Not part of menuEdit: it is handed out through gridMenuActions. Both move actions run the
    // same command.
    actMoveZone = new QAction(QStringLiteral("Перевести в другую зону"), this);
    actMoveZone->setObjectName(QStringLiteral("N_moveZone"));

    // Each command is wrapped in run because Qt does not support exceptions that leave a slot.
    connect(actZonePrices, &QAction::triggered, this, [this] { run([this] { changeZonePrices(); }); });
    connect(actLocalFees, &QAction::triggered, this, [this] { run([this] { changeLocalFees(); }); });
    connect(actFormula, &QAction::triggered, this, [this] { run([this] { applyFormula(); }); });
    connect(actTimes, &QAction::triggered, this, [this] { run([this] { applyTimes(); }); });
    connect(actMoveZoneMenu, &QAction::triggered, this, [this] { run([this] { moveToZone(); }); });
    connect(actMoveZone, &QAction::triggered, this, [this] { run([this] { moveToZone(); }); });
    connect(panel->btnCheck, &QToolButton::clicked, this, [this] { run([this] { checkPlan(); }); });
    connect(panel->btnPrint, &QToolButton::clicked, this, [this] { run([this] { print(); }); });

    // Has its own try instead of run so that the message can say that reopening the tariffs
    // failed. A newly chosen plan is loaded with a default filter.
    connect(cbbTarPlanSelect, &QComboBox::currentIndexChanged, this, [this] {
        // Qt makes the first item added to an empty combo box current and signals it; without this
        // guard the list would be loaded in the middle of a fill.
        if (m_filling)
            return;
        WaitCursor wait;
        try {
            setFilter({}, false);
        } catch (const std::exception &e) {
            ShowPlainMessage(this, QStringLiteral("Ошибка переоткрытия базы тарифов ") + ErrorText(e));
        }
    });
    connect(cbbZone, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        CodeFilter f;
        const qint64 zone = cbbZone->currentData().toLongLong();
        // The index is tested rather than the key: item 0 is "<Все зоны>" and leaves the filter at
        // its default, which means no zone condition.
        if (cbbZone->currentIndex() > 0) {
            f.kind = CodeFilterKind::Zone;
            f.zoneId = zone;
        }
        run([this, f] { setFilter(f, true); });
    });
    // textChanged also fires when the text is changed by code, such as clear(). The filter is
    // rebuilt on every change and holds one condition: typing a code after a direction lists by
    // the code alone, though the direction text stays in its edit.
    connect(edtSearchDir, &QLineEdit::textChanged, this, [this](const QString &text) {
        run([this, text] { setFilter({CodeFilterKind::Direction, text, 0}, false); });
    });
    connect(edtMask, &QLineEdit::textChanged, this, [this](const QString &text) {
        run([this, text] { setFilter({CodeFilterKind::Code, text, 0}, false); });
    });

    runCodeDialog = [](TfrmPhoneControl &d) { return d.exec() == QDialog::Accepted; };
    runFormulaDialog = [](TfrmChFormulaAll &d) { return d.exec() == QDialog::Accepted; };
    runDatesDialog = [](TfrmChDateAll &d) { return d.exec() == QDialog::Accepted; };
    runMoveDialog = [](TfrmMoveZone &d) { return d.exec() == QDialog::Accepted; };
    // The result is ignored because this dialog does its work through onApply while it is still
    // open.
    runLocalFeesDialog = [](TfrmChangeTar2 &d) { d.exec(); };
    openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    // The variables are built anew for each print, so nothing carries over from an earlier report.
    printReport = [this](const QString &templateName, const QString &sql) {
        reports::ReportVariables variables;
        reports::initializeRepConsts(m_db, variables);
        reports::PrintReport(this, m_db, templateName, sql, variables, m_db.log(), false);
    };
}

// The common error boundary of the tab's commands: a std::exception ends the command and is shown
// as a message. Steps completed before the throw are not undone here.
void TariffsTab::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
    }
}

void TariffsTab::activate()
{
    run([this] {
        // The query does not exist before the first refresh, so a null pointer marks the first
        // activation. The connections below need the query and are made just once; repeating them
        // on each activation would multiply the signals.
        const bool first = panel->query() == nullptr;
        panel->refresh();
        if (first) {
            connect(panel->query(), &QAbstractItemModel::modelReset, this, &SettingsTab::labelsChanged);
            connect(panel->grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    &SettingsTab::labelsChanged);
            connect(panel->grid()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                    &TariffsTab::updateMoveZoneCaption);
        }
        // The zones come first because filling the plans ends by loading the list. By then the
        // zone box stands on "<Все зоны>", which agrees with the default filter of that load.
        fillCbbZone();
        fillTarifList();
    });
}

// Refills the plans and selects the first one, which loads its codes through the selector's
// handler. With no plans nothing is selected, planId gives 0 and no codes are loaded.
void TariffsTab::fillTarifList()
{
    m_filling = true;
    cbbTarPlanSelect->clear();
    try {
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q, PlanListSql(), true);
        while (q.next())
            cbbTarPlanSelect->addItem(q.value(QStringLiteral("NameTarPlan")).toString(),
                                      q.value(QStringLiteral("idPlan")).toLongLong());
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка заполнения списка: ") + ErrorText(e));
        return; // the reaction stays off until the next fill
    }
    m_filling = false;
    if (cbbTarPlanSelect->count() > 0) {
        // After the fill the index is already 0, so setting 0 alone would emit no signal. Going
        // through -1 forces one; the handler also runs for -1, but setFilter stops there because
        // planId is 0.
        cbbTarPlanSelect->setCurrentIndex(-1);
        cbbTarPlanSelect->setCurrentIndex(0);
    }
}

void TariffsTab::fillCbbZone()
{
    m_filling = true;
    cbbZone->clear();
    // Must stay the first item: an index above 0 is read elsewhere as "a zone is chosen".
    cbbZone->addItem(QStringLiteral("<Все зоны>"), 0);
    try {
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q, ZoneChoiceSql(), true);
        while (q.next())
            cbbZone->addItem(q.value(1).toString(), q.value(0).toLongLong());
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка заполнения списка зон ") + ErrorText(e));
        // Leaves m_filling set, as a failed plan fill does. In activate the plan fill that follows
        // clears it again if it succeeds.
        return;
    }
    m_filling = false;
}

// 0 stands for no selected plan; callers treat any value up to 0 as a reason to stop.
qint64 TariffsTab::planId() const
{
    return cbbTarPlanSelect->currentIndex() < 0 ? 0 : cbbTarPlanSelect->currentData().toLongLong();
}

QString TariffsTab::planName() const
{
    return cbbTarPlanSelect->currentText();
}

// The single place that changes what the list shows. It makes sure the query exists, then closes
// it, swaps the SQL and opens it again; without a plan the current list stays as it is.
void TariffsTab::setFilter(const CodeFilter &filter, bool keepRow)
{
    if (!panel->query())
        panel->refresh();
    if (planId() <= 0)
        return;
    m_filter = filter;
    // Read before the query is closed, since reopening replaces the rows this position refers to.
    const int row = panel->currentRow();
    SqlGridModel *q = panel->query();
    q->close();
    q->setSql(CodeListSql(planId(), filter));
    q->open();
    // Clamped to the new list: coming from row 40 to a zone with 12 codes selects row 11, and an
    // empty list gives -1.
    if (keepRow)
        panel->selectRow(qMin(row, q->rowCount() - 1));
    emit labelsChanged();
}

// Used after bulk changes. It keeps the position, not the key, because changed codes may have left
// the current filter; a shorter list is clamped to its last row.
void TariffsTab::reopenKeepingRow()
{
    const int row = panel->currentRow();
    panel->refresh();
    panel->selectRow(qMin(row, panel->query()->rowCount() - 1));
}

void TariffsTab::clearFilters()
{
    m_filling = true;
    // Both flags are read before the controls are cleared, as they decide afterwards whether the
    // filter has to be reset. A search of spaces alone does not count.
    const bool searched = !edtSearchDir->text().trimmed().isEmpty() || !edtMask->text().trimmed().isEmpty();
    edtSearchDir->clear();
    edtMask->clear();
    const bool zoned = cbbZone->currentIndex() > 0;
    if (zoned)
        cbbZone->setCurrentIndex(0);
    m_filling = false;
    // Goes through run because this method is called from outside the tab's own handlers and would
    // otherwise pass an error on to its caller.
    if (searched || zoned)
        run([this] { setFilter({}, false); });
    if (zoned)
        panel->grid()->setFocus();
}

// Gives position and total: current row index 4 of 25 rows gives " 5/25", no current row gives "
// 1/25", and an empty or not yet opened list gives " 0/0".
QString TariffsTab::recordCountText() const
{
    const SqlGridModel *q = panel->query();
    const int rows = q ? q->rowCount() : 0;
    const QModelIndex current = panel->grid()->currentIndex();
    return QStringLiteral(" %1/%2").arg(rows == 0 ? 0 : (current.isValid() ? current.row() + 1 : 1)).arg(rows);
}

QString TariffsTab::planInfoText() const
{
    return cbbTarPlanSelect->currentIndex() < 0 ? QString() : QStringLiteral("Тарифный план: ") + planName();
}

// The keys of every row in the list as now filtered, not of the selection. This sets the reach of
// applyFormula and applyTimes: with a zone filter on, only that zone's codes are passed to them.
QList<qint64> TariffsTab::listedIds() const
{
    QList<qint64> ids;
    const SqlGridModel *q = panel->query();
    for (int row = 0; q && row < q->rowCount(); ++row)
        ids << q->value(row, QStringLiteral("idMask")).toLongLong();
    return ids;
}

QList<int> TariffsTab::selectedDataRows() const
{
    QList<int> rows;
    DataGrid *grid = panel->grid();
    // The grid reports rows as displayed, while the query and keyOf count rows of the data, so
    // each one is translated. Skipping this would address the wrong codes wherever the two orders
    // differ.
    for (int viewRow : grid->selectedRows())
        rows << grid->toData(grid->model()->index(viewRow, 0)).row();
    return rows;
}

// Reads the full row from the database, including fields the grid does not show. An unknown id
// gives a default CodeRow, not an error. SQL nulls become 0 or an empty string, so a code without
// a zone has zoneId 0.
CodeRow TariffsTab::readCodeRow(qint64 id) const
{
    QSqlQuery q = m_db.newQuery();
    m_db.OpenSql(q, CodeRowSql(id), true);
    CodeRow r;
    if (!q.next())
        return r;
    auto v = [&q](const char *field) { return q.value(QString::fromLatin1(field)); };
    r.id = id;
    r.planId = v("tarPlan").toLongLong();
    r.zoneId = v("id_zone").toLongLong();
    r.mask = v("mask").toString();
    r.direction = v("pDirection").toString();
    r.formula = v("formula").toString();
    r.kontrol = v("kontrol").toInt();
    r.costDay = v("costDay").toDouble();
    r.costNight = v("costNight").toDouble();
    r.costMestDay = v("costMestDay").toDouble();
    r.costMestNight = v("costMestNight").toDouble();
    r.t1Start = v("time1_tar1").toString();
    r.t1End = v("time2_tar1").toString();
    r.t2Start = v("time1_tar2").toString();
    r.t2End = v("time2_tar2").toString();
    r.lgotaVyh = v("lgotaVyh").toInt();
    r.isMobile = v("isMobile").toInt();
    r.nds = v("nds").toDouble();
    r.nadb = v("nadb_50_ot_1_min").toDouble();
    return r;
}

CodeRow TariffsTab::currentCodeRow() const
{
    const int row = panel->currentRow();
    return row < 0 ? CodeRow{} : readCodeRow(panel->keyOf(row));
}

void TariffsTab::changeZonePrices()
{
    if (!admin::AdminAllowed() || panel->currentRow() < 0)
        return;
    try {
        const CodeRow original = currentCodeRow();
        TfrmPhoneControl dialog(m_db, TfrmPhoneControl::Mode::Zone, window());
        dialog.setWindowTitle(QStringLiteral("Изменение цен плана \"") + planName() + QLatin1Char('"'));
        dialog.setRow(original);
        if (!runCodeDialog(dialog))
            return;
        // Only the values changed in the dialog go to the zone's codes, and the question lists them.
        const CodeRow changed = dialog.row();
        const QStringList titles = ZoneChangeTitles(original, changed);
        if (titles.isEmpty())
            return;
        if (TimedMessageDlg(QStringLiteral("Изменение тарифа"),
                            ZoneChangeQuestion(planName(), dialog.sprZone->text(), titles), mtConfirmation,
                            mbYes | mbNo, false, 0) != mrYes)
            return;
        {
            WaitCursor wait;
            ExecChange(m_db, admin::CurrentRight(), UpdateZoneCodesSql(original, changed, changed.zoneId, planId()));
        }
        reopenKeepingRow();
        TimedMessageDlg(QStringLiteral("Изменение тарифов"), QStringLiteral("\r\n Изменение тарифов выполнено "),
                        mtInformation, mbOK, false, 3);
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Ошибка № 88-33-100 ") + ErrorText(e));
    }
}

void TariffsTab::changeLocalFees()
{
    if (!admin::AdminAllowed())
        return;
    if (panel->currentRow() < 0)
        return;
    const CodeRow current = currentCodeRow();
    TfrmChangeTar2 dialog(m_db, window());
    dialog.sprZone->setKey(current.zoneId);
    dialog.edtMestDay->setText(PriceText(current.costMestDay));
    dialog.edtMestNight->setText(PriceText(current.costMestNight));
    dialog.onApply = [this, &dialog] {
        const qint64 zone = dialog.sprZone->key();
        const QString question =
            (zone > 0 ? QStringLiteral("Изменение тарифов за местные разговоры по зоне \"") + dialog.sprZone->text() +
                            QLatin1Char('"')
                      : QStringLiteral("Зона не указана! \r\nТарифы будут применены для всех зон сразу")) +
            QStringLiteral(". Прололжить?");
        if (TimedMessageDlg(QStringLiteral("Изменение данных"), question, mtConfirmation, mbYes | mbNo, false, 0) !=
            mrYes)
            return;
        run([&] {
            ExecChange(m_db, admin::CurrentRight(),
                       UpdateLocalFeesSql(PriceOf(dialog.edtMestDay->text()), PriceOf(dialog.edtMestNight->text()),
                                          zone, planId()));
            panel->reopenAt(panel->currentRow() < 0 ? -1 : panel->keyOf(panel->currentRow()),
                            ReferenceBookPanel::MissingRow::Keep);
            TimedMessageDlg(QStringLiteral("Изменение данных"), QStringLiteral("Выполнено!"), mtInformation, mbOK,
                            false, 2);
        });
    };
    runLocalFeesDialog(dialog);
}

void TariffsTab::applyFormula()
{
    if (!admin::AdminAllowed())
        return;
    if (panel->currentRow() < 0)
        return;
    const QString scope = ScopeText(m_db, planId(), panel->query()->rowCount());
    const CodeRow current = currentCodeRow();
    TfrmChFormulaAll dialog(m_db, current.formula, current.costDay, current.costMestDay, window());
    if (!runFormulaDialog(dialog))
        return;
    const QString formula = dialog.edtFormula->text().trimmed();
    if (formula.isEmpty())
        return;
    if (TimedMessageDlg(QStringLiteral("Изменение формулы расчета"), FormulaQuestion(formula, scope, planName()),
                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    WaitCursor wait;
    ChangeFormula(m_db, admin::CurrentRight(), formula, listedIds());
    reopenKeepingRow();
}

void TariffsTab::applyTimes()
{
    if (!admin::AdminAllowed())
        return;
    if (panel->currentRow() < 0)
        return;
    const QString scope = ScopeText(m_db, planId(), panel->query()->rowCount());
    const CodeRow current = currentCodeRow();
    TfrmChDateAll dialog({current.t1Start, current.t1End, current.t2Start, current.t2End}, window());
    if (!runDatesDialog(dialog))
        return;
    if (TimedMessageDlg(QStringLiteral("Изменение времени расчетов"), TimesQuestion(scope, planName()), mtConfirmation,
                        mbYes | mbNo, false, 0) != mrYes)
        return;
    WaitCursor wait;
    ChangeTimes(m_db, admin::CurrentRight(), dialog.times(), listedIds());
    reopenKeepingRow();
}

void TariffsTab::moveToZone()
{
    if (!admin::AdminAllowed())
        return;
    const QList<int> rows = selectedDataRows();
    if (rows.isEmpty()) {
        ShowPlainMessage(this, QStringLiteral("Выделите несколько строк"));
        return;
    }
    const QString caption = QStringLiteral("Изменение тарифной зоны");
    const QString direction = panel->query()->value(rows.first(), QStringLiteral("pDirection")).toString();
    if (TimedMessageDlg(caption, MoveQuestion(int(rows.size()), direction), mtConfirmation, mbYes | mbNo, false, 0) !=
        mrYes)
        return;
    TfrmMoveZone dialog(m_db, window());
    if (!runMoveDialog(dialog))
        return;
    const qint64 zone = dialog.sprZone->key();
    if (zone == 0 && TimedMessageDlg(caption,
                                     QStringLiteral("Не указана тарифная зона. Всё равно продолжить? Записей (") +
                                         QString::number(rows.size()) + QLatin1Char(')'),
                                     mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    QList<qint64> ids;
    for (int row : rows)
        ids << panel->keyOf(row);
    MoveToZone(m_db, admin::CurrentRight(), zone, ids);
    reopenKeepingRow();
}

QList<QAction *> TariffsTab::gridMenuActions()
{
    // The caption is renewed first, so the popup shows the present count even before any selection
    // signal has arrived.
    updateMoveZoneCaption();
    return {actMoveZone};
}

void TariffsTab::updateMoveZoneCaption()
{
    actMoveZone->setText(QStringLiteral("Перевести в другую зону (") +
                         QString::number(panel->grid()->selectedRows().size()) + QStringLiteral(" записей?)"));
}

// Checks the whole plan, so the search edits and the zone are reset first and the list shows every
// code that the check may name.
void TariffsTab::checkPlan()
{
    if (planId() <= 0)
        return;
    m_filling = true;
    edtSearchDir->clear();
    edtMask->clear();
    cbbZone->setCurrentIndex(0);
    m_filling = false;
    setFilter({}, true);
    PlanCheckResult result;
    {
        // The inner block ends the wait cursor before the message boxes below open.
        WaitCursor wait;
        result = CheckPlan(m_db, planId(), m_db.log());
    }
    // Each summary is shown in its own box, before the overall verdict.
    for (const QString &summary : result.summaries)
        TimedMessageDlg(QStringLiteral("Поиск ошибок"), summary, mtWarning, mbOK, false, 0);
    if (!result.found()) {
        TimedMessageDlg(QStringLiteral("Проверка шаблонов"), NoErrorsText(planName()), mtInformation, mbOK, false, 0);
        return;
    }
    if (TimedMessageDlg(planName(), QStringLiteral("Найдены ошибки. Открыть файл с найденными ошибками?"),
                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    // Without a log path of its own, the database's log is looked for as error.log in the
    // application folder.
    const QString path = m_db.log().path().isEmpty() ? GetAppDir() + QStringLiteral("error.log") : m_db.log().path();
    // The file is opened only if it exists; a missing file and a failed opening lead to the same
    // message.
    if (!QFileInfo::exists(path) || !openFile(path))
        ShowPlainMessage(this, QStringLiteral("Не найден указанный файл или файл заблокирован"));
}

// The SQL takes neither the plan nor the filter, so the current list does not narrow the query
// passed to the report.
void TariffsTab::print()
{
    printReport(QStringLiteral("printTarifs.frf"), TariffPrintSql());
}

} // namespace tariffs
