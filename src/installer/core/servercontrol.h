#pragma once

#include "platform/core/services.h"
#include "shared/core/database.h"

#include <QString>
#include <QStringList>

#include <memory>

// The database server as the installer sees it: a service that is installed (or not),
// runs (or not), is started, stopped and removed. Two kinds: the system's service and a
// private server in the program folder.
namespace installer {

class ServerControl {
public:
    virtual ~ServerControl() = default;

    // The service's name ("mariadb").
    virtual QString serviceName() const = 0;
    // The program folder (ending in '/').
    virtual QString programDir() const = 0;
    // Where the option text goes when it is written.
    virtual QString configPath() const = 0;
    // Writes the option text where the server reads it (the backup rule applies).
    virtual bool writeConfig(const QString &text, QString *error) = 0;

    virtual bool exists() = 0;
    virtual platform::ServiceState state() = 0;
    bool isRunning() { return state() == platform::ServiceRunning; }

    // Registers the service (a new data folder is initialised); does not start it.
    virtual bool install(QString *error) = 0;
    // Starts it, waiting until it answers. False with the reason on failure.
    virtual bool start(QString *error) = 0;
    // Stops it, waiting until it has ended.
    virtual bool stop(QString *error) = 0;
    // Unregisters it; the data folder stays.
    virtual bool remove(QString *error) = 0;

    // How the server's administrator connects (no database chosen).
    virtual ConnectionSettings rootConnection() const = 0;
    // The server's data folder as shown in the status bar; empty when unknown.
    virtual QString dataDir() = 0;
};

// The program folder's private server: `mariadb-install-db` into "data/", then a
// `mariadbd` process of the current user with its pid file in the data folder. The
// service is registered by the file "<name>.service" in the program folder; it runs
// when the pid file's process is a server that accepts a connection.
//
// Where the user has a systemd user session, that unit is also installed as the user
// unit "<name>.service" (enabled, so the server starts with the session) and started
// and stopped through "systemctl --user"; elsewhere the installer starts the server
// itself and stops it by its pid.
class PrivateServer : public ServerControl {
public:
    enum class Manager { Auto, Process, UserUnit };

    explicit PrivateServer(const QString &programDir, const QString &name = QStringLiteral("mariadb"));

    // Auto (the default) asks systemd once whether a user session exists.
    void setManager(Manager manager) { m_manager = manager; }
    bool usesUserUnit();
    // The user unit's file ($XDG_CONFIG_HOME/systemd/user/<name>.service).
    QString userUnitPath() const;
    // The unit's text: the server in the foreground, its pid file and the restart rule.
    QString unitText() const;

    QString serviceName() const override { return m_name; }
    QString programDir() const override { return m_dir; }
    QString configPath() const override;
    bool writeConfig(const QString &text, QString *error) override;
    bool exists() override;
    platform::ServiceState state() override;
    bool install(QString *error) override;
    bool start(QString *error) override;
    bool stop(QString *error) override;
    bool remove(QString *error) override;
    ConnectionSettings rootConnection() const override;
    QString dataDir() override;

    QString pidFile() const;
    QString socketPath() const;
    QString registrationFile() const;
    QString logFile() const;
    // Seconds start() waits for the server to answer.
    void setStartTimeout(int seconds) { m_startTimeout = seconds; }

    // The command lines (program first) of the data folder's initialisation and of the server.
    QStringList installDbCommand() const;
    QStringList serverCommand() const;

private:
    qint64 readPid() const;
    bool answers() const;
    // The data folder (initialised when it has no "mysql" database), "tmp/" and the socket's folder.
    bool prepareFolders(QString *error);
    bool installUserUnit(QString *error);
    bool ownsUserUnit() const;
    bool userUnitOfAnotherFolder(QString *error) const;
    bool removeUserUnit(QString *error);

    QString m_dir;
    QString m_name;
    int m_startTimeout = 60;
    Manager m_manager = Manager::Auto;
};

// The system's service (run as root): the option text goes to the server's
// configuration folder as a drop-in file; systemctl enables, starts, stops and
// disables the unit. The service counts as installed while the unit is enabled.
class SystemService : public ServerControl {
public:
    explicit SystemService(const QString &programDir, const QString &name = QStringLiteral("mariadb"));

    QString serviceName() const override { return m_name; }
    QString programDir() const override { return m_dir; }
    QString configPath() const override;
    bool writeConfig(const QString &text, QString *error) override;
    bool exists() override;
    platform::ServiceState state() override;
    bool install(QString *error) override;
    bool start(QString *error) override;
    bool stop(QString *error) override;
    bool remove(QString *error) override;
    ConnectionSettings rootConnection() const override;
    QString dataDir() override;

    // The drop-in file the option text goes to.
    static QString DropInPath();
    // The systemctl command lines (without the program) of the steps: install (enable),
    // start, stop and remove (disable).
    static QList<QStringList> InstallCommands(const QString &name);
    static QList<QStringList> StartCommands(const QString &name);
    static QList<QStringList> StopCommands(const QString &name);
    static QList<QStringList> RemoveCommands(const QString &name);

private:
    bool runAll(const QList<QStringList> &commands, QString *error);

    QString m_dir;
    QString m_name;
};

// What the installer finds when it opens: the servers installed for its folder and on
// the system, and whether the user may manage the system's service.
struct InstalledServers {
    bool privateInstalled = false; // the program folder's private server is registered
    bool systemInstalled = false;  // the system's service is enabled
    bool admin = false;            // root: the system's service can be managed
};

// The kind the installer opens on (true: the program folder's private server). The one
// installed wins, the folder's own first, whether it runs or not: its state is what the
// user came to see. With none installed, the system's service for root and the private
// server for everyone else (the system's service needs root).
bool OpensOnPrivateServer(const InstalledServers &found);

// Whether a connection with these settings succeeds (timeout in seconds).
bool CanConnect(const ConnectionSettings &settings, int timeoutSec = 2);

} // namespace installer
