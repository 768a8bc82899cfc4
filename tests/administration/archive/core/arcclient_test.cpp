// The remote archive client's decisions: what each command needs, asks and sends, what
// a reply does to the log and the list, and the log's lines.
#include "administration/archive/core/arcclient.h"
#include "shared/core/cp1251.h"

#include <gtest/gtest.h>

namespace archive {

TEST(ArcClientPlan, EachCommandAsksAndSendsWhatItShould)
{
    const QString server = QStringLiteral("db-host");
    const QString full = QStringLiteral("cdr_0703151230.zip");
    const QString user = QStringLiteral("ivanov");
    struct Case {
        qint32 code;
        std::optional<QString> selected;
        CommandPlan::Step step;
        QString message;
        QString text;
        bool listAfterwards;
    } cases[] = {
        {cmdMakeArchive,
         std::nullopt,
         CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите выполнить архивацию базы данных?"),
         {},
         false},
        {cmdStopNetwork,
         std::nullopt,
         CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите прекратить сетевую работу сервера архивации db-host ?\r\n"
                        "Возможность архивации базы через сетевое соединение будет недоступна!"),
         {},
         false},
        {cmdCloseServer,
         std::nullopt,
         CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите завершить работу программы архивации на компьютере \"db-host\" ?\r\n"
                        "Возможность архивации базы будет недоступна!"),
         {},
         false},
        {cmdStartMySql,
         std::nullopt,
         CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите запустить службу MYSQL?"),
         {},
         false},
        {cmdStopMySql,
         std::nullopt,
         CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите остановить службу MYSQL?"),
         {},
         false},
        {cmdRestartMySql,
         std::nullopt,
         CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите перезапустить службу MYSQL?"),
         {},
         false},
        {cmdSqlDump,
         std::nullopt,
         CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите создать sql dump архив?"),
         {},
         false},
        {cmdShutdown, std::nullopt, CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите выключить удалённый компьютер?"), user, false},
        {cmdReboot, std::nullopt, CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите перезагрузить удалённый компьютер?"), user, false},
        // The name of a deleted archive is sent trimmed, and the list follows.
        {cmdDeleteArchive, QStringLiteral(" cdr.sql "), CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите удалить архив \" cdr.sql \"?"), QStringLiteral("cdr.sql"), true},
        {cmdRestore, full, CommandPlan::Ask,
         QStringLiteral("Вы действительно хотите восстановить базу из архива \"cdr_0703151230.zip\"?\r\n"
                        "дата создания архива \"07.03.15  12 часов 30 минут\""),
         full, false},
        // Sent at once.
        {cmdListArchives, std::nullopt, CommandPlan::Send, {}, {}, false},
        {cmdAllArchivesSize, std::nullopt, CommandPlan::Send, {}, {}, false},
        {cmdFreeSpace, std::nullopt, CommandPlan::Send, {}, {}, false},
        {cmdMySqlStatus, std::nullopt, CommandPlan::Send, {}, user, false},
        {cmdArchiveSize, QStringLiteral("cdr.sql"), CommandPlan::Send, {}, QStringLiteral("cdr.sql"), false},
        // Only a full archive is restored; the archive commands need a row.
        {cmdRestore,
         QStringLiteral("cdr.sql"),
         CommandPlan::Refused,
         QStringLiteral("Из этого архива восстанавливать нельзя.\r\n"
                        "Маска имени полного архива должна быть \"cdr_ddmmyyhhmm.zip\""),
         {},
         false},
        {cmdRestore, QStringLiteral("cdr_070315123.zip"), CommandPlan::Refused, RestoreRefusalText({}), {}, false},
        {cmdRestore, std::nullopt, CommandPlan::NoSelection, {}, {}, false},
        {cmdDeleteArchive, std::nullopt, CommandPlan::NoSelection, {}, {}, false},
        {cmdArchiveSize, std::nullopt, CommandPlan::NoSelection, {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("code %1, %2").arg(c.code).arg(c.selected.value_or("-")).toStdString());
        const CommandPlan plan = PlanCommand(c.code, true, server, c.selected, user);
        EXPECT_EQ(plan.step, c.step);
        EXPECT_EQ(plan.message, c.message);
        EXPECT_EQ(plan.code, c.code);
        if (c.step == CommandPlan::Ask || c.step == CommandPlan::Send) {
            EXPECT_EQ(plan.text, c.text);
        }
        EXPECT_EQ(plan.listAfterwards, c.listAfterwards);

        // Without a connection every command stops at the same message, before any question.
        const CommandPlan closed = PlanCommand(c.code, false, server, c.selected, user);
        EXPECT_EQ(closed.step, CommandPlan::NotConnected);
        EXPECT_EQ(closed.message, QStringLiteral("Сетевое подключение к программе отсутствует!"));
    }
}

TEST(ArcClientReply, RepliesDriveTheLogTheListAndTheNextCommand)
{
    const auto msg = [](qint32 code, const QByteArray &text) { return ArcMessage{code, text}; };
    const QByteArray noList = QByteArray(1, char(0xA6)) + cp1251::encode(QStringLiteral(" Архивов нет "));
    struct Case {
        const char *name;
        ArcMessage reply;
        QString log;
        bool requestList;
        std::optional<QStringList> rows;
    } cases[] = {
        {"the test's answer asks for the list", msg(rplConnected, " ok "),
         QStringLiteral("Подключение выполнено успешно. ok"), true, std::nullopt},
        {"a list fills the rows", msg(cmdListArchives, "0002cdr_0703151230.zip;cdr.sql;"),
         QStringLiteral("Найдено архивов: 2"), false, QStringList{"cdr_0703151230.zip", "cdr.sql"}},
        {"no list empties the rows", msg(cmdListArchives, noList), QStringLiteral("\r\n\u00A6 Архивов нет"), false,
         QStringList{}},
        {"a malformed list leaves the rows alone", msg(cmdListArchives, "00x2a;b;"), {}, false, std::nullopt},
        {"an unknown code", msg(0x777, "x"), QStringLiteral("Неизвестная ошибка 1911"), false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ClientReply r = ReadReply(c.reply);
        EXPECT_EQ(r.log, c.log);
        EXPECT_EQ(r.requestList, c.requestList);
        EXPECT_EQ(r.rows, c.rows);
    }
}

TEST(ArcClientLog, LinesCarryTheTimeAndTheTrimmedTextAndBlankTextGivesNone)
{
    const QTime at(9, 5, 7);
    EXPECT_EQ(MemoLineText(at, QStringLiteral("Сервер не доступен. ")),
              QStringLiteral("09:05:07 : Сервер не доступен."));
    EXPECT_EQ(MemoLineText(at, QStringLiteral("\r\nАрхивов нет")), QStringLiteral("09:05:07 : Архивов нет"));
    EXPECT_EQ(MemoLineText(at, QStringLiteral(" \r\n ")), QString());
    EXPECT_EQ(MemoLineText(at, QString()), QString());
}

} // namespace archive
