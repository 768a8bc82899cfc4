// Line number conversion without a screen: the statements and the failure texts.
#include "collection/core/lineconversion.h"

#include <gtest/gtest.h>

namespace collection {

TEST(LineConvStatements, TextsAreQuotedAndTrimmed)
{
    EXPECT_EQ(
        lineconv::InsertSql(
            {QStringLiteral(" 1 "), QStringLiteral("2560596"), QStringLiteral("a \"b\" \\"), QStringLiteral("3")}),
        QStringLiteral("insert into ats_num_conversion (n_line,n_number,Descr,tarPlan)values (\"1\", \"2560596\", "
                       "\"a \\\"b\\\" \\\\\", 3)"));
    EXPECT_EQ(lineconv::UpdateSql({QStringLiteral("2"), QStringLiteral(" 55 "), QString(), QString()}, 7),
              QStringLiteral(
                  "update ats_num_conversion set n_line=\"2\", n_number=\"55\", Descr=\"\", tarPlan=0 where id=7"));
    EXPECT_EQ(lineconv::DeleteSql(7), QStringLiteral("delete from ats_num_conversion where id=7"));
    // A plan that is not a number cannot reach the statement.
    EXPECT_TRUE(lineconv::InsertSql({QStringLiteral("1"), QStringLiteral("2"), QString(), QStringLiteral("1;drop")})
                    .endsWith(QStringLiteral(", 0)")));
    EXPECT_TRUE(lineconv::ListSqlOrderedBy(QString()).endsWith(QStringLiteral("anc.tarPlan \n")));
    EXPECT_TRUE(lineconv::ListSql().endsWith(QStringLiteral("\norder by not anc.n_line regexp \"^[0-9]{1,18}$\" ASC, "
                                                            "if(anc.n_line regexp \"^[0-9]{1,18}$\", cast(anc.n_line "
                                                            "as unsigned), 0) ASC, anc.n_line ASC")));

    EXPECT_EQ(lineconv::FailureText(QStringLiteral("Duplicate entry '1' for key 'n_line'")),
              QStringLiteral("Ошибка. Возможно есть дублирующие значения Duplicate entry '1' for key 'n_line'"));
    EXPECT_EQ(lineconv::FailureText(QStringLiteral("gone")), QStringLiteral("Ошибка gone"));
}

} // namespace collection
