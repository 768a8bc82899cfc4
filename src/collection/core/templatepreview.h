#pragma once

#include "collection/core/callstore.h"
#include "collection/core/collectorsettings.h"
#include "collection/core/lineparser.h"
#include "collection/core/pbxtemplate.h"
#include "collection/core/templateediting.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <functional>

namespace collection {

// The template wizard of the template dialog: what the collector would make of a PBX
// line with the template as it stands in the dialog, before it is saved; and a check of
// the template over the lines received last. The line goes through the collector's own
// parser; nothing here touches the database unless a line lookup is handed in.
namespace templatepreview {

// The template as the collector keeps it once saved and applied: the dialog's texts are
// read the way a template row of the database is read (cut to the kept widths). stored is
// the template's row as it is in the database (may be empty): a column the dialog does not
// edit keeps its value. Raises AppError with the conversion's message (a seconds box that
// is not a number). Every column the dialog edits must be put into the row here.
PbxTemplate TemplateOfEntry(const templateediting::TemplateEntry &entry, const QSqlRecord &stored = {});

// The DISA and CLIP boxes: empty means the PBX does not print the field, "0,0".
QString OptionalPosition(const QString &text);
// Empty when the DISA and CLIP boxes can be saved (empty, or a position as in the other
// boxes); else the message of the first failing one, and *disaBox says which.
QString CheckOptionalPositions(const templateediting::TemplateEntry &entry, bool *disaBox = nullptr);

// One field of the template cut from the line.
struct CutField {
    QString title;    // the dialog's label
    QString position; // the position text as the collector keeps it
    QString text;     // the characters at that position, blanks included
    QString error;    // the position is not "start,length"
};

// What the collector makes of one line.
struct LinePreview {
    enum class Outcome {
        Stored,  // stored, unless the same call is already in the database
        Refused, // not a call by the template or by the settings (reason)
        Failed, // the line fails: "Строка не подходит для внесения в базу" (reason is the error)
    };
    Outcome outcome = Outcome::Failed;
    MakeVariant variant = MakeVariant::None;
    QList<CutField> fields;
    ParsedLine parsed; // the record as the checks leave it
    QString reason;
    QString lineText; // the line as stored in ats_cdr (converted by the line table when that is on)
};

// The external number of a line, for line conversion (CallStore::lookupLine); may raise.
using LineLookup = std::function<LineInfo(int lineNumb)>;

// Runs the parser and the checks that need no database over line. today gives the year
// of dates printed without one.
LinePreview PreviewLine(const PbxTemplate &tpl, const ParserSettings &settings, const QString &line, const QDate &today,
                        const LineLookup &lookup = {});

// The record as (title, value) rows, for the window.
QList<QPair<QString, QString>> RecordRows(const LinePreview &preview, const ParserSettings &settings);
// One line telling the outcome: "Будет записан в базу", "Не будет записан: ...", "Ошибка: ...".
QString OutcomeText(const LinePreview &preview);

// The lines the PBX sent last, from the collector's raw logs in folder: ComPort.log for
// the serial link, atsLog.log for TCP (the other one when that file is missing).
struct ReceivedLines {
    QStringList lines;      // the last ones, oldest first
    bool tcpBlocks = false; // the lines are TCP blocks, which pass the TCP acceptance first
    QString file;           // the file read; empty when neither exists
    QString error;          // the file could not be read
};
ReceivedLines LastReceivedLines(const QString &folder, bool tcpMode, int count);

// The shortest record of the dialog's box, the default when the box is not a length.
int MinLineLengthOf(const templateediting::TemplateEntry &entry);
// The record the collector takes from one received line: a TCP block (kept in atsLog.log
// without its line end) passes the TCP acceptance with the template's shortest record
// first; false for a header, a summary or a block too short.
// A delimited template's block: its own acceptance (any length, "=" allowed).
bool ReceivedRecord(const QString &received, bool tcpBlock, int minLineLength, QString *line, bool delimited = false);

// The template over a list of received lines.
struct TemplateCheck {
    int lines = 0;
    int stored = 0;
    int headers = 0;  // TCP blocks that are no record: page headers, summaries, short blocks
    int skipped = 0;  // lines the parser passes over (service lines, short numbers)
    int filtered = 0; // calls refused by the settings (incoming calls, zero duration)
    int failed = 0;
    int refused() const { return headers + skipped + filtered; }
    struct Example {
        QString line;
        QString error;
    };
    QList<Example> failures; // the first few failed lines
};
TemplateCheck CheckTemplateOnLines(const PbxTemplate &tpl, const ParserSettings &settings, const QStringList &lines,
                                   bool tcpBlocks, const QDate &today, int examples = 5);
// The counts and the failed examples, as the wizard shows them.
QString CheckSummary(const TemplateCheck &check, const QString &file);

} // namespace templatepreview

} // namespace collection
