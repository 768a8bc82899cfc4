// consts.ini: the program-wide settings read and written by their one owner.
#include "administration/settings/core/programsettings.h"
#include "shared/core/apphome.h"
#include "shared/core/inifile.h"

#include <QFile>

#include <gtest/gtest.h>

namespace settings {

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ConstsIni : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(ConstsIniPath()); }
    void TearDown() override { QFile::remove(ConstsIniPath()); }
};

// The defaults written to a new file: the keys, their order and their values as the
// program has always written them.
TEST_F(ConstsIni, DefaultsWrittenAsBefore)
{
    EXPECT_EQ(ConstsIniPath(), SettingsFilePath(QStringLiteral("consts.ini")));
    ASSERT_TRUE(ProgramSettings().save());
    EXPECT_EQ(fileBytes(ConstsIniPath()).toStdString(),
              std::string("[MainGrid]\r\nmaxRingTime=10\r\nstartNumColor=810\r\n\r\n"
                          "[Color]\r\nmaxRingTimeColor=4227327\r\nstartNumbColor=10944511\r\n"
                          "holyDaysColor=15456255\r\nsebraColors=1\r\noddColor=16773360\r\n"
                          "evenColor=16777215\r\nselectedColor=14798534\r\n"
                          "focusedColor=14270903\r\n\r\n"
                          "[Rings]\r\nnewRingTimer=60\r\nautoRefrRings=0\r\nrateAfterImport=0\r\n\r\n"
                          "[Print]\r\ndesigner=0\r\n\r\n"
                          "[ARC]\r\narcDaily=0\r\ntimeArcDaily=09:00\r\n\r\n"
                          "[Lines]\r\nalowConvLines=0\r\n\r\n"));
}

TEST_F(ConstsIni, ValuesComeBackAndMissingKeysKeepTheirValues)
{
    ProgramSettings changed;
    changed.maxRingTime = 3;
    changed.startNumColor = QStringLiteral("375");
    changed.holyDaysColor = 255;
    changed.newRingTimer = 5;
    changed.autoRefrRings = changed.designer = changed.arcDaily = changed.alowConvLines = true;
    changed.rateAfterImport = true;
    changed.timeArcDaily = QStringLiteral("18:30");
    changed.gridColors.sebraColors = false;
    changed.gridColors.focusedColor = 111;
    ASSERT_TRUE(changed.save());
    ProgramSettings read;
    read.load();
    EXPECT_EQ(read.maxRingTime, 3);
    EXPECT_EQ(read.startNumColor, QStringLiteral("375"));
    EXPECT_EQ(read.holyDaysColor, 255u);
    EXPECT_EQ(read.newRingTimer, 5);
    EXPECT_TRUE(read.autoRefrRings && read.designer && read.arcDaily && read.alowConvLines);
    EXPECT_TRUE(read.rateAfterImport);
    EXPECT_EQ(read.timeArcDaily, QStringLiteral("18:30"));
    EXPECT_FALSE(read.gridColors.sebraColors);
    EXPECT_EQ(read.gridColors.focusedColor, 111u);

    // A hand-written file: the prefix is trimmed, the timer is at least a minute,
    // what the file lacks keeps the value held.
    IniFile ini(ConstsIniPath());
    ASSERT_TRUE(ini.eraseSection(QStringLiteral("Color")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("MainGrid"), QStringLiteral("startNumColor"), QStringLiteral(" 8029 ")));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("Rings"), QStringLiteral("newRingTimer"), 0));
    ProgramSettings held;
    held.gridColors.oddColor = 42;
    held.load();
    EXPECT_EQ(held.startNumColor, QStringLiteral("8029"));
    EXPECT_EQ(held.newRingTimer, 1);
    EXPECT_EQ(held.gridColors.oddColor, 42u);
    EXPECT_EQ(held.holyDaysColor, ProgramSettings().holyDaysColor);
}

} // namespace settings
