#include "portal/core/loginlimit.h"
#include "portal/core/webparams.h"
#include "portal/core/websession.h"
#include "portal/core/websettings.h"
#include "shared/core/inifile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace portal {

namespace {

const QDateTime t0(QDate(2027, 1, 4), QTime(9, 0), Qt::UTC);

} // namespace

TEST(WebSession, TokensAreRandomHexOfTheirLengthAndCompareOnlyWhenEqual)
{
    std::set<QByteArray> seen;
    for (int i = 0; i < 200; ++i) {
        const QByteArray t = RandomToken();
        ASSERT_EQ(t.size(), 64);
        ASSERT_TRUE(QByteArray::fromHex(t).toHex() == t) << t.constData();
        ASSERT_TRUE(seen.insert(t).second);
    }
    const QByteArray a = RandomToken();
    EXPECT_TRUE(TokensEqual(a, QByteArray(a)));
    QByteArray changed = a;
    changed[63] = changed[63] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(TokensEqual(a, changed));
    EXPECT_FALSE(TokensEqual(a, a.left(63)));
    EXPECT_FALSE(TokensEqual(QByteArray(), QByteArray()));
}

// A session lives while it is used within the idle limit, never past the absolute one,
// and not at all after logout.
TEST(WebSession, ExpiresWhenIdleOrTooOldAndOnRemoval)
{
    SessionStore store(SessionLimits{std::chrono::minutes(30), std::chrono::hours(2)});
    const Session s = store.create(7, QStringLiteral("Иванов"), t0);
    EXPECT_NE(s.id, s.csrf);

    struct Step {
        int minutes; // since t0
        bool alive;
    };
    // Used every 29 minutes it lives to the absolute limit (120 minutes), not after.
    for (const Step step : {Step{29, true}, Step{58, true}, Step{87, true}, Step{116, true}, Step{121, false}}) {
        const std::optional<Session> found = store.find(s.id, t0.addSecs(step.minutes * 60));
        EXPECT_EQ(found.has_value(), step.alive) << step.minutes;
        if (found) {
            EXPECT_EQ(found->peopleId, 7);
            EXPECT_EQ(found->csrf, s.csrf);
        }
    }
    EXPECT_EQ(store.size(), 0); // the expired one was dropped

    const Session idle = store.create(8, QStringLiteral("b"), t0);
    EXPECT_FALSE(store.find(idle.id, t0.addSecs(31 * 60)));

    const Session out = store.create(9, QStringLiteral("c"), t0);
    EXPECT_TRUE(store.find(out.id, t0));
    store.remove(out.id);
    EXPECT_FALSE(store.find(out.id, t0));
    EXPECT_FALSE(store.find(QByteArray(), t0));
    EXPECT_FALSE(store.find(RandomToken(), t0));
}

TEST(WebSession, PurgeDropsOnlyExpiredSessions)
{
    SessionStore store(SessionLimits{std::chrono::minutes(10), std::chrono::hours(1)});
    const Session old = store.create(1, QStringLiteral("a"), t0);
    const Session fresh = store.create(2, QStringLiteral("b"), t0.addSecs(9 * 60));
    EXPECT_EQ(store.purge(t0.addSecs(11 * 60)), 1);
    EXPECT_FALSE(store.find(old.id, t0.addSecs(11 * 60)));
    EXPECT_TRUE(store.find(fresh.id, t0.addSecs(11 * 60)));
}

TEST(WebSession, CookieHeaderIsReadByExactName)
{
    struct Case {
        const char *header;
        const char *name;
        const char *value;
    } cases[] = {
        {"talvora_sid=abc", "talvora_sid", "abc"},     {"x=1; talvora_sid=abc; y=2", "talvora_sid", "abc"},
        {"x=1;talvora_sid=abc", "talvora_sid", "abc"}, {"my_talvora_sid=evil; talvora_sid=good", "talvora_sid", "good"},
        {"talvora_sidx=evil", "talvora_sid", ""},      {"", "talvora_sid", ""},
        {"=abc; talvora_sid", "talvora_sid", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CookieValue(c.header, c.name), QByteArray(c.value)) << c.header;
}

TEST(WebSession, SetCookieCarriesTheSafetyAttributes)
{
    EXPECT_EQ(SetCookieValue("talvora_sid", "abc", false),
              QByteArray("talvora_sid=abc; Path=/; HttpOnly; SameSite=Strict"));
    EXPECT_EQ(SetCookieValue("talvora_sid", "abc", true, 0),
              QByteArray("talvora_sid=abc; Path=/; HttpOnly; SameSite=Strict; Max-Age=0; Secure"));
}

TEST(LoginLimit, RefusesAfterTooManyFailuresPerNameAndPerPeer)
{
    LoginLimiter limiter(LoginLimits{3, 5, std::chrono::minutes(10)});
    const QString peer = QStringLiteral("10.0.0.1");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.waitSeconds(peer, QStringLiteral("Иванов"), t0.addSecs(i)), 0) << i;
        limiter.recordFailure(peer, QStringLiteral("Иванов"), t0.addSecs(i));
    }
    // The name is locked, whatever the case and blanks and from any address...
    EXPECT_GT(limiter.waitSeconds(peer, QStringLiteral(" иВАНОВ "), t0.addSecs(3)), 0);
    EXPECT_GT(limiter.waitSeconds(QStringLiteral("10.0.0.2"), QStringLiteral("Иванов"), t0.addSecs(3)), 0);
    // ...until the oldest failure leaves the window (at t0 + 600 s).
    EXPECT_EQ(limiter.waitSeconds(peer, QStringLiteral("Иванов"), t0.addSecs(300)), 300);
    EXPECT_EQ(limiter.waitSeconds(peer, QStringLiteral("Иванов"), t0.addSecs(601)), 0);

    // The peer is locked after 5 failures, whichever names it tried.
    const QString guesser = QStringLiteral("10.0.0.9");
    for (int i = 0; i < 5; ++i)
        limiter.recordFailure(guesser, QStringLiteral("user%1").arg(i), t0);
    EXPECT_GT(limiter.waitSeconds(guesser, QStringLiteral("someone"), t0.addSecs(1)), 0);
    EXPECT_EQ(limiter.waitSeconds(QStringLiteral("10.0.0.10"), QStringLiteral("someone"), t0.addSecs(1)), 0);
}

TEST(LoginLimit, SuccessClearsTheNameNotThePeer)
{
    LoginLimiter limiter(LoginLimits{2, 3, std::chrono::minutes(10)});
    const QString peer = QStringLiteral("10.0.0.1");
    limiter.recordFailure(peer, QStringLiteral("a"), t0);
    limiter.recordFailure(peer, QStringLiteral("b"), t0);
    limiter.recordFailure(peer, QStringLiteral("a"), t0);
    EXPECT_GT(limiter.waitSeconds(QStringLiteral("10.0.0.2"), QStringLiteral("a"), t0), 0);
    limiter.recordSuccess(QStringLiteral("a"));
    EXPECT_EQ(limiter.waitSeconds(QStringLiteral("10.0.0.2"), QStringLiteral("a"), t0), 0);
    EXPECT_GT(limiter.waitSeconds(peer, QStringLiteral("a"), t0), 0);
}

// Guesses from ever new addresses for ever new names: the failures that left the window
// are dropped once the tables grow large, those within it stay counted.
TEST(LoginLimit, OldFailuresOfManyPeersAreDropped)
{
    LoginLimiter limiter(LoginLimits{3, 3, std::chrono::minutes(1)});
    for (int i = 0; i < 20000; ++i)
        limiter.recordFailure(QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256),
                              QStringLiteral("n%1").arg(i), t0.addSecs(i));
    EXPECT_LE(limiter.trackedKeys(), 2 * LoginLimiter::kSweepSize);
    // Failures within the window still count after a sweep.
    for (int i = 0; i < 3; ++i)
        limiter.recordFailure(QStringLiteral("10.9.9.9"), QStringLiteral("recent"), t0.addSecs(20000 + i));
    EXPECT_GT(limiter.waitSeconds(QStringLiteral("10.9.9.8"), QStringLiteral("recent"), t0.addSecs(20003)), 0);
    EXPECT_GT(limiter.waitSeconds(QStringLiteral("10.9.9.9"), QStringLiteral("other"), t0.addSecs(20003)), 0);
}

namespace {

WebParams params(std::initializer_list<QPair<QString, QString>> items)
{
    return WebParams(QList<QPair<QString, QString>>(items));
}

template <typename F> bool refused(F &&f)
{
    try {
        f();
    } catch (const ParamError &) {
        return true;
    }
    return false;
}

} // namespace

TEST(WebParams, UnknownOrRepeatedNamesAreRefused)
{
    const QStringList allowed{QStringLiteral("from"), QStringLiteral("to")};
    EXPECT_FALSE(refused([&] { params({{"from", "2027-01-01"}, {"to", "x"}}).allowOnly(allowed); }));
    EXPECT_TRUE(refused([&] { params({{"from", "2027-01-01"}, {"dep", "3"}}).allowOnly(allowed); }));
    EXPECT_TRUE(refused([&] { params({{"from", "2027-01-01"}, {"from", "2027-01-02"}}).allowOnly(allowed); }));
    // The refusal names the parameter without echoing markup.
    try {
        params({{"<script>", "1"}}).allowOnly(allowed);
        ADD_FAILURE();
    } catch (const ParamError &e) {
        EXPECT_FALSE(e.text.contains(QLatin1Char('<')));
    }
}

TEST(WebParams, ValuesOfTheWrongFormAreRefused)
{
    struct Case {
        const char *kind;
        const char *value;
        bool ok;
    } cases[] = {
        {"date", "2027-01-31", true},
        {"date", "", true},
        {"date", "2027-02-30", false},
        {"date", "27-01-31", false},
        {"date", "2027-01-31' or 1=1", false},
        {"date", "1999-12-31", false},
        {"int", "12", true},
        {"int", "0", false},
        {"int", "101", false},
        {"int", "1e3", false},
        {"int", " 5", false},
        {"int", "99999999999999", false},
        {"choice", "asc", true},
        {"choice", "ASC", false},
        {"choice", "asc;drop", false},
        {"phone", "+7 495", false},
        {"phone", "8495*12#", true},
        {"phone", "123456789012345678901234567890123", false},
        {"phone", "12' --", false},
        {"text", "Иванов И.И.", true},
        {"text", "a\nb", false},
        {"text", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case &c : cases) {
        const WebParams p = params({{"v", QString::fromUtf8(c.value)}});
        const QString kind = QString::fromLatin1(c.kind);
        const bool wasRefused = refused([&] {
            if (kind == QLatin1String("date"))
                p.date(QStringLiteral("v"), QDate(2027, 1, 1));
            else if (kind == QLatin1String("int"))
                p.integer(QStringLiteral("v"), 1, 1, 100);
            else if (kind == QLatin1String("choice"))
                p.choice(QStringLiteral("v"), QStringLiteral("desc"), {QStringLiteral("asc"), QStringLiteral("desc")});
            else if (kind == QLatin1String("phone"))
                p.phoneNumber(QStringLiteral("v"));
            else
                p.text(QStringLiteral("v"), 64);
        });
        EXPECT_EQ(!wasRefused, c.ok) << c.kind << " " << c.value;
    }
    EXPECT_EQ(params({}).date(QStringLiteral("v"), QDate(2027, 1, 1)), QDate(2027, 1, 1));
    EXPECT_EQ(params({{"v", "7"}}).integer(QStringLiteral("v"), 1, 1, 100), 7);
}

TEST(WebParams, PeriodMustRunForwardAndNotTooLong)
{
    EXPECT_FALSE(refused([] { CheckPeriod(QDate(2027, 1, 1), QDate(2027, 1, 1)); }));
    EXPECT_TRUE(refused([] { CheckPeriod(QDate(2027, 1, 2), QDate(2027, 1, 1)); }));
    EXPECT_FALSE(refused([] { CheckPeriod(QDate(2027, 1, 1), QDate(2027, 1, 10), 10); }));
    EXPECT_TRUE(refused([] { CheckPeriod(QDate(2027, 1, 1), QDate(2027, 1, 11), 10); }));
}

TEST(WebSettings, DefaultsToLoopbackAndRefusesHalfATlsSetup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("portal.ini"));
    QString error;
    WebSettings s = WebSettings::fromIni(IniFile(path), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(s.address, QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(s.tls());
    {
        IniFile ini(path);
        ini.writeString(QStringLiteral("HTTP"), QStringLiteral("certificate"), dir.filePath(QStringLiteral("c.pem")));
        ini.writeString(QStringLiteral("HTTP"), QStringLiteral("port"), QStringLiteral("70000"));
        ini.writeString(QStringLiteral("HTTP"), QStringLiteral("address"), QStringLiteral("localhost; rm"));
    }
    s = WebSettings::fromIni(IniFile(path), &error);
    EXPECT_FALSE(s.tls());
    EXPECT_EQ(s.port, 8080);
    EXPECT_EQ(s.address, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(error.contains(QStringLiteral("certificate and key"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("port"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("address"))) << error.toStdString();
}

} // namespace portal
