// Login without a screen: stored passwords (plain and hashed), last user, the password
// change, the start-up login's errors.
#include "administration/admin/core/login.h"
#include "loginsuite.h"
#include "shared/core/apperror.h"
#include "shared/core/inifile.h"
#include "shared/core/passwords.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace admin {

TEST_F(Login, UsersInNameOrderTrimmedWithLastUserFoundIgnoringCase)
{
    const QList<LoginEntry> users = login::LoadUsers(db());
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[1].shownName, "petrov ");
    EXPECT_EQ(users[1].user.name, "petrov");
    EXPECT_EQ(users[0].user.pwd, "secret");
    EXPECT_EQ(users[0].user.isAdmin, 1);
    EXPECT_EQ(login::FindUser(users, "ADMIN"), 0);
    EXPECT_EQ(login::FindUser(users, "Barred"), -1);
    IniFile ini(SettingsFilePath("admin.ini"), true);
    EXPECT_EQ(login::ReadLastUser(ini), "Admin");
}

TEST_F(Login, PlainPasswordWithBlanksAcceptedOnceThenReplacedByItsHash)
{
    QList<LoginEntry> users = login::LoadUsers(db());
    IniFile ini(SettingsFilePath("admin.ini"), true);
    EXPECT_FALSE(login::AcceptLogin(db(), users[0].user, "Secret", &ini));
    EXPECT_EQ(storedPwd(1), "  secret  ");
    EXPECT_TRUE(login::AcceptLogin(db(), users[0].user, " secret", &ini));
    EXPECT_EQ(CurrentUserName, "Admin");
    EXPECT_TRUE(CurrentUserIsAdmin);
    EXPECT_TRUE(passwords::IsHash(storedPwd(1)));
    EXPECT_EQ(storedPwd(1), users[0].user.pwd);
    EXPECT_EQ(login::ReadLastUser(ini), "Admin");

    // The next session reads the hash and checks against it.
    users = login::LoadUsers(db());
    EXPECT_TRUE(login::AcceptLogin(db(), users[0].user, "secret", nullptr));
    EXPECT_FALSE(login::AcceptLogin(db(), users[0].user, "secret2", nullptr));
    EXPECT_TRUE(CurrentUserName.isEmpty());
    EXPECT_FALSE(CurrentUserIsAdmin);
}

TEST_F(Login, ShortPasswordColumnIsWidenedBeforeAHashIsStored)
{
    // A database from an older version: the column holds 20 characters, the hash ~100.
    const struct {
        const char *what;
        std::function<void()> store;
        int id;
        const char *password;
    } cases[] = {
        {"login",
         [this] {
             TPwdObject u = login::LoadUsers(db())[0].user;
             login::AcceptLogin(db(), u, "secret", nullptr);
         },
         1, "secret"},
        {"password change", [this] { login::ChangePassword(db(), "petrov ", "p1", "new", "new"); }, 2, "new"},
    };
    for (const auto &c : cases) {
        db().ExecSql("update ats_people set pwd=if(id_people=1, '  secret  ', 'p1')");
        db().ExecSql("alter table ats_people modify pwd varchar(20) not null default ''");
        c.store();
        EXPECT_TRUE(passwords::Verify(storedPwd(c.id), c.password)) << c.what << ": " << storedPwd(c.id).toStdString();
    }
    db().ExecSql("alter table ats_people modify pwd varchar(255) not null default ''");
}

TEST(LoginAtStart, AnErrorComesBackAsError3001OfItsKind)
{
    EXPECT_TRUE(login::LoginAtStart([] { return true; }));
    EXPECT_FALSE(login::LoginAtStart([] { return false; }));
    const struct {
        std::function<bool()> login;
        const char *text;
        ErrorKind kind;
    } cases[] = {
        {[]() -> bool { throw AppError("Ошибка № 129 gone away"); }, "Ошибка № 3001 Ошибка № 129 gone away",
         ErrorKind::Database},
        {[]() -> bool { throw std::runtime_error("odd"); }, "Ошибка № 3001 odd", ErrorKind::Other},
    };
    for (const auto &c : cases) {
        try {
            login::LoginAtStart(c.login);
            ADD_FAILURE() << c.text;
        } catch (const AppError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
            EXPECT_EQ(e.kind(), c.kind) << c.text;
        }
    }
}

TEST_F(Login, PasswordChange)
{
    using login::ChangeResult;
    QString hash;
    EXPECT_EQ(login::ChangePassword(db(), "petrov ", "p1", "new", "new2", &hash), ChangeResult::ConfirmMismatch);
    EXPECT_EQ(login::ChangePassword(db(), "nobody", "p1", "new", "new", &hash), ChangeResult::NoSuchUser);
    EXPECT_EQ(login::ChangePassword(db(), "petrov ", "p2", "new", "new", &hash), ChangeResult::WrongOld);
    EXPECT_EQ(storedPwd(2), "p1");
    // A quote in the name reaches the query only as a literal.
    EXPECT_EQ(login::ChangePassword(db(), "x\" or name<>\"", "p1", "new", "new", &hash), ChangeResult::NoSuchUser);

    EXPECT_EQ(login::ChangePassword(db(), "petrov ", "p1", " new ", "new", &hash), ChangeResult::Changed);
    EXPECT_EQ(storedPwd(2), hash);
    EXPECT_TRUE(passwords::Verify(hash, "new"));
    // A hashed password is changed again with the old one.
    EXPECT_EQ(login::ChangePassword(db(), "petrov ", "new", "n3", "n3", &hash), ChangeResult::Changed);
}

} // namespace admin
