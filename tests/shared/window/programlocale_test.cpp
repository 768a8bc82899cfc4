// The program's date form in windows: day first with points, Russian month names; Qt's
// own dialogs in Russian.
#include "shared/core/programlocale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QTranslator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

// Texts in failures as text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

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

// Qt's own dialogs speak Russian once the program has loaded Qt's translations: the
// file dialog (its own, not the desktop's), the colour picker and a message box.
class QtTranslations : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The other suites of this binary see Qt's texts as they were.
        if (auto *t = qApp->findChild<QTranslator *>(QStringLiteral("qtTranslations"), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }

    static QStringList buttonTexts(const QWidget &dialog)
    {
        QStringList texts;
        for (const QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
            if (b->isVisibleTo(&dialog) && !b->text().isEmpty())
                texts << b->text().remove(QLatin1Char('&'));
        return texts;
    }

    static QStringList labelTexts(const QWidget &dialog)
    {
        QStringList texts;
        for (const QLabel *l : dialog.findChildren<QLabel *>())
            texts << l->text().remove(QLatin1Char('&'));
        return texts;
    }
};

TEST_F(QtTranslations, StandardDialogsShowRussianTexts)
{
    QString error;
    ASSERT_TRUE(LoadQtTranslations(&error)) << error.toStdString();
    EXPECT_TRUE(LoadQtTranslations()) << "a second call keeps the loaded translation";

    QFileDialog save(nullptr, QStringLiteral("Сохранить отчет"), QString(), QStringLiteral("PDF (*.pdf)"));
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.show();
    EXPECT_THAT(buttonTexts(save), ::testing::IsSupersetOf({QStringLiteral("Сохранить"), QStringLiteral("Отмена")}));
    EXPECT_THAT(labelTexts(save), ::testing::IsSupersetOf({QStringLiteral("Перейти к:"), QStringLiteral("Имя файла:"),
                                                           QStringLiteral("Типы файлов:")}));
    save.reject();

    QFileDialog open(nullptr);
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.show();
    EXPECT_THAT(buttonTexts(open), ::testing::Contains(QStringLiteral("Открыть")));
    open.reject();

    QColorDialog colours;
    colours.setOption(QColorDialog::DontUseNativeDialog);
    colours.show();
    EXPECT_THAT(labelTexts(colours), ::testing::Contains(QStringLiteral("Основные цвета")));
    colours.reject();

    QMessageBox box(QMessageBox::Question, QStringLiteral("Вопрос"), QStringLiteral("Удалить?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.show();
    EXPECT_THAT(buttonTexts(box),
                ::testing::UnorderedElementsAre(QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")));
    box.reject();
}
