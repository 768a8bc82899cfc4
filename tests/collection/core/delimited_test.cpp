// Delimited records: the fields of a record (quotes, separators), the date-time and duration
// forms, the two direction rules, and the records that fail or are passed over.
#include "collection/core/lineassembly.h"
#include "collection/core/lineparser.h"
#include "collection/core/templateediting.h"
#include "collection/core/templatepresets.h"
#include "collection/core/templatepreview.h"
#include "enginefixture.h"
#include "pbxsim/pbxlines.h"
#include "pbxsim/simtemplate.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <functional>

namespace collection {

namespace {

const QDate kToday(2027, 1, 4);

// A template of six fields: 1 date-time, 2 extension / caller, 3 number / extension,
// 4 direction mark, 5 duration, 6 account code; incoming "I", outgoing "O".
PbxTemplate sixFields()
{
    PbxTemplate t;
    t.id = 7;
    t.ats_name = QStringLiteral("CSV");
    t.RecordKind = PbxTemplate::Delimited;
    t.FieldSeparator = QStringLiteral(",");
    t.ats_Date = QStringLiteral("1");
    t.ats_Time = QStringLiteral("1");
    t.IntNumb = QStringLiteral("2/3");
    t.CallNumb = QStringLiteral("3/2");
    t.LineNumb = QStringLiteral("0");
    t.IncomingMark = QStringLiteral("4");
    t.SpeakTime = QStringLiteral("5");
    t.accountCode = QStringLiteral("6");
    t.ats_money = QStringLiteral("0");
    t.disa_sec = QStringLiteral("0,0");
    t.clip = QStringLiteral("0,0");
    t.IncomingMarks = QStringLiteral("I");
    t.OutgoingMarks = QStringLiteral("O");
    return t;
}

struct Case {
    const char *name;
    QString line;
    std::function<void(PbxTemplate &)> setup;
    ParsedLine::Outcome outcome;
    // date time | extension | number | in/out | seconds | account code; or the error's start
    const char *expected;
};

QString described(const ParsedLine &p)
{
    if (p.outcome == ParsedLine::Outcome::Failed)
        return p.error;
    if (p.outcome == ParsedLine::Outcome::Skipped)
        return QStringLiteral("skipped");
    const CallRecord &r = p.record;
    return QStringList{r.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                           r.time.toString(QStringLiteral("hh:mm:ss")),
                       r.IntNumbText,
                       r.CallNumb,
                       r.IncomingMark == QLatin1String("I") ? QStringLiteral("in") : QStringLiteral("out"),
                       QString::number(p.secFromATS),
                       r.accountCode}
        .join(QLatin1Char('|'));
}

} // namespace

TEST(DelimitedRecord, FieldsFormsAndDirections)
{
    using O = ParsedLine::Outcome;
    const Case cases[] = {
        {"plain outgoing",
         QStringLiteral("2027-01-04 09:15:02,101,89161234567,O,125,77"),
         {},
         O::Parsed,
         "2027-01-04 09:15:02|101|89161234567|out|125|77"},
        {"incoming: the other columns",
         QStringLiteral("2027/01/04 10:00:00,84951234567,102,I,00:03:00,"),
         {},
         O::Parsed,
         "2027-01-04 10:00:00|102|84951234567|in|180|"},
        {"quoted fields with separators and doubled quotes",
         QStringLiteral("\"2027-01-04 09:15:02\",\"101\",\"8 (916) 123-45-67\",\"O\",\"65\",\"a,\"\"b\"\"\""),
         {},
         O::Parsed,
         "2027-01-04 09:15:02|101|89161234567|out|65|a,\"b\""},
        {"blanks around fields and a quoted one",
         QStringLiteral(" 2027-01-04 09:15:02 , 101 ,  \"89161234567\" , O , 5 , "),
         {},
         O::Parsed,
         "2027-01-04 09:15:02|101|89161234567|out|5|"},
        {"semicolon", QStringLiteral("2027-01-04 09:15:02;101;89161234567;O;1:05;x"),
         [](PbxTemplate &t) { t.FieldSeparator = QStringLiteral(";"); }, O::Parsed,
         "2027-01-04 09:15:02|101|89161234567|out|65|x"},
        {"tab", QStringLiteral("2027-01-04 09:15:02\t101\t89161234567\tO\t7\t"),
         [](PbxTemplate &t) { t.FieldSeparator = QStringLiteral("TAB"); }, O::Parsed,
         "2027-01-04 09:15:02|101|89161234567|out|7|"},
        {"seconds since 1970 (local time)",
         QString::number(QDateTime(QDate(2027, 1, 4), QTime(8, 30, 0)).toSecsSinceEpoch()) +
             QStringLiteral(",101,89161234567,O,10,"),
         {},
         O::Parsed,
         "2027-01-04 08:30:00|101|89161234567|out|10|"},
        {"a date of eight digits is no count of seconds",
         QStringLiteral("20270104,101,89161234567,O,10,"),
         {},
         O::Failed,
         "'20270104' is not a valid date"},
        {"seconds since 1970 with a fraction",
         QString::number(QDateTime(QDate(2027, 1, 4), QTime(8, 30, 0)).toSecsSinceEpoch()) +
             QStringLiteral(".734,101,89161234567,O,10,"),
         {},
         O::Parsed,
         "2027-01-04 08:30:00|101|89161234567|out|10|"},
        {"ISO date-time with T and fractions",
         QStringLiteral("2027-01-04T08:30:00.250+03:00,101,89161234567,O,10,"),
         {},
         O::Parsed,
         "2027-01-04 08:30:00|101|89161234567|out|10|"},
        {"date and time in fields of their own", QStringLiteral("2027-01-04,101,89161234567,O,10,08:31:05"),
         [](PbxTemplate &t) {
             t.ats_Time = QStringLiteral("6");
             t.accountCode = QStringLiteral("0");
         },
         O::Parsed, "2027-01-04 08:31:05|101|89161234567|out|10|"},
        {"a date without its time fails",
         QStringLiteral("2027-01-04,101,89161234567,O,10,"),
         {},
         O::Failed,
         "'2027-01-04' is not a valid time"},
        {"patterns of a context field (Asterisk dcontext)",
         QStringLiteral("2027-01-04 09:00:00,84950000000,104,from-trunk-sip,30,"),
         [](PbxTemplate &t) {
             t.IncomingMarks = QStringLiteral("from-trunk*,from-pstn*,ext-did*");
             t.OutgoingMarks = QStringLiteral("from-internal*");
         },
         O::Parsed, "2027-01-04 09:00:00|104|84950000000|in|30|"},
        {"a context of neither pattern is passed over", QStringLiteral("2027-01-04 09:00:00,84950000000,104,ivr-1,30,"),
         [](PbxTemplate &t) {
             t.IncomingMarks = QStringLiteral("from-trunk*");
             t.OutgoingMarks = QStringLiteral("from-internal*");
         },
         O::Skipped, "skipped"},
        {"internal number in the caller's field: outgoing", QStringLiteral("2027-01-04 09:00:00,1001,84957654321,,60,"),
         [](PbxTemplate &t) {
             t.DirectionRule = PbxTemplate::ByInternalNumber;
             t.InternalDigits = QStringLiteral("2-5");
         },
         O::Parsed, "2027-01-04 09:00:00|1001|84957654321|out|60|"},
        {"internal number in the called field: incoming", QStringLiteral("2027-01-04 09:00:00,+74951234567,1001,,60,"),
         [](PbxTemplate &t) {
             t.DirectionRule = PbxTemplate::ByInternalNumber;
             t.InternalDigits = QStringLiteral("2-5");
         },
         O::Parsed, "2027-01-04 09:00:00|1001|74951234567|in|60|"},
        {"a channel name holds the extension",
         QStringLiteral("2027-01-04 09:00:00,SIP/84951234567-01,PJSIP/205-0000a,,60,"),
         [](PbxTemplate &t) {
             t.DirectionRule = PbxTemplate::ByInternalNumber;
             t.InternalDigits = QStringLiteral("3");
             t.CallNumb = QStringLiteral("0/0");
         },
         O::Parsed, "2027-01-04 09:00:00|205||in|60|"}, // no caller number: the minimum is for outgoing calls
        {"no internal number on either side", QStringLiteral("2027-01-04 09:00:00,84951234567,84957654321,,60,"),
         [](PbxTemplate &t) {
             t.DirectionRule = PbxTemplate::ByInternalNumber;
             t.InternalDigits = QStringLiteral("2-5");
         },
         O::Skipped, "skipped"},
        {"too few fields",
         QStringLiteral("2027-01-04 09:15:02,101,89161234567,O"),
         {},
         O::Failed,
         "В записи 4 полей, а шаблон читает поле 6"},
        {"a quote never closed",
         QStringLiteral("2027-01-04 09:15:02,\"101,89161234567,O,5,"),
         {},
         O::Failed,
         "Поле 2 записи без закрывающей кавычки"},
        {"a duration that is no number",
         QStringLiteral("2027-01-04 09:15:02,101,89161234567,O,abc,"),
         {},
         O::Failed,
         "'abc' is not a valid integer value"},
        {"a separator of two characters", QStringLiteral("2027-01-04 09:15:02,101,89161234567,O,5,"),
         [](PbxTemplate &t) { t.FieldSeparator = QStringLiteral(",;"); }, O::Failed,
         "Разделитель полей шаблона \",;\" не один символ"},
        {"the internal-number rule without a length", QStringLiteral("2027-01-04 09:15:02,101,89161234567,O,5,"),
         [](PbxTemplate &t) { t.DirectionRule = PbxTemplate::ByInternalNumber; }, O::Failed,
         "Длина внутреннего номера шаблона \"\" не \"от-до\" цифр"},
        {"a column that is no number", QStringLiteral("2027-01-04 09:15:02,101,89161234567,O,5,"),
         [](PbxTemplate &t) { t.SpeakTime = QStringLiteral("5,2"); }, O::Failed, "'5,2' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PbxTemplate tpl = sixFields();
        if (c.setup)
            c.setup(tpl);
        ParserSettings settings;
        settings.roundMode = 0;
        LineParser parser;
        parser.setTemplate(tpl);
        parser.setSettings(settings);
        ASSERT_EQ(TemplateVariant(tpl), MakeVariant::Delimited);
        const ParsedLine p = parser.parse(c.line, MakeVariant::Delimited, kToday);
        EXPECT_EQ(p.outcome, c.outcome) << described(p).toStdString();
        EXPECT_EQ(described(p), QString::fromUtf8(c.expected));
        if (p.outcome == ParsedLine::Outcome::Parsed) {
            EXPECT_EQ(p.record.idTemplate, 7);
        }
    }
}

// A delimited record on a TCP link: any length, "=" and header words allowed; the parser judges it.
TEST(DelimitedRecord, TcpAcceptanceAndTheWizardsColumns)
{
    QString line;
    EXPECT_TRUE(AcceptDelimitedText(QStringLiteral("a=1,b\r\n"), &line));
    EXPECT_EQ(line, QStringLiteral("a=1,b"));
    EXPECT_FALSE(AcceptDelimitedText(QStringLiteral("  \r\n"), &line));
    EXPECT_FALSE(AcceptDelimitedText(QStringLiteral("a,b"), &line)); // no line end yet
    EXPECT_TRUE(AcceptDelimitedText(QStringLiteral(" a,b \n"), &line));
    EXPECT_EQ(line, QStringLiteral(" a,b "));                        // as it came
    EXPECT_FALSE(AcceptTcpText(QStringLiteral("a=1,b\r\n"), &line)); // a fixed-column template refuses it

    const QStringList fields = SplitDelimitedRecord(QStringLiteral("1,\"a,\"\"b\"\"\",,x"), QLatin1Char(','));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("1"), QStringLiteral("a,\"b\""), QString(), QStringLiteral("x")}));

    // The wizard shows the columns the template reads, outgoing / incoming.
    const templatepreview::LinePreview p = templatepreview::PreviewLine(
        sixFields(), ParserSettings(), QStringLiteral("2027-01-04 09:15:02,101,89161234567,O,125,77"), kToday);
    EXPECT_EQ(p.outcome, templatepreview::LinePreview::Outcome::Stored) << p.reason.toStdString();
    ASSERT_GE(p.fields.size(), 5);
    EXPECT_EQ(p.fields[2].text, QStringLiteral("101 / 89161234567"));
    EXPECT_EQ(p.fields[0].text, QStringLiteral("2027-01-04 09:15:02"));
}

// The dialog's checks of a delimited template and its statement.
TEST(DelimitedRecord, TemplateChecksAndStatement)
{
    templateediting::TemplateEntry e;
    e.ats_name = QStringLiteral("CSV");
    e.RecordKind = PbxTemplate::Delimited;
    e.ats_Date = QStringLiteral("1");
    e.ats_Time = QStringLiteral("1");
    e.IntNumb = QStringLiteral("12");
    e.LineNumb = QStringLiteral("14");
    e.CallNumb = QStringLiteral("6/4");
    e.IncomingMark = QStringLiteral("5");
    e.SpeakTime = QStringLiteral("2");
    e.accountCode = QStringLiteral("8");
    e.ats_money = QStringLiteral("0");
    e.trimSec = QStringLiteral("0");
    EXPECT_EQ(templateediting::CheckTemplate(e), QString());
    templateediting::Field field = templateediting::Name;
    e.CallNumb = QStringLiteral("6,4");
    EXPECT_TRUE(templateediting::CheckTemplate(e, &field).startsWith(QStringLiteral("Не правильно указано поле")));
    EXPECT_EQ(field, templateediting::CallNumb);
    e.CallNumb = QStringLiteral("6/4");
    e.FieldSeparator = QStringLiteral(";;");
    EXPECT_FALSE(templateediting::CheckTemplate(e, &field).isEmpty());
    EXPECT_EQ(field, templateediting::FieldSeparator);
    e.FieldSeparator = QStringLiteral("tab");
    e.DirectionRule = PbxTemplate::ByInternalNumber;
    e.InternalDigits = QStringLiteral("5-2");
    EXPECT_FALSE(templateediting::CheckTemplate(e, &field).isEmpty());
    EXPECT_EQ(field, templateediting::InternalDigits);
    e.InternalDigits = QStringLiteral("2-5");
    EXPECT_EQ(templateediting::CheckTemplate(e), QString());
    const QString sql = templateediting::UpdateSql(e, 3);
    EXPECT_TRUE(
        sql.contains(QStringLiteral("RecordKind=1,FieldSeparator=\"TAB\",DirectionRule=1,InternalDigits=\"2-5\"")))
        << sql.toStdString();
    const PbxTemplate t = templatepreview::TemplateOfEntry(e);
    EXPECT_TRUE(t.isDelimited());
    EXPECT_EQ(t.separatorChar(), QLatin1Char('\t'));
}

// The simulated IP PBXes print what the collector's presets read: every record a call, both
// directions, the extension and the account code where they were printed.
TEST(DelimitedRecord, SimulatedRecordsOfEveryIpPbxReadWithTheirPresets)
{
    for (const pbxsim::Make &make : pbxsim::DelimitedMakes()) {
        SCOPED_TRACE(make.key.toStdString());
        const templateediting::TemplatePreset *preset = templateediting::FindTemplatePreset(make.preset);
        ASSERT_NE(preset, nullptr);
        for (const PbxTemplate &tpl : {templatepreview::TemplateOfEntry(preset->entry), pbxsim::TemplateOf(make)}) {
            LineParser parser;
            parser.setTemplate(tpl);
            ParserSettings settings;
            settings.roundMode = 0;
            parser.setSettings(settings);
            pbxsim::CallGenerator gen(make, 11, QDateTime(QDate(2027, 1, 4), QTime(8, 0)));
            gen.numberLines();
            int incoming = 0;
            for (int i = 1; i <= 300; ++i) {
                const QString line = gen.next();
                const ParsedLine p = parser.parse(line, TemplateVariant(tpl), kToday);
                ASSERT_EQ(p.outcome, ParsedLine::Outcome::Parsed) << line.toStdString() << " " << p.error.toStdString();
                EXPECT_GE(p.record.IntNumb, 101);
                EXPECT_LE(p.record.IntNumb, 160);
                EXPECT_EQ(p.record.accountCode, QString::number(i));
                EXPECT_GE(p.record.CallNumb.size(), 7);
                incoming += p.record.IncomingMark == QLatin1String("I");
            }
            EXPECT_GT(incoming, 0);
            EXPECT_LT(incoming, 300);
        }
    }
}

// The IP Office preset as the template dialog saves it, over the collector's TCP link: a
// record shorter than a fixed-column line and with "=" in a name is stored; one cut short
// fails with its text in smdr.log and stays out of trash.log.
class DelimitedEngine : public EngineSuite {};

TEST_F(DelimitedEngine, TcpRecordsAreStoredOrFailWithTheirText)
{
    const templateediting::TemplatePreset *preset =
        templateediting::FindTemplatePreset(QStringLiteral("ipoffice-smdr"));
    ASSERT_NE(preset, nullptr);
    db().ExecSql(templateediting::NewTemplateSql());
    templateediting::TemplateEntry e = preset->entry;
    e.current = true;
    db().ExecSql(templateediting::UpdateSql(e, db().LastInsertId()));
    engine().loadCurrentTemplate();
    setParser([](ParserSettings &p) {
        p.allowIncoming = true;
        p.roundMode = 0;
    });

    const QString good = QStringLiteral("2027/01/04 09:00:00,65,2,201,O,8123,8123,,0,7,0,E201,A=B,T9");
    ASSERT_LT(good.size(), 60);
    engine().handleTcpText((good + QStringLiteral("\r\n")).toLatin1());
    EXPECT_EQ(rows(QStringLiteral("date_format(ats_DateTime,\"%Y-%m-%d %H:%i:%s\"),IntNumb,LineNumb,CallNumb,"
                                  "IncomingMark,secFromATS")),
              (QStringList{QStringLiteral("2027-01-04 09:00:00|201|9|8123||65")}));

    const QString cut = QStringLiteral("2027/01/04 09:05:00,00:00:10,0,84951234567,I");
    engine().handleTcpText((cut + QStringLiteral("\r\n")).toLatin1());
    EXPECT_EQ(count(), 1);
    const QStringList log = fileLines(QStringLiteral("smdr.log"));
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().endsWith(Utf(", Строка не подходит для внесения в базу ->") + cut +
                                    Utf("<-В записи 5 полей, а шаблон читает поле 14")))
        << log.last().toStdString();
    EXPECT_TRUE(fileLines(QStringLiteral("trash.log")).isEmpty());
    EXPECT_EQ(fileLines(QStringLiteral("real.log")), (QStringList{good, cut}));
}

// pbxsim's template statements of each IP PBX, as the benchmarks load them: every
// simulated record is stored once.
TEST_F(DelimitedEngine, SimulatorTemplatesStoreEverySimulatedRecord)
{
    setParser([](ParserSettings &p) {
        p.allowIncoming = true;
        p.minLength = 0;
    });
    for (const pbxsim::Make &make : pbxsim::DelimitedMakes()) {
        SCOPED_TRACE(make.key.toStdString());
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        db().ExecSql(QStringLiteral("delete from ats_template"));
        const QStringList statements = pbxsim::TemplateSql(make);
        ASSERT_FALSE(statements.isEmpty());
        for (const QString &sql : statements)
            db().ExecSql(sql);
        engine().loadCurrentTemplate();
        pbxsim::CallGenerator gen(make, 5, QDateTime(QDate(2027, 1, 4), QTime(8, 0)));
        gen.numberLines();
        for (int i = 0; i < 50; ++i)
            engine().write_to_mysql(gen.next(), make.atsName);
        EXPECT_EQ(count(), 50);
        EXPECT_EQ(db().SelectInt(QStringLiteral("select count(distinct accountCode) from ats_cdr")), 50);
    }
}

} // namespace collection
