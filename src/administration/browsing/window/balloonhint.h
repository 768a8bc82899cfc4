#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QTimer;

namespace browsing {

// A balloon with a bold title and a text, pointing at a control from above; it closes
// itself after a time or when clicked.
class BalloonHint : public QFrame {
    Q_OBJECT
public:
    explicit BalloonHint(QWidget *parent = nullptr);
    // Shows the balloon over control for msecs milliseconds.
    void showAt(QWidget *control, const QString &title, const QString &text, int msecs = 50000);
    QString title() const;
    QString text() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QTimer *m_hide = nullptr;
};

} // namespace browsing
