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
        if (const DelimitedColumns *found = DelimitedColumnsOf(make.record)) {
            const DelimitedColumns &c = *found;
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
