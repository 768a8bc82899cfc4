#include "administration/browsing/core/viewsettings.h"

#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"
#include "shared/core/inifile.h"

#include <QFile>
#include <QSaveFile>

namespace browsing {

namespace {

const QString kGeneral = QStringLiteral("general");
const QString kView = QStringLiteral("viewToolButtons");

QStringList loadLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Не удалось прочитать файл \"") + path + QStringLiteral("\": ") +
                           file.errorString(),
                       ErrorKind::FileIo);
    const QByteArray bytes = file.readAll();
    const QString text = cp1251::looksLikeUtf8(bytes) ? QString::fromUtf8(bytes) : cp1251::decode(bytes);
    // The whole text trimmed: blank lines at its start and end go.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QStringList lines = trimmed.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

} // namespace

void ViewSettings::read(const IniFile &ini)
{
    if (!ini.lastError().isEmpty())
        throw AppError(ini.lastError(), ErrorKind::FileIo);
    showPhoto = ini.readBool(kGeneral, QStringLiteral("showPhoto"), showPhoto);
    bool *items[] = {&showCaptions, &showTBlist, &showTBvert};
    const char *keys[] = {"showCaptions", "showTBlist", "showTBvert"};
    for (int i = 0; i < 3; ++i) {
        const bool value = ini.readBool(kView, QLatin1String(keys[i]), *items[i]);
        if (value)
            setLayout(i + 1);
        else
            *items[i] = false;
    }
}

void ViewSettings::write(IniFile &ini) const
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    if (!ini.writeValues(kGeneral, {{QStringLiteral("showPhoto"), flag(showPhoto)}}) ||
        !ini.writeValues(kView, {{QStringLiteral("showCaptions"), flag(showCaptions)},
                                 {QStringLiteral("showTBlist"), flag(showTBlist)},
                                 {QStringLiteral("showTBvert"), flag(showTBvert)}}))
        throw AppError(ini.lastError(), ErrorKind::FileIo);
}

ToolbarLayout ViewSettings::layout() const
{
    if (showCaptions)
        return tlIconsOnly;
    if (showTBlist)
        return tlCaptionBeside;
    return tlCaptionUnder;
}

void ViewSettings::setLayout(int tag)
{
    if (tag < tlIconsOnly || tag > tlCaptionUnder)
        return;
    showCaptions = tag == tlIconsOnly;
    showTBlist = tag == tlCaptionBeside;
    showTBvert = tag == tlCaptionUnder;
}

QStringList DefaultButtonCaptions()
{
    return {QStringLiteral("Поиск"), QStringLiteral("За период"), QStringLiteral("Новые"),
            QStringLiteral("Тарификация")};
}

void SaveButtonsFile(const QString &path, const QStringList &captions)
{
    QSaveFile file(path);
    QByteArray bytes;
    for (const QString &caption : captions)
        bytes += cp1251::encode(caption) + "\r\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("Не удалось записать файл \"") + path + QStringLiteral("\": ") +
                           file.errorString(),
                       ErrorKind::FileIo);
}

QList<bool> VisibleButtons(const QString &path, const QStringList &captions)
{
    QStringList lines;
    if (QFile::exists(path)) {
        lines = loadLines(path);
    } else {
        lines = DefaultButtonCaptions();
        SaveButtonsFile(path, lines);
    }
    for (;;) {
        if (lines.isEmpty()) {
            lines = DefaultButtonCaptions(); // the file stays as it is
            continue;
        }
        QList<bool> visible(captions.size(), false);
        bool matched = false;
        for (const QString &line : lines)
            for (int i = 0; i < captions.size(); ++i)
                if (line.trimmed() == captions[i].trimmed()) {
                    visible[i] = true;
                    matched = true;
                }
        if (matched || captions.isEmpty())
            return visible;
        const QStringList defaults = DefaultButtonCaptions();
        bool defaultsKnown = false;
        for (const QString &d : defaults)
            defaultsKnown = defaultsKnown || captions.contains(d);
        lines += defaults;
        QFile::remove(path);
        SaveButtonsFile(path, lines);
        if (!defaultsKnown)
            return visible; // a toolbar without the default buttons: nothing more to try
    }
}

} // namespace browsing
