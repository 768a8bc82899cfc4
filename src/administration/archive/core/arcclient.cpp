#include "administration/archive/core/arcclient.h"

#include "administration/archive/core/arcauth.h"
#include "shared/core/inifile.h"

namespace archive {

QString NotConnectedText()
{
    return QStringLiteral("Сетевое подключение к программе отсутствует!");
}

QString AlreadyConnectedText()
{
    return QStringLiteral(" Подключение уже выполнено");
}

QString ClientEventText(ClientEvent event)
{
    switch (event) {
    case ClientEvent::Connecting:
        return QStringLiteral("Подключение...");
    case ClientEvent::Disconnected:
        return QStringLiteral("Отключение от сервера...");
    case ClientEvent::Unreachable:
        return QStringLiteral("Сервер не доступен. ");
    case ClientEvent::BadParameters:
        return QStringLiteral("Ошибка, проверьте параметры подключения");
    }
    return {};
}

QString BrokenStreamText(const QString &error)
{
    return QStringLiteral("Ошибка обмена с сервером архивации, подключение закрыто: ") + error;
}

QString LoginFailedText(const QString &why)
{
    return QStringLiteral("Вход на сервер архивации не выполнен: ") + why +
           QStringLiteral(". Проверьте ключ сервера: меню \"Сервис\", \"Ключ сервера архивации\".");
}

namespace {

const QString kKeySection = QStringLiteral("ARCSERVER");
const QString kKeyName = QStringLiteral("Key");

} // namespace

QString StoredArcServerKey(const QString &adminIniPath)
{
    return IniFile(adminIniPath, true).readString(kKeySection, kKeyName).trimmed();
}

QString StoreArcServerKey(const QString &adminIniPath, const QString &key)
{
    if (const QString problem = ArcKeyProblem(key); !problem.isEmpty())
        return problem.left(1).toUpper() + problem.mid(1);
    IniFile ini(adminIniPath, true);
    if (!ini.writeString(kKeySection, kKeyName, key.trimmed()))
        return QStringLiteral("Не удалось сохранить ключ в файле ") + adminIniPath + QStringLiteral(": ") +
               ini.lastError();
    return {};
}

bool CommandNamesArchive(qint32 code)
{
    return code == cmdArchiveSize || code == cmdDeleteArchive || code == cmdRestore;
}

QString CommandText(qint32 code, const QString &archiveName, const QString &userName)
{
    switch (code) {
    case cmdTest:
        return QStringLiteral("Тест соединения.");
    case cmdArchiveSize:
    case cmdRestore:
        return archiveName;
    case cmdDeleteArchive:
        return archiveName.trimmed();
    case cmdShutdown:
    case cmdReboot:
    case cmdMySqlStatus:
        return userName;
    default:
        return {};
    }
}

QString ConfirmationText(qint32 code, const QString &server, const QString &archiveName)
{
    const QString ask = QStringLiteral("Вы действительно хотите ");
    switch (code) {
    case cmdMakeArchive:
        return ask + QStringLiteral("выполнить архивацию базы данных?");
    case cmdStopNetwork:
        return ask + QStringLiteral("прекратить сетевую работу сервера архивации ") + server +
               QStringLiteral(" ?\r\n") +
               QStringLiteral("Возможность архивации базы через сетевое соединение будет недоступна!");
    case cmdCloseServer:
        return ask + QStringLiteral("завершить работу программы архивации на компьютере \"") + server +
               QStringLiteral("\" ?\r\nВозможность архивации базы будет недоступна!");
    case cmdStopMySql:
        return ask + QStringLiteral("остановить службу MYSQL?");
    case cmdStartMySql:
        return ask + QStringLiteral("запустить службу MYSQL?");
    case cmdRestartMySql:
        return ask + QStringLiteral("перезапустить службу MYSQL?");
    case cmdSqlDump:
        return ask + QStringLiteral("создать sql dump архив?");
    case cmdDeleteArchive:
        return ask + QStringLiteral("удалить архив \"") + archiveName + QStringLiteral("\"?");
    case cmdShutdown:
        return ask + QStringLiteral("выключить удалённый компьютер?");
    case cmdReboot:
        return ask + QStringLiteral("перезагрузить удалённый компьютер?");
    case cmdRestore:
        return ask + QStringLiteral("восстановить базу из архива \"") + archiveName + QStringLiteral("\"?\r\n") +
               QStringLiteral("дата создания архива ") + FullArchiveDateText(archiveName);
    default:
        return {};
    }
}

QString RestoreRefusalText(const QString &archiveName)
{
    if (IsFullArchiveName(archiveName))
        return {};
    return QStringLiteral("Из этого архива восстанавливать нельзя.\r\n"
                          "Маска имени полного архива должна быть \"cdr_ddmmyyhhmm.zip\"");
}

CommandPlan PlanCommand(qint32 code, bool connected, const QString &server, const std::optional<QString> &selected,
                        const QString &userName)
{
    CommandPlan plan;
    plan.code = code;
    if (!connected) {
        plan.step = CommandPlan::NotConnected;
        plan.message = NotConnectedText();
        return plan;
    }
    const bool namesArchive = CommandNamesArchive(code);
    if (namesArchive && !selected) {
        plan.step = CommandPlan::NoSelection;
        return plan;
    }
    const QString name = namesArchive ? *selected : QString();
    if (code == cmdRestore) {
        plan.message = RestoreRefusalText(name);
        if (!plan.message.isEmpty()) {
            plan.step = CommandPlan::Refused;
            return plan;
        }
    }
    plan.text = CommandText(code, name, userName);
    plan.message = ConfirmationText(code, server, name);
    plan.step = plan.message.isEmpty() ? CommandPlan::Send : CommandPlan::Ask;
    plan.listAfterwards = code == cmdDeleteArchive;
    return plan;
}

ClientReply ReadReply(const ArcMessage &reply)
{
    ClientReply out;
    if (reply.code != cmdListArchives) {
        out.log = ReplyLogText(reply);
        out.requestList = reply.code == rplConnected;
        return out;
    }
    const ArchiveList list = ParseArchiveList(reply.text);
    if (list.malformed)
        return out;
    out.log = list.log;
    out.rows = list.noList ? QStringList() : list.names;
    return out;
}

QString MemoLineText(const QTime &time, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    return time.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(" : ") + trimmed;
}

QString SelectedRowStatusText(const QString &archiveName)
{
    const QString date = FullArchiveDateText(archiveName);
    return date.isEmpty() ? QString() : QStringLiteral(" Дата создания архива: ") + date;
}

} // namespace archive
