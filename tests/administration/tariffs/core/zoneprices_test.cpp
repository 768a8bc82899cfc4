// Zone prices from "phoneTarifs.txt": the file name, the two decimal separators,
// prices not above 0, unknown zones, an empty file and a line that stops the load.
#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/core/tariffsql.h"
#include "administration/tariffs/core/zoneprices.h"
#include "shared/core/cp1251.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tariffs {

class ZonePrices : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        if (IsSkipped())
            return;
        db().ExecSql(QStringLiteral("delete from phonemask"));
        db().ExecSql(QStringLiteral("delete from zone"));
        db().ExecSql(QStringLiteral("delete from ats_tarplan where idPlan<>1"));
        m_north = AddZone(db(), UserRight::Administrator, QStringLiteral("Север"));
        m_south = AddZone(db(), UserRight::Administrator, QStringLiteral("Юг"));
        const qint64 plan2 = CreatePlan(db(), UserRight::Administrator, QStringLiteral("Второй"), QString(), 1);
        for (qint64 plan : {qint64(1), plan2})
            for (qint64 zone : {m_north, m_south})
                db().ExecSql(QStringLiteral("insert into phonemask (tarPlan, mask, id_zone, costDay, costNight) "
                                            "values (%1, \"7\", %2, 1, 1)")
                                 .arg(plan)
                                 .arg(zone));
    }

    QString write(const QByteArray &content, const QString &name = QStringLiteral("phoneTarifs.txt"))
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }

    QString folder() const { return m_out.path() + QLatin1Char('/'); }
    QStringList fileLines(const QString &name) const
    {
        QFile f(folder() + name);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return cp1251::decode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    qint64 withPrices(double day, double night) const
    {
        return db().SelectInt(
            QStringLiteral("select count(*) from phonemask where costDay=%1 and costNight=%2").arg(day).arg(night));
    }

    qint64 m_north = 0;
    qint64 m_south = 0;
    QTemporaryDir m_files;
    QTemporaryDir m_out;
};

TEST_F(ZonePrices, LinesSetThePricesOfTheirZoneInEveryPlan)
{
    QStringList messages;
    PriceLoadHooks hooks;
    hooks.message = [&](const QString &m) { messages << m; };
    const QString file = write(cp1251::encode(QStringLiteral("Север\t1,5 руб\t0.75\r\n"
                                                             "\r\n"
                                                             "юг\t0\t0.5\r\n"
                                                             "Восток\t2\t1\r\n"
                                                             "\t3\t3\r\n"
                                                             "Юг\t4\r\n")));
    QFile::copy(file, folder() + QStringLiteral("exists.txt")); // an old list goes first
    const PriceLoadResult r = LoadZonePrices(db(), UserRight::Administrator, file, folder(), hooks);
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(r.loaded, 1);
    EXPECT_EQ(r.notLoaded, 1);
    EXPECT_EQ(withPrices(1.5, 0.75), 2) << "both plans' Север codes";
    EXPECT_EQ(withPrices(1, 1), 2) << "Юг unchanged";
    EXPECT_EQ(messages, QStringList{QStringLiteral("юг, значение основного тарифа: 0 должно быть больше \"0\"\r\n"
                                                   "Загрузка этой строки не выполнялась.")});
    EXPECT_EQ(fileLines(QStringLiteral("not_exists.txt")), QStringList{QStringLiteral("Восток")});
    EXPECT_EQ(fileLines(QStringLiteral("exists.txt")),
              QStringList{QStringLiteral("Север ") + QString::number(m_north)});
    EXPECT_EQ(r.message, QStringLiteral("Загружено: 1, не загружено: 1\r\nВсего тарифных зон в тарифах: 2"));
}

TEST_F(ZonePrices, TheFileIsCheckedBeforeAnythingChanges)
{
    const struct {
        const char *name;
        QByteArray content;
        PriceLoadResult::Outcome outcome;
        const char *message;
    } cases[] = {
        {"tarifs.txt", "Север\t2\t2\n", PriceLoadResult::Outcome::WrongName,
         "Файл тарифов не соответствует названию. Файл должен называться \"phoneTarifs.txt\""},
        {"PhoneTarifs.TXT", "", PriceLoadResult::Outcome::Empty, "Файл тарифов пустой"},
        {"PhoneTarifs.TXT", "Север\t2\t2\n", PriceLoadResult::Outcome::Loaded, "Загружено: 1"},
    };
    for (const auto &c : cases) {
        const QString path = write(c.content, QString::fromUtf8(c.name));
        const PriceLoadResult r = LoadZonePrices(db(), UserRight::Administrator, path, folder());
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        EXPECT_TRUE(r.message.startsWith(QString::fromUtf8(c.message))) << r.message.toStdString();
        QFile::remove(path);
    }
    const PriceLoadResult missing =
        LoadZonePrices(db(), UserRight::Administrator, m_files.filePath(QStringLiteral("phoneTarifs.txt")), folder());
    EXPECT_EQ(missing.outcome, PriceLoadResult::Outcome::NoFile);
    EXPECT_EQ(missing.message,
              QStringLiteral("Не найден файл тарифов \"phoneTarifs.txt\". Обратитесь к разработчику программы."));
}

TEST_F(ZonePrices, APriceThatIsNotANumberStopsTheLoadKeepingTheLinesBefore)
{
    const QString file = write(QStringLiteral("Север\t3\t2\nЮг\t1.2.3\t1\nСевер\t5\t5\n").toUtf8());
    const PriceLoadResult r = LoadZonePrices(db(), UserRight::Administrator, file, folder());
    EXPECT_EQ(r.outcome, PriceLoadResult::Outcome::Failed);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Ошибка № 3213321, - "))) << r.message.toStdString();
    EXPECT_TRUE(r.message.endsWith(QStringLiteral("\r\nЗагрузка остановлена.")));
    EXPECT_EQ(withPrices(3, 2), 2);
    EXPECT_EQ(withPrices(5, 5), 0);

    // A zone named twice takes the prices of its last line.
    const PriceLoadResult twice = LoadZonePrices(
        db(), UserRight::Administrator, write(QStringLiteral("Север\t7\t7\nСЕВЕР\t8\t8\n").toUtf8()), folder());
    EXPECT_EQ(twice.loaded, 2);
    EXPECT_EQ(withPrices(8, 8), 2);

    // A zone name with a quote is looked up, not pasted into the statement.
    const QString quoted = write(QStringLiteral("Се\"вер\t3\t2\n").toUtf8());
    const PriceLoadResult q = LoadZonePrices(db(), UserRight::Administrator, quoted, folder());
    EXPECT_TRUE(q.ok()) << q.message.toStdString();
    EXPECT_EQ(q.notLoaded, 1);
}

} // namespace tariffs
