#include "administration/browsing/core/callcard.h"

#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/sqltext.h"

#include <QRegularExpression>

namespace browsing {

namespace {

// A date-time value of the statement: quoted, the empty date for an invalid one.
QString cardDateTime(const QDateTime &value)
{
    return value.isValid() ? SqlQuote(SqlDateTime(value)) : QStringLiteral("\"0000-00-00 00:00:00\"");
}

} // namespace

namespace {

qsizetype fieldIndex(const QStringList &fields, const QString &field)
{
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QVariant RowCopy::value(const QString &field) const
{
    const qsizetype i = fieldIndex(fields, field);
    return i >= 0 && i < values.size() ? values[i] : QVariant();
}

void RowCopy::setValue(const QString &field, const QVariant &value)
{
    const qsizetype i = fieldIndex(fields, field);
    if (i >= 0 && i < values.size())
        values[i] = value;
}

void CreateRowCopy(RowCopy &table, const SqlGridModel &query, const LogFile &log)
{
    try {
        if (!query.isOpen() || query.fieldNames().isEmpty())
            throw AppError(QStringLiteral("Список \"") + query.objectName() + QStringLiteral("\" не открыт"));
        table.fields = query.fieldNames();
        table.values = QList<QVariant>(table.fields.size());
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", Ошибка № 10 ") + ErrorText(e));
        throw;
    }
}

void CopyCurrentRow(RowCopy &table, const SqlGridModel &query, int row, const LogFile &log)
{
    try {
        if (!query.isOpen() || query.isEmpty())
            return;
        if (row < 0 || row >= query.rowCount())
            throw AppError(QStringLiteral("Нет строки %1 в списке \"%2\"").arg(row + 1).arg(query.objectName()));
        if (!table.isCreated())
            CreateRowCopy(table, query, log);
        if (table.fields.size() != query.fieldNames().size())
            throw AppError(QStringLiteral("Поля копии строки не совпадают с полями списка \"") + query.objectName() +
                           QLatin1Char('"'));
        for (int column = 0; column < table.fields.size(); ++column)
            table.values[column] = query.value(row, column);
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", Ошибка № 11 ") + ErrorText(e));
        throw;
    }
}

void ClearRowCopy(RowCopy &table, const LogFile &log)
{
    try {
        table.fields.clear();
        table.values.clear();
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", Ошибка № 9 ") + ErrorText(e));
        throw;
    }
}

QString CardEmployeesQuery()
{
    return QStringLiteral("select * from ats_people order by name");
}

QString CardDivisionsQuery()
{
    return QStringLiteral("select * from ats_division order by name");
}

QString CardDepartmentsQuery()
{
    return QStringLiteral("select * from ats_departm order by name");
}

bool MinutesTextToTimeText(const QString &text, QString &timeText)
{
    static const QRegularExpression time(QStringLiteral("^(\\d{1,3}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = time.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const int hours = m.captured(1).toInt();
    const int minutes = m.captured(2).toInt();
    const int seconds = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (hours > 838 || minutes > 59 || seconds > 59)
        return false;
    timeText = QStringLiteral("%1:%2:%3")
                   .arg(hours, 2, 10, QLatin1Char('0'))
                   .arg(minutes, 2, 10, QLatin1Char('0'))
                   .arg(seconds, 2, 10, QLatin1Char('0'));
    return true;
}

QString CallCardUpdateSql(const CallCardValues &v)
{
    QString minutes;
    if (!MinutesTextToTimeText(v.speakTimeMin, minutes))
        throw AppError(QStringLiteral("\"") + v.speakTimeMin +
                           QStringLiteral("\" не является временем (мин.: чч:мм:сс). Звонок не сохранён"),
                       ErrorKind::Conversion);
    return QStringLiteral("update ats_phone set IntNumb=") + QString::number(v.intNumb) +
           QStringLiteral(", ats_DateTime=") + cardDateTime(v.atsDateTime) + QStringLiteral(", curr_DateTime=") +
           cardDateTime(v.currDateTime) + QStringLiteral(", owner_ext=") + QString::number(v.ownerExt) +
           QStringLiteral(", division=") + QString::number(v.division) + QStringLiteral(", departm=") +
           QString::number(v.departm) + QStringLiteral(", CallNumb=") + SqlQuote(v.callNumb) +
           QStringLiteral(", Direction=") + SqlQuote(v.direction) + QStringLiteral(", SpeakTimeSec=") +
           QString::number(v.speakTimeSec) + QStringLiteral(", SpeakTimeMin=") + SqlQuote(minutes) +
           QStringLiteral(", accountCode=") + SqlQuote(v.accountCode.trimmed()) + QStringLiteral(", LineNumb=") +
           SqlQuote(v.lineNumb.trimmed()) + QStringLiteral(", ring_money=") + SqlNumber(v.ringMoney) +
           QStringLiteral(", DTarification=") + cardDateTime(v.dTarification) + QStringLiteral(", IncomingMark=") +
           SqlQuote(v.incomingMark.trimmed()) + QStringLiteral(" where id_phone=") + QString::number(v.idPhone);
}

QString CallCardDeleteSql(qint64 idPhone)
{
    return QStringLiteral("delete from ats_phone where id_phone=") + QString::number(idPhone);
}

} // namespace browsing
