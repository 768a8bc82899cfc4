#include "collection/app/headless.h"

#include "collection/core/collectorengine.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLockFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace collection {

namespace {

int g_signalPipe[2] = {-1, -1};
bool g_quitRequested = false;

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

void printErr(const QString &text)
{
    const QByteArray bytes =
        (QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss ")) + text).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// The settings and the wiring shared by both modes.
void prepare(CollectorEngine &engine, bool quiet)
{
    engine.logs().cutLargeLogs();
    engine.logStart();
    engine.logs().smdr.tryDated(QStringLiteral(", Чтение настроек..."));
    const IniFile ini(SettingsFilePath(QStringLiteral("admin.ini")), true);
    engine.setSettings(CollectorSettings::read(ini));

    QObject::connect(&engine, &CollectorEngine::memo, &engine, [](const QString &t) { printErr(t); });
    QObject::connect(&engine, &CollectorEngine::logged, &engine, [quiet](const QString &t) {
        if (!quiet)
            printErr(QStringLiteral("smdr.log: ") + t);
    });
    if (!quiet)
        QObject::connect(&engine, &CollectorEngine::lineShown, &engine, [](const QString &t) { printErr(t); });
    QObject::connect(&engine, &CollectorEngine::balloon, &engine,
                     [](const QString &, const QString &t, bool) { printErr(t); });
    // Boxes of the window go to the log once.
    QObject::connect(&engine, &CollectorEngine::templateNotFound, &engine, [&engine](const QString &t) {
        engine.logs().smdr.tryDated(QStringLiteral(", ") + t);
        printErr(t);
    });
    QObject::connect(&engine, &CollectorEngine::notice, &engine, [&engine](const QString &caption, const QString &t) {
        const QString text =
            caption + QStringLiteral(": ") + t.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        engine.logs().smdr.tryDated(QStringLiteral(", ") + text);
        printErr(text);
    });
}

} // namespace

int RunHeadless()
{
    QLockFile lock(GetAppDir() + QStringLiteral("brenvik.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        printErr(QStringLiteral("Запуск второй копии программы недопустим."));
        return 3;
    }
    Database db;
    CollectorEngine engine(db, GetAppDir());
    try {
        prepare(engine, false);
    } catch (const std::exception &e) {
        printErr(QStringLiteral("Ошибка чтения настроек: ") + ErrorText(e));
        return 2;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) {
        printErr(QStringLiteral("socketpair failed"));
        return 2;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, qApp, [] {
        char c = 0;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        g_quitRequested = true; // also when it comes during the start-up delay
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    try {
        if (engine.activateDatabase() && !engine.spool().isEmpty())
            engine.replaySpool();
        engine.startLink();
    } catch (const std::exception &e) {
        engine.logs().smdr.tryDated(QStringLiteral(", ") + ErrorText(e));
        printErr(ErrorText(e));
    }
    const int status = g_quitRequested ? 0 : QCoreApplication::exec();
    try {
        engine.stopLink();
        // What is still waiting is stored now when the database answers; otherwise it stays for the next start.
        if (!engine.spool().isEmpty() && db.isConnected())
            engine.replaySpool();
        engine.shutdown();
    } catch (const std::exception &e) {
        printErr(ErrorText(e));
    }
    return status;
}

int RunLoadFile(const QString &path)
{
    Database db;
    CollectorEngine engine(db, GetAppDir());
    try {
        prepare(engine, true);
        CollectorSettings settings = engine.settings();
        engine.setSettings(settings);
        if (!engine.connectActivate(0)) {
            printErr(QStringLiteral("Ошибка: - Подключение к базе данных \"") + settings.connection.database +
                     QStringLiteral("\" не установлено."));
            return 2;
        }
        if (!engine.spool().isEmpty())
            engine.replaySpool();
        engine.resetCounters();
        const CollectorEngine::LoadResult r = engine.loadTextFile(path);
        if (!r.opened) {
            printErr(QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(path, r.error));
            return 1;
        }
        if (r.empty)
            return 0;
        const QByteArray out =
            QStringLiteral("Обработано: %1/Добавлено: %2\nДубликатов: %3\nОшибок: %4\nВ очереди: %5\n"
                           "Пропущено длинных строк: %6\n")
                .arg(r.processed)
                .arg(r.added)
                .arg(r.duplicates)
                .arg(r.failed)
                .arg(r.spooled)
                .arg(r.skipped)
                .toUtf8();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        engine.logs().smdr.tryDated(QStringLiteral(", Данные текстового файла загружены в базу данных: ") + path +
                                    QStringLiteral(", ") + engine.countersText().trimmed());
        // Lines that wait in the spool: the database went away during the load, or refused
        // a line for a passing cause.
        return r.spooled > 0 ? 2 : 0;
    } catch (const std::exception &e) {
        printErr(ErrorText(e));
        return 1;
    }
}

} // namespace collection
