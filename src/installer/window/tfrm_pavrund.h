#pragma once

#include "installer/core/servercontrol.h"
#include "shared/window/tfrmdialog.h"

#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QRadioButton;
class QStatusBar;
class QTextEdit;
class QToolButton;
class QWidget;

namespace installer {

// "Программа установки/удаления сервера базы данных MySql": writes the server's option
// file, installs, starts and removes the database server's service (the system's, or a
// private server in the program folder) and offers to create the call database.
class Tfrm_Pavrund : public TfrmDialog {
    Q_OBJECT
public:
    // Makes the server for the chosen kind (true: private in the program folder).
    using ServerFactory = std::function<std::unique_ptr<ServerControl>(bool privateServer)>;

    // programDir ends in '/'; startArgument is the first command-line argument ("installer"
    // when a product installer runs the program).
    Tfrm_Pavrund(const QString &programDir, const QString &startArgument, ServerFactory factory = {},
                 QWidget *parent = nullptr);
    ~Tfrm_Pavrund() override;

    // The buttons' actions.
    void install();
    void uninstall();
    void copyConfig();
    void applyConfigToggle();
    // The closing question; false keeps the window open.
    bool confirmClose();
    // Offers to create the call database when the server runs and it is missing.
    void offerDatabase();

    // Pauses between the steps (off in tests).
    void setPausesEnabled(bool on) { m_pauses = on; }
    // Whether a running server is asked for the call database (off in window tests without a server).
    void setDatabaseOfferEnabled(bool on) { m_offerDatabase = on; }
    ServerControl &server();

    QToolButton *btnInstall = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btn_config = nullptr;
    QToolButton *btn_close = nullptr;
    QRadioButton *rb_system = nullptr;
    QRadioButton *rb_private = nullptr;
    QTextEdit *memInfo = nullptr;
    QWidget *pnl_bottom = nullptr;
    QToolButton *btnCopy = nullptr;
    QPlainTextEdit *memoScript = nullptr;
    QStatusBar *statusBar = nullptr;
    QMenuBar *menuBar = nullptr;

    QString configText() const;
    QString startArgument() const { return m_startArgument; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildInfo();
    void addInfo(const QString &line);
    void replaceInfo(const QStringList &lines);
    void refreshStatusBar();
    void pause(int milliseconds);
    bool writeConfig();
    void reportRunning();
    void startCompanion();
    bool startLoop(const QString &retryQuestion);
    QString retryQuestion() const;

    QString m_dir;
    QString m_startArgument;
    ServerFactory m_factory;
    std::unique_ptr<ServerControl> m_server;
    bool m_serverPrivate = false;
    bool m_pauses = true;
    bool m_offerDatabase = true;
};

} // namespace installer
