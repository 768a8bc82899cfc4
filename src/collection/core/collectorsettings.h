#pragma once

#include "shared/core/database.h"

#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

namespace collection {

// Settings of the line parser and the checks (section `Calls` and `DateFormat`).
struct ParserSettings {
    // 0 "DD.MM.YYYY", 1 "DD.MM.YY", 2 "MM.DD.YYYY", 3 "MM.DD.YY", 4 "YYMMDD"; -1 no selection.
    int dateFormat = 2;
    QString incomingMark = QStringLiteral("I");
    bool allowIncoming = false;
    int minLength = 3; // 0 to 9
    bool dontWriteNul = false;
    bool convertLine = false;
    int roundMode = 1; // 0 as is, 1 round up to whole minutes
};

// What changed from before to after, one text per setting as the window names it
// ("«Вести запись входящих»: да"); empty when nothing changed.
QStringList ParserSettingsChanges(const ParserSettings &before, const ParserSettings &after);

// Serial port settings (section `comPort`): item indexes of the port settings.
struct SerialSettings {
    int comPort = 0;   // port number - 1
    int baudRate = 13; // 115200
    int dataBits = 4;  // 8 bits
    int parity = 0;    // none
    int stopBits = 0;  // 1
    // Device file of the port; empty means the standard device of the port number.
    QString device;
    // Seconds a line feed waits for a carriage return before it counts as the line end
    // (for a PBX that ends its lines with line feed alone); 0: only CR ends a line.
    int lineFeedDelay = 5;

    int portNumber() const { return comPort + 1; }
    QString deviceName() const;
    // Baud rate for the item index; 0 for "Custom" and unknown items.
    static int baudRateValue(int index);
    static QString baudRateText(int index);
    // "Ком порт : 1, Скорость : 115200, ...": the text logged with port errors.
    QString description() const;
};

// One step of a login exchange: wait until the PBX has sent `wait` (any case; empty: at
// once), then send `send` with the link's line end. kPasswordMark in `send` stands for the
// password, which is kept apart and never logged or shown.
struct LoginStep {
    QString wait;
    QString send;
    bool operator==(const LoginStep &o) const { return wait == o.wait && send == o.send; }
};

struct LoginSettings {
    static inline const QString kPasswordMark = QStringLiteral("{password}");
    QList<LoginStep> steps; // empty: no login, the records follow the connect
    QString password;
    int timeoutSeconds = 10; // each prompt must come within this time

    bool enabled() const { return !steps.isEmpty(); }
    // One step a line, "wait => send"; and back (lines without "=>" are waits with nothing to send).
    QString scriptText() const;
    static QList<LoginStep> parseScript(const QString &text);
};

// Ready login scripts of known PBXes.
struct LoginPreset {
    QString name;
    QList<LoginStep> steps;
    QString defaultPassword;
    QString port;
};
const QList<LoginPreset> &LoginPresets();

// The link kinds of `TypeConnection`.
enum class LinkKind { Serial = 0, TcpClient = 1, TcpServer = 2, CdrFile = 3 };

// TCP settings (section `TCP`): the client link to the PBX, its login, the listening link.
struct TcpSettings {
    int typeConnection = 0; // a LinkKind
    QString tcpPort = QStringLiteral("5100");
    QString ipAddress = QStringLiteral("192.168.0.100");
    QString eol = QStringLiteral("#13#10");
    LoginSettings login;
    // A warning in smdr.log when a connection brought no data for this long; 0: none.
    int noDataMinutes = 60;
    // Listening ("TCP-сервер"): the collector's address and port; the PBXes allowed to
    // connect (addresses or address/prefix, separated by commas or blanks; empty: only
    // ipAddress); whether each accepted line is answered as on the client link.
    QString listenAddress = QStringLiteral("0.0.0.0");
    QString listenPort = QStringLiteral("1150");
    QString allowedPeers;
    bool listenReply = false;
};

// A call record file followed as it grows (section `CdrFile`).
struct CdrFileSettings {
    QString path;
};

// Everything the collector reads from `Setting/admin.ini`.
struct CollectorSettings {
    ConnectionSettings connection;
    QString connectDelay = QStringLiteral("10"); // whole seconds, as text
    ParserSettings parser;
    SerialSettings serial;
    TcpSettings tcp;
    CdrFileSettings cdrFile;
    bool startCollapsed = false;
    int alphaBlend = 255;
    // `[Calls] template`: the make text of this collector's template, for several
    // collectors (one per PBX) on one database; empty: the template marked current.
    QString templateName;

    LinkKind linkKind() const { return LinkKind(tcp.typeConnection); }
    bool serialMode() const { return linkKind() == LinkKind::Serial; }
    // The TCP client link.
    bool tcpMode() const { return linkKind() == LinkKind::TcpClient; }
    // The delay in milliseconds; text that is not a number counts 0.
    int connectDelayMs() const;

    // Reads every key; a key that is missing or not readable keeps its default.
    static CollectorSettings read(const IniFile &ini);
    // The groups of keys that are saved one after the other, each on its own.
    enum class Group {
        Calls,      // Calls, startUp, Form
        DateFormat, // DateFormat
        Tcp,        // TCP and CdrFile: the link
        ComPort,    // comPort
    };
    // Writes the keys of one group. False when saving failed (the file's lastError tells why).
    bool writeGroup(IniFile &ini, Group group) const;
    // Writes the keys of the collector's own sections (not CONNECT). False when saving failed.
    bool write(IniFile &ini) const;
};

} // namespace collection
