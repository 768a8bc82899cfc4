/*
 * Gives each collector test an emptied call table, a new temporary folder and an engine connected
 * to the suite's database. A test usually picks a layout with useTemplate, which stores the
 * template row and has the engine load it, then feeds lines made by CallLine in that same layout.
 * Results are read back from three places: the ats_cdr table, the log files in the folder and the
 * memo texts gathered from the engine's signal.
 */
#pragma once

// A collector engine on the suite's database, with its own program folder.

#include "collection/core/collectorengine.h"
#include "collectortest.h"
#include "shared/core/cp1251.h"
#include "shared/core/sqltext.h"
#include "support/testdb.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <memory>

namespace collection {

class EngineSuite : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        // A skip or failure in the base SetUp returns only from that function, so it is checked
        // again here before the database is touched.
        if (IsSkipped() || HasFailure())
            return;
        // The suite's tests share one database, so rows left by the previous test are removed and
        // counts start at 0.
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        db().ExecSql(QStringLiteral("delete from ats_template"));
        db().ExecSql(QStringLiteral("delete from ats_num_conversion"));
        // The folder must exist before makeEngine, which passes its path to the engine.
        m_folder = std::make_unique<QTemporaryDir>();
        m_engine = makeEngine(m_conn);
    }

    ConnectionSettings testConnection() const
    {
        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = tdb().name();
        return s;
    }

    // An engine whose database is reached with conn (the test database unless changed).
    std::unique_ptr<CollectorEngine> makeEngine(std::unique_ptr<Database> &conn,
                                                const ConnectionSettings *where = nullptr)
    {
        // The old connection in conn is destroyed here, so a second engine needs a holder of its
        // own: passing m_conn again would take the database away from m_engine.
        conn = std::make_unique<Database>();
        auto engine = std::make_unique<CollectorEngine>(*conn, folder());
        CollectorSettings s;
        s.connection = where ? *where : testConnection();
        s.parser.dateFormat = 2;
        engine->setSettings(s);
        QString error;
        // The result is not checked, so a test can pass unreachable settings and still get an
        // engine, one without a database.
        conn->connect(s.connection, &error);
        QObject::connect(engine.get(), &CollectorEngine::memo, engine.get(), [this](const QString &t) { m_memo << t; });
        return engine;
    }

    // Ends with a slash, so file names are appended directly.
    QString folder() const { return m_folder->path() + QLatin1Char('/'); }
    CollectorEngine &engine() { return *m_engine; }

    void setParser(const std::function<void(ParserSettings &)> &change)
    {
        // Changes a copy of the current settings and hands it back whole, so the connection and
        // link settings stay as they were.
        CollectorSettings s = engine().settings();
        change(s.parser);
        engine().setSettings(s);
    }

    // Inserts a template row (the test layout) as the current one and loads it.
    void useTemplate(const QString &make, int trimSec = 0)
    {
        const PbxTemplate t = TestTemplate(make, trimSec);
        // The row always has id 7, so the previous one goes first and a test can switch templates.
        db().ExecSql(QStringLiteral("delete from ats_template"));
        db().ExecSql(
            QStringLiteral("insert into ats_template (id,ats_name,ats_Date,ats_Time,IntNumb,LineNumb,CallNumb,"
                           "IncomingMark,SpeakTime,accountCode,ats_money,trimSec,current,disa_sec,clip) values (") +
            QStringLiteral("7,") + SqlQuote(t.ats_name) + QLatin1Char(',') + SqlQuote(t.ats_Date) + QLatin1Char(',') +
            SqlQuote(t.ats_Time) + QLatin1Char(',') + SqlQuote(t.IntNumb) + QLatin1Char(',') + SqlQuote(t.LineNumb) +
            QLatin1Char(',') + SqlQuote(t.CallNumb) + QLatin1Char(',') + SqlQuote(t.IncomingMark) + QLatin1Char(',') +
            SqlQuote(t.SpeakTime) + QLatin1Char(',') + SqlQuote(t.accountCode) + QLatin1Char(',') +
            SqlQuote(t.ats_money) + QLatin1Char(',') + QString::number(trimSec) + QStringLiteral(",1,") +
            SqlQuote(t.disa_sec) + QLatin1Char(',') + SqlQuote(t.clip) + QLatin1Char(')'));
        // The row was written past the engine, which has to be told to read it.
        engine().loadCurrentTemplate();
    }

    QStringList fileLines(const QString &name) const
    {
        QFile file(folder() + name);
        // A file that is not there yet gives an empty list, so tests can poll a log until it
        // appears.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = cp1251::decode(file.readAll()).split(QStringLiteral("\r\n"));
        // The text after the last line end is an empty piece: "a\r\nb\r\n" splits into three and
        // gives two lines. Blank lines before it are kept.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // Rows of ats_cdr in id order, as "column=value" texts of the given columns.
    QStringList rows(const QString &columns = QStringLiteral(
                         "ats_name,ats_DateTime,IntNumb,LineNumb,tarPlan,CallNumb,IncomingMark,secFromATS,"
                         "SpeakTimeSec,SpeakTimeMin,accountCode,ats_money,trimSec,disa_sec,idTemplate"))
    {
        return RowTexts(db(), QStringLiteral("select ") + columns + QStringLiteral(" from ats_cdr order by id_cdr"));
    }

    qint64 count() { return db().SelectInt(QStringLiteral("select count(*) from ats_cdr")); }

    // Members are destroyed in reverse order, so the engine goes before its connection, and both
    // before the folder.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<Database> m_conn;
    std::unique_ptr<CollectorEngine> m_engine;
    QStringList m_memo;
};

inline QString Utf(const char *text)
{
    return QString::fromUtf8(text);
}

// A line of the test layout.
inline QString CallLine(const char *date, const char *time, const char *ext, const char *line, const char *number,
                        const char *duration, const char *mark = "", const char *account = "", const char *money = "",
                        const char *clip = "")
{
    // Empty texts are skipped by LineOf and leave their columns blank. The disa column is not
    // filled at all.
    return LineOf({{col::date, Utf(date)},
                   {col::time, Utf(time)},
                   {col::ext, Utf(ext)},
                   {col::line, Utf(line)},
                   {col::number, Utf(number)},
                   {col::mark, Utf(mark)},
                   {col::duration, Utf(duration)},
                   {col::account, Utf(account)},
                   {col::money, Utf(money)},
                   {col::clip, Utf(clip)}});
}

} // namespace collection
