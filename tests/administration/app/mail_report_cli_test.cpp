// `talvora-nox mail-report` and `mail-outbox`: menu reports mailed as PDF to the units'
// heads or to fixed addresses, through a local SMTP server with STARTTLS and a password.
#include "shared/core/cp1251.h"
#include "shared/core/inifile.h"
#include "shared/core/mailsender.h"
#include "support/programrun.h"
#include "support/smtpsink.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace talvora {

namespace {

const QString kPassword = QStringLiteral("Pa55-почта");

ProgramRun talvora(const QStringList &args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return RunProgram(QStringLiteral(TALVORA_BIN), args, env);
}

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList recipients(const QJsonObject &mail)
{
    QStringList to;
    for (const QJsonValue &v : mail[QStringLiteral("recipients")].toArray())
        to << v.toString();
    return to;
}

} // namespace

class MailReport : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped())
            return;
        if (TestDatabase::serverSettings().port <= 0)
            GTEST_SKIP() << "the test server has no TCP port";
        ASSERT_TRUE(SmtpSink::MakeCertificate(m_cert, m_key));
        m_options.starttlsCert = m_cert;
        m_options.starttlsKey = m_key;
        m_options.auth = QStringLiteral("reports:") + kPassword;
        ASSERT_TRUE(m_sink.start(m_options)) << m_sink.error().toStdString();
        m_options.port = m_sink.port();

        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = tdb().name();
        IniFile admin(m_home.filePath(QStringLiteral("Setting/admin.ini")), true);
        ASSERT_TRUE(s.toIni(admin));
        QDir(m_home.path()).mkpath(QStringLiteral("shablon"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PBX_SOURCE_DIR "/shablon/printSotr_sum.frf"),
                                m_home.filePath(QStringLiteral("shablon/printSotr_sum.frf"))));
        IniFile mail(m_home.filePath(QStringLiteral("Setting/mail.ini")));
        ASSERT_TRUE(
            mail.writeValues(QStringLiteral("Mail"), {{QStringLiteral("Host"), QStringLiteral("127.0.0.1")},
                                                      {QStringLiteral("Port"), QString::number(m_sink.port())},
                                                      {QStringLiteral("Security"), QStringLiteral("starttls")},
                                                      {QStringLiteral("User"), QStringLiteral("reports")},
                                                      {QStringLiteral("Sender"), QStringLiteral("calls@example.org")},
                                                      {QStringLiteral("Timeout"), QStringLiteral("20")},
                                                      {QStringLiteral("CaFile"), m_cert}}));
        ASSERT_EQ(WriteMailPasswordFile(MailPasswordFilePath(mail), kPassword), QString());
    }

    static void SetUpTestSuite()
    {
        DatabaseSuite::SetUpTestSuite();
        if (!TestDatabase::available())
            return;
        for (const char *table : {"ats_departm", "ats_division", "ats_unit_heads"})
            db().ExecSql(QStringLiteral("delete from ") + QLatin1String(table));
        db().ExecSql(QStringLiteral("insert into ats_departm (id_dep, name) values (1, \"Продажи\"), (2, \"Склад\")"));
        db().ExecSql(QStringLiteral("insert into ats_division (id_div, name, departm) values (5, \"Опт\", 1)"));
        db().ExecSql(QStringLiteral("insert into ats_people (id_people, name, ext, departm, division, email) values "
                                    "(201, \"Иванов Пётр\", 101, 1, 5, \"sales-head@example.org\"), "
                                    "(202, \"Смирнова Анна\", 102, 2, 0, \"store-head@example.org\"), "
                                    "(203, \"Козлов Иван\", 103, 1, 5, \"\")"));
        // The heads: Иванов of the sales department, Смирнова of the store, Козлов (no
        // address) of the division.
        db().ExecSql(QStringLiteral("insert into ats_unit_heads (id_people, unit_kind, unit_id) values "
                                    "(201, 1, 1), (202, 1, 2), (203, 2, 5)"));
        // November: two calls of the sales department, none of the store (its call is in December).
        db().ExecSql(QStringLiteral(
            "insert into ats_phone (ats_DateTime, IntNumb, owner_ext, departm, division, CallNumb, IncomingMark, "
            "SpeakTimeSec, ring_money, LineNumb) values "
            "(\"2026-11-03 10:00:00\", 101, 201, 1, 5, \"80171111111\", \"\", 90, 1.25, \"3\"), "
            "(\"2026-11-04 11:00:00\", 103, 203, 1, 5, \"80172222222\", \"\", 60, 0.75, \"3\"), "
            "(\"2026-12-01 09:00:00\", 102, 202, 2, 0, \"80173333333\", \"\", 30, 5, \"3\")"));
    }

    QStringList november(QStringList extra = {}) const
    {
        return QStringList{QStringLiteral("mail-report"), QStringLiteral("printSotr_sum"),
                           QStringLiteral("--from"),      QStringLiteral("2026-11-01"),
                           QStringLiteral("--to"),        QStringLiteral("2026-11-30"),
                           QStringLiteral("--home"),      m_home.path()}
               << extra;
    }
    QString log() const { return cp1251::decode(readFile(m_home.filePath(QStringLiteral("error.log")))); }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList outbox() const
    {
        return QDir(m_home.filePath(QStringLiteral("mail-outbox"))).entryList({QStringLiteral("*.mail")}, QDir::Files);
    }

    QTemporaryDir m_home;
    QTemporaryDir m_work;
    QString m_cert = m_work.filePath(QStringLiteral("cert.pem")), m_key = m_work.filePath(QStringLiteral("key.pem"));
    SmtpSink m_sink{m_work.filePath(QStringLiteral("sink"))};
    SmtpSink::Options m_options;
};

TEST_F(MailReport, EachHeadGetsTheReportOfTheirOwnUnit)
{
    const ProgramRun r = talvora(november());
    // Козлов heads a division but has no address: said, logged, and the run is not clean.
    EXPECT_EQ(r.status, 1) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Козлов Иван"))) << r.out.toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("нет адреса почты"))) << log().toStdString();

    const QList<QJsonObject> mails = m_sink.received();
    ASSERT_EQ(mails.size(), 2) << r.out.toStdString() << r.err.toStdString();
    const QJsonObject &sales = mails[0];
    EXPECT_EQ(recipients(sales), QStringList{QStringLiteral("sales-head@example.org")});
    EXPECT_EQ(sales[QStringLiteral("subject")].toString(),
              QStringLiteral("Отчёт «Сотрудники» за 01.11.2026–30.11.2026 — департамент «Продажи»"));
    EXPECT_TRUE(sales[QStringLiteral("tls")].toBool());
    EXPECT_EQ(sales[QStringLiteral("user")].toString(), QStringLiteral("reports"));
    const QJsonArray attachments = sales[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QJsonObject pdf = attachments[0].toObject();
    EXPECT_EQ(pdf[QStringLiteral("type")].toString(), QStringLiteral("application/pdf"));
    EXPECT_EQ(pdf[QStringLiteral("name")].toString(), QStringLiteral("printSotr_sum_2026-11-01_2026-11-30_dep1.pdf"));
    const QString text = pdfText(m_sink.filePath(pdf[QStringLiteral("file")].toString()));
    EXPECT_TRUE(text.contains(QStringLiteral("Иванов Пётр"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Козлов Иван"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Смирнова"))) << text.toStdString();

    // The store had no calls in November: a mail says so, with no PDF.
    const QJsonObject &store = mails[1];
    EXPECT_EQ(recipients(store), QStringList{QStringLiteral("store-head@example.org")});
    EXPECT_TRUE(store[QStringLiteral("attachments")].toArray().isEmpty());
    EXPECT_TRUE(store[QStringLiteral("body")].toString().contains(QStringLiteral("нет звонков")))
        << store[QStringLiteral("body")].toString().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("пуст"))) << log().toStdString();
    EXPECT_FALSE(log().contains(kPassword));
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(MailReport, FixedAddressesGetTheWholeReport)
{
    const ProgramRun r = talvora(november({QStringLiteral("--to"), QStringLiteral("boss@example.org,cfo@example.org"),
                                           QStringLiteral("--to"), QStringLiteral("audit@example.org")}));
    ASSERT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    const QList<QJsonObject> mails = m_sink.received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(recipients(mails[0]), (QStringList{QStringLiteral("boss@example.org"), QStringLiteral("cfo@example.org"),
                                                 QStringLiteral("audit@example.org")}));
    EXPECT_EQ(mails[0][QStringLiteral("subject")].toString(),
              QStringLiteral("Отчёт «Сотрудники» за 01.11.2026–30.11.2026"));
    const QJsonArray attachments = mails[0][QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    const QString text = pdfText(m_sink.filePath(attachments[0].toObject()[QStringLiteral("file")].toString()));
    EXPECT_TRUE(text.contains(QStringLiteral("Иванов Пётр"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Козлов Иван"))) << text.toStdString();
}

TEST_F(MailReport, MailTheServerDoesNotTakeWaitsAndGoesLater)
{
    m_sink.stop();
    const ProgramRun down = talvora(november({QStringLiteral("--to"), QStringLiteral("boss@example.org")}));
    EXPECT_EQ(down.status, 1) << down.out.toStdString() << down.err.toStdString();
    ASSERT_EQ(outbox().size(), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("не отправлено"))) << log().toStdString();

    // Still down: tried again, kept, logged again.
    const ProgramRun again =
        talvora({QStringLiteral("mail-outbox"), QStringLiteral("--all"), QStringLiteral("--home"), m_home.path()});
    EXPECT_EQ(again.status, 1) << again.out.toStdString() << again.err.toStdString();
    ASSERT_EQ(outbox().size(), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("попытка 2"))) << log().toStdString();

    ASSERT_TRUE(m_sink.start(m_options)) << m_sink.error().toStdString();
    const ProgramRun up =
        talvora({QStringLiteral("mail-outbox"), QStringLiteral("--all"), QStringLiteral("--home"), m_home.path()});
    ASSERT_EQ(up.status, 0) << up.out.toStdString() << up.err.toStdString();
    EXPECT_TRUE(outbox().isEmpty());
    const QList<QJsonObject> mails = m_sink.received();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(recipients(mails[0]), QStringList{QStringLiteral("boss@example.org")});
    const QJsonArray attachments = mails[0][QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_TRUE(pdfText(m_sink.filePath(attachments[0].toObject()[QStringLiteral("file")].toString()))
                    .contains(QStringLiteral("Иванов Пётр")));
    EXPECT_TRUE(log().contains(QStringLiteral("отправлено с попытки 3"))) << log().toStdString();
    EXPECT_FALSE(log().contains(kPassword));
}

TEST_F(MailReport, WrongArgumentsAndSettingsExitWithAClearMessage)
{
    const QString home = m_home.path();
    const struct {
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {{QStringLiteral("mail-report"), QStringLiteral("printSotr_sum"), QStringLiteral("--period"),
          QStringLiteral("someday")},
         2,
         "--period"},
        {{QStringLiteral("mail-report"), QStringLiteral("printSotr_mask"), QStringLiteral("--period"),
          QStringLiteral("yesterday")},
         2,
         "not a period report"},
        {{QStringLiteral("mail-report"), QStringLiteral("printSotr_sum")}, 2, "--period"},
        {{QStringLiteral("mail-report"), QStringLiteral("printSotr_sum"), QStringLiteral("--period"),
          QStringLiteral("yesterday"), QStringLiteral("--to"), QStringLiteral("not an address")},
         2,
         "--to"},
    };
    for (const auto &c : cases) {
        const ProgramRun r = talvora(QStringList(c.args) << QStringLiteral("--home") << home);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    // A password file others may read is refused before anything is made or sent.
    QFile::setPermissions(m_home.filePath(QStringLiteral("Setting/mail.secret")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    const ProgramRun r = talvora(november());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("chmod 600"))) << r.err.toStdString();
    EXPECT_TRUE(m_sink.received().isEmpty());
    EXPECT_FALSE(r.err.contains(kPassword));
}

TEST_F(MailReport, ThePasswordComesFromStandardInputIntoAnOwnerOnlyFile)
{
    const QString secret = m_home.filePath(QStringLiteral("Setting/mail.secret"));
    QFile::remove(secret);
    QProcess p;
    p.start(QStringLiteral(TALVORA_BIN), {QStringLiteral("mail-password"), QStringLiteral("--home"), m_home.path()});
    ASSERT_TRUE(p.waitForStarted());
    p.write((kPassword + QStringLiteral("\n")).toUtf8());
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardOutput()).contains(kPassword));
    EXPECT_EQ(QFile::permissions(secret), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(ReadMailPasswordFile(secret).password, kPassword);
    // and the mail goes with it
    const ProgramRun r = talvora(november({QStringLiteral("--to"), QStringLiteral("boss@example.org")}));
    EXPECT_EQ(r.status, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(m_sink.received().size(), 1);
}

} // namespace talvora
