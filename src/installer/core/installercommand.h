#pragma once

#include "servercontrol.h"
#include "shared/core/passwords.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>

// The installer without a window:
//   pavrund install|uninstall|start|stop|status [--private DIR] [--port P] [--installer]
//                                              [--admin-password-stdin | --admin-password-file F]
//                                              [--no-database]
// The first administrator's password is never an argument: standard input, an owner-only
// file or the environment variable PBX_ADMIN_PASSWORD (see AdminPasswordVariable()).
namespace installer {

enum class InstallerAction { Window, Install, Uninstall, Start, Stop, Status };

struct InstallerOptions {
    InstallerAction action = InstallerAction::Window;
    QString privateDir; // a private server in this folder; empty: the system's service
    int port = 0;       // 0: the option file's port
    bool installer = false;
    bool createDatabase = true;
    passwords::SecretSource adminPassword; // None: PBX_ADMIN_PASSWORD when set, else a random one
    QString error;                         // set when the arguments are wrong
};

// "PBX_ADMIN_PASSWORD": the variable the first administrator's password may come in.
QString AdminPasswordVariable();

// Reads the arguments (without the program name). The word "installer" alone is the
// window's start argument, as --installer.
InstallerOptions ParseInstallerArguments(const QStringList &arguments);

// The server the options mean: the private one in privateDir, or the system's service
// with the option file kept in programDir.
std::unique_ptr<ServerControl> MakeServerControl(const InstallerOptions &options, const QString &programDir);

// The option text for a server: the program folder's my.cnf when it exists, else the
// text built for that folder; with options.port applied when set.
QString ConfigTextFor(const ServerControl &server, int port);

// Runs install, uninstall, start, stop or status, printing what it did. 0 on success;
// status gives 0 when the server runs, 3 when it is stopped or not installed. Start and
// stop work on an installed service and leave it installed. Install reads the password of
// --admin-password-stdin from input (the process's standard input when null).
int RunInstallerCommand(const InstallerOptions &options, ServerControl &server, QTextStream &out, QTextStream &err,
                        QIODevice *input = nullptr);

// The usage text.
QString InstallerUsage();

} // namespace installer
