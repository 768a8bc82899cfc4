// Entry point of the suites of the libraries that draw (report layout, PDF) but show
// no window: a QGuiApplication (offscreen unless a platform is named) for fonts and
// painting, a temporary program folder and GoogleTest.
#include "shared/core/apphome.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    apphome::set(home.path());
    return RUN_ALL_TESTS();
}
