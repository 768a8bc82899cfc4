#pragma once

// Random rating data: plans with overlapping codes (with and without kontrol, empty
// codes, faulty formulas, periods crossing midnight), employees (some missing,
// some pointing at deleted reference rows), lines, holidays and raw calls (some
// incoming, some on period borders). Used by the equality test and the benchmark.

#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <random>

struct RatingDataSpec {
    qint64 calls = 2000;
    int codes = 300;
    int plans = 3; // plans that exist; one more plan has codes but no ats_tarplan row
    int employees = 50;
    QDate first = QDate(2026, 11, 20);
    int days = 40;
    unsigned seed = 12345;
};

class RatingDataGenerator {
public:
    explicit RatingDataGenerator(const RatingDataSpec &data) : m_spec(data), m_rng(data.seed) {}

    // Directory, employees, lines and holidays.
    void makeDirectory(Database &db)
    {
        for (const char *t : {"phonemask", "ats_people", "ats_num_conversion", "holidays", "ats_org", "ats_departm",
                              "ats_division", "ats_doljnost"})
            db.ExecSql(QStringLiteral("delete from ") + QString::fromLatin1(t));
        db.ExecSql(QStringLiteral("delete from ats_tarplan"));
        for (int p = 1; p <= m_spec.plans; ++p)
            db.ExecSql(QStringLiteral("insert into ats_tarplan (idPlan, NameTarPlan) values (%1, \"План %1\")").arg(p));
        // reference rows 1 to 3 exist; 4 and 5 were "deleted"
        for (int i = 1; i <= 3; ++i) {
            db.ExecSql(QStringLiteral("insert into ats_org (id, NameOrg) values (%1, \"o%1\")").arg(i));
            db.ExecSql(QStringLiteral("insert into ats_departm (id_dep, name) values (%1, \"d%1\")").arg(i));
            db.ExecSql(QStringLiteral("insert into ats_division (id_div, name) values (%1, \"v%1\")").arg(i));
            db.ExecSql(QStringLiteral("insert into ats_doljnost (idDolj, name) values (%1, \"p%1\")").arg(i));
        }
        makeCodes(db);
        QStringList people;
        for (int e = 0; e < m_spec.employees; ++e) {
            people << QStringLiteral("(\"Сотрудник %1\", %2, %3, %4, %5, %6, %7)")
                          .arg(e)
                          .arg(100 + e)
                          .arg(pick(0, 5))
                          .arg(pick(0, 5))
                          .arg(pick(0, 5))
                          .arg(pick(0, 5))
                          .arg(pick(0, 9));
        }
        insertRows(
            db, QStringLiteral("insert into ats_people (name, ext, org, departm, division, doljnost, id_room) values "),
            people);
        for (int line = 1; line <= 5; ++line)
            db.ExecSql(QStringLiteral("insert into ats_num_conversion (n_line, n_number) values (\"%1\", \"%2\")")
                           .arg(line)
                           .arg(2345670 + line));
        for (int d = 0; d < m_spec.days; d += 7)
            db.ExecSql(QStringLiteral("insert into holidays (data_hol) values (%1)")
                           .arg(SqlDate(m_spec.first.addDays(d + pick(0, 6)))));
    }

    // Raw calls into ats_cdr, count of them; progress gets the number written so far.
    void makeCalls(Database &db, qint64 count, const std::function<void(qint64)> &progress = {})
    {
        QStringList rows;
        for (qint64 i = 0; i < count; ++i) {
            QDateTime t(m_spec.first.addDays(pick(0, m_spec.days - 1)), QTime(0, 0));
            const int kind = pick(0, 9);
            if (kind == 0) { // on a period border, or a second before it
                static const int hours[] = {0, 7, 8, 9, 18, 19, 20, 21};
                t = t.addSecs(hours[pick(0, 7)] * 3600 - pick(0, 1));
            } else {
                t = t.addSecs(pick(0, 86399));
            }
            if (t.date() < m_spec.first)
                t = QDateTime(m_spec.first, QTime(0, 0));
            QString number;
            if (!m_masks.isEmpty() && pick(0, 9) < 8)
                number = m_masks[pick(0, int(m_masks.size()) - 1)];
            const int tail = pick(0, 7);
            for (int k = 0; k < tail; ++k)
                number += QChar(u'0' + pick(0, 9));
            const int plan = pick(1, m_spec.plans + 1);
            const qint64 seconds = pick(0, 99) == 0 ? 360000 : pick(0, 4000);
            // now and then blanks around the texts (spaces, tabs, no-break spaces) and
            // amounts that are not short decimals
            const double money = pick(0, 19) == 0 ? pick(0, 1000) / 3.0 : pick(0, 1000) / 100.0;
            const double disa = pick(0, 19) == 0 ? pick(0, 30) / 7.0 : pick(0, 30) / 2.0;
            // the PBX's own duration tells the calls apart (one row per call in ats_cdr)
            rows << QStringLiteral("(%1, \"%2\", \"%2\", %3, \"%4\", %5, %6, %7, %8, %9, %10, %11, %12, %13, %14)")
                        .arg(SqlQuote(blanks(QStringLiteral("PBX"))), t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                        .arg(90 + pick(0, m_spec.employees + 20))
                        .arg(line())
                        .arg(plan)
                        .arg(SqlQuote(blanks(number)),
                             SqlQuote(blanks(pick(0, 6) == 0 ? QStringLiteral("I") : QString())))
                        .arg(seconds)
                        .arg(SqlQuote(blanks(QString::number(pick(0, 99)))))
                        .arg(SqlNumber(money))
                        .arg(pick(0, 5))
                        .arg(SqlNumber(disa))
                        .arg(pick(1, 3))
                        .arg(m_rawRows++);
            if (rows.size() == 2000) {
                insertRaw(db, rows);
                if (progress)
                    progress(i + 1);
            }
        }
        insertRaw(db, rows);
        if (progress)
            progress(count);
    }

private:
    qint64 m_rawRows = 0;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }

    // The text as the PBX gave it, one time in ten with blanks around it.
    QString blanks(const QString &text)
    {
        static const char16_t *around[] = {u" ", u"  ", u"\t", u"\u00a0", u"\r\n"};
        if (pick(0, 9) != 0)
            return text;
        return QString::fromUtf16(around[pick(0, 4)]) + text + QString::fromUtf16(around[pick(0, 4)]);
    }

    // A raw line number; now and then one the binding fills in again (empty or "0").
    QString line()
    {
        static const char *missing[] = {"", "0", " 0", "0 "};
        if (pick(0, 19) == 0)
            return QString::fromLatin1(missing[pick(0, 3)]);
        return QString::number(pick(1, 8));
    }

    void makeCodes(Database &db)
    {
        static const char *formulas[] = {
            "((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2",
            "((Cena/60)*sec+(cenaMestn/60)*sec+(Cena/2))*1.2",
            "cena*sec/60",
            "roundto(cena*ceil(sec/60);-2)+cenaMestn",
            "max(cena;cenaMestn*2)*sec/60",
            "cena/0",       // a fault: 0
            "cena + x * 2", // a fault: the price per minute
            "(sec",         // rejected: 0
            "",
        };
        QSet<QString> used;
        QStringList rows;
        for (int i = 0; i < m_spec.codes; ++i) {
            const int plan = pick(1, m_spec.plans + 1);
            const int kontrol = pick(0, 9) == 0 ? 1 : 0;
            const int length = (plan == 1 && pick(0, 19) == 0) ? 0 : pick(1, 6); // empty codes in plan 1 only
            QString mask;
            for (int k = 0; k < length; ++k)
                mask += QChar(u'0' + (k == 0 ? 8 : pick(0, 3))); // a small alphabet: many overlaps
            const QString key = QStringLiteral("%1/%2/%3").arg(plan).arg(kontrol).arg(mask);
            if (used.contains(key))
                continue;
            used.insert(key);
            if (!mask.isEmpty())
                m_masks << mask;
            int t1 = pick(7, 9), t2 = pick(18, 21), t3 = pick(0, 1) ? t2 : pick(0, 23);
            if (pick(0, 19) == 0)
                std::swap(t1, t2); // a main period across midnight: always the reduced tariff
            rows << QStringLiteral(
                        "(%1, \"%2\", \"%3\", %4, %5, %6, %7, %8, \"%9:00:00\", \"%10:00:00\", \"%11:00:00\", "
                        "%12, %13, \"%14\")")
                        .arg(plan)
                        .arg(mask, QStringLiteral("Напр \\\"%1\\\" %2").arg(i).arg(mask))
                        .arg(kontrol)
                        .arg(SqlNumber(pick(0, 2000000) / 1000000.0), SqlNumber(pick(0, 2000000) / 1000000.0),
                             SqlNumber(pick(0, 200000) / 1000000.0), SqlNumber(pick(0, 200000) / 1000000.0))
                        .arg(t1)
                        .arg(t2)
                        .arg(t3)
                        .arg(pick(0, 1))
                        .arg(pick(0, 4) == 0 ? 1 : 0)
                        .arg(QString::fromUtf8(formulas[pick(0, int(std::size(formulas)) - 1)]));
        }
        insertRows(db,
                   QStringLiteral("insert into phonemask (tarPlan, mask, pDirection, kontrol, costDay, costNight, "
                                  "costMestDay, costMestNight, time1_tar1, time2_tar1, time1_tar2, lgotaVyh, isMobile, "
                                  "formula) values "),
                   rows);
    }

    void insertRaw(Database &db, QStringList &rows)
    {
        insertRows(db,
                   QStringLiteral("insert into ats_cdr (ats_name, ats_DateTime, curr_DateTime, IntNumb, LineNumb, "
                                  "tarPlan, CallNumb, IncomingMark, SpeakTimeSec, accountCode, ats_money, trimSec, "
                                  "disa_sec, idTemplate, secFromATS) values "),
                   rows);
    }

    static void insertRows(Database &db, const QString &head, QStringList &rows)
    {
        for (qsizetype at = 0; at < rows.size(); at += 1000)
            db.ExecSql(head + rows.mid(at, 1000).join(QLatin1Char(',')));
        rows.clear();
    }

    RatingDataSpec m_spec;
    std::mt19937 m_rng;
    QStringList m_masks;
};
