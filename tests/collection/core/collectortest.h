#pragma once

// Helpers of the collector suites: PBX lines built by column and a standard template.

#include "collection/core/pbxtemplate.h"
#include "collection/core/templateediting.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace collection {

// A line with each text placed at its 1-based column, blanks between.
inline QString LineOf(std::initializer_list<std::pair<int, QString>> fields)
{
    QString line;
    for (const auto &[column, text] : fields) {
        if (text.isEmpty())
            continue;
        const int at = column - 1;
        if (line.size() < at + text.size())
            line = line.leftJustified(at + text.size(), QLatin1Char(' '));
        line.replace(at, text.size(), text);
    }
    return line;
}

// Columns of the test template.
namespace col {
constexpr int date = 1, time = 12, ext = 21, line = 27, number = 31, mark = 52, duration = 56, account = 70, money = 81,
              disa = 90, clip = 96;
}

inline PbxTemplate TestTemplate(const QString &make, int trimSec = 0)
{
    PbxTemplate t;
    t.id = 7;
    t.ats_name = make;
    t.ats_Date = QStringLiteral("1,10");
    t.ats_Time = QStringLiteral("12,8");
    t.IntNumb = QStringLiteral("21,5");
    t.LineNumb = QStringLiteral("27,3");
    t.CallNumb = QStringLiteral("31,20");
    t.IncomingMark = QStringLiteral("52,3");
    t.SpeakTime = QStringLiteral("56,13");
    t.accountCode = QStringLiteral("70,10");
    t.ats_money = QStringLiteral("81,8");
    t.disa_sec = QStringLiteral("90,5");
    t.clip = QStringLiteral("96,15");
    t.trimSec = trimSec;
    t.current = QStringLiteral("1");
    return t;
}

// The test layout as the template dialog's boxes, with trimSec in its seconds box.
inline templateediting::TemplateEntry TestTemplateEntry(const QString &make, const QString &trimSec)
{
    const PbxTemplate t = TestTemplate(make);
    templateediting::TemplateEntry e;
    e.ats_name = t.ats_name;
    e.ats_Date = t.ats_Date;
    e.ats_Time = t.ats_Time;
    e.IntNumb = t.IntNumb;
    e.LineNumb = t.LineNumb;
    e.CallNumb = t.CallNumb;
    e.IncomingMark = t.IncomingMark;
    e.SpeakTime = t.SpeakTime;
    e.accountCode = t.accountCode;
    e.ats_money = t.ats_money;
    e.trimSec = trimSec;
    e.disa_sec = t.disa_sec;
    e.clip = t.clip;
    return e;
}

} // namespace collection
