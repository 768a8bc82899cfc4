#include "shared/core/programlocale.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>
#include <QVariant>

#include <clocale>

namespace {

// Gives every date widget of the windows (date edits, calendars, the calendars that
// drop down from date edits) the program's date form as it is first shown. The
// widgets are told by class name and set through their properties, so this core
// needs no widgets library.
class DateWidgetLocale : public QObject {
public:
    explicit DateWidgetLocale(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("programDateLocale")); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish && watched->isWidgetType())
            ApplyProgramDateForm(watched);
        return false;
    }
};

} // namespace

void ApplyProgramLocale()
{
    // Numbers: "." as decimal separator for every conversion, C library included.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
    // Dates shown in windows: Russian names, "dd.mm.yyyy".
    QCoreApplication *app = QCoreApplication::instance();
    if (app && !app->findChild<QObject *>(QStringLiteral("programDateLocale"), Qt::FindDirectChildrenOnly))
        app->installEventFilter(new DateWidgetLocale(app));
}

bool LoadQtTranslations(QString *error)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        if (error)
            *error = QStringLiteral("no application object");
        return false;
    }
    if (app->findChild<QTranslator *>(QStringLiteral("qtTranslations"), Qt::FindDirectChildrenOnly))
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(app);
    translator->setObjectName(QStringLiteral("qtTranslations"));
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        if (error)
            *error = QStringLiteral("no Russian translation of Qt (qtbase_ru.qm) in ") + folder +
                     QStringLiteral(": the package qt6-translations-l10n is missing");
        return false;
    }
    return true;
}

QLocale ProgramDateLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

void ApplyProgramDateForm(QObject *widget)
{
    const bool dateEdit = widget->inherits("QDateTimeEdit");
    if (!dateEdit && !widget->inherits("QCalendarWidget"))
        return;
    widget->setProperty("locale", ProgramDateLocale());
    if (!dateEdit)
        return;
    // A format the window chose stays; the one a date edit takes from the default
    // locale when made ("1 Dec 2026") becomes the program's.
    const QString format = widget->property("displayFormat").toString();
    const QLocale made;
    if (format == made.dateFormat(QLocale::ShortFormat))
        widget->setProperty("displayFormat", QStringLiteral("dd.MM.yyyy"));
    else if (format == made.dateTimeFormat(QLocale::ShortFormat))
        widget->setProperty("displayFormat", QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    else if (format == made.timeFormat(QLocale::ShortFormat))
        widget->setProperty("displayFormat", QStringLiteral("hh:mm:ss"));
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
