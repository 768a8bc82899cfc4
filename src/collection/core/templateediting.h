#pragma once

#include <QString>
#include <QStringList>

namespace collection {

// Editing of the PBX templates (`ats_template`): the statements of the template tab
// and the checks of its dialog. GUI-free.
namespace templateediting {

// One template as the dialog edits it (texts as typed).
struct TemplateEntry {
    QString ats_name;
    QString ats_Date, ats_Time, IntNumb, LineNumb, CallNumb, IncomingMark, SpeakTime, accountCode, ats_money;
    QString trimSec;
    QString disa_sec;
    QString clip;
    bool current = false;
    // The marks of the directions, comma-separated as printed ("<I>"; "I,IT,T,TT").
    QString IncomingMarks, OutgoingMarks, DdiMarks;
    // The PBX's date format (DateFormatNames), -1: the collector's setting.
    int DateFormat = -1;
    // The shortest record the PBX sends, as typed.
    QString MinLineLength = QStringLiteral("60");
    // The PBX prints the end of the call.
    bool TimeIsEnd = false;
    // A delimited record (PbxTemplate::Delimited): each position box holds a field
    // number, or "outgoing/incoming"; its separator; the direction rule and the length of
    // an internal number ("2-5").
    int RecordKind = 0;
    QString FieldSeparator = QStringLiteral(",");
    int DirectionRule = 0;
    QString InternalDigits;
};

// A field number of a delimited record: trimmed, 1 to 3 digits, or two such numbers
// "outgoing/incoming" ("6/4"); "0" is a field the PBX does not print.
bool IsColumnText(const QString &text);
// The separator box: one character, or "TAB".
bool IsSeparatorText(const QString &text);
// The length of an internal number: "min-max" digits, or one number, 1 to 25.
bool IsDigitsRangeText(const QString &text);

// A position text: trimmed, 1 to 3 digits, a comma, 1 to 3 digits ("106,10", "999,999").
bool IsPositionText(const QString &text);
// The shortest record: trimmed, a whole number 1 to 999.
bool IsLineLengthText(const QString &text);
// The date formats a template can name, by index (0 "DD.MM.YYYY" ... 4 "YYMMDD",
// 5 "DD.MM" and 6 "MM.DD" without a year).
QStringList DateFormatNames();
// The seconds box: trimmed, not empty, digits only.
bool IsSecondsText(const QString &text);

// The boxes in the order the dialog checks them.
enum Field {
    Name = 0,
    Date,
    Time,
    IntNumb,
    LineNumb,
    CallNumb,
    IncomingMark,
    SpeakTime,
    AccountCode,
    Money,
    TrimSec,
    MinLineLength,
    FieldSeparator,
    InternalDigits
};
// Empty when the entry can be saved; else the message of the first failing box (*field).
QString CheckTemplate(const TemplateEntry &entry, Field *field = nullptr);

QString ListSql();         // the template list
QString NewTemplateSql();  // the new template of "Добавить"
QString ClearCurrentSql(); // no template current
QString UpdateSql(const TemplateEntry &entry, qint64 id);
QString DeleteSql(qint64 id);
QString CountCurrentSql();
QString RowSql(qint64 id);

// Messages about the current marking.
QString NoCurrentText();      // after saving
QString NoCurrentApplyText(); // when applying
QString SeveralCurrentText();

} // namespace templateediting

} // namespace collection
