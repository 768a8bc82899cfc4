// The template wizard's core: a pasted line through the parser with the template being
// edited, and the check of a template over the lines received last.
#include "collection/core/templatepreview.h"
#include "collectortest.h"
#include "enginefixture.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace collection {

using templateediting::TemplateEntry;
using namespace templatepreview;

namespace {

const QDate kToday(2026, 12, 14);

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The test layout (collectortest.h) as the dialog's boxes.
TemplateEntry testEntry(const QString &make)
{
    return TestTemplateEntry(make, QStringLiteral("5"));
}

QString call(const char *time = "10:15", const char *number = "8 (017) 123-45-67#", const char *duration = "1:06",
             const char *mark = "", const char *ext = "101")
{
    return LineOf({{col::date, s("01/31/2026")},
                   {col::time, s(time)},
                   {col::ext, s(ext)},
                   {col::line, s("05")},
                   {col::number, s(number)},
                   {col::mark, s(mark)},
                   {col::duration, s(duration)},
                   {col::account, s("AC1")},
                   {col::money, s("0'50")}});
}

// A SAMSUNG line: day and month only.
QString samsung(const char *number)
{
    return LineOf({{col::date, s("31/01")},
                   {col::time, s("10:15")},
                   {col::ext, s("101")},
                   {col::line, s("5")},
                   {col::number, s(number)},
                   {col::duration, s("60")}});
}

QString valueOf(const QList<QPair<QString, QString>> &rows, const char *title)
{
    for (const auto &r : rows)
        if (r.first == QString::fromUtf8(title))
            return r.second;
    return QStringLiteral("<none>");
}

} // namespace

TEST(TemplatePreview, PastedLineGivesItsFieldsAndRecord)
{
    const PbxTemplate tpl = TemplateOfEntry(testEntry(QStringLiteral("Panasonic TDA200")));
    ParserSettings settings; // date format 2, rounding on
    const LinePreview p = PreviewLine(tpl, settings, call(), kToday);
    ASSERT_EQ(p.outcome, LinePreview::Outcome::Stored) << p.reason.toStdString();
    EXPECT_EQ(OutcomeText(p), QStringLiteral("Будет записан в базу (если такого звонка в ней ещё нет)"));

    // Each field as cut, blanks included; CLIP is not read by this make.
    QStringList cut;
    for (const CutField &f : p.fields)
        cut << f.title + QLatin1Char('=') + f.position + QStringLiteral("=[") + f.text + QLatin1Char(']');
    EXPECT_EQ(cut,
              (QStringList{s("дата звонка=1,10=[01/31/2026]"), s("время звонка=12,8=[10:15   ]"),
                           s("внутр. номер телефона=21,5=[101  ]"), s("номер линии=27,3=[05 ]"),
                           s("Набранный номер=31,20=[8 (017) 123-45-67#  ]"), s("признак входящего звонка=52,3=[   ]"),
                           s("длительность=56,13=[1:06         ]"), s("код авторизации=70,10=[AC1       ]"),
                           s("стоимость=81,8=[0'50]"), s("disa=90,5=[]")}));

    const auto rows = RecordRows(p, settings);
    EXPECT_EQ(valueOf(rows, "Дата и время"), s("31.01.2026 10:15:00"));
    EXPECT_EQ(valueOf(rows, "Внутренний номер"), s("101"));
    EXPECT_EQ(valueOf(rows, "Линия"), s("5"));
    EXPECT_EQ(valueOf(rows, "Номер"), s("80171234567#"));
    EXPECT_EQ(valueOf(rows, "Направление"), s("исходящий"));
    // 66 s printed, 5 not counted, 61 rounded up to two minutes.
    EXPECT_EQ(valueOf(rows, "Длительность, с"), s("120 (по АТС 66 с, не учитывается 5 с, округлено до целых минут)"));
    EXPECT_EQ(valueOf(rows, "Код счёта"), s("AC1"));
    EXPECT_EQ(valueOf(rows, "Стоимость"), s("0.50"));

    // The stored row gives the columns the dialog does not edit; the boxes win over it.
    QSqlRecord stored;
    for (const char *name : {"ats_Time", "someNewColumn"}) {
        stored.append(QSqlField(s(name), QMetaType(QMetaType::QString)));
        stored.setValue(s(name), s("99,9"));
    }
    EXPECT_EQ(TemplateOfEntry(testEntry(s("Panasonic")), stored).ats_Time, s("12,8"));

    // With line conversion the line reads as the line table has it.
    settings.convertLine = true;
    const LinePreview converted = PreviewLine(tpl, settings, call(), kToday, [](int line) {
        return LineInfo{QString::number(line * 100), 1};
    });
    EXPECT_EQ(valueOf(RecordRows(converted, settings), "Линия"), s("500 (линия 5 по таблице «Линии»)"));
}

TEST(TemplatePreview, OutcomesAndReasons)
{
    const struct {
        const char *name;
        const char *make;
        QString line;
        std::function<void(ParserSettings &, TemplateEntry &)> setup;
        LinePreview::Outcome outcome;
        const char *text; // OutcomeText, or its start when it ends with "*"
    } cases[] = {
        {"bad time: the parser's error", "Panasonic", call("25:15"), nullptr, LinePreview::Outcome::Failed,
         "Ошибка: '25:15' is not a valid time"},
        {"extension without a digit", "Panasonic", call("10:15", "123", "1:06", "", "AB"), nullptr,
         LinePreview::Outcome::Failed, "Ошибка: 'AB' is not a valid integer value"},
        {"position not two numbers", "Panasonic", call(),
         [](ParserSettings &, TemplateEntry &e) { e.ats_Time = s("12;8"); }, LinePreview::Outcome::Failed,
         "Ошибка: '12;8' is not a valid integer value"},
        {"make without a keyword", "Новая АТС", call(), nullptr, LinePreview::Outcome::Failed,
         "Ошибка: Не найден шаблон. Обратитесь к разработчику программы*"},
        {"incoming call, not recorded", "Panasonic", call("10:15", "123", "1:06", "<I>"), nullptr,
         LinePreview::Outcome::Refused, "Не будет записан: входящий звонок, а «Вести запись входящих» выключено"},
        {"incoming call, recorded", "Panasonic", call("10:15", "123", "1:06", "<I>"),
         [](ParserSettings &st, TemplateEntry &) { st.allowIncoming = true; }, LinePreview::Outcome::Stored, "*"},
        {"short number, told why", "Panasonic", call("10:15", "12"), nullptr, LinePreview::Outcome::Refused,
         "Не будет записан: номер короче 3 цифр («Длинна номера»)"},
        {"short number, late test of the caller-number makes", "Samsung", samsung("12"),
         [](ParserSettings &st, TemplateEntry &) { st.dateFormat = 0; }, LinePreview::Outcome::Refused,
         "Не будет записан: номер короче 3 цифр («Длинна номера»)"},
        {"service line of the PBX", "Panasonic", call("10:15", "123", "1:06", "D"), nullptr,
         LinePreview::Outcome::Refused, "Не будет записан: служебная строка АТС*"},
        {"zero duration skipped by the setting", "Panasonic", call("10:15", "123", "0:03"),
         [](ParserSettings &st, TemplateEntry &) { st.dontWriteNul = true; }, LinePreview::Outcome::Refused,
         "Не будет записан: нулевая длительность*"},
        // An empty DISA or CLIP box is "not printed", not a failing position.
        {"empty DISA and CLIP", "Samsung", samsung("1234567"),
         [](ParserSettings &st, TemplateEntry &e) {
             st.dateFormat = 0;
             e.disa_sec.clear();
             e.clip = s("  ");
         },
         LinePreview::Outcome::Stored, "*"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ParserSettings settings;
        TemplateEntry e = testEntry(s(c.make));
        if (c.setup)
            c.setup(settings, e);
        const LinePreview p = PreviewLine(TemplateOfEntry(e), settings, c.line, kToday);
        EXPECT_EQ(p.outcome, c.outcome) << OutcomeText(p).toStdString();
        const QString text = s(c.text);
        if (text.endsWith(QLatin1Char('*')))
            EXPECT_TRUE(OutcomeText(p).startsWith(text.chopped(1))) << OutcomeText(p).toStdString();
        else
            EXPECT_EQ(OutcomeText(p), text);
    }

    // A seconds box that is not a number cannot make a template.
    TemplateEntry e = testEntry(s("Panasonic"));
    e.trimSec = s("5s");
    try {
        TemplateOfEntry(e);
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_EQ(error.text(), s("'5s' is not a valid integer value"));
    }
}

TEST(TemplatePreview, DisaAndClipBoxesAreChecked)
{
    const struct {
        const char *disa, *clip;
        bool ok, disaBox;
    } cases[] = {
        {"", "", true, false},       {"0,0", " 96,15 ", true, false},
        {"abc", "0,0", false, true}, {"90,5", "9 6,15", false, false},
        {"90,", "", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.disa) + " / " + c.clip);
        TemplateEntry e = testEntry(s("Samsung"));
        e.disa_sec = s(c.disa);
        e.clip = s(c.clip);
        bool disaBox = !c.disaBox;
        const QString message = CheckOptionalPositions(e, &disaBox);
        EXPECT_EQ(message.isEmpty(), c.ok) << message.toStdString();
        if (!c.ok) {
            EXPECT_EQ(disaBox, c.disaBox);
            EXPECT_TRUE(message.contains(c.disaBox ? s("DISA") : s("CLIP")));
        }
    }
    EXPECT_EQ(OptionalPosition(s("  ")), s("0,0"));
    EXPECT_EQ(OptionalPosition(s(" 90,5")), s("90,5"));
}

// A raw log as the collector writes it: ComPort.log one line a line, atsLog.log every
// TCP block with its line end and another one after it.
TEST(TemplatePreview, CheckOverTheLastReceivedLines)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString header = s("DATE       TIME     EXT   CO  DIAL NUMBER          DURATION       ACC CODE");
    const QStringList received{
        s("----------------"),                   // too short for a record
        header,                                  // a page header
        call("09:00"),                           // stored
        call("09:05", "123", "2:00", "<I>"),     // incoming, not recorded
        call("09:10", "12"),                     // short number
        call("9h10"),                            // fails
        call("09:20", "1234567"),                // stored
        call("09:25", "123", "1:00", "", "EXT"), // fails: not a number
    };
    const LogFile tcpLog(folder + QStringLiteral("atsLog.log"));
    const LogFile serialLog(folder + QStringLiteral("ComPort.log"));
    for (const QString &line : received) {
        tcpLog.line(line + QStringLiteral("\r\n"));
        serialLog.line(line);
    }
    const PbxTemplate tpl = TemplateOfEntry(testEntry(s("Panasonic")));
    const ParserSettings settings;

    const ReceivedLines tcp = LastReceivedLines(folder, true, 200);
    EXPECT_EQ(tcp.file, folder + QStringLiteral("atsLog.log"));
    EXPECT_TRUE(tcp.tcpBlocks);
    EXPECT_EQ(tcp.lines.size(), received.size()); // the blank lines between blocks are no lines
    const TemplateCheck c = CheckTemplateOnLines(tpl, settings, tcp.lines, tcp.tcpBlocks, kToday, 1);
    EXPECT_EQ(c.lines, 8);
    EXPECT_EQ(c.stored, 2);
    EXPECT_EQ(c.headers, 2);
    EXPECT_EQ(c.skipped, 1);
    EXPECT_EQ(c.filtered, 1);
    EXPECT_EQ(c.refused(), 4);
    EXPECT_EQ(c.failed, 2);
    ASSERT_EQ(c.failures.size(), 1); // as many examples as asked for
    EXPECT_EQ(c.failures[0].error, s("'9h10' is not a valid time"));
    EXPECT_EQ(CheckSummary(c, tcp.file).section(QLatin1Char('\n'), 0, 3),
              s("Проверено строк: 8 (atsLog.log)\nБудут записаны: 2\nОтброшены: 4 (заголовки и итоги АТС: 2, "
                "служебные строки и короткие номера: 1, по настройкам сборщика: 1)\nОшибки: 2"));

    // The serial link's log: every line goes to the parser; the last ones only.
    const ReceivedLines serial = LastReceivedLines(folder, false, 6);
    EXPECT_FALSE(serial.tcpBlocks);
    EXPECT_EQ(serial.lines, received.mid(2));
    const TemplateCheck sc = CheckTemplateOnLines(tpl, settings, serial.lines, false, kToday);
    EXPECT_EQ(sc.stored, 2);
    EXPECT_EQ(sc.headers, 0);
    EXPECT_EQ(sc.failed, 2);

    // No raw log at all: nothing to check, and said so.
    QTemporaryDir empty;
    const ReceivedLines none = LastReceivedLines(empty.path() + QLatin1Char('/'), true, 200);
    EXPECT_TRUE(none.file.isEmpty());
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_TRUE(CheckSummary(CheckTemplateOnLines(tpl, settings, {}, true, kToday), none.file)
                    .startsWith(s("Проверено строк: 0 (нет принятых строк)")));
}

// The check must say what the collector then does: the same blocks through the engine
// (which writes atsLog.log as it receives them) and through the check of that log.
class TemplatePreviewEngine : public EngineSuite {};

TEST_F(TemplatePreviewEngine, CheckAgreesWithTheEngine)
{
    useTemplate(s("Panasonic TDA200"), 5);
    // A template row saved with empty DISA and CLIP boxes works as "0,0".
    // The PBX's shortest record is 40 characters.
    db().ExecSql(s("update ats_template set disa_sec='',clip='',MinLineLength=40"));
    engine().loadCurrentTemplate();
    setParser([](ParserSettings &p) { p.dontWriteNul = true; });
    const QStringList blocks{
        s("DATE       TIME     EXT   CO  DIAL NUMBER          DURATION       ACC CODE"),
        call("09:00"),
        call("09:05", "123", "2:00", "<I>"),
        call("09:10", "12"),
        call("9h10"),
        call("09:20", "1234567", "0:04"), // 4 s less 5 not counted: zero, skipped by the setting
        call("09:30", "7654321", "0:30"),
        call("09:40", "123", "1:00", "D"),
        s("Date       Time     Ext   CO  Dial number          Duration       Acc code"), // any case
        call("09:50", "5557777", "0:30").left(59),                                       // short, but not for this PBX
        call("09:55", "9=0924567123", "0:40"),                                           // through a host PBX
        call("09:58", "5558888", "0:30").left(39),                                       // too short even here
    };
    for (const QString &b : blocks)
        engine().handleTcpText((b + QStringLiteral("\r\n")).toLatin1());
    const int processed = engine().ProcessedCount;

    const ReceivedLines raw = LastReceivedLines(folder(), true, 200);
    ASSERT_EQ(raw.lines.size(), blocks.size());
    const TemplateCheck c = CheckTemplateOnLines(engine().CurrentTemplate(), engine().settings().parser, raw.lines,
                                                 true, QDate::currentDate());
    EXPECT_EQ(c.stored, engine().AddedCount);
    EXPECT_EQ(c.stored, 4);
    EXPECT_EQ(c.failed, engine().FailedCount);
    EXPECT_EQ(c.failed, 1);
    EXPECT_EQ(c.headers, 3);
    EXPECT_EQ(c.lines - c.headers, processed);
    EXPECT_EQ(db().SelectInt(s("select count(*) from ats_cdr")), 4);
    EXPECT_EQ(db().SelectInt(s("select count(*) from ats_cdr where CallNumb='90924567123'")), 1);
}

} // namespace collection
