// Code lookup: kontrol first, then the longest code; the in-memory directory agrees.
#include "administration/rating/core/codelookup.h"
#include "administration/rating/core/ratingjob.h"
#include "support/ratingdata.h"
#include "support/testdb.h"

namespace rating {

class CodeLookup : public DatabaseSuite {};

TEST_F(CodeLookup, KontrolFirstThenLongestWithinThePlan)
{
    db().ExecSql(QStringLiteral("delete from phonemask"));
    auto code = [&](qint64 plan, const char *mask, int kontrol = 0, double costDay = 0.5) {
        CodeRow c;
        c.plan = plan;
        c.mask = QString::fromLatin1(mask);
        c.kontrol = kontrol;
        c.costDay = costDay;
        return AddCode(db(), c);
    };
    const qint64 p1short = code(1, "7");
    const qint64 p1long = code(1, "7123", 0, 0.123456);
    const qint64 p3kontrol = code(3, "7", 1, 0.1);
    code(3, "7123");
    code(4, "7123");
    const qint64 p5empty = code(5, "");
    const qint64 p5long = code(5, "8");
    const qint64 p6small = code(6, "ab9");
    const qint64 p6capitals = code(6, "CD");

    const struct {
        const char *number;
        qint64 plan;
        qint64 idMask; // 0: not found
    } cases[] = {
        {"71234", 1, p1long},                          // the longer code wins
        {"7999", 1, p1short}, {"71234", 3, p3kontrol}, // kontrol 1 wins over a longer code
        {"71", 4, 0},                                  // a code longer than the number never matches
        {"71234", 2, 0},                               // a plan without codes
        {"555", 5, p5empty},                           // the empty code matches every number
        {"", 5, p5empty},     {"81", 5, p5long},       {"", 1, 0},
        {"AB91", 6, p6small}, {"aB9", 6, p6small},     {"cd5", 6, p6capitals}, // letter case does not count
        {"ab", 6, 0},
    };
    db().CreateTempTable(QStringLiteral("tmpMask"), QString::fromLatin1(kImportMaskSelect));
    CodeDirectory directory;
    directory.load(db(), QStringLiteral("select * from phonemask order by idMask"));
    for (const auto &c : cases) {
        const QString number = QString::fromLatin1(c.number);
        const CodeMatch m = IsFoundCode(db(), number, c.plan);
        EXPECT_EQ(m.found, c.idMask != 0) << c.number << " plan " << c.plan;
        EXPECT_EQ(m.idMask, c.idMask) << c.number << " plan " << c.plan;
        const CodeMatch *fast = directory.find(number, c.plan);
        EXPECT_EQ(fast ? fast->idMask : 0, c.idMask) << c.number << " plan " << c.plan;
    }

    // Prices are money with four decimals; the row's other fields come along.
    const CodeMatch m = IsFoundCode(db(), QStringLiteral("71234"), 1);
    EXPECT_DOUBLE_EQ(m.costDay, 0.1235);
    EXPECT_DOUBLE_EQ(m.costNight, 0.2);
    EXPECT_EQ(m.direction, QStringLiteral("Минск"));
    EXPECT_EQ(m.dayStart, QTime(8, 0));
    EXPECT_EQ(m.nightStart, QTime(20, 0));
    EXPECT_DOUBLE_EQ(IsFoundCode(db(), QStringLiteral("71234"), 3).costDay, 0.1);
    db().DropTempTable(QStringLiteral("tmpMask"));
}

TEST_F(CodeLookup, AFailureIsShownAndCountsAsNotFound)
{
    db().DropTempTable(QStringLiteral("tmpMask"));
    QStringList notices;
    JobHooks hooks;
    hooks.notice = [&](const QString &, const QString &text, NoticeKind) { notices << text; };
    EXPECT_FALSE(IsFoundCode(db(), QStringLiteral("7"), 1, &hooks).found);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Ошибка обработки кодов городов "))) << notices[0].toStdString();

    // A number with quotes reaches the statement as a quoted value, never as SQL.
    db().CreateTempTable(QStringLiteral("tmpMask"), QString::fromLatin1(kImportMaskSelect));
    notices.clear();
    EXPECT_FALSE(IsFoundCode(db(), QStringLiteral("7\") or (\"1\"=\"1"), 2, &hooks).found);
    EXPECT_TRUE(notices.isEmpty());
    db().DropTempTable(QStringLiteral("tmpMask"));
}

} // namespace rating
