#include "portal/core/websettings.h"

#include "shared/core/inifile.h"

#include <QFileInfo>
#include <QHostAddress>

namespace portal {

QString PortalAccountSection()
{
    return QStringLiteral("PORTAL");
}

WebSettings WebSettings::fromIni(const IniFile &ini, QString *error)
{
    WebSettings s;
    QStringList problems;
    const QString http = QStringLiteral("HTTP"), session = QStringLiteral("SESSION");
    const QString address = ini.readString(http, QStringLiteral("address"), s.address).trimmed();
    if (QHostAddress(address).isNull())
        problems << QStringLiteral("address: not an IP address: ") + address;
    else
        s.address = address;
    const int port = ini.readInteger(http, QStringLiteral("port"), s.port);
    if (port < 0 || port > 65535)
        problems << QStringLiteral("port: out of range: ") + QString::number(port);
    else
        s.port = port;
    const QString certificate = ini.readString(http, QStringLiteral("certificate")).trimmed();
    const QString key = ini.readString(http, QStringLiteral("key")).trimmed();
    if (certificate.isEmpty() != key.isEmpty()) {
        problems << QStringLiteral("certificate and key: set both or neither");
    } else if (!certificate.isEmpty()) {
        for (const QString &file : {certificate, key})
            if (!QFileInfo(file).isReadable())
                problems << QStringLiteral("cannot read ") + file;
        s.certificate = certificate;
        s.key = key;
    }
    s.trustProxy = ini.readBool(http, QStringLiteral("trustProxy"), false);
    s.threads = qBound(1, ini.readInteger(http, QStringLiteral("threads"), s.threads), 64);
    const int idle = ini.readInteger(session, QStringLiteral("idleMinutes"), 30);
    const int maxHours = ini.readInteger(session, QStringLiteral("maxHours"), 12);
    if (idle < 1 || maxHours < 1 || idle > maxHours * 60)
        problems << QStringLiteral("idleMinutes/maxHours: idle 1 minute or more, not longer than maxHours");
    else
        s.sessions = SessionLimits{std::chrono::minutes(idle), std::chrono::hours(maxHours)};
    if (error)
        *error = problems.join(QStringLiteral("; "));
    return s;
}

ConnectionSettings PortalConnection(const IniFile &adminIni)
{
    return ConnectionSettings::fromIni(adminIni, PortalAccountSection());
}

} // namespace portal
