#pragma once

// The HTML of the portal's pages: one layout, escaped texts, tables with sorting links
// and a pager. No script and no inline style: the look is portal.css.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace httplib {
struct Response;
}

namespace portal {

struct Session;
struct PortalUser;

// Text for HTML content and double-quoted attribute values.
QString Esc(const QString &text);

// A query string of the pairs (percent-encoded, UTF-8), without the leading '?'.
QString QueryString(const QList<QPair<QString, QString>> &pairs);

// The navigation of a logged-in user: the pages their role opens.
struct Navigation {
    const PortalUser *user = nullptr;
    const Session *session = nullptr;
    QString current; // the path of the page shown
};

// A whole page: the head with portal.css, the navigation and logout form when logged
// in, the title as heading and the body.
QString PageHtml(const QString &title, const QString &body, const Navigation &nav = {});

// Sends html as the answer with the status.
void SendHtml(httplib::Response &res, int status, const QString &html);
// An error page: the status and a plain message (never a statement or a stack).
void SendError(httplib::Response &res, int status, const QString &message, const Navigation &nav = {});
// 303 to a path of the portal.
void Redirect(httplib::Response &res, const QString &path);

} // namespace portal
