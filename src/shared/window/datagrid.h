#pragma once

#include "shared/core/gridsort.h"
#include "shared/core/sqlgridmodel.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTableView>

#include <functional>

class Database;
class IniFile;
class LogFile;
class QIdentityProxyModel;

// One grid column as the user arranged it: which field it shows and how.
struct GridColumn {
    QString fieldName;
    QString caption; // title; the field name when empty
    int width = 0;   // pixels; 0 = the grid's choice
    bool visible = true;
    QColor color; // background; invalid = the grid's colours
    bool titleBold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    bool checkBoxes = false; // values shown as check boxes (non-zero = checked)
    QString displayFormat;   // number pattern of FormatFloat for numeric values; empty = as read
};

// The display format of a price column: a plain decimal of up to ten places, a small one
// too (0.00004, not 4e-05).
inline const QString kPriceDisplayFormat = QStringLiteral("0.##########");

// A column of a field with its caption and width in pixels; check boxes centred.
GridColumn MakeColumn(const QString &field, const QString &caption, int width, bool checkBoxes = false);

// The look of one cell as a window's own colouring may change it.
struct CellLook {
    QColor background;
    QColor text;
    QFont font;
};

// The grid for query results: read-only, multi-row and rectangle selection, a
// record-number column, an optional footer row, sort marks on title clicks (several
// with Ctrl held), zebra and selection colours, tooltips and end ellipsis.
//
// Columns are kept by field name in display order, so a reopened query (for example
// after re-sorting) keeps the user's order, captions, widths and visibility.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // The rows to show (usually a SqlGridModel). The grid does not take ownership.
    void setDataModel(QAbstractItemModel *model);
    // Shows the rows of sql on db through a model the grid owns (made on the first call,
    // named modelName), and opens it. Raises AppError when the query fails.
    SqlGridModel *openQuery(Database &db, const QString &sql, const QString &modelName = QString());
    QAbstractItemModel *dataModel() const;
    SqlGridModel *sqlModel() const;
    // The row of the data model at a view index and back.
    QModelIndex toData(const QModelIndex &viewIndex) const;

    // Columns in display order. Fields of the model without a column come after them:
    // shown, or hidden while setExtraFieldsHidden is on.
    const QList<GridColumn> &columns() const { return m_columns; }
    void setColumns(const QList<GridColumn> &columns);
    // Shorthand for a window's design: field, caption, width.
    void addColumn(const QString &fieldName, const QString &caption, int width = 0);
    int columnIndexOf(const QString &fieldName) const; // index in columns(); -1 when none
    // When on, fields of the model that no column names come in hidden (the user can
    // still show them in the column dialog): a window whose design lists its columns.
    void setExtraFieldsHidden(bool on) { m_extraHidden = on; }
    // The model column shown leftmost on screen; -1 when none is shown.
    int firstVisibleColumn() const;
    // The texts of one row's shown cells, in on-screen order (what the user sees).
    QStringList shownTexts(int row) const;

    // Look of the grid.
    bool flat() const { return m_flat; }
    void setFlat(bool on);
    int fontSize() const { return m_fontSize; }
    void setFontSize(int points);
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int pixels); // 0 = default
    int titleHeight() const { return m_titleHeight; }
    void setTitleHeight(int pixels); // 0 = default
    bool showRecNo() const { return m_showRecNo; }
    void setShowRecNo(bool on);
    bool showIndicator() const { return m_showIndicator; }
    void setShowIndicator(bool on);
    bool gridLines() const { return m_gridLines; }
    void setGridLines(bool on);
    // All titles bold or regular.
    void setTitlesBold(bool bold);

    // Sort marks in marking order. A title click marks one column (again: turns it
    // round); with Ctrl held it adds the column, or turns it round, or (from
    // descending) removes it.
    const QList<SortMark> &sortMarks() const { return m_marks; }
    void setSortMarks(const QList<SortMark> &marks);
    void clickTitle(int displayColumn, bool ctrl);
    // When on (the default), a change of the sort marks re-sorts a SqlGridModel
    // through ApplyGridSort; off: only sortMarksChanged is emitted.
    void setAutoSort(bool on) { m_autoSort = on; }
    void setLogFile(const LogFile &log);

    // Footer row: text under a column; sums are computed from the whole query.
    void setFooterVisible(bool on);
    bool footerVisible() const { return m_footerVisible; }
    void setFooterText(const QString &fieldName, const QString &text);
    // A sum under the column, recomputed on every reset of the model; format: a number
    // pattern of FormatFloat (empty: the sum as read).
    void setFooterSum(const QString &fieldName, const QString &format = QString());
    // Colour of the footer texts (invalid: the palette's).
    void setFooterColor(const QColor &color);
    QColor footerColor() const { return m_footerColor; }
    QString footerText(const QString &fieldName) const { return m_footerTexts.value(fieldName.toLower()); }

    // A window's own colouring, run after the shared colours for every cell.
    using CellColouring = std::function<void(const QModelIndex &dataIndex, bool selected, bool focused, CellLook &)>;
    void setCellColouring(CellColouring colouring) { m_colouring = std::move(colouring); }

    // The look computed for a cell (what the delegate paints), for checks and snapshots.
    CellLook cellLook(const QModelIndex &viewIndex) const;
    // Selected data rows (whole rows or any cell in them), ascending.
    QList<int> selectedRows() const;

    // Layout storage as key=value pairs under "<objectName>." in a window's section.
    void saveLayout(QList<QPair<QString, QString>> &values) const;
    void restoreLayout(const IniFile &ini, const QString &section);

    // Applies the columns to the header (order, visibility, widths) again.
    void applyColumns();

signals:
    void sortMarksChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class GridProxy;
    friend class GridHeader;
    friend class GridDelegate;
    friend class GridFooter;

    const GridColumn *columnForSection(int logical) const;
    void syncFromHeader();
    void modelWasReset();
    void recomputeSums();
    void updateFooterGeometry();

    QIdentityProxyModel *m_proxy = nullptr;
    QWidget *m_footer = nullptr;
    QList<GridColumn> m_columns;
    QList<SortMark> m_marks;
    QHash<QString, QString> m_footerTexts; // lower-case field name -> text
    QStringList m_footerSums;
    QHash<QString, QString> m_footerFormats; // lower-case field name -> pattern
    QColor m_footerColor;
    bool m_extraHidden = false;
    CellColouring m_colouring;
    LogFile *m_log = nullptr;
    bool m_flat = false;
    int m_fontSize = 8;
    int m_rowHeight = 0;
    int m_titleHeight = 0;
    bool m_showRecNo = true;
    bool m_showIndicator = true;
    bool m_gridLines = true;
    bool m_footerVisible = false;
    bool m_autoSort = true;
    bool m_applying = false;
};

// Rebuilds the ORDER BY of the grid's query from its sort marks and reopens it.
// A failure is logged as ", Ошибка 700 " with the SQL text and shown as
// "Ошибка: " + message + "\r\n" + SQL text; the query stays closed with the new text.
// Returns false on failure.
bool ApplyGridSort(DataGrid &grid, SqlGridModel &query, const LogFile &log, bool showMessage = true);

// Reopens the query so the user stays on the row with the same keyField value.
// An empty SQL text logs ", DataSet \"<name>\" пустой!" and leaves it alone; a failure
// raises "Ошибка № 1129, \"<name>\", <message> sql=<text>". With an opening of the query
// read elsewhere (SqlGridModel::readOpening), that is taken instead of reading it here.
void ReopenKeepingRow(SqlGridModel &query, DataGrid *grid, const QString &keyField, const LogFile &log,
                      const SqlGridModel::Opening *opening = nullptr);
