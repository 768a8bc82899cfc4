// The kind of server the installer opens on, by what is installed where.
#include "installer/core/servercontrol.h"

#include <gtest/gtest.h>

namespace installer {

TEST(InstallerModeTest, OpensOnTheServerInstalledForItsFolder)
{
    const struct {
        const char *what;
        bool privateInstalled;
        bool systemInstalled;
        bool admin;
        bool opensPrivate;
    } cases[] = {
        // The folder's private server (running or stopped: registered either way) wins,
        // also for root and also beside an enabled system service.
        {"private, root", true, false, true, true},
        {"private, user", true, false, false, true},
        {"private and system, root", true, true, true, true},
        // Only the system's service: shown to everyone, whoever may manage it.
        {"system, root", false, true, true, false},
        {"system, user", false, true, false, false},
        // Nothing installed: what this user can install.
        {"none, root", false, false, true, false},
        {"none, user", false, false, false, true},
    };
    for (const auto &c : cases) {
        InstalledServers found;
        found.privateInstalled = c.privateInstalled;
        found.systemInstalled = c.systemInstalled;
        found.admin = c.admin;
        EXPECT_EQ(OpensOnPrivateServer(found), c.opensPrivate) << c.what;
    }
}

} // namespace installer
