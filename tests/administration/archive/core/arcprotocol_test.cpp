// The archive server's messages: framing, the reply texts, the archive list and the
// date of a full archive.
#include "administration/archive/core/arcprotocol.h"
#include "shared/core/cp1251.h"

#include <gtest/gtest.h>

namespace archive {

namespace {

QList<ArcMessage> readAll(ArcFrameReader &reader)
{
    QList<ArcMessage> out;
    while (const std::optional<ArcMessage> m = reader.next())
        out << *m;
    return out;
}

} // namespace

TEST(ArcProtocol, TheHeaderIsCodeAndLengthLittleEndian)
{
    EXPECT_EQ(EncodeMessage(cmdTest, QStringLiteral("Тест соединения.")),
              QByteArray::fromHex("0700010010000000") + cp1251::encode(QStringLiteral("Тест соединения.")));
    EXPECT_EQ(EncodeMessage(cmdListArchives), QByteArray::fromHex("0900040000000000"));
    EXPECT_EQ(EncodeMessage(ArcMessage{-2, "ab"}), QByteArray::fromHex("feffffff02000000") + "ab");
}

TEST(ArcProtocol, MessagesAreReassembledByTheirLength)
{
    const QList<ArcMessage> sent = {{rplConnected, "ok"},
                                    {cmdListArchives, "0002cdr_0703151230.zip;cdr.sql;"},
                                    {rplWait, {}},
                                    {cmdMySqlStatus, QByteArray(70000, 'x')}};
    QByteArray stream;
    for (const ArcMessage &m : sent)
        stream += EncodeMessage(m);

    // However the bytes are cut into reads, the same messages come out.
    for (const int chunk : {1, 3, 7, 8, 9, 4096, int(stream.size())}) {
        ArcFrameReader reader;
        QList<ArcMessage> got;
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            reader.append(stream.mid(at, chunk));
            got += readAll(reader);
        }
        EXPECT_EQ(got, sent) << "reads of " << chunk << " bytes";
        EXPECT_EQ(reader.pending(), 0);
        EXPECT_FALSE(reader.broken());
    }

    // A message cut short waits for its rest.
    ArcFrameReader reader;
    reader.append(EncodeMessage(rplText, QStringLiteral("текст")).left(10));
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.pending(), 10);
}

TEST(ArcProtocol, ABadLengthBreaksTheStream)
{
    const QByteArray cases[] = {
        QByteArray::fromHex("0200010000ffffff"),                                // negative
        QByteArray::fromHex("0200010001000001") + "ab",                         // more than the limit
        EncodeMessage(rplText, "ok") + QByteArray::fromHex("02000100ffffffff"), // after a good one
    };
    for (const QByteArray &bytes : cases) {
        ArcFrameReader reader;
        reader.append(bytes);
        const QList<ArcMessage> got = readAll(reader);
        EXPECT_LE(got.size(), 1);
        EXPECT_TRUE(reader.broken());
        EXPECT_TRUE(reader.error().startsWith(QStringLiteral("Неверная длина сообщения")));
        reader.append(EncodeMessage(rplText, "later"));
        EXPECT_FALSE(reader.next()); // nothing more from a broken stream
    }

    // A reader with its own, smaller limit takes texts up to it and breaks on the first past it.
    ArcFrameReader limited(4);
    limited.append(EncodeMessage(rplText, "1234") + EncodeMessage(rplText, "12345"));
    EXPECT_EQ(limited.next(), (ArcMessage{rplText, "1234"}));
    EXPECT_FALSE(limited.next());
    EXPECT_TRUE(limited.broken());
}

TEST(ArcProtocol, ReplyTexts)
{
    const struct {
        qint32 code;
        const char *text;
        const char *shown;
    } cases[] = {
        {rplConnected, " ok ", "Подключение выполнено успешно. ok"},
        {cmdFreeSpace, "  12 GB\r\n", "12 GB"},
        {cmdMySqlStatus, "running", "running"},
        {rplText, "готово", "готово"},
        {rplArchiving, " 50%", "База данных в просессе архивации. Ожидайте...50%"},
        {rplArchiveFailed, "x", "Ошибка архивации."},
        {rplClosed, "", "Сервер закрыл подключение"},
        {rplUnknownCommand, "", "Ошибка. Неизвестная команда управления."},
        {rplFolderError, "C:\\arc", "Ошибка каталога. - C:\\arc"},
        {rplMySqlError, "1045", "Ошибка подключения к MYSQL серверу... 1045"},
        {rplWait, "x", "Ждите... "},
        {cmdRestartMySql, "перезапущена", "перезапущена"},
        {0x12345, "", "Неизвестная ошибка 74565"},
        {-1, "", "Неизвестная ошибка -1"},
        {cmdListArchives, "0000", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplyLogText(ArcMessage{c.code, cp1251::encode(QString::fromUtf8(c.text))}),
                  QString::fromUtf8(c.shown))
            << c.code;
}

TEST(ArcProtocol, TheArchiveList)
{
    const struct {
        QByteArray text;
        bool noList, malformed;
        const char *log;
        QStringList names;
    } cases[] = {
        {"0002cdr_0703151230.zip;cdr.sql;",
         false,
         false,
         "Найдено архивов: 2",
         {QStringLiteral("cdr_0703151230.zip"), QStringLiteral("cdr.sql")}},
        {"  0001 cdr_0101260000.zip ", false, false, "Найдено архивов: 1", {QStringLiteral("cdr_0101260000.zip")}},
        {"0003a;b;c;d;", false, false, "Найдено архивов: 3", {"a", "b", "c"}},
        {"0000", false, false, "Найдено архивов: 0", {}},
        {"\xA6 Архивов нет ", true, false, "\r\n¦ Архивов нет", {}},
        {"0005a;b;", false, true, "", {}},
        {"12", false, true, "", {}},
        {"x001a;", false, true, "", {}},
        {"", false, true, "", {}},
    };
    for (const auto &c : cases) {
        QByteArray text = c.text;
        if (c.noList) // the text after the mark is code page 1251
            text = "\xA6" + cp1251::encode(QStringLiteral(" Архивов нет "));
        const ArchiveList l = ParseArchiveList(text);
        EXPECT_EQ(l.noList, c.noList) << c.text.constData();
        EXPECT_EQ(l.malformed, c.malformed) << c.text.constData();
        EXPECT_EQ(l.log, QString::fromUtf8(c.log)) << c.text.constData();
        EXPECT_EQ(l.names, c.names) << c.text.constData();
    }
}

TEST(ArcProtocol, TheDateOfAFullArchive)
{
    const struct {
        const char *name;
        const char *date; // empty: not a full archive
    } cases[] = {
        {"cdr_0703151230.zip", "\"07.03.15  12 часов 30 минут\""},
        {"CDR_3112992359.ZIP", "\"31.12.99  23 часов 59 минут\""},
        // A second archive of one minute (archives never replace one another).
        {"cdr_0703151230_2.zip", "\"07.03.15  12 часов 30 минут\""},
        {"cdr_0703151230_0.zip", ""},
        {"cdr_0703151230_.zip", ""},
        {"cdr.sql", ""},
        {"cdr_070315123.zip", ""},
        {"cdr_07031512300.zip", ""},
        {"cdr_07031512a0.zip", ""},
        {"xcdr_0703151230.zip", ""},
        {"cdr_0703151230.zip.bak", ""},
        {"cdr_٠٧٠٣١٥١٢٣٠.zip", ""}, // digits of another script are no digits here
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(IsFullArchiveName(name), *c.date != 0) << c.name;
        EXPECT_EQ(FullArchiveDateText(name), QString::fromUtf8(c.date)) << c.name;
    }
}

} // namespace archive
