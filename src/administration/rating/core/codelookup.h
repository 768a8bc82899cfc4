#pragma once

// Dialling codes: what a matched code row delivers, the lookup against the
// temporary copy tmpMask, and an in-memory directory with the same answers.

#include <QHash>
#include <QString>
#include <QTime>

#include <map>
#include <unordered_map>
#include <vector>

class Database;
class QSqlQuery;

namespace rating {

struct JobHooks;

// The matched code row of a dialled number.
struct CodeMatch {
    bool found = false;
    qint64 idMask = 0;
    QString direction;  // pDirection, trimmed
    double costDay = 0; // the four prices as money with four decimals
    double costNight = 0;
    double costMestDay = 0;
    double costMestNight = 0;
    QTime dayStart, dayEnd, nightStart, nightEnd; // time1_tar1, time2_tar1, time1_tar2, time2_tar2
    double nds = 0;
    double surcharge = 0;   // nadb_50_ot_1_min
    int weekendReduced = 0; // lgotaVyh
    int isMobile = 0;
    QString formula;
};

// What follows "create temporary table tmpMask " for the import and for the rating
// run: the table's code page and the select of its rows.
extern const char *const kImportMaskSelect;
extern const char *const kRatingMaskSelect;

// Looks the number (trimmed dialled number) up in tmpMask among the codes of plan:
// a code with kontrol 1 before any with 0, then the longest. tmpMask must exist on
// db's connection. A failure shows "Ошибка обработки кодов городов " + message
// through hooks and gives "not found".
CodeMatch IsFoundCode(Database &db, const QString &number, qint64 plan, const JobHooks *hooks = nullptr);

// The code rows of one select (e.g. of phonemask) held in memory, answering
// lookups exactly as IsFoundCode does against a table made by the same select.
class CodeDirectory {
public:
    // Loads every row of sql (a "select * ..." of code rows). Raises AppError.
    void load(Database &db, const QString &sql);
    // The match of number (trimmed) in plan; nullptr when no code matches.
    const CodeMatch *find(const QString &number, qint64 plan) const;
    qsizetype size() const { return qsizetype(m_codes.size()); }

private:
    struct Group {
        int kontrol = 0;
        // by code length, longest first: hash of the normalised code -> index in m_codes
        // (the number's prefixes are hashed in one pass, each length then costs a probe)
        std::map<int, std::unordered_map<quint64, qsizetype>, std::greater<int>> byLength;
    };
    const CodeMatch *match(const std::unordered_map<quint64, qsizetype> &codes, quint64 hash, QStringView key) const;

    std::vector<CodeMatch> m_codes;
    std::vector<QString> m_keys;               // the normalised code of each entry of m_codes
    QHash<qint64, std::vector<Group>> m_plans; // groups ordered by kontrol, highest first
};

// Reads the current row of a "select *" of code rows.
CodeMatch CodeMatchFromRow(const QSqlQuery &query);

} // namespace rating
