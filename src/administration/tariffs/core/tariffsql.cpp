#include "administration/tariffs/core/tariffsql.h"

#include "shared/core/sqltext.h"

#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace tariffs {

namespace {

QString num(qint64 value)
{
    return QString::number(value);
}

// ids as "(1,2,3)"; an empty list matches no row.
QString idList(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return QStringLiteral("(0)");
    QStringList texts;
    texts.reserve(ids.size());
    for (qint64 id : ids)
        texts << num(id);
    return QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString timesAssignments(const TariffTimes &t)
{
    return QStringLiteral("time1_tar1=") + SqlQuote(t.t1Start.trimmed()) + QStringLiteral(", time2_tar1=") +
           SqlQuote(t.t1End.trimmed()) + QStringLiteral(", time1_tar2=") + SqlQuote(t.t2Start.trimmed()) +
           QStringLiteral(", time2_tar2=") + SqlQuote(t.t2End.trimmed());
}

// The values every code of a row shares with the zone change: flags, prices, times, extras.
QString sharedAssignments(const CodeRow &r)
{
    return QStringLiteral("Kontrol=") + num(r.kontrol) + QStringLiteral(", costDay=") + SqlNumber(r.costDay) +
           QStringLiteral(", costNight=") + SqlNumber(r.costNight) + QStringLiteral(", costMestDay=") +
           SqlNumber(r.costMestDay) + QStringLiteral(", costMestNight=") + SqlNumber(r.costMestNight) +
           QStringLiteral(", ") + timesAssignments({r.t1Start, r.t1End, r.t2Start, r.t2End}) +
           QStringLiteral(", nds=") + SqlNumber(r.nds) + QStringLiteral(", nadb_50_ot_1_min=") + SqlNumber(r.nadb) +
           QStringLiteral(", lgotaVyh=") + num(r.lgotaVyh) + QStringLiteral(", isMobile=") + num(r.isMobile) +
           QStringLiteral(", formula=") + SqlQuote(r.formula.trimmed());
}

const char *const kCodeColumns = "pm.tarPlan in (select idPlan from ats_tarplan)";

} // namespace

// --- plans ----------------------------------------------------------------------------------

QString PlanListSql()
{
    return QStringLiteral("select * from ats_tarplan");
}

QString PlanCountSql()
{
    return QStringLiteral("select count(idPlan) from ats_tarplan");
}

QString PlanMaxIdSql()
{
    return QStringLiteral("select max(idPlan) from ats_tarplan");
}

QString PlanNameSql(qint64 planId)
{
    return QStringLiteral("select NameTarPlan from ats_tarplan where idPlan=") + num(planId);
}

QString PlanUseCountSql(qint64 planId)
{
    return QStringLiteral("select count(tarPlan) from ats_phone where tarPlan=") + num(planId);
}

QString InsertPlanSql(const QString &name, const QString &note)
{
    return QStringLiteral("insert into ats_tarplan (NameTarPlan,PrimTarPlan) values (") + SqlQuote(name) +
           QStringLiteral(", ") + SqlQuote(note) + QLatin1Char(')');
}

QString UpdatePlanSql(qint64 planId, const QString &name, const QString &note)
{
    return QStringLiteral("update ats_tarplan set NameTarPlan=") + SqlQuote(name) + QStringLiteral(", PrimTarPlan=") +
           SqlQuote(note) + QStringLiteral(" where idPlan=") + num(planId);
}

QString CopyPlanCodesSql(qint64 newPlanId, qint64 sourcePlanId)
{
    return QStringLiteral("insert into phonemask (mask,pDirection,kontrol,costDay,costNight,costMestDay,"
                          "costMestNight,time1_tar1,time2_tar1,time1_tar2,time2_tar2,nds,nadb_50_ot_1_min,lgotaVyh,"
                          "tarPlan,ismobile,id_zone,formula) select ct.mask,ct.pDirection,ct.kontrol,ct.costDay,"
                          "ct.costNight,ct.costMestDay,ct.costMestNight,ct.time1_tar1,ct.time2_tar1,ct.time1_tar2,"
                          "ct.time2_tar2,ct.nds,ct.nadb_50_ot_1_min,ct.lgotaVyh,") +
           num(newPlanId) + QStringLiteral(",ct.ismobile,ct.id_zone,ct.formula from phonemask ct where ct.tarPlan=") +
           num(sourcePlanId);
}

QString DeletePlanCodesSql(qint64 planId)
{
    return QStringLiteral("delete from phonemask where tarPlan=") + num(planId);
}

QString DeletePlanSql(qint64 planId)
{
    return QStringLiteral("delete from ats_tarplan where idPlan=") + num(planId);
}

// --- zones ----------------------------------------------------------------------------------

QString ZoneListSql(const QString &search)
{
    const QString text = search.trimmed();
    if (text.isEmpty())
        return QStringLiteral("select * from zone order by name");
    return QStringLiteral("select * from zone where name like \"%") + SqlLikeLiteral(text) +
           QStringLiteral("%\" order by name");
}

QString ZoneDetailSql(qint64 zoneId)
{
    return QStringLiteral("select * from phonemask where id_zone = ") + num(zoneId);
}

QString ZoneChoiceSql()
{
    return QStringLiteral("select id,name from zone ORDER BY NAME");
}

QString ZoneNameSql(qint64 zoneId)
{
    return QStringLiteral("select name from zone where id=") + num(zoneId);
}

QString ZoneNameCountSql(const QString &name, qint64 zoneId)
{
    return QStringLiteral("select count(id) from zone where lower(name)=lower(") + SqlQuote(name.trimmed()) +
           QStringLiteral(") and id<>") + num(zoneId);
}

QString ZoneIdByNameSql(const QString &name)
{
    return QStringLiteral("select id from zone where lower(name)=lower(") + SqlQuote(name) +
           QStringLiteral(") order by id limit 1");
}

QString ZoneUseCountSql(qint64 zoneId)
{
    return QStringLiteral("select count(id_zone) from phonemask where id_zone=") + num(zoneId);
}

QString InsertZoneSql(const QString &name)
{
    return QStringLiteral("insert into zone (name) values (") + SqlQuote(name.trimmed()) + QLatin1Char(')');
}

QString UpdateZoneSql(qint64 zoneId, const QString &name)
{
    return QStringLiteral("update zone set name=") + SqlQuote(name.trimmed()) + QStringLiteral(" where id=") +
           num(zoneId);
}

QString DeleteZoneSql(qint64 zoneId)
{
    return QStringLiteral("delete from zone where id=") + num(zoneId);
}

QString UpdateZonePricesSql(qint64 zoneId, double dayPrice, double nightPrice)
{
    return QStringLiteral("update phonemask set costDay=") + SqlNumber(dayPrice) + QStringLiteral(", costNight=") +
           SqlNumber(nightPrice) + QStringLiteral(" where id_zone=") + num(zoneId);
}

QString UpdateZonePricesSql(const QList<ZonePrice> &prices)
{
    QStringList rows;
    rows.reserve(prices.size());
    for (const ZonePrice &p : prices)
        rows << QStringLiteral("select %1 z, %2 d, %3 n").arg(num(p.zoneId), SqlNumber(p.day), SqlNumber(p.night));
    return QStringLiteral("update phonemask pm join (") + rows.join(QStringLiteral(" union all ")) +
           QStringLiteral(") t on pm.id_zone=t.z set pm.costDay=t.d, pm.costNight=t.n");
}

QString ZonesInCodesCountSql()
{
    return QStringLiteral("select count(distinct id_zone) from phonemask");
}

// --- codes ------------------------------------------------------------------------------------

QString EmptyCodeListSql()
{
    return QStringLiteral("select pm.* from phonemask pm\nwhere 1=0\norder by pm.kontrol desc,pm.pdirection, pm.mask");
}

QString CodeListSql(qint64 planId, const CodeFilter &filter)
{
    QString sql = QStringLiteral("select pm.*,z.name zone from phonemask pm left outer join zone z on "
                                 "z.id=pm.id_zone where pm.tarPlan=") +
                  num(planId) + QLatin1Char(' ');
    const QString text = filter.text.trimmed();
    switch (filter.kind) {
    case CodeFilterKind::Zone:
        sql += QStringLiteral("and pm.id_zone=") + num(filter.zoneId) + QLatin1Char(' ');
        break;
    case CodeFilterKind::Direction:
        if (!text.isEmpty())
            sql += QStringLiteral("and pm.pDirection like \"%") + SqlLikeLiteral(text) + QStringLiteral("%\" ");
        break;
    case CodeFilterKind::Code:
        if (!text.isEmpty())
            sql += QStringLiteral("and pm.mask like \"") + SqlLikeLiteral(text) + QStringLiteral("%\" ");
        break;
    case CodeFilterKind::None:
        break;
    }
    return sql + QStringLiteral("order by pm.kontrol desc, pm.id_zone, pm.pdirection, pm.mask");
}

QString CodeRowSql(qint64 codeId)
{
    return QStringLiteral("select * from phoneMask where idMask=") + num(codeId);
}

QString PlanCodeCountSql(qint64 planId)
{
    return QStringLiteral("select count(idMask) from phonemask where tarPlan=") + num(planId);
}

QString DistinctFormulasSql()
{
    return QStringLiteral("select distinct formula from phonemask");
}

QString DefaultCodeFormula()
{
    return QStringLiteral("((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2");
}

QString InsertCodeSql(const CodeRow &r)
{
    const QString formula = r.formula.trimmed().isEmpty() ? DefaultCodeFormula() : r.formula.trimmed();
    // The second tariff starts where the first ends.
    return QStringLiteral("insert into phoneMask (id_zone,formula,mask,pDirection,Kontrol,costDay,costNight,"
                          "costMestDay,costMestNight,time1_tar1,time2_tar1,time1_tar2,time2_tar2,nds,"
                          "nadb_50_ot_1_min,lgotaVyh,isMobile,tarPlan) values (") +
           num(r.zoneId) + QStringLiteral(", ") + SqlQuote(formula) + QStringLiteral(", ") +
           SqlQuote(r.mask.trimmed()) + QStringLiteral(", ") + SqlQuote(r.direction.trimmed()) + QStringLiteral(", ") +
           num(r.kontrol) + QStringLiteral(", ") + SqlNumber(r.costDay) + QStringLiteral(", ") +
           SqlNumber(r.costNight) + QStringLiteral(", ") + SqlNumber(r.costMestDay) + QStringLiteral(", ") +
           SqlNumber(r.costMestNight) + QStringLiteral(", ") + SqlQuote(r.t1Start.trimmed()) + QStringLiteral(", ") +
           SqlQuote(r.t1End.trimmed()) + QStringLiteral(", ") + SqlQuote(r.t1End.trimmed()) + QStringLiteral(", ") +
           SqlQuote(r.t2End.trimmed()) + QStringLiteral(", ") + SqlNumber(r.nds) + QStringLiteral(", ") +
           SqlNumber(r.nadb) + QStringLiteral(", ") + num(r.lgotaVyh) + QStringLiteral(", ") + num(r.isMobile) +
           QStringLiteral(", ") + num(r.planId) + QLatin1Char(')');
}

QString UpdateCodeSql(const CodeRow &r)
{
    return QStringLiteral("update phoneMask set mask=") + SqlQuote(r.mask.trimmed()) + QStringLiteral(", pDirection=") +
           SqlQuote(r.direction.trimmed()) + QStringLiteral(", ") + sharedAssignments(r) +
           QStringLiteral(", id_zone=") + num(r.zoneId) + QStringLiteral(" where idMask=") + num(r.id);
}

QString DeleteCodeSql(qint64 codeId)
{
    return QStringLiteral("delete from phoneMask where idMask=") + num(codeId);
}

namespace {

// One value of a code the zone change may set: its title, its assignment, whether two rows differ in it.
struct ZoneField {
    const char *title;
    std::function<QString(const CodeRow &)> assignment;
    std::function<bool(const CodeRow &, const CodeRow &)> differs;
};

const std::vector<ZoneField> &zoneFields()
{
    auto price = [](const char *column, double CodeRow::*field) {
        return std::make_pair(std::function<QString(const CodeRow &)>([column, field](const CodeRow &r) {
                                  return QLatin1String(column) + QLatin1Char('=') + SqlNumber(r.*field);
                              }),
                              std::function<bool(const CodeRow &, const CodeRow &)>(
                                  [field](const CodeRow &a, const CodeRow &b) { return a.*field != b.*field; }));
    };
    auto flag = [](const char *column, int CodeRow::*field) {
        return std::make_pair(std::function<QString(const CodeRow &)>([column, field](const CodeRow &r) {
                                  return QLatin1String(column) + QLatin1Char('=') + num(r.*field);
                              }),
                              std::function<bool(const CodeRow &, const CodeRow &)>(
                                  [field](const CodeRow &a, const CodeRow &b) { return a.*field != b.*field; }));
    };
    // times compare as hours:minutes, as the dialog edits them
    auto time = [](const char *column, QString CodeRow::*field) {
        return std::make_pair(
            std::function<QString(const CodeRow &)>([column, field](const CodeRow &r) {
                return QLatin1String(column) + QLatin1Char('=') + SqlQuote((r.*field).trimmed());
            }),
            std::function<bool(const CodeRow &, const CodeRow &)>([field](const CodeRow &a, const CodeRow &b) {
                return (a.*field).trimmed().left(5) != (b.*field).trimmed().left(5);
            }));
    };
    static const std::vector<ZoneField> fields = [&] {
        std::vector<ZoneField> list;
        auto add = [&list](const char *title, const auto &pair) { list.push_back({title, pair.first, pair.second}); };
        add("Тариф основной", price("costDay", &CodeRow::costDay));
        add("Тариф льготный", price("costNight", &CodeRow::costNight));
        add("Тариф местный основной", price("costMestDay", &CodeRow::costMestDay));
        add("Тариф местный льготный", price("costMestNight", &CodeRow::costMestNight));
        add("Время Т1 с", time("time1_tar1", &CodeRow::t1Start));
        add("Время Т1 по", time("time2_tar1", &CodeRow::t1End));
        add("Время Т2 с", time("time1_tar2", &CodeRow::t2Start));
        add("Время Т2 по", time("time2_tar2", &CodeRow::t2End));
        add("Контроль", flag("Kontrol", &CodeRow::kontrol));
        add("Льготный тариф в выходные и праздники", flag("lgotaVyh", &CodeRow::lgotaVyh));
        add("Мобильный", flag("isMobile", &CodeRow::isMobile));
        add("НДС", price("nds", &CodeRow::nds));
        add("Надбавка", price("nadb_50_ot_1_min", &CodeRow::nadb));
        list.push_back({"Расчет",
                        [](const CodeRow &r) { return QStringLiteral("formula=") + SqlQuote(r.formula.trimmed()); },
                        [](const CodeRow &a, const CodeRow &b) { return a.formula.trimmed() != b.formula.trimmed(); }});
        return list;
    }();
    return fields;
}

} // namespace

QStringList ZoneChangeTitles(const CodeRow &shown, const CodeRow &changed)
{
    QStringList titles;
    for (const ZoneField &f : zoneFields()) {
        if (f.differs(shown, changed))
            titles << QString::fromUtf8(f.title);
    }
    return titles;
}

QString UpdateZoneCodesSql(const CodeRow &shown, const CodeRow &changed, qint64 zoneId, qint64 planId)
{
    QStringList assignments;
    for (const ZoneField &f : zoneFields()) {
        if (f.differs(shown, changed))
            assignments << f.assignment(changed);
    }
    if (assignments.isEmpty())
        return QString();
    return QStringLiteral("update phoneMask set ") + assignments.join(QStringLiteral(", ")) +
           QStringLiteral(" where id_zone=") + num(zoneId) + QStringLiteral(" and tarPlan=") + num(planId);
}

QString UpdateLocalFeesSql(double dayFee, double nightFee, qint64 zoneId, qint64 planId)
{
    QString sql = QStringLiteral("update phoneMask set costMestDay=") + SqlNumber(dayFee) +
                  QStringLiteral(", costMestNight=") + SqlNumber(nightFee);
    if (zoneId > 0)
        return sql + QStringLiteral(" where id_zone=") + num(zoneId) + QStringLiteral(" and tarPlan=") + num(planId);
    return sql + QStringLiteral(" where tarPlan=") + num(planId);
}

QString UpdateFormulaSql(const QString &formula, const QList<qint64> &codeIds)
{
    return QStringLiteral("update phonemask set formula=") + SqlQuote(formula.trimmed()) +
           QStringLiteral(" where idMask in ") + idList(codeIds);
}

QString UpdateTimesSql(const TariffTimes &times, const QList<qint64> &codeIds)
{
    return QStringLiteral("update phonemask set ") + timesAssignments(times) + QStringLiteral(" where idMask in ") +
           idList(codeIds);
}

QString MoveToZoneSql(qint64 zoneId, const QList<qint64> &codeIds)
{
    return QStringLiteral("update phonemask set id_zone=") + num(zoneId) + QStringLiteral(" where idMask in ") +
           idList(codeIds);
}

QString DuplicateCodesSql(qint64 planId)
{
    return QStringLiteral("SELECT A.* FROM phonemask A INNER JOIN (SELECT mask f FROM phonemask where tarPlan=") +
           num(planId) + QStringLiteral(" GROUP BY mask HAVING COUNT(*)>1) B ON A.mask=B.f where A.tarPlan=") +
           num(planId) + QStringLiteral(" and A.tarPlan in (select idPlan from ats_tarplan) ORDER BY A.mask");
}

QString EmptyTimesSql(qint64 planId)
{
    return QStringLiteral(
               "SELECT pm.mask,pm.pDirection,pm.tarPlan FROM phonemask pm where ((pm.time1_tar1=\"00:00:00\") "
               "or (pm.time2_tar1=\"00:00:00\") or (pm.time1_tar2=\"00:00:00\") or "
               "(pm.time2_tar2=\"00:00:00\")) and ") +
           QLatin1String(kCodeColumns) + QStringLiteral(" and pm.tarPlan=") + num(planId);
}

QString ZeroPricesSql(qint64 planId)
{
    return QStringLiteral("SELECT pm.mask,pm.pDirection,pm.tarPlan FROM phonemask pm where (pm.costDay=0 or "
                          "pm.costNight=0) and ") +
           QLatin1String(kCodeColumns) + QStringLiteral(" and pm.tarPlan=") + num(planId);
}

QString NoZoneSql(qint64 planId)
{
    return QStringLiteral("SELECT pDirection,tarPlan FROM phonemask where id_zone=0 and tarPlan=") + num(planId);
}

QString TariffPrintSql()
{
    return QStringLiteral(
        "select z.id,p.mask,p.pDirection,p.costDay,p.costNight,p.costMestDay,p.costMestNight, "
        "time_format(p.time1_tar1,\"%H:%i\") time1_tar1,time_format(p.time1_tar2,\"%H:%i\") time1_tar2, "
        "time_format(p.time2_tar1,\"%H:%i\") time2_tar1,time_format(p.time2_tar2,\"%H:%i\") time2_tar2, "
        "p.formula,p.isMobile,if(p.lgotaVyh=1,\"Да\",\"Нет\") lgotaVyh,z.name from phonemask p left outer join "
        "zone z on z.id=p.id_zone order by z.name");
}

// --- holidays -------------------------------------------------------------------------------

QString HolidayListSql()
{
    return QStringLiteral("select * from holidays");
}

QString DuplicateHolidaysSql()
{
    return QStringLiteral("SELECT A.* FROM holidays A INNER JOIN (SELECT data_hol f FROM holidays GROUP BY data_hol "
                          "HAVING COUNT(*)>1) B ON A.data_hol=B.f ORDER BY A.data_hol");
}

QString InsertNewHolidaySql()
{
    return QStringLiteral("insert into holidays (descr_hol,data_hol) values (\"Новый праздник\",now())");
}

QString UpdateHolidaySql(qint64 holidayId, const QString &name, const QDate &date)
{
    return QStringLiteral("update holidays set descr_hol=") + SqlQuote(name.trimmed()) + QStringLiteral(", data_hol=") +
           SqlDate(date) + QStringLiteral(" where id_holiday=") + num(holidayId);
}

QString DeleteHolidaySql(qint64 holidayId)
{
    return QStringLiteral("delete from holidays where id_holiday=") + num(holidayId);
}

// --- black list -----------------------------------------------------------------------------

QString BlackListSql()
{
    return QStringLiteral("select * from ats_blackList order by blackNum");
}

QString InsertBlackNumberSql(const QString &number, const QString &note)
{
    return QStringLiteral("insert into ats_blacklist (blackNum,descr) values (") + SqlQuote(number.trimmed()) +
           QStringLiteral(", ") + SqlQuote(note.trimmed()) + QLatin1Char(')');
}

QString UpdateBlackNumberSql(qint64 id, const QString &number, const QString &note)
{
    return QStringLiteral("update ats_blacklist set blackNum=") + SqlQuote(number.trimmed()) +
           QStringLiteral(", descr=") + SqlQuote(note.trimmed()) + QStringLiteral(" where id=") + num(id);
}

QString DeleteBlackNumberSql(qint64 id)
{
    return QStringLiteral("delete from ats_blacklist where id=") + num(id);
}

} // namespace tariffs
