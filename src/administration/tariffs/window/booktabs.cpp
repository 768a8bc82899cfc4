#include "administration/tariffs/window/booktabs.h"

#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/tariffs/core/tariffbook.h"
#include "administration/tariffs/core/tariffsql.h"
#include "administration/tariffs/window/bookdialogs.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/userright.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tariffs {

namespace {

GridColumn column(const QString &field, const QString &caption, int width, bool visible = true)
{
    GridColumn c;
    c.fieldName = field;
    c.caption = caption;
    c.width = width;
    c.visible = visible;
    return c;
}

// A price as a plain decimal, a small one too (0.00004, not 4e-05).
GridColumn priceColumn(const QString &field, const QString &caption, int width)
{
    GridColumn c = column(field, caption, width);
    c.displayFormat = kPriceDisplayFormat;
    return c;
}

QVBoxLayout *plainLayout(QWidget *w)
{
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(4, 4, 4, 4);
    return l;
}

// The wait cursor while it lives.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// --- plans ------------------------------------------------------------------------------------

PlanPanel::PlanPanel(Database &db, const LogFile &log, QWidget *parent) : ReferenceBookPanel(db, log, parent)
{
    setList(PlanListSql(), QStringLiteral("qrTarPlan"));
    setKeyField(QStringLiteral("idPlan"));
    setFocusField(QStringLiteral("NameTarPlan"));
    setConnectionRequired(true);
    btnAddPlan = addActionButton(BookAction::Add, QStringLiteral("btnAddPlan"), QStringLiteral("Добавить"));
    btnDelPlan = addActionButton(BookAction::Delete, QStringLiteral("btnDelPlan"), QStringLiteral("Удалить"));
    btnEditPlan = addActionButton(BookAction::Edit, QStringLiteral("btnEditPlan"), QStringLiteral("Изменить"));
    grid()->setObjectName(QStringLiteral("gridTarPlans"));
    grid()->setColumns({column(QStringLiteral("NameTarPlan"), QStringLiteral("Наименование тарифного плана"), 260),
                        column(QStringLiteral("PrimTarPlan"), QStringLiteral("Примечание"), 320)});
    grid()->setExtraFieldsHidden(true);
    runDialog = [](TfrmCreatePlan &d) { return d.exec() == QDialog::Accepted; };
}

void PlanPanel::beforeAction()
{
    m_allowed = admin::AdminAllowed();
}

void PlanPanel::failed(const std::exception &e)
{
    const QString message = ErrorText(e);
    log().tryDated(QStringLiteral(", Ошибка № 360 ") + message);
    TimedMessageDlg(QStringLiteral("Линии"), PlanFailureText(message), mtError, mbOK, false, 0);
}

void PlanPanel::addRow()
{
    if (!m_allowed)
        return;
    TfrmCreatePlan dialog(database(), true, 0, window());
    if (runDialog(dialog)) {
        const QString name = dialog.edtName->text().trimmed();
        try {
            const qint64 id = CreatePlan(database(), admin::CurrentRight(), name,
                                         dialog.memNote->toPlainText().trimmed(), dialog.sourcePlan());
            reopenAt(id, MissingRow::Keep);
            TimedMessageDlg(QStringLiteral("Создание нового тарифного плана"),
                            QStringLiteral("Новый тарифный план \"") + name + QStringLiteral("\" создан"),
                            mtInformation, mbOK, false, 5);
        } catch (const std::exception &e) {
            failed(e);
        }
    }
    if (plansChanged)
        plansChanged();
}

void PlanPanel::editRow(int row)
{
    if (!m_allowed)
        return;
    const qint64 id = keyOf(row);
    TfrmCreatePlan dialog(database(), false, id, window());
    dialog.edtName->setText(query()->value(row, QStringLiteral("NameTarPlan")).toString());
    dialog.memNote->setPlainText(query()->value(row, QStringLiteral("PrimTarPlan")).toString());
    if (runDialog(dialog)) {
        try {
            UpdatePlan(database(), admin::CurrentRight(), id, dialog.edtName->text().trimmed(),
                       dialog.memNote->toPlainText().trimmed());
            reopenAt(id, MissingRow::Keep);
        } catch (const std::exception &e) {
            failed(e);
        }
    }
    if (plansChanged)
        plansChanged();
}

void PlanPanel::deleteRow(int row)
{
    if (!m_allowed)
        return;
    const qint64 id = keyOf(row);
    const QString name = query()->value(row, QStringLiteral("NameTarPlan")).toString();
    const QString caption = QStringLiteral("Удаление тарифного плана");
    if (!PlanDeletable(database(), id)) {
        TimedMessageDlg(caption, QStringLiteral("Удаление невозможно"), mtError, mbOK, false, 0);
        return;
    }
    if (PlanInUse(database(), id) &&
        TimedMessageDlg(caption,
                        QStringLiteral("Тарифный план \"") + name + QStringLiteral("\" используется. ") +
                            QStringLiteral("Все равно удалить?"),
                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    if (TimedMessageDlg(caption, QStringLiteral("Удалить тарифный план \"") + name + QStringLiteral("\"?"),
                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes) {
        if (plansChanged)
            plansChanged();
        return;
    }
    DeletePlan(database(), admin::CurrentRight(), id);
    reopenAt(id - 1, MissingRow::Keep);
}

TariffPlansTab::TariffPlansTab(Database &db, QWidget *parent) : SettingsTab(parent)
{
    setObjectName(QStringLiteral("tsTarPlans"));
    auto *layout = plainLayout(this);
    auto *title = new QLabel(QStringLiteral("Тарифные планы линий"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold"));
    layout->addWidget(title);
    panel = new PlanPanel(db, db.log(), this);
    gridTarPlans = panel->grid();
    layout->addWidget(panel, 1);
}

void TariffPlansTab::activate()
{
    try {
        panel->refresh();
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
    }
}

// --- zones ------------------------------------------------------------------------------------

ZonePanel::ZonePanel(Database &db, const LogFile &log, QWidget *parent) : ReferenceBookPanel(db, log, parent)
{
    setList(ZoneListSql(), QStringLiteral("qrZone"));
    setKeyField(QStringLiteral("id"));
    setFocusField(QStringLiteral("name"));
    btnAddZone = addActionButton(BookAction::Add, QStringLiteral("btnAddZone"), QStringLiteral("Добавить"));
    btnAddZone->setProperty("tag", 1);
    btnDelZone = addActionButton(BookAction::Delete, QStringLiteral("btnDelZone"), QStringLiteral("Удалить"));
    btnDelZone->setProperty("tag", 2);
    BtnEditZone = addActionButton(BookAction::Edit, QStringLiteral("BtnEditZone"), QStringLiteral("Изменить"));
    BtnEditZone->setProperty("tag", 3);
    grid()->setObjectName(QStringLiteral("gridZone"));
    grid()->setColumns({column(QStringLiteral("id"), QStringLiteral("id"), 40, false),
                        column(QStringLiteral("name"), QStringLiteral("Название зоны"), 300)});
    grid()->setExtraFieldsHidden(true);
    runDialog = [](TfrmZone &d) { return d.exec() == QDialog::Accepted; };
}

void ZonePanel::moveToName(const QString &name)
{
    if (!query())
        return;
    for (int row = 0; row < query()->rowCount(); ++row)
        if (query()->value(row, QStringLiteral("name")).toString().compare(name, Qt::CaseInsensitive) == 0) {
            selectRow(row);
            return;
        }
}

void ZonePanel::addRow()
{
    if (!admin::AdminAllowed())
        return;
    TfrmZone dialog(database(), 0, QStringLiteral("Новая зона"), window());
    dialog.setWindowTitle(QStringLiteral("Добавление зоны"));
    dialog.onTaken = [this](const QString &name) { moveToName(name); };
    if (!runDialog(dialog))
        return;
    reopenAt(AddZone(database(), admin::CurrentRight(), dialog.edtNameZone->text()), MissingRow::Keep);
}

void ZonePanel::editRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    const qint64 id = keyOf(row);
    TfrmZone dialog(database(), id, query()->value(row, QStringLiteral("name")).toString(), window());
    dialog.setWindowTitle(QStringLiteral("Изменение зоны"));
    dialog.onTaken = [this](const QString &name) { moveToName(name); };
    if (!runDialog(dialog))
        return;
    ExecChange(database(), admin::CurrentRight(), UpdateZoneSql(id, dialog.edtNameZone->text()));
    reopenAt(id, MissingRow::Keep);
}

void ZonePanel::deleteRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    const qint64 id = keyOf(row);
    const QString caption = QStringLiteral("Удаление зоны");
    if (TimedMessageDlg(caption,
                        QStringLiteral("Удалить зону \"") + query()->value(row, QStringLiteral("name")).toString() +
                            QLatin1Char('"'),
                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    if (database().SelectInt(ZoneUseCountSql(id)) > 0 &&
        TimedMessageDlg(caption, QStringLiteral("Зона используется. Всё равно удалить?"), mtWarning, mbYes | mbNo,
                        false, 0) != mrYes)
        return;
    ExecChange(database(), admin::CurrentRight(), DeleteZoneSql(id));
    reopenAt(id - 1, MissingRow::Keep);
}

ZonesTab::ZonesTab(Database &db, QWidget *parent) : SettingsTab(parent), m_db(db)
{
    setObjectName(QStringLiteral("tsZones"));
    auto *layout = plainLayout(this);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("Поиск зоны:"), this));
    edtFindZone = new QLineEdit(this);
    edtFindZone->setObjectName(QStringLiteral("edtFindZone"));
    findRow->addWidget(edtFindZone, 1);
    btnLoad = new QToolButton(this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnLoad->setText(QStringLiteral("Загрузка"));
    btnLoad->setToolTip(QStringLiteral("Загрузка новых цен"));
    findRow->addWidget(btnLoad);
    layout->addLayout(findRow);
    auto *split = new QSplitter(Qt::Vertical, this);
    panel = new ZonePanel(db, db.log(), split);
    auto *detail = new QWidget(split);
    auto *dl = new QVBoxLayout(detail);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(new QLabel(QStringLiteral(" Кто в зоне:"), detail));
    GridZoneDetail = new DataGrid(detail);
    GridZoneDetail->setObjectName(QStringLiteral("GridZoneDetail"));
    GridZoneDetail->setLogFile(db.log());
    GridZoneDetail->setColumns({column(QStringLiteral("mask"), QStringLiteral("Код"), 90),
                                column(QStringLiteral("pDirection"), QStringLiteral("Направление"), 220),
                                priceColumn(QStringLiteral("costDay"), QStringLiteral("Основн."), 80),
                                priceColumn(QStringLiteral("costNight"), QStringLiteral("Льготн."), 80)});
    GridZoneDetail->setExtraFieldsHidden(true);
    dl->addWidget(GridZoneDetail, 1);
    layout->addWidget(split, 1);

    choosePriceFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Выбор файла"), QString(),
                                            QStringLiteral("Файлы txt (*.txt)"));
    };
    openFile = [](const QString &path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    connect(edtFindZone, &QLineEdit::textChanged, this, &ZonesTab::search);
    connect(btnLoad, &QToolButton::clicked, this, &ZonesTab::loadPrices);
}

void ZonesTab::showDetail()
{
    const int row = panel->currentRow();
    const qint64 id = row < 0 ? -1 : panel->keyOf(row);
    try {
        if (!m_detail)
            m_detail = GridZoneDetail->openQuery(m_db, ZoneDetailSql(id), QStringLiteral("qrZoneDetail"));
        else if (m_detail->sql() != ZoneDetailSql(id)) {
            m_detail->close();
            m_detail->setSql(ZoneDetailSql(id));
            m_detail->open();
        }
    } catch (const std::exception &) {
        // logged by the database routines; the detail stays as it was
    }
    emit labelsChanged();
}

void ZonesTab::activate()
{
    try {
        const bool first = panel->query() == nullptr;
        if (!edtFindZone->text().trimmed().isEmpty())
            edtFindZone->clear(); // reopens through the search
        else
            panel->refresh();
        if (first && panel->query()) {
            connect(panel->grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                    &ZonesTab::showDetail);
            connect(panel->query(), &QAbstractItemModel::modelReset, this, &ZonesTab::showDetail);
        }
        showDetail();
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
    }
}

void ZonesTab::clearFilters()
{
    if (!edtFindZone->text().trimmed().isEmpty())
        edtFindZone->clear();
}

void ZonesTab::search()
{
    try {
        if (!panel->query())
            panel->refresh();
        panel->query()->close();
        panel->query()->setSql(ZoneListSql(edtFindZone->text()));
        panel->query()->open();
        panel->selectRow(0);
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
    }
}

QString ZonesTab::recordCountText() const
{
    const SqlGridModel *q = panel->query();
    const int rows = q ? q->rowCount() : 0;
    const QModelIndex current = panel->grid()->currentIndex();
    return QStringLiteral(" %1/%2").arg(rows == 0 ? 0 : (current.isValid() ? current.row() + 1 : 1)).arg(rows);
}

void ZonesTab::loadPrices()
{
    if (!admin::AdminAllowed())
        return;
    if (TimedMessageDlg(QStringLiteral("Загрузка тарифов"), QStringLiteral("Загрузить новые тарифы из файла?"),
                        mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    const QString path = choosePriceFile();
    if (path.isEmpty())
        return;
    PriceLoadResult result;
    {
        WaitCursor wait;
        PriceLoadHooks hooks;
        hooks.message = [this](const QString &text) { ShowPlainMessage(this, text); };
        hooks.progress = [](int, int) { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
        result = LoadZonePrices(m_db, admin::CurrentRight(), path, GetAppDir(), hooks);
    }
    if (result.outcome == PriceLoadResult::Outcome::Failed)
        m_db.log().tryDated(QStringLiteral(", ") + result.message);
    if (!result.ok()) {
        ShowPlainMessage(this, result.message);
        return;
    }
    TimedMessageDlg(QStringLiteral("Загрузка тарифов по зонам"), result.message, mtInformation, mbOK, false, 0);
    showDetail();
    if (result.notLoaded > 0 && TimedMessageDlg(QStringLiteral("Не загруженные тарифы"),
                                                QStringLiteral("Открыть список не загруженных тарифных зон?"),
                                                mtConfirmation, mbYes | mbNo, false, 0) == mrYes) {
        const QString list = GetAppDir() + QStringLiteral("not_exists.txt");
        if (!QFileInfo::exists(list) || !openFile(list))
            ShowPlainMessage(this, QStringLiteral("Файл \"not_exists.txt\" не найден"));
    }
}

// --- black list -------------------------------------------------------------------------------

BlackListPanel::BlackListPanel(Database &db, const LogFile &log, QWidget *parent) : ReferenceBookPanel(db, log, parent)
{
    setList(BlackListSql(), QStringLiteral("qrBlackList"));
    setKeyField(QStringLiteral("id"));
    setFocusField(QStringLiteral("blackNum"));
    setConnectionRequired(true);
    btnAddBL = addActionButton(BookAction::Add, QStringLiteral("btnAddBL"), QStringLiteral("Добавить"));
    btnDelBL = addActionButton(BookAction::Delete, QStringLiteral("btnDelBL"), QStringLiteral("Удалить"));
    btnEditBL = addActionButton(BookAction::Edit, QStringLiteral("btnEditBL"), QStringLiteral("Изменить"));
    grid()->setObjectName(QStringLiteral("gridBlackList"));
    grid()->setColumns({column(QStringLiteral("blackNum"), QStringLiteral("Номер телефона"), 160),
                        column(QStringLiteral("descr"), QStringLiteral("Примечание"), 360)});
    grid()->setExtraFieldsHidden(true);
    runDialog = [](TfrmEditBL &d) { return d.exec() == QDialog::Accepted; };
}

void BlackListPanel::beforeAction()
{
    m_allowed = admin::AdminAllowed();
}

void BlackListPanel::addRow()
{
    if (!m_allowed)
        return;
    TfrmEditBL dialog(window());
    dialog.setWindowTitle(QStringLiteral("Добавление"));
    const bool ok = runDialog(dialog);
    if (ok) {
        const qint64 id =
            AddBlackNumber(database(), admin::CurrentRight(), dialog.edtBLn->text(), dialog.edtDescr->text());
        reopenAt(id, MissingRow::Keep);
    }
    if (blackListChanged)
        blackListChanged();
}

void BlackListPanel::editRow(int row)
{
    if (!m_allowed)
        return;
    const qint64 id = keyOf(row);
    TfrmEditBL dialog(window());
    dialog.setWindowTitle(QStringLiteral("Редактирование"));
    dialog.edtBLn->setText(query()->value(row, QStringLiteral("blackNum")).toString());
    dialog.edtDescr->setText(query()->value(row, QStringLiteral("descr")).toString());
    if (runDialog(dialog)) {
        ExecChange(database(), admin::CurrentRight(),
                   UpdateBlackNumberSql(id, dialog.edtBLn->text(), dialog.edtDescr->text()));
        reopenAt(id, MissingRow::Keep);
    }
    if (blackListChanged)
        blackListChanged();
}

void BlackListPanel::deleteRow(int row)
{
    if (!m_allowed)
        return;
    const QString text = QStringLiteral("Хотите удалить выбранный номер телефона \"") +
                         query()->value(row, QStringLiteral("blackNum")).toString() + QStringLiteral("\"?");
    if (TimedMessageDlg(QStringLiteral("Удаление номера"), text, mtConfirmation, mbYes | mbNo, false, 0) != mrYes)
        return;
    ExecChange(database(), admin::CurrentRight(), DeleteBlackNumberSql(keyOf(row)));
    refresh();
    selectRow(qMin(row, query()->rowCount() - 1));
}

BlackListTab::BlackListTab(Database &db, QWidget *parent) : SettingsTab(parent)
{
    setObjectName(QStringLiteral("tsBlackList"));
    auto *layout = plainLayout(this);
    auto *title = new QLabel(QStringLiteral(" \"Чёрный\" список телефонов"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold"));
    layout->addWidget(title);
    panel = new BlackListPanel(db, db.log(), this);
    layout->addWidget(panel, 1);
}

void BlackListTab::activate()
{
    try {
        panel->refresh();
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
    }
}

void BlackListTab::setBlackListChanged(std::function<void()> hook)
{
    panel->blackListChanged = std::move(hook);
}

} // namespace tariffs
