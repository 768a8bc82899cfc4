#pragma once

#include "administration/archive/core/arcprotocol.h"
#include "platform/core/firewall.h"
#include "shared/window/tfrmdialog.h"

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace archive {

class ArcConnection;

// "Управление базой данных, архивация": commands to the archive server on the
// database computer (archive, list, measure, delete and restore archives, SQL dump,
// the database service, shutting the computer down), the list of its archives, the
// message log (also kept in remote.log of the program folder), and the local firewall
// for the server's port. What a command sends and asks comes from arcclient.h; the
// connection is ArcConnection. The server's key is asked once (at the first connection,
// or by "Ключ сервера архивации" of "Сервис") and kept in admin.ini, owner only.
class TForm_ArcClient : public TfrmDialog {
    Q_OBJECT
public:
    explicit TForm_ArcClient(QWidget *parent = nullptr);
    ~TForm_ArcClient() override;

    QLineEdit *server() const { return edtServer; }
    QPushButton *connectButton() const { return btnConnect; }
    QPushButton *makeArcButton() const { return btnMakeArc; }
    QPushButton *listArcButton() const { return btnListArc; }
    QTreeWidget *archiveList() const { return lv_arc; }
    QPlainTextEdit *messageLog() const { return Memo_message; }
    QLabel *statusLine() const { return pnlCtrl; }
    QMenuBar *menuBar() const { return m_menuBar; }
    QMenu *listMenu() const { return m_listMenu; }
    QMenu *logMenu() const { return m_logMenu; }
    ArcConnection &connection() const { return *m_connection; }
    // A menu item by its object name (menu bar and pop-up menus); null when unknown.
    QAction *action(const QString &name) const { return m_actions.value(name); }

    // "Подключение": opens the connection to the server box's host, port 49998 (asks
    // for the server's key first when none is saved).
    void btnConnectClick();
    // "Ключ сервера архивации": asks for the key and saves it; false when cancelled or refused.
    bool askServerKey();
    // For tests: what asks for the key (default: a box that hides what is typed).
    void setKeyPrompt(std::function<std::optional<QString>()> prompt) { m_keyPrompt = std::move(prompt); }
    // One command: its checks, confirmation and message (see PlanCommand).
    void runCommand(qint32 code);
    // Adds a line to the message log and remote.log (nothing for blank text).
    void addLog(const QString &text);
    // A row was clicked or a key released in the list: the status line shows the
    // selected full archive's date.
    void rowChosen();
    // Enables the list's pop-up items for the current selection.
    void updateListMenu();

    // For tests: the server's port (49998 unless set).
    void setServerPort(quint16 port) { m_port = port; }
    // For tests: the system the firewall items work with.
    void setFirewallSystem(platform::FirewallSystem system) { m_firewall = std::move(system); }
    // "Конфигурация фаервола" and "Конфигурировать в ручную".
    void configureFirewall();
    void openFirewallTool();

    // The path of remote.log.
    static QString remoteLogPath();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Built in arcclientmenus.cpp.
    void buildMenus();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, qint32 code = 0);
    void showLogFile();
    void deleteLogFile();

    void onReply(const ArcMessage &reply);
    std::optional<QString> selectedName() const;
    void fillList(const QStringList &names);
    void sortByTitle();

    QLineEdit *edtServer = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnMakeArc = nullptr;
    QPushButton *btnListArc = nullptr;
    QTreeWidget *lv_arc = nullptr;
    QPlainTextEdit *Memo_message = nullptr;
    QLabel *pnlCtrl = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_listMenu = nullptr;
    QMenu *m_logMenu = nullptr;
    QMap<QString, QAction *> m_actions;
    ArcConnection *m_connection = nullptr;
    platform::FirewallSystem m_firewall;
    std::function<std::optional<QString>()> m_keyPrompt;
    quint16 m_port = ArchiveServerPort;
    bool m_ascending = false;
};

} // namespace archive
