#include "administration/browsing/window/photowindow.h"

#include "shared/window/windowlayout.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace browsing {

TfrmPhoto::TfrmPhoto(QWidget *owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmPhoto"));
    setWindowTitle(QStringLiteral("Фотография"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The photo only accompanies the list: showing it leaves the keyboard where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(130, 130);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    image->setFrameShape(QFrame::Box);
    image->setAlignment(Qt::AlignCenter);
    layout->addWidget(image);
    menu = new QMenu(this);
    transparency = menu->addAction(QStringLiteral("Прозрачность"));
    transparency->setObjectName(QStringLiteral("N_transparency"));
    transparency->setCheckable(true);
    connect(transparency, &QAction::triggered, this, [this] { toggleTransparency(); });
    setWindowOpacity(1.0);
}

void TfrmPhoto::setImage(const QByteArray &bytes)
{
    m_picture = QImage();
    if (bytes.isEmpty() || !m_picture.loadFromData(bytes))
        m_picture = QImage();
    showPicture();
}

void TfrmPhoto::showPicture()
{
    if (m_picture.isNull()) {
        image->clear();
        return;
    }
    QSize room = size() - QSize(2, 2) - QSize(2 * image->frameWidth(), 2 * image->frameWidth());
    image->setPixmap(QPixmap::fromImage(m_picture).scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

bool TfrmPhoto::hasImage() const
{
    return !image->pixmap().isNull();
}

void TfrmPhoto::toggleTransparency()
{
    m_opacity = m_opacity == 255 ? 120 : 255;
    transparency->setChecked(m_opacity != 255);
    setWindowOpacity(m_opacity / 255.0);
}

void TfrmPhoto::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    KeepFormOnScreen(this);
}

void TfrmPhoto::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void TfrmPhoto::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_grab = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TfrmPhoto::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_grab);
        event->accept();
        return;
    }
    m_dragging = false;
    QWidget::mouseMoveEvent(event);
}

void TfrmPhoto::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_dragging = false;
    event->accept();
    close();
}

void TfrmPhoto::contextMenuEvent(QContextMenuEvent *event)
{
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace browsing
