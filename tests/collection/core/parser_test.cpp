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

namespace collection {

namespace {

const QDate kToday(2026, 12, 14);

struct Case {
    const char *name;
    const char *make;
    QString line;
    std::function<void(ParserSettings &, PbxTemplate &)> setup;
    ParsedLine::Outcome outcome;
    std::function<void(const ParsedLine &)> check;
};

ParsedLine run(const Case &c)
{
    ParserSettings settings;
    PbxTemplate tpl = TestTemplate(QString::fromUtf8(c.make));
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
        {"extension not a number", "Panasonic",
         LineOf({{col::date, s("01/31/2026")}, {col::time, s("10:15")}, {col::ext, s("1A")}, {col::number, s("123")}}),
         nullptr, kFailed, [](const ParsedLine &p) { EXPECT_EQ(p.error, QStringLiteral("'1A' is not a valid integer value")); }},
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
        {"PARTNER date through NormalizeDate, any format", "Partner ACS",
         LineOf({{col::date, s(" 31/1/2026")}, {col::time, s("10:15:30")}, {col::ext, s("101")}, {col::line, s("1")},
                 {col::number, s("123")}, {col::duration, s("10")}}),
         [](ParserSettings &st, PbxTemplate &) { st.dateFormat = 3; }, kParsed,
         [](const ParsedLine &p) {
             EXPECT_EQ(p.record.date, QDate(2026, 1, 31));
             EXPECT_EQ(p.record.time, QTime(10, 15, 30));
         }},
        {"SAMSUNG day and month of this year, caller number, cost without apostrophe rule", "Samsung OfficeServ",
         LineOf({{col::date, s("31/12")}, {col::time, s("10:15")}, {col::ext, s("201")}, {col::line, s("2")},
                 {col::number, s("12")}, {col::duration, s("00:01:00")}, {col::money, s("0'50")},
                 {col::clip, s("+7 (495) 111")}}),
         [](ParserSettings &st, PbxTemplate &) { st.dateFormat = 0; }, kParsed,
         [](const ParsedLine &p) {
             EXPECT_EQ(p.record.date, QDate(2026, 12, 31));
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
             EXPECT_EQ(p.record.date, QDate(2026, 12, 31));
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

TEST(LineParser, FieldPositionsPastTheEnd)
{
    // An 80-character line with "123456" in columns 75 to 80.
    const QString line = panasonic().left(74).leftJustified(74, QLatin1Char(' ')) + QStringLiteral("123456");
    ASSERT_EQ(line.size(), 80);
    for (const auto &[pos, expected] : {std::pair{"75,20", "123456"}, std::pair{"90,5", ""}, std::pair{"0,0", ""}}) {
        ParserSettings settings;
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
        for (const QString *pos : {&t.ats_Date, &t.ats_Time, &t.IntNumb, &t.LineNumb, &t.IncomingMark, &t.SpeakTime,
                                   &t.accountCode, &t.ats_money, &t.clip})
            EXPECT_LE(pos->size(), 5) << pos->toStdString();
        ParserSettings settings;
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
            ASSERT_NE(int(p.outcome), int(kFailed)) << line.toStdString() << " " << p.error.toStdString();
            EXPECT_TRUE(p.notes.isEmpty()) << line.toStdString() << p.notes.value(0).log.toStdString();
            if (p.outcome == kParsed) {
                ++parsed;
                EXPECT_EQ(p.record.date.month(), 1);
                EXPECT_GE(p.record.IntNumb, 101);
            }
        }
        EXPECT_GT(parsed, 200);
    }
}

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
        QFile file(logs.folder + QString::fromUtf8(f.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.resize(f.size);
    }
    logs.cutLargeLogs();
    for (const auto &f : files)
        EXPECT_EQ(QFile::exists(logs.folder + QString::fromUtf8(f.name)), f.kept) << f.name;
}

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
    EXPECT_EQ(s.serial.baudRate, 13);
    EXPECT_EQ(s.serial.lineFeedDelay, 5);
    EXPECT_EQ(s.connectDelayMs(), 10000);

    // The line feed delay: seconds, 0 switches it off; what is not a sensible number keeps the default.
    for (const auto &[text, expected] : {std::pair{"0", 0}, {"30", 30}, {"-1", 5}, {"x", 5}, {"100000", 5}}) {
        ini.writeString(QStringLiteral("comPort"), QStringLiteral("LineFeedDelay"), QString::fromLatin1(text));
        EXPECT_EQ(CollectorSettings::read(ini).serial.lineFeedDelay, expected) << text;
    }
    s.serial.lineFeedDelay = 12;
    ASSERT_TRUE(s.write(ini));
    EXPECT_EQ(CollectorSettings::read(ini).serial.lineFeedDelay, 12);
    s = CollectorSettings::read(ini);

    ini.writeValues(QStringLiteral("Calls"), {{QStringLiteral("minLength"), QStringLiteral("x")},
                                              {QStringLiteral("incomingMark"), QStringLiteral(" v ")}});
    ini.writeInteger(QStringLiteral("Form"), QStringLiteral("alphaBlend"), 50);
    ini.writeInteger(QStringLiteral("comPort"), QStringLiteral("BaudRate"), 99);
    ini.writeString(QStringLiteral("CONNECT"), QStringLiteral("connectDelay"), QString());
    s = CollectorSettings::read(ini);
    EXPECT_EQ(s.parser.minLength, 3);
    EXPECT_EQ(s.parser.incomingMark, QStringLiteral("V"));
    EXPECT_EQ(s.alphaBlend, 100);
    EXPECT_EQ(s.serial.baudRate, 13);
    EXPECT_EQ(s.connectDelayMs(), 0);
    EXPECT_EQ(
        s.serial.description(),
        QString::fromUtf8("Ком порт :   1, Скорость :   115200, dataBit  :   8, Чётность :   нет, Стоп бит :   1"));
}

} // namespace collection
