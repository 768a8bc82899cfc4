#pragma once

#include <QGroupBox>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace collection {

struct CollectorSettings;

// The collector's settings tabs. Each shows its part of the settings and reads it back;
// the main window saves and applies them.

// "Ком порт": the link type, the serial port and the PBX's TCP address, with
// "Подключение", "Отключение" and "Сохранить" (the main window wires them).
class LinkTab : public QWidget {
    Q_OBJECT
public:
    explicit LinkTab(QWidget *parent = nullptr);

    void showSettings(const CollectorSettings &s);
    // The link type, serial and TCP boxes into s.
    void readInto(CollectorSettings &s) const;
    bool serialChosen() const;

    QRadioButton *rbComPort = nullptr; // rgTypeConnection item 0
    QRadioButton *rbTcp = nullptr;     // rgTypeConnection item 1
    QComboBox *cbb_port = nullptr;
    QComboBox *cbb_speed = nullptr;
    QComboBox *cbb_dataBits = nullptr;
    QComboBox *cbb_StopBits = nullptr;
    QComboBox *cbb_parity = nullptr;
    QLineEdit *edtIP = nullptr;
    QLineEdit *edtTCPport = nullptr;
    QLineEdit *edtEOL = nullptr;
    QPushButton *btnCconnect = nullptr;
    QPushButton *btnCdisconnect = nullptr;
    QPushButton *btnCstore = nullptr;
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
