#include "shared/window/setcolumns.h"

#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/window/datagrid.h"
#include "shared/window/gridcolors.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int EntryRole = Qt::UserRole + 1;

bool confirm(const QString &caption, const QString &text, MsgKind kind = mtConfirmation, bool centred = false)
{
    return TimedMessageDlg(caption, text, kind, mbYes | mbNo, !centred, 0) == mrYes;
}

QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------- ColumnList

ColumnList::ColumnList(QWidget *parent) : QListWidget(parent)
{
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ColumnList::setEntries(const QList<ColumnEntry> &entries)
{
    clear();
    m_entries = entries;
    for (int i = 0; i < m_entries.size(); ++i) {
        auto *item = new QListWidgetItem(m_entries[i].caption, this);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
        item->setCheckState(m_entries[i].visible ? Qt::Checked : Qt::Unchecked);
        item->setData(EntryRole, i);
        item->setBackground(m_entries[i].colour);
    }
}

const ColumnEntry &ColumnList::entryAt(int row) const
{
    return m_entries[item(row)->data(EntryRole).toInt()];
}

void ColumnList::moveEntry(int from, int target)
{
    if (from < 0 || from >= count() || target < 0 || target >= count())
        return;
    QListWidgetItem *dragged = item(from);
    const int entry = dragged->data(EntryRole).toInt();
    auto *fresh = new QListWidgetItem(dragged->text());
    fresh->setFlags(dragged->flags());
    fresh->setData(EntryRole, entry);
    fresh->setBackground(m_entries[entry].colour);
    fresh->setCheckState(m_entries[entry].visible ? Qt::Checked : Qt::Unchecked);
    insertItem(target, fresh);
    delete takeItem(row(dragged));
    setCurrentItem(fresh);
}

void ColumnList::dropEvent(QDropEvent *event)
{
    QListWidgetItem *target = itemAt(event->position().toPoint());
    QListWidgetItem *dragged = currentItem();
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (!target || !dragged)
        return;
    moveEntry(row(dragged), row(target));
}

void ColumnList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (state() == QAbstractItemView::EditingState) {
            QListWidget::keyPressEvent(event);
            return;
        }
        if (!currentItem() || !currentItem()->isSelected())
            ShowPlainMessage(this, QStringLiteral("Выберите нужный столбец!"));
        else
            editItem(currentItem());
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- TfrmSetColumns

std::function<bool(QColor &)> &TfrmSetColumns::colourChooser()
{
    static std::function<bool(QColor &)> chooser = [](QColor &c) {
        const QColor picked = QColorDialog::getColor(c, QApplication::activeWindow(), QString());
        if (!picked.isValid())
            return false;
        c = picked;
        return true;
    };
    return chooser;
}

TfrmSetColumns::TfrmSetColumns(QWidget *parent) : TfrmDialog(parent)
{
    setWindowTitle(QStringLiteral("Список доступных столбцов.  (изменить - Enter)"));
    btnOk()->setAutoDefault(false);
    btnOk()->setDefault(false);
    btnCancel()->setAutoDefault(false);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    pgcMain = new QTabWidget(body());
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    layout->addWidget(pgcMain);

    // "Цвета"
    auto *tabColours = new QWidget;
    auto *cl = new QVBoxLayout(tabColours);
    cl->addWidget(new QLabel(QStringLiteral("Столбцы таблицы: (Drag & drop)")));
    lvColumns = new ColumnList(tabColours);
    lvColumns->setObjectName(QStringLiteral("lvColumns"));
    cl->addWidget(lvColumns, 1);
    auto *colourRow = new QHBoxLayout;
    auto *colourBox = new QGroupBox(QStringLiteral(" Цвет столбца:"));
    auto *cbl = new QHBoxLayout(colourBox);
    pnlColumnColor = new QLabel;
    pnlColumnColor->setObjectName(QStringLiteral("pnlColumnColor"));
    pnlColumnColor->setMinimumSize(40, 20);
    pnlColumnColor->setFrameShape(QFrame::Box);
    pnlColumnColor->setAutoFillBackground(true);
    cbl->addWidget(pnlColumnColor, 1);
    QPushButton *btnColour = button(QStringLiteral("Выбрать"), colourBox);
    QPushButton *btnColourDefault = button(QStringLiteral("По умолчанию"), colourBox);
    cbl->addWidget(btnColour);
    cbl->addWidget(btnColourDefault);
    colourRow->addWidget(colourBox);
    cl->addLayout(colourRow);
    pnlInfo = new QLabel;
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setFrameShape(QFrame::StyledPanel);
    cl->addWidget(pnlInfo);
    pgcMain->addTab(tabColours, QStringLiteral("Цвета"));

    // "Другие свойства"
    auto *tabOther = new QWidget;
    auto *ol = new QVBoxLayout(tabOther);
    auto *gridBox = new QGroupBox(QStringLiteral("Настройка выбранной таблицы:"));
    auto *gl = new QGridLayout(gridBox);
    auto spin = [&](const QString &label, int min, int max, int row) {
        auto *s = new QSpinBox(gridBox);
        s->setRange(min, max);
        gl->addWidget(new QLabel(label), row, 0);
        gl->addWidget(s, row, 1);
        return s;
    };
    edRowHeight = spin(QStringLiteral("Высота строки:"), 0, 32, 0);
    edTitleHeight = spin(QStringLiteral("Высота заголовка:"), 0, 32, 1);
    edFontSize = spin(QStringLiteral("Шрифт таблицы:"), 6, 12, 2);
    edFontSize->setValue(8);
    chbBoldTitle = new QCheckBox(QStringLiteral("Жирный шрифт заголовка таблицы"));
    chbFlat = new QCheckBox(QStringLiteral("Плоский вид таблицы"));
    chbRecNo = new QCheckBox(QStringLiteral("Нумерация строк"));
    chbIndicator = new QCheckBox(QStringLiteral("Индикатор строки"));
    chbGridLines = new QCheckBox(QStringLiteral("Сетка таблицы"));
    int r = 3;
    for (QCheckBox *c : {chbBoldTitle, chbFlat, chbRecNo, chbIndicator, chbGridLines})
        gl->addWidget(c, r++, 0, 1, 2);
    QPushButton *btnPropsDefault = button(QStringLiteral("По умолчанию"), gridBox);
    gl->addWidget(btnPropsDefault, r, 1);
    ol->addWidget(gridBox);
    auto *sharedBox = new QGroupBox(QStringLiteral("Общая настройка для всех таблиц:"));
    auto *sl = new QGridLayout(sharedBox);
    auto sharedRow = [&](const QString &label, QLabel *&panel, int row, bool cell) {
        sl->addWidget(new QLabel(label), row, 0);
        panel = new QLabel;
        panel->setMinimumSize(40, 20);
        panel->setFrameShape(QFrame::Box);
        panel->setAutoFillBackground(true);
        sl->addWidget(panel, row, 1);
        QPushButton *choose = button(QStringLiteral("Выбрать"), sharedBox);
        QPushButton *reset = button(QStringLiteral("По умолчанию"), sharedBox);
        sl->addWidget(choose, row, 2);
        sl->addWidget(reset, row, 3);
        connect(choose, &QPushButton::clicked, this, [this, cell] { chooseSharedColour(cell); });
        connect(reset, &QPushButton::clicked, this, [this, cell] { resetSharedColour(cell); });
    };
    sharedRow(QStringLiteral(" Цвет ячейки:"), pnlCellColor, 0, true);
    sharedRow(QStringLiteral(" Цвет строки:"), pnlRowColor, 1, false);
    pnlCellColor->setObjectName(QStringLiteral("pnlCellColor"));
    pnlRowColor->setObjectName(QStringLiteral("pnlRowColor"));
    ol->addWidget(sharedBox);
    ol->addStretch(1);
    pgcMain->addTab(tabOther, QStringLiteral("Другие свойства"));

    // "Умолчания"
    auto *tabDefaults = new QWidget;
    auto *dl = new QVBoxLayout(tabDefaults);
    auto *resetBox = new QGroupBox(QStringLiteral("Сброс настроек формы по умолчанию: "));
    auto *rl = new QVBoxLayout(resetBox);
    rl->addWidget(new QLabel(QStringLiteral("Все настройки формы и таблиц \nбудут сброшены по умочанию")));
    QPushButton *btnReset = button(QStringLiteral("Выполнить"), resetBox);
    btnReset->setObjectName(QStringLiteral("btnResetLayout"));
    rl->addWidget(btnReset, 0, Qt::AlignLeft);
    dl->addWidget(resetBox);
    dl->addStretch(1);
    pgcMain->addTab(tabDefaults, QStringLiteral("Умолчания"));

    pgcMain->setCurrentIndex(0);
    showColour(pnlRowColor, ColorFromBgr(SharedGridColors().selectedColor));
    showColour(pnlCellColor, ColorFromBgr(SharedGridColors().focusedColor));

    connect(btnColour, &QPushButton::clicked, this, &TfrmSetColumns::chooseColumnColour);
    connect(btnColourDefault, &QPushButton::clicked, this, &TfrmSetColumns::resetColumnColours);
    connect(btnPropsDefault, &QPushButton::clicked, this, &TfrmSetColumns::resetProperties);
    connect(btnReset, &QPushButton::clicked, this, &TfrmSetColumns::resetWindowLayout);
    connect(lvColumns, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const ColumnEntry &e = lvColumns->entryAt(lvColumns->row(item));
        pnlInfo->setText(QString::number(e.initialIndex) + QStringLiteral(", ") + e.caption + QStringLiteral(", ") +
                         e.fieldName);
    });
    connect(lvColumns, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showColour(pnlColumnColor, lvColumns->entryAt(row).colour);
    });
    resize(420, 460);
}

void TfrmSetColumns::showColour(QLabel *panel, const QColor &colour)
{
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, colour);
    panel->setPalette(p);
}

void TfrmSetColumns::fillFrom(const DataGrid &grid)
{
    m_grid = const_cast<DataGrid *>(&grid);
    chbFlat->setChecked(grid.flat());
    chbRecNo->setChecked(grid.showRecNo());
    chbIndicator->setChecked(grid.showIndicator());
    edFontSize->setValue(grid.fontSize());
    edRowHeight->setValue(grid.rowHeight());
    edTitleHeight->setValue(grid.titleHeight());
    chbGridLines->setChecked(grid.gridLines());
    QList<ColumnEntry> entries;
    bool lastBold = false;
    const QList<GridColumn> &cols = grid.columns();
    for (int i = 0; i < cols.size(); ++i) {
        const GridColumn &c = cols[i];
        ColumnEntry e;
        e.colour = c.color.isValid() ? c.color : QColor(Qt::white);
        e.initialIndex = i;
        e.width = c.width;
        e.caption = (c.caption.isEmpty() ? c.fieldName : c.caption).trimmed();
        e.fieldName = c.fieldName;
        e.checkBoxes = c.checkBoxes;
        e.visible = c.visible;
        e.titleAlignment = c.titleAlignment;
        e.alignment = c.alignment;
        entries << e;
        lastBold = c.titleBold;
    }
    lvColumns->setEntries(entries);
    chbBoldTitle->setChecked(lastBold);
}

void TfrmSetColumns::applyTo(DataGrid &grid) const
{
    QList<GridColumn> cols;
    for (int i = 0; i < lvColumns->count(); ++i) {
        const QListWidgetItem *item = lvColumns->item(i);
        const ColumnEntry &e = lvColumns->entryAt(i);
        GridColumn c;
        c.fieldName = e.fieldName;
        c.caption = item->text().trimmed();
        c.checkBoxes = e.checkBoxes;
        c.visible = item->checkState() == Qt::Checked;
        c.color = e.colour == QColor(Qt::white) ? QColor() : e.colour;
        c.titleBold = chbBoldTitle->isChecked();
        c.width = e.width;
        c.titleAlignment = e.titleAlignment;
        c.alignment = e.alignment;
        // the number format belongs to the field, wherever its column moved
        const int old = grid.columnIndexOf(e.fieldName);
        if (old >= 0)
            c.displayFormat = grid.columns()[old].displayFormat;
        cols << c;
    }
    // columns the list did not show (fields added since) stay at the end
    for (const GridColumn &old : grid.columns()) {
        bool listed = false;
        for (const GridColumn &c : cols)
            listed = listed || c.fieldName.compare(old.fieldName, Qt::CaseInsensitive) == 0;
        if (!listed)
            cols << old;
    }
    grid.setColumns(cols);
    grid.setFlat(chbFlat->isChecked());
    grid.setRowHeight(edRowHeight->value());
    grid.setTitleHeight(edTitleHeight->value());
    grid.setFontSize(edFontSize->value());
    grid.setShowRecNo(chbRecNo->isChecked());
    grid.setShowIndicator(chbIndicator->isChecked());
    grid.setGridLines(chbGridLines->isChecked());
    grid.viewport()->update();
}

void TfrmSetColumns::chooseColumnColour()
{
    const int row = lvColumns->currentRow();
    if (row < 0 || !lvColumns->currentItem()->isSelected()) {
        ShowPlainMessage(this, QStringLiteral("Выберите столбец"));
        return;
    }
    const int entry = lvColumns->currentItem()->data(EntryRole).toInt();
    QColor c = lvColumns->entries()[entry].colour;
    if (colourChooser()(c)) {
        lvColumns->entries()[entry].colour = c;
        lvColumns->currentItem()->setBackground(c);
    }
    showColour(pnlColumnColor, c);
    lvColumns->viewport()->update();
}

void TfrmSetColumns::resetColumnColours()
{
    if (!confirm(QStringLiteral("Настройка таблицы"), QStringLiteral("Сбросить цвета столбцов по умолчанию?")))
        return;
    for (ColumnEntry &e : lvColumns->entries())
        e.colour = Qt::white;
    for (int i = 0; i < lvColumns->count(); ++i)
        lvColumns->item(i)->setBackground(QColor(Qt::white));
    showColour(pnlColumnColor, Qt::white);
}

void TfrmSetColumns::resetProperties()
{
    if (!confirm(QStringLiteral("Настройка таблицы"), QStringLiteral("Сбросить все параметры по умолчанию?")))
        return;
    chbBoldTitle->setChecked(true);
    edRowHeight->setValue(0);
    edTitleHeight->setValue(0);
    chbFlat->setChecked(false);
    chbRecNo->setChecked(false);
    chbIndicator->setChecked(true);
    edFontSize->setValue(8);
}

void TfrmSetColumns::chooseSharedColour(bool cell)
{
    quint32 &value = cell ? SharedGridColors().focusedColor : SharedGridColors().selectedColor;
    QColor c = ColorFromBgr(value);
    if (colourChooser()(c)) {
        value = BgrFromColor(c);
        showColour(cell ? pnlCellColor : pnlRowColor, c);
        if (m_grid)
            m_grid->viewport()->update();
    }
}

void TfrmSetColumns::resetSharedColour(bool cell)
{
    if (!confirm(cell ? QStringLiteral("Цвет выбранной ячейки") : QStringLiteral("Цвет выбранной строки"),
                 QStringLiteral("  Сбросить по умолчанию?  ")))
        return;
    quint32 &value = cell ? SharedGridColors().focusedColor : SharedGridColors().selectedColor;
    value = cell ? GridColors::kDialogFocusedDefault : GridColors::kDialogSelectedDefault;
    showColour(cell ? pnlCellColor : pnlRowColor, ColorFromBgr(value));
    if (m_grid)
        m_grid->viewport()->update();
}

void TfrmSetColumns::resetWindowLayout()
{
    if (!confirm(
            QStringLiteral("Удаление настроек формы"),
            QStringLiteral("При удалении настроек форма будет закрыта. Убедитесь что данные сохранены.\r\nПродолжить?"),
            mtWarning, true))
        return;
    QWidget *window = m_grid ? m_grid->window() : nullptr;
    if (auto *owner = qobject_cast<TfrmDialog *>(window))
        owner->resetLayout();
    else if (window && window->metaObject()->indexOfMethod("resetLayout()") >= 0)
        QMetaObject::invokeMethod(window, "resetLayout", Qt::DirectConnection); // a window with its own layout storage
    layoutSaveEnabled = false;
    if (window)
        window->close();
    reject();
}

void EditGridColumns(QWidget *widget)
{
    auto *grid = qobject_cast<DataGrid *>(widget);
    if (!grid) {
        TimedMessageDlg(QStringLiteral("Управление столбцами"),
                        QStringLiteral("Выделите таблицу, столбцы которой Вы хотите изменить"), mtError, mbOK, true, 5);
        return;
    }
    try {
        TfrmSetColumns dlg(grid->window());
        dlg.fillFrom(*grid);
        if (dlg.exec() == QDialog::Accepted)
            dlg.applyTo(*grid);
    } catch (const std::exception &e) {
        TimedMessageDlg(QStringLiteral("Управление столбцами"), QStringLiteral("Ошибка ") + ErrorText(e), mtError, mbOK,
                        true, 0);
    }
}

// ---------------------------------------------------------------- the collector's variant

TfrmSetColumnsBrenvik::TfrmSetColumnsBrenvik(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Список доступных столбцов"));
    auto *layout = new QVBoxLayout(this);
    clbColumns = new QListWidget(this);
    clbColumns->setObjectName(QStringLiteral("clbColumns"));
    clbColumns->setFlow(QListView::TopToBottom);
    clbColumns->setWrapping(true);
    clbColumns->setResizeMode(QListView::Adjust);
    layout->addWidget(clbColumns, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    buttons->setCenterButtons(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(380, 260);
}

void TfrmSetColumnsBrenvik::fillFrom(const DataGrid &grid)
{
    clbColumns->clear();
    for (const GridColumn &c : grid.columns()) {
        auto *item = new QListWidgetItem((c.caption.isEmpty() ? c.fieldName : c.caption).trimmed(), clbColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setCheckState(c.visible ? Qt::Checked : Qt::Unchecked);
    }
    // two columns: the list is as high as half the items, so they wrap into a second column
    const int rowHeight = qMax(18, clbColumns->sizeHintForRow(0)) + 2;
    const int rows = qMax(1, int(clbColumns->count() + 1) / 2);
    clbColumns->setGridSize(QSize(180, rowHeight));
    clbColumns->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    clbColumns->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    clbColumns->setFixedHeight(rows * rowHeight + 2 * clbColumns->frameWidth() + 8);
    clbColumns->setMinimumWidth(2 * 180 + 2 * clbColumns->frameWidth() + 8);
    adjustSize();
}

void TfrmSetColumnsBrenvik::applyTo(DataGrid &grid) const
{
    QList<GridColumn> cols = grid.columns();
    for (int i = 0; i < cols.size() && i < clbColumns->count(); ++i) {
        cols[i].caption = clbColumns->item(i)->text();
        cols[i].visible = clbColumns->item(i)->checkState() == Qt::Checked;
    }
    grid.setColumns(cols);
}

void EditGridColumnsBrenvik(QWidget *widget)
{
    auto *grid = qobject_cast<DataGrid *>(widget);
    if (!grid) {
        TimedMessageDlg(QStringLiteral("Управление столбцами"),
                        QStringLiteral("Выделите таблицу, столбцы которой Вы хотите изменить"), mtError, mbOK, true, 1);
        return;
    }
    try {
        TfrmSetColumnsBrenvik dlg(grid->window());
        dlg.fillFrom(*grid);
        if (dlg.exec() == QDialog::Accepted)
            dlg.applyTo(*grid);
    } catch (const std::exception &e) {
        TimedMessageDlg(QStringLiteral("Управление столбцами"), QStringLiteral("Ошибка ") + ErrorText(e), mtError, mbOK,
                        true, 5);
    }
}
