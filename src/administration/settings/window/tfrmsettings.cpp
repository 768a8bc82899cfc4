#include "administration/settings/window/tfrmsettings.h"

#include "administration/reports/window/reportrunner.h"
#include "administration/settings/core/programsettings.h"
#include "administration/settings/core/settingsdata.h"
#include "administration/settings/window/colourstab.h"
#include "administration/settings/window/firmtab.h"
#include "administration/settings/window/generaltab.h"
#include "administration/settings/window/linestab.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/helptopics.h"
#include "shared/window/settingstab.h"
#include "shared/window/timedmessage.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace settings {

namespace {

const char *const kTabCaptions[] = {"Общие", "Тарифные планы", "Тарифы", "Зоны",
                                    "Линии", "Данные фирмы",   "Цвета",  "Черный список"};
const char *const kTabNames[] = {"tsGeneral", "tsTarPlans", "tsTariffs", "tsZones",
                                 "tsLines",   "tsFirm",     "tsColours", "tsBlackList"};

// A tab that another part of the program supplies and this one lacks yet.
QWidget *placeholder(QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QVBoxLayout(page);
    auto *text = new QLabel(QStringLiteral("Эта вкладка появится в следующей версии программы."), page);
    text->setObjectName(QStringLiteral("lblPlaceholder"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    return page;
}

} // namespace

TfrmSettings::TfrmSettings(Database &db, ProgramSettings &settings, const SettingsTabFactory &tabs, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_settings(settings)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Настройки"));
    setHelpTopic(helptopics::TopicSettings);
    setStoredProperties(StoreAll);
    setEscapeBehaviour(Escape::Ignored);
    runReport = [this](const QString &templateName, const QString &sql, const reports::ReportVariables &variables,
                       const std::function<void()> &whenEmpty) {
        reports::PrintReport(this, m_db, templateName, sql, variables, m_db.log(), m_settings.designer, whenEmpty);
    };

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(body());
    m_pages->setObjectName(QStringLiteral("pcSettings"));
    layout->addWidget(m_pages);
    for (int index = 0; index < 8; ++index) {
        QWidget *page = nullptr;
        SettingsTab *supplied = nullptr;
        switch (index) {
        case tabGeneral:
            page = m_general = new GeneralTab(m_settings, m_db.log(), m_pages);
            break;
        case tabLines:
            page = m_lines = new LinesTab(m_db, m_settings, m_pages);
            connect(m_lines, &LinesTab::printRequested, this, &TfrmSettings::printLines);
            break;
        case tabFirm:
            page = m_firm = new FirmTab(m_db, m_pages);
            break;
        case tabColours:
            page = m_colours = new ColoursTab(m_settings, m_pages);
            connect(m_colours, &ColoursTab::coloursChanged, this, &TfrmSettings::coloursChanged);
            break;
        default:
            if (tabs)
                supplied = tabs(index, m_pages);
            page = supplied ? supplied : placeholder(m_pages);
            if (supplied)
                connect(supplied, &SettingsTab::labelsChanged, this, &TfrmSettings::showLabels);
            break;
        }
        page->setObjectName(QString::fromLatin1(kTabNames[index]));
        m_pages->addTab(page, QString::fromUtf8(kTabCaptions[index]));
        m_supplied << QPointer<SettingsTab>(supplied);
    }

    // The bottom bar: the tariff tab's counter and plan label, and the one close button.
    lblRecCount = new QLabel(this);
    lblRecCount->setObjectName(QStringLiteral("lblRecCount"));
    lblTarPlanInfo = new QLabel(this);
    lblTarPlanInfo->setObjectName(QStringLiteral("lblTarPlanInfo"));
    buttonBar()->insertWidget(0, lblRecCount);
    buttonBar()->insertWidget(1, lblTarPlanInfo);
    btnCancel()->hide();

    m_pages->setCurrentIndex(tabGeneral);
    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmSettings::tabChanged);
    tabChanged(tabGeneral);
    resize(760, 520);
}

TfrmSettings::~TfrmSettings()
{
    if (m_shown)
        closing();
}

SettingsTab *TfrmSettings::suppliedTab(int index) const
{
    return index >= 0 && index < m_supplied.size() ? m_supplied[index].data() : nullptr;
}

void TfrmSettings::tabChanged(int index)
{
    try {
        if (SettingsTab *tab = suppliedTab(index))
            tab->activate();
        else if (index == tabLines)
            m_lines->activate();
        else if (index == tabFirm)
            m_firm->activate();
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка: ") + ErrorText(e));
    }
    showLabels();
}

void TfrmSettings::showLabels()
{
    const SettingsTab *tab = suppliedTab(m_pages->currentIndex());
    const QString count = tab ? tab->recordCountText() : QString();
    const QString plan = tab ? tab->planInfoText() : QString();
    lblRecCount->setText(count);
    lblRecCount->setVisible(!count.isEmpty());
    lblTarPlanInfo->setText(plan);
    lblTarPlanInfo->setVisible(!plan.isEmpty());
}

void TfrmSettings::printLines()
{
    try {
        reports::ReportVariables variables;
        reports::initializeRepConsts(m_db, variables);
        runReport(kLinesReportTemplate, LinesReportSql(), variables, [] {
            TimedMessageDlg(QStringLiteral(" Печать "), QStringLiteral("Ничего не найдено"), mtInformation, mbOK, false,
                            10);
        });
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка: ") + ErrorText(e));
    }
}

void TfrmSettings::prepareGridMenu(QMenu *menu, DataGrid *grid)
{
    Q_UNUSED(grid);
    for (QAction *item : std::as_const(m_tabMenuItems))
        menu->removeAction(item);
    m_tabMenuItems.clear();
    SettingsTab *tab = suppliedTab(m_pages->currentIndex());
    if (!tab)
        return;
    const QList<QAction *> items = tab->gridMenuActions();
    if (items.isEmpty())
        return;
    m_tabMenuItems << menu->addSeparator();
    for (QAction *item : items) {
        menu->addAction(item);
        m_tabMenuItems << item;
    }
}

void TfrmSettings::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        for (int index : {tabTariffs, tabZones})
            if (SettingsTab *tab = suppliedTab(index))
                tab->clearFilters();
    }
    TfrmDialog::keyPressEvent(event);
}

void TfrmSettings::showEvent(QShowEvent *event)
{
    m_shown = true;
    m_closed = false;
    TfrmDialog::showEvent(event);
}

void TfrmSettings::closeEvent(QCloseEvent *event)
{
    TfrmDialog::closeEvent(event);
    if (event->isAccepted())
        closing();
}

void TfrmSettings::done(int result)
{
    closing();
    TfrmDialog::done(result);
}

void TfrmSettings::closing()
{
    if (m_closed)
        return;
    m_closed = true;
    m_general->store(m_settings);
    m_lines->store(m_settings);
    m_colours->store(m_settings);
    // At once, so that a run that does not end normally keeps them.
    QString error;
    if (!m_settings.save(&error)) {
        const QString text = QStringLiteral("Ошибка № 101 сохранения настроек ") + error;
        m_db.log().tryDated(QStringLiteral(", ") + text);
        TimedMessageDlg(QStringLiteral("Ошибка"), text, mtError, mbOK, false, 0);
    }
    emit refreshTimerChanged(m_settings.autoRefrRings, m_settings.newRingTimer);
    m_firm->closing();
    for (const QPointer<SettingsTab> &tab : std::as_const(m_supplied))
        if (tab)
            tab->closing();
}

} // namespace settings
