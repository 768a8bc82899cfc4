// Checks and storage against a real database: stored values, filters, line lookup,
// duplicates, escaping, failures, the file load and the spool.
#include "enginefixture.h"
#include "shared/core/apperror.h"
#include "shared/core/dbsetup.h"
#include "shared/core/schema.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextStream>

#include <chrono>
#include <future>
#include <thread>

namespace collection {

// The tests built on this fixture hand call lines to the engine, one at a time through
// write_to_mysql or as a file through loadTextFile, and judge the outcome by the rows in ats_cdr,
// the text logs in the fixture's folder and the engine's counters. Logs, counters and rows add up
// within a test, so a test that repeats a scenario clears what it compares before the next round.
// A line that cannot reach the database goes to the spool and is replayed later, ahead of newer
// lines. The spool's file format is checked at the end without a database.
class Storage : public EngineSuite {};

TEST_F(Storage, StoredRowHoldsTheGivenValues)
{
    // Quotes and backslashes in the make text and the account code reach the row unchanged.
    useTemplate(Utf("Panasonic \"TDA\" \\ 200"), 5);
    // The expected row shows the conversions: the month-first date becomes 2026-01-31, the number
    // loses blanks, brackets and dashes but keeps its #, and the cost 0'50 becomes 0.5. The
    // duration 1'06 gives 66 seconds, and beside it the time rounded up to whole minutes, 120
    // seconds or 00:02:00.
    const QString line =
        CallLine("01/31/2026", "10:15", "101", "5", "8 (017) 123-45-67#", "1'06", "", "A\"C\\1'", "0'50");
    engine().write_to_mysql(line, engine().CurrentTemplate().ats_name);
    ASSERT_EQ(rows(), QStringList{Utf("Panasonic \"TDA\" \\ 200|2026-01-31T10:15:00.000|101|5|1|80171234567#||66|120|"
                                      "00:02:00|A\"C\\1'|0.5|5|0|7")});
    // The time of storing differs from run to run, so it is tested against a window of one hour on
    // the server's own clock.
    EXPECT_EQ(
        db().SelectInt(QStringLiteral("select count(*) from ats_cdr where curr_DateTime > now() - interval 1 hour")),
        1);
    // The log keeps the line as it arrived, not the converted values.
    EXPECT_EQ(fileLines(QStringLiteral("validStr.log")), QStringList{line});
    EXPECT_EQ(engine().ProcessedCount, 1);
    EXPECT_EQ(engine().AddedCount, 1);
    EXPECT_EQ(engine().countersText(), Utf("Обработано: 1/Добавлено: 1 "));

    // The same line again is a duplicate.
    engine().write_to_mysql(line, engine().CurrentTemplate().ats_name);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(fileLines(QStringLiteral("notInserted.log")), QStringList{Utf("Строка не добавлена(уже есть): ") + line});
    // A duplicate counts as processed but not as added, so the two counters part here: 2 and 1.
    EXPECT_EQ(engine().ProcessedCount, 2);
    EXPECT_EQ(engine().AddedCount, 1);
}

TEST_F(Storage, PartnerDuplicatesIgnoreTheDuration)
{
    useTemplate(QStringLiteral("Partner"));
    const QString a = CallLine("01/31/2026", "10:15", "101", "5", "1234567", "0:10");
    const QString b = CallLine("01/31/2026", "10:15", "101", "5", "1234567", "0:20");
    engine().write_to_mysql(a, QStringLiteral("Partner"));
    engine().write_to_mysql(b, QStringLiteral("Partner"));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(fileLines(QStringLiteral("notInserted.log")), QStringList{Utf("Строка не добавлена: ") + b});

    // Other makes tell them apart by the duration.
    useTemplate(QStringLiteral("Panasonic"));
    engine().write_to_mysql(CallLine("01/31/2026", "10:15", "101", "5", "1234567", "0:10"),
                            QStringLiteral("Panasonic"));
    engine().write_to_mysql(CallLine("01/31/2026", "10:15", "101", "5", "1234567", "0:20"),
                            QStringLiteral("Panasonic"));
    EXPECT_EQ(count(), 2);
}

// An incoming and an outgoing call of the same minute, extension, duration and number
// are two calls, line by line and in a file load; the extension is kept as printed.
TEST_F(Storage, DirectionAndPrintedExtensionTellCallsApart)
{
    useTemplate(QStringLiteral("Panasonic"));
    setParser([](ParserSettings &p) { p.allowIncoming = true; });
    const QString out = CallLine("01/31/2026", "10:15", "*123", "5", "5551234", "0:40");
    const QString in = CallLine("01/31/2026", "10:15", "*123", "5", "5551234", "0:40", "I");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "line by line" : "file load");
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        if (pass == 0) {
            engine().write_to_mysql(out, QStringLiteral("Panasonic"));
            engine().write_to_mysql(in, QStringLiteral("Panasonic"));
            engine().write_to_mysql(in, QStringLiteral("Panasonic")); // the same call again
        } else {
            const QString path = folder() + QStringLiteral("calls.txt");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                (out + QStringLiteral("\r\n") + in + QStringLiteral("\r\n") + in + QStringLiteral("\r\n")).toLatin1());
            file.close();
            const CollectorEngine::LoadResult r = engine().loadTextFile(path);
            EXPECT_EQ(r.duplicates, 1);
        }
        EXPECT_EQ(rows(QStringLiteral("IntNumb,IntNumbText,CallNumb,IncomingMark")),
                  (QStringList{QStringLiteral("123|*123|5551234|"), QStringLiteral("123|*123|5551234|I")}));
    }
}

TEST_F(Storage, LineLookupAndFilters)
{
    useTemplate(QStringLiteral("Samsung"));
    db().ExecSql(QStringLiteral("insert into ats_num_conversion (n_line,n_number,tarPlan) values "
                                "(\"5\",\" 2560596 \",3),(\"6\",\"\",256),(\"7\",\"111\",0)"));
    struct Case {
        const char *name;
        std::function<void(ParserSettings &)> settings;
        QString line;
        const char *expected; // LineNumb|tarPlan|CallNumb|IncomingMark|SpeakTimeSec, or "" for no row
        const char *memo;
    } cases[] = {
        {"conversion on", [](ParserSettings &p) { p.convertLine = true; },
         CallLine("31/01", "10:00", "101", "5", "1234", "10"), "2560596|3|1234||60", nullptr},
        {"conversion off keeps the plan", [](ParserSettings &) {}, CallLine("31/01", "10:01", "101", "5", "1234", "10"),
         "5|3|1234||60", nullptr},
        {"plan 256 gives 1, empty number keeps the line", [](ParserSettings &p) { p.convertLine = true; },
         CallLine("31/01", "10:02", "101", "6", "1234", "10"), "6|1|1234||60", nullptr},
        {"plan 0 gives 1", [](ParserSettings &) {}, CallLine("31/01", "10:03", "101", "7", "1234", "10"),
         "7|1|1234||60", nullptr},
        {"no row: plan 1", [](ParserSettings &p) { p.convertLine = true; },
         CallLine("31/01", "10:04", "101", "9", "1234", "10"), "9|1|1234||60", nullptr},
        {"zero duration skipped", [](ParserSettings &p) { p.dontWriteNul = true; },
         CallLine("31/01", "10:05", "101", "9", "1234", ""), "", nullptr},
        {"zero duration stored", [](ParserSettings &) {}, CallLine("31/01", "10:06", "101", "9", "1234", ""),
         "9|1|1234||0", nullptr},
        {"incoming refused with a memo line", [](ParserSettings &) {},
         CallLine("31/01", "10:07", "101", "9", "1234", "10", "I", "", "", "4951234567"), "",
         "Водящий звонок. Обработка отключена"},
        {"incoming allowed: caller number", [](ParserSettings &p) { p.allowIncoming = true; },
         CallLine("31/01", "10:08", "101", "9", "1234", "10", "I", "", "", "4951234567"), "9|1|4951234567|I|60",
         nullptr},
        // the number length test is for outgoing calls: a caller with a hidden number still called
        {"incoming without caller number is stored", [](ParserSettings &p) { p.allowIncoming = true; },
         CallLine("31/01", "10:09", "101", "9", "1234", "10", "I"), "9|1||I|60", nullptr},
        {"short number late", [](ParserSettings &) {}, CallLine("31/01", "10:10", "101", "9", "12", "10"), "", nullptr},
        {"length 0 stores every number", [](ParserSettings &p) { p.minLength = 0; },
         CallLine("31/01", "10:11", "101", "9", "", "10"), "9|1||", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        m_memo.clear();
        setParser([&](ParserSettings &p) {
            p = ParserSettings{};
            p.dateFormat = 0;
            c.settings(p);
        });
        engine().write_to_mysql(c.line, QStringLiteral("Samsung"));
        const QStringList got = rows(QStringLiteral("LineNumb,tarPlan,CallNumb,IncomingMark,SpeakTimeSec"));
        if (*c.expected) {
            ASSERT_EQ(got.size(), 1);
            EXPECT_TRUE(got[0].startsWith(Utf(c.expected))) << got[0].toStdString();
        } else {
            EXPECT_TRUE(got.isEmpty());
        }
        if (c.memo) {
            EXPECT_TRUE(m_memo.contains(Utf(c.memo)));
        }
    }
    // Panasonic refuses incoming calls without a word.
    useTemplate(QStringLiteral("Panasonic"));
    m_memo.clear();
    engine().write_to_mysql(CallLine("01/31/2026", "10:20", "101", "9", "1234", "10", "I"),
                            QStringLiteral("Panasonic"));
    EXPECT_FALSE(m_memo.contains(Utf("Водящий звонок. Обработка отключена")));
}

// The collector's own server account, as the installation makes it: it stores a call and
// edits its templates and line numbers, and may neither delete the calls of the
// administration program nor read the users' password hashes, nor change the schema.
TEST_F(Storage, CollectorAccountStoresCallsAndNothingElse)
{
    const QString user = QStringLiteral("c_") + tdb().name();
    ConnectionSettings collector = testConnection();
    collector.host = QStringLiteral("127.0.0.1");
    collector.socket.clear();
    collector.user = user;
    collector.password = QStringLiteral("Coll-3ctor");
    dbsetup::GrantCollectorAccount(db(), tdb().name(), user, collector.host, collector.password);
    auto cleanUp = qScopeGuard([&] {
        db().ExecSql(QStringLiteral("drop user if exists ") + SqlQuote(user) + QStringLiteral("@'127.0.0.1'"));
        db().ExecSql(QStringLiteral("delete from ats_phone"));
    });
    db().ExecSql(QStringLiteral("insert into ats_phone (IntNumb) values (101)"));
    useTemplate(QStringLiteral("Panasonic"));
    db().ExecSql(
        QStringLiteral("insert into ats_num_conversion (n_line,n_number,tarPlan) values (\"5\",\"2560596\",3)"));

    std::unique_ptr<Database> ownConn;
    auto collectorEngine = makeEngine(ownConn, &collector);
    ASSERT_TRUE(ownConn->isConnected());
    collectorEngine->loadCurrentTemplate();
    CollectorSettings settings = collectorEngine->settings();
    settings.parser.convertLine = true;
    collectorEngine->setSettings(settings);
    const QString line = CallLine("01/31/2026", "10:15", "101", "5", "1234567", "1'06");
    collectorEngine->write_to_mysql(line, QStringLiteral("Panasonic"));
    collectorEngine->write_to_mysql(line, QStringLiteral("Panasonic")); // the duplicate test reads the calls
    EXPECT_EQ(rows(QStringLiteral("LineNumb,tarPlan,CallNumb")), QStringList{QStringLiteral("2560596|3|1234567")});
    EXPECT_EQ(fileLines(QStringLiteral("notInserted.log")).size(), 1);

    Database &own = *ownConn;
    // The collector's upgrade at each connection passes over the tables it cannot see.
    EXPECT_TRUE(schema::UpgradeCollector(own));
    // Its windows' books.
    own.ExecSql(QStringLiteral("update ats_num_conversion set Descr=\"x\" where n_line=\"5\""));
    own.ExecSql(QStringLiteral("update ats_template set trimSec=1"));
    EXPECT_GE(own.SelectInt(QStringLiteral("select count(*) from ats_tarplan")), 0);
    // Nothing else.
    for (const char *refused :
         {"delete from ats_phone", "select pwd from ats_people", "select count(*) from ats_people",
          "delete from ats_cdr", "update ats_cdr set CallNumb=\"1\"", "drop table ats_cdr",
          "alter table ats_cdr add column x int", "insert into ats_people (name) values (\"intruder\")",
          "create table ats_new (id int)"}) {
        EXPECT_THROW(own.ExecSql(QString::fromLatin1(refused)), AppError) << refused;
    }
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone")), 1);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_people where name=\"intruder\"")), 0);
}

TEST_F(Storage, FailuresAreLoggedWithTheirLine)
{
    useTemplate(QStringLiteral("Panasonic"));
    const QString bad = CallLine("01/31/2026", "10:15", "AB", "5", "1234", "10");
    engine().write_to_mysql(bad, QStringLiteral("Panasonic"));
    QStringList log = fileLines(QStringLiteral("smdr.log"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().endsWith(Utf(", Строка не подходит для внесения в базу ->") + bad +
                                    Utf("<-'AB' is not a valid integer value")))
        << log.last().toStdString();
    EXPECT_TRUE(
        m_memo.contains(Utf("Ошибка в строке: \r\n") + bad + Utf("\r\nКод ошибки: 'AB' is not a valid integer value")));

    // A statement the server refuses: its entries, the failed line, nothing spooled.
    db().ExecSql(QStringLiteral("rename table ats_cdr to ats_cdr_away"));
    const QString good = CallLine("01/31/2026", "10:16", "101", "5", "1234", "10");
    engine().write_to_mysql(good, QStringLiteral("Panasonic"));
    db().ExecSql(QStringLiteral("rename table ats_cdr_away to ats_cdr"));
    log = fileLines(QStringLiteral("smdr.log"));
    ASSERT_GE(log.size(), 3);
    EXPECT_TRUE(log[log.size() - 3].contains(Utf(", Ошибка № 4, select count(*) from ats_cdr where ")));
    EXPECT_TRUE(log[log.size() - 2].contains(Utf(", Ошибка № 5, select count(*) from ats_cdr where ")));
    EXPECT_TRUE(
        log.last().contains(Utf(", Строка не подходит для внесения в базу ->") + good + Utf("<-Ошибка № 129 ")));
    EXPECT_TRUE(engine().spool().isEmpty());
    EXPECT_EQ(engine().FailedCount, 2);
    EXPECT_EQ(count(), 0);
}

TEST_F(Storage, MissingTemplateIsToldOncePerRun)
{
    int told = 0;
    QObject::connect(&engine(), &CollectorEngine::templateNotFound, &engine(), [&](const QString &text) {
        ++told;
        EXPECT_EQ(text, Utf("Не найден шаблон. Обратитесь к разработчику программы"));
    });
    const QString line = CallLine("01/31/2026", "10:15", "101", "5", "1234", "10");
    engine().write_to_mysql(line, QString());
    engine().write_to_mysql(line, QStringLiteral("Nortel"));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(engine().ProcessedCount, 2);
    EXPECT_EQ(count(), 0);
    // Each line is a failed line of smdr.log, not dropped without a word.
    EXPECT_EQ(fileLines(QStringLiteral("smdr.log"))
                  .filter(Utf(", Строка не подходит для внесения в базу ->") + line +
                          Utf("<-Не найден шаблон. Обратитесь к разработчику программы"))
                  .size(),
              2);
    EXPECT_EQ(engine().FailedCount, 2);
}

namespace {

// Lines of a mixed feed: stored calls, repeats (also inside one run of the load),
// skips, failures, a bad cost.
QStringList mixedLines(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i) {
        const QByteArray time = QTime(8, 0).addSecs(i * 7).toString(QStringLiteral("hh:mm:ss")).toLatin1();
        const QByteArray number = QByteArray::number(1000000 + i * 7);
        switch (i % 10) {
        case 3:
            lines << CallLine("01/31/2026", time, "AB", "1", number, "10");
            break; // fails: an extension without a digit
        case 5:
            lines << CallLine("01/31/2026", time, "101", "1", "12", "10");
            break; // short number
        case 7:
            lines << lines[i - 1];
            break; // repeat
        case 8:
            lines << CallLine("01/31/2026", time, "102", "1", number, "20", "", "", "x");
            break; // bad cost
        default: {
            static const char *const trunks[] = {"1", "9", "10"};
            lines << CallLine("01/31/2026", time, "101", trunks[i % 3], number, "1:05", "", "Q\"\\");
            break;
        }
        }
    }
    lines << lines[0] << lines[1];
    return lines;
}

} // namespace

// Another collector (or a collector on another node of a cluster) stores the same call
// in a transaction that commits a moment after this collector's duplicate test has
// found nothing: this collector's insert then waits for the row and is refused by the
// unique key.
class RowCommittedMeanwhile {
public:
    // Starts the other collector on its own thread and returns at once; inserted() is what waits
    // for the row. The thread takes copies of the settings and the statement, since it outlives
    // this call.
    RowCommittedMeanwhile(const ConnectionSettings &where, const QString &insert)
    {
        std::promise<bool> ready;
        // The future has to be taken before the promise moves into the thread, as the moved-from
        // promise has no state left.
        m_ready = ready.get_future();
        m_thread = std::thread([where, insert, ready = std::move(ready)]() mutable {
            // A transaction belongs to its connection, so the rival needs one of its own.
            Database other;
            if (!other.connect(where)) {
                // A failure is reported as well; otherwise inserted() would wait on a promise that
                // nobody fulfils properly.
                ready.set_value(false);
                return;
            }
            try {
                other.ExecSql(QStringLiteral("start transaction"));
                other.ExecSql(insert);
                // Reported after the insert but before the commit. At this moment the other
                // connection cannot see the row yet, though the unique key already holds its
                // place.
                ready.set_value(true);
                // The pause has to outlast the collector's duplicate test. If the commit came
                // sooner, that test would simply find the row and the refused insert would not be
                // exercised.
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                other.ExecSql(QStringLiteral("commit"));
            } catch (const AppError &) {
                ready.set_value(false);
            }
        });
    }
    // Joining is required, since destroying a std::thread that is still joinable ends the program.
    // It also means that the commit is over before the next case deletes the rows.
    ~RowCommittedMeanwhile() { m_thread.join(); }
    // Blocks until the row is in place or the attempt has failed. Call it once: get() empties the
    // future.
    bool inserted() { return m_ready.get(); }

private:
    std::future<bool> m_ready;
    std::thread m_thread;
};

TEST_F(Storage, RowStoredMeanwhileByAnotherCollectorIsADuplicate)
{
    useTemplate(QStringLiteral("Panasonic"));
    const QString raced = CallLine("01/31/2026", "10:15", "101", "5", "1234567", "1'06");
    // A different call that must be stored normally, which shows that the refusal of its neighbour
    // does not take it along.
    const QString other = CallLine("01/31/2026", "10:16", "102", "5", "7654321", "0'30");
    // The row the other collector writes: the one this line gives.
    engine().write_to_mysql(raced, QStringLiteral("Panasonic"));
    ASSERT_EQ(count(), 1);
    // The values are read back from a row that the engine itself stored, already quoted by the
    // server, so the rival's insert matches what the engine will try to write, down to the 66
    // seconds.
    const QString values = rows(QStringLiteral("concat_ws(',', quote(ats_DateTime), IntNumb, secFromATS, "
                                               "quote(CallNumb))"))
                               .value(0);
    const QString insert =
        QStringLiteral("insert into ats_cdr (ats_DateTime, IntNumb, secFromATS, CallNumb) values (") + values + ")";

    struct Case {
        const char *name;
        bool fromFile; // the file load stores its lines in runs of one statement
    };
    for (const Case c : {Case{"one line", false}, Case{"file load", true}}) {
        SCOPED_TRACE(c.name);
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        // The preparatory write above has already filled the log and the counters, and the first
        // case adds to them, so both are cleared for each case.
        for (const char *log : {"validStr.log", "notInserted.log", "smdr.log"})
            QFile::remove(folder() + QLatin1String(log));
        engine().resetCounters();
        const QString path = folder() + QStringLiteral("saved.txt");
        {
            // The block closes the file, and so flushes it, before the load opens it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(cp1251::encode(other + QStringLiteral("\r\n") + raced + QStringLiteral("\r\n")));
        }

        // Created inside the loop, so that its destructor ends one race before the next begins.
        RowCommittedMeanwhile meanwhile(testConnection(), insert);
        ASSERT_TRUE(meanwhile.inserted());
        if (c.fromFile) {
            const CollectorEngine::LoadResult r = engine().loadTextFile(path);
            EXPECT_EQ(r.added, 1);
            EXPECT_EQ(r.duplicates, 1);
            EXPECT_EQ(r.failed, 0);
        } else {
            engine().write_to_mysql(other, QStringLiteral("Panasonic"));
            engine().write_to_mysql(raced, QStringLiteral("Panasonic"));
            EXPECT_EQ(engine().AddedCount, 1);
            EXPECT_EQ(engine().FailedCount, 0);
        }
        // One row is the engine's own, the other comes from the rival's transaction, which has
        // committed by the time the insert is refused.
        EXPECT_EQ(count(), 2);
        EXPECT_EQ(fileLines(QStringLiteral("validStr.log")), QStringList{other});
        EXPECT_EQ(fileLines(QStringLiteral("notInserted.log")),
                  QStringList{Utf("Строка не добавлена(уже есть): ") + raced});
        // The refusal by the key is an expected outcome and must leave no error entry behind.
        EXPECT_EQ(fileLines(QStringLiteral("smdr.log")).filter(Utf("Ошибка")), QStringList());
    }
}

TEST_F(Storage, CollectorOfItsOwnPbxTakesItsTemplateByMakeText)
{
    // Two PBXs on one database: the template marked current is the other collector's.
    useTemplate(QStringLiteral("Panasonic"));
    // The make is stored with blanks around it and is not marked current, so it can be found
    // through the setting alone, and then without regard to blanks and letter case.
    db().ExecSql(QStringLiteral("insert into ats_template (id, ats_name, current) values (8, \" Samsung 7200 \", 0)"));
    struct Case {
        const char *setting;
        const char *loaded; // empty: no template
    };
    // No setting falls back to the current template. A setting that matches nothing, like Alcatel,
    // loads none at all rather than taking the other collector's.
    for (const Case c : {Case{"", "Panasonic"}, Case{"samsung 7200", " Samsung 7200 "}, Case{"Alcatel", ""}}) {
        CollectorSettings s = engine().settings();
        s.templateName = QString::fromUtf8(c.setting);
        engine().setSettings(s);
        // Clears the template of the previous case, which would otherwise hide a load that found
        // nothing.
        engine().setCurrentTemplate(PbxTemplate{});
        engine().loadCurrentTemplate();
        EXPECT_EQ(engine().CurrentTemplate().ats_name, QString::fromUtf8(c.loaded)) << c.setting;
    }
}

TEST_F(Storage, FileLoadMatchesLineByLine)
{
    useTemplate(QStringLiteral("Panasonic"));
    setParser([](ParserSettings &p) { p.convertLine = true; });
    // The server compares n_line with the line number as numbers: "9.5" is not line 9,
    // "1e1" is line 10 and not line 1.
    db().ExecSql(QStringLiteral("insert into ats_num_conversion (n_line,n_number,tarPlan) values "
                                "(\"9.5\",\"9500\",4),(\"1e1\",\"1010\",5)"));
    const QStringList lines = mixedLines(1200);

    // Storing the lines singly gives the reference: its rows and logs are what the file load has
    // to reproduce.
    for (const QString &line : lines)
        engine().write_to_mysql(line, QStringLiteral("Panasonic"));
    const QStringList expectedRows = rows();
    ASSERT_EQ(rows(QStringLiteral("distinct LineNumb,tarPlan")),
              (QStringList{QStringLiteral("1|1"), QStringLiteral("9|1"), QStringLiteral("1010|5")}));
    const QStringList expectedValid = fileLines(QStringLiteral("validStr.log"));
    const QStringList expectedDuplicates = fileLines(QStringLiteral("notInserted.log"));
    const int added = engine().AddedCount;
    // These limits guard against a comparison of two nearly empty results. The repeats alone come
    // to 120 + 2.
    ASSERT_GT(added, 500);
    ASSERT_GT(expectedDuplicates.size(), 100);

    // Rows, logs and counters go back to the start. Otherwise the whole file would be refused as
    // duplicates.
    db().ExecSql(QStringLiteral("delete from ats_cdr"));
    QFile::remove(folder() + QStringLiteral("validStr.log"));
    QFile::remove(folder() + QStringLiteral("notInserted.log"));
    engine().resetCounters();

    // The file: the lines, a blank one and one of 201 characters, which are passed over.
    const QString path = folder() + QStringLiteral("saved.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QStringList withExtras = lines;
        withExtras.insert(3, QString());
        withExtras.insert(5, lines[0].leftJustified(201, QLatin1Char('9')));
        file.write(cp1251::encode(withExtras.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    const CollectorEngine::LoadResult r = engine().loadTextFile(path);
    EXPECT_TRUE(r.opened);
    EXPECT_FALSE(r.stopped);
    // The processed lines are the 1202 generated ones; the two extras are left out of the count.
    EXPECT_EQ(r.processed, lines.size());
    EXPECT_EQ(r.added, added);
    EXPECT_EQ(r.duplicates, expectedDuplicates.size());
    // One line in ten has the extension 1A, and 1200 / 10 = 120. The lines with a bad cost are
    // therefore not failures.
    EXPECT_EQ(r.failed, 120);
    // Joined into one text, so that a mismatch prints readable rows.
    EXPECT_EQ(rows().join(QLatin1Char('\n')).toStdString(), expectedRows.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(fileLines(QStringLiteral("validStr.log")), expectedValid);
    EXPECT_EQ(fileLines(QStringLiteral("notInserted.log")), expectedDuplicates);

    // An empty file is told apart.
    const QString empty = folder() + QStringLiteral("empty.txt");
    // The temporary QFile creates the file with no content and closes it at the end of the
    // statement.
    QFile(empty).open(QIODevice::WriteOnly);
    EXPECT_TRUE(engine().loadTextFile(empty).empty);
}

TEST_F(Storage, FileLoadTakesEveryLineEnd)
{
    useTemplate(QStringLiteral("Panasonic"));
    QStringList notices;
    QObject::connect(&engine(), &CollectorEngine::notice, &engine(),
                     [&](const QString &, const QString &text) { notices << text; });
    QStringList lines;
    // The calls differ by their minute alone, which is enough to keep them from being duplicates
    // of one another.
    for (int i = 0; i < 7; ++i)
        lines << CallLine("01/31/2026", QStringLiteral("09:0%1").arg(i).toLatin1(), "101", "1", "5550000", "10");
    const QString tooLong = lines[0].leftJustified(201, QLatin1Char('9'));
    // In each text the line that is too long stands after the third call, so calls on both sides
    // of it must survive. The mixed text also holds a blank line, made by the lone CR after CR LF,
    // which does not count as skipped.
    struct Case {
        const char *name;
        QString text;
    } cases[] = {
        {"CR", lines.mid(0, 3).join(QLatin1Char('\r')) + QStringLiteral("\r") + tooLong + QStringLiteral("\r") +
                   lines.mid(3).join(QLatin1Char('\r'))},
        {"LF without a last line end", lines.mid(0, 3).join(QLatin1Char('\n')) + QStringLiteral("\n") + tooLong +
                                           QStringLiteral("\n") + lines.mid(3).join(QLatin1Char('\n'))},
        {"mixed", lines.mid(0, 3).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r") + tooLong +
                      QStringLiteral("\n") + lines.mid(3).join(QLatin1Char('\r')) + QStringLiteral("\r\n")},
    };
    const QString path = folder() + QStringLiteral("saved.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        // The log would otherwise gather one entry per case, while exactly one is expected below.
        QFile::remove(folder() + QStringLiteral("smdr.log"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(cp1251::encode(c.text));
        }
        const CollectorEngine::LoadResult r = engine().loadTextFile(path);
        EXPECT_EQ(r.processed, 7);
        EXPECT_EQ(r.added, 7);
        EXPECT_EQ(r.skipped, 1);
        EXPECT_EQ(count(), 7);
        // The line that is too long is told with its place in the file, and counted.
        const QStringList log = fileLines(QStringLiteral("smdr.log"));
        ASSERT_EQ(log.filter(Utf("файла длиннее 200 символов (201), не загружена: ->")).size(), 1);
        // The log shows the first 200 characters and then dots, so the 201st is cut off.
        EXPECT_TRUE(log.filter(Utf("файла длиннее"))
                        .first()
                        .contains(QStringLiteral("->") + tooLong.left(200) + QStringLiteral("...<-")));
        ASSERT_FALSE(notices.isEmpty());
        EXPECT_TRUE(notices.last().endsWith(Utf("Обработано строк: 7, добавлено: 7, пропущено строк длиннее 200 "
                                                "символов: 1")))
            << notices.last().toStdString();
    }
}

TEST_F(Storage, SpoolKeepsLinesWhileTheDatabaseIsAway)
{
    useTemplate(QStringLiteral("Panasonic"));
    const QString make = QStringLiteral("Panasonic");
    QStringList lines;
    for (int i = 0; i < 5; ++i)
        lines << CallLine("01/31/2026", QStringLiteral("11:0%1").arg(i).toLatin1(), "101", "1", "5550000", "10");

    // A second engine whose database lies where nothing listens.
    ConnectionSettings nowhere = testConnection();
    nowhere.host = QStringLiteral("127.0.0.1");
    nowhere.port = 1;
    // The socket is cleared so that the connection has to go by the host and port given here.
    nowhere.socket.clear();
    std::unique_ptr<Database> deadConn;
    auto dead = makeEngine(deadConn, &nowhere);
    // The template is handed over, as this engine cannot read it from its database.
    dead->setCurrentTemplate(engine().CurrentTemplate());
    dead->write_to_mysql(lines[0], make);
    dead->write_to_mysql(lines[1], make);
    EXPECT_EQ(dead->spool().lines(), (QStringList{lines[0], lines[1]}));
    for (const Spool::Entry &e : dead->spool().entries())
        EXPECT_LE(qAbs(e.received.secsTo(QDateTime::currentDateTime())), 60);
    // A spooled line is not counted yet; counting waits until it is really handled.
    EXPECT_EQ(dead->ProcessedCount, 0);
    const QStringList log = fileLines(QStringLiteral("smdr.log"));
    EXPECT_EQ(log.filter(Utf(", Нет подключения: ")).size(), 4); // two checks per line
    // The first engine goes away while its spool stays on disk, where the next one finds it.
    dead.reset();

    // The next run (the database answers again) replays the spool first, then the new line.
    std::unique_ptr<Database> conn2;
    auto next = makeEngine(conn2);
    next->setCurrentTemplate(engine().CurrentTemplate());
    next->write_to_mysql(lines[2], make);
    EXPECT_TRUE(next->spool().isEmpty());
    EXPECT_EQ(rows(QStringLiteral("ats_DateTime")),
              (QStringList{QStringLiteral("2026-01-31T11:00:00.000"), QStringLiteral("2026-01-31T11:01:00.000"),
                           QStringLiteral("2026-01-31T11:02:00.000")}));

    // The connection dies under a running engine: lines wait, then go in once, in order.
    next->database().disconnect();
    CollectorSettings s = next->settings();
    // Cutting the connection is not enough, since the engine could reconnect. Pointing the
    // settings at the dead address keeps it offline.
    s.connection = nowhere;
    next->setSettings(s);
    next->write_to_mysql(lines[3], make);
    // This call is already stored, but offline the engine cannot know that. The duplicate shows
    // during the replay and is logged then.
    next->write_to_mysql(lines[2], make); // a repeat also waits its turn
    EXPECT_EQ(next->spool().lines().size(), 2);
    s.connection = testConnection();
    next->setSettings(s);
    // Here the replay comes from supervise() without a new line to set it off.
    next->supervise();
    EXPECT_TRUE(next->spool().isEmpty());
    next->write_to_mysql(lines[4], make);
    // Five different calls give five rows, although six lines went in after the outage and before
    // it: the repeated one added nothing.
    EXPECT_EQ(count(), 5);
    EXPECT_EQ(rows(QStringLiteral("ats_DateTime")).last(), QStringLiteral("2026-01-31T11:04:00.000"));
    EXPECT_EQ(rows(QStringLiteral("ats_DateTime"))[3], QStringLiteral("2026-01-31T11:03:00.000"));
    EXPECT_EQ(fileLines(QStringLiteral("notInserted.log")),
              QStringList{Utf("Строка не добавлена(уже есть): ") + lines[2]});
}

TEST_F(Storage, SpooledLinesKeepTheDayTheyCameIn)
{
    // A make that prints no year: a call of 31 December spooled that evening and replayed
    // in the new year still belongs to the old one; a line read as of today is never put
    // after today.
    useTemplate(QStringLiteral("Samsung"));
    setParser([](ParserSettings &p) { p.dateFormat = 0; });
    const int year = QDate::currentDate().year();
    const QString eve = CallLine("31/12", "23:50", "101", "1", "5550000", "10");
    const QString old = CallLine("30/12", "23:50", "101", "1", "5550001", "10");
    {
        // A line spooled by an earlier version, without its time: read as of today.
        QFile file(engine().spool().path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old.toUtf8() + '\n');
    }
    ASSERT_TRUE(engine().spool().append(eve, QDateTime(QDate(year - 1, 12, 31), QTime(23, 55))));
    EXPECT_EQ(engine().replaySpool(), 2);
    const int oldYear = QDate(year, 12, 30) <= QDate::currentDate() ? year : year - 1;
    EXPECT_EQ(rows(QStringLiteral("ats_DateTime")).join(QLatin1Char(' ')).toStdString(),
              QStringLiteral("%1-12-30T23:50:00.000 %2-12-31T23:50:00.000").arg(oldYear).arg(year - 1).toStdString());
}

TEST(SpoolFile, LinesKeepTheirTimeOfReceipt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("smdr.spool"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // On disk the text has two backslashes, and reading gives one, so the spool stores a
        // backslash doubled.
        file.write("old \\\\ line\n"); // written by an earlier version: no time
    }
    Spool spool(path);
    const QDateTime eve(QDate(2025, 12, 31), QTime(23, 59, 58, 120));
    // A line end inside the text must not split the entry in two, and the milliseconds of the time
    // must survive.
    ASSERT_TRUE(spool.append(QStringLiteral("a\\b\r\nc"), eve));
    // Text that itself begins with \@ has to come back as text, both without a time here and with
    // one in the next entry.
    ASSERT_TRUE(spool.append(QStringLiteral("\\@not a time"), QDateTime()));
    ASSERT_TRUE(spool.append(QStringLiteral("\\@d e"), eve.addSecs(5)));
    struct Expected {
        QString line;
        QDateTime received;
    };
    const QList<Expected> expected = {{QStringLiteral("old \\ line"), {}},
                                      {QStringLiteral("a\\b\r\nc"), eve},
                                      {QStringLiteral("\\@not a time"), {}},
                                      {QStringLiteral("\\@d e"), eve.addSecs(5)}};
    // The first pass reads all four entries. The second drops the oldest and expects the other
    // three unchanged, hence the shift of the index by dropped.
    for (int dropped : {0, 1}) {
        SCOPED_TRACE(dropped);
        if (dropped) {
            ASSERT_TRUE(spool.dropFirst(dropped));
        }
        const QList<Spool::Entry> entries = spool.entries();
        ASSERT_EQ(entries.size(), expected.size() - dropped);
        for (int i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].line, expected[i + dropped].line);
            EXPECT_EQ(entries[i].received, expected[i + dropped].received);
        }
    }
}

} // namespace collection
