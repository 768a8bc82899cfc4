// The template tab and its dialog: checks, add, edit, the current mark, applying.
#include "collection/core/collectorengine.h"
#include "collection/core/templateediting.h"
#include "collection/core/templatepresets.h"
#include "collection/window/tfrmeditshablon.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "support/testdb.h"
#include "windowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace collection {

using namespace templateediting;
using referencebook::BookAction;

namespace {

// Compared whole with the text of the last box, so any change of wording, a quote or a full stop
// included, has to be made in both places.
const QString kDateMessage = QStringLiteral("Не правильно указан шаблон даты. Должно быть \"*,*\" (начало,длинна)");
const QString kSecondsMessage = QStringLiteral("Не правильно указан шаблон \"Не учитывать секунд\". Укажите 0.....20");

} // namespace

TEST(TemplateDialog, PositionAndSecondsChecks)
{
    Messages boxes;
    TfrmEditShablon d;
    d.show();
    TemplateEntry good;
    good.ats_name = QStringLiteral("Panasonic");
    for (QString *p : {&good.ats_Date, &good.ats_Time, &good.IntNumb, &good.LineNumb, &good.CallNumb,
                       &good.IncomingMark, &good.SpeakTime, &good.accountCode, &good.ats_money})
        *p = QStringLiteral("0,0");
    good.trimSec = QStringLiteral("5");
    const struct {
        const char *date, *seconds;
        const QString message; // empty: saved
        Field focus;
    } cases[] = {
        {"1,8", "05", QString(), Name},          {" 123,45 ", "0", QString(), Name},
        {"1 2,8", "5", kDateMessage, Date},      {"1000,8", "5", kDateMessage, Date},
        {"1,100", "5", QString(), Name},         {"999,999", "5", QString(), Name}, // three digits on both sides
        {"1,1000", "5", kDateMessage, Date},     {"", "5", kDateMessage, Date},
        {"1,8", "5s", kSecondsMessage, TrimSec}, {"1,8", "", kSecondsMessage, TrimSec},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.date) + " / " + c.seconds);
        TemplateEntry e = good;
        e.ats_Date = QString::fromUtf8(c.date);
        e.trimSec = QString::fromUtf8(c.seconds);
        d.setEntry(e);
        d.edtDataRing->setText(e.ats_Date); // untrimmed, as typed
        boxes.shown.clear();
        EXPECT_EQ(d.FormCloseQuery(), c.message.isEmpty());
        EXPECT_EQ(boxes.lastText(), c.message);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(d.focusWidget(), d.box(c.focus));
        }
    }
    // The make comes first, the seconds last; DISA and CLIP may stay empty.
    TemplateEntry e = good;
    e.ats_name = QStringLiteral("  ");
    e.trimSec.clear();
    e.disa_sec.clear();
    e.clip.clear();
    EXPECT_EQ(CheckTemplate(e), QStringLiteral("Укажите марку АТС"));
    e.ats_name = QStringLiteral("x");
    Field f = Name;
    EXPECT_EQ(CheckTemplate(e, &f), kSecondsMessage);
    EXPECT_EQ(f, TrimSec);
}

// "Шаблон по образцу": choosing a preset fills every box; the boxes stay editable and every
// preset passes the dialog's checks.
TEST(TemplateDialog, PresetFillsTheBoxesWhichStayEditable)
{
    Messages boxes;
    TfrmEditShablon d;
    d.show();
    ASSERT_EQ(d.cbbPreset->count(), TemplatePresets().size() + 1);
    EXPECT_TRUE(d.cbbPreset->itemText(0).isEmpty());
    d.chbCurrent->setChecked(true);
    for (int i = 0; i < TemplatePresets().size(); ++i) {
        const TemplatePreset &p = TemplatePresets()[i];
        SCOPED_TRACE(p.key.toStdString());
        d.cbbPreset->setCurrentIndex(i + 1);
        emit d.cbbPreset->activated(i + 1);
        EXPECT_EQ(d.edtAtsName->text(), p.entry.ats_name);
        EXPECT_EQ(d.edtAccCode->text(), p.entry.accountCode);
        EXPECT_EQ(d.edtIncomingMarks->text(), p.entry.IncomingMarks);
        EXPECT_EQ(d.edtOutgoingMarks->text(), p.entry.OutgoingMarks);
        EXPECT_EQ(d.cbbDateFormat->currentIndex(), p.entry.DateFormat + 1);
        EXPECT_EQ(d.chbTimeIsEnd->isChecked(), p.entry.TimeIsEnd);
        EXPECT_EQ(d.cbbRecordKind->currentIndex(), p.entry.RecordKind);
        EXPECT_EQ(d.entry().CallNumb, p.entry.CallNumb);
        EXPECT_EQ(std::tuple(d.entry().FieldSeparator, d.entry().DirectionRule, d.entry().InternalDigits),
                  std::tuple(p.entry.FieldSeparator, p.entry.DirectionRule, p.entry.InternalDigits));
        EXPECT_TRUE(d.chbCurrent->isChecked()); // the preset leaves the current mark alone
        EXPECT_TRUE(d.FormCloseQuery()) << boxes.lastText().toStdString();
        EXPECT_EQ(d.cbbPreset->itemData(i + 1, Qt::ToolTipRole).toString(), p.source);
    }
    // Pattern C of Panasonic: the account code from column 106, edited after the fill.
    const int c = int(std::find_if(TemplatePresets().begin(), TemplatePresets().end(),
                                   [](const TemplatePreset &p) { return p.key == QLatin1String("panasonic-tda-c"); }) -
                      TemplatePresets().begin());
    emit d.cbbPreset->activated(c + 1);
    EXPECT_EQ(d.edtAccCode->text(), QStringLiteral("106,10"));
    d.edtAtsName->setText(QStringLiteral("Panasonic KX-TDA600 склад"));
    d.edtIncomingMarks->setText(QStringLiteral("<I>, <X>"));
    d.cbbDateFormat->setCurrentIndex(1);
    const TemplateEntry e = d.entry();
    EXPECT_EQ(e.ats_name, QStringLiteral("Panasonic KX-TDA600 склад"));
    EXPECT_EQ(e.IncomingMarks, QStringLiteral("<I>, <X>"));
    EXPECT_EQ(e.DateFormat, 0);
    EXPECT_EQ(e.DdiMarks, QStringLiteral("<D>"));
    EXPECT_TRUE(e.TimeIsEnd);
    // Marks need the field they are printed in; the shortest record is checked like the other boxes.
    d.edtIncomingMark->setText(QStringLiteral("0,0"));
    EXPECT_FALSE(d.FormCloseQuery());
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("Признаки входящего и исходящего звонка ищутся")));
    EXPECT_EQ(d.focusWidget(), d.box(IncomingMark));
    d.edtIncomingMarks->clear();
    d.edtDdiMarks->clear();
    EXPECT_TRUE(d.FormCloseQuery()) << boxes.lastText().toStdString();
    d.edtMinLineLength->setText(QStringLiteral("x"));
    EXPECT_FALSE(d.FormCloseQuery());
    EXPECT_EQ(d.focusWidget(), d.box(MinLineLength));
}

// Runs the tab against a real database. Two connections are in play: conn belongs to the engine
// and the tab, while db() is the suite's own and serves to prepare rows and to look at what was
// stored, without going through the tab.
class TemplateTabSuite : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked about here before db() is used.
        if (IsSkipped() || HasFailure())
            return;
        db().ExecSql(QStringLiteral("delete from ats_template"));
        conn = std::make_unique<Database>();
        engine = std::make_unique<CollectorEngine>(*conn, folder.path() + QLatin1Char('/'));
        CollectorSettings s;
        s.connection = TestDatabase::serverSettings();
        s.connection.database = tdb().name();
        engine->setSettings(s);
        ASSERT_TRUE(conn->connect(s.connection));
        tab = std::make_unique<TemplateTab>(*engine);
        tab->refresh();
    }
    void TearDown() override
    {
        // The tab was built on the engine and the engine on conn, so they go in the reverse order;
        // conn goes later, with the fixture's members.
        tab.reset();
        engine.reset();
    }

    // "Добавить" or "Изменить" with the dialog changed by edit; ok=false cancels.
    void act(BookAction action, const std::function<void(TfrmEditShablon &)> &edit, bool ok = true)
    {
        tab->runDialog = [&](TfrmEditShablon &d) {
            edit(d);
            // Cancelling returns false before FormCloseQuery is asked, so no check runs and no box
            // appears. With ok the same checks run as on a real close, and a refused entry counts
            // as not confirmed.
            return ok && d.FormCloseQuery();
        };
        tab->dispatch(action);
    }
    // Gives a list and not one name, so that a second mark left in the table shows up as a
    // failure.
    QStringList currents()
    {
        QStringList out;
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, QStringLiteral("select ats_name from ats_template where current=1 order by id"), true);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    QTemporaryDir folder;
    std::unique_ptr<Database> conn;
    std::unique_ptr<CollectorEngine> engine;
    std::unique_ptr<TemplateTab> tab;
};

TEST_F(TemplateTabSuite, AddKeepsTheNewRowEvenWhenCancelled)
{
    Messages boxes;
    act(
        BookAction::Add,
        [](TfrmEditShablon &d) {
            EXPECT_EQ(d.edtAtsName->text(), QStringLiteral("Новая АТС"));
            EXPECT_EQ(d.edtCallNumb->text(), QStringLiteral("27,18"));
            EXPECT_EQ(d.edtTrinSec->text(), QStringLiteral("5"));
            EXPECT_EQ(d.edtDisa->text(), QStringLiteral("0,0"));
            EXPECT_FALSE(d.chbCurrent->isChecked());
        },
        false);
    // The select has no where, since SetUp emptied the table and one row is expected. concat_ws
    // skips nulls, so a column left null would shorten the text and fail the comparison.
    EXPECT_EQ(
        db().SelectText(QStringLiteral("select concat_ws('|',ats_name,ats_Date,ats_Time,IntNumb,LineNumb,CallNumb,"
                                       "IncomingMark,SpeakTime,accountCode,ats_money,trimSec,current,disa_sec,clip) "
                                       "from ats_template")),
        QStringLiteral("Новая АТС|1,8|10,5|20,3|24,2|27,18|28,1|58,8|0,0|0,0|5|0|0,0|0,0"));
    EXPECT_EQ(tab->query()->rowCount(), 1);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(TemplateTabSuite, SecondCurrentClearsTheFirstAndApplyLoadsIt)
{
    Messages boxes;
    act(BookAction::Add, [](TfrmEditShablon &d) {
        // Quotes and the backslash are special inside an SQL string, so a make put into the
        // statement unescaped would break it or lose characters.
        d.edtAtsName->setText(QStringLiteral("Panasonic \"TDA\" \\ 1"));
        d.chbCurrent->setChecked(true);
    });
    EXPECT_TRUE(boxes.shown.isEmpty());
    // The make with quotes and a backslash reads back as typed; the row is green.
    EXPECT_EQ(currents(), QStringList{QStringLiteral("Panasonic \"TDA\" \\ 1")});
    const int first = tab->currentRow();
    const QModelIndex cell = tab->grTemplate->model()->index(first, 1);
    EXPECT_EQ(tab->grTemplate->cellLook(cell).background, QColor(0, 128, 0));

    act(BookAction::Add, [](TfrmEditShablon &d) {
        d.edtAtsName->setText(QStringLiteral("Samsung"));
        d.chbCurrent->setChecked(true);
    });
    EXPECT_EQ(currents(), QStringList{QStringLiteral("Samsung")});

    // Applying asks, loads the current one and says so.
    tab->selectRow(0);
    tab->btnApplyTemplateClick();
    // An assert, because the next lines index the list: first the question, then the notice after
    // the template was loaded.
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("Использовать шаблон \"Samsung\" как \"Текущий\"?")));
    EXPECT_TRUE(boxes.shown[1].text.endsWith(QStringLiteral("Шаблон \"Samsung\" применён как \"Текущий\"?")));
    EXPECT_EQ(engine->CurrentTemplate().ats_name, QStringLiteral("Samsung"));

    // Unmarking it leaves none: told after saving and when applying.
    boxes.shown.clear();
    act(BookAction::Edit, [](TfrmEditShablon &d) { d.chbCurrent->setChecked(false); });
    // Exactly one box: the save itself asks nothing, it only tells that no template is marked any
    // more.
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.lastText(), NoCurrentText());
    tab->btnApplyTemplateClick();
    EXPECT_EQ(boxes.lastText(), NoCurrentApplyText());

    // Two marked by hand: refused, nothing loaded.
    db().ExecSql(QStringLiteral("update ats_template set current=1"));
    // The update went past the tab through db(), so the tab has to read the rows again before it
    // can see two marks.
    tab->refresh();
    tab->btnApplyTemplateClick();
    EXPECT_EQ(boxes.lastText(), SeveralCurrentText());
    // Still the template of the first applying: neither the refusal without a mark nor this one
    // cleared what the engine had loaded.
    EXPECT_EQ(engine->CurrentTemplate().ats_name, QStringLiteral("Samsung"));
}

// A template made from a preset is stored with its marks, date format, shortest record and
// end-time setting, and the collector loads it whole (positions of three digits included).
TEST_F(TemplateTabSuite, PresetTemplateIsStoredAndLoadedWhole)
{
    Messages boxes;
    const TemplatePreset *preset = FindTemplatePreset(QStringLiteral("panasonic-tda-c"));
    ASSERT_NE(preset, nullptr);
    const int index = int(preset - TemplatePresets().data());
    act(BookAction::Add, [&](TfrmEditShablon &d) {
        emit d.cbbPreset->activated(index + 1);
        d.chbCurrent->setChecked(true);
    });
    EXPECT_EQ(db().SelectText(QStringLiteral("select concat_ws('|', ats_name, CallNumb, accountCode, IncomingMarks, "
                                             "DdiMarks, DateFormat, MinLineLength, TimeIsEnd) from ats_template")),
              QStringLiteral("Panasonic KX-TDA/TDE/NS (шаблон C)|29,50|106,10|<I>|<D>|3|100|1"));
    // Editing it again shows what was stored.
    act(BookAction::Edit, [](TfrmEditShablon &d) {
        EXPECT_EQ(d.edtAccCode->text(), QStringLiteral("106,10"));
        EXPECT_EQ(d.edtDdiMarks->text(), QStringLiteral("<D>"));
        EXPECT_EQ(d.cbbDateFormat->currentIndex(), 4);
        EXPECT_TRUE(d.chbTimeIsEnd->isChecked());
    });
    tab->btnApplyTemplateClick();
    EXPECT_EQ(engine->CurrentTemplate().accountCode, QStringLiteral("106,10"));
    EXPECT_EQ(engine->CurrentTemplate().IncomingMarks, QStringLiteral("<I>"));
    EXPECT_TRUE(engine->CurrentTemplate().TimeIsEnd);
}

TEST_F(TemplateTabSuite, DeleteAsksAndWithoutDatabaseNothingHappens)
{
    Messages boxes;
    // A cancelled add is enough to get a row to delete, because the row is stored before the
    // dialog is confirmed.
    act(
        BookAction::Add, [](TfrmEditShablon &) {}, false);
    // Answered with no first: the row must survive the question, and only the second round with
    // yes removes it.
    boxes.answer = mrNo;
    tab->dispatch(BookAction::Delete);
    EXPECT_TRUE(boxes.lastText().endsWith(QStringLiteral("Хотите удалить выбранный шаблон \"Новая АТС\"?")));
    EXPECT_EQ(tab->query()->rowCount(), 1);
    boxes.answer = mrYes;
    tab->dispatch(BookAction::Delete);
    EXPECT_EQ(tab->query()->rowCount(), 0);
    tab->btnApplyTemplateClick();
    EXPECT_EQ(boxes.lastText(), QStringLiteral("Шаблоны не нейдены"));

    // Closes only the tab's connection; the suite's db() stays open.
    conn->disconnect();
    boxes.shown.clear();
    tab->dispatch(BookAction::Add);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Подключение"));
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("Нет подключения")));
}

} // namespace collection
