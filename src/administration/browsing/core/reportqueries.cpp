#include "administration/browsing/core/reportqueries.h"

#include "administration/browsing/core/calllist.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QSqlQuery>

#include <array>

namespace browsing {

namespace {

const QString kShortDate = QStringLiteral("dd.MM.yyyy");
const QString kShortYearDate = QStringLiteral("dd.MM.yy");

ReportDescriptor report(const char *name, const char *caption, ReportInput input, bool summa = false,
                        bool total = false)
{
    const QString n = QString::fromUtf8(name);
    return {n, QString::fromUtf8(caption), n + QStringLiteral(".frf"), input, summa, total};
}

// " and ph.org=" + key, or nothing for all organisations.
QString orgPart(const QString &orgKey)
{
    return OrgCondition(orgKey);
}

// The key itself once it is known to be a number (AppError otherwise).
QString checkedOrgKey(const QString &orgKey)
{
    OrgCondition(orgKey);
    return orgKey;
}

QString periodWhere(const QDate &start, const QDate &end)
{
    return QStringLiteral(" where ") + PeriodCondition(start, end);
}

// The upper-case nominative month names of the year report.
const std::array<const char *, 12> kMonthNames = {"ЯНВАРЬ", "ФЕВРАЛЬ", "МАРТ",     "АПРЕЛЬ",  "МАЙ",    "ИЮНЬ",
                                                  "ИЮЛЬ",   "АВГУСТ",  "СЕНТЯБРЬ", "ОКТЯБРЬ", "НОЯБРЬ", "ДЕКАБРЬ"};

// The call list select with the conditions the two print dialogs share.
QString printDialogQuery(const PrintDialogFilter &f, const QString &ordering)
{
    QString sql = CallListSelect() + QStringLiteral("  where 1=1  and ") + PeriodCondition(f.start, f.end);
    if (f.employee)
        sql += QStringLiteral(" and ph.owner_ext=") + QString::number(*f.employee) + QStringLiteral(" ");
    if (!f.allLines && !f.lines.isEmpty()) {
        QStringList quoted;
        for (const QString &line : f.lines)
            quoted << SqlQuote(line);
        sql += ExternalLinesCondition(quoted.join(QLatin1Char(',')));
    }
    const QString prefix = f.prefix.trimmed();
    if (!f.allNumbers && !prefix.isEmpty())
        sql += QStringLiteral(" and ph.CallNumb like ") + NumberPrefixPattern(prefix) + QStringLiteral(" ");
    return sql + DirectionCondition(f.direction) + orgPart(f.orgKey) + ordering;
}

} // namespace

QString ExternalLinesCondition(const QString &quotedNumbers)
{
    // A call keeps the external number where the line was converted at import, and the
    // PBX's own line otherwise: the line table leads from one to the other. Lines that
    // are both numbers compare as numbers ("05" is line 5).
    return QStringLiteral(" and (ph.LineNumb in (") + quotedNumbers +
           QStringLiteral(") or exists (select 1 from ats_num_conversion nc where nc.n_number in (") + quotedNumbers +
           QStringLiteral(") and (nc.n_line = ph.LineNumb or (trim(nc.n_line) regexp \"^[0-9]+$\" and "
                          "trim(ph.LineNumb) regexp \"^[0-9]+$\" and cast(trim(nc.n_line) as unsigned) = "
                          "cast(trim(ph.LineNumb) as unsigned))))) ");
}

const QList<ReportDescriptor> &ReportDescriptors()
{
    using enum ReportInput;
    static const QList<ReportDescriptor> all = {
        report("printGroupDeps", "Департаменты", Period, true, true),
        report("printGroupDiv", "Отделы", Period, true, true),
        report("printGroupSotr", "Сотрудники/абоненты", Dialog),
        report("printLinesOne", "Линии", Dialog),
        report("printDep_sum", "Департаменты", Period),
        report("printDiv_sum", "Отделы", Period),
        report("printSotr_sum", "Сотрудники", Period),
        report("printDoljn_sum", "Должности", Period),
        report("printSotrReg", "Звонки по регионам", Period),
        report("printYearRegion", "За год по месяцам", Year, true, true),
        report("printMobile", "Звонки на мобильный", Period),
        report("rooms", "Звонки по комнатам", Period, false, true),
        report("mainGrid", "Печать списка (таблицы)", CurrentList),
        report("printSotr_mask", "По выбранному сотруднику/абоненту", Dialog, true, true),
        report("deps_kol_gr", "Звонки по департаментам", Period),
        report("Div_kol_gr", "Звонки по отделам", Period),
        report("people_kol_gr", "Звонки по сотрудникам/абонентам", Period),
        report("ringRegion_kol", "Звонки по регионам", Period),
        report("zagrLines_g", "Загрузка линий (транков)", Period, true, true),
    };
    return all;
}

const ReportDescriptor *FindReport(const QString &name)
{
    for (const ReportDescriptor &d : ReportDescriptors())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

QString UnitCondition(const ReportUnit &unit)
{
    switch (unit.kind) {
    case ReportUnit::Kind::None:
        return {};
    case ReportUnit::Kind::Department:
        return QStringLiteral(" and ph.departm=") + SqlNumber(unit.id) + QStringLiteral(" ");
    case ReportUnit::Kind::Division:
        return QStringLiteral(" and ph.division=") + SqlNumber(unit.id) + QStringLiteral(" ");
    }
    return {};
}

QString PeriodCondition(const QDate &start, const QDate &end)
{
    if (!end.isValid())
        SqlDate(end); // raises the conversion error
    return QStringLiteral("ph.ats_DateTime >= ") + SqlDate(start) + QStringLiteral(" and ph.ats_DateTime < ") +
           SqlDate(end.addDays(1)) + QStringLiteral(" ");
}

QString PeriodReportQuery(const QString &name, const ReportRequest &r)
{
    const ReportDescriptor *d = FindReport(name);
    if (!d || d->input != ReportInput::Period)
        throw AppError(QStringLiteral("Нет отчёта за период: ") + name, ErrorKind::Conversion);
    const QString &n = d->name;
    if (n == QLatin1String("printGroupDeps"))
        return DepartmentDetailQuery(r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("printGroupDiv"))
        return DivisionDetailQuery(r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("printDep_sum"))
        return SummaryQuery(1, r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("printDiv_sum"))
        return SummaryQuery(2, r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("printSotr_sum"))
        return SummaryQuery(3, r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("printDoljn_sum"))
        return SummaryQuery(4, r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("printSotrReg"))
        return RegionQuery(r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("printMobile"))
        return MobileQuery(r.start, r.end, r.unit);
    if (n == QLatin1String("rooms"))
        return RoomsQuery(r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("deps_kol_gr"))
        return GraphicStatisticQuery(1, r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("Div_kol_gr"))
        return GraphicStatisticQuery(2, r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("people_kol_gr"))
        return GraphicStatisticQuery(3, r.start, r.end, r.orgKey, r.unit);
    if (n == QLatin1String("ringRegion_kol"))
        return DirectionChartQuery(r.start, r.end, r.orgKey, r.unit);
    return LineLoadQuery(r.start, r.end, r.orgKey, r.unit);
}

QString DepartmentDetailQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit)
{
    return CallListSelect() + periodWhere(start, end) + QStringLiteral("and trim(ph.IncomingMark) = \"\" ") +
           orgPart(orgKey) + UnitCondition(unit) + QStringLiteral(" order by ph.departm,ph.ats_DateTime \r\n\r\n");
}

QString DivisionDetailQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit)
{
    return CallListSelect() + periodWhere(start, end) + QStringLiteral("and trim(ph.IncomingMark) = \"\" ") +
           orgPart(orgKey) + UnitCondition(unit) + QStringLiteral(" order by ph.division, ph.ats_DateTime ");
}

QString SummaryQuery(int type, const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit)
{
    static const std::array<const char *, 4> orderings = {
        "order by dp_name,dv_name,pe_name ", "order by dv_name,dp_name,pe_name ", "order by pe_name,dv_name,dp_name ",
        "order by dp_name,doljn_name "};
    if (type < 1 || type > 4)
        throw AppError(QStringLiteral("Неверный тип отчёта: ") + QString::number(type), ErrorKind::Conversion);
    return QStringLiteral(
               "select count(id_phone) kol, sum(ring_money) sum_money,CAST(sum(SpeakTimeSec) AS SIGNED) sec, "
               "IFNULL(dp.name,\"Не указан\") dp_name, IFNULL(dv.name,\"Не указан\") dv_name, IFNULL(pe.name,\"Не "
               "указан\") pe_name,  IFNULL(dol.name,\"Не указано\") doljn_name  from ats_phone ph  left outer join "
               "ats_departm dp on dp.id_dep=ph.departm  left outer join ats_division dv on dv.id_div=ph.division left "
               "outer join ats_people pe on pe.id_people=ph.owner_ext  left outer join ats_doljnost dol on "
               "dol.idDolj=ph.doljnost ") +
           periodWhere(start, end) + QStringLiteral("and ph.IncomingMark <> \"I\" ") + orgPart(orgKey) +
           UnitCondition(unit) +
           (type == 4 ? QStringLiteral(" group by ph.doljnost,ph.departm ")
                      : QStringLiteral(" group by ph.owner_ext,ph.division,ph.departm ")) +
           QString::fromUtf8(orderings[size_t(type - 1)]);
}

QString RegionQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit)
{
    return QStringLiteral(
               "select count(ph.LineNumb) kol,sum(ring_money) ring_money,ph.intNumb,sum(SpeakTimeSec) sec, dp.name "
               "dp_name, dv.name dv_name, pe.name pe_name, pm.pDirection, pH.owner_ext, "
               "concat(ifnull(pe.id_people,0),\"/\",if(pe.id_people is null,ph.intNumb,\"\")) grp from ats_phone ph "
               "left outer "
               "join ats_departm dp on dp.id_dep=ph.departm left outer join ats_division dv on dv.id_div=ph.division "
               "left outer join ats_people pe on pe.id_people=ph.owner_ext left outer join phoneMask pm on "
               "pm.idMask=ph.id_mask") +
           periodWhere(start, end) + QStringLiteral("and trim(ph.IncomingMark) = \"\" ") + orgPart(orgKey) +
           UnitCondition(unit) +
           QStringLiteral(" group by ph.owner_ext,grp,ph.division,ph.departm,pm.pDirection order by pe_name,grp");
}

QString MobileQuery(const QDate &start, const QDate &end, const ReportUnit &unit)
{
    return QStringLiteral("select tp.NameTarPlan,ph.direction,ph.CallNumb, sum(ph.ring_money) summa, "
                          "count(ph.id_phone) rings,sum(ph.speakTimeSec) sec from ats_phone ph left outer join "
                          "ats_tarplan tp on tp.idPlan=ph.tarPlan where ph.isMobile=1 and ") +
           PeriodCondition(start, end) + UnitCondition(unit) +
           QStringLiteral("group by ph.id_mask,ph.tarPlan order by ph.tarPlan,ph.Direction,summa");
}

QString RoomsQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit)
{
    return QStringLiteral("SELECT distinct r.id, r.name room, p.ext, p.name fio, d.name dojn, "
                          "sum(ring_money)ring_money, sum(speakTimeSec)speakTimeSec  FROM room r  join ats_people p "
                          "on p.id_room = r.id join ats_phone ph on ph.owner_ext = p.id_people join ats_doljnost d "
                          "on d.idDolj = ph.doljnost") +
           periodWhere(start, end) + orgPart(orgKey) + UnitCondition(unit) +
           QStringLiteral(" group by room, p.id_people, dojn  order by r.name, fio, dojn, ring_money, speakTimeSec");
}

QString GraphicStatisticQuery(int type, const QDate &start, const QDate &end, const QString &orgKey,
                              const ReportUnit &unit)
{
    static const std::array<std::pair<const char *, const char *>, 3> kinds = {{
        {"ifNull(dp.name,\"Не определено\") dp_name ", " group by dp_name order by kol "},
        {"ifNull(dv.name,\"Не определено\") dv_name ", " group by dv_name order by kol "},
        {"ifNull(pe.name,\"Не определено\") pe_name ", " group by pe_name order by kol "},
    }};
    if (type < 1 || type > 3)
        throw AppError(QStringLiteral("Неверный тип отчёта: ") + QString::number(type), ErrorKind::Conversion);
    const auto &[column, grouping] = kinds[size_t(type - 1)];
    return QStringLiteral("select count(ph.id_phone) kol, sum(ring_money) summa, ") + QString::fromUtf8(column) +
           QStringLiteral("from ats_phone ph left outer join ats_departm dp on dp.id_dep=ph.departm left outer join "
                          "ats_division dv on dv.id_div=ph.division left outer join ats_people pe on "
                          "pe.id_people=ph.owner_ext") +
           periodWhere(start, end) + QStringLiteral("and ph.IncomingMark <> \"I\" ") + orgPart(orgKey) +
           UnitCondition(unit) + QString::fromUtf8(grouping);
}

QString PeopleChartQuery(const QDate &start, const QDate &end, const QString &orgKey)
{
    return QStringLiteral("select ifNull(pe.name,\"Не определено\") pe_name, count(ph.id_phone) kol, "
                          "ifnull(sum(ph.ring_money),0) summa, ifnull(sum(ph.SpeakTimeSec),0) sec from ats_phone ph "
                          "left outer join ats_people pe on pe.id_people=ph.owner_ext") +
           periodWhere(start, end) + QStringLiteral("and ph.IncomingMark <> \"I\" ") + orgPart(orgKey) +
           QStringLiteral(" group by pe_name");
}

QString DirectionChartQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit)
{
    return QStringLiteral("select count(ph.id_phone) kol, sum(ring_money) summa, ifNull(pm.pDirection,\"Не "
                          "определено\") direction from ats_phone ph left outer join phonemask pm on "
                          "pm.idMask=ph.id_mask ") +
           periodWhere(start, end) + QStringLiteral("and ph.IncomingMark <> \"I\" ") + orgPart(orgKey) +
           UnitCondition(unit) + QStringLiteral(" group by ph.direction order by kol,summa, direction ");
}

QString LineLoadQuery(const QDate &start, const QDate &end, const QString &orgKey, const ReportUnit &unit)
{
    return QStringLiteral("select cast(count(ph.LineNumb) as signed) kol, CAST(trim(ph.LineNumb) AS SIGNED) "
                          "LineNumb, ifnull(sum(ph.ring_money),0) summa from ats_phone ph") +
           periodWhere(start, end) + QStringLiteral("and trim(ph.IncomingMark) = \"\" ") + orgPart(orgKey) +
           UnitCondition(unit) + QStringLiteral(" group by ph.LineNumb order by lpad(ph.LineNumb,5,\" \"),kol");
}

void RunReportStatements(Database &db, const ReportStatements &statements,
                         const std::function<void(const QString &select)> &use)
{
    try {
        for (const QString &sql : statements.prepare)
            db.ExecSql(sql);
        use(statements.select);
    } catch (...) {
        try {
            db.ExecSql(statements.cleanup);
        } catch (...) {
            // the first error is the one to report
        }
        throw;
    }
    db.ExecSql(statements.cleanup);
}

QString YearListQuery(const QString &orgKey)
{
    QString org;
    if (orgKey != QLatin1String(AllOrgKey))
        org = QStringLiteral("and org=") + checkedOrgKey(orgKey);
    return QStringLiteral("select distinct YEAR(ats_datetime) year from ats_phone where trim(IncomingMark) = \"\" ") +
           org + QStringLiteral(" order by year ");
}

QString YearText(int year)
{
    return QString::number(year) + QStringLiteral(" год");
}

ReportStatements YearReportStatements(int year, const QString &orgKey)
{
    if (year < 1 || year > 9998)
        throw AppError(QStringLiteral("Неверный год: ") + QString::number(year), ErrorKind::Conversion);
    const QString drop = QStringLiteral("drop table if exists tmp_yearReg");
    ReportStatements s;
    s.prepare << drop;
    s.prepare << QStringLiteral("create temporary table tmp_yearReg select cast(month(ats_datetime) as char(30)) "
                                "month, month(ats_datetime) orderMonth,count(ph.id_phone) kol,sum(ph.ring_money) "
                                "ring_money, sum(SpeakTimeSec) sec, pm.pDirection from ats_phone ph left outer join "
                                "phoneMask pm on pm.idMask=ph.id_mask where  trim(ph.IncomingMark) = \"\" and ") +
                     PeriodCondition(QDate(year, 1, 1), QDate(year, 12, 31)) + orgPart(orgKey) +
                     QStringLiteral(" group by month,pm.pDirection order by month");
    for (int n = 1; n <= 12; ++n)
        s.prepare << QStringLiteral("update tmp_yearReg set month=") +
                         SqlQuote(QString::fromUtf8(kMonthNames[size_t(n - 1)])) + QStringLiteral(" where month=") +
                         SqlQuote(QString::number(n));
    s.select = QStringLiteral("select * from tmp_yearReg order by orderMonth");
    s.cleanup = drop;
    return s;
}

namespace {

// The outgoing calls of the chart window from start up to (not including) end.
QString chartWhere(const QDate &start, const QDate &end, const QString &orgKey)
{
    if (!start.isValid())
        SqlDate(start); // raises the conversion error
    return QStringLiteral(" where ph.IncomingMark <> \"I\" and ph.ats_DateTime >= ") + SqlDate(start) +
           QStringLiteral(" and ph.ats_DateTime < ") + SqlDate(end) + QStringLiteral(" ") + OrgCondition(orgKey);
}

QString chartListQuery(const QString &part, const QString &orgKey)
{
    QString org;
    if (orgKey != QLatin1String(AllOrgKey))
        org = QStringLiteral("and org=") + checkedOrgKey(orgKey);
    return QStringLiteral("select ") + part + QStringLiteral("(ats_datetime) ") + part.toLower() +
           QStringLiteral(" from ats_phone where IncomingMark <> \"I\" ") + org +
           QStringLiteral(" and ats_datetime <> 0 group by ") + part.toLower() +
           QStringLiteral(" order by max(ats_datetime) DESC");
}

} // namespace

QString ChartYearsQuery(const QString &orgKey)
{
    return chartListQuery(QStringLiteral("YEAR"), orgKey);
}

QString ChartMonthsQuery(const QString &orgKey)
{
    return chartListQuery(QStringLiteral("MONTH"), orgKey);
}

QString ChartCallBoundsQuery()
{
    return QStringLiteral("select min(ats_DateTime), max(ats_DateTime) from ats_phone where ats_DateTime > 0");
}

QString ChartNewestCallQuery(int year, int month, const QString &orgKey)
{
    const QDate start(year, month, 1);
    return QStringLiteral("select ph.ats_DateTime from ats_phone ph") + chartWhere(start, start.addMonths(1), orgKey) +
           QStringLiteral(" order by ph.ats_DateTime desc limit 1");
}

ChartLists ReadChartLists(Database &db, const QString &orgKey)
{
    constexpr int kMostMonths = 240;
    ChartLists lists;
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, ChartCallBoundsQuery(), true);
    QDate first, last;
    if (q.next()) {
        first = q.value(0).toDate();
        last = q.value(1).toDate();
    }
    if (!first.isValid() || !last.isValid())
        return lists;
    const int span = (last.year() - first.year()) * 12 + last.month() - first.month();
    if (span >= kMostMonths) {
        for (auto [sql, list] :
             {std::pair{ChartYearsQuery(orgKey), &lists.years}, std::pair{ChartMonthsQuery(orgKey), &lists.months}}) {
            db.OpenSql(q, sql, true);
            while (q.next())
                list->append(q.value(0).toInt());
        }
        return lists;
    }
    // Newest first: a year or a month enters the lists with its newest call.
    for (QDate month(last.year(), last.month(), 1); month >= QDate(first.year(), first.month(), 1);
         month = month.addMonths(-1)) {
        db.OpenSql(q, ChartNewestCallQuery(month.year(), month.month(), orgKey), true);
        if (!q.next())
            continue;
        if (!lists.years.contains(month.year()))
            lists.years << month.year();
        if (!lists.months.contains(month.month()))
            lists.months << month.month();
    }
    return lists;
}

QString ChartMonthQuery(int year, int month, const QString &orgKey)
{
    const QDate start(year, month, 1);
    return QStringLiteral("select dayofmonth(ph.ats_DateTime) dayRing, count(ph.id_phone) kol, sum(ph.ring_money) "
                          "ring_money, sum(ph.SpeakTimeSec) sec from ats_phone ph") +
           chartWhere(start, start.addMonths(1), orgKey) + QStringLiteral(" group by dayRing order by dayRing");
}

QString ChartYearQuery(int year, const QString &orgKey)
{
    const QDate start(year, 1, 1);
    return QStringLiteral("select month(ph.ats_DateTime) month, count(ph.id_phone) kol, sum(ph.ring_money) "
                          "ring_money, sum(ph.SpeakTimeSec) sec from ats_phone ph") +
           chartWhere(start, start.addYears(1), orgKey) + QStringLiteral(" group by month order by month");
}

QString PrintPeopleListQuery(const QString &orgKey)
{
    QString where;
    if (orgKey != QLatin1String(AllOrgKey))
        where = QStringLiteral("where org=") + checkedOrgKey(orgKey);
    return QStringLiteral("select distinct name,id_people from ats_people ") + where + QStringLiteral(" order by name");
}

QString PrintLinesListQuery()
{
    return QStringLiteral("select distinct n_line,n_number from ats_num_conversion order by LPAD(n_number,10,\"0\")");
}

QString EmployeePrintQuery(const PrintDialogFilter &filter)
{
    return printDialogQuery(filter, QStringLiteral(" order by pe_name, ph.ats_DateTime"));
}

QString LinePrintQuery(const PrintDialogFilter &filter)
{
    return printDialogQuery(filter, QStringLiteral(" order by ph.lineNumb, ph.ats_DateTime"));
}

QString PrefixNumbersText(const QStringList &prefixes)
{
    QStringList out;
    for (const QString &p : prefixes)
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out.join(QLatin1Char(','));
}

ReportStatements EmployeePrefixStatements(const EmployeePrefixRequest &r)
{
    QStringList conditions;
    for (const QString &p : r.prefixes)
        if (!p.trimmed().isEmpty())
            conditions << QStringLiteral(" CallNumb like ") + NumberPrefixPattern(p.trimmed()) + QStringLiteral(" ");
    if (conditions.isEmpty())
        throw AppError(QStringLiteral("Укажите хотя бы один номер или его часть"), ErrorKind::Conversion);
    QString selection =
        QStringLiteral(
            "select ph.*, dp.name dp_name, dv.name dv_name, do.name do_name, pe.name pe_name, tp.NameTarPlan, "
            "pm.mask from ats_phone ph left outer join ats_departm dp on dp.id_dep=ph.departm left outer join "
            "ats_division dv on dv.id_div=ph.division left outer join ats_people pe on pe.id_people=ph.owner_ext "
            "left outer join ats_doljnost do on do.idDolj=ph.doljnost left outer join ats_tarplan tp on "
            "tp.idPlan=ph.tarPlan left outer join phonemask pm on pm.idMask=ph.id_mask where ph.owner_ext=") +
        QString::number(r.ownerExt) + QStringLiteral(" and (") + conditions.join(QStringLiteral("or")) +
        QStringLiteral(") ");
    if (r.byPeriod)
        selection += QStringLiteral(" and ") + PeriodCondition(r.start, r.end);
    selection += QStringLiteral(" and trim(ph.IncomingMark) <> \"I\" ");

    const QString drop = QStringLiteral("drop table if exists tmp_sotr");
    ReportStatements s;
    s.prepare << drop << QStringLiteral("create temporary table tmp_sotr ") + selection;
    s.select = QStringLiteral("select dp_name, dv_name, pe_name, count(id_phone) kol, sum(ring_money) ring_money, "
                              "sum(SpeakTimeSec) Sec, IF(Direction=\"\",\"?\",Direction) Direction, accountCode, "
                              "mask,NameTarPlan from tmp_sotr group by id_mask order by mask ");
    s.cleanup = drop;
    return s;
}

QList<std::pair<QString, QVariant>> ReportVariableValues(const ReportDescriptor &report, const ReportRequest &r,
                                                         const QString &orgName, const QString &numbers)
{
    QList<std::pair<QString, QVariant>> v;
    const bool dialog = report.input == ReportInput::Dialog;
    const bool mobile = report.name == QLatin1String("printMobile");
    v.append({QStringLiteral("organization"), mobile ? QString() : orgName});
    if (report.input == ReportInput::Year) {
        v.append({QStringLiteral("year"), YearText(r.year)});
    } else if (report.name == QLatin1String("printSotr_mask")) {
        v.append({QStringLiteral("numbers"), numbers});
        v.append({QStringLiteral("dataS"), r.start.isValid() ? r.start.toString(kShortDate) : QString()});
        v.append({QStringLiteral("dataPo"), r.end.isValid() ? r.end.toString(kShortDate) : QString()});
    } else {
        const QString &format = dialog ? kShortYearDate : kShortDate;
        v.append({QStringLiteral("dataS"), r.start.toString(format)});
        v.append({QStringLiteral("dataPo"), r.end.toString(format)});
    }
    if (report.input == ReportInput::CurrentList)
        v.append({QStringLiteral("criteria"), r.criteria});
    if (mobile) {
        v.append({QStringLiteral("D1"), r.start.toString(kShortYearDate)});
        v.append({QStringLiteral("D2"), r.end.toString(kShortYearDate)});
    }
    if (report.setsSumma)
        v.append({QStringLiteral("summa"), 0});
    if (report.setsTotal)
        v.append({QStringLiteral("total"), 0});
    return v;
}

EmptyReportMessage EmptyReportText(const ReportDescriptor &report, const ReportRequest &r)
{
    const QString &n = report.name;
    const bool dialog = report.input == ReportInput::Dialog;
    const QString &format = dialog ? kShortYearDate : kShortDate;
    const QString period = QStringLiteral("За период c \"") + r.start.toString(format) + QStringLiteral("\" по \"") +
                           r.end.toString(format) + QStringLiteral("\" ");
    EmptyReportMessage m{QStringLiteral(" Печать "), period + QStringLiteral("записей по данному запросу не найдено"),
                         10};
    if (report.input == ReportInput::Year)
        m.text = QStringLiteral("За период за \"") + YearText(r.year) + QStringLiteral("\" ничего не найдено");
    else if (n == QLatin1String("printMobile"))
        m.text = QStringLiteral("За период с \"") + r.start.toString(kShortYearDate) + QStringLiteral("\" по \"") +
                 r.end.toString(kShortYearDate) + QStringLiteral("\" ничего не найдено");
    else if (n == QLatin1String("rooms"))
        m.text = period + QStringLiteral("ничего не найдено");
    else if (report.input == ReportInput::CurrentList)
        m.text = QStringLiteral("Записей по данному запросу не найдено");
    else if (n == QLatin1String("printSotr_mask"))
        m.text = QStringLiteral(" Ничего не найдено ");
    else if (dialog)
        m.timeoutSeconds = 0;
    return m;
}

QString OrganisationName(Database &db, const QString &orgKey)
{
    if (orgKey == QLatin1String(AllOrgKey))
        return {};
    return db.SelectText(QStringLiteral("select NameOrg from ats_org where id=") + checkedOrgKey(orgKey)).trimmed();
}

} // namespace browsing
