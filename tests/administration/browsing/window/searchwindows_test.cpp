// The search windows on a real database: list selections, labels, messages, errors
// and what a window remembers between openings.
#include "administration/browsing/window/searchwindows.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/inifile.h"
#include "shared/window/tfrmdialog.h"
#include "support/messagerecorder.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace browsing {

class SearchWindows : public DatabaseSuite {
protected:
    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        for (const char *table :
             {"ats_phone", "ats_people", "ats_doljnost", "ats_departm", "ats_division", "ats_tarplan", "phonemask"})
            db().ExecSql(QStringLiteral("delete from ") + QLatin1String(table));
        db().ExecSql("insert into ats_departm (id_dep, name) values (1, 'Сбыт'), (2, 'Бухгалтерия')");
        db().ExecSql("insert into ats_division (id_div, name) values (3, 'Склад'), (4, 'Касса')");
        db().ExecSql("insert into ats_doljnost (idDolj, name) values (5, 'Инженер'), (6, 'Директор'), (7, 'Водитель')");
        // The engineer has employees in two organisations (and is listed once).
        db().ExecSql("insert into ats_people (id_people, name, ext, org, doljnost) values "
                     "(11, 'Петров', 201, 1, 5), (12, 'Иванов', 202, 2, 5), (13, 'Сидоров', 203, 1, 6)");
        db().ExecSql("insert into ats_tarplan (idPlan, NameTarPlan) values (1, 'Основной'), (2, ' Льготный ')");
        db().ExecSql("insert into phonemask (idMask, tarPlan, pDirection, isMobile) values (1, 1, 'МТС', 1), (2, 1, "
                     "'Город', 0)");
        db().ExecSql(
            "insert into ats_phone (ats_DateTime, IntNumb, LineNumb, CallNumb, SpeakTimeSec, owner_ext, org, departm,"
            " division, doljnost, tarPlan, id_mask) values "
            "('2009-05-02 10:00:00', 201, '12', '80291', 300, 11, 1, 1, 3, 5, 1, 1), "
            "('2009-05-03 10:00:00', 202, '1x', '80441', 30, 12, 2, 2, 4, 5, 2, 2), "
            "('2009-05-04 10:00:00', 203, '1_', '17', 900, 13, 1, 1, 4, 6, 1, 2)");
    }

    void SetUp() override
    {
        DatabaseSuite::SetUp();
        m_folder = std::make_unique<QTemporaryDir>();
        apphome::set(m_folder->path());
        layoutSaveEnabled = true;
    }

    // A window of the kind whose searches run on the test database; the calls found
    // by the last search are in found.
    std::unique_ptr<TfrmSearch> open(SearchKind kind, const QString &org = QStringLiteral("all"))
    {
        found.clear();
        searches = 0;
        auto w = std::make_unique<TfrmSearch>(
            kind, db(), [org] { return org; },
            [this](const QString &sql) {
                ++searches;
                found.clear();
                QSqlQuery q = db().newQuery();
                db().OpenSql(q, sql, true);
                while (q.next())
                    found << q.value("CallNumb").toString();
                found.sort();
            });
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->cbPeriod->setChecked(false);
        return w;
    }

    QStringList found;
    int searches = 0;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

TEST_F(SearchWindows, EmployeeAndPositionLocateTheChosenRowAndLabelIt)
{
    auto people = open(SearchKind::People);
    ASSERT_EQ(people->cbList->count(), 3);
    EXPECT_EQ(people->lblInfo->text(), "Сотрудник:");
    EXPECT_EQ(searches, 0);
    people->cbList->setCurrentIndex(people->cbList->findText("Петров"));
    EXPECT_EQ(people->locatedRow().value("id_people").toInt(), 11);
    EXPECT_EQ(people->lblInfo->text(), "Внутренний номер: \"201\"");
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(found, QStringList({"80291"}));
    people->cbList->setCurrentIndex(people->cbList->findText("Сидоров"));
    EXPECT_EQ(people->locatedRow().value("id_people").toInt(), 13);
    EXPECT_EQ(people->lblInfo->text(), "Внутренний номер: \"203\"");
    EXPECT_EQ(found, QStringList({"17"}));
    // The list holds only the employees of the main window's organisation.
    auto ofSecond = open(SearchKind::People, "2");
    ASSERT_EQ(ofSecond->cbList->count(), 1);
    EXPECT_EQ(ofSecond->cbList->itemText(0), "Иванов");

    auto positions = open(SearchKind::Position);
    // Driver, director, engineer: each position once, whatever the organisations of its employees.
    QStringList names;
    for (int i = 0; i < positions->cbList->count(); ++i)
        names << positions->cbList->itemText(i);
    EXPECT_EQ(names, QStringList({"Водитель", "Директор", "Инженер"}));
    EXPECT_EQ(positions->lblInfo->text(), "Должность/статус:");
    positions->cbList->setCurrentIndex(2);
    EXPECT_EQ(positions->cbList->currentText(), "Инженер");
    EXPECT_EQ(positions->locatedRow().value("idDolj").toInt(), 5);
    EXPECT_EQ(positions->lblInfo->text(), "Должность/статус: \"Инженер\"");
    EXPECT_EQ(found, QStringList({"80291", "80441"}));
    positions->cbList->setCurrentIndex(positions->cbList->findText("Директор"));
    EXPECT_EQ(positions->locatedRow().value("idDolj").toInt(), 6);
    EXPECT_EQ(positions->lblInfo->text(), "Должность/статус: \"Директор\"");
    EXPECT_EQ(found, QStringList({"17"}));
}

TEST_F(SearchWindows, ListWindowsSearchAtOnceOnANewSelection)
{
    struct Case {
        SearchKind kind;
        QString entry;
        QStringList calls;
    } cases[] = {
        {SearchKind::Department, "Сбыт", {"17", "80291"}},
        {SearchKind::Division, "Касса", {"17", "80441"}},
        // The line text is a LIKE pattern: "1_" matches every two-character line beginning with 1.
        {SearchKind::Lines, "1_", {"17", "80291", "80441"}},
        {SearchKind::Lines, "1x", {"80441"}},
    };
    for (const Case &c : cases) {
        auto w = open(c.kind);
        EXPECT_EQ(w->cbList->currentIndex(), 0) << c.entry.toStdString();
        EXPECT_EQ(searches, 0) << c.entry.toStdString();
        const int index = w->cbList->findText(c.entry);
        ASSERT_GE(index, 0) << c.entry.toStdString();
        if (index == 0) // already selected: choose another entry first
            w->cbList->setCurrentIndex(1);
        w->cbList->setCurrentIndex(index);
        EXPECT_EQ(found, c.calls) << c.entry.toStdString();
    }
    // Windows without a list only search on "Найти".
    auto duration = open(SearchKind::Duration);
    EXPECT_EQ(searches, 0);
    duration->btnFind->click();
    EXPECT_EQ(found, QStringList({"17", "80291"}));
}

TEST_F(SearchWindows, MissingInputIsAskedFor)
{
    MessageRecorder messages(mrOk);

    auto internal = open(SearchKind::InternalNumbers);
    EXPECT_EQ(internal->focusWidget(), internal->edText);
    internal->memo->setPlainText(" , \r\n ,");
    internal->btnFind->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].plain);
    EXPECT_EQ(messages.shown[0].text, "Введите внутренние номера телефонов");
    EXPECT_EQ(internal->focusWidget(), internal->memo);
    internal->memo->setPlainText("20\n1,203");
    internal->edText->setText(" 8 0, ");
    internal->btnFind->click();
    EXPECT_EQ(found, QStringList({"80291"}));

    auto dialled = open(SearchKind::DialledNumbers);
    dialled->edText->setText("   ");
    dialled->btnFind->click();
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].caption, "Поиск исходящих");
    EXPECT_EQ(messages.shown[1].text, "\r\n   Введите часть номера для поиска   ");
    EXPECT_EQ(messages.shown[1].seconds, 5);
    EXPECT_EQ(dialled->edText->text(), "");
    EXPECT_EQ(dialled->focusWidget(), dialled->edText);
    dialled->edText->setText(" , ,");
    dialled->btnFind->click();
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_TRUE(messages.shown[2].plain);
    EXPECT_EQ(messages.shown[2].text, "Введите начальные цифры номеров");
    // % in a prefix stays a pattern character.
    dialled->edText->setText("80%1");
    dialled->btnFind->click();
    EXPECT_EQ(found, QStringList({"80291", "80441"}));
    EXPECT_EQ(messages.shown.size(), 3);

    struct Case {
        SearchKind kind;
        QString text;
        QStringList items;
    } checkLists[] = {
        {SearchKind::TarPlans, "Не выбраны тарифные планы", {"Льготный", "Основной"}},
        {SearchKind::Mobiles, "Не выбраны мобильные операторы", {"МТС"}},
    };
    for (const Case &c : checkLists) {
        auto w = open(c.kind);
        messages.shown.clear();
        w->btnFind->click();
        ASSERT_EQ(messages.shown.size(), 1) << c.text.toStdString();
        EXPECT_EQ(messages.shown[0].caption, "Поиск");
        EXPECT_EQ(messages.shown[0].text, "\r\n" + c.text); // a timed box starts on its second line
        EXPECT_EQ(messages.shown[0].seconds, 3);
        EXPECT_EQ(w->focusWidget(), w->checkList);
        QStringList items;
        for (int i = 0; i < w->checkList->count(); ++i)
            items << w->checkList->item(i)->text();
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(searches, 0);
    }
}

TEST_F(SearchWindows, ErrorsCarryTheirSearchNumber)
{
    struct Case {
        SearchKind kind;
        QString text;
    } cases[] = {
        {SearchKind::InternalNumbers, "Ошибка № 567-0033 сервер недоступен"},
        {SearchKind::TarPlans, "Ошибка № 372 сервер недоступен"},
        {SearchKind::Mobiles, "Ошибка № 371 сервер недоступен"},
        {SearchKind::Duration, "сервер недоступен"},
        {SearchKind::Department, "сервер недоступен"},
    };
    for (const Case &c : cases) {
        TfrmSearch w(
            c.kind, db(), [] { return QStringLiteral("all"); },
            [](const QString &) { throw AppError(QStringLiteral("сервер недоступен")); });
        if (w.checkList)
            w.checkList->item(0)->setCheckState(Qt::Checked);
        QStringList errors;
        w.errorHandler = [&](const std::exception &e) { errors << ErrorText(e); };
        w.btnFind->click();
        EXPECT_EQ(errors, QStringList({c.text}));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.text.toStdString();
    }
}

TEST_F(SearchWindows, LineListFailureIsLoggedAndShown)
{
    MessageRecorder messages(mrOk);
    tdb().clearLog();
    db().ExecSql("rename table ats_phone to ats_phone_away");
    std::unique_ptr<TfrmSearch> w;
    EXPECT_NO_THROW(w = open(SearchKind::Lines));
    db().ExecSql("rename table ats_phone_away to ats_phone");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cbList->count(), 0);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].plain);
    EXPECT_TRUE(messages.shown[0].text.startsWith("Ошибка заполнения списка: "))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[0].text.contains("ats_phone")) << messages.shown[0].text.toStdString();
    const QStringList log = tdb().logLines();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(", Ошибка формирования списка fillLinesList ")) << log.last().toStdString();
}

TEST_F(SearchWindows, ControlsAndPositionAreRestoredPerWindow)
{
    // Every window closes once by "Ok" and once by its close box.
    for (const bool byOk : {true, false}) {
        {
            auto dialled = open(SearchKind::DialledNumbers);
            dialled->edText->setText("8029, 8044");
            dialled->move(120 + byOk, 70);
            auto internal = open(SearchKind::InternalNumbers);
            internal->memo->setPlainText("201,\n202");
            internal->edText->setText("80");
            internal->move(130, 80 + byOk);
            auto duration = open(SearchKind::Duration);
            duration->seMinutes->setValue(12);
            for (TfrmSearch *w : {dialled.get(), internal.get(), duration.get()}) {
                w->show();
                if (byOk)
                    w->btnOk()->click();
                else
                    w->close();
            }
        }
        auto dialled = open(SearchKind::DialledNumbers);
        EXPECT_EQ(dialled->edText->text(), "8029, 8044");
        EXPECT_EQ(dialled->pos(), QPoint(120 + byOk, 70));
        auto internal = open(SearchKind::InternalNumbers);
        EXPECT_EQ(internal->memo->toPlainText(), "201,\n202");
        EXPECT_EQ(internal->edText->text(), "80");
        EXPECT_EQ(internal->pos(), QPoint(130, 80 + byOk));
        auto duration = open(SearchKind::Duration);
        EXPECT_EQ(duration->seMinutes->value(), 12);
        for (TfrmSearch *w : {dialled.get(), internal.get(), duration.get()})
            w->close();
    }
    // Each window has its own section, named after its form.
    const QStringList sections = IniFile(SettingsFilePath("General.ini")).sections();
    for (const char *section : {"TfrmSearchCallNumb", "TfrmSearchIntNumb", "TfrmSearchDur"})
        EXPECT_TRUE(sections.contains(QLatin1String(section), Qt::CaseInsensitive)) << section;
    auto lines = open(SearchKind::Lines);
    lines->move(90, 60);
    lines->show();
    lines->close();
    EXPECT_EQ(open(SearchKind::Lines)->pos(), QPoint(90, 60));
    EXPECT_NE(open(SearchKind::Department)->pos(), QPoint(90, 60));

    // After a layout reset the next closing window saves nothing, the one after it again.
    auto minutes = [this](int value, bool reset) {
        auto w = open(SearchKind::Duration);
        w->show();
        w->seMinutes->setValue(value);
        if (reset)
            layoutSaveEnabled = false;
        w->close();
    };
    minutes(20, true);
    EXPECT_EQ(open(SearchKind::Duration)->seMinutes->value(), 12);
    EXPECT_TRUE(layoutSaveEnabled);
    minutes(21, false);
    EXPECT_EQ(open(SearchKind::Duration)->seMinutes->value(), 21);
}

TEST_F(SearchWindows, EmployeeAndPositionWindowsComeBackOntoTheScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect desk = screen->virtualGeometry();
    for (const SearchKind kind : {SearchKind::People, SearchKind::Position, SearchKind::Department}) {
        auto w = open(kind);
        w->move(desk.x() + desk.width() + 300, desk.y() + desk.height() - 5);
        w->show();
        const QRect frame = w->frameGeometry();
        if (kind == SearchKind::Department) {
            EXPECT_EQ(frame.x(), desk.x() + desk.width() + 300);
        } else {
            EXPECT_EQ(frame.x(), desk.x() + desk.width() - frame.width() - 5);
            EXPECT_EQ(frame.y(), desk.y() + desk.height() - frame.height() - 5);
        }
        w->close();
    }
}

} // namespace browsing
