// The line parser: make variants, field rules, date formats, skips and failures.
#include "collection/core/collectorlogs.h"
#include "collection/core/collectorsettings.h"
#include "collection/core/lineparser.h"
#include "collectortest.h"
#include "pbxsim/pbxlines.h"
#include "pbxsim/simtemplate.h"
#include "shared/core/apperror.h"
#include "shared/core/inifile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace collection {

namespace {

// Checks how fixed-column call lines from telephone exchanges become call records, and how the
// collector's log cutting and settings behave. Table cases build a line and a template, let a
// setup adjust settings and template, then hand both to a fresh LineParser before parse runs. The
// outcome is compared first; the record, notes or error are looked at after it. Further tests move
// one field position, call the text helpers directly, and feed simulator lines through the
// template of their own make. The last two tests work in temporary folders. One fixed current day
// keeps dates without a year the same on every run.
const QDate kToday(2026, 12, 14);

// One row of the table. A null setup leaves the settings and template as built, and a null check
// tests the outcome alone. The make text goes to TestTemplate, and the ats_name of the resulting
// template decides which variant reads the line.
struct Case {
    const char *name;
    const char *make;
    QString line;
    std::function<void(ParserSettings &, PbxTemplate &)> setup;
    ParsedLine::Outcome outcome;
    std::function<void(const ParsedLine &)> check;
};

// Each case gets its own settings, template and parser, so a change made by one setup cannot reach
// the next case. The setup runs before setTemplate and setSettings, and the variant is taken from
// the template after it.
ParsedLine run(const Case &c)
{
    ParserSettings settings;
    PbxTemplate tpl = TestTemplate(QString::fromUtf8(c.make));
    // Calling an empty std::function throws std::bad_function_call, and many rows pass nullptr
    // here.
    if (c.setup)
        c.setup(settings, tpl);
    LineParser parser;
    parser.setTemplate(tpl);
    parser.setSettings(settings);
    return parser.parse(c.line, MakeVariantOf(tpl.ats_name), kToday);
}

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A PANASONIC line in the default layout (date format 2, "MM/DD/YYYY").
QString panasonic(const char *date = "01/31/2026", const char *number = "8 (017) 123-45-67#",
                  const char *duration = "1'05", const char *money = "0'50", const char *mark = "")
{
    // Each pair puts a text at its named column. The arguments cover the fields the cases vary;
    // the rest stay fixed, so a case that needs another extension or time builds its own line with
    // LineOf.
    return LineOf({{col::date, s(date)},
                   {col::time, s("10:15")},
                   {col::ext, s("101")},
                   {col::line, s("05")},
                   {col::number, s(number)},
                   {col::mark, s(mark)},
                   {col::duration, s(duration)},
                   {col::account, s("AC1")},
                   {col::money, s(money)},
                   {col::disa, s("")}});
}

const auto kParsed = ParsedLine::Outcome::Parsed;
const auto kSkipped = ParsedLine::Outcome::Skipped;
const auto kFailed = ParsedLine::Outcome::Failed;

} // namespace

TEST(LineParser, VariantsAndFieldRules)
{
    const Case cases[] = {
        {"panasonic full line", "Panasonic TDA200", panasonic(), nullptr, kParsed,
         [](const ParsedLine &p) {
             const CallRecord &r = p.record;
             EXPECT_EQ(r.idTemplate, 7);
             EXPECT_EQ(r.date, QDate(2026, 1, 31));
             EXPECT_EQ(r.time, QTime(10, 15));
             EXPECT_EQ(r.IntNumb, 101);
             EXPECT_EQ(r.LineNumb, 5);
             EXPECT_EQ(r.CallNumb, QStringLiteral("80171234567#"));
             EXPECT_EQ(r.IncomingMark, QString());
             EXPECT_EQ(p.secFromATS, 65);
             EXPECT_EQ(r.SpeakTimeSec, 120); // rounded up to whole minutes
             EXPECT_EQ(r.accountCode, QStringLiteral("AC1"));
             EXPECT_DOUBLE_EQ(r.ats_money, 0.5);
             EXPECT_DOUBLE_EQ(r.disa_sec, 0);
             EXPECT_TRUE(p.notes.isEmpty());
         }},
        {"trimSec and no rounding: 1'05 - 5 = 60", "Panasonic", panasonic(),
         [](ParserSettings &st, PbxTemplate &t) { st.roundMode = 0; t.trimSec = 5; }, kParsed,
         [](const ParsedLine &p) { EXPECT_EQ(p.record.SpeakTimeSec, 60); }},
        {"1:06 - 5 = 61 as is", "Panasonic", panasonic("01/31/2026", "123", "1:06"),
         [](ParserSettings &st, PbxTemplate &t) { st.roundMode = 0; t.trimSec = 5; }, kParsed,
         [](const ParsedLine &p) { EXPECT_EQ(p.record.SpeakTimeSec, 61); }},
        {"1:06 - 5 rounded = 120", "Panasonic", panasonic("01/31/2026", "123", "1:06"),
         [](ParserSettings &, PbxTemplate &t) { t.trimSec = 5; }, kParsed,
         [](const ParsedLine &p) { EXPECT_EQ(p.record.SpeakTimeSec, 120); }},
        {"4 s with trimSec 5 counts 0", "Panasonic", panasonic("01/31/2026", "123", "4"),
         [](ParserSettings &, PbxTemplate &t) { t.trimSec = 5; }, kParsed,
         [](const ParsedLine &p) {
             EXPECT_EQ(p.secFromATS, 4);
             EXPECT_EQ(p.record.SpeakTimeSec, 0);
         }},
        {"date format 1 with a leading blank", "Panasonic", panasonic(" 1/02/06"),
         [](ParserSettings &st, PbxTemplate &) { st.dateFormat = 1; }, kParsed,
         [](const ParsedLine &p) { EXPECT_EQ(p.record.date, QDate(2006, 2, 1)); }},
        {"date format 0", "LDK-100", panasonic("31.01.2026"), [](ParserSettings &st, PbxTemplate &) { st.dateFormat = 0; },
         kParsed, [](const ParsedLine &p) { EXPECT_EQ(p.record.date, QDate(2026, 1, 31)); }},
        {"date format 3", "Panasonic", panasonic("01/31/26"), [](ParserSettings &st, PbxTemplate &) { st.dateFormat = 3; },
         kParsed, [](const ParsedLine &p) { EXPECT_EQ(p.record.date, QDate(2026, 1, 31)); }},
        {"mark D skipped", "Panasonic", panasonic("01/31/2026", "123", "1'05", "", "d"), nullptr, kSkipped, nullptr},
        {"incoming mark", "Panasonic", panasonic("01/31/2026", "123", "1'05", "", "<i>"), nullptr, kParsed,
         [](const ParsedLine &p) { EXPECT_EQ(p.record.IncomingMark, QStringLiteral("I")); }},
        {"empty mark setting never matches", "Panasonic", panasonic("01/31/2026", "123", "1'05", "", "I"),
         [](ParserSettings &st, PbxTemplate &) { st.incomingMark.clear(); }, kParsed,
         [](const ParsedLine &p) { EXPECT_EQ(p.record.IncomingMark, QString()); }},
        {"short number skipped early", "Panasonic", panasonic("01/31/2026", "12", ""), nullptr, kSkipped,
         [](const ParsedLine &p) { EXPECT_TRUE(p.notes.isEmpty()); }}, // no duration note: the test came first
        {"minimum length 0 takes an empty number", "Panasonic", panasonic("01/31/2026", ""),
         [](ParserSettings &st, PbxTemplate &) { st.minLength = 0; }, kParsed,
         [](const ParsedLine &p) { EXPECT_EQ(p.record.CallNumb, QString()); }},
        {"bad cost: 0, note 276, line goes on", "Panasonic", panasonic("01/31/2026", "123", "1'05", "abc"), nullptr,
         kParsed,
         [](const ParsedLine &p) {
             EXPECT_DOUBLE_EQ(p.record.ats_money, 0);
             ASSERT_EQ(p.notes.size(), 1);
             EXPECT_EQ(p.notes[0].log, QStringLiteral(", Ошибка № 276 'abc' is not a valid floating point value"));
             EXPECT_TRUE(p.notes[0].memo.startsWith(QStringLiteral("Ошибка обработки оплаты: \r\n->")));
         }},
        {"empty duration: note and 0", "Panasonic", panasonic("01/31/2026", "123", ""), nullptr, kParsed,
         [](const ParsedLine &p) {
             EXPECT_EQ(p.record.SpeakTimeSec, 0);
             ASSERT_EQ(p.notes.size(), 1);
             EXPECT_TRUE(p.notes[0].log.startsWith(QStringLiteral(", В строке не найдена длительность звонка: ->")));
         }},
        {"extension without a digit fails", "Panasonic",
         LineOf({{col::date, s("01/31/2026")}, {col::time, s("10:15")}, {col::ext, s("AB")}, {col::number, s("123")}}),
         nullptr, kFailed, [](const ParsedLine &p) { EXPECT_EQ(p.error, QStringLiteral("'AB' is not a valid integer value")); }},
        {"a duration past an int's seconds fails", "Panasonic", panasonic("01/31/2026", "123", "999999:00:00"), nullptr,
         kFailed, [](const ParsedLine &p) { EXPECT_EQ(p.error, QStringLiteral("'999999:00:00' is not a valid integer value")); }},
        {"empty date fails", "Panasonic", panasonic(""), [](ParserSettings &st, PbxTemplate &) { st.dateFormat = 0; }, kFailed,
         [](const ParsedLine &p) { EXPECT_TRUE(p.error.startsWith(QStringLiteral("Ошибка 1050 "))) << p.error.toStdString(); }},
        {"bad time fails", "Panasonic",
         LineOf({{col::date, s("01/31/2026")}, {col::time, s("25:15")}, {col::ext, s("101")}, {col::line, s("1")},
                 {col::number, s("123")}}),
         nullptr, kFailed, nullptr},
        {"position text not two numbers", "Panasonic", panasonic(),
         [](ParserSettings &, PbxTemplate &t) { t.IntNumb = QStringLiteral("x,5"); }, kFailed,
         [](const ParsedLine &p) { EXPECT_EQ(p.error, QStringLiteral("'x' is not a valid integer value")); }},
        {"LDK EXT skipped", "LG LDK-300",
         LineOf({{col::date, s("01/31/2026")}, {col::time, s("10:15")}, {col::ext, s("EXT")}, {col::number, s("123")}}),
         nullptr, kSkipped, nullptr},
        {"LDK empty line skipped", "LDK",
         LineOf({{col::date, s("01/31/2026")}, {col::time, s("10:15")}, {col::ext, s("101")}, {col::number, s("123")}}),
         nullptr, kSkipped, nullptr},
        {"ALCATEL YYMMDD, HHMM, empty line 0", "Alcatel 4400",
         LineOf({{col::date, s("260131")}, {col::time, s("1234")}, {col::ext, s("101")}, {col::number, s("123")},
                 {col::duration, s("00:00:10")}, {col::money, s("1'25")}}),
         [](ParserSettings &st, PbxTemplate &) { st.dateFormat = 4; }, kParsed,
         [](const ParsedLine &p) {
             EXPECT_EQ(p.record.date, QDate(2026, 1, 31));
             EXPECT_EQ(p.record.time, QTime(12, 34));
             EXPECT_EQ(p.record.LineNumb, 0);
             EXPECT_DOUBLE_EQ(p.record.ats_money, 1.25);
         }},
        {"PARTNER date by the date format (the PBX prints mm/dd/yy)", "Partner ACS",
         LineOf({{col::date, s("11/17/93")}, {col::time, s("10:15:30")}, {col::ext, s("101")}, {col::line, s("1")},
                 {col::number, s("123")}, {col::duration, s("10")}}),
         [](ParserSettings &st, PbxTemplate &) { st.dateFormat = 3; }, kParsed,
         [](const ParsedLine &p) {
             EXPECT_EQ(p.record.date, QDate(1993, 11, 17));
             EXPECT_EQ(p.record.time, QTime(10, 15, 30));
         }},
        {"PARTNER without a date format: through NormalizeDate", "Partner ACS",
         LineOf({{col::date, s(" 31/1/2026")}, {col::time, s("10:15:30")}, {col::ext, s("101")}, {col::line, s("1")},
                 {col::number, s("123")}, {col::duration, s("10")}}),
         [](ParserSettings &st, PbxTemplate &) { st.dateFormat = -1; }, kParsed,
         [](const ParsedLine &p) { EXPECT_EQ(p.record.date, QDate(2026, 1, 31)); }},
        {"SAMSUNG day and month, never after today, caller number, cost without apostrophe rule", "Samsung OfficeServ",
         LineOf({{col::date, s("31/12")}, {col::time, s("10:15")}, {col::ext, s("201")}, {col::line, s("2")},
                 {col::number, s("12")}, {col::duration, s("00:01:00")}, {col::money, s("0'50")},
                 {col::clip, s("+7 (495) 111")}}),
         [](ParserSettings &st, PbxTemplate &) { st.dateFormat = 0; }, kParsed,
         [](const ParsedLine &p) {
             EXPECT_EQ(p.record.date, QDate(2025, 12, 31)); // 31 December is ahead of 14 December 2026
             EXPECT_EQ(p.record.CallNumb, QStringLiteral("12")); // the length test comes later
             EXPECT_EQ(p.record.callerNumber, QStringLiteral("7495111"));
             EXPECT_DOUBLE_EQ(p.record.ats_money, 0);
             ASSERT_EQ(p.notes.size(), 1);
             EXPECT_TRUE(p.notes[0].log.startsWith(QStringLiteral(", Ошибка № 276 ")));
         }},
        {"ПАРУС time with apostrophes, date format 2", "АТС ПАРУС",
         LineOf({{col::date, s("12/31")}, {col::time, s("10'15'30")}, {col::ext, s("201")}, {col::line, s("2")},
                 {col::number, s("123")}, {col::duration, s("5")}}),
         nullptr, kParsed,
         [](const ParsedLine &p) {
             EXPECT_EQ(p.record.date, QDate(2025, 12, 31));
             EXPECT_EQ(p.record.time, QTime(10, 15, 30));
         }},
        {"HARRIS over midnight", "Harris 20-20",
         LineOf({{col::date, s("260131")}, {col::time, s("235950")}, {col::ext, s("301")}, {col::line, s("3")},
                 {col::number, s("5551234")}, {col::duration, s("235950 000010")}, {col::disa, s("2'5")}}),
         [](ParserSettings &st, PbxTemplate &) { st.roundMode = 0; }, kParsed,
         [](const ParsedLine &p) {
             EXPECT_EQ(p.record.date, QDate(2026, 1, 31));
             EXPECT_EQ(p.record.time, QTime(23, 59, 50));
             EXPECT_EQ(p.secFromATS, 20);
             EXPECT_DOUBLE_EQ(p.record.disa_sec, 2.5);
         }},
        {"HARRIS start equal to end: no time, not a day", "Harris",
         LineOf({{col::date, s("260131")}, {col::time, s("120000")}, {col::ext, s("301")}, {col::line, s("3")},
                 {col::number, s("5551234")}, {col::duration, s("120000 120000")}}),
         [](ParserSettings &st, PbxTemplate &) { st.roundMode = 0; }, kParsed,
         [](const ParsedLine &p) { EXPECT_EQ(p.secFromATS, 0); }},
        {"HARRIS zero start skipped", "Harris",
         LineOf({{col::date, s("260131")}, {col::time, s("120000")}, {col::ext, s("301")}, {col::line, s("3")},
                 {col::number, s("5551234")}, {col::duration, s("000000 120000")}}),
         nullptr, kSkipped, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedLine p = run(c);
        EXPECT_EQ(int(p.outcome), int(c.outcome)) << p.error.toStdString();
        if (c.check && p.outcome == c.outcome)
            c.check(p);
    }
}

// Forms real PBXes print beyond the layout of the tables above.
ParsedLine parseWith(const QString &line, const char *make,
                     const std::function<void(ParserSettings &, PbxTemplate &)> &setup, const QDate &today = kToday)
{
    ParserSettings settings;
    PbxTemplate tpl = TestTemplate(QString::fromUtf8(make));
    if (setup)
        setup(settings, tpl);
    LineParser parser;
    parser.setTemplate(tpl);
    parser.setSettings(settings);
    return parser.parse(line, MakeVariantOf(tpl.ats_name), today);
}

TEST(LineParser, TimesOfTheTwelveHourClockAndTheTransferMark)
{
    const struct {
        const char *text;
        QTime expected; // invalid: the line fails
    } cases[] = {
        {"10:03AM", QTime(10, 3)}, {" 1:04PM", QTime(13, 4)}, {"*12:54PM", QTime(12, 54)}, {"12:05AM", QTime(0, 5)},
        {"12:00PM", QTime(12, 0)}, {"01:07PM", QTime(13, 7)}, {"11:59 pm", QTime(23, 59)}, {"*10:15", QTime(10, 15)},
        {"13:00PM", QTime()},      {"0:30AM", QTime()},       {"10:15XM", QTime()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedLine p = parseWith(LineOf({{col::date, s("01/31/2026")},
                                               {col::time, s(c.text)},
                                               {col::ext, s("101")},
                                               {col::line, s("1")},
                                               {col::number, s("5551234")},
                                               {col::duration, s("10")}}),
                                       "Panasonic", nullptr);
        if (c.expected.isValid()) {
            ASSERT_EQ(int(p.outcome), int(kParsed)) << p.error.toStdString();
            EXPECT_EQ(p.record.time, c.expected);
        } else {
            EXPECT_EQ(int(p.outcome), int(kFailed));
        }
    }
}

TEST(LineParser, MarksOfTheDirectionsAndTheDdiNumber)
{
    auto samsungFlags = [](ParserSettings &, PbxTemplate &t) {
        t.IncomingMarks = QStringLiteral("I, IT,T,TT");
        t.OutgoingMarks = QStringLiteral("O,OT");
    };
    // Panasonic prints the marks in the number field: <I> before the caller, <D> before the DDI number.
    auto bracketMarks = [](ParserSettings &, PbxTemplate &t) {
        t.IncomingMark = t.CallNumb;
        t.IncomingMarks = QStringLiteral("<I>");
        t.DdiMarks = QStringLiteral("<D>");
    };
    const struct {
        const char *name;
        const char *make;
        std::function<void(ParserSettings &, PbxTemplate &)> setup;
        const char *mark, *number;
        const char *expected; // "in|number|ddi", "out|number|", "skipped"
    } cases[] = {
        {"IT incoming", "Samsung", samsungFlags, "IT", "", "in||"},
        {"T incoming", "Samsung", samsungFlags, "T", "", "in||"},
        {"TT incoming", "Samsung", samsungFlags, "TT", "", "in||"},
        {"OT outgoing", "Samsung", samsungFlags, "OT", "5551234", "out|5551234|"},
        {"A neither: skipped", "Samsung", samsungFlags, "A", "5551234", "skipped"},
        {"marks of their own field do not cut the number", "Samsung", samsungFlags, "O", "555 T 1234", "out|5551234|"},
        {"as printed: i is not I", "Samsung", samsungFlags, "i", "5551234", "skipped"},
        {"a whole word: I is not IT", "Panasonic",
         [](ParserSettings &, PbxTemplate &t) {
             t.IncomingMarks = QStringLiteral("I");
             t.OutgoingMarks = QStringLiteral("O");
         },
         "IT", "5551234", "skipped"},
        {"<I> and the caller after it", "Panasonic", bracketMarks, "", "<I>ABC CO 12345678", "in|12345678|"},
        {"<D> DDI number apart from the caller", "Panasonic", bracketMarks, "", "<D>CDE9876<I>Q COMPANY", "in||9876"},
        {"<D> DDI number and a caller number", "Panasonic", bracketMarks, "", "<D>9876<I>5551234", "in|5551234|9876"},
        {"no mark: outgoing", "Panasonic", bracketMarks, "", "1234567890", "out|1234567890|"},
        {"a mark of several words", "Panasonic",
         [](ParserSettings &, PbxTemplate &t) {
             t.IncomingMark = t.CallNumb;
             t.IncomingMarks = QStringLiteral("DISA incoming");
         },
         "", "< DISA incoming > 5", "in|5|"},
        {"the collector's mark without lists, anywhere in the field", "Panasonic", nullptr, "<i>", "5551234",
         "in|5551234|"},
        {"D skip of the collector's mark is not for a template with marks", "Panasonic",
         [](ParserSettings &, PbxTemplate &t) {
             t.IncomingMarks = QStringLiteral("I,D");
             t.OutgoingMarks = QStringLiteral("O");
         },
         "D", "5551234", "in|5551234|"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = LineOf({{col::date, s("01/31/2026")},
                                     {col::time, s("10:15")},
                                     {col::ext, s("101")},
                                     {col::line, s("1")},
                                     {col::number, s(c.number)},
                                     {col::mark, s(c.mark)},
                                     {col::duration, s("10")},
                                     {col::clip, s("")}});
        const ParsedLine p = parseWith(line, c.make, [&](ParserSettings &st, PbxTemplate &t) {
            st.dateFormat = 2;
            if (QString::fromUtf8(c.make) == QLatin1String("Samsung"))
                st.dateFormat = 2, t.ats_Date = QStringLiteral("1,5");
            if (c.setup)
                c.setup(st, t);
        });
        QString got;
        if (p.outcome == kSkipped)
            got = QStringLiteral("skipped");
        else if (p.outcome == kParsed)
            got = (p.record.IncomingMark == QLatin1String("I") ? QStringLiteral("in|") : QStringLiteral("out|")) +
                  p.record.CallNumb + QLatin1Char('|') + p.record.ddiNumber;
        else
            got = QStringLiteral("failed: ") + p.error;
        EXPECT_EQ(got.toStdString(), c.expected);
        if (p.outcome == kSkipped && QString::fromUtf8(c.name).contains(QLatin1String("skipped"))) {
            ASSERT_EQ(p.notes.size(), 1);
            EXPECT_TRUE(p.notes[0].log.startsWith(QStringLiteral(", Строка без признака")));
        }
    }
}

TEST(LineParser, DatesWithoutAYearAreNeverAfterToday)
{
    const struct {
        const char *make, *date;
        int format, templateFormat;
        QDate today, expected; // invalid expected: the line fails
    } cases[] = {
        {"Samsung", "31/12", 0, -1, QDate(2027, 1, 4), QDate(2026, 12, 31)},
        {"Samsung", "04/01", 0, -1, QDate(2027, 1, 4), QDate(2027, 1, 4)},
        {"Samsung", "05/01", 0, -1, QDate(2027, 1, 4), QDate(2026, 1, 5)},
        {"Samsung", "29/02", 0, -1, QDate(2027, 1, 4), QDate(2024, 2, 29)},
        {"Samsung", "29/02", 0, -1, QDate(2028, 3, 1), QDate(2028, 2, 29)},
        {"Samsung", "29/02", 0, -1, QDate(2028, 2, 28), QDate(2024, 2, 29)},
        {"Samsung", "30/02", 0, -1, QDate(2027, 1, 4), QDate()},
        {"Samsung", "12/31", 2, -1, QDate(2027, 1, 4), QDate(2026, 12, 31)},
        {"Panasonic", "12/09", 6, -1, QDate(2027, 1, 4), QDate(2026, 12, 9)},
        {"Panasonic", "09/12", 5, -1, QDate(2027, 1, 4), QDate(2026, 12, 9)},
        {"NEC SL1100", "12/09", 0, 6, QDate(2027, 1, 4), QDate(2026, 12, 9)}, // the template's format wins
        {"Panasonic", "13/09", 6, -1, QDate(2027, 1, 4), QDate()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.make) + " " + c.date + " " + c.today.toString(Qt::ISODate).toStdString());
        const ParsedLine p = parseWith(
            LineOf({{col::date, s(c.date)},
                    {col::time, s("10:15")},
                    {col::ext, s("101")},
                    {col::line, s("1")},
                    {col::number, s("5551234")},
                    {col::duration, s("10")}}),
            c.make,
            [&](ParserSettings &st, PbxTemplate &t) {
                st.dateFormat = c.format;
                t.DateFormat = c.templateFormat;
            },
            c.today);
        if (c.expected.isValid()) {
            ASSERT_EQ(int(p.outcome), int(kParsed)) << p.error.toStdString();
            EXPECT_EQ(p.record.date, c.expected);
        } else {
            EXPECT_EQ(int(p.outcome), int(kFailed));
        }
    }
}

TEST(LineParser, ExtensionsLengthsEndTimesAndWidePositions)
{
    // Extensions that are not plain numbers keep their text; the number is their digits.
    for (const auto &[ext, number] : {std::pair{"*123", 123}, std::pair{"C-05", 5}, std::pair{"D3", 3}}) {
        const ParsedLine p = parseWith(LineOf({{col::date, s("01/31/2026")},
                                               {col::time, s("10:15")},
                                               {col::ext, s(ext)},
                                               {col::line, s("1")},
                                               {col::number, s("5551234")},
                                               {col::duration, s("10")}}),
                                       "Panasonic", nullptr);
        ASSERT_EQ(int(p.outcome), int(kParsed)) << ext << p.error.toStdString();
        EXPECT_EQ(p.record.IntNumb, number);
        EXPECT_EQ(p.record.IntNumbText, s(ext));
    }

    // The number length test is for outgoing calls: an incoming call with no number is kept.
    {
        const ParsedLine p = parseWith(panasonic("01/31/2026", "", "10", "", "<I>"), "Panasonic", nullptr);
        ASSERT_EQ(int(p.outcome), int(kParsed));
        EXPECT_EQ(p.record.IncomingMark, QStringLiteral("I"));
    }

    // A PBX that prints the end of the call: the start is that time less the duration, across midnight too.
    for (const auto &[date, time, duration, start] :
         {std::tuple{"01/31/2026", "10:07AM", "00:01'05", QDateTime(QDate(2026, 1, 31), QTime(10, 5, 55))},
          std::tuple{"02/01/2026", "00:00:30", "1:00", QDateTime(QDate(2026, 1, 31), QTime(23, 59, 30))},
          std::tuple{"01/31/2026", "10:07", "", QDateTime(QDate(2026, 1, 31), QTime(10, 7))}}) {
        const ParsedLine p = parseWith(LineOf({{col::date, s(date)},
                                               {col::time, s(time)},
                                               {col::ext, s("101")},
                                               {col::line, s("1")},
                                               {col::number, s("5551234")},
                                               {col::duration, s(duration)}}),
                                       "Panasonic", [](ParserSettings &, PbxTemplate &t) { t.TimeIsEnd = true; });
        ASSERT_EQ(int(p.outcome), int(kParsed)) << p.error.toStdString();
        EXPECT_EQ(QDateTime(p.record.date, p.record.time), start) << time;
    }

    // Positions of three digits on both sides ("106,10"), a point between minutes and seconds,
    // an account code filled with points.
    {
        const QString line = LineOf({{1, s("01/31/2026")},
                                     {12, s("10:15")},
                                     {21, s("101")},
                                     {27, s("1")},
                                     {31, s("5551234")},
                                     {56, s("00:02.35")},
                                     {106, s("..98765432")}});
        const ParsedLine p = parseWith(line, "Panasonic", [](ParserSettings &, PbxTemplate &t) {
            t.accountCode = QStringLiteral("106,10");
            t.SpeakTime = QStringLiteral("56,8");
        });
        ASSERT_EQ(int(p.outcome), int(kParsed)) << p.error.toStdString();
        EXPECT_EQ(p.record.accountCode, QStringLiteral("98765432"));
        EXPECT_EQ(p.secFromATS, 155);
    }
}

// A position text is "start,length" with columns counted from 1. "75,20" asks for twenty
// characters but only six are left, so it gives 123456; "90,5" starts past the end and "0,0" names
// no column, and both give an empty text without failing the line.
TEST(LineParser, FieldPositionsPastTheEnd)
{
    // An 80-character line with "123456" in columns 75 to 80.
    const QString line = panasonic().left(74).leftJustified(74, QLatin1Char(' ')) + QStringLiteral("123456");
    ASSERT_EQ(line.size(), 80);
    for (const auto &[pos, expected] : {std::pair{"75,20", "123456"}, std::pair{"90,5", ""}, std::pair{"0,0", ""}}) {
        ParserSettings settings;
        // Two of the positions give an empty number, which the default minimum length would skip
        // before CallNumb could be compared.
        settings.minLength = 0;
        PbxTemplate t = TestTemplate(QStringLiteral("Panasonic"));
        t.CallNumb = QString::fromUtf8(pos);
        LineParser parser;
        parser.setTemplate(t);
        parser.setSettings(settings);
        const ParsedLine p = parser.parse(line, MakeVariant::Panasonic, kToday);
        ASSERT_EQ(int(p.outcome), int(kParsed)) << pos << p.error.toStdString();
        EXPECT_EQ(p.record.CallNumb, QString::fromUtf8(expected)) << pos;
    }
}

TEST(LineParser, MakeVariantsAndHelpers)
{
    EXPECT_EQ(MakeVariantOf(QStringLiteral("Panasonic TDA200")), MakeVariant::Panasonic);
    EXPECT_EQ(MakeVariantOf(QStringLiteral("ldk SAMSUNG")), MakeVariant::Samsung);
    EXPECT_EQ(MakeVariantOf(QStringLiteral("Парус-М")), MakeVariant::Parus);
    EXPECT_EQ(MakeVariantOf(QString()), MakeVariant::None);
    EXPECT_EQ(MakeVariantOf(QStringLiteral("Nortel")), MakeVariant::None);
    // further makes by their names as words of their own, after the keywords above
    EXPECT_EQ(MakeVariantOf(QStringLiteral("NEC SL1100")), MakeVariant::Generic);
    EXPECT_EQ(MakeVariantOf(QStringLiteral("AltiGen AltiWare")), MakeVariant::Generic);
    EXPECT_EQ(MakeVariantOf(QStringLiteral("Siemens HiPath3000")), MakeVariant::Generic);
    EXPECT_EQ(MakeVariantOf(QStringLiteral("CONNECT 2000")), MakeVariant::None);
    EXPECT_EQ(MakeVariantOf(QStringLiteral("iPECS-MG")), MakeVariant::Ldk);
    EXPECT_EQ(MakeVariantOf(QStringLiteral("Avaya PARTNER")), MakeVariant::Partner);
    EXPECT_EQ(MakeVariantOf(QStringLiteral("Panasonic DBS 576")), MakeVariant::Panasonic);

    EXPECT_EQ(DialCharsOnly(QStringLiteral(" 8 (017) 123-45-67# ")), QStringLiteral("80171234567#"));
    EXPECT_EQ(DialCharsOnly(QStringLiteral("*21*")), QStringLiteral("*21*"));
    EXPECT_EQ(DialCharsOnly(QString()), QString());

    EXPECT_EQ(NormalizeDate(QStringLiteral("1/2/2006")), QStringLiteral("01.02.2006"));
    EXPECT_EQ(NormalizeDate(QStringLiteral(" 31. 12.09")), QStringLiteral("31.12.2009"));
    EXPECT_THROW(NormalizeDate(QStringLiteral("31.02.2009")), AppError);
    try {
        NormalizeDate(QStringLiteral("abc"));
    } catch (const AppError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Ошибка 1050 ")));
    }
}

// Every make of the simulator is read by its own template without a failure.
TEST(LineParser, SimulatedLinesOfEveryMake)
{
    for (const pbxsim::Make &make : pbxsim::Makes()) {
        SCOPED_TRACE(make.key.toStdString());
        const PbxTemplate t = pbxsim::TemplateOf(make);
        // Five characters are enough for a two-digit start and length, such as "75,20".
        for (const QString *pos : {&t.ats_Date, &t.ats_Time, &t.IntNumb, &t.LineNumb, &t.IncomingMark, &t.SpeakTime,
                                   &t.accountCode, &t.ats_money, &t.clip})
            EXPECT_LE(pos->size(), 5) << pos->toStdString();
        ParserSettings settings;
        // Makes print their dates differently, so the format has to come from the make; the
        // default would misread some of them.
        settings.dateFormat = make.dateFormat;
        LineParser parser;
        parser.setTemplate(t);
        parser.setSettings(settings);
        ASSERT_EQ(MakeVariantOf(make.atsName) == MakeVariant::None, false);
        pbxsim::CallGenerator gen(make, 42, QDateTime(QDate(2026, 1, 31), QTime(8, 0)));
        int parsed = 0;
        for (int i = 0; i < 300; ++i) {
            const QString line = gen.next();
            const ParsedLine p = parser.parse(line, MakeVariantOf(make.atsName), kToday);
            // Skipped lines are allowed here, failed ones are not. The assertion stops at the
            // first failure and prints the line that caused it.
            ASSERT_NE(int(p.outcome), int(kFailed)) << line.toStdString() << " " << p.error.toStdString();
            EXPECT_TRUE(p.notes.isEmpty()) << line.toStdString() << p.notes.value(0).log.toStdString();
            if (p.outcome == kParsed) {
                ++parsed;
                // Holds as long as the calls stay on 31 January, counted from the 08:00 start. A
                // larger line count or a later start could carry them into February.
                EXPECT_EQ(p.record.date.month(), 1);
                EXPECT_GE(p.record.IntNumb, 101);
            }
        }
        // Keeps the test from passing when nearly everything is skipped: more than 200 of the 300
        // lines must give a record.
        EXPECT_GT(parsed, 200);
    }
}

// The limit is 512000 bytes: a file of exactly that size stays, one byte more and it is deleted
// whole. The rule covers only some logs, as cdr.log and notInserted.log survive at 700000 bytes.
TEST(CollectorFiles, LargeLogsAreCutAtStart)
{
    QTemporaryDir dir;
    const CollectorLogs logs(dir.path());
    const struct {
        const char *name;
        qint64 size;
        bool kept;
    } files[] = {
        {"validStr.log", 512001, false},   {"smdr.log", 600000, false}, {"ComPort.log", 512000, true},
        {"atsLog.log", 700000, false},     {"trash.log", 10, true},     {"cdr.log", 700000, true},
        {"notInserted.log", 700000, true},
    };
    for (const auto &f : files) {
        // The name is joined straight to the folder, so logs.folder has to end with a separator.
        QFile file(logs.folder + QString::fromUtf8(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sets the size without writing any content. The file closes when the loop body ends,
        // before cutLargeLogs runs, as Windows refuses to delete an open file.
        file.resize(f.size);
    }
    logs.cutLargeLogs();
    for (const auto &f : files)
        EXPECT_EQ(QFile::exists(logs.folder + QString::fromUtf8(f.name)), f.kept) << f.name;
}

// First reads an ini file that does not exist yet, which must give the defaults, then writes
// values one group at a time and reads them back. Numbers out of range or not numeric must not
// reach the collector.
TEST(CollectorFiles, SettingsDefaultsAndBadValues)
{
    QTemporaryDir dir;
    IniFile ini(dir.path() + QStringLiteral("/admin.ini"));
    CollectorSettings s = CollectorSettings::read(ini);
    EXPECT_EQ(s.parser.dateFormat, 2);
    EXPECT_EQ(s.parser.incomingMark, QStringLiteral("I"));
    EXPECT_EQ(s.parser.minLength, 3);
    EXPECT_EQ(s.parser.roundMode, 1);
    EXPECT_EQ(s.tcp.tcpPort, QStringLiteral("5100"));
    EXPECT_EQ(s.tcp.eol, QStringLiteral("#13#10"));
    // An index and not a speed: the description at the end shows 115200 for this value.
    EXPECT_EQ(s.serial.baudRate, 13);
    EXPECT_EQ(s.serial.lineFeedDelay, 5);
    EXPECT_EQ(s.connectDelayMs(), 10000);

    // The line feed delay: seconds, 0 switches it off; what is not a sensible number keeps the default.
    for (const auto &[text, expected] : {std::pair{"0", 0}, {"30", 30}, {"-1", 5}, {"x", 5}, {"100000", 5}}) {
        // Written as text so that "x" can be tried as well. 0 and 30 are accepted; -1, x and
        // 100000 all come back as 5.
        ini.writeString(QStringLiteral("comPort"), QStringLiteral("LineFeedDelay"), QString::fromLatin1(text));
        EXPECT_EQ(CollectorSettings::read(ini).serial.lineFeedDelay, expected) << text;
    }
    // 12 differs from the default 5 and from the last text written, so reading it back proves that
    // write() stored it.
    s.serial.lineFeedDelay = 12;
    ASSERT_TRUE(s.write(ini));
    EXPECT_EQ(CollectorSettings::read(ini).serial.lineFeedDelay, 12);
    s = CollectorSettings::read(ini);

    ini.writeValues(QStringLiteral("Calls"), {{QStringLiteral("minLength"), QStringLiteral("x")},
                                              {QStringLiteral("incomingMark"), QStringLiteral(" v ")}});
    ini.writeInteger(QStringLiteral("Form"), QStringLiteral("alphaBlend"), 50);
    ini.writeInteger(QStringLiteral("comPort"), QStringLiteral("BaudRate"), 99);
    // An empty value is not the same as a missing key: the missing one gave 10000 ms above, the
    // empty one gives 0.
    ini.writeString(QStringLiteral("CONNECT"), QStringLiteral("connectDelay"), QString());
    s = CollectorSettings::read(ini);
    EXPECT_EQ(s.parser.minLength, 3);
    // The mark is trimmed and put in upper case: " v " becomes V.
    EXPECT_EQ(s.parser.incomingMark, QStringLiteral("V"));
    // The 50 written above is not accepted and comes back as 100.
    EXPECT_EQ(s.alphaBlend, 100);
    EXPECT_EQ(s.serial.baudRate, 13);
    EXPECT_EQ(s.connectDelayMs(), 0);
    EXPECT_EQ(
        s.serial.description(),
        QString::fromUtf8("Ком порт :   1, Скорость :   115200, dataBit  :   8, Чётность :   нет, Стоп бит :   1"));
}

} // namespace collection
