// The directory's core on a real database: the books' rules, employees (searches,
// administrators, passwords), photos, equipment and the warehouse.
#include "administration/browsing/core/calllist.h"
#include "administration/directory/core/books.h"
#include "administration/directory/core/people.h"
#include "administration/directory/core/warehouse.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/passwords.h"
#include "support/testdb.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace directory {

namespace {

// Texts that would break a statement or a LIKE pattern if they reached it unescaped.
const QStringList kAwkward{"O\"Brien", "back\\slash", "it's", "100%", "a_b", "/ slash", "x\"; drop table room; --"};

} // namespace

class Directory : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (!TestDatabase::available())
            return;
        for (const char *table : {"ats_people", "ats_departm", "ats_division", "ats_doljnost", "room", "ats_phone",
                                  "equipment_sotr", "scladeq", "typeeq", "ats_unit_heads"})
            db().ExecSql(QStringLiteral("delete from ") + table);
    }
    QStringList column(const QString &sql, const QString &field = QStringLiteral("name"))
    {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, sql, true);
        QStringList out;
        while (q.next())
            out << q.value(field).toString();
        out.sort();
        return out;
    }
    qint64 person(const QString &name, const QString &ext, bool admin = false, const QString &port = QString())
    {
        PersonEntry e;
        e.name = name;
        e.ext = ext;
        e.isAdmin = admin;
        e.alowLogin = admin;
        e.portAts = port;
        return SavePerson(db(), UserRight::Administrator, e, 0);
    }
};

TEST_F(Directory, AwkwardNamesAreStoredAsTypedInEveryBook)
{
    for (const QString &name : kAwkward) {
        SCOPED_TRACE(name.toStdString());
        for (Book book : {Book::Organisations, Book::Departments, Book::Divisions, Book::Rooms}) {
            bool existed = true;
            const qint64 key = AddPlaceholder(db(), UserRight::Administrator, book, &existed);
            ASSERT_FALSE(existed);
            BookEntry entry{name + "  ", true, false, 0};
            if (book == Book::Rooms)
                RenameRoom(db(), UserRight::Administrator, entry.name, key);
            else
                db().ExecSql(UpdateSql(book, entry, key, true));
            const BookInfo &info = InfoOf(book);
            EXPECT_EQ(db().SelectText("select " + info.nameField + " from " + info.table + " where " + info.keyField +
                                      "=" + QString::number(key)),
                      name);
        }
        db().ExecSql(InsertPositionSql({name, true, false, 0}));
        EXPECT_EQ(db().SelectText("select name from ats_doljnost where idDolj=" + QString::number(db().LastInsertId())),
                  name);
        const qint64 id = person(name, "1");
        EXPECT_EQ(db().SelectText("select name from ats_people where id_people=" + QString::number(id)), name);
    }
}

TEST_F(Directory, AddingAgainFindsTheUnnamedPlaceholder)
{
    bool existed = true;
    const qint64 first = AddPlaceholder(db(), UserRight::Administrator, Book::Departments, &existed);
    EXPECT_FALSE(existed);
    const qint64 second = AddPlaceholder(db(), UserRight::Administrator, Book::Departments, &existed);
    EXPECT_TRUE(existed);
    EXPECT_EQ(second, first);
    db().ExecSql(UpdateSql(Book::Departments, {"Бухгалтерия", true, false, 0}, first));
    AddPlaceholder(db(), UserRight::Administrator, Book::Departments, &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(column("select name from ats_departm"), QStringList({"Бухгалтерия", "Новый департамент"}));
}

TEST_F(Directory, RoomNamesStayUnique)
{
    db().ExecSql("insert into room (id, name) values (1, 'Приёмная'), (2, 'Склад')");
    bool renamed = true;
    EXPECT_EQ(RenameRoom(db(), UserRight::Administrator, "Приёмная", 2, &renamed), 1);
    EXPECT_FALSE(renamed);
    EXPECT_EQ(column("select name from room"), QStringList({"Приёмная", "Склад"}));
    EXPECT_EQ(RenameRoom(db(), UserRight::Administrator, "Склад", 2, &renamed), 2); // its own name: nothing to write
    EXPECT_FALSE(renamed);
    EXPECT_EQ(RenameRoom(db(), UserRight::Administrator, "Кладовая", 2, &renamed), 2);
    EXPECT_TRUE(renamed);
    EXPECT_EQ(column("select name from room"), QStringList({"Кладовая", "Приёмная"}));
}

// A deleted book row leaves the calls and employees that point to it alone; the call list
// shows "???" in its place (a deleted position is taken from the calls at once).
TEST_F(Directory, CallsOfADeletedBookRowShowUnknownNames)
{
    db().ExecSql("insert into ats_departm (id_dep, name) values (5, 'Сбыт')");
    db().ExecSql("insert into ats_doljnost (idDolj, name) values (6, 'Кладовщик')");
    db().ExecSql("insert into room (id, name) values (8, 'Склад')");
    db().ExecSql("insert into ats_phone (ats_DateTime, org, departm, doljnost, id_room, CallNumb) values "
                 "('2009-05-04 10:00:00', 1, 5, 6, 8, '8101')");
    db().ExecSql("insert into ats_people (name, ext, departm) values ('Иванов', 101, 5)");
    const auto shown = [this] {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, browsing::CallListQuery(QDate(2009, 5, 1), QDate(2009, 5, 31), "all"), true);
        EXPECT_TRUE(q.next());
        QStringList out;
        for (const char *field : {"dp_name", "do_name", "room", "departm", "doljnost"})
            out << q.value(field).toString();
        return out;
    };
    EXPECT_EQ(shown(), QStringList({"Сбыт", "Кладовщик", "Склад", "5", "6"}));
    for (Book book : {Book::Departments, Book::Positions, Book::Rooms}) {
        const qint64 key = book == Book::Departments ? 5 : book == Book::Positions ? 6 : 8;
        for (const QString &statement : DeleteStatements(book, key))
            db().ExecSql(statement);
    }
    EXPECT_EQ(shown(), QStringList({"???", "???", "", "5", "0"}));
    // an employee of the deleted department keeps the key and shows no department
    EXPECT_EQ(column(PeopleListSql(), "dp_name"), QStringList({""}));
    EXPECT_EQ(column(PeopleListSql(), "departm"), QStringList({"5"}));
}

TEST_F(Directory, SearchesMatchTheTypedTextLiterally)
{
    person("Иванов", "12", false, "P12");
    person("Петров", "112", false, "1_2");
    person("100% Сидоров", "3", false, "%");
    person("A_B", "4");
    person("AxB", "5");
    person("O\"Brien", "6");
    person("it's", "7");
    const struct {
        SearchBy by;
        QString text;
        QStringList names;
    } cases[] = {
        {SearchBy::Number, "12", {"Иванов", "Петров"}},
        {SearchBy::Number, " 3 ", {"100% Сидоров"}},
        {SearchBy::Name, "%", {"100% Сидоров"}},
        {SearchBy::Name, "_", {"A_B"}},
        {SearchBy::Name, "\"", {"O\"Brien"}},
        {SearchBy::Name, "'", {"it's"}},
        {SearchBy::Name, "\\", {}},
        {SearchBy::Port, "_", {"Петров"}},
        {SearchBy::Port, "%", {"100% Сидоров"}},
        {SearchBy::Port, "p1", {"Иванов"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(column(PeopleSearchSql(c.by, c.text)), c.names);
    }
    EXPECT_EQ(column(PeopleListSql()).size(), 7);
}

// Neither the list (and so its searches) nor its print carries password hashes or photos.
TEST_F(Directory, TheEmployeeListsCarryNoPasswordOrPhoto)
{
    PersonEntry e;
    e.name = "Admin";
    e.ext = "100";
    e.newPassword = "Secret123";
    const qint64 id = SavePerson(db(), UserRight::Administrator, e, 0);
    StorePhoto(db(), UserRight::Administrator, id, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x'));
    for (const QString &sql : {PeopleListSql(), PeopleSearchSql(SearchBy::Name, "Adm"), PrintAllPeopleSql()}) {
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, sql, true);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value("name").toString(), "Admin");
        for (const char *field : {"pwd", "image"})
            EXPECT_EQ(q.record().indexOf(field), -1) << field;
        for (const char *field : {"id_people", "ext", "isAdmin", "alowLogin", "portAts", "room"})
            EXPECT_GE(q.record().indexOf(field), 0) << field;
    }
}

TEST_F(Directory, TwoEmployeesMayShareOneNumber)
{
    const qint64 a = person("Иванов", "101");
    const qint64 b = person("Петров", "101");
    EXPECT_EQ(column(PeopleSearchSql(SearchBy::Number, "101")), QStringList({"Иванов", "Петров"}));
    PersonEntry changed;
    changed.name = "Петров-Водкин";
    changed.ext = "101";
    SavePerson(db(), UserRight::Administrator, changed, b);
    EXPECT_EQ(column(PeopleListSql()), QStringList({"Иванов", "Петров-Водкин"}));
    EXPECT_NE(a, b);
}

TEST_F(Directory, TheLastAdministratorKeepsTheFlagAndNoAdministratorIsDeleted)
{
    const qint64 admin = person("Admin", "100", true);
    const qint64 clerk = person("Clerk", "101");
    EXPECT_FALSE(MayDropAdmin(db()));
    EXPECT_FALSE(MayDeletePerson(db(), admin));
    EXPECT_TRUE(MayDeletePerson(db(), clerk));
    EXPECT_FALSE(MayDeletePerson(db(), 999999)); // no such row: nothing to delete
    const qint64 second = person("Second", "102", true);
    EXPECT_TRUE(MayDropAdmin(db()));
    EXPECT_FALSE(MayDeletePerson(db(), second));
}

// An administrator who may not log in could never use his right: refused.
TEST_F(Directory, AnAdministratorMustBeAllowedToLogIn)
{
    PersonEntry e;
    e.name = "Admin";
    e.ext = "100";
    e.isAdmin = true;
    int field = 0;
    EXPECT_EQ(CheckPerson(e, &field),
              "Администратор должен иметь право входа: отметьте \"Разрешен вход\" или снимите \"Администратор\"");
    EXPECT_EQ(field, 3);
    EXPECT_THROW(SavePerson(db(), UserRight::Administrator, e, 0), AppError);
    EXPECT_EQ(db().SelectInt("select count(*) from ats_people"), 0);
    e.alowLogin = true;
    EXPECT_EQ(CheckPerson(e, &field), "");
    EXPECT_GT(SavePerson(db(), UserRight::Administrator, e, 0), 0);
}

// Only one organisation is "Моя организация": marking another switches the old mark off
// and names it; saving without the mark leaves the others alone.
TEST_F(Directory, OneOrganisationIsMine)
{
    db().ExecSql("delete from ats_org");
    db().ExecSql("insert into ats_org (id, NameOrg, current) values (1, 'Alpha', 1), (2, 'Beta', 0), (3, 'Gamma', 0)");
    const auto mine = [this] { return column("select NameOrg from ats_org where current<>0", "NameOrg"); };
    BookEntry beta{"Beta", true, true, 0};
    EXPECT_EQ(SaveOrganisation(db(), UserRight::Administrator, beta, 2, false), QStringList({"Alpha"}));
    EXPECT_EQ(mine(), QStringList({"Beta"}));
    EXPECT_EQ(SaveOrganisation(db(), UserRight::Administrator, beta, 2, false), QStringList());
    BookEntry gamma{"Gamma 2", true, false, 0};
    EXPECT_EQ(SaveOrganisation(db(), UserRight::Administrator, gamma, 3, false), QStringList());
    EXPECT_EQ(mine(), QStringList({"Beta"}));
    EXPECT_EQ(column("select NameOrg from ats_org where id=3", "NameOrg"), QStringList({"Gamma 2"}));
    EXPECT_THROW(SaveOrganisation(db(), UserRight::User, gamma, 3, false), AppError);
    db().ExecSql("delete from ats_org");
}

TEST_F(Directory, PasswordsAreStoredAsHashesAndAnEmptyBoxKeepsThem)
{
    PersonEntry e;
    e.name = "Admin";
    e.ext = "100";
    e.newPassword = " Secret123 ";
    const qint64 id = SavePerson(db(), UserRight::Administrator, e, 0);
    const auto stored = [&] {
        return db().SelectText("select pwd from ats_people where id_people=" + QString::number(id));
    };
    const QString first = stored();
    EXPECT_TRUE(passwords::IsHash(first));
    EXPECT_TRUE(passwords::Verify(first, "Secret123"));
    EXPECT_FALSE(first.contains("Secret123"));
    e.newPassword.clear();
    e.prim = "note";
    SavePerson(db(), UserRight::Administrator, e, id);
    EXPECT_EQ(stored(), first);
    e.newPassword = "Other1";
    SavePerson(db(), UserRight::Administrator, e, id);
    EXPECT_TRUE(passwords::Verify(stored(), "Other1"));
}

// The e-mail address and the units an employee heads are saved with the employee, and
// go with him when he is deleted.
TEST_F(Directory, EmailAndHeadedUnitsAreSavedWithTheEmployee)
{
    db().ExecSql("delete from ats_unit_heads");
    PersonEntry e;
    e.name = "Начальник";
    e.ext = "101";
    e.email = " boss@example.org ";
    e.headedUnits = {{HeadedUnit::Department, 1},
                     {HeadedUnit::Division, 12},
                     {HeadedUnit::Department, 1},
                     {HeadedUnit::Division, 0}};
    const qint64 id = SavePerson(db(), UserRight::Administrator, e, 0);
    EXPECT_EQ(db().SelectText("select email from ats_people where id_people=" + QString::number(id)),
              "boss@example.org");
    EXPECT_EQ(ReadHeadedUnits(db(), id), (QList<HeadedUnit>{{HeadedUnit::Department, 1}, {HeadedUnit::Division, 12}}));
    EXPECT_EQ(column(PeopleListSql(), "email"), QStringList{"boss@example.org"});
    e.headedUnits = {{HeadedUnit::Division, 11}};
    SavePerson(db(), UserRight::Administrator, e, id);
    EXPECT_EQ(ReadHeadedUnits(db(), id), (QList<HeadedUnit>{{HeadedUnit::Division, 11}}));

    int field = 0;
    for (const char *bad : {"boss", "boss@", "@example.org", "a b@example.org", "a@b@example.org", "boss@example",
                            "x\"@example.org", "boss@example.org;drop", "boss@example.org\nBcc: all@example.org"}) {
        e.email = QString::fromUtf8(bad);
        EXPECT_FALSE(CheckPerson(e, &field).isEmpty()) << bad;
        EXPECT_EQ(field, 4) << bad;
        EXPECT_THROW(SavePerson(db(), UserRight::Administrator, e, id), AppError) << bad;
    }
    EXPECT_EQ(db().SelectText("select email from ats_people where id_people=" + QString::number(id)),
              "boss@example.org");
    e.email.clear();
    EXPECT_EQ(CheckPerson(e), "");

    db().ExecSql(DeletePersonSql(id));
    EXPECT_EQ(db().SelectInt("select count(*) from ats_unit_heads"), 0);
    EXPECT_EQ(db().SelectInt("select count(*) from ats_people"), 0);
}

TEST_F(Directory, PhotosAreCheckedAndStoredByteForByte)
{
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("\0\"'\\%_\xff", 8) + QByteArray(300, 'x');
    const QByteArray jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(40, '\0');
    const QByteArray bmp = QByteArray("BM") + QByteArray(40, '\0');
    const struct {
        qint64 size;
        QByteArray head;
        PhotoFormat format;
        bool accepted;
    } cases[] = {
        {png.size(), png, PhotoFormat::Png, true},          {jpeg.size(), jpeg, PhotoFormat::Jpeg, true},
        {bmp.size(), bmp, PhotoFormat::Bmp, true},          {20, "GIF89a-------------", PhotoFormat::None, false},
        {12, "plain text\r\n", PhotoFormat::None, false},   {0, QByteArray(), PhotoFormat::None, false},
        {kMaxPhotoBytes + 1, png, PhotoFormat::Png, false}, {kMaxPhotoBytes, png, PhotoFormat::Png, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.head.left(8).toHex().toStdString() + " " + std::to_string(c.size));
        EXPECT_EQ(DetectPhotoFormat(c.head), c.format);
        EXPECT_EQ(PhotoProblem(c.size, c.head).isEmpty(), c.accepted);
    }

    QTemporaryDir dir;
    QFile file(dir.filePath("face.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    QString error;
    const QByteArray read = ReadPhotoFile(file.fileName(), &error);
    EXPECT_TRUE(error.isEmpty());
    const qint64 id = person("Иванов", "101");
    StorePhoto(db(), UserRight::Administrator, id, read);
    EXPECT_EQ(ReadPhoto(db(), id), png);
    StorePhoto(db(), UserRight::Administrator, id, {});
    EXPECT_TRUE(ReadPhoto(db(), id).isEmpty());

    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();
    EXPECT_TRUE(ReadPhotoFile(text.fileName(), &error).isEmpty());
    EXPECT_EQ(error, "Файл не является изображением PNG, JPEG или BMP.");
    EXPECT_TRUE(ReadPhotoFile(dir.filePath("missing.png"), &error).isEmpty());
    EXPECT_TRUE(error.startsWith("Не удаётся открыть файл"));
}

TEST_F(Directory, EquipmentAndWarehouseItemsWithoutDatesGetTheZeroDate)
{
    const qint64 a = person("Иванов", "101");
    const qint64 b = person("Петров", "102");
    EquipmentEntry phone{a, "Телефон \"Панасоник\"", {}, {}, "S/N 1", 0, "50%_"};
    db().ExecSql(InsertEquipmentSql(phone));
    db().ExecSql(InsertEquipmentSql({b, "Кабель", QDate(2009, 5, 4), {}, "", 0, ""}));
    EXPECT_EQ(column(EquipmentListSql(a), "Equipment"), QStringList({"Телефон \"Панасоник\""}));
    EXPECT_EQ(column(EquipmentListSql(a), "dateVydachi"), QStringList({"1899-12-30"}));
    EXPECT_EQ(column(EquipmentListSql(a), "prim"), QStringList({"50%_"}));
    EXPECT_EQ(column(EquipmentListSql(b), "dateVydachi"), QStringList({"2009-05-04"}));
    EXPECT_EQ(CheckEquipment({a, "  ", {}, {}, "", 0, ""}), "Заполните поле \"Название оборудования\"");

    ScladEntry item;
    item.name = "Телефон \\ \"KX\"";
    item.isPhone = true;
    item.cost = 12.5;
    db().ExecSql(InsertScladSql(item));
    const qint64 id = db().LastInsertId();
    EXPECT_EQ(column(ScladListSql(), "dataIn"), QStringList({"1899-12-30"}));
    EXPECT_EQ(column(ScladListSql(), "name"), QStringList({item.name}));
    item.dataOut = QDate(2010, 1, 2);
    item.isPhone = false;
    db().ExecSql(UpdateScladSql(item, id));
    EXPECT_EQ(column(ScladListSql(), "dataOut"), QStringList({"2010-01-02"}));
    // only telephone sets are offered to an employee
    db().ExecSql(InsertScladSql({"Аппарат", "", "KX-T", 0, true, {}, {}, "", "", 0, "", ""}));
    EXPECT_EQ(column(PhoneSetPickSql(), "markaEq"), QStringList({"KX-T"}));
}

} // namespace directory
