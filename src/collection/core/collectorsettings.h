#pragma once

#include "shared/core/database.h"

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

// TCP client settings (section `TCP`).
struct TcpSettings {
    int typeConnection = 0; // 0 serial port, 1 TCP
    QString tcpPort = QStringLiteral("5100");
    QString ipAddress = QStringLiteral("192.168.0.100");
    QString eol = QStringLiteral("#13#10");
};

// Everything the collector reads from `Setting/admin.ini`.
struct CollectorSettings {
    ConnectionSettings connection;
    QString connectDelay = QStringLiteral("10"); // whole seconds, as text
    ParserSettings parser;
    SerialSettings serial;
    TcpSettings tcp;
    bool startCollapsed = false;
    int alphaBlend = 255;
    // `[Calls] template`: the make text of this collector's template, for several
    // collectors (one per PBX) on one database; empty: the template marked current.
    QString templateName;

    bool tcpMode() const { return tcp.typeConnection == 1; }
    // The delay in milliseconds; text that is not a number counts 0.
    int connectDelayMs() const;

    // Reads every key; a key that is missing or not readable keeps its default.
    static CollectorSettings read(const IniFile &ini);
    // The groups of keys that are saved one after the other, each on its own.
    enum class Group {
        Calls,      // Calls, startUp, Form
        DateFormat, // DateFormat
        Tcp,        // TCP
        ComPort,    // comPort
    };
    // Writes the keys of one group. False when saving failed (the file's lastError tells why).
    bool writeGroup(IniFile &ini, Group group) const;
    // Writes the keys of the collector's own sections (not CONNECT). False when saving failed.
    bool write(IniFile &ini) const;
};

} // namespace collection
