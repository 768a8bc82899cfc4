// The program's desktop entries: autostart, desktop and applications menu, in temporary XDG folders.
#include "platform/core/shortcuts.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace platform {

namespace {

// XDG_CONFIG_HOME and XDG_DATA_HOME in a temporary folder, the desktop folder named by
// user-dirs.dirs; the old values come back afterwards.
class XdgFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            saved.push_back({name, qgetenv(name)});
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        QDir().mkpath(home.filePath("config"));
        QFile dirs(home.filePath("config/user-dirs.dirs"));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DESKTOP_DIR=\"" + home.filePath("Рабочий стол").toUtf8() + "\"\n");
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    QString read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir home;
    std::vector<std::pair<const char *, QByteArray>> saved;
};

const ShortcutTarget kTarget{QStringLiteral("Talvora"),
                             QStringLiteral("/opt/pbx 1/talvora"),
                             {QStringLiteral("--home"), QStringLiteral("/opt/pbx 1")},
                             QStringLiteral("/opt/pbx 1")};

} // namespace

// Each place: created where the desktop looks for it, not written again while present,
// removed, and a missing one is left missing.
TEST_F(XdgFolders, EntriesAreCreatedOnceAndRemoved)
{
    const struct {
        ShortcutPlace place;
        QString path;
    } places[] = {
        {ShortcutPlace::Autostart, home.filePath("config/autostart/Talvora.desktop")},
        {ShortcutPlace::Desktop, home.filePath("Рабочий стол/Talvora.desktop")},
        {ShortcutPlace::Menu, home.filePath("data/applications/Talvora.desktop")},
    };
    for (const auto &p : places) {
        SCOPED_TRACE(p.path.toStdString());
        EXPECT_EQ(ShortcutPath(p.place, "Talvora"), p.path);
        EXPECT_FALSE(ShortcutExists(p.place, "Talvora"));
        QString error;
        ASSERT_TRUE(SetShortcut(p.place, kTarget, true, &error)) << error.toStdString();
        ASSERT_TRUE(ShortcutExists(p.place, "Talvora"));
        const QString text = read(p.path);
        EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\nName=Talvora\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("\nExec=\"/opt/pbx 1/talvora\" --home \"/opt/pbx 1\"\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("\nPath=/opt/pbx 1\n"));
        EXPECT_EQ(text.contains("X-GNOME-Autostart-enabled=true"), p.place == ShortcutPlace::Autostart);

        // One the user changed stays as it is.
        QFile changed(p.path);
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
        changed.write("[Desktop Entry]\nName=mine\n");
        changed.close();
        ASSERT_TRUE(SetShortcut(p.place, kTarget, true));
        EXPECT_EQ(read(p.path), "[Desktop Entry]\nName=mine\n");

        ASSERT_TRUE(SetShortcut(p.place, kTarget, false, &error)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(p.path));
        EXPECT_TRUE(SetShortcut(p.place, kTarget, false));
    }
    EXPECT_TRUE(QFileInfo(home.filePath("Рабочий стол")).isDir());
}

TEST_F(XdgFolders, TitleQuotesAndFailures)
{
    EXPECT_EQ(ShortcutFileName("Talvora \"ПБХ\" 1/2"), "Talvora 'ПБХ' 1-2.desktop");
    // The menu folder cannot be made under a file: an error, no crash.
    QFile blocker(home.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", home.filePath("blocked").toUtf8());
    QString error;
    EXPECT_FALSE(SetShortcut(ShortcutPlace::Menu, kTarget, true, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace platform
