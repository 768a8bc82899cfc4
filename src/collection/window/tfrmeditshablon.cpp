#include "collection/window/tfrmeditshablon.h"

#include "collection/core/collectorengine.h"
#include "collection/core/templatepresets.h"
#include "collection/core/templatepreview.h"
#include "collection/window/templatewizard.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace collection {

using namespace templateediting;

// --- dialog ----------------------------------------------------------------------------

TfrmEditShablon::TfrmEditShablon(QWidget *parent) : TfrmDialog(parent)
{
    setObjectName(QStringLiteral("frmEditShablon"));
    setWindowTitle(QStringLiteral("Шаблон"));
    setStoredProperties(0); // centred on the main window every time
    auto *form = new QFormLayout;
    auto edit = [this, form](const QString &name, const QString &label, const QString &hint = QString()) {
        auto *e = new QLineEdit(body());
        e->setObjectName(name);
        e->setToolTip(hint);
        form->addRow(label, e);
        return e;
    };
    cbbPreset = new QComboBox(body());
    cbbPreset->setObjectName(QStringLiteral("cbbPreset"));
    cbbPreset->setToolTip(QStringLiteral("Заполнить поля шаблоном для АТС из списка; их можно изменить"));
    cbbPreset->addItem(QString());
    for (const TemplatePreset &p : TemplatePresets()) {
        cbbPreset->addItem(p.title);
        cbbPreset->setItemData(cbbPreset->count() - 1, p.source, Qt::ToolTipRole);
    }
    form->addRow(QStringLiteral("Шаблон по образцу"), cbbPreset);
    connect(cbbPreset, &QComboBox::activated, this, [this](int item) { applyPreset(item - 1); });
    edtAtsName = edit(QStringLiteral("edtAtsName"), QStringLiteral("Марка АТС"),
                      QStringLiteral("Марка АТС например Panasonic TDA200"));
    cbbRecordKind = new QComboBox(body());
    cbbRecordKind->setObjectName(QStringLiteral("cbbRecordKind"));
    cbbRecordKind->addItems({QStringLiteral("с фиксированными колонками"), QStringLiteral("с разделителями")});
    cbbRecordKind->setToolTip(QStringLiteral("С разделителями: в каждом поле шаблона - номер поля записи АТС (0 - "
                                             "поля нет) или два номера \"исходящий/входящий\", например 6/4"));
    form->addRow(QStringLiteral("вид записи"), cbbRecordKind);
    edtSeparator = edit(QStringLiteral("edtSeparator"), QStringLiteral("разделитель полей"),
                        QStringLiteral("Один символ: , ; | или TAB"));
    edtDataRing = edit(QStringLiteral("edtDataRing"), QStringLiteral("дата звонка"));
    edtTimeRing = edit(QStringLiteral("edtTimeRing"), QStringLiteral("время звонка"));
    edtIntNumb = edit(QStringLiteral("edtIntNumb"), QStringLiteral("внутр. номер телефона"));
    edtLineNumb = edit(QStringLiteral("edtLineNumb"), QStringLiteral("номер линии"));
    edtCallNumb = edit(QStringLiteral("edtCallNumb"), QStringLiteral("Набранный номер"));
    edtIncomingMark = edit(QStringLiteral("edtIncomingMark"), QStringLiteral("признак входящего звонка"));
    edtDuration = edit(QStringLiteral("edtDuration"), QStringLiteral("длительность"));
    edtAccCode = edit(QStringLiteral("edtAccCode"), QStringLiteral("код авторизации"));
    edtMoney = edit(QStringLiteral("edtMoney"), QStringLiteral("стоимость"),
                    QStringLiteral("Стоимость звонка из некоторых АТС"));
    edtTrinSec = edit(QStringLiteral("edtTrinSec"), QStringLiteral("не учитывать (секунд)"));
    edtDisa = edit(QStringLiteral("edtDisa"), QStringLiteral("disa"), QStringLiteral("Время Disa"));
    edtCLIP = edit(QStringLiteral("edtCLIP"), QStringLiteral("CLIP"));
    edtIncomingMarks = edit(QStringLiteral("edtIncomingMarks"), QStringLiteral("признаки входящего"),
                            QStringLiteral("Через запятую, как их печатает АТС, например <I> или I,IT,T,TT; "
                                           "пусто - признак из настроек"));
    edtOutgoingMarks = edit(QStringLiteral("edtOutgoingMarks"), QStringLiteral("признаки исходящего"),
                            QStringLiteral("Через запятую, например O,OT; пусто - исходящий всякий звонок "
                                           "без признака входящего"));
    edtDdiMarks = edit(QStringLiteral("edtDdiMarks"), QStringLiteral("признаки DDI"),
                       QStringLiteral("Через запятую, например <D>: номер после признака - набранный "
                                      "звонящим номер (DDI)"));
    cbbDateFormat = new QComboBox(body());
    cbbDateFormat->setObjectName(QStringLiteral("cbbDateFormat"));
    cbbDateFormat->addItem(QStringLiteral("как в настройках"));
    cbbDateFormat->addItems(DateFormatNames());
    form->addRow(QStringLiteral("формат даты"), cbbDateFormat);
    edtMinLineLength = edit(QStringLiteral("edtMinLineLength"), QStringLiteral("наименьшая длина записи"),
                            QStringLiteral("Записи АТС короче этого числа символов не принимаются по TCP"));
    chbTimeIsEnd = new QCheckBox(QStringLiteral("АТС печатает время окончания звонка"), body());
    chbTimeIsEnd->setObjectName(QStringLiteral("chbTimeIsEnd"));
    form->addRow(QString(), chbTimeIsEnd);
    cbbDirectionRule = new QComboBox(body());
    cbbDirectionRule->setObjectName(QStringLiteral("cbbDirectionRule"));
    cbbDirectionRule->addItems(
        {QStringLiteral("по признакам в поле признака входящего"), QStringLiteral("по полю с внутренним номером")});
    cbbDirectionRule->setToolTip(QStringLiteral("Записи с разделителями: признаки сравниваются со всем полем (* - "
                                                "любой текст, ? - один символ); или исходящий - когда внутренний "
                                                "номер в поле исходящего, входящий - в поле входящего"));
    form->addRow(QStringLiteral("направление звонка"), cbbDirectionRule);
    edtInternalDigits = edit(QStringLiteral("edtInternalDigits"), QStringLiteral("внутренний номер, цифр"),
                             QStringLiteral("От-до, например 2-5"));
    chbCurrent = new QCheckBox(QStringLiteral("Текущий шаблон"), body());
    chbCurrent->setObjectName(QStringLiteral("chbCurrent"));
    chbCurrent->setToolTip(QStringLiteral("Сохранить как текущий"));
    form->addRow(QString(), chbCurrent);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *columns = new QHBoxLayout;
    columns->addLayout(form);
    m_wizard = new TemplateWizard(body());
    m_wizard->entry = [this] { return entry(); };
    columns->addWidget(m_wizard, 1);
    layout->addLayout(columns);
    btnOk()->setText(QStringLiteral("Сохранить"));
    btnCancel()->setText(QStringLiteral("Отмена"));
    // The make text may hold any character (the template's make is matched by words in it).
    setKeyFilterEnabled(false);
    // Every box of the template shows its effect on the wizard's line at once.
    for (QLineEdit *e : body()->findChildren<QLineEdit *>())
        if (!m_wizard->isAncestorOf(e))
            connect(e, &QLineEdit::textChanged, m_wizard, &TemplateWizard::refresh);
    connect(cbbDateFormat, &QComboBox::currentIndexChanged, m_wizard, &TemplateWizard::refresh);
    connect(chbTimeIsEnd, &QCheckBox::toggled, m_wizard, &TemplateWizard::refresh);
    connect(cbbRecordKind, &QComboBox::currentIndexChanged, m_wizard, &TemplateWizard::refresh);
    connect(cbbDirectionRule, &QComboBox::currentIndexChanged, m_wizard, &TemplateWizard::refresh);
    finishSetUp();
    setFixedSize(sizeHint());
}

void TfrmEditShablon::setEntry(const TemplateEntry &e)
{
    edtAtsName->setText(e.ats_name.trimmed());
    edtDataRing->setText(e.ats_Date.trimmed());
    edtTimeRing->setText(e.ats_Time.trimmed());
    edtIntNumb->setText(e.IntNumb.trimmed());
    edtLineNumb->setText(e.LineNumb.trimmed());
    edtCallNumb->setText(e.CallNumb.trimmed());
    edtIncomingMark->setText(e.IncomingMark.trimmed());
    edtDuration->setText(e.SpeakTime.trimmed());
    edtAccCode->setText(e.accountCode.trimmed());
    edtMoney->setText(e.ats_money.trimmed());
    edtTrinSec->setText(e.trimSec.trimmed());
    edtDisa->setText(e.disa_sec.trimmed());
    edtCLIP->setText(e.clip.trimmed());
    edtIncomingMarks->setText(e.IncomingMarks.trimmed());
    edtOutgoingMarks->setText(e.OutgoingMarks.trimmed());
    edtDdiMarks->setText(e.DdiMarks.trimmed());
    cbbDateFormat->setCurrentIndex(e.DateFormat >= 0 && e.DateFormat < cbbDateFormat->count() - 1 ? e.DateFormat + 1
                                                                                                  : 0);
    edtMinLineLength->setText(e.MinLineLength.trimmed());
    chbTimeIsEnd->setChecked(e.TimeIsEnd);
    cbbRecordKind->setCurrentIndex(e.RecordKind == PbxTemplate::Delimited ? 1 : 0);
    edtSeparator->setText(e.FieldSeparator);
    cbbDirectionRule->setCurrentIndex(e.DirectionRule == PbxTemplate::ByInternalNumber ? 1 : 0);
    edtInternalDigits->setText(e.InternalDigits.trimmed());
    chbCurrent->setChecked(e.current);
}

void TfrmEditShablon::applyPreset(int index)
{
    if (index < 0 || index >= TemplatePresets().size())
        return;
    TemplateEntry e = TemplatePresets()[index].entry;
    e.current = chbCurrent->isChecked();
    setEntry(e);
}

TemplateEntry TfrmEditShablon::entry() const
{
    TemplateEntry e;
    e.ats_name = edtAtsName->text().trimmed();
    e.ats_Date = edtDataRing->text().trimmed();
    e.ats_Time = edtTimeRing->text().trimmed();
    e.IntNumb = edtIntNumb->text().trimmed();
    e.LineNumb = edtLineNumb->text().trimmed();
    e.CallNumb = edtCallNumb->text().trimmed();
    e.IncomingMark = edtIncomingMark->text().trimmed();
    e.SpeakTime = edtDuration->text().trimmed();
    e.accountCode = edtAccCode->text().trimmed();
    e.ats_money = edtMoney->text().trimmed();
    e.trimSec = edtTrinSec->text().trimmed();
    e.disa_sec = edtDisa->text().trimmed();
    e.clip = edtCLIP->text().trimmed();
    e.IncomingMarks = edtIncomingMarks->text().trimmed();
    e.OutgoingMarks = edtOutgoingMarks->text().trimmed();
    e.DdiMarks = edtDdiMarks->text().trimmed();
    e.DateFormat = cbbDateFormat->currentIndex() - 1;
    e.MinLineLength = edtMinLineLength->text().trimmed();
    e.TimeIsEnd = chbTimeIsEnd->isChecked();
    e.RecordKind = cbbRecordKind->currentIndex() == 1 ? PbxTemplate::Delimited : PbxTemplate::FixedColumns;
    // a blank is a separator too: the box is not trimmed
    e.FieldSeparator = edtSeparator->text();
    e.DirectionRule = cbbDirectionRule->currentIndex() == 1 ? PbxTemplate::ByInternalNumber : PbxTemplate::ByMarks;
    e.InternalDigits = edtInternalDigits->text().trimmed();
    e.current = chbCurrent->isChecked();
    return e;
}

QLineEdit *TfrmEditShablon::box(Field field) const
{
    QLineEdit *const boxes[] = {edtAtsName,  edtDataRing,      edtTimeRing,  edtIntNumb,       edtLineNumb,
                                edtCallNumb, edtIncomingMark,  edtDuration,  edtAccCode,       edtMoney,
                                edtTrinSec,  edtMinLineLength, edtSeparator, edtInternalDigits};
    return boxes[field];
}

bool TfrmEditShablon::FormCloseQuery()
{
    Field field = Name;
    const QString message = CheckTemplate(entry(), &field);
    if (message.isEmpty()) {
        // DISA and CLIP: empty is "not printed"; any other text must be a position.
        bool disa = false;
        const QString optional = templatepreview::CheckOptionalPositions(entry(), &disa);
        if (optional.isEmpty())
            return true;
        ShowPlainMessage(this, optional);
        (disa ? edtDisa : edtCLIP)->setFocus();
        return false;
    }
    ShowPlainMessage(this, message);
    box(field)->setFocus();
    return false;
}

void TfrmEditShablon::accept()
{
    // The base accept() ends the dialog, so a failed check has to stop before it. The dialog then
    // stays open with everything typed still in its boxes.
    if (FormCloseQuery())
        TfrmDialog::accept();
}

// --- tab -------------------------------------------------------------------------------

TemplateTab::TemplateTab(CollectorEngine &engine, QWidget *parent)
    : ReferenceBookPanel(engine.database(), engine.logs().smdr, parent), m_engine(engine)
{
    setList(ListSql(), QStringLiteral("qrTemplate"));
    setFocusField(QStringLiteral("ats_name"));
    setConnectionRequired(true);
    btnAdd = addActionButton(BookAction::Add, QStringLiteral("btnAdd"), QStringLiteral("Добавить"));
    btnDelete = addActionButton(BookAction::Delete, QStringLiteral("btnDelete"), QStringLiteral("Удалить"));
    btnEdit = addActionButton(BookAction::Edit, QStringLiteral("btnEdit"), QStringLiteral("Изменить"));
    btnRefrTemplate = addRefreshButton(QStringLiteral("btnRefrTemplate"), QStringLiteral("Обновить"));
    btnApplyTemplate = addButton(QStringLiteral("btnApplyTemplate"), QStringLiteral("Применить шаблон"),
                                 QStringLiteral("Сделать выбранный шаблон текущим"));
    connect(btnApplyTemplate, &QToolButton::clicked, this, &TemplateTab::btnApplyTemplateClick);

    grTemplate = grid();
    grTemplate->setObjectName(QStringLiteral("grTemplate"));
    grTemplate->setSelectionBehavior(QAbstractItemView::SelectRows);
    QList<GridColumn> columns;
    // A column hidden here is still part of the query, and its value is read from there by field
    // name. Hiding current and disa_sec therefore affects neither the colouring nor the editing.
    const struct {
        const char *field, *caption;
        int width;
        bool visible;
    } defs[] = {{"id", "id", 30, false},
                {"ats_name", "Марка АТС", 150, true},
                {"ats_Date", "Дата АТС", 60, true},
                {"ats_Time", "Время АТС", 60, true},
                {"IntNumb", "Внутр. номер", 60, true},
                {"LineNumb", "Номер линии", 60, true},
                {"CallNumb", "Внешний номер", 60, true},
                {"IncomingMark", "Признак входящего", 60, true},
                {"SpeakTime", "Длительность", 60, true},
                {"accountCode", "Код набора", 60, true},
                {"trimSec", "Уменьшение", 60, true},
                {"ats_money", "Деньги АТС", 60, true},
                {"current", "Текущая", 40, false},
                {"clip", "", 50, true},
                {"disa_sec", "disa", 50, false}};
    for (const auto &d : defs) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(d.field);
        c.caption = QString::fromUtf8(d.caption);
        c.width = d.width;
        c.visible = d.visible;
        columns << c;
    }
    grTemplate->setColumns(columns);
    // The mark is looked up in the query when a cell is coloured, so no separate note of the
    // current row has to be kept in step with the list.
    grTemplate->setCellColouring([this](const QModelIndex &index, bool, bool, CellLook &look) {
        if (isCurrentRow(index.row()))
            look.background = QColor(0, 128, 0);
    });

    // editRow saves only when this returns true, so a replacement has to return false for a
    // cancelled dialog.
    runDialog = [](TfrmEditShablon &dialog) { return dialog.exec() == QDialog::Accepted; };
}

bool TemplateTab::isCurrentRow(int row) const
{
    // Answers false while no list is loaded or no row is selected, so callers may pass the grid's
    // row unchecked. A null value converts to 0 and counts as not current.
    return query() && row >= 0 && query()->value(row, QStringLiteral("current")).toInt() == 1;
}

// Closes the port if it is open and reports it in the memo. A failure to close is logged and not
// passed on, so the caller carries on as if the call had succeeded.
void TemplateTab::beforeAction()
{
    // Editing templates stops the serial link until the user connects again.
    try {
        if (m_engine.serial().isOpen()) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_engine.serial().close();
            QApplication::restoreOverrideCursor();
            emit memo(QStringLiteral("Ком порт закрыт (или не доступен)"));
        }
    } catch (const std::exception &e) {
        // The wait cursor set before close() would otherwise stay on the whole application, as the
        // restore above is skipped when close() throws.
        QApplication::restoreOverrideCursor();
        log().dated(QStringLiteral(", Ошибка № 500-1 ") + ErrorText(e));
    }
}

void TemplateTab::deleteRow(int row)
{
    const QString text = QStringLiteral("Хотите удалить выбранный шаблон \"") +
                         query()->value(row, QStringLiteral("ats_name")).toString() + QStringLiteral("\"?");
    // Any answer other than Yes leaves the table untouched.
    if (TimedMessageDlg(QStringLiteral("Удаление шаблона"), text, mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    database().ExecSql(DeleteSql(keyOf(row)));
    refresh();
}

void TemplateTab::addRow()
{
    // The new template is stored first and then edited like any other.
    database().ExecSql(NewTemplateSql());
    // The id has to be fetched before another insert can replace it. It is also what finds the new
    // row after the reload, since ListSql sets no order and the row may stand anywhere.
    const qint64 id = database().LastInsertId();
    refresh();
    const int row = query()->findRow(QStringLiteral("id"), id);
    if (row < 0) {
        ShowPlainMessage(this, QStringLiteral("Ошибка № 126. Не найдена вставленная запись."));
        return;
    }
    selectRow(row);
    // The insert is not undone when the dialog is cancelled: the template then stays in the list
    // with its starting values.
    editRow(row);
}

void TemplateTab::editRow(int row)
{
    Database &db = database();
    auto text = [&](const char *field) { return query()->value(row, QString::fromLatin1(field)).toString().trimmed(); };
    TemplateEntry e;
    e.ats_name = text("ats_name");
    e.ats_Date = text("ats_Date");
    e.ats_Time = text("ats_Time");
    e.IntNumb = text("IntNumb");
    e.LineNumb = text("LineNumb");
    e.CallNumb = text("CallNumb");
    e.IncomingMark = text("IncomingMark");
    e.SpeakTime = text("SpeakTime");
    e.accountCode = text("accountCode");
    e.ats_money = text("ats_money");
    e.trimSec = text("trimSec");
    e.disa_sec = text("disa_sec");
    e.clip = text("clip");
    e.IncomingMarks = text("IncomingMarks");
    e.OutgoingMarks = text("OutgoingMarks");
    e.DdiMarks = text("DdiMarks");
    auto number = [&](const char *field, int missing) {
        const QVariant v = query()->value(row, QString::fromLatin1(field));
        return v.isValid() && !v.isNull() ? v.toInt() : missing;
    };
    e.DateFormat = number("DateFormat", -1);
    e.MinLineLength = QString::number(number("MinLineLength", 60));
    e.TimeIsEnd = number("TimeIsEnd", 0) != 0;
    e.RecordKind =
        number("RecordKind", 0) == PbxTemplate::Delimited ? PbxTemplate::Delimited : PbxTemplate::FixedColumns;
    {
        const QVariant separator = query()->value(row, QStringLiteral("FieldSeparator"));
        e.FieldSeparator =
            separator.isValid() && !separator.toString().isEmpty() ? separator.toString() : QStringLiteral(",");
    }
    e.DirectionRule = number("DirectionRule", 0) == PbxTemplate::ByInternalNumber ? PbxTemplate::ByInternalNumber
                                                                                  : PbxTemplate::ByMarks;
    e.InternalDigits = text("InternalDigits");
    e.current = text("current") == QLatin1String("1");
    const qint64 id = keyOf(row);

    TfrmEditShablon dialog(window());
    dialog.setEntry(e);
    TemplateWizard::Context context;
    context.settings = m_engine.settings().parser;
    context.logFolder = m_engine.logs().folder;
    context.tcpMode = !m_engine.settings().serialMode();
    auto store = std::make_shared<CallStore>(db, m_engine.logs());
    context.lookup = [store](int line) { return store->lookupLine(line); };
    try {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, RowSql(id), true);
        if (q.next())
            context.stored = q.record();
    } catch (const std::exception &) {
        // The boxes alone make the template.
    }
    dialog.wizard()->setContext(context);
    if (!runDialog(dialog))
        return;
    TemplateEntry changed = dialog.entry();
    changed.disa_sec = templatepreview::OptionalPosition(changed.disa_sec);
    changed.clip = templatepreview::OptionalPosition(changed.clip);
    if (changed.current)
        db.ExecSql(ClearCurrentSql());
    db.ExecSql(UpdateSql(changed, id));
    reopenAt(id, MissingRow::Keep);
    if (db.SelectInt(CountCurrentSql()) == 0)
        ShowPlainMessage(this, NoCurrentText());
}

// Passes the template already marked current to the engine. It runs no statement that moves the
// mark; that happens when a template is saved in editRow.
void TemplateTab::btnApplyTemplateClick()
{
    Database &db = m_engine.database();
    try {
        // The list may not have been loaded yet, and the lines below use the query without a
        // further test.
        if (!query())
            refresh();
        // Moves the selection to the marked row, so the user need not look for it. With no marked
        // row in the list the selection stays where it was.
        const int current = query()->findRow(QStringLiteral("current"), 1);
        if (current >= 0)
            selectRow(current);
        if (query()->isEmpty()) {
            ShowPlainMessage(this, QStringLiteral("Шаблоны не нейдены"));
            return;
        }
        // The count comes from the database while the grid shows the last loaded list, so the two
        // can differ. Only a count of exactly 1 goes on: 0 and 2 or more each end with their own
        // message.
        const qint64 count = db.SelectInt(CountCurrentSql());
        if (count == 0) {
            ShowPlainMessage(this, NoCurrentApplyText());
            return;
        }
        if (count >= 2) {
            ShowPlainMessage(this, SeveralCurrentText());
            return;
        }
        const int row = currentRow();
        // Stops the case where the database counts one mark but the selected row of the loaded
        // list does not carry it.
        if (!isCurrentRow(row)) {
            ShowPlainMessage(this,
                             QStringLiteral("Шаблон выделенной записи не был применён как \"Текущий\"\r\nВыделите "
                                            "запись которая была применена как \"Текущий шаблон\""));
            return;
        }
        const QString name = query()->value(row, QStringLiteral("ats_name")).toString();
        if (TimedMessageDlg(QStringLiteral("Применение шаблона"),
                            QStringLiteral("Использовать шаблон \"") + name + QStringLiteral("\" как \"Текущий\"?"),
                            mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
            return;
        try {
            QSqlQuery q = db.newQuery();
            // The record is read again by id, so the engine gets the values stored now and not
            // those of the loaded list.
            db.OpenSql(q, RowSql(query()->value(row, QStringLiteral("id")).toLongLong()), true);
            // The row may have been deleted since the list was loaded, and then there is no record
            // to hand over.
            if (!q.next())
                throw AppError(QStringLiteral("Шаблоны не нейдены"));
            m_engine.writeTemplate(q.record());
        } catch (const std::exception &e) {
            // Failures while reading or writing the template are logged as well as shown, and the
            // return keeps the success message below from appearing.
            m_engine.logs().smdr.dated(QStringLiteral(", Ошибка № 253  применения шаблона: ") + ErrorText(e));
            ShowPlainMessage(this, QStringLiteral("Ошибка применения шаблона: ") + ErrorText(e));
            return;
        }
        TimedMessageDlg(QStringLiteral("Применение шаблона"),
                        QStringLiteral("Шаблон \"") + name + QStringLiteral("\" применён как \"Текущий\"?"),
                        mtInformation, mbOK, false, 0);
    } catch (const std::exception &e) {
        // Catches what fails outside the inner block, such as the reload or the count; this is
        // shown to the user but not logged here.
        ShowPlainMessage(this, ErrorText(e));
    }
}

} // namespace collection
