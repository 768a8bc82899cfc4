#pragma once

// The settings of the archive server program (talvora-arcserver), an INI file
// (arcserver.ini in the program folder unless --config names another):
//
//   [SERVER]   Listen, Port, AllowedPeers, KeyFile, ArchiveFolder, Service, AuthTimeoutSec,
//              IdleTimeoutSec, MaxMessageBytes, MaxClients, MaxClientsPerPeer,
//              DumpProgram, ClientProgram
//   [COMMANDS] Shutdown, Reboot, ServiceControl, Restore, Delete, StopServer
//   [CONNECT]  host, port, db, user, password, socket (as in Setting/admin.ini)
//
// A missing key gets its default; a broken value gets its default and a line that
// says so, for the log.

#include "administration/archive/core/arcprotocol.h"
#include "shared/core/database.h"

#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace archive {

struct ArcServerSettings {
    QHostAddress listenAddress{QHostAddress::LocalHost};
    quint16 port = ArchiveServerPort;
    // Addresses or subnets (address/prefix) that may connect; loopback only by default.
    // A second gate: every command but the test also needs the login with the key.
    QList<QPair<QHostAddress, int>> allowedPeers = DefaultAllowedPeers();
    // The file of the server's key (owner only; made at the first start when missing).
    // Default: arcserver.key beside the settings file.
    QString keyFile;
    // The key itself, read from keyFile by the program (see arcserverkey.h); never in
    // the settings file, never logged. The server does not start without one.
    QString key;
    // Where the archives are made, listed, measured, deleted and restored from.
    QString archiveFolder;
    ConnectionSettings database;
    // The database server's systemd unit that the service commands control.
    QString service = QStringLiteral("mariadb");
    // A connection that has not logged in this long after it opened is closed.
    int authTimeoutSec = 10;
    // A logged-in connection without a whole command for this long is closed (bytes
    // that do not make a command do not count); a running job of its own stops the clock.
    int idleTimeoutSec = 300;
    // How long a failed login waits before its refusal and the close, in milliseconds.
    int authFailureDelayMs = 1500;
    // The longest text a client message may carry; a longer length field closes the connection.
    int maxMessageBytes = 4096;
    // Connections served at once; more are refused.
    int maxClients = 4;
    // Connections from one address at once; below maxClients, so that one peer cannot
    // hold every slot.
    int maxClientsPerPeer = 2;
    // The dump tool (mariadb-dump) and the client tool (mariadb); empty: found on PATH.
    QString dumpProgram;
    QString clientProgram;

    // The commands that can do harm, each allowed or not.
    bool allowShutdown = false;
    bool allowReboot = false;
    bool allowServiceControl = true;
    bool allowRestore = true;
    bool allowDelete = true;
    // "Stop serving the network" and "end the archive server program".
    bool allowStopServer = true;

    static QList<QPair<QHostAddress, int>> DefaultAllowedPeers();
};

// Reads the file at path. Each missing file or broken value adds a line to problems
// (Russian, for the log); the default stands in its place. The archive folder's
// default is "archives" in the program folder.
ArcServerSettings ReadArcServerSettings(const QString &path, QStringList *problems = nullptr);

// Whether peer may connect: an address of the list exactly, or one inside a subnet of it
// (an IPv4 address seen as IPv6-mapped, ::ffff:a.b.c.d, counts as the IPv4 one).
bool PeerAllowed(const ArcServerSettings &settings, const QHostAddress &peer);

// The peer address as logged: IPv4-mapped addresses in their IPv4 form.
QString PeerText(const QHostAddress &peer);

} // namespace archive
