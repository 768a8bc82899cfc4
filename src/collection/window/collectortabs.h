#pragma once

#include <QGroupBox>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace collection {

struct CollectorSettings;

// The collector's settings tabs. Each shows its part of the settings and reads it back;
// the main window saves and applies them.

// "Ком порт": the link type, the serial port and the PBX's TCP address, with
// "Подключение", "Отключение" and "Сохранить" (the main window wires them); the login
// script of the TCP link, the listening link ("TCP-сервер") and the followed call record
// file. The login password is never shown: its box stays empty (a placeholder says
// whether one is kept) and an empty box keeps the password kept.
class LinkTab : public QWidget {
    Q_OBJECT
public:
    explicit LinkTab(QWidget *parent = nullptr);

    void showSettings(const CollectorSettings &s);
    // The link type, serial and TCP boxes into s.
    void readInto(CollectorSettings &s) const;
    bool serialChosen() const;
    // The password is saved: the box is emptied and its placeholder says one is kept.
    void passwordSaved(const QString &password);

    QRadioButton *rbComPort = nullptr;   // rgTypeConnection item 0
    QRadioButton *rbTcp = nullptr;       // rgTypeConnection item 1
    QRadioButton *rbTcpServer = nullptr; // item 2 "TCP-сервер"
    QRadioButton *rbCdrFile = nullptr;   // item 3 "Файл CDR"
    QComboBox *cbb_port = nullptr;
    QComboBox *cbb_speed = nullptr;
    QComboBox *cbb_dataBits = nullptr;
    QComboBox *cbb_StopBits = nullptr;
    QComboBox *cbb_parity = nullptr;
    QLineEdit *edtIP = nullptr;
    QLineEdit *edtTCPport = nullptr;
    QLineEdit *edtEOL = nullptr;
    QComboBox *cbbLoginPreset = nullptr; // "Без входа", the presets, "Свой сценарий"
    QPlainTextEdit *edtLoginScript = nullptr;
    QLineEdit *edtLoginPassword = nullptr;
    QLineEdit *edtLoginTimeout = nullptr;
    QLineEdit *edtNoData = nullptr;
    QLineEdit *edtListenAddress = nullptr;
    QLineEdit *edtListenPort = nullptr;
    QLineEdit *edtAllowedPeers = nullptr;
    QCheckBox *chbListenReply = nullptr;
    QLineEdit *edtCdrFile = nullptr;
    QPushButton *btnCconnect = nullptr;
    QPushButton *btnCdisconnect = nullptr;
    QPushButton *btnCstore = nullptr;

private:
    void applyPreset(int index);
    void showPasswordState();
    QString m_keptPassword;   // the password of the settings shown
    QString m_presetPassword; // a preset's default password, used while none is kept
};

// "Общие": incoming calls, the start-up delay, zero-length calls, the shortest number
// and the PBX's date format.
class GeneralTab : public QWidget {
    Q_OBJECT
public:
    explicit GeneralTab(QWidget *parent = nullptr);

    void showSettings(const CollectorSettings &s);
    void readInto(CollectorSettings &s) const;
    // An empty delay box is saved as "0".
    void fillEmptyDelay();

    QCheckBox *chbAlowIncoming = nullptr;
    QLineEdit *edtIncMark = nullptr;
    QLineEdit *edtDelay = nullptr;
    QCheckBox *chbDontWriteNul = nullptr;
    QLineEdit *maskLength = nullptr;
    QComboBox *cbbFormatDate = nullptr;
};

// "Округление" (rgRound): call lengths as they are or rounded up to whole minutes.
class RoundTab : public QGroupBox {
    Q_OBJECT
public:
    explicit RoundTab(QWidget *parent = nullptr);

    void showSettings(const CollectorSettings &s);
    void readInto(CollectorSettings &s) const;

    QRadioButton *rbRoundAsIs = nullptr; // item 0
    QRadioButton *rbRoundUp = nullptr;   // item 1
};

} // namespace collection
