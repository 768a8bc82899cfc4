/*
 * Runs PrintReport() from the SQL query to the window it opens, against a test database. The
 * fixture puts a good and a broken template into the home folder, and run() starts a report, notes
 * what the modal window shows and closes it. The tests then compare the window, the message boxes
 * and the log for good and failing templates, a failing query and an export to Excel.
 */
#include "administration/reports/core/reportjob.h"
#include "administration/reports/window/reportdesigner.h"
#include "administration/reports/window/reportpreview.h"
#include "administration/reports/window/reportrunner.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"
#include "support/zipentry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace reports {

namespace {

// The value joins a column of the query with a report variable, so a text such as "Иванов
// 14.12.26" proves that both were filled in.
const QByteArray kTemplate = R"tpl(talvora-report 1
report title="Сотрудники"
page size=100x40 margins=5
band detail height=5
  text x=0 y=0 w=90 h=5 value="[name] [curr_date]"
)tpl";

const QString kSql = QStringLiteral("select 'Иванов' as name union all select 'Петров'");

QString AllTexts(const PreparedReport &report)
{
    QStringList texts;
    for (const Page &page : report.pages)
        texts << page.texts;
    return texts.join(QLatin1Char('|'));
}

// What the runner showed as a modal window: its class, caption and first pages' texts.
struct Shown {
    QString kind;
    QString title;
    QString texts;
};

class ReportRunner : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        // A skip or a fatal failure in the base SetUp() only returns from that function, so it has
        // to be checked here before the database is used.
        if (IsSkipped() || HasFailure())
            return;
        apphome::set(tdb().home());
        // The folder must exist first, since writeTemplate() creates files but no folders.
        QDir(tdb().home()).mkpath(kTemplateFolder);
        writeTemplate(QStringLiteral("names.frf"), kTemplate);
        writeTemplate(QStringLiteral("broken.frf"), QByteArray(kTemplate).replace("curr_date]\"", "curr_date]\" x"));
        // Drops what was logged so far, so that later checks see only lines from the report run.
        tdb().clearLog();
        variables.set(QStringLiteral("curr_date"), QStringLiteral("14.12.26"));
    }

    static void writeTemplate(const QString &name, const QByteArray &text)
    {
        QFile file(TemplatePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Runs the report and closes the window it opens.
    Shown run(const QString &templateName, bool designer, const QString &sql = kSql)
    {
        Shown shown;
        QObject scope; // a run that opens no window leaves no check behind
        // Queued before PrintReport(), which does not return while its window is open. If the run
        // throws, scope is destroyed on the way out and the timer can no longer touch the dead
        // local variables.
        QTimer::singleShot(0, &scope, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (auto *preview = qobject_cast<ReportPreview *>(w)) {
                shown = {QStringLiteral("preview"), preview->windowTitle(), AllTexts(preview->report())};
                if (!saveAs.isEmpty())
                    preview->saveTo(saveAs);
                preview->reject();
            } else if (auto *d = qobject_cast<TfrmReportDesigner *>(w)) {
                shown = {QStringLiteral("designer"), d->windowTitle(), AllTexts(d->previewReport())};
                // For a broken template the status line replaces the page texts, which lets the
                // test read the error position from the same field.
                if (d->errorLine() > 0)
                    shown.texts = d->statusText();
                d->reject();
            }
        });
        PrintReport(nullptr, db(), templateName, sql, variables, db().log(), designer);
        // An empty kind means that no preview or designer appeared.
        return shown;
    }

    ReportVariables variables;
    // Empty by default, and then nothing is saved.
    QString saveAs; // the preview saves the report there before it closes
};

} // namespace

TEST_F(ReportRunner, ShowsThePreviewOrTheDesigner)
{
    const Shown preview = run(QStringLiteral("names.frf"), false);
    EXPECT_EQ(preview.kind, QStringLiteral("preview"));
    EXPECT_TRUE(preview.texts.contains(QStringLiteral("Иванов 14.12.26"))) << preview.texts.toStdString();
    EXPECT_TRUE(preview.texts.contains(QStringLiteral("Петров 14.12.26")));

    const Shown designer = run(QStringLiteral("names.frf"), true);
    EXPECT_EQ(designer.kind, QStringLiteral("designer"));
    EXPECT_EQ(designer.title, QStringLiteral("Дизайнер отчета: names.frf"));
    EXPECT_TRUE(designer.texts.contains(QStringLiteral("Петров 14.12.26")));

    // The designer is where a broken template is mended: it opens at the error.
    const Shown mending = run(QStringLiteral("broken.frf"), true);
    // The same broken template gives only an error box when the designer is not asked for.
    EXPECT_EQ(mending.kind, QStringLiteral("designer"));
    EXPECT_TRUE(mending.texts.startsWith(QStringLiteral("Строка 5, столбец "))) << mending.texts.toStdString();
}

TEST_F(ReportRunner, TemplateFailuresAreShownAndLogged)
{
    struct Case {
        QString templateName;
        bool designer;
        QString named; // in the box and the log line
    };
    // A missing template fails in both modes, as there is no text to open. The broken one is
    // listed only without the designer, and its entry also expects the line number 5 after the
    // file name.
    const Case cases[] = {
        {QStringLiteral("absent.frf"), false, QStringLiteral("shablon/absent.frf: ")},
        {QStringLiteral("absent.frf"), true, QStringLiteral("shablon/absent.frf: ")},
        {QStringLiteral("broken.frf"), false, QStringLiteral("shablon/broken.frf:5:")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateName.toStdString() + (c.designer ? " designer" : ""));
        // Cleared for each case, because the two absent cases expect the same words and an old
        // line would satisfy the second.
        tdb().clearLog();
        MessageRecorder boxes;
        const Shown shown = run(c.templateName, c.designer);
        EXPECT_TRUE(shown.kind.isEmpty());
        ASSERT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(boxes.shown[0].kind, mtError);
        EXPECT_TRUE(boxes.lastText().contains(c.named)) << boxes.lastText().toStdString();
        EXPECT_TRUE(tdb().logLines().join('\n').contains(c.named));
    }
}

TEST_F(ReportRunner, AQueryErrorIsRaisedForTheCallersHandler)
{
    MessageRecorder boxes;
    // The template is good, so the failure comes from the query alone. It must leave PrintReport()
    // as an exception with no box shown, otherwise a caller that reports it would show it twice.
    EXPECT_THROW(run(QStringLiteral("names.frf"), false, QStringLiteral("select name from no_such_table")), AppError);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(ReportRunner, ThePreviewSavesTheRowsToExcel)
{
    // Makes the timer in run() save the preview to this path before closing it, so the workbook
    // exists once run() returns.
    saveAs = tdb().home() + QStringLiteral("rows.xlsx");
    MessageRecorder boxes;
    run(QStringLiteral("names.frf"), false);
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.lastText().toStdString();
    // An .xlsx file is a zip archive, and the cells are in the XML of its first sheet. The column
    // name must be there as well as the row values.
    const QString sheet = QString::fromUtf8(ZipEntry(saveAs, "xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<t>name</t>"))) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<t>Петров</t>")));
}

} // namespace reports
