// The line dialog and the list of lines: checks, duplicates, selection.
#include "collection/core/lineconversion.h"
#include "collection/window/tfrmlineconv.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/sqltext.h"
#include "shared/window/datagrid.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace collection {

using lineconv::LineEntry;
using Messages = MessageRecorder;
using referencebook::BookAction;

class LineConv : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        db().ExecSql(QStringLiteral("delete from ats_num_conversion"));
        db().ExecSql(QStringLiteral("delete from ats_tarplan"));
        db().ExecSql(QStringLiteral("insert into ats_tarplan (idPlan,NameTarPlan,PrimTarPlan) values "
                                    "(1,'Город','городская сеть'),(2,'Межгород','дальняя связь')"));
        panel = std::make_unique<LineConvPanel>(db(), db().log(), LineConvVariant::Brenvik);
        panel->refresh();
    }
    void TearDown() override { panel.reset(); }

    // "Добавить" or "Изменить" with the dialog filled by fill and closed with OK.
    void act(BookAction action, const std::function<void(TfrmLineConv &)> &fill)
    {
        panel->runDialog = [&](TfrmLineConv &d) {
            fill(d);
            return d.FormCloseQuery();
        };
        panel->dispatch(action);
    }
    void add(const QString &line, const QString &number, const QString &descr = QString(), int plan = 0)
    {
        act(BookAction::Add, [&](TfrmLineConv &d) {
            d.edtLine->setText(line);
            d.edtLinePhone->setText(number);
            d.edtDescr->setText(descr);
            d.cbbLlineType->setCurrentIndex(d.cbbLlineType->findData(QString::number(plan))); // 0: none
        });
    }
    QStringList rows()
    {
        QStringList out;
        SqlGridModel *q = panel->query();
        for (int r = 0; r < q->rowCount(); ++r)
            out << q->value(r, QStringLiteral("n_line")).toString() + QLatin1Char('|') +
                       q->value(r, QStringLiteral("n_number")).toString() + QLatin1Char('|') +
                       q->value(r, QStringLiteral("Descr")).toString() + QLatin1Char('|') +
                       q->value(r, QStringLiteral("NameTarPlan")).toString();
        return out;
    }
    QString currentLine()
    {
        const QModelIndex i = panel->grConvertLine->currentIndex();
        return i.isValid()
                   ? panel->query()->value(panel->grConvertLine->toData(i).row(), QStringLiteral("n_line")).toString()
                   : QString();
    }
    qint64 idOf(const QString &line)
    {
        return db().SelectInt(QStringLiteral("select id from ats_num_conversion where n_line=") + SqlQuote(line));
    }

    std::unique_ptr<LineConvPanel> panel;
};

TEST_F(LineConv, AddEditAndTheDialogChecks)
{
    Messages boxes;
    add(QStringLiteral(" 2 "), QStringLiteral("2560596"), QStringLiteral("вход \"А\""), 2);
    add(QStringLiteral("1"), QStringLiteral("2560597"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1|2560597||"), QStringLiteral("2|2560596|вход \"А\"|Межгород")}));
    EXPECT_EQ(currentLine(), QStringLiteral("2")); // the last row after an add
    EXPECT_TRUE(boxes.shown.isEmpty());

    // The dialog opens with the row; the plan's note shows under the list.
    act(BookAction::Edit, [&](TfrmLineConv &d) {
        EXPECT_EQ(d.edtLine->text(), QStringLiteral("2"));
        EXPECT_EQ(d.edtDescr->text(), QStringLiteral("вход \"А\""));
        EXPECT_EQ(d.cbbLlineType->currentText(), QStringLiteral("Межгород"));
        EXPECT_EQ(d.DBMemo1->toPlainText(), QStringLiteral("дальняя связь"));
        d.edtLinePhone->setText(QStringLiteral("111"));
        d.cbbLlineType->setCurrentIndex(d.cbbLlineType->findText(QStringLiteral("Город")));
    });
    EXPECT_EQ(rows()[1], QStringLiteral("2|111|вход \"А\"|Город"));
    EXPECT_EQ(currentLine(), QStringLiteral("2"));

    // The plan list holds the plans only; a new line starts with none chosen and is stored with plan 0.
    {
        TfrmLineConv fresh(db(), LineConvVariant::Brenvik);
        ASSERT_EQ(fresh.cbbLlineType->count(), 2);
        EXPECT_EQ(fresh.cbbLlineType->itemText(0), QStringLiteral("Город"));
        EXPECT_EQ(fresh.cbbLlineType->currentIndex(), -1);
        EXPECT_TRUE(fresh.entry().tarPlan.isEmpty());
        EXPECT_TRUE(fresh.DBMemo1->toPlainText().isEmpty());
    }
    EXPECT_EQ(db().SelectInt(QStringLiteral("select tarPlan from ats_num_conversion where n_line=\"1\"")), 0);

    // Empty boxes keep the dialog open with their message and focus.
    const struct {
        const char *line, *number, *message;
        int focus;
    } cases[] = {{" ", "5", "Укажите номер линии", 1}, {"5", "  ", "Укажите номер телефона линии", 2}};
    for (const auto &c : cases) {
        TfrmLineConv d(db(), LineConvVariant::Brenvik);
        d.show();
        d.edtLine->setText(QString::fromUtf8(c.line));
        d.edtLinePhone->setText(QString::fromUtf8(c.number));
        EXPECT_FALSE(d.FormCloseQuery());
        EXPECT_EQ(boxes.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(d.focusWidget(), c.focus == 1 ? d.edtLine : d.edtLinePhone);
    }
}

TEST_F(LineConv, DuplicateLineIsRefusedAndTheListStays)
{
    Messages boxes;
    add(QStringLiteral("1"), QStringLiteral("100"));
    add(QStringLiteral("1"), QStringLiteral("200"));
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Линии"));
    EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("Ошибка. Возможно есть дублирующие значения ")) &&
                boxes.shown[0].text.contains(QStringLiteral("Duplicate entry '1'")))
        << boxes.shown[0].text.toStdString();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("1|100||")});
    const QString logged = tdb().logLines().last();
    EXPECT_TRUE(logged.contains(QStringLiteral(", Ошибка № 359 ")) &&
                logged.contains(QStringLiteral("Duplicate entry")));
}

TEST_F(LineConv, DeleteSelectsThePreviousIdOrTheFirstRow)
{
    Messages boxes;
    // Nothing to delete or edit: nothing happens.
    panel->dispatch(BookAction::Delete);
    panel->dispatch(BookAction::Edit);
    EXPECT_TRUE(boxes.shown.isEmpty());

    for (const char *line : {"3", "1", "2", "4"})
        add(QString::fromLatin1(line), QStringLiteral("9"));
    // ids follow the order of adding: 3 (id a), 1 (a+1), 2 (a+2), 4 (a+3)
    auto select = [&](const QString &line) {
        const int row = panel->query()->findRow(QStringLiteral("n_line"), line);
        panel->grConvertLine->setCurrentIndex(panel->grConvertLine->model()->index(row, 1));
    };
    select(QStringLiteral("2"));
    boxes.answer = mrNo;
    panel->dispatch(BookAction::Delete);
    EXPECT_EQ(rows().size(), 4);
    EXPECT_TRUE(boxes.lastText().endsWith(QStringLiteral("Удалить линию \"2\", 9?")));

    boxes.answer = mrYes;
    panel->dispatch(BookAction::Delete);
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(currentLine(), QStringLiteral("1")); // the id just before the deleted one

    select(QStringLiteral("3")); // the lowest id: no row before it
    panel->dispatch(BookAction::Delete);
    EXPECT_EQ(currentLine(), QStringLiteral("1")); // the first row
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(LineConv, TitleClicksOrderTheListByOneColumn)
{
    Messages boxes;
    add(QStringLiteral("1"), QStringLiteral("200"), QString(), 2);
    add(QStringLiteral("2"), QStringLiteral("300"), QString(), 1);
    add(QStringLiteral("3"), QStringLiteral("100"));
    DataGrid *g = panel->grConvertLine;
    const struct {
        const char *title;
        bool ctrl;
        const char *marks;    // the marks after the click
        const char *lastLine; // of the list's query
        const char *lines;    // the rows' line numbers; empty: any order
    } clicks[] = {
        {"NameTarPlan", false, "NameTarPlan asc", " ORDER BY NameTarPlan ASC ", "3,2,1"},
        {"NameTarPlan", false, "NameTarPlan desc", " ORDER BY NameTarPlan DESC ", "1,2,3"},
        {"PrimTarPlan", false, "NameTarPlan desc", " ORDER BY NameTarPlan DESC ", "1,2,3"}, // not a sort title
        {"n_number", true, "n_number asc", " ORDER BY n_number ASC ", "3,1,2"},             // one column at a time
        {"n_number", true, "n_number desc", " ORDER BY n_number DESC ", "2,1,3"},
        {"n_number", true, "", "", ""}, // the mark removed: no order
    };
    for (const auto &c : clicks) {
        g->clickTitle(panel->query()->fieldIndex(QString::fromLatin1(c.title)), c.ctrl);
        QStringList marks;
        for (const SortMark &m : g->sortMarks())
            marks << m.fieldName + (m.descending ? QStringLiteral(" desc") : QStringLiteral(" asc"));
        EXPECT_EQ(marks.join(QLatin1Char(',')), QString::fromLatin1(c.marks)) << c.title;
        EXPECT_EQ(panel->query()->sql().section(QLatin1Char('\n'), -1), QString::fromLatin1(c.lastLine)) << c.title;
        EXPECT_TRUE(panel->query()->isOpen());
        if (*c.lines) {
            QStringList lines;
            for (const QString &r : rows())
                lines << r.section(QLatin1Char('|'), 0, 0);
            EXPECT_EQ(lines.join(QLatin1Char(',')), QString::fromLatin1(c.lines)) << c.title;
        }
    }
    EXPECT_EQ(rows().size(), 3);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

// Lines sort by number, both as the list opens and by their title; lines that are no
// numbers come after them.
TEST_F(LineConv, LinesSortByNumber)
{
    Messages boxes;
    for (const char *line : {"10", "2", "B", "1", "11", "A"})
        add(QString::fromLatin1(line), QStringLiteral("9"));
    const auto lines = [&] {
        QStringList out;
        for (const QString &r : rows())
            out << r.section(QLatin1Char('|'), 0, 0);
        return out.join(QLatin1Char(','));
    };
    panel->refresh();
    EXPECT_EQ(lines(), QStringLiteral("1,2,10,11,A,B"));
    DataGrid *g = panel->grConvertLine;
    g->clickTitle(panel->query()->fieldIndex(QStringLiteral("n_line")), false);
    EXPECT_EQ(lines(), QStringLiteral("1,2,10,11,A,B"));
    g->clickTitle(panel->query()->fieldIndex(QStringLiteral("n_line")), false);
    EXPECT_EQ(lines(), QStringLiteral("B,A,11,10,2,1"));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(LineConv, SortMarksOrderTheList)
{
    Messages boxes;
    add(QStringLiteral("1"), QStringLiteral("9"), QString(), 2);
    add(QStringLiteral("2"), QStringLiteral("9"), QString(), 1);
    DataGrid *g = panel->grConvertLine;
    auto plans = [&] {
        QStringList out;
        for (const QString &r : rows())
            out << r.section(QLatin1Char('|'), 3);
        return out;
    };
    g->setSortMarks({SortMark{QStringLiteral("NameTarPlan"), false}});
    EXPECT_EQ(plans(), (QStringList{QStringLiteral("Город"), QStringLiteral("Межгород")}));
    g->setSortMarks({SortMark{QStringLiteral("NameTarPlan"), true}});
    EXPECT_EQ(plans(), (QStringList{QStringLiteral("Межгород"), QStringLiteral("Город")}));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

} // namespace collection
