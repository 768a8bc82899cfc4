#pragma once

#include "collection/window/tfrmlineconv.h"

#include <QWidget>

#include <functional>

class Database;
class QCheckBox;
class QToolButton;

namespace settings {

struct ProgramSettings;

// The line list of the settings window: the collector's list of lines with the
// administration program's columns; adding, editing and deleting are for administrators
// only, and "Печать" prints the list.
class LinesPanel : public collection::LineConvPanel {
    Q_OBJECT
public:
    LinesPanel(Database &db, QWidget *parent = nullptr);

    QToolButton *btnPrint = nullptr;

protected:
    void addRow() override;
    void editRow(int row) override;
    void deleteRow(int row) override;
};

// The tab "Линии": the import's switch of line number conversion and the line list.
class LinesTab : public QWidget {
    Q_OBJECT
public:
    LinesTab(Database &db, const ProgramSettings &settings, QWidget *parent = nullptr);

    // The tab became current: the list is opened again (a failure is shown).
    void activate();
    void store(ProgramSettings &settings) const;

    LinesPanel *panel() const { return m_panel; }
    QCheckBox *chbLineConv = nullptr;

signals:
    // "Печать" was pressed.
    void printRequested();

private:
    LinesPanel *m_panel = nullptr;
};

} // namespace settings
