// Mail through SMTP (a local sink started by the test) and the outbox of messages sent again.
#include "shared/core/applog.h"
#include "shared/core/cp1251.h"
#include "shared/core/inifile.h"
#include "shared/core/mailoutbox.h"
#include "shared/core/mailsender.h"
#include "support/smtpsink.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kPassword = QStringLiteral("s3cr\u00e9t-Пароль");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString logText(const QString &path)
{
    return cp1251::decode(readAll(path));
}

MailMessage sampleMessage()
{
    MailMessage m;
    m.to = {QStringLiteral("head@example.org"), QStringLiteral("boss@example.org")};
    m.subject = QStringLiteral("Отчёт по звонкам отдела продаж за декабрь 2026 года — длинная тема письма");
    m.body = QStringLiteral("Добрый день!\nОтчёт во вложении.\n");
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data += char(i % 251);
    m.attachments.append({QStringLiteral("report.pdf"), QStringLiteral("application/pdf"), data});
    return m;
}

// A sink and the settings that reach it, in a folder of the test's own.
class MailSuite : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SmtpSink sink{dir.filePath(QStringLiteral("sink"))};
    QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));

    MailSettings settingsFor(MailSecurity security) const
    {
        MailSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = sink.port();
        s.security = security;
        s.sender = QStringLiteral("reports@example.org");
        s.senderName = QStringLiteral("Учёт звонков");
        s.timeoutSeconds = 20;
        return s;
    }
    void makeCertificate() { ASSERT_TRUE(SmtpSink::MakeCertificate(cert, key)); }
};

} // namespace

TEST(MailHeader, SubjectsEncodeAsWordsThatDecodeBack)
{
    struct Case {
        QString subject;
        QByteArray plain; // expected as it is, or empty: encoded
    };
    const QList<Case> cases = {
        {QStringLiteral("Monthly report"), "Monthly report"},
        {QStringLiteral("Line\r\nBcc: x@y"), "Line Bcc: x@y"}, // no header of its own
        {QStringLiteral("Отчёт"), {}},
        {QStringLiteral("Звонки за декабрь: отдел продаж, \U0001F642 и длинная-длинная-длинная "
                        "тема "
                        "письма"),
         {}},
    };
    for (const Case &c : cases) {
        const QByteArray encoded = EncodeMailHeaderText(c.subject);
        if (!c.plain.isEmpty()) {
            EXPECT_EQ(encoded, c.plain);
            continue;
        }
        QByteArray decoded;
        for (const QByteArray &word : encoded.split('\n')) {
            const QByteArray w = word.trimmed();
            ASSERT_LE(w.size(), 75) << w.constData();
            ASSERT_TRUE(w.startsWith("=?UTF-8?B?") && w.endsWith("?=")) << w.constData();
            // each word holds whole characters: it decodes on its own
            const QByteArray bytes = QByteArray::fromBase64(w.mid(10, w.size() - 12));
            EXPECT_FALSE(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter));
            decoded += bytes;
        }
        EXPECT_EQ(QString::fromUtf8(decoded), c.subject);
    }
}

TEST(MailSettingsFile, PasswordFileMustBeTheOwnersOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mail.secret"));
    ASSERT_EQ(WriteMailPasswordFile(path, kPassword), QString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadMailPasswordFile(path).password, kPassword);

    for (const mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0660)}) {
        ::chmod(QFile::encodeName(path).constData(), mode);
        const MailSecret secret = ReadMailPasswordFile(path);
        EXPECT_TRUE(secret.password.isEmpty()) << mode;
        EXPECT_TRUE(secret.error.contains(QStringLiteral("chmod 600"))) << secret.error.toStdString();
        EXPECT_FALSE(secret.error.contains(kPassword));
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    const QString link = dir.filePath(QStringLiteral("link.secret"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_FALSE(ReadMailPasswordFile(link).error.isEmpty());
    EXPECT_FALSE(ReadMailPasswordFile(dir.filePath(QStringLiteral("missing"))).error.isEmpty());

    // The ini names the settings; the password comes from the file beside it.
    IniFile ini(dir.filePath(QStringLiteral("mail.ini")));
    ini.writeValues(QStringLiteral("Mail"), {{QStringLiteral("Host"), QStringLiteral("smtp.example.org")},
                                             {QStringLiteral("Security"), QStringLiteral("TLS")},
                                             {QStringLiteral("User"), QStringLiteral("reports")},
                                             {QStringLiteral("Sender"), QStringLiteral("reports@example.org")}});
    LoadedMailSettings loaded = ReadMailSettings(ini);
    EXPECT_EQ(loaded.error, QString());
    EXPECT_EQ(loaded.settings.password, kPassword);
    EXPECT_EQ(loaded.settings.security, MailSecurity::Tls);
    EXPECT_EQ(loaded.settings.effectivePort(), 465);
    // No password over an unencrypted link to another computer.
    ini.writeString(QStringLiteral("Mail"), QStringLiteral("Security"), QStringLiteral("none"));
    EXPECT_TRUE(ReadMailSettings(ini).error.contains(QStringLiteral("без шифрования")));
    ini.writeString(QStringLiteral("Mail"), QStringLiteral("Security"), QStringLiteral("ssl3"));
    EXPECT_TRUE(ReadMailSettings(ini).error.contains(QStringLiteral("ssl3")));
    ini.writeString(QStringLiteral("Mail"), QStringLiteral("Security"), QStringLiteral("starttls"));
    ::chmod(QFile::encodeName(path).constData(), 0644);
    loaded = ReadMailSettings(ini);
    EXPECT_TRUE(loaded.settings.password.isEmpty());
    EXPECT_TRUE(loaded.error.contains(path));
}

TEST_F(MailSuite, PlainDeliveryKeepsSubjectRecipientsBodyAndAttachment)
{
    ASSERT_TRUE(sink.start({})) << sink.error().toStdString();
    const MailMessage message = sampleMessage();
    const MailResult result = SendMail(settingsFor(MailSecurity::None), message);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QList<QJsonObject> got = sink.received();
    ASSERT_EQ(got.size(), 1);
    const QJsonObject &m = got[0];
    EXPECT_EQ(m[QStringLiteral("subject")].toString(), message.subject);
    EXPECT_EQ(m[QStringLiteral("from")].toString(), QStringLiteral("reports@example.org"));
    EXPECT_EQ(m[QStringLiteral("header_from")].toString(), QStringLiteral("Учёт звонков <reports@example.org>"));
    EXPECT_EQ(m[QStringLiteral("recipients")].toArray().toVariantList(),
              QVariantList({QStringLiteral("head@example.org"), QStringLiteral("boss@example.org")}));
    EXPECT_TRUE(m[QStringLiteral("header_to")].toString().contains(QStringLiteral("boss@example.org")));
    EXPECT_EQ(m[QStringLiteral("body")].toString().trimmed(), message.body.trimmed());
    EXPECT_FALSE(m[QStringLiteral("tls")].toBool());
    const QJsonArray attachments = m[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject a = attachments[0].toObject();
    EXPECT_EQ(a[QStringLiteral("name")].toString(), QStringLiteral("report.pdf"));
    EXPECT_EQ(a[QStringLiteral("type")].toString(), QStringLiteral("application/pdf"));
    EXPECT_EQ(readAll(sink.filePath(a[QStringLiteral("file")].toString())), message.attachments[0].data);
}

TEST_F(MailSuite, EncryptedAndAuthenticatedDelivery)
{
    makeCertificate();
    struct Case {
        const char *name;
        MailSecurity security;
        bool implicitTls;
        bool serverEncrypts;
        QString password;
        bool trusted;
        bool delivered;
    };
    const QList<Case> cases = {
        {"starttls with the right password", MailSecurity::StartTls, false, true, kPassword, true, true},
        {"implicit tls", MailSecurity::Tls, true, true, kPassword, true, true},
        {"wrong password", MailSecurity::StartTls, false, true, QStringLiteral("wrong"), true, false},
        {"certificate not trusted", MailSecurity::StartTls, false, true, kPassword, false, false},
        {"no encryption where the server wants it", MailSecurity::None, false, true, kPassword, true, false},
        // a server that offers no STARTTLS gets nothing in the clear, password least of all
        {"starttls asked, the server has none", MailSecurity::StartTls, false, false, kPassword, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(sink.folder()).removeRecursively();
        QDir().mkpath(sink.folder());
        SmtpSink::Options options;
        if (c.serverEncrypts) {
            (c.implicitTls ? options.tlsCert : options.starttlsCert) = cert;
            (c.implicitTls ? options.tlsKey : options.starttlsKey) = key;
        }
        options.auth = QStringLiteral("reports:") + kPassword;
        ASSERT_TRUE(sink.start(options)) << sink.error().toStdString();
        MailSettings s = settingsFor(c.security);
        s.user = QStringLiteral("reports");
        s.password = c.password;
        if (c.trusted)
            s.caFile = cert;
        const MailResult result = SendMail(s, sampleMessage());
        EXPECT_EQ(result.ok, c.delivered) << result.error.toStdString();
        EXPECT_FALSE(result.error.contains(c.password));
        const QList<QJsonObject> got = sink.received();
        ASSERT_EQ(got.size(), c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_TRUE(got[0][QStringLiteral("tls")].toBool());
            EXPECT_EQ(got[0][QStringLiteral("user")].toString(), QStringLiteral("reports"));
        } else {
            EXPECT_FALSE(result.error.isEmpty());
        }
        sink.stop();
    }
}

TEST_F(MailSuite, FailedMailWaitsInTheOutboxUntilTheServerTakesIt)
{
    makeCertificate();
    const QString logPath = dir.filePath(QStringLiteral("error.log"));
    const LogFile log(logPath);
    MailOutbox outbox(dir.filePath(QStringLiteral("outbox")));
    SmtpSink::Options options;
    options.starttlsCert = cert;
    options.starttlsKey = key;
    options.auth = QStringLiteral("reports:") + kPassword;
    ASSERT_TRUE(sink.start(options)) << sink.error().toStdString();
    const int port = sink.port();
    options.port = port;
    MailSettings settings = settingsFor(MailSecurity::StartTls);
    settings.user = QStringLiteral("reports");
    settings.password = kPassword;
    settings.caFile = cert;
    const MailTransport smtp = SmtpTransport(settings);
    sink.stop(); // the server is down

    const QDateTime t0 = QDateTime::currentDateTime();
    const MailMessage message = sampleMessage();
    const MailDelivery first = DeliverMail(smtp, message, outbox, log, t0);
    EXPECT_FALSE(first.sent);
    EXPECT_TRUE(first.queued);
    QList<QueuedMail> queued = outbox.entries();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].attempts, 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(queued[0].file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Not yet due: nothing is tried.
    OutboxRun run = RetryOutbox(smtp, outbox, log, t0.addSecs(60));
    EXPECT_EQ(run.waiting, 1);
    EXPECT_EQ(run.failed, 0);

    // Due, but the server refuses the message for now: kept, tried later.
    options.refuse = 451;
    ASSERT_TRUE(sink.start(options)) << sink.error().toStdString();
    run = RetryOutbox(smtp, outbox, log, t0.addSecs(6 * 60));
    EXPECT_EQ(run.failed, 1);
    queued = outbox.entries();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].attempts, 2);
    EXPECT_TRUE(queued[0].lastError.contains(QStringLiteral("451"))) << queued[0].lastError.toStdString();
    EXPECT_EQ(queued[0].nextAttempt, NextMailAttempt(2, t0.addSecs(6 * 60)));
    sink.stop();

    // A file that is no message stays where it is and is named in the log.
    QFile junk(outbox.folder() + QStringLiteral("/00000000-broken.mail"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("{not json");
    junk.close();

    // The server is back: the message goes, whole, and leaves the outbox.
    options.refuse = 0;
    ASSERT_TRUE(sink.start(options)) << sink.error().toStdString();
    run = RetryOutbox(smtp, outbox, log, t0.addSecs(3600));
    EXPECT_EQ(run.sent, 1);
    EXPECT_EQ(run.unreadable, 1);
    EXPECT_TRUE(outbox.entries().isEmpty());
    EXPECT_TRUE(QFile::exists(junk.fileName()));
    const QList<QJsonObject> got = sink.received();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0][QStringLiteral("subject")].toString(), message.subject);
    const QJsonArray attachments = got[0][QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(readAll(sink.filePath(attachments[0].toObject()[QStringLiteral("file")].toString())),
              message.attachments[0].data);

    // Every failure is in the log, the password nowhere.
    const QString text = logText(logPath);
    EXPECT_TRUE(text.contains(QStringLiteral("не отправлено"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("попытка 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("отправлено с попытки 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("broken.mail")));
    EXPECT_FALSE(text.contains(kPassword));
    EXPECT_FALSE(text.contains(QStringLiteral("s3cr")));
}

TEST(MailOutboxTiming, RetriesBackOffToSixHours)
{
    const QDateTime t = QDateTime(QDate(2027, 1, 4), QTime(3, 0));
    const QList<std::pair<int, int>> minutes = {{1, 5}, {2, 10}, {3, 20}, {5, 80}, {7, 320}, {8, 360}, {40, 360}};
    for (const auto &[attempts, after] : minutes)
        EXPECT_EQ(NextMailAttempt(attempts, t), t.addSecs(after * 60)) << attempts;
}
