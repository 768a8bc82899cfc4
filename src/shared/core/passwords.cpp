#include "shared/core/passwords.h"

#include "shared/core/apperror.h"

#include <QFile>

#include <cstdio>
#include <sodium.h>
#include <sys/stat.h>

namespace passwords {
namespace {

void ensureInit()
{
    // Runs once per process, and a failure is remembered, so later calls throw too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw AppError(QStringLiteral("Не удалось инициализировать библиотеку libsodium"), ErrorKind::Other);
}

} // namespace

// The salt is random: the same password gives a different text each time, so compare with Verify,
// not by equality.
QString Hash(const QString &password)
{
    ensureInit();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw AppError(QStringLiteral("Не удалось вычислить хеш пароля: недостаточно памяти"), ErrorKind::Other);
    return QString::fromLatin1(out);
}

bool IsHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

bool Verify(const QString &stored, const QString &password)
{
    if (!IsHash(stored))
        return false;
    ensureInit();
    const QByteArray hash = stored.toLatin1();
    // One byte must remain for the terminating zero that the zero-filled buffer supplies.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    char buffer[crypto_pwhash_STRBYTES] = {};
    memcpy(buffer, hash.constData(), size_t(hash.size()));
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(buffer, utf8.constData(), quint64(utf8.size())) == 0;
}

QString Random(int length)
{
    ensureInit();
    // Leaves out I, O, l, 0 and 1, which are easily misread.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    constexpr quint32 size = sizeof alphabet - 1;
    QString out;
    // randombytes_uniform picks each index without the bias of a plain remainder.
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[randombytes_uniform(size)]);
    return out;
}

QString CommandLinePasswordRefused(const QString &optionName, const QString &stdinOption, const QString &fileOption,
                                   const QString &environmentName)
{
    return QStringLiteral("option %1 is not accepted: a password on the command line can be read by every local user. "
                          "Give it on standard input (%2), in a file only you can read (%3 FILE) or in the "
                          "environment variable %4")
        .arg(optionName, stdinOption, fileOption, environmentName);
}

namespace {

QString FirstLine(QByteArray bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

} // namespace

bool ReadSecret(const SecretSource &source, QString *secret, QString *error, QIODevice *input)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    QString value;
    switch (source.kind) {
    case SecretSource::None:
        *secret = QString();
        return true;
    case SecretSource::StandardInput: {
        QByteArray line;
        if (input) {
            line = input->readLine();
        } else {
            QFile in;
            if (in.open(stdin, QIODevice::ReadOnly))
                line = in.readLine();
        }
        value = FirstLine(line);
        if (value.isEmpty())
            return fail(QStringLiteral("no password on standard input"));
        break;
    }
    case SecretSource::File: {
        // The mode of the file that was opened, not of a name that may change meanwhile.
        QFile file(source.path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(
                QStringLiteral("cannot read the password file \"%1\": %2").arg(source.path, file.errorString()));
        struct stat st {};
        if (::fstat(file.handle(), &st) != 0)
            return fail(QStringLiteral("cannot read the password file \"%1\"").arg(source.path));
        if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            return fail(QStringLiteral("the password file \"%1\" may be read by other users (mode %2): "
                                       "make it readable by its owner only (chmod 600)")
                            .arg(source.path)
                            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')));
        value = FirstLine(file.readAll());
        if (value.isEmpty())
            return fail(QStringLiteral("the password file \"%1\" is empty").arg(source.path));
        break;
    }
    case SecretSource::Environment:
        value = qEnvironmentVariable(source.path.toLocal8Bit().constData());
        if (value.isEmpty())
            return fail(QStringLiteral("the environment variable %1 is empty").arg(source.path));
        break;
    }
    *secret = value;
    return true;
}

} // namespace passwords
