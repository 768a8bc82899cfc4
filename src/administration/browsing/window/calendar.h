#pragma once

#include "shared/window/tfrmdialog.h"

#include <QDate>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QToolButton;

namespace browsing {

// Two dates and an organisation: the period of the rating run.
class TfrmCalendar : public TfrmDialog {
    Q_OBJECT
public:
    // names/keys: the main window's organisation selector ("<ВСЕ>" / AllOrgKey first).
    TfrmCalendar(const QStringList &names, const QStringList &keys, QWidget *parent = nullptr);

    QLabel *lblInfo = nullptr;
    QDateEdit *dp1 = nullptr;
    QDateEdit *dp2 = nullptr;
    QComboBox *cbbOrg = nullptr;
    QToolButton *btnQuick = nullptr;

    QString orgKey() const;

private:
    QStringList m_keys;
};

// The rating run's question: TfrmCalendar with the selector's organisations; true on OK.
bool AskRatingPeriod(QWidget *parent, QComboBox *mainSelector, const QStringList &keys, QDate &from, QDate &to,
                     QString &orgKey, QString &orgText);

} // namespace browsing
