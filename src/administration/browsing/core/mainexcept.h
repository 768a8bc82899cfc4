#pragma once

#include <QString>

#include <exception>

namespace browsing {

// What the program's handler of unhandled errors makes of an exception.
//
// Kinds, by the exception's type:
// - AccessViolation: the faults of reaching what is not there: std::bad_cast,
//   std::bad_typeid, std::bad_function_call, std::bad_optional_access,
//   std::bad_variant_access, std::bad_weak_ptr;
// - otherwise the error's kind (ErrorKindOf): an AppError says its own (Database
//   unless its raiser chose another); std::invalid_argument and the other number
//   conversion errors are Conversion; std::ios_base::failure and
//   std::filesystem::filesystem_error are FileIo;
// - Other: every other exception, and exceptions that are not std::exception.
enum class ExceptKind { Database, Conversion, AccessViolation, FileIo, Other };

ExceptKind ClassifyException(const std::exception &e);
// The type name of the exception as the compiler spells it ("std::bad_cast").
QString ExceptionClassName(const std::exception &e);

// The log line and the message of one unhandled exception.
struct ExceptReport {
    ExceptKind kind = ExceptKind::Other;
    QString logText;   // appended to error.log
    bool dated = true; // the date-time text goes in front of logText
    bool show = false; // a timed box follows
    QString caption;
    QString text;
    int seconds = 0; // the box closes itself after this
};

// The component an exception came from (an event's receiver); empty when none.
struct ExceptSender {
    QString name;
    QString className;
    bool isSet() const { return !className.isEmpty(); }
};

// The report for an exception of a kind with a message; exceptionClass is used in the
// access violation line that names the sender.
ExceptReport MakeExceptReport(ExceptKind kind, const QString &message, const QString &exceptionClass = QString(),
                              const ExceptSender &sender = {});
ExceptReport MakeExceptReport(const std::exception &e, const ExceptSender &sender = {});

// Whether an error text tells that the server connection was lost in the middle of a
// statement (the MySQL and the MariaDB client word it differently).
bool IsLostConnection(const QString &message);

} // namespace browsing
