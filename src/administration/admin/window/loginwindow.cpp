#include "administration/admin/window/loginwindow.h"

#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace admin {

namespace {

QLineEdit *passwordBox(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

TfrmPwd::TfrmPwd(Database &db, const QString &iniPath, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_iniPath(iniPath)
{
    setObjectName(QStringLiteral("frmPwd"));
    setWindowTitle(QStringLiteral("Авторизация: ") + db.databaseName());
    auto *form = new QFormLayout(body());
    cbbPwd = new QComboBox(body());
    cbbPwd->setObjectName(QStringLiteral("cbbPwd"));
    cbbPwd->setMaxVisibleItems(20);
    cbbPwd->setMinimumWidth(220);
    edtPwd = passwordBox(body());
    edtPwd->setObjectName(QStringLiteral("edtPwd"));
    form->addRow(QStringLiteral("Пользователь:"), cbbPwd);
    form->addRow(QStringLiteral("Пароль:"), edtPwd);
    btnChPwd = new QPushButton(QStringLiteral("Изменить пароль"), this);
    btnChPwd->setObjectName(QStringLiteral("btnChPwd"));
    buttonBar()->insertWidget(0, btnChPwd);
    connect(btnChPwd, &QPushButton::clicked, this, &TfrmPwd::changePassword);
    // Enter logs in: OK is the default button, not the first button after the user list.
    btnOk()->setDefault(true);
    setTabOrder(cbbPwd, edtPwd);
    setTabOrder(edtPwd, btnOk());
    setTabOrder(btnOk(), btnCancel());
    setTabOrder(btnCancel(), btnChPwd);
    // Closing the drop-down moves on to the password.
    connect(cbbPwd, qOverload<int>(&QComboBox::activated), this, [this](int) { edtPwd->setFocus(); });
    finishSetUp();
}

bool TfrmPwd::fillUsers()
{
    m_users = login::LoadUsers(m_db);
    const QSignalBlocker block(cbbPwd);
    cbbPwd->clear();
    if (m_users.isEmpty()) {
        m_db.log().dated(QStringLiteral(", В базе данных не осталось ни одного пользователя"));
        ShowPlainMessage(this, QStringLiteral("Нет ни одного пользователя которому разрешен вход в программу"));
        return false;
    }
    for (const LoginEntry &entry : std::as_const(m_users))
        cbbPwd->addItem(entry.shownName);
    cbbPwd->setCurrentIndex(0);
    return true;
}

void TfrmPwd::selectLastUser()
{
    IniFile ini(m_iniPath, true);
    cbbPwd->setCurrentIndex(login::FindUser(m_users, login::ReadLastUser(ini)));
}

TPwdObject *TfrmPwd::selectedUser()
{
    const int index = cbbPwd->currentIndex();
    return index >= 0 && index < m_users.size() ? &m_users[index].user : nullptr;
}

void TfrmPwd::showEvent(QShowEvent *event)
{
    TfrmDialog::showEvent(event);
    if (!m_preselected) {
        m_preselected = true;
        selectLastUser();
        // With the last user chosen, the password is what is left to type.
        if (selectedUser())
            edtPwd->setFocus();
        else
            cbbPwd->setFocus();
    }
}

void TfrmPwd::accept()
{
    TPwdObject *user = selectedUser();
    if (!user) {
        TimedMessageDlg(QStringLiteral("Авторизация"), QStringLiteral("Не указан пользователь"), mtError, mbOK, false,
                        0);
        if (isVisible())
            cbbPwd->showPopup();
        return;
    }
    IniFile ini(m_iniPath, true);
    if (!login::AcceptLogin(m_db, *user, edtPwd->text(), &ini)) {
        TimedMessageDlg(QStringLiteral("Ввод пароля"), QStringLiteral("\r\n  Не правильный пароль  "), mtInformation,
                        mbOK, false, 0);
        edtPwd->setFocus();
        return;
    }
    TfrmDialog::accept();
}

void TfrmPwd::changePassword()
{
    if (cbbPwd->currentText().isEmpty()) {
        ShowPlainMessage(this, QStringLiteral("Укажите имя пользователя для изменения пароля"));
        return;
    }
    TForm_renew_pwd dialog(m_db, cbbPwd->currentText(), this);
    if (dialog.exec() == QDialog::Accepted && !dialog.newHash().isEmpty())
        if (TPwdObject *user = selectedUser())
            user->pwd = dialog.newHash();
}

TForm_renew_pwd::TForm_renew_pwd(Database &db, const QString &userName, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_userName(userName)
{
    setObjectName(QStringLiteral("Form_renew_pwd"));
    setWindowTitle(QStringLiteral("Смена пароля"));
    auto *form = new QFormLayout(body());
    edtOldPwd = passwordBox(body());
    Edit2 = passwordBox(body());
    Edit3 = passwordBox(body());
    form->addRow(QStringLiteral("Введите старый пароль:"), edtOldPwd);
    form->addRow(QStringLiteral("Новый пароль:"), Edit2);
    form->addRow(QStringLiteral("Подтверждение:"), Edit3);
    btnOk()->setDefault(true);
    setTabOrder(edtOldPwd, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, btnOk());
    setTabOrder(btnOk(), btnCancel());
    finishSetUp();
}

void TForm_renew_pwd::accept()
{
    const QString caption = QStringLiteral("Изменение пароля");
    const QString notFound = QStringLiteral("Пользователь с таким именем или паролем не найден");
    QString error;
    switch (
        login::ChangePassword(m_db, m_userName, edtOldPwd->text(), Edit2->text(), Edit3->text(), &m_newHash, &error)) {
    case login::ChangeResult::ConfirmMismatch:
        TimedMessageDlg(caption, QStringLiteral("Проверьте правильность ввода нового пароля и подтверждения пароля"),
                        mtError, mbOK, false, 20);
        return;
    case login::ChangeResult::NoSuchUser:
        TimedMessageDlg(caption, notFound, mtError, mbOK, false, 10);
        reject();
        return;
    case login::ChangeResult::WrongOld:
        TimedMessageDlg(caption, notFound, mtError, mbOK, false, 10);
        return;
    case login::ChangeResult::Failed:
        TimedMessageDlg(caption, QStringLiteral("Ошибка выполнения операции ") + error, mtError, mbOK, false, 10);
        reject();
        return;
    case login::ChangeResult::Changed:
        QApplication::beep();
        TimedMessageDlg(
            caption, QStringLiteral("Пароль для пользователя \"") + m_userName.trimmed() + QStringLiteral("\" изменён"),
            mtInformation, mbOK, false, 3);
        TfrmDialog::accept();
        return;
    }
}

bool ShowLogin(Database &db, QWidget *parent)
{
    try {
        TfrmPwd dialog(db, SettingsFilePath(QStringLiteral("admin.ini")), parent);
        if (!dialog.fillUsers())
            return false;
        return dialog.exec() == QDialog::Accepted;
    } catch (const std::exception &e) {
        db.log().dated(QStringLiteral(", Ошибка № 3000 процедуры авторизации ") + ErrorText(e));
        return false;
    }
}

void RequireAdmin()
{
    if (CurrentUserIsAdmin)
        return;
    TimedMessageDlg(QStringLiteral("Авторизация"), QStringLiteral("\r\nВы не администратор"), mtWarning, mbOK, false,
                    30);
    throw SilentAbort{};
}

bool AdminAllowed()
{
    try {
        RequireAdmin();
        return true;
    } catch (const SilentAbort &) {
        return false;
    }
}

} // namespace admin
