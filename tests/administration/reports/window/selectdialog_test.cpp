// The check-list dialog: the marks follow the selection on every click.
#include "administration/reports/window/selectdialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace reports {

namespace {

void clickItem(QListWidget *list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QRect r = list->visualItemRect(list->item(row));
    // on the text, right of the check box
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, QPoint(r.right() - 10, r.center().y()));
}

} // namespace

TEST(SelectDialog, ChecksFollowTheSelection)
{
    TfrmSelect dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор"));
    EXPECT_EQ(dialog.btnCancel()->text(), QStringLiteral("Отмена"));
    dialog.addItem(QStringLiteral("2007 год"), 2007);
    dialog.addItem(QStringLiteral("2008 год"), 2008, true);
    dialog.addItem(QStringLiteral("2009 год"), 2009);
    dialog.show();
    QListWidget *list = dialog.list();
    EXPECT_EQ(dialog.checkedValues(), QList<int>{2008});

    clickItem(list, 0); // a plain click selects only this one
    EXPECT_EQ(dialog.checkedValues(), QList<int>{2007});
    clickItem(list, 2, Qt::ControlModifier);
    EXPECT_EQ(dialog.checkedValues(), (QList<int>{2007, 2009}));
    clickItem(list, 1, Qt::ShiftModifier); // the range from the last clicked
    EXPECT_EQ(dialog.checkedValues(), (QList<int>{2007, 2008, 2009}));
    clickItem(list, 0, Qt::ControlModifier);
    EXPECT_EQ(dialog.checkedValues(), (QList<int>{2008, 2009}));
    for (int i = 0; i < list->count(); ++i)
        EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, list->item(i)->isSelected()) << i;

    QTest::mouseClick(dialog.btnOk(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.checkedValues(), (QList<int>{2008, 2009}));
}

// Clicking a check box leaves the selection alone in Qt's views; here the item's
// selection follows its mark instead, so the two still agree.
TEST(SelectDialog, ClickOnTheCheckBoxSelectsToo)
{
    TfrmSelect dialog;
    dialog.addItem(QStringLiteral("2008 год"), 2008);
    dialog.addItem(QStringLiteral("2009 год"), 2009);
    dialog.show();
    QListWidget *list = dialog.list();
    const QRect r = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 8, r.center().y()));
    EXPECT_EQ(dialog.checkedValues(), QList<int>{2009});
    EXPECT_TRUE(list->item(1)->isSelected());
    clickItem(list, 0, Qt::ControlModifier);
    EXPECT_EQ(dialog.checkedValues(), (QList<int>{2008, 2009}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r.left() + 8, r.center().y()));
    EXPECT_EQ(dialog.checkedValues(), QList<int>{2008});
    EXPECT_FALSE(list->item(1)->isSelected());
}

} // namespace reports
