// Log files, settings files, the program folder and the secrets a program is given.
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/cp1251.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/core/passwords.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as empty, so the caller's comparison fails instead of the
// helper.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper alone; the calling test records the failure and goes on.
// WriteOnly replaces earlier content, and f closes on return, so the bytes are on disk for the
// next reader.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(Log, AppendsCp1251LinesWithCrLf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("error.log"));
    EXPECT_TRUE(AppendLogLine(path, QStringLiteral("Ошибка № 4, select 1")));
    EXPECT_TRUE(AppendLogLine(path, QStringLiteral("second")));
    // Both lines must be there, so the second call appended and did not truncate. In UTF-8 the
    // comma would stand at byte 18, since each Cyrillic letter takes two bytes and № three.
    const QByteArray expected = cp1251::encode(QStringLiteral("Ошибка № 4, select 1")) + "\r\nsecond\r\n";
    EXPECT_EQ(readAll(path), expected);
    // one byte a character in code page 1251
    EXPECT_EQ(expected.indexOf(','), 10);
}

TEST(Log, UnwritableFileRaises)
{
    QTemporaryDir dir;
    // Missing parent folders are not created for a log file; the failed open surfaces as AppError.
    EXPECT_THROW(AppendLogLine(dir.filePath(QStringLiteral("no/such/folder/error.log")), QStringLiteral("x")),
                 AppError);
    // A LogFile made without a path has logging switched off: line() returns quietly and does not
    // raise.
    const LogFile none;
    EXPECT_NO_THROW(none.line(QStringLiteral("nothing is written")));
}

TEST(Log, TryWritesReportInsteadOfRaising)
{
    QTemporaryDir dir;
    const LogFile good(dir.filePath(QStringLiteral("error.log")));
    EXPECT_TRUE(good.tryLine(QStringLiteral("first")));
    EXPECT_TRUE(good.tryDated(QStringLiteral(", Ошибка № 1000 x")));
    // Splitting at \n leaves the \r on each line and an empty piece after the last one, so two
    // lines give three pieces. The size is asserted because lines[0] and lines[1] are indexed
    // next.
    const QList<QByteArray> lines = readAll(good.path()).split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QByteArray("first\r"));
    EXPECT_TRUE(lines[1].endsWith(cp1251::encode(QStringLiteral(", Ошибка № 1000 x\r"))));
    // 19 is the length of the stamp "dd.mm.yyyy hh:mm:ss": 10 for the date, 1 space, 8 for the
    // time. The text follows with no separator, so the caller supplies its own ", ".
    EXPECT_EQ(lines[1].size(), 19 + cp1251::encode(QStringLiteral(", Ошибка № 1000 x\r")).size());

    const LogFile bad(dir.filePath(QStringLiteral("no/such/folder/error.log")));
    EXPECT_FALSE(bad.tryLine(QStringLiteral("x")));
    EXPECT_FALSE(bad.tryDated(QStringLiteral("x")));
    // With no path there is nothing to write, and that counts as success, not as a failed write.
    EXPECT_TRUE(LogFile().tryDated(QStringLiteral("nothing is written")));
}

// A log that reaches its limit is renamed to .1 (the older ones move on) and begun anew:
// at most keep old files, none larger than the limit, and the newest lines all there in order.
TEST(Log, RotatesAtTheLimitAndKeepsTheGivenNumberOfOldFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("smdr.log"));
    const struct {
        int keep;
        QStringList files; // besides the log itself
    } cases[] = {
        {2, {QStringLiteral("smdr.log.1"), QStringLiteral("smdr.log.2")}},
        {0, {}},
    };
    for (const auto &c : cases) {
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        SetLogLimits(LogLimits{100, c.keep});
        QStringList written;
        for (int i = 0; i < 40; ++i) {
            written << QStringLiteral("Строка %1 журнала").arg(i, 2, 10, QLatin1Char('0')); // 19 bytes with CR LF
            AppendLogLine(path, written.last());
        }
        SetLogLimits(std::nullopt);
        QStringList names = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        names.removeOne(QStringLiteral("smdr.log"));
        EXPECT_EQ(names, c.files) << c.keep;
        QByteArray kept;
        for (int n = c.keep; n >= 1; --n) {
            const QString old = path + QLatin1Char('.') + QString::number(n);
            EXPECT_LE(QFileInfo(old).size(), 100) << old.toStdString();
            kept += readAll(old);
        }
        EXPECT_LE(QFileInfo(path).size(), 100);
        kept += readAll(path);
        const QStringList lines = cp1251::decode(kept).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines, written.mid(written.size() - lines.size())) << c.keep; // the newest, in order
        EXPECT_EQ(lines.size(), (c.keep + 1) * 5) << c.keep;                    // five lines to a file
    }
}

TEST(Log, LimitsComeFromTheFoldersGeneralIni)
{
    const struct {
        QByteArray ini; // empty: no file
        qint64 maxBytes;
        int keep;
    } cases[] = {
        {{}, 5120 * 1024, 3},
        {"[Log]\r\nMaxSizeKB=64\r\nKeep=5\r\n", 64 * 1024, 5},
        {"[Log]\r\nMaxSizeKB=0\r\n", 0, 3},                         // never cut
        {"[Log]\r\nMaxSizeKB=lots\r\nKeep=-1\r\n", 5120 * 1024, 3}, // defaults for nonsense
        {"[Other]\r\nMaxSizeKB=1\r\n", 5120 * 1024, 3},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        if (!c.ini.isEmpty()) {
            QDir(dir.path()).mkpath(QStringLiteral("Setting"));
            writeBytes(dir.filePath(QStringLiteral("Setting/General.ini")), c.ini);
        }
        const LogLimits limits = LogLimitsOf(dir.path());
        EXPECT_EQ(limits.maxBytes, c.maxBytes) << c.ini.constData();
        EXPECT_EQ(limits.keep, c.keep) << c.ini.constData();
    }

    // Read when the folder's first log is written: a limit of 1 KB cuts the log there.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Setting"));
    writeBytes(dir.filePath(QStringLiteral("Setting/General.ini")), "[Log]\r\nMaxSizeKB=1\r\nKeep=1\r\n");
    const LogFile log(dir.filePath(QStringLiteral("error.log")));
    for (int i = 0; i < 100; ++i)
        log.line(QString(30, QLatin1Char('x')));
    EXPECT_LE(QFileInfo(log.path()).size(), 1024);
    EXPECT_GT(QFileInfo(log.path() + QStringLiteral(".1")).size(), 900);
    EXPECT_FALSE(QFileInfo::exists(log.path() + QStringLiteral(".2")));
}

// A new log is readable by the owner and the group only, whatever the umask.
TEST(Log, NewLogIsCreatedOwnerAndGroupOnly)
{
    QTemporaryDir dir;
    const mode_t before = ::umask(0);
    AppendLogLine(dir.filePath(QStringLiteral("error.log")), QStringLiteral("x"));
    AppendLogLines(dir.filePath(QStringLiteral("validStr.log")), {QStringLiteral("a"), QStringLiteral("b")});
    ::umask(before);
    for (const char *name : {"error.log", "validStr.log"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.filePath(QString::fromLatin1(name)).toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
}

// A flood of one entry: the first is written, the rest of the window counted, and the count
// written with the first one after the window, or at flush; other kinds are not held up.
TEST(Log, RepeatedEntryIsWrittenWithACount)
{
    QTemporaryDir dir;
    const LogFile file(dir.filePath(QStringLiteral("arcserver.log")));
    const QDateTime t0(QDate(2026, 1, 31), QTime(12, 0, 0));
    {
        LogRepeats repeats(file, 60000);
        EXPECT_TRUE(repeats.dated(QStringLiteral("bad"), QStringLiteral(", Неверная длина сообщения: 1"), t0));
        for (int i = 1; i <= 500; ++i)
            EXPECT_FALSE(repeats.dated(QStringLiteral("bad"), QStringLiteral(", Неверная длина сообщения: 2"),
                                       t0.addMSecs(i * 100)));
        EXPECT_TRUE(repeats.dated(QStringLiteral("other"), QStringLiteral(", Остановлен"), t0.addSecs(30)));
        repeats.flush(false, t0.addSecs(59)); // the window has not passed: nothing yet
        EXPECT_TRUE(
            repeats.dated(QStringLiteral("bad"), QStringLiteral(", Неверная длина сообщения: 3"), t0.addSecs(61)));
        EXPECT_FALSE(
            repeats.dated(QStringLiteral("bad"), QStringLiteral(", Неверная длина сообщения: 4"), t0.addSecs(62)));
    } // the rest at the end
    const QStringList lines = cp1251::decode(readAll(file.path())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("31.01.2026 12:00:00, Неверная длина сообщения: 1"),
                         QStringLiteral("31.01.2026 12:00:30, Остановлен"),
                         QStringLiteral("31.01.2026 12:00:50, Повторов за 50 с: 500 — Неверная длина сообщения: 2"),
                         QStringLiteral("31.01.2026 12:01:01, Неверная длина сообщения: 3"),
                         QStringLiteral("31.01.2026 12:01:02, Повторов за 1 с: 1 — Неверная длина сообщения: 4"),
                     }));
}

TEST(Log, DateTimeText)
{
    // Different day, month, hour, minute and second values show the field order, day first, and
    // the padding to two digits.
    EXPECT_EQ(DateTimeText(QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5))), QStringLiteral("02.01.2010 03:04:05"));
    // Without an argument only the shape of the text is checked, not its value.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(DateTimeText())
                    .hasMatch());
}

TEST(Cp1251, RoundTripAndDetection)
{
    // ё, №, «, » and € lie outside the run of codes that holds А to я, so they test more of the
    // table than plain letters do.
    const QString text = QStringLiteral("Приёмная №5 «x» €");
    EXPECT_EQ(cp1251::decode(cp1251::encode(text)), text);
    // A character the code page lacks becomes a single "?", so the round trip holds only for text
    // that code page 1251 can express.
    EXPECT_EQ(cp1251::encode(QStringLiteral("中")), QByteArray("?"));
    EXPECT_TRUE(cp1251::looksLikeUtf8(text.toUtf8()));
    // The text starts with bytes CF F0. CF opens a two-byte UTF-8 sequence, but F0 cannot continue
    // one, so the check says no.
    EXPECT_FALSE(cp1251::looksLikeUtf8(cp1251::encode(text)));
    // Pure ASCII has the same bytes in both encodings, so it gives no sign of UTF-8 and the answer
    // is false.
    EXPECT_FALSE(cp1251::looksLikeUtf8("plain ascii"));
}

TEST(IniFile, ReadsHandWrittenAndLegacyFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("admin.ini"));
    writeBytes(path, "; written by hand\r\n[CONNECT]\r\nHost = db.local \r\nport=3307\r\nUser=\"userAdmin\"\r\n"
                     "[Flags]\r\na=1\r\nb=0\r\nc=true\r\nd=False\r\ne=maybe\r\ncolor=16777215\r\n"
                     "hex=0x10\r\n[Names]\r\n" +
                         cp1251::encode(QStringLiteral("room=Приёмная")) + "\r\n");
    IniFile ini(path);
    // Section and key match in any letter case, and the spaces around "=" and at the line's end
    // are dropped.
    EXPECT_EQ(ini.readString(QStringLiteral("connect"), QStringLiteral("HOST")), QStringLiteral("db.local"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("CONNECT"), QStringLiteral("port"), 3306), 3307);
    EXPECT_EQ(ini.readString(QStringLiteral("CONNECT"), QStringLiteral("user")), QStringLiteral("userAdmin"));
    EXPECT_EQ(ini.readString(QStringLiteral("CONNECT"), QStringLiteral("db"), QStringLiteral("cdr")),
              QStringLiteral("cdr"));
    // In the a to d checks the default is the opposite of the expected value, so a pass cannot
    // come from the default. For e=maybe the default itself is expected, as the word is neither
    // true nor false.
    EXPECT_TRUE(ini.readBool(QStringLiteral("Flags"), QStringLiteral("a"), false));
    EXPECT_FALSE(ini.readBool(QStringLiteral("Flags"), QStringLiteral("b"), true));
    EXPECT_TRUE(ini.readBool(QStringLiteral("Flags"), QStringLiteral("c"), false));
    EXPECT_FALSE(ini.readBool(QStringLiteral("Flags"), QStringLiteral("d"), true));
    EXPECT_TRUE(ini.readBool(QStringLiteral("Flags"), QStringLiteral("e"), true));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Flags"), QStringLiteral("color"), 0), 16777215);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Flags"), QStringLiteral("hex"), 0), 16);
    // "true" is not a number, so an integer read of it falls back to the default 7.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Flags"), QStringLiteral("c"), 7), 7);
    EXPECT_EQ(ini.readString(QStringLiteral("Names"), QStringLiteral("room")), QStringLiteral("Приёмная"));

    // a file saved as UTF-8 by a Linux editor reads the same
    writeBytes(path, QStringLiteral("[Names]\nroom=Приёмная\n").toUtf8());
    // The file was replaced while ini was open, so it is loaded again, and its encoding is judged
    // anew from the new bytes.
    ini.reload();
    EXPECT_EQ(ini.readString(QStringLiteral("Names"), QStringLiteral("room")), QStringLiteral("Приёмная"));
}

TEST(IniFile, WritesRoundTripInCp1251)
{
    QTemporaryDir dir;
    // The Setting folder does not exist yet, so the first write has to create it.
    const QString path = dir.filePath(QStringLiteral("Setting/consts.ini"));
    {
        IniFile ini(path);
        // A line break inside a value would split the entry in two, so the CR LF pair is stored as
        // one space.
        EXPECT_TRUE(ini.writeString(QStringLiteral("Main"), QStringLiteral("title"), QStringLiteral("Отдел\r\nсвязи")));
        EXPECT_TRUE(ini.writeBool(QStringLiteral("Main"), QStringLiteral("flag"), true));
        // "main" must find the section already made as "Main", while the new key keeps its own
        // spelling, "Color".
        EXPECT_TRUE(ini.writeInteger(QStringLiteral("main"), QStringLiteral("Color"), 255));
        EXPECT_TRUE(ini.writeFloat(QStringLiteral("Main"), QStringLiteral("k"), 1.5));
        EXPECT_TRUE(ini.writeString(QStringLiteral("Other"), QStringLiteral("x"), QStringLiteral("y")));
        EXPECT_TRUE(ini.deleteKey(QStringLiteral("Other"), QStringLiteral("x")));
    }
    const QByteArray bytes = readAll(path);
    EXPECT_TRUE(bytes.contains(cp1251::encode(QStringLiteral("title=Отдел связи\r\n"))));
    EXPECT_TRUE(bytes.contains("flag=1\r\n"));
    EXPECT_TRUE(bytes.contains("Color=255\r\n"));
    // A fresh object reads from disk, so nothing is answered from the memory of the first one.
    IniFile again(path);
    EXPECT_EQ(again.readString(QStringLiteral("MAIN"), QStringLiteral("title")), QStringLiteral("Отдел связи"));
    EXPECT_TRUE(again.readBool(QStringLiteral("Main"), QStringLiteral("flag"), false));
    EXPECT_EQ(again.readInteger(QStringLiteral("Main"), QStringLiteral("color"), 0), 255);
    EXPECT_DOUBLE_EQ(again.readFloat(QStringLiteral("Main"), QStringLiteral("k"), 0), 1.5);
    EXPECT_FALSE(again.valueExists(QStringLiteral("Other"), QStringLiteral("x")));
    // title, flag, Color and k make four; a separate "main" section would have left three here.
    EXPECT_EQ(again.keys(QStringLiteral("Main")).size(), 4);
}

TEST(IniFile, PrivateFileIsOwnerOnlyAndUnwritableIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("admin.ini"));
    IniFile ini(path, true);
    ASSERT_TRUE(ini.writeString(QStringLiteral("CONNECT"), QStringLiteral("password"), QStringLiteral("secret")));
    // The mask keeps only the group and other bits, and none may be set. The owner's bits are not
    // compared.
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The second write goes to an existing file and must not widen its permissions.
    ASSERT_TRUE(ini.writeString(QStringLiteral("CONNECT"), QStringLiteral("host"), QStringLiteral("h")));
    EXPECT_FALSE(QFileInfo(path).permissions() & QFileDevice::ReadOther);

    IniFile bad(dir.filePath(QStringLiteral("file/inside/a/file.ini")));
    // A plain file now stands where the path needs a folder, so the write fails whatever rights
    // the user running the tests has.
    writeBytes(dir.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(bad.writeString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
    EXPECT_FALSE(bad.lastError().isEmpty());
}

// The collector's own account beside [CONNECT]: read from its section, written back there,
// while [CONNECT] keeps the other programs' account; without the section both go to [CONNECT].
TEST(IniFile, ProgramAccountOfItsOwnBesideTheSharedConnection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("admin.ini"));
    const QString section = CollectorAccountSection();
    {
        IniFile ini(path, true);
        ASSERT_TRUE(ini.writeValues(QStringLiteral("CONNECT"), {{QStringLiteral("host"), QStringLiteral("h1")},
                                                                {QStringLiteral("port"), QStringLiteral("3310")},
                                                                {QStringLiteral("user"), QStringLiteral("userAdmin")},
                                                                {QStringLiteral("password"), QStringLiteral("a")}}));
        ConnectionSettings plain = ConnectionSettings::fromIni(ini, section);
        EXPECT_EQ(plain.user, QStringLiteral("userAdmin"));
        plain.host = QStringLiteral("h2");
        ASSERT_TRUE(plain.toIni(ini, section));
        EXPECT_EQ(ini.readString(QStringLiteral("CONNECT"), QStringLiteral("host")), QStringLiteral("h2"));
        EXPECT_FALSE(ini.valueExists(section, QStringLiteral("user")));

        ASSERT_TRUE(ini.writeValues(section, {{QStringLiteral("user"), QStringLiteral("userCollector")},
                                              {QStringLiteral("password"), QStringLiteral("c")}}));
    }
    IniFile ini(path, true);
    ConnectionSettings own = ConnectionSettings::fromIni(ini, section);
    EXPECT_EQ(own.host, QStringLiteral("h2"));
    EXPECT_EQ(own.port, 3310);
    EXPECT_EQ(own.user, QStringLiteral("userCollector"));
    EXPECT_EQ(own.password, QStringLiteral("c"));
    own.host = QStringLiteral("h3");
    own.password = QStringLiteral("c2");
    ASSERT_TRUE(own.toIni(ini, section));
    const ConnectionSettings shared = ConnectionSettings::fromIni(ini);
    EXPECT_EQ(shared.host, QStringLiteral("h3"));
    EXPECT_EQ(shared.user, QStringLiteral("userAdmin"));
    EXPECT_EQ(shared.password, QStringLiteral("a"));
    EXPECT_EQ(ini.readString(section, QStringLiteral("password")), QStringLiteral("c2"));
}

// A password a program is given at installation: the first line of standard input, of an
// owner-only file or an environment variable; a file others may read, or nothing, refused.
TEST(Secrets, ReadFromStandardInputFileOrEnvironment)
{
    using passwords::SecretSource;
    QTemporaryDir dir;
    const QString privateFile = dir.filePath(QStringLiteral("private"));
    const QString openFile = dir.filePath(QStringLiteral("open"));
    const QString emptyFile = dir.filePath(QStringLiteral("empty"));
    writeBytes(privateFile, "S3cret file\r\nsecond line\n");
    writeBytes(openFile, "S3cret\n");
    writeBytes(emptyFile, "\n");
    for (const QString &f : {privateFile, emptyFile})
        QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(openFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    qputenv("PBX_TEST_SECRET", "S3cret env");
    qunsetenv("PBX_TEST_NO_SECRET");

    const struct {
        SecretSource source;
        QByteArray input;
        const char *secret; // nullptr: refused
        const char *reason;
    } cases[] = {
        {{SecretSource::StandardInput, {}}, "S3cret in\nnext\n", "S3cret in", ""},
        {{SecretSource::StandardInput, {}}, "S3cret no newline", "S3cret no newline", ""},
        {{SecretSource::StandardInput, {}}, "", nullptr, "standard input"},
        {{SecretSource::File, privateFile}, "", "S3cret file", ""},
        {{SecretSource::File, openFile}, "", nullptr, "chmod 600"},
        {{SecretSource::File, emptyFile}, "", nullptr, "empty"},
        {{SecretSource::File, dir.filePath(QStringLiteral("missing"))}, "", nullptr, "missing"},
        {{SecretSource::Environment, QStringLiteral("PBX_TEST_SECRET")}, "", "S3cret env", ""},
        {{SecretSource::Environment, QStringLiteral("PBX_TEST_NO_SECRET")}, "", nullptr, "PBX_TEST_NO_SECRET"},
        {{SecretSource::None, {}}, "", "", ""},
    };
    for (const auto &c : cases) {
        QByteArray bytes = c.input;
        QBuffer input(&bytes);
        input.open(QIODevice::ReadOnly);
        QString secret = QStringLiteral("unchanged");
        QString error;
        const bool ok = passwords::ReadSecret(c.source, &secret, &error, &input);
        const std::string name = std::to_string(c.source.kind) + " " + c.source.path.toStdString();
        EXPECT_EQ(ok, c.secret != nullptr) << name << ": " << error.toStdString();
        if (c.secret)
            EXPECT_EQ(secret, QString::fromUtf8(c.secret)) << name;
        else
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << name << ": " << error.toStdString();
    }
    qunsetenv("PBX_TEST_SECRET");
}

// The folders a program can start from: a build tree (writable), an installed bin folder
// (read-only, with <prefix>/share/talvora beside it; as root it is writable, and still
// never the program folder), a copied program folder with Setting/ in a read-only
// place, and the per-user folder.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        QDir root(m_root.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("build/bin")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("usr/bin")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("usr/share/talvora/shablon")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("opt/brenvik/Setting")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("home/user")));
        for (const QString &folder : {QStringLiteral("usr/bin"), QStringLiteral("opt/brenvik")})
            ASSERT_TRUE(QFile::setPermissions(path(folder), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                                QFileDevice::ReadOther | QFileDevice::ExeOther));
    }

    void TearDown() override
    {
        for (const QString &folder : {QStringLiteral("usr/bin"), QStringLiteral("opt/brenvik")})
            QFile::setPermissions(path(folder),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path(const QString &relative) const { return m_root.path() + QLatin1Char('/') + relative; }

    QTemporaryDir m_root;
};

TEST_F(ProgramFolder, OptionThenEnvironmentThenExecutableThenUserFolder)
{
    struct Case {
        const char *what;
        QStringList arguments;
        QString pbxHome, xdgDataHome, executableFolder, expected;
    };
    const QString talvora = QStringLiteral("talvora");
    const Case cases[] = {
        {"--home DIR", {talvora, QStringLiteral("--home"), path("a")}, path("env"), {}, path("build/bin"), path("a")},
        {"--home=DIR", {talvora, QStringLiteral("--home=") + path("b")}, path("env"), {}, path("usr/bin"), path("b")},
        {"PBX_HOME", {talvora, QStringLiteral("report")}, path("env"), {}, path("usr/bin"), path("env")},
        {"writable build tree", {talvora}, {}, {}, path("build/bin"), path("build/bin")},
        {"read-only folder with Setting/", {talvora}, {}, {}, path("opt/brenvik"), path("opt/brenvik")},
        {"installed bin folder", {talvora}, {}, {}, path("usr/bin"), path("home/user/.local/share/talvora")},
        {"installed, XDG_DATA_HOME", {talvora}, {}, path("xdg"), path("usr/bin"), path("xdg/talvora")},
        {"installed, relative XDG_DATA_HOME ignored",
         {talvora},
         {},
         QStringLiteral("rel"),
         path("usr/bin"),
         path("home/user/.local/share/talvora")},
        {"system bin folder", {talvora}, {}, {}, QStringLiteral("/usr/bin"), path("home/user/.local/share/talvora")},
    };
    for (const Case &c : cases) {
        const apphome::Environment env{c.pbxHome, c.xdgDataHome, path("home/user")};
        EXPECT_EQ(apphome::resolve(c.arguments, c.executableFolder, env, talvora), c.expected) << c.what;
    }
    EXPECT_TRUE(apphome::IsInstalledFolder(path("usr/bin")));
    EXPECT_FALSE(apphome::IsInstalledFolder(path("build/bin")));
    EXPECT_EQ(apphome::ProgramName(QStringLiteral("/usr/bin/talvora-nox")), talvora);
    EXPECT_EQ(apphome::ProgramName(QStringLiteral("/usr/bin/brenvik")), QStringLiteral("brenvik"));

    // This process: the test binary's writable build folder.
    qunsetenv("PBX_HOME");
    EXPECT_EQ(apphome::resolve({}), QCoreApplication::applicationDirPath());
    EXPECT_EQ(apphome::withoutHomeOption(
                  {QStringLiteral("x"), QStringLiteral("--home"), QStringLiteral("d"), QStringLiteral("import")}),
              QStringList({QStringLiteral("x"), QStringLiteral("import")}));

    EXPECT_EQ(apphome::set(path("home/user/own")), path("home/user/own/"));
    EXPECT_EQ(GetAppDir(), path("home/user/own/"));
    EXPECT_EQ(SettingsFilePath(QStringLiteral("admin.ini")), path("home/user/own/Setting/admin.ini"));
    EXPECT_TRUE(QDir(path("home/user/own/Setting")).exists());
}

// Shipped files (templates, manual, schema): the program folder's own copy wins, then the
// one beside the executable, then the installed one; a file found nowhere is named in
// the program folder, where the error message points the user.
TEST_F(ProgramFolder, OwnTemplateShadowsTheShippedOne)
{
    writeBytes(path("usr/share/talvora/shablon/printDep_sum.frf"), "shipped");
    writeBytes(path("usr/share/talvora/shablon/printTA.frf"), "shipped");
    QDir().mkpath(path("home/user/own/shablon"));
    writeBytes(path("home/user/own/shablon/printDep_sum.frf"), "own");
    apphome::set(path("home/user/own"));

    const QStringList shipped = apphome::ShippedFolders(path("usr/bin"));
    EXPECT_EQ(shipped, QStringList({path("usr/bin/"), path("usr/share/talvora/")}));
    EXPECT_EQ(apphome::ShippedFolders(path("build/bin")), QStringList({path("build/bin/")}));

    struct Case {
        QString file, expected;
    } const cases[] = {
        {QStringLiteral("shablon/printDep_sum.frf"), path("home/user/own/shablon/printDep_sum.frf")},
        {QStringLiteral("shablon/printTA.frf"), path("usr/share/talvora/shablon/printTA.frf")},
        {QStringLiteral("shablon/none.frf"), path("home/user/own/shablon/none.frf")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(apphome::FindShippedFile(c.file, shipped), c.expected) << c.file.toStdString();

    // Beside the executable (a build tree's bin) comes before the installed folder.
    QDir().mkpath(path("usr/bin/shablon"));
    ASSERT_TRUE(QFile::setPermissions(path("usr/bin"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QDir().mkpath(path("usr/bin/shablon"));
    writeBytes(path("usr/bin/shablon/printTA.frf"), "beside");
    EXPECT_EQ(apphome::FindShippedFile(QStringLiteral("shablon/printTA.frf"), shipped),
              path("usr/bin/shablon/printTA.frf"));
}
