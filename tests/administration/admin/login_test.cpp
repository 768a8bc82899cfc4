// Login: stored passwords (plain and hashed), last user, the dialog, the password change, RequireAdmin.
#include "apperror.h"
#include "apphome.h"
#include "inifile.h"
#include "login.h"
#include "loginwindow.h"
#include "passwords.h"
#include "testdb.h"
#include "timedmessage.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Messages : MessageRecorder {
    Messages() : MessageRecorder(mrOk) {}
};

} // namespace

class Login : public DatabaseSuite {
protected:
    void SetUp() override
    {
        DatabaseSuite::SetUp();
        apphome::set(tdb().home());
        db().ExecSql("delete from ats_people");
        db().ExecSql("insert into ats_people (id_people, name, pwd, isAdmin, alowLogin) values "
                     "(1, 'Admin', '  secret  ', 1, 1), (2, 'petrov ', 'p1', 0, 1), (3, 'Barred', 'x', 0, 0)");
        QFile::remove(SettingsFilePath("admin.ini"));
        CurrentUserName.clear();
        CurrentUserIsAdmin = false;
    }
    QString storedPwd(int id) { return db().SelectText(QString("select pwd from ats_people where id_people=%1").arg(id)); }
};

// The suite's table has three users, but Barred has alowLogin 0 and is left out, which gives the
// size of 2 and the -1 below. FindUser answers with an index into the list, so 0 is Admin.
TEST_F(Login, UsersInNameOrderTrimmedWithLastUserFoundIgnoringCase)
{
    const QList<LoginEntry> users = login::LoadUsers(db());
    ASSERT_EQ(users.size(), 2);
    // The name exists in two forms: shownName keeps the trailing blank as stored in the table, and
    // user.name is trimmed.
    EXPECT_EQ(users[1].shownName, "petrov ");
    EXPECT_EQ(users[1].user.name, "petrov");
    EXPECT_EQ(users[0].user.pwd, "secret");
    EXPECT_EQ(users[0].user.isAdmin, 1);
    EXPECT_EQ(login::FindUser(users, "ADMIN"), 0);
    EXPECT_EQ(login::FindUser(users, "Barred"), -1);
    IniFile ini(SettingsFilePath("admin.ini"), true);
    // SetUp removed admin.ini, so this is the answer when no last user has been stored.
    EXPECT_EQ(login::ReadLastUser(ini), "Admin");
}

// The stored value is "  secret  ". Blanks round either side do not count, so " secret" is
// accepted, but case does: "Secret" is refused and must leave the stored value untouched.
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
    // The login updates the entry passed to it as well as the table, so the list in memory does
    // not keep the old plain password.
    EXPECT_EQ(storedPwd(1), users[0].user.pwd);
    EXPECT_EQ(login::ReadLastUser(ini), "Admin");

    // The next session reads the hash and checks against it.
    users = login::LoadUsers(db());
    EXPECT_TRUE(login::AcceptLogin(db(), users[0].user, "secret", nullptr));
    // A refused login also clears the current user, which the accepted login just before had set.
    EXPECT_FALSE(login::AcceptLogin(db(), users[0].user, "secret2", nullptr));
    EXPECT_TRUE(CurrentUserName.isEmpty());
    EXPECT_FALSE(CurrentUserIsAdmin);
}

TEST_F(Login, DialogPreselectsLastUserAndStaysOpenOnWrongPassword)
{
    {
        IniFile ini(SettingsFilePath("admin.ini"), true);
        login::WriteLastUser(ini, "PETROV ");
    }
    Messages messages;
    TfrmPwd dialog(db(), SettingsFilePath("admin.ini"));
    ASSERT_TRUE(dialog.fillUsers());
    dialog.show();
    EXPECT_EQ(dialog.cbbPwd->currentText(), "petrov ");
    dialog.edtPwd->setText("wrong");
    dialog.btnOk()->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "\r\n  Не правильный пароль  ");
    dialog.edtPwd->setText("p1");
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUserName, "petrov");
    EXPECT_FALSE(CurrentUserIsAdmin);

    // No entry selected: OK asks for a user.
    TfrmPwd again(db(), SettingsFilePath("admin.ini"));
    ASSERT_TRUE(again.fillUsers());
    again.cbbPwd->setCurrentIndex(-1);
    again.btnOk()->click();
    EXPECT_TRUE(messages.shown.last().text.endsWith("Не указан пользователь"));
    EXPECT_NE(again.result(), QDialog::Accepted);
}

TEST_F(Login, EnterAfterThePasswordOfTheLastUserLogsIn)
{
    {
        IniFile ini(SettingsFilePath("admin.ini"), true);
        login::WriteLastUser(ini, "petrov");
    }
    Messages messages;
    TfrmPwd dialog(db(), SettingsFilePath("admin.ini"));
    ASSERT_TRUE(dialog.fillUsers());
    // Any other window that Enter opens (the password change) is closed and noted.
    QStringList opened;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget()); other && other != &dialog) {
            opened << other->windowTitle();
            other->reject();
        }
    });
    watch.start(20);
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), dialog.edtPwd);
    QTest::keyClicks(dialog.edtPwd, "p1");
    QTest::keyClick(dialog.edtPwd, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUserName, "petrov");

    // Nobody preselected: the user list keeps the focus.
    {
        IniFile ini(SettingsFilePath("admin.ini"), true);
        login::WriteLastUser(ini, "Barred");
    }
    TfrmPwd again(db(), SettingsFilePath("admin.ini"));
    ASSERT_TRUE(again.fillUsers());
    again.show();
    EXPECT_EQ(again.focusWidget(), again.cbbPwd);
}

// Both ways of storing a hash are tried, login and password change, each starting from a
// 20-character column and plain passwords. Verifying what is read back shows that the hash was
// stored whole.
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
        // The short plain passwords go in before the column is narrowed: after the first case a
        // hash of about 100 characters is there, which would not fit into 20.
        db().ExecSql("update ats_people set pwd=if(id_people=1, '  secret  ', 'p1')");
        db().ExecSql("alter table ats_people modify pwd varchar(20) not null default ''");
        c.store();
        EXPECT_TRUE(passwords::Verify(storedPwd(c.id), c.password)) << c.what << ": " << storedPwd(c.id).toStdString();
    }
    // Leaves the column wide enough for a hash again, since the loop narrows it.
    db().ExecSql("alter table ats_people modify pwd varchar(255) not null default ''");
}

// The result of the wrapped function passes through unchanged. An exception gets "Ошибка № 3001 "
// put before its text; an AppError built without a kind is expected as Database here, and a plain
// std::exception as Other.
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
            // Reached only when nothing was thrown, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.text;
        } catch (const AppError &e) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
            EXPECT_EQ(e.kind(), c.kind) << c.text;
        }
    }
}

TEST_F(Login, NoUserAllowedIsLoggedAndRefused)
{
    db().ExecSql("update ats_people set alowLogin=0");
    Messages messages;
    TfrmPwd dialog(db(), SettingsFilePath("admin.ini"));
    EXPECT_FALSE(dialog.fillUsers());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.endsWith("Нет ни одного пользователя которому разрешен вход в программу"));
    EXPECT_TRUE(tdb().logLines().last().endsWith(", В базе данных не осталось ни одного пользователя"));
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

    // The dialog takes the new password at once.
    Messages messages;
    TfrmPwd dialog(db(), SettingsFilePath("admin.ini"));
    ASSERT_TRUE(dialog.fillUsers());
    dialog.cbbPwd->setCurrentIndex(1);
    dialog.selectedUser()->pwd = hash;
    dialog.edtPwd->setText("n3");
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(Login, RequireAdminRefusesOtherUsersSilently)
{
    Messages messages;
    CurrentUserIsAdmin = false;
    EXPECT_THROW(RequireAdmin(), SilentAbort);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, "Авторизация");
    EXPECT_EQ(messages.shown[0].text, "\r\nВы не администратор");
    EXPECT_EQ(messages.shown[0].seconds, 30);
    CurrentUserIsAdmin = true;
    EXPECT_NO_THROW(RequireAdmin());
    EXPECT_EQ(messages.shown.size(), 1);
}
