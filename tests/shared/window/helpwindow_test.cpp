// The help window: topics open their pages, links between pages stay in the window with
// back and forward, the search lists the pages, F1 in a window opens its topic, and a
// missing manual gives a clear text instead of an empty window.
#include "shared/core/helptopics.h"
#include "shared/window/helpwindow.h"
#include "shared/window/tfrmdialog.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write(QStringLiteral("index.md"), QStringLiteral("# Содержание\n\n- [Список звонков](spisok-zvonkov.md)\n"
                                                         "- [Формула](formula.md)\n"));
        write(QStringLiteral("spisok-zvonkov.md"), QStringLiteral("# Список звонков\n\nСм. [формулу](formula.md).\n"));
        write(QStringLiteral("formula.md"),
              QStringLiteral("# Формула стоимости\n\nИмя **cena** — цена минуты.\n\n[Назад](index.md)\n"));
        SetHelpFolder(m_dir.path());
    }
    void TearDown() override { SetHelpFolder(QString()); }

    void write(const QString &name, const QString &text)
    {
        QFile f(m_dir.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
};

TEST_F(HelpWindowTest, TopicsOpenTheirPagesAndLinksStayInTheWindow)
{
    THelpWindow *w = OpenHelp(helptopics::TopicMain);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->currentPage(), QStringLiteral("spisok-zvonkov.md"));
    // Shown as Markdown: the heading marks are gone, the contents list the titles.
    EXPECT_FALSE(w->browser()->toPlainText().contains(QStringLiteral("# ")));
    ASSERT_EQ(w->contents()->count(), 3);
    ASSERT_NE(w->contents()->currentItem(), nullptr);
    EXPECT_EQ(w->contents()->currentItem()->text(), QStringLiteral("Список звонков"));

    // A link to another page: read as Markdown too; back and forward walk the history.
    w->browser()->setFocus();
    QTest::keyClick(w->browser(), Qt::Key_Tab);
    QTest::keyClick(w->browser(), Qt::Key_Return);
    EXPECT_EQ(w->currentPage(), QStringLiteral("formula.md"));
    EXPECT_FALSE(w->browser()->toPlainText().contains(QStringLiteral("**")));
    EXPECT_TRUE(w->backButton()->isEnabled());
    w->backButton()->click();
    EXPECT_EQ(w->currentPage(), QStringLiteral("spisok-zvonkov.md"));
    EXPECT_TRUE(w->forwardButton()->isEnabled());
    w->forwardButton()->click();
    EXPECT_EQ(w->currentPage(), QStringLiteral("formula.md"));

    // The same window again, at the new topic; an unknown topic gives the contents.
    EXPECT_EQ(OpenHelp(helptopics::TopicTariffs), w);
    EXPECT_EQ(OpenHelp(424242)->currentPage(), QStringLiteral("index.md"));
}

TEST_F(HelpWindowTest, SearchListsThePagesWithEveryWord)
{
    THelpWindow *w = OpenHelp(helptopics::TopicContents);
    w->search(QStringLiteral("CENA минуты"));
    ASSERT_EQ(w->results()->count(), 1);
    EXPECT_EQ(w->currentPage(), QStringLiteral("formula.md"));
    EXPECT_EQ(w->browser()->textCursor().selectedText().toLower(), QStringLiteral("cena"));
    w->search(QStringLiteral("нет такого слова"));
    EXPECT_EQ(w->results()->count(), 0);
}

TEST_F(HelpWindowTest, F1InAWindowOpensItsTopic)
{
    TfrmDialog dialog;
    dialog.setHelpTopic(helptopics::TopicTariffs);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_F1);
    ASSERT_NE(CurrentHelpWindow(), nullptr);
    EXPECT_EQ(CurrentHelpWindow()->currentPage(), QStringLiteral("formula.md"));
}

// Help asked for in a modal dialog can be read while the dialog is open (the program's
// other windows are blocked): it rides on the dialog, then on the dialog under it, and
// stays open on its own once they are closed.
TEST_F(HelpWindowTest, HelpFromAModalDialogIsNotBlockedByIt)
{
    TfrmDialog outer;
    QPointer<THelpWindow> help;
    bool onInner = false;
    QWidget *onOuter = nullptr;
    QTimer::singleShot(0, &outer, [&] {
        TfrmDialog inner(&outer);
        inner.setHelpTopic(helptopics::TopicTariffs);
        QTimer::singleShot(0, &inner, [&] {
            QTest::keyClick(&inner, Qt::Key_F1);
            help = CurrentHelpWindow();
            if (help) {
                onInner = help->parentWidget() == &inner;
                EXPECT_TRUE(help->isVisible());
            }
            inner.reject();
        });
        inner.exec();
        QTimer::singleShot(0, &outer, [&] {
            if (help)
                onOuter = help->parentWidget();
            outer.reject();
        });
    });
    outer.exec();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(onInner);
    EXPECT_EQ(onOuter, &outer);
    QApplication::processEvents();
    EXPECT_EQ(help->parentWidget(), nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->currentPage(), QStringLiteral("formula.md"));
    help->close();
}

TEST_F(HelpWindowTest, MissingManualSaysWhereItLooked)
{
    SetHelpFolder(m_dir.path() + QStringLiteral("/nowhere"));
    THelpWindow *w = OpenHelp(helptopics::TopicMain);
    EXPECT_TRUE(w->browser()->toPlainText().startsWith(QStringLiteral("Страница справки не найдена")));
    EXPECT_TRUE(w->browser()->toPlainText().contains(QStringLiteral("nowhere")));
    EXPECT_EQ(w->contents()->count(), 0);
}

} // namespace
