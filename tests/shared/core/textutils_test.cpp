/*
 * Checks the small helpers for time texts, strings, month names, sizes, rounding and calendar
 * dates. Most tests run one function over a table of inputs and expected results, with the edge
 * cases among them: empty text, negative numbers, values past a limit and invalid dates. The
 * helpers are called directly and share no fixture; the last test sets the program locale itself
 * before it relies on it.
 */
#include "shared/core/apperror.h"
#include "shared/core/programlocale.h"
#include "shared/core/textutils.h"

#include <QLocale>

#include <gtest/gtest.h>

// Parts count from the right: "01:30" is one minute and thirty seconds, and a lone "90" is
// seconds. Empty text gives 0.
TEST(TimeText, SecondsFromText)
{
    const struct {
        const char *text;
        int seconds;
    } cases[] = {{"00:01:30", 90}, {"01:30", 90}, {"90", 90}, {"1:00:00", 3600}, {"", 0}, {"00:00:xx", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TimeTextToSeconds(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

// Hours do not wrap at a day, so 360000 seconds are "100:00:00"; a negative duration is shown as
// zero.
TEST(TimeText, TextFromSeconds)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{3725, "01:02:05"}, {360000, "100:00:00"}, {0, "00:00:00"}, {59, "00:00:59"}, {-5, "00:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(SecondsToTimeText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

// Full minutes stay as they are and 61 goes up to 120. The last accepted input is 86399, which
// gives 86400; passing 86400 itself raises an error.
TEST(TimeText, RoundUpToMinute)
{
    const struct {
        qint64 in, out;
    } cases[] = {{61, 120}, {120, 120}, {0, 0}, {-3, 0}, {1, 60}, {3599, 3600}, {86399, 86400}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundUpToMinute(c.in), c.out) << c.in;
    EXPECT_THROW(RoundUpToMinute(86400), AppError);
    // A QTime ends at 23:59:59, so a full day has no value to return.
    EXPECT_THROW(SecondsToTime(24 * 3600), AppError);
    EXPECT_EQ(SecondsToTime(3725), QTime(1, 2, 5));
}

// Each "a" in "aaa" becomes "aa", giving six letters; searching the inserted text again would
// never end. The search respects case, and an empty search text changes nothing.
TEST(Text, ReplaceAllDoesNotRescanReplacedText)
{
    EXPECT_EQ(ReplaceAll(QStringLiteral("aaa"), QStringLiteral("a"), QStringLiteral("aa")), QStringLiteral("aaaaaa"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("Aa"), QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("Ab"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

// Keeps what follows the last "::", however many namespaces come before it.
TEST(Text, BareClassName)
{
    const struct {
        const char *className;
        const char *bare;
    } cases[] = {
        {"TfrmMain", "TfrmMain"},
        {"browsing::TfrmMain", "TfrmMain"},
        {"collection::lineconv::LineConvPanel", "LineConvPanel"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BareClassName(c.className), QString::fromLatin1(c.bare)) << c.className;
}

// Fields and positions count from 1. A field past the end gives an empty string, just like an
// empty field, so a caller cannot tell the two apart. PosFrom returns 0 when nothing is found.
TEST(Text, FieldsAndPositions)
{
    EXPECT_EQ(GetField(QStringLiteral("a;b;c"), QLatin1Char(';'), 3), QStringLiteral("c"));
    EXPECT_EQ(GetField(QStringLiteral("a;b"), QLatin1Char(';'), 5), QString());
    EXPECT_EQ(GetField(QStringLiteral("a;b"), QLatin1Char(';'), 3), QString());
    EXPECT_EQ(GetField(QStringLiteral("a;;c"), QLatin1Char(';'), 2), QString());
    EXPECT_EQ(PosFrom(QStringLiteral("b"), QStringLiteral("abcb"), 1), 2);
    EXPECT_EQ(PosFrom(QStringLiteral("b"), QStringLiteral("abcb"), 3), 4);
    EXPECT_EQ(PosFrom(QStringLiteral("x"), QStringLiteral("abcb"), 1), 0);
    // Overlapping matches count: "aa" starts at both the first and the second letter of "aaa".
    EXPECT_EQ(CountOccurrences(QStringLiteral("aaa"), QStringLiteral("aa")), 2);
    EXPECT_EQ(CountOccurrences(QStringLiteral("abc"), QString()), 0);
}

// IsDigits ignores spaces around the number but refuses a sign, a letter and an empty string.
TEST(Text, CharacterFilters)
{
    EXPECT_TRUE(IsDigits(QStringLiteral(" 123 ")));
    EXPECT_FALSE(IsDigits(QStringLiteral("")));
    EXPECT_FALSE(IsDigits(QStringLiteral("12a")));
    EXPECT_FALSE(IsDigits(QStringLiteral("-1")));

    QString result = QStringLiteral("keep");
    DigitsOnly(QStringLiteral("a1b2"), result);
    EXPECT_EQ(result, QStringLiteral("12"));
    result = QStringLiteral("keep");
    // With no digit in the input the result keeps its old value, so a caller must set it
    // beforehand.
    DigitsOnly(QStringLiteral("abc"), result);
    EXPECT_EQ(result, QStringLiteral("keep"));
    NumberCharsOnly(QStringLiteral("p=1,5.0 р"), result);
    EXPECT_EQ(result, QStringLiteral("1,5.0"));

    QString text = QStringLiteral(" a, ");
    // Spaces around the text go as well as the comma: " a, " becomes "a".
    TrimTrailingChar(text, QLatin1Char(','));
    EXPECT_EQ(text, QStringLiteral("a"));
    // Asking for more characters than there are empties the string.
    DropLastChars(text, 5);
    EXPECT_EQ(text, QString());

    QStringList list;
    // Each character of the second argument is a separator by itself. The list comes out in upper
    // case and in reverse order.
    SplitToUpperList(QStringLiteral("a.b,c"), QStringLiteral(".,"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
}

// The flag selects the form used within a date, in lower case; without it the name stands alone
// with a capital. A leading zero in the number is accepted.
TEST(Text, MonthNames)
{
    EXPECT_EQ(MonthName(QStringLiteral("3"), true), QStringLiteral("марта"));
    EXPECT_EQ(MonthName(QStringLiteral("03"), false), QStringLiteral("Март"));
    EXPECT_EQ(MonthName(QStringLiteral("12"), true), QStringLiteral("декабря"));
    // Too large, not a number, zero and empty all raise the same error, which quotes the rejected
    // text.
    for (const char *bad : {"13", "1a", "0", ""}) {
        try {
            MonthName(QString::fromUtf8(bad), true);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const AppError &e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Номер месяца находится вне допустимого диапазона: \"") +
                                            QString::fromUtf8(bad) + QLatin1Char('"')))
                << e.what();
        }
    }
}

// Units step by 1024 and have two decimals, while plain bytes are whole. The LL suffix in the last
// case keeps the product from overflowing an int before the division.
TEST(Numbers, FormatSize)
{
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {{1023, "1023 Byte(s)"},
                 {1024, "1.00 KB"},
                 {1536, "1.50 KB"},
                 {1048576, "1.00 MB"},
                 {1073741824, "1.00 GB"},
                 {0, "0 Byte(s)"},
                 {5LL * 1073741824 / 2, "2.50 GB"}};
    for (const auto &c : cases)
        EXPECT_EQ(FormatSize(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// Positive halves go up. Negative halves do not mirror them: -2.5 and -1.5 both give -2.
TEST(Numbers, RoundHalfUp)
{
    const struct {
        double in, out;
    } cases[] = {{2.5, 3}, {2.49, 2}, {3.0, 3}, {0.5, 1}, {-2.5, -2}, {-1.5, -2}, {-2.6, -3}, {-0.4, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundHalfUp(c.in), c.out) << c.in;
    // money keeps four decimals first: 2.49996 is 2.5000 as money, and so rounds up
    EXPECT_EQ(RoundHalfUp(2.49996), 2);
    EXPECT_EQ(RoundMoneyHalfUp(2.49996), 3);
    // Four decimals make this 2.4999, still below the half, so it goes down.
    EXPECT_EQ(RoundMoneyHalfUp(2.49994), 2);
}

// 2 and 3 January 2010 are a Saturday and a Sunday. February 2008 checks the leap day, December
// 2009 a month that ends the year.
TEST(Calendar, WeekendsAndMonths)
{
    EXPECT_TRUE(IsWeekend(QDate(2010, 1, 2)));
    EXPECT_TRUE(IsWeekend(QDate(2010, 1, 3)));
    EXPECT_FALSE(IsWeekend(QDate(2010, 1, 4)));

    QDate first, last;
    MonthBounds(QDate(2008, 2, 15), first, last);
    EXPECT_EQ(first, QDate(2008, 2, 1));
    EXPECT_EQ(last, QDate(2008, 2, 29));
    MonthBounds(QDate(2009, 12, 31), first, last);
    EXPECT_EQ(first, QDate(2009, 12, 1));
    EXPECT_EQ(last, QDate(2009, 12, 31));
    // An invalid date stands for the current month.
    MonthBounds(QDate(), first, last);
    EXPECT_EQ(first, QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
}

// QLocale() returns the default locale, so ApplyProgramLocale has to run before the decimal point
// is checked.
TEST(Calendar, ProgramDateFormats)
{
    ApplyProgramLocale();
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1234.5"));
    EXPECT_EQ(DateText(QDate(2010, 1, 2)), QStringLiteral("02.01.2010"));
    EXPECT_EQ(TimeText(QTime(3, 4, 5)), QStringLiteral("03:04:05"));
    // Day and month may have one digit, a year of 09 means 2009, and the ISO form is read too. A
    // day that does not exist, such as 31 February, gives an invalid date rather than moving into
    // March.
    const struct {
        const char *text;
        QDate date;
    } cases[] = {{"02.01.2010", QDate(2010, 1, 2)}, {"2.1.2010", QDate(2010, 1, 2)}, {"31.12.09", QDate(2009, 12, 31)},
                 {"2010-01-02", QDate(2010, 1, 2)}, {"31.02.2010", QDate()},         {"x", QDate()}};
    for (const auto &c : cases)
        EXPECT_EQ(ParseDateText(QString::fromLatin1(c.text)), c.date) << c.text;
}
