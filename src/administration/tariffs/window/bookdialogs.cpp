#include "administration/tariffs/window/bookdialogs.h"

#include "administration/admin/window/loginwindow.h"
#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/core/tariffsql.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/userright.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace tariffs {

// --- plan dialog ------------------------------------------------------------------------------

TfrmCreatePlan::TfrmCreatePlan(Database &db, bool isNew, qint64 planId, QWidget *parent)
    : TfrmDialog(parent), m_isNew(isNew)
{
    setObjectName(QStringLiteral("frmCreatePlan"));
    setWindowTitle(isNew ? QStringLiteral("Создание тарифного плана") : QStringLiteral("Изменение тарифного плана"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    lblName = new QLabel(
        isNew ? QStringLiteral("Название нового тарифного плана:") : QStringLiteral("Изменить название"), body());
    edtName = new QLineEdit(body());
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(50);
    lblbCurrName = new QLabel(isNew ? QStringLiteral("Копировать тарифы из существующего тарифного плана:")
                                    : QStringLiteral("Текущее название"),
                              body());
    cbbTarPlan = new QComboBox(body());
    cbbTarPlan->setObjectName(QStringLiteral("cbbTarPlan"));
    cbbTarPlan->setMaxVisibleItems(15);
    memNote = new QPlainTextEdit(body());
    memNote->setObjectName(QStringLiteral("memNote"));
    memNote->setMaximumHeight(70);
    for (QWidget *w : {static_cast<QWidget *>(lblName), static_cast<QWidget *>(edtName),
                       static_cast<QWidget *>(lblbCurrName), static_cast<QWidget *>(cbbTarPlan)})
        layout->addWidget(w);
    // The copy keeps every value of the codes, their formulas too: the dialog says so.
    lblCopyNote = new QLabel(PlanCopyNote(), body());
    lblCopyNote->setObjectName(QStringLiteral("lblCopyNote"));
    lblCopyNote->setWordWrap(true);
    lblCopyNote->setVisible(isNew);
    layout->addWidget(lblCopyNote);
    layout->addWidget(new QLabel(QStringLiteral("Примечание:"), body()));
    layout->addWidget(memNote);
    try {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, PlanListSql(), true);
        while (q.next())
            cbbTarPlan->addItem(q.value(QStringLiteral("NameTarPlan")).toString(),
                                q.value(QStringLiteral("idPlan")).toLongLong());
    } catch (const std::exception &) {
        // logged by the database routines; the list stays empty
    }
    cbbTarPlan->setCurrentIndex(isNew ? -1 : cbbTarPlan->findData(planId));
    cbbTarPlan->setEnabled(isNew);
    setMinimumWidth(420);
    finishSetUp();
}

qint64 TfrmCreatePlan::sourcePlan() const
{
    return cbbTarPlan->currentIndex() < 0 ? -1 : cbbTarPlan->currentData().toLongLong();
}

void TfrmCreatePlan::accept()
{
    memNote->setPlainText(memNote->toPlainText().left(150));
    PlanEntryField field = PlanEntryField::None;
    const QString message = CheckPlanEntry(edtName->text(), sourcePlan(), m_isNew, &field);
    if (!message.isEmpty()) {
        TimedMessageDlg(QStringLiteral("Тарифный план"), message, mtInformation, mbOK, false, 0);
        (field == PlanEntryField::Name ? static_cast<QWidget *>(edtName) : cbbTarPlan)->setFocus();
        return;
    }
    TfrmDialog::accept();
}

// --- zone dialog ------------------------------------------------------------------------------

TfrmZone::TfrmZone(Database &db, qint64 zoneId, const QString &name, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_zoneId(zoneId)
{
    setObjectName(QStringLiteral("frmZone"));
    setWindowTitle(QStringLiteral("Зоны"));
    auto *form = new QFormLayout(body());
    form->setContentsMargins(0, 0, 0, 0);
    edtNameZone = new QLineEdit(name, body());
    edtNameZone->setObjectName(QStringLiteral("edtNameZone"));
    edtNameZone->setMaxLength(100);
    form->addRow(QStringLiteral("Название зоны:"), edtNameZone);
    setMinimumWidth(380);
    finishSetUp();
}

void TfrmZone::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    edtNameZone->setFocus();
    edtNameZone->selectAll();
}

void TfrmZone::accept()
{
    const QString name = edtNameZone->text().trimmed();
    if (name.isEmpty())
        return;
    try {
        if (ZoneNameTaken(m_db, name, m_zoneId)) {
            if (onTaken)
                onTaken(name);
            ShowPlainMessage(this, ZoneExistsText(name));
            return;
        }
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
        return;
    }
    TfrmDialog::accept();
}

// --- black-list dialog ------------------------------------------------------------------------

TfrmEditBL::TfrmEditBL(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frmEditBL"));
    setWindowTitle(QStringLiteral("Черный список номеров"));
    auto *form = new QFormLayout(body());
    form->setContentsMargins(0, 0, 0, 0);
    edtBLn = new QLineEdit(body());
    edtBLn->setObjectName(QStringLiteral("edtBLn"));
    edtBLn->setMaxLength(25);
    edtDescr = new QLineEdit(body());
    edtDescr->setObjectName(QStringLiteral("edtDescr"));
    edtDescr->setMaxLength(150);
    form->addRow(QStringLiteral("Номер телефона"), edtBLn);
    form->addRow(QStringLiteral("Описание:"), edtDescr);
    btnOk()->setText(QStringLiteral("Ok"));
    btnCancel()->setText(QStringLiteral("Отмена"));
    setMinimumWidth(380);
    finishSetUp();
}

void TfrmEditBL::accept()
{
    if (edtBLn->text().trimmed().isEmpty()) {
        ShowPlainMessage(this, QStringLiteral("Добавьте номер телефона"));
        edtBLn->setFocus();
        return;
    }
    TfrmDialog::accept();
}

// --- holiday dialog ---------------------------------------------------------------------------

TfrmEditHoliday::TfrmEditHoliday(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frmEditHoliday"));
    setWindowTitle(QStringLiteral("Праздник"));
    auto *form = new QFormLayout(body());
    form->setContentsMargins(0, 0, 0, 0);
    dpHol = new QDateEdit(body());
    dpHol->setObjectName(QStringLiteral("dpHol"));
    dpHol->setDisplayFormat(QStringLiteral("dd/MM/yy"));
    dpHol->setCalendarPopup(true);
    edtNameHol = new QLineEdit(body());
    edtNameHol->setObjectName(QStringLiteral("edtNameHol"));
    edtNameHol->setMaxLength(100);
    form->addRow(QStringLiteral("Дата праздника:"), dpHol);
    form->addRow(QStringLiteral("Нзвание:"), edtNameHol);
    setMinimumWidth(320);
    finishSetUp();
}

void TfrmEditHoliday::accept()
{
    if (!dpHol->date().isValid()) {
        ShowPlainMessage(this, QStringLiteral("Не правильная дата"));
        return;
    }
    TfrmDialog::accept();
}

// --- holiday list -----------------------------------------------------------------------------

HolidayPanel::HolidayPanel(Database &db, const LogFile &log, QWidget *parent) : ReferenceBookPanel(db, log, parent)
{
    setList(HolidayListSql(), QStringLiteral("qrHoliday"));
    setKeyField(QStringLiteral("id_holiday"));
    setFocusField(QStringLiteral("data_hol"));
    setConnectionRequired(true);
    btnAdd = addActionButton(BookAction::Add, QStringLiteral("btnAdd"), QStringLiteral("Добавить"));
    btnDel = addActionButton(BookAction::Delete, QStringLiteral("btnDel"), QStringLiteral("Удалить"));
    btnEdit = addActionButton(BookAction::Edit, QStringLiteral("btnEdit"), QStringLiteral("Изменить"));
    grid()->setObjectName(QStringLiteral("grHoliday"));
    GridColumn date;
    date.fieldName = QStringLiteral("data_hol");
    date.caption = QStringLiteral("Дата");
    date.width = 100;
    GridColumn name;
    name.fieldName = QStringLiteral("descr_hol");
    name.caption = QStringLiteral("Праздник");
    name.width = 260;
    grid()->setColumns({date, name});
    grid()->setExtraFieldsHidden(true);
    runDialog = [](TfrmEditHoliday &d) { return d.exec() == QDialog::Accepted; };
}

void HolidayPanel::editHoliday(qint64 id, const QString &name, const QDate &date)
{
    TfrmEditHoliday dialog(window());
    dialog.edtNameHol->setText(name.trimmed());
    dialog.dpHol->setDate(date);
    if (!runDialog(dialog))
        return;
    ExecChange(database(), admin::CurrentRight(),
               UpdateHolidaySql(id, dialog.edtNameHol->text(), dialog.dpHol->date()));
    reopenAt(id, MissingRow::Keep);
}

void HolidayPanel::addRow()
{
    if (!admin::AdminAllowed())
        return;
    const QString duplicates = DuplicateHolidaysText(database());
    if (!duplicates.isEmpty()) {
        ShowPlainMessage(this, duplicates);
        return;
    }
    const qint64 id = AddNewHoliday(database(), admin::CurrentRight());
    refresh();
    const int row = query()->findRow(QStringLiteral("id_holiday"), id);
    if (row < 0) {
        ShowPlainMessage(this, QStringLiteral("Ошибка № 126. Не найдена вставленная запись."));
        return;
    }
    selectRow(row);
    editHoliday(id, query()->value(row, QStringLiteral("descr_hol")).toString(),
                query()->value(row, QStringLiteral("data_hol")).toDate());
}

void HolidayPanel::editRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    editHoliday(keyOf(row), query()->value(row, QStringLiteral("descr_hol")).toString(),
                query()->value(row, QStringLiteral("data_hol")).toDate());
}

void HolidayPanel::deleteRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    const QString text = QStringLiteral("Хотите удалить выбранный праздник \"") +
                         query()->value(row, QStringLiteral("descr_hol")).toString() + QStringLiteral("\"?");
    if (TimedMessageDlg(QStringLiteral("Удаление праздника"), text, mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    ExecChange(database(), admin::CurrentRight(), DeleteHolidaySql(keyOf(row)));
    refresh();
}

TfrmHolidays::TfrmHolidays(Database &db, QWidget *parent) : TfrmDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmHolidays"));
    setWindowTitle(QStringLiteral("Праздники"));
    setStoredProperties(StorePosition | StoreSize | StoreGrids);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    panel = new HolidayPanel(db, db.log(), body());
    layout->addWidget(panel);
    btnCancel()->hide();
    resize(440, 360);
    finishSetUp();
}

void TfrmHolidays::openList()
{
    try {
        panel->refresh();
    } catch (const std::exception &e) {
        m_db.log().tryDated(QStringLiteral(", Ошибка № 327 ") + ErrorText(e));
        ShowPlainMessage(this, QStringLiteral("Ошибка № 327 ") + ErrorText(e));
    }
}

} // namespace tariffs
