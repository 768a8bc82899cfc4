/*
 * Turns formula text into a tree of nodes and computes that tree against an EvalContext. Parser
 * has one method per precedence level, from OR down to single operands, and Evaluate walks the
 * finished tree recursively, asking the context for names. Aggregates are not summed up here:
 * aggregates() lists their sites, the caller computes each row's argument with evaluateArgument,
 * and Evaluate later asks the context for the result under the node's address. TextTemplate cuts a
 * text into literal parts and bracketed formulas, parses each formula as an Expression and joins
 * the results. Failures travel as ExpressionError, except those inside a user function, which go
 * to the context and leave an empty value.
 */
#include "administration/reports/core/expression.h"

#include "shared/core/numberformat.h"
#include "shared/core/textutils.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

// Off unless asked for (QT_LOGGING_RULES="pbx.reports.functions.debug=true"): a report
// calls the functions for every row.
Q_LOGGING_CATEGORY(lcReportFunctions, "pbx.reports.functions", QtInfoMsg)

namespace reports {

namespace detail {

enum class NodeKind : std::uint8_t { Literal, Name, Negate, Not, Binary, Function, Aggregate };
enum class BinaryOp : std::uint8_t { Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge, And, Or };
// If, FormatFloat and FormatDateTime are computed in CallFunction and let errors through; the
// others go to UserFunction, which catches them.
enum class Function : std::uint8_t {
    If,
    FormatFloat,
    FormatDateTime,
    MyRoundCurr,
    MyRoundFloat,
    Abs,
    MySecToTime,
};

// One tree node; kind decides which of the other fields mean anything. The order in args is the
// order of the source: left and right of a Binary, or condition, then-value and else-value of an
// IF.
struct Node {
    NodeKind kind = NodeKind::Literal;
    Value literal;
    QString name; // lower-case name of a Name, the function's own name otherwise
    BinaryOp op = BinaryOp::Add;
    Function function = Function::If;
    AggregateKind aggregate = AggregateKind::Sum;
    // Holds the first argument, trimmed; it serves the debug log and plays no part in the result.
    QString argumentText; // source text of a user function's argument
    std::vector<std::shared_ptr<Node>> args;
    // 1 for a leaf, otherwise one more than the deepest child, so make() can check the limit
    // without walking the tree.
    int depth = 1;
};

} // namespace detail

using detail::BinaryOp;
using detail::Function;
using detail::Node;
using detail::NodeKind;

namespace {

// Bounds the recursion of parsing, evaluating and destroying a tree. Operator chains count too: in
// a + b + c each operator puts the left side one level deeper, so 200 plain operands in one chain
// still pass and 201 do not.
constexpr int kMaxDepth = 200;

// Writes 7 as "7" and 2.5 as "2.5", the latter by cutting the zeros off "2.5000000000".
// Value::toText uses it, so the form also matters where numbers are joined to texts or compared as
// texts.
QString NumberText(double n)
{
    if (n == 0)
        return QStringLiteral("0");
    // The bound keeps the cast within qint64; larger whole numbers take the path below.
    if (std::isfinite(n) && std::abs(n) < 1e15 && n == std::trunc(n))
        return QString::number(static_cast<qint64>(n));
    QString text = QString::number(n, 'f', 10);
    // Without a point there are no decimals to cut, as with an infinite number. Where there is
    // one, the loop stops at it at the latest, so the zeros of the whole part survive.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// One callable name. aggregateOrFunction holds an AggregateKind when aggregate is true and a
// Function otherwise, and parseName casts it back by the same flag.
struct FunctionInfo {
    const char *name;
    bool aggregate;
    int aggregateOrFunction;
    int minArgs;
    int maxArgs;
};

// Names must be lower-case here, because parseName looks up the lower-cased word. The evaluators
// index args without checking, so minArgs must cover every argument they read.
constexpr FunctionInfo kFunctions[] = {
    {"sum", true, int(AggregateKind::Sum), 1, 1},
    {"count", true, int(AggregateKind::Count), 0, 1},
    {"min", true, int(AggregateKind::Min), 1, 1},
    {"max", true, int(AggregateKind::Max), 1, 1},
    {"avg", true, int(AggregateKind::Avg), 1, 1},
    {"if", false, int(Function::If), 3, 3},
    {"formatfloat", false, int(Function::FormatFloat), 2, 2},
    {"formatdatetime", false, int(Function::FormatDateTime), 2, 2},
    {"myroundcurr", false, int(Function::MyRoundCurr), 1, 1},
    {"myroundfloat", false, int(Function::MyRoundFloat), 1, 1},
    {"abs", false, int(Function::Abs), 1, 1},
    {"mysectotime", false, int(Function::MySecToTime), 1, 1},
};

// Recursive descent over one text: each level parses the next tighter one first, then loops over
// its own operators. It keeps a reference to the text, which must outlive it, and one read
// position that only moves back to mark the place of an error.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) {}

    // Text left over after a complete expression is an error: "1 2" parses the 1 and then fails at
    // the 2.
    std::shared_ptr<Node> parseAll()
    {
        skipSpace();
        auto node = parseOr();
        skipSpace();
        if (m_pos < m_text.size())
            fail(QStringLiteral("unexpected \"%1\"").arg(m_text.mid(m_pos, 10)));
        return node;
    }

private:
    // Reports the current position, so callers that want to point at the start of a word or text
    // set m_pos back first.
    [[noreturn]] void fail(const QString &message) const { throw ExpressionError(message, int(m_pos)); }

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // Matches a bare prefix and does not look at what follows, so a longer operator has to be
    // tried before a shorter one that begins it.
    bool take(QLatin1StringView token)
    {
        skipSpace();
        if (m_text.mid(m_pos, token.size()) == token) {
            m_pos += token.size();
            return true;
        }
        return false;
    }

    // Matches a whole word in either case and moves on only when it succeeds.
    bool takeWord(QLatin1StringView word)
    {
        skipSpace();
        const qsizetype end = m_pos + word.size();
        if (end > m_text.size() || m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // Keeps names that merely start with the word intact: "order" is not read as "or" followed
        // by "der".
        if (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == QLatin1Char('_')))
            return false;
        m_pos = end;
        return true;
    }

    // Creates the nodes of the tree and enforces the depth limit on each. The children must be
    // complete, since their depth is read here.
    std::shared_ptr<Node> make(NodeKind kind, std::vector<std::shared_ptr<Node>> args = {})
    {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        int depth = 0;
        for (const auto &a : args)
            depth = std::max(depth, a->depth);
        node->depth = depth + 1;
        if (node->depth > kMaxDepth)
            fail(QStringLiteral("expression is nested too deeply"));
        node->args = std::move(args);
        return node;
    }

    std::shared_ptr<Node> binary(BinaryOp op, std::shared_ptr<Node> left, std::shared_ptr<Node> right)
    {
        auto node = make(NodeKind::Binary, {std::move(left), std::move(right)});
        node->op = op;
        return node;
    }

    // Loosest level. a or b and c becomes a or (b and c), since parseAnd takes its own operators
    // first.
    std::shared_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        while (takeWord(QLatin1StringView("or")))
            left = binary(BinaryOp::Or, left, parseAnd());
        return left;
    }

    std::shared_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (takeWord(QLatin1StringView("and")))
            left = binary(BinaryOp::And, left, parseNot());
        return left;
    }

    // NOT binds looser than a comparison: not a = b means not (a = b).
    std::shared_ptr<Node> parseNot()
    {
        if (takeWord(QLatin1StringView("not"))) {
            // A run such as "not not not ..." recurses before any node exists, so it is counted
            // here and not by make().
            enter();
            auto node = make(NodeKind::Not, {parseNot()});
            leave();
            return node;
        }
        return parseComparison();
    }

    // Takes one comparison at most. In a < b < c the second "<" is left over and parsing ends with
    // an error, unless parentheses group it.
    std::shared_ptr<Node> parseComparison()
    {
        auto left = parseAdditive();
        // Two-character operators come first: if "<" were tried before "<=", the "=" would be left
        // where an operand is expected.
        static const std::pair<const char *, BinaryOp> ops[] = {{"<>", BinaryOp::Ne}, {"<=", BinaryOp::Le},
                                                                {">=", BinaryOp::Ge}, {"=", BinaryOp::Eq},
                                                                {"<", BinaryOp::Lt},  {">", BinaryOp::Gt}};
        for (const auto &[token, op] : ops) {
            if (take(QLatin1StringView(token)))
                return binary(op, left, parseAdditive());
        }
        return left;
    }

    // Looping instead of recursing on the right groups from the left: 10 - 4 - 3 is (10 - 4) - 3 =
    // 3.
    std::shared_ptr<Node> parseAdditive()
    {
        auto left = parseMultiplicative();
        for (;;) {
            if (take(QLatin1StringView("+")))
                left = binary(BinaryOp::Add, left, parseMultiplicative());
            else if (take(QLatin1StringView("-")))
                left = binary(BinaryOp::Sub, left, parseMultiplicative());
            else
                return left;
        }
    }

    std::shared_ptr<Node> parseMultiplicative()
    {
        auto left = parseUnary();
        for (;;) {
            if (take(QLatin1StringView("*")))
                left = binary(BinaryOp::Mul, left, parseUnary());
            else if (take(QLatin1StringView("/")))
                left = binary(BinaryOp::Div, left, parseUnary());
            else
                return left;
        }
    }

    // A sign binds tighter than * and /, and signs may repeat. Minus makes a Negate node; plus
    // leaves no trace in the tree, so a text behind it stays a text.
    std::shared_ptr<Node> parseUnary()
    {
        if (take(QLatin1StringView("-"))) {
            enter();
            auto node = make(NodeKind::Negate, {parseUnary()});
            leave();
            return node;
        }
        if (take(QLatin1StringView("+"))) {
            enter();
            auto node = parseUnary();
            leave();
            return node;
        }
        return parsePrimary();
    }

    // Guards the recursion of prefix operators and parentheses, which a tree's
    // depth sees only after the inner part is parsed.
    void enter()
    {
        // There is no matching decrement when this throws; the parser is of no further use after
        // an error.
        if (++m_nesting > kMaxDepth)
            fail(QStringLiteral("expression is nested too deeply"));
    }
    void leave() { --m_nesting; }

    // Picks the kind of operand by its first character. Parentheses add no node, so their nesting
    // is limited by enter() alone.
    std::shared_ptr<Node> parsePrimary()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            fail(QStringLiteral("an operand is missing"));
        const QChar c = m_text.at(m_pos);
        if (c == QLatin1Char('(')) {
            ++m_pos;
            enter();
            auto node = parseOr();
            leave();
            if (!take(QLatin1StringView(")")))
                fail(QStringLiteral("\")\" expected"));
            return node;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            return parseString(c);
        // A number may start with its point, as in ".5", but a point without a digit after it is
        // an error.
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1).isDigit()))
            return parseNumber();
        if (c.isLetter() || c == QLatin1Char('_'))
            return parseName();
        fail(QStringLiteral("unexpected \"%1\"").arg(c));
    }

    // Either quote character may enclose a text, and inside it a doubled quote stands for one:
    // 'it''s' gives it's. The other quote character needs no doubling.
    std::shared_ptr<Node> parseString(QChar quote)
    {
        const qsizetype start = m_pos++;
        QString value;
        for (;;) {
            if (m_pos >= m_text.size()) {
                // Points the error at the opening quote instead of the end of the text.
                m_pos = start;
                fail(QStringLiteral("the text is not closed by %1").arg(quote));
            }
            const QChar c = m_text.at(m_pos++);
            if (c == quote) {
                if (m_pos < m_text.size() && m_text.at(m_pos) == quote) {
                    value += quote;
                    ++m_pos;
                    continue;
                }
                break;
            }
            value += c;
        }
        auto node = make(NodeKind::Literal);
        node->literal = Value::fromText(value);
        return node;
    }

    // Reads digits with an optional point and fraction. There is no exponent form: in "1e5" the
    // number ends after the 1. A sign is left to parseUnary.
    std::shared_ptr<Node> parseNumber()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
            ++m_pos;
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('.')) {
            ++m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                ++m_pos;
        }
        bool ok = false;
        const double n = m_text.mid(start, m_pos - start).toDouble(&ok);
        // Also catches a run of digits too long for a double.
        if (!ok || !std::isfinite(n)) {
            m_pos = start;
            fail(QStringLiteral("not a number"));
        }
        auto node = make(NodeKind::Literal);
        node->literal = Value::fromNumber(n);
        return node;
    }

    // The word is a function call only when "(" follows, with or without spaces between; otherwise
    // even "count" or "min" is a plain name for the context to answer.
    std::shared_ptr<Node> parseName()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && (m_text.at(m_pos).isLetterOrNumber() || m_text.at(m_pos) == QLatin1Char('_')))
            ++m_pos;
        const QString word = m_text.mid(start, m_pos - start);
        const QString lower = word.toLower();
        skipSpace();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != QLatin1Char('(')) {
            auto node = make(NodeKind::Name);
            node->name = lower;
            return node;
        }
        const FunctionInfo *info = nullptr;
        for (const auto &f : kFunctions) {
            if (lower == QLatin1StringView(f.name))
                info = &f;
        }
        if (!info) {
            m_pos = start;
            fail(QStringLiteral("unknown function %1").arg(word));
        }
        ++m_pos; // (
        // Counts calls within calls, whose arguments recurse through parseOr.
        enter();
        std::vector<std::shared_ptr<Node>> args;
        std::vector<QString> argTexts;
        skipSpace();
        // An empty pair of parentheses is accepted here; the count check below decides whether the
        // function allows it.
        if (!take(QLatin1StringView(")"))) {
            for (;;) {
                skipSpace();
                const qsizetype argStart = m_pos;
                args.push_back(parseOr());
                argTexts.push_back(m_text.mid(argStart, m_pos - argStart).trimmed());
                if (take(QLatin1StringView(")")))
                    break;
                if (!take(QLatin1StringView(",")))
                    fail(QStringLiteral("\",\" or \")\" expected"));
            }
        }
        leave();
        const int count = int(args.size());
        if (count < info->minArgs || count > info->maxArgs) {
            m_pos = start;
            fail(QStringLiteral("%1 takes %2 argument(s)").arg(word.toUpper()).arg(info->maxArgs));
        }
        // CollectAggregates stops at an aggregate, so an inner one would never be listed for the
        // caller to feed with rows.
        if (info->aggregate) {
            for (const auto &a : args) {
                if (containsAggregate(*a)) {
                    m_pos = start;
                    fail(QStringLiteral("an aggregate cannot hold another aggregate"));
                }
            }
        }
        auto node = make(info->aggregate ? NodeKind::Aggregate : NodeKind::Function, std::move(args));
        // Upper-case whatever the template's spelling; UserFunction passes this name on when it
        // reports a failure.
        node->name = word.toUpper();
        if (info->aggregate)
            node->aggregate = AggregateKind(info->aggregateOrFunction);
        else
            node->function = Function(info->aggregateOrFunction);
        if (!argTexts.empty())
            node->argumentText = argTexts.front();
        return node;
    }

    // Searches the whole subtree, so SUM(1 + ABS(MAX(x))) is found as well.
    static bool containsAggregate(const Node &node)
    {
        if (node.kind == NodeKind::Aggregate)
            return true;
        return std::any_of(node.args.begin(), node.args.end(), [](const auto &a) { return containsAggregate(*a); });
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    // Prefix operators, parentheses and calls open at the moment.
    int m_nesting = 0;
};

// Accepts "1 234,5" as 1234.5. A comma is a decimal separator and not a thousands mark, so
// "1,234,567" fails. ok must not be null, and the result counts only when it is true.
double TextToNumber(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t.remove(QLatin1Char(' '));
    const double n = t.toDouble(ok);
    if (*ok && !std::isfinite(n))
        *ok = false;
    return n;
}

// A number for arithmetic: empty counts 0, a text must read as a number.
double ArithmeticNumber(const Value &v)
{
    switch (v.type) {
    case Value::Type::Null:
        return 0;
    case Value::Type::Number:
        return v.number;
    case Value::Type::Text: {
        if (v.text.trimmed().isEmpty())
            return 0;
        bool ok = false;
        const double n = TextToNumber(v.text, &ok);
        if (!ok)
            throw ExpressionError(QStringLiteral("\"%1\" is not a number").arg(v.text));
        return n;
    }
    case Value::Type::Date:
    case Value::Type::DateTime:
        break;
    }
    throw ExpressionError(QStringLiteral("a date is not a number"));
}

// Decides conditions for IF, AND, OR and NOT. For a text only the empty one and exactly "0" are
// false, so "0.0" and a single space are true.
bool Truth(const Value &v)
{
    switch (v.type) {
    case Value::Type::Null:
        return false;
    case Value::Type::Number:
        return v.number != 0;
    case Value::Type::Text:
        return !v.text.isEmpty() && v.text != QLatin1String("0");
    case Value::Type::Date:
    case Value::Type::DateTime:
        return v.dateTime.isValid();
    }
    return false;
}

bool IsDate(const Value &v)
{
    return v.type == Value::Type::Date || v.type == Value::Type::DateTime;
}

// -1, 0, 1: numbers as numbers (a text that reads as a number included), dates as
// dates, anything else as text.
int Compare(const Value &a, const Value &b)
{
    // A plain date is stored as midnight, so it equals a date-time at 00:00:00 of the same day.
    if (IsDate(a) && IsDate(b))
        return a.dateTime < b.dateTime ? -1 : (b.dateTime < a.dateTime ? 1 : 0);
    const bool aNum = a.type == Value::Type::Number;
    const bool bNum = b.type == Value::Type::Number;
    // One real number is enough to try a numeric comparison, with an empty value as 0. Two texts
    // do not get here, so '10' sorts before '9'. If the other side does not read as a number, both
    // are compared as text.
    if (aNum || bNum) {
        bool okA = true;
        bool okB = true;
        const double x = aNum ? a.number : (a.isNull() ? 0 : TextToNumber(a.toText(), &okA));
        const double y = bNum ? b.number : (b.isNull() ? 0 : TextToNumber(b.toText(), &okB));
        if (okA && okB)
            return x < y ? -1 : (y < x ? 1 : 0);
    }
    // An empty value writes as an empty text, so two empty values are equal, unlike NULLs in SQL.
    const int c = QString::compare(a.toText(), b.toText(), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Declared ahead because UserFunction and CallFunction evaluate their arguments through it.
Value Evaluate(const Node &node, EvalContext &ctx);

// Computes + - * / and raises an error for a zero divisor or a result that is not finite.
Value Arithmetic(BinaryOp op, const Value &a, const Value &b)
{
    // Plus joins as soon as one side is a text or a date: '1' + 2 gives "12", while '1' * 2 reads
    // the text as a number and gives 2.
    if (op == BinaryOp::Add && (a.type == Value::Type::Text || b.type == Value::Type::Text || IsDate(a) || IsDate(b)))
        return Value::fromText(a.toText() + b.toText());
    // Two empty values stay empty, but an empty value plus 5 is 5.
    if (op == BinaryOp::Add && a.isNull() && b.isNull())
        return {};
    const double x = ArithmeticNumber(a);
    const double y = ArithmeticNumber(b);
    double r = 0;
    switch (op) {
    case BinaryOp::Add:
        r = x + y;
        break;
    case BinaryOp::Sub:
        r = x - y;
        break;
    case BinaryOp::Mul:
        r = x * y;
        break;
    case BinaryOp::Div:
        // An empty divisor counts as 0 and ends here too.
        if (y == 0)
            throw ExpressionError(QStringLiteral("division by zero"));
        r = x / y;
        break;
    default:
        break;
    }
    if (!std::isfinite(r))
        throw ExpressionError(QStringLiteral("the number is out of range"));
    return Value::fromNumber(r);
}

// Expects a number that is already rounded, since formatting without decimals would otherwise
// apply its own rounding.
QString WholeText(double n)
{
    if (n == 0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(n, 'f', 0);
}

// Runs the one-argument functions. An error while the argument is evaluated, such as a division by
// zero, is reported to the context and gives an empty value, so the rest of the expression still
// runs. Results are texts: ABS(-1) + ABS(-2) joins to "12", while ABS(x) > 5 still compares as
// numbers.
Value UserFunction(const Node &node, EvalContext &ctx)
{
    try {
        const Value argument = Evaluate(*node.args.front(), ctx);
        const double x = UserFunctionNumber(argument);
        switch (node.function) {
        case Function::MyRoundCurr:
            return Value::fromText(WholeText(RoundMoneyHalfUp(x)));
        case Function::MyRoundFloat:
            qCDebug(lcReportFunctions) << "MYROUNDFLOAT" << node.argumentText;
            return Value::fromText(WholeText(RoundHalfUp(x)));
        case Function::Abs:
            return Value::fromText(NumberText(std::abs(x)));
        case Function::MySecToTime:
            // Keeps the cast to qint64 below within range.
            if (std::abs(x) > 1e15)
                throw ExpressionError(QStringLiteral("%1 seconds are out of range").arg(NumberText(x)));
            return Value::fromText(SecondsToTimeText(static_cast<qint64>(std::trunc(x))));
        default:
            break;
        }
    } catch (const ExpressionError &e) {
        ctx.userFunctionFailed(node.name, e.message());
    }
    return {};
}

Value CallFunction(const Node &node, EvalContext &ctx)
{
    switch (node.function) {
    case Function::If:
        // Evaluates the chosen branch alone, so IF(x = 0, 0, 10 / x) does not divide by zero.
        return Truth(Evaluate(*node.args[0], ctx)) ? Evaluate(*node.args[1], ctx) : Evaluate(*node.args[2], ctx);
    case Function::FormatFloat: {
        const QString pattern = Evaluate(*node.args[0], ctx).toText();
        const Value v = Evaluate(*node.args[1], ctx);
        // Stricter than the user functions: an unreadable text or a date raises an error that
        // reaches the caller. An empty value is formatted as 0.
        return Value::fromText(FormatFloat(pattern, ArithmeticNumber(v)));
    }
    case Function::FormatDateTime: {
        const QString pattern = Evaluate(*node.args[0], ctx).toText();
        const Value v = Evaluate(*node.args[1], ctx);
        // A value that is not a date passes through as its text without the pattern, and an empty
        // one stays empty.
        if (!IsDate(v))
            return v.isNull() ? Value() : Value::fromText(v.toText());
        return Value::fromText(v.dateTime.toString(pattern));
    }
    default:
        return UserFunction(node, ctx);
    }
}

// Computes a node from its children, depth first. Comparisons and logical operators give the
// numbers 1 and 0, as there is no boolean value type.
Value Evaluate(const Node &node, EvalContext &ctx)
{
    switch (node.kind) {
    case NodeKind::Literal:
        return node.literal;
    case NodeKind::Name:
        return ctx.name(node.name);
    case NodeKind::Negate: {
        const Value v = Evaluate(*node.args[0], ctx);
        // An empty value stays empty instead of turning into 0.
        return v.isNull() ? v : Value::fromNumber(-ArithmeticNumber(v));
    }
    case NodeKind::Not:
        return Value::fromNumber(Truth(Evaluate(*node.args[0], ctx)) ? 0 : 1);
    case NodeKind::Binary: {
        // The right side is evaluated only when the left one is true, so x <> 0 and 10 / x > 2 is
        // fine for x = 0. OR skips its right side when the left one is true.
        if (node.op == BinaryOp::And)
            return Value::fromNumber(Truth(Evaluate(*node.args[0], ctx)) && Truth(Evaluate(*node.args[1], ctx)));
        if (node.op == BinaryOp::Or)
            return Value::fromNumber(Truth(Evaluate(*node.args[0], ctx)) || Truth(Evaluate(*node.args[1], ctx)));
        const Value a = Evaluate(*node.args[0], ctx);
        const Value b = Evaluate(*node.args[1], ctx);
        switch (node.op) {
        case BinaryOp::Eq:
            return Value::fromNumber(Compare(a, b) == 0);
        case BinaryOp::Ne:
            return Value::fromNumber(Compare(a, b) != 0);
        case BinaryOp::Lt:
            return Value::fromNumber(Compare(a, b) < 0);
        case BinaryOp::Le:
            return Value::fromNumber(Compare(a, b) <= 0);
        case BinaryOp::Gt:
            return Value::fromNumber(Compare(a, b) > 0);
        case BinaryOp::Ge:
            return Value::fromNumber(Compare(a, b) >= 0);
        default:
            return Arithmetic(node.op, a, b);
        }
    }
    case NodeKind::Function:
        return CallFunction(node, ctx);
    case NodeKind::Aggregate:
        // The node's address is the key that CollectAggregates put into the site, so both must use
        // the same node.
        return ctx.aggregate(&node);
    }
    return {};
}

// Lists the sites from left to right, including those in IF branches that may not be chosen. The
// sites point into the tree and are valid only as long as an Expression holds it.
void CollectAggregates(const Node &node, std::vector<AggregateSite> &out)
{
    if (node.kind == NodeKind::Aggregate) {
        out.emplace_back(node.aggregate, node.args.empty() ? nullptr : node.args.front().get(), &node);
        return;
    }
    for (const auto &a : node.args)
        CollectAggregates(*a, out);
}

} // namespace

Value Value::fromNumber(double n)
{
    Value v;
    v.type = Type::Number;
    v.number = n;
    return v;
}

Value Value::fromText(QString t)
{
    Value v;
    v.type = Type::Text;
    v.text = std::move(t);
    return v;
}

// Turns a database or variable value into one of the five types; types without a case of their own
// become text.
Value Value::fromVariant(const QVariant &variant)
{
    // A typed null, such as a NULL in an integer column, becomes empty too and not 0.
    if (variant.isNull() || !variant.isValid())
        return {};
    switch (variant.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Bool:
        return fromNumber(variant.toDouble());
    case QMetaType::QDate: {
        Value v;
        v.type = Type::Date;
        // Midnight makes a plain date comparable with a date-time.
        v.dateTime = QDateTime(variant.toDate(), QTime(0, 0));
        return v;
    }
    case QMetaType::QDateTime: {
        Value v;
        v.type = Type::DateTime;
        v.dateTime = variant.toDateTime();
        return v;
    }
    default:
        return fromText(variant.toString());
    }
}

// Joining with + and comparing as text also use this form, so a change here alters results as well
// as print.
QString Value::toText() const
{
    switch (type) {
    case Type::Null:
        return {};
    case Type::Number:
        return NumberText(number);
    case Type::Text:
        return text;
    case Type::Date:
        return dateTime.toString(QStringLiteral("dd.MM.yyyy"));
    case Type::DateTime:
        return dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return {};
}

// The base class gets a UTF-8 copy for what(); message() returns the original text.
ExpressionError::ExpressionError(const QString &message, int position)
    : std::runtime_error(message.toStdString()), m_message(message), m_position(position)
{
}

int CompareValues(const Value &a, const Value &b)
{
    return Compare(a, b);
}

// The lenient counterpart of ArithmeticNumber: it raises no error. An infinite number gives 0, and
// so does a date, because its written form has two points.
double UserFunctionNumber(const Value &value)
{
    if (value.type == Value::Type::Number)
        return std::isfinite(value.number) ? value.number : 0;
    const QString text = value.toText();
    if (text.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const double n = TextToNumber(text, &ok);
    return ok ? n : 0;
}

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression &&) noexcept = default;
Expression &Expression::operator=(Expression &&) noexcept = default;
// A copy shares the tree, so aggregate keys taken from one copy also fit the other.
Expression::Expression(const Expression &) = default;
Expression &Expression::operator=(const Expression &) = default;

// A blank text is no error: it gives an expression without a tree, which evaluates to an empty
// value.
Expression Expression::parse(const QString &text)
{
    Expression e;
    e.m_source = text;
    if (text.trimmed().isEmpty())
        return e;
    Parser parser(text);
    e.m_root = parser.parseAll();
    return e;
}

Value Expression::evaluate(EvalContext &context) const
{
    if (!m_root)
        return {};
    return Evaluate(*m_root, context);
}

Value Expression::evaluateArgument(const AggregateSite &site, EvalContext &context)
{
    // COUNT() has no argument; the 1 stands for a row that is present.
    if (!site.m_argument)
        return Value::fromNumber(1);
    return Evaluate(*site.m_argument, context);
}

std::vector<AggregateSite> Expression::aggregates() const
{
    std::vector<AggregateSite> out;
    if (m_root)
        CollectAggregates(*m_root, out);
    return out;
}

// Scans once and collects literal text until a formula closes; each segment then holds the literal
// before a formula and the formula itself.
TextTemplate TextTemplate::parse(const QString &text)
{
    TextTemplate t;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // "[[" adds one bracket to the literal and skips both characters.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        // The expression runs to the matching "]", skipping quoted texts.
        qsizetype j = i + 1;
        // Null outside quotes. A doubled quote closes and reopens the text at once, so it needs no
        // case of its own, and a "]" inside quotes does not end the formula.
        QChar quote;
        int depth = 0;
        for (; j < text.size(); ++j) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char('[')) {
                // Counting inner brackets hands the whole stretch to Expression::parse, which then
                // reports an unquoted "[" at its place.
                ++depth;
            } else if (d == QLatin1Char(']')) {
                if (depth == 0)
                    break;
                --depth;
            }
        }
        if (j >= text.size())
            throw ExpressionError(QStringLiteral("\"[\" is not closed by \"]\""), int(i));
        const QString inner = text.mid(i + 1, j - i - 1);
        if (inner.trimmed().isEmpty())
            throw ExpressionError(QStringLiteral("empty expression in \"[]\""), int(i));
        Segment s;
        s.literal = literal;
        literal.clear();
        try {
            s.expression = Expression::parse(inner);
        } catch (const ExpressionError &e) {
            // Shifts the offset from the formula to the whole text: in "ab[1+]" the bracket is at
            // 2 and the fault at 2 within "1+", so 2 + 1 + 2 = 5 is reported.
            throw ExpressionError(e.message(), int(i + 1 + std::max(0, e.position())));
        }
        t.m_segments.push_back(std::move(s));
        i = j + 1;
    }
    // Text after the last formula gets a segment with an empty expression, which evaluate() skips.
    if (!literal.isEmpty())
        t.m_segments.push_back(Segment{literal, Expression()});
    return t;
}

// Formats go by the type of the result, so the texts that user functions return are written as
// they are, without numberFormat. An empty result adds nothing.
QString TextTemplate::evaluate(EvalContext &context, const QString &numberFormat, const QString &dateFormat) const
{
    QString out;
    for (const Segment &s : m_segments) {
        out += s.literal;
        if (s.expression.isEmpty())
            continue;
        const Value v = s.expression.evaluate(context);
        if (v.type == Value::Type::Number && !numberFormat.isEmpty())
            out += FormatFloat(numberFormat, v.number);
        else if (IsDate(v) && !dateFormat.isEmpty())
            out += v.dateTime.toString(dateFormat);
        else
            out += v.toText();
    }
    return out;
}

// Lists the sites of all segments in text order; they point into this template's trees and need
// them to stay alive.
std::vector<AggregateSite> TextTemplate::aggregates() const
{
    std::vector<AggregateSite> out;
    for (const Segment &s : m_segments) {
        auto a = s.expression.aggregates();
        out.insert(out.end(), a.begin(), a.end());
    }
    return out;
}

} // namespace reports
