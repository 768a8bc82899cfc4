#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

class Database;

namespace reports {

// The variables a report template reads by name ("f_name", "curr_date", "dataS"...):
// kept in the order they were first set; names are looked up in any case.
class ReportVariables {
public:
    // Sets a variable; a name already set (in any case) keeps its place and spelling.
    void set(const QString &name, const QVariant &value);
    // The value, or defaultValue when the name is not set.
    QVariant value(const QString &name, const QVariant &defaultValue = {}) const;
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    bool remove(const QString &name);
    void clear() { m_entries.clear(); }

    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QStringList names() const;
    const QList<std::pair<QString, QVariant>> &entries() const { return m_entries; }

private:
    int indexOf(const QString &name) const;

    QList<std::pair<QString, QVariant>> m_entries;
};

// The firm's columns every report gets as variables of the same names.
const QStringList &FirmVariableNames();

// The values every report gets first: the firm fields of the first row of ats_firm,
// each read by its own "select <column> from ats_firm" (empty when the table has no
// row), `curr_date` ("dd.mm.yy") and `curr_date_time` ("dd.mm.yy hh:mm") of now.
// Database failures raise AppError.
void initializeRepConsts(Database &db, ReportVariables &variables, const QDateTime &now = QDateTime::currentDateTime());

} // namespace reports
