#pragma once

#include <QString>
#include <QStringList>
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
// to the widths the collector keeps. A position holds up to three digits on each side
// of its comma ("999,999"), so a position text keeps 7 characters.
struct PbxTemplate {
    int id = 0;
    QString ats_name;     // 40
    QString ats_Date;     // 7
    QString ats_Time;     // 7
    QString IntNumb;      // 7
    QString LineNumb;     // 7
    QString CallNumb;     // 7
    QString IncomingMark; // 7
    QString SpeakTime;    // 7
    QString accountCode;  // 7
    QString ats_money;    // 7
    int trimSec = 0;
    QString current;  // 1
    QString disa_sec; // 7
    QString clip;     // 7

    // The marks of the call directions, comma-separated, each compared as a whole word of
    // the mark field (a mark in angle brackets, "<I>", wherever it stands). Empty
    // IncomingMarks: the collector's one incoming mark, found anywhere in the field.
    // Empty OutgoingMarks: every call that is not incoming is outgoing; else a call with
    // neither mark is not a call of either direction and is skipped.
    QString IncomingMarks;
    QString OutgoingMarks;
    // Marks of a DDI call ("<D>"): incoming; the number after the mark (up to an incoming
    // mark) is the DDI number, kept apart from the caller's number after the incoming mark.
    QString DdiMarks;
    // The PBX's date format, the indexes of the collector's setting (5 "DD.MM" and
    // 6 "MM.DD" print no year); -1: the collector's setting.
    int DateFormat = -1;
    // The shortest record the PBX sends (the TCP link's acceptance).
    int MinLineLength = 60;
    // The PBX prints the time the call ended (not the time it began): the call's start is
    // that time less the duration as printed.
    bool TimeIsEnd = false;

    // The kind of record: fixed columns (each position "start,length") or delimited, where
    // each position is the number of a field of the record counted from 1 ("0": not
    // printed), or two numbers "outgoing/incoming" when the field stands in another
    // column for an incoming call ("6/4").
    enum Kind { FixedColumns = 0, Delimited = 1 };
    int RecordKind = FixedColumns;
    // The separator of a delimited record: one character; "TAB" for the tab.
    QString FieldSeparator = QStringLiteral(",");
    // How a delimited record tells the direction: by the marks of IncomingMarks and
    // OutgoingMarks (patterns with "*" and "?") compared with the whole field of the
    // incoming mark, or by which field holds an internal number (InternalDigits).
    enum Direction { ByMarks = 0, ByInternalNumber = 1 };
    int DirectionRule = ByMarks;
    // The length of an internal number, "min-max" digits ("2-5").
    QString InternalDigits;

    bool isDelimited() const { return RecordKind == Delimited; }
    // The separator character; QChar() when FieldSeparator is not one character nor "TAB".
    QChar separatorChar() const;

    // Parsed positions of the texts above.
    struct Positions {
        FieldPos date, time, intNumb, lineNumb, callNumb, incomingMark, speakTime, accountCode, money, disa, clip;
    };
    Positions positions() const;

    // The mark lists split at commas, each trimmed, empty ones dropped.
    static QStringList markList(const QString &text);

    // Copies the fields of a template row (the columns of the marks, the date format and
    // the shortest record keep their defaults when the row has none). Raises AppError with the conversion's message
    // when a field cannot be read; the fields read so far stay set.
    void readRow(const QSqlRecord &row);
};

// A field of a delimited record: its column for an outgoing and for an incoming call (0:
// not printed).
struct FieldColumn {
    int outgoing = 0;
    int incoming = 0;
    QString error; // the text is not "n" or "n/m"

    static FieldColumn parse(const QString &text);
    int of(bool incomingCall) const { return incomingCall ? incoming : outgoing; }
};

// "'text' is not a valid integer value": the message of a failed whole-number conversion.
QString NotAnIntegerMessage(const QString &text);
// Whole number (optional sign, no blanks); raises AppError with NotAnIntegerMessage.
int ToInteger(const QString &text);
// The same without raising: false when text is not a whole number.
bool ParseInteger(QStringView text, int &value);

} // namespace collection
