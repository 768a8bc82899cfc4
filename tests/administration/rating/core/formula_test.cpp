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
    return double(e.result());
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
    EXPECT_EQ(e.result(), 0);
    e.setVariable("a", 1);
    e.setVariable("A", 2); // replaces
    ASSERT_TRUE(e.setExpression("a*10"));
    EXPECT_TRUE(e.evaluate());
    EXPECT_EQ(e.result(), 20);
    EXPECT_FALSE(e.setExpression("a*"));
    EXPECT_FALSE(e.evaluate());
    EXPECT_EQ(e.result(), 0);
    ASSERT_TRUE(e.setExpression("a+1"));
    EXPECT_TRUE(e.evaluate());
    EXPECT_EQ(e.result(), 3);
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
