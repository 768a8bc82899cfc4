#include "shared/core/mailsender.h"

#include "shared/core/apphome.h"
#include "shared/core/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace {

const QString kSection = QStringLiteral("Mail");

// curl's handles, freed on every path.
struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
template <typename T> using CurlPtr = std::unique_ptr<T, CurlDeleter>;

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isPlainAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

QString oneLine(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("[\\r\\n\\t]+")), QStringLiteral(" "));
    return text.trimmed();
}

QByteArray mailbox(const QString &name, const QString &address)
{
    const QByteArray addr = "<" + address.toLatin1() + ">";
    if (name.trimmed().isEmpty())
        return addr;
    if (isPlainAscii(name) && !name.contains(QRegularExpression(QStringLiteral("[\"\\\\<>@,;:()\\[\\]]"))))
        return "\"" + name.trimmed().toLatin1() + "\" " + addr;
    return EncodeMailHeaderText(name) + " " + addr;
}

QByteArray dateHeader(const QDateTime &now)
{
    // RFC 5322: "Mon, 04 Jan 2027 09:30:00 +0300", English names whatever the locale.
    const QDateTime local = now.toLocalTime();
    const int offset = local.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return QLocale::c().toString(local, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")).toLatin1() + zone.toLatin1();
}

QString senderDomain(const QString &sender)
{
    const qsizetype at = sender.lastIndexOf(QLatin1Char('@'));
    const QString domain = at >= 0 ? sender.mid(at + 1) : QString();
    return domain.isEmpty() ? QStringLiteral("localhost") : domain;
}

bool isLoopback(const QString &host)
{
    const QString h = host.trimmed().toLower();
    return h == QLatin1String("localhost") || h == QLatin1String("::1") || h.startsWith(QLatin1String("127."));
}

// A file name as a header parameter: no quotes, backslashes or line breaks.
QByteArray attachmentFileName(const QString &name)
{
    QString clean = oneLine(name);
    clean.replace(QRegularExpression(QStringLiteral("[\"\\\\]")), QStringLiteral("_"));
    if (clean.isEmpty())
        clean = QStringLiteral("attachment");
    return isPlainAscii(clean) ? clean.toLatin1() : EncodeMailHeaderText(clean);
}

QString serverName(const MailSettings &s)
{
    return s.host + QLatin1Char(':') + QString::number(s.effectivePort());
}

} // namespace

QString MailSecurityName(MailSecurity security)
{
    switch (security) {
    case MailSecurity::None:
        return QStringLiteral("none");
    case MailSecurity::StartTls:
        return QStringLiteral("starttls");
    case MailSecurity::Tls:
        return QStringLiteral("tls");
    }
    return {};
}

bool ParseMailSecurity(const QString &text, MailSecurity *security)
{
    const QString t = text.trimmed().toLower();
    for (const MailSecurity s : {MailSecurity::None, MailSecurity::StartTls, MailSecurity::Tls})
        if (t == MailSecurityName(s)) {
            *security = s;
            return true;
        }
    return false;
}

int MailSettings::effectivePort() const
{
    if (port > 0)
        return port;
    switch (security) {
    case MailSecurity::None:
        return 25;
    case MailSecurity::StartTls:
        return 587;
    case MailSecurity::Tls:
        return 465;
    }
    return 25;
}

QString MailSettings::problem() const
{
    if (host.trimmed().isEmpty())
        return QStringLiteral("Не указан почтовый сервер (Host в mail.ini)");
    if (host.contains(QRegularExpression(QStringLiteral("[\\s/@]"))))
        return QStringLiteral("Неверное имя почтового сервера: ") + host;
    if (port < 0 || port > 65535)
        return QStringLiteral("Неверный порт почтового сервера: ") + QString::number(port);
    if (!IsMailAddress(sender))
        return QStringLiteral("Не указан или неверен адрес отправителя (Sender в mail.ini): ") + sender;
    if (!user.isEmpty() && password.isEmpty())
        return QStringLiteral("Не задан пароль почтового пользователя ") + user;
    // A password crosses the network only encrypted (a server on this computer may do without).
    if (!user.isEmpty() && security == MailSecurity::None && !isLoopback(host))
        return QStringLiteral(
            "Пароль почты не передаётся без шифрования: укажите Security=starttls или tls в mail.ini");
    if (timeoutSeconds <= 0)
        return QStringLiteral("Неверное время ожидания почтового сервера: ") + QString::number(timeoutSeconds);
    return {};
}

QString MailPasswordFilePath(const IniFile &ini)
{
    const QString name = ini.readString(kSection, QStringLiteral("PasswordFile"), QStringLiteral("mail.secret"));
    if (name.contains(QLatin1Char('/')))
        return name;
    return QFileInfo(ini.path()).absolutePath() + QLatin1Char('/') + name;
}

LoadedMailSettings ReadMailSettings(const IniFile &ini)
{
    LoadedMailSettings loaded;
    MailSettings &s = loaded.settings;
    s.host = ini.readString(kSection, QStringLiteral("Host"));
    s.port = ini.readInteger(kSection, QStringLiteral("Port"), 0);
    const QString security = ini.readString(kSection, QStringLiteral("Security"), QStringLiteral("starttls"));
    const bool securityKnown = ParseMailSecurity(security, &s.security);
    s.user = ini.readString(kSection, QStringLiteral("User"));
    s.sender = ini.readString(kSection, QStringLiteral("Sender"));
    s.senderName = ini.readString(kSection, QStringLiteral("SenderName"));
    s.timeoutSeconds = ini.readInteger(kSection, QStringLiteral("Timeout"), 60);
    s.caFile = ini.readString(kSection, QStringLiteral("CaFile"));
    if (!securityKnown) {
        loaded.error = QStringLiteral("Неизвестный способ защиты почты (Security в mail.ini): ") + security +
                       QStringLiteral(" (none, starttls или tls)");
        return loaded;
    }
    if (!s.user.isEmpty()) {
        const MailSecret secret = ReadMailPasswordFile(MailPasswordFilePath(ini));
        if (!secret.error.isEmpty()) {
            loaded.error = secret.error;
            return loaded;
        }
        s.password = secret.password;
    }
    loaded.error = s.problem();
    return loaded;
}

LoadedMailSettings LoadMailSettings()
{
    const IniFile ini(SettingsFilePath(QStringLiteral("mail.ini")));
    if (!QFileInfo::exists(ini.path())) {
        LoadedMailSettings loaded;
        loaded.error = QStringLiteral("Почта не настроена: нет файла ") + ini.path();
        return loaded;
    }
    if (!ini.lastError().isEmpty()) {
        LoadedMailSettings loaded;
        loaded.error = QStringLiteral("Не удалось прочитать ") + ini.path() + QStringLiteral(": ") + ini.lastError();
        return loaded;
    }
    return ReadMailSettings(ini);
}

MailSecret ReadMailPasswordFile(const QString &path)
{
    MailSecret secret;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        secret.error =
            QStringLiteral("Нет файла пароля почты %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return secret;
    }
    if (!S_ISREG(st.st_mode)) {
        secret.error = QStringLiteral("Файл пароля почты %1 не обычный файл").arg(path);
        return secret;
    }
    if ((st.st_mode & 077) != 0) {
        secret.error = QStringLiteral("Файл пароля почты %1 доступен другим пользователям; пароль не используется. "
                                      "Выполните chmod 600 %1")
                           .arg(path);
        return secret;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        secret.error = QStringLiteral("Не удалось прочитать файл пароля почты %1: %2").arg(path, file.errorString());
        return secret;
    }
    QByteArray line = file.read(4096);
    const qsizetype end = line.indexOf('\n');
    if (end >= 0)
        line.truncate(end);
    if (line.endsWith('\r'))
        line.chop(1);
    secret.password = QString::fromUtf8(line);
    if (secret.password.isEmpty())
        secret.error = QStringLiteral("Файл пароля почты %1 пуст").arg(path);
    return secret;
}

QString WriteMailPasswordFile(const QString &path, const QString &password)
{
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r')))
        return QStringLiteral("Пароль почты не может содержать перевод строки");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return QStringLiteral("Не удалось создать файл пароля почты %1: %2").arg(path, file.errorString());
    file.write(password.toUtf8() + '\n');
    if (!file.commit())
        return QStringLiteral("Не удалось записать файл пароля почты %1: %2").arg(path, file.errorString());
    return {};
}

QByteArray EncodeMailHeaderText(const QString &text)
{
    const QString line = oneLine(text);
    if (isPlainAscii(line) && line.size() <= 900)
        return line.toLatin1();
    // Encoded words of whole characters: 45 bytes give 60 base64 characters, 72 with
    // "=?UTF-8?B?" and "?=".
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype width = (line.at(i).isHighSurrogate() && i + 1 < line.size()) ? 2 : 1;
        const QByteArray character = line.mid(i, width).toUtf8();
        if (chunk.size() + character.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += character;
        i += width;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray encoded;
    for (const QByteArray &word : words) {
        if (!encoded.isEmpty())
            encoded += "\r\n ";
        encoded += "=?UTF-8?B?" + word.toBase64() + "?=";
    }
    return encoded;
}

bool IsMailAddress(const QString &address)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[^\\s<>@\"(),;:\\\\\\[\\]]+@[^\\s<>@\"(),;:\\\\\\[\\]]+$"));
    return pattern.match(address).hasMatch() && isPlainAscii(address);
}

MailResult SendMail(const MailSettings &settings, const MailMessage &message, const QDateTime &now)
{
    MailResult result;
    const auto fail = [&result](const QString &text) {
        result.error = text;
        return result;
    };
    if (const QString problem = settings.problem(); !problem.isEmpty())
        return fail(problem);
    if (message.to.isEmpty())
        return fail(QStringLiteral("У письма нет получателей"));
    for (const QString &to : message.to)
        if (!IsMailAddress(to))
            return fail(QStringLiteral("Неверный адрес получателя: ") + oneLine(to));

    globalInit();
    const CurlPtr<CURL> curl(curl_easy_init());
    if (!curl)
        return fail(QStringLiteral("Не удалось начать отправку почты (libcurl)"));
    CURL *c = curl.get();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);

    const QByteArray url = (settings.security == MailSecurity::Tls ? QByteArray("smtps://") : QByteArray("smtp://")) +
                           settings.host.trimmed().toUtf8() + ':' + QByteArray::number(settings.effectivePort());
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (settings.security == MailSecurity::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray caFile = QFile::encodeName(settings.caFile);
    if (!settings.caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (!settings.user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(settings.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(std::min(settings.timeoutSeconds, 30)));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const QByteArray helo = senderDomain(settings.sender).toUtf8();

    const QByteArray from = "<" + settings.sender.toLatin1() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    CurlPtr<curl_slist> recipients;
    QByteArrayList toHeader;
    for (const QString &to : message.to) {
        const QByteArray address = "<" + to.toLatin1() + ">";
        recipients.reset(curl_slist_append(recipients.release(), address.constData()));
        toHeader << address;
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    CurlPtr<curl_slist> headers;
    const QList<QByteArray> headerLines = {
        "Date: " + dateHeader(now),
        "From: " + mailbox(settings.senderName, settings.sender),
        "To: " + toHeader.join(", "),
        "Subject: " + EncodeMailHeaderText(message.subject),
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + helo + ">",
    };
    for (const QByteArray &line : headerLines)
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    const CurlPtr<curl_mime> mime(curl_mime_init(c));
    // Line ends as CR LF: the quoted-printable text keeps them as its lines.
    QString bodyText = message.body;
    bodyText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray body = bodyText.toUtf8();
    curl_mimepart *bodyPart = curl_mime_addpart(mime.get());
    curl_mime_data(bodyPart, body.constData(), size_t(body.size()));
    curl_mime_type(bodyPart, "text/plain; charset=UTF-8");
    curl_mime_encoder(bodyPart, "quoted-printable");
    QList<QByteArray> names; // alive until the message is sent
    for (const MailAttachment &a : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        curl_mime_data(part, a.data.constData(), size_t(a.data.size()));
        names << attachmentFileName(a.fileName);
        curl_mime_filename(part, names.last().constData());
        curl_mime_type(part, a.mimeType.toLatin1().constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.serverCode);
    if (code == CURLE_OK) {
        result.ok = true;
        return result;
    }
    QString why = QString::fromUtf8(errorBuffer).trimmed();
    if (why.isEmpty())
        why = QString::fromUtf8(curl_easy_strerror(code));
    // The server's own words never hold the password; curl's never do either, but the
    // text is scrubbed anyway before it reaches a log.
    if (!settings.password.isEmpty())
        why.replace(settings.password, QStringLiteral("***"));
    QString text =
        QStringLiteral("Не удалось отправить письмо через ") + serverName(settings) + QStringLiteral(": ") + why;
    if (result.serverCode > 0)
        text += QStringLiteral(" (ответ сервера %1)").arg(result.serverCode);
    result.lasting = result.serverCode >= 500 && result.serverCode < 600;
    return fail(text);
}
