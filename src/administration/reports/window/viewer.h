#pragma once

#include "shared/window/tfrmdialog.h"

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;

namespace reports {

// Opens a saved report (.frp) in the preview; raises AppError for a file that is not
// a readable saved report.
using OpenSavedReport = std::function<void(const QString &path)>;

// The viewer of saved reports: the .frp files of a folder, opened in the preview.
// Its position, size and folder live in Setting/frpViewer.ini.
class TfrmViewer : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmViewer(OpenSavedReport open, QWidget *parent = nullptr);

    QString folder() const;
    void setFolder(const QString &folder);
    // Lists the folder's *.frp files (not its subfolders) and counts them.
    void fillList();
    // Opens the selected file ("Открыть", a double click).
    void openSelected();

    QLineEdit *folderEdit() const { return m_folder; }
    QToolButton *folderButton() const { return m_chooseFolder; }
    QTreeWidget *fileList() const { return m_files; }
    QString statusText() const;
    QPushButton *exitButton() const { return m_exit; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *refreshButton() const { return m_refresh; }

public slots:
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void chooseFolder();
    void loadSettings();
    void saveSettings();

    OpenSavedReport m_openReport;
    QLineEdit *m_folder = nullptr;
    QToolButton *m_chooseFolder = nullptr;
    QTreeWidget *m_files = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_exit = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_refresh = nullptr;
};

} // namespace reports
