// The cost formula language: lexical rules, rewrites, priorities, functions and the result rule.
#include "administration/rating/core/formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace rating {

namespace {

struct Case {
    const char *text;
    double expected;
    FormulaFault fault;
};

double run(const char *text, FormulaFault *fault)
{
    FormulaEvaluator e;
    e.setVariable("Cena", 0.5);
    e.setVariable("CENAMESTN", 0.1);
    e.setVariable("sec", 90);
    if (e.setExpression(text))
        e.evaluate();
    *fault = e.fault();
    return e.result().toDouble();
}

const FormulaFault ok = FormulaFault::None;

} // namespace

TEST(Formula, TableOfCases)
{
    const Case cases[] = {
        // the default formula and the variables (any letter case)
        {"((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2", 1.38, ok},
        {"CENA+Cena+cena", 1.5, ok},
        {"SEC", 90, ok},
        // numbers: decimal comma or point, exponent notation
        {"2,5", 2.5, ok},
        {"2.5", 2.5, ok},
        {",5", 0.5, ok},
        {"5.", 5, ok},
        {"1.5e3", 1500, ok},
        {"2e 3", 2000, ok},
        {"1.2.3", 0, FormulaFault::InvalidNumber},
        {"1,2.3", 0, FormulaFault::InvalidNumber},
        {".", 0, FormulaFault::InvalidNumber},
        {"2e-3", 2, FormulaFault::UnknownVariable}, // 2 times the variable e, minus 3
        {"exp(0)", 1, ok},
        // characters outside the language
        {"цена*2", 0, FormulaFault::InvalidCharacter},
        {"2 # 3", 0, FormulaFault::InvalidCharacter},
        {"2\t+3", 0, FormulaFault::InvalidCharacter},
        // implicit multiplication
        {"2 3", 6, ok},
        {"2(1+1)", 4, ok},
        {"2cena", 1, ok},
        {"(1)(2)", 2, ok},
        {"2sqr(3)", 18, ok},
        // unary signs
        {"2*-3", -6, ok},
        {"--5", 5, ok},
        {"---5", -5, ok},
        {"+5", 5, ok},
        {"2--3", 5, ok},
        {"-(2+3)", -5, ok},
        {"max(-1;+2)", 2, ok},
        // priorities and grouping
        {"1+2*3", 7, ok},
        {"2^3^2", 64, ok},
        {"-2^2", 4, ok},
        {"2^-2", 0.25, ok},
        {"8/4/2", 1, ok},
        {"10-4-3", 3, ok},
        {"[1+2]*{3}", 9, ok},
        {"(1+2]", 3, ok},
        // operators
        {"7%3", 1, ok},
        {"-7%3", -1, ok},
        {"7.5%2", 1.5, ok},
        {"sec/0", 0, FormulaFault::DivisionByZero},
        {"5+sec%0", 5, FormulaFault::DivisionByZero},
        {"(-8)^(1/3)", 0, FormulaFault::Domain},
        {"(-2)^3", -8, ok},
        {"0^-1", 0, FormulaFault::InvalidOperation},
        // functions
        {"max(1;5;3)", 5, ok},
        {"min(4;2;8)", 2, ok},
        {"sum(1;2;3)", 6, ok},
        {"max(7)", 7, ok},
        {"sum(1;max(2;9);3)", 13, ok},
        {"roundto(2.5;0)", 2, ok},
        {"roundto(3.5;0)", 4, ok},
        {"roundto(1234;2)", 1200, ok},
        {"roundto(1.26;-1)", 1.3, ok},
        {"logn(2;8)", 3, ok},
        {"logn(1;8)", 0, FormulaFault::Domain},
        {"ldexp(3;2)", 12, ok},
        {"ldexp(1;2.5)", 4, ok},
        {"log(100)", 2, ok},
        {"ln(1)", 0, ok},
        {"ln(0)", 0, FormulaFault::Domain},
        {"5+sqrt(-1)", 5, FormulaFault::Domain},
        {"sqrt(16)", 4, ok},
        {"asin(2)", 0, FormulaFault::Domain},
        {"lnxp1(-1)", 0, FormulaFault::Domain},
        {"lnxp1(0)", 0, ok},
        {"int(-2.7)", -2, ok},
        {"frac(2.75)", 0.75, ok},
        {"abs(-3)", 3, ok},
        {"ceil(2.1)", 3, ok},
        {"floor(-2.1)", -3, ok},
        {"ceil(1e10)", 0, FormulaFault::InvalidOperation},
        {"sign(-2)+sign(0)+sign(5)", 0, ok},
        {"cos(0)+sin(0)+tan(0)+atan(0)", 1, ok},
        {"exp(100000)", 0, FormulaFault::InvalidOperation},
        // faults found before evaluation give 0
        {"sin 2", 0, FormulaFault::Syntax},
        {"sin", 0, FormulaFault::Syntax},
        {"(1+2", 0, FormulaFault::Brackets},
        {"1+2)", 0, FormulaFault::Brackets},
        {"1+", 0, FormulaFault::Syntax},
        {"*2", 0, FormulaFault::Syntax},
        {"2*/3", 0, FormulaFault::Syntax},
        {"(*2)", 0, FormulaFault::Syntax},
        {"2*(", 0, FormulaFault::Syntax},
        {"(2+)", 0, FormulaFault::Syntax},
        {"max(;1)", 0, FormulaFault::Syntax},
        {"max(1;;2)", 0, FormulaFault::Syntax},
        {"max(1;)", 0, FormulaFault::Syntax},
        {";1", 0, FormulaFault::Syntax},
        {"1;", 0, FormulaFault::Syntax},
        {"neg 5", 0, FormulaFault::Syntax},
        // faults found while evaluating: the bottom of the stack
        {"cena + x * 2", 0.5, FormulaFault::UnknownVariable},
        {"1;2", 1, FormulaFault::ExtraValues},
        {"sin(1;2)", 1, FormulaFault::ExtraValues},
        {"3*()", 3, FormulaFault::MissingOperand},
        // empty expressions
        {"", 0, ok},
        {"   ", 0, ok},
        {"--", 0, ok},
    };
    for (const Case &c : cases) {
        FormulaFault fault = ok;
        const double value = run(c.text, &fault);
        EXPECT_NEAR(value, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.text;
        EXPECT_EQ(int(fault), int(c.fault)) << c.text;
    }
}

TEST(Formula, DefaultFormulaForACallOfZeroSecondsChargesTheConnection)
{
    const char *formula = "((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2";
    EXPECT_NEAR(EvaluateCallFormula(formula, 0.5, 0.1, 0), 0.3, 1e-15);
    EXPECT_NEAR(EvaluateCallFormula(formula, 0.5, 0.1, 90), 1.38, 1e-15);
    FormulaFault fault = ok;
    EXPECT_EQ(EvaluateCallFormula("цена", 0.5, 0.1, 90, &fault), 0.0);
    EXPECT_EQ(fault, FormulaFault::InvalidCharacter);
}

TEST(Formula, OneEvaluatorServesSeveralExpressionsAndValues)
{
    FormulaEvaluator e;
    EXPECT_FALSE(e.evaluate()); // nothing set yet
    EXPECT_EQ(e.result().toDouble(), 0);
    e.setVariable("a", 1);
    e.setVariable("A", 2); // replaces
    ASSERT_TRUE(e.setExpression("a*10"));
    EXPECT_TRUE(e.evaluate());
    EXPECT_EQ(e.result().toDouble(), 20);
    EXPECT_FALSE(e.setExpression("a*"));
    EXPECT_FALSE(e.evaluate());
    EXPECT_EQ(e.result().toDouble(), 0);
    ASSERT_TRUE(e.setExpression("a+1"));
    EXPECT_TRUE(e.evaluate());
    EXPECT_EQ(e.result().toDouble(), 3);
}

TEST(Formula, HostileInputNeitherCrashesNorThrows)
{
    const std::string deep = std::string(20000, '(') + "1" + std::string(20000, ')');
    std::string many = "max(";
    for (int i = 0; i < 10000; ++i)
        many += "1;";
    many += "2)";
    const std::string longNumber = std::string(6000, '9');
    const std::string binary("1\0+2", 4);
    for (const std::string &text : {deep, many, longNumber, binary, std::string(10000, '-') + "1"}) {
        FormulaEvaluator e;
        e.setExpression(text);
        e.evaluate();
        (void)e.result();
    }
    SUCCEED();
}

} // namespace rating

namespace rating {

namespace {

// The result of formula for a call with the prices given as money and sec seconds, as
// the exact decimal text.
std::string exactResult(const char *formula, double cena, double cenaMestn, long long sec, FormulaFault *fault)
{
    FormulaEvaluator e;
    e.setVariable("cena", Decimal::fromMoney(cena));
    e.setVariable("cenamestn", Decimal::fromMoney(cenaMestn));
    e.setVariable("sec", Decimal::fromInteger(sec));
    if (e.setExpression(formula))
        e.evaluate();
    *fault = e.fault();
    return e.result().toString();
}

// units / 10^decimals in plain notation, by integer arithmetic alone.
std::string scaledText(long long units, int decimals)
{
    const bool negative = units < 0;
    unsigned long long u = negative ? 0ULL - (unsigned long long)units : (unsigned long long)units;
    unsigned long long pow = 1;
    for (int i = 0; i < decimals; ++i)
        pow *= 10;
    std::string text = std::to_string(u / pow);
    std::string fraction = std::to_string(u % pow);
    fraction = std::string(size_t(decimals) - fraction.size(), '0') + fraction;
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    if (!fraction.empty())
        text += "." + fraction;
    return (negative && u != 0 ? "-" : "") + text;
}

} // namespace

// Money is its four-decimal value: the rounding functions see 0.7 x 45 / 60 as 0.525 and
// 1.1 x 858 / 60 as 15.73, not as the nearest binary fractions.
TEST(FormulaMoney, RoundingCasesGiveTheExactDecimalResult)
{
    struct Money {
        const char *formula;
        double cena;
        long long sec;
        const char *expected;
    };
    const Money cases[] = {
        {"int(cena*ceil(sec/60)*10)/10", 0.70, 45, "0.7"},
        {"ceil(cena*sec/60*100)/100", 1.1, 858, "15.73"},
        {"roundto(cena*sec/60;-2)", 0.1, 15, "0.02"},   // 0.025: halfway, to the even 0.02
        {"roundto(cena*sec/60;-2)", 0.1, 21, "0.04"},   // 0.035 to 0.04
        {"roundto(cena*sec/60;-2)", 0.1, 27, "0.04"},   // 0.045 to 0.04
        {"roundto(cena*sec/60;-2)", 0.13, 45, "0.1"},   // 0.0975 to 0.10
        {"roundto(-cena*sec/60;-2)", 0.1, 15, "-0.02"}, // halves to even below 0 too
        {"ceil(cena*sec*10)", 0.1, 3, "3"},
        {"int(cena*100)", 0.29, 0, "29"},
        {"floor(cena*sec)", 0.7, 10, "7"},
        {"frac(cena*sec)", 0.7, 3, "0.1"},
        {"cena*sec % 1", 0.7, 3, "0.1"},
        {"-cena*sec % 1", 0.7, 3, "-0.1"},
        {"cena*sec", 0.1234, 3, "0.3702"},
        {"cena*sec", 0.12345, 1, "0.1235"}, // money keeps four decimals
        {"cena+0.2", 0.1, 0, "0.3"},
        {"int(cena/60*sec*100)", 0.5, 60, "50"},
        {"1/3", 0, 0, "0.333333333333333333"}, // a quotient: 18 significant digits
        {"2/3", 0, 0, "0.666666666666666667"},
        {"10^-3", 0, 0, "0.001"},
        {"2^-2", 0, 0, "0.25"},
        {"1.5e3", 0, 0, "1500"},
        {"roundto(1234;2)", 0, 0, "1200"},
        {"roundto(1.26;-1)", 0, 0, "1.3"},
        {"roundto(2.5;0)", 0, 0, "2"},
        {"roundto(3.5;0)", 0, 0, "4"},
        {"0.1+0.2-0.3", 0, 0, "0"},
        {"123456789012.3456*10", 0, 0, "1234567890123.456"},
    };
    for (const Money &c : cases) {
        FormulaFault fault = FormulaFault::NotParsed;
        EXPECT_EQ(exactResult(c.formula, c.cena, 0, c.sec, &fault), c.expected)
            << c.formula << " cena " << c.cena << " sec " << c.sec;
        EXPECT_EQ(fault, FormulaFault::None) << c.formula;
        // and as the rating writes it
        EXPECT_EQ(EvaluateCallFormula(c.formula, c.cena, 0, double(c.sec)), std::stod(c.expected)) << c.formula;
    }
}

// Prices x durations against integer arithmetic on units of 1/10000.
TEST(FormulaMoney, PriceTimesDurationSweepMatchesIntegerArithmetic)
{
    unsigned state = 20270104;
    auto next = [&state](unsigned below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 4) % below;
    };
    int compared = 0;
    for (int i = 0; i < 60000; ++i) {
        const long long c = i % 3 == 0 ? next(20000) : next(2000000); // up to 200.0000 a minute
        const long long s = i % 5 == 0 ? next(180) : next(36000);
        const double cena = double(c) / 10000.0;
        FormulaFault fault = FormulaFault::NotParsed;
        // int(cena*ceil(sec/60)*10)/10: whole tenths of the price of the begun minutes
        const long long minutes = (s + 59) / 60;
        ASSERT_EQ(exactResult("int(cena*ceil(sec/60)*10)/10", cena, 0, s, &fault), scaledText(c * minutes / 1000, 1))
            << c << " " << s;
        // ceil(cena*sec/60*100)/100: the price per second rounded up to hundredths
        ASSERT_EQ(exactResult("ceil(cena*sec/60*100)/100", cena, 0, s, &fault), scaledText((c * s + 5999) / 6000, 2))
            << c << " " << s;
        // roundto(cena*sec/60;-2): to hundredths, halves to even
        long long q = c * s / 6000;
        const long long r = c * s % 6000;
        if (2 * r > 6000 || (2 * r == 6000 && q % 2 != 0))
            ++q;
        ASSERT_EQ(exactResult("roundto(cena*sec/60;-2)", cena, 0, s, &fault), scaledText(q, 2)) << c << " " << s;
        // the default formula: (cena*sec + cenaMestn*sec + 30*cena) / 50 exactly, written
        // as the rating writes it (15 significant digits)
        const long long m = next(50000);
        const long long n = c * s + m * s + 30 * c; // in 1/10000, times 50
        char written[64];
        std::snprintf(written, sizeof written, "%.15g",
                      EvaluateCallFormula("((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2", cena, double(m) / 10000.0,
                                          double(s)));
        ASSERT_EQ(written, scaledText(n * 2, 6)) << c << " " << m << " " << s;
        ++compared;
    }
    EXPECT_EQ(compared, 60000);
}

// The default formula writes what it wrote when the numbers were extended binary ones
// (a table made by that evaluator).
TEST(FormulaMoney, DefaultFormulaWritesWhatItWroteBefore)
{
    struct Before {
        long long cena, cenaMestn, sec; // prices in units of 1/10000
        const char *written;
    };
    const Before cases[] = {
#include "defaultformula_before.inc"
    };
    for (const Before &c : cases) {
        char written[64];
        std::snprintf(written, sizeof written, "%.15g",
                      EvaluateCallFormula("((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2", double(c.cena) / 10000.0,
                                          double(c.cenaMestn) / 10000.0, double(c.sec)));
        EXPECT_STREQ(written, c.written) << c.cena << " " << c.cenaMestn << " " << c.sec;
    }
}

// The decimal numbers themselves: reading, the range, conversions.
TEST(FormulaMoney, DecimalReadsRoundsAndConverts)
{
    struct Read {
        const char *text;
        bool ok;
        const char *value;
    };
    const Read reads[] = {
        {"0.7", true, "0.7"},
        {"000.0500", true, "0.05"},
        {"1234567890123456789", true, "1234567890123456790"},      // 19 digits: rounded to 18
        {"1234567890123456785", true, "1234567890123456780"},      // halfway: to even
        {"1234567890123456785.0001", true, "1234567890123456790"}, // past halfway
        {"0.1234567890123456785", true, "0.123456789012345678"},
        {"1e3", true, "1000"},
        {"2.5e-3", true, "0.0025"},
        {"1e5000", false, ""},
        {"1e-5000", true, "0"},
        {"1.2.3", false, ""},
        {"", false, ""},
        {"-", false, ""},
    };
    for (const Read &r : reads) {
        Decimal d;
        EXPECT_EQ(Decimal::parse(r.text, d), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(d.toString(), r.value) << r.text;
        }
    }
    EXPECT_EQ(Decimal::fromDouble(0.7).toString(), "0.7");
    EXPECT_EQ(Decimal::fromMoney(0.70000001).toString(), "0.7");
    EXPECT_EQ(Decimal::fromScaled(15730, 3).toDouble(), 15.73);
    EXPECT_EQ(Decimal::fromScaled(1, 30).toDouble(), 1e-30);
    EXPECT_EQ((Decimal::fromScaled(1, 1) + Decimal::fromScaled(2, 1)).toDouble(), 0.3);
    // a sum across far scales keeps the larger operand's digits
    const Decimal big = Decimal::fromScaled(123456789012345678, 0);
    EXPECT_EQ((big + Decimal::fromScaled(4, 25)).toString(), "123456789012345678");
    EXPECT_EQ((big - Decimal::fromScaled(6, 1)).toString(), "123456789012345677");
    EXPECT_EQ((big + Decimal::fromScaled(5, 1)).toString(), "123456789012345678"); // halfway, even
    // to double: the nearest one, as the text read by the library gives it
    unsigned state = 7;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        const long long units = (long long)(state >> 2) * 1000003LL + (long long)(state % 977); // up to 18 digits
        const int decimals = int(state % 40);
        const Decimal d = Decimal::fromScaled(units, decimals);
        ASSERT_EQ(d.toDouble(), std::stod(d.toString())) << d.toString();
    }
    Decimal huge;
    ASSERT_TRUE(Decimal::parse("9e4932", huge));
    EXPECT_FALSE((huge * huge).isFinite());
    EXPECT_TRUE((Decimal::fromInteger(1) / Decimal::fromInteger(7) * Decimal::fromInteger(7)).isFinite());
}

} // namespace rating
