#include "administration/tariffs/core/zoneprices.h"

#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/core/tariffsql.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/cp1251.h"
#include "shared/core/database.h"
#include "shared/core/textutils.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>

#include <utility>

namespace tariffs {

namespace {

constexpr qsizetype kBatchZones = 500;

// The file's lines, as UTF-8 when it is valid UTF-8, else as code page 1251.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось прочитать файл ") + path + QStringLiteral(": ") + file.errorString(),
                       ErrorKind::FileIo);
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = cp1251::decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

bool IsPriceFileName(const QString &path)
{
    return QFileInfo(path).fileName().toLower() == QLatin1String("phonetarifs.txt");
}

bool ParsePrice(const QString &text, double &value, bool &isNumber)
{
    QString digits;
    NumberCharsOnly(text, digits);
    digits.replace(QLatin1Char(','), QLatin1Char('.'));
    isNumber = false;
    if (digits.isEmpty())
        return false;
    value = QLocale::c().toDouble(digits, &isNumber);
    return true;
}

QString PriceSummaryText(int loaded, int notLoaded, qint64 zonesInCodes)
{
    return QStringLiteral("Загружено: ") + QString::number(loaded) + QStringLiteral(", не загружено: ") +
           QString::number(notLoaded) + QStringLiteral("\r\nВсего тарифных зон в тарифах: ") +
           QString::number(zonesInCodes);
}

PriceLoadResult LoadZonePrices(Database &db, UserRight right, const QString &path, const QString &folder,
                               const PriceLoadHooks &hooks)
{
    RequireAdministrator(right);
    PriceLoadResult r;
    if (!QFileInfo(path).isFile()) {
        r.outcome = PriceLoadResult::Outcome::NoFile;
        r.message = QStringLiteral("Не найден файл тарифов \"phoneTarifs.txt\". Обратитесь к разработчику программы.");
        return r;
    }
    if (!IsPriceFileName(path)) {
        r.outcome = PriceLoadResult::Outcome::WrongName;
        r.message =
            QStringLiteral("Файл тарифов не соответствует названию. Файл должен называться \"phoneTarifs.txt\"");
        return r;
    }
    const QString missingPath = folder + QStringLiteral("not_exists.txt");
    const QString foundPath = folder + QStringLiteral("exists.txt");
    int lineNo = 0;
    // The prices wait for one statement per batch of zones (a zone named twice: the last line counts).
    QList<ZonePrice> pending;
    QHash<qint64, qsizetype> pendingIndex;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        const QList<ZonePrice> batch = std::exchange(pending, {});
        pendingIndex.clear();
        db.ExecSql(UpdateZonePricesSql(batch));
    };
    try {
        QFile::remove(missingPath);
        QFile::remove(foundPath);
        const QStringList lines = readLines(path);
        if (lines.isEmpty()) {
            r.outcome = PriceLoadResult::Outcome::Empty;
            r.message = QStringLiteral("Файл тарифов пустой");
            return r;
        }
        for (const QString &line : lines) {
            ++lineNo;
            if (hooks.progress && lineNo > 1)
                hooks.progress(lineNo - 1, int(lines.size()));
            if (line.trimmed().isEmpty())
                continue;
            const QString zone = GetField(line, QLatin1Char('\t'), 1).trimmed();
            double day = 0, night = 0;
            bool dayIsNumber = false, nightIsNumber = false;
            const bool hasDay = ParsePrice(GetField(line, QLatin1Char('\t'), 2), day, dayIsNumber);
            const bool hasNight = ParsePrice(GetField(line, QLatin1Char('\t'), 3), night, nightIsNumber);
            if (zone.isEmpty() || !hasDay || !hasNight)
                continue;
            QString dayText, nightText;
            NumberCharsOnly(GetField(line, QLatin1Char('\t'), 2), dayText);
            NumberCharsOnly(GetField(line, QLatin1Char('\t'), 3), nightText);
            if (!dayIsNumber)
                throw AppError(QStringLiteral("\"") + dayText +
                                   QStringLiteral("\" is not a valid floating point value"),
                               ErrorKind::Conversion);
            if (!nightIsNumber)
                throw AppError(QStringLiteral("\"") + nightText +
                                   QStringLiteral("\" is not a valid floating point value"),
                               ErrorKind::Conversion);
            const QString skipped = QStringLiteral("\r\nЗагрузка этой строки не выполнялась.");
            if (day <= 0) {
                if (hooks.message)
                    hooks.message(zone + QStringLiteral(", значение основного тарифа: ") + dayText +
                                  QStringLiteral(" должно быть больше \"0\"") + skipped);
                continue;
            }
            if (night <= 0) {
                if (hooks.message)
                    hooks.message(zone + QStringLiteral(", значение льготного тарифа: ") + nightText +
                                  QStringLiteral(" должно быть больше \"0\"") + skipped);
                continue;
            }
            const qint64 zoneId = ZoneIdByName(db, zone);
            if (zoneId < 1) {
                if (!AppendLogLine(missingPath, zone))
                    throw AppError(QStringLiteral("Не удалось записать файл ") + missingPath, ErrorKind::FileIo);
                ++r.notLoaded;
                continue;
            }
            if (!AppendLogLine(foundPath, zone + QLatin1Char(' ') + QString::number(zoneId)))
                throw AppError(QStringLiteral("Не удалось записать файл ") + foundPath, ErrorKind::FileIo);
            if (const auto it = pendingIndex.constFind(zoneId); it != pendingIndex.cend()) {
                pending[*it] = {zoneId, day, night};
            } else {
                pendingIndex.insert(zoneId, pending.size());
                pending.append({zoneId, day, night});
            }
            if (pending.size() >= kBatchZones)
                flush();
            ++r.loaded;
        }
        flush();
        if (hooks.progress)
            hooks.progress(int(lines.size()), int(lines.size()));
        r.zonesInCodes = db.SelectInt(ZonesInCodesCountSql());
        r.message = PriceSummaryText(r.loaded, r.notLoaded, r.zonesInCodes);
    } catch (const std::exception &e) {
        // The lines before the failing one stay loaded.
        try {
            flush();
        } catch (const std::exception &) {
            // logged by the database routines; the first failure is the one reported
        }
        r.outcome = PriceLoadResult::Outcome::Failed;
        r.message = QStringLiteral("Ошибка № 3213321, - ") + ErrorText(e) + QStringLiteral("\r\nЗагрузка остановлена.");
    }
    return r;
}

} // namespace tariffs
