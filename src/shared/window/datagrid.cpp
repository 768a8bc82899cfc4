#include "shared/window/datagrid.h"

#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/core/numberformat.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/gridcolors.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

QString fieldOf(const QAbstractItemModel *model, int section)
{
    if (!model)
        return {};
    const QVariant name = model->headerData(section, Qt::Horizontal, FieldNameRole);
    return name.isValid() ? name.toString() : model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
}

bool isChecked(const QVariant &v)
{
    if (v.isNull())
        return false;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d != 0;
    const QString s = v.toString().trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("y") || s == QLatin1String("yes");
}

} // namespace

// Adds the grid's captions, title fonts, alignments, check boxes and row numbers to the data.
class GridProxy : public QIdentityProxyModel {
public:
    GridProxy(DataGrid *grid) : QIdentityProxyModel(grid), m_grid(grid) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical) {
            if (role == Qt::DisplayRole) {
                QString text;
                if (m_grid->m_showIndicator && m_grid->currentIndex().row() == section)
                    text = QStringLiteral("\u25B8");
                if (m_grid->m_showRecNo)
                    text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QString::number(section + 1);
                return text;
            }
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return QIdentityProxyModel::headerData(section, orientation, role);
        }
        const GridColumn *col = m_grid->columnForSection(section);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            if (col && !col->caption.isEmpty())
                return col->caption;
            return fieldOf(sourceModel(), section);
        case Qt::FontRole: {
            QFont f = m_grid->font();
            f.setBold(col && col->titleBold);
            return f;
        }
        case Qt::TextAlignmentRole:
            return int(col ? col->titleAlignment : Qt::AlignCenter);
        default:
            return QIdentityProxyModel::headerData(section, orientation, role);
        }
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const GridColumn *col = m_grid->columnForSection(index.column());
        switch (role) {
        case Qt::TextAlignmentRole:
            return int(col ? col->alignment : (Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::CheckStateRole:
            if (col && col->checkBoxes)
                return isChecked(QIdentityProxyModel::data(index, Qt::EditRole)) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::DisplayRole:
            if (col && col->checkBoxes)
                return QString();
            if (col && !col->displayFormat.isEmpty()) {
                const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
                bool ok = false;
                const double number = value.toDouble(&ok);
                if (ok && !value.isNull())
                    return FormatFloat(col->displayFormat, number);
            }
            return QIdentityProxyModel::data(index, role);
        case Qt::ToolTipRole: {
            const QVariant tip = QIdentityProxyModel::data(index, role);
            return tip.isValid() ? tip : QIdentityProxyModel::data(index, Qt::DisplayRole);
        }
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
    }

    void refreshHeaders()
    {
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        if (rowCount() > 0)
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }

private:
    DataGrid *m_grid;
};

// Titles with sort marks; remembers the keyboard modifiers of the click.
class GridHeader : public QHeaderView {
public:
    GridHeader(DataGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setSectionsMovable(true);
        setHighlightSections(false);
        setSortIndicatorShown(false);
    }
    Qt::KeyboardModifiers clickModifiers = Qt::NoModifier;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        clickModifiers = e->modifiers();
        QHeaderView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        clickModifiers = e->modifiers();
        QHeaderView::mouseReleaseEvent(e);
    }
    void paintSection(QPainter *painter, const QRect &rect, int logical) const override
    {
        painter->save();
        QHeaderView::paintSection(painter, rect, logical);
        painter->restore();
        const QString field = fieldOf(model(), logical);
        const auto &marks = m_grid->m_marks;
        for (int i = 0; i < marks.size(); ++i) {
            if (marks[i].fieldName.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            painter->save();
            // The mark gets a place of its own at the right end of the title: a title that
            // does not fit goes under it, never over it.
            const int room = marks.size() > 1 ? 24 : 14;
            const QRect place(rect.right() - room, rect.top() + 2, room - 1, rect.height() - 4);
            if (place.left() > rect.left())
                painter->fillRect(place, palette().button());
            painter->setRenderHint(QPainter::Antialiasing);
            const int s = 4;
            const QPoint c(rect.right() - 8, rect.center().y());
            QPolygon tri;
            if (marks[i].descending)
                tri << QPoint(c.x() - s, c.y() + s / 2) << QPoint(c.x() + s, c.y() + s / 2)
                    << QPoint(c.x(), c.y() - s / 2 - 1);
            else
                tri << QPoint(c.x() - s, c.y() - s / 2) << QPoint(c.x() + s, c.y() - s / 2)
                    << QPoint(c.x(), c.y() + s / 2 + 1);
            painter->setBrush(palette().buttonText());
            painter->setPen(Qt::NoPen);
            painter->drawPolygon(tri);
            if (marks.size() > 1) {
                QFont f = painter->font();
                f.setPointSizeF(qMax(5.0, f.pointSizeF() - 2));
                painter->setFont(f);
                painter->setPen(Qt::darkGray);
                painter->drawText(QRect(rect.right() - 22, rect.top(), 10, rect.height()), Qt::AlignCenter,
                                  QString::number(i + 1));
            }
            painter->restore();
        }
    }

private:
    DataGrid *m_grid;
};

// Shared row colours, the window's own colouring, end ellipsis and check boxes.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const CellLook look = m_grid->cellLook(index);
        option->backgroundBrush = look.background;
        option->palette.setColor(QPalette::Text, look.text);
        option->palette.setColor(QPalette::HighlightedText, look.text);
        option->font = look.font;
        option->state &= ~QStyle::State_Selected; // our own selection colour is the background
        option->state &= ~QStyle::State_HasFocus;
        option->textElideMode = Qt::ElideRight;
    }

private:
    DataGrid *m_grid;
};

// The footer row under the cells, aligned with the columns.
class GridFooter : public QWidget {
public:
    GridFooter(DataGrid *grid) : QWidget(grid), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().mid().color());
        p.drawLine(0, 0, width(), 0);
        const QHeaderView *h = m_grid->horizontalHeader();
        const int x0 = m_grid->viewport()->geometry().left() - geometry().left();
        p.setClipRect(QRect(x0, 0, m_grid->viewport()->width(), height()));
        for (int logical = 0; logical < h->count(); ++logical) {
            if (h->isSectionHidden(logical))
                continue;
            const QString text = m_grid->footerText(fieldOf(m_grid->model(), logical));
            const QRect r(x0 + h->sectionViewportPosition(logical), 1, h->sectionSize(logical), height() - 1);
            p.setPen(palette().mid().color());
            p.drawLine(r.topRight(), r.bottomRight());
            if (text.isEmpty())
                continue;
            p.setPen(m_grid->m_footerColor.isValid() ? m_grid->m_footerColor : palette().buttonText().color());
            const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, r.width() - 6);
            const GridColumn *col = m_grid->columnForSection(logical);
            const Qt::Alignment a = col ? (col->alignment & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
            p.drawText(r.adjusted(3, 0, -3, 0), int(a | Qt::AlignVCenter), shown);
        }
    }

private:
    DataGrid *m_grid;
};

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    auto *proxy = new GridProxy(this);
    m_proxy = proxy;
    auto *header = new GridHeader(this);
    setHorizontalHeader(header);
    setItemDelegate(new GridDelegate(this));
    QTableView::setModel(m_proxy);
    m_footer = new GridFooter(this);
    m_footer->hide();

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionsClickable(true);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setFontSize(8);

    connect(header, &QHeaderView::sectionClicked, this,
            [this, header](int logical) { clickTitle(logical, header->clickModifiers.testFlag(Qt::ControlModifier)); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { syncFromHeader(); });
    connect(header, &QHeaderView::sectionResized, this, [this] {
        syncFromHeader();
        m_footer->update();
    });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] { modelWasReset(); });
}

DataGrid::~DataGrid()
{
    delete m_log;
}

void DataGrid::setLogFile(const LogFile &log)
{
    delete m_log;
    m_log = new LogFile(log);
}

void DataGrid::setDataModel(QAbstractItemModel *model)
{
    m_proxy->setSourceModel(model);
    modelWasReset();
}

SqlGridModel *DataGrid::openQuery(Database &db, const QString &sql, const QString &modelName)
{
    SqlGridModel *m = sqlModel();
    if (!m || m->parent() != this || &m->database() != &db) {
        m = new SqlGridModel(db, this);
        setDataModel(m);
    }
    if (!modelName.isEmpty())
        m->setObjectName(modelName);
    m->setSql(sql);
    m->open();
    return m;
}

QAbstractItemModel *DataGrid::dataModel() const
{
    return m_proxy->sourceModel();
}

SqlGridModel *DataGrid::sqlModel() const
{
    return qobject_cast<SqlGridModel *>(m_proxy->sourceModel());
}

QModelIndex DataGrid::toData(const QModelIndex &viewIndex) const
{
    return m_proxy->mapToSource(viewIndex);
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_columns = columns;
    applyColumns();
}

void DataGrid::addColumn(const QString &fieldName, const QString &caption, int width)
{
    GridColumn c;
    c.fieldName = fieldName;
    c.caption = caption;
    c.width = width;
    const int i = columnIndexOf(fieldName);
    if (i >= 0)
        m_columns[i] = c;
    else
        m_columns << c;
    applyColumns();
}

int DataGrid::columnIndexOf(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const GridColumn *DataGrid::columnForSection(int logical) const
{
    const int i = columnIndexOf(fieldOf(m_proxy->sourceModel(), logical));
    return i >= 0 ? &m_columns[i] : nullptr;
}

void DataGrid::applyColumns()
{
    QAbstractItemModel *src = m_proxy->sourceModel();
    if (!src)
        return;
    m_applying = true;
    const int n = src->columnCount();
    for (int logical = 0; logical < n; ++logical) {
        const QString field = fieldOf(src, logical);
        if (columnIndexOf(field) < 0) {
            GridColumn c;
            c.fieldName = field;
            c.visible = !m_extraHidden;
            m_columns << c;
        }
    }
    QHeaderView *h = horizontalHeader();
    int visual = 0;
    for (const GridColumn &c : std::as_const(m_columns)) {
        int logical = -1;
        for (int l = 0; l < n; ++l)
            if (fieldOf(src, l).compare(c.fieldName, Qt::CaseInsensitive) == 0)
                logical = l;
        if (logical < 0)
            continue;
        const int from = h->visualIndex(logical);
        if (from != visual)
            h->moveSection(from, visual);
        ++visual;
        h->setSectionHidden(logical, !c.visible);
        if (c.width > 0)
            h->resizeSection(logical, c.width);
    }
    m_applying = false;
    static_cast<GridProxy *>(m_proxy)->refreshHeaders();
    viewport()->update();
    m_footer->update();
}

void DataGrid::syncFromHeader()
{
    QAbstractItemModel *src = m_proxy->sourceModel();
    if (m_applying || !src)
        return;
    QHeaderView *h = horizontalHeader();
    // columns present in the model, in the header's visual order; the others keep their places at the end
    QList<GridColumn> present, absent;
    QList<int> logicalOf;
    for (const GridColumn &c : std::as_const(m_columns)) {
        int logical = -1;
        for (int l = 0; l < src->columnCount(); ++l)
            if (fieldOf(src, l).compare(c.fieldName, Qt::CaseInsensitive) == 0)
                logical = l;
        if (logical < 0) {
            absent << c;
            continue;
        }
        GridColumn copy = c;
        if (!h->isSectionHidden(logical))
            copy.width = h->sectionSize(logical);
        present << copy;
        logicalOf << logical;
    }
    QList<int> order(present.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return h->visualIndex(logicalOf[a]) < h->visualIndex(logicalOf[b]); });
    QList<GridColumn> result;
    for (int i : order)
        result << present[i];
    m_columns = result + absent;
}

void DataGrid::modelWasReset()
{
    applyColumns();
    recomputeSums();
}

void DataGrid::recomputeSums()
{
    SqlGridModel *m = sqlModel();
    if (m && m->isOpen())
        m->readSums(m_footerSums); // all footer sums in one statement
    for (const QString &field : std::as_const(m_footerSums)) {
        QString text;
        if (m && m->isOpen()) {
            const QVariant sum = m->sumOf(field);
            const QString format = m_footerFormats.value(field.toLower());
            text =
                format.isEmpty() || sum.isNull() ? SqlGridModel::displayText(sum) : FormatFloat(format, sum.toDouble());
        }
        m_footerTexts.insert(field.toLower(), text);
    }
    m_footer->update();
}

void DataGrid::setFlat(bool on)
{
    m_flat = on;
    setFrameShape(on ? QFrame::NoFrame : QFrame::StyledPanel);
    horizontalHeader()->setStyleSheet(
        on ? QStringLiteral("QHeaderView::section { border: none; border-right: 1px solid #c0c0c0; border-bottom: 1px "
                            "solid #c0c0c0; background: #f0f0f0; padding: 2px; }")
           : QString());
}

void DataGrid::setFontSize(int points)
{
    m_fontSize = qBound(6, points, 12);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(m_fontSize);
    setFont(f);
    horizontalHeader()->setFont(f);
    verticalHeader()->setFont(f);
    setRowHeight(m_rowHeight);
    setTitleHeight(m_titleHeight);
    updateFooterGeometry();
}

void DataGrid::setRowHeight(int pixels)
{
    m_rowHeight = qBound(0, pixels, 99);
    const int h = m_rowHeight > 0 ? m_rowHeight : QFontMetrics(font()).height() + 6;
    verticalHeader()->setMinimumSectionSize(qMin(h, 8));
    verticalHeader()->setDefaultSectionSize(h);
}

void DataGrid::setTitleHeight(int pixels)
{
    m_titleHeight = qBound(0, pixels, 99);
    if (m_titleHeight > 0)
        horizontalHeader()->setFixedHeight(m_titleHeight);
    else {
        horizontalHeader()->setMinimumHeight(0);
        horizontalHeader()->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometries();
}

void DataGrid::setShowRecNo(bool on)
{
    m_showRecNo = on;
    verticalHeader()->setVisible(m_showRecNo || m_showIndicator);
    static_cast<GridProxy *>(m_proxy)->refreshHeaders();
}

void DataGrid::setShowIndicator(bool on)
{
    m_showIndicator = on;
    verticalHeader()->setVisible(m_showRecNo || m_showIndicator);
    static_cast<GridProxy *>(m_proxy)->refreshHeaders();
}

void DataGrid::setGridLines(bool on)
{
    m_gridLines = on;
    setShowGrid(on);
}

void DataGrid::setTitlesBold(bool bold)
{
    for (GridColumn &c : m_columns)
        c.titleBold = bold;
    static_cast<GridProxy *>(m_proxy)->refreshHeaders();
}

void DataGrid::setSortMarks(const QList<SortMark> &marks)
{
    m_marks = marks;
    horizontalHeader()->viewport()->update();
    emit sortMarksChanged();
    SqlGridModel *m = sqlModel();
    if (m_autoSort && m)
        ApplyGridSort(*this, *m, m_log ? *m_log : m->database().log());
}

void DataGrid::clickTitle(int logical, bool ctrl)
{
    const QString field = fieldOf(m_proxy->sourceModel(), logical);
    if (field.isEmpty())
        return;
    QList<SortMark> marks = m_marks;
    int at = -1;
    for (int i = 0; i < marks.size(); ++i)
        if (marks[i].fieldName.compare(field, Qt::CaseInsensitive) == 0)
            at = i;
    if (!ctrl) {
        const bool desc = at >= 0 && !marks[at].descending;
        marks = {SortMark{field, desc}};
    } else if (at < 0) {
        marks << SortMark{field, false};
    } else if (!marks[at].descending) {
        marks[at].descending = true;
    } else {
        marks.removeAt(at);
    }
    setSortMarks(marks);
}

void DataGrid::setFooterVisible(bool on)
{
    m_footerVisible = on;
    m_footer->setVisible(on);
    updateGeometries();
}

void DataGrid::setFooterText(const QString &fieldName, const QString &text)
{
    m_footerTexts.insert(fieldName.toLower(), text);
    m_footer->update();
}

void DataGrid::setFooterSum(const QString &fieldName, const QString &format)
{
    if (!m_footerSums.contains(fieldName, Qt::CaseInsensitive))
        m_footerSums << fieldName;
    m_footerFormats.insert(fieldName.toLower(), format);
    recomputeSums();
}

void DataGrid::setFooterColor(const QColor &color)
{
    m_footerColor = color;
    m_footer->update();
}

int DataGrid::firstVisibleColumn() const
{
    const QHeaderView *h = horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            return logical;
    }
    return -1;
}

QStringList DataGrid::shownTexts(int row) const
{
    QStringList texts;
    const QHeaderView *h = horizontalHeader();
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            texts << model()->index(row, logical).data(Qt::DisplayRole).toString();
    }
    return texts;
}

CellLook DataGrid::cellLook(const QModelIndex &viewIndex) const
{
    CellLook look;
    look.font = font();
    look.text = Qt::black;
    look.background = Qt::white;
    const GridColumn *col = columnForSection(viewIndex.column());
    const bool selected = selectionModel() && selectionModel()->isSelected(viewIndex);
    const bool focused = viewIndex == currentIndex();
    GridColors colors = SharedGridColors();
    if (col && col->color.isValid()) {
        // a column with its own colour keeps it instead of the zebra
        look.background = col->color;
        colors.sebraColors = false;
    }
    PaintGridRow(colors, viewIndex.row() + 1, selected, focused, look.background, look.text);
    if (m_colouring)
        m_colouring(toData(viewIndex), selected, focused, look);
    return look;
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        if (!rows.contains(i.row()))
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DataGrid::saveLayout(QList<QPair<QString, QString>> &values) const
{
    const QString p = objectName() + QLatin1Char('.');
    QStringList order;
    for (const GridColumn &c : m_columns) {
        order << c.fieldName;
        const QString k = p + c.fieldName + QLatin1Char('.');
        values << qMakePair(k + QStringLiteral("Caption"), c.caption.isEmpty() ? c.fieldName : c.caption);
        values << qMakePair(k + QStringLiteral("Width"), QString::number(c.width));
        values << qMakePair(k + QStringLiteral("Visible"), c.visible ? QStringLiteral("1") : QStringLiteral("0"));
        values << qMakePair(k + QStringLiteral("Color"),
                            c.color.isValid() ? QString::number(BgrFromColor(c.color)) : QStringLiteral("-1"));
        values << qMakePair(k + QStringLiteral("TitleBold"), c.titleBold ? QStringLiteral("1") : QStringLiteral("0"));
    }
    values << qMakePair(p + QStringLiteral("Columns"), order.join(QLatin1Char(',')));
    values << qMakePair(p + QStringLiteral("Flat"), m_flat ? QStringLiteral("1") : QStringLiteral("0"));
    values << qMakePair(p + QStringLiteral("FontSize"), QString::number(m_fontSize));
    values << qMakePair(p + QStringLiteral("RowHeight"), QString::number(m_rowHeight));
    values << qMakePair(p + QStringLiteral("RowLines"), m_gridLines ? QStringLiteral("1") : QStringLiteral("0"));
    values << qMakePair(p + QStringLiteral("RecNo"), m_showRecNo ? QStringLiteral("1") : QStringLiteral("0"));
    values << qMakePair(p + QStringLiteral("Indicator"), m_showIndicator ? QStringLiteral("1") : QStringLiteral("0"));
}

void DataGrid::restoreLayout(const IniFile &ini, const QString &section)
{
    const QString p = objectName() + QLatin1Char('.');
    if (!ini.valueExists(section, p + QStringLiteral("Columns")))
        return;
    const QStringList order =
        ini.readString(section, p + QStringLiteral("Columns")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<GridColumn> result;
    QList<GridColumn> design = m_columns;
    for (const QString &raw : order) {
        const QString field = raw.trimmed();
        GridColumn c;
        c.fieldName = field;
        for (int i = 0; i < design.size(); ++i)
            if (design[i].fieldName.compare(field, Qt::CaseInsensitive) == 0) {
                c = design.takeAt(i);
                break;
            }
        const QString k = p + field + QLatin1Char('.');
        c.caption = ini.readString(section, k + QStringLiteral("Caption"), c.caption).trimmed();
        c.width = ini.readInteger(section, k + QStringLiteral("Width"), c.width);
        c.visible = ini.readBool(section, k + QStringLiteral("Visible"), c.visible);
        const int color =
            ini.readInteger(section, k + QStringLiteral("Color"), c.color.isValid() ? int(BgrFromColor(c.color)) : -1);
        c.color = color < 0 ? QColor() : ColorFromBgr(quint32(color));
        c.titleBold = ini.readBool(section, k + QStringLiteral("TitleBold"), c.titleBold);
        result << c;
    }
    m_columns = result + design;
    setFlat(ini.readBool(section, p + QStringLiteral("Flat"), m_flat));
    m_rowHeight = ini.readInteger(section, p + QStringLiteral("RowHeight"), m_rowHeight);
    setFontSize(ini.readInteger(section, p + QStringLiteral("FontSize"), m_fontSize));
    setGridLines(ini.readBool(section, p + QStringLiteral("RowLines"), m_gridLines));
    m_showRecNo = ini.readBool(section, p + QStringLiteral("RecNo"), m_showRecNo);
    setShowIndicator(ini.readBool(section, p + QStringLiteral("Indicator"), m_showIndicator));
    applyColumns();
}

void DataGrid::updateFooterGeometry()
{
    if (!m_footer)
        return;
    const int h = m_footerVisible ? QFontMetrics(font()).height() + 6 : 0;
    QMargins m = viewportMargins();
    if (m.bottom() != h) {
        m.setBottom(h);
        setViewportMargins(m);
    }
    if (m_footerVisible) {
        const QRect vp = viewport()->geometry();
        m_footer->setGeometry(frameWidth(), vp.bottom() + 1, width() - 2 * frameWidth(), h);
        m_footer->raise();
        m_footer->update();
    }
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    updateFooterGeometry();
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateFooterGeometry();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0)
        m_footer->update();
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_showIndicator) {
        if (previous.isValid())
            emit m_proxy->headerDataChanged(Qt::Vertical, previous.row(), previous.row());
        if (current.isValid())
            emit m_proxy->headerDataChanged(Qt::Vertical, current.row(), current.row());
    }
}

bool ApplyGridSort(DataGrid &grid, SqlGridModel &query, const LogFile &log, bool showMessage)
{
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const QString sql = BuildSortedSql(query.sql(), grid.sortMarks());
    query.setSql(sql);
    try {
        query.open();
        QGuiApplication::restoreOverrideCursor();
        return true;
    } catch (const std::exception &e) {
        QGuiApplication::restoreOverrideCursor();
        const QString message = ErrorText(e);
        log.tryDated(QStringLiteral(", Ошибка 700 ") + message + QStringLiteral("\r\n") + sql);
        if (showMessage)
            ShowPlainMessage(grid.window(), QStringLiteral("Ошибка: ") + message + QStringLiteral("\r\n") + sql);
        return false;
    }
}

void ReopenKeepingRow(SqlGridModel &query, DataGrid *grid, const QString &keyField, const LogFile &log,
                      const SqlGridModel::Opening *opening)
{
    if (query.sql().trimmed().isEmpty()) {
        log.dated(QStringLiteral(", DataSet \"") + query.objectName() + QStringLiteral("\" пустой!"));
        return;
    }
    QVariant key = 0;
    int oldRow = 0;
    // reopening clears the current cell
    const int oldColumn =
        grid ? (grid->currentIndex().isValid() ? grid->currentIndex().column() : qMax(0, grid->firstVisibleColumn()))
             : 0;
    if (!keyField.isEmpty() && query.isOpen() && !query.isEmpty()) {
        oldRow = grid && grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
        key = query.value(oldRow, keyField).toLongLong();
    }
    try {
        if (!opening || !query.openWith(*opening))
            query.open();
        if (!keyField.isEmpty() && !query.isEmpty() && grid) {
            const int row = query.findRow(keyField, key, oldRow);
            if (row >= 0) {
                grid->setCurrentIndex(grid->model()->index(row, oldColumn));
                grid->scrollTo(grid->currentIndex());
            }
        }
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Ошибка № 1129, \"") + query.objectName() + QStringLiteral("\", ") +
                           ErrorText(e) + QStringLiteral(" sql=") + query.sql(),
                       ErrorKindOf(e));
    }
}

GridColumn MakeColumn(const QString &field, const QString &caption, int width, bool checkBoxes)
{
    GridColumn c;
    c.fieldName = field;
    c.caption = caption;
    c.width = width;
    c.checkBoxes = checkBoxes;
    if (checkBoxes)
        c.alignment = Qt::AlignCenter;
    return c;
}
