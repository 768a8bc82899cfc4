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
    return t;
}

} // namespace pbxsim
