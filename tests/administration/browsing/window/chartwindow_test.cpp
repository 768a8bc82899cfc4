// The chart window on a real database: its lists, the month and year charts, the
// organisation and saving the picture.
#include "administration/browsing/window/chartwindow.h"
#include "shared/core/apphome.h"
#include "shared/window/tfrmdialog.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace browsing {

class ChartWindow : public DatabaseSuite {
protected:
    // May 2009: two calls on the 1st, one at 23:59:59 of the 31st, an incoming call on the
    // 15th, a call of organisation 2 on the 10th; June 1st 00:00:00 and a March 2008 call.
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        db().ExecSql("delete from ats_phone");
        db().ExecSql("insert into ats_phone (ats_DateTime, IntNumb, CallNumb, SpeakTimeSec, ring_money, org, "
                     "IncomingMark) values "
                     "('2009-05-01 00:00:00', 201, '1', 60, 1.00005, 1, ''), "
                     "('2009-05-01 12:00:00', 201, '2', 3600, 2.5, 1, ''), "
                     "('2009-05-31 23:59:59', 202, '3', 1, 0.5, 1, ''), "
                     "('2009-05-15 10:00:00', 202, '4', 100, 9, 1, 'I'), "
                     "('2009-05-10 10:00:00', 203, '5', 30, 1, 2, ''), "
                     "('2009-06-01 00:00:00', 203, '6', 10, 1, 1, ''), "
                     "('2008-03-03 10:00:00', 203, '7', 10, 1, 1, '')");
    }

    void SetUp() override
    {
        DatabaseSuite::SetUp();
        m_folder = std::make_unique<QTemporaryDir>();
        apphome::set(m_folder->path());
        layoutSaveEnabled = true;
    }

    std::unique_ptr<TfrmChartGroup> open(const QString &orgKey = QStringLiteral("all"),
                                         const QString &orgName = QString())
    {
        return std::make_unique<TfrmChartGroup>(db(), orgKey, orgName);
    }

    static void choose(QComboBox *list, const QString &text)
    {
        const int i = list->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->setCurrentIndex(i);
    }

    std::unique_ptr<QTemporaryDir> m_folder;
};

TEST_F(ChartWindow, LoadFillsTheListsOrSaysNothingFound)
{
    MessageRecorder messages;
    auto w = open();
    ASSERT_TRUE(w->load());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(w->windowTitle(), "График");
    EXPECT_EQ(w->chart()->title(), "Статистика");
    ASSERT_EQ(w->years()->count(), 2);
    EXPECT_EQ(w->years()->itemText(0), "2009 год");
    EXPECT_EQ(w->years()->itemData(0).toInt(), 2009);
    EXPECT_EQ(w->years2()->itemText(1), "2008 год");
    // The month of the newest call first.
    ASSERT_EQ(w->months()->count(), 3);
    EXPECT_EQ(w->months()->itemText(0), "Июнь");
    EXPECT_EQ(w->months()->itemData(1).toInt(), 5);
    EXPECT_EQ(w->months()->itemText(2), "Март");

    // An organisation without calls.
    auto none = open("7", "Пусто");
    EXPECT_FALSE(none->load());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.lastText(), "Ничего не найдено");
}

TEST_F(ChartWindow, MonthChartHas31BarsAndTheTotals)
{
    MessageRecorder messages;
    auto w = open();
    ASSERT_TRUE(w->load());
    choose(w->years(), "2009 год");
    choose(w->months(), "Май");
    w->showMonthChart();
    QList<qint64> expected(31, 0);
    expected[0] = 2;
    expected[9] = 1;
    expected[30] = 1;
    EXPECT_EQ(w->barValues(), expected);
    ASSERT_EQ(w->barLabels().size(), 31);
    EXPECT_EQ(w->barLabels().first(), "1");
    EXPECT_EQ(w->barLabels().last(), "31");
    EXPECT_EQ(w->bottomTitle(), "Дни месяца");
    EXPECT_EQ(w->leftTitle(), "Звонков");
    EXPECT_EQ(w->chart()->title(), "Май 2009 года.  Звонков: 4, на сумму: 5.00р.,   \"01:01:31\" часов.");

    // A month without outgoing calls in the year leaves the chart as it was.
    choose(w->months(), "Март");
    w->showMonthChart();
    EXPECT_EQ(w->barValues(), expected);
    EXPECT_TRUE(w->chart()->title().startsWith("Май 2009"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ChartWindow, YearChartOfAnOrganisationNamesIt)
{
    MessageRecorder messages;
    auto all = open();
    ASSERT_TRUE(all->load());
    choose(all->years2(), "2009 год");
    all->showYearChart();
    QList<qint64> expected(12, 0);
    expected[4] = 4;
    expected[5] = 1;
    EXPECT_EQ(all->barValues(), expected);
    EXPECT_EQ(all->barLabels().first(), "Янв");
    EXPECT_EQ(all->barLabels().last(), "Дек");
    // Every month's label fits under its bar, in a window of 640 × 400.
    all->resize(640, 400);
    all->show();
    QApplication::processEvents();
    const auto *axis = qobject_cast<QBarCategoryAxis *>(all->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    const QFontMetrics metrics(axis->labelsFont());
    const qreal room = all->chart()->plotArea().width() / 12;
    for (const QString &label : all->barLabels())
        EXPECT_LT(metrics.horizontalAdvance(label), room) << label.toStdString() << " in " << room;
    EXPECT_EQ(all->bottomTitle(), "Месяцы");
    EXPECT_TRUE(all->chart()->title().startsWith("2009 год  Звонков: 5, на сумму: 6.00р."));

    auto branch = open("2", "Филиал");
    ASSERT_TRUE(branch->load());
    ASSERT_EQ(branch->years2()->count(), 1);
    branch->showYearChart();
    expected = QList<qint64>(12, 0);
    expected[4] = 1;
    EXPECT_EQ(branch->barValues(), expected);
    EXPECT_TRUE(branch->chart()->title().endsWith("<br>\"Филиал\""));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(ChartWindow, SavesThePictureByItsSuffix)
{
    MessageRecorder messages;
    auto w = open();
    ASSERT_TRUE(w->load());
    w->resize(640, 400);
    w->showYearChart();
    const QString png = m_folder->filePath("chart.png");
    ASSERT_TRUE(w->saveImage(png));
    QImage image;
    ASSERT_TRUE(image.load(png, "PNG"));
    EXPECT_GT(image.width(), 100);
    // No suffix: a bitmap.
    const QString plain = m_folder->filePath("Graphics");
    ASSERT_TRUE(w->saveImage(plain));
    EXPECT_TRUE(QImage(plain, "BMP").width() > 100);
    // A folder that is not there: an error box, no crash.
    EXPECT_FALSE(w->saveImage(m_folder->filePath("missing/chart.png")));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().kind, mtError);
}

TEST_F(ChartWindow, QueryErrorsGiveTheirNumbersAndKeepTheChart)
{
    MessageRecorder messages;
    auto w = open();
    ASSERT_TRUE(w->load());
    choose(w->months(), "Май");
    w->showMonthChart();
    const QList<qint64> before = w->barValues();
    const struct {
        const char *number;
        void (TfrmChartGroup::*button)();
    } cases[] = {{"Ошибка № 3459 ", &TfrmChartGroup::showMonthChart},
                 {"Ошибка № 3451 ", &TfrmChartGroup::showYearChart}};
    db().ExecSql("rename table ats_phone to ats_phone_away");
    struct Back {
        ~Back() { db().ExecSql("rename table ats_phone_away to ats_phone"); }
    } back;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        messages.shown.clear();
        (w.get()->*c.button)();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().kind, mtError);
        EXPECT_TRUE(messages.lastText().trimmed().startsWith(QString::fromUtf8(c.number)))
            << messages.lastText().toStdString();
        EXPECT_EQ(w->barValues(), before);
    }
}

} // namespace browsing
