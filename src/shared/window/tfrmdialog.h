#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class IniFile;
class DataGrid;
class QHBoxLayout;
class QKeyEvent;
class QMenu;
class QPushButton;
class QVBoxLayout;

// Program-wide one-shot flag: when false, the next window that closes does not
// save its layout, and the flag becomes true again (set after a layout reset).
extern bool layoutSaveEnabled;

// The key filter of text fields: true when the key event types a backslash, a
// colon or an apostrophe (the event is then dropped).
bool MemoControlKeyPress(const QKeyEvent *event);

// The base of the program's windows. It gives every window the same fonts, the key
// filter on its text fields, Esc handling, the grid context menu ("Настройка
// таблицы", "Экспорт таблицы" with "Word" and "Excel"), OK and Cancel at the bottom
// right, and stores the window's position, size and grid layouts in
// Setting/General.ini, in a section named after the window's class.
//
// A derived window builds its controls into body() in its constructor and calls
// finishSetUp() at the end (or lets the first show do it).
class TfrmDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDialog(QWidget *parent = nullptr);
    ~TfrmDialog() override;

    // What the layout storage keeps.
    // The same values as WindowLayoutFlag.
    enum StoreFlag { StorePosition = 1, StoreSize = 2, StoreGrids = 4, StoreAll = 7 };
    int storedProperties() const { return m_stored; }
    void setStoredProperties(int flags) { m_stored = flags; }
    // Section in General.ini: the class name unless set.
    QString layoutSection() const;
    void setLayoutSection(const QString &section) { m_section = section; }
    // The settings file of layouts (Setting/General.ini unless set).
    QString layoutFile() const;
    void setLayoutFile(const QString &path) { m_layoutFile = path; }

    // Fonts, key filter, grids and the stored layout; runs once (at the first show at latest).
    void finishSetUp();
    // Stores the layout now (error 2000 on failure). Returns false on failure.
    bool saveLayout();
    // Loads the stored layout (error 1000 on failure).
    bool loadLayout();
    // Clears the stored layout and its list of stored properties and switches off the next save.
    void resetLayout();

    enum class Escape { Closes, KeepsOpen, Ignored };
    void setEscapeBehaviour(Escape e) { m_escape = e; }

    // The help topic that F1 opens (none when 0).
    int helpTopic() const { return m_helpTopic; }
    void setHelpTopic(int topic) { m_helpTopic = topic; }

    // The key filter on text fields (on unless switched off before finishSetUp).
    void setKeyFilterEnabled(bool on) { m_keyFilter = on; }

    QWidget *body() const { return m_body; }
    QPushButton *btnOk() const { return m_ok; }
    QPushButton *btnCancel() const { return m_cancel; }
    void setButtonsVisible(bool on);
    // The bottom bar (a derived window may add controls to its left).
    QHBoxLayout *buttonBar() const { return m_buttonBar; }

    QList<DataGrid *> grids() const;
    // The open-file dialog of the base ("Выбор файла"); empty when cancelled.
    QString chooseFile(const QString &filter, const QString &folder = QString());
    // The grid context menu, for the given grid.
    QMenu *gridMenu(DataGrid *grid);

    // Column dialog and export of a grid (the context menu's items).
    virtual void editGridColumns(DataGrid *grid);
    // The grid popup is about to open over grid: a window adds or hides its own items.
    virtual void prepareGridMenu(QMenu *menu, DataGrid *grid)
    {
        Q_UNUSED(menu);
        Q_UNUSED(grid);
    }
    enum class ExportKind { Word, Excel };
    virtual void exportGrid(DataGrid *grid, ExportKind kind);

protected:
    // A window that keeps values of its controls beside its position writes them here
    // (writeLayoutValues); called once per showing, just before the position is stored,
    // and not when the one-shot flag skips that save.
    virtual void storeControls() {}
    // Writes values to the window's layout section; a failure is logged and shown as
    // error 2000, as the position's.
    void writeLayoutValues(const QList<QPair<QString, QString>> &values);
    // Reads values of the window's layout section: `read` gets the layout file and the
    // section; a file that cannot be read or a failure of `read` is logged and shown as
    // error 1000, as the position's.
    void readLayoutValues(const std::function<void(const IniFile &ini, const QString &section)> &read);
    // Stores the controls now unless done since the window was shown. A window that
    // stores controls calls it from its destructor: the base's can no longer reach
    // storeControls.
    void controlsOnClose();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void setUpChildren();
    void layoutOnClose();

    QWidget *m_body = nullptr;
    QHBoxLayout *m_buttonBar = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QMenu *m_menu = nullptr;
    DataGrid *m_menuGrid = nullptr;
    QString m_section;
    QString m_layoutFile;
    int m_stored = StorePosition;
    bool m_setUp = false;
    bool m_keyFilter = true;
    bool m_layoutHandled = false;
    bool m_controlsHandled = false;
    Escape m_escape = Escape::Closes;
    int m_helpTopic = 0;
};
