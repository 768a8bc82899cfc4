#pragma once

// Mail through an SMTP server (libcurl): plain, STARTTLS or implicit TLS, with or
// without authentication; a message of a text body and attachments. GUI-free.
//
// The settings live in Setting/mail.ini of the program folder, section [Mail]:
//   Host=smtp.example.org      the server
//   Port=587                   0 or missing: 25 (none), 587 (starttls), 465 (tls)
//   Security=starttls          none | starttls | tls
//   User=reports@example.org   empty: no authentication
//   PasswordFile=mail.secret   the password's file (a bare name: beside mail.ini)
//   Sender=reports@example.org the From address (the envelope's too)
//   SenderName=Учёт звонков    the From name (optional)
//   Timeout=60                 seconds for one message
//   CaFile=                    certificates to trust instead of the system's (PEM)
// The password is never in mail.ini: it is the one line of its own file, which must be
// the owner's only (mode 0600, as the database password's admin.ini); a file others
// may read is refused. The password is never logged, shown or kept in an error text.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class IniFile;

enum class MailSecurity { None, StartTls, Tls };

// "none", "starttls", "tls" and back (any case); nothing for another word.
QString MailSecurityName(MailSecurity security);
bool ParseMailSecurity(const QString &text, MailSecurity *security);

struct MailSettings {
    QString host;
    int port = 0; // 0: the security's usual port
    MailSecurity security = MailSecurity::StartTls;
    QString user;     // empty: the server is not asked to authenticate
    QString password; // from the password file; never logged
    QString sender;
    QString senderName;
    int timeoutSeconds = 60;
    QString caFile;

    // The port used: `port`, or 25, 587, 465 by the security.
    int effectivePort() const;
    // What keeps these settings from sending (Russian, for the log and the screen);
    // empty when they can be used.
    QString problem() const;
};

// The settings of an ini file's [Mail] section, with the password read from its file.
// A fault (no host, an unknown security, a password file others may read...) is
// returned in `error`; the settings read so far come back anyway.
struct LoadedMailSettings {
    MailSettings settings;
    QString error; // empty: the settings can be used
};
LoadedMailSettings ReadMailSettings(const IniFile &ini);
// The same from Setting/mail.ini of the program folder.
LoadedMailSettings LoadMailSettings();
// The path of the password file that `ini` names (PasswordFile, mail.secret by default;
// a bare name lies beside the ini file).
QString MailPasswordFilePath(const IniFile &ini);

// Reads a password file: one line. Refuses a file that is not a regular file or that
// group or others may read or write. The error names the file, never the password.
struct MailSecret {
    QString password;
    QString error;
};
MailSecret ReadMailPasswordFile(const QString &path);
// Writes the password to path (atomically, mode 0600); the error text on failure.
QString WriteMailPasswordFile(const QString &path, const QString &password);

struct MailAttachment {
    QString fileName; // as the recipient sees it
    QString mimeType = QStringLiteral("application/octet-stream");
    QByteArray data;
};

struct MailMessage {
    QStringList to; // the recipients' addresses
    QString subject;
    QString body; // plain text
    QList<MailAttachment> attachments;
};

struct MailResult {
    bool ok = false;
    QString error;        // why it was not sent (Russian); empty when sent
    long serverCode = 0;  // the server's last reply code (0: none came)
    bool lasting = false; // the server refused the message for good (5xx): retrying repeats it
};

// The subject as a header value: plain ASCII as it is, anything else as RFC 2047
// encoded words of UTF-8 (base64, each at most 75 characters, folded). Line breaks
// become spaces.
QByteArray EncodeMailHeaderText(const QString &text);
// An address is one mailbox without spaces, angle brackets or line breaks (x@y).
bool IsMailAddress(const QString &address);

// Sends the message. Never raises: every failure comes back in the result.
MailResult SendMail(const MailSettings &settings, const MailMessage &message,
                    const QDateTime &now = QDateTime::currentDateTime());
