#pragma once

// The cost formula language: a small arithmetic expression evaluator.
//
// Plain C++ (no Qt) so that it can be built alone, e.g. for the fuzz target.
// It never throws and never crashes: every fault only sets the fault state, and
// the result follows one rule (see result()).
//
// Numbers are decimal (Decimal: 18 significant digits, halves to even): the money
// amounts and the numbers of a formula are held exactly, sums, differences and
// products of them are exact, and a quotient that is no finite decimal is rounded to
// 18 significant digits. int, frac, ceil, floor, %, roundto, abs, sign, max, min, sum
// and a power with a whole exponent work on the decimal value; the other functions
// (cos, sin, tan, asin, acos, atan, exp, ln, log, logn, sqrt, lnxp1, a power with a
// fractional exponent) are computed in extended binary floating point and their result
// taken to 18 significant digits.

#include "administration/rating/core/decimal.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rating {

enum class FormulaFault {
    None,
    InvalidCharacter, // a character outside the language (any non-Latin letter included)
    InvalidNumber,    // a run of digits, "," and "." that is not one decimal number
    Syntax,           // misplaced operator, bracket, ";" or function
    Brackets,         // more closing than opening brackets, or unequal counts at the end
    UnknownVariable,
    MissingOperand,   // an operator or function found fewer values than it needs
    DivisionByZero,   // "/" or "%" by 0
    Domain,           // a function's argument outside its domain (log of 0, sqrt of -1, ...)
    InvalidOperation, // a result that is not a finite number (overflow, ...)
    ExtraValues,      // more than one value left at the end
    NotParsed,        // evaluate() before setExpression()
};

// Short Russian text of a fault, for the command line and the windows.
const char *FormulaFaultText(FormulaFault fault);

class FormulaEvaluator {
public:
    using Value = Decimal;

    // Stores value under the lower-cased name, replacing an existing one.
    void setVariable(std::string_view name, Value value);
    // The same with the shortest decimal that reads back as value (0.7 as 0.7).
    void setVariable(std::string_view name, double value) { setVariable(name, Decimal::fromDouble(value)); }
    // Tokenises, checks and converts text to postfix order; false when a fault was found
    // (then the expression is not evaluated and the result is 0).
    bool setExpression(std::string_view text);
    // Runs the postfix form; false on a fault (the values already on the stack stay).
    bool evaluate();
    // The bottom value of the stack, or 0 when the stack is empty.
    Value result() const { return m_stack.empty() ? Value() : m_stack.front(); }

    FormulaFault fault() const { return m_fault; }
    // Position (0-based, in the text) near which a tokenising or checking fault was found; -1 otherwise.
    long faultPosition() const { return m_faultPos; }

    // One token of the converted expression.
    enum class Kind { Number, Variable, Operator, Function, Open, Close, Separator };
    enum Op {
        OpNone,
        OpNeg,
        OpPow,
        OpMul,
        OpDiv,
        OpMod,
        OpAdd,
        OpSub,
        FnCos,
        FnSin,
        FnTan,
        FnLog,
        FnLn,
        FnAsin,
        FnAcos,
        FnAtan,
        FnExp,
        FnSqrt,
        FnSqr,
        FnLogn,
        FnInt,
        FnFrac,
        FnAbs,
        FnCeil,
        FnFloor,
        FnLdexp,
        FnLnxp1,
        FnMax,
        FnMin,
        FnRoundto,
        FnSign,
        FnSum,
    };
    struct Token {
        Kind kind = Kind::Number;
        Op op = OpNone;
        Value number;
        std::string name; // variables
        int argc = 0;     // functions and operators
        long pos = 0;
    };

private:
    bool tokenize(std::string_view text, std::vector<Token> &out);
    bool check(std::vector<Token> &tokens);
    void toPostfix(const std::vector<Token> &tokens);
    bool fail(FormulaFault fault, long pos = -1);
    bool apply(const Token &token);

    std::vector<std::pair<std::string, Value>> m_variables;
    std::vector<Token> m_postfix;
    std::vector<Value> m_stack;
    FormulaFault m_fault = FormulaFault::NotParsed;
    long m_faultPos = -1;
    bool m_parsed = false;
};

// Convenience for the rating: the price of one call by the formula text with the
// three variables `cena`, `cenaMestn` (money: taken as their four-decimal values) and
// `sec`; the result as the nearest double. Faults give the result rule's value.
double EvaluateCallFormula(std::string_view formula, double cena, double cenaMestn, double sec,
                           FormulaFault *fault = nullptr);

} // namespace rating
