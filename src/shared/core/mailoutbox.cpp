#include "shared/core/mailoutbox.h"

#include "shared/core/apphome.h"
#include "shared/core/applog.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

namespace {

const QString kSuffix = QStringLiteral(".mail");

QJsonObject toJson(const QueuedMail &mail)
{
    QJsonArray attachments;
    for (const MailAttachment &a : mail.message.attachments)
        attachments.append(QJsonObject{{QStringLiteral("fileName"), a.fileName},
                                       {QStringLiteral("mimeType"), a.mimeType},
                                       {QStringLiteral("data"), QString::fromLatin1(a.data.toBase64())}});
    return QJsonObject{
        {QStringLiteral("version"), 1},
        {QStringLiteral("to"), QJsonArray::fromStringList(mail.message.to)},
        {QStringLiteral("subject"), mail.message.subject},
        {QStringLiteral("body"), mail.message.body},
        {QStringLiteral("attachments"), attachments},
        {QStringLiteral("attempts"), mail.attempts},
        {QStringLiteral("queued"), mail.queued.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("nextAttempt"), mail.nextAttempt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("lastError"), mail.lastError},
    };
}

bool fromJson(const QByteArray &bytes, QueuedMail *mail)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject o = document.object();
    if (o.value(QStringLiteral("version")).toInt() != 1)
        return false;
    for (const QJsonValue &to : o.value(QStringLiteral("to")).toArray())
        mail->message.to << to.toString();
    mail->message.subject = o.value(QStringLiteral("subject")).toString();
    mail->message.body = o.value(QStringLiteral("body")).toString();
    for (const QJsonValue &value : o.value(QStringLiteral("attachments")).toArray()) {
        const QJsonObject a = value.toObject();
        mail->message.attachments.append(
            {a.value(QStringLiteral("fileName")).toString(), a.value(QStringLiteral("mimeType")).toString(),
             QByteArray::fromBase64(a.value(QStringLiteral("data")).toString().toLatin1())});
    }
    mail->attempts = o.value(QStringLiteral("attempts")).toInt();
    mail->queued = QDateTime::fromString(o.value(QStringLiteral("queued")).toString(), Qt::ISODateWithMs);
    mail->nextAttempt = QDateTime::fromString(o.value(QStringLiteral("nextAttempt")).toString(), Qt::ISODateWithMs);
    mail->lastError = o.value(QStringLiteral("lastError")).toString();
    return !mail->message.to.isEmpty() && mail->queued.isValid() && mail->nextAttempt.isValid();
}

bool writeMail(const QueuedMail &mail, QString *writeError)
{
    QSaveFile file(mail.file);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        *writeError = file.errorString();
        return false;
    }
    file.write(QJsonDocument(toJson(mail)).toJson(QJsonDocument::Compact));
    if (!file.commit()) {
        *writeError = file.errorString();
        return false;
    }
    return true;
}

// "«Отчёт» для a@b, c@d": what a log line says of a message.
QString describe(const MailMessage &message)
{
    return QStringLiteral("«") + message.subject + QStringLiteral("» для ") + message.to.join(QStringLiteral(", "));
}

} // namespace

MailTransport SmtpTransport(const MailSettings &settings)
{
    return [settings](const MailMessage &message) { return SendMail(settings, message); };
}

QDateTime NextMailAttempt(int attempts, const QDateTime &failedAt)
{
    qint64 minutes = 5;
    for (int i = 1; i < attempts && minutes < 360; ++i)
        minutes *= 2;
    return failedAt.addSecs(std::min<qint64>(minutes, 360) * 60);
}

MailOutbox::MailOutbox(QString folder) : m_folder(std::move(folder))
{
    if (m_folder.isEmpty())
        m_folder = GetAppDir() + QStringLiteral("mail-outbox");
    while (m_folder.endsWith(QLatin1Char('/')) && m_folder.size() > 1)
        m_folder.chop(1);
}

QString MailOutbox::add(const MailMessage &message, int attempts, const QString &error, const QDateTime &now,
                        QString *writeError)
{
    if (!QDir().mkpath(m_folder)) {
        *writeError = QStringLiteral("не удалось создать папку ") + m_folder;
        return {};
    }
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QueuedMail mail;
    mail.file = m_folder + QLatin1Char('/') + now.toUTC().toString(QStringLiteral("yyyyMMdd-hhmmss-")) +
                QUuid::createUuid().toString(QUuid::Id128).left(12) + kSuffix;
    mail.message = message;
    mail.attempts = attempts;
    mail.queued = now;
    mail.nextAttempt = NextMailAttempt(attempts, now);
    mail.lastError = error;
    return writeMail(mail, writeError) ? mail.file : QString();
}

bool MailOutbox::update(const QueuedMail &mail, QString *writeError)
{
    return writeMail(mail, writeError);
}

bool MailOutbox::remove(const QueuedMail &mail)
{
    return QFile::remove(mail.file);
}

QList<QueuedMail> MailOutbox::entries(QStringList *unreadable) const
{
    QList<QueuedMail> mails;
    const QDir dir(m_folder);
    // Names begin with the time queued: by name is oldest first.
    for (const QString &name : dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name)) {
        QueuedMail mail;
        mail.file = dir.filePath(name);
        QFile file(mail.file);
        if (file.open(QIODevice::ReadOnly) && fromJson(file.readAll(), &mail))
            mails << mail;
        else if (unreadable)
            *unreadable << mail.file;
    }
    return mails;
}

MailDelivery DeliverMail(const MailTransport &transport, const MailMessage &message, MailOutbox &outbox,
                         const LogFile &log, const QDateTime &now)
{
    MailDelivery delivery;
    const MailResult result = transport(message);
    if (result.ok) {
        delivery.sent = true;
        log.tryDated(QStringLiteral(", Почта: отправлено письмо ") + describe(message));
        return delivery;
    }
    delivery.error = result.error;
    QString writeError;
    const QString file = outbox.add(message, 1, result.error, now, &writeError);
    if (file.isEmpty()) {
        log.tryDated(QStringLiteral(", Почта: письмо ") + describe(message) + QStringLiteral(" не отправлено: ") +
                     result.error + QStringLiteral("; сохранить его для повтора не удалось: ") + writeError);
        delivery.error += QStringLiteral("; письмо не сохранено: ") + writeError;
        return delivery;
    }
    delivery.queued = true;
    log.tryDated(QStringLiteral(", Почта: письмо ") + describe(message) + QStringLiteral(" не отправлено: ") +
                 result.error + QStringLiteral("; оно сохранено для повтора после ") +
                 DateTimeText(NextMailAttempt(1, now)) + QStringLiteral(" (") + file + QStringLiteral(")"));
    return delivery;
}

OutboxRun RetryOutbox(const MailTransport &transport, MailOutbox &outbox, const LogFile &log, const QDateTime &now,
                      bool all)
{
    OutboxRun run;
    if (!QDir(outbox.folder()).exists())
        return run;
    QLockFile lock(outbox.folder() + QStringLiteral("/.lock"));
    lock.setStaleLockTime(0); // a lock left by a run that died is taken over (its process is gone)
    if (!lock.tryLock(0)) {
        run.busy = true;
        return run;
    }
    QStringList unreadable;
    const QList<QueuedMail> mails = outbox.entries(&unreadable);
    for (const QString &file : unreadable)
        log.tryDated(QStringLiteral(", Почта: файл очереди писем не читается, оставлен как есть: ") + file);
    run.unreadable = int(unreadable.size());
    for (QueuedMail mail : mails) {
        if (!all && mail.nextAttempt > now) {
            ++run.waiting;
            continue;
        }
        const MailResult result = transport(mail.message);
        ++mail.attempts;
        if (result.ok) {
            ++run.sent;
            if (!outbox.remove(mail))
                log.tryDated(QStringLiteral(", Почта: отправленное письмо не удалось убрать из очереди: ") + mail.file);
            log.tryDated(QStringLiteral(", Почта: письмо ") + describe(mail.message) +
                         QStringLiteral(" отправлено с попытки %1").arg(mail.attempts));
            continue;
        }
        ++run.failed;
        mail.lastError = result.error;
        mail.nextAttempt = NextMailAttempt(mail.attempts, now);
        QString writeError;
        const bool kept = outbox.update(mail, &writeError);
        log.tryDated(QStringLiteral(", Почта: письмо ") + describe(mail.message) +
                     QStringLiteral(" снова не отправлено (попытка %1): ").arg(mail.attempts) + result.error +
                     (kept ? QStringLiteral("; следующая попытка после ") + DateTimeText(mail.nextAttempt)
                           : QStringLiteral("; очередь не обновлена: ") + writeError));
    }
    return run;
}
