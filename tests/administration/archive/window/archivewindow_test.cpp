// The window "Архивация": its folder, its checks, and the archive it takes with its messages.
#include "administration/archive/window/archivewindow.h"
#include "shared/core/apphome.h"
#include "shared/core/inifile.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace archive {

class ArchiveWindow : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        m_previousHome = GetAppDir();
        apphome::set(m_home.path());
    }
    void TearDown() override { apphome::set(m_previousHome); }

    void storePathToArc(const QString &path)
    {
        IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
        ASSERT_TRUE(ini.writeString(QStringLiteral("ARC"), QStringLiteral("PathToArc"), path));
    }
    static QString storedPathToArc()
    {
        return IniFile(SettingsFilePath(QStringLiteral("admin.ini")))
            .readString(QStringLiteral("ARC"), QStringLiteral("PathToArc"));
    }

    QTemporaryDir m_home;
    QString m_previousHome;
};

TEST_F(ArchiveWindow, ArchivesIntoTheFolderShownAndSaysSo)
{
    QTemporaryDir folder;
    storePathToArc(folder.path());
    MessageRecorder boxes;
    TfrmArxiv w(db());
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(w.pathToArc()->text(), folder.path());
    EXPECT_TRUE(w.pathToBase()->text().endsWith(QLatin1Char('/') + tdb().name() + QLatin1Char('/')))
        << w.pathToBase()->text().toStdString();
    ASSERT_TRUE(w.arcButton()->isEnabled());

    w.btnArcClick();
    const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Архивация"));
    EXPECT_EQ(boxes.shown[0].text.trimmed(), QStringLiteral("Архивация выполнена\r\nСоздан архив: ") + files[0]);
    EXPECT_EQ(boxes.shown[0].kind, mtInformation);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Создан архив: ") + files[0]);
    EXPECT_EQ(w.gauge()->value(), 0);
    EXPECT_TRUE(w.arcButton()->isEnabled());
    QFile backup(m_home.path() + QStringLiteral("/Backup.log"));
    EXPECT_TRUE(backup.exists());
}

TEST_F(ArchiveWindow, AFailedArchiveIsShownAndLeavesNothing)
{
    // A folder that is there but takes no file: the archive fails after it has begun.
    storePathToArc(QStringLiteral("/proc/self"));
    MessageRecorder boxes;
    TfrmArxiv w(db());
    tdb().clearLog();
    w.btnArcClick();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].text.trimmed().startsWith(QStringLiteral("Ошибка архивации. Код ошибки: ")))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(boxes.shown[0].kind, mtError);
    EXPECT_TRUE(tdb().logLines().contains(boxes.shown[0].text.trimmed()));
    EXPECT_TRUE(w.arcButton()->isEnabled());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Архивация"));
}

TEST_F(ArchiveWindow, AFolderThatIsNotThereIsReported)
{
    const QString missing = m_home.path() + QStringLiteral("/missing");
    storePathToArc(missing);
    MessageRecorder boxes;
    TfrmArxiv w(db());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText().trimmed(), QStringLiteral("Не правльно указан путь к архивам: ") + missing);
    w.btnArcClick();
    EXPECT_EQ(boxes.lastText().trimmed(), QStringLiteral("Укажите путь к каталогу для хранения архивов."));
    EXPECT_TRUE(w.arcButton()->isEnabled());

    // A chosen folder is shown and kept at once; the text typed is kept when the window closes.
    QTemporaryDir chosen;
    QString offered = QStringLiteral("unset");
    w.setFolderChooser([&](const QString &start) {
        offered = start;
        return chosen.path();
    });
    w.chooseFolder();
    EXPECT_TRUE(offered.isEmpty()); // the chooser does not start in a folder that is not there
    EXPECT_EQ(w.pathToArc()->text(), chosen.path());
    EXPECT_EQ(storedPathToArc(), chosen.path());
}

TEST_F(ArchiveWindow, WithoutAConnectionTheButtonIsOff)
{
    Database none;
    MessageRecorder boxes;
    TfrmArxiv w(none);
    EXPECT_FALSE(w.arcButton()->isEnabled());
    EXPECT_EQ(w.pathToBase()->text(), QStringLiteral("Путь к базе данных не определён. Архивация не возможна."));
}

} // namespace archive
