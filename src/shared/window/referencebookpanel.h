#pragma once

#include "shared/core/applog.h"
#include "shared/core/referencebook.h"

#include <QWidget>

#include <exception>

class Database;
class DataGrid;
class QHBoxLayout;
class QLabel;
class QToolButton;
class SqlGridModel;

// A reference book's list: a tool bar over a grid of one table. It owns what every book
// does alike: the buttons tagged "Добавить" 100, "Удалить" 101, "Изменить" 102 (and a
// double click on the grid, tag 102) go to one dispatch, which checks the connection where
// the book asks for it, opens the list on first use, skips delete and edit without a
// current row and reports a failure; "Обновить" opens the list again; after a change the
// list is reopened on the changed row; an optional counter shows "row/rows ".
// A book derives from it and supplies its columns and what add, edit and delete do.
class ReferenceBookPanel : public QWidget {
    Q_OBJECT
public:
    using BookAction = referencebook::BookAction;
    using MissingRow = referencebook::MissingRow;

    // log: where the grid's and the book's failures go.
    ReferenceBookPanel(Database &db, const LogFile &log, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    // The list query (made by the first refresh); null before.
    SqlGridModel *query() const { return m_query; }
    // Opens the list (the first time with listSql()) or opens it again. Raises AppError
    // when the query fails.
    void refresh();
    // What a tagged button does.
    void dispatch(BookAction action);

    // The data row of the grid's current row; the first row when none is current; -1
    // when the list is empty or not open.
    int currentRow() const;
    // Makes row current (in the book's focus column); a row outside the list changes nothing.
    void selectRow(int row);
    // Opens the list again and makes the row with key current, or the row whenMissing names.
    void reopenAt(qint64 key, MissingRow whenMissing);
    // The text of the counter label ("row/rows "); empty without one.
    QString counterText() const;

protected:
    // Set-up for the derived book.
    void setList(const QString &sql, const QString &queryName);
    void setKeyField(const QString &field) { m_keyField = field; }
    void setFocusField(const QString &field) { m_focusField = field; }
    // Before every action: no database connection shows "Нет подключения" and stops it.
    void setConnectionRequired(bool required) { m_connectionRequired = required; }
    // A button on the tool bar (left of the stretch); with an action its click dispatches it.
    QToolButton *addButton(const QString &name, const QString &text, const QString &hint = QString());
    QToolButton *addActionButton(BookAction action, const QString &name, const QString &text);
    // "Обновить": opens the list again; a failure is shown as "Ошибка: ...".
    QToolButton *addRefreshButton(const QString &name, const QString &text);
    void addToBar(QWidget *widget);
    // The counter label "row/rows " (named lblCount) on the tool bar, kept up to date.
    QLabel *addRowCounter();

    Database &database() const { return m_db; }
    const LogFile &log() const { return m_log; }
    qint64 keyOf(int row) const;

    // Runs first on every action, before the connection check.
    virtual void beforeAction() {}
    // The actions; row is current and valid for edit and delete. They may raise.
    virtual void addRow() = 0;
    virtual void editRow(int row) = 0;
    virtual void deleteRow(int row) = 0;
    // An action raised: the default shows its text.
    virtual void actionFailed(const std::exception &error);

private:
    void watchCount();
    void showCount();

    Database &m_db;
    LogFile m_log;
    DataGrid *m_grid = nullptr;
    QHBoxLayout *m_bar = nullptr;
    QLabel *m_counter = nullptr;
    SqlGridModel *m_query = nullptr;
    QString m_listSql;
    QString m_queryName;
    QString m_keyField = QStringLiteral("id");
    QString m_focusField;
    bool m_connectionRequired = false;
};
