// The service layer's command lines and state mapping, and a service that is not there.
#include "platform/core/services.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace platform {

TEST(ServicesTest, SystemctlCommandLines)
{
    EXPECT_EQ(SystemctlArgs(QStringLiteral("enable"), QStringLiteral("mariadb")),
              (QStringList{QStringLiteral("enable"), QStringLiteral("mariadb.service")}));
    EXPECT_EQ(SystemctlArgs(QStringLiteral("start"), QStringLiteral("pbx.service"), true),
              (QStringList{QStringLiteral("--user"), QStringLiteral("start"), QStringLiteral("pbx.service")}));
    EXPECT_EQ(SystemctlShowArgs(QStringLiteral("ActiveState"), QStringLiteral("mariadb")),
              (QStringList{QStringLiteral("show"), QStringLiteral("-p"), QStringLiteral("ActiveState"),
                           QStringLiteral("--value"), QStringLiteral("mariadb.service")}));
}

TEST(ServicesTest, ActiveStateMapsToStateCodes)
{
    const struct {
        const char *active;
        ServiceState state;
    } cases[] = {
        {"active", ServiceRunning},
        {"reloading", ServiceRunning},
        {"activating", ServiceStartPending},
        {"deactivating", ServiceStopPending},
        {"inactive", ServiceStopped},
        {"failed", ServiceStopped},
        {"", ServiceUnknown},
        {"maintenance", ServiceUnknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServiceStateFromActiveState(QString::fromLatin1(c.active)), c.state) << c.active;
}

// Without the unit (or without systemd at all) the queries answer "not there", never fail.
TEST(ServicesTest, MissingServiceIsNotThere)
{
    const QString name = QStringLiteral("pbx-no-such-service-7f3a");
    EXPECT_FALSE(ServiceExists(name));
    EXPECT_FALSE(ServiceEnabled(name));
    EXPECT_EQ(GetServiceState(name), ServiceUnknown);
    EXPECT_FALSE(IsServiceRunning(name));
}

TEST(ServicesTest, ProcessRunsChecksTheProgramName)
{
    const qint64 self = QCoreApplication::applicationPid();
    EXPECT_TRUE(ProcessRuns(self));
    EXPECT_FALSE(ProcessRuns(self, {QStringLiteral("mariadbd")}));
    EXPECT_FALSE(ProcessRuns(0));
}

} // namespace platform
