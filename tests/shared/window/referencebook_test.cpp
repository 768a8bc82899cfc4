// The reference-book panel: tags, the row rules, the counter and the connection guard.
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "shared/window/referencebookpanel.h"
#include "shared/window/timedmessage.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace referencebook;

TEST(ReferenceBookRules, TagsRowsAndCounter)
{
    const struct {
        int tag;
        std::optional<BookAction> action;
    } tags[] = {
        {100, BookAction::Add}, {101, BookAction::Delete}, {102, BookAction::Edit}, {0, {}}, {99, {}}, {103, {}}};
    for (const auto &t : tags)
        EXPECT_EQ(BookActionOfTag(t.tag), t.action) << t.tag;
    EXPECT_FALSE(NeedsCurrentRow(BookAction::Add));
    EXPECT_TRUE(NeedsCurrentRow(BookAction::Delete));
    EXPECT_TRUE(NeedsCurrentRow(BookAction::Edit));

    const struct {
        int found, rows;
        MissingRow missing;
        int shown;
    } rows[] = {
        {2, 5, MissingRow::Keep, 2},  {-1, 5, MissingRow::Keep, -1}, {-1, 5, MissingRow::First, 0},
        {-1, 5, MissingRow::Last, 4}, {7, 5, MissingRow::Last, 4},   {-1, 0, MissingRow::Last, -1},
    };
    for (const auto &r : rows)
        EXPECT_EQ(RowToShow(r.found, r.rows, r.missing), r.shown) << r.found << ' ' << r.rows;

    EXPECT_EQ(RowCounterText(0, 3), QStringLiteral("1/3 "));
    EXPECT_EQ(RowCounterText(-1, 3), QStringLiteral("0/3 "));
    EXPECT_EQ(RowCounterText(2, 0), QStringLiteral("0/0 "));
}

namespace {

// A book of names: add appends "новая", delete removes the row, edit records it.
class NameBook : public ReferenceBookPanel {
public:
    NameBook(Database &db) : ReferenceBookPanel(db, db.log())
    {
        setList(QStringLiteral("select * from book_test order by id"), QStringLiteral("qrBook"));
        setFocusField(QStringLiteral("name"));
        add = addActionButton(BookAction::Add, QStringLiteral("btnAdd"), QStringLiteral("Добавить"));
        remove = addActionButton(BookAction::Delete, QStringLiteral("btnDelete"), QStringLiteral("Удалить"));
        edit = addActionButton(BookAction::Edit, QStringLiteral("btnEdit"), QStringLiteral("Изменить"));
        addRowCounter();
    }
    using ReferenceBookPanel::setConnectionRequired;
    using ReferenceBookPanel::setList;

    QToolButton *add, *remove, *edit;
    QStringList calls;

protected:
    void addRow() override
    {
        calls << QStringLiteral("add");
        database().ExecSql(QStringLiteral("insert into book_test (name) values ('новая')"));
        reopenAt(database().LastInsertId(), MissingRow::Last);
    }
    void editRow(int row) override
    {
        calls << QStringLiteral("edit ") + query()->value(row, QStringLiteral("name")).toString();
    }
    void deleteRow(int row) override
    {
        const qint64 id = keyOf(row);
        calls << QStringLiteral("delete ") + QString::number(id);
        database().ExecSql(QStringLiteral("delete from book_test where id=") + QString::number(id));
        reopenAt(id - 1, MissingRow::First);
    }
};

class ReferenceBook : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        db().ExecSql(QStringLiteral("drop table if exists book_test"));
        db().ExecSql(
            QStringLiteral("create table book_test (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, name varchar(20))"));
    }
    QString currentName(NameBook &book)
    {
        const int row = book.currentRow();
        return row < 0 ? QString() : book.query()->value(row, QStringLiteral("name")).toString();
    }
};

} // namespace

TEST_F(ReferenceBook, ButtonsDispatchByTagAndTheListFollows)
{
    MessageRecorder boxes;
    NameBook book(db());
    EXPECT_EQ(book.add->property("tag").toInt(), 100);
    EXPECT_EQ(book.grid()->property("tag").toInt(), 102);

    // Nothing to delete or edit in an empty list; the list opens on first use.
    book.remove->click();
    book.edit->click();
    EXPECT_TRUE(book.calls.isEmpty());
    ASSERT_NE(book.query(), nullptr);
    EXPECT_EQ(book.counterText(), QStringLiteral("0/0 "));

    book.add->click();
    book.add->click();
    book.add->click();
    EXPECT_EQ(book.query()->rowCount(), 3);
    EXPECT_EQ(book.currentRow(), 2); // the new row
    EXPECT_EQ(book.counterText(), QStringLiteral("3/3 "));

    book.selectRow(1);
    EXPECT_EQ(book.counterText(), QStringLiteral("2/3 "));
    book.edit->click();
    EXPECT_EQ(book.calls.last(), QStringLiteral("edit новая"));
    const qint64 second = book.query()->value(1, QStringLiteral("id")).toLongLong();
    book.remove->click();
    EXPECT_EQ(book.calls.last(), QStringLiteral("delete ") + QString::number(second));
    EXPECT_EQ(book.currentRow(), 0); // the row before it
    EXPECT_EQ(book.counterText(), QStringLiteral("1/2 "));
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ReferenceBook, FailuresAndTheConnectionGuardAreShownNotThrown)
{
    MessageRecorder boxes;
    {
        NameBook book(db());
        book.setList(QStringLiteral("select * from no_such_table"), QStringLiteral("qrBook"));
        book.add->click();
        EXPECT_TRUE(book.calls.isEmpty());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("no_such_table"))) << boxes.lastText().toStdString();
    }
    boxes.shown.clear();
    Database offline;
    NameBook book(offline);
    book.setConnectionRequired(true);
    book.add->click();
    EXPECT_TRUE(book.calls.isEmpty());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Подключение"));
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("Нет подключения")));
}
