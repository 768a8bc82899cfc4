#include "administration/settings/core/programsettings.h"

#include "shared/core/apphome.h"
#include "shared/core/inifile.h"

namespace settings {

QString ConstsIniPath()
{
    return SettingsFilePath(QStringLiteral("consts.ini"));
}

void ProgramSettings::read(const IniFile &ini)
{
    const auto colour = [&](const char *key, quint32 def) {
        return static_cast<quint32>(
            ini.readInteger(QStringLiteral("Color"), QLatin1String(key), static_cast<int>(def)));
    };
    maxRingTime = ini.readInteger(QStringLiteral("MainGrid"), QStringLiteral("maxRingTime"), maxRingTime);
    maxRingTimeColor = colour("maxRingTimeColor", maxRingTimeColor);
    startNumColor =
        ini.readString(QStringLiteral("MainGrid"), QStringLiteral("startNumColor"), startNumColor).trimmed();
    startNumbColor = colour("startNumbColor", startNumbColor);
    holyDaysColor = colour("holyDaysColor", holyDaysColor);
    newRingTimer = ini.readInteger(QStringLiteral("Rings"), QStringLiteral("newRingTimer"), newRingTimer);
    autoRefrRings = ini.readBool(QStringLiteral("Rings"), QStringLiteral("autoRefrRings"), autoRefrRings);
    rateAfterImport = ini.readBool(QStringLiteral("Rings"), QStringLiteral("rateAfterImport"), rateAfterImport);
    designer = ini.readBool(QStringLiteral("Print"), QStringLiteral("designer"), designer);
    arcDaily = ini.readBool(QStringLiteral("ARC"), QStringLiteral("arcDaily"), arcDaily);
    timeArcDaily = ini.readString(QStringLiteral("ARC"), QStringLiteral("timeArcDaily"), timeArcDaily);
    alowConvLines = ini.readBool(QStringLiteral("Lines"), QStringLiteral("alowConvLines"), alowConvLines);
    if (newRingTimer < 1)
        newRingTimer = 1;

    GridColors &g = gridColors;
    g.sebraColors = ini.readBool(QStringLiteral("Color"), QStringLiteral("sebraColors"), g.sebraColors);
    g.oddColor = colour("oddColor", g.oddColor);
    g.evenColor = colour("evenColor", g.evenColor);
    g.selectedColor = colour("selectedColor", g.selectedColor);
    g.focusedColor = colour("focusedColor", g.focusedColor);
}

bool ProgramSettings::write(IniFile &ini) const
{
    bool ok = true;
    const auto colour = [&](const char *key, quint32 value) {
        ok = ini.writeInteger(QStringLiteral("Color"), QLatin1String(key), static_cast<int>(value)) && ok;
    };
    ok = ini.writeInteger(QStringLiteral("MainGrid"), QStringLiteral("maxRingTime"), maxRingTime) && ok;
    colour("maxRingTimeColor", maxRingTimeColor);
    ok = ini.writeString(QStringLiteral("MainGrid"), QStringLiteral("startNumColor"), startNumColor) && ok;
    colour("startNumbColor", startNumbColor);
    colour("holyDaysColor", holyDaysColor);
    ok = ini.writeInteger(QStringLiteral("Rings"), QStringLiteral("newRingTimer"), newRingTimer) && ok;
    ok = ini.writeBool(QStringLiteral("Rings"), QStringLiteral("autoRefrRings"), autoRefrRings) && ok;
    ok = ini.writeBool(QStringLiteral("Rings"), QStringLiteral("rateAfterImport"), rateAfterImport) && ok;
    ok = ini.writeBool(QStringLiteral("Print"), QStringLiteral("designer"), designer) && ok;
    ok = ini.writeBool(QStringLiteral("ARC"), QStringLiteral("arcDaily"), arcDaily) && ok;
    ok = ini.writeString(QStringLiteral("ARC"), QStringLiteral("timeArcDaily"), timeArcDaily) && ok;
    ok = ini.writeBool(QStringLiteral("Lines"), QStringLiteral("alowConvLines"), alowConvLines) && ok;
    // The grid colours are written only when the values above were.
    const GridColors &g = gridColors;
    return ok &&
           ini.writeValues(QStringLiteral("Color"),
                           {{QStringLiteral("sebraColors"), g.sebraColors ? QStringLiteral("1") : QStringLiteral("0")},
                            {QStringLiteral("oddColor"), QString::number(g.oddColor)},
                            {QStringLiteral("evenColor"), QString::number(g.evenColor)},
                            {QStringLiteral("selectedColor"), QString::number(g.selectedColor)},
                            {QStringLiteral("focusedColor"), QString::number(g.focusedColor)}});
}

bool ProgramSettings::load(QString *error)
{
    const IniFile ini(ConstsIniPath());
    if (!ini.lastError().isEmpty()) {
        if (error)
            *error = ini.lastError();
        return false;
    }
    read(ini);
    return true;
}

bool ProgramSettings::save(QString *error) const
{
    IniFile ini(ConstsIniPath());
    const bool written = write(ini);
    if (!written && error)
        *error = ini.lastError();
    return written;
}

} // namespace settings
