#include "collection/window/tfrmlineconv.h"

#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace collection {

using lineconv::LineEntry;

// --- dialog ----------------------------------------------------------------------------

TfrmLineConv::TfrmLineConv(Database &db, LineConvVariant variant, QWidget *parent) : TfrmDialog(parent)
{
    const bool brenvik = variant == LineConvVariant::Brenvik;
    setObjectName(QStringLiteral("frmLineConv"));
    setWindowTitle(QStringLiteral("Линии"));
    auto *form = new QFormLayout;
    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(body());
        e->setObjectName(name);
        return e;
    };
    edtLine = edit(QStringLiteral("edtLine"));
    edtLinePhone = edit(QStringLiteral("edtLinePhone"));
    edtDescr = edit(QStringLiteral("edtDescr"));
    cbbLlineType = new QComboBox(body());
    cbbLlineType->setObjectName(QStringLiteral("cbbLlineType"));
    DBMemo1 = new QPlainTextEdit(body());
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setReadOnly(true);
    DBMemo1->setMaximumHeight(brenvik ? 80 : 64);
    form->addRow(QStringLiteral("Номер линии"), edtLine);
    form->addRow(QStringLiteral("Телефон линии"), edtLinePhone);
    form->addRow(QStringLiteral("Тарифный план:"), cbbLlineType);
    form->addRow(QStringLiteral("Примечание:"), edtDescr);
    form->addRow(QStringLiteral("Примечание к тарифному плану:"), DBMemo1);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    if (brenvik) {
        edtLine->setToolTip(QStringLiteral("Порядковый номер линии. Например 1"));
        edtLinePhone->setToolTip(QStringLiteral("Реальный телефон линии. Например 2560596"));
        cbbLlineType->setToolTip(QStringLiteral("Тарифный план линии"));
        setMinimumWidth(420);
    } else {
        setMinimumWidth(360);
        setStoredProperties(0); // centred on its owner every time
    }

    // qrLlineType: the plans only; a new line starts with none chosen.
    try {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, lineconv::PlanSql(), true);
        while (q.next()) {
            cbbLlineType->addItem(q.value(QStringLiteral("NameTarPlan")).toString(),
                                  q.value(QStringLiteral("idPlan")).toString());
            m_planNotes << q.value(QStringLiteral("PrimTarPlan")).toString();
        }
    } catch (const std::exception &) {
        // logged by the database routines; the list stays empty
    }
    cbbLlineType->setCurrentIndex(-1);
    connect(cbbLlineType, &QComboBox::currentIndexChanged, this, &TfrmLineConv::showPlanNote);
    finishSetUp();
}

void TfrmLineConv::showPlanNote()
{
    DBMemo1->setPlainText(m_planNotes.value(cbbLlineType->currentIndex()));
}

void TfrmLineConv::setEntry(const LineEntry &e)
{
    edtLine->setText(e.n_line);
    edtLinePhone->setText(e.n_number);
    edtDescr->setText(e.Descr);
    cbbLlineType->setCurrentIndex(cbbLlineType->findData(e.tarPlan.trimmed()));
    showPlanNote();
}

LineEntry TfrmLineConv::entry() const
{
    return {edtLine->text(), edtLinePhone->text(), edtDescr->text(), cbbLlineType->currentData().toString()};
}

bool TfrmLineConv::FormCloseQuery()
{
    int field = 0;
    const QString message = lineconv::CheckEntry(entry(), &field);
    if (message.isEmpty())
        return true;
    ShowPlainMessage(this, message);
    (field == 1 ? edtLine : edtLinePhone)->setFocus();
    return false;
}

void TfrmLineConv::accept()
{
    if (FormCloseQuery())
        TfrmDialog::accept();
}

// --- list ------------------------------------------------------------------------------

LineConvPanel::LineConvPanel(Database &db, const LogFile &log, LineConvVariant variant, QWidget *parent)
    : ReferenceBookPanel(db, log, parent), m_variant(variant)
{
    setList(lineconv::ListSql(), QStringLiteral("qrConversion"));
    setFocusField(QStringLiteral("n_line"));
    btnAdd = addActionButton(BookAction::Add, QStringLiteral("btnAdd"), QStringLiteral("Добавить"));
    btnDelete = addActionButton(BookAction::Delete, QStringLiteral("btnDelete"), QStringLiteral("Удалить"));
    btnEdit = addActionButton(BookAction::Edit, QStringLiteral("btnEdit"), QStringLiteral("Изменить"));
    btnRefresh = addRefreshButton(QStringLiteral("btnRefresh"), QStringLiteral("Обновить"));
    for (QToolButton *b : {btnAdd, btnDelete, btnEdit, btnRefresh})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    chbLineConv = new QCheckBox(QStringLiteral("Включено"), this);
    chbLineConv->setObjectName(QStringLiteral("chbLineConv"));
    chbLineConv->setToolTip(QStringLiteral("Преобразовывать номера линий в номера телефонов линий"));
    chbLineConv->setVisible(variant == LineConvVariant::Brenvik);
    addToBar(chbLineConv);

    grConvertLine = grid();
    grConvertLine->setObjectName(QStringLiteral("grConvertLine"));
    grConvertLine->setAutoSort(false);
    connect(grConvertLine, &DataGrid::sortMarksChanged, this, &LineConvPanel::grConvertLineSortMarkingChanged);
    QList<GridColumn> columns;
    auto column = [&columns](const QString &field, const QString &caption, int width, bool visible = true) {
        GridColumn c;
        c.fieldName = field;
        c.caption = caption;
        c.width = width;
        c.visible = visible;
        columns << c;
    };
    column(QStringLiteral("id"), QStringLiteral("id"), 40, false);
    column(QStringLiteral("n_line"), QStringLiteral("Номер линии"), 90);
    columns.last().alignment = Qt::AlignCenter;
    column(QStringLiteral("n_number"), QStringLiteral("Номер телефона линии"), 140);
    column(QStringLiteral("NameTarPlan"), QStringLiteral("Тарифный план"), 140);
    column(QStringLiteral("Descr"), QStringLiteral("Примечание к линии"), 160);
    column(QStringLiteral("PrimTarPlan"), QStringLiteral("Примечание к тарифному плану"), 160);
    column(QStringLiteral("tarPlan"), QStringLiteral("tarPlan"), 40, false);
    column(QStringLiteral("idPlan"), QStringLiteral("idPlan"), 40, false);
    grConvertLine->setColumns(columns);
    // The line number in bold maroon.
    grConvertLine->setCellColouring([this](const QModelIndex &index, bool, bool, CellLook &look) {
        if (query() &&
            query()->fieldNames().value(index.column()).compare(QLatin1String("n_line"), Qt::CaseInsensitive) == 0) {
            look.text = QColor(128, 0, 0);
            look.font.setBold(true);
        }
    });

    runDialog = [](TfrmLineConv &dialog) { return dialog.exec() == QDialog::Accepted; };
}

void LineConvPanel::grConvertLineSortMarkingChanged()
{
    if (m_marking)
        return;
    const QList<SortMark> marks = grConvertLine->sortMarks();
    // One column at a time, and only the line's own columns; a title that does not sort changes nothing.
    QList<SortMark> kept;
    for (auto it = marks.crbegin(); it != marks.crend() && kept.isEmpty(); ++it)
        if (lineconv::IsSortField(it->fieldName))
            kept = {*it};
    const bool unchanged = kept.isEmpty() && !marks.isEmpty();
    if (unchanged)
        kept = m_sortMarks;
    const auto same = [](const QList<SortMark> &a, const QList<SortMark> &b) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].fieldName.compare(b[i].fieldName, Qt::CaseInsensitive) != 0 || a[i].descending != b[i].descending)
                return false;
        return true;
    };
    if (!same(kept, marks)) {
        m_marking = true;
        grConvertLine->setSortMarks(kept);
        m_marking = false;
    }
    if (unchanged)
        return;
    m_sortMarks = kept;
    try {
        if (!query()) {
            refresh();
        }
        query()->close();
        query()->setSql(lineconv::ListSqlOrderedBy(lineconv::SortClause(kept)));
        query()->open();
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка: ") + ErrorText(e));
    }
}

void LineConvPanel::fail(const QString &message)
{
    TimedMessageDlg(QStringLiteral("Линии"), lineconv::FailureText(message), mtError, mbOK, false, 0);
}

bool LineConvPanel::save(const QString &statement)
{
    const QString error = lineconv::RunChange(database(), right(), statement);
    if (!error.isEmpty())
        fail(error);
    return error.isEmpty();
}

void LineConvPanel::deleteRow(int row)
{
    const qint64 id = keyOf(row);
    const QString text = QStringLiteral("Удалить линию \"") + query()->value(row, QStringLiteral("n_line")).toString() +
                         QStringLiteral("\", ") + query()->value(row, QStringLiteral("n_number")).toString() +
                         QStringLiteral("?");
    if (TimedMessageDlg(QStringLiteral("Удаление"), text, mtConfirmation, mbYes | mbNo, true, 0) != mrYes)
        return;
    if (save(lineconv::DeleteSql(id)))
        reopenAt(id - 1, MissingRow::First);
}

void LineConvPanel::addRow()
{
    TfrmLineConv dialog(database(), m_variant, window());
    if (runDialog(dialog) && save(lineconv::InsertSql(dialog.entry())))
        reopenAt(-1, MissingRow::Last);
}

void LineConvPanel::editRow(int row)
{
    TfrmLineConv dialog(database(), m_variant, window());
    dialog.setEntry({query()->value(row, QStringLiteral("n_line")).toString().trimmed(),
                     query()->value(row, QStringLiteral("n_number")).toString().trimmed(),
                     query()->value(row, QStringLiteral("Descr")).toString().trimmed(),
                     query()->value(row, QStringLiteral("idPlan")).toString()});
    if (!runDialog(dialog))
        return;
    const qint64 id = keyOf(row);
    if (save(lineconv::UpdateSql(dialog.entry(), id)))
        reopenAt(id, MissingRow::Last);
}

void LineConvPanel::actionFailed(const std::exception &e)
{
    const QString message = ErrorText(e);
    log().dated(QStringLiteral(", Ошибка № 359 ") + message);
    fail(message);
}

} // namespace collection
