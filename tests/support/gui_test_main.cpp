// Entry point of the window tests: a widgets application (offscreen unless a
// platform is named), a temporary program folder and GoogleTest.
#include "shared/core/apphome.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    apphome::set(home.path());
    return RUN_ALL_TESTS();
}
