#pragma once

#include <QComboBox>

namespace browsing {

// The organisation selector of the status bar. Closing its drop-down, pressing Enter in
// it or choosing another entry with the keys or the wheel asks for the list to be
// refreshed: once, after the choice has taken effect, however many of these come together
// (closing the drop-down over a new entry is one request).
class OrgComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit OrgComboBox(QWidget *parent = nullptr);
    void hidePopup() override;

signals:
    void refreshWanted();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void requestRefresh();
    bool m_pending = false;
};

} // namespace browsing
