/*
 * Derives the paths of nine log files from one folder and, when asked, deletes five of them once
 * they have grown past a size limit.
 */
#include "collection/core/collectorlogs.h"

#include "shared/core/apphome.h"

#include <QFile>
#include <QFileInfo>

namespace collection {

CollectorLogs::CollectorLogs(const QString &folderPath) : folder(folderPath.isEmpty() ? GetAppDir() : folderPath)
{
    // The file names are appended directly: without the slash, a folder "/opt/x" would give
    // "/opt/xsmdr.log".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    smdr = LogFile(folder + QStringLiteral("smdr.log"));
    comPort = LogFile(folder + QStringLiteral("ComPort.log"));
    atsLog = LogFile(folder + QStringLiteral("atsLog.log"));
    real = LogFile(folder + QStringLiteral("real.log"));
    trash = LogFile(folder + QStringLiteral("trash.log"));
    cdr = LogFile(folder + QStringLiteral("cdr.log"));
    ring = LogFile(folder + QStringLiteral("ring.log"));
    validStr = LogFile(folder + QStringLiteral("validStr.log"));
    notInserted = LogFile(folder + QStringLiteral("notInserted.log"));
}

void CollectorLogs::cutLargeLogs() const
{
    // The other four logs are not touched here, whatever their size; a file of exactly 512000
    // bytes also stays.
    for (const LogFile *log : {&validStr, &smdr, &comPort, &atsLog, &trash}) {
        const QFileInfo info(log->path());
        if (info.exists() && info.size() > 512000)
            QFile::remove(log->path());
    }
}

} // namespace collection
