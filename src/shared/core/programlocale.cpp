#include "programlocale.h"

#include <QLocale>
#include <QStringList>

#include <clocale>

void ApplyProgramLocale()
{
    // Numbers: "." as decimal separator for every conversion, C library included.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
}

QString DateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString TimeText(const QTime &time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}

QDate ParseDateText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.contains(QLatin1Char('-'))) {
        const QDate iso = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (iso.isValid())
            return iso;
    }
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    bool okDay = false, okMonth = false, okYear = false;
    const int day = parts[0].toInt(&okDay);
    const int month = parts[1].toInt(&okMonth);
    int year = parts[2].toInt(&okYear);
    if (!okDay || !okMonth || !okYear)
        return {};
    if (parts[2].size() <= 2)
        year += year < 50 ? 2000 : 1900;
    return QDate(year, month, day);
}
