#include "administration/archive/core/arcauth.h"

#include <cstdlib>
#include <cstring>
#include <sodium.h>

namespace archive {

namespace {

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        std::abort(); // no random source: nothing of the login could be trusted
}

QByteArray proof(const char *label, const QString &key, const QByteArray &first, const QByteArray &second)
{
    ensureSodium();
    const QByteArray k = key.trimmed().toUtf8();
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char *>(k.constData()), size_t(k.size()));
    // The label with its terminating zero, then the two nonces (fixed length each).
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(label), std::strlen(label) + 1);
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(first.constData()),
                                  size_t(first.size()));
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(second.constData()),
                                  size_t(second.size()));
    QByteArray out(ArcProofBytes, '\0');
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char *>(out.data()));
    sodium_memzero(&state, sizeof state);
    return out;
}

} // namespace

QByteArray NewArcNonce()
{
    ensureSodium();
    QByteArray nonce(ArcNonceBytes, '\0');
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    return nonce;
}

QString NewArcKey()
{
    ensureSodium();
    QByteArray bytes(32, '\0');
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    const QString key = QString::fromLatin1(bytes.toHex());
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return key;
}

QString ArcKeyProblem(const QString &key)
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return QStringLiteral("ключ сервера архивации не задан");
    if (k.size() < ArcKeyMinLength)
        return QStringLiteral("ключ сервера архивации короче %1 символов").arg(ArcKeyMinLength);
    for (const QChar c : k)
        if (c.unicode() < 0x21 || c.unicode() == 0x7F)
            return QStringLiteral("в ключе сервера архивации есть пробелы или управляющие символы");
    return {};
}

QByteArray ArcHexText(const QByteArray &bytes)
{
    return bytes.toHex();
}

std::optional<QByteArray> ParseArcHex(const QByteArray &text, int size)
{
    if (text.size() != 2 * size)
        return std::nullopt;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    return QByteArray::fromHex(text);
}

QByteArray ClientProof(const QString &key, const QByteArray &serverNonce, const QByteArray &clientNonce)
{
    return proof("talvora-arcserver client", key, serverNonce, clientNonce);
}

QByteArray ServerProof(const QString &key, const QByteArray &clientNonce, const QByteArray &serverNonce)
{
    return proof("talvora-arcserver server", key, clientNonce, serverNonce);
}

bool ArcProofsEqual(const QByteArray &expected, const QByteArray &received)
{
    if (expected.size() != ArcProofBytes || received.size() != ArcProofBytes)
        return false;
    return sodium_memcmp(expected.constData(), received.constData(), size_t(ArcProofBytes)) == 0;
}

} // namespace archive
