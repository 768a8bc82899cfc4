#include "administration/reports/core/reportvariables.h"

#include "shared/core/database.h"

namespace reports {

void ReportVariables::set(const QString &name, const QVariant &value)
{
    const int i = indexOf(name);
    if (i >= 0)
        m_entries[i].second = value;
    else
        m_entries.append({name, value});
}

QVariant ReportVariables::value(const QString &name, const QVariant &defaultValue) const
{
    const int i = indexOf(name);
    return i >= 0 ? m_entries[i].second : defaultValue;
}

bool ReportVariables::remove(const QString &name)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    m_entries.removeAt(i);
    return true;
}

QStringList ReportVariables::names() const
{
    QStringList list;
    for (const auto &entry : m_entries)
        list << entry.first;
    return list;
}

int ReportVariables::indexOf(const QString &name) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QStringList &FirmVariableNames()
{
    static const QStringList names = {
        QStringLiteral("f_name"),      QStringLiteral("f_address_post"), QStringLiteral("f_address_yur"),
        QStringLiteral("f_phone"),     QStringLiteral("f_fax"),          QStringLiteral("f_phone_mob"),
        QStringLiteral("f_e_mail"),    QStringLiteral("f_www"),          QStringLiteral("f_bank_name"),
        QStringLiteral("f_bank_addr"), QStringLiteral("f_rs"),           QStringLiteral("f_bkod"),
        QStringLiteral("f_unn"),       QStringLiteral("f_okpo"),         QStringLiteral("f_mfo"),
        QStringLiteral("f_fio_bux"),   QStringLiteral("f_fio_dir"),      QStringLiteral("f_ats_admin"),
    };
    return names;
}

void initializeRepConsts(Database &db, ReportVariables &variables, const QDateTime &now)
{
    // The column names are this fixed list, never outside input.
    for (const QString &column : FirmVariableNames())
        variables.set(column, db.SelectText(QStringLiteral("select ") + column + QStringLiteral(" from ats_firm")));
    variables.set(QStringLiteral("curr_date"), now.toString(QStringLiteral("dd.MM.yy")));
    variables.set(QStringLiteral("curr_date_time"), now.toString(QStringLiteral("dd.MM.yy hh:mm")));
}

} // namespace reports
