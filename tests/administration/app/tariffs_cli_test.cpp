// `talvora-nox load-zone-prices`: zone prices from a file, without a window.
#include "shared/core/cp1251.h"
#include "shared/core/inifile.h"
#include "support/programrun.h"
#include "support/testdb.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace talvora {

class TalvoraZonePrices : public DatabaseSuite {
protected:
    // A program folder whose admin.ini points at the suite's database (port 1: nothing listens).
    QString makeHome(int port)
    {
        ConnectionSettings s = TestDatabase::serverSettings();
        s.database = tdb().name();
        s.port = port;
        IniFile admin(m_home.path() + QStringLiteral("/Setting/admin.ini"), true);
        EXPECT_TRUE(s.toIni(admin));
        return m_home.path();
    }
    QString priceFile(const QString &name, const QString &text)
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return path;
    }
    static ProgramRun talvora(const QStringList &args) { return RunProgram(QStringLiteral(TALVORA_BIN), args); }

    QTemporaryDir m_home;
    QTemporaryDir m_files;
};

TEST_F(TalvoraZonePrices, LoadsTheFileAndTellsWhatWasNotLoaded)
{
    if (TestDatabase::serverSettings().port <= 0)
        GTEST_SKIP() << "the test server has no TCP port";
    db().ExecSql(QStringLiteral("insert into zone (id, name) values (5, \"Север\")"));
    db().ExecSql(QStringLiteral("insert into phonemask (tarPlan, mask, id_zone) values (1, \"7\", 5)"));
    const QString home = makeHome(TestDatabase::serverSettings().port);

    const struct {
        const char *name;
        const char *content;
        int status;
        const char *out;
        const char *err;
    } cases[] = {
        {"tarifs.txt", "Север\t1\t1\n", 1, "", "Файл должен называться \"phoneTarifs.txt\""},
        {"PhoneTarifs.TXT", "Север\tx1.2.3\t1\n", 1, "", "Загрузка остановлена."},
        {"phoneTarifs.txt", "Север\t1,5\t0.75\nВосток\t1\t1\nЮг\t0\t1\n", 0,
         "loaded: 1, not loaded: 1, zones in codes: 1\nnot loaded zones: ", "значение основного тарифа: 0"},
    };
    for (const auto &c : cases) {
        const QString file = priceFile(QString::fromUtf8(c.name), QString::fromUtf8(c.content));
        const ProgramRun r = talvora({QStringLiteral("load-zone-prices"), file, QStringLiteral("--home"), home});
        EXPECT_EQ(r.status, c.status) << c.name << r.err.toStdString();
        EXPECT_EQ(r.out.left(int(strlen(c.out))), QString::fromUtf8(c.out)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
        QFile::remove(file);
    }
    EXPECT_EQ(db().SelectText(QStringLiteral("select concat(costDay, \"/\", costNight) from phonemask")),
              QStringLiteral("1.5/0.75"));
    QFile missing(home + QStringLiteral("/not_exists.txt"));
    ASSERT_TRUE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(cp1251::decode(missing.readAll()), QStringLiteral("Восток\r\n"));

    const ProgramRun noServer = talvora({QStringLiteral("load-zone-prices"),
                                         priceFile(QStringLiteral("phoneTarifs.txt"), QStringLiteral("Север\t1\t1\n")),
                                         QStringLiteral("--home"), makeHome(1)});
    EXPECT_EQ(noServer.status, 1);
    EXPECT_TRUE(noServer.err.contains(QStringLiteral("Нет соединения"))) << noServer.err.toStdString();
    EXPECT_EQ(talvora({QStringLiteral("load-zone-prices")}).status, 2);
}

} // namespace talvora
