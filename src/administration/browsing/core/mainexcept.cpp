#include "administration/browsing/core/mainexcept.h"

#include "shared/core/apperror.h"

#include <cxxabi.h>
#include <functional>
#include <memory>
#include <optional>
#include <typeinfo>
#include <variant>

namespace browsing {

ExceptKind ClassifyException(const std::exception &e)
{
    if (dynamic_cast<const std::bad_cast *>(&e) || dynamic_cast<const std::bad_typeid *>(&e) ||
        dynamic_cast<const std::bad_function_call *>(&e) || dynamic_cast<const std::bad_optional_access *>(&e) ||
        dynamic_cast<const std::bad_variant_access *>(&e) || dynamic_cast<const std::bad_weak_ptr *>(&e))
        return ExceptKind::AccessViolation;
    switch (ErrorKindOf(e)) {
    case ErrorKind::Database:
        return ExceptKind::Database;
    case ErrorKind::Conversion:
        return ExceptKind::Conversion;
    case ErrorKind::FileIo:
        return ExceptKind::FileIo;
    case ErrorKind::Other:
        break;
    }
    return ExceptKind::Other;
}

QString ExceptionClassName(const std::exception &e)
{
    const char *raw = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : raw);
}

ExceptReport MakeExceptReport(ExceptKind kind, const QString &message, const QString &exceptionClass,
                              const ExceptSender &sender)
{
    ExceptReport r;
    r.kind = kind;
    switch (kind) {
    case ExceptKind::Database:
        r.logText = QStringLiteral(", $$$ Ошибка получения данных(EDatabaseError): ") + message;
        r.show = true;
        r.caption =
            QStringLiteral("Ошибка получения данных. Если эта ошибка возникнет повторно, - перезапустите программу.  ");
        r.text = message;
        r.seconds = 30;
        break;
    case ExceptKind::Conversion:
        r.logText = QStringLiteral(", $$$ Ошибка преобразования типов EConvertError: ") + message;
        r.show = true;
        r.caption = QStringLiteral("Ошибка преобразования типов");
        r.text = message;
        r.seconds = 10;
        break;
    case ExceptKind::AccessViolation:
        r.dated = false;
        if (sender.isSet())
            r.logText = QStringLiteral("$$$ Ошибка EAccessViolation: \r\nТип: ") + exceptionClass +
                        QStringLiteral("\r\nОбъект: ") + sender.name + QStringLiteral(", Класс: ") + sender.className +
                        QStringLiteral(",  ") + message;
        else
            r.logText = QStringLiteral("$$$$ Ошибка EAccessViolation: ") + message;
        break;
    case ExceptKind::FileIo:
        r.logText = QStringLiteral(", $$$ Ошибка EInOutError: ") + message;
        r.show = true;
        r.caption = QStringLiteral("Сообщение обработки     ");
        r.text = QStringLiteral("Проверьте наличие файла. ") + message;
        r.seconds = 10;
        break;
    case ExceptKind::Other:
        r.logText = QStringLiteral(", $$$ Ошибка обработки: ") + message;
        r.show = true;
        r.caption = QStringLiteral("Ошибка времени обработки     ");
        r.text = message;
        r.seconds = 10;
        break;
    }
    return r;
}

ExceptReport MakeExceptReport(const std::exception &e, const ExceptSender &sender)
{
    const ExceptKind kind = ClassifyException(e);
    QString message;
    QString className;
    try {
        message = ErrorText(e);
        if (kind == ExceptKind::AccessViolation)
            className = ExceptionClassName(e);
    } catch (const std::exception &again) {
        ExceptReport r;
        r.kind = kind;
        r.dated = false;
        r.logText = QStringLiteral("$$$$ Ошибка № 81000 ") + QString::fromUtf8(again.what());
        return r;
    }
    return MakeExceptReport(kind, message, className, sender);
}

bool IsLostConnection(const QString &message)
{
    return message.contains(QLatin1String("Lost connection to MySQL server during query")) ||
           message.contains(QLatin1String("Lost connection to server during query"), Qt::CaseInsensitive) ||
           message.contains(QLatin1String("server has gone away"), Qt::CaseInsensitive);
}

} // namespace browsing
