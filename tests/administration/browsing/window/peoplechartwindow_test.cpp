// The per-employee chart: every name of 60 employees legible on the bars' axis (drawn,
// whole, none over another) in each measure, and the menu item that opens it over the
// period's calls.
#include "administration/admin/core/login.h"
#include "administration/browsing/window/mainwindow.h"
#include "administration/browsing/window/peoplechartwindow.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace browsing {

namespace {

// 60 employees with names of different lengths and values that repeat.
QList<PeopleChartRow> SixtyEmployees()
{
    const QStringList surnames = {
        "Иванов", "Петрова",   "Сидоренко", "Кузнецова-Старшая", "Ли", "Константинопольский", "Орлов",
        "Белова", "Жуковский", "Ю"};
    QList<PeopleChartRow> rows;
    for (int i = 0; i < 60; ++i) {
        PeopleChartRow r;
        r.name = QStringLiteral("%1 %2.%3. (%4)")
                     .arg(surnames[i % surnames.size()])
                     .arg(QChar(0x0410 + i % 28))
                     .arg(QChar(0x0410 + (i * 7) % 28))
                     .arg(101 + i);
        r.calls = 1 + (i * 13) % 40;
        r.money = double((i * 37) % 100) / 4.0;
        r.seconds = 30 + (i * 97) % 3600;
        rows << r;
    }
    return rows;
}

} // namespace

TEST(PeopleChart, SixtyEmployeesEachNameWholeOnALineOfItsOwn)
{
    QTemporaryDir folder;
    apphome::set(folder.path());
    const QList<PeopleChartRow> rows = SixtyEmployees();
    TfrmChartPeople w(QStringLiteral("с 01.05.2009 по 31.05.2009"), QString());
    w.resize(900, 640);
    w.show();
    w.setRows(rows);
    QStringList expectedNames;
    for (const PeopleChartRow &r : rows)
        expectedNames << r.name;
    expectedNames.sort();

    for (ChartMeasure measure : {ChartMeasure::Calls, ChartMeasure::Minutes, ChartMeasure::Money}) {
        SCOPED_TRACE(ChartMeasureName(measure).toStdString());
        w.measureBox()->setCurrentIndex(w.measureBox()->findText(ChartMeasureName(measure)));
        ASSERT_EQ(w.measure(), measure);
        // The previous axes go with the deferred deletions, as in the event loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();

        // The bars: every employee, the largest on top.
        const QList<PeopleChartRow> ordered = PeopleChartOrder(rows, measure);
        QStringList top;
        for (const PeopleChartRow &r : ordered)
            top << r.name;
        EXPECT_EQ(w.barLabels(), top);
        const QList<double> values = w.barValues();
        ASSERT_EQ(values.size(), 60);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), std::greater<>()));

        // The names as drawn: all 60, none cut short, none touching another, all inside the chart.
        QStringList drawn = w.drawnNames();
        for (int k = 0; k < 4 && k < drawn.size(); ++k)
            drawn.sort();
        EXPECT_EQ(drawn.join("\n").toStdString(), expectedNames.join("\n").toStdString());
        const QList<QRectF> boxes = w.drawnNameRects();
        ASSERT_EQ(boxes.size(), 60);
        const QRectF chart(QPointF(0, 0), w.chart()->size());
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(chart.contains(boxes[i])) << i;
            for (qsizetype j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                    << drawn[i].toStdString() << " / " << drawn[j].toStdString();
        }
    }

    // The picture holds the whole chart, all bars, not only what the window shows.
    const QString png = folder.filePath(QStringLiteral("people.png"));
    ASSERT_TRUE(w.saveImage(png));
    const QImage image(png);
    EXPECT_GE(image.height(), 60 * 22);
}

class PeopleChartMenu : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        apphome::set(tdb().home());
        db().ExecSql("delete from ats_org");
        db().ExecSql("delete from ats_people");
        db().ExecSql("delete from ats_phone");
        db().ExecSql("insert into ats_org (id, NameOrg, current) values (1, 'Alpha', 0)");
        db().ExecSql("insert into ats_people (id_people, name) values (1, 'Иванов'), (2, 'Петров')");
        db().ExecSql("insert into ats_phone (ats_DateTime, org, owner_ext, CallNumb, SpeakTimeSec, ring_money, "
                     "IncomingMark) values "
                     "('2009-05-01 10:00:00', 1, 1, '1', 60, 1.5, ''), ('2009-05-02 10:00:00', 1, 1, '2', 60, 1, ''), "
                     "('2009-05-03 10:00:00', 1, 2, '3', 600, 9, ''), ('2009-05-04 10:00:00', 1, 2, '4', 60, 5, 'I'), "
                     "('2009-05-05 10:00:00', 1, 0, '5', 6, 0.5, '')");
        admin::CurrentUserName = "Admin";
        admin::CurrentUserIsAdmin = true;
    }
};

// "Звонки по сотрудникам/абонентам" asks the period and opens the chart of its
// outgoing calls; with nothing in the period it says so instead.
TEST_F(PeopleChartMenu, TheMenuItemOpensTheChartOfThePeriod)
{
    MessageRecorder messages(mrOk);
    TfrmMain w(db());
    w.confirmClose = false;
    w.startUp();
    QDate from(2009, 5, 1), to(2009, 5, 31);
    w.askPeriod = [&](QDateTime &start, QDateTime &end) {
        start = QDateTime(from, QTime(0, 0));
        end = QDateTime(to, QTime(0, 0));
        return true;
    };
    QStringList labels;
    QList<double> money;
    QString title;
    bool tableOffered = false;
    w.showPeopleChart = [&](TfrmChartPeople &chart) {
        labels = chart.barLabels();
        title = chart.chart()->title();
        chart.setMeasure(ChartMeasure::Money);
        money = chart.barValues();
        tableOffered = bool(chart.printTable);
    };
    QAction *item = w.menuAction("N_ringPe_g");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(labels, QStringList({"Иванов", "Не определено", "Петров"})); // 2, 1, 1 calls
    EXPECT_EQ(money, QList<double>({9, 2.5, 0.5}));
    EXPECT_TRUE(title.contains("с 01.05.2009 по 31.05.2009")) << title.toStdString();
    EXPECT_TRUE(title.contains("Звонков: 4, на сумму: ")) << title.toStdString();
    EXPECT_TRUE(tableOffered);
    EXPECT_TRUE(messages.shown.isEmpty());

    labels.clear();
    from = QDate(2001, 1, 1);
    to = QDate(2001, 1, 31);
    item->trigger();
    EXPECT_TRUE(labels.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
}

} // namespace browsing
