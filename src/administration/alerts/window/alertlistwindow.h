#pragma once

// "Оповещения": the raised alerts, newest first, with the calls of the chosen one; an
// administrator acknowledges them. And the status bar button of the main window that
// counts the alerts nobody has acknowledged yet and opens the list.

#include "administration/alerts/core/alertlist.h"
#include "shared/window/tfrmdialog.h"

#include <QList>
#include <QToolButton>

class Database;
class QCheckBox;
class QPushButton;
class QTableWidget;
class QTimer;

namespace alerts {

class TfrmAlerts : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmAlerts(Database &db, QWidget *parent = nullptr);

    QTableWidget *alertTable() const { return m_alerts; }
    QTableWidget *callTable() const { return m_calls; }
    QCheckBox *openOnly() const { return m_openOnly; }
    QPushButton *acknowledgeButton() const { return m_acknowledge; }

    void reload();
    // Acknowledges the chosen alerts (an administrator only; anybody else gets the box).
    void acknowledgeChosen();

signals:
    void acknowledged();

private:
    void alertChosen();

    Database &m_db;
    QCheckBox *m_openOnly = nullptr;
    QTableWidget *m_alerts = nullptr;
    QTableWidget *m_calls = nullptr;
    QPushButton *m_acknowledge = nullptr;
    QList<Alert> m_rows;
};

// "Оповещения: N" in the status bar: counted now and then (and when the list closes),
// hidden while there is no connection; a click opens the list.
class AlertStatusButton : public QToolButton {
    Q_OBJECT
public:
    explicit AlertStatusButton(Database &db, QWidget *parent = nullptr, int refreshMs = 60000);
    void refresh();
    qint64 count() const { return m_count; }

private:
    void openList();

    Database &m_db;
    QTimer *m_timer = nullptr;
    qint64 m_count = -1;
};

} // namespace alerts
