#pragma once

#include <QString>
#include <QStringView>

class QSqlRecord;

namespace collection {

// Start and length of a template field. The position text is "start,length" with
// start counted from 1 (0 behaves as 1); "0,0" means the PBX does not print the field.
struct FieldPos {
    int start = 0;
    int length = 0;
    // Empty when the text is two numbers; otherwise the conversion message, raised when the field is read.
    QString error;

    static FieldPos parse(const QString &text);
};

// The in-memory copy of the current template (one row of `ats_template`), texts cut
// to the widths the collector keeps.
struct PbxTemplate {
    int id = 0;
    QString ats_name;     // 40
    QString ats_Date;     // 5
    QString ats_Time;     // 5
    QString IntNumb;      // 5
    QString LineNumb;     // 5
    QString CallNumb;     // 6
    QString IncomingMark; // 5
    QString SpeakTime;    // 5
    QString accountCode;  // 5
    QString ats_money;    // 5
    int trimSec = 0;
    QString current;  // 1
    QString disa_sec; // 5
    QString clip;     // 5

    // Parsed positions of the texts above.
    struct Positions {
        FieldPos date, time, intNumb, lineNumb, callNumb, incomingMark, speakTime, accountCode, money, disa, clip;
    };
    Positions positions() const;

    // Copies the fields of a template row. Raises AppError with the conversion's message
    // when a field cannot be read; the fields read so far stay set.
    void readRow(const QSqlRecord &row);
};

// "'text' is not a valid integer value": the message of a failed whole-number conversion.
QString NotAnIntegerMessage(const QString &text);
// Whole number (optional sign, no blanks); raises AppError with NotAnIntegerMessage.
int ToInteger(const QString &text);
// The same without raising: false when text is not a whole number.
bool ParseInteger(QStringView text, int &value);

} // namespace collection
