// The report variables: the name lookup and the values every report gets from the
// firm's card and the clock.
#include "administration/reports/core/reportvariables.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using namespace reports;

// Setting a known name in other letter case replaces the value but keeps the first spelling and
// position: after DATAS the list still reads dataS, summa, while the value is the new one.
TEST(ReportVariables, KeepsOrderAndFindsNamesInAnyCase)
{
    ReportVariables v;
    v.set(QStringLiteral("dataS"), QStringLiteral("01.05.09"));
    v.set(QStringLiteral("summa"), 0);
    v.set(QStringLiteral("DATAS"), QStringLiteral("02.05.09"));
    EXPECT_EQ(v.names(), (QStringList{QStringLiteral("dataS"), QStringLiteral("summa")}));
    EXPECT_EQ(v.value(QStringLiteral("datas")).toString(), QStringLiteral("02.05.09"));
    EXPECT_EQ(v.value(QStringLiteral("SUMMA")), QVariant(0));
    EXPECT_FALSE(v.contains(QStringLiteral("total")));
    // The fallback is returned for an unknown name without adding it, as the size at the end
    // confirms.
    EXPECT_EQ(v.value(QStringLiteral("total"), QStringLiteral("-")).toString(), QStringLiteral("-"));
    EXPECT_TRUE(v.remove(QStringLiteral("Summa")));
    // The second removal finds nothing and says so, whatever the spelling.
    EXPECT_FALSE(v.remove(QStringLiteral("summa")));
    EXPECT_EQ(v.size(), 1);
}

class RepConsts : public DatabaseSuite {
protected:
    // The moment is passed in, so the clock plays no part. Its one-digit day, month, hour and
    // minute make missing zeros visible: "02.05.09 07:05".
    const QDateTime now{QDate(2009, 5, 2), QTime(7, 5, 9)};
};

TEST_F(RepConsts, FirmCardAndDates)
{
    db().ExecSql(QStringLiteral("delete from ats_firm"));
    // Two firms are stored, and the values must all come from the first. The quotes within its
    // name have to arrive unchanged.
    db().ExecSql(QStringLiteral("insert into ats_firm (f_name, f_phone, f_e_mail, f_fio_dir, f_ats_admin) values "
                                "('ООО \"Ромашка\"', '+375 17 2000000', 'info@romashka.by', 'Иванов И.И.', "
                                "'Петров П.П.'), ('Вторая', '', '', '', '')"));
    ReportVariables v;
    v.set(QStringLiteral("organization"), QString());
    initializeRepConsts(db(), v, now);

    // One variable set beforehand, the firm's own, and the two dates. The earlier one must survive
    // and stay first.
    EXPECT_EQ(v.size(), 1 + FirmVariableNames().size() + 2);
    EXPECT_EQ(v.names().first(), QStringLiteral("organization"));
    EXPECT_EQ(v.value(QStringLiteral("f_name")).toString(), QStringLiteral("ООО \"Ромашка\""));
    EXPECT_EQ(v.value(QStringLiteral("F_PHONE")).toString(), QStringLiteral("+375 17 2000000"));
    EXPECT_EQ(v.value(QStringLiteral("f_e_mail")).toString(), QStringLiteral("info@romashka.by"));
    EXPECT_EQ(v.value(QStringLiteral("f_fio_dir")).toString(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(v.value(QStringLiteral("f_ats_admin")).toString(), QStringLiteral("Петров П.П."));
    EXPECT_EQ(v.value(QStringLiteral("f_bank_name")).toString(), QString()); // the column's default
    EXPECT_EQ(v.value(QStringLiteral("curr_date")).toString(), QStringLiteral("02.05.09"));
    EXPECT_EQ(v.value(QStringLiteral("curr_date_time")).toString(), QStringLiteral("02.05.09 07:05"));
}

TEST_F(RepConsts, NoFirmRowGivesEmptyValues)
{
    db().ExecSql(QStringLiteral("delete from ats_firm"));
    ReportVariables v;
    // A value left from an earlier report must be cleared when there is no firm to replace it, or
    // it would be printed as the firm's name.
    v.set(QStringLiteral("f_name"), QStringLiteral("left over"));
    initializeRepConsts(db(), v, now);
    for (const QString &name : FirmVariableNames()) {
        // The name must exist with an empty value, since value() alone would give an empty text
        // for a missing name too.
        ASSERT_TRUE(v.contains(name)) << name.toStdString();
        EXPECT_EQ(v.value(name).toString(), QString()) << name.toStdString();
    }
    EXPECT_EQ(v.value(QStringLiteral("curr_date")).toString(), QStringLiteral("02.05.09"));
}
