#pragma once

#include "shared/core/database.h"
#include "shared/window/tfrmdialog.h"

#include <functional>

class IniFile;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QToolButton;

// Which program's connection dialog: the administration program's (database list,
// archive date panel) or the collector's (masked password). Both have a port box, and
// neither filters ":", "\" and "'" out of its boxes.
enum class ConnectionVariant { Talvora, Brenvik };

// "Дата: dd.mm.yy hh:mm" from the ten digits of an archive database name
// (cdr0703151230 gives "Дата: 07.03.15 12:30"); empty unless the name has exactly ten digits.
QString ArchiveDateText(const QString &databaseName);

// The settings file of the connection (Setting/admin.ini, owner-only).
QString ConnectionSettingsPath();

// The connection dialog: edits the [CONNECT] section of admin.ini.
class TfrmChangeConnection : public TfrmDialog {
    Q_OBJECT
public:
    // db: the program's connection, for the database list (may be null or disconnected).
    TfrmChangeConnection(ConnectionVariant variant, Database *db, const QString &iniPath, QWidget *parent = nullptr);

    ConnectionVariant variant() const { return m_variant; }
    // Writes the boxes to the settings file (OK). False (nothing written) when the port is not a number.
    bool writeSettings();
    // The values to connect with, as the collector takes them: trimmed, port as a number.
    ConnectionSettings enteredSettings() const;

    QLineEdit *edHost = nullptr;
    QLineEdit *edDbName = nullptr;
    QLineEdit *edPort = nullptr;
    QLineEdit *edUser = nullptr;    // edtUser in the administration program
    QLineEdit *edPass = nullptr;    // edtPwd in the administration program
    QListWidget *lbBases = nullptr; // administration program only
    QLabel *lblBases = nullptr;
    QToolButton *btnSelect = nullptr;
    QLabel *pnlCtrl = nullptr;

    // Copies the selected database name into edDbName (btnSelect, double click).
    void selectBase();

protected:
    void accept() override;

private:
    void fillDatabaseList(Database *db);
    ConnectionVariant m_variant;
    QString m_iniPath;
};

// Shows the connection dialog modally; true when it was closed with OK (the settings
// are then written). For the collector, *variables gets the entered values.
bool ShowConnectionDialog(ConnectionVariant variant, Database *db, ConnectionSettings *variables = nullptr,
                          QWidget *parent = nullptr);

// What the start-up and reconnect loops need from the program. Every member has a
// default that does the real thing; checks replace them.
struct ConnectHooks {
    std::function<bool()> ctrlHeld;                           // the Ctrl key is held now
    std::function<bool()> showDialog;                         // ShowConnectionDialog
    std::function<void(const QString &)> message;             // a plain message
    std::function<void(const QString &, bool error)> balloon; // the collector's tray balloon
    std::function<void()> beforeReconnect;                    // close the queries on the connection
    std::function<void()> afterReconnect;                     // reopen data, refill selectors, status bar
    std::function<bool()> login;                              // the login dialog; true when logged in
    std::function<void()> clearUser;                          // forget the logged-in user
    std::function<void()> terminate;                          // end the program at once
    std::function<void()> reloadCallList;                     // the call list for the current day
    std::function<void(int ms)> delay;                        // a wait that keeps the window responsive
    std::function<qint64()> uptimeMs;                         // milliseconds since the computer started
};

// The administration program's connection at start: settings from admin.ini, the
// dialog first when Ctrl is held, a message and the dialog on failure. True when
// connected; false when the user cancelled (the program ends).
bool ConnectAtStartTalvora(Database &db, ConnectHooks hooks = {});

// The administration program's "connect to another database": dialog, connect, log in
// again, reload. False when cancelled at the dialog (nothing changed) or when the user
// chose to close the program after a failed login (hooks.terminate ran).
bool ReconnectTalvora(Database &db, ConnectHooks hooks = {});

// The end of the administration program: the host and database it last connected to
// go back to [CONNECT] of the settings file at iniPath (the other keys stay as they
// are). A failure is logged with ", Ошибка сохранения настроек dataModule finalization: ".
void SaveConnectionAtEnd(const ConnectionSettings &settings, const QString &iniPath, const LogFile &log);

// The collector's start: while Ctrl is held and the dialog gives OK, show it again.
void ConnectAtStartBrenvik(ConnectHooks hooks = {});
// The collector's connection variables and start-up delay (seconds, text) from admin.ini.
// A failure is logged (", Чтение настроек подключения программы") and shown.
ConnectionSettings ReadBrenvikConnection(const LogFile &log, QString *connectDelay = nullptr, ConnectHooks hooks = {});
// The collector's first connect: waits connectDelay seconds when the computer started
// less than 200 s ago, then connects. On failure logs ", Ошибка № 121 ", shows the
// message and the balloon; returns false (the program goes on without a database).
bool FirstConnectBrenvik(Database &db, const ConnectionSettings &variables, int delaySeconds, ConnectHooks hooks = {});
// The collector's "check the connection": connect, SELECT NOW(), balloon; on failure the
// balloon and the dialog, OK repeats with the new values. True when connected.
bool CheckConnectionBrenvik(Database &db, ConnectionSettings &variables, ConnectHooks hooks = {});
// The collector's outcome line for its log box.
QString BrenvikConnectOutcome(bool connected, const QString &database);
