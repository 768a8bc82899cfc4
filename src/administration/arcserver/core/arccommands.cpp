#include "administration/arcserver/core/arccommands.h"

#include "administration/arcserver/core/arcrestore.h"
#include "platform/core/services.h"
#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
#include "shared/core/textutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace archive {

namespace {

constexpr int kMaxListed = 9999;

QString text(const ArcMessage &m)
{
    return cp1251::decode(m.text).trimmed();
}

ArcMessage reply(qint32 code, const QString &text)
{
    return ArcMessage{code, cp1251::encode(text)};
}

QString commandText(const QString &program, const QStringList &args)
{
    return (QStringList{program} + args).join(QLatin1Char(' '));
}

} // namespace

void ServerLog::write(const QString &text) const
{
    m_file.tryDated(QStringLiteral(", ") + text);
    if (m_echo) {
        const QByteArray bytes = text.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
}

ServedFile ServedFileKind(const QString &database, const QString &name)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("(.+)_[0-9]{10}(_[1-9][0-9]{0,2})?\\.(zip|sql)")));
    const QRegularExpressionMatch m = form.match(name);
    if (!m.hasMatch() || m.captured(1) != database || name.contains(QLatin1Char('/')))
        return ServedFile::None;
    return m.captured(3) == QLatin1String("zip") ? ServedFile::Archive : ServedFile::Dump;
}

QString DumpFileName(const QString &folder, const QString &database, const QDateTime &when)
{
    QString name = ArchiveFileName(folder, database, when);
    name.chop(4);
    return name + QStringLiteral(".sql");
}

QStringList LeftoverTemporaryFiles(const QString &archiveFolder, const QString &database, const QString &tmpFolder)
{
    QStringList found;
    const QString db = QRegularExpression::escape(database);
    const QRegularExpression inFolder(QRegularExpression::anchoredPattern(
        QStringLiteral("\\.%1_.*[A-Za-z0-9]{6}\\.(sql|zip)(\\.[A-Za-z0-9]{6})?|%1_.+\\.(zip|sql)\\.[A-Za-z0-9]{6}|"
                       "\\.talvora-load-[A-Za-z0-9]{6}\\.cnf")
            .arg(db)));
    const QDir folder(archiveFolder);
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &f : files)
        if (inFolder.match(f.fileName()).hasMatch())
            found << f.absoluteFilePath();
    static const QRegularExpression options(
        QRegularExpression::anchoredPattern(QStringLiteral("talvora-(dump|restore)-[A-Za-z0-9]{6}\\.cnf")));
    const QFileInfoList temps =
        QDir(tmpFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &f : temps)
        if (options.match(f.fileName()).hasMatch() && f.ownerId() == ::getuid())
            found << f.absoluteFilePath();
    return found;
}

QByteArray ArchiveListText(const QStringList &names)
{
    const QStringList listed = names.mid(0, kMaxListed);
    QString text = QStringLiteral("%1").arg(listed.size(), 4, 10, QLatin1Char('0'));
    for (const QString &name : listed)
        text += name + QLatin1Char(';');
    return cp1251::encode(text);
}

CommandRunner SystemCommandRunner()
{
    return [](const QString &program, const QStringList &arguments, QString *output, int *exitCode) {
        return platform::RunCommand(program, arguments, output, exitCode, 120000);
    };
}

ArcCommands::ArcCommands(ArcServerSettings settings, ServerLog log, CommandRunner runner)
    : m_settings(std::move(settings)), m_log(std::move(log)),
      m_runner(runner ? std::move(runner) : SystemCommandRunner())
{
}

bool ArcCommands::IsJob(qint32 code)
{
    return code == cmdMakeArchive || code == cmdSqlDump || code == cmdRestore;
}

ArcMessage ArcCommands::JobStartReply(qint32 code)
{
    return reply(code == cmdMakeArchive ? qint32(rplArchiving) : qint32(rplWait), {});
}

QString ArcCommands::CommandName(qint32 code)
{
    QString name;
    switch (code) {
    case cmdMakeArchive:
        name = QStringLiteral("создать архив");
        break;
    case cmdStopNetwork:
        name = QStringLiteral("прекратить сетевую работу");
        break;
    case cmdTest:
        name = QStringLiteral("тест соединения");
        break;
    case cmdCloseServer:
        name = QStringLiteral("закрыть программу архивации");
        break;
    case cmdListArchives:
        name = QStringLiteral("список архивов");
        break;
    case cmdStartMySql:
        name = QStringLiteral("запустить службу");
        break;
    case cmdStopMySql:
        name = QStringLiteral("остановить службу");
        break;
    case cmdRestartMySql:
        name = QStringLiteral("перезапустить службу");
        break;
    case cmdArchiveSize:
        name = QStringLiteral("размер архива");
        break;
    case cmdAllArchivesSize:
        name = QStringLiteral("размер всех архивов");
        break;
    case cmdFreeSpace:
        name = QStringLiteral("свободное место");
        break;
    case cmdDeleteArchive:
        name = QStringLiteral("удалить архив");
        break;
    case cmdSqlDump:
        name = QStringLiteral("создать текстовый архив");
        break;
    case cmdRestore:
        name = QStringLiteral("восстановить из архива");
        break;
    case cmdShutdown:
        name = QStringLiteral("выключить компьютер");
        break;
    case cmdReboot:
        name = QStringLiteral("перезагрузить компьютер");
        break;
    case cmdMySqlStatus:
        name = QStringLiteral("статус службы");
        break;
    case cmdAuthHello:
        name = QStringLiteral("вход по ключу");
        break;
    case cmdAuthProof:
        name = QStringLiteral("ответ входа по ключу");
        break;
    default:
        name = QStringLiteral("неизвестная команда");
    }
    return QStringLiteral("0x%1 ").arg(quint32(code), 0, 16) + name;
}

CommandOutcome ArcCommands::handle(const ArcMessage &command, const JobHooks &hooks) const
{
    CommandOutcome out;
    const QString arg = text(command);
    switch (command.code) {
    case cmdTest:
        out.replies << test();
        break;
    case cmdListArchives:
        out.replies << list();
        break;
    case cmdArchiveSize:
        out.replies << fileSize(arg);
        break;
    case cmdAllArchivesSize:
        out.replies << allSizes();
        break;
    case cmdFreeSpace:
        out.replies << freeSpace();
        break;
    case cmdDeleteArchive:
        out.replies << remove(arg);
        break;
    case cmdMakeArchive:
        out.replies << makeArchive(hooks);
        break;
    case cmdSqlDump:
        out.replies << sqlDump(hooks);
        break;
    case cmdRestore:
        out.replies << restore(arg, hooks);
        break;
    case cmdStartMySql:
    case cmdStopMySql:
    case cmdRestartMySql:
        out.replies << service(command.code);
        break;
    case cmdMySqlStatus:
        out.replies << serviceStatus();
        break;
    case cmdShutdown:
    case cmdReboot:
        out.replies << power(command.code, arg);
        break;
    case cmdStopNetwork:
    case cmdCloseServer:
        if (!m_settings.allowStopServer) {
            out.replies << reply(command.code == cmdStopNetwork ? qint32(rplText) : qint32(cmdCloseServer),
                                 QStringLiteral("Остановка сервера архивации запрещена в его настройках"));
            break;
        }
        if (command.code == cmdStopNetwork) {
            out.replies << reply(rplClosed, {});
            out.action = ServerAction::StopNetwork;
        } else {
            out.replies << reply(cmdCloseServer, QStringLiteral("Программа архивации завершает работу"));
            out.action = ServerAction::Quit;
        }
        break;
    default:
        out.replies << reply(rplUnknownCommand, {});
    }
    return out;
}

ArcMessage ArcCommands::test() const
{
    return reply(rplConnected, QStringLiteral("Сервер архивации, база данных \"") + m_settings.database.database +
                                   QStringLiteral("\", каталог архивов \"") + m_settings.archiveFolder +
                                   QLatin1Char('"'));
}

QString ArcCommands::folderProblem() const
{
    const QFileInfo folder(m_settings.archiveFolder);
    if (!folder.isDir())
        return QStringLiteral("Каталог архивов не найден: ") + m_settings.archiveFolder;
    if (!folder.isReadable() || !folder.isExecutable())
        return QStringLiteral("Каталог архивов недоступен: ") + m_settings.archiveFolder;
    return {};
}

QStringList ArcCommands::servedFiles() const
{
    QFileInfoList files = QDir(m_settings.archiveFolder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Time);
    std::reverse(files.begin(), files.end());
    QStringList names;
    for (const QFileInfo &f : files)
        if (ServedFileKind(m_settings.database.database, f.fileName()) != ServedFile::None)
            names << f.fileName();
    return names;
}

QString ArcCommands::servedPath(const QString &name, QString *refused) const
{
    if (ServedFileKind(m_settings.database.database, name) == ServedFile::None) {
        *refused = QStringLiteral("Недопустимое имя архива \"") + name + QLatin1Char('"');
        return {};
    }
    const QString path = QDir(m_settings.archiveFolder).filePath(name);
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) {
        *refused = QStringLiteral("Архив \"") + name + QStringLiteral("\" не найден");
        return {};
    }
    return path;
}

ArcMessage ArcCommands::list() const
{
    if (const QString problem = folderProblem(); !problem.isEmpty())
        return ArcMessage{cmdListArchives, cp1251::encode(QChar(0x00A6) + problem)};
    return ArcMessage{cmdListArchives, ArchiveListText(servedFiles())};
}

ArcMessage ArcCommands::fileSize(const QString &name) const
{
    QString refused;
    const QString path = servedPath(name, &refused);
    if (path.isEmpty())
        return reply(cmdArchiveSize, refused);
    return reply(cmdArchiveSize, QStringLiteral("Размер архива \"") + name + QStringLiteral("\": ") +
                                     FormatSize(QFileInfo(path).size()));
}

ArcMessage ArcCommands::allSizes() const
{
    if (const QString problem = folderProblem(); !problem.isEmpty())
        return reply(rplFolderError, problem);
    qint64 total = 0;
    const QStringList names = servedFiles();
    for (const QString &name : names)
        total += QFileInfo(QDir(m_settings.archiveFolder).filePath(name)).size();
    return reply(cmdAllArchivesSize,
                 QStringLiteral("Размер всех архивов (%1): ").arg(names.size()) + FormatSize(total));
}

ArcMessage ArcCommands::freeSpace() const
{
    if (const QString problem = folderProblem(); !problem.isEmpty())
        return reply(rplFolderError, problem);
    const QStorageInfo disk(m_settings.archiveFolder);
    return reply(cmdFreeSpace, QStringLiteral("Свободно на диске архивов \"") + disk.rootPath() +
                                   QStringLiteral("\": ") + FormatSize(disk.bytesAvailable()) + QStringLiteral(" из ") +
                                   FormatSize(disk.bytesTotal()));
}

ArcMessage ArcCommands::remove(const QString &name) const
{
    if (!m_settings.allowDelete)
        return reply(cmdDeleteArchive, QStringLiteral("Удаление архивов запрещено в настройках сервера архивации"));
    QString refused;
    const QString path = servedPath(name, &refused);
    if (path.isEmpty())
        return reply(cmdDeleteArchive, refused);
    QFile file(path);
    if (!file.remove())
        return reply(cmdDeleteArchive, QStringLiteral("Не удалось удалить архив \"") + name + QStringLiteral("\": ") +
                                           file.errorString());
    return reply(cmdDeleteArchive, QStringLiteral("Архив \"") + name + QStringLiteral("\" удалён"));
}

QList<ArcMessage> ArcCommands::makeArchive(const JobHooks &hooks) const
{
    if (const QString problem = folderProblem(); !problem.isEmpty())
        return {reply(rplFolderError, problem)};
    ArchiveOptions options;
    options.folder = m_settings.archiveFolder;
    try {
        const ArchiveResult r = MakeArchive(m_settings.database, options, m_log.file(), hooks);
        return {reply(rplText, QStringLiteral("Архивация выполнена. Создан архив: ") + QFileInfo(r.path).fileName() +
                                   QStringLiteral(" (") + FormatSize(QFileInfo(r.path).size()) + QLatin1Char(')'))};
    } catch (const std::exception &e) {
        // The client shows its own text for 0x10004; the cause follows as a text reply.
        return {reply(rplArchiveFailed, ErrorText(e)), reply(rplText, ErrorText(e))};
    }
}

ArcMessage ArcCommands::sqlDump(const JobHooks &hooks) const
{
    if (const QString problem = folderProblem(); !problem.isEmpty())
        return reply(rplFolderError, problem);
    const ConnectionSettings &server = m_settings.database;
    const QString path = DumpFileName(m_settings.archiveFolder, server.database, QDateTime::currentDateTime());
    const QString program =
        FindServerTool(m_settings.dumpProgram, {QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    QTemporaryFile optionsFile(QDir::tempPath() + QStringLiteral("/talvora-dump-XXXXXX.cnf"));
    if (!optionsFile.open() || !optionsFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner) ||
        optionsFile.write(DumpOptionsText(server)) < 0 || !optionsFile.flush())
        return reply(cmdSqlDump, QStringLiteral("Ошибка создания текстового архива: не удалось записать файл "
                                                "параметров: ") +
                                     optionsFile.errorString());
    optionsFile.close();
    // Written beside its name and given it when whole (never replacing a file): a failed
    // dump leaves no file.
    QTemporaryFile out(
        QDir(m_settings.archiveFolder).filePath(QStringLiteral(".") + server.database + QStringLiteral("_XXXXXX.sql")));
    if (!out.open() || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return reply(cmdSqlDump, QStringLiteral("Ошибка создания текстового архива: ") + out.errorString());
    QProcess dump;
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    dump.start(program, DumpArguments(optionsFile.fileName(), server.database));
    if (!dump.waitForStarted(30000))
        return reply(cmdSqlDump, QStringLiteral("Ошибка создания текстового архива: не удалось запустить ") + program +
                                     QStringLiteral(": ") + dump.errorString());
    QString failure;
    for (;;) {
        const bool more = dump.waitForReadyRead(200) || dump.bytesAvailable() > 0;
        const QByteArray chunk = dump.readAllStandardOutput();
        if (!chunk.isEmpty() && out.write(chunk) != chunk.size()) {
            failure = out.errorString();
            break;
        }
        if (hooks.isCancelled()) {
            failure = QStringLiteral("прервано");
            break;
        }
        if (!more && dump.state() == QProcess::NotRunning)
            break;
    }
    if (!failure.isEmpty()) {
        dump.kill();
        dump.waitForFinished(5000);
    }
    const QString errors = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
    if (failure.isEmpty() && (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0))
        failure = errors.isEmpty() ? program + QStringLiteral(": код завершения %1").arg(dump.exitCode()) : errors;
    if (failure.isEmpty() && !out.flush())
        failure = out.errorString();
    QString published;
    if (failure.isEmpty()) {
        try {
            published = PublishFile(out.fileName(), path);
        } catch (const std::exception &e) {
            failure = ErrorText(e);
        }
    }
    if (!failure.isEmpty())
        return reply(cmdSqlDump, QStringLiteral("Ошибка создания текстового архива: ") + failure);
    out.setAutoRemove(false); // its name is gone: it is the published file now
    return reply(cmdSqlDump, QStringLiteral("Создан текстовый архив: ") + QFileInfo(published).fileName() +
                                 QStringLiteral(" (") + FormatSize(QFileInfo(published).size()) + QLatin1Char(')'));
}

ArcMessage ArcCommands::restore(const QString &name, const JobHooks &hooks) const
{
    if (!m_settings.allowRestore)
        return reply(cmdRestore, QStringLiteral("Восстановление запрещено в настройках сервера архивации"));
    if (ServedFileKind(m_settings.database.database, name) != ServedFile::Archive)
        return reply(cmdRestore,
                     QStringLiteral("Из этого архива восстанавливать нельзя: \"") + name + QLatin1Char('"'));
    QString refused;
    const QString path = servedPath(name, &refused);
    if (path.isEmpty())
        return reply(cmdRestore, refused);
    RestoreOptions options;
    options.archivePath = path;
    options.folder = m_settings.archiveFolder;
    options.clientProgram = m_settings.clientProgram;
    try {
        const RestoreResult r = RestoreArchive(m_settings.database, options, m_log.file(), hooks);
        qint64 rows = 0;
        for (const TableFacts &t : r.tables)
            rows += t.rows;
        return reply(cmdRestore,
                     QStringLiteral("База данных восстановлена из архива \"%1\": таблиц %2, записей %3; проверены "
                                    "числа записей и контрольные суммы. Прежняя база сохранена в архиве %4")
                         .arg(name)
                         .arg(r.tables.size())
                         .arg(rows)
                         .arg(QFileInfo(r.previousArchive).fileName()));
    } catch (const std::exception &e) {
        return reply(cmdRestore, ErrorText(e) + QStringLiteral(". База данных не изменена."));
    }
}

ArcMessage ArcCommands::service(qint32 code) const
{
    if (!m_settings.allowServiceControl)
        return reply(code, QStringLiteral("Управление службой запрещено в настройках сервера архивации"));
    const QString verb = code == cmdStartMySql  ? QStringLiteral("start")
                         : code == cmdStopMySql ? QStringLiteral("stop")
                                                : QStringLiteral("restart");
    const QString done = code == cmdStartMySql  ? QStringLiteral("запущена")
                         : code == cmdStopMySql ? QStringLiteral("остановлена")
                                                : QStringLiteral("перезапущена");
    const QString program = QStringLiteral("systemctl");
    const QStringList args = platform::SystemctlArgs(verb, m_settings.service);
    QString output;
    int exitCode = -1;
    const QString unit = platform::ServiceUnitName(m_settings.service);
    if (!m_runner(program, args, &output, &exitCode) || exitCode != 0)
        return reply(code, QStringLiteral("Ошибка: ") + commandText(program, args) +
                               QStringLiteral(" (код %1)").arg(exitCode) +
                               (output.isEmpty() ? QString() : QStringLiteral(": ") + output));
    return reply(code, QStringLiteral("Служба ") + unit + QLatin1Char(' ') + done);
}

ArcMessage ArcCommands::serviceStatus() const
{
    const QString unit = platform::ServiceUnitName(m_settings.service);
    QString output;
    int exitCode = -1;
    const QString program = QStringLiteral("systemctl");
    const QStringList args = platform::SystemctlShowArgs(QStringLiteral("ActiveState"), m_settings.service);
    if (!m_runner(program, args, &output, &exitCode) || exitCode != 0)
        return reply(cmdMySqlStatus, QStringLiteral("Состояние службы ") + unit +
                                         QStringLiteral(" неизвестно: не удалось выполнить ") +
                                         commandText(program, args));
    QString state;
    switch (platform::ServiceStateFromActiveState(output)) {
    case platform::ServiceRunning:
        state = QStringLiteral("работает");
        break;
    case platform::ServiceStopped:
        state = QStringLiteral("остановлена");
        break;
    case platform::ServiceStartPending:
        state = QStringLiteral("запускается");
        break;
    case platform::ServiceStopPending:
        state = QStringLiteral("останавливается");
        break;
    default:
        state = QStringLiteral("состояние неизвестно");
    }
    return reply(cmdMySqlStatus,
                 QStringLiteral("Служба ") + unit + QStringLiteral(": ") + state + QStringLiteral(" (") + output + ')');
}

ArcMessage ArcCommands::power(qint32 code, const QString &user) const
{
    const bool shutdown = code == cmdShutdown;
    const QString what = shutdown ? QStringLiteral("Выключение") : QStringLiteral("Перезагрузка");
    if (!(shutdown ? m_settings.allowShutdown : m_settings.allowReboot))
        return reply(code, what + QStringLiteral(" компьютера запрещено в настройках сервера архивации"));
    m_log.write(what + QStringLiteral(" компьютера по команде пользователя \"") + user + QLatin1Char('"'));
    const QString program = QStringLiteral("systemctl");
    const QStringList args{shutdown ? QStringLiteral("poweroff") : QStringLiteral("reboot")};
    QString output;
    int exitCode = -1;
    if (!m_runner(program, args, &output, &exitCode) || exitCode != 0)
        return reply(code, QStringLiteral("Ошибка: ") + commandText(program, args) +
                               QStringLiteral(" (код %1)").arg(exitCode) +
                               (output.isEmpty() ? QString() : QStringLiteral(": ") + output));
    return reply(code, what + QStringLiteral(" компьютера начато"));
}

} // namespace archive
