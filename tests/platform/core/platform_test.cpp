// The single-copy lock and the autostart entry.
#include "platform/core/autostart.h"
#include "platform/core/singleinstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform {

namespace {

// The pid of a process that has ended.
qint64 deadPid()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"));
    p.waitForFinished();
    return p.processId() > 0 ? p.processId() : 0x3fffffff;
}

void writeLock(const QString &path, const QByteArray &content, int ageSeconds)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(when, QFileDevice::FileModificationTime);
}

} // namespace

TEST(SingleInstance, SecondCopyIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir dir;
    SingleInstanceLock first(QStringLiteral("Brenvik"), dir.path());
    ASSERT_TRUE(first.tryLock());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Brenvik.lock"))));

    SingleInstanceLock second(QStringLiteral("Brenvik"), dir.path());
    EXPECT_FALSE(second.tryLock());
    EXPECT_EQ(second.ownerPid(), QCoreApplication::applicationPid());

    first.unlock();
    EXPECT_TRUE(second.tryLock());
}

TEST(SingleInstance, LockOfACrashedCopyDoesNotBlock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Brenvik.lock"));
    struct Case {
        const char *what;
        QByteArray content;
        int age;
    } cases[] = {
        {"owner process gone", QByteArray::number(deadPid()) + "\nbrenvik\n\n", 0},
        {"owner gone long ago", QByteArray::number(deadPid()) + "\nbrenvik\n\n", 86400},
        {"empty file left by a crash", QByteArray(), 60},
        {"garbage", "not a lock", 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeLock(path, c.content, c.age);
        SingleInstanceLock lock(QStringLiteral("Brenvik"), dir.path());
        EXPECT_TRUE(lock.tryLock()) << lock.error().toStdString();
        lock.unlock();
    }
}

TEST(SingleInstance, RuntimeFolderFollowsTheEnvironment)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    EXPECT_EQ(platform::RuntimeFolder(), dir.path());
    SingleInstanceLock lock(QStringLiteral("Brenvik"));
    EXPECT_EQ(lock.path(), dir.filePath(QStringLiteral("Brenvik.lock")));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_FALSE(platform::RuntimeFolder().isEmpty());
    qputenv("XDG_RUNTIME_DIR", old);
}

TEST(Autostart, EntryStartsTheProgramFromItsFolder)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QString error, path;
    ASSERT_TRUE(platform::WriteAutostartEntry(QStringLiteral("Brenvik"), QStringLiteral("/opt/pbx 1/brenvik"),
                                              {QStringLiteral("--home"), QStringLiteral("/opt/pbx 1/$x\"%")},
                                              QStringLiteral("/opt/pbx 1"), &error, &path));
    qputenv("XDG_CONFIG_HOME", old);
    EXPECT_EQ(path, dir.filePath(QStringLiteral("autostart/Brenvik.desktop")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=Brenvik\n")));
    // Quoted for the Exec rules ($ and " escaped, % doubled), then the backslashes of the value escaped.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/pbx 1/brenvik\" --home \"/opt/pbx 1/\\\\$x\\\\\"%%\"\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nPath=/opt/pbx 1\n")));
}

} // namespace platform
