#pragma once

#include "shared/window/tfrmdialog.h"

#include <QColor>
#include <QListWidget>

class DataGrid;
class QCheckBox;
class QLabel;
class QSpinBox;
class QTabWidget;

// One grid column while the column dialog is open.
struct ColumnEntry {
    QColor colour = Qt::white;
    int initialIndex = 0;
    int width = 0;
    QString caption;
    QString fieldName;
    bool checkBoxes = false;
    bool visible = true;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The column list: drag and drop reorders (the moved entry gets back the check mark
// its column had when the dialog opened), Enter edits a caption in place.
class ColumnList : public QListWidget {
    Q_OBJECT
public:
    explicit ColumnList(QWidget *parent = nullptr);
    // Moves the entry at row from before the entry at row target (the drop of a drag).
    void moveEntry(int from, int target);
    const ColumnEntry &entryAt(int row) const;
    void setEntries(const QList<ColumnEntry> &entries); // one item per entry
    QList<ColumnEntry> &entries() { return m_entries; }

protected:
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<ColumnEntry> m_entries; // by initialIndex; items point to them
};

// The column dialog: reorder, rename, hide and colour the columns of a grid, change
// its look, the shared selection colours, or erase the window's stored layout.
class TfrmSetColumns : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmSetColumns(QWidget *parent = nullptr);

    void fillFrom(const DataGrid &grid);
    void applyTo(DataGrid &grid) const;

    // Controls, named as in the window's design.
    QTabWidget *pgcMain = nullptr;
    ColumnList *lvColumns = nullptr;
    QLabel *pnlColumnColor = nullptr;
    QLabel *pnlInfo = nullptr;
    QLabel *pnlCellColor = nullptr;
    QLabel *pnlRowColor = nullptr;
    QSpinBox *edRowHeight = nullptr;
    QSpinBox *edTitleHeight = nullptr;
    QSpinBox *edFontSize = nullptr;
    QCheckBox *chbBoldTitle = nullptr;
    QCheckBox *chbFlat = nullptr;
    QCheckBox *chbRecNo = nullptr;
    QCheckBox *chbIndicator = nullptr;
    QCheckBox *chbGridLines = nullptr;

    // The buttons' actions (also reachable from checks).
    void chooseColumnColour();
    void resetColumnColours();
    void resetProperties();
    void chooseSharedColour(bool cell);
    void resetSharedColour(bool cell);
    void resetWindowLayout();

    // Picks a colour (the colour dialog unless replaced, e.g. by a check).
    static std::function<bool(QColor &)> &colourChooser();

private:
    void showColour(QLabel *panel, const QColor &colour);
    DataGrid *m_grid = nullptr;
};

// Opens the column dialog for a grid and applies it on OK. Not a grid: a message.
void EditGridColumns(QWidget *grid);

// The collector's smaller column dialog: captions and visibility only, no reordering.
class TfrmSetColumnsBrenvik : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetColumnsBrenvik(QWidget *parent = nullptr);
    void fillFrom(const DataGrid &grid);
    void applyTo(DataGrid &grid) const;
    QListWidget *clbColumns = nullptr;
};
void EditGridColumnsBrenvik(QWidget *grid);
