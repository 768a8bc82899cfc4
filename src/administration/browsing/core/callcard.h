#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class LogFile;
class SqlGridModel;

namespace browsing {

// The call card: an editable copy of the call list's current row, written back to
// ats_phone with one statement.

// An in-memory copy of one row of a query: the query's field names, in order, and one
// row of values. Empty (no fields) until made.
struct RowCopy {
    QStringList fields;
    QList<QVariant> values;

    bool isCreated() const { return !fields.isEmpty(); }
    // The value of a field (case-insensitive name); invalid when there is no such field.
    QVariant value(const QString &field) const;
    void setValue(const QString &field, const QVariant &value);
};

// Gives the copy the fields of the query and one empty row. A failure logs the
// date-time text + ", Ошибка № 10 " + message and is raised again.
void CreateRowCopy(RowCopy &table, const SqlGridModel &query, const LogFile &log);
// Copies the query's row `row` into the copy, field by field in position order; an
// empty query copies nothing. A failure logs ", Ошибка № 11 " + message and is raised again.
void CopyCurrentRow(RowCopy &table, const SqlGridModel &query, int row, const LogFile &log);
// Empties the copy and removes its fields. A failure logs ", Ошибка № 9 " + message and is raised again.
void ClearRowCopy(RowCopy &table, const LogFile &log);

// The card's drop-down lists.
QString CardEmployeesQuery();   // key id_people, shown name
QString CardDivisionsQuery();   // key id_div, shown name
QString CardDepartmentsQuery(); // key id_dep, shown name

// A duration text as the TIME column takes it: "h:mm" or "h:mm:ss" (hours 0 to 838,
// minutes and seconds 0 to 59, blanks around ignored) gives "hh:mm:ss"; false for
// anything else.
bool MinutesTextToTimeText(const QString &text, QString &timeText);

// The values of a call as the card writes them.
struct CallCardValues {
    qint64 idPhone = 0;
    qint64 intNumb = 0;
    QDateTime atsDateTime; // an invalid date-time writes the empty date "0000-00-00 00:00:00"
    QDateTime currDateTime;
    qint64 ownerExt = 0;
    qint64 division = 0;
    qint64 departm = 0;
    QString callNumb;
    QString direction;
    qint64 speakTimeSec = 0;
    QString speakTimeMin; // "hh:mm:ss", as typed
    QString accountCode;
    QString lineNumb;
    double ringMoney = 0;
    QDateTime dTarification;
    QString incomingMark;
};

// The one UPDATE of the card, every value quoted ("where id_phone=" + the call's key).
// Raises AppError (conversion) naming the text when the minutes are not a time.
QString CallCardUpdateSql(const CallCardValues &values);
// "delete from ats_phone where id_phone=" + key.
QString CallCardDeleteSql(qint64 idPhone);

} // namespace browsing
