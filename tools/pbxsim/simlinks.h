#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QTcpSocket;

// The link side of pbxsim: a PBX that pushes its lines to a listening collector, demands
// the Panasonic LAN SMDR login before it sends, or writes a growing call record file that it
// rotates.
namespace pbxsim {

// The next line to send (with its line end) and the pause before line n (0-based).
using NextLine = std::function<QByteArray()>;
using Pace = std::function<void(qint64 sent)>;

// Connects to host:port and sends total lines (0: no end), connecting again when the
// collector drops the connection. Returns the exit status.
int PushLines(const QString &hostPort, qint64 total, const NextLine &next, const Pace &pace);

// The PBX's side of the Panasonic login on a new connection: "-", the line "SMDR",
// "Enter Password:", the password (asked again after a wrong one, three tries). True once
// the collector is logged in; false when it gave up, sent something else or took longer than timeoutMs.
bool PanasonicLogin(QTcpSocket &client, const QString &password, int timeoutMs = 10000);

// Appends total lines to path (0: no end), flushing each; after every rotateEvery lines (0:
// never) the file is renamed to path.1 (older ones to .2, .3 ...) and a new one begun, as a
// PBX's log rotation does. Returns the exit status.
int WriteGrowingFile(const QString &path, qint64 total, qint64 rotateEvery, const NextLine &next, const Pace &pace);

} // namespace pbxsim
