#include "collection/core/collectorsettings.h"

#include "shared/core/inifile.h"

#include <QStringList>

namespace collection {

namespace {

// The position in this list is the value saved as BaudRate, so an entry inserted in the middle
// would change the meaning of existing files. Item 0 has no text, which puts 115200 at index 13.
// The count of 16 used when reading must follow the size of the list.
const QStringList kBaudRates = {QString(),
                                QStringLiteral("110"),
                                QStringLiteral("300"),
                                QStringLiteral("600"),
                                QStringLiteral("1200"),
                                QStringLiteral("2400"),
                                QStringLiteral("4800"),
                                QStringLiteral("9600"),
                                QStringLiteral("14400"),
                                QStringLiteral("19200"),
                                QStringLiteral("38400"),
                                QStringLiteral("56000"),
                                QStringLiteral("57600"),
                                QStringLiteral("115200"),
                                QStringLiteral("128000"),
                                QStringLiteral("256000")};

// A value out of range gives the fallback, not the nearest limit: with count 8, both 8 and -1
// become the fallback. The fallback itself is not checked.
int clampIndex(int value, int count, int fallback)
{
    return value >= 0 && value < count ? value : fallback;
}

QString piece(const QString &label, const QString &value)
{
    return QStringLiteral("%1  %2").arg(label, 5).arg(value);
}

} // namespace

QString SerialSettings::deviceName() const
{
    if (!device.trimmed().isEmpty())
        return device.trimmed();
    // The index goes in unchanged, so comPort 0 gives /dev/ttyS0 although the same port is shown
    // as number 1.
    return QStringLiteral("/dev/ttyS%1").arg(comPort);
}

int SerialSettings::baudRateValue(int index)
{
    // Empty text converts to 0, which is how item 0 and indexes outside the list end up as 0.
    return baudRateText(index).toInt();
}

QString SerialSettings::baudRateText(int index)
{
    return index > 0 && index < kBaudRates.size() ? kBaudRates[index] : QString();
}

QString SerialSettings::description() const
{
    // Both lists are in the order of the saved indexes. They are read with value(), which gives
    // empty text for an index beyond the list, where operator[] would require a valid one.
    static const QStringList parities = {QStringLiteral("нет"), QStringLiteral("нечетн."), QStringLiteral("четн."),
                                         QStringLiteral("mark"), QStringLiteral("space")};
    static const QStringList stops = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
    // dataBits counts from 4 bits, so the default index 4 is printed as 8.
    return QStringList{piece(QStringLiteral("Ком порт : "), QString::number(portNumber())),
                       piece(QStringLiteral("Скорость : "), baudRateText(baudRate)),
                       piece(QStringLiteral("dataBit  : "), QString::number(dataBits + 4)),
                       piece(QStringLiteral("Чётность : "), parities.value(parity)),
                       piece(QStringLiteral("Стоп бит : "), stops.value(stopBits))}
        .join(QStringLiteral(", "));
}

QString LoginSettings::scriptText() const
{
    QStringList lines;
    for (const LoginStep &step : steps)
        lines << step.wait + QStringLiteral(" => ") + step.send;
    return lines.join(QLatin1Char('\n'));
}

QList<LoginStep> LoginSettings::parseScript(const QString &text)
{
    QList<LoginStep> out;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype arrow = line.indexOf(QStringLiteral("=>"));
        if (arrow < 0)
            out.append({line.trimmed(), QString()});
        else
            out.append({line.left(arrow).trimmed(), line.mid(arrow + 2).trimmed()});
    }
    return out;
}

const QList<LoginPreset> &LoginPresets()
{
    // Panasonic KX-TDE, KX-NCP and KX-NS give their SMDR over the LAN (port 2300) after a
    // login as for a terminal: user "SMDR" at the prompt "-", then the SMDR password.
    static const QList<LoginPreset> presets = {{QStringLiteral("Panasonic LAN SMDR (KX-TDE, KX-NCP, KX-NS)"),
                                                {{QStringLiteral("-"), QStringLiteral("SMDR")},
                                                 {QStringLiteral("Enter Password:"), LoginSettings::kPasswordMark}},
                                                QStringLiteral("PCCSMDR"),
                                                QStringLiteral("2300")}};
    return presets;
}

int CollectorSettings::connectDelayMs() const
{
    bool ok = false;
    // Only a whole positive number counts: " 10 " gives 10000, while "1.5", "-3" and empty text
    // give 0, that is no delay.
    const int seconds = connectDelay.trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds * 1000 : 0;
}

CollectorSettings CollectorSettings::read(const IniFile &ini)
{
    CollectorSettings s;
    // The collector's own server account when the installation made one ([COLLECTOR]).
    s.connection = ConnectionSettings::fromIni(ini, CollectorAccountSection());
    s.connectDelay =
        ini.readString(QStringLiteral("CONNECT"), QStringLiteral("connectDelay"), s.connectDelay).trimmed();

    const QString calls = QStringLiteral("Calls");
    ParserSettings &p = s.parser;
    p.allowIncoming = ini.readBool(calls, QStringLiteral("alowIncoming"), p.allowIncoming);
    p.incomingMark = ini.readString(calls, QStringLiteral("incomingMark"), p.incomingMark).trimmed().toUpper().left(1);
    bool ok = false;
    const int minLength = ini.readString(calls, QStringLiteral("minLength"), QStringLiteral("3")).trimmed().toInt(&ok);
    p.minLength = ok && minLength >= 0 && minLength <= 9 ? minLength : 3;
    p.dontWriteNul = ini.readBool(calls, QStringLiteral("DontWriteNul"), p.dontWriteNul);
    p.convertLine = ini.readBool(calls, QStringLiteral("convertLine"), p.convertLine);
    p.roundMode = clampIndex(ini.readInteger(calls, QStringLiteral("RoundMin"), p.roundMode), 2, 1);
    s.templateName = ini.readString(calls, QStringLiteral("template")).trimmed();
    const int dateFormat = ini.readInteger(QStringLiteral("DateFormat"), QStringLiteral("Date"), 2);
    p.dateFormat = dateFormat >= -1 && dateFormat <= 4 ? dateFormat : 2;

    s.alphaBlend = std::clamp(ini.readInteger(QStringLiteral("Form"), QStringLiteral("alphaBlend"), 255), 100, 255);
    s.startCollapsed = ini.readBool(QStringLiteral("startUp"), QStringLiteral("StartCollapsed"), false);

    const QString com = QStringLiteral("comPort");
    SerialSettings &c = s.serial;
    c.comPort = clampIndex(ini.readInteger(com, QStringLiteral("ComPort"), c.comPort), 8, 0);
    c.baudRate = clampIndex(ini.readInteger(com, QStringLiteral("BaudRate"), c.baudRate), 16, 13);
    c.dataBits = clampIndex(ini.readInteger(com, QStringLiteral("DataBits"), c.dataBits), 5, 4);
    c.parity = clampIndex(ini.readInteger(com, QStringLiteral("Parity"), c.parity), 5, 0);
    c.stopBits = clampIndex(ini.readInteger(com, QStringLiteral("StopBits"), c.stopBits), 4, 0);
    c.device = ini.readString(com, QStringLiteral("Device")).trimmed();
    const int lineFeedDelay = ini.readInteger(com, QStringLiteral("LineFeedDelay"), c.lineFeedDelay);
    c.lineFeedDelay = lineFeedDelay >= 0 && lineFeedDelay <= 3600 ? lineFeedDelay : 5;

    const QString tcp = QStringLiteral("TCP");
    TcpSettings &t = s.tcp;
    t.typeConnection = clampIndex(ini.readInteger(tcp, QStringLiteral("TypeConnection"), 0), 4, 0);
    t.tcpPort = ini.readString(tcp, QStringLiteral("tcpPort"), t.tcpPort).trimmed();
    t.ipAddress = ini.readString(tcp, QStringLiteral("ipAddress"), t.ipAddress).trimmed();
    t.eol = ini.readString(tcp, QStringLiteral("edtEOL"), t.eol).trimmed();
    const int steps = std::clamp(ini.readInteger(tcp, QStringLiteral("LoginSteps"), 0), 0, 20);
    for (int i = 1; i <= steps; ++i)
        t.login.steps.append({ini.readString(tcp, QStringLiteral("LoginWait%1").arg(i)),
                              ini.readString(tcp, QStringLiteral("LoginSend%1").arg(i))});
    t.login.password = ini.readString(tcp, QStringLiteral("LoginPassword"));
    t.login.timeoutSeconds = std::clamp(ini.readInteger(tcp, QStringLiteral("LoginTimeout"), 10), 1, 600);
    t.noDataMinutes = std::clamp(ini.readInteger(tcp, QStringLiteral("NoDataMinutes"), 60), 0, 100000);
    t.listenAddress = ini.readString(tcp, QStringLiteral("listenAddress"), t.listenAddress).trimmed();
    t.listenPort = ini.readString(tcp, QStringLiteral("listenPort"), t.listenPort).trimmed();
    t.allowedPeers = ini.readString(tcp, QStringLiteral("allowedPeers")).trimmed();
    t.listenReply = ini.readBool(tcp, QStringLiteral("listenReply"), false);
    s.cdrFile.path = ini.readString(QStringLiteral("CdrFile"), QStringLiteral("path")).trimmed();
    return s;
}

bool CollectorSettings::writeGroup(IniFile &ini, Group group) const
{
    const ParserSettings &p = parser;
    switch (group) {
    case Group::Calls: {
        bool ok = ini.writeValues(
            QStringLiteral("Calls"),
            {{QStringLiteral("alowIncoming"), p.allowIncoming ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("convertLine"), p.convertLine ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("incomingMark"), p.incomingMark.trimmed()},
             {QStringLiteral("minLength"), QString::number(p.minLength)},
             {QStringLiteral("DontWriteNul"), p.dontWriteNul ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("RoundMin"), QString::number(p.roundMode)}});
        ok = ok && ini.writeBool(QStringLiteral("startUp"), QStringLiteral("StartCollapsed"), startCollapsed);
        return ok && ini.writeInteger(QStringLiteral("Form"), QStringLiteral("alphaBlend"), alphaBlend);
    }
    case Group::DateFormat:
        return ini.writeInteger(QStringLiteral("DateFormat"), QStringLiteral("Date"), p.dateFormat);
    case Group::Tcp: {
        QList<QPair<QString, QString>> values = {
            {QStringLiteral("TypeConnection"), QString::number(tcp.typeConnection)},
            {QStringLiteral("tcpPort"), tcp.tcpPort.trimmed()},
            {QStringLiteral("ipAddress"), tcp.ipAddress.trimmed()},
            {QStringLiteral("edtEOL"), tcp.eol.trimmed()},
            {QStringLiteral("LoginSteps"), QString::number(tcp.login.steps.size())},
            {QStringLiteral("LoginPassword"), tcp.login.password},
            {QStringLiteral("LoginTimeout"), QString::number(tcp.login.timeoutSeconds)},
            {QStringLiteral("NoDataMinutes"), QString::number(tcp.noDataMinutes)},
            {QStringLiteral("listenAddress"), tcp.listenAddress.trimmed()},
            {QStringLiteral("listenPort"), tcp.listenPort.trimmed()},
            {QStringLiteral("allowedPeers"), tcp.allowedPeers.trimmed()},
            {QStringLiteral("listenReply"), tcp.listenReply ? QStringLiteral("1") : QStringLiteral("0")}};
        for (int i = 0; i < tcp.login.steps.size(); ++i) {
            values.append({QStringLiteral("LoginWait%1").arg(i + 1), tcp.login.steps[i].wait});
            values.append({QStringLiteral("LoginSend%1").arg(i + 1), tcp.login.steps[i].send});
        }
        return ini.writeValues(QStringLiteral("TCP"), values) &&
               ini.writeValues(QStringLiteral("CdrFile"), {{QStringLiteral("path"), cdrFile.path.trimmed()}});
    }
    case Group::ComPort: {
        QList<QPair<QString, QString>> com = {{QStringLiteral("ComPort"), QString::number(serial.comPort)},
                                              {QStringLiteral("BaudRate"), QString::number(serial.baudRate)},
                                              {QStringLiteral("DataBits"), QString::number(serial.dataBits)},
                                              {QStringLiteral("Parity"), QString::number(serial.parity)},
                                              {QStringLiteral("StopBits"), QString::number(serial.stopBits)},
                                              {QStringLiteral("LineFeedDelay"), QString::number(serial.lineFeedDelay)}};
        if (!serial.device.isEmpty())
            com.append({QStringLiteral("Device"), serial.device});
        return ini.writeValues(QStringLiteral("comPort"), com);
    }
    }
    return false;
}

QStringList ParserSettingsChanges(const ParserSettings &before, const ParserSettings &after)
{
    QStringList out;
    const auto yesNo = [](bool on) { return on ? QStringLiteral("да") : QStringLiteral("нет"); };
    if (before.allowIncoming != after.allowIncoming)
        out << QStringLiteral("«Вести запись входящих»: ") + yesNo(after.allowIncoming);
    if (before.incomingMark.trimmed() != after.incomingMark.trimmed())
        out << QStringLiteral("«Признак входящего»: ") +
                   (after.incomingMark.trimmed().isEmpty()
                        ? QStringLiteral("нет (входящих не будет)")
                        : QLatin1Char('"') + after.incomingMark.trimmed() + QLatin1Char('"'));
    if (before.minLength != after.minLength)
        out << QStringLiteral("«Длинна номера»: не менее %1 цифр").arg(after.minLength);
    if (before.dontWriteNul != after.dontWriteNul)
        out << QStringLiteral("«Игнорировать звонки с \"нулевой\" длительностью»: ") + yesNo(after.dontWriteNul);
    if (before.convertLine != after.convertLine)
        out << QStringLiteral("«Преобразование линий»: ") + yesNo(after.convertLine);
    if (before.roundMode != after.roundMode)
        out << QStringLiteral("«Округление»: ") +
                   (after.roundMode == 0 ? QStringLiteral("как есть") : QStringLiteral("до целых минут"));
    if (before.dateFormat != after.dateFormat) {
        static const char *const formats[] = {"DD.MM.YYYY", "DD.MM.YY", "MM.DD.YYYY", "MM.DD.YY", "YYMMDD"};
        out << QStringLiteral("«Формат даты из АТС»: ") + (after.dateFormat >= 0 && after.dateFormat < 5
                                                               ? QString::fromLatin1(formats[after.dateFormat])
                                                               : QStringLiteral("не выбран"));
    }
    return out;
}

bool CollectorSettings::write(IniFile &ini) const
{
    bool ok = true;
    // writeGroup stands before "&& ok" so that it runs for every group even after one has failed;
    // the other way round, the first failure would skip the rest. The result is still false after
    // a single failure.
    for (const Group g : {Group::Calls, Group::DateFormat, Group::Tcp, Group::ComPort})
        ok = writeGroup(ini, g) && ok;
    return ok;
}

} // namespace collection
