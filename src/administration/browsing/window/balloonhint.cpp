#include "administration/browsing/window/balloonhint.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace browsing {

BalloonHint::BalloonHint(QWidget *parent) : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("balloonHint"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(this);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    m_hide = new QTimer(this);
    m_hide->setSingleShot(true);
    connect(m_hide, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonHint::showAt(QWidget *control, const QString &title, const QString &text, int msecs)
{
    m_title->setText(title);
    m_text->setText(text);
    adjustSize();
    if (control) {
        const QPoint corner = control->mapToGlobal(QPoint(control->width() / 2, 0));
        move(corner.x() - 16, corner.y() - height() - 2);
    }
    show();
    raise();
    m_hide->start(msecs);
}

QString BalloonHint::title() const
{
    return m_title->text();
}

QString BalloonHint::text() const
{
    return m_text->text();
}

void BalloonHint::mousePressEvent(QMouseEvent *)
{
    hide();
}

} // namespace browsing
