#pragma once

#include "shared/core/gridcolorvalues.h"

#include <QString>

class IniFile;

namespace settings {

// Talvora's program-wide settings (Setting/consts.ini): read once at start, edited in
// memory, written back when the program ends. This is the only code that reads or
// writes the file; a key the file lacks keeps the value the object holds.
struct ProgramSettings {
    int maxRingTime = 10;
    quint32 maxRingTimeColor = 4227327;
    QString startNumColor = QStringLiteral("810");
    quint32 startNumbColor = 0xA6FFFF;
    quint32 holyDaysColor = 15456255;
    int newRingTimer = 60;
    bool autoRefrRings = false;
    // "Тарифицировать после импорта по таймеру": the timed import also rates the days of
    // the calls it brought ([Rings] rateAfterImport).
    bool rateAfterImport = false;
    bool designer = false;
    bool arcDaily = false;
    QString timeArcDaily = QStringLiteral("09:00");
    // Replace the raw line number by the line's external number when importing calls.
    bool alowConvLines = false;
    // The colours all grids share (zebra, selection); the grids paint with the copy
    // in SharedGridColors, which the main window takes from here and gives back.
    GridColors gridColors;

    void read(const IniFile &ini);
    // False when the file could not be written (IniFile::lastError tells why).
    bool write(IniFile &ini) const;

    // Reads consts.ini of the program folder (a missing file leaves every value as it
    // is); false with the reason in error when the file is there but cannot be read.
    bool load(QString *error = nullptr);
    // Writes consts.ini of the program folder; false with the reason in error on failure.
    bool save(QString *error = nullptr) const;
};

// The file: Setting/consts.ini in the program folder.
QString ConstsIniPath();

} // namespace settings
