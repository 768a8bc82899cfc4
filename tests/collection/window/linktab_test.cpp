// The link tab: the link kinds, the login script and its password, which is never shown
// once typed.
#include "collection/core/collectorsettings.h"
#include "collection/window/collectortabs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace collection {

TEST(LinkTabLogin, PasswordIsNeverShownAndAnEmptyBoxKeepsIt)
{
    LinkTab tab;
    CollectorSettings s;
    s.tcp.typeConnection = int(LinkKind::TcpServer);
    s.tcp.login.steps = LoginPresets().first().steps;
    s.tcp.login.password = QStringLiteral("secret");
    s.cdrFile.path = QStringLiteral("/var/log/asterisk/cdr-csv/Master.csv");
    tab.showSettings(s);
    EXPECT_TRUE(tab.rbTcpServer->isChecked());
    EXPECT_EQ(tab.cbbLoginPreset->currentIndex(), 1);
    EXPECT_TRUE(tab.edtLoginPassword->text().isEmpty());
    EXPECT_EQ(tab.edtLoginPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(tab.edtLoginPassword->placeholderText(), QStringLiteral("пароль сохранён"));

    CollectorSettings back;
    tab.readInto(back);
    EXPECT_EQ(back.linkKind(), LinkKind::TcpServer);
    EXPECT_EQ(back.tcp.login.steps, s.tcp.login.steps);
    EXPECT_EQ(back.tcp.login.password, QStringLiteral("secret"));
    EXPECT_EQ(back.cdrFile.path, s.cdrFile.path);

    tab.edtLoginPassword->setText(QStringLiteral("other"));
    tab.readInto(back);
    EXPECT_EQ(back.tcp.login.password, QStringLiteral("other"));
    tab.passwordSaved(back.tcp.login.password);
    EXPECT_TRUE(tab.edtLoginPassword->text().isEmpty());
}

TEST(LinkTabLogin, PanasonicPresetFillsTheScriptPortAndDefaultPassword)
{
    LinkTab tab;
    tab.showSettings(CollectorSettings{});
    emit tab.cbbLoginPreset->activated(1);
    EXPECT_EQ(tab.edtTCPport->text(), QStringLiteral("2300"));
    EXPECT_EQ(LoginSettings::parseScript(tab.edtLoginScript->toPlainText()), LoginPresets().first().steps);
    EXPECT_TRUE(tab.edtLoginPassword->text().isEmpty());
    CollectorSettings s;
    tab.readInto(s);
    EXPECT_EQ(s.tcp.login.password, QStringLiteral("PCCSMDR"));
    emit tab.cbbLoginPreset->activated(0);
    tab.readInto(s);
    EXPECT_FALSE(s.tcp.login.enabled());
}

} // namespace collection
