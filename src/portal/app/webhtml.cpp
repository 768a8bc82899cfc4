#include "portal/app/webhtml.h"

#include "portal/core/portaldata.h"
#include "portal/core/websession.h"

#include <QUrl>

#include <httplib.h>

namespace portal {

QString Esc(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return out;
}

QString QueryString(const QList<QPair<QString, QString>> &pairs)
{
    QStringList parts;
    for (const auto &[name, value] : pairs)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}

namespace {

QString navLink(const QString &path, const QString &caption, const QString &current)
{
    const QString cls = current == path ? QStringLiteral(" class=\"current\"") : QString();
    return QStringLiteral("<a href=\"") + Esc(path) + QLatin1Char('"') + cls + QLatin1Char('>') + Esc(caption) +
           QStringLiteral("</a>");
}

QString navigationHtml(const Navigation &nav)
{
    if (!nav.user || !nav.session)
        return {};
    const PortalUser &u = *nav.user;
    QString html = QStringLiteral("<nav>");
    html += navLink(QStringLiteral("/calls/own"), QStringLiteral("Мои звонки"), nav.current);
    if (!u.headedUnits.isEmpty() || u.role == PortalRole::Administrator)
        html += navLink(QStringLiteral("/calls/unit"), QStringLiteral("Звонки подразделения"), nav.current);
    if (u.role == PortalRole::Administrator)
        html += navLink(QStringLiteral("/calls/all"), QStringLiteral("Все звонки"), nav.current);
    html += navLink(QStringLiteral("/totals"), QStringLiteral("Итоги"), nav.current);
    html += navLink(QStringLiteral("/chart"), QStringLiteral("График"), nav.current);
    if (u.role == PortalRole::Administrator)
        html += navLink(QStringLiteral("/alerts"), QStringLiteral("Оповещения"), nav.current);
    html += QStringLiteral("</nav><div class=\"who\"><span>") + Esc(u.fullName.isEmpty() ? u.login : u.fullName) +
            QStringLiteral("</span><form method=\"post\" action=\"/logout\"><input type=\"hidden\" name=\"csrf\" "
                           "value=\"") +
            Esc(QString::fromLatin1(nav.session->csrf)) +
            QStringLiteral("\"><button type=\"submit\" id=\"logout\">Выход</button></form></div>");
    return html;
}

} // namespace

QString PageHtml(const QString &title, const QString &body, const Navigation &nav)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                          "<title>") +
           Esc(title) +
           QStringLiteral(" — Talvora</title><link rel=\"icon\" href=\"data:,\"><link rel=\"stylesheet\" "
                          "href=\"/static/portal.css\"></head>\n<body>"
                          "<header><span class=\"brand\">Talvora · звонки</span>") +
           navigationHtml(nav) + QStringLiteral("</header>\n<main><h1>") + Esc(title) + QStringLiteral("</h1>\n") +
           body + QStringLiteral("\n</main></body></html>\n");
}

void SendHtml(httplib::Response &res, int status, const QString &html)
{
    res.status = status;
    res.set_content(html.toStdString(), "text/html; charset=utf-8");
}

void SendError(httplib::Response &res, int status, const QString &message, const Navigation &nav)
{
    QString title = QStringLiteral("Ошибка");
    if (status == 403)
        title = QStringLiteral("Нет доступа");
    else if (status == 404)
        title = QStringLiteral("Страница не найдена");
    else if (status == 400)
        title = QStringLiteral("Неверный запрос");
    else if (status == 429)
        title = QStringLiteral("Слишком много попыток");
    SendHtml(res, status,
             PageHtml(title, QStringLiteral("<p class=\"error\">") + Esc(message) + QStringLiteral("</p>"), nav));
}

void Redirect(httplib::Response &res, const QString &path)
{
    res.status = 303;
    res.set_header("Location", path.toStdString());
}

} // namespace portal
