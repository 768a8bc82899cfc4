// The call list: its query on a real database, quick periods, organisations, totals, the period dialog's logic;
// the main window's settings, archive reminder and error handler texts.
#include "administration/browsing/core/blacklist.h"
#include "administration/browsing/core/calllist.h"
#include "administration/browsing/core/mainexcept.h"
#include "administration/browsing/core/periods.h"
#include "administration/browsing/core/viewsettings.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "support/testdb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

namespace browsing {

class CallList : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        db().ExecSql("delete from ats_org");
        db().ExecSql("delete from ats_people");
        db().ExecSql(
            "insert into ats_org (id, NameOrg, current) values (1, 'Beta  ', 0), (2, 'Alpha', 1), (3, 'Gamma', 0)");
        db().ExecSql("insert into ats_people (id_people, name) values (7, 'Ivanov')");
        db().ExecSql("insert into ats_phone (ats_DateTime, org, owner_ext, CallNumb, SpeakTimeSec) values "
                     "('2009-05-01 00:00:00', 1, 7, '8101', 10), ('2009-05-31 23:59:59', 2, 0, '8102', 20), "
                     "('2009-06-01 00:00:00', 1, 7, '8103', 30), ('2009-04-30 23:59:59', 1, 0, '8104', 40)");
    }
    QStringList numbers(const QString &sql)
    {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, sql, true);
        QStringList out;
        while (q.next())
            out << q.value("CallNumb").toString() + "/" + q.value("org_name").toString() + "/" +
                       q.value("pe_name").toString();
        out.sort();
        return out;
    }
};

TEST_F(CallList, QueryForAllOrganisationsAndForOne)
{
    const QString all = CallListQuery(QDate(2009, 5, 1), QDate(2009, 5, 31), "all");
    EXPECT_EQ(all, CallListSelect() +
                       " where date(ph.ats_DateTime) between \"2009-05-01\" and \"2009-05-31\" "
                       "and ph.ats_DateTime >= \"2009-05-01\" and ph.ats_DateTime < \"2009-06-01\"  \r\n\r\n");
    EXPECT_TRUE(CallListSelect().startsWith("select ph.*, ifNull(dp.name,\"???\") dp_name,"));
    EXPECT_TRUE(CallListSelect().endsWith("left outer join phoneMask pm on pm.idMask=ph.id_mask"));
    EXPECT_EQ(numbers(all), QStringList({"8101/Beta  /Ivanov", "8102/Alpha/???"}));

    const QString one = CallListQuery(QDate(2009, 5, 1), QDate(2009, 6, 30), "1");
    EXPECT_TRUE(one.endsWith("< \"2009-07-01\"  and ph.org=1 \r\n\r\n"));
    EXPECT_EQ(numbers(one), QStringList({"8101/Beta  /Ivanov", "8103/Beta  /Ivanov"}));
    EXPECT_THROW(CallListQuery(QDate(2009, 5, 1), QDate(2009, 5, 1), "1 or 1=1"), AppError);
    // An organisation whose id is 100 is that organisation, not "<ВСЕ>".
    const QString hundred = CallListQuery(QDate(2009, 5, 1), QDate(2009, 6, 30), "100");
    EXPECT_TRUE(hundred.endsWith(" and ph.org=100 \r\n\r\n"));
    EXPECT_EQ(numbers(hundred), QStringList());
}

// Calls of an extension bound to nobody (owner 0, or an employee since deleted): counted
// and listed for the period whatever their organisation, which is unknown too.
TEST_F(CallList, CallsOfNoEmployeeAreCountedAndListed)
{
    db().ExecSql("insert into ats_phone (ats_DateTime, org, owner_ext, CallNumb, SpeakTimeSec) values "
                 "('2010-03-01 00:00:00', 1, 7, '9001', 10), ('2010-03-02 10:00:00', 0, 0, '9002', 20), "
                 "('2010-03-31 23:59:59', 2, 99, '9003', 30), ('2010-04-01 00:00:00', 0, 0, '9004', 40), "
                 "('2010-02-28 23:59:59', 0, 0, '9005', 50)");
    const struct {
        QDate start, end;
        qint64 count;
        QStringList listed;
    } cases[] = {
        {QDate(2010, 3, 1), QDate(2010, 3, 31), 2, {"9002/\?\?\?/\?\?\?", "9003/Alpha/\?\?\?"}},
        {QDate(2010, 3, 1), QDate(2010, 4, 1), 3, {"9002/\?\?\?/\?\?\?", "9003/Alpha/\?\?\?", "9004/\?\?\?/\?\?\?"}},
        {QDate(2010, 3, 1), QDate(2010, 3, 1), 0, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.end.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(UnboundCallCount(db(), c.start, c.end), c.count);
        EXPECT_EQ(numbers(UnboundCallListQuery(c.start, c.end)), c.listed);
    }
    EXPECT_EQ(UnboundCallsText(3), "Без сотрудника: 3");
    EXPECT_EQ(UnboundCallsText(0), "");
    db().ExecSql("delete from ats_phone where CallNumb like '900%'");
}

TEST_F(CallList, OrganisationListTotalsAndCaption)
{
    const OrgList orgs = LoadOrgList(db());
    EXPECT_EQ(orgs.names, QStringList({"<ВСЕ>", "Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(orgs.keys, QStringList({"all", "2", "1", "3"}));
    EXPECT_EQ(orgs.selected, 1);

    const CallTotals totals = ReadCallTotals(db());
    EXPECT_EQ(totals.count, 4);
    EXPECT_EQ(TotalsCaption(totals), "Talvora. Всего звонков: 4 (30.04.09-01.06.09)");
    EXPECT_EQ(TotalsStatusText(totals, false, {}, {}), "Всего звонков в базе данных: 4 (с 30.04.2009 по 01.06.2009)");
    EXPECT_EQ(
        TotalsStatusText(totals, true, QDateTime(QDate(2009, 5, 1), QTime()), QDateTime(QDate(2009, 5, 2), QTime())),
        "Выбран период:  с 01.05.2009 по 02.05.2009 ");
    EXPECT_EQ(SecondsFooterText(3 * 3600 + 5 * 60 + 7), "03:05:07");
    EXPECT_EQ(SecondsFooterText(123 * 3600), "123:00:00");
}

// The caption's totals follow the call table through imports, deletions, a restore and
// emptying, and count the whole table only when they cannot follow it.
class CallTotalsSuite : public DatabaseSuite {};

TEST_F(CallTotalsSuite, TheCachedCountFollowsTheTable)
{
    int added = 0;
    const auto import = [&](int calls) {
        QStringList rows;
        for (int i = 0; i < calls; ++i, ++added)
            rows << QString("('2010-%1-15 10:00:00', '9%2')").arg(1 + added % 12, 2, 10, QChar('0')).arg(added);
        db().ExecSql("insert into ats_phone (ats_DateTime, CallNumb) values " + rows.join(", "));
    };
    const auto idOf = [&](const char *which) {
        return QString::number(db().SelectInt(QString("select %1(id_phone) from ats_phone").arg(which)));
    };
    const struct {
        const char *step;
        std::function<void()> change;
        bool countsAll;
    } steps[] = {
        {"first read", [&] { import(5); }, true},
        {"nothing changed", [] {}, false},
        {"calls imported", [&] { import(3); }, false},
        {"a call deleted from its card",
         [&] {
             db().ExecSql("delete from ats_phone where id_phone=" + idOf("min") + "+2");
             NoteCallsDeleted();
         },
         true},
        {"the newest call deleted by another program",
         [&] { db().ExecSql("delete from ats_phone where id_phone=" + idOf("max")); }, true},
        {"the oldest call deleted by another program",
         [&] { db().ExecSql("delete from ats_phone where id_phone=" + idOf("min")); }, true},
        {"calls imported by another program", [&] { import(4); }, false},
        {"a script ran", [&] { NoteCallsDeleted(); }, true},
        {"restored from an archive of an earlier day",
         [&] {
             db().ExecSql("create table ats_phone_restored like ats_phone");
             db().ExecSql("insert into ats_phone_restored select * from ats_phone where id_phone < " + idOf("max") +
                          " - 2");
             db().ExecSql("rename table ats_phone to ats_phone_before, ats_phone_restored to ats_phone");
             db().ExecSql("drop table ats_phone_before");
         },
         true},
        {"calls imported after the restore", [&] { import(2); }, false},
        {"every call deleted by another program", [&] { db().ExecSql("delete from ats_phone"); }, true},
        {"calls into the empty table", [&] { import(2); }, true},
        {"the table emptied", [&] { EmptyCallTable(db(), UserRight::Administrator); }, true},
        {"emptied and nothing since", [] {}, false},
        {"calls after emptying", [&] { import(3); }, true},
        {"and more", [&] { import(1); }, false},
    };
    CallTotalsCache cache;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        s.change();
        const CallTotals totals = cache.read(db());
        EXPECT_EQ(totals.count, db().SelectInt("select count(*) from ats_phone"));
        EXPECT_EQ(totals.first, db().SelectDateTime("select min(ats_DateTime) from ats_phone"));
        EXPECT_EQ(totals.last, db().SelectDateTime("select max(ats_DateTime) from ats_phone"));
        EXPECT_EQ(cache.lastReadCountedAll(), s.countsAll);
    }
    cache.forget();
    cache.read(db());
    EXPECT_TRUE(cache.lastReadCountedAll());
}

TEST_F(CallList, EmptyOrganisationTableGivesAnEmptySelector)
{
    auto other = tdb().connectAgain(tdb().home() + "other.log");
    other->ExecSql("create temporary table ats_org (id int, NameOrg varchar(10), current int)");
    EXPECT_TRUE(LoadOrgList(*other).isEmpty());
}

TEST_F(CallList, BlackListAsOfTheLastReload)
{
    db().ExecSql(QStringLiteral("insert into ats_blacklist (blackNum, descr) values (\" 80291234567 \", \"x\")"));
    BlackList list;
    EXPECT_FALSE(list.IsBlackListed(QStringLiteral("80291234567"))); // not loaded yet
    list.reload(db());
    EXPECT_TRUE(list.IsBlackListed(QStringLiteral("80291234567")));
    EXPECT_FALSE(list.IsBlackListed(QStringLiteral("8029123456")));
    EXPECT_FALSE(list.IsBlackListed(QStringLiteral(" 80291234567 ")));
    db().ExecSql(QStringLiteral("delete from ats_blacklist"));
    EXPECT_TRUE(list.IsBlackListed(QStringLiteral("80291234567"))); // as of the last reload
    list.reload(db());
    EXPECT_FALSE(list.IsBlackListed(QStringLiteral("80291234567")));
}

TEST(Periods, QuickPeriodBounds)
{
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 30)); // a Thursday
    struct Case {
        int tag;
        QDate start, end;
    } cases[] = {
        {ptToday, {2026, 12, 17}, {2026, 12, 17}}, {ptYesterday, {2026, 12, 16}, {2026, 12, 16}},
        {ptWeek, {2026, 12, 14}, {2026, 12, 17}},  {ptMonth, {2026, 12, 1}, {2026, 12, 17}},
        {ptYear, {2026, 1, 1}, {2026, 12, 17}},    {ptAll, {2000, 1, 1}, {2026, 12, 17}},
    };
    for (const Case &c : cases) {
        QDateTime start, end;
        ASSERT_TRUE(PeriodMenuBounds(c.tag, now, start, end));
        EXPECT_EQ(start.date(), c.start) << c.tag;
        EXPECT_EQ(end.date(), c.end) << c.tag;
    }
}

TEST(Periods, DialogInitialModeAndComputedBounds)
{
    const QDate today(2026, 12, 17);
    struct Case {
        QDate start, end;
        PeriodMode mode;
        int check; // 0 none, 1 year, 2 quarter, 3 month
        QDate gotStart, gotEnd;
    } cases[] = {
        {{2009, 5, 1}, {2009, 5, 31}, PeriodMode::Month, 0, {2009, 5, 1}, {2009, 5, 31}},
        {{2009, 4, 1}, {2009, 5, 31}, PeriodMode::Month, 2, {2009, 4, 1}, {2009, 5, 31}},
        {{2009, 1, 1}, {2009, 12, 31}, PeriodMode::Quarter, 1, {2009, 1, 1}, {2009, 12, 31}},
        {{2009, 10, 1}, {2009, 12, 31}, PeriodMode::Quarter, 0, {2009, 10, 1}, {2009, 12, 31}},
        {{2009, 5, 7}, {2009, 5, 7}, PeriodMode::Day, 0, {2009, 5, 7}, {2009, 5, 7}},
        {{2009, 5, 1}, {2009, 5, 7}, PeriodMode::Day, 3, {2009, 5, 1}, {2009, 5, 7}},
        {{2009, 5, 3}, {2009, 6, 7}, PeriodMode::Interval, 0, {2009, 5, 3}, {2009, 6, 7}},
    };
    for (const Case &c : cases) {
        const PeriodControls controls = PeriodControls::fromPeriod(c.start, c.end, today);
        EXPECT_EQ(controls.mode, c.mode) << c.start.toString().toStdString();
        EXPECT_EQ(int(controls.fromYear) + 2 * controls.fromQuarter + 3 * controls.fromMonth, c.check)
            << c.start.toString().toStdString();
        QDate start, end;
        controls.compute(start, end);
        EXPECT_EQ(start, c.gotStart);
        EXPECT_EQ(end, c.gotEnd);
    }
    // May 2009 with "С начала квартала"; 4th quarter with "С начала года".
    PeriodControls c = PeriodControls::fresh(today);
    c.mode = PeriodMode::Month;
    c.month = 5;
    c.monthYear = 2009;
    c.fromQuarter = true;
    QDate start, end;
    c.compute(start, end);
    EXPECT_EQ(start, QDate(2009, 4, 1));
    EXPECT_EQ(end, QDate(2009, 5, 31));
    c.mode = PeriodMode::Quarter;
    c.quarter = 3;
    c.quarterYear = 2009;
    c.fromQuarter = false;
    c.fromYear = true;
    c.compute(start, end);
    EXPECT_EQ(start, QDate(2009, 1, 1));
    EXPECT_EQ(end, QDate(2009, 12, 31));
    // A null date stands for today.
    EXPECT_EQ(PeriodControls::fromPeriod({}, {}, today).mode, PeriodMode::Day);
}

TEST(CellColours, LongCallsAndPrefix)
{
    EXPECT_TRUE(IsLongCall(600, 10));
    EXPECT_FALSE(IsLongCall(599, 10));
    qint64 s = 0;
    EXPECT_TRUE(MinutesTextToSeconds("10:00", s));
    EXPECT_EQ(s, 600);
    EXPECT_TRUE(MinutesTextToSeconds("01:00:05", s));
    EXPECT_EQ(s, 3605);
    EXPECT_TRUE(MinutesTextToSeconds("42", s));
    EXPECT_EQ(s, 42);
    EXPECT_FALSE(MinutesTextToSeconds("1:x", s));
    EXPECT_TRUE(HasHighlightPrefix("8105", "810"));
    EXPECT_TRUE(HasHighlightPrefix("123", ""));
    EXPECT_FALSE(HasHighlightPrefix("81", "810"));
}

TEST_F(CallList, PhotoOfTheCallsEmployee)
{
    db().ExecSql("update ats_people set image='PNGDATA' where id_people=7");
    EXPECT_EQ(PhotoQuery(7), "select image from ats_people where id_people=7");
    EXPECT_EQ(ReadPhoto(db(), 7), QByteArray("PNGDATA"));
    EXPECT_TRUE(ReadPhoto(db(), 8).isEmpty()); // no such employee
    db().ExecSql("update ats_people set image=null where id_people=7");
    EXPECT_TRUE(ReadPhoto(db(), 7).isEmpty());
}

TEST(ArchiveReminder, StoredTimeAgainstTheClock)
{
    struct Case {
        const char *stored;
        QTime clock;
        bool due;
    };
    const Case cases[] = {
        {"09:00", QTime(9, 0, 0), true},  {"09:00", QTime(9, 0, 1), false},    {"09:00", QTime(8, 59, 59), false},
        {"9:00", QTime(9, 0, 0), true},   {" 23:59 ", QTime(23, 59, 0), true}, {"00:00", QTime(0, 0, 0), true},
        {"13:05", QTime(1, 5, 0), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArchiveTimeDue(QString::fromUtf8(c.stored), c.clock), c.due) << c.stored;

    for (const char *bad : {"25:00", "09:60", "ab:cd", "", "09:00:00", "9", "-1:30", "123:00"}) {
        try {
            ArchiveTimeDue(QString::fromUtf8(bad), QTime(9, 0, 0));
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(bad).trimmed() + ":00")) << e.text().toStdString();
        }
    }
}

TEST(ViewSettings, LayoutItemsReadInOrder)
{
    // Items are read in the order showCaptions, showTBlist, showTBvert; each one read
    // true checks itself and unchecks the others, each read false unchecks itself.
    struct Case {
        const char *stored; // lines of [viewToolButtons]
        bool captions, list, vert;
        ToolbarLayout layout;
    };
    const Case cases[] = {
        {"", false, false, true, tlCaptionUnder},
        {"showCaptions=1", true, false, false, tlIconsOnly},
        {"showTBlist=1", false, true, false, tlCaptionBeside},
        {"showCaptions=1\nshowTBlist=1", false, true, false, tlCaptionBeside},
        {"showTBlist=1\nshowTBvert=1", false, false, true, tlCaptionUnder},
        {"showCaptions=1\nshowTBvert=0", true, false, false, tlIconsOnly},
        {"showCaptions=0\nshowTBlist=0\nshowTBvert=0", false, false, false, tlCaptionUnder},
        {"showCaptions=yes", true, false, false, tlIconsOnly},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("admin.ini");
    for (const Case &c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[general]\r\nshowPhoto=1\r\n[viewToolButtons]\r\n" + QByteArray(c.stored) + "\r\n");
        f.close();
        ViewSettings view;
        view.read(IniFile(path));
        EXPECT_TRUE(view.showPhoto);
        EXPECT_EQ(view.showCaptions, c.captions) << c.stored;
        EXPECT_EQ(view.showTBlist, c.list) << c.stored;
        EXPECT_EQ(view.showTBvert, c.vert) << c.stored;
        EXPECT_EQ(view.layout(), c.layout) << c.stored;
    }

    // Defaults without a file, and a written set read back.
    ViewSettings defaults;
    defaults.read(IniFile(dir.filePath("none.ini")));
    EXPECT_FALSE(defaults.showPhoto); // the photo window is off until turned on
    EXPECT_EQ(defaults.layout(), tlCaptionUnder);
    ViewSettings written;
    written.showPhoto = true;
    written.setLayout(tlCaptionBeside);
    written.setLayout(7); // no such item: nothing changes
    IniFile out(dir.filePath("out.ini"), true);
    written.write(out);
    ViewSettings back;
    back.read(IniFile(dir.filePath("out.ini")));
    EXPECT_TRUE(back.showPhoto);
    EXPECT_EQ(back.layout(), tlCaptionBeside);
    EXPECT_TRUE(back.showTBlist && !back.showCaptions && !back.showTBvert);
    EXPECT_EQ(QFile(dir.filePath("out.ini")).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // An unreadable file is an error, not the defaults.
    const QString locked = dir.filePath("locked.ini");
    QFile lf(locked);
    ASSERT_TRUE(lf.open(QIODevice::WriteOnly));
    lf.write("[general]\r\nshowPhoto=0\r\n");
    lf.close();
    lf.setPermissions(QFileDevice::Permissions());
    if (!QFile(locked).open(QIODevice::ReadOnly)) { // root reads anything
        EXPECT_THROW(ViewSettings().read(IniFile(locked)), AppError);
    }
}

TEST(ViewSettings, VisibleButtonsFromTheButtonsFile)
{
    const QStringList captions = {"Обновить", "Департ.", "Поиск", "За период", "Новые", "Тарификация"};
    const auto shown = [&](const QList<bool> &flags) {
        QStringList out;
        for (int i = 0; i < flags.size(); ++i)
            if (flags[i])
                out << captions[i];
        return out;
    };
    const QStringList defaults = {"Поиск", "За период", "Новые", "Тарификация"};
    const QByteArray defaultsFile =
        "\xcf\xee\xe8\xf1\xea\r\n\xc7\xe0 \xef\xe5\xf0\xe8\xee\xe4\r\n\xcd\xee\xe2\xfb\xe5\r\n"
        "\xd2\xe0\xf0\xe8\xf4\xe8\xea\xe0\xf6\xe8\xff\r\n"; // the four defaults in code page 1251
    struct Case {
        const char *name;
        bool exists;
        QByteArray content;
        QStringList visible;
        QByteArray contentAfter;
    };
    const Case cases[] = {
        {"no file: defaults, written", false, {}, defaults, defaultsFile},
        {"unknown only: defaults appended", true, "Foo\r\nBar\r\n", defaults, "Foo\r\nBar\r\n" + defaultsFile},
        {"empty file: defaults, file kept", true, "", defaults, ""},
        {"blanks only: defaults, file kept", true, "  \r\n\r\n ", defaults, "  \r\n\r\n "},
        {"blanks around a caption match",
         true,
         QString("  Новые  \r\n").toUtf8(),
         {"Новые"},
         QString("  Новые  \r\n").toUtf8()},
        {"letter case counts; rewritten in code page 1251", true, QString("новые\r\n").toUtf8(), defaults,
         "\xed\xee\xe2\xfb\xe5\r\n" + defaultsFile},
        {"file order is not toolbar order",
         true,
         QString("Новые\r\nОбновить\r\n").toUtf8(),
         {"Обновить", "Новые"},
         QString("Новые\r\nОбновить\r\n").toUtf8()},
        {"code page 1251 file",
         true,
         "\xce\xe1\xed\xee\xe2\xe8\xf2\xfc\r\n",
         {"Обновить"},
         "\xce\xe1\xed\xee\xe2\xe8\xf2\xfc\r\n"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString path = dir.filePath("buttons.ini");
        QFile::remove(path);
        if (c.exists) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        EXPECT_EQ(shown(VisibleButtons(path, captions)), c.visible) << c.name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(f.readAll(), c.contentAfter) << c.name;
    }
    // A folder that cannot hold the file is an error.
    EXPECT_THROW(VisibleButtons(dir.filePath("missing/buttons.ini"), captions), AppError);
}

TEST(MainExcept, KindsLogLinesAndMessages)
{
    struct Case {
        std::function<void()> raise;
        ExceptKind kind;
        const char *log;
        bool dated;
        const char *caption; // empty: no box
        const char *text;
        int seconds;
    };
    const Case cases[] = {
        {[] { throw AppError("Ошибка № 129 Table 'x' doesn't exist"); }, ExceptKind::Database,
         ", $$$ Ошибка получения данных(EDatabaseError): Ошибка № 129 Table 'x' doesn't exist", true,
         "Ошибка получения данных. Если эта ошибка возникнет повторно, - перезапустите программу.  ",
         "Ошибка № 129 Table 'x' doesn't exist", 30},
        {[] { (void)std::stoi("abc"); }, ExceptKind::Conversion,
         ", $$$ Ошибка преобразования типов EConvertError: stoi", true, "Ошибка преобразования типов", "stoi", 10},
        {[] { throw std::out_of_range("big"); }, ExceptKind::Conversion,
         ", $$$ Ошибка преобразования типов EConvertError: big", true, "Ошибка преобразования типов", "big", 10},
        {[] {
             std::function<void()> empty;
             empty();
         },
         ExceptKind::AccessViolation, "$$$$ Ошибка EAccessViolation: bad_function_call", false, "", "", 0},
        {[] { (void)std::optional<int>().value(); }, ExceptKind::AccessViolation,
         "$$$$ Ошибка EAccessViolation: bad optional access", false, "", "", 0},
        {[] {
             throw std::filesystem::filesystem_error("cannot open",
                                                     std::make_error_code(std::errc::no_such_file_or_directory));
         },
         ExceptKind::FileIo, "", true, "Сообщение обработки     ", "", 10},
        {[] { throw std::ios_base::failure("read failed"); }, ExceptKind::FileIo, "", true, "Сообщение обработки     ",
         "", 10},
        {[] { throw std::runtime_error("odd"); }, ExceptKind::Other, ", $$$ Ошибка обработки: odd", true,
         "Ошибка времени обработки     ", "odd", 10},
        {[] { throw std::bad_alloc(); }, ExceptKind::Other, ", $$$ Ошибка обработки: std::bad_alloc", true,
         "Ошибка времени обработки     ", "std::bad_alloc", 10},
    };
    for (const Case &c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.log;
        } catch (const std::exception &e) {
            const ExceptReport r = MakeExceptReport(e);
            EXPECT_EQ(r.kind, c.kind) << c.log;
            EXPECT_EQ(r.dated, c.dated) << c.log;
            EXPECT_EQ(r.show, *c.caption != 0) << c.log;
            EXPECT_EQ(r.caption, QString::fromUtf8(c.caption)) << c.log;
            EXPECT_EQ(r.seconds, c.seconds) << c.log;
            if (c.kind == ExceptKind::FileIo) {
                // The message text is the library's; the frame around it is ours.
                EXPECT_TRUE(r.logText.startsWith(", $$$ Ошибка EInOutError: ")) << r.logText.toStdString();
                EXPECT_EQ(r.text, "Проверьте наличие файла. " + QString::fromUtf8(e.what()));
                continue;
            }
            EXPECT_EQ(r.logText, QString::fromUtf8(c.log)) << r.logText.toStdString();
            if (r.show) {
                EXPECT_EQ(r.text, QString::fromUtf8(c.text));
            }
        }
    }

    // An access violation from an object names the exception, the object and its class.
    try {
        throw std::bad_cast();
    } catch (const std::exception &e) {
        const ExceptReport r = MakeExceptReport(e, {"grMain", "DataGrid"});
        EXPECT_EQ(
            r.logText,
            "$$$ Ошибка EAccessViolation: \r\nТип: std::bad_cast\r\nОбъект: grMain, Класс: DataGrid,  std::bad_cast");
        EXPECT_FALSE(r.show);
    }

    EXPECT_TRUE(IsLostConnection("Ошибка № 129 Lost connection to MySQL server during query"));
    EXPECT_TRUE(IsLostConnection("Lost connection to server during query"));
    EXPECT_TRUE(IsLostConnection("MySQL server has gone away QMYSQL: Unable to execute query"));
    EXPECT_FALSE(IsLostConnection("Ошибка № 129 Table 'x' doesn't exist"));
}

} // namespace browsing
