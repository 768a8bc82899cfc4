#pragma once

#include "administration/admin/core/login.h"
#include "shared/window/tfrmdialog.h"

class Database;
class QComboBox;
class QLineEdit;

namespace admin {

// The login dialog.
class TfrmPwd : public TfrmDialog {
    Q_OBJECT
public:
    // iniPath: admin.ini (lastUser).
    TfrmPwd(Database &db, const QString &iniPath, QWidget *parent = nullptr);

    // Fills the user list; false (message shown, logged) when nobody may log in.
    bool fillUsers();
    // Preselects the last user (also done when the dialog is shown).
    void selectLastUser();
    // The selected user (null when none).
    TPwdObject *selectedUser();

    QComboBox *cbbPwd = nullptr;
    QLineEdit *edtPwd = nullptr;
    QPushButton *btnChPwd = nullptr;

    // "Изменить пароль".
    void changePassword();

protected:
    void accept() override;
    void showEvent(QShowEvent *event) override;

private:
    Database &m_db;
    QString m_iniPath;
    QList<LoginEntry> m_users;
    bool m_preselected = false;
};

// The password change dialog.
class TForm_renew_pwd : public TfrmDialog {
    Q_OBJECT
public:
    TForm_renew_pwd(Database &db, const QString &userName, QWidget *parent = nullptr);

    QLineEdit *edtOldPwd = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    // The stored hash after a successful change.
    QString newHash() const { return m_newHash; }

protected:
    void accept() override;

private:
    Database &m_db;
    QString m_userName;
    QString m_newHash;
};

// The login: the dialog captioned "Авторизация: " + database; true when a user logged in.
bool ShowLogin(Database &db, QWidget *parent = nullptr);

// Aborts the calling action with SilentAbort (after the "Вы не администратор" box)
// unless the logged-in user is an administrator.
void RequireAdmin();
// The same check for a caller that goes on by itself: true for an administrator; false,
// after the same box, for anybody else.
bool AdminAllowed();

} // namespace admin
