#pragma once

#include "shared/window/tfrmdialog.h"

#include <QList>
#include <QStringList>

#include <functional>

class QListWidget;
class QPushButton;

namespace browsing {

// "Настройка кнопок": which buttons of the main toolbar are visible. The hidden and
// the visible captions stand in two lists (toolbar order at opening); entries move
// between them with the arrow buttons, a double click or drag and drop. OK saves the
// visible list to the buttons file (one caption per line) and is refused while that
// list is empty; "Сброс по умолчанию" deletes the file and lets the main window show
// its default buttons again, then closes without saving.
class TfrDualList : public TfrmDialog {
    Q_OBJECT
public:
    // captions: the toolbar's buttons in order; visible: one flag each.
    // showDefaults: what the main window does after the file is deleted.
    TfrDualList(const QStringList &captions, const QList<bool> &visible, const QString &buttonsFile,
                std::function<void()> showDefaults, QWidget *parent = nullptr);

    QStringList hiddenCaptions() const;
    QStringList visibleCaptions() const;

    // ">" and "<": the selected entries to the end of the other list; ">>" and "<<": all.
    void includeSelected();
    void includeAll();
    void excludeSelected();
    void excludeAll();
    // "Сброс по умолчанию" (asks first).
    void resetToDefaults();

    QListWidget *SrcList = nullptr;
    QListWidget *DstList = nullptr;
    QPushButton *IncludeBtn = nullptr;
    QPushButton *IncAllBtn = nullptr;
    QPushButton *ExcludeBtn = nullptr;
    QPushButton *ExAllBtn = nullptr;
    QPushButton *btnDefault = nullptr;

public slots:
    void accept() override;

private:
    void moveEntries(QListWidget *from, QListWidget *to, bool all);
    void updateButtons();

    QString m_file;
    std::function<void()> m_showDefaults;
};

} // namespace browsing
