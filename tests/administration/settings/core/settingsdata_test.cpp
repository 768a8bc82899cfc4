// The data of the settings window's own tabs: the firm row, the line list's print, the
// colours' reset values and the archive time.
#include "administration/settings/core/settingsdata.h"
#include "shared/core/database.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace settings {

TEST(SettingsData, ArchiveTimeOfStoredTexts)
{
    const struct {
        const char *stored;
        QTime time;
    } cases[] = {
        {"18:30", QTime(18, 30)}, {"7:05", QTime(7, 5)},  {" 23:59 ", QTime(23, 59)}, {"00:00", QTime(0, 0)},
        {"", QTime(9, 0)},        {"25:00", QTime(9, 0)}, {"12:60", QTime(9, 0)},     {"1230", QTime(9, 0)},
        {"__:__", QTime(9, 0)},   {"ab:cd", QTime(9, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ArchiveTime(QString::fromUtf8(c.stored)), c.time) << c.stored;
    EXPECT_EQ(ArchiveTimeText(QTime(7, 5)), "07:05");
}

TEST(SettingsData, DefaultColours)
{
    ProgramSettings s;
    s.gridColors = {false, 1, 2, 3, 4};
    s.maxRingTimeColor = s.startNumbColor = s.holyDaysColor = 5;
    ResetTableColours(s.gridColors);
    EXPECT_EQ(s.gridColors.focusedColor, 14270903u);
    EXPECT_EQ(s.gridColors.selectedColor, 14798534u);
    EXPECT_EQ(s.gridColors.oddColor, 0xFFF0F0u);
    EXPECT_EQ(s.gridColors.evenColor, 0xFFFFFFu);
    EXPECT_FALSE(s.gridColors.sebraColors); // the switch is not a colour
    EXPECT_EQ(s.maxRingTimeColor, 5u);      // the other group is left alone
    ResetCallListColours(s);
    EXPECT_EQ(s.maxRingTimeColor, 4227327u);
    EXPECT_EQ(s.startNumbColor, 0xA6FFFFu);
    EXPECT_EQ(s.holyDaysColor, 15456255u);
}

class FirmData : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        db().ExecSql("delete from ats_firm");
        tdb().clearLog();
    }
};

// An empty table gets its row (with the columns' defaults); what is saved comes back,
// quotes and backslashes included.
TEST_F(FirmData, RowMadeWhenMissingAndSaved)
{
    FirmRecord firm = LoadFirm(db());
    EXPECT_GT(firm.id_firm, 0);
    EXPECT_EQ(firm.values.value("f_name"), "Название организации");
    EXPECT_EQ(firm.values.value("f_fio_dir"), "Директор");
    EXPECT_EQ(firm.values.size(), FirmFields().size());
    EXPECT_EQ(db().SelectInt("select count(*) from ats_firm"), 1);

    firm.values["f_name"] = "ООО \"Ромашка\" 'Юг'";
    firm.values["f_bkod"] = "153001/749\\x";
    firm.values["f_ats_admin"] = "Петров";
    ASSERT_TRUE(SaveFirm(db(), UserRight::Administrator, firm));
    const FirmRecord again = LoadFirm(db());
    EXPECT_EQ(again.id_firm, firm.id_firm);
    EXPECT_EQ(again.values, firm.values);
    EXPECT_EQ(db().SelectInt("select count(*) from ats_firm"), 1);
}

TEST_F(FirmData, SaveFailureIsLoggedWithItsNumber)
{
    FirmRecord firm = LoadFirm(db());
    db().ExecSql("alter table ats_firm rename to ats_firm_away");
    const bool saved = SaveFirm(db(), UserRight::Administrator, firm);
    db().ExecSql("alter table ats_firm_away rename to ats_firm");
    EXPECT_FALSE(saved);
    const QStringList lines = tdb().logLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith("Ошибка № 222-092 ")) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().contains("ats_firm")) << lines.last().toStdString();
}

// The print's rows: every line with its plan (or none), by line and number, under the
// names the template reads.
TEST_F(FirmData, LinesReportRows)
{
    db().ExecSql("delete from ats_num_conversion");
    db().ExecSql("delete from ats_tarplan");
    db().ExecSql("insert into ats_tarplan (idPlan,NameTarPlan,PrimTarPlan) values (7,'Город','городская')");
    db().ExecSql("insert into ats_num_conversion (n_line,n_number,Descr,tarPlan) values "
                 "('4','2223345','',0),('3','2223349','б',7),('2','2223344','а',7)");
    QSqlQuery q = db().newQuery();
    db().OpenSql(q, LinesReportSql(), true);
    const QSqlRecord r = q.record();
    QStringList columns;
    for (int i = 0; i < r.count(); ++i)
        columns << r.fieldName(i);
    EXPECT_EQ(columns, QStringList({"num_line", "phone_number", "lineDescription", "NameTarPlan", "PrimTarPlan"}));
    QStringList rows;
    while (q.next())
        rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}
                    .join('|');
    EXPECT_EQ(rows, QStringList({"2|2223344|а|Город", "3|2223349|б|Город", "4|2223345||"}));
    db().ExecSql("delete from ats_num_conversion");
}

} // namespace settings
