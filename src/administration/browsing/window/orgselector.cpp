#include "administration/browsing/window/orgselector.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QTimer>

namespace browsing {

OrgComboBox::OrgComboBox(QWidget *parent) : QComboBox(parent)
{
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { requestRefresh(); });
}

void OrgComboBox::hidePopup()
{
    const bool wasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    if (wasOpen)
        requestRefresh();
}

void OrgComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        requestRefresh();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void OrgComboBox::requestRefresh()
{
    if (m_pending)
        return;
    m_pending = true;
    // Queued: the drop-down closes before the chosen entry becomes current.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        emit refreshWanted();
    });
}

} // namespace browsing
