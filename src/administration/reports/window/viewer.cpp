#include "administration/reports/window/viewer.h"

#include "administration/reports/window/helphook.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/inifile.h"
#include "shared/window/timedmessage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

namespace {

const QString kSection = QStringLiteral("TfrmViewer");
const QString kFolderKey = QStringLiteral("Folder");
constexpr int kLongestName = 254;

// File names sort as people read them: "a.frp" before "B.frp".
class FileItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const int order = text(column).compare(other.text(column), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : text(column) < other.text(column);
    }
};

QString settingsPath()
{
    return SettingsFilePath(QStringLiteral("frpViewer.ini"));
}

} // namespace

TfrmViewer::TfrmViewer(OpenSavedReport open, QWidget *parent) : TfrmDialog(parent), m_openReport(std::move(open))
{
    setWindowTitle(QStringLiteral("Talvora (Просмотрщик файлов отчетов *.frp)"));
    setModal(true);
    setStoredProperties(0); // frpViewer.ini, below
    setButtonsVisible(false);
    setKeyFilterEnabled(false); // folder names may hold any character

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(QDir::homePath(), body());
    m_folder->setObjectName(QStringLiteral("edFolder"));
    m_folder->setToolTip(QStringLiteral("Каталог файлов отчетов"));
    m_chooseFolder = new QToolButton(body());
    m_chooseFolder->setObjectName(QStringLiteral("btnFolder"));
    m_chooseFolder->setText(QStringLiteral("…"));
    m_chooseFolder->setToolTip(QStringLiteral("Выбор каталога"));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_chooseFolder);
    layout->addLayout(folderRow);

    m_files = new QTreeWidget(body());
    m_files->setObjectName(QStringLiteral("lvFiles"));
    m_files->setColumnCount(1);
    m_files->setHeaderLabels({QStringLiteral("Файл отчета")});
    m_files->setRootIsDecorated(false);
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    m_files->setSortingEnabled(true);
    m_files->sortByColumn(0, Qt::AscendingOrder);
    layout->addWidget(m_files, 1);

    auto *status = new QStatusBar(body());
    status->setSizeGripEnabled(false);
    m_status = new QLabel(status);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    status->addWidget(m_status, 1);
    layout->addWidget(status);

    m_exit = new QPushButton(QStringLiteral("Выход"), this);
    m_exit->setObjectName(QStringLiteral("btnExit"));
    m_open = new QPushButton(QStringLiteral("Открыть"), this);
    m_open->setObjectName(QStringLiteral("btnOpen"));
    m_refresh = new QPushButton(QStringLiteral("Обновить"), this);
    m_refresh->setObjectName(QStringLiteral("btnRefresh"));
    for (QPushButton *b : {m_exit, m_open, m_refresh}) {
        b->setAutoDefault(false);
        buttonBar()->addWidget(b);
    }

    connect(m_chooseFolder, &QToolButton::clicked, this, [this] { chooseFolder(); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_open, &QPushButton::clicked, this, [this] { openSelected(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { fillList(); });
    connect(m_files, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });

    resize(420, 460);
    loadSettings();
    fillList();
}

QString TfrmViewer::folder() const
{
    return m_folder->text();
}

void TfrmViewer::setFolder(const QString &folder)
{
    m_folder->setText(folder);
}

QString TfrmViewer::statusText() const
{
    return m_status->text();
}

void TfrmViewer::fillList()
{
    m_files->clear();
    m_status->clear();
    const QDir dir(folder());
    if (folder().isEmpty() || !dir.exists())
        return;
    const QStringList names =
        dir.entryList({QStringLiteral("*.frp")}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    const bool sorting = m_files->isSortingEnabled();
    m_files->setSortingEnabled(false);
    int count = 0;
    for (const QString &name : names) {
        if (name.size() > kLongestName) {
            WidgetsLog().tryDated(QStringLiteral(", Файл отчета пропущен: имя длиннее 254 символов: ") + name);
            continue;
        }
        new FileItem(m_files, {name});
        ++count;
    }
    m_files->setSortingEnabled(sorting);
    m_status->setText(QStringLiteral("Найдено: ") + QString::number(count));
}

void TfrmViewer::openSelected()
{
    const QList<QTreeWidgetItem *> selected = m_files->selectedItems();
    if (selected.isEmpty()) {
        TimedMessageDlg(QStringLiteral("Выбор файла"), QStringLiteral("Выберите файл для открытия"), mtError, mbOK,
                        false, 5);
        m_files->setFocus(Qt::OtherFocusReason);
        return;
    }
    QString path = folder();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += selected.first()->text(0);
    if (!QFileInfo(path).isFile()) {
        TimedMessageDlg(QStringLiteral("Поиск файла"),
                        QStringLiteral("Файл \"") + path + QStringLiteral("\" не найден"), mtError, mbOK, false, 5);
        return;
    }
    if (!m_openReport)
        return;
    try {
        m_openReport(path);
    } catch (const std::exception &e) {
        WidgetsLog().tryDated(QStringLiteral(", ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Просмотр сохраненных отчетов"), ErrorText(e), mtError, mbOK, false, 0);
    }
}

void TfrmViewer::chooseFolder()
{
    const QString start = QDir(folder()).exists() ? folder() : QString();
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("Выбор каталога"), start);
    if (!chosen.isEmpty())
        setFolder(chosen);
}

void TfrmViewer::loadSettings()
{
    // A settings file that cannot be read leaves the window as designed.
    const IniFile ini(settingsPath());
    if (ini.valueExists(kSection, QStringLiteral("Left")) && ini.valueExists(kSection, QStringLiteral("Top")))
        move(ini.readInteger(kSection, QStringLiteral("Left"), x()),
             ini.readInteger(kSection, QStringLiteral("Top"), y()));
    const int w = ini.readInteger(kSection, QStringLiteral("Width"), 0);
    const int h = ini.readInteger(kSection, QStringLiteral("Height"), 0);
    if (w > 0 && h > 0)
        resize(w, h);
    const QString stored = ini.readString(kSection, kFolderKey);
    if (!stored.isEmpty())
        setFolder(stored);
}

void TfrmViewer::saveSettings()
{
    // Not stored when the file cannot be written; the window works on.
    IniFile ini(settingsPath());
    ini.writeValues(kSection, {{QStringLiteral("Left"), QString::number(x())},
                               {QStringLiteral("Top"), QString::number(y())},
                               {QStringLiteral("Width"), QString::number(width())},
                               {QStringLiteral("Height"), QString::number(height())},
                               {kFolderKey, folder()}});
}

void TfrmViewer::done(int result)
{
    saveSettings();
    TfrmDialog::done(result);
}

void TfrmViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(2001);
        return;
    }
    TfrmDialog::keyPressEvent(event);
}

} // namespace reports
