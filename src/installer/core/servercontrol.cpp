#include "servercontrol.h"

#include "serverconfig.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace installer {

namespace {

// The effective user, so a run under sudo gives root. The same name goes into the --user arguments
// and into rootConnection, and the two must agree for the socket login to work. A user id without
// a passwd entry counts as root.
QString CurrentUserName()
{
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("root");
}

// The first name found on the PATH wins. When none is found the first name itself is returned, so
// the later launch fails with a readable program name in its message.
QString FindProgram(const QStringList &names)
{
    for (const QString &n : names) {
        const QString path = QStandardPaths::findExecutable(n);
        if (!path.isEmpty())
            return path;
    }
    return names.value(0);
}

QString LastLines(const QString &path, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Of 20 lines with count 8, the part from index 12 is kept. With 3 lines the difference is -5,
    // and qMax turns it into 0, so all three are returned.
    return lines.mid(qMax(0, static_cast<int>(lines.size()) - count)).join(QLatin1Char('\n'));
}

void SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Used both to find the program to launch, mariadbd being preferred, and to check that a pid
// belongs to a database server.
const QStringList kServerPrograms = {QStringLiteral("mariadbd"), QStringLiteral("mysqld")};

// The last lines of a tool's output, for a message: its error output, else (a tool that
// writes its complaints to standard output) the rest.
QString ToolMessage(const QByteArray &errorOutput, const QByteArray &output)
{
    const QByteArray &words = errorOutput.trimmed().isEmpty() ? output : errorOutput;
    QStringList lines = QString::fromLocal8Bit(words).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return lines.mid(qMax(0, static_cast<int>(lines.size()) - 8)).join(QLatin1Char('\n'));
}

// Runs a tool to its end (no shell: every argument reaches it as one word). True when it
// ends with status 0; otherwise *message has what went wrong in the tool's own words.
bool RunTool(const QString &program, const QStringList &arguments, int timeoutMs, QString *message,
             QString *output = nullptr, const QString &workingDir = QString())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        *message = process.errorString();
        return false;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        *message = QStringLiteral("не завершилась за %1 с").arg(timeoutMs / 1000);
        return false;
    }
    const QByteArray out = process.readAllStandardOutput();
    if (output)
        *output = QString::fromLocal8Bit(out).trimmed();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *message = ToolMessage(process.readAllStandardError(), out);
    if (message->isEmpty())
        *message = process.exitStatus() == QProcess::NormalExit
                       ? QStringLiteral("код завершения %1").arg(process.exitCode())
                       : QStringLiteral("аварийное завершение");
    return false;
}

// Runs "systemctl ARGUMENTS" to its end; false, with the command named and its own
// message, when it fails.
bool RunSystemctl(const QStringList &arguments, QString *error)
{
    QString message;
    if (!RunTool(QStringLiteral("systemctl"), arguments, 120000, &message)) {
        SetError(
            error,
            QStringLiteral("Команда \"systemctl %1\" не выполнена: %2").arg(arguments.join(QLatin1Char(' ')), message));
        return false;
    }
    return true;
}

// A word of a unit file's command line as systemd reads it: quoted when it has blanks,
// quotes or backslashes; specifiers (%) and variables ($) doubled so they stay literal.
QString UnitWord(const QString &word)
{
    QString escaped = word;
    escaped.replace(QLatin1Char('%'), QLatin1String("%%")).replace(QLatin1Char('$'), QLatin1String("$$"));
    static const QRegularExpression plain(QStringLiteral("^[^\\s\"'\\\\;]+$"));
    if (plain.match(escaped).hasMatch())
        return escaped;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Whether the shell script of the data folder's initialisation would split or expand the
// path (it passes the folder to chown unquoted).
bool ShellWouldSplit(const QString &path)
{
    static const QRegularExpression special(QStringLiteral("[\\s*?\\[\\]]"));
    return special.match(path).hasMatch();
}

// The file is replaced in one step at commit, so a failed write keeps the previous unit. The
// folder must exist beforehand, as QSaveFile does not create it.
bool WriteUnitFile(const QString &path, const QString &text, QString *error)
{
    QSaveFile unit(path);
    if (!unit.open(QIODevice::WriteOnly) || unit.write(text.toUtf8()) < 0 || !unit.commit()) {
        SetError(error, QStringLiteral("Не удалось записать \"%1\"").arg(path));
        return false;
    }
    return true;
}

} // namespace

bool CanConnect(const ConnectionSettings &settings, int timeoutSec)
{
    // Qt keeps connections in one registry by name, and adding a name already in use replaces that
    // connection. A fresh UUID keeps a probe from disturbing another one.
    const QString name = QStringLiteral("pavrund-probe-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setHostName(settings.host);
        db.setPort(settings.port);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(timeoutSec);
        // Connect options are separated by ';'. The socket is added when one is set; otherwise the
        // host and port decide.
        if (!settings.socket.isEmpty())
            options += QStringLiteral(";UNIX_SOCKET=") + settings.socket;
        db.setConnectOptions(options);
        ok = db.open();
        db.close();
    }
    // The block above ends first so that db is destroyed: removeDatabase must not be called while
    // a QSqlDatabase object still uses the connection.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool OpensOnPrivateServer(const InstalledServers &found)
{
    if (found.privateInstalled)
        return true;
    if (found.systemInstalled)
        return false;
    return !found.admin;
}

// ---- the private server

PrivateServer::PrivateServer(const QString &programDir, const QString &name)
    : m_dir(programDir.endsWith(QLatin1Char('/')) ? programDir : programDir + QLatin1Char('/')), m_name(name)
{
}

QString PrivateServer::configPath() const
{
    return m_dir + ConfigFileName();
}

// This path does more than locate the file: readPid looks for it in the process's arguments and
// ownsUserUnit looks for it in the unit's text. If its form changes, servers already running and
// units already installed are no longer recognised.
QString PrivateServer::pidFile() const
{
    return m_dir + QStringLiteral("data/") + m_name + QStringLiteral(".pid");
}

QString PrivateServer::logFile() const
{
    return m_dir + QStringLiteral("data/") + m_name + QStringLiteral(".err");
}

QString PrivateServer::registrationFile() const
{
    return m_dir + m_name + QStringLiteral(".service");
}

QString PrivateServer::socketPath() const
{
    // A socket path is limited to about a hundred bytes: a deep folder gets one in /tmp.
    const QString inFolder = m_dir + QStringLiteral("run/") + m_name + QStringLiteral(".sock");
    // The limit is in bytes, not characters: in UTF-8 a Cyrillic letter takes two, so a folder
    // name of 50 such letters already reaches it.
    if (inFolder.toLocal8Bit().size() < 100)
        return inFolder;
    // The name comes from the folder, not from a random value, so a later run works out the same
    // path and finds the server started earlier. Different folders get different names.
    const QByteArray hash = QCryptographicHash::hash(m_dir.toUtf8(), QCryptographicHash::Md5).toHex().left(10);
    return QDir::tempPath() + QStringLiteral("/pavrund-") + QString::fromLatin1(hash) + QStringLiteral(".sock");
}

// The "mysql" subfolder is created by the initialisation, so a data folder which is still empty is
// reported as unknown.
QString PrivateServer::dataDir()
{
    const QString data = m_dir + QStringLiteral("data/");
    return QFileInfo(data + QStringLiteral("mysql")).isDir() ? data : QString();
}

bool PrivateServer::writeConfig(const QString &text, QString *error)
{
    return WriteConfigFile(configPath(), text, error);
}

bool PrivateServer::exists()
{
    return QFile::exists(registrationFile());
}

// Returns 0 when there is no usable pid, including when the file's text is not a number. A pid
// returned here is not yet known to be alive; callers pass it to ProcessRuns.
qint64 PrivateServer::readPid() const
{
    QFile f(pidFile());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 pid = QString::fromLatin1(f.readAll()).trimmed().toLongLong();
    // A pid file left by a server that died may name a process started since, even
    // another server: only this folder's server (started with this pid file) counts.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // The arguments in /proc are separated by zero bytes, so one whole argument is compared, for
    // example "--pid-file=/srv/db/data/mariadb.pid". When the command line cannot be read, the pid
    // is returned and the decision is left to ProcessRuns.
    if (cmdline.open(QIODevice::ReadOnly) &&
        !cmdline.readAll().split('\0').contains((QStringLiteral("--pid-file=") + pidFile()).toLocal8Bit()))
        return 0;
    return pid;
}

bool PrivateServer::answers() const
{
    return CanConnect(rootConnection());
}

// The checks go from cheap to costly, and the probe connection is made last. A process that does
// not accept a connection yet is "start pending", so isRunning stays false until a login succeeds.
// Without the registration file the state is unknown even if a server process exists.
platform::ServiceState PrivateServer::state()
{
    if (!exists())
        return platform::ServiceUnknown;
    if (!platform::ProcessRuns(readPid(), kServerPrograms))
        return platform::ServiceStopped;
    return answers() ? platform::ServiceRunning : platform::ServiceStartPending;
}

QStringList PrivateServer::installDbCommand() const
{
    return {FindProgram({QStringLiteral("mariadb-install-db"), QStringLiteral("mysql_install_db")}),
            QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + m_dir + QStringLiteral("data"),
            QStringLiteral("--user=") + CurrentUserName(), QStringLiteral("--skip-test-db"),
            QStringLiteral("--lower-case-table-names=1"),
            // The bootstrap server clears every "#sql" file of its temporary folder as it
            // starts: in the shared /tmp those are the temporary tables of other running
            // servers (and another bootstrap's own).
            QStringLiteral("--tmpdir=") + m_dir + QStringLiteral("tmp")};
}

// Used for the detached start and for the unit's ExecStart, so both carry the --pid-file argument
// by which readPid recognises the process.
QStringList PrivateServer::serverCommand() const
{
    // The option file first (the server takes --defaults-file only there); the rest are
    // this server's own files, which the option text does not name.
    return {FindProgram(kServerPrograms),
            QStringLiteral("--defaults-file=") + configPath(),
            QStringLiteral("--user=") + CurrentUserName(),
            QStringLiteral("--pid-file=") + pidFile(),
            QStringLiteral("--socket=") + socketPath(),
            QStringLiteral("--log-error=") + logFile(),
            QStringLiteral("--tmpdir=") + m_dir + QStringLiteral("tmp")};
}

bool PrivateServer::prepareFolders(QString *error)
{
    const QString data = m_dir + QStringLiteral("data");
    if (!QDir().mkpath(data) || !QDir().mkpath(m_dir + QStringLiteral("tmp")) ||
        !QDir().mkpath(QFileInfo(socketPath()).path())) {
        SetError(error, QStringLiteral("Не удалось создать папку \"%1\"").arg(data));
        return false;
    }
    if (!QFileInfo(data + QStringLiteral("/mysql")).isDir()) {
        // mariadb-install-db hands the folder to chown unquoted: a folder with a blank goes
        // through a link of a plain name to the program folder.
        QStringList cmd = installDbCommand();
        std::unique_ptr<QTemporaryDir> link;
        if (ShellWouldSplit(data)) {
            const QString temp = ShellWouldSplit(QDir::tempPath()) ? QStringLiteral("/tmp") : QDir::tempPath();
            link = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/pavrund-XXXXXX"));
            const QString linked = link->path() + QStringLiteral("/folder");
            if (!link->isValid() || !QFile::link(QDir(m_dir).absolutePath(), linked)) {
                SetError(error, QStringLiteral("Не удалось подготовить папку данных \"%1\": не удалось создать ссылку "
                                               "на папку в \"%2\"")
                                    .arg(data, temp));
                return false;
            }
            cmd.replaceInStrings(QRegularExpression(QStringLiteral("^--datadir=.*$")),
                                 QStringLiteral("--datadir=") + linked + QStringLiteral("/data"));
            cmd.replaceInStrings(QRegularExpression(QStringLiteral("^--tmpdir=.*$")),
                                 QStringLiteral("--tmpdir=") + linked + QStringLiteral("/tmp"));
        }
        QString message;
        if (!RunTool(cmd.first(), cmd.mid(1), 300000, &message)) {
            SetError(
                error,
                QStringLiteral("Не удалось подготовить папку данных \"%1\" (%2):\n%3").arg(data, cmd.first(), message));
            return false;
        }
    }
    return true;
}

bool PrivateServer::install(QString *error)
{
    if (!QFile::exists(configPath())) {
        SetError(error, QStringLiteral("Не найден файл конфигурации \"%1\"").arg(configPath()));
        return false;
    }
    if (usesUserUnit() && userUnitOfAnotherFolder(error))
        return false;
    if (!prepareFolders(error))
        return false;
    // The registration: the unit a systemd user session runs, kept as the record that
    // the service is installed.
    if (!WriteUnitFile(registrationFile(), unitText(), error))
        return false;
    return !usesUserUnit() || installUserUnit(error);
}

// Auto is resolved at the first call and the answer is stored, so later calls on this object
// follow the same way. A manager set beforehand avoids the question to systemd.
bool PrivateServer::usesUserUnit()
{
    if (m_manager == Manager::Auto)
        m_manager = platform::UserSessionAvailable() ? Manager::UserUnit : Manager::Process;
    return m_manager == Manager::UserUnit;
}

QString PrivateServer::userUnitPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user/") +
           platform::ServiceUnitName(m_name);
}

QString PrivateServer::unitText() const
{
    // mariadbd stays in the foreground: a simple service whose main process is the server.
    QStringList words;
    for (const QString &word : serverCommand())
        words << UnitWord(word);
    const QString execStart = words.join(QLatin1Char(' '));
    return QStringLiteral("[Unit]\nDescription=Call database server (%1)\n\n[Service]\nType=simple\nExecStart=%2\n"
                          "PIDFile=%3\nRestart=on-abnormal\nTimeoutStopSec=120\n\n[Install]\n"
                          "WantedBy=default.target\n")
        .arg(m_name, execStart, QString(pidFile()).replace(QLatin1Char('%'), QLatin1String("%%")));
}

// The order matters: the file is written, daemon-reload makes systemd read it, and then the unit
// is enabled. The first failing step ends the chain and leaves its reason in error.
bool PrivateServer::installUserUnit(QString *error)
{
    if (userUnitOfAnotherFolder(error))
        return false;
    if (!QDir().mkpath(QFileInfo(userUnitPath()).path()) || !WriteUnitFile(userUnitPath(), unitText(), error))
        return false;
    const QString unit = platform::ServiceUnitName(m_name);
    return RunSystemctl({QStringLiteral("--user"), QStringLiteral("daemon-reload")}, error) &&
           RunSystemctl(platform::SystemctlArgs(QStringLiteral("enable"), unit, true), error);
}

// A unit made for /srv/a/ contains "/srv/a/data/mariadb.pid", which the server of /srv/b/ does not
// find. A missing or unreadable unit counts as not owned.
bool PrivateServer::ownsUserUnit() const
{
    QFile existing(userUnitPath());
    return existing.open(QIODevice::ReadOnly) && QString::fromUtf8(existing.readAll()).contains(pidFile());
}

// True means a conflict, with the reason set, and the caller must give up. False means the name is
// free or the unit is this folder's own.
bool PrivateServer::userUnitOfAnotherFolder(QString *error) const
{
    // One user unit of this name per user: another folder's server keeps its own.
    if (!QFile::exists(userUnitPath()) || ownsUserUnit())
        return false;
    SetError(error,
             QStringLiteral("Служба \"%1\" уже установлена для другой папки (\"%2\")").arg(m_name, userUnitPath()));
    return true;
}

bool PrivateServer::removeUserUnit(QString *error)
{
    if (!ownsUserUnit())
        return true; // not installed, or another folder's
    const QString unit = platform::ServiceUnitName(m_name);
    // Disabling comes while the unit file still exists, since systemctl needs it to find the links
    // to take away. If this fails the file stays, and the removal can be tried again.
    if (!RunSystemctl(platform::SystemctlArgs(QStringLiteral("disable"), unit, true), error))
        return false;
    if (!QFile::remove(userUnitPath())) {
        SetError(error, QStringLiteral("Не удалось удалить \"%1\"").arg(userUnitPath()));
        return false;
    }
    return RunSystemctl({QStringLiteral("--user"), QStringLiteral("daemon-reload")}, error);
}

bool PrivateServer::start(QString *error)
{
    if (!exists()) {
        SetError(error, QStringLiteral("Служба \"%1\" не установлена").arg(m_name));
        return false;
    }
    qint64 pid = readPid();
    if (!platform::ProcessRuns(pid, kServerPrograms)) {
        // A data folder removed by hand (to start over) is prepared again, as the installation did.
        if (!prepareFolders(error))
            return false;
        QFile::remove(pidFile());
        if (usesUserUnit() && ownsUserUnit()) {
            const QString unit = platform::ServiceUnitName(m_name);
            if (!RunSystemctl(platform::SystemctlArgs(QStringLiteral("start"), unit, true), error))
                return false;
            QString out;
            platform::RunCommand(QStringLiteral("systemctl"),
                                 platform::SystemctlShowArgs(QStringLiteral("MainPID"), unit, true), &out);
            pid = out.toLongLong();
        } else {
            const QStringList cmd = serverCommand();
            // The server writes to its log file; its own output goes nowhere.
            QProcess process;
            process.setProgram(cmd.first());
            process.setArguments(cmd.mid(1));
            process.setWorkingDirectory(m_dir);
            process.setStandardInputFile(QProcess::nullDevice());
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(QProcess::nullDevice());
            if (!process.startDetached(&pid)) {
                SetError(error, QStringLiteral("Не удалось запустить \"%1\"").arg(cmd.first()));
                return false;
            }
        }
    }
    for (int i = 0; i < m_startTimeout * 4; ++i) {
        if (answers())
            return true;
        if (!platform::ProcessRuns(pid, kServerPrograms) && !platform::ProcessRuns(readPid(), kServerPrograms)) {
            SetError(error,
                     QStringLiteral("Сервер не запустился; см. \"%1\":\n%2").arg(logFile(), LastLines(logFile(), 8)));
            return false;
        }
        QThread::msleep(250);
    }
    SetError(error, QStringLiteral("Сервер не ответил вовремя; см. \"%1\"").arg(logFile()));
    return false;
}

bool PrivateServer::stop(QString *error)
{
    // The pid is read once and kept, because the server deletes its pid file while shutting down
    // and the loop below must go on watching the same process.
    const qint64 pid = readPid();
    // Nothing to stop is a success, which lets remove() work on a stopped server.
    if (!platform::ProcessRuns(pid, kServerPrograms))
        return true;
    // The user unit's server is stopped by systemd, which would otherwise count the
    // end as a failure; the pid is the fallback.
    if (usesUserUnit() && ownsUserUnit())
        RunSystemctl(platform::SystemctlArgs(QStringLiteral("stop"), platform::ServiceUnitName(m_name), true), nullptr);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // 240 pauses of 250 ms give the server about a minute to write out its data and close in order
    // before it is killed.
    for (int i = 0; i < 240; ++i) {
        if (!platform::ProcessRuns(pid, kServerPrograms))
            return true;
        QThread::msleep(250);
    }
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    // SIGKILL cannot be caught, but the process needs a moment to disappear before the last check.
    QThread::msleep(500);
    if (platform::ProcessRuns(pid, kServerPrograms)) {
        SetError(error, QStringLiteral("Не удалось остановить сервер (процесс %1)").arg(pid));
        return false;
    }
    return true;
}

// The registration goes last: if stopping or removing the unit fails, exists() stays true and the
// removal can be repeated. A registration file that is already gone is no error.
bool PrivateServer::remove(QString *error)
{
    if (!stop(error))
        return false;
    if (usesUserUnit() && !removeUserUnit(error))
        return false;
    if (QFile::exists(registrationFile()) && !QFile::remove(registrationFile())) {
        SetError(error, QStringLiteral("Не удалось удалить \"%1\"").arg(registrationFile()));
        return false;
    }
    return true;
}

ConnectionSettings PrivateServer::rootConnection() const
{
    // The server's account of the user who initialised it, over the socket (no password).
    ConnectionSettings s;
    // With "localhost" and a socket path the client library connects through the Unix socket, so
    // no port is needed.
    s.host = QStringLiteral("localhost");
    s.socket = socketPath();
    s.port = 0;
    s.user = CurrentUserName();
    s.password.clear();
    s.database.clear();
    return s;
}

// ---- the system's service

SystemService::SystemService(const QString &programDir, const QString &name)
    : m_dir(programDir.endsWith(QLatin1Char('/')) ? programDir : programDir + QLatin1Char('/')), m_name(name)
{
}

// The server reads this folder's files in name order and a later value wins, so the prefix places
// this file after those with lower numbers.
QString SystemService::DropInPath()
{
    return QStringLiteral("/etc/mysql/mariadb.conf.d/60-pavrund.cnf");
}

QString SystemService::configPath() const
{
    return DropInPath();
}

QList<QStringList> SystemService::InstallCommands(const QString &name)
{
    return {platform::SystemctlArgs(QStringLiteral("enable"), name)};
}

QList<QStringList> SystemService::StartCommands(const QString &name)
{
    return {platform::SystemctlArgs(QStringLiteral("start"), name)};
}

QList<QStringList> SystemService::StopCommands(const QString &name)
{
    return {platform::SystemctlArgs(QStringLiteral("stop"), name)};
}

// Disabling alone would leave a running server running, so it is stopped first.
QList<QStringList> SystemService::RemoveCommands(const QString &name)
{
    return {platform::SystemctlArgs(QStringLiteral("stop"), name),
            platform::SystemctlArgs(QStringLiteral("disable"), name)};
}

// Runs the commands in order and ends at the first failure; those already done are not undone.
bool SystemService::runAll(const QList<QStringList> &commands, QString *error)
{
    for (const QStringList &args : commands) {
        if (!RunSystemctl(args, error))
            return false;
    }
    return true;
}

bool SystemService::writeConfig(const QString &text, QString *error)
{
    // The program folder keeps the whole text; the server reads the drop-in.
    if (!WriteConfigFile(m_dir + ConfigFileName(), text, error))
        return false;
    if (!QDir().mkpath(QFileInfo(DropInPath()).path())) {
        SetError(error, QStringLiteral("Не удалось создать папку \"%1\"").arg(QFileInfo(DropInPath()).path()));
        return false;
    }
    // The backup rule applies to the drop-in too. Its ".bak" copy stays in the same folder but is
    // not read, as the server takes files ending in ".cnf" from there.
    return WriteConfigFile(DropInPath(), SystemDropInText(text), error);
}

// The unit comes with the server's package, so its presence says nothing about the installation;
// being enabled is the mark. A unit enabled by other means counts as well.
bool SystemService::exists()
{
    return platform::ServiceExists(m_name) && platform::ServiceEnabled(m_name);
}

platform::ServiceState SystemService::state()
{
    return platform::GetServiceState(m_name);
}

// No data folder is prepared here: the unit must already be there, and enabling it is the whole
// step.
bool SystemService::install(QString *error)
{
    if (!platform::ServiceExists(m_name)) {
        SetError(error,
                 QStringLiteral("Служба \"%1\" не найдена: установите пакет сервера (mariadb-server)").arg(m_name));
        return false;
    }
    return runAll(InstallCommands(m_name), error);
}

bool SystemService::start(QString *error)
{
    return runAll(StartCommands(m_name), error);
}

bool SystemService::stop(QString *error)
{
    return runAll(StopCommands(m_name), error);
}

// The drop-in is deleted after the service has been stopped and disabled, and stays when either
// command fails. The my.cnf in the program folder is kept.
bool SystemService::remove(QString *error)
{
    if (!runAll(RemoveCommands(m_name), error))
        return false;
    if (QFile::exists(DropInPath()) && !QFile::remove(DropInPath())) {
        SetError(error, QStringLiteral("Не удалось удалить \"%1\"").arg(DropInPath()));
        return false;
    }
    return true;
}

// MariaDB's packages let root in over the socket by the operating system user, without a password,
// so the installer itself has to run as root for this to succeed.
ConnectionSettings SystemService::rootConnection() const
{
    ConnectionSettings s;
    s.host = QStringLiteral("localhost");
    s.socket = QStringLiteral("/run/mysqld/mysqld.sock");
    s.user = QStringLiteral("root");
    s.password.clear();
    s.database.clear();
    return s;
}

QString SystemService::dataDir()
{
    // The packaged server's usual folder. Its presence is enough here, whereas the private server
    // also looks for "mysql" inside.
    const QString data = QStringLiteral("/var/lib/mysql/");
    return QFileInfo(data).isDir() ? data : QString();
}

} // namespace installer
