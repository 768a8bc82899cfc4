// Entry point of every test binary: a Qt application object (the SQL driver and
// event-driven code need one), a temporary program folder (logs and settings
// never land beside the test binary) and GoogleTest.
#include "shared/core/apphome.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    apphome::set(home.path());
    return RUN_ALL_TESTS();
}
