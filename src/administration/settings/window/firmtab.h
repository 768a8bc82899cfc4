#pragma once

#include "administration/settings/core/settingsdata.h"

#include <QMap>
#include <QWidget>

class Database;
class QLineEdit;

namespace settings {

// The tab "Данные фирмы": the one row of ats_firm, which the reports print. The row is
// read when the tab is first shown (and made when the table has none) and saved when
// the window closes, if a box was changed.
class FirmTab : public QWidget {
    Q_OBJECT
public:
    FirmTab(Database &db, QWidget *parent = nullptr);

    // The tab became current: reads the row unless it is read already (a failure is shown).
    void activate();
    // The window closes: saves a changed row (a failure is logged only).
    void closing();

    // The box of a column of ats_firm (f_name, ...); null for another name.
    QLineEdit *edit(const QString &column) const { return m_edits.value(column); }
    bool loaded() const { return m_loaded; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Database &m_db;
    FirmRecord m_record;
    QMap<QString, QLineEdit *> m_edits;
    bool m_loaded = false;
};

} // namespace settings
