#pragma once

#include "shared/window/tfrmdialog.h"

#include <QList>

class QListWidget;

namespace reports {

// The check-list dialog ("Выбор") for choosing several values: text items, each
// carrying a number. Clicking an item makes every item's check mark follow its
// selection, so the marks always show what is selected (and a click on a check box
// selects or deselects its item).
class TfrmSelect : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmSelect(QWidget *parent = nullptr);

    void addItem(const QString &text, int value, bool checked = false);
    void clearItems();
    // The numbers of the checked items, in list order.
    QList<int> checkedValues() const;

    QListWidget *list() const { return chLb_select; }

private:
    void matchChecksToSelection();

    QListWidget *chLb_select = nullptr;
    bool m_matching = false;
};

} // namespace reports
