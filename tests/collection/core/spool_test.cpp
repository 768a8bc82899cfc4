// The spool: lines refused for a passing cause wait there in order, and a long spool goes
// back a chunk at a time, through a stop and a restart, every line once.
#include "collection/core/callstore.h"
#include "enginefixture.h"
#include "shared/core/database.h"

#include <QDir>

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

namespace collection {

namespace {

const QString kMake = QStringLiteral("Panasonic");

// A distinct call per index (the called number tells them apart), at the given minute.
// Each test takes calls of its own minute: a row deleted earlier stays in the unique key
// for a while, and the server locks such rows and the gaps beside them when the same key is
// stored again, which would hold up more inserts than the one a test locks.
QString NumberedCall(int i, const char *time)
{
    const QByteArray number = QByteArray::number(5550000 + i);
    return CallLine("01/31/2026", time, "101", "1", number.constData(), "10");
}

QStringList NumberedCalls(int count, const char *time)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << NumberedCall(i, time);
    return lines;
}

QStringList NumbersOf(const QStringList &lines)
{
    QStringList numbers;
    for (const QString &line : lines)
        numbers << line.mid(col::number - 1, 20).trimmed();
    return numbers;
}

} // namespace

class SpoolReplay : public EngineSuite {
protected:
    void SetUp() override
    {
        EngineSuite::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        useTemplate(kMake);
        // The collector gives up a lock at once; its own retries still run.
        m_conn->ExecSql(QStringLiteral("set session innodb_lock_wait_timeout=0"));
    }

    void TearDown() override
    {
        release();
        EngineSuite::TearDown();
    }

    // A second connection stores the call of line in a transaction it keeps open: the
    // collector's insert of the same call waits for that row's lock and times out.
    void lock(const QString &line)
    {
        ParsedLine parsed = engine().parser().parse(line, MakeVariant::Panasonic, QDate::currentDate());
        ASSERT_EQ(parsed.outcome, ParsedLine::Outcome::Parsed);
        m_blocker = std::make_unique<Database>();
        QString error;
        ASSERT_TRUE(m_blocker->connect(testConnection(), &error)) << error.toStdString();
        m_blocker->ExecSql(QStringLiteral("start transaction"));
        m_blocker->ExecSql(QStringLiteral("insert into ats_cdr (ats_DateTime,IntNumb,secFromATS,CallNumb) values (") +
                           SqlQuote(CallStore::dateTimeText(parsed.record)) + QLatin1Char(',') +
                           QString::number(parsed.record.IntNumb) + QLatin1Char(',') +
                           QString::number(parsed.secFromATS) + QLatin1Char(',') + SqlQuote(parsed.record.CallNumb) +
                           QLatin1Char(')'));
    }

    // The lock goes: the second connection takes its row back.
    void release()
    {
        if (m_blocker && m_blocker->isConnected())
            m_blocker->ExecSql(QStringLiteral("rollback"));
        m_blocker.reset();
    }

    void spool(const QStringList &lines)
    {
        const QDateTime received = QDateTime::currentDateTime();
        for (const QString &line : lines)
            ASSERT_TRUE(engine().spool().append(line, received));
    }

    QStringList storedNumbers() { return rows(QStringLiteral("CallNumb")); }

    std::unique_ptr<Database> m_blocker;
};

TEST_F(SpoolReplay, LineRefusedForAPassingCauseWaitsAndIsStoredOnce)
{
    const QString first = NumberedCall(1, "10:21"), second = NumberedCall(2, "10:21");
    lock(first);
    engine().write_to_mysql(first, kMake);
    EXPECT_EQ(engine().spool().lines(), QStringList{first});
    ASSERT_EQ(engine().spool().entries().size(), 1);
    EXPECT_LE(qAbs(engine().spool().entries().first().received.secsTo(QDateTime::currentDateTime())), 60);
    const QStringList log = fileLines(QStringLiteral("smdr.log"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(Utf(", Временная ошибка сервера базы данных, строка записана в очередь "
                                        "\"smdr.spool\": ->") +
                                    first + Utf("<-Ошибка № 129 Lock wait timeout")))
        << log.last().toStdString();
    EXPECT_TRUE(log.filter(Utf("Строка не подходит")).isEmpty());
    EXPECT_EQ(engine().FailedCount, 0);
    EXPECT_EQ(engine().ProcessedCount, 0);

    // While the lock stays, the next line goes behind it; a replay stores nothing and drops nothing.
    engine().write_to_mysql(second, kMake);
    EXPECT_EQ(engine().spool().lines(), (QStringList{first, second}));
    EXPECT_EQ(engine().replaySpool(), 0);
    EXPECT_EQ(engine().spool().lines(), (QStringList{first, second}));
    EXPECT_TRUE(fileLines(QStringLiteral("smdr.log")).last().contains(Utf("строка остаётся в очереди")));
    EXPECT_EQ(count(), 0);

    // The lock goes: the next check stores both, in their order, once.
    release();
    engine().supervise();
    EXPECT_TRUE(engine().spool().isEmpty());
    EXPECT_EQ(storedNumbers(), NumbersOf({first, second}));
    EXPECT_TRUE(fileLines(QStringLiteral("notInserted.log")).isEmpty());
    EXPECT_EQ(engine().FailedCount, 0);
    EXPECT_EQ(engine().AddedCount, 2);
}

TEST_F(SpoolReplay, LinesWaitWhileNoTemplateIsChosen)
{
    // The database came back without a template for this PBX: the spool is kept, not read
    // as lines nobody can parse.
    const QStringList lines = NumberedCalls(3, "10:26");
    spool(lines);
    engine().setCurrentTemplate(PbxTemplate());
    EXPECT_EQ(engine().replaySpool(), 0);
    EXPECT_EQ(engine().spool().lines(), lines);
    EXPECT_EQ(engine().ProcessedCount, 0);
    EXPECT_EQ(count(), 0);

    useTemplate(kMake);
    EXPECT_EQ(engine().replaySpool(), lines.size());
    EXPECT_TRUE(engine().spool().isEmpty());
    EXPECT_EQ(storedNumbers(), NumbersOf(lines));
}

TEST_F(SpoolReplay, FileLoadKeepsALockedLineAndTheRestInTheSpool)
{
    const QStringList lines = NumberedCalls(4, "10:22");
    const QString path = folder() + QStringLiteral("calls.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join(QStringLiteral("\r\n")).toLatin1());
    }
    lock(lines[1]);
    const CollectorEngine::LoadResult r = engine().loadTextFile(path);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.spooled, 3);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(engine().spool().lines(), lines.mid(1));
    EXPECT_EQ(storedNumbers(), NumbersOf(lines.mid(0, 1)));

    release();
    engine().supervise();
    EXPECT_TRUE(engine().spool().isEmpty());
    EXPECT_EQ(storedNumbers(), NumbersOf(lines));
}

TEST_F(SpoolReplay, StopInTheMiddleLeavesTheRestForTheNextReplay)
{
    // Lines go back a thousand at a time: a stop in the first chunk keeps a read position
    // beside the spool; a stop past its half writes the spool again without the stored lines.
    const struct {
        int stop;
        const char *time;
    } cases[] = {{300, "10:23"}, {1500, "10:24"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stop);
        const int stop = c.stop;
        const QStringList lines = NumberedCalls(2100, c.time);
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        QFile::remove(folder() + QStringLiteral("notInserted.log"));
        spool(lines);
        lock(lines[stop]);
        EXPECT_EQ(engine().replaySpool(), stop);
        EXPECT_EQ(count(), stop);
        EXPECT_EQ(engine().spool().waitingCount(), lines.size() - stop);
        EXPECT_EQ(engine().spool().next(2).value(0).line, lines[stop]);
        EXPECT_EQ(QFile::exists(engine().spool().positionPath()), stop < lines.size() / 2);
        if (stop >= lines.size() / 2) {
            // Compacted: only the waiting lines are left in the file.
            QFile file(engine().spool().path());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll().count('\n'), lines.size() - stop);
        }

        release();
        EXPECT_EQ(engine().replaySpool(), lines.size() - stop);
        EXPECT_TRUE(engine().spool().isEmpty());
        EXPECT_FALSE(QFile::exists(engine().spool().path()));
        EXPECT_FALSE(QFile::exists(engine().spool().positionPath()));
        EXPECT_EQ(storedNumbers(), NumbersOf(lines));
        EXPECT_TRUE(fileLines(QStringLiteral("notInserted.log")).isEmpty());
    }
}

TEST_F(SpoolReplay, RestartInTheMiddleOfALongSpoolGoesOnFromItsPosition)
{
    const QStringList lines = NumberedCalls(2100, "10:25");
    spool(lines);
    // The collector dies after 1,300 lines: the files as they are on disk at that moment.
    const QString spoolPath = engine().spool().path(), positionPath = engine().spool().positionPath();
    const QString savedSpool = folder() + QStringLiteral("crash.spool"),
                  savedPosition = folder() + QStringLiteral("crash.pos");
    QObject::connect(&engine(), &CollectorEngine::countersChanged, &engine(), [&] {
        if (engine().AddedCount == 1300) {
            QFile::copy(spoolPath, savedSpool);
            QFile::copy(positionPath, savedPosition);
        }
    });
    EXPECT_EQ(engine().replaySpool(), lines.size());
    ASSERT_TRUE(QFile::exists(savedSpool));
    ASSERT_TRUE(QFile::exists(savedPosition));

    // The next run finds the spool as the crash left it, 1,300 lines stored.
    m_engine.reset();
    db().ExecSql(QStringLiteral("delete from ats_cdr where CallNumb>=") + SqlQuote(NumbersOf({lines[1300]}).first()));
    ASSERT_TRUE(QFile::rename(savedSpool, spoolPath));
    ASSERT_TRUE(QFile::rename(savedPosition, positionPath));
    m_engine = makeEngine(m_conn);
    engine().loadCurrentTemplate();
    // The first chunk was dropped before the crash; the lines stored since come again as duplicates.
    EXPECT_EQ(engine().spool().waitingCount(), lines.size() - 1000);
    EXPECT_EQ(engine().replaySpool(), lines.size() - 1000);
    EXPECT_TRUE(engine().spool().isEmpty());
    EXPECT_EQ(storedNumbers(), NumbersOf(lines));
    EXPECT_EQ(engine().DuplicateCount, 300);
    EXPECT_EQ(fileLines(QStringLiteral("notInserted.log")).size(), 300);
}

TEST(SpoolFile, ReadPositionMovesOnAndFitsOnlyItsOwnFile)
{
    QTemporaryDir dir;
    Spool spool(dir.filePath(QStringLiteral("smdr.spool")));
    const QDateTime t(QDate(2026, 1, 31), QTime(10, 0));
    const QStringList lines = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                               QStringLiteral("e")};
    for (const QString &line : lines)
        ASSERT_TRUE(spool.append(line, t));

    // Chunks from the position on; the position survives a new Spool object (a restart).
    EXPECT_EQ(spool.next(2).size(), 2);
    ASSERT_TRUE(spool.dropFirst(2));
    EXPECT_TRUE(QFile::exists(spool.positionPath()));
    EXPECT_EQ(Spool(spool.path()).lines(), lines.mid(2));
    EXPECT_EQ(spool.waitingCount(), 3);
    EXPECT_EQ(spool.next(1).value(0).line, QStringLiteral("c"));
    EXPECT_EQ(spool.next(1).value(0).received, t);

    // Handled lines under half of the file stay until they are more.
    ASSERT_TRUE(spool.compact());
    EXPECT_TRUE(QFile::exists(spool.positionPath()));
    ASSERT_TRUE(spool.dropFirst(1));
    ASSERT_TRUE(spool.append(QStringLiteral("f"), t)); // a line that comes meanwhile goes behind
    ASSERT_TRUE(spool.compact());
    EXPECT_FALSE(QFile::exists(spool.positionPath()));
    EXPECT_EQ(spool.lines(), (QStringList{QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")}));
    {
        QFile file(spool.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().count('\n'), 3);
    }

    // A position left from another spool file (removed meanwhile, as an older version does)
    // is not taken for the new one: nothing waiting is skipped.
    ASSERT_TRUE(spool.dropFirst(2));
    ASSERT_TRUE(QFile::exists(spool.positionPath()));
    ASSERT_TRUE(QFile::remove(spool.path()));
    for (const QString &line : lines)
        ASSERT_TRUE(spool.append(line, t.addSecs(60)));
    EXPECT_EQ(spool.lines(), lines);
    EXPECT_FALSE(spool.isEmpty());

    // Everything handled: the file and its position go.
    ASSERT_TRUE(spool.dropFirst(std::numeric_limits<int>::max()));
    EXPECT_TRUE(spool.isEmpty());
    EXPECT_FALSE(QFile::exists(spool.path()));
    EXPECT_FALSE(QFile::exists(spool.positionPath()));
    EXPECT_TRUE(spool.next(10).isEmpty());

    // A long line is passed over like any other.
    const QString longLine(3000, QLatin1Char('z'));
    ASSERT_TRUE(spool.append(longLine, t));
    ASSERT_TRUE(spool.append(QStringLiteral("after"), t));
    ASSERT_TRUE(spool.dropFirst(1));
    EXPECT_EQ(spool.lines(), QStringList{QStringLiteral("after")});
    ASSERT_TRUE(spool.dropFirst(1));

    // A spool of blank lines only waits for nothing.
    {
        QFile file(spool.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\n\n");
    }
    EXPECT_EQ(spool.waitingCount(), 0);
    ASSERT_TRUE(spool.dropFirst(0));
    EXPECT_TRUE(spool.isEmpty());
}

// An entry that reached the disk only in part (the disk filled up during the write) is
// taken back: the spool holds whole entries only, and the next one starts a line of its own.
TEST(SpoolFile, EntryCutShortByAFullDiskIsTakenBack)
{
    QTemporaryDir dir;
    Spool spool(dir.filePath(QStringLiteral("smdr.spool")));
    const QDateTime t(QDate(2026, 1, 31), QTime(10, 0));
    ASSERT_TRUE(spool.append(QStringLiteral("first"), t));
    spool.setWriter([](QFile &file, const QByteArray &bytes) {
        file.write(bytes.left(bytes.size() / 2));
        file.flush();
        return false;
    });
    QString error;
    EXPECT_FALSE(spool.append(QStringLiteral("second, cut short"), t, &error));
    EXPECT_FALSE(error.isEmpty());
    spool.setWriter({});
    ASSERT_TRUE(spool.append(QStringLiteral("third"), t));
    EXPECT_EQ(spool.lines(), (QStringList{QStringLiteral("first"), QStringLiteral("third")}));
}

// The collector's new logs, its spool and the spool's read position are readable by the
// owner and the group only (they hold dialled numbers), whatever the umask.
TEST(SpoolFile, SpoolAndLogsAreCreatedOwnerAndGroupOnly)
{
    QTemporaryDir dir;
    const CollectorLogs logs(dir.path());
    Spool spool(dir.filePath(QStringLiteral("smdr.spool")));
    const QDateTime t(QDate(2026, 1, 31), QTime(10, 0));
    const mode_t before = ::umask(0);
    logs.smdr.dated(QStringLiteral(", Старт программы"));
    logs.real.line(QStringLiteral("a line"));
    const bool written =
        spool.append(QStringLiteral("a"), t) && spool.append(QStringLiteral("b"), t) && spool.dropFirst(1);
    ::umask(before);
    ASSERT_TRUE(written);
    for (const QString &path : {logs.smdr.path(), logs.real.path(), spool.path(), spool.positionPath()}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0640u) << path.toStdString();
    }
}

} // namespace collection
