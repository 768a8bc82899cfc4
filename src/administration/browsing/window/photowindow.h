#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;

namespace browsing {

// The photo of the employee of the current call: a borderless 130 × 130 window over
// its owner (the main window). Its context menu switches the opacity between full
// and 120 of 255 ("Прозрачность"); the mouse drags it; a double click closes it.
// When shown it is moved back onto the screen if it lies outside. It frees itself on close.
class TfrmPhoto : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPhoto(QWidget *owner);

    // Shows the image bytes (any format Qt reads); empty or unreadable bytes give an empty frame.
    void setImage(const QByteArray &bytes);
    bool hasImage() const;
    // 255 or 120.
    int opacity() const { return m_opacity; }
    void toggleTransparency();

    QLabel *image = nullptr;
    QMenu *menu = nullptr;
    QAction *transparency = nullptr;

signals:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void showPicture();

    QImage m_picture;
    int m_opacity = 255;
    QPoint m_grab;
    bool m_dragging = false;
};

} // namespace browsing
