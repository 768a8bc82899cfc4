// The archive server's key file: made owner-only at the first start, read as it is
// afterwards, refused when others may read it or it holds no key, replaced by a new one.
#include "administration/arcserver/core/arcserverkey.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace archive {

namespace {

QFile::Permissions othersBits()
{
    return QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
           QFile::ExeOther;
}

} // namespace

TEST(ArcServerKey, MadeOwnerOnlyAtTheFirstStartAndReadAsItIsAfterwards)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("etc/arcserver.key"));
    EXPECT_FALSE(LoadServerKey(path, false).error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    const ServerKey made = LoadServerKey(path);
    ASSERT_TRUE(made.error.isEmpty()) << made.error.toStdString();
    EXPECT_TRUE(made.created);
    EXPECT_EQ(made.key.size(), 64);
    EXPECT_EQ(QFile(path).permissions() & othersBits(), QFile::Permissions());

    const ServerKey again = LoadServerKey(path);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.key, made.key);

    // A new key replaces the old one, owner only still.
    const ServerKey renewed = WriteNewServerKey(path);
    ASSERT_TRUE(renewed.error.isEmpty()) << renewed.error.toStdString();
    EXPECT_NE(renewed.key, made.key);
    EXPECT_EQ(LoadServerKey(path).key, renewed.key);
    EXPECT_EQ(QFile(path).permissions() & othersBits(), QFile::Permissions());
}

TEST(ArcServerKey, AFileOthersMayReadOrWithoutAKeyGivesNoKey)
{
    QTemporaryDir dir;
    const struct {
        const char *text;
        QFile::Permissions extra;
        const char *reason;
    } cases[] = {
        {"an-admins-own-key-0123456789\n", QFile::ReadGroup, "доступен другим"},
        {"an-admins-own-key-0123456789\n", QFile::ReadOther, "доступен другим"},
        {"short\n", {}, "короче"},
        {"\n\n", {}, "не задан"},
        {"an-admins-own-key-0123456789\n", {}, nullptr},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("arcserver.key"));
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | c.extra);
        const ServerKey k = LoadServerKey(path);
        if (c.reason) {
            EXPECT_TRUE(k.key.isEmpty()) << c.text;
            EXPECT_TRUE(k.error.contains(QString::fromUtf8(c.reason))) << k.error.toStdString();
            // The message never shows the key.
            EXPECT_FALSE(k.error.contains(QStringLiteral("an-admins-own-key"))) << k.error.toStdString();
        } else {
            EXPECT_EQ(k.key, QStringLiteral("an-admins-own-key-0123456789"));
            EXPECT_TRUE(k.error.isEmpty()) << k.error.toStdString();
        }
        EXPECT_FALSE(k.created);
    }
}

} // namespace archive
