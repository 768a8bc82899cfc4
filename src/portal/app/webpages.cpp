#include "portal/app/webpages.h"

#include "administration/browsing/core/reportqueries.h"
#include "administration/reports/core/reportjob.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/core/reportvariables.h"
#include "portal/app/webhtml.h"
#include "portal/app/webserver.h"
#include "portal/core/portaldata.h"
#include "portal/core/webparams.h"
#include "portal/core/websession.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/exporttable.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <httplib.h>
#include <mutex>

namespace portal {

namespace {

constexpr int kPageSize = 50;

const QString kFrom = QStringLiteral("from"), kTo = QStringLiteral("to"), kNumber = QStringLiteral("number"),
              kSort = QStringLiteral("sort"), kDir = QStringLiteral("dir"), kPage = QStringLiteral("page"),
              kUnit = QStringLiteral("unit"), kBy = QStringLiteral("by"), kPer = QStringLiteral("per"),
              kMonth = QStringLiteral("month"), kYear = QStringLiteral("year");

QList<QPair<QString, QString>> paramsOf(const httplib::Request &req)
{
    QList<QPair<QString, QString>> items;
    for (const auto &[name, value] : req.params)
        items.append({QString::fromStdString(name), QString::fromStdString(value)});
    return items;
}

QString dateText(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// "d5" a department, "v3" a division.
std::optional<UnitRef> unitParam(const WebParams &p)
{
    const QString value = p.raw(kUnit);
    if (value.isEmpty())
        return std::nullopt;
    static const QRegularExpression form(QStringLiteral("^([dv])([1-9][0-9]{0,8})$"));
    const QRegularExpressionMatch m = form.match(value);
    if (!m.hasMatch())
        throw ParamError{QStringLiteral("Неверный параметр запроса: unit")};
    return UnitRef{m.captured(1) == QLatin1String("d") ? UnitRef::Department : UnitRef::Division,
                   m.captured(2).toInt()};
}

QString unitKey(const UnitRef &u)
{
    return (u.kind == UnitRef::Department ? QStringLiteral("d") : QStringLiteral("v")) + QString::number(u.id);
}

// The period of a page: from..to, the current month up to today by default.
struct Period {
    QDate from;
    QDate to;
};

Period periodParams(const WebParams &p)
{
    const QDate today = QDate::currentDate();
    Period period{p.date(kFrom, QDate(today.year(), today.month(), 1)), p.date(kTo, today)};
    CheckPeriod(period.from, period.to, MaxPeriodDays);
    return period;
}

// The current parameters with some replaced (an empty value drops the parameter).
QString linkWith(const QString &path, QList<QPair<QString, QString>> params,
                 const QList<QPair<QString, QString>> &changes)
{
    for (const auto &[name, value] : changes) {
        params.erase(std::remove_if(params.begin(), params.end(), [&](const auto &it) { return it.first == name; }),
                     params.end());
        if (!value.isEmpty())
            params.append({name, value});
    }
    const QString query = QueryString(params);
    return query.isEmpty() ? path : path + QLatin1Char('?') + query;
}

// A table: the captions link to the same page sorted by that column (again: the other way).
QString tableHtml(const QString &path, const QList<QPair<QString, QString>> &params, const QStringList &keys,
                  const QStringList &headers, const QList<QStringList> &rows, const QString &sortKey, bool descending,
                  const QList<int> &numericColumns = {})
{
    QString html = QStringLiteral("<div class=\"scroll\"><table class=\"data\"><thead><tr>");
    for (int c = 0; c < headers.size(); ++c) {
        const bool sorted = keys.value(c) == sortKey;
        const QString dir = sorted && !descending ? QStringLiteral("desc") : QStringLiteral("asc");
        const QString mark = sorted ? (descending ? QStringLiteral(" ▼") : QStringLiteral(" ▲")) : QString();
        html += (numericColumns.contains(c) ? QStringLiteral("<th class=\"num\"><a href=\"")
                                            : QStringLiteral("<th><a href=\"")) +
                Esc(linkWith(path, params, {{kSort, keys.value(c)}, {kDir, dir}, {kPage, QString()}})) +
                QStringLiteral("\">") + Esc(headers[c]) + mark + QStringLiteral("</a></th>");
    }
    html += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList &row : rows) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < row.size(); ++c)
            html += (numericColumns.contains(c) ? QStringLiteral("<td class=\"num\">") : QStringLiteral("<td>")) +
                    Esc(row[c]) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    if (rows.isEmpty())
        html += QStringLiteral("<tr><td colspan=\"%1\" class=\"empty\">Записей не найдено</td></tr>")
                    .arg(std::max<qsizetype>(1, headers.size()));
    return html + QStringLiteral("</tbody></table></div>");
}

QString pagerHtml(const QString &path, const QList<QPair<QString, QString>> &params, int page, qint64 total)
{
    const qint64 pages = std::max<qint64>(1, (total + kPageSize - 1) / kPageSize);
    QString html = QStringLiteral("<p class=\"pager\">");
    if (page > 1)
        html += QStringLiteral("<a href=\"") + Esc(linkWith(path, params, {{kPage, QString::number(page - 1)}})) +
                QStringLiteral("\" id=\"prev\">← Назад</a> ");
    html += QStringLiteral("Страница %1 из %2").arg(page).arg(pages);
    if (page < pages)
        html += QStringLiteral(" <a href=\"") + Esc(linkWith(path, params, {{kPage, QString::number(page + 1)}})) +
                QStringLiteral("\" id=\"next\">Вперёд →</a>");
    return html + QStringLiteral("</p>");
}

QString hiddenInput(const QString &name, const QString &value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"") + Esc(name) + QStringLiteral("\" value=\"") + Esc(value) +
           QStringLiteral("\">");
}

// The units a user may choose on a page (UnitChoices): none for an employee, the headed
// ones for a head, every one for the administrator. Shown when there is a choice.
QString unitSelect(PageContext &c, const std::optional<UnitRef> &unit, bool allowAll)
{
    const QList<UnitChoice> choices = UnitChoices(c.db, c.user);
    if (choices.size() < 2)
        return {};
    QString html = QStringLiteral("<label>Подразделение <select name=\"unit\" id=\"unit\">");
    if (allowAll)
        html += QStringLiteral("<option value=\"\">все</option>");
    for (const UnitChoice &choice : choices)
        html += QStringLiteral("<option value=\"") + unitKey(choice.unit) + QLatin1Char('"') +
                (unit && *unit == choice.unit ? QStringLiteral(" selected") : QString()) + QLatin1Char('>') +
                Esc(choice.name) + QStringLiteral("</option>");
    return html + QStringLiteral("</select></label>");
}

QString periodInputs(const Period &period)
{
    return QStringLiteral("<label>С <input type=\"date\" name=\"from\" id=\"from\" value=\"") +
           period.from.toString(Qt::ISODate) +
           QStringLiteral("\"></label><label>по <input type=\"date\" name=\"to\" id=\"to\" value=\"") +
           period.to.toString(Qt::ISODate) + QStringLiteral("\"></label>");
}

// --- calls ------------------------------------------------------------------------------

struct ScopePage {
    CallScope scope;
    QString path;
    QString title;
};

const QList<ScopePage> &scopePages()
{
    static const QList<ScopePage> pages{
        {CallScope::Own, QStringLiteral("/calls/own"), QStringLiteral("Мои звонки")},
        {CallScope::Unit, QStringLiteral("/calls/unit"), QStringLiteral("Звонки подразделения")},
        {CallScope::All, QStringLiteral("/calls/all"), QStringLiteral("Все звонки")},
    };
    return pages;
}

CallQuery callQuery(const WebParams &p, CallScope scope, bool paged)
{
    QStringList allowed{kFrom, kTo, kNumber, kSort, kDir};
    if (paged)
        allowed << kPage;
    if (scope == CallScope::Unit)
        allowed << kUnit;
    p.allowOnly(allowed);
    const Period period = periodParams(p);
    CallQuery q;
    q.from = period.from;
    q.to = period.to;
    q.scope = scope;
    q.unit = unitParam(p);
    q.number = p.phoneNumber(kNumber);
    q.sortKey = p.choice(kSort, QString(), CallSortKeys());
    q.descending = p.choice(kDir, QStringLiteral("desc"), {QStringLiteral("asc"), QStringLiteral("desc")}) ==
                   QLatin1String("desc");
    if (paged) {
        const int page = p.integer(kPage, 1, 1, MaxOffset / kPageSize);
        q.offset = (page - 1) * kPageSize;
    }
    q.limit = kPageSize;
    return q;
}

// The unit page of a user who heads nothing (the administrator) needs a unit: the first
// of those offered.
void defaultUnit(PageContext &c, CallQuery &q)
{
    if (q.scope != CallScope::Unit || q.unit || !c.user.headedUnits.isEmpty())
        return;
    const QList<UnitChoice> choices = UnitChoices(c.db, c.user);
    if (!choices.isEmpty())
        q.unit = choices.first().unit;
}

void callsPage(PageContext &c, const ScopePage &sp)
{
    const WebParams p(paramsOf(c.r.req));
    CallQuery q = callQuery(p, sp.scope, true);
    defaultUnit(c, q);
    q.withSums = true;
    const CallPage calls = ReadCalls(c.db, c.user, q);
    const QList<QPair<QString, QString>> params = paramsOf(c.r.req);
    const QString path = sp.path;

    QString body = QStringLiteral("<form method=\"get\" action=\"") + path + QStringLiteral("\" class=\"filter\">") +
                   periodInputs({q.from, q.to}) +
                   QStringLiteral("<label>Номер <input name=\"number\" id=\"number\" maxlength=\"25\" "
                                  "inputmode=\"tel\" pattern=\"[0-9*#]*\" value=\"") +
                   Esc(q.number) + QStringLiteral("\"></label>");
    if (sp.scope == CallScope::Unit)
        body += unitSelect(c, q.unit, !c.user.headedUnits.isEmpty());
    if (!q.sortKey.isEmpty())
        body += hiddenInput(kSort, q.sortKey) +
                hiddenInput(kDir, q.descending ? QStringLiteral("desc") : QStringLiteral("asc"));
    body += QStringLiteral("<button type=\"submit\" id=\"search\">Найти</button></form>");

    const int page = q.offset / kPageSize + 1;
    body += QStringLiteral("<p class=\"summary\" id=\"summary\">Звонков: %1 · время: %2 · сумма: %3</p>")
                .arg(calls.total)
                .arg(Esc(QStringLiteral("%1:%2:%3")
                             .arg(calls.seconds / 3600, 2, 10, QLatin1Char('0'))
                             .arg(calls.seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(calls.seconds % 60, 2, 10, QLatin1Char('0'))),
                     Esc(calls.money));
    QList<QPair<QString, QString>> downloadParams = params;
    downloadParams.erase(
        std::remove_if(downloadParams.begin(), downloadParams.end(), [](const auto &it) { return it.first == kPage; }),
        downloadParams.end());
    body += QStringLiteral("<p class=\"downloads\"><a href=\"") +
            Esc(linkWith(path + QStringLiteral(".pdf"), downloadParams, {})) +
            QStringLiteral("\" id=\"pdf\">Скачать PDF</a> <a href=\"") +
            Esc(linkWith(path + QStringLiteral(".xlsx"), downloadParams, {})) +
            QStringLiteral("\" id=\"xlsx\">Скачать Excel</a></p>");
    // Unsorted, the list is in the order of the call's date (the first column), the latest first.
    const QString shownSort = q.sortKey.isEmpty() ? calls.keys.value(0) : q.sortKey;
    body += tableHtml(path, params, calls.keys, calls.headers, calls.rows, shownSort, q.descending);
    body += pagerHtml(path, params, page, calls.total);
    SendHtml(c.r.res, 200, PageHtml(sp.title, body, Navigation{&c.user, &c.session, path}));
}

// Sends the file written in dir as a download, read a piece at a time as the client takes
// it (a year's PDF is not held in memory); the folder goes when the answer is sent.
void sendFile(httplib::Response &res, const std::shared_ptr<QTemporaryDir> &dir, const QString &path, const char *type,
              const QString &name)
{
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("cannot read ") + path, ErrorKind::FileIo);
    res.set_header("Content-Disposition", ("attachment; filename=\"" + name + "\"").toStdString());
    res.set_content_provider(size_t(file->size()), type,
                             [dir, file](size_t offset, size_t length, httplib::DataSink &sink) {
                                 if (!file->seek(qint64(offset)))
                                     return false;
                                 const QByteArray piece = file->read(std::min<qint64>(qint64(length), 64 * 1024));
                                 if (piece.isEmpty())
                                     return false;
                                 sink.write(piece.constData(), size_t(piece.size()));
                                 return true;
                             });
}

std::shared_ptr<QTemporaryDir> temporaryDir()
{
    auto dir = std::make_shared<QTemporaryDir>();
    if (!dir->isValid())
        throw AppError(QStringLiteral("no temporary folder"), ErrorKind::FileIo);
    return dir;
}

QString fileName(const QString &stem, const Period &period, const QString &suffix)
{
    return stem + QLatin1Char('-') + period.from.toString(Qt::ISODate) + QLatin1Char('-') +
           period.to.toString(Qt::ISODate) + QLatin1Char('.') + suffix;
}

void callsDownload(PageContext &c, const ScopePage &sp, bool pdf)
{
    const WebParams p(paramsOf(c.r.req));
    CallQuery q = callQuery(p, sp.scope, false);
    defaultUnit(c, q);
    const QString sql = VisibleCallsSql(c.user, q);
    const std::shared_ptr<QTemporaryDir> dir = temporaryDir();
    const Period period{q.from, q.to};
    if (!pdf) {
        const QString path = dir->filePath(QStringLiteral("calls.xlsx"));
        reports::WriteRowsXlsx(*reports::OpenReportRows(c.db, sql), path);
        sendFile(c.r.res, dir, path, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                 fileName(QStringLiteral("calls"), period, QStringLiteral("xlsx")));
        return;
    }
    // The printed list of the desktop's menu ("Печать списка (таблицы)"), its template and variables.
    const browsing::ReportDescriptor *menu = browsing::FindReport(QStringLiteral("mainGrid"));
    if (!menu)
        throw AppError(QStringLiteral("no list report"), ErrorKind::Other);
    const std::shared_ptr<const reports::Template> report = reports::LoadReportTemplate(menu->templateFile);
    reports::ReportVariables variables;
    reports::initializeRepConsts(c.db, variables);
    for (const auto &[name, value] : DownloadVariables(c.db, c.user, q))
        variables.set(name, value);
    const QString path = dir->filePath(QStringLiteral("calls.pdf"));
    {
        // One report drawn at a time: the fonts and the PDF writer of Qt are shared.
        static std::mutex drawing;
        std::lock_guard lock(drawing);
        reports::WriteQueryReportPdf(c.db, *report, sql, variables, c.log, path);
    }
    sendFile(c.r.res, dir, path, "application/pdf", fileName(QStringLiteral("calls"), period, QStringLiteral("pdf")));
}

// --- totals -----------------------------------------------------------------------------

struct TotalsKind {
    QString key;
    TotalsBy by;
    QString caption; // the tab
    QString column;  // the first column
};

const QList<TotalsKind> &totalsKinds()
{
    static const QList<TotalsKind> kinds{
        {QStringLiteral("employee"), TotalsBy::Employee, QStringLiteral("по сотрудникам"), QStringLiteral("Сотрудник")},
        {QStringLiteral("department"), TotalsBy::Department, QStringLiteral("по департаментам"),
         QStringLiteral("Департамент")},
        {QStringLiteral("division"), TotalsBy::Division, QStringLiteral("по отделам"), QStringLiteral("Отдел")},
        {QStringLiteral("direction"), TotalsBy::Direction, QStringLiteral("по направлениям"),
         QStringLiteral("Направление")},
        {QStringLiteral("day"), TotalsBy::Day, QStringLiteral("по дням"), QStringLiteral("День")},
        {QStringLiteral("month"), TotalsBy::Month, QStringLiteral("по месяцам"), QStringLiteral("Месяц")},
    };
    return kinds;
}

const QStringList kTotalsKeys{QStringLiteral("label"), QStringLiteral("calls"), QStringLiteral("seconds"),
                              QStringLiteral("money")};

struct TotalsRequest {
    TotalsKind kind;
    Period period;
    std::optional<UnitRef> unit;
    QString sortKey;
    bool descending = true;
    int page = 1;
    QList<TotalsRow> rows; // sorted
};

TotalsRequest readTotals(PageContext &c, bool paged)
{
    const WebParams p(paramsOf(c.r.req));
    QStringList allowed{kBy, kFrom, kTo, kUnit, kSort, kDir};
    if (paged)
        allowed << kPage;
    p.allowOnly(allowed);
    QStringList kindKeys;
    for (const TotalsKind &k : totalsKinds())
        kindKeys << k.key;
    TotalsRequest t;
    const QString by = p.choice(kBy, QStringLiteral("employee"), kindKeys);
    t.kind = *std::find_if(totalsKinds().begin(), totalsKinds().end(), [&](const auto &k) { return k.key == by; });
    t.period = periodParams(p);
    t.unit = unitParam(p);
    t.sortKey = p.choice(kSort, QString(), kTotalsKeys);
    t.descending = p.choice(kDir, QStringLiteral("desc"), {QStringLiteral("asc"), QStringLiteral("desc")}) ==
                   QLatin1String("desc");
    t.page = paged ? p.integer(kPage, 1, 1, 100000) : 1;
    t.rows = ReadTotals(c.db, c.user, t.period.from, t.period.to, t.kind.by, t.unit);
    // Without a choice the core's order stands: the top spenders first, days in time order.
    if (!t.sortKey.isEmpty()) {
        const auto less = [&](const TotalsRow &a, const TotalsRow &b) {
            if (t.sortKey == QLatin1String("calls"))
                return a.calls < b.calls;
            if (t.sortKey == QLatin1String("seconds"))
                return a.seconds < b.seconds;
            if (t.sortKey == QLatin1String("money"))
                return a.amount < b.amount;
            return t.kind.by == TotalsBy::Day || t.kind.by == TotalsBy::Month ? a.key < b.key
                                                                              : a.label.localeAwareCompare(b.label) < 0;
        };
        std::stable_sort(t.rows.begin(), t.rows.end(), [&](const TotalsRow &a, const TotalsRow &b) {
            return t.descending ? less(b, a) : less(a, b);
        });
    }
    return t;
}

QStringList totalsHeaders(const TotalsKind &kind)
{
    return {kind.column, QStringLiteral("Звонков"), QStringLiteral("Длительность"), QStringLiteral("Сумма")};
}

void totalsPage(PageContext &c)
{
    const TotalsRequest t = readTotals(c, true);
    const QList<QPair<QString, QString>> params = paramsOf(c.r.req);
    const QString path = QStringLiteral("/totals");

    QString body = QStringLiteral("<p class=\"tabs\">");
    for (const TotalsKind &k : totalsKinds())
        body += k.key == t.kind.key
                    ? QStringLiteral("<strong>") + Esc(k.caption) + QStringLiteral("</strong> ")
                    : QStringLiteral("<a href=\"") +
                          Esc(linkWith(path, params,
                                       {{kBy, k.key}, {kSort, QString()}, {kDir, QString()}, {kPage, QString()}})) +
                          QStringLiteral("\">") + Esc(k.caption) + QStringLiteral("</a> ");
    body += QStringLiteral("</p><form method=\"get\" action=\"/totals\" class=\"filter\">") +
            hiddenInput(kBy, t.kind.key) + periodInputs(t.period) + unitSelect(c, t.unit, true) +
            QStringLiteral("<button type=\"submit\" id=\"show\">Показать</button></form>");

    qint64 calls = 0;
    for (const TotalsRow &row : t.rows)
        calls += row.calls;
    body += QStringLiteral("<p class=\"summary\" id=\"summary\">%1 — %2 · групп: %3 · звонков: %4</p>")
                .arg(dateText(t.period.from), dateText(t.period.to))
                .arg(t.rows.size())
                .arg(calls);
    body += QStringLiteral("<p class=\"downloads\"><a href=\"") +
            Esc(linkWith(QStringLiteral("/totals.xlsx"), params, {{kPage, QString()}})) +
            QStringLiteral("\" id=\"xlsx\">Скачать Excel</a></p>");
    if ((t.kind.by == TotalsBy::Day || t.kind.by == TotalsBy::Month) && !t.rows.isEmpty())
        body += QStringLiteral("<div class=\"chart\">") + ChartSvg(t.rows, QStringLiteral("Звонки ") + t.kind.caption) +
                QStringLiteral("</div>");

    QList<QStringList> rows;
    const int first = (t.page - 1) * kPageSize;
    for (int i = first; i < std::min<qsizetype>(t.rows.size(), first + kPageSize); ++i) {
        const TotalsRow &row = t.rows[i];
        rows.append({row.label, QString::number(row.calls), row.duration, row.money});
    }
    body += tableHtml(path, params, kTotalsKeys, totalsHeaders(t.kind), rows, t.sortKey, t.descending, {1, 2, 3});
    body += pagerHtml(path, params, t.page, t.rows.size());
    SendHtml(c.r.res, 200,
             PageHtml(QStringLiteral("Итоги ") + t.kind.caption, body, Navigation{&c.user, &c.session, path}));
}

void totalsDownload(PageContext &c)
{
    const TotalsRequest t = readTotals(c, false);
    ExportTable table;
    table.headers = totalsHeaders(t.kind);
    table.rowCount = int(t.rows.size());
    table.value = [&](int row, int column) -> QVariant {
        const TotalsRow &r = t.rows[row];
        switch (column) {
        case 0:
            return r.label;
        case 1:
            return r.calls;
        case 2:
            return r.duration;
        default:
            return r.amount;
        }
    };
    const std::shared_ptr<QTemporaryDir> dir = temporaryDir();
    const QString path = dir->filePath(QStringLiteral("totals.xlsx"));
    ExportXlsx(table, path);
    sendFile(c.r.res, dir, path, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
             fileName(QStringLiteral("totals-") + t.kind.key, t.period, QStringLiteral("xlsx")));
}

// --- charts -----------------------------------------------------------------------------

void chartPage(PageContext &c)
{
    const WebParams p(paramsOf(c.r.req));
    p.allowOnly({kPer, kMonth, kYear, kUnit});
    const QDate today = QDate::currentDate();
    const bool perMonth = p.choice(kPer, QStringLiteral("day"), {QStringLiteral("day"), QStringLiteral("month")}) ==
                          QLatin1String("month");
    int year = p.integer(kYear, today.year(), 2000, 2099);
    int month = 0;
    if (!perMonth) {
        const QString value = p.raw(kMonth);
        static const QRegularExpression form(QStringLiteral("^(20\\d\\d)-(0[1-9]|1[0-2])$"));
        const QRegularExpressionMatch m = form.match(value);
        if (value.isEmpty()) {
            year = today.year();
            month = today.month();
        } else if (m.hasMatch() && !p.has(kYear)) {
            year = m.captured(1).toInt();
            month = m.captured(2).toInt();
        } else {
            throw ParamError{QStringLiteral("Неверный параметр запроса: month")};
        }
    } else if (p.has(kMonth)) {
        throw ParamError{QStringLiteral("Неверный параметр запроса: month")};
    }
    const std::optional<UnitRef> unit = unitParam(p);
    const browsing::ChartData data = ReadChart(c.db, c.user, year, month, unit);
    const QString title = ChartTitle(data, year, month);

    QString body = QStringLiteral("<p class=\"tabs\">");
    body += perMonth ? QStringLiteral("<a href=\"/chart\">по дням месяца</a> <strong>по месяцам года</strong>")
                     : QStringLiteral("<strong>по дням месяца</strong> <a href=\"/chart?per=month\">по месяцам "
                                      "года</a>");
    body += QStringLiteral("</p><form method=\"get\" action=\"/chart\" class=\"filter\">");
    if (perMonth)
        body += hiddenInput(kPer, QStringLiteral("month")) +
                QStringLiteral("<label>Год <input type=\"number\" name=\"year\" min=\"2000\" max=\"2099\" value=\"") +
                QString::number(year) + QStringLiteral("\"></label>");
    else
        body += QStringLiteral("<label>Месяц <input type=\"month\" name=\"month\" value=\"") +
                QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0')) + QStringLiteral("\"></label>");
    body += unitSelect(c, unit, true) + QStringLiteral("<button type=\"submit\" id=\"show\">Показать</button></form>");
    body += QStringLiteral("<div class=\"chart\" id=\"chart\">") + ChartSvg(data, ChartLabels(month), title) +
            QStringLiteral("</div>");
    SendHtml(c.r.res, 200,
             PageHtml(perMonth ? QStringLiteral("График по месяцам") : QStringLiteral("График по дням"), body,
                      Navigation{&c.user, &c.session, QStringLiteral("/chart")}));
}

// --- alerts (administrators) ------------------------------------------------------------

const QStringList kAlertKeys{QStringLiteral("raised"), QStringLiteral("severity"), QStringLiteral("title"),
                             QStringLiteral("ext"),    QStringLiteral("calls"),    QStringLiteral("money"),
                             QStringLiteral("acked")};

void alertsPage(PageContext &c)
{
    const WebParams p(paramsOf(c.r.req));
    p.allowOnly({QStringLiteral("open"), kSort, kDir, kPage});
    const bool openOnly = p.choice(QStringLiteral("open"), QStringLiteral("1"),
                                   {QStringLiteral("0"), QStringLiteral("1")}) == QLatin1String("1");
    const QString sortKey = p.choice(kSort, QString(), kAlertKeys);
    const bool descending = p.choice(kDir, QStringLiteral("desc"), {QStringLiteral("asc"), QStringLiteral("desc")}) ==
                            QLatin1String("desc");
    const int page = p.integer(kPage, 1, 1, 100000);
    QList<alerts::Alert> list = ReadPortalAlerts(c.db, c.user, openOnly);
    // Without a choice the newest first, as the core reads them.
    if (!sortKey.isEmpty()) {
        const auto less = [&](const alerts::Alert &a, const alerts::Alert &b) {
            if (sortKey == QLatin1String("severity"))
                return a.severity < b.severity;
            if (sortKey == QLatin1String("title"))
                return a.title.localeAwareCompare(b.title) < 0;
            if (sortKey == QLatin1String("ext"))
                return a.ext < b.ext;
            if (sortKey == QLatin1String("calls"))
                return a.calls < b.calls;
            if (sortKey == QLatin1String("money"))
                return a.money < b.money;
            if (sortKey == QLatin1String("acked"))
                return a.acknowledged < b.acknowledged;
            return a.raised < b.raised;
        };
        std::stable_sort(list.begin(), list.end(), [&](const alerts::Alert &a, const alerts::Alert &b) {
            return descending ? less(b, a) : less(a, b);
        });
    }
    const QList<QPair<QString, QString>> params = paramsOf(c.r.req);
    const QString path = QStringLiteral("/alerts");
    QString body = QStringLiteral("<p class=\"tabs\">");
    body += openOnly ? QStringLiteral("<strong>неподтверждённые</strong> <a href=\"/alerts?open=0\">все</a>")
                     : QStringLiteral("<a href=\"/alerts\">неподтверждённые</a> <strong>все</strong>");
    body += QStringLiteral("</p><p class=\"summary\" id=\"summary\">Оповещений: %1</p>").arg(list.size());
    QList<QStringList> rows;
    const int first = (page - 1) * kPageSize;
    for (int i = first; i < std::min<qsizetype>(list.size(), first + kPageSize); ++i) {
        const alerts::Alert &a = list[i];
        rows.append({a.raised.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")),
                     a.severity >= 2 ? QStringLiteral("Критично") : QStringLiteral("Предупреждение"), a.title,
                     a.ext > 0 ? QString::number(a.ext) : QString(), QString::number(a.calls),
                     browsing::ChartMoneyText(a.money),
                     a.acknowledged ? a.acknowledgedBy + QLatin1Char(' ') +
                                          a.acknowledgedAt.toString(QStringLiteral("dd.MM.yyyy hh:mm"))
                                    : QString()});
    }
    body += tableHtml(path, params, kAlertKeys,
                      {QStringLiteral("Время"), QStringLiteral("Важность"), QStringLiteral("Правило, бюджет"),
                       QStringLiteral("Внутр."), QStringLiteral("Звонков"), QStringLiteral("Сумма"),
                       QStringLiteral("Подтвердил")},
                      rows, sortKey, descending, {3, 4, 5});
    body += pagerHtml(path, params, page, list.size());
    SendHtml(c.r.res, 200, PageHtml(QStringLiteral("Оповещения"), body, Navigation{&c.user, &c.session, path}));
}

void homePage(PageContext &c)
{
    if (c.user.role == PortalRole::Administrator)
        Redirect(c.r.res, QStringLiteral("/calls/all"));
    else if (!c.user.headedUnits.isEmpty())
        Redirect(c.r.res, QStringLiteral("/calls/unit"));
    else
        Redirect(c.r.res, QStringLiteral("/calls/own"));
}

} // namespace

std::vector<PageRoute> PageRoutes()
{
    std::vector<PageRoute> routes;
    routes.push_back({"/", homePage});
    for (const ScopePage &sp : scopePages()) {
        const std::string path = sp.path.toStdString();
        routes.push_back({path, [sp](PageContext &c) { callsPage(c, sp); }});
        routes.push_back({path + "\\.pdf", [sp](PageContext &c) { callsDownload(c, sp, true); }});
        routes.push_back({path + "\\.xlsx", [sp](PageContext &c) { callsDownload(c, sp, false); }});
    }
    routes.push_back({"/totals", totalsPage});
    routes.push_back({"/totals\\.xlsx", totalsDownload});
    routes.push_back({"/chart", chartPage});
    routes.push_back({"/alerts", alertsPage});
    return routes;
}

} // namespace portal
