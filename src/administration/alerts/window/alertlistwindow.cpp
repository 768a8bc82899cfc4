#include "administration/alerts/window/alertlistwindow.h"

#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/alerts/core/alertrules.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace alerts {

namespace {

QTableWidget *table(const QStringList &headers, QAbstractItemView::SelectionMode mode, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(mode);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QString mailText(int mail)
{
    switch (mail) {
    case 1:
        return QStringLiteral("ожидает отправки");
    case 2:
        return QStringLiteral("отправлено");
    case 3:
        return QStringLiteral("не отправлено, будет повтор");
    default:
        return QString();
    }
}

} // namespace

TfrmAlerts::TfrmAlerts(Database &db, QWidget *parent) : TfrmDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmAlerts"));
    setWindowTitle(QStringLiteral("Оповещения"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    m_openOnly = new QCheckBox(QStringLiteral("Только неподтверждённые"), body());
    m_openOnly->setObjectName(QStringLiteral("chkOpenOnly"));
    m_openOnly->setChecked(true);
    layout->addWidget(m_openOnly);
    auto *split = new QSplitter(Qt::Vertical, body());
    m_alerts = table({QStringLiteral("Время"), QStringLiteral("Важность"), QStringLiteral("Правило, бюджет"),
                      QStringLiteral("Внутр."), QStringLiteral("Звонков"), QStringLiteral("Сумма"),
                      QStringLiteral("Почта"), QStringLiteral("Подтвердил"), QStringLiteral("Описание")},
                     QAbstractItemView::ExtendedSelection, split);
    m_alerts->setObjectName(QStringLiteral("grAlerts"));
    m_calls =
        table({QStringLiteral("Дата и время"), QStringLiteral("Внутр."), QStringLiteral("Линия"),
               QStringLiteral("Номер"), QStringLiteral("Направление"), QStringLiteral("Сек."), QStringLiteral("Сумма")},
              QAbstractItemView::SingleSelection, split);
    m_calls->setObjectName(QStringLiteral("grAlertCalls"));
    split->addWidget(m_alerts);
    split->addWidget(m_calls);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split);
    m_acknowledge = new QPushButton(QStringLiteral("Подтвердить"), this);
    m_acknowledge->setObjectName(QStringLiteral("btnAcknowledge"));
    buttonBar()->insertWidget(0, m_acknowledge);
    btnCancel()->hide();
    btnOk()->setText(QStringLiteral("Закрыть"));
    setStoredProperties(StorePosition | StoreSize);
    resize(1000, 600);
    connect(m_openOnly, &QCheckBox::toggled, this, &TfrmAlerts::reload);
    connect(m_alerts, &QTableWidget::itemSelectionChanged, this, &TfrmAlerts::alertChosen);
    connect(m_acknowledge, &QPushButton::clicked, this, &TfrmAlerts::acknowledgeChosen);
    reload();
    finishSetUp();
}

void TfrmAlerts::reload()
{
    AlertFilter filter;
    filter.unacknowledgedOnly = m_openOnly->isChecked();
    try {
        m_rows = ReadAlerts(m_db, filter);
    } catch (const std::exception &e) {
        m_rows.clear();
        TimedMessageDlg(windowTitle(), ErrorText(e), mtError, mbOK, false, 0);
    }
    QSignalBlocker block(m_alerts);
    m_alerts->clearSelection();
    m_alerts->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const Alert &a = m_rows[i];
        const QStringList cells = {a.raised.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                   SeverityText(a.severity),
                                   a.title,
                                   a.ext ? QString::number(a.ext) : QString(),
                                   a.budget ? QString() : QString::number(a.calls),
                                   QString::number(a.money, 'f', 2),
                                   mailText(a.mail),
                                   a.acknowledged ? a.acknowledgedBy + QStringLiteral(" ") +
                                                        a.acknowledgedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                                  : QString(),
                                   a.text};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (a.severity == int(Severity::Critical) && !a.acknowledged)
                item->setForeground(Qt::red);
            m_alerts->setItem(i, c, item);
        }
    }
    m_alerts->resizeColumnsToContents();
    if (!m_rows.isEmpty())
        m_alerts->selectRow(0);
    block.unblock();
    alertChosen();
}

void TfrmAlerts::alertChosen()
{
    m_calls->setRowCount(0);
    const int row = m_alerts->currentRow();
    if (row < 0 || row >= m_rows.size())
        return;
    try {
        QSqlQuery q = m_db.newQuery();
        m_db.OpenSql(q, AlertCallsQuery(m_rows[row].id), true);
        int n = 0;
        while (q.next()) {
            m_calls->setRowCount(n + 1);
            const QStringList cells = {q.value(1).toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                                       q.value(2).toString(),
                                       q.value(3).toString(),
                                       q.value(4).toString(),
                                       q.value(5).toString(),
                                       q.value(6).toString(),
                                       QString::number(q.value(7).toDouble(), 'f', 2)};
            for (int c = 0; c < cells.size(); ++c)
                m_calls->setItem(n, c, new QTableWidgetItem(cells[c]));
            ++n;
        }
        m_calls->resizeColumnsToContents();
    } catch (const std::exception &e) {
        TimedMessageDlg(windowTitle(), ErrorText(e), mtError, mbOK, false, 0);
    }
}

void TfrmAlerts::acknowledgeChosen()
{
    QList<qint64> ids;
    for (const QModelIndex &index : m_alerts->selectionModel()->selectedRows())
        if (index.row() < m_rows.size() && !m_rows[index.row()].acknowledged)
            ids << m_rows[index.row()].id;
    if (ids.isEmpty())
        return;
    if (!admin::AdminAllowed())
        return;
    try {
        for (qint64 id : ids)
            AcknowledgeAlert(m_db, admin::CurrentRight(), id, admin::CurrentUserName);
    } catch (const std::exception &e) {
        TimedMessageDlg(windowTitle(), ErrorText(e), mtError, mbOK, false, 0);
    }
    reload();
    emit acknowledged();
}

AlertStatusButton::AlertStatusButton(Database &db, QWidget *parent, int refreshMs) : QToolButton(parent), m_db(db)
{
    setObjectName(QStringLiteral("btnAlerts"));
    setAutoRaise(true);
    setToolTip(QStringLiteral("Неподтверждённые оповещения о звонках"));
    m_timer = new QTimer(this);
    m_timer->setInterval(refreshMs);
    connect(m_timer, &QTimer::timeout, this, &AlertStatusButton::refresh);
    connect(this, &QToolButton::clicked, this, &AlertStatusButton::openList);
    m_timer->start();
    hide();
    QTimer::singleShot(0, this, &AlertStatusButton::refresh);
}

void AlertStatusButton::refresh()
{
    if (!m_db.isConnected()) {
        hide();
        return;
    }
    try {
        m_count = UnacknowledgedAlertCount(m_db);
    } catch (const std::exception &) {
        // logged by the statement routine; the count shows again once it can be read
        m_count = -1;
    }
    setText(QStringLiteral("Оповещения: %1").arg(qMax<qint64>(0, m_count)));
    setStyleSheet(m_count > 0 ? QStringLiteral("color: #b00000; font-weight: bold;") : QString());
    setVisible(m_count >= 0);
}

void AlertStatusButton::openList()
{
    TfrmAlerts list(m_db, window());
    connect(&list, &TfrmAlerts::acknowledged, this, &AlertStatusButton::refresh);
    list.exec();
    refresh();
}

} // namespace alerts
