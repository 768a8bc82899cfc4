#pragma once

// The archive server's login: a mutual challenge-response over the server's key (a
// text both sides know; the server keeps it in its key file, Talvora in admin.ini).
//
//   client -> server  cmdAuthHello  the client's nonce (64 hex digits)
//   server -> client  cmdAuthHello  the server's nonce, fresh for this connection
//   client -> server  cmdAuthProof  ClientProof(key, server nonce, client nonce)
//   server -> client  cmdAuthProof  ServerProof(key, client nonce, server nonce)
//                     or rplAuthRefused with the reason, after a delay; then it closes
//
// A proof is HMAC-SHA-256 with the key's bytes (UTF-8) as the HMAC key over a label
// and both nonces; client and server proofs have different labels, so neither can
// stand for the other. A proof holds for one pair of nonces only: a recorded answer
// is worth nothing on the next connection. The key never goes over the wire.

#include <QByteArray>
#include <QString>

#include <optional>

namespace archive {

constexpr int ArcNonceBytes = 32;
constexpr int ArcProofBytes = 32;
// The shortest key the server and the client accept (a made key has 64 characters).
constexpr int ArcKeyMinLength = 16;

// A fresh random nonce (the system's random source).
QByteArray NewArcNonce();
// A new key: 32 random bytes as 64 lowercase hex digits.
QString NewArcKey();
// Why text cannot be a key (Russian, for the log or the window); empty when it can.
// Leading and trailing blanks are not part of a key.
QString ArcKeyProblem(const QString &key);

// Nonces and proofs on the wire: lowercase hex digits.
QByteArray ArcHexText(const QByteArray &bytes);
// The bytes of a hex text of exactly `size` bytes; none for anything else.
std::optional<QByteArray> ParseArcHex(const QByteArray &text, int size);

QByteArray ClientProof(const QString &key, const QByteArray &serverNonce, const QByteArray &clientNonce);
QByteArray ServerProof(const QString &key, const QByteArray &clientNonce, const QByteArray &serverNonce);
// Whether two proofs are equal, compared in constant time.
bool ArcProofsEqual(const QByteArray &expected, const QByteArray &received);

} // namespace archive
