/*
 * Lets a rating test set just the values it cares about: CodeRow and RawRow carry defaults, and
 * AddCode and AddRaw turn them into one insert each and return the new row's id. PhoneRows then
 * reads ats_phone back as text, so whole results can be compared as string lists. Varying texts
 * and fractional amounts pass through SqlQuote and SqlNumber on their way into the SQL.
 */
#pragma once

// Rows for the rating tests: codes, raw calls, working calls, employees.

#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

struct CodeRow {
    qint64 plan = 1;
    QString mask;
    int kontrol = 0;
    double costDay = 0.5, costNight = 0.2, costMestDay = 0.1, costMestNight = 0.05;
    // These go to time1_tar1, time2_tar1 and time1_tar2 in that order; by default the second and
    // third coincide.
    QString t1 = QStringLiteral("08:00:00"), t2 = QStringLiteral("20:00:00"), t3 = QStringLiteral("20:00:00");
    int lgotaVyh = 0;
    int isMobile = 0;
    // With Cena 0.5, cenaMestn 0.1 and sec 90 this works out as (0.75 + 0.15 + 0.25) * 1.2 = 1.38.
    QString formula = QStringLiteral("((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2");
    QString direction = QStringLiteral("Минск");
};

inline qint64 AddCode(Database &db, const CodeRow &c)
{
    // Each arg call fills the lowest markers still left, so the calls must keep the order of the
    // column list.
    db.ExecSql(QStringLiteral("insert into phonemask (tarPlan, mask, kontrol, costDay, costNight, costMestDay, "
                              "costMestNight, time1_tar1, time2_tar1, time1_tar2, lgotaVyh, isMobile, formula, "
                              "pDirection) values (%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14)")
                   .arg(c.plan)
                   .arg(SqlQuote(c.mask))
                   .arg(c.kontrol)
                   .arg(SqlNumber(c.costDay), SqlNumber(c.costNight), SqlNumber(c.costMestDay),
                        SqlNumber(c.costMestNight), SqlQuote(c.t1), SqlQuote(c.t2), SqlQuote(c.t3))
                   .arg(c.lgotaVyh)
                   .arg(c.isMobile)
                   .arg(SqlQuote(c.formula), SqlQuote(c.direction)));
    return db.LastInsertId();
}

struct RawRow {
    QString dateTime = QStringLiteral("2026-12-14 12:00:00");
    qint64 intNumb = 101;
    QString lineNumb = QStringLiteral("5");
    qint64 plan = 1;
    QString callNumb = QStringLiteral("80171234567");
    QString incoming;
    qint64 seconds = 90;
    double money = 0;
};

// Each row gets a PBX duration of its own, so that a test may add the same call twice
// (ats_cdr keeps one row per call).
inline qint64 AddRaw(Database &db, const RawRow &r)
{
    // One counter for the whole process, never reset: secFromATS starts at 1 and keeps growing
    // from test to test.
    static qint64 rows = 0;
    // %1 stands twice, so ats_DateTime and curr_DateTime get the same moment.
    db.ExecSql(QStringLiteral("insert into ats_cdr (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, tarPlan, "
                              "CallNumb, IncomingMark, SpeakTimeSec, accountCode, ats_money, trimSec, disa_sec, "
                              "idTemplate, secFromATS) values (\"PBX\", %1, %1, %2, %3, %4, %5, %6, %7, \"77\", %8, 2, "
                              "1.5, 3, %9)")
                   .arg(SqlQuote(r.dateTime))
                   .arg(r.intNumb)
                   .arg(SqlQuote(r.lineNumb))
                   .arg(r.plan)
                   .arg(SqlQuote(r.callNumb), SqlQuote(r.incoming))
                   .arg(r.seconds)
                   .arg(SqlNumber(r.money))
                   .arg(++rows));
    return db.LastInsertId();
}

// Every column of every ats_phone row as text, ordered by id_phone; DTarification
// only as "set" or "unset" (it is the server's clock).
inline QStringList PhoneRows(Database &db, const QString &where = QString())
{
    QSqlQuery q = db.newQuery();
    // The condition is pasted in as it is and must bring its own "where" keyword; an empty one
    // selects the whole table.
    db.OpenSql(q, QStringLiteral("select * from ats_phone ") + where + QStringLiteral(" order by id_phone"), true);
    QStringList rows;
    const QSqlRecord r = q.record();
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < r.count(); ++i) {
            const QString name = r.fieldName(i);
            QString value = q.value(i).toString();
            if (name.compare(QStringLiteral("DTarification"), Qt::CaseInsensitive) == 0)
                value = q.value(i).toDateTime().isValid() ? QStringLiteral("set") : QStringLiteral("unset");
            // Replaces the variant's own text, so doubles read back in the format the inserts
            // above use.
            if (q.value(i).typeId() == QMetaType::Double)
                value = SqlNumber(q.value(i).toDouble());
            cells << name + QLatin1Char('=') + value;
        }
        rows << cells.join(QLatin1Char('|'));
    }
    q.finish();
    return rows;
}
