#include "administration/archive/window/arcclientwindow.h"

#include "administration/archive/core/arcauth.h"
#include "administration/archive/core/arcclient.h"
#include "administration/archive/core/arcconnection.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/helptopics.h"
#include "shared/core/inifile.h"
#include "shared/core/sysutils.h"
#include "shared/window/timedmessage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace archive {

TForm_ArcClient::TForm_ArcClient(QWidget *parent)
    : TfrmDialog(parent), m_connection(new ArcConnection(this)), m_firewall(platform::LocalFirewallSystem())
{
    setObjectName(QStringLiteral("Form_ArcClient"));
    setWindowTitle(QStringLiteral("Управление базой данных, архивация"));
    setButtonsVisible(false);
    setHelpTopic(helptopics::TopicArchive);

    auto *tools = new QToolBar(body());
    tools->setObjectName(QStringLiteral("ToolBar"));
    edtServer = new QLineEdit(tools);
    edtServer->setObjectName(QStringLiteral("edtServer"));
    edtServer->setToolTip(QStringLiteral("ip адрес сервера архивации"));
    edtServer->setMaximumWidth(220);
    edtServer->setText(IniFile(SettingsFilePath(QStringLiteral("admin.ini")))
                           .readString(QStringLiteral("CONNECT"), QStringLiteral("host"), QStringLiteral("localhost")));
    btnConnect = new QPushButton(QStringLiteral("Подключение"), tools);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnMakeArc = new QPushButton(QStringLiteral("Создать архив"), tools);
    btnMakeArc->setObjectName(QStringLiteral("btnMakeArc"));
    btnListArc = new QPushButton(QStringLiteral("Список архивов"), tools);
    btnListArc->setObjectName(QStringLiteral("btnListArc"));
    tools->addWidget(edtServer);
    tools->addWidget(btnConnect);
    tools->addSeparator();
    tools->addWidget(btnMakeArc);
    tools->addWidget(btnListArc);

    lv_arc = new QTreeWidget(body());
    lv_arc->setObjectName(QStringLiteral("lv_arc"));
    lv_arc->setColumnCount(1);
    lv_arc->setHeaderLabels({QStringLiteral("Архивы базы данных")});
    lv_arc->setRootIsDecorated(false);
    lv_arc->setSelectionMode(QAbstractItemView::SingleSelection);
    lv_arc->setContextMenuPolicy(Qt::CustomContextMenu);
    lv_arc->header()->setSectionsClickable(true);
    lv_arc->installEventFilter(this);

    Memo_message = new QPlainTextEdit(body());
    Memo_message->setObjectName(QStringLiteral("Memo_message"));
    Memo_message->setReadOnly(true);
    Memo_message->setContextMenuPolicy(Qt::CustomContextMenu);

    pnlCtrl = new QLabel(body());
    pnlCtrl->setObjectName(QStringLiteral("pnlCtrl"));
    pnlCtrl->setFrameShape(QFrame::StyledPanel);
    pnlCtrl->setMinimumHeight(pnlCtrl->fontMetrics().height() + 8);

    auto *split = new QSplitter(Qt::Horizontal, body());
    split->addWidget(lv_arc);
    split->addWidget(Memo_message);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    buildMenus();
    layout->setMenuBar(m_menuBar);
    layout->addWidget(tools);
    layout->addWidget(split, 1);
    layout->addWidget(pnlCtrl);
    resize(760, 460);

    connect(btnConnect, &QPushButton::clicked, this, [this] { btnConnectClick(); });
    connect(btnMakeArc, &QPushButton::clicked, this, [this] {
        pnlCtrl->clear();
        runCommand(cmdMakeArchive);
    });
    connect(btnListArc, &QPushButton::clicked, this, [this] {
        pnlCtrl->clear();
        runCommand(cmdListArchives);
    });
    connect(lv_arc, &QTreeWidget::itemClicked, this, [this] { rowChosen(); });
    // The status line follows the selection however it changes (click, keys, the
    // right button, a new list), so it never shows the date of another row.
    connect(lv_arc, &QTreeWidget::itemSelectionChanged, this, [this] {
        updateListMenu();
        rowChosen();
    });
    connect(lv_arc->header(), &QHeaderView::sectionClicked, this, [this] { sortByTitle(); });
    connect(lv_arc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_listMenu->popup(lv_arc->viewport()->mapToGlobal(at)); });
    connect(Memo_message, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_logMenu->popup(Memo_message->viewport()->mapToGlobal(at)); });

    connect(m_connection, &ArcConnection::connected, this, [this] {
        addLog(ClientEventText(ClientEvent::Connecting));
        m_connection->send(cmdTest, CommandText(cmdTest, {}, {}));
    });
    connect(m_connection, &ArcConnection::disconnected, this,
            [this] { addLog(ClientEventText(ClientEvent::Disconnected)); });
    // The socket's own error text is not shown, as a system message would not be.
    connect(m_connection, &ArcConnection::failed, this, [this] { addLog(ClientEventText(ClientEvent::Unreachable)); });
    connect(m_connection, &ArcConnection::loginFailed, this,
            [this](const QString &why) { addLog(LoginFailedText(why)); });
    connect(m_connection, &ArcConnection::streamBroken, this,
            [this](const QString &error) { addLog(BrokenStreamText(error)); });
    connect(m_connection, &ArcConnection::messageReceived, this, [this](const ArcMessage &m) { onReply(m); });
    connect(this, &QDialog::finished, this, [this] { m_connection->close(); });

    updateListMenu();
    finishSetUp();
}

TForm_ArcClient::~TForm_ArcClient()
{
    // No log lines from a window that is going away.
    m_connection->disconnect(this);
}

QString TForm_ArcClient::remoteLogPath()
{
    return GetAppDir() + QStringLiteral("remote.log");
}

void TForm_ArcClient::btnConnectClick()
{
    pnlCtrl->clear();
    if (m_connection->state() != ArcConnection::State::NotConnected) {
        pnlCtrl->setText(AlreadyConnectedText());
        return;
    }
    const QString host = edtServer->text().trimmed();
    if (host.isEmpty()) {
        addLog(ClientEventText(ClientEvent::BadParameters));
        return;
    }
    const QString adminIni = SettingsFilePath(QStringLiteral("admin.ini"));
    if (!ArcKeyProblem(StoredArcServerKey(adminIni)).isEmpty() && !askServerKey())
        return;
    m_connection->setKey(StoredArcServerKey(adminIni));
    if (!m_connection->open(host, m_port))
        addLog(ClientEventText(ClientEvent::BadParameters));
}

bool TForm_ArcClient::askServerKey()
{
    std::optional<QString> key;
    if (m_keyPrompt) {
        key = m_keyPrompt();
    } else {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, QStringLiteral("Ключ сервера архивации"),
                                  QStringLiteral("Ключ сервера архивации (файл arcserver.key на компьютере сервера):"),
                                  QLineEdit::Password, QString(), &ok);
        if (ok)
            key = text;
    }
    if (!key)
        return false;
    const QString error = StoreArcServerKey(SettingsFilePath(QStringLiteral("admin.ini")), *key);
    if (!error.isEmpty()) {
        ShowPlainMessage(this, error);
        return false;
    }
    addLog(QStringLiteral("Ключ сервера архивации сохранён"));
    return true;
}

void TForm_ArcClient::runCommand(qint32 code)
{
    const CommandPlan plan =
        PlanCommand(code, m_connection->isConnected(), edtServer->text(), selectedName(), GetUserNameText());
    switch (plan.step) {
    case CommandPlan::NotConnected:
    case CommandPlan::Refused:
        ShowPlainMessage(this, plan.message);
        return;
    case CommandPlan::NoSelection:
        return;
    case CommandPlan::Ask:
        if (TimedMessageDlg(QStringLiteral("Подтверждение"), plan.message, mtConfirmation, mbYes | mbNo, false, 0) !=
            mrYes)
            return;
        break;
    case CommandPlan::Send:
        break;
    }
    // The connection may have closed while the question was open.
    if (!m_connection->send(plan.code, plan.text)) {
        ShowPlainMessage(this, NotConnectedText());
        return;
    }
    if (plan.listAfterwards)
        m_connection->send(cmdListArchives);
}

void TForm_ArcClient::addLog(const QString &text)
{
    const QString line = MemoLineText(QTime::currentTime(), text);
    if (line.isEmpty())
        return;
    Memo_message->appendPlainText(line);
    LogFile(remoteLogPath()).tryLine(text);
}

void TForm_ArcClient::onReply(const ArcMessage &reply)
{
    const ClientReply r = ReadReply(reply);
    addLog(r.log);
    if (r.rows)
        fillList(*r.rows);
    if (r.requestList)
        m_connection->send(cmdListArchives);
}

std::optional<QString> TForm_ArcClient::selectedName() const
{
    const QList<QTreeWidgetItem *> selected = lv_arc->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.first()->text(0);
}

void TForm_ArcClient::fillList(const QStringList &names)
{
    lv_arc->clear();
    for (const QString &name : names)
        new QTreeWidgetItem(lv_arc, QStringList{name});
    updateListMenu();
}

void TForm_ArcClient::sortByTitle()
{
    // Ascending and descending in turn, by plain text.
    m_ascending = !m_ascending;
    const Qt::SortOrder order = m_ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    lv_arc->header()->setSortIndicatorShown(true);
    lv_arc->header()->setSortIndicator(0, order);
    lv_arc->sortItems(0, order);
}

void TForm_ArcClient::rowChosen()
{
    // A full archive's date; the line is cleared for other names.
    const std::optional<QString> name = selectedName();
    pnlCtrl->setText(name ? SelectedRowStatusText(*name) : QString());
}

bool TForm_ArcClient::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lv_arc && event->type() == QEvent::KeyRelease)
        rowChosen();
    return TfrmDialog::eventFilter(watched, event);
}

} // namespace archive
