// The template dialog's wizard: the preview follows the boxes as they are typed, the
// received lines and the check; the DISA and CLIP boxes.
#include "../core/collectortest.h"
#include "collection/core/collectorengine.h"
#include "collection/core/templatepresets.h"
#include "collection/window/templatewizard.h"
#include "collection/window/tfrmeditshablon.h"
#include "shared/core/applog.h"
#include "shared/core/sqlgridmodel.h"
#include "support/testdb.h"
#include "windowtest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace collection {

using namespace templateediting;
using referencebook::BookAction;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

TemplateEntry testEntry()
{
    return TestTemplateEntry(s("Panasonic TDA200"), s("0"));
}

QString call(const char *time, const char *number = "1234567")
{
    return LineOf({{col::date, s("01/31/2026")},
                   {col::time, s(time)},
                   {col::ext, s("101")},
                   {col::line, s("5")},
                   {col::number, s(number)},
                   {col::duration, s("0:45")}});
}

QString cell(QTableWidget *t, int row, int column)
{
    const QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

QString recordValue(QTableWidget *t, const char *title)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (cell(t, r, 0) == s(title))
            return cell(t, r, 1);
    return QStringLiteral("<none>");
}

} // namespace

TEST(TemplateWizard, PreviewFollowsTheBoxesAsTyped)
{
    Messages boxes;
    TfrmEditShablon d;
    d.show();
    d.setEntry(testEntry());
    TemplateWizard *w = d.wizard();
    QTest::keyClicks(w->lineBox(), call("10:15"));
    EXPECT_TRUE(w->outcomeLabel()->text().startsWith(s("Будет записан в базу")))
        << w->outcomeLabel()->text().toStdString();
    EXPECT_EQ(cell(w->fieldsGrid(), 1, 0), s("время звонка"));
    EXPECT_EQ(cell(w->fieldsGrid(), 1, 2), s("[10:15   ]"));
    EXPECT_EQ(recordValue(w->recordGrid(), "Дата и время"), s("31.01.2026 10:15:00"));
    EXPECT_EQ(recordValue(w->recordGrid(), "Длительность, с"), s("60 (по АТС 45 с, округлено до целых минут)"));

    // A position typed wrong: the field and the outcome say so at once.
    d.edtTimeRing->clear();
    QTest::keyClicks(d.edtTimeRing, s("12;8"));
    EXPECT_EQ(cell(w->fieldsGrid(), 1, 2), s("Ошибка: '12;8' is not a valid integer value"));
    EXPECT_EQ(w->outcomeLabel()->text(), s("Ошибка: '12;8' is not a valid integer value"));
    EXPECT_EQ(w->recordGrid()->rowCount(), 0);

    // Typed right but one column off: the cut shows why the time cannot be read.
    d.edtTimeRing->clear();
    QTest::keyClicks(d.edtTimeRing, s("11,8"));
    EXPECT_EQ(cell(w->fieldsGrid(), 1, 2), s("[ 10:15  ]"));
    EXPECT_TRUE(w->outcomeLabel()->text().startsWith(s("Будет записан"))) << w->outcomeLabel()->text().toStdString();
    d.edtIntNumb->clear();
    QTest::keyClicks(d.edtIntNumb, s("14,1"));
    EXPECT_EQ(w->outcomeLabel()->text(), s("Ошибка: ':' is not a valid integer value"));

    // The seconds box feeds the template too.
    d.setEntry(testEntry());
    d.edtTrinSec->clear();
    QTest::keyClicks(d.edtTrinSec, s("15"));
    EXPECT_EQ(recordValue(w->recordGrid(), "Длительность, с"),
              s("60 (по АТС 45 с, не учитывается 15 с, округлено до целых минут)"));
    d.edtTrinSec->setText(s("x"));
    EXPECT_EQ(w->outcomeLabel()->text(), s("Ошибка в шаблоне: 'x' is not a valid integer value"));

    // A selection in the line gives its position text.
    w->lineBox()->setSelection(11, 5);
    EXPECT_EQ(w->positionLabel()->text(), s("Выделено: 12,5 (начало,длинна)"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// A delimited record: the cut fields are the record's columns (outgoing / incoming), the
// caret tells the field it stands in.
TEST(TemplateWizard, DelimitedRecordShowsItsColumns)
{
    Messages boxes;
    TfrmEditShablon d;
    d.show();
    const auto &presets = TemplatePresets();
    const auto it = std::find_if(presets.begin(), presets.end(),
                                 [](const TemplatePreset &p) { return p.key == QLatin1String("ipoffice-smdr"); });
    ASSERT_NE(it, presets.end());
    d.applyPreset(int(it - presets.begin()));
    EXPECT_EQ(d.cbbRecordKind->currentIndex(), 1);
    TemplateWizard *w = d.wizard();
    const QString record = s("2027/01/03 17:02:11,00:02:05,6,201,O,89161234567,89161234567,777,0,1000020001,0,E201,"
                             "\"Ivanov, I.\",T9003,Line 3.1,0,0");
    w->lineBox()->setText(record);
    EXPECT_TRUE(w->outcomeLabel()->text().startsWith(s("Будет записан в базу")))
        << w->outcomeLabel()->text().toStdString();
    EXPECT_EQ(cell(w->fieldsGrid(), 0, 2), s("[2027/01/03 17:02:11]"));
    EXPECT_EQ(cell(w->fieldsGrid(), 2, 2), s("[E201]"));
    EXPECT_EQ(cell(w->fieldsGrid(), 4, 2), s("[89161234567 / 201]"));
    EXPECT_EQ(recordValue(w->recordGrid(), "Внутренний номер"), s("201"));
    EXPECT_EQ(recordValue(w->recordGrid(), "Линия"), s("9003"));
    w->lineBox()->setCursorPosition(int(record.indexOf(s("Ivanov"))));
    EXPECT_EQ(w->positionLabel()->text(), s("Поле записи под курсором: 13, полей в записи: 17"));
    // a record cut short: the outcome names the field the template misses
    w->lineBox()->setText(record.left(40));
    EXPECT_TRUE(w->outcomeLabel()->text().contains(s("а шаблон читает поле 14")))
        << w->outcomeLabel()->text().toStdString();
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST(TemplateWizard, ReceivedLinesAndTheCheck)
{
    Messages boxes;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const LogFile raw(folder + QStringLiteral("ComPort.log"));
    for (const QString &line : {call("09:00"), call("09:10", "12"), call("9h10"), call("09:20")})
        raw.line(line);

    TfrmEditShablon d;
    d.show();
    d.setEntry(testEntry());
    TemplateWizard *w = d.wizard();
    TemplateWizard::Context context;
    context.logFolder = folder;
    w->setContext(context);
    ASSERT_EQ(w->receivedBox()->count(), 4);
    EXPECT_EQ(w->receivedBox()->itemText(0), call("09:20")); // the newest first
    EXPECT_EQ(w->lineBox()->text(), call("09:20"));          // and taken when the box was empty
    EXPECT_TRUE(w->outcomeLabel()->text().startsWith(s("Будет записан")));

    w->receivedBox()->setCurrentIndex(1);
    emit w->receivedBox()->activated(1);
    EXPECT_EQ(w->lineBox()->text(), call("9h10"));
    EXPECT_EQ(w->outcomeLabel()->text(), s("Ошибка: '9h10' is not a valid time"));

    QTest::mouseClick(w->checkButton(), Qt::LeftButton);
    const QString result = w->checkText()->toPlainText();
    EXPECT_TRUE(result.startsWith(s("Проверено строк: 4 (ComPort.log)\nБудут записаны: 2\nОтброшены: 1 "
                                    "(служебные строки и короткие номера: 1)\nОшибки: 1\n->")))
        << result.toStdString();
    EXPECT_TRUE(result.contains(s("'9h10' is not a valid time")));

    // The DISA and CLIP boxes: empty passes, anything else must be a position.
    d.edtDisa->clear();
    d.edtCLIP->clear();
    EXPECT_TRUE(d.FormCloseQuery());
    d.edtCLIP->setText(s("clip"));
    EXPECT_FALSE(d.FormCloseQuery());
    EXPECT_TRUE(boxes.lastText().contains(s("(CLIP)"))) << boxes.lastText().toStdString();
    EXPECT_EQ(d.focusWidget(), d.edtCLIP);
}

// Saving from the dialog: empty DISA and CLIP boxes are stored as "0,0".
class TemplateWizardTab : public DatabaseSuite {};

TEST_F(TemplateWizardTab, EmptyDisaAndClipAreStoredAsNotPrinted)
{
    Messages boxes;
    db().ExecSql(s("delete from ats_template"));
    QTemporaryDir folder;
    Database conn;
    CollectorEngine engine(conn, folder.path() + QLatin1Char('/'));
    CollectorSettings settings;
    settings.connection = TestDatabase::serverSettings();
    settings.connection.database = tdb().name();
    engine.setSettings(settings);
    ASSERT_TRUE(conn.connect(settings.connection));
    // The line the PBX sent last, in the collector's raw log.
    const QString received = LineOf(
        {{1, s("01/31/26")}, {10, s("10:15")}, {20, s("101")}, {24, s("05")}, {27, s("1234567")}, {58, s("00:01:05")}});
    LogFile(folder.filePath(s("ComPort.log"))).line(received);
    TemplateTab tab(engine);
    tab.refresh();
    tab.runDialog = [&](TfrmEditShablon &d) {
        // The new template's default positions on the received line; no make yet.
        EXPECT_EQ(d.wizard()->lineBox()->text(), received);
        EXPECT_TRUE(d.wizard()->outcomeLabel()->text().startsWith(s("Ошибка: Не найден шаблон")))
            << d.wizard()->outcomeLabel()->text().toStdString();
        QTest::keyClicks(d.edtAtsName, s(" Panasonic"));
        EXPECT_TRUE(d.wizard()->outcomeLabel()->text().startsWith(s("Будет записан")))
            << d.wizard()->outcomeLabel()->text().toStdString();
        EXPECT_EQ(recordValue(d.wizard()->recordGrid(), "Длительность, с"),
                  s("60 (по АТС 65 с, не учитывается 5 с, округлено до целых минут)"));
        d.edtAtsName->setText(s("Panasonic"));
        d.edtDisa->clear();
        d.edtCLIP->setText(s("  "));
        return d.FormCloseQuery();
    };
    tab.dispatch(BookAction::Add);
    EXPECT_EQ(db().SelectText(s("select concat_ws('|',ats_name,disa_sec,clip) from ats_template")),
              s("Panasonic|0,0|0,0"));
    EXPECT_TRUE(boxes.shown.isEmpty() || boxes.lastText().contains(s("Текущий"))) << boxes.lastText().toStdString();
}

} // namespace collection
