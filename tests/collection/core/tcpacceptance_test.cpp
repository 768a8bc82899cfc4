// What the collector takes from a PBX over TCP: every record of the makers' manuals
// (corpus-*.txt) sent by a test PBX on loopback with its family's template preset current,
// Panasonic's with the page header the PBX prints between them. Headers go to trash.log and
// are no failed lines; short records of a template with a shorter record are taken; "=" in
// a dialled number is a call; leading blanks stay; every record is stored as the corpus says,
// and a line that fails or has no template is in smdr.log before the PBX gets its reply.
#include "collection/core/templatepresets.h"
#include "enginefixture.h"

#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace collection {

namespace {

struct Record {
    QString line;
    QString expected; // "a|b|c", as corpus_test reads it; "failed", "skipped"
    int lineNo = 0;
};

struct CorpusPage {
    QString preset;
    QList<Record> records;
};

CorpusPage readCorpus(const QString &path)
{
    CorpusPage page;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return page;
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < rows.size(); ++i) {
        const QString &row = rows[i];
        if (row.startsWith(QLatin1String("# preset:")))
            page.preset = row.mid(9).trimmed();
        else if (row.startsWith(QLatin1String("> ")))
            page.records.append({row.mid(2), QString(), i + 1});
        else if (row.startsWith(QLatin1String("= ")) && !page.records.isEmpty()) {
            QStringList parts = row.mid(2).split(QLatin1Char('|'));
            for (QString &p : parts)
                p = p.trimmed();
            page.records.last().expected = parts.join(QLatin1Char('|'));
        }
    }
    return page;
}

// The expected record without the year: a date printed without one takes the year of the
// day the test runs (the corpus test proves the years).
QString withoutYear(const QString &record)
{
    return record.size() > 5 && record[4] == QLatin1Char('-') ? record.mid(5) : record;
}

// Panasonic's page header, its titles over the columns of the preset: a rule, the titles, a rule.
QStringList PanasonicHeader(const QString &preset)
{
    const QString rule(80, QLatin1Char('-'));
    if (preset == QLatin1String("panasonic-ta"))
        return {rule,
                LineOf({{1, QStringLiteral("Date")},
                        {10, QStringLiteral("Time")},
                        {19, QStringLiteral("Ext.")},
                        {24, QStringLiteral("CO")},
                        {27, QStringLiteral("Dial number")},
                        {60, QStringLiteral("Duration")},
                        {70, QStringLiteral("Code")}}),
                rule};
    if (preset.startsWith(QLatin1String("panasonic-tda")))
        return {rule,
                LineOf({{1, QStringLiteral("Date")},
                        {10, QStringLiteral("Time")},
                        {18, QStringLiteral("Ext")},
                        {24, QStringLiteral("CO")},
                        {27, QStringLiteral("Dial Number")},
                        {53, QStringLiteral("Ring")},
                        {58, QStringLiteral("Duration")},
                        {67, QStringLiteral("Acc code")},
                        {78, QStringLiteral("CD")}}),
                rule};
    return {};
}

const QByteArray kReply = "#13#10\r\n";

} // namespace

class TcpAcceptance : public EngineSuite {
protected:
    void SetUp() override
    {
        EngineSuite::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        setParser([](ParserSettings &p) {
            p.allowIncoming = true;
            p.minLength = 3;
            p.roundMode = 0;
            p.dateFormat = 2;
        });
        CollectorSettings s = engine().settings();
        s.tcp.typeConnection = 1;
        s.tcp.ipAddress = QStringLiteral("127.0.0.1");
        s.tcp.eol = QStringLiteral("#13#10");
        engine().setSettings(s);
    }

    // The template as the template dialog stores it, made current.
    void useEntry(const templateediting::TemplateEntry &entry)
    {
        db().ExecSql(QStringLiteral("delete from ats_template"));
        db().ExecSql(templateediting::NewTemplateSql());
        const qint64 id = db().LastInsertId();
        db().ExecSql(templateediting::UpdateSql(entry, id));
        QSqlQuery q = db().newQuery();
        db().OpenSql(q, templateediting::RowSql(id), true);
        ASSERT_TRUE(q.next());
        PbxTemplate t;
        t.readRow(q.record());
        engine().setCurrentTemplate(t);
    }

    // The collector connects to server as to its PBX; the PBX's side of the connection.
    QTcpSocket *connectPbx(QTcpServer &server)
    {
        CollectorSettings s = engine().settings();
        s.tcp.tcpPort = QString::number(server.serverPort());
        engine().setSettings(s);
        m_memo.clear();
        engine().startLink();
        if (!server.waitForNewConnection(5000))
            return nullptr;
        QTcpSocket *pbx = server.nextPendingConnection();
        if (!QTest::qWaitFor([&] { return m_memo.contains(QStringLiteral("Connected")); }, 5000))
            return nullptr;
        return pbx;
    }

    // The stored calls as the corpus writes them, without the year.
    QStringList storedRecords()
    {
        QStringList out;
        QSqlQuery q = db().newQuery();
        db().OpenSql(q,
                     QStringLiteral("select ats_DateTime, IntNumb, IntNumbText, LineNumb, CallNumb, IncomingMark, "
                                    "secFromATS, accountCode, DdiNumb from ats_cdr order by id_cdr"),
                     true);
        while (q.next()) {
            QStringList v;
            v << q.value(0).toDateTime().toString(QStringLiteral("MM-dd hh:mm:ss"));
            for (int i = 1; i <= 4; ++i)
                v << q.value(i).toString();
            v << (q.value(5).toString() == QLatin1String("I") ? QStringLiteral("in") : QStringLiteral("out"));
            v << q.value(6).toString() << q.value(7).toString() << q.value(8).toString();
            out << v.join(QLatin1Char('|'));
        }
        return out;
    }

    // The lines smdr.log names as failed.
    QStringList failedLines() const
    {
        const QString head = Utf(", Строка не подходит для внесения в базу ->");
        QStringList out;
        for (const QString &entry : fileLines(QStringLiteral("smdr.log"))) {
            const qsizetype at = entry.indexOf(head);
            if (at >= 0)
                out << entry.mid(at + head.size()).section(QStringLiteral("<-"), 0, 0);
        }
        return out;
    }

    void removeLogs()
    {
        for (const char *name : {"smdr.log", "trash.log", "real.log", "atsLog.log"})
            QFile::remove(folder() + QLatin1String(name));
    }
};

TEST_F(TcpAcceptance, EveryManualRecordOverTcpIsStoredAndHeadersAreNoFailures)
{
    const QDir dir(QStringLiteral(PBX_SOURCE_DIR "/tests/collection/core"));
    const QStringList names = dir.entryList({QStringLiteral("corpus-*.txt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    int shortRecords = 0, hostPbx = 0, leadingBlank = 0, headerLines = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const CorpusPage page = readCorpus(dir.filePath(name));
        const templateediting::TemplatePreset *preset = templateediting::FindTemplatePreset(page.preset);
        ASSERT_NE(preset, nullptr) << page.preset.toStdString();
        ASSERT_FALSE(page.records.isEmpty());
        db().ExecSql(QStringLiteral("delete from ats_cdr"));
        removeLogs();
        useEntry(preset->entry);
        const int minLength = engine().CurrentTemplate().MinLineLength;

        // The page as the PBX prints it: the header first, and again halfway (a new page).
        const QStringList header = PanasonicHeader(page.preset);
        QByteArray sent;
        QStringList expectedStored, expectedFailed, trash, accepted;
        for (int i = 0; i < page.records.size(); ++i) {
            if (i == 0 || i == page.records.size() / 2) {
                for (const QString &h : header) {
                    sent += h.toLatin1() + "\r\n";
                    trash << h.trimmed();
                    ++headerLines;
                }
            }
            const Record &r = page.records[i];
            sent += cp1251::encode(r.line) + "\r\n";
            // Shorter than the template's shortest record (a log-in record, no call): trash.log.
            if (r.line.size() < minLength) {
                EXPECT_TRUE(r.expected == QLatin1String("failed") || r.expected == QLatin1String("skipped"))
                    << "a call refused by its preset's shortest record: " << r.line.toStdString();
                trash << r.line.trimmed();
                continue;
            }
            accepted << r.line;
            if (r.expected == QLatin1String("failed"))
                expectedFailed << r.line;
            else if (r.expected != QLatin1String("skipped"))
                expectedStored << withoutYear(r.expected);
            shortRecords += r.line.size() < kDefaultMinLineLength;
            hostPbx += r.line.contains(QLatin1Char('='));
            leadingBlank += r.line.startsWith(QLatin1Char(' '));
        }

        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QTcpSocket *pbx = connectPbx(server);
        ASSERT_NE(pbx, nullptr);
        pbx->write(sent);
        // One reply for each record, none for the headers; a reply comes after the line is kept.
        QByteArray replies;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                replies += pbx->readAll();
                return replies.count(kReply) >= accepted.size();
            },
            10000))
            << replies.count(kReply);
        QTest::qWait(50);
        replies += pbx->readAll();
        EXPECT_EQ(replies.count(kReply), accepted.size());
        engine().stopLink();

        EXPECT_EQ(storedRecords(), expectedStored);
        EXPECT_EQ(failedLines(), expectedFailed);
        EXPECT_EQ(fileLines(QStringLiteral("trash.log")), trash);
        // The lines as they came, leading blanks included.
        EXPECT_EQ(fileLines(QStringLiteral("real.log")), accepted);
    }
    // The page covers what the link refused before.
    EXPECT_GT(shortRecords, 0);
    EXPECT_GT(hostPbx, 0);
    EXPECT_GT(leadingBlank, 0);
    EXPECT_GT(headerLines, 0);
}

// A PBX that ends its lines with LF while the setting says CR LF: the block's first line is
// the record; the lines after it are refused into trash.log, not dropped without a word.
TEST_F(TcpAcceptance, LinesAfterTheLineEndGoToTrash)
{
    useEntry(TestTemplateEntry(QStringLiteral("Panasonic"), QStringLiteral("0")));
    const QString first = CallLine("01/31/2026", "10:15", "101", "5", "5551234", "10").leftJustified(70);
    const QString second = CallLine("01/31/2026", "10:16", "101", "5", "5551235", "10").leftJustified(70);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket *pbx = connectPbx(server);
    ASSERT_NE(pbx, nullptr);
    pbx->write(first.toLatin1() + "\n" + second.toLatin1() + "\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pbx->bytesAvailable() >= kReply.size(); }, 5000));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(fileLines(QStringLiteral("real.log")), QStringList{first});
    EXPECT_EQ(fileLines(QStringLiteral("trash.log")), QStringList{second.trimmed()});
    engine().stopLink();
}

// A make without a keyword: the line cannot be read. It is a failed line in smdr.log before
// the PBX gets its reply; while smdr.log cannot take the entry, the line is not answered but
// held, the link reads nothing more, and both go on once the entry is written.
TEST_F(TcpAcceptance, LineWithoutTemplateIsLoggedBeforeItIsAnswered)
{
    templateediting::TemplateEntry entry = TestTemplateEntry(Utf("АТС офиса"), QStringLiteral("0"));
    useEntry(entry);
    ASSERT_EQ(MakeVariantOf(engine().CurrentTemplate().ats_name), MakeVariant::None);
    const QString first = CallLine("01/31/2026", "10:15", "101", "5", "5551234", "10").leftJustified(70);
    const QString second = CallLine("01/31/2026", "10:16", "101", "5", "5551235", "10").leftJustified(70);

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket *pbx = connectPbx(server);
    ASSERT_NE(pbx, nullptr);
    pbx->write(first.toLatin1() + "\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pbx->bytesAvailable() >= kReply.size(); }, 5000));
    EXPECT_EQ(pbx->readAll(), kReply);
    EXPECT_EQ(failedLines(), QStringList{first});
    EXPECT_TRUE(fileLines(QStringLiteral("smdr.log"))
                    .constLast()
                    .endsWith(Utf("<-Не найден шаблон. Обратитесь к разработчику программы")));
    EXPECT_EQ(engine().FailedCount, 1);

    // smdr.log cannot be written (here: a folder in its place).
    ASSERT_TRUE(QFile::rename(folder() + QStringLiteral("smdr.log"), folder() + QStringLiteral("smdr.old")));
    ASSERT_TRUE(QDir().mkdir(folder() + QStringLiteral("smdr.log")));
    QStringList states;
    QObject::connect(&engine(), &CollectorEngine::linkState, &engine(), [&](const QString &t) { states << t; });
    pbx->write(second.toLatin1() + "\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine().isHolding(); }, 5000));
    EXPECT_TRUE(m_memo.filter(Utf("Строка с ошибкой не записывается в smdr.log (")).size() == 1)
        << m_memo.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(states.filter(Utf("Приём приостановлен: ")).size(), 1);
    QTest::qWait(200);
    EXPECT_EQ(pbx->bytesAvailable(), 0);
    EXPECT_EQ(engine().FailedCount, 1);
    engine().supervise();
    EXPECT_TRUE(engine().isHolding());

    ASSERT_TRUE(QDir().rmdir(folder() + QStringLiteral("smdr.log")));
    engine().supervise();
    EXPECT_FALSE(engine().isHolding());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pbx->bytesAvailable() >= kReply.size(); }, 5000));
    EXPECT_EQ(pbx->readAll(), kReply);
    EXPECT_EQ(failedLines(), QStringList{second});
    EXPECT_EQ(engine().FailedCount, 2);
    EXPECT_EQ(count(), 0);
    engine().stopLink();
}

} // namespace collection
