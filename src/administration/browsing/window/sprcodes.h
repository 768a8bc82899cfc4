#pragma once

#include "shared/window/tfrmdialog.h"

#include <QList>

class Database;
class QComboBox;
class QLabel;
class QLineEdit;
class SqlGridModel;

namespace browsing {

// The dialling code reference: the codes of a plan, by zone, with code and name searches.
class TfrmSprCodes : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmSprCodes(Database &db, QWidget *parent = nullptr);

    QComboBox *cbbTarPlanSelect = nullptr;
    QComboBox *cbbZone = nullptr;
    QLineEdit *edtKod = nullptr;
    QLineEdit *edtName = nullptr;
    QLabel *pnlCtrl = nullptr;
    QLabel *lblCount = nullptr; // "row/rows "
    DataGrid *grid = nullptr;
    SqlGridModel *query = nullptr;

    qint64 planId() const;
    void planChosen();
    void zoneChosen();
    void searchCode();
    void searchName();

private:
    void showCount();
    void openSql(const QString &sql, const QString &errorPrefix);
    Database &m_db;
    QList<qint64> m_planIds;
    QList<qint64> m_zoneIds; // parallel to cbbZone, -1 for all zones
};

} // namespace browsing
