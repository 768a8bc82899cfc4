#pragma once

#include "collection/core/collectorsettings.h"
#include "shared/core/systemtimewatch.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <functional>

class IniFile;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTabWidget;

namespace collection {

class CollectorEngine;
class GeneralTab;
class LineConvPanel;
class LinkTab;
class RoundTab;
class TemplateTab;

// The collector's main window: the link, lines, templates and options on tabs, the memo
// of messages, the status bar, the tray icon. It drives the same engine as the headless mode.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(CollectorEngine &engine, QWidget *parent = nullptr);
    ~TMainForm() override;

    // FormCreate: start entry, layout, settings, database and template, the link.
    // Shows the window unless it starts hidden in the tray.
    void start();
    // Reads the settings file into the controls (and the engine).
    void readSettings();
    // The controls as settings.
    CollectorSettings settingsFromControls() const;
    // btnCstoreClick: saves every group and re-applies the link.
    void btnCstoreClick();
    void N_storeSettingsClick();
    // "Выход" / "Закрыть программу": asks, then ends the program.
    void N_terminateClick();
    // Ends the program without asking (SIGTERM, end of session): port closed, settings,
    // layout and spool saved. Runs once.
    void finish();
    void N_startupClick();
    void N_showTrayClick();
    void N_collapseTrayClick();
    void N_plusClick();
    void N_minusClick();
    void N_checkConnectClick();
    void smdr1Click();
    void Act_stopUploadExecute();
    void btnCconnectClick();
    void btnCdisconnectClick();
    // Timer_clearScreen: memo cut, log sizes, the system time check.
    void Timer_clearScreenTimer();
    // The system time was changed.
    void timeChanged();

    bool closing() const { return m_closing; }
    bool trayAvailable() const { return m_tray != nullptr; }
    // The tray menu's default item ("Показать" or "Скрыть").
    QAction *defaultTrayItem() const { return m_defaultItem; }
    int opacity() const { return m_alpha; }
    // The tray icon being shown: 0 idle, 1 a line came in.
    int trayIconIndex() const { return m_trayIcon; }
    QString statusText(int panel) const;
    // The file dialog of "Загрузить текстовый smdr файл" (checks replace it).
    std::function<QString()> chooseLoadFile;
    // Writes one group of settings: empty when saved, else the error (checks replace it).
    std::function<QString(IniFile &, const CollectorSettings &, CollectorSettings::Group)> saveGroup;
    // Notices of the engine that must not block (template missing, file loaded).
    std::function<void(const QString &caption, const QString &text)> showNotice;

    // What the tests and the snapshots drive: the tabs, the memo, the top labels and
    // the menu items whose state they check.
    QTabWidget *tabs() const { return pc; }
    LinkTab *linkTab() const { return m_link; }            // "Ком порт"
    LineConvPanel *lines() const { return m_lines; }       // "Линии" (grConvertLine, chbLineConv)
    TemplateTab *templates() const { return m_templates; } // "Шаблон АТС" (grTemplate)
    GeneralTab *generalTab() const { return m_general; }   // "Общие"
    RoundTab *roundTab() const { return m_round; }         // "Округление"
    QPlainTextEdit *memo() const { return RxMemo; }
    QLabel *topInfo() const { return pnlTopInfo; }
    QLabel *processedLabel() const { return lblProcessed; }
    QAction *startCollapsedItem() const { return N_startCollapse; }
    QAction *trayShowItem() const { return N_showTray; }
    QAction *trayCollapseItem() const { return N_collapseTray; }

    void addMemo(const QString &text);
    // A click in the memo: the caret's line and column in the status bar.
    void RxMemoClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void buildTabs();
    void buildTray();
    void wireEngine();
    // The parser's controls apply to the next line at once; the link's wait for "Сохранить".
    void wireSettingControls();
    void applyParserControls();
    void applyToControls(const CollectorSettings &s);
    void setStatus(int panel, const QString &text);
    void setDefaultTrayItem(QAction *item);
    // The serial port did not open: the window comes to the front.
    void showPortFailure();
    void checkSerialOpened();
    void setTrayIcon(int index);
    void setOpacity(int alpha);
    void balloon(const QString &title, const QString &text, bool error);
    void restoreLayout();
    void saveLayout();
    void reopenGrids();

    // Controls, named as in the window's design.
    QLabel *pnlTopInfo = nullptr;
    QLabel *lblProcessed = nullptr;
    QPlainTextEdit *RxMemo = nullptr;
    QTabWidget *pc = nullptr;
    LinkTab *m_link = nullptr;
    LineConvPanel *m_lines = nullptr;
    TemplateTab *m_templates = nullptr;
    GeneralTab *m_general = nullptr;
    RoundTab *m_round = nullptr;
    QAction *N_collapse = nullptr;
    QAction *smdr1 = nullptr;
    QAction *N_checkConnect = nullptr;
    QAction *N_startup = nullptr;
    QAction *N_startCollapse = nullptr;
    QAction *N_storeSettings = nullptr;
    QAction *N_exit = nullptr;
    QAction *N_help = nullptr;
    QAction *N_about = nullptr;
    QAction *N_plus = nullptr;
    QAction *N_minus = nullptr;
    QAction *N_showTray = nullptr;
    QAction *N_collapseTray = nullptr;
    QAction *N_terminate = nullptr;
    QAction *Act_stopUpload = nullptr;
    QTimer Timer_clearScreen;
    QTimer TimerRing;

    CollectorEngine &m_engine;
    QLabel *m_panels[3] = {};
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;
    QAction *m_defaultItem = nullptr;
    int m_alpha = 255;
    int m_trayIcon = 0;
    bool m_closing = false;
    bool m_finished = false;
    bool m_showingSettings = false; // the controls are being filled, not changed by the user
    SystemTimeWatch m_timeWatch;
};

} // namespace collection
