/*
 * Exercises the report template designer window: editing, laying out again, saving, closing and
 * previewing. The fixture writes a good template to a temporary file, and open() builds a designer
 * on that path with a text of the test's choice and three sample rows. Tests change the text
 * through setText(), then look at the error position, the preview pages, the file on disk or the
 * recorded message boxes. Laying out after a change is delayed, so a test that needs its result
 * goes through type(), which waits for it.
 */
#include "administration/reports/window/reportdesigner.h"
#include "administration/reports/window/reportpreview.h"
#include "support/messagerecorder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace reports {

namespace {

const QString kTemplate = QStringLiteral(R"tpl(talvora-report 1
report title="Сотрудники"
page size=100x40 margins=5
band detail height=5
  text x=0 y=0 w=90 h=5 value="[name]"
)tpl");

// Line 5, column 40: a property text objects do not have.
QString Broken()
{
    // Works on a copy, since replace() changes the string in place. Two spaces, the object name
    // and the four number properties with their gaps fill columns 1 to 24, value="[name]" takes 25
    // to 38, and after the space bogus starts at 40, counted from 1.
    return QString(kTemplate).replace(QStringLiteral("value=\"[name]\""), QStringLiteral("value=\"[name]\" bogus=1"));
}

// Joins the texts of the pages in page order, so a test can look for a row without knowing which
// page it fell on.
QString AllTexts(const PreparedReport &report)
{
    QStringList texts;
    for (const Page &page : report.pages)
        texts << page.texts;
    return texts.join(QLatin1Char('|'));
}

// Rows are numbered from 1, so Names(3) ends with "Сотрудник 3" and finding the last number shows
// that the rows were used to the end.
RowSample Names(int count)
{
    RowSample sample;
    sample.columns = QStringList{QStringLiteral("name")};
    for (int i = 1; i <= count; ++i)
        sample.rows.push_back({QStringLiteral("Сотрудник %1").arg(i)});
    return sample;
}

// A file that cannot be opened gives a null string, the same to a comparison as an empty file.
QString FileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class ReportDesigner : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        path = m_dir.filePath(QStringLiteral("names.frf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes reach the disk when the local QFile is destroyed at the end of SetUp(), before
        // a test body reads the file.
        file.write(kTemplate.toUtf8());
    }

    // The text is handed over apart from the path, so a designer can start with a text that
    // differs from what the file holds.
    std::unique_ptr<TfrmReportDesigner> open(const QString &text = kTemplate)
    {
        return std::make_unique<TfrmReportDesigner>(path, text, Names(3), ReportVariables(), LogFile());
    }

    // setText() only marks the layout as due. The flag must be up straight after it, and the wait
    // runs the event loop for up to 5 seconds until it drops; checking errors or pages earlier
    // would see the previous state.
    static void type(TfrmReportDesigner &d, const QString &text)
    {
        d.setText(text);
        EXPECT_TRUE(d.isRelayoutPending());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isRelayoutPending(); }, 5000));
    }

    QTemporaryDir m_dir;
    QString path;
};

} // namespace

TEST_F(ReportDesigner, TypingAnErrorShowsItsPlaceAndFixingItLaysOutAgain)
{
    auto d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Дизайнер отчета: names.frf"));
    EXPECT_TRUE(AllTexts(d->previewReport()).contains(QStringLiteral("Сотрудник 3")));
    EXPECT_EQ(d->errorLine(), 0);

    type(*d, Broken());
    EXPECT_EQ(d->errorLine(), 5);
    EXPECT_EQ(d->errorColumn(), 40);
    EXPECT_TRUE(d->statusText().startsWith(QStringLiteral("Строка 5, столбец 40: "))) << d->statusText().toStdString();
    EXPECT_TRUE(AllTexts(d->previewReport()).contains(QStringLiteral("Сотрудник 3"))); // the last good pages stay
    d->goToError();
    EXPECT_EQ(d->cursorLine(), 5);
    EXPECT_EQ(d->cursorColumn(), 40);

    // Starts again from kTemplate rather than from the designer's text, so the bad property is
    // gone and the new prefix shows that the pages were really made again.
    type(*d, QString(kTemplate).replace(QStringLiteral("\"[name]\""), QStringLiteral("\"Имя: [name]\"")));
    EXPECT_EQ(d->errorLine(), 0);
    EXPECT_EQ(d->statusText(), QStringLiteral("Шаблон без ошибок"));
    EXPECT_TRUE(AllTexts(d->previewReport()).contains(QStringLiteral("Имя: Сотрудник 2")));
}

TEST_F(ReportDesigner, OpensAtTheErrorOfABrokenTemplate)
{
    auto d = open(Broken());
    EXPECT_EQ(d->errorLine(), 5);
    EXPECT_EQ(d->cursorLine(), 5);
    // No good layout came before the error, so there are no earlier pages to keep, unlike in the
    // typing test.
    EXPECT_TRUE(d->previewReport().pages.empty());
}

TEST_F(ReportDesigner, SaveWritesTheTemplateFile)
{
    auto d = open();
    const QString changed = QString(kTemplate).replace(QStringLiteral("Сотрудники"), QStringLiteral("Абоненты"));
    // No wait for the layout here: save() must write the current text even while a layout is still
    // due.
    d->setText(changed);
    EXPECT_TRUE(d->isModified());
    EXPECT_TRUE(d->save());
    EXPECT_EQ(FileText(path), changed);
    EXPECT_FALSE(d->isModified());

    // A folder that is gone: the box names the file, the text stays unsaved.
    const QString gone = m_dir.filePath(QStringLiteral("gone/names.frf"));
    // The designer takes its text as an argument, so it opens although the folder was never
    // created; only save() runs into the missing folder.
    TfrmReportDesigner lost(gone, kTemplate, Names(1), ReportVariables(), LogFile());
    lost.setText(changed);
    MessageRecorder boxes;
    EXPECT_FALSE(lost.save());
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(gone)) << boxes.lastText().toStdString();
    EXPECT_TRUE(lost.isModified());
}

TEST_F(ReportDesigner, ClosingAsksToSaveUnsavedChanges)
{
    const QString changed = QString(kTemplate).replace(QStringLiteral("Сотрудники"), QStringLiteral("Абоненты"));
    struct Case {
        int answer;
        bool stillOpen;
        QString fileAfter;
    };
    // The cases share one file and their order matters. Cancel and No must leave kTemplate in it,
    // and Yes comes last because it overwrites the file; placed earlier, it would make the later
    // comparisons with kTemplate fail.
    const Case cases[] = {
        {mrCancel, true, kTemplate},
        {mrNo, false, kTemplate},
        {mrYes, false, changed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        auto d = open();
        d->show();
        d->setText(changed);
        MessageRecorder boxes(c.answer);
        d->reject();
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("names.frf")));
        EXPECT_EQ(d->isVisible(), c.stillOpen);
        EXPECT_EQ(FileText(path), c.fileAfter);
    }
    // Nothing changed: no question.
    auto d = open();
    // The file now holds the changed text from the Yes case while this designer started with
    // kTemplate, so being modified is judged against the starting text and not against the file.
    d->show();
    MessageRecorder boxes;
    d->reject();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_FALSE(d->isVisible());
}

TEST_F(ReportDesigner, PreviewShowsAllRowsOfTheCurrentText)
{
    auto d = open();
    // The designer itself has only three sample rows, so row 50 can come only from this opener.
    d->setRowsOpener([] { return Names(50).source(); });
    d->setText(QString(kTemplate).replace(QStringLiteral("\"[name]\""), QStringLiteral("\"Имя: [name]\"")));
    QString shown;
    QObject scope;
    // Queued before showPreview(), which blocks in a modal loop; the timer fires inside that loop
    // and closes the window. The lambda refers to locals, and scope, destroyed before them,
    // cancels a timer that has not fired.
    QTimer::singleShot(0, &scope, [&] {
        if (auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget())) {
            // The preview may still be adding pages at this moment; without finishing, the last
            // row could be missing.
            preview->finishLayout();
            shown = AllTexts(preview->report());
            preview->reject();
        }
    });
    d->showPreview();
    EXPECT_TRUE(shown.contains(QStringLiteral("Имя: Сотрудник 50"))) << shown.toStdString();
}

} // namespace reports
