#pragma once

// The portal's settings: Setting/portal.ini of the program folder.
//   [HTTP]    address (127.0.0.1), port (8080; 0: any free port, printed at the start), certificate, key (PEM files:
//   TLS when both
//             are set), trustProxy (0: 1 takes X-Forwarded-Proto: https from a proxy on
//             this computer as a secure connection), threads (4)
//   [SESSION] idleMinutes (30), maxHours (12)
// The database: [CONNECT] of Setting/admin.ini, as the other programs read it, with the
// portal's own read-only account from its section (PortalAccountSection) when that
// section names a user.

#include "portal/core/loginlimit.h"
#include "portal/core/websession.h"
#include "shared/core/database.h"

#include <QString>

class IniFile;

namespace portal {

// "PORTAL": the section of Setting/admin.ini with the portal's read-only server account.
QString PortalAccountSection();

struct WebSettings {
    QString address = QStringLiteral("127.0.0.1");
    int port = 8080;
    QString certificate;
    QString key;
    bool trustProxy = false;
    int threads = 4;
    SessionLimits sessions;
    LoginLimits logins;

    bool tls() const { return !certificate.isEmpty() && !key.isEmpty(); }
    // Reads the settings; problems (a port out of range, a certificate without a key,
    // a file that cannot be read) go to *error and leave the defaults in place.
    static WebSettings fromIni(const IniFile &ini, QString *error);
};

// The database account of the portal (see above).
ConnectionSettings PortalConnection(const IniFile &adminIni);

} // namespace portal
