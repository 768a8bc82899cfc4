/*
 * Checks how strings, dates and numbers are turned into SQL text, mostly by comparing them with
 * literal expected results. The date tests also follow the failure path: an invalid date is
 * written to the log, if one is passed, and then raised as AppError.
 */
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/cp1251.h"
#include "shared/core/sqltext.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

// Besides quotes and backslashes this covers line breaks, the zero character, written \0, and
// 0x1A, written \Z; Cyrillic letters pass unchanged.
TEST(SqlText, QuoteEscapesEverythingThatEndsALiteral)
{
    const struct {
        QString in, out;
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("\"abc\"")},
        {QStringLiteral("a\"b"), QStringLiteral("\"a\\\"b\"")},
        {QStringLiteral("a\\b"), QStringLiteral("\"a\\\\b\"")},
        {QStringLiteral("O'Brien"), QStringLiteral("\"O\\'Brien\"")},
        {QStringLiteral("a\r\nb"), QStringLiteral("\"a\\r\\nb\"")},
        {QString(QChar(0)) + QStringLiteral("x") + QChar(0x1A), QStringLiteral("\"\\0x\\Z\"")},
        {QStringLiteral("Иванов"), QStringLiteral("\"Иванов\"")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlQuote(c.in), c.out) << c.in.toStdString();
    // The backslashes are doubled because the string literal is parsed first: 8\\_0\\% reaches
    // LIKE as 8\_0\%, where _ and % stand for themselves.
    EXPECT_EQ(SqlLikeLiteral(QStringLiteral("8_0%")), QStringLiteral("8\\\\_0\\\\%"));
    EXPECT_EQ(SqlIdentifier(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
}

TEST(SqlText, Dates)
{
    const QDateTime moment(QDate(2009, 12, 31), QTime(23, 59));
    EXPECT_EQ(SqlDate(moment), QStringLiteral("\"2009-12-31\""));
    EXPECT_EQ(SqlDate(QDate(2009, 12, 1)), QStringLiteral("\"2009-12-01\""));
    // Unlike SqlDate, the result has no quotes around it.
    EXPECT_EQ(SqlDateTime(moment), QStringLiteral("2009-12-31 23:59:00"));
}

TEST(SqlText, InvalidDateIsLoggedAndRaised)
{
    QTemporaryDir dir;
    const LogFile log(dir.filePath(QStringLiteral("error.log")));
    try {
        SqlDate(QDate(), &log);
        FAIL() << "no error";
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка преобразования даты. ")));
    }
    // A null log skips the logging but not the exception.
    EXPECT_THROW(SqlDateTime(QDateTime(), nullptr), AppError);
    QFile file(log.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cp1251::decode(file.readAll()).contains(QStringLiteral(", Ошибка преобразования даты. ")));
}

// Fifteen significant digits, so 0.1 + 0.2 gives 0.3. The exponent form begins at 1E-6 for small
// values and is used for 1E15; NaN becomes 0.
TEST(SqlText, NumbersInGeneralFormat)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {1.38, "1.38"},
        {0.3, "0.3"},
        {12, "12"},
        {-2.5, "-2.5"},
        {0, "0"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {0.0000015, "1.5E-6"},
        {1.0 / 3.0, "0.333333333333333"},
        {123456789.123456789, "123456789.123457"},
        {1e15, "1E15"},
        {0.1 + 0.2, "0.3"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlNumber(c.value), QString::fromLatin1(c.text)) << c.text;
}
