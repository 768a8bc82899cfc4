#include "administration/rating/core/formula.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace rating {

namespace {

using Value = FormulaEvaluator::Value;
using Kind = FormulaEvaluator::Kind;
using Op = FormulaEvaluator::Op;
using Token = FormulaEvaluator::Token;

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || c == '_';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct NameEntry {
    const char *name;
    Op op;
    int argc; // 0: any number of arguments
};

// The operations that have a name; any other name is a variable.
constexpr NameEntry kNames[] = {
    {"neg", FormulaEvaluator::OpNeg, 1},         {"cos", FormulaEvaluator::FnCos, 1},
    {"sin", FormulaEvaluator::FnSin, 1},         {"tan", FormulaEvaluator::FnTan, 1},
    {"log", FormulaEvaluator::FnLog, 1},         {"ln", FormulaEvaluator::FnLn, 1},
    {"asin", FormulaEvaluator::FnAsin, 1},       {"acos", FormulaEvaluator::FnAcos, 1},
    {"atan", FormulaEvaluator::FnAtan, 1},       {"exp", FormulaEvaluator::FnExp, 1},
    {"sqrt", FormulaEvaluator::FnSqrt, 1},       {"sqr", FormulaEvaluator::FnSqr, 1},
    {"logn", FormulaEvaluator::FnLogn, 2},       {"int", FormulaEvaluator::FnInt, 1},
    {"frac", FormulaEvaluator::FnFrac, 1},       {"abs", FormulaEvaluator::FnAbs, 1},
    {"ceil", FormulaEvaluator::FnCeil, 1},       {"floor", FormulaEvaluator::FnFloor, 1},
    {"ldexp", FormulaEvaluator::FnLdexp, 2},     {"lnxp1", FormulaEvaluator::FnLnxp1, 1},
    {"max", FormulaEvaluator::FnMax, 0},         {"min", FormulaEvaluator::FnMin, 0},
    {"roundto", FormulaEvaluator::FnRoundto, 2}, {"sign", FormulaEvaluator::FnSign, 1},
    {"sum", FormulaEvaluator::FnSum, 0},
};

int priority(Op op)
{
    switch (op) {
    case FormulaEvaluator::OpNeg:
        return 4;
    case FormulaEvaluator::OpPow:
        return 3;
    case FormulaEvaluator::OpMul:
    case FormulaEvaluator::OpDiv:
    case FormulaEvaluator::OpMod:
        return 2;
    default:
        return 1;
    }
}

Token makeToken(Kind kind, long pos)
{
    Token t;
    t.kind = kind;
    t.pos = pos;
    return t;
}

Token makeOperator(Op op, long pos)
{
    Token t = makeToken(Kind::Operator, pos);
    t.op = op;
    t.argc = op == FormulaEvaluator::OpNeg ? 1 : 2;
    t.pos = pos;
    return t;
}

bool isOperand(Kind k)
{
    return k == Kind::Number || k == Kind::Variable || k == Kind::Close;
}

bool startsOperand(Kind k)
{
    return k == Kind::Number || k == Kind::Variable || k == Kind::Function || k == Kind::Open;
}

// A function computed in extended binary floating point, its result as a decimal.
Value binary(long double (*f)(long double), const Value &x)
{
    return Decimal::fromLongDouble(f(x.toLongDouble()));
}

long double cosL(long double x)
{
    return std::cos(x);
}
long double sinL(long double x)
{
    return std::sin(x);
}
long double tanL(long double x)
{
    return std::tan(x);
}
long double asinL(long double x)
{
    return std::asin(x);
}
long double acosL(long double x)
{
    return std::acos(x);
}
long double atanL(long double x)
{
    return std::atan(x);
}
long double expL(long double x)
{
    return std::exp(x);
}
long double lnL(long double x)
{
    return std::log(x);
}
long double log10L(long double x)
{
    return std::log10(x);
}
long double sqrtL(long double x)
{
    return std::sqrt(x);
}
long double log1pL(long double x)
{
    return std::log1p(x);
}

} // namespace

const char *FormulaFaultText(FormulaFault fault)
{
    switch (fault) {
    case FormulaFault::None:
        return "";
    case FormulaFault::InvalidCharacter:
        return "недопустимый символ";
    case FormulaFault::InvalidNumber:
        return "неверное число";
    case FormulaFault::Syntax:
        return "синтаксическая ошибка";
    case FormulaFault::Brackets:
        return "непарные скобки";
    case FormulaFault::UnknownVariable:
        return "неизвестная переменная";
    case FormulaFault::MissingOperand:
        return "не хватает операнда";
    case FormulaFault::DivisionByZero:
        return "деление на ноль";
    case FormulaFault::Domain:
        return "аргумент функции вне области определения";
    case FormulaFault::InvalidOperation:
        return "недопустимая операция с плавающей точкой";
    case FormulaFault::ExtraValues:
        return "лишние значения в выражении";
    case FormulaFault::NotParsed:
        return "выражение не задано";
    }
    return "ошибка";
}

void FormulaEvaluator::setVariable(std::string_view name, Value value)
{
    std::string key(name);
    for (char &c : key)
        c = lowerAscii(c);
    for (auto &entry : m_variables) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_variables.emplace_back(std::move(key), value);
}

bool FormulaEvaluator::fail(FormulaFault fault, long pos)
{
    if (m_fault == FormulaFault::None || m_fault == FormulaFault::NotParsed) {
        m_fault = fault;
        m_faultPos = pos;
    }
    return false;
}

bool FormulaEvaluator::setExpression(std::string_view text)
{
    m_postfix.clear();
    m_stack.clear();
    m_fault = FormulaFault::None;
    m_faultPos = -1;
    m_parsed = false;
    std::vector<Token> tokens;
    if (!tokenize(text, tokens) || !check(tokens)) {
        m_postfix.clear();
        return false;
    }
    toPostfix(tokens);
    m_parsed = true;
    return true;
}

bool FormulaEvaluator::tokenize(std::string_view text, std::vector<Token> &out)
{
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const char c = lowerAscii(text[i]);
        const long pos = long(i);
        switch (c) {
        case ' ':
            ++i;
            continue;
        case '+':
            out.push_back(makeOperator(OpAdd, pos));
            ++i;
            continue;
        case '-':
            out.push_back(makeOperator(OpSub, pos));
            ++i;
            continue;
        case '*':
            out.push_back(makeOperator(OpMul, pos));
            ++i;
            continue;
        case '/':
            out.push_back(makeOperator(OpDiv, pos));
            ++i;
            continue;
        case '%':
            out.push_back(makeOperator(OpMod, pos));
            ++i;
            continue;
        case '^':
            out.push_back(makeOperator(OpPow, pos));
            ++i;
            continue;
        case '(':
        case '[':
        case '{':
            out.push_back(makeToken(Kind::Open, pos));
            ++i;
            continue;
        case ')':
        case ']':
        case '}':
            out.push_back(makeToken(Kind::Close, pos));
            ++i;
            continue;
        case ';':
            out.push_back(makeToken(Kind::Separator, pos));
            ++i;
            continue;
        default:
            break;
        }
        if (isDigit(c) || c == ',' || c == '.') {
            std::string number;
            int separators = 0;
            int digits = 0;
            while (i < n && (isDigit(text[i]) || text[i] == ',' || text[i] == '.')) {
                if (isDigit(text[i])) {
                    ++digits;
                    number += text[i];
                } else {
                    ++separators;
                    number += '.';
                }
                ++i;
            }
            if (separators > 1 || digits == 0)
                return fail(FormulaFault::InvalidNumber, pos);
            Value value;
            if (!Decimal::parse(number, value))
                return fail(FormulaFault::InvalidNumber, pos);
            Token t = makeToken(Kind::Number, pos);
            t.number = value;
            out.push_back(std::move(t));
            continue;
        }
        if (isLetter(c)) {
            // Exponent notation: a lone "e" before a digit or a blank stands for "* 10 ^".
            if (c == 'e' && i + 1 < n && (isDigit(text[i + 1]) || text[i + 1] == ' ')) {
                out.push_back(makeOperator(OpMul, pos));
                Token ten = makeToken(Kind::Number, pos);
                ten.number = Decimal::fromInteger(10);
                out.push_back(std::move(ten));
                out.push_back(makeOperator(OpPow, pos));
                ++i;
                continue;
            }
            std::string name;
            while (i < n) {
                const char d = lowerAscii(text[i]);
                if (!(isLetter(d) || isDigit(d)))
                    break;
                name += d;
                ++i;
            }
            Token t = makeToken(Kind::Variable, pos);
            for (const NameEntry &entry : kNames) {
                if (name == entry.name) {
                    t.kind = entry.op == OpNeg ? Kind::Operator : Kind::Function;
                    t.op = entry.op;
                    t.argc = entry.argc;
                    break;
                }
            }
            if (t.kind == Kind::Variable)
                t.name = std::move(name);
            out.push_back(std::move(t));
            continue;
        }
        return fail(FormulaFault::InvalidCharacter, pos);
    }
    return true;
}

bool FormulaEvaluator::check(std::vector<Token> &tokens)
{
    std::vector<Token> out;
    out.reserve(tokens.size() * 2);
    long depth = 0;
    for (Token &t : tokens) {
        const Token *prev = out.empty() ? nullptr : &out.back();
        if (prev && prev->kind == Kind::Function && t.kind != Kind::Open)
            return fail(FormulaFault::Syntax, t.pos);
        const bool operandExpected =
            !prev || prev->kind == Kind::Operator || prev->kind == Kind::Open || prev->kind == Kind::Separator;
        if (prev && isOperand(prev->kind) && startsOperand(t.kind)) {
            out.push_back(makeOperator(OpMul, t.pos));
            prev = &out.back();
        }
        switch (t.kind) {
        case Kind::Operator:
            if (operandExpected) {
                if (t.op == OpAdd)
                    continue; // a unary plus is dropped
                if (t.op == OpSub) {
                    if (prev && prev->kind == Kind::Operator && prev->op == OpNeg)
                        out.pop_back(); // two minus signs cancel
                    else
                        out.push_back(makeOperator(OpNeg, t.pos));
                    continue;
                }
                return fail(FormulaFault::Syntax, t.pos);
            }
            out.push_back(std::move(t));
            break;
        case Kind::Open:
            ++depth;
            out.push_back(std::move(t));
            break;
        case Kind::Close:
            if (prev && (prev->kind == Kind::Operator || prev->kind == Kind::Separator))
                return fail(FormulaFault::Syntax, t.pos);
            if (depth == 0)
                return fail(FormulaFault::Brackets, t.pos);
            --depth;
            out.push_back(std::move(t));
            break;
        case Kind::Separator:
            if (operandExpected)
                return fail(FormulaFault::Syntax, t.pos);
            out.push_back(std::move(t));
            break;
        default:
            out.push_back(std::move(t));
            break;
        }
    }
    if (!out.empty()) {
        const Token &last = out.back();
        if (last.kind == Kind::Operator || last.kind == Kind::Function || last.kind == Kind::Open ||
            last.kind == Kind::Separator)
            return fail(FormulaFault::Syntax, last.pos);
    }
    if (depth != 0)
        return fail(FormulaFault::Brackets, out.empty() ? -1 : out.back().pos);

    // Argument counts of the functions that take any number: 1 + the ";" at their own level.
    std::vector<size_t> open; // for each open bracket: index of its function, or SIZE_MAX
    for (size_t k = 0; k < out.size(); ++k) {
        Token &t = out[k];
        if (t.kind == Kind::Open)
            open.push_back(k > 0 && out[k - 1].kind == Kind::Function ? k - 1 : SIZE_MAX);
        else if (t.kind == Kind::Close && !open.empty())
            open.pop_back();
        else if (t.kind == Kind::Separator && !open.empty() && open.back() != SIZE_MAX) {
            Token &fn = out[open.back()];
            if (fn.op == FnMax || fn.op == FnMin || fn.op == FnSum)
                ++fn.argc;
        }
    }
    for (Token &t : out) {
        if (t.kind == Kind::Function && (t.op == FnMax || t.op == FnMin || t.op == FnSum))
            t.argc += 1;
    }
    tokens = std::move(out);
    return true;
}

void FormulaEvaluator::toPostfix(const std::vector<Token> &tokens)
{
    std::vector<const Token *> ops;
    m_postfix.reserve(tokens.size());
    for (const Token &t : tokens) {
        switch (t.kind) {
        case Kind::Number:
        case Kind::Variable:
            m_postfix.push_back(t);
            break;
        case Kind::Operator: {
            const int p = priority(t.op);
            while (!ops.empty() && ops.back()->kind == Kind::Operator && priority(ops.back()->op) >= p) {
                m_postfix.push_back(*ops.back());
                ops.pop_back();
            }
            ops.push_back(&t);
            break;
        }
        case Kind::Function:
        case Kind::Open:
            ops.push_back(&t);
            break;
        case Kind::Close:
            while (!ops.empty() && ops.back()->kind == Kind::Operator) {
                m_postfix.push_back(*ops.back());
                ops.pop_back();
            }
            if (!ops.empty() && ops.back()->kind == Kind::Open)
                ops.pop_back();
            if (!ops.empty() && ops.back()->kind == Kind::Function) {
                m_postfix.push_back(*ops.back());
                ops.pop_back();
            }
            break;
        case Kind::Separator:
            while (!ops.empty() && ops.back()->kind == Kind::Operator) {
                m_postfix.push_back(*ops.back());
                ops.pop_back();
            }
            break;
        }
    }
    while (!ops.empty()) {
        if (ops.back()->kind == Kind::Operator || ops.back()->kind == Kind::Function)
            m_postfix.push_back(*ops.back());
        ops.pop_back();
    }
}

bool FormulaEvaluator::evaluate()
{
    m_stack.clear();
    if (!m_parsed)
        return fail(m_fault == FormulaFault::None ? FormulaFault::NotParsed : m_fault);
    m_fault = FormulaFault::None;
    for (const Token &t : m_postfix) {
        if (t.kind == Kind::Number) {
            m_stack.push_back(t.number);
        } else if (t.kind == Kind::Variable) {
            const std::pair<std::string, Value> *found = nullptr;
            for (const auto &entry : m_variables) {
                if (entry.first == t.name) {
                    found = &entry;
                    break;
                }
            }
            if (!found)
                return fail(FormulaFault::UnknownVariable);
            if (!found->second.isFinite())
                return fail(FormulaFault::InvalidOperation);
            m_stack.push_back(found->second);
        } else if (!apply(t)) {
            return false;
        }
    }
    if (m_stack.size() > 1)
        return fail(FormulaFault::ExtraValues);
    return true;
}

bool FormulaEvaluator::apply(const Token &t)
{
    const size_t argc = size_t(t.argc < 1 ? 1 : t.argc);
    if (m_stack.size() < argc)
        return fail(FormulaFault::MissingOperand);
    const size_t base = m_stack.size() - argc;
    const Value a = m_stack[base];
    const Value b = argc > 1 ? m_stack[base + 1] : Value();
    static const Value one = Decimal::fromInteger(1);
    Value r;
    FormulaFault fault = FormulaFault::None;
    switch (t.op) {
    case OpNeg:
        r = -a;
        break;
    case OpPow:
        if (b.isInteger() && b.abs() < Decimal::fromScaled(1, -18)) {
            r = powInteger(a, b.toClampedInteger(std::numeric_limits<long long>::max()));
        } else if (a.sign() < 0 && !b.isInteger()) {
            fault = FormulaFault::Domain;
        } else {
            r = Decimal::fromLongDouble(std::pow(a.toLongDouble(), b.toLongDouble()));
        }
        break;
    case OpMul:
        r = a * b;
        break;
    case OpDiv:
        if (b.isZero())
            fault = FormulaFault::DivisionByZero;
        else
            r = a / b;
        break;
    case OpMod:
        if (b.isZero())
            fault = FormulaFault::DivisionByZero;
        else
            r = remainder(a, b);
        break;
    case OpAdd:
        r = a + b;
        break;
    case OpSub:
        r = a - b;
        break;
    case FnCos:
        r = binary(cosL, a);
        break;
    case FnSin:
        r = binary(sinL, a);
        break;
    case FnTan:
        r = binary(tanL, a);
        break;
    case FnLog:
        if (a.sign() <= 0)
            fault = FormulaFault::Domain;
        else
            r = binary(log10L, a);
        break;
    case FnLn:
        if (a.sign() <= 0)
            fault = FormulaFault::Domain;
        else
            r = binary(lnL, a);
        break;
    case FnAsin:
    case FnAcos:
        if (a < -one || a > one)
            fault = FormulaFault::Domain;
        else
            r = binary(t.op == FnAsin ? asinL : acosL, a);
        break;
    case FnAtan:
        r = binary(atanL, a);
        break;
    case FnExp:
        r = binary(expL, a);
        break;
    case FnSqrt:
        if (a.sign() < 0)
            fault = FormulaFault::Domain;
        else
            r = binary(sqrtL, a);
        break;
    case FnSqr:
        r = a * a;
        break;
    case FnLogn: // logn(base; x)
        if (a.sign() <= 0 || b.sign() <= 0 || a == one)
            fault = FormulaFault::Domain;
        else
            r = Decimal::fromLongDouble(std::log(b.toLongDouble()) / std::log(a.toLongDouble()));
        break;
    case FnInt:
        r = a.trunc();
        break;
    case FnFrac:
        r = a - a.trunc();
        break;
    case FnAbs:
        r = a.abs();
        break;
    case FnCeil:
    case FnFloor: {
        const Value w = t.op == FnCeil ? a.ceil() : a.floor();
        // The result is a 32-bit integer; anything outside that range is an invalid operation.
        if (!(w >= Decimal::fromInteger(std::numeric_limits<int32_t>::min()) &&
              w <= Decimal::fromInteger(std::numeric_limits<int32_t>::max())))
            fault = FormulaFault::InvalidOperation;
        else
            r = w;
        break;
    }
    case FnLdexp: // ldexp(x; p): x times 2 to the whole power p
        r = a.isZero() ? a : a * powInteger(Decimal::fromInteger(2), b.toClampedInteger(100000));
        break;
    case FnLnxp1:
        if (a <= -one)
            fault = FormulaFault::Domain;
        else
            r = binary(log1pL, a);
        break;
    case FnMax:
    case FnMin:
    case FnSum: {
        r = m_stack[base];
        for (size_t k = base + 1; k < m_stack.size(); ++k) {
            const Value &v = m_stack[k];
            if (t.op == FnMax)
                r = v > r ? v : r;
            else if (t.op == FnMin)
                r = v < r ? v : r;
            else
                r = r + v;
        }
        break;
    }
    case FnRoundto: // roundto(x; d): to a multiple of 10^d, halves to even
        r = a.roundToPower(int(b.toClampedInteger(5000)));
        break;
    case FnSign:
        r = Decimal::fromInteger(a.sign());
        break;
    case OpNone:
        fault = FormulaFault::Syntax;
        break;
    }
    m_stack.resize(base);
    if (fault == FormulaFault::None && !r.isFinite())
        fault = FormulaFault::InvalidOperation;
    if (fault != FormulaFault::None)
        return fail(fault);
    m_stack.push_back(r);
    return true;
}

double EvaluateCallFormula(std::string_view formula, double cena, double cenaMestn, double sec, FormulaFault *fault)
{
    FormulaEvaluator evaluator;
    evaluator.setVariable("cena", Decimal::fromMoney(cena));
    evaluator.setVariable("cenamestn", Decimal::fromMoney(cenaMestn));
    evaluator.setVariable("sec", Decimal::fromDouble(sec));
    if (evaluator.setExpression(formula))
        evaluator.evaluate();
    if (fault)
        *fault = evaluator.fault();
    return evaluator.result().toDouble();
}

} // namespace rating
