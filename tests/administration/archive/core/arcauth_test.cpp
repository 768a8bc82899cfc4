// The login to the archive server: the proofs are plain HMAC-SHA-256 over a label and
// both nonces (so another program can speak it), bound to each nonce, the key and the
// side; the wire forms of nonces and proofs; what counts as a key; where the client
// keeps it.
#include "administration/archive/core/arcauth.h"
#include "administration/archive/core/arcclient.h"
#include "shared/core/inifile.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace archive {

namespace {

QByteArray hmac(const QString &key, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, key.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace

TEST(ArcAuth, ProofsAreHmacSha256OfTheLabelAndBothNonces)
{
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QByteArray client(ArcNonceBytes, 'c');
    const QByteArray server(ArcNonceBytes, 's');
    const QByteArray clientProof = ClientProof(key, server, client);
    const QByteArray serverProof = ServerProof(key, client, server);
    EXPECT_EQ(clientProof, hmac(key, QByteArray("talvora-arcserver client", 25) + server + client));
    EXPECT_EQ(serverProof, hmac(key, QByteArray("talvora-arcserver server", 25) + client + server));
    // Blanks around the key are not part of it.
    EXPECT_EQ(ClientProof(QStringLiteral("  ") + key + QStringLiteral("\n"), server, client), clientProof);

    // A proof holds for its side, its key and both its nonces only.
    const QByteArray other(ArcNonceBytes, 'o');
    const QByteArray differing[] = {
        serverProof,
        ClientProof(key + QStringLiteral("0"), server, client),
        ClientProof(key, other, client),
        ClientProof(key, server, other),
    };
    for (const QByteArray &d : differing)
        EXPECT_FALSE(ArcProofsEqual(clientProof, d));
    EXPECT_TRUE(ArcProofsEqual(clientProof, ClientProof(key, server, client)));
    EXPECT_FALSE(ArcProofsEqual(clientProof, clientProof.left(31)));
    EXPECT_FALSE(ArcProofsEqual(QByteArray(), QByteArray()));

    // Nonces and keys are fresh every time.
    EXPECT_EQ(NewArcNonce().size(), ArcNonceBytes);
    EXPECT_NE(NewArcNonce(), NewArcNonce());
    const QString made = NewArcKey();
    EXPECT_EQ(made.size(), 64);
    EXPECT_TRUE(ArcKeyProblem(made).isEmpty());
    EXPECT_NE(made, NewArcKey());
}

TEST(ArcAuth, OnlyHexOfTheExactLengthIsANonceOrAProof)
{
    const QByteArray nonce = QByteArray::fromHex("00ff10ab");
    EXPECT_EQ(ArcHexText(nonce), QByteArray("00ff10ab"));
    const struct {
        const char *text;
        bool ok;
    } cases[] = {
        {"00ff10ab", true},  {"00FF10AB", true},  {"00ff10a", false}, {"00ff10ab00", false},
        {"00ff10ag", false}, {"00ff 0ab", false}, {"", false},
    };
    for (const auto &c : cases) {
        const std::optional<QByteArray> parsed = ParseArcHex(QByteArray(c.text), 4);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
        EXPECT_EQ(parsed.value_or(nonce), nonce) << c.text;
    }
}

TEST(ArcAuth, AKeyIsLongEnoughAndHasNoBlanks)
{
    const struct {
        QString key;
        bool ok;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("   "), false},
        {QStringLiteral("fifteen-chars-x"), false},
        {QStringLiteral("sixteen-chars-xx"), true},
        {QStringLiteral("  sixteen-chars-xx\n"), true},
        {QStringLiteral("sixteen chars xxx"), false},
        {QStringLiteral("ключ-сервера-архивации"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArcKeyProblem(c.key).isEmpty(), c.ok) << c.key.toStdString();
}

TEST(ArcAuth, TheClientKeepsTheKeyOwnerOnlyBesideTheOtherSettings)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("admin.ini"));
    {
        IniFile ini(path, true);
        ASSERT_TRUE(ini.writeString(QStringLiteral("CONNECT"), QStringLiteral("host"), QStringLiteral("db-host")));
    }
    EXPECT_TRUE(StoredArcServerKey(path).isEmpty());
    EXPECT_FALSE(StoreArcServerKey(path, QStringLiteral("short")).isEmpty());
    EXPECT_TRUE(StoredArcServerKey(path).isEmpty());

    EXPECT_EQ(StoreArcServerKey(path, QStringLiteral(" 0123456789abcdef0123 ")), QString());
    EXPECT_EQ(StoredArcServerKey(path), QStringLiteral("0123456789abcdef0123"));
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("CONNECT"), QStringLiteral("host")), QStringLiteral("db-host"));
    EXPECT_EQ(QFile(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace archive
