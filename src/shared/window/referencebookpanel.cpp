#include "shared/window/referencebookpanel.h"

#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using referencebook::TagOf;

ReferenceBookPanel::ReferenceBookPanel(Database &db, const LogFile &log, QWidget *parent)
    : QWidget(parent), m_db(db), m_log(log)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QHBoxLayout;
    m_bar->addStretch(1);
    layout->addLayout(m_bar);
    m_grid = new DataGrid(this);
    m_grid->setProperty("tag", TagOf(BookAction::Edit));
    m_grid->setLogFile(m_log);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { dispatch(BookAction::Edit); });
    layout->addWidget(m_grid, 1);
}

void ReferenceBookPanel::setList(const QString &sql, const QString &queryName)
{
    m_listSql = sql;
    m_queryName = queryName;
}

void ReferenceBookPanel::addToBar(QWidget *widget)
{
    m_bar->insertWidget(m_bar->count() - 1, widget);
}

QToolButton *ReferenceBookPanel::addButton(const QString &name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    addToBar(b);
    return b;
}

QToolButton *ReferenceBookPanel::addActionButton(BookAction action, const QString &name, const QString &text)
{
    QToolButton *b = addButton(name, text);
    b->setProperty("tag", TagOf(action));
    connect(b, &QToolButton::clicked, this, [this, action] { dispatch(action); });
    return b;
}

QToolButton *ReferenceBookPanel::addRefreshButton(const QString &name, const QString &text)
{
    QToolButton *b = addButton(name, text, text);
    connect(b, &QToolButton::clicked, this, [this] {
        try {
            refresh();
        } catch (const std::exception &e) {
            ShowPlainMessage(this, QStringLiteral("Ошибка: ") + ErrorText(e));
        }
    });
    return b;
}

QLabel *ReferenceBookPanel::addRowCounter()
{
    if (m_counter)
        return m_counter;
    m_counter = new QLabel(referencebook::RowCounterText(-1, 0), this);
    m_counter->setObjectName(QStringLiteral("lblCount"));
    addToBar(m_counter);
    watchCount();
    return m_counter;
}

QString ReferenceBookPanel::counterText() const
{
    return m_counter ? m_counter->text() : QString();
}

void ReferenceBookPanel::watchCount()
{
    // once both the label and the list (with the grid's selection) exist
    if (!m_counter || !m_query)
        return;
    connect(m_query, &QAbstractItemModel::modelReset, this, &ReferenceBookPanel::showCount);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ReferenceBookPanel::showCount);
    showCount();
}

void ReferenceBookPanel::showCount()
{
    if (!m_counter)
        return;
    const QModelIndex current = m_grid->currentIndex();
    m_counter->setText(
        referencebook::RowCounterText(current.isValid() ? current.row() : -1, m_query ? m_query->rowCount() : 0));
}

void ReferenceBookPanel::refresh()
{
    if (!m_query) {
        m_query = m_grid->openQuery(m_db, m_listSql, m_queryName);
        watchCount();
        return;
    }
    m_query->close();
    m_query->open();
}

int ReferenceBookPanel::currentRow() const
{
    const QModelIndex index = m_grid->currentIndex();
    if (index.isValid())
        return m_grid->toData(index).row();
    return m_query && !m_query->isEmpty() ? 0 : -1;
}

qint64 ReferenceBookPanel::keyOf(int row) const
{
    return m_query->value(row, m_keyField).toLongLong();
}

void ReferenceBookPanel::selectRow(int row)
{
    if (!m_query || row < 0 || row >= m_query->rowCount())
        return;
    const int column = m_focusField.isEmpty() ? 0 : qMax(0, m_query->fieldIndex(m_focusField));
    m_grid->setCurrentIndex(m_grid->model()->index(row, column));
}

void ReferenceBookPanel::reopenAt(qint64 key, MissingRow whenMissing)
{
    refresh();
    const int found = key < 0 ? -1 : m_query->findRow(m_keyField, key);
    selectRow(referencebook::RowToShow(found, m_query->rowCount(), whenMissing));
}

void ReferenceBookPanel::actionFailed(const std::exception &error)
{
    ShowPlainMessage(this, ErrorText(error));
}

void ReferenceBookPanel::dispatch(BookAction action)
{
    beforeAction();
    if (m_connectionRequired && !m_db.isConnected()) {
        TimedMessageDlg(QStringLiteral("Подключение"), QStringLiteral("Нет подключения"), mtInformation, mbOK, false,
                        0);
        return;
    }
    try {
        if (!m_query)
            refresh();
        if (!referencebook::NeedsCurrentRow(action))
            return addRow();
        const int row = currentRow();
        if (row < 0)
            return;
        if (action == BookAction::Delete)
            deleteRow(row);
        else
            editRow(row);
    } catch (const std::exception &e) {
        actionFailed(e);
    }
}
