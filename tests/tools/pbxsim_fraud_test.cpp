// pbxsim's fraud night: the lines of every make, read back by the collector's parser, are
// long international calls of one extension in the small hours of the night asked for.
#include "collection/core/lineparser.h"
#include "pbxsim/pbxlines.h"
#include "pbxsim/simtemplate.h"

#include <gtest/gtest.h>

namespace pbxsim {

TEST(FraudNight, EveryMakePrintsABurstOfLongInternationalCallsFromOneExtensionAtThree)
{
    const QDate night(2027, 1, 3);
    QList<Make> makes = Makes();
    makes += DelimitedMakes();
    for (const Make &make : makes) {
        SCOPED_TRACE(make.key.toStdString());
        const collection::PbxTemplate tpl = TemplateOf(make);
        collection::LineParser parser;
        parser.setTemplate(tpl);
        collection::ParserSettings settings;
        settings.dateFormat = make.dateFormat;
        settings.roundMode = 0;
        parser.setSettings(settings);
        // The day's calls first: the night does not follow on from them.
        CallGenerator gen(make, 7, QDateTime(night.addDays(-1), QTime(8, 0)));
        for (int i = 0; i < 5; ++i)
            gen.next();
        gen.playFraudNight(night, 147);
        QTime last(0, 0);
        QSet<int> lines;
        for (int i = 0; i < 15; ++i) {
            const QString line = gen.next();
            const collection::ParsedLine p = parser.parse(line, collection::TemplateVariant(tpl), night.addDays(1));
            ASSERT_EQ(p.outcome, collection::ParsedLine::Outcome::Parsed)
                << line.toStdString() << " " << p.error.toStdString();
            const collection::CallRecord &r = p.record;
            EXPECT_EQ(r.date, night) << line.toStdString();
            EXPECT_GE(r.time, QTime(3, 0)) << line.toStdString();
            EXPECT_LT(r.time, QTime(3, 40)) << line.toStdString();
            EXPECT_GE(r.time, last) << line.toStdString(); // in the order they began
            last = r.time;
            EXPECT_EQ(r.IntNumb, 147);
            EXPECT_TRUE(r.CallNumb.startsWith(QStringLiteral("810"))) << line.toStdString();
            EXPECT_EQ(r.CallNumb.size(), 14);
            EXPECT_TRUE(r.IncomingMark.isEmpty());
            EXPECT_GE(r.SpeakTimeSec, 1200) << line.toStdString();
            EXPECT_LT(r.SpeakTimeSec, 3600) << line.toStdString();
            lines.insert(r.LineNumb);
        }
        // several lines at once, as a hijacked extension keeps the trunks busy (where the
        // record names the line)
        if (!lines.contains(0)) {
            EXPECT_GT(lines.size(), 3) << lines.size();
        }
    }
}

} // namespace pbxsim
