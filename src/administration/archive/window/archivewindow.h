#pragma once

#include "shared/window/tfrmdialog.h"

#include <functional>

class Database;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace archive {

// "Архивация": the archive folder, the server's folder of the database (for
// information), and the button that takes the archive. The job is MakeArchive of
// callarchive.h; the window only shows its progress and its end.
class TfrmArxiv : public TfrmDialog {
    Q_OBJECT
public:
    explicit TfrmArxiv(Database &db, QWidget *parent = nullptr);
    ~TfrmArxiv() override;

    QLineEdit *pathToArc() const { return edtPathToArc; }
    QLineEdit *pathToBase() const { return edtPathToBase; }
    QPushButton *arcButton() const { return btnArc; }
    QProgressBar *gauge() const { return Gauge; }

    // The archive of the database into the folder shown (btnArc).
    void btnArcClick();
    // For tests: the folder chooser.
    void setFolderChooser(std::function<QString(const QString &start)> chooser) { m_chooser = std::move(chooser); }
    // The archive folder chosen (with the chooser) and written to PathToArc at once.
    void chooseFolder();

private:
    void openFolder();
    void flashCaption();

    Database &m_db;
    QLineEdit *edtPathToArc = nullptr;
    QLineEdit *edtPathToBase = nullptr;
    QToolButton *m_choose = nullptr;
    QToolButton *m_open = nullptr;
    QPushButton *btnArc = nullptr;
    QProgressBar *Gauge = nullptr;
    std::function<QString(const QString &)> m_chooser;
};

} // namespace archive
