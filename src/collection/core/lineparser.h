#pragma once

#include "collection/core/callrecord.h"
#include "collection/core/collectorsettings.h"
#include "collection/core/pbxtemplate.h"

#include <QDate>
#include <QList>
#include <QString>

class LogFile;

namespace collection {

// The make variant chosen by the first keyword found in the template's make text.
// Generic: a make without rules of its own (the rules of PANASONIC without its "D" skip).
// Delimited: a template of delimited records, whatever its make text (the rules of Generic
// in the checks).
enum class MakeVariant { None, Panasonic, Samsung, Partner, Ldk, Alcatel, Parus, Harris, Generic, Delimited };

// Upper-cases atsName and looks for "PANASONIC", "SAMSUNG", "PARTNER", "LDK",
// "ALCATEL", "ПАРУС", "HARRIS" in that order; when none is found, for the names of
// further makes as words of their own ("IPECS" LDK; "NEC", "SIEMENS", "HIPATH", "ESI",
// "AVAYA"... Generic).
MakeVariant MakeVariantOf(const QString &atsName);
// The words of a make text that MakeVariantOf knows, in its order.
QStringList MakeKeywords();
// The variant a template's lines are read with: Delimited for a template of delimited
// records, else the one of its make text.
MakeVariant TemplateVariant(const PbxTemplate &tpl);
// Decides on one block of TCP text for a template of delimited records: accepted when it
// has a CR or LF and the text before the first one holds more than blanks; the line is
// that text as it came. Any length, "=" and header words are allowed: the parser judges
// the fields (a record it cannot read goes to the failed lines with its text).
bool AcceptDelimitedText(const QString &text, QString *line);

// The fields of a delimited record as the parser cuts them (quotes taken off, doubled
// quotes as one). *error: empty, or the message of a quoted field without its closing quote.
QStringList SplitDelimitedRecord(const QString &line, QChar separator, QString *error = nullptr);

// SAMSUNG, ПАРУС and HARRIS read the caller number and test the number length late.
bool HasCallerNumber(MakeVariant variant);
// The variants that add a memo line when they refuse an incoming call.
bool TellsIncomingRefusal(MakeVariant variant);

// The date text as dd.mm.yyyy ("/" read as ".", blanks removed). Raises AppError
// "Ошибка 1050 " + the conversion's message when the text is not a date.
QString NormalizeDate(const QString &text);
// The characters 0-9, '#' and '*' of the trimmed text, in order.
QString DialCharsOnly(const QString &text);

// A log entry or memo line the parser produced for one line. log is the text after
// the date-time text of an `smdr.log` entry; either may be empty.
struct ParseNote {
    QString log;
    QString memo;
};

// What the parser made of one line.
struct ParsedLine {
    enum class Outcome { Parsed, Skipped, Failed };
    Outcome outcome = Outcome::Failed;
    CallRecord record;
    int secFromATS = 0; // duration as printed, before trimSec is taken off
    QString error;      // the message of a failed line
    QList<ParseNote> notes;
};

// Cuts the fields of a PBX line by the current template and converts them into a
// call record: every step of the make variant up to the tests that need the database
// (for the variants with the early number length test, that test included).
class LineParser {
public:
    void setTemplate(const PbxTemplate &tpl);
    const PbxTemplate &currentTemplate() const { return m_template; }
    void setSettings(const ParserSettings &settings)
    {
        m_settings = settings;
        m_mark = settings.incomingMark.trimmed();
    }
    const ParserSettings &settings() const { return m_settings; }

    // today gives the year of dates printed without one.
    ParsedLine parse(const QString &line, MakeVariant variant, const QDate &today) const;
    // The date format in force: the template's, else the collector's setting.
    int dateFormat() const;

private:
    ParsedLine parseDelimited(const QString &line, const QDate &today) const;

    PbxTemplate m_template;
    PbxTemplate::Positions m_pos;
    QStringList m_incomingMarks, m_outgoingMarks, m_ddiMarks;
    // A template of delimited records: the columns of its fields, the widest one it reads,
    // the separator and the digits of an internal number.
    struct Columns {
        FieldColumn date, time, intNumb, lineNumb, callNumb, mark, speakTime, accountCode, money, disa;
    };
    Columns m_columns;
    int m_widest = 0;
    QChar m_separator;
    int m_internalMin = 0, m_internalMax = 0;
    QString m_templateError; // the template itself cannot be read (separator, digits)
    ParserSettings m_settings;
    QString m_mark = QStringLiteral("I"); // the trimmed incoming mark
};

} // namespace collection
