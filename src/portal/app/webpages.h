#pragma once

// The portal's pages: calls (own, unit, all) with search, totals, charts and the
// downloads (PDF by the report engine, Excel by the export). Every page takes only its
// own parameters (WebParams) and reads through the portal's data core, which applies
// the rule of who sees what.

#include "shared/core/applog.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class Database;

namespace portal {

struct WebRequest;
struct PortalUser;
struct Session;

struct PageContext {
    WebRequest &r;
    Database &db;
    const PortalUser &user;
    const Session &session;
    const LogFile &log;
};

using PageHandler = std::function<void(PageContext &)>;

struct PageRoute {
    std::string path;
    PageHandler handler;
};

// The pages of a logged-in user, by path.
std::vector<PageRoute> PageRoutes();

} // namespace portal
