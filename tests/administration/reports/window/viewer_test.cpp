// The saved-report viewer on a temporary folder: the list, its sorting, the stored
// folder and the messages of opening.
#include "administration/reports/window/helphook.h"
#include "administration/reports/window/viewer.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/inifile.h"
#include "support/messagerecorder.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace reports;

namespace {

class Viewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        apphome::set(m_home.path());
        SetWidgetsLog(LogFile(m_home.filePath(QStringLiteral("error.log"))));
        for (const QString &name :
             {QStringLiteral("b.frp"), QStringLiteral("a.frp"), QStringLiteral("C.FRP"), QStringLiteral("notes.txt"),
              QStringLiteral("report.frp.bak"), QString(251, QLatin1Char('x')) + QStringLiteral(".frp"),
              QString(250, QLatin1Char('y')) + QStringLiteral(".frp")})
            touch(m_reports.filePath(name));
        QDir(m_reports.path()).mkdir(QStringLiteral("sub.frp"));
        QDir(m_reports.path()).mkdir(QStringLiteral("inner"));
        touch(m_reports.filePath(QStringLiteral("inner/deep.frp")));
    }
    void TearDown() override { SetWidgetsLog(LogFile()); }

    static void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    static QStringList shown(const TfrmViewer &v)
    {
        QStringList names;
        for (int i = 0; i < v.fileList()->topLevelItemCount(); ++i)
            names << v.fileList()->topLevelItem(i)->text(0);
        return names;
    }
    static void select(TfrmViewer &v, const QString &name)
    {
        const auto found = v.fileList()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        v.fileList()->setCurrentItem(found.first());
    }
    QStringList logLines() const
    {
        QFile f(m_home.filePath(QStringLiteral("error.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_home;
    QTemporaryDir m_reports;
    QStringList opened;
    MessageRecorder messages{mrOk};
};

} // namespace

TEST_F(Viewer, ListsTheFolderFramesSortedAndCounted)
{
    TfrmViewer v([this](const QString &path) { opened << path; });
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Talvora (Просмотрщик файлов отчетов *.frp)"));
    EXPECT_EQ(v.folder(), QDir::homePath());
    EXPECT_EQ(v.fileList()->headerItem()->text(0), QStringLiteral("Файл отчета"));

    v.setFolder(m_reports.path());
    QTest::mouseClick(v.refreshButton(), Qt::LeftButton);
    const QString longest = QString(250, QLatin1Char('y')) + QStringLiteral(".frp");
    EXPECT_EQ(shown(v),
              (QStringList{QStringLiteral("a.frp"), QStringLiteral("b.frp"), QStringLiteral("C.FRP"), longest}));
    EXPECT_EQ(v.statusText(), QStringLiteral("Найдено: 4"));
    const QStringList log = logLines();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QString(251, QLatin1Char('x')) + QStringLiteral(".frp")));

    v.setFolder(m_reports.filePath(QStringLiteral("missing")));
    v.fillList();
    EXPECT_TRUE(shown(v).isEmpty());
    EXPECT_EQ(v.statusText(), QString());
}

TEST_F(Viewer, ColumnTitleSortsAlternately)
{
    TfrmViewer v([](const QString &) {});
    v.setFolder(m_reports.path());
    v.fillList();
    v.show();
    QHeaderView *header = v.fileList()->header();
    const QPoint title(header->sectionViewportPosition(0) + 20, header->height() / 2);
    const QStringList ascending = shown(v);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_EQ(shown(v), descending);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_EQ(shown(v), ascending);
    v.fillList(); // refilling keeps the chosen order
    EXPECT_EQ(shown(v), ascending);
}

TEST_F(Viewer, OpensTheChosenFileThroughTheHook)
{
    TfrmViewer v([this](const QString &path) { opened << path; });
    v.setFolder(m_reports.path() + QLatin1Char('/'));
    v.fillList();
    v.show();

    QTest::mouseClick(v.openButton(), Qt::LeftButton);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Выбор файла"));
    EXPECT_EQ(messages.shown[0].text.trimmed(), QStringLiteral("Выберите файл для открытия"));
    EXPECT_EQ(messages.shown[0].kind, mtError);
    EXPECT_EQ(messages.shown[0].seconds, 5);
    EXPECT_TRUE(opened.isEmpty());

    select(v, QStringLiteral("b.frp"));
    QTest::mouseClick(v.openButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{m_reports.path() + QStringLiteral("/b.frp")});

    const auto found = v.fileList()->findItems(QStringLiteral("a.frp"), Qt::MatchExactly);
    const QRect r = v.fileList()->visualItemRect(found.first());
    QTest::mouseClick(v.fileList()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(v.fileList()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], m_reports.path() + QStringLiteral("/a.frp"));
}

TEST_F(Viewer, MissingAndDamagedFilesGiveMessages)
{
    TfrmViewer v([](const QString &path) {
        throw AppError(QStringLiteral("Файл \"") + path + QStringLiteral("\" не является сохраненным отчетом"),
                       ErrorKind::FileIo);
    });
    v.setFolder(m_reports.path());
    v.fillList();

    QFile::remove(m_reports.filePath(QStringLiteral("a.frp")));
    select(v, QStringLiteral("a.frp"));
    v.openSelected();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Поиск файла"));
    EXPECT_EQ(messages.shown[0].text.trimmed(),
              QStringLiteral("Файл \"") + m_reports.path() + QStringLiteral("/a.frp\" не найден"));
    EXPECT_EQ(messages.shown[0].seconds, 5);

    select(v, QStringLiteral("b.frp"));
    v.openSelected();
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].kind, mtError);
    EXPECT_EQ(messages.shown[1].text.trimmed(), QStringLiteral("Файл \"") + m_reports.path() +
                                                    QStringLiteral("/b.frp\" не является сохраненным отчетом"));
}

TEST_F(Viewer, RemembersPlaceSizeAndFolder)
{
    {
        TfrmViewer v([](const QString &) {});
        v.setFolder(m_reports.path());
        v.resize(500, 380);
        v.move(40, 30);
        v.show();
        QTest::mouseClick(v.exitButton(), Qt::LeftButton);
    }
    const IniFile ini(SettingsFilePath(QStringLiteral("frpViewer.ini")));
    EXPECT_EQ(ini.readString(QStringLiteral("TfrmViewer"), QStringLiteral("Folder")), m_reports.path());

    TfrmViewer again([](const QString &) {});
    EXPECT_EQ(again.folder(), m_reports.path());
    EXPECT_EQ(again.size(), QSize(500, 380));
    EXPECT_EQ(again.statusText(), QStringLiteral("Найдено: 4")); // filled on opening
}

TEST_F(Viewer, HelpTopic2001OnF1)
{
    QList<int> topics;
    SetHelpHandler([&](int topic) { topics << topic; });
    TfrmViewer v([](const QString &) {});
    v.show();
    QTest::keyClick(&v, Qt::Key_F1);
    SetHelpHandler({});
    EXPECT_EQ(topics, QList<int>{2001});
}
