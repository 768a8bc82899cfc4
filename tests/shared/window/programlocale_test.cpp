// The program's date form in windows: day first with points, Russian month names.
#include "shared/core/programlocale.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(ProgramLocale, DateEditsAndCalendarsShowRussianDatesDayFirst)
{
    ApplyProgramLocale();
    const QDate day(2026, 12, 1);

    QDateEdit plain(day);
    plain.setCalendarPopup(true);
    plain.ensurePolished();
    EXPECT_EQ(plain.text(), QStringLiteral("01.12.2026"));

    // A format of the window's own keeps its form, with Russian names.
    QDateEdit chosen(day);
    chosen.setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    chosen.ensurePolished();
    EXPECT_EQ(chosen.text(), QStringLiteral("1 декабря 2026"));

    // The calendar that drops down, and one on its own.
    QCalendarWidget alone;
    for (QCalendarWidget *calendar : {plain.calendarWidget(), &alone}) {
        ASSERT_NE(calendar, nullptr);
        calendar->setCurrentPage(2026, 12);
        calendar->ensurePolished();
        auto *month = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->text().toLower(), QStringLiteral("декабрь"));
        EXPECT_EQ(calendar->firstDayOfWeek(), Qt::Monday);
    }

    // Numbers keep "." whatever the dates do.
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1234.5"));
}
