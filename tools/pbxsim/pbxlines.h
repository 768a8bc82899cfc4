#pragma once

#include <QDateTime>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// Call lines as the supported PBX makes print them, with the template row that reads them.
namespace pbxsim {

struct Field {
    enum Kind { Date, Time, Ext, Line, Number, Mark, Duration, Cost, Account, Clip };
    Kind kind;
    int width;
};

struct Make {
    QString key;     // command-line name: panasonic, ldk, alcatel, partner, samsung, parus, harris
    QString atsName; // make text of the template
    int dateFormat;  // the date format setting the collector needs
    QList<Field> fields;
    // A delimited record (CSV) of an IP PBX instead of fixed columns: "ipoffice", "asterisk",
    // "freeswitch" or "3cx"; empty for the makes above. preset: the collector's template preset
    // that reads it.
    QString record = {};
    QString preset = {};
};

// All makes, in the order of the collector's keywords.
const QList<Make> &Makes();
// The IP PBXes that write delimited records: IP Office SMDR, Asterisk and FreeSWITCH
// cdr-csv, 3CX CDR.
const QList<Make> &DelimitedMakes();
// The make by key (case-insensitive), of either list; nullptr when unknown.
const Make *FindMake(const QString &key);

// "start,length" of each field kind of the make ("0,0" when not printed).
QString PositionOf(const Make &make, Field::Kind kind);
// The statements that add the make's template and make it the current one.
QStringList TemplateSql(const Make &make, int trimSec = 0);

// The fields of a delimited record (Make::record: "ipoffice", "asterisk", "freeswitch",
// "3cx") as the collector's preset of the same name reads them; nullptr for another.
struct DelimitedColumns {
    const char *record, *date, *ext, *line, *number, *mark, *duration, *account, *money;
    int rule; // DirectionRule
    const char *incoming, *outgoing, *digits;
};
const DelimitedColumns *DelimitedColumnsOf(const QString &record);

// Produces calls one after another from a seed.
class CallGenerator {
public:
    CallGenerator(const Make &make, quint32 seed, const QDateTime &start);
    // The next call line (without line end).
    QString next();
    // From now on the account-code field carries the line's serial number (1 for the first
    // line made), so that every line can be found again among the stored calls.
    void numberLines() { m_numbered = true; }
    // From now on the calls are a fraud night, as a hijacked extension makes them: long
    // (20 to 60 minutes) international calls (810...) from extension `ext` on several
    // lines at once, the first at 03:00 of `night`, the next ones 20 seconds to 2 minutes apart.
    void playFraudNight(const QDate &night, int ext);

private:
    QString format(Field::Kind kind, int width);
    void drawCall();
    void drawFraudCall();
    QString digits(int n);
    QString delimitedRecord();

    const Make &m_make;
    QRandomGenerator m_random;
    QDateTime m_moment;
    // The call being printed.
    int m_ext = 0, m_line = 0, m_duration = 0;
    bool m_incoming = false;
    QString m_number, m_clip, m_account;
    double m_cost = 0;
    qint64 m_serial = 0;
    bool m_numbered = false;
    QDate m_fraudNight; // valid: the calls are a fraud night's
    int m_fraudExt = 0;
    QDateTime m_fraudBegin; // when the last call of the night began
};

} // namespace pbxsim
