// The print dialog with two made-up printers: the printer list and its restoring on
// cancel, the copies, the page choice, the help topic and the error log lines.
#include "administration/reports/window/helphook.h"
#include "administration/reports/window/printdialog.h"
#include "administration/reports/window/printerchoice.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/cp1251.h"
#include "support/messagerecorder.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Keeps the chosen printer in memory and records each successful selection, so the cases can see
// what the dialog asked for. The two flags make listing or selecting throw the way a real failure
// would.
class FakePrinters : public PrinterChoice {
public:
    QStringList printerNames() const override
    {
        if (failList)
            throw AppError(QStringLiteral("no spooler"), ErrorKind::Other);
        return names;
    }
    QString currentPrinter() const override { return current; }
    void selectPrinter(const QString &name) override
    {
        // The exception comes before any change, so after a failed selection the current printer
        // and the record are as they were.
        if (failSelect)
            throw AppError(QStringLiteral("printer offline"), ErrorKind::Other);
        current = name;
        selections << name;
    }
    void editProperties(QWidget *) override
    {
        ++propertiesShown;
        // An empty afterProperties means the user left the properties without switching printers.
        current = afterProperties.isEmpty() ? current : afterProperties;
    }

    QStringList names{QStringLiteral("Office Laser"), QStringLiteral("Accounts Inkjet")};
    QString current = QStringLiteral("Accounts Inkjet");
    QString afterProperties;
    QStringList selections;
    bool failList = false;
    bool failSelect = false;
    int propertiesShown = 0;
};

class PrintDialog : public ::testing::Test {
protected:
    // The log is a setting shared by the whole program. Each test points it at its own folder and
    // TearDown resets it, so later tests do not write into a folder that is already gone.
    void SetUp() override { SetWidgetsLog(LogFile(m_dir.filePath(QStringLiteral("error.log")))); }
    void TearDown() override { SetWidgetsLog(LogFile()); }

    // A log that was never created counts as no lines. The file is read as Windows-1251 with CRLF
    // line ends.
    QStringList logLines() const
    {
        QFile f(m_dir.filePath(QStringLiteral("error.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return cp1251::decode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    FakePrinters printers;
    MessageRecorder messages{mrOk};
};

} // namespace

TEST_F(PrintDialog, ListsThePrintersAndSwitchesAtOnce)
{
    TfrPrintForm dialog(printers, 10, 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Печать"));
    ASSERT_EQ(dialog.printerList()->count(), 2);
    EXPECT_EQ(dialog.printerList()->currentItem()->text(), QStringLiteral("Accounts Inkjet"));
    EXPECT_TRUE(printers.selections.isEmpty()); // filling the list chooses nothing
    EXPECT_TRUE(dialog.okButton()->isDefault());
    EXPECT_EQ(dialog.okButton()->text(), QStringLiteral("ОК"));

    // The selection reaches the printer object at once, before OK is pressed. This is why leaving
    // the dialog another way has to undo it.
    dialog.printerList()->setCurrentRow(0);
    EXPECT_EQ(printers.current, QStringLiteral("Office Laser"));

    dialog.show();
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.options().printerName, QStringLiteral("Office Laser"));
    EXPECT_EQ(printers.current, QStringLiteral("Office Laser"));
}

TEST_F(PrintDialog, LeavingWithoutOkRestoresThePrinterOfTheOpening)
{
    // Cancel and closing the window are separate ways out, and both must restore the printer.
    for (const bool byClosing : {false, true}) {
        // The fake outlives each round, so the starting printer is set again before the dialog is
        // made; the dialog restores the one it finds on opening.
        printers.current = QStringLiteral("Accounts Inkjet");
        TfrPrintForm dialog(printers, 10, 1);
        dialog.show();
        dialog.printerList()->setCurrentRow(0);
        ASSERT_EQ(printers.current, QStringLiteral("Office Laser"));
        if (byClosing)
            dialog.close();
        else
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(printers.current, QStringLiteral("Accounts Inkjet")) << byClosing;
    }
}

TEST_F(PrintDialog, PropertiesThenShowTheCurrentPrinter)
{
    TfrPrintForm dialog(printers, 10, 1);
    // Set after the dialog is built, so its list still marks Accounts Inkjet and must be refreshed
    // once the properties close.
    printers.afterProperties = QStringLiteral("Office Laser");
    QTest::mouseClick(dialog.propertiesButton(), Qt::LeftButton);
    EXPECT_EQ(printers.propertiesShown, 1);
    EXPECT_EQ(dialog.printerList()->currentItem()->text(), QStringLiteral("Office Laser"));
}

TEST_F(PrintDialog, CopiesArrowsNeverGoBelowOne)
{
    struct Case {
        const char *start;
        bool up;
        const char *result;
    };
    // The step is applied first and the result then raised to 1: -4 up gives -3 and so 1, and 0
    // down gives -1 and so 1. Spaces around the number are ignored.
    for (const Case &c : {Case{"1", true, "2"}, Case{"9", true, "10"}, Case{"2", false, "1"}, Case{"1", false, "1"},
                          Case{" 3 ", false, "2"}, Case{"-4", true, "1"}, Case{"0", false, "1"}}) {
        TfrPrintForm dialog(printers, 10, 1);
        dialog.copiesEdit()->setText(QString::fromLatin1(c.start));
        QTest::mouseClick(c.up ? dialog.copiesUp() : dialog.copiesDown(), Qt::LeftButton);
        EXPECT_EQ(dialog.copiesEdit()->text(), QString::fromLatin1(c.result)) << c.start << (c.up ? " up" : " down");
    }
    // Even a negative start is corrected silently; a message is reserved for text that is no
    // number or is refused by OK.
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PrintDialog, CopiesThatAreNoNumberAreRefusedWithAMessage)
{
    TfrPrintForm dialog(printers, 10, 1);
    dialog.show();
    dialog.copiesEdit()->setText(QStringLiteral("два"));
    QTest::mouseClick(dialog.copiesUp(), Qt::LeftButton);
    // The refused text stays in the field for the user to correct.
    EXPECT_EQ(dialog.copiesEdit()->text(), QStringLiteral("два"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Печать"));
    EXPECT_EQ(messages.shown[0].kind, mtError);
    EXPECT_EQ(messages.lastText().trimmed(),
              QStringLiteral("Число копий должно быть целым числом не меньше 1: \"два\""));

    // OK checks the field again and must not close the dialog, even though the arrow has already
    // complained.
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(dialog.isVisible());
    // Zero is a number, so it passes as one, but OK requires at least one copy. Unlike the arrows,
    // OK does not raise it to 1.
    dialog.copiesEdit()->setText(QStringLiteral("0"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(messages.shown.size(), 3);
    EXPECT_TRUE(dialog.isVisible());

    dialog.copiesEdit()->setText(QStringLiteral("3"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // After three refusals the corrected value goes through, so no error state is left behind.
    EXPECT_EQ(dialog.options().copies, 3);
}

TEST_F(PrintDialog, PageChoiceGivesThePages)
{
    struct Case {
        int choice; // 0 all, 1 current, 2 numbers
        const char *numbers;
        QList<int> pages;
    };
    // An empty page list stands for all pages. The current page is the 4 given to the constructor,
    // and in the third case the range 5-7 is written out as 5, 6, 7.
    for (const Case &c : {Case{0, "", {}}, Case{1, "", {4}}, Case{2, "1,3,5-7", {1, 3, 5, 6, 7}}}) {
        TfrPrintForm dialog(printers, 10, 4);
        dialog.show();
        QRadioButton *radio[] = {dialog.allPages(), dialog.currentPageButton(), dialog.numberedPages()};
        radio[c.choice]->setChecked(true);
        dialog.numbersEdit()->setText(QString::fromLatin1(c.numbers));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.choice;
        EXPECT_EQ(dialog.options().pages, c.pages) << c.choice;
        EXPECT_EQ(dialog.options().copies, 1);
    }
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PrintDialog, MalformedNumbersKeepTheDialogOpen)
{
    TfrPrintForm dialog(printers, 10, 1);
    dialog.show();
    dialog.numberedPages()->setChecked(true);
    // A range that runs backwards is refused and not turned round; the message must quote the text
    // as it was typed.
    dialog.numbersEdit()->setText(QStringLiteral("7-3"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.lastText().contains(QStringLiteral("\"7-3\""))) << messages.lastText().toStdString();

    // The same dialog accepts the range in rising order, with both ends included.
    dialog.numbersEdit()->setText(QStringLiteral("3-7"));
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.options().pages, (QList<int>{3, 4, 5, 6, 7}));
}

TEST_F(PrintDialog, NumbersFieldAndItsChoiceGoTogether)
{
    TfrPrintForm dialog(printers, 10, 1);
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus is given only to widgets of an active window, so the focus check at the end
    // would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_TRUE(dialog.allPages()->isChecked());
    QTest::mouseClick(dialog.numbersEdit(), Qt::LeftButton);
    EXPECT_TRUE(dialog.numberedPages()->isChecked());

    // The choice is moved away first, because setting a radio button that is already checked
    // changes nothing and sends no signal. Focus is put on OK so that its return to the field can
    // be seen.
    dialog.allPages()->setChecked(true);
    dialog.okButton()->setFocus();
    dialog.numberedPages()->setChecked(true);
    EXPECT_TRUE(dialog.numbersEdit()->hasFocus());
}

TEST_F(PrintDialog, HelpOpensTopic1000)
{
    QList<int> topics;
    SetHelpHandler([&](int topic) { topics << topic; });
    TfrPrintForm dialog(printers, 10, 1);
    EXPECT_EQ(dialog.helpButton()->toolTip(), QStringLiteral("Помощь"));
    QTest::mouseClick(dialog.helpButton(), Qt::LeftButton);
    // The handler refers to the local list, so it must be removed before the test ends, or a later
    // help call would write to a list that no longer exists.
    SetHelpHandler({});
    EXPECT_EQ(topics, QList<int>{1000});
}

TEST_F(PrintDialog, FailuresAreLoggedWithTheDateOnce)
{
    // With no printer list the dialog still opens, only empty, and the failure goes to the log and
    // not into a message.
    printers.failList = true;
    {
        TfrPrintForm dialog(printers, 10, 1);
        EXPECT_EQ(dialog.printerList()->count(), 0);
    }
    printers.failList = false;
    {
        TfrPrintForm dialog(printers, 10, 1);
        dialog.show();
        dialog.printerList()->setCurrentRow(0);
        // Switched on after the row change, so choosing Office Laser succeeds and only the
        // restoring on leaving fails. The printer therefore stays at Office Laser.
        printers.failSelect = true;
        dialog.reject();
        EXPECT_EQ(printers.current, QStringLiteral("Office Laser"));
    }
    EXPECT_TRUE(messages.shown.isEmpty());
    const QStringList lines = logLines();
    // Exactly one line for each of the two failures; a failure logged twice would break the count.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    // The first group takes the error number and the second the rest of the line, which must be
    // the exception's text and nothing more.
    const QRegularExpression dated(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d, Error № (\\S+) (.*)$"));
    // In the order in which they happen: the failed listing comes first, the failed restoring
    // second.
    const char *expected[][2] = {{"119d", "no spooler"}, {"121d", "printer offline"}};
    for (int i = 0; i < 2; ++i) {
        const auto m = dated.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), QLatin1String(expected[i][0]));
        EXPECT_EQ(m.captured(2), QLatin1String(expected[i][1]));
    }
}
