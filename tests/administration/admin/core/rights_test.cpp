// Every routine that changes or deletes data takes the caller's right: an administrator's
// change is made, anybody else's is refused with "Вы не администратор" and changes nothing.
#include "administration/browsing/core/calllist.h"
#include "administration/directory/core/books.h"
#include "administration/directory/core/people.h"
#include "administration/maintenance/core/dbcheck.h"
#include "administration/maintenance/core/sqlscript.h"
#include "administration/settings/core/settingsdata.h"
#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/core/zoneprices.h"
#include "collection/core/lineconversion.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/userright.h"
#include "support/testdb.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace admin {

namespace {

// One data-changing routine: what it does and the state it changes.
struct RightCase {
    const char *name;
    std::function<void(Database &, UserRight)> action;
    const char *state; // a select of one text that the change alters
};

} // namespace

class Rights : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped())
            return;
        for (const char *sql : {
                 "delete from ats_phone",
                 "delete from ats_cdr",
                 "delete from ats_people",
                 "delete from zone",
                 "delete from holidays",
                 "delete from ats_blacklist",
                 "delete from phonemask",
                 "delete from ats_tarplan where idPlan<>1",
                 "insert into ats_phone (IntNumb, CallNumb) values (101, '5550101'), (102, '5550102')",
                 "insert into ats_cdr (ats_name) values ('pbx')",
                 "insert into ats_people (id_people, name, ext, isAdmin, alowLogin) values (7, 'Петров', '107', 0, 0)",
                 "insert into ats_tarplan (idPlan, NameTarPlan) values (2, 'Второй')",
                 "insert into zone (id, name) values (3, 'Город')",
                 "insert into phonemask (idMask, tarPlan, mask, pDirection) values (9, 1, '8495', 'Москва')",
             })
            db().ExecSql(QString::fromUtf8(sql));
        m_room = db().SelectInt("select min(id) from room");
    }

    qint64 m_room = 0;
    QTemporaryDir m_dir;
};

TEST_F(Rights, OnlyAnAdministratorChangesData)
{
    ASSERT_TRUE(m_dir.isValid());
    QFile prices(m_dir.filePath("phoneTarifs.txt"));
    ASSERT_TRUE(prices.open(QIODevice::WriteOnly));
    prices.write("Город\t0,5\t0,25\n");
    prices.close();
    const QString folder = m_dir.path() + "/";
    const qint64 room = m_room;
    const RightCase cases[] = {
        // First: the column the upgrade brings back is dropped below, and no case after it needs it.
        {"UpgradeStructure", [](Database &db, UserRight r) { maintenance::UpgradeStructure(db, r); },
         "select count(*) from information_schema.columns where table_schema=database() and "
         "table_name='ats_phone' and column_name='moneyTarif'"},
        {"lineconv::RunChange",
         [](Database &db, UserRight r) {
             collection::lineconv::LineEntry line;
             line.n_line = "7";
             line.n_number = "5550107";
             const QString error = collection::lineconv::RunChange(db, r, collection::lineconv::InsertSql(line));
             if (error == NotAdministratorText())
                 throw NotAdministrator(); // the panel shows the refusal it answers
             EXPECT_TRUE(error.isEmpty()) << error.toStdString();
         },
         "select count(*) from ats_num_conversion"},
        {"EmptyCallTable", [](Database &db, UserRight r) { browsing::EmptyCallTable(db, r); },
         "select count(*) from ats_phone"},
        {"ClearWorkTable", [](Database &db, UserRight r) { maintenance::ClearWorkTable(db, r); },
         "select count(*) from ats_phone"},
        {"ClearAllCallTables", [](Database &db, UserRight r) { maintenance::ClearAllCallTables(db, r); },
         "select concat((select count(*) from ats_phone), '/', (select count(*) from ats_cdr))"},
        {"RunScriptStatements",
         [](Database &db, UserRight r) {
             const maintenance::ScriptRun run =
                 maintenance::RunScriptStatements(db, r, {"delete from ats_phone limit 1"}, db.log(), {});
             EXPECT_FALSE(run.failed) << run.error.toStdString();
         },
         "select count(*) from ats_phone"},
        {"ExecChange", [](Database &db, UserRight r) { ExecChange(db, r, "delete from ats_cdr"); },
         "select count(*) from ats_cdr"},
        {"SavePerson",
         [](Database &db, UserRight r) {
             directory::PersonEntry e;
             e.name = "Сидоров";
             e.ext = "108";
             e.newPassword = "p";
             e.isAdmin = true;
             e.alowLogin = true;
             directory::SavePerson(db, r, e, 0);
         },
         "select group_concat(name order by id_people) from ats_people"},
        {"StorePhoto",
         [](Database &db, UserRight r) { directory::StorePhoto(db, r, 7, QByteArray("\x89PNG\r\n\x1a\n", 8)); },
         "select coalesce(length(image), 0) from ats_people where id_people=7"},
        {"AddPlaceholder",
         [](Database &db, UserRight r) {
             bool existed = false;
             directory::AddPlaceholder(db, r, directory::Book::Departments, &existed);
         },
         "select count(*) from ats_departm"},
        {"RenameRoom", [room](Database &db, UserRight r) { directory::RenameRoom(db, r, "Переговорная", room); },
         "select group_concat(name) from room"},
        {"SaveHeadedUnits",
         [](Database &db, UserRight r) {
             directory::SaveHeadedUnits(db, r, 1, {{directory::HeadedUnit::Department, 1}});
         },
         "select count(*) from ats_unit_heads"},
        {"CreatePlan", [](Database &db, UserRight r) { tariffs::CreatePlan(db, r, "Третий", "", 1); },
         "select count(*) from ats_tarplan"},
        {"UpdatePlan", [](Database &db, UserRight r) { tariffs::UpdatePlan(db, r, 2, "Иной", "примечание"); },
         "select NameTarPlan from ats_tarplan where idPlan=2"},
        {"DeletePlan", [](Database &db, UserRight r) { tariffs::DeletePlan(db, r, 2); },
         "select count(*) from ats_tarplan"},
        {"AddZone", [](Database &db, UserRight r) { tariffs::AddZone(db, r, "Область"); }, "select count(*) from zone"},
        {"ChangeFormula", [](Database &db, UserRight r) { tariffs::ChangeFormula(db, r, "cena*sec/60", {9}); },
         "select formula from phonemask where idMask=9"},
        {"ChangeTimes",
         [](Database &db, UserRight r) {
             tariffs::ChangeTimes(db, r, {"07:00", "19:00", "19:00", "07:00"}, {9});
         },
         "select time1_tar1 from phonemask where idMask=9"},
        {"MoveToZone", [](Database &db, UserRight r) { tariffs::MoveToZone(db, r, 3, {9}); },
         "select id_zone from phonemask where idMask=9"},
        {"AddNewHoliday", [](Database &db, UserRight r) { tariffs::AddNewHoliday(db, r); },
         "select count(*) from holidays"},
        {"AddBlackNumber", [](Database &db, UserRight r) { tariffs::AddBlackNumber(db, r, "5550199", "спам"); },
         "select count(*) from ats_blacklist"},
        {"LoadZonePrices",
         [&prices, folder](Database &db, UserRight r) {
             const tariffs::PriceLoadResult result = tariffs::LoadZonePrices(db, r, prices.fileName(), folder);
             EXPECT_TRUE(result.ok()) << result.message.toStdString();
         },
         "select concat(costDay, '/', id_zone) from phonemask where idMask=9"},
        {"SaveFirm",
         [](Database &db, UserRight r) {
             settings::FirmRecord firm = settings::LoadFirm(db);
             firm.values.insert("f_name", "Другая фирма");
             if (!settings::SaveFirm(db, r, firm))
                 throw NotAdministrator(); // the save reports its refusal by its answer
         },
         "select f_name from ats_firm"},
    };
    db().ExecSql("alter table ats_phone drop column moneyTarif");
    // The price file prices the codes of zone 3: the move puts the code there first.
    db().ExecSql("update phonemask set id_zone=3 where idMask=9");
    for (const RightCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = db().SelectText(QString::fromUtf8(c.state));
        EXPECT_THROW(c.action(db(), UserRight::User), NotAdministrator);
        EXPECT_EQ(db().SelectText(QString::fromUtf8(c.state)), before) << "changed by a user";
        // MoveToZone would move the code where it already is: moved back for the case.
        if (QLatin1String(c.name) == QLatin1String("MoveToZone"))
            db().ExecSql("update phonemask set id_zone=0 where idMask=9");
        const QString unchanged = db().SelectText(QString::fromUtf8(c.state));
        EXPECT_NO_THROW(c.action(db(), UserRight::Administrator));
        EXPECT_NE(db().SelectText(QString::fromUtf8(c.state)), unchanged) << "not changed by an administrator";
        if (QLatin1String(c.name) == QLatin1String("MoveToZone"))
            db().ExecSql("update phonemask set id_zone=3 where idMask=9");
        if (QLatin1String(c.name).startsWith(QLatin1String("Clear")) ||
            QLatin1String(c.name) == QLatin1String("EmptyCallTable"))
            db().ExecSql("insert into ats_phone (IntNumb) values (103), (104)");
        if (QLatin1String(c.name) == QLatin1String("ClearAllCallTables"))
            db().ExecSql("insert into ats_cdr (ats_name) values ('pbx')");
    }
}

TEST_F(Rights, TheDatabaseCheckIsAnAdministratorsToo)
{
    tdb().clearLog();
    EXPECT_THROW(maintenance::CheckDatabase(db(), UserRight::User), NotAdministrator);
    EXPECT_TRUE(tdb().logLines().isEmpty()) << "a refused check sends no statement";
    const maintenance::CheckReport report = maintenance::CheckDatabase(db(), UserRight::Administrator);
    EXPECT_GT(report.tables, 0);
}

TEST(RightsText, TheRefusalSaysWhatTheLoginSays)
{
    EXPECT_EQ(NotAdministrator().text(), QStringLiteral("Вы не администратор"));
    EXPECT_NO_THROW(RequireAdministrator(UserRight::Administrator));
    EXPECT_THROW(RequireAdministrator(UserRight::User), NotAdministrator);
}

} // namespace admin
