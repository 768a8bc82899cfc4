/*
 * Makes and checks password hashes and random passwords with libsodium. Functions that need the
 * library call ensureInit first. Hash returns a text holding the method, limits, salt and result,
 * so Verify needs only that text and the password.
 */
#include "shared/core/passwords.h"

#include "shared/core/apperror.h"

#include <sodium.h>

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

} // namespace passwords
