#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace browsing {

// The queries of the search windows. Each is the call list select with the search's
// own condition; every user text reaches the SQL as a quoted literal (a prefix keeps
// its % and _ as LIKE pattern characters).

enum class CallDirection { Outgoing, Incoming, All };

// The condition of a direction (" and trim(ph.IncomingMark) ... "; empty for all calls),
// shared by the searches and the reports' dialogs.
QString DirectionCondition(CallDirection direction);

// The quoted LIKE pattern of the numbers beginning with a prefix, the one rule of every
// number prefix the user types (searches, print dialogs, the prefix report): "%" stands
// for any run of characters and "_" for any one character; everything else, a backslash
// too, for itself.
QString NumberPrefixPattern(const QString &prefix);

// The organisation key that stands for all organisations. It is no number, so that no
// real organisation (an id is a number) can be taken for "all".
inline constexpr const char *AllOrgKey = "all";

// What every search window shares: the period check box with its two dates, the
// direction and the main window's organisation key.
struct SearchCommon {
    bool byPeriod = true;
    QDate dp1;
    QDate dp2;
    CallDirection direction = CallDirection::All;
    QString orgKey = QString::fromLatin1(AllOrgKey);
};

// What a search's result is, for the title of its print: its period (none when the
// search is not limited to one) and its criteria, e.g. "Отделы: Опт".
struct SearchTitle {
    QDate start;
    QDate end;
    QString criteria;
};

namespace search {

// Queries that fill the windows' lists.
QString DepartmentListQuery();
QString DivisionListQuery();
QString PeopleListQuery(const QString &orgKey);
QString PositionListQuery();
QString LinesListQuery();
QString TarPlanListQuery();
QString MobileListQuery();

// The search queries.
QString Department(qint64 idDep, const SearchCommon &common);
QString Division(qint64 idDiv, const SearchCommon &common);
QString People(qint64 idPeople, const SearchCommon &common);
QString Position(qint64 idDolj, const SearchCommon &common);
QString Duration(int minutes, const SearchCommon &common);
QString Line(const QString &lineText, const SearchCommon &common);
// Dialled numbers beginning with one of the prefixes (at least one).
QString DialledNumbers(const QStringList &prefixes, const SearchCommon &common);
// Internal numbers (at least one), optionally with dialled number prefixes.
QString InternalNumbers(const QStringList &numbers, const QStringList &prefixes, const SearchCommon &common);
QString TarPlans(const QList<qint64> &ids, const SearchCommon &common);
QString Mobiles(const QStringList &directions, const SearchCommon &common);

// The prefix list of the dialled number search: split at ",", the last item first,
// upper-cased, trimmed, blanks dropped.
QStringList SplitPrefixes(const QString &text);
// The prefix edit of the internal number search: spaces removed, ",," to ",", one
// trailing "," dropped, then split as above.
QStringList SplitNumberPrefixes(const QString &text);
// The internal numbers memo: line breaks removed, split at ",", trimmed, blanks dropped.
QStringList SplitInternalNumbers(const QString &memo);

} // namespace search

} // namespace browsing
