#pragma once

// The portal suites' database: two departments of three divisions, six employees (an
// administrator, a department head, a division head, two employees and a head who may
// not log in) and the calls of March 2026 with one call on either side of the month.
#include "portal/core/portaldata.h"
#include "shared/core/database.h"
#include "shared/core/dbsetup.h"
#include "shared/core/sqltext.h"
#include "support/testdb.h"

#include <QScopeGuard>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace portal {

inline const UnitRef kDep1{UnitRef::Department, 1};
inline const UnitRef kDep2{UnitRef::Department, 2};
inline const UnitRef kDiv11{UnitRef::Division, 11};
inline const UnitRef kDiv12{UnitRef::Division, 12};

class PortalData : public DatabaseSuite {
protected:
    struct Call {
        int owner;
        int departm;
        int division;
        int ext;
        const char *number;
        double money;
        int seconds;
        const char *when;
        const char *mark = "";
        const char *direction = "Москва";
    };

    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (!TestDatabase::available())
            return;
        for (const char *table : {"ats_people", "ats_departm", "ats_division", "ats_phone", "ats_unit_heads"})
            db().ExecSql(QStringLiteral("delete from ") + table);
        db().ExecSql("insert into ats_departm (id_dep, name) values (1, \"Продажи\"), (2, \"Склад\")");
        db().ExecSql("insert into ats_division (id_div, name, departm) values (11, \"Опт\", 1), (12, \"Розница\", 1), "
                     "(21, \"Приёмка\", 2)");
        db().ExecSql(
            "insert into ats_people (id_people, name, ext, departm, division, isAdmin, alowLogin, email) values "
            "(1, \"Админ\", 100, 0, 0, 1, 1, \"admin@example.org\"), "
            "(2, \"Начальник\", 101, 1, 11, 0, 1, \"\"), "
            "(3, \"Заведующая\", 102, 1, 12, 0, 1, \"\"), "
            "(4, \"Сотрудник\", 103, 1, 11, 0, 1, \"\"), "
            "(5, \"Кладовщик\", 201, 2, 21, 0, 1, \"\"), "
            "(6, \"Без входа\", 104, 1, 11, 0, 0, \"\")");
        db().ExecSql(
            "insert into ats_unit_heads (id_people, unit_kind, unit_id) values (2, 1, 1), (3, 2, 12), (6, 1, 1)");
        db().ExecSql("delete from phonemask");
        db().ExecSql("insert into phonemask (idMask, mask, pDirection) values (1, \"8495\", \"Москва\"), "
                     "(2, \"8499\", \"Москва\"), (3, \"8916\", \"Мобильные\"), (4, \"8812\", \"Санкт-Петербург\")");
        for (const Call &c : calls())
            db().ExecSql(
                QStringLiteral("insert into ats_phone (owner_ext, departm, division, IntNumb, CallNumb, "
                               "ring_money, SpeakTimeSec, SpeakTimeMin, ats_DateTime, IncomingMark, Direction, "
                               "id_mask) values (%1, %2, %3, %4, %5, %6, %7, sec_to_time(%7), %8, %9, %10, "
                               "(select ifnull(min(idMask),0) from phonemask where pDirection=%10))")
                    .arg(c.owner)
                    .arg(c.departm)
                    .arg(c.division)
                    .arg(c.ext)
                    .arg(SqlQuote(QString::fromUtf8(c.number)), SqlNumber(c.money))
                    .arg(c.seconds)
                    .arg(SqlQuote(QString::fromUtf8(c.when)), SqlQuote(QString::fromUtf8(c.mark)),
                         SqlQuote(QString::fromUtf8(c.direction))));
    }

    static const QList<Call> &calls()
    {
        static const QList<Call> all = {
            {1, 0, 0, 100, "84951234567", 12.5, 125, "2026-03-02 09:00:00"},
            {2, 1, 11, 101, "84957654321", 1234.5, 600, "2026-03-02 10:00:00", "", "Санкт-Петербург"},
            {3, 1, 12, 102, "*12#", 3.25, 61, "2026-03-03 11:00:00"},
            {4, 1, 11, 103, "89161112233", 7, 300, "2026-03-03 12:00:00", "", "Мобильные"},
            {4, 1, 11, 103, "89161112233", 0, 40, "2026-03-04 12:30:00", "I", ""},
            {5, 2, 21, 201, "84990001122", 20, 900, "2026-03-05 13:00:00"},
            {5, 2, 21, 201, "84990001122", 2.5, 30, "2026-03-31 23:59:59"},
            {0, 0, 0, 999, "84955550000", 1, 10, "2026-03-06 14:00:00"},
            {4, 1, 11, 103, "84951234567", 9, 90, "2026-04-01 00:00:00"},
            {5, 2, 21, 201, "84951234567", 4, 45, "2026-02-28 23:59:59"},
        };
        return all;
    }

    static CallQuery march(CallScope scope)
    {
        CallQuery q;
        q.from = QDate(2026, 3, 1);
        q.to = QDate(2026, 3, 31);
        q.scope = scope;
        q.limit = MaxLimit;
        return q;
    }

    // Connects own as the portal's read-only account, made for the suite's database; the
    // account is dropped when the answer goes.
    auto portalAccount(Database &own)
    {
        const QString user = QStringLiteral("p_") + tdb().name();
        ConnectionSettings portal = TestDatabase::serverSettings();
        portal.database = tdb().name();
        portal.host = QStringLiteral("127.0.0.1");
        portal.socket.clear();
        portal.user = user;
        portal.password = QStringLiteral("P0rtal-read");
        dbsetup::GrantPortalAccount(db(), tdb().name(), user, portal.host, portal.password);
        QString error;
        EXPECT_TRUE(own.connect(portal, &error)) << error.toStdString();
        return qScopeGuard(std::function<void()>([user] {
            db().ExecSql(QStringLiteral("drop user if exists ") + SqlQuote(user) + QStringLiteral("@'127.0.0.1'"));
        }));
    }

    PortalUser load(int id)
    {
        const std::optional<PortalUser> u = LoadPortalUser(db(), id);
        EXPECT_TRUE(u.has_value()) << id;
        return u.value_or(PortalUser{});
    }

    // The calls of March every scope open to the user lets them read, by id.
    QSet<qint64> visibleIds(const PortalUser &who)
    {
        QSet<qint64> ids;
        for (CallScope scope : {CallScope::Own, CallScope::Unit, CallScope::All}) {
            try {
                for (qint64 id : ReadCalls(db(), who, march(scope)).callIds)
                    ids.insert(id);
            } catch (const AccessRefused &) {
            }
        }
        return ids;
    }
};

} // namespace portal
