#pragma once

#include "collection/core/pbxtemplate.h"
#include "collection/core/templateediting.h"

#include <QList>
#include <QString>

namespace collection {

namespace templateediting {

// A template ready for one PBX family, as its maker's manual describes the printout: the
// positions, the date format, the marks of the call directions and the shortest record.
// The administrator starts a template from one and edits it like any other.
struct TemplatePreset {
    QString key;   // stable name ("panasonic-tda-a")
    QString title; // shown in the template dialog
    TemplateEntry entry;
    QString source; // the manual the layout comes from
};

// Every preset, in the order the dialog lists them.
const QList<TemplatePreset> &TemplatePresets();
// The preset of key; nullptr when there is none.
const TemplatePreset *FindTemplatePreset(const QString &key);

// The template the parser uses for entry, as the collector loads it once the entry is saved
// (for a try-out before saving); a seconds box that is not a number counts 0.
inline PbxTemplate ToPbxTemplate(const TemplateEntry &e, int id = 0)
{
    PbxTemplate t;
    t.id = id;
    t.ats_name = e.ats_name.trimmed().left(40);
    t.ats_Date = e.ats_Date.trimmed();
    t.ats_Time = e.ats_Time.trimmed();
    t.IntNumb = e.IntNumb.trimmed();
    t.LineNumb = e.LineNumb.trimmed();
    t.CallNumb = e.CallNumb.trimmed();
    t.IncomingMark = e.IncomingMark.trimmed();
    t.SpeakTime = e.SpeakTime.trimmed();
    t.accountCode = e.accountCode.trimmed();
    t.ats_money = e.ats_money.trimmed();
    t.trimSec = IsSecondsText(e.trimSec) ? e.trimSec.trimmed().toInt() : 0;
    t.current = e.current ? QStringLiteral("1") : QStringLiteral("0");
    t.disa_sec = e.disa_sec.trimmed();
    t.clip = e.clip.trimmed();
    t.IncomingMarks = e.IncomingMarks.trimmed();
    t.OutgoingMarks = e.OutgoingMarks.trimmed();
    t.DdiMarks = e.DdiMarks.trimmed();
    t.DateFormat = e.DateFormat;
    t.MinLineLength = IsLineLengthText(e.MinLineLength) ? e.MinLineLength.trimmed().toInt() : 60;
    t.TimeIsEnd = e.TimeIsEnd;
    return t;
}

} // namespace templateediting

} // namespace collection
