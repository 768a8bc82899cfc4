#include "shared/window/tfrmdialog.h"

#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/inifile.h"
#include "shared/core/textutils.h"
#include "shared/window/datagrid.h"
#include "shared/window/fontadjust.h"
#include "shared/window/gridexport.h"
#include "shared/window/helpwindow.h"
#include "shared/window/setcolumns.h"
#include "shared/window/timedmessage.h"
#include "shared/window/windowlayout.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

bool layoutSaveEnabled = true;

bool MemoControlKeyPress(const QKeyEvent *event)
{
    const QString text = event->text();
    return text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char(':')) || text.contains(QLatin1Char('\''));
}

namespace {

QFont namedFont(const QString &family, int points = 0)
{
    QFont f(family);
    if (points > 0)
        f.setPointSize(points);
    return f;
}

} // namespace

TfrmDialog::TfrmDialog(QWidget *parent) : QDialog(parent)
{
    setFont(namedFont(QStringLiteral("Tahoma"), 8));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("pnlBody"));
    outer->addWidget(m_body, 1);
    m_buttonBar = new QHBoxLayout;
    m_buttonBar->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_buttonBar->addWidget(m_ok);
    m_buttonBar->addWidget(m_cancel);
    outer->addLayout(m_buttonBar);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmDialog::~TfrmDialog()
{
    layoutOnClose();
}

QString TfrmDialog::layoutSection() const
{
    return m_section.isEmpty() ? BareClassName(metaObject()->className()) : m_section;
}

QString TfrmDialog::layoutFile() const
{
    return m_layoutFile.isEmpty() ? SettingsFilePath(QStringLiteral("General.ini")) : m_layoutFile;
}

void TfrmDialog::setButtonsVisible(bool on)
{
    m_ok->setVisible(on);
    m_cancel->setVisible(on);
}

QList<DataGrid *> TfrmDialog::grids() const
{
    return findChildren<DataGrid *>();
}

void TfrmDialog::setUpChildren()
{
    for (QWidget *w : findChildren<QWidget *>()) {
        if (auto *grid = qobject_cast<DataGrid *>(w)) {
            grid->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
                QMenu *menu = gridMenu(grid);
                prepareGridMenu(menu, grid);
                menu->popup(grid->viewport()->mapToGlobal(pos));
            });
            grid->setLogFile(WidgetsLog());
            grid->setMouseTracking(true);
            if (grid->objectName().isEmpty())
                grid->setObjectName(QStringLiteral("grid%1").arg(grids().indexOf(grid)));
        } else if (qobject_cast<QToolBar *>(w)) {
            w->setFont(namedFont(QStringLiteral("Tahoma"), 8));
        } else if (qobject_cast<QTabWidget *>(w)) {
            w->setFont(namedFont(QStringLiteral("Tahoma"), 9));
        } else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
            if (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                continue; // the edit inside a combo or spin box
            if (m_keyFilter) {
                w->installEventFilter(this);
                if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
                    area->viewport()->installEventFilter(this);
            }
            w->setFont(namedFont(QStringLiteral("MS Sans Serif"), 8));
        } else if (qobject_cast<QDateEdit *>(w)) {
            w->setFont(namedFont(QStringLiteral("MS Sans Serif")));
        } else if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) {
            w->setFont(namedFont(QStringLiteral("Tahoma")));
        }
    }
}

void TfrmDialog::finishSetUp()
{
    if (m_setUp)
        return;
    m_setUp = true;
    if (m_section.isEmpty()) // the class name, while it is still known (not in the destructor)
        m_section = BareClassName(metaObject()->className());
    setUpChildren();
    if (!grids().isEmpty())
        m_stored |= StoreSize | StoreGrids;
    loadLayout();
}

bool TfrmDialog::loadLayout()
{
    return LoadWindowLayout(this, grids(), layoutFile(), layoutSection(), m_stored);
}

bool TfrmDialog::saveLayout()
{
    return SaveWindowLayout(this, grids(), layoutFile(), layoutSection(), m_stored);
}

void TfrmDialog::resetLayout()
{
    m_stored = 0;
    IniFile ini(layoutFile());
    ini.eraseSection(layoutSection());
    layoutSaveEnabled = false;
}

void TfrmDialog::controlsOnClose()
{
    if (m_controlsHandled || !m_setUp)
        return;
    m_controlsHandled = true;
    if (layoutSaveEnabled)
        storeControls();
}

void TfrmDialog::writeLayoutValues(const QList<QPair<QString, QString>> &values)
{
    try {
        IniFile ini(layoutFile());
        if (!ini.writeValues(layoutSection(), values))
            throw AppError(ini.lastError(), ErrorKind::FileIo);
    } catch (const std::exception &e) {
        WidgetsLog().tryDated(QStringLiteral(", Ошибка № 2000 ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral(" Ошибка № 2000 ") + ErrorText(e), mtError, mbOK,
                        false, 1);
    }
}

void TfrmDialog::readLayoutValues(const std::function<void(const IniFile &ini, const QString &section)> &read)
{
    try {
        const IniFile ini(layoutFile());
        if (!ini.lastError().isEmpty())
            throw AppError(ini.lastError(), ErrorKind::FileIo);
        read(ini, layoutSection());
    } catch (const std::exception &e) {
        WidgetsLog().tryDated(QStringLiteral(", Ошибка № 1000 ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), QStringLiteral(" Ошибка № 1000 ") + ErrorText(e), mtError, mbOK,
                        false, 0);
    }
}

void TfrmDialog::layoutOnClose()
{
    if (m_layoutHandled || !m_setUp)
        return;
    controlsOnClose();
    m_layoutHandled = true;
    if (layoutSaveEnabled)
        saveLayout();
    else
        layoutSaveEnabled = true;
}

void TfrmDialog::showEvent(QShowEvent *event)
{
    finishSetUp();
    m_layoutHandled = false;
    m_controlsHandled = false;
    QDialog::showEvent(event);
    AdjustWindowFonts(this);
}

void TfrmDialog::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        layoutOnClose();
}

void TfrmDialog::done(int result)
{
    layoutOnClose();
    QDialog::done(result);
}

void TfrmDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && m_helpTopic != 0) {
        OpenHelp(m_helpTopic);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        switch (m_escape) {
        case Escape::Closes:
            reject();
            return;
        case Escape::KeepsOpen:
            setResult(0);
            event->accept();
            return;
        case Escape::Ignored:
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TfrmDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && MemoControlKeyPress(static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

QString TfrmDialog::chooseFile(const QString &filter, const QString &folder)
{
    return QFileDialog::getOpenFileName(this, QStringLiteral("Выбор файла"), folder, filter);
}

QMenu *TfrmDialog::gridMenu(DataGrid *grid)
{
    m_menuGrid = grid;
    if (!m_menu) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("ppmGridsSettings"));
        QAction *setting = m_menu->addAction(QStringLiteral("Настройка таблицы"));
        setting->setObjectName(QStringLiteral("N_tableSetting"));
        QMenu *exportMenu = m_menu->addMenu(QStringLiteral("Экспорт таблицы"));
        QAction *word = exportMenu->addAction(QStringLiteral("Word"));
        word->setObjectName(QStringLiteral("N_exp_word"));
        QAction *excel = exportMenu->addAction(QStringLiteral("Excel"));
        excel->setObjectName(QStringLiteral("N_exp_excel"));
        connect(setting, &QAction::triggered, this, [this] { editGridColumns(m_menuGrid); });
        connect(word, &QAction::triggered, this, [this] { exportGrid(m_menuGrid, ExportKind::Word); });
        connect(excel, &QAction::triggered, this, [this] { exportGrid(m_menuGrid, ExportKind::Excel); });
    }
    return m_menu;
}

void TfrmDialog::editGridColumns(DataGrid *grid)
{
    EditGridColumns(grid);
}

void TfrmDialog::exportGrid(DataGrid *grid, ExportKind kind)
{
    if (!grid || !grid->isEnabled() || !grid->isVisible()) {
        ShowPlainMessage(this, QStringLiteral("Выделите таблицу что бы сделать экспорт данных"));
        return;
    }
    const bool excel = kind == ExportKind::Excel;
    const QString name = QStringLiteral("Экспорт_") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"));
    const QString filters = excel ? kExcelFilter : QStringLiteral("Файлы Word (*.doc);;Документ RTF (*.rtf)");
    QFileDialog sd(this, QString(), name, filters);
    sd.setObjectName(QStringLiteral("sd_exp"));
    sd.setAcceptMode(QFileDialog::AcceptSave);
    sd.setDefaultSuffix(excel ? kExcelSuffix : QStringLiteral("doc"));
    if (sd.exec() != QDialog::Accepted || sd.selectedFiles().isEmpty())
        return;
    QString path = sd.selectedFiles().constFirst();
    if (excel)
        path = XlsxFileName(path);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const ExportTable table = GridExportTable(*grid);
        if (excel)
            ExportXlsx(table, path);
        else
            ExportRtf(table, path);
        QGuiApplication::restoreOverrideCursor();
    } catch (const std::exception &e) {
        QGuiApplication::restoreOverrideCursor();
        const QString text =
            (excel ? QStringLiteral("Ошибка № 000-111 ") : QStringLiteral("Ошибка № 000-112 ")) + ErrorText(e);
        WidgetsLog().tryDated(QStringLiteral(", ") + text);
        TimedMessageDlg(QStringLiteral("Ошибка"), text, mtError, mbOK, false, 0);
    }
}
