#pragma once

#include "administration/settings/core/programsettings.h"
#include "shared/core/userright.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTime>

class Database;

namespace settings {

// The data behind the settings window's own tabs: the firm row, the line list's print,
// the colours' reset values and the archive time. GUI-free.

// One box of the tab "Данные фирмы", in the tab's order.
struct FirmField {
    QString column;   // column of ats_firm
    QString label;    // the box's caption
    int maxLength;    // the column's width
    bool allowsSlash; // slash and backslash may be typed ("Код", "ОКПО")
};
const QList<FirmField> &FirmFields();

// The firm row: its key and the values of FirmFields() by column.
struct FirmRecord {
    qint64 id_firm = 0; // 0: no row
    QMap<QString, QString> values;
};

QString FirmSelectSql();
// A new row with the columns' defaults.
QString FirmInsertSql();
// Stores every field of record into its row (values quoted as they are).
QString FirmUpdateSql(const FirmRecord &record);

// The first row of ats_firm; when the table is empty, a row is created first. Raises
// AppError on a database failure (logged by db).
FirmRecord LoadFirm(Database &db);
// Saves record (administrators only: anybody else's save is refused as a failure); a failure appends "Ошибка № 222-092
// " + the message to db's log (no date) and returns false.
bool SaveFirm(Database &db, UserRight right, const FirmRecord &record);

// The rows of the line list's print ("printLines.frf").
QString LinesReportSql();
inline const QString kLinesReportTemplate = QStringLiteral("printLines.frf");

// "По умолчанию" of the table colours (selection, focus, zebra).
void ResetTableColours(GridColors &colours);
// "По умолчанию" of the call list's colours (long calls, highlighted numbers, holidays).
void ResetCallListColours(ProgramSettings &settings);

// The archive reminder's time of a stored text ("h:mm" or "hh:mm"); 09:00 when the
// text is not a time of day.
QTime ArchiveTime(const QString &stored);
// The stored form of a time: "hh:mm".
QString ArchiveTimeText(const QTime &time);

} // namespace settings
