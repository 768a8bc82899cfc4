/*
 * Checks the expression language of the reports by parsing a text, evaluating it against a context
 * and comparing the result as text. The context answers names from a table, gives one fixed value
 * for aggregates and records the failures of user functions. Faults take two ways: inside a user
 * function they are recorded and leave an empty result, elsewhere they come out as an
 * ExpressionError that carries a position. Text templates, which embed such expressions in
 * brackets, are evaluated with the same context.
 */
#include "administration/reports/core/expression.h"
#include "administration/reports/core/reportpage.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Names answered from a table; failures of user functions recorded.
class TableContext : public EvalContext {
public:
    // Keys must be in lower case, because name() receives the lowered name and looks it up
    // exactly.
    QHash<QString, QVariant> names;
    QStringList failures;

    Value name(const QString &lowerName) override
    {
        // Presence is tested, not the value: a name with a null value, like "nothing" in
        // Fixture(), is known and must not count as an error.
        if (!names.contains(lowerName))
            throw ExpressionError(QStringLiteral("unknown name \"%1\"").arg(lowerName));
        return Value::fromVariant(names.value(lowerName));
    }
    // The same answer for any aggregate, so "SUM(ring_money) + 1" is 43 and checks only that the
    // aggregate is asked of the context.
    Value aggregate(const void *) override { return Value::fromNumber(42); }
    void userFunctionFailed(const QString &function, const QString &message) override
    {
        failures << function + QStringLiteral(", ") + message;
    }
};

QString Eval(const QString &text, TableContext &ctx)
{
    return Expression::parse(text).evaluate(ctx).toText();
}

// The values cover the ways a field can be read: a number, a text that reads as a number with a
// decimal comma, a text that doesn't, an empty text and a null. 3725 seconds are 1 hour, 2 minutes
// and 5 seconds.
TableContext Fixture()
{
    TableContext ctx;
    ctx.names.insert(QStringLiteral("sec"), 3725);
    ctx.names.insert(QStringLiteral("ring_money"), 12.5);
    ctx.names.insert(QStringLiteral("pe_name"), QStringLiteral("Иванов"));
    ctx.names.insert(QStringLiteral("comma"), QStringLiteral("2,5"));
    ctx.names.insert(QStringLiteral("word"), QStringLiteral("abc"));
    ctx.names.insert(QStringLiteral("empty"), QString());
    ctx.names.insert(QStringLiteral("nothing"), QVariant());
    ctx.names.insert(QStringLiteral("day"), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    return ctx;
}

struct Case {
    const char *expression;
    const char *result;
};

} // namespace

TEST(UserFunctions, ResultsAsTheOldReportsPrintThem)
{
    // MYROUNDCURR rounds twice: 2.49996 becomes 2.5000 and then 3, where MYROUNDFLOAT goes
    // straight to 2. A text that is no number counts as 0 in these functions, although "word * 2"
    // is a fault in plain arithmetic. MYSECTOTIME drops fractions of a second and lets hours pass
    // 24: 90061 = 25*3600 + 61.
    const Case cases[] = {
        {"MYROUNDCURR(2.5)", "3"},
        {"MYROUNDCURR(2.49996)", "3"}, // four decimals first
        {"MYROUNDCURR(0.45)", "0"},
        {"MYROUNDCURR(-0.2)", "0"},
        {"myroundcurr(comma)", "3"}, // a comma as separator, any case
        {"MYROUNDCURR('7.5')", "8"},
        {"MYROUNDCURR(empty)", "0"},
        {"MYROUNDCURR(nothing)", "0"},
        {"MYROUNDCURR(word)", "0"},
        {"MYROUNDFLOAT(2.49996)", "2"}, // no four-decimal step
        {"MyRoundFloat(2.5)", "3"},
        {"MYROUNDFLOAT(word)", "0"},
        {"ABS(-12.25)", "12.25"},
        {"abs('-3,5')", "3.5"},
        {"ABS(word)", "0"},
        {"MYSECTOTIME(3725)", "01:02:05"},
        {"MYSECTOTIME(sec)", "01:02:05"},
        {"MYSECTOTIME(90061)", "25:01:01"}, // hours beyond a day
        {"MYSECTOTIME(59.9)", "00:00:59"},
        {"MYSECTOTIME(empty)", "00:00:00"},
        {"MYSECTOTIME(word)", "00:00:00"},
        {"MYSECTOTIME(sec) + ' с'", "01:02:05 с"},
    };
    for (const Case &c : cases) {
        // A fresh context for each case, so the failure list checked below belongs to this case
        // alone.
        TableContext ctx = Fixture();
        EXPECT_EQ(Eval(QString::fromUtf8(c.expression), ctx), QString::fromUtf8(c.result)) << c.expression;
        EXPECT_TRUE(ctx.failures.isEmpty()) << c.expression;
    }
}

TEST(UserFunctions, AnErrorIsReportedWithTheFunctionNameAndLeavesTheResultEmpty)
{
    TableContext ctx = Fixture();
    // The division fails inside the argument, yet only the function's own result becomes empty;
    // the text around it survives as "<>".
    EXPECT_EQ(Eval(QStringLiteral("'<' + MYROUNDCURR(1 / 0) + '>'"), ctx), QStringLiteral("<>"));
    EXPECT_EQ(Eval(QStringLiteral("MYSECTOTIME(missing)"), ctx), QString());
    EXPECT_EQ(Eval(QStringLiteral("MYSECTOTIME(1000000000 * 1000000000)"), ctx), QString()); // no overflow
    // The three calls share one context, so the entries stand in the order of the calls.
    EXPECT_EQ(ctx.failures, QStringList({QStringLiteral("MYROUNDCURR, division by zero"),
                                         QStringLiteral("MYSECTOTIME, unknown name \"missing\""),
                                         QStringLiteral("MYSECTOTIME, 1000000000000000000 seconds are out of range")}));
}

TEST(Expressions, Evaluate)
{
    // "+" adds when both sides read as numbers and joins texts otherwise, with a null counting as
    // 0 beside a number. As a condition an empty text is false and a word is true, hence 0 + 2 =
    // 2. The last case requires the printed form to hide the binary remainder of 0.1 + 0.2.
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.5"},
        {"-ring_money + 0.5", "-12"},
        {"PE_NAME", "Иванов"}, // names are case-insensitive
        {"'Итого: ' + ring_money", "Итого: 12.5"},
        {"pe_name + ' ' + 'И.'", "Иванов И."},
        {"'it''s'", "it's"},
        {"nothing", ""},
        {"nothing + 1", "1"},
        {"comma * 2", "5"},
        {"IF(ring_money > 10, 'много', 'мало')", "много"},
        {"if(ring_money < 10, 'много', 'мало')", "мало"},
        {"IF(pe_name = 'Иванов' and not (sec <> 3725), 1, 0)", "1"},
        {"IF(empty, 1, 0) + IF(word or 0, 2, 0)", "2"},
        {"'10' > 9", "1"}, // a text that reads as a number compares as a number
        {"'b' > 'a'", "1"},
        {"sec >= 3725", "1"},
        {"day", "05.03.2024 14:07:09"},
        {"FORMATDATETIME('dd.MM.yy hh:mm', day)", "05.03.24 14:07"},
        {"FORMATFLOAT('# ### ##0.00', 1234567.891)", "1 234 567.89"},
        {"FORMATFLOAT('0.00', ring_money)", "12.50"},
        {"SUM(ring_money) + 1", "43"},
        {"0.1 + 0.2", "0.3"},
    };
    for (const Case &c : cases) {
        TableContext ctx = Fixture();
        EXPECT_EQ(Eval(QString::fromUtf8(c.expression), ctx), QString::fromUtf8(c.result)) << c.expression;
    }
}

TEST(Expressions, FaultsNameTheirPlace)
{
    struct Fault {
        const char *text;
        // Counted from 0. "1 +" fails at 3, the end of the text, where an operand is due; an
        // unclosed quote is reported where it opens.
        int position; // -1: an evaluation fault
    };
    const Fault faults[] = {
        {"1 +", 3},      {"(1 + 2", 6}, {"'open", 0},  {"1 2", 2},       {"FOO(1)", 0},   {"SUM(SUM(x))", 0},
        {"IF(1, 2)", 0}, {"#", 0},      {"1 / 0", -1}, {"word * 2", -1}, {"unknown", -1},
    };
    for (const Fault &f : faults) {
        TableContext ctx = Fixture();
        try {
            Eval(QString::fromUtf8(f.text), ctx);
            ADD_FAILURE() << f.text << " gave no error";
        } catch (const ExpressionError &e) {
            EXPECT_EQ(e.position(), f.position) << f.text << ": " << e.what();
        }
    }
}

TEST(Expressions, DeepNestingIsRefusedNotOverflowed)
{
    TableContext ctx = Fixture();
    EXPECT_THROW(Expression::parse(QString(100000, QLatin1Char('('))), ExpressionError);
    EXPECT_THROW(Expression::parse(QString(100000, QLatin1Char('-')) + QStringLiteral("1")), ExpressionError);
    // No brackets here: a long flat chain of additions has to be refused just like deep nesting.
    QString chain = QStringLiteral("1");
    for (int i = 0; i < 5000; ++i)
        chain += QStringLiteral("+1");
    EXPECT_THROW(Expression::parse(chain), ExpressionError);
}

TEST(TextTemplates, EmbeddedExpressionsAndFormats)
{
    TableContext ctx = Fixture();
    // The page count is answered with a mark, which must come through the template unchanged.
    ctx.names.insert(QStringLiteral("pages"), QString(kPageCountMark));
    ctx.names.insert(QStringLiteral("page"), 2);
    EXPECT_EQ(TextTemplate::parse(QStringLiteral("Стр. [PAGE] из [PAGES]")).evaluate(ctx, {}, {}),
              QStringLiteral("Стр. 2 из ") + kPageCountMark);
    // A doubled "[" stands for a literal one, and a "]" outside an expression is plain text. The
    // number format turns 12.5 into 12.50.
    EXPECT_EQ(TextTemplate::parse(QStringLiteral("[[x] = [ring_money]")).evaluate(ctx, QStringLiteral("0.00"), {}),
              QStringLiteral("[x] = 12.50"));
    // The last argument formats dates. The bracket inside the quotes does not end the expression.
    EXPECT_EQ(TextTemplate::parse(QStringLiteral("[day] ['a]b']")).evaluate(ctx, {}, QStringLiteral("dd.MM")),
              QStringLiteral("05.03 a]b"));
    try {
        TextTemplate::parse(QStringLiteral("Итого [SUM(ring_money]"));
        ADD_FAILURE();
    } catch (const ExpressionError &e) {
        // Counted from the start of the template, in characters: the expression begins at 7 and is
        // 14 long, so the missing parenthesis is noticed at 21, where "]" stands.
        EXPECT_EQ(e.position(), 21);
    }
    EXPECT_THROW(TextTemplate::parse(QStringLiteral("a [b")), ExpressionError);
}
