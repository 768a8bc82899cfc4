#pragma once

// The expressions of report templates: "[pe_name]", "[SUM(ring_money)]",
// "[IF(Direction = 'Входящий', 1, 0)]", "[MYSECTOTIME(SpeakTimeSec)]"...
// A small parser into a tree and an evaluator over a context that answers names
// (fields of the current row, report variables, PAGE, LINE...) and aggregates.
// Whatever text it is given, parsing ends with a tree or an ExpressionError, and
// evaluation with a value or an ExpressionError: the text comes from template files
// that the administrator edits.

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace reports {

// A value of an expression: empty (SQL NULL, a missing result), a number, a text or
// a date (with or without time of day).
struct Value {
    enum class Type : std::uint8_t { Null, Number, Text, Date, DateTime };

    Type type = Type::Null;
    double number = 0;
    QString text;
    QDateTime dateTime;

    static Value fromNumber(double n);
    static Value fromText(QString t);
    static Value fromVariant(const QVariant &v);

    bool isNull() const { return type == Type::Null; }
    // How the value is written on paper when no format is given: whole numbers
    // without a fraction, others with up to 10 decimals and a point, dates
    // "dd.MM.yyyy" and date-times "dd.MM.yyyy hh:mm:ss".
    QString toText() const;
};

// A parse or evaluation failure; position is the 0-based character offset in the
// expression's text where it applies (-1 for evaluation errors).
class ExpressionError : public std::runtime_error {
public:
    ExpressionError(const QString &message, int position = -1);
    const QString &message() const { return m_message; }
    int position() const { return m_position; }

private:
    QString m_message;
    int m_position;
};

enum class AggregateKind : std::uint8_t { Sum, Count, Min, Max, Avg };

namespace detail {
struct Node;
}

// One aggregate of an expression (SUM(x), COUNT()...): the layout keeps a running
// value for it per band and feeds it one row after another.
class AggregateSite {
public:
    AggregateSite(AggregateKind kind, const detail::Node *argument, const void *key)
        : m_kind(kind), m_argument(argument), m_key(key)
    {
    }
    AggregateKind kind() const { return m_kind; }
    bool hasArgument() const { return m_argument != nullptr; }
    // The key under which EvalContext::aggregate is asked for this site's value.
    const void *key() const { return m_key; }

private:
    friend class Expression;
    AggregateKind m_kind;
    const detail::Node *m_argument;
    const void *m_key;
};

// What an expression asks while it is evaluated.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    // A name of the expression (lower-case): a field, a variable, PAGE, PAGES,
    // LINE, DATE, TIME. Throws ExpressionError for an unknown name.
    virtual Value name(const QString &lowerName) = 0;
    // The current value of an aggregate site (see AggregateSite::key).
    virtual Value aggregate(const void *key) = 0;
    // A user function failed: the line "frReport1UserFunction -> " + function +
    // ", " + message goes to the error log.
    virtual void userFunctionFailed(const QString &function, const QString &message) = 0;
};

class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression &&) noexcept;
    Expression &operator=(Expression &&) noexcept;
    Expression(const Expression &);
    Expression &operator=(const Expression &);

    // Throws ExpressionError with the offset of the fault.
    static Expression parse(const QString &text);

    bool isEmpty() const { return !m_root; }
    const QString &source() const { return m_source; }
    // An empty expression gives an empty value.
    Value evaluate(EvalContext &context) const;
    // The argument of an aggregate site of this expression in the current row.
    static Value evaluateArgument(const AggregateSite &site, EvalContext &context);
    std::vector<AggregateSite> aggregates() const;

private:
    friend class TextTemplate;
    QString m_source;
    std::shared_ptr<const detail::Node> m_root;
};

// A text with embedded expressions: "Стр. [PAGE] из [PAGES]". "[[" writes a "[".
class TextTemplate {
public:
    // Throws ExpressionError with the offset in text.
    static TextTemplate parse(const QString &text);

    // numberFormat (a FormatFloat pattern) applies to number results, dateFormat
    // (a QDateTime format) to dates; empty: the plain writing of Value::toText.
    QString evaluate(EvalContext &context, const QString &numberFormat, const QString &dateFormat) const;
    std::vector<AggregateSite> aggregates() const;

private:
    struct Segment {
        QString literal;
        Expression expression;
    };
    std::vector<Segment> m_segments;
};

// A user function's argument read as a number: numbers as they are; a text with
// "," or "." as separator; an empty value or text gives 0, a text that is not a
// number gives 0.
double UserFunctionNumber(const Value &value);

// -1, 0 or 1: numbers as numbers (a text that reads as a number included), dates as
// dates, anything else as text.
int CompareValues(const Value &a, const Value &b);

} // namespace reports
