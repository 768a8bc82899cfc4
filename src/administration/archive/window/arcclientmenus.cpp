// The remote archive client's menus: the menu bar ("Сервис", "Управление", "Фаервол"),
// the pop-up menus of the archive list and the message log, and the firewall items.
#include "administration/archive/core/arcclient.h"
#include "administration/archive/window/arcclientwindow.h"
#include "shared/core/cp1251.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace archive {

namespace {

const QString kFirewallCaption = QStringLiteral("Фаервол");

} // namespace

QAction *TForm_ArcClient::addItem(QMenu *menu, const QString &name, const QString &caption, qint32 code)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    if (code != 0)
        connect(a, &QAction::triggered, this, [this, code] { runCommand(code); });
    m_actions.insert(name, a);
    return a;
}

void TForm_ArcClient::buildMenus()
{
    m_menuBar = new QMenuBar(body());
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));

    QMenu *service = m_menuBar->addMenu(QStringLiteral("Сервис"));
    addItem(service, QStringLiteral("N_sizeArc"), QStringLiteral("Получить размер архива"), cmdArchiveSize);
    addItem(service, QStringLiteral("N_sizeAllArc"), QStringLiteral("Получить размер всех архивов"),
            cmdAllArchivesSize);
    addItem(service, QStringLiteral("N_freeSpace"), QStringLiteral("Получить свободное место на диске"), cmdFreeSpace);
    service->addSeparator();
    addItem(service, QStringLiteral("N_sqlDump"), QStringLiteral("Создать текстовый архив"), cmdSqlDump);
    addItem(service, QStringLiteral("N_delArc"), QStringLiteral("Удалить архив"), cmdDeleteArchive);
    addItem(service, QStringLiteral("N_restoreArc"), QStringLiteral("Восстановить из архива"), cmdRestore);
    service->addSeparator();
    QAction *key = addItem(service, QStringLiteral("N_serverKey"), QStringLiteral("Ключ сервера архивации"));
    connect(key, &QAction::triggered, this, [this] { askServerKey(); });

    QMenu *control = m_menuBar->addMenu(QStringLiteral("Управление"));
    addItem(control, QStringLiteral("N_startMySql"), QStringLiteral("Запустить службу MYSQL"), cmdStartMySql);
    addItem(control, QStringLiteral("N_stopMySql"), QStringLiteral("Остановить службу MYSQL"), cmdStopMySql);
    addItem(control, QStringLiteral("N_restartMySql"), QStringLiteral("Перезапустить службу MYSQL"), cmdRestartMySql);
    addItem(control, QStringLiteral("N_statusMySql"), QStringLiteral("Узнать статус MYSQL"), cmdMySqlStatus);
    control->addSeparator();
    addItem(control, QStringLiteral("N_shutdown"), QStringLiteral("Выключить компьютер"), cmdShutdown);
    addItem(control, QStringLiteral("N_reboot"), QStringLiteral("Перезагрузить компьютер"), cmdReboot);
    control->addSeparator();
    addItem(control, QStringLiteral("N_stopNet"), QStringLiteral("Прекратить сетевую работу сервера архивации"),
            cmdStopNetwork);
    addItem(control, QStringLiteral("N_closeServer"),
            QStringLiteral("Закрыть программу архивации на удалённом компьютере"), cmdCloseServer);

    QMenu *firewall = m_menuBar->addMenu(kFirewallCaption);
    QAction *configure = addItem(firewall, QStringLiteral("N_firewall"), QStringLiteral("Конфигурация фаервола"));
    configure->setStatusTip(QStringLiteral("Открыть порт 49998 (TCP) в фаерволе этого компьютера"));
    configure->setToolTip(configure->statusTip());
    connect(configure, &QAction::triggered, this, [this] { configureFirewall(); });
    QAction *manual = addItem(firewall, QStringLiteral("N_firewallManual"), QStringLiteral("Конфигурировать в ручную"));
    connect(manual, &QAction::triggered, this, [this] { openFirewallTool(); });
    firewall->setToolTipsVisible(true);

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("PopupList"));
    addItem(m_listMenu, QStringLiteral("P_sizeArc"), QStringLiteral("Получить размер архива"), cmdArchiveSize);
    addItem(m_listMenu, QStringLiteral("P_delArc"), QStringLiteral("Удалить архив"), cmdDeleteArchive);
    addItem(m_listMenu, QStringLiteral("P_restoreArc"), QStringLiteral("Восстановить из архива"), cmdRestore);
    m_listMenu->addSeparator();
    QAction *clearList = addItem(m_listMenu, QStringLiteral("P_clearList"), QStringLiteral("Очистить список"));
    connect(clearList, &QAction::triggered, this, [this] {
        lv_arc->clear();
        updateListMenu();
    });
    connect(m_listMenu, &QMenu::aboutToShow, this, [this] { updateListMenu(); });

    m_logMenu = new QMenu(this);
    m_logMenu->setObjectName(QStringLiteral("PopupLog"));
    QAction *clearLog = addItem(m_logMenu, QStringLiteral("P_clearLog"), QStringLiteral("Очистить окно"));
    connect(clearLog, &QAction::triggered, this, [this] { Memo_message->clear(); });
    QAction *showLog = addItem(m_logMenu, QStringLiteral("P_showLogFile"), QStringLiteral("Показать лог файл"));
    connect(showLog, &QAction::triggered, this, [this] { showLogFile(); });
    QAction *deleteLog = addItem(m_logMenu, QStringLiteral("P_deleteLogFile"), QStringLiteral("Удалить лог файл"));
    connect(deleteLog, &QAction::triggered, this, [this] { deleteLogFile(); });
}

void TForm_ArcClient::updateListMenu()
{
    const bool selected = !lv_arc->selectedItems().isEmpty();
    for (QAction *a : m_listMenu->actions())
        a->setEnabled(selected);
}

void TForm_ArcClient::showLogFile()
{
    QFile file(remoteLogPath());
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        ShowPlainMessage(this, QStringLiteral("Не удалось открыть файл ") + file.fileName() + QStringLiteral(": ") +
                                   file.errorString());
        return;
    }
    Memo_message->setPlainText(cp1251::decode(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TForm_ArcClient::deleteLogFile()
{
    QFile file(remoteLogPath());
    if (file.exists() && !file.remove())
        ShowPlainMessage(this, QStringLiteral("Не удалось удалить файл ") + file.fileName() + QStringLiteral(": ") +
                                   file.errorString());
}

void TForm_ArcClient::configureFirewall()
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const platform::FirewallResult result =
        platform::OpenFirewallPort(m_firewall, ArchiveServerPort, QStringLiteral("Talvora(порт 49998)"));
    QApplication::restoreOverrideCursor();
    if (result.kind == platform::FirewallKind::None) {
        TimedMessageDlg(
            kFirewallCaption,
            QStringLiteral("Фаервол не найден.\r\nНа этом компьютере нет ни ufw, ни запущенного firewalld.\r\n"
                           "В этом случае, - пункт этого меню использовать не нужно."),
            mtInformation, mbOK, false, 0);
        return;
    }
    if (!result.ok()) {
        TimedMessageDlg(kFirewallCaption,
                        QStringLiteral("Ошибка изменения конфигурации фаервола") + QStringLiteral("\r\n") +
                            result.failures.join(QStringLiteral("\r\n")),
                        mtError, mbOK, false, 0);
        return;
    }
    TimedMessageDlg(kFirewallCaption, QStringLiteral("Конфигурация фаервола выполнена."), mtInformation, mbOK, false,
                    0);
}

void TForm_ArcClient::openFirewallTool()
{
    const QString tool = platform::FirewallToolProgram(m_firewall);
    if (tool.isEmpty()) {
        TimedMessageDlg(kFirewallCaption,
                        QStringLiteral("Программа настройки фаервола не найдена.\r\n"
                                       "Установите gufw (для ufw) или firewall-config (для firewalld)."),
                        mtInformation, mbOK, false, 0);
        return;
    }
    if (!m_firewall.startDetached(tool, {}))
        TimedMessageDlg(kFirewallCaption, QStringLiteral("Не удалось запустить ") + tool, mtError, mbOK, false, 0);
}

} // namespace archive
