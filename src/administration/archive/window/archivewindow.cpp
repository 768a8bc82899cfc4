#include "administration/archive/window/archivewindow.h"

#include "administration/archive/core/callarchive.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/helptopics.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace archive {

TfrmArxiv::TfrmArxiv(Database &db, QWidget *parent) : TfrmDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmArxiv"));
    setWindowTitle(QStringLiteral("Архивация"));
    setHelpTopic(helptopics::TopicArchive);
    setButtonsVisible(false);
    auto *form = new QFormLayout;
    edtPathToArc = new QLineEdit(body());
    edtPathToArc->setObjectName(QStringLiteral("edtPathToArc"));
    m_choose = new QToolButton(body());
    m_choose->setObjectName(QStringLiteral("btnChoose"));
    m_choose->setText(QStringLiteral("…"));
    m_choose->setToolTip(QStringLiteral("Выбрать каталог для хранения архивов"));
    m_open = new QToolButton(body());
    m_open->setObjectName(QStringLiteral("btnOpen"));
    m_open->setText(QStringLiteral("↗"));
    m_open->setToolTip(QStringLiteral("Открыть каталог с архивами"));
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(edtPathToArc, 1);
    pathRow->addWidget(m_choose);
    pathRow->addWidget(m_open);
    form->addRow(QStringLiteral("Путь к архивам:"), pathRow);
    edtPathToBase = new QLineEdit(body());
    edtPathToBase->setObjectName(QStringLiteral("edtPathToBase"));
    edtPathToBase->setReadOnly(true);
    form->addRow(QStringLiteral("Путь к базе данных:"), edtPathToBase);
    btnArc = new QPushButton(QStringLiteral("Выполнить архивацию"), body());
    btnArc->setObjectName(QStringLiteral("btnArc"));
    Gauge = new QProgressBar(body());
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    auto *layout = new QVBoxLayout(body());
    layout->addLayout(form);
    layout->addWidget(btnArc, 0, Qt::AlignRight);
    layout->addWidget(Gauge);
    resize(560, 170);

    connect(m_choose, &QToolButton::clicked, this, [this] { chooseFolder(); });
    connect(m_open, &QToolButton::clicked, this, [this] { openFolder(); });
    connect(btnArc, &QPushButton::clicked, this, [this] { btnArcClick(); });

    const QString path = ReadPathToArc();
    edtPathToArc->setText(path);
    if (!QFileInfo(path).isDir())
        TimedMessageDlg(QStringLiteral("Архивация"), QStringLiteral("Не правльно указан путь к архивам: ") + path,
                        mtWarning, mbOK, false, 0);
    // The dump is taken through the connection: the server's folder is shown for
    // information only, and archiving works wherever the server runs.
    QString folder;
    try {
        if (m_db.isConnected())
            folder = ServerDatabaseFolder(m_db);
    } catch (const std::exception &) {
        // Logged by the statement routine; the folder is then unknown.
    }
    edtPathToBase->setText(folder);
    if (!m_db.isConnected()) {
        edtPathToBase->setText(QStringLiteral("Путь к базе данных не определён. Архивация не возможна."));
        btnArc->setEnabled(false);
    }
    finishSetUp();
}

TfrmArxiv::~TfrmArxiv()
{
    WritePathToArc(edtPathToArc->text().trimmed());
}

void TfrmArxiv::chooseFolder()
{
    const QString current = edtPathToArc->text().trimmed();
    const QString start = QFileInfo(current).isDir() ? current : QString();
    const QString chosen = m_chooser
                               ? m_chooser(start)
                               : QFileDialog::getExistingDirectory(this, QStringLiteral("Выбор директория"), start);
    if (chosen.isEmpty())
        return;
    edtPathToArc->setText(chosen);
    WritePathToArc(chosen);
}

void TfrmArxiv::openFolder()
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(edtPathToArc->text().trimmed())))
        flashCaption();
}

void TfrmArxiv::flashCaption()
{
    // Eight flashes of the caption, 100 ms apart.
    const QString title = windowTitle();
    for (int i = 1; i <= 8; ++i)
        QTimer::singleShot(100 * i, this, [this, title, i] { setWindowTitle(i % 2 ? QStringLiteral(" ") : title); });
    QTimer::singleShot(900, this, [this, title] { setWindowTitle(title); });
}

void TfrmArxiv::btnArcClick()
{
    const QString folder = edtPathToArc->text().trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        TimedMessageDlg(QStringLiteral("Архивация"), QStringLiteral("Укажите путь к каталогу для хранения архивов."),
                        mtWarning, mbOK, false, 0);
        return;
    }
    btnArc->setEnabled(false);
    ArchiveOptions options;
    options.folder = edtPathToArc->text();
    options.backupLog = GetAppDir() + QStringLiteral("Backup.log");
    JobHooks hooks;
    hooks.progress = [this](int percent) {
        Gauge->setValue(percent);
        QApplication::processEvents();
    };
    hooks.status = [](const QString &) { QApplication::processEvents(); };
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        const ArchiveResult result = MakeArchive(m_db.settings(), options, m_db.log(), hooks);
        QApplication::restoreOverrideCursor();
        Gauge->setValue(0);
        const QString name = QFileInfo(result.path).fileName();
        setWindowTitle(QStringLiteral("Создан архив: ") + name);
        btnArc->setEnabled(true);
        QApplication::beep();
        TimedMessageDlg(QStringLiteral("Архивация"), QStringLiteral("Архивация выполнена\r\nСоздан архив: ") + name,
                        mtInformation, mbOK, false, 0);
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        Gauge->setValue(0);
        btnArc->setEnabled(true);
        TimedMessageDlg(QStringLiteral("Архивация"), ErrorText(e), mtError, mbOK, false, 0);
    }
}

} // namespace archive
