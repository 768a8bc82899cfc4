#pragma once

#include "collection/core/pbxtemplate.h"
#include "pbxsim/pbxlines.h"

namespace pbxsim {

// The collector's template that cuts the lines of one simulated make (for the programs
// that link the collector core as well: its tests and benchmarks).
inline collection::PbxTemplate TemplateOf(const Make &make)
{
    using K = Field::Kind;
    collection::PbxTemplate t;
    t.id = 1;
    t.ats_name = make.atsName;
    t.ats_Date = PositionOf(make, K::Date);
    t.ats_Time = PositionOf(make, K::Time);
    t.IntNumb = PositionOf(make, K::Ext);
    t.LineNumb = PositionOf(make, K::Line);
    t.CallNumb = PositionOf(make, K::Number);
    t.IncomingMark = PositionOf(make, K::Mark);
    t.SpeakTime = PositionOf(make, K::Duration);
    t.accountCode = PositionOf(make, K::Account);
    t.ats_money = PositionOf(make, K::Cost);
    t.disa_sec = QStringLiteral("0,0");
    t.clip = PositionOf(make, K::Clip);
    t.current = QStringLiteral("1");
    if (!make.record.isEmpty()) {
        // a delimited record: the columns of the collector's preset (templatepresets.cpp)
        struct Columns {
            const char *record, *date, *ext, *line, *number, *mark, *duration, *account, *money;
            int rule;
            const char *incoming, *outgoing, *digits;
        };
        static const Columns kColumns[] = {
            {"ipoffice", "1", "12", "14", "6/4", "5", "2", "8", "0", 0, "I", "O", ""},
            {"asterisk", "10", "2/7", "7/6", "3/2", "0", "14", "1", "0", 1, "", "", "2-5"},
            {"freeswitch", "5", "2/3", "0", "3/2", "0", "9", "13", "0", 1, "", "", "2-5"},
            {"3cx", "4", "8/14", "0", "12/8", "21", "3", "16", "18", 0, "Line", "Extension", ""},
        };
        for (const Columns &c : kColumns) {
            if (make.record != QLatin1String(c.record))
                continue;
            t.RecordKind = collection::PbxTemplate::Delimited;
            t.FieldSeparator = QStringLiteral(",");
            t.ats_Date = t.ats_Time = QString::fromLatin1(c.date);
            t.IntNumb = QString::fromLatin1(c.ext);
            t.LineNumb = QString::fromLatin1(c.line);
            t.CallNumb = QString::fromLatin1(c.number);
            t.IncomingMark = QString::fromLatin1(c.mark);
            t.SpeakTime = QString::fromLatin1(c.duration);
            t.accountCode = QString::fromLatin1(c.account);
            t.ats_money = QString::fromLatin1(c.money);
            t.disa_sec = QStringLiteral("0");
            t.DirectionRule = c.rule;
            t.IncomingMarks = QString::fromLatin1(c.incoming);
            t.OutgoingMarks = QString::fromLatin1(c.outgoing);
            t.InternalDigits = QString::fromLatin1(c.digits);
            t.MinLineLength = 1;
        }
    }
    return t;
}

} // namespace pbxsim
