// What the archive server answers to the client's commands, without a socket or a
// database: the connection test, the list in the client's format, sizes, deletes that
// stay inside the archive folder, the service and power commands through a fake
// systemctl, and unknown codes.
#include "administration/arcserver/core/arccommands.h"
#include "shared/core/cp1251.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace archive {

namespace {

struct Call {
    QString program;
    QStringList arguments;
};

// systemctl as the tests see it: every call recorded, the answer chosen by the test.
struct FakeSystemctl {
    QList<Call> calls;
    QString output = QStringLiteral("active");
    int exitCode = 0;

    CommandRunner runner()
    {
        return [this](const QString &program, const QStringList &arguments, QString *out, int *code) {
            calls << Call{program, arguments};
            if (out)
                *out = output;
            if (code)
                *code = exitCode;
            return true;
        };
    }
};

void touch(const QString &path, qint64 size = 10)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(QByteArray(size, 'x'));
}

QString text(const ArcMessage &m)
{
    return cp1251::decode(m.text);
}

class ArcCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings.archiveFolder = m_folder.filePath(QStringLiteral("arc"));
        ASSERT_TRUE(QDir().mkpath(m_settings.archiveFolder));
        m_outside = m_folder.filePath(QStringLiteral("outside.zip"));
        touch(m_outside);
    }

    ArcCommands commands() { return ArcCommands(m_settings, ServerLog(), m_systemctl.runner()); }
    QString inFolder(const QString &name) const { return QDir(m_settings.archiveFolder).filePath(name); }

    // One reply to one command.
    ArcMessage ask(qint32 code, const QString &arg = {})
    {
        const CommandOutcome out = commands().handle(ArcMessage{code, cp1251::encode(arg)});
        EXPECT_EQ(out.replies.size(), 1) << code;
        return out.replies.value(0);
    }

    QTemporaryDir m_folder;
    ArcServerSettings m_settings;
    FakeSystemctl m_systemctl;
    QString m_outside;
};

} // namespace

TEST(ArcServerNames, OnlyBareNamesOfTheExactFormAreServed)
{
    const struct {
        const char *name;
        ServedFile kind;
    } cases[] = {
        {"cdr_0703151230.zip", ServedFile::Archive},
        {"cdr_0703151230.sql", ServedFile::Dump},
        {"cdr_0703151230_2.zip", ServedFile::Archive}, // the second of one minute
        {"cdr_0703151230_12.sql", ServedFile::Dump},
        {"cdr_0703151230_0.zip", ServedFile::None},
        {"cdr_0703151230_1000.zip", ServedFile::None},
        {"cdr_0703151230_.zip", ServedFile::None},
        {"cdr_070315123.zip", ServedFile::None},
        {"cdr_07031512301.zip", ServedFile::None},
        {"cdr_0703151230.ZIP", ServedFile::None},
        {"cdr_0703151230.zip.bak", ServedFile::None},
        {"cdr_0703151230.zip\n", ServedFile::None},
        {" cdr_0703151230.zip", ServedFile::None},
        {"calls_0703151230.zip", ServedFile::None},
        {"../cdr_0703151230.zip", ServedFile::None},
        {"x/../cdr_0703151230.zip", ServedFile::None},
        {"/var/arc/cdr_0703151230.zip", ServedFile::None},
        {"..", ServedFile::None},
        {"", ServedFile::None},
        {"cdr.sql", ServedFile::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServedFileKind(QStringLiteral("cdr"), QString::fromUtf8(c.name)), c.kind) << c.name;
    EXPECT_EQ(ServedFileKind(QStringLiteral("calls"), QStringLiteral("calls_0703151230.zip")), ServedFile::Archive);
    EXPECT_EQ(DumpFileName(QStringLiteral("/arc"), QStringLiteral("cdr"), QDateTime(QDate(2015, 3, 7), QTime(12, 30))),
              QStringLiteral("/arc/cdr_0703151230.sql"));
}

TEST_F(ArcCommandsTest, TheConnectionTestIsAnsweredSoTheClientAsksForTheList)
{
    const ArcMessage r = ask(cmdTest, QStringLiteral("Тест соединения."));
    EXPECT_EQ(r.code, rplConnected);
    EXPECT_TRUE(text(r).contains(QStringLiteral("\"cdr\""))) << text(r).toStdString();
}

TEST_F(ArcCommandsTest, TheListHoldsTheServedFilesInTheClientsFormat)
{
    touch(inFolder(QStringLiteral("cdr_0703151230.zip")));
    touch(inFolder(QStringLiteral("cdr_0803151230.sql")));
    touch(inFolder(QStringLiteral("notes.txt")));
    touch(inFolder(QStringLiteral("other_0703151230.zip")));
    ASSERT_TRUE(QDir().mkpath(inFolder(QStringLiteral("cdr_0903151230.zip")))); // a folder, not a file
    ASSERT_TRUE(QFile::link(m_outside, inFolder(QStringLiteral("cdr_1003151230.zip"))));

    const ArcMessage r = ask(cmdListArchives);
    EXPECT_EQ(r.code, cmdListArchives);
    const ArchiveList list = ParseArchiveList(r.text);
    EXPECT_FALSE(list.malformed) << r.text.toStdString();
    EXPECT_EQ(list.log, QStringLiteral("Найдено архивов: 2"));
    QStringList names = list.names;
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("cdr_0703151230.zip"), QStringLiteral("cdr_0803151230.sql")}));

    EXPECT_EQ(ArchiveListText({}), QByteArray("0000"));
    EXPECT_EQ(ParseArchiveList(ArchiveListText({})).log, QStringLiteral("Найдено архивов: 0"));

    // No folder: the "no list" reply with the reason.
    m_settings.archiveFolder = m_folder.filePath(QStringLiteral("missing"));
    const ArchiveList none = ParseArchiveList(ask(cmdListArchives).text);
    EXPECT_TRUE(none.noList);
    EXPECT_TRUE(none.log.contains(QStringLiteral("Каталог архивов не найден"))) << none.log.toStdString();
}

TEST_F(ArcCommandsTest, SizesAndFreeSpace)
{
    touch(inFolder(QStringLiteral("cdr_0703151230.zip")), 2048);
    touch(inFolder(QStringLiteral("cdr_0803151230.sql")), 1024);
    touch(inFolder(QStringLiteral("big.bin")), 100000); // not an archive: not counted

    ArcMessage r = ask(cmdArchiveSize, QStringLiteral("cdr_0703151230.zip"));
    EXPECT_EQ(r.code, cmdArchiveSize);
    EXPECT_TRUE(text(r).contains(QStringLiteral("2"))) << text(r).toStdString();
    r = ask(cmdArchiveSize, QStringLiteral("../outside.zip"));
    EXPECT_TRUE(text(r).startsWith(QStringLiteral("Недопустимое имя архива"))) << text(r).toStdString();
    r = ask(cmdAllArchivesSize);
    EXPECT_EQ(r.code, cmdAllArchivesSize);
    EXPECT_TRUE(text(r).startsWith(QStringLiteral("Размер всех архивов (2): 3"))) << text(r).toStdString();
    r = ask(cmdFreeSpace);
    EXPECT_EQ(r.code, cmdFreeSpace);
    EXPECT_TRUE(text(r).startsWith(QStringLiteral("Свободно на диске архивов"))) << text(r).toStdString();

    m_settings.archiveFolder = m_folder.filePath(QStringLiteral("missing"));
    EXPECT_EQ(ask(cmdFreeSpace).code, rplFolderError);
}

TEST_F(ArcCommandsTest, DeleteNeverReachesOutsideTheArchiveFolder)
{
    const QString archive = inFolder(QStringLiteral("cdr_0703151230.zip"));
    touch(archive);
    ASSERT_TRUE(QFile::link(m_outside, inFolder(QStringLiteral("cdr_1003151230.zip"))));
    const QString refused[] = {
        QStringLiteral("../outside.zip"),
        m_outside,
        QStringLiteral("outside.zip"),
        QStringLiteral("../arc/cdr_0703151230.zip"),
        inFolder(QStringLiteral("cdr_0703151230.zip")), // even its own path: names only
        QStringLiteral("cdr_1003151230.zip"),           // a link to a file elsewhere
        QStringLiteral("cdr_0101010101.zip"),           // no such archive
    };
    for (const QString &name : refused) {
        const ArcMessage r = ask(cmdDeleteArchive, name);
        EXPECT_EQ(r.code, cmdDeleteArchive);
        EXPECT_FALSE(text(r).endsWith(QStringLiteral("удалён"))) << name.toStdString() << ": " << text(r).toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(m_outside));
    EXPECT_TRUE(QFileInfo::exists(archive));

    m_settings.allowDelete = false;
    EXPECT_TRUE(
        text(ask(cmdDeleteArchive, QStringLiteral("cdr_0703151230.zip"))).contains(QStringLiteral("запрещено")));
    EXPECT_TRUE(QFileInfo::exists(archive));

    m_settings.allowDelete = true;
    EXPECT_EQ(text(ask(cmdDeleteArchive, QStringLiteral(" cdr_0703151230.zip "))),
              QStringLiteral("Архив \"cdr_0703151230.zip\" удалён"));
    EXPECT_FALSE(QFileInfo::exists(archive));
}

TEST_F(ArcCommandsTest, ServiceAndPowerCommandsGoToSystemctlOnlyWhenAllowed)
{
    const struct {
        qint32 code;
        bool ArcServerSettings::*allowedBy;
        QStringList arguments;
    } cases[] = {
        {cmdStartMySql, &ArcServerSettings::allowServiceControl, {"start", "mariadb.service"}},
        {cmdStopMySql, &ArcServerSettings::allowServiceControl, {"stop", "mariadb.service"}},
        {cmdRestartMySql, &ArcServerSettings::allowServiceControl, {"restart", "mariadb.service"}},
        {cmdShutdown, &ArcServerSettings::allowShutdown, {"poweroff"}},
        {cmdReboot, &ArcServerSettings::allowReboot, {"reboot"}},
    };
    for (const auto &c : cases) {
        const ArcServerSettings defaults = m_settings;
        m_settings.*c.allowedBy = false;
        m_systemctl.calls.clear();
        ArcMessage r = ask(c.code, QStringLiteral("ivanov"));
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(text(r).contains(QStringLiteral("запрещен"))) << text(r).toStdString();
        EXPECT_TRUE(m_systemctl.calls.isEmpty()) << c.code;

        m_settings.*c.allowedBy = true;
        m_systemctl.exitCode = 0;
        r = ask(c.code, QStringLiteral("ivanov"));
        ASSERT_EQ(m_systemctl.calls.size(), 1) << c.code;
        EXPECT_EQ(m_systemctl.calls[0].program, QStringLiteral("systemctl"));
        EXPECT_EQ(m_systemctl.calls[0].arguments, c.arguments);
        EXPECT_FALSE(text(r).startsWith(QStringLiteral("Ошибка"))) << text(r).toStdString();

        // A failing systemctl is reported, not taken for success.
        m_systemctl.exitCode = 1;
        m_systemctl.output = QStringLiteral("Access denied");
        r = ask(c.code, QStringLiteral("ivanov"));
        EXPECT_TRUE(text(r).startsWith(QStringLiteral("Ошибка: systemctl"))) << text(r).toStdString();
        EXPECT_TRUE(text(r).contains(QStringLiteral("Access denied"))) << text(r).toStdString();
        m_systemctl.output = QStringLiteral("active");
        m_settings = defaults;
    }
    // Shutdown and reboot are off unless the settings turn them on.
    EXPECT_FALSE(ArcServerSettings().allowShutdown);
    EXPECT_FALSE(ArcServerSettings().allowReboot);
}

TEST_F(ArcCommandsTest, TheServiceStatusIsReadFromSystemd)
{
    const struct {
        const char *activeState;
        const char *shown;
    } cases[] = {
        {"active", "работает"},
        {"inactive", "остановлена"},
        {"failed", "остановлена"},
        {"activating", "запускается"},
    };
    m_settings.service = QStringLiteral("mysql");
    for (const auto &c : cases) {
        m_systemctl.calls.clear();
        m_systemctl.output = QString::fromLatin1(c.activeState);
        const ArcMessage r = ask(cmdMySqlStatus, QStringLiteral("ivanov"));
        EXPECT_EQ(r.code, cmdMySqlStatus);
        EXPECT_TRUE(text(r).contains(QString::fromUtf8(c.shown))) << text(r).toStdString();
        ASSERT_EQ(m_systemctl.calls.size(), 1);
        EXPECT_EQ(m_systemctl.calls[0].arguments.last(), QStringLiteral("mysql.service"));
    }
}

TEST_F(ArcCommandsTest, UnknownCodesAndServerStops)
{
    for (const qint32 code : {0, -1, 0x12345, 0x10002, 0x40008})
        EXPECT_EQ(ask(code), (ArcMessage{rplUnknownCommand, {}})) << code;

    CommandOutcome out = commands().handle(ArcMessage{cmdStopNetwork, {}});
    EXPECT_EQ(out.action, ServerAction::StopNetwork);
    EXPECT_EQ(out.replies.value(0).code, rplClosed);
    out = commands().handle(ArcMessage{cmdCloseServer, {}});
    EXPECT_EQ(out.action, ServerAction::Quit);
    EXPECT_EQ(out.replies.value(0).code, cmdCloseServer);

    m_settings.allowStopServer = false;
    for (const qint32 code : {cmdStopNetwork, cmdCloseServer})
        EXPECT_EQ(commands().handle(ArcMessage{code, {}}).action, ServerAction::None) << code;
}

TEST_F(ArcCommandsTest, ARestoreIsRefusedForNamesThatAreNoFullArchive)
{
    touch(inFolder(QStringLiteral("cdr_0803151230.sql")));
    for (const char *name : {"cdr_0803151230.sql", "../outside.zip", "cdr_0101010101.zip"}) {
        const ArcMessage r = ask(cmdRestore, QString::fromLatin1(name));
        EXPECT_EQ(r.code, cmdRestore);
        EXPECT_FALSE(text(r).contains(QStringLiteral("восстановлена"))) << text(r).toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(m_outside));
}

} // namespace archive
