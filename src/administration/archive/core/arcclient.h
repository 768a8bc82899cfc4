#pragma once

// What the remote archive client decides without a screen: the text each command
// carries, the confirmation it asks, the refusals, the lines of the message log and
// what a reply or the selected row of the archive list means. The window
// (TForm_ArcClient) only asks, shows and sends.

#include "administration/archive/core/arcprotocol.h"

#include <QString>
#include <QTime>

#include <optional>

namespace archive {

// The box shown for a command while no connection is open.
QString NotConnectedText();
// The status line when "Подключение" is pressed while connected or connecting.
QString AlreadyConnectedText();

// The message log's lines of the connection's events.
enum class ClientEvent {
    Connecting,    // the connection opened; the test command follows
    Disconnected,  // the connection closed
    Unreachable,   // a socket error or the time-out
    BadParameters, // the connection could not even be tried (no server named)
};
QString ClientEventText(ClientEvent event);
// The line of a broken stream (a frame the client cannot read); the connection is closed.
QString BrokenStreamText(const QString &error);
// The line of a failed login (ArcConnection::loginFailed); the connection is closed.
QString LoginFailedText(const QString &why);

// The server's key in admin.ini (section [ARCSERVER], key Key): entered once in the
// window, kept owner-only with the database password, never shown or logged.
QString StoredArcServerKey(const QString &adminIniPath);
// Saves key (trimmed); the reason in Russian when it is no key or cannot be saved,
// empty when saved.
QString StoreArcServerKey(const QString &adminIniPath, const QString &key);

// Whether the command acts on the selected archive (sends nothing without one).
bool CommandNamesArchive(qint32 code);
// The text sent with the command: the archive's name (trimmed for the delete), the
// local user's name for the computer and status commands, the test's text; empty
// for the rest.
QString CommandText(qint32 code, const QString &archiveName, const QString &userName);
// The question asked before the command is sent (Yes sends); empty when it is sent
// at once. `server` is the text of the server box.
QString ConfirmationText(qint32 code, const QString &server, const QString &archiveName);
// Why the archive cannot be restored; empty when it can (a full archive's name).
QString RestoreRefusalText(const QString &archiveName);

// What the window does for one command.
struct CommandPlan {
    enum Step {
        NotConnected, // show `message` (a box); nothing is sent
        NoSelection,  // nothing happens
        Refused,      // show `message` (a box); nothing is sent
        Ask,          // ask `message`; on Yes send
        Send,         // send at once
    };
    Step step = NotConnected;
    QString message;
    qint32 code = 0;
    QString text;                // sent with the command
    bool listAfterwards = false; // the list command follows (after a delete)
};
// `selected` is the name in the selected row of the list, none without a selection.
CommandPlan PlanCommand(qint32 code, bool connected, const QString &server, const std::optional<QString> &selected,
                        const QString &userName);

// What a reply means for the window.
struct ClientReply {
    QString log;                     // the line for the message log (empty: none)
    bool requestList = false;        // send the list command now (after the test reply)
    std::optional<QStringList> rows; // the new rows of the archive list (empty: cleared)
};
ClientReply ReadReply(const ArcMessage &reply);

// The line the message log shows for text at time: "hh:mm:ss : " + trimmed text;
// empty when the trimmed text is (then nothing is shown or written to remote.log).
QString MemoLineText(const QTime &time, const QString &text);

// The status line for a selected row: " Дата создания архива: " + the date for a full
// archive, empty for other names.
QString SelectedRowStatusText(const QString &archiveName);

} // namespace archive
