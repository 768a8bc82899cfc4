#include "collection/core/templateediting.h"

#include "shared/core/sqltext.h"
#include "shared/core/textutils.h"

#include <QRegularExpression>

namespace collection {

namespace templateediting {

bool IsPositionText(const QString &text)
{
    static const QRegularExpression position(QStringLiteral("^[0-9]{1,3}(,)[0-9]{1,3}$"));
    return position.match(text.trimmed()).hasMatch();
}

bool IsColumnText(const QString &text)
{
    static const QRegularExpression column(QStringLiteral("^[0-9]{1,3}( */ *[0-9]{1,3})?$"));
    return column.match(text.trimmed()).hasMatch();
}

bool IsSeparatorText(const QString &text)
{
    return text.size() == 1 || text.trimmed().compare(QLatin1String("TAB"), Qt::CaseInsensitive) == 0;
}

bool IsDigitsRangeText(const QString &text)
{
    static const QRegularExpression range(QStringLiteral("^([0-9]{1,2})( *- *([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = range.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const int low = m.captured(1).toInt();
    const int high = m.captured(3).isEmpty() ? low : m.captured(3).toInt();
    return low >= 1 && low <= high && high <= 25;
}

bool IsLineLengthText(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && t.size() <= 3 && IsDigits(t) && t.toInt() >= 1;
}

QStringList DateFormatNames()
{
    return {QStringLiteral("DD.MM.YYYY"), QStringLiteral("DD.MM.YY"), QStringLiteral("MM.DD.YYYY"),
            QStringLiteral("MM.DD.YY"),   QStringLiteral("YYMMDD"),   QStringLiteral("DD.MM"),
            QStringLiteral("MM.DD")};
}

bool IsSecondsText(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && IsDigits(t);
}

QString CheckTemplate(const TemplateEntry &e, Field *field)
{
    const struct {
        const QString *text;
        const char *message;
    } positions[] = {
        {&e.ats_Date, "Не правильно указан шаблон даты. Должно быть \"*,*\" (начало,длинна)"},
        {&e.ats_Time, "Не правильно указан шаблон времени звонка. Должно быть \"*,*\" (начало,длинна)"},
        {&e.IntNumb, "Не правильно указан шаблон внутреннего номера телефона. Должно быть \"*,*\" (начало,длинна)"},
        {&e.LineNumb, "Не правильно указан шаблон номера линии (транка). Должно быть \"*,*\" (начало,длинна)"},
        {&e.CallNumb,
         "Не правильно указан шаблон номера телефона (входящий / исходщий). Должно быть \"*,*\" (начало,длинна)"},
        {&e.IncomingMark,
         "Не правильно указан шаблон признака входящего звонка. Если его нет, - укажите \"0,0\" Должно "
         "быть \"*,*\" (начало,длинна)"},
        {&e.SpeakTime, "Не правильно указан шаблон длительности разговора Должно быть \"*,*\" (начало,длинна)"},
        {&e.accountCode, "Не правильно указан шаблон кода счёта звонка. Если его нет, - укажите \"0,0\""},
        {&e.ats_money, "Не правильно указан шаблон стоимости. Если его нет, - укажите \"0,0\""},
    };
    auto failed = [field](Field f, const char *message) {
        if (field)
            *field = f;
        return QString::fromUtf8(message);
    };
    if (e.ats_name.trimmed().isEmpty())
        return failed(Name, "Укажите марку АТС");
    if (e.RecordKind == 1) {
        // a delimited record: field numbers instead of positions
        const char *titles[] = {"даты",         "времени звонка",    "внутреннего номера",
                                "номера линии", "набранного номера", "признака входящего звонка",
                                "длительности", "кода авторизации",  "стоимости"};
        for (int i = 0; i < int(std::size(positions)); ++i)
            if (!IsColumnText(*positions[i].text))
                return failed(Field(Date + i),
                              QStringLiteral("Не правильно указано поле %1. Должен быть номер поля записи (0 - "
                                             "поля нет) или два номера \"исходящий/входящий\"")
                                  .arg(QString::fromUtf8(titles[i]))
                                  .toUtf8()
                                  .constData());
        if (!IsSeparatorText(e.FieldSeparator))
            return failed(FieldSeparator, "Не правильно указан разделитель полей. Укажите один символ или TAB");
        if (e.DirectionRule == 1 && !IsDigitsRangeText(e.InternalDigits))
            return failed(InternalDigits, "Не правильно указана длина внутреннего номера. Укажите \"от-до\" цифр, "
                                          "например 2-5");
        if (!IsSecondsText(e.trimSec))
            return failed(TrimSec, "Не правильно указан шаблон \"Не учитывать секунд\". Укажите 0.....20");
        return QString();
    }
    for (int i = 0; i < int(std::size(positions)); ++i)
        if (!IsPositionText(*positions[i].text))
            return failed(Field(Date + i), positions[i].message);
    // The marks of the directions are looked for in the field of the incoming mark.
    if ((!e.IncomingMarks.trimmed().isEmpty() || !e.OutgoingMarks.trimmed().isEmpty() ||
         !e.DdiMarks.trimmed().isEmpty()) &&
        QRegularExpression(QStringLiteral("^[0-9]+,0+$")).match(e.IncomingMark.trimmed()).hasMatch())
        return failed(IncomingMark, "Признаки входящего и исходящего звонка ищутся в поле признака входящего "
                                    "звонка: укажите его \"*,*\" (начало,длинна)");
    if (!IsSecondsText(e.trimSec))
        return failed(TrimSec, "Не правильно указан шаблон \"Не учитывать секунд\". Укажите 0.....20");
    if (!IsLineLengthText(e.MinLineLength))
        return failed(MinLineLength, "Не правильно указана наименьшая длина записи АТС. Укажите 1.....999");
    return QString();
}

QString ListSql()
{
    return QStringLiteral("select * from ats_template");
}

QString NewTemplateSql()
{
    return QStringLiteral("insert into ats_template (ats_name,ats_Date,ats_Time,IntNumb,LineNumb,CallNumb,IncomingMark,"
                          "SpeakTime,accountCode,ats_money,trimSec,current) values (\"Новая АТС\",\"1,8\",\"10,5\","
                          "\"20,3\",\"24,2\",\"27,18\",\"28,1\",\"58,8\",\"0,0\",\"0,0\",\"5\",\"0\")");
}

QString ClearCurrentSql()
{
    return QStringLiteral("update ats_template set current=0");
}

QString UpdateSql(const TemplateEntry &e, qint64 id)
{
    const QString seconds = e.trimSec.trimmed();
    auto item = [](const char *column, const QString &value) {
        return QString::fromLatin1(column) + QLatin1Char('=') + SqlQuote(value.trimmed()) + QLatin1Char(',');
    };
    return QStringLiteral("update ats_template set ") + item("ats_name", e.ats_name) + item("ats_Date", e.ats_Date) +
           item("ats_Time", e.ats_Time) + item("IntNumb", e.IntNumb) + item("LineNumb", e.LineNumb) +
           item("CallNumb", e.CallNumb) + item("IncomingMark", e.IncomingMark) + item("SpeakTime", e.SpeakTime) +
           item("accountCode", e.accountCode) + item("ats_money", e.ats_money) + QStringLiteral("trimSec=") +
           (IsSecondsText(seconds) ? seconds : QStringLiteral("0")) + QLatin1Char(',') + item("disa_sec", e.disa_sec) +
           item("clip", e.clip) + item("IncomingMarks", e.IncomingMarks) + item("OutgoingMarks", e.OutgoingMarks) +
           item("DdiMarks", e.DdiMarks) + QStringLiteral("DateFormat=") +
           QString::number(e.DateFormat >= 0 && e.DateFormat < DateFormatNames().size() ? e.DateFormat : -1) +
           QStringLiteral(",MinLineLength=") +
           (IsLineLengthText(e.MinLineLength) ? QString::number(e.MinLineLength.trimmed().toInt())
                                              : QStringLiteral("60")) +
           QStringLiteral(",TimeIsEnd=") + (e.TimeIsEnd ? QLatin1Char('1') : QLatin1Char('0')) +
           QStringLiteral(",RecordKind=") + (e.RecordKind == 1 ? QLatin1Char('1') : QLatin1Char('0')) +
           QLatin1Char(',') + QStringLiteral("FieldSeparator=") +
           SqlQuote(e.FieldSeparator.size() == 1 ? e.FieldSeparator : e.FieldSeparator.trimmed().toUpper().left(10)) +
           QStringLiteral(",DirectionRule=") + (e.DirectionRule == 1 ? QLatin1Char('1') : QLatin1Char('0')) +
           QLatin1Char(',') + item("InternalDigits", e.InternalDigits).chopped(1) + QStringLiteral(",current=") +
           (e.current ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral(" where id=") + QString::number(id);
}

QString DeleteSql(qint64 id)
{
    return QStringLiteral("delete from ats_template where id=") + QString::number(id);
}

QString CountCurrentSql()
{
    return QStringLiteral("select count(id) from ats_template where current=1");
}

QString RowSql(qint64 id)
{
    return QStringLiteral("select * from ats_template where id=") + QString::number(id);
}

QString NoCurrentText()
{
    return QStringLiteral("Сейчас ни один шаблон не установлен как \"Текущий\". Приём звонков не возможен.\r\n"
                          "Установите один из имеющихся шаблонов как \"Текущий\"");
}

QString NoCurrentApplyText()
{
    return QStringLiteral("Ошибка\r\n") + NoCurrentText();
}

QString SeveralCurrentText()
{
    return QStringLiteral(
        "Ошибка\r\nСейчас установлено текущими более одного шаблона. Текущим шаблоном может быть только "
        "один шаблон.\r\nПриём звонков не возможен.");
}

} // namespace templateediting

} // namespace collection
