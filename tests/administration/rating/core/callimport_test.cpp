// Import of new calls, on both paths: copy, owner, code, line conversion, binding, failures.
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/importlease.h"
#include "support/ratingdata.h"
#include "support/ratinggen.h"
#include "support/testdb.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>

namespace rating {

namespace {

QString cell(Database &db, const QString &column, qint64 idCdr)
{
    return db.SelectText(QStringLiteral("select ") + column + QStringLiteral(" from ats_phone where id_ats_cdr=") +
                         QString::number(idCdr));
}

} // namespace

class CallImport : public DatabaseSuite, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        for (const char *table : {"ats_phone", "ats_cdr", "phonemask", "ats_people", "ats_num_conversion",
                                  "ats_division", "ats_departm", "ats_doljnost"})
            db().ExecSql(QStringLiteral("delete from ") + QString::fromLatin1(table));
        tdb().clearLog();
    }
    ImportResult import(bool alowConvLines = false, QStringList *statuses = nullptr)
    {
        ImportOptions options;
        options.fast = GetParam();
        options.alowConvLines = alowConvLines;
        JobHooks hooks;
        hooks.status = [statuses](const QString &text) {
            if (statuses)
                *statuses << text;
        };
        return RunImport(db(), options, hooks);
    }
};

// A line converts when it is the line of the table as a number ("05" is line 5) or as the
// same text (letter case aside); both paths alike.
TEST_P(CallImport, LinesConvertAsNumbersWhereBothAreNumbers)
{
    db().ExecSql(QStringLiteral("insert into ats_num_conversion (n_line, n_number) values (\"5\", \"2345678\"), "
                                "(\"A7\", \"777\"), (\"12\", \"1212\")"));
    const struct {
        const char *raw;
        const char *stored;
    } cases[] = {{"05", "2345678"}, {" 5", "2345678"}, {"005", "2345678"}, {"a7", "777"},
                 {"012", "1212"},   {"6", "6"},        {"50", "50"},       {"A07", "A07"}};
    QList<std::pair<qint64, const char *>> ids;
    for (const auto &c : cases) {
        RawRow r;
        r.lineNumb = QString::fromLatin1(c.raw);
        ids.append({AddRaw(db(), r), c.stored});
    }
    EXPECT_FALSE(import(true).failed);
    for (const auto &[id, stored] : ids)
        EXPECT_EQ(cell(db(), QStringLiteral("LineNumb"), id), QString::fromLatin1(stored)) << stored;
}

TEST_P(CallImport, CopiesNewRowsOnceWithOwnerCodeAndLine)
{
    CodeRow mobile;
    mobile.mask = QStringLiteral("8029");
    mobile.isMobile = 1;
    mobile.direction = QStringLiteral(" МТС ");
    const qint64 idMask = AddCode(db(), mobile);
    db().ExecSql(QStringLiteral("insert into ats_num_conversion (n_line, n_number) values (\"5\", \"2345678\")"));
    db().ExecSql(QStringLiteral("insert into ats_people (name, ext, org, departm, division, doljnost, id_room) "
                                "values (\"Иванов\", 101, 1, 2, 3, 4, 5)"));
    const qint64 idPeople = db().LastInsertId();

    RawRow r;
    r.callNumb = QStringLiteral(" 80291234567 ");
    r.seconds = 3725;
    r.money = 1.25;
    const qint64 matched = AddRaw(db(), r);
    r.callNumb = QStringLiteral("80171234567");
    r.lineNumb = QStringLiteral("6");
    r.intNumb = 202;
    r.seconds = 360000;
    const qint64 unmatched = AddRaw(db(), r);

    QStringList statuses;
    const ImportResult first = import(true, &statuses);
    EXPECT_FALSE(first.failed);
    EXPECT_EQ(first.found, 2);
    EXPECT_EQ(first.inserted, 2);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Обновление звонков. Новых записей: 2")));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Обновление звонков выполнено. Новых записей: 2")));
    EXPECT_EQ(statuses.last(), QStringLiteral("Выполнено"));

    EXPECT_EQ(cell(db(), QStringLiteral("Direction"), matched), QStringLiteral("МТС"));
    EXPECT_EQ(cell(db(), QStringLiteral("isMobile"), matched), QStringLiteral("1"));
    EXPECT_EQ(cell(db(), QStringLiteral("id_mask"), matched), QString::number(idMask));
    EXPECT_EQ(cell(db(), QStringLiteral("CallNumb"), matched), QStringLiteral("80291234567"));
    EXPECT_EQ(cell(db(), QStringLiteral("LineNumb"), matched), QStringLiteral("2345678"));
    EXPECT_EQ(cell(db(), QStringLiteral("Line_Numb_orig"), matched), QStringLiteral("5"));
    EXPECT_EQ(cell(db(), QStringLiteral("SpeakTimeMin"), matched), QStringLiteral("01:02:05"));
    EXPECT_EQ(cell(db(), QStringLiteral("ring_money"), matched), QStringLiteral("1.25"));
    EXPECT_EQ(cell(db(), QStringLiteral("disa_sec"), matched), QStringLiteral("1.5"));
    EXPECT_EQ(cell(db(), QStringLiteral("ats_DateTime"), matched).left(19), QStringLiteral("2026-12-14T12:00:00"));
    // the owner and his organisation data (binding statement 5 and 6)
    EXPECT_EQ(cell(db(), QStringLiteral("owner_ext"), matched), QString::number(idPeople));
    EXPECT_EQ(cell(db(), QStringLiteral("id_room"), matched), QStringLiteral("5"));

    EXPECT_EQ(cell(db(), QStringLiteral("Direction"), unmatched), QStringLiteral("?"));
    EXPECT_EQ(cell(db(), QStringLiteral("isMobile"), unmatched), QStringLiteral("0"));
    EXPECT_EQ(cell(db(), QStringLiteral("id_mask"), unmatched), QStringLiteral("0"));
    EXPECT_EQ(cell(db(), QStringLiteral("LineNumb"), unmatched), QStringLiteral("6"));
    EXPECT_EQ(cell(db(), QStringLiteral("Line_Numb_orig"), unmatched), QStringLiteral("6"));
    EXPECT_EQ(cell(db(), QStringLiteral("SpeakTimeMin"), unmatched), QStringLiteral("100:00:00"));
    EXPECT_EQ(cell(db(), QStringLiteral("owner_ext"), unmatched), QStringLiteral("0"));

    // Twice in a row: nothing new; the binding still runs and binds an employee created since.
    db().ExecSql(QStringLiteral("insert into ats_people (name, ext, org, departm, division, doljnost, id_room) "
                                "values (\"Петров\", 202, 1, 6, 7, 8, 9)"));
    const qint64 later = db().LastInsertId();
    statuses.clear();
    const ImportResult second = import(true, &statuses);
    EXPECT_EQ(second.found, 0);
    EXPECT_EQ(second.inserted, 0);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Обновление звонков выполнено. Новых записей: 0")));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone")), 2);
    EXPECT_EQ(cell(db(), QStringLiteral("owner_ext"), unmatched), QString::number(later));
    EXPECT_EQ(cell(db(), QStringLiteral("division"), unmatched), QStringLiteral("7"));

    // Without line conversion the raw line stays.
    r.lineNumb = QStringLiteral("5");
    const qint64 plain = AddRaw(db(), r);
    import(false);
    EXPECT_EQ(cell(db(), QStringLiteral("LineNumb"), plain), QStringLiteral("5"));
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join(QLatin1Char('\n')).toStdString();
}

// A date the server keeps but no calendar has (day 0 of a month, as a non-strict server
// stores it): both paths keep it as it is, and the call is bound to its employee.
TEST_P(CallImport, ADateThatCannotBeReadIsKeptAsItIsAndBound)
{
    db().ExecSql(QStringLiteral("insert into ats_people (name, ext, org, departm, division, doljnost, id_room) "
                                "values (\"Иванов\", 101, 1, 2, 3, 4, 5)"));
    const qint64 idPeople = db().LastInsertId();
    const struct {
        const char *dateTime;
        const char *kept;
        bool bound;
    } cases[] = {
        {"2026-12-00 12:00:00", "2026-12-00 12:00:00", true},
        {"2026-00-14 08:30:00", "2026-00-14 08:30:00", true},
        {"0000-00-00 00:00:00", "0000-00-00 00:00:00", false}, // no date: not bound (statement 5)
    };
    std::vector<qint64> ids;
    for (const auto &c : cases) {
        RawRow r;
        r.dateTime = QString::fromLatin1(c.dateTime);
        ids.push_back(AddRaw(db(), r));
    }
    const ImportResult result = import();
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.inserted, qint64(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cell(db(), QStringLiteral("cast(ats_DateTime as char)"), ids[i]), QLatin1String(cases[i].kept))
            << cases[i].dateTime;
        EXPECT_EQ(cell(db(), QStringLiteral("org"), ids[i]), cases[i].bound ? QStringLiteral("1") : QStringLiteral("0"))
            << cases[i].dateTime;
        EXPECT_EQ(cell(db(), QStringLiteral("division"), ids[i]),
                  cases[i].bound ? QStringLiteral("3") : QStringLiteral("0"))
            << cases[i].dateTime;
        EXPECT_EQ(cell(db(), QStringLiteral("owner_ext"), ids[i]), QString::number(idPeople)) << cases[i].dateTime;
    }
}

TEST_P(CallImport, ADeletedDivisionIsRefilledFromTheEmployee)
{
    db().ExecSql(QStringLiteral("insert into ats_division (id_div, name) values (30, \"старый\"), (31, \"новый\")"));
    db().ExecSql(QStringLiteral("insert into ats_departm (id_dep, name) values (20, \"d\")"));
    db().ExecSql(QStringLiteral("insert into ats_doljnost (idDolj, name) values (40, \"p\")"));
    db().ExecSql(QStringLiteral("insert into ats_people (name, ext, org, departm, division, doljnost) "
                                "values (\"Иванов\", 101, 1, 20, 30, 40)"));
    RawRow r;
    const qint64 owned = AddRaw(db(), r);
    import();
    EXPECT_EQ(cell(db(), QStringLiteral("division"), owned), QStringLiteral("30"));

    // A call of a number without an employee keeps 0 after its division went away.
    db().ExecSql(
        QStringLiteral("insert into ats_phone (IntNumb, division, departm, org, doljnost, owner_ext, "
                       "ats_DateTime, id_ats_cdr) values (999, 30, 20, 1, 40, 5, \"2026-12-01 10:00:00\", 0)"));
    db().ExecSql(QStringLiteral("delete from ats_division where id_div=30"));
    db().ExecSql(QStringLiteral("update ats_people set division=31 where ext=101"));
    import();
    EXPECT_EQ(cell(db(), QStringLiteral("division"), owned), QStringLiteral("31"));
    EXPECT_EQ(db().SelectText(QStringLiteral("select division from ats_phone where IntNumb=999")), QStringLiteral("0"));
    EXPECT_EQ(db().SelectText(QStringLiteral("select departm from ats_phone where IntNumb=999")), QStringLiteral("20"));
}

TEST_P(CallImport, FailuresAreLoggedAndTheRowsWrittenStay)
{
    AddRaw(db(), RawRow{});
    db().ExecSql(QStringLiteral("rename table ats_people to ats_people_away"));
    QStringList notices;
    ImportOptions options;
    options.fast = GetParam();
    JobHooks hooks;
    hooks.notice = [&](const QString &, const QString &text, NoticeKind) { notices << text; };
    bool reopened = false;
    hooks.reopenList = [&] { reopened = true; };
    const ImportResult result = RunImport(db(), options, hooks);
    db().ExecSql(QStringLiteral("rename table ats_people_away to ats_people"));
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.bindingFailed);
    EXPECT_TRUE(reopened);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Ошибка AppError, Ошибка № 348 Ошибка № 129 ")))
        << notices[0].toStdString();
    const QString log = tdb().logLines().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral(", Ошибка № 348 Ошибка № 129 "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(", Ошибка № 2345 Ошибка № 129 "))) << log.toStdString();
    EXPECT_FALSE(db().TableExists(QStringLiteral("tmpMask")));

    // The next import continues with what is missing; a failing list reopen is logged as 2391.
    tdb().clearLog();
    notices.clear();
    hooks.reopenList = [] { throw AppError(QStringLiteral("нет списка")); };
    const ImportResult again = RunImport(db(), options, hooks);
    EXPECT_FALSE(again.failed);
    EXPECT_EQ(again.inserted, 1);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], QStringLiteral("Ошибка обновления записей нет списка"));
    EXPECT_TRUE(tdb().logLines().join(QLatin1Char('\n')).contains(QStringLiteral(", Ошибка № 2391 нет списка")));
}

TEST_P(CallImport, ImportAndRatingNeverOverlap)
{
    AddRaw(db(), RawRow{});
    {
        RatingJobGuard rating(db(), RatingJobKind::Rating);
        EXPECT_THROW(import(), JobBusyError);
    }
    // Another program importing into the same database holds the lease.
    auto other = tdb().connectAgain(tdb().home() + QStringLiteral("other.log"));
    {
        ImportLease held(*other);
        EXPECT_THROW(import(), JobBusyError);
        EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone")), 0);
        // Renewing moves the expiry on; the import's refusal left the lease alone.
        other->ExecSql(QStringLiteral("update ats_import_lease set expires=now() + interval 1 second"));
        held.renew(true);
        EXPECT_GT(db().SelectInt(QStringLiteral("select timestampdiff(second, now(), expires) from ats_import_lease")),
                  ImportLease::kSeconds - 30);
        EXPECT_EQ(db().SelectText(QStringLiteral("select holder from ats_import_lease")), held.holder());
    }
    EXPECT_EQ(db().SelectText(QStringLiteral("select holder from ats_import_lease")), QString());
    EXPECT_EQ(import().inserted, 1);

    // A lease left by a program that died expires and is taken over; the one who lost
    // it is told so when it renews.
    AddRaw(db(), RawRow{});
    ImportLease crashed(*other);
    other->ExecSql(QStringLiteral("update ats_import_lease set expires=now() - interval 1 second"));
    EXPECT_EQ(import().inserted, 1);
    EXPECT_THROW(crashed.renew(true), AppError);
    EXPECT_EQ(db().SelectText(QStringLiteral("select holder from ats_import_lease")), QString());

    // A database the upgrade has not reached yet gets its lease table from the import.
    db().ExecSql(QStringLiteral("drop table ats_import_lease"));
    AddRaw(db(), RawRow{});
    EXPECT_EQ(import().inserted, 1);
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_import_lease")), 1);
}

// A lease is tied to the connection that took it: when that connection ends (the program
// was killed, the server lost it) the next import takes the lease over at once, while a
// live holder still keeps every other import out, with the holder named.
TEST_P(CallImport, ALeaseOfAConnectionThatEndedIsTakenOverAtOnce)
{
    auto live = tdb().connectAgain(tdb().home() + QStringLiteral("live.log"));
    auto victim = tdb().connectAgain(tdb().home() + QStringLiteral("victim.log"));
    AddRaw(db(), RawRow{});
    {
        ImportLease held(*live);
        try {
            import();
            ADD_FAILURE() << "imported past a live lease";
        } catch (const JobBusyError &e) {
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("Импорт новых звонков невозможен: его сейчас выполняет другая программа (")))
                << e.text().toStdString();
            EXPECT_FALSE(e.text().contains(QStringLiteral("освободится через"))) << "its end would be seen here";
        }
        EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone")), 0);
    }

    auto crashed = std::make_unique<ImportLease>(*victim);
    const qint64 id = victim->SelectInt(QStringLiteral("select connection_id()"));
    db().ExecSql(QStringLiteral("kill ") + QString::number(id));
    // The server ends the killed connection's thread (and frees its lock) right after the kill.
    for (int i = 0; i < 500 && db().SelectInt(QStringLiteral("select count(*) from information_schema.processlist "
                                                             "where id=") +
                                              QString::number(id)) > 0;
         ++i)
        QThread::msleep(10);
    EXPECT_GT(db().SelectInt(QStringLiteral("select timestampdiff(second, now(), expires) from ats_import_lease")),
              ImportLease::kSeconds - 30)
        << "the lease has not expired";
    EXPECT_EQ(import().inserted, 1);
    EXPECT_EQ(db().SelectText(QStringLiteral("select holder from ats_import_lease")), QString());
    EXPECT_TRUE(
        tdb().logLines().join(QLatin1Char('\n')).contains(QStringLiteral("её соединение с базой данных закрыто")));
    crashed.reset();

    // A holder of an older version (no connection named) is waited for, and the refusal says how long.
    db().ExecSql(QStringLiteral("update ats_import_lease set holder='pc 123', expires=now() + interval 200 second"));
    AddRaw(db(), RawRow{});
    try {
        import();
        ADD_FAILURE() << "imported past an unexpired lease";
    } catch (const JobBusyError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("(pc 123)"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QRegularExpression(QStringLiteral("освободится через (199|200) с"))))
            << e.text().toStdString();
    }
    db().ExecSql(QStringLiteral("update ats_import_lease set holder='', expires=now()"));
}

// Where the rows cannot go as load files (here: no temporary file can be made), the
// batched import writes them with multi-row INSERT statements: the same rows as the
// loads give, and one log line that says so.
class ImportWithoutLoadFiles : public DatabaseSuite {
protected:
    void TearDown() override { temporaryFilesAgain(); }
    void noTemporaryFiles()
    {
        m_tmpdir = qgetenv("TMPDIR");
        m_changed = true;
        QFile notAFolder(tdb().home() + QStringLiteral("not-a-folder"));
        ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
        qputenv("TMPDIR", notAFolder.fileName().toLocal8Bit());
    }
    void temporaryFilesAgain()
    {
        if (!m_changed)
            return;
        m_changed = false;
        if (m_tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_tmpdir);
    }

private:
    QByteArray m_tmpdir;
    bool m_changed = false;
};

TEST_F(ImportWithoutLoadFiles, WritesTheSameRowsByInsertsAndSaysSoOnce)
{
    db().ExecSql(QStringLiteral("delete from ats_phone"));
    db().ExecSql(QStringLiteral("delete from ats_cdr"));
    RatingDataSpec data;
    data.calls = 4500; // three INSERT statements
    RatingDataGenerator generator(data);
    generator.makeDirectory(db());
    generator.makeCalls(db(), data.calls);
    // texts a load file or an INSERT statement must escape
    RawRow odd;
    odd.lineNumb = QStringLiteral("\\N");
    odd.callNumb = QStringLiteral("8017\"\t'\\");
    AddRaw(db(), odd);
    const qint64 calls = data.calls + 1;
    ImportOptions options;
    options.alowConvLines = true;

    tdb().clearLog();
    noTemporaryFiles();
    const ImportResult byInserts = RunImport(db(), options);
    temporaryFilesAgain();
    EXPECT_FALSE(byInserts.failed) << byInserts.error.toStdString();
    EXPECT_EQ(byInserts.inserted, calls);
    const QStringList logged = tdb().logLines();
    ASSERT_EQ(logged.size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral(", Импорт без LOAD DATA LOCAL INFILE (звонки записываются "
                                                  "командами INSERT): Не удалось создать временный файл")))
        << logged[0].toStdString();
    const QStringList insertedRows = PhoneRows(db());

    tdb().clearLog();
    db().ExecSql(QStringLiteral("truncate table ats_phone"));
    const ImportResult byLoads = RunImport(db(), options);
    EXPECT_FALSE(byLoads.failed) << byLoads.error.toStdString();
    EXPECT_EQ(byLoads.inserted, calls);
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join(QLatin1Char('\n')).toStdString();
    const QStringList loadedRows = PhoneRows(db());
    ASSERT_EQ(loadedRows.size(), calls);
    ASSERT_EQ(insertedRows.size(), calls);
    for (qsizetype i = 0; i < calls; ++i)
        ASSERT_EQ(insertedRows[i], loadedRows[i]) << "row " << i;
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from ats_phone where CallNumb=") + SqlQuote(odd.callNumb)),
              1);
}

// The batched import reads the raw calls after the last imported one (and the 100 before
// it), never the whole table; where the raw calls begin again below the imported ones,
// it looks through all of them and says so.
class ImportAfterLastImported : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        db().ExecSql(QStringLiteral("delete from ats_phone"));
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        tdb().clearLog();
    }
    qint64 importNew()
    {
        const ImportResult r = RunImport(db(), ImportOptions{});
        EXPECT_FALSE(r.failed) << r.error.toStdString();
        EXPECT_EQ(r.found, r.inserted);
        return r.inserted;
    }
    bool imported(qint64 idCdr)
    {
        return db().SelectInt(QStringLiteral("select count(*) from ats_phone where id_ats_cdr=") +
                              QString::number(idCdr)) == 1;
    }
};

TEST_F(ImportAfterLastImported, TakesLateRawCallsAndLeavesOldOnesThatWereDeleted)
{
    QList<qint64> ids;
    for (int i = 0; i < 300; ++i) {
        RawRow r;
        r.seconds = 10 + i;
        ids << AddRaw(db(), r);
    }
    ASSERT_EQ(importNew(), 300);
    // a call deleted from ats_phone long ago
    db().ExecSql(QStringLiteral("delete from ats_phone where id_ats_cdr=") + QString::number(ids[10]));
    // a raw call a second collector stored with an id before the last imported one
    const qint64 late = ids[299] - 1;
    db().ExecSql(QStringLiteral("delete from ats_phone where id_ats_cdr=") + QString::number(late));
    EXPECT_EQ(importNew(), 1);
    EXPECT_TRUE(imported(late));
    EXPECT_FALSE(imported(ids[10]));
    EXPECT_EQ(importNew(), 0);
    EXPECT_TRUE(tdb().logLines().isEmpty()) << tdb().logLines().join(QLatin1Char('\n')).toStdString();

    // the raw calls emptied and stored again from id 1: the ones not imported are found among all
    db().ExecSql(QStringLiteral("truncate table ats_cdr"));
    for (int i = 0; i < 3; ++i) {
        RawRow r;
        r.seconds = 1000 + i;
        AddRaw(db(), r);
    }
    db().ExecSql(QStringLiteral("delete from ats_phone where id_ats_cdr=2"));
    EXPECT_EQ(importNew(), 1);
    EXPECT_TRUE(imported(2));
    const QStringList logged = tdb().logLines();
    ASSERT_EQ(logged.size(), 1) << logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("новые записи ищутся по всей таблице"))) << logged[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, CallImport, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "fast" : "reference"; });

} // namespace rating
