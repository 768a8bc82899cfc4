// The login windows: the dialog, its checks and keys, the administrator check.
#include "../core/loginsuite.h"
#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "shared/core/apphome.h"
#include "shared/core/inifile.h"
#include "support/messagerecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace admin {

namespace {

struct Messages : MessageRecorder {
    Messages() : MessageRecorder(mrOk) {}
};

} // namespace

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

TEST_F(Login, DialogTakesAChangedPasswordAtOnce)
{
    QString hash;
    ASSERT_EQ(login::ChangePassword(db(), "petrov ", "p1", "n3", "n3", &hash), login::ChangeResult::Changed);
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

} // namespace admin
