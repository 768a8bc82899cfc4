#include "tfrmlineconv.h"

#include "apperror.h"
#include "database.h"
#include "datagrid.h"
#include "sqlgridmodel.h"
#include "timedmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

using lineconv::LineEntry;

// --- dialog ----------------------------------------------------------------------------

TfrmLineConv::TfrmLineConv(Database &db, LineConvVariant variant, QWidget *parent) : TfrmDialog(parent)
{
    // The variant changes only tooltips, sizes and the stored properties here; the fields and
    // their checks are the same for both.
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
            // The plan id is kept as text, which is what setEntry searches for. Each note is
            // appended together with its item, so the index in the combo box is also the index in
            // m_planNotes; sorting or inserting items in one alone would show the wrong notes.
            cbbLlineType->addItem(q.value(QStringLiteral("NameTarPlan")).toString(),
                                  q.value(QStringLiteral("idPlan")).toString());
            m_planNotes << q.value(QStringLiteral("PrimTarPlan")).toString();
        }
    } catch (const std::exception &) {
        // logged by the database routines; the list stays empty
    }
    // A combo box selects its first item by itself when it is filled, so the choice has to be
    // cleared afterwards. The signal is connected only after that, so filling the list does not
    // call showPlanNote.
    cbbLlineType->setCurrentIndex(-1);
    connect(cbbLlineType, &QComboBox::currentIndexChanged, this, &TfrmLineConv::showPlanNote);
    finishSetUp();
}

void TfrmLineConv::showPlanNote()
{
    // With nothing chosen the index is -1, for which value() returns an empty string, and the memo
    // is cleared.
    DBMemo1->setPlainText(m_planNotes.value(cbbLlineType->currentIndex()));
}

void TfrmLineConv::setEntry(const LineEntry &e)
{
    edtLine->setText(e.n_line);
    edtLinePhone->setText(e.n_number);
    edtDescr->setText(e.Descr);
    // findData returns -1 for an empty id or one that is not in the list, which leaves no plan
    // chosen.
    cbbLlineType->setCurrentIndex(cbbLlineType->findData(e.tarPlan.trimmed()));
    // Called directly because the combo box sends no signal when its index stays the same.
    showPlanNote();
}

LineEntry TfrmLineConv::entry() const
{
    // The order must follow the members of LineEntry. Without a chosen plan currentData is an
    // invalid variant and gives an empty string, which the statements write as 0. The texts are
    // not trimmed here; CheckEntry and the statements do that.
    return {edtLine->text(), edtLinePhone->text(), edtDescr->text(), cbbLlineType->currentData().toString()};
}

bool TfrmLineConv::FormCloseQuery()
{
    // Whenever there is a message, CheckEntry sets this to 1 or 2, so the focus below needs to
    // tell only two fields apart.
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
    // When the check fails the base accept is not called, so the dialog stays open with what was
    // typed.
    if (FormCloseQuery())
        TfrmDialog::accept();
}

// --- list ------------------------------------------------------------------------------

LineConvPanel::LineConvPanel(Database &db, const LogFile &log, LineConvVariant variant, QWidget *parent)
    : QWidget(parent), m_db(db), m_log(log), m_variant(variant)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const QString &name, const QString &text, int tag) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setProperty("tag", tag);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        if (tag)
            connect(b, &QToolButton::clicked, this, [this, tag] { btnAddLineClick(tag); });
        return b;
    };
    btnAdd = button(QStringLiteral("btnAdd"), QStringLiteral("Добавить"), 100);
    btnDelete = button(QStringLiteral("btnDelete"), QStringLiteral("Удалить"), 101);
    btnEdit = button(QStringLiteral("btnEdit"), QStringLiteral("Изменить"), 102);
    btnRefresh = button(QStringLiteral("btnRefresh"), QStringLiteral("Обновить"), 0);
    btnRefresh->setToolTip(QStringLiteral("Обновить"));
    connect(btnRefresh, &QToolButton::clicked, this, [this] {
        try {
            refresh();
        } catch (const std::exception &e) {
            ShowPlainMessage(this, QStringLiteral("Ошибка: ") + ErrorText(e));
        }
    });
    chbLineConv = new QCheckBox(QStringLiteral("Включено"), this);
    chbLineConv->setObjectName(QStringLiteral("chbLineConv"));
    chbLineConv->setToolTip(QStringLiteral("Преобразовывать номера линий в номера телефонов линий"));
    chbLineConv->setVisible(variant == LineConvVariant::Brenvik);
    bar->addWidget(chbLineConv);
    bar->addStretch(1);
    layout->addLayout(bar);

    grConvertLine = new DataGrid(this);
    grConvertLine->setObjectName(QStringLiteral("grConvertLine"));
    grConvertLine->setProperty("tag", 102);
    grConvertLine->setLogFile(m_log);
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
        if (m_query && m_query->fieldNames().value(index.column()).compare(QLatin1String("n_line"), Qt::CaseInsensitive) == 0) {
            look.text = QColor(128, 0, 0);
            look.font.setBold(true);
        }
    });
    layout->addWidget(grConvertLine, 1);
    connect(grConvertLine, &QAbstractItemView::doubleClicked, this, [this] { btnAddLineClick(102); });

    runDialog = [](TfrmLineConv &dialog) { return dialog.exec() == QDialog::Accepted; };
}

void LineConvPanel::refresh()
{
    if (!m_query) {
        m_query = grConvertLine->openQuery(m_db, lineconv::ListSql(), QStringLiteral("qrConversion"));
        return;
    }
    m_query->close();
    m_query->open();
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
        if (!m_query) {
            refresh();
        }
        m_query->close();
        m_query->setSql(lineconv::ListSqlOrderedBy(lineconv::SortClause(kept)));
        m_query->open();
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка: ") + ErrorText(e));
    }
}

int LineConvPanel::currentRow() const
{
    const QModelIndex index = grConvertLine->currentIndex();
    return index.isValid() ? grConvertLine->toData(index).row() : (m_query && !m_query->isEmpty() ? 0 : -1);
}

qint64 LineConvPanel::currentId() const
{
    const int row = currentRow();
    return row < 0 ? -1 : m_query->value(row, QStringLiteral("id")).toLongLong();
}

void LineConvPanel::selectId(qint64 id, bool lastWhenMissing)
{
    if (!m_query || m_query->isEmpty())
        return;
    int row = id < 0 ? -1 : m_query->findRow(QStringLiteral("id"), id);
    if (row < 0)
        row = lastWhenMissing ? m_query->rowCount() - 1 : 0;
    const int column = qMax(0, m_query->fieldIndex(QStringLiteral("n_line")));
    grConvertLine->setCurrentIndex(grConvertLine->model()->index(row, column));
}

void LineConvPanel::fail(const QString &message)
{
    TimedMessageDlg(QStringLiteral("Линии"), lineconv::FailureText(message), mtError, mbOK, false, 0);
}

void LineConvPanel::btnAddLineClick(int tag)
{
    try {
        if (!m_query)
            refresh();
        if (tag == 101) {
            const int row = currentRow();
            if (row < 0)
                return;
            const qint64 id = m_query->value(row, QStringLiteral("id")).toLongLong();
            const QString text = QStringLiteral("Удалить линию \"") + m_query->value(row, QStringLiteral("n_line")).toString() +
                                 QStringLiteral("\", ") + m_query->value(row, QStringLiteral("n_number")).toString() +
                                 QStringLiteral("?");
            if (TimedMessageDlg(QStringLiteral("Удаление"), text, mtConfirmation, mbYes | mbNo, true, 0) != mrYes)
                return;
            const QString error = lineconv::RunChange(m_db, lineconv::DeleteSql(id));
            if (!error.isEmpty())
                return fail(error);
            refresh();
            selectId(id - 1, false);
            return;
        }
        const bool edit = tag == 102;
        int row = -1;
        if (edit) {
            row = currentRow();
            if (row < 0)
                return;
        }
        TfrmLineConv dialog(m_db, m_variant, window());
        if (edit)
            dialog.setEntry({m_query->value(row, QStringLiteral("n_line")).toString().trimmed(),
                             m_query->value(row, QStringLiteral("n_number")).toString().trimmed(),
                             m_query->value(row, QStringLiteral("Descr")).toString().trimmed(),
                             m_query->value(row, QStringLiteral("idPlan")).toString()});
        if (!runDialog(dialog))
            return;
        const qint64 id = edit ? m_query->value(row, QStringLiteral("id")).toLongLong() : -1;
        const QString error = lineconv::RunChange(
            m_db, edit ? lineconv::UpdateSql(dialog.entry(), id) : lineconv::InsertSql(dialog.entry()));
        if (!error.isEmpty())
            return fail(error);
        refresh();
        selectId(id, true);
    } catch (const std::exception &e) {
        const QString message = ErrorText(e);
        m_log.dated(QStringLiteral(", Ошибка № 359 ") + message);
        fail(message);
    }
}
