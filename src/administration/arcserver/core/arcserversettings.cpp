#include "administration/arcserver/core/arcserversettings.h"

#include "shared/core/apphome.h"
#include "shared/core/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>
#include <tuple>

namespace archive {

namespace {

const QString kServer = QStringLiteral("SERVER");
const QString kCommands = QStringLiteral("COMMANDS");

// An IPv4 address seen through a dual-stack socket (::ffff:a.b.c.d) as the IPv4 one;
// every other address as it is (Qt would also turn "::" into 0.0.0.0).
QHostAddress plain(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return address;
    const Q_IPV6ADDR a = address.toIPv6Address();
    for (int i = 0; i < 10; ++i)
        if (a[i] != 0)
            return address;
    if (a[10] != 0xff || a[11] != 0xff)
        return address;
    return QHostAddress((quint32(a[12]) << 24) | (quint32(a[13]) << 16) | (quint32(a[14]) << 8) | quint32(a[15]));
}

class Reader {
public:
    Reader(const IniFile &ini, QStringList *problems) : m_ini(ini), m_problems(problems) {}

    void problem(const QString &section, const QString &key, const QString &value, const QString &used)
    {
        if (m_problems)
            *m_problems << QStringLiteral("Неверное значение [%1] %2=\"%3\" в файле %4; используется %5")
                               .arg(section, key, value, m_ini.path(), used);
    }

    // The value when the key is present and not empty.
    std::optional<QString> value(const QString &section, const QString &key) const
    {
        if (!m_ini.valueExists(section, key))
            return std::nullopt;
        const QString v = m_ini.readString(section, key).trimmed();
        if (v.isEmpty())
            return std::nullopt;
        return v;
    }

    int integer(const QString &section, const QString &key, int def, int min, int max)
    {
        const auto v = value(section, key);
        if (!v)
            return def;
        bool ok = false;
        const int n = v->toInt(&ok);
        if (ok && n >= min && n <= max)
            return n;
        problem(section, key, *v, QString::number(def));
        return def;
    }

    bool flag(const QString &section, const QString &key, bool def)
    {
        const auto v = value(section, key);
        if (!v)
            return def;
        const QString s = v->toLower();
        if (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("yes") ||
            s == QLatin1String("on"))
            return true;
        if (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("no") ||
            s == QLatin1String("off"))
            return false;
        problem(section, key, *v, def ? QStringLiteral("1") : QStringLiteral("0"));
        return def;
    }

private:
    const IniFile &m_ini;
    QStringList *m_problems;
};

std::optional<QPair<QHostAddress, int>> parsePeer(const QString &text)
{
    if (text.contains(QLatin1Char('/'))) {
        const QPair<QHostAddress, int> subnet = QHostAddress::parseSubnet(text);
        if (subnet.first.isNull())
            return std::nullopt;
        return subnet;
    }
    const QHostAddress address(text);
    if (address.isNull())
        return std::nullopt;
    const QHostAddress p = plain(address);
    return qMakePair(p, p.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128);
}

} // namespace

QList<QPair<QHostAddress, int>> ArcServerSettings::DefaultAllowedPeers()
{
    return {qMakePair(QHostAddress(QHostAddress::LocalHost), 32),
            qMakePair(QHostAddress(QHostAddress::LocalHostIPv6), 128)};
}

ArcServerSettings ReadArcServerSettings(const QString &path, QStringList *problems)
{
    ArcServerSettings s;
    s.archiveFolder = GetAppDir() + QStringLiteral("archives");
    if (!QFileInfo::exists(path) && problems)
        *problems << QStringLiteral("Файл настроек %1 не найден; используются значения по умолчанию").arg(path);
    const IniFile ini(path);
    if (!ini.lastError().isEmpty() && problems)
        *problems << QStringLiteral("Не удалось прочитать файл настроек %1: %2").arg(path, ini.lastError());
    Reader r(ini, problems);

    if (const auto v = r.value(kServer, QStringLiteral("Listen"))) {
        const QHostAddress address(*v);
        if (address.isNull())
            r.problem(kServer, QStringLiteral("Listen"), *v, s.listenAddress.toString());
        else
            s.listenAddress = address;
    }
    s.port = quint16(r.integer(kServer, QStringLiteral("Port"), s.port, 1, 65535));
    if (const auto v = r.value(kServer, QStringLiteral("AllowedPeers"))) {
        QList<QPair<QHostAddress, int>> peers;
        const QStringList parts = v->split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
        for (const QString &part : parts) {
            if (const auto peer = parsePeer(part))
                peers << *peer;
            else
                r.problem(kServer, QStringLiteral("AllowedPeers"), part, QStringLiteral("ничего (адрес пропущен)"));
        }
        if (peers.isEmpty())
            r.problem(kServer, QStringLiteral("AllowedPeers"), *v, QStringLiteral("127.0.0.1, ::1"));
        else
            s.allowedPeers = peers;
    }
    s.keyFile = QFileInfo(QFileInfo(path).absolutePath() + QStringLiteral("/arcserver.key")).absoluteFilePath();
    if (const auto v = r.value(kServer, QStringLiteral("KeyFile")))
        s.keyFile = QFileInfo(QFileInfo(path).absoluteDir(), *v).absoluteFilePath();
    if (const auto v = r.value(kServer, QStringLiteral("ArchiveFolder")))
        s.archiveFolder = *v;
    if (const auto v = r.value(kServer, QStringLiteral("Service"))) {
        // A unit name, never an option of systemctl.
        static const QRegularExpression unit(QStringLiteral("^[A-Za-z0-9_@.:\\\\][A-Za-z0-9_@.:\\\\-]*$"));
        if (unit.match(*v).hasMatch())
            s.service = *v;
        else
            r.problem(kServer, QStringLiteral("Service"), *v, s.service);
    }
    s.authTimeoutSec = r.integer(kServer, QStringLiteral("AuthTimeoutSec"), s.authTimeoutSec, 2, 300);
    s.idleTimeoutSec = r.integer(kServer, QStringLiteral("IdleTimeoutSec"), s.idleTimeoutSec, 5, 86400);
    s.maxMessageBytes = r.integer(kServer, QStringLiteral("MaxMessageBytes"), s.maxMessageBytes, 256, 1 << 20);
    s.maxClients = r.integer(kServer, QStringLiteral("MaxClients"), s.maxClients, 1, 64);
    {
        // Below the total, so that one address leaves room for the others.
        const int most = qMax(1, s.maxClients - 1);
        const int def = qMin(s.maxClientsPerPeer, most);
        s.maxClientsPerPeer = r.integer(kServer, QStringLiteral("MaxClientsPerPeer"), def, 1, most);
    }
    s.dumpProgram = r.value(kServer, QStringLiteral("DumpProgram")).value_or(QString());
    s.clientProgram = r.value(kServer, QStringLiteral("ClientProgram")).value_or(QString());

    s.allowShutdown = r.flag(kCommands, QStringLiteral("Shutdown"), s.allowShutdown);
    s.allowReboot = r.flag(kCommands, QStringLiteral("Reboot"), s.allowReboot);
    s.allowServiceControl = r.flag(kCommands, QStringLiteral("ServiceControl"), s.allowServiceControl);
    s.allowRestore = r.flag(kCommands, QStringLiteral("Restore"), s.allowRestore);
    s.allowDelete = r.flag(kCommands, QStringLiteral("Delete"), s.allowDelete);
    s.allowStopServer = r.flag(kCommands, QStringLiteral("StopServer"), s.allowStopServer);

    s.database = ConnectionSettings::fromIni(ini);
    s.database.port = r.integer(QStringLiteral("CONNECT"), QStringLiteral("port"), 3306, 1, 65535);

    // The keys the file leaves out, with the values in force instead: one line.
    if (QFileInfo::exists(path) && problems) {
        const ArcServerSettings d;
        const ConnectionSettings c;
        const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
        const QList<std::tuple<QString, QString, QString>> keys = {
            {kServer, QStringLiteral("Listen"), d.listenAddress.toString()},
            {kServer, QStringLiteral("Port"), QString::number(d.port)},
            {kServer, QStringLiteral("AllowedPeers"), QStringLiteral("127.0.0.1, ::1")},
            {kServer, QStringLiteral("KeyFile"), s.keyFile},
            {kServer, QStringLiteral("ArchiveFolder"), GetAppDir() + QStringLiteral("archives")},
            {kServer, QStringLiteral("Service"), d.service},
            {kServer, QStringLiteral("AuthTimeoutSec"), QString::number(d.authTimeoutSec)},
            {kServer, QStringLiteral("IdleTimeoutSec"), QString::number(d.idleTimeoutSec)},
            {kServer, QStringLiteral("MaxMessageBytes"), QString::number(d.maxMessageBytes)},
            {kServer, QStringLiteral("MaxClients"), QString::number(d.maxClients)},
            {kServer, QStringLiteral("MaxClientsPerPeer"), QString::number(s.maxClientsPerPeer)},
            {kCommands, QStringLiteral("Shutdown"), flag(d.allowShutdown)},
            {kCommands, QStringLiteral("Reboot"), flag(d.allowReboot)},
            {kCommands, QStringLiteral("ServiceControl"), flag(d.allowServiceControl)},
            {kCommands, QStringLiteral("Restore"), flag(d.allowRestore)},
            {kCommands, QStringLiteral("Delete"), flag(d.allowDelete)},
            {kCommands, QStringLiteral("StopServer"), flag(d.allowStopServer)},
            {QStringLiteral("CONNECT"), QStringLiteral("host"), c.host},
            {QStringLiteral("CONNECT"), QStringLiteral("port"), QString::number(c.port)},
            {QStringLiteral("CONNECT"), QStringLiteral("db"), c.database},
            {QStringLiteral("CONNECT"), QStringLiteral("user"), c.user},
        };
        QStringList missing;
        for (const auto &[section, key, value] : keys)
            if (!ini.valueExists(section, key))
                missing << QStringLiteral("[%1] %2=%3").arg(section, key, value);
        if (!missing.isEmpty())
            *problems << QStringLiteral("В файле настроек %1 нет ключей, действуют значения по умолчанию: %2")
                             .arg(path, missing.join(QStringLiteral("; ")));
    }
    if (QFileInfo::exists(path) && (QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther)) && problems)
        *problems << QStringLiteral("Файл настроек %1 с паролем базы данных доступен для чтения другим "
                                    "пользователям: chmod 600 %1")
                         .arg(path);
    return s;
}

bool PeerAllowed(const ArcServerSettings &settings, const QHostAddress &peer)
{
    const QHostAddress p = plain(peer);
    for (const auto &subnet : settings.allowedPeers)
        if (p.isInSubnet(subnet))
            return true;
    return false;
}

QString PeerText(const QHostAddress &peer)
{
    return plain(peer).toString();
}

} // namespace archive
