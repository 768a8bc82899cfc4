// The tariff book's rules on a real database: plan and zone guards, texts that hold
// quotes and LIKE characters, bulk changes in one transaction, holidays, the plan check.
#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/core/tariffsql.h"
#include "shared/core/apperror.h"
#include "shared/core/sqltext.h"
#include "support/testdb.h"

#include <QSqlQuery>

namespace tariffs {

namespace {

CodeRow codeRow(qint64 plan, const QString &mask, qint64 zone = 0, const QString &direction = QStringLiteral("Минск"))
{
    CodeRow r;
    r.planId = plan;
    r.mask = mask;
    r.direction = direction;
    r.zoneId = zone;
    r.formula = QStringLiteral("cena*sec/60");
    r.costDay = 1.5;
    r.costNight = 0.75;
    return r;
}

qint64 addCode(Database &db, const CodeRow &row)
{
    db.ExecSql(InsertCodeSql(row));
    return db.LastInsertId();
}

QString text(Database &db, const QString &sql)
{
    return db.SelectText(sql);
}

} // namespace

class TariffBook : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped())
            return;
        for (const char *table : {"phonemask", "zone", "holidays", "ats_blacklist", "ats_phone"})
            db().ExecSql(QStringLiteral("delete from ") + QLatin1String(table));
        db().ExecSql(QStringLiteral("delete from ats_tarplan where idPlan<>1"));
    }
};

TEST_F(TariffBook, PlanOneAndTheLastPlanAreNeverDeletedAUsedPlanIsSeen)
{
    EXPECT_FALSE(PlanDeletable(db(), 1)) << "plan 1 alone";
    const qint64 plan2 = CreatePlan(db(), UserRight::Administrator, QStringLiteral("Второй"), QString(), 1);
    EXPECT_FALSE(PlanDeletable(db(), 1)) << "plan 1 beside another";
    EXPECT_TRUE(PlanDeletable(db(), plan2));
    EXPECT_FALSE(PlanInUse(db(), plan2));
    db().ExecSql(QStringLiteral("insert into ats_phone (tarPlan, CallNumb) values (") + QString::number(plan2) +
                 QStringLiteral(", \"123\")"));
    EXPECT_TRUE(PlanInUse(db(), plan2));

    addCode(db(), codeRow(plan2, QStringLiteral("375")));
    addCode(db(), codeRow(1, QStringLiteral("375")));
    DeletePlan(db(), UserRight::Administrator, plan2);
    EXPECT_EQ(db().SelectInt(PlanCountSql()), 1);
    EXPECT_EQ(db().SelectInt(PlanCodeCountSql(plan2)), 0) << "the plan's codes go with it";
    EXPECT_EQ(db().SelectInt(PlanCodeCountSql(1)), 1) << "other plans keep theirs";
    EXPECT_EQ(db().SelectInt(PlanUseCountSql(plan2)), 1) << "calls keep the plan's number";
    EXPECT_FALSE(PlanDeletable(db(), 1)) << "the last plan";
}

TEST_F(TariffBook, ACopiedPlanTakesTheCodesWithTheirFormulas)
{
    CodeRow own = codeRow(1, QStringLiteral("8029"), 4);
    own.formula = QStringLiteral("cena*2");
    own.kontrol = 1;
    addCode(db(), own);
    CodeRow free = codeRow(1, QStringLiteral("8017"), 4);
    free.formula = QStringLiteral("0");
    addCode(db(), free);
    addCode(db(), codeRow(1, QStringLiteral("8015"), 4));
    const qint64 plan =
        CreatePlan(db(), UserRight::Administrator, QStringLiteral("Копия"), QStringLiteral("из основного"), 1);
    EXPECT_EQ(db().SelectInt(PlanCodeCountSql(plan)), 3);
    const struct {
        const char *mask;
        const char *formula;
    } copies[] = {{"8029", "cena*2"}, {"8017", "0"}, {"8015", "cena*sec/60"}};
    for (const auto &c : copies) {
        EXPECT_EQ(text(db(), QStringLiteral("select formula from phonemask where tarPlan=") + QString::number(plan) +
                                 QStringLiteral(" and mask=") + SqlQuote(QLatin1String(c.mask))),
                  QLatin1String(c.formula))
            << c.mask;
    }
    QSqlQuery q = db().newQuery();
    db().OpenSql(q,
                 QStringLiteral("select kontrol, id_zone, costDay from phonemask where tarPlan=") +
                     QString::number(plan) + QStringLiteral(" and mask=\"8029\""),
                 true);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 4);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 1.5);
    EXPECT_TRUE(PlanCopyNote().contains(QStringLiteral("формулами")));

    // The plan dialog's checks.
    const struct {
        const char *name;
        qint64 source;
        bool isNew;
        PlanEntryField field;
    } cases[] = {
        {"  ", 1, true, PlanEntryField::Name},      {"План", 0, true, PlanEntryField::Source},
        {"План", -1, true, PlanEntryField::Source}, {"План", -1, false, PlanEntryField::None},
        {"План", 1, true, PlanEntryField::None},
    };
    for (const auto &c : cases) {
        PlanEntryField field = PlanEntryField::Name;
        const QString message = CheckPlanEntry(QString::fromUtf8(c.name), c.source, c.isNew, &field);
        EXPECT_EQ(field, c.field) << c.name << " " << c.source;
        EXPECT_EQ(message.isEmpty(), c.field == PlanEntryField::None);
    }
}

// The manual's promise: a new code is priced by the default formula, not by an empty one.
TEST_F(TariffBook, ANewCodeWithoutAFormulaGetsTheDefaultOne)
{
    for (const char *formula : {"", "   "}) {
        CodeRow row = codeRow(1, QStringLiteral("8044"));
        row.formula = QString::fromLatin1(formula);
        const qint64 id = addCode(db(), row);
        EXPECT_EQ(text(db(), QStringLiteral("select formula from phonemask where idMask=") + QString::number(id)),
                  QStringLiteral("((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2"));
    }
    EXPECT_EQ(DefaultCodeFormula(), text(db(), QStringLiteral("select column_default from information_schema.columns "
                                                              "where table_schema=database() and "
                                                              "table_name=\"phonemask\" and column_name=\"formula\""))
                                        .remove(QLatin1Char('\'')));
    CodeRow own = codeRow(1, QStringLiteral("8045"));
    own.formula = QStringLiteral(" 0 ");
    EXPECT_EQ(
        text(db(), QStringLiteral("select formula from phonemask where idMask=") + QString::number(addCode(db(), own))),
        QStringLiteral("0"));
}

TEST_F(TariffBook, ZoneNamesAreComparedWithoutLetterCase)
{
    const qint64 north = AddZone(db(), UserRight::Administrator, QStringLiteral("север"));
    const qint64 south = AddZone(db(), UserRight::Administrator, QStringLiteral("Юг"));
    const struct {
        const char *name;
        qint64 zone;
        bool taken;
    } cases[] = {
        {"Север", 0, true},     {"СЕВЕР ", 0, true}, {"Север", north, false}, // renaming a zone to its own name
        {"север", south, true}, {"Запад", 0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZoneNameTaken(db(), QString::fromUtf8(c.name), c.zone), c.taken) << c.name << " " << c.zone;
    EXPECT_EQ(ZoneIdByName(db(), QStringLiteral("СЕВЕР")), north);
    EXPECT_EQ(ZoneIdByName(db(), QStringLiteral("Восток")), 0);

    // A deleted zone's codes keep its number.
    const qint64 code = addCode(db(), codeRow(1, QStringLiteral("7"), south));
    db().ExecSql(DeleteZoneSql(south));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select id_zone from phonemask where idMask=") + QString::number(code)),
              south);
}

TEST_F(TariffBook, TextsWithQuotesBackslashesAndPercentSaveAndReadBackUnchanged)
{
    const QString odd = QStringLiteral("a\"b\\c'd%e_f");
    const QString formula = QStringLiteral("cena*\"x\\'%");
    CodeRow row = codeRow(1, odd, 0, QStringLiteral("Город \"") + odd);
    row.formula = formula;
    row.id = addCode(db(), row);
    QSqlQuery q = db().newQuery();
    auto readBack = [&] {
        db().OpenSql(q, CodeRowSql(row.id), true);
        EXPECT_TRUE(q.next());
        EXPECT_EQ(q.value(QStringLiteral("mask")).toString(), row.mask);
        EXPECT_EQ(q.value(QStringLiteral("pDirection")).toString(), row.direction);
        EXPECT_EQ(q.value(QStringLiteral("formula")).toString(), row.formula);
    };
    readBack();
    row.mask = odd + QStringLiteral("1");
    row.direction = QStringLiteral("\"\"") + odd;
    row.formula = formula + QStringLiteral("2");
    db().ExecSql(UpdateCodeSql(row));
    readBack();
    ChangeFormula(db(), UserRight::Administrator, formula, {row.id});
    row.formula = formula;
    readBack();

    // The other books' texts.
    const qint64 zone = AddZone(db(), UserRight::Administrator, odd);
    EXPECT_EQ(text(db(), ZoneNameSql(zone)), odd);
    const qint64 plan = CreatePlan(db(), UserRight::Administrator, odd, odd, 1);
    EXPECT_EQ(text(db(), PlanNameSql(plan)), odd);
    const qint64 black = AddBlackNumber(db(), UserRight::Administrator, odd, odd);
    db().ExecSql(UpdateBlackNumberSql(black, odd + QStringLiteral("\""), odd));
    EXPECT_EQ(text(db(), QStringLiteral("select blackNum from ats_blacklist where id=") + QString::number(black)),
              odd + QStringLiteral("\""));
    const qint64 holiday = AddNewHoliday(db(), UserRight::Administrator);
    db().ExecSql(UpdateHolidaySql(holiday, odd, QDate(2026, 1, 7)));
    EXPECT_EQ(text(db(), QStringLiteral("select descr_hol from holidays where id_holiday=") + QString::number(holiday)),
              odd);

    // The searches take the typed text literally: "%" finds only the names that hold it.
    AddZone(db(), UserRight::Administrator, QStringLiteral("Без знаков"));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select count(*) from (") + ZoneListSql(QStringLiteral("%")) +
                             QStringLiteral(") t")),
              1);
    const qint64 plain = addCode(db(), codeRow(1, QStringLiteral("49123")));
    addCode(db(), codeRow(1, QStringLiteral("1049")));
    const struct {
        CodeFilterKind kind;
        const char *text;
        int rows;
    } filters[] = {
        {CodeFilterKind::Code, "49", 1},       {CodeFilterKind::Code, "%", 0},
        {CodeFilterKind::Code, "a\"b\\c'", 1}, {CodeFilterKind::Direction, "%", 1},
        {CodeFilterKind::Direction, "  ", 3},  {CodeFilterKind::None, "", 3},
    };
    for (const auto &f : filters) {
        CodeFilter filter;
        filter.kind = f.kind;
        filter.text = QString::fromUtf8(f.text);
        EXPECT_EQ(
            db().SelectInt(QStringLiteral("select count(*) from (") + CodeListSql(1, filter) + QStringLiteral(") t")),
            f.rows)
            << f.text;
    }
    EXPECT_GT(plain, 0);
}

TEST_F(TariffBook, ABulkChangeThatFailsChangesNoCode)
{
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids << addCode(db(), codeRow(1, QStringLiteral("37%1").arg(i)));
    // The server refuses the change of the fourth code.
    db().ExecSql(QStringLiteral("drop trigger if exists refuse_fourth"));
    db().ExecSql(QStringLiteral("create trigger refuse_fourth before update on phonemask for each row "
                                "if new.idMask=%1 then signal sqlstate '45000' set message_text='refused'; end if")
                     .arg(ids[3]));
    const auto changedFormulas = [&] {
        return db().SelectInt(QStringLiteral("select count(*) from phonemask where formula=\"sec\""));
    };
    const auto zoneOne = [&] {
        return db().SelectInt(QStringLiteral("select count(*) from phonemask where id_zone=1"));
    };
    const auto lateTimes = [&] {
        return db().SelectInt(QStringLiteral("select count(*) from phonemask where time1_tar1=\"09:30:00\""));
    };
    const TariffTimes times{QStringLiteral("09:30"), QStringLiteral("19:00"), QStringLiteral("19:00"),
                            QStringLiteral("09:30")};
    EXPECT_THROW(ChangeFormula(db(), UserRight::Administrator, QStringLiteral("sec"), ids, 2), AppError);
    EXPECT_EQ(changedFormulas(), 0);
    EXPECT_THROW(MoveToZone(db(), UserRight::Administrator, 1, ids, 2), AppError);
    EXPECT_EQ(zoneOne(), 0);
    EXPECT_THROW(ChangeTimes(db(), UserRight::Administrator, times, ids, 1), AppError);
    EXPECT_EQ(lateTimes(), 0);

    db().ExecSql(QStringLiteral("drop trigger refuse_fourth"));
    const QList<qint64> three = ids.mid(1, 3);
    ChangeFormula(db(), UserRight::Administrator, QStringLiteral("sec"), three, 2);
    MoveToZone(db(), UserRight::Administrator, 1, three, 2);
    ChangeTimes(db(), UserRight::Administrator, times, three);
    EXPECT_EQ(changedFormulas(), 3);
    EXPECT_EQ(zoneOne(), 3);
    EXPECT_EQ(lateTimes(), 3);
    // The connection is not left inside a transaction.
    db().ExecSql(DeleteCodeSql(ids[0]));
    auto other = tdb().connectAgain(tdb().home() + QStringLiteral("other.log"));
    EXPECT_EQ(
        other->SelectInt(QStringLiteral("select count(*) from phonemask where idMask=") + QString::number(ids[0])), 0);
}

TEST_F(TariffBook, ZoneAndLocalFeeChangesStayInTheirPlanAndZone)
{
    CodeRow base = codeRow(1, QStringLiteral("1"), 3);
    const qint64 plan2 = CreatePlan(db(), UserRight::Administrator, QStringLiteral("Второй"), QString(), 1);
    addCode(db(), codeRow(plan2, QStringLiteral("1"), 3));
    // a code of the zone edited before: its own formula, times and flags
    CodeRow edited = codeRow(plan2, QStringLiteral("2"), 3);
    edited.formula = QStringLiteral("0");
    edited.t1Start = QStringLiteral("09:00");
    edited.kontrol = 1;
    edited.lgotaVyh = 0;
    addCode(db(), edited);
    addCode(db(), codeRow(plan2, QStringLiteral("3"), 4));
    addCode(db(), base);
    CodeRow change = base;
    change.costDay = 9;
    change.isMobile = 1;
    change.t2Start = QStringLiteral("20:00:00"); // the same time as shown
    EXPECT_EQ(ZoneChangeTitles(base, change),
              (QStringList{QStringLiteral("Тариф основной"), QStringLiteral("Мобильный")}));
    EXPECT_TRUE(UpdateZoneCodesSql(base, base, 3, plan2).isEmpty()) << "nothing changed, nothing to send";
    db().ExecSql(UpdateZoneCodesSql(base, change, 3, plan2));
    const auto count = [&](const QString &where) {
        return db().SelectInt(QStringLiteral("select count(*) from phonemask where ") + where);
    };
    EXPECT_EQ(count(QStringLiteral("costDay=9 and isMobile=1")), 2);
    EXPECT_EQ(
        count(QStringLiteral("costDay=9 and tarPlan=") + QString::number(plan2) + QStringLiteral(" and id_zone=3")), 2);
    // only what was changed: the edited code keeps its formula, times and flags
    EXPECT_EQ(count(QStringLiteral("mask=\"2\" and costDay=9 and formula=\"0\" and time1_tar1=\"09:00:00\" and "
                                   "kontrol=1 and lgotaVyh=0")),
              1);

    // every value the dialog edits has its title
    CodeRow all = base;
    all.costNight = 1;
    all.costMestDay = 0.1;
    all.costMestNight = 0.1;
    all.t1Start = QStringLiteral("07:00");
    all.t1End = QStringLiteral("21:00");
    all.t2Start = QStringLiteral("21:00");
    all.t2End = QStringLiteral("07:00");
    all.kontrol = 1;
    all.lgotaVyh = 0;
    all.nds = 20;
    all.nadb = 5;
    all.formula = QStringLiteral("sec");
    EXPECT_EQ(ZoneChangeTitles(base, all).size(), 12);
    db().ExecSql(UpdateZoneCodesSql(base, all, 4, plan2));
    EXPECT_EQ(count(QStringLiteral("mask=\"3\" and costNight=1 and costMestDay=0.1 and costMestNight=0.1 and "
                                   "time1_tar1=\"07:00:00\" and time2_tar1=\"21:00:00\" and time1_tar2=\"21:00:00\" "
                                   "and time2_tar2=\"07:00:00\" and kontrol=1 and lgotaVyh=0 and nds=20 and "
                                   "nadb_50_ot_1_min=5 and formula=\"sec\" and costDay=1.5")),
              1);

    db().ExecSql(UpdateLocalFeesSql(0.1, 0.05, 0, plan2));
    EXPECT_EQ(count(QStringLiteral("costMestDay=0.1 and costMestNight=0.05")), 3) << "every code of the plan";
    db().ExecSql(UpdateLocalFeesSql(0.2, 0.1, 4, plan2));
    EXPECT_EQ(count(QStringLiteral("costMestDay=0.2")), 1) << "the zone's code only";
}

TEST_F(TariffBook, HolidaysSharingADateAreListedAndTheNewOneIsToday)
{
    EXPECT_TRUE(DuplicateHolidaysText(db()).isEmpty());
    const qint64 id = AddNewHoliday(db(), UserRight::Administrator);
    EXPECT_EQ(text(db(), QStringLiteral("select descr_hol from holidays where id_holiday=") + QString::number(id)),
              QStringLiteral("Новый праздник"));
    EXPECT_EQ(db().SelectInt(QStringLiteral("select data_hol=curdate() from holidays where id_holiday=") +
                             QString::number(id)),
              1);
    db().ExecSql(QStringLiteral("insert into holidays (descr_hol, data_hol) values (\"Рождество\", \"2026-01-07\"), "
                                "(\"Рождество \\\"2\\\"\", \"2026-01-07\")"));
    EXPECT_EQ(DuplicateHolidaysText(db()),
              QStringLiteral("Найдены праздники с одинаковыми датами. Нельзя допускать дублирующих дат\r\n"
                             "07.01.2026, - Рождество\r\n07.01.2026, - Рождество \"2\"\r\n"));
}

TEST_F(TariffBook, ThePlanCheckLogsEachFaultOfThePlanOnly)
{
    const qint64 plan2 = CreatePlan(db(), UserRight::Administrator, QStringLiteral("Второй"), QString(), 1);
    EXPECT_FALSE(CheckPlan(db(), 1, tdb().db().log()).found()) << "no codes";
    addCode(db(), codeRow(1, QStringLiteral("7"), 2, QStringLiteral("Москва")));
    EXPECT_FALSE(CheckPlan(db(), 1, tdb().db().log()).found());

    addCode(db(), codeRow(1, QStringLiteral("7"), 2, QStringLiteral("Москва-2")));
    CodeRow zeroNight = codeRow(1, QStringLiteral("8"), 2, QStringLiteral("Ночь"));
    zeroNight.costNight = 0;
    addCode(db(), zeroNight);
    CodeRow noZone = codeRow(1, QStringLiteral("9"), 0, QStringLiteral("Без зоны"));
    noZone.t2End = QStringLiteral("00:00");
    addCode(db(), noZone);
    CodeRow otherPlan = zeroNight;
    otherPlan.planId = plan2;
    otherPlan.direction = QStringLiteral("Чужой");
    addCode(db(), otherPlan);

    tdb().clearLog();
    const PlanCheckResult r = CheckPlan(db(), 1, tdb().db().log());
    EXPECT_EQ(r.summaries.size(), 4);
    const QString log = tdb().logLines().join(QLatin1Char('\n'));
    for (const char *line : {", Найден повторяющийся шаблон: Направление: \"Москва\", Основной",
                             ", Найден повторяющийся шаблон: Направление: \"Москва-2\", Основной",
                             ", Найдено не заполненное время действия тарифа: Направление: \"Без зоны\", Основной",
                             ", Найдены не заполненные поля тарифов: Направление: \"Ночь\", Основной",
                             ", Найдены не заполненные поля тарифов: Направление: \"Без зоны\", Основной(Не указана "
                             "зона)"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(log.contains(QStringLiteral("Чужой")));
}

// Pure rules, no database.
TEST(TariffRules, TimesTryOutAndQuestions)
{
    const struct {
        const char *time;
        bool ok;
    } times[] = {{"08:00", true}, {"8:30", true}, {"23:59:59", true}, {":", false},
                 {" : ", false},  {"", false},    {"25:00", false},   {"ab:cd", false}};
    for (const auto &t : times)
        EXPECT_EQ(IsTariffTime(QString::fromLatin1(t.time)), t.ok) << t.time;
    EXPECT_EQ(
        CheckTimes({QStringLiteral("08:00"), QStringLiteral(":"), QStringLiteral("20:00"), QStringLiteral("08:00")}),
        QStringLiteral("Введите правильно время (HH:MM)"));

    const struct {
        const char *formula;
        const char *shown;
    } tryOuts[] = {
        {"cena*sec/60", "60 с: 1.5;  90 с: 2.25"},
        {"((Cena/60)*sec+(cenaMestn/60)*sec)", "60 с: 1.6;  90 с: 2.4"},
        {"cena*", "Ошибка в формуле: "},
        {"cena/(sec-60)", "Ошибка в формуле: "},
        {"цена", "Ошибка в формуле: "},
    };
    for (const auto &t : tryOuts)
        EXPECT_TRUE(FormulaTryOut(QString::fromUtf8(t.formula), 1.5, 0.1).startsWith(QString::fromUtf8(t.shown)))
            << t.formula << " gives " << FormulaTryOut(QString::fromUtf8(t.formula), 1.5, 0.1).toStdString();

    EXPECT_EQ(MoveQuestion(1, QStringLiteral("Минск")),
              QStringLiteral("Перевести в другую тарифную зону записи в кол-ве: (1) (\"Минск\")?"));
    EXPECT_EQ(MoveQuestion(3, QStringLiteral("Минск")),
              QStringLiteral("Перевести в другую тарифную зону записи в кол-ве: (3)?"));
    EXPECT_EQ(ZoneChangeQuestion(QStringLiteral("Основной"), QStringLiteral("Север"),
                                 {QStringLiteral("Тариф основной"), QStringLiteral("Мобильный")}),
              QStringLiteral("Хотите изменить данные по тарифному плану \"Основной\" и зоне \"Север\"?\r\nУ всех кодов "
                             "зоны будет изменено: Тариф основной, Мобильный.\r\nОстальные значения кодов останутся "
                             "прежними."));
    EXPECT_EQ(PlanFailureText(QStringLiteral("Duplicate entry 'x'")),
              QStringLiteral("Ошибка. Возможно есть дублирующие значения Duplicate entry 'x'"));
}

} // namespace tariffs
