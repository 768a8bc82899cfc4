// The call card's core: the row copy, the minutes and the one statement of the save.
#include "administration/browsing/core/callcard.h"
#include "shared/core/apperror.h"
#include "shared/core/sqlgridmodel.h"
#include "support/testdb.h"

#include <QSqlQuery>

namespace browsing {

TEST(CallCardMinutes, OnlyATimeIsTaken)
{
    const struct {
        const char *text;
        const char *time; // empty: refused
    } cases[] = {
        {"00:05:30", "00:05:30"},
        {"5:30", "05:30:00"},
        {" 1:2:3 ", "01:02:03"},
        {"100:00:00", "100:00:00"},
        {"838:59:59", "838:59:59"},
        {"839:00:00", ""},
        {"00:60:00", ""},
        {"00:00:60", ""},
        {"12", ""},
        {"", ""},
        {"1:xx:00", ""},
        {"-1:00:00", ""},
        {"1:00:00:00", ""},
    };
    for (const auto &c : cases) {
        QString time = QStringLiteral("unchanged");
        EXPECT_EQ(MinutesTextToTimeText(QString::fromUtf8(c.text), time), *c.time != 0) << c.text;
        if (*c.time) {
            EXPECT_EQ(time, QString::fromUtf8(c.time)) << c.text;
        }
    }
}

TEST(CallCardStatement, EveryValueQuotedAndTheMinutesChecked)
{
    CallCardValues v;
    v.idPhone = 7;
    v.intNumb = 101;
    v.atsDateTime = QDateTime(QDate(2026, 12, 1), QTime(9, 30, 5));
    v.callNumb = QStringLiteral("8017");
    v.direction = QStringLiteral("a\"b");
    v.speakTimeMin = QStringLiteral("0:01:30");
    v.accountCode = QStringLiteral(" 12 ");
    v.ringMoney = 1.25;
    EXPECT_EQ(CallCardUpdateSql(v),
              "update ats_phone set IntNumb=101, ats_DateTime=\"2026-12-01 09:30:05\", "
              "curr_DateTime=\"0000-00-00 00:00:00\", owner_ext=0, division=0, departm=0, CallNumb=\"8017\", "
              "Direction=\"a\\\"b\", SpeakTimeSec=0, SpeakTimeMin=\"00:01:30\", accountCode=\"12\", LineNumb=\"\", "
              "ring_money=1.25, DTarification=\"0000-00-00 00:00:00\", IncomingMark=\"\" where id_phone=7");
    EXPECT_EQ(CallCardDeleteSql(7), "delete from ats_phone where id_phone=7");

    v.speakTimeMin = QStringLiteral("1:5x");
    try {
        CallCardUpdateSql(v);
        FAIL() << "a minutes text that is not a time must stop the save";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::Conversion);
        EXPECT_TRUE(e.text().startsWith("\"1:5x\" не является временем")) << e.text().toStdString();
    }
}

class CallCardCore : public DatabaseSuite {};

TEST_F(CallCardCore, QuotesAndBackslashesAreStoredAsTyped)
{
    db().ExecSql("delete from ats_phone");
    db().ExecSql("insert into ats_phone (id_phone, IntNumb, Direction) values (1, 101, 'x'), (2, 102, 'y')");
    CallCardValues v;
    v.idPhone = 1;
    v.intNumb = 105;
    v.direction = QStringLiteral("Он сказал \"да\" \\ it's; -- not a comment");
    v.accountCode = QStringLiteral("\"\\'x");
    v.callNumb = QStringLiteral("'; drop table t; --");
    v.speakTimeMin = QStringLiteral("1:02:03");
    db().ExecSql(CallCardUpdateSql(v));
    QSqlQuery q = db().newQuery();
    db().OpenSql(q, "select IntNumb, Direction, accountCode, CallNumb, SpeakTimeMin from ats_phone order by id_phone",
                 true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 105);
    EXPECT_EQ(q.value(1).toString(), v.direction);
    EXPECT_EQ(q.value(2).toString(), v.accountCode);
    EXPECT_EQ(q.value(3).toString(), v.callNumb);
    EXPECT_EQ(SqlGridModel::displayText(q.value(4)), "01:02:03");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "y");
}

TEST_F(CallCardCore, RowCopyFollowsTheQueryAndLogsItsFailures)
{
    db().ExecSql("delete from ats_phone");
    db().ExecSql("insert into ats_phone (id_phone, IntNumb) values (1, 101), (2, 102)");
    tdb().clearLog();
    SqlGridModel query(db());
    query.setName("qrMain");
    RowCopy mt;
    EXPECT_THROW(CreateRowCopy(mt, query, db().log()), AppError); // not open
    ASSERT_EQ(tdb().logLines().size(), 1);
    EXPECT_TRUE(tdb().logLines().first().contains(", Ошибка № 10 Список \"qrMain\" не открыт"));

    query.setSql("select id_phone, IntNumb from ats_phone order by id_phone");
    query.open();
    CreateRowCopy(mt, query, db().log());
    EXPECT_EQ(mt.fields, QStringList({"id_phone", "IntNumb"}));
    CopyCurrentRow(mt, query, 1, db().log());
    EXPECT_EQ(mt.value("intnumb").toInt(), 102);
    EXPECT_THROW(CopyCurrentRow(mt, query, 5, db().log()), AppError);
    EXPECT_TRUE(tdb().logLines().last().contains(", Ошибка № 11 ")) << tdb().logLines().last().toStdString();
    EXPECT_EQ(mt.value("IntNumb").toInt(), 102); // the copy keeps its row

    ClearRowCopy(mt, db().log());
    EXPECT_FALSE(mt.isCreated());
    EXPECT_FALSE(mt.value("IntNumb").isValid());
}

} // namespace browsing
