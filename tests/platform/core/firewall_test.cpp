// The local firewall: which one is used, the commands that open the archive server's
// port (through pkexec unless root), failures, and the settings program; all against
// a made-up system, never the real firewall.
#include "platform/core/firewall.h"

#include <QMap>

#include <gtest/gtest.h>

namespace platform {

namespace {

// A system with the programs of `installed` (name -> path); firewall-cmd --state
// answers `firewalldState`; commands whose program and first argument are in
// `failing` end with that code (-2: cannot be started).
struct FakeSystem {
    QMap<QString, QString> installed;
    QString firewalldState = QStringLiteral("not running");
    QMap<QString, int> failing;
    QList<FirewallCommand> ran;
    QList<FirewallCommand> started;

    FirewallSystem make(bool root)
    {
        FirewallSystem s;
        s.root = root;
        s.findProgram = [this](const QString &name) { return installed.value(name); };
        s.run = [this](const QString &program, const QStringList &arguments, int *code, QString *output) {
            ran << FirewallCommand{program, arguments};
            if (arguments == QStringList{QStringLiteral("--state")}) {
                *code = firewalldState == QLatin1String("running") ? 0 : 252;
                if (output)
                    *output = firewalldState + QLatin1Char('\n');
                return true;
            }
            const QString key = program + QLatin1Char(' ') + arguments.value(0);
            if (failing.value(key, 0) == -2)
                return false;
            *code = failing.value(key, 0);
            return true;
        };
        s.startDetached = [this](const QString &program, const QStringList &arguments) {
            started << FirewallCommand{program, arguments};
            return true;
        };
        return s;
    }
    // The commands run apart from the state query.
    QList<FirewallCommand> changes() const
    {
        QList<FirewallCommand> out;
        for (const FirewallCommand &c : ran)
            if (c.arguments != QStringList{QStringLiteral("--state")})
                out << c;
        return out;
    }
};

const QString kUfw = QStringLiteral("/usr/sbin/ufw");
const QString kFirewallCmd = QStringLiteral("/usr/bin/firewall-cmd");
const QString kLabel = QStringLiteral("Talvora(порт 49998)");

} // namespace

TEST(Firewall, TheFirewallInUseGetsThePortOpenedAsRootOrThroughPkexec)
{
    const QStringList ufwRule{QStringLiteral("allow"), QStringLiteral("49998/tcp"), QStringLiteral("comment"), kLabel};
    const QStringList fwdRuntime{QStringLiteral("--add-port=49998/tcp")};
    const QStringList fwdPermanent{QStringLiteral("--permanent"), QStringLiteral("--add-port=49998/tcp")};
    const auto pk = [](const QString &program, const QStringList &arguments) {
        return FirewallCommand{QStringLiteral("pkexec"), QStringList{program} + arguments};
    };
    struct Case {
        const char *name;
        bool ufw;
        bool firewallCmd;
        const char *firewalldState;
        bool root;
        FirewallKind kind;
        QList<FirewallCommand> commands;
    } cases[] = {
        {"ufw as root", true, false, "", true, FirewallKind::Ufw, {{kUfw, ufwRule}}},
        {"ufw as a user", true, false, "", false, FirewallKind::Ufw, {pk(kUfw, ufwRule)}},
        {"firewalld as root",
         false,
         true,
         "running",
         true,
         FirewallKind::Firewalld,
         {{kFirewallCmd, fwdRuntime}, {kFirewallCmd, fwdPermanent}}},
        {"firewalld as a user",
         false,
         true,
         "running",
         false,
         FirewallKind::Firewalld,
         {pk(kFirewallCmd, fwdRuntime), pk(kFirewallCmd, fwdPermanent)}},
        // Both installed: the running firewalld is the one in use; a stopped one is not.
        {"both, firewalld running",
         true,
         true,
         "running",
         true,
         FirewallKind::Firewalld,
         {{kFirewallCmd, fwdRuntime}, {kFirewallCmd, fwdPermanent}}},
        {"both, firewalld stopped", true, true, "not running", true, FirewallKind::Ufw, {{kUfw, ufwRule}}},
        {"firewalld stopped alone", false, true, "not running", false, FirewallKind::None, {}},
        {"none", false, false, "", false, FirewallKind::None, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem fake;
        if (c.ufw)
            fake.installed[QStringLiteral("ufw")] = kUfw;
        if (c.firewallCmd)
            fake.installed[QStringLiteral("firewall-cmd")] = kFirewallCmd;
        fake.firewalldState = QString::fromLatin1(c.firewalldState);
        const FirewallResult result = OpenFirewallPort(fake.make(c.root), 49998, kLabel);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(fake.changes(), c.commands);
        EXPECT_EQ(result.ok(), c.kind != FirewallKind::None);
        EXPECT_TRUE(result.failures.isEmpty());
    }
}

TEST(Firewall, EveryCommandRunsAndEachFailureIsNamed)
{
    FakeSystem fake;
    fake.installed[QStringLiteral("firewall-cmd")] = kFirewallCmd;
    fake.firewalldState = QStringLiteral("running");
    // The password prompt dismissed for the first command (pkexec: 126), pkexec missing for none.
    fake.failing[QStringLiteral("pkexec ") + kFirewallCmd] = 126;
    FirewallResult result = OpenFirewallPort(fake.make(false), 49998, kLabel);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(fake.changes().size(), 2);
    EXPECT_EQ(result.failures,
              (QStringList{QStringLiteral("pkexec /usr/bin/firewall-cmd --add-port=49998/tcp: код завершения 126"),
                           QStringLiteral("pkexec /usr/bin/firewall-cmd --permanent --add-port=49998/tcp: код "
                                          "завершения 126")}));

    FakeSystem cannotStart;
    cannotStart.installed[QStringLiteral("ufw")] = kUfw;
    cannotStart.failing[QStringLiteral("pkexec ") + kUfw] = -2;
    result = OpenFirewallPort(cannotStart.make(false), 49998, kLabel);
    EXPECT_EQ(result.failures,
              QStringList{QStringLiteral("pkexec /usr/sbin/ufw allow 49998/tcp comment \"Talvora(порт 49998)\": "
                                         "программа не запускается")});
}

TEST(Firewall, TheSettingsProgramMatchesTheFirewallInUse)
{
    struct Case {
        const char *name;
        QStringList installed;
        const char *firewalldState;
        QString tool;
    } cases[] = {
        {"gufw for ufw", {"ufw", "gufw", "firewall-config"}, "not running", "/x/gufw"},
        {"firewall-config for firewalld", {"firewall-cmd", "gufw", "firewall-config"}, "running", "/x/firewall-config"},
        {"whichever is installed", {"firewall-cmd", "gufw"}, "running", "/x/gufw"},
        {"none installed", {"ufw", "firewall-cmd"}, "running", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem fake;
        for (const QString &name : c.installed)
            fake.installed[name] = QStringLiteral("/x/") + name;
        fake.firewalldState = QString::fromLatin1(c.firewalldState);
        EXPECT_EQ(FirewallToolProgram(fake.make(false)), c.tool);
    }
}

TEST(Firewall, TheLocalSystemFindsProgramsInTheSbinFoldersToo)
{
    const FirewallSystem local = LocalFirewallSystem();
    EXPECT_FALSE(local.findProgram(QStringLiteral("sh")).isEmpty());
    EXPECT_TRUE(local.findProgram(QStringLiteral("no-such-firewall-tool")).isEmpty());
    int code = -1;
    QString output;
    ASSERT_TRUE(
        local.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo hi; exit 3")}, &code, &output));
    EXPECT_EQ(code, 3);
    EXPECT_EQ(output, QStringLiteral("hi"));
    EXPECT_FALSE(local.run(QStringLiteral("/no/such/program"), {}, &code, nullptr));
}

} // namespace platform
