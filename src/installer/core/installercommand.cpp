#include "installercommand.h"

#include "databasesetup.h"
#include "serverconfig.h"
#include "shared/core/apperror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace installer {

QString InstallerUsage()
{
    return QStringLiteral(
        "pavrund install|uninstall|start|stop|status [--private DIR] [--port P] [--installer]\n"
        "                 [--admin-password-stdin | --admin-password-file FILE] [--no-database]\n"
        "  --private DIR               a private server in DIR (no root needed); else the system's service\n"
        "  --port P                    the server's port (install)\n"
        "  --admin-password-stdin      the first administrator's password: the first line of standard input\n"
        "  --admin-password-file FILE  ... or the first line of FILE (readable by its owner only)\n"
        "                              (else the variable PBX_ADMIN_PASSWORD, else a random one, shown once)\n"
        "  --no-database               install without creating the database \"cdr\"\n");
}

QString AdminPasswordVariable()
{
    return QStringLiteral("PBX_ADMIN_PASSWORD");
}

InstallerOptions ParseInstallerArguments(const QStringList &arguments)
{
    InstallerOptions o;
    auto value = [&](int &i, const QString &arg, const QString &name, QString *out) {
        if (arg.startsWith(name + QLatin1Char('='))) {
            *out = arg.mid(name.size() + 1);
            return true;
        }
        if (arg != name)
            return false;
        if (i + 1 >= arguments.size()) {
            o.error = QStringLiteral("option %1 needs a value").arg(name);
            return true;
        }
        *out = arguments.at(++i);
        return true;
    };
    bool actionSeen = false;
    const auto setPasswordSource = [&](passwords::SecretSource::Kind kind, const QString &path) {
        if (o.adminPassword.kind != passwords::SecretSource::None && o.error.isEmpty())
            o.error = QStringLiteral("the administrator's password is given twice");
        o.adminPassword = {kind, path};
    };
    for (int i = 0; i < arguments.size() && o.error.isEmpty(); ++i) {
        const QString a = arguments.at(i);
        QString v;
        static const QList<std::pair<QLatin1String, InstallerAction>> actions = {
            {QLatin1String("install"), InstallerAction::Install},
            {QLatin1String("uninstall"), InstallerAction::Uninstall},
            {QLatin1String("start"), InstallerAction::Start},
            {QLatin1String("stop"), InstallerAction::Stop},
            {QLatin1String("status"), InstallerAction::Status}};
        const auto action =
            std::find_if(actions.begin(), actions.end(), [&](const auto &entry) { return entry.first == a; });
        if (!actionSeen && action != actions.end()) {
            actionSeen = true;
            o.action = action->second;
        } else if (a == QLatin1String("installer") || a == QLatin1String("--installer")) {
            o.installer = true;
        } else if (a == QLatin1String("--no-database")) {
            o.createDatabase = false;
        } else if (value(i, a, QStringLiteral("--private"), &v)) {
            if (o.error.isEmpty() && v.trimmed().isEmpty())
                o.error = QStringLiteral("option --private needs a folder");
            o.privateDir = QDir(v).absolutePath() + QLatin1Char('/');
        } else if (value(i, a, QStringLiteral("--port"), &v)) {
            bool ok = false;
            const int port = v.toInt(&ok);
            if (o.error.isEmpty() && (!ok || port < 1 || port > 65535))
                o.error = QStringLiteral("bad port: %1").arg(v);
            o.port = port;
        } else if (a == QLatin1String("--admin-password-stdin")) {
            setPasswordSource(passwords::SecretSource::StandardInput, QString());
        } else if (value(i, a, QStringLiteral("--admin-password-file"), &v)) {
            setPasswordSource(passwords::SecretSource::File, v);
        } else if (a == QLatin1String("--admin-password") || a.startsWith(QLatin1String("--admin-password="))) {
            // Refused, not taken with a warning: by now the password has been visible.
            o.error = passwords::CommandLinePasswordRefused(
                QStringLiteral("--admin-password"), QStringLiteral("--admin-password-stdin"),
                QStringLiteral("--admin-password-file"), AdminPasswordVariable());
        } else {
            o.error = QStringLiteral("unknown argument: %1").arg(a);
        }
    }
    return o;
}

std::unique_ptr<ServerControl> MakeServerControl(const InstallerOptions &options, const QString &programDir)
{
    if (!options.privateDir.isEmpty())
        return std::make_unique<PrivateServer>(options.privateDir);
    return std::make_unique<SystemService>(programDir);
}

QString ConfigTextFor(const ServerControl &server, int port)
{
    QString text;
    QFile existing(server.programDir() + ConfigFileName());
    if (existing.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(existing.readAll()).trimmed();
    if (text.isEmpty())
        text = BuildConfigText(server.programDir());
    return port > 0 ? WithPort(text, port) : text;
}

namespace {

QString StateText(platform::ServiceState state)
{
    switch (state) {
    case platform::ServiceRunning:
        return QStringLiteral("running");
    case platform::ServiceStopped:
        return QStringLiteral("stopped");
    case platform::ServiceStartPending:
        return QStringLiteral("starting");
    case platform::ServiceStopPending:
        return QStringLiteral("stopping");
    case platform::ServiceUnknown:
        break;
    }
    return QStringLiteral("not installed");
}

int Install(const InstallerOptions &o, ServerControl &server, QTextStream &out, QTextStream &err, QIODevice *input)
{
    // The password first: a file that cannot be used stops the installation before it begins.
    QString adminPassword;
    if (o.createDatabase) {
        passwords::SecretSource source = o.adminPassword;
        if (source.kind == passwords::SecretSource::None &&
            qEnvironmentVariableIsSet(AdminPasswordVariable().toLatin1().constData()))
            source = {passwords::SecretSource::Environment, AdminPasswordVariable()};
        QString error;
        if (!passwords::ReadSecret(source, &adminPassword, &error, input)) {
            err << error << Qt::endl;
            return 2;
        }
    }
    const QString name = server.serviceName();
    const QString text = ConfigTextFor(server, o.port);
    if (HasCyrillic(ConfigBaseDirLine(text)))
        err << "Warning: the server's folder has Cyrillic letters; archives will not work. Rename the folders."
            << Qt::endl;
    QString error;
    if (!server.writeConfig(text, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << "Option file written: " << server.configPath() << Qt::endl;
    if (!server.exists()) {
        if (!server.install(&error)) {
            err << error << Qt::endl;
            return 1;
        }
        out << "Service \"" << name << "\" installed." << Qt::endl;
    } else {
        out << "Service \"" << name << "\" already installed." << Qt::endl;
    }
    if (!server.isRunning()) {
        if (!server.start(&error) || !server.isRunning()) {
            err << "Не удалось запустить службу \"" << name << "\". " << error << Qt::endl;
            return 1;
        }
    }
    out << "Служба \"" << name << "\" работает (port " << ConfigPort(text) << ")." << Qt::endl;
    if (!o.createDatabase)
        return 0;
    try {
        const DatabaseSetupResult db =
            SetUpCallDatabase(server.rootConnection(), server.programDir(), ConfigPort(text), adminPassword);
        if (!db.created) {
            out << "Database \"cdr\" exists; left as it is." << Qt::endl;
            return 0;
        }
        out << "Database \"cdr\" created." << Qt::endl;
        if (!db.adminPassword.isEmpty())
            out << "Administrator: Admin, password: " << db.adminPassword
                << "  (shown once; change it after the first login)" << Qt::endl;
        out << "Connection settings written to " << db.settingsPath << " (the collector connects as "
            << db.collectorUser << ")" << Qt::endl;
    } catch (const AppError &e) {
        err << e.text() << Qt::endl;
        return 1;
    }
    return 0;
}

int Uninstall(ServerControl &server, QTextStream &out, QTextStream &err)
{
    const QString name = server.serviceName();
    if (!server.exists()) {
        out << "Служба \"" << name << "\" не установлена" << Qt::endl;
        return 0;
    }
    QString error;
    if (!server.remove(&error) || server.exists()) {
        err << "Не удалось удалить службу \"" << name << "\". " << error << Qt::endl;
        return 1;
    }
    out << "Служба \"" << name << "\" удалена (the data folder is kept)." << Qt::endl;
    return 0;
}

int StartOrStop(bool start, ServerControl &server, QTextStream &out, QTextStream &err)
{
    const QString name = server.serviceName();
    if (!server.exists()) {
        err << "Служба \"" << name << "\" не установлена" << Qt::endl;
        return 1;
    }
    QString error;
    if (start ? !server.start(&error) || !server.isRunning() : !server.stop(&error)) {
        err << (start ? "Не удалось запустить службу \"" : "Не удалось остановить службу \"") << name << "\". " << error
            << Qt::endl;
        return 1;
    }
    out << "Служба \"" << name << (start ? "\" работает" : "\" остановлена") << Qt::endl;
    return 0;
}

} // namespace

int RunInstallerCommand(const InstallerOptions &o, ServerControl &server, QTextStream &out, QTextStream &err,
                        QIODevice *input)
{
    if (!o.error.isEmpty()) {
        err << o.error << Qt::endl << InstallerUsage();
        return 2;
    }
    if (o.privateDir.isEmpty() && o.action != InstallerAction::Status && !platform::IsUserAdmin()) {
        err << "The system's service needs administrator rights: run as root, or use --private DIR." << Qt::endl;
        return 1;
    }
    switch (o.action) {
    case InstallerAction::Install:
        return Install(o, server, out, err, input);
    case InstallerAction::Uninstall:
        return Uninstall(server, out, err);
    case InstallerAction::Start:
    case InstallerAction::Stop:
        return StartOrStop(o.action == InstallerAction::Start, server, out, err);
    case InstallerAction::Status: {
        const platform::ServiceState state = server.state();
        out << "service: " << server.serviceName() << " ("
            << (o.privateDir.isEmpty() ? QStringLiteral("system") : QStringLiteral("private in ") + o.privateDir) << ")"
            << Qt::endl;
        out << "state: " << StateText(state) << Qt::endl;
        const QString data = server.dataDir();
        if (!data.isEmpty())
            out << "data: " << data << Qt::endl;
        const QString socket = server.rootConnection().socket;
        if (!o.privateDir.isEmpty() && !socket.isEmpty())
            out << "socket: " << socket << Qt::endl;
        return state == platform::ServiceRunning ? 0 : 3;
    }
    case InstallerAction::Window:
        break;
    }
    err << InstallerUsage();
    return 2;
}

} // namespace installer
