#include "administration/reports/window/selectdialog.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace reports {

TfrmSelect::TfrmSelect(QWidget *parent) : TfrmDialog(parent)
{
    setWindowTitle(QStringLiteral("Выбор"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    chLb_select = new QListWidget(body());
    chLb_select->setObjectName(QStringLiteral("chLb_select"));
    chLb_select->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(chLb_select);
    connect(chLb_select, &QListWidget::itemClicked, this, [this] { matchChecksToSelection(); });
    // A click on a check box changes the mark but not the selection: the selection follows.
    connect(chLb_select, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const bool checked = item->checkState() == Qt::Checked;
        if (!m_matching && item->isSelected() != checked)
            item->setSelected(checked);
    });
    resize(260, 320);
}

void TfrmSelect::addItem(const QString &text, int value, bool checked)
{
    auto *item = new QListWidgetItem(text, chLb_select);
    item->setData(Qt::UserRole, value);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    item->setSelected(checked);
}

void TfrmSelect::clearItems()
{
    chLb_select->clear();
}

QList<int> TfrmSelect::checkedValues() const
{
    QList<int> values;
    for (int i = 0; i < chLb_select->count(); ++i)
        if (chLb_select->item(i)->checkState() == Qt::Checked)
            values << chLb_select->item(i)->data(Qt::UserRole).toInt();
    return values;
}

void TfrmSelect::matchChecksToSelection()
{
    m_matching = true;
    for (int i = 0; i < chLb_select->count(); ++i) {
        QListWidgetItem *item = chLb_select->item(i);
        item->setCheckState(item->isSelected() ? Qt::Checked : Qt::Unchecked);
    }
    m_matching = false;
}

} // namespace reports
