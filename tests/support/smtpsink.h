#pragma once

// A local SMTP server for the mail tests (smtpsink.py beside this file, Python's
// standard library): started on 127.0.0.1, it keeps each message it takes in its folder
// with what the test checks (envelope, decoded headers, body, attachments as files).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <memory>

class SmtpSink {
public:
    struct Options {
        QString starttlsCert, starttlsKey; // offer STARTTLS with these
        QString tlsCert, tlsKey;           // implicit TLS
        QString auth;                      // "user:password" required
        int refuse = 0;                    // answer MAIL FROM with this code
        int port = 0;                      // 0: a free one
    };

    // The sink keeps its messages in folder (made when missing).
    explicit SmtpSink(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }
    ~SmtpSink() { stop(); }
    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    // Starts the server and waits until it listens; false (with error()) when it did not.
    bool start(const Options &options)
    {
        stop();
        const QString portFile = m_folder + QStringLiteral("/port");
        QFile::remove(portFile);
        QStringList args{QStringLiteral(PBX_SMTP_SINK),
                         QStringLiteral("--dir"),
                         m_folder,
                         QStringLiteral("--port-file"),
                         portFile,
                         QStringLiteral("--port"),
                         QString::number(options.port)};
        if (!options.starttlsCert.isEmpty())
            args << QStringLiteral("--starttls") << options.starttlsCert << options.starttlsKey;
        if (!options.tlsCert.isEmpty())
            args << QStringLiteral("--tls") << options.tlsCert << options.tlsKey;
        if (!options.auth.isEmpty())
            args << QStringLiteral("--auth") << options.auth;
        if (options.refuse > 0)
            args << QStringLiteral("--refuse") << QString::number(options.refuse);
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral("python3"), args);
        if (!m_process->waitForStarted(10000)) {
            m_error = QStringLiteral("python3 did not start: ") + m_process->errorString();
            return false;
        }
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly)) {
                m_port = file.readAll().trimmed().toInt();
                return m_port > 0;
            }
            if (m_process->state() == QProcess::NotRunning) {
                m_error = QStringLiteral("the sink ended at once");
                return false;
            }
            QThread::msleep(20);
        }
        m_error = QStringLiteral("the sink did not listen in time");
        return false;
    }

    void stop()
    {
        if (!m_process)
            return;
        m_process->kill();
        m_process->waitForFinished(5000);
        m_process.reset();
    }

    int port() const { return m_port; }
    const QString &folder() const { return m_folder; }
    const QString &error() const { return m_error; }

    // What the sink took, in order: the objects of N.json.
    QList<QJsonObject> received() const
    {
        QList<QJsonObject> messages;
        for (int n = 1;; ++n) {
            QFile file(m_folder + QStringLiteral("/%1.json").arg(n));
            if (!file.open(QIODevice::ReadOnly))
                return messages;
            messages << QJsonDocument::fromJson(file.readAll()).object();
        }
    }
    QString filePath(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    // A self-signed certificate for 127.0.0.1 and localhost (openssl), its key beside it;
    // false when openssl failed.
    static bool MakeCertificate(const QString &certPath, const QString &keyPath)
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                       QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
        return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
               openssl.exitCode() == 0;
    }

private:
    QString m_folder;
    QString m_error;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
};
