#pragma once

// What the report benchmarks share: calls made up on the fly and the process's peak memory.
#include "administration/reports/core/rowsource.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <sys/resource.h>

// Calls made up on the fly in department and employee order, as a streaming query
// delivers them (nothing is held): 250 calls an employee, 20 employees a department, one
// call every stepSeconds from start.
class GeneratedCalls : public reports::RowSource {
public:
    GeneratedCalls(qint64 count, const QDateTime &start, int stepSeconds)
        : m_count(count), m_start(start), m_step(stepSeconds)
    {
    }

    QStringList columnNames() const override
    {
        return {QStringLiteral("ats_DateTime"), QStringLiteral("IntNumb"),   QStringLiteral("pe_name"),
                QStringLiteral("CallNumb"),     QStringLiteral("Direction"), QStringLiteral("SpeakTimeSec"),
                QStringLiteral("ring_money"),   QStringLiteral("dp_name")};
    }

    bool next() override { return ++m_row < m_count; }

    QVariant value(int column) const override
    {
        const qint64 i = m_row;
        const qint64 employee = i / 250;
        switch (column) {
        case 0:
            return m_start.addSecs(i * m_step);
        case 1:
            return QString::number(200 + employee % 800);
        case 2:
            return QStringLiteral("Сотрудник %1").arg(employee, 5, 10, QLatin1Char('0'));
        case 3:
            return QStringLiteral("8029%1").arg(1000000 + (i * 7919) % 9000000);
        case 4:
            return i % 3 == 0 ? QStringLiteral("Минск, городской") : QStringLiteral("Мобильный МТС");
        case 5:
            return qint64(30 + (i * 37) % 900);
        case 6:
            return double((i * 13) % 5000) / 100.0;
        case 7:
            return QStringLiteral("Департамент %1").arg(employee / 20);
        default:
            return {};
        }
    }

private:
    qint64 m_count;
    QDateTime m_start;
    int m_step;
    qint64 m_row = -1;
};

// The peak resident memory of the process so far, in KB (getrusage).
inline long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
