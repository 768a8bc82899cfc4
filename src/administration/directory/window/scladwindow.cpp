#include "administration/directory/window/scladwindow.h"

#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/directory/core/people.h"
#include "administration/directory/window/bookwindow.h"
#include "administration/reports/core/reportvariables.h"
#include "administration/reports/window/reportrunner.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/core/userright.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace directory {

QDateEdit *MakeDateBox(QWidget *parent, const QString &name)
{
    auto *box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    box->setCalendarPopup(true);
    box->setMinimumDate(ZeroDate());
    box->setSpecialValueText(QStringLiteral(" "));
    box->setDate(ZeroDate());
    return box;
}

void SetBoxDate(QDateEdit *box, const QDate &date)
{
    box->setDate(date.isValid() ? date : ZeroDate());
}

QDate BoxDate(const QDateEdit *box)
{
    return box->date() == ZeroDate() ? QDate() : box->date();
}

void PrintDirectoryReport(QWidget *parent, Database &db, const QString &templateName, const QString &sql,
                          const QString &emptyText)
{
    try {
        reports::ReportVariables variables;
        reports::initializeRepConsts(db, variables);
        std::function<void()> whenEmpty;
        if (!emptyText.isEmpty())
            whenEmpty = [emptyText] {
                TimedMessageDlg(QStringLiteral(" Печать "), emptyText, mtInformation, mbOK, false, 10);
            };
        reports::PrintReport(parent, db, templateName, sql, variables, db.log(), false, whenEmpty);
    } catch (const std::exception &e) {
        ShowPlainMessage(parent, ErrorText(e));
    }
}

// --- types -----------------------------------------------------------------------------

TfrmEditTypes::TfrmEditTypes(Database &db, QWidget *parent) : TfrmDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmEditTypes"));
    setWindowTitle(QStringLiteral("Редактирование"));
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    const auto button = [this, bar](const QString &name, const QString &text) {
        auto *b = new QToolButton(body());
        b->setObjectName(name);
        b->setText(text);
        bar->addWidget(b);
        return b;
    };
    btnAdd = button(QStringLiteral("btnAdd"), QStringLiteral("Добавить"));
    btnDelete = button(QStringLiteral("btnDelete"), QStringLiteral("Удалить"));
    btnSave = button(QStringLiteral("btnSave"), QStringLiteral("Сохранить"));
    btnRefresh = button(QStringLiteral("btnRefresh"), QStringLiteral("Обновить"));
    bar->addStretch(1);
    layout->addLayout(bar);
    m_grid = new DataGrid(body());
    m_grid->setObjectName(QStringLiteral("grTypes"));
    m_grid->setExtraFieldsHidden(true);
    m_grid->setColumns({MakeColumn(QStringLiteral("typeName"), QStringLiteral("Название"), 240)});
    layout->addWidget(m_grid, 1);
    edtTypeName = new QLineEdit(body());
    edtTypeName->setObjectName(QStringLiteral("edtTypeName"));
    edtTypeName->setMaxLength(100);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Название:"), edtTypeName);
    layout->addLayout(form);
    btnOk()->setText(QStringLiteral("Выбрать"));
    connect(btnAdd, &QToolButton::clicked, this, [this] { run([this] { addType(); }); });
    connect(btnDelete, &QToolButton::clicked, this, [this] { run([this] { deleteType(); }); });
    connect(btnSave, &QToolButton::clicked, this, [this] { run([this] { saveType(); }); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { run([this] { refreshTypes(); }); });
    run([this] { refreshTypes(); });
    resize(360, 320);
    finishSetUp();
    m_grid->setFocus();
}

void TfrmEditTypes::run(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
    }
}

qint64 TfrmEditTypes::currentKey() const
{
    SqlGridModel *q = m_grid->sqlModel();
    const QModelIndex index = m_grid->currentIndex();
    if (!q || !index.isValid())
        return 0;
    return q->value(m_grid->toData(index).row(), QStringLiteral("id")).toLongLong();
}

void TfrmEditTypes::selectKey(qint64 key)
{
    SqlGridModel *q = m_grid->sqlModel();
    const int row = q ? q->findRow(QStringLiteral("id"), key) : -1;
    if (row >= 0)
        m_grid->setCurrentIndex(m_grid->model()->index(row, qMax(0, q->fieldIndex(QStringLiteral("typeName")))));
}

void TfrmEditTypes::refreshTypes()
{
    const qint64 key = currentKey();
    if (!m_grid->sqlModel()) {
        m_grid->openQuery(m_db, TypeListSql(), QStringLiteral("qrTypes"));
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
            SqlGridModel *q = m_grid->sqlModel();
            const QModelIndex index = m_grid->currentIndex();
            edtTypeName->setText(index.isValid()
                                     ? q->value(m_grid->toData(index).row(), QStringLiteral("typeName")).toString()
                                     : QString());
        });
    } else {
        m_grid->sqlModel()->close();
        m_grid->sqlModel()->open();
    }
    selectKey(key);
}

void TfrmEditTypes::addType()
{
    const QString name = edtTypeName->text().trimmed();
    ExecChange(m_db, admin::CurrentRight(), InsertTypeSql(name.isEmpty() ? QStringLiteral("Новый тип") : name));
    const qint64 key = m_db.LastInsertId();
    refreshTypes();
    selectKey(key);
}

void TfrmEditTypes::deleteType()
{
    const qint64 key = currentKey();
    if (key <= 0)
        return;
    ExecChange(m_db, admin::CurrentRight(), DeleteTypeSql(key));
    refreshTypes();
}

void TfrmEditTypes::saveType()
{
    const qint64 key = currentKey();
    if (key <= 0)
        return;
    ExecChange(m_db, admin::CurrentRight(), UpdateTypeSql(edtTypeName->text(), key));
    refreshTypes();
}

// --- item dialog -----------------------------------------------------------------------

TfrmEditSklad::TfrmEditSklad(Database &db, bool added, QWidget *parent) : TfrmDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmEditSklad"));
    setWindowTitle(added ? QStringLiteral("Добавление оборудования") : QStringLiteral("Редактирование оборудования"));
    auto *form = new QFormLayout;
    // neither slash can be typed into the texts
    auto *noSlash = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^/\\\\]*")), this);
    const auto edit = [this, noSlash](const QString &name, int length) {
        auto *e = new QLineEdit(body());
        e->setObjectName(name);
        e->setMaxLength(length);
        e->setValidator(noSlash);
        return e;
    };
    lblId = new QLabel(body());
    lblId->setObjectName(QStringLiteral("lblId"));
    form->addRow(QStringLiteral("Учетный номер:"), lblId);
    edtName = edit(QStringLiteral("edtName"), 100);
    form->addRow(QStringLiteral("Название:"), edtName);
    chbIsPhone = new QCheckBox(QStringLiteral("Это телефонный аппарат"), body());
    chbIsPhone->setObjectName(QStringLiteral("chbIsPhone"));
    chbIsPhone->setToolTip(QStringLiteral("Признак телефонного аппарата"));
    form->addRow(chbIsPhone);
    edtSerNo = edit(QStringLiteral("edtSerNo"), 50);
    form->addRow(QStringLiteral("Серийный номер:"), edtSerNo);
    edtMarka = edit(QStringLiteral("edtMarka"), 100);
    form->addRow(QStringLiteral("Марка:"), edtMarka);
    edtColor = edit(QStringLiteral("edtColor"), 50);
    form->addRow(QStringLiteral("Цвет:"), edtColor);
    cbbType = new QComboBox(body());
    cbbType->setObjectName(QStringLiteral("cbbType"));
    btnType = new QToolButton(body());
    btnType->setObjectName(QStringLiteral("btnType"));
    btnType->setText(QStringLiteral("Выбор"));
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(cbbType, 1);
    typeRow->addWidget(btnType);
    form->addRow(QStringLiteral("Тип:"), typeRow);
    dateIn = MakeDateBox(body(), QStringLiteral("dateIn"));
    form->addRow(QStringLiteral("Поступил:"), dateIn);
    dateOut = MakeDateBox(body(), QStringLiteral("dateOut"));
    form->addRow(QStringLiteral("Сдан:"), dateOut);
    edtInFrom = edit(QStringLiteral("edtInFrom"), 100);
    form->addRow(QStringLiteral("Получил от:"), edtInFrom);
    edtCost = new QDoubleSpinBox(body());
    edtCost->setObjectName(QStringLiteral("edtCost"));
    edtCost->setRange(0, 1e9);
    edtCost->setDecimals(2);
    form->addRow(QStringLiteral("Стоимость:"), edtCost);
    edtNakladn = edit(QStringLiteral("edtNakladn"), 50);
    form->addRow(QStringLiteral("Накладная:"), edtNakladn);
    edtPrim = edit(QStringLiteral("edtPrim"), 255);
    form->addRow(QStringLiteral("Примечание:"), edtPrim);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(form);
    reloadTypes();
    runTypes = [](TfrmEditTypes &types) { return types.exec(); };
    connect(btnType, &QToolButton::clicked, this, &TfrmEditSklad::chooseType);
    setMinimumWidth(400);
    setStoredProperties(0);
    finishSetUp();
    edtName->setFocus();
}

void TfrmEditSklad::reloadTypes()
{
    const qint64 key = PickedKey(cbbType);
    FillPickList(cbbType, m_db, TypePickSql(), QStringLiteral("typeName"), QStringLiteral("id"));
    PickKey(cbbType, key);
}

void TfrmEditSklad::chooseType()
{
    TfrmEditTypes types(m_db, this);
    types.selectKey(PickedKey(cbbType));
    const int result = runTypes(types);
    const qint64 chosen = types.currentKey();
    reloadTypes();
    if (result == QDialog::Accepted && chosen > 0)
        PickKey(cbbType, chosen);
}

void TfrmEditSklad::setEntry(const ScladEntry &e, qint64 key)
{
    lblId->setText(key > 0 ? QString::number(key) : QString());
    edtName->setText(e.name);
    chbIsPhone->setChecked(e.isPhone);
    edtSerNo->setText(e.serNo);
    edtMarka->setText(e.markaEq);
    edtColor->setText(e.color);
    PickKey(cbbType, e.typeEq);
    SetBoxDate(dateIn, e.dataIn);
    SetBoxDate(dateOut, e.dataOut);
    edtInFrom->setText(e.inFrom);
    edtCost->setValue(e.cost);
    edtNakladn->setText(e.nakladn);
    edtPrim->setText(e.prim);
}

ScladEntry TfrmEditSklad::entry() const
{
    ScladEntry e;
    e.name = edtName->text();
    e.isPhone = chbIsPhone->isChecked();
    e.serNo = edtSerNo->text();
    e.markaEq = edtMarka->text();
    e.color = edtColor->text();
    e.typeEq = PickedKey(cbbType);
    e.dataIn = BoxDate(dateIn);
    e.dataOut = BoxDate(dateOut);
    e.inFrom = edtInFrom->text();
    e.cost = edtCost->value();
    e.nakladn = edtNakladn->text();
    e.prim = edtPrim->text();
    return e;
}

// --- list ------------------------------------------------------------------------------

ScladPanel::ScladPanel(Database &db, const LogFile &log, QWidget *parent) : ReferenceBookPanel(db, log, parent)
{
    setList(ScladListSql(), QStringLiteral("qrSclad"));
    setFocusField(QStringLiteral("name"));
    setConnectionRequired(true);
    btnAdd = addActionButton(BookAction::Add, QStringLiteral("btnAdd"), QStringLiteral("Добавить"));
    btnDelete = addActionButton(BookAction::Delete, QStringLiteral("btnDelete"), QStringLiteral("Удалить"));
    btnEdit = addActionButton(BookAction::Edit, QStringLiteral("btnEdit"), QStringLiteral("Изменить"));
    btnPrint = addButton(QStringLiteral("btnPrint"), QStringLiteral("Печать"));
    btnPrint->setPopupMode(QToolButton::InstantPopup);
    for (QToolButton *b : {btnAdd, btnDelete, btnEdit, btnPrint})
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    grid()->setObjectName(QStringLiteral("grSclad"));
    grid()->setExtraFieldsHidden(true);
    grid()->setColumns({MakeColumn(QStringLiteral("id"), QStringLiteral("№"), 40),
                        MakeColumn(QStringLiteral("name"), QStringLiteral("Название"), 160),
                        MakeColumn(QStringLiteral("serNo"), QStringLiteral("Серийный номер"), 110),
                        MakeColumn(QStringLiteral("markaEq"), QStringLiteral("Марка"), 100),
                        MakeColumn(QStringLiteral("Typename"), QStringLiteral("Тип оборудования"), 120),
                        MakeColumn(QStringLiteral("isPhone"), QStringLiteral("Признак ТА"), 70, true),
                        MakeColumn(QStringLiteral("dataIn"), QStringLiteral("Поступил"), 80),
                        MakeColumn(QStringLiteral("dataOut"), QStringLiteral("Сдан"), 80),
                        MakeColumn(QStringLiteral("inFrom"), QStringLiteral("Получен от"), 110),
                        MakeColumn(QStringLiteral("color"), QStringLiteral("Цвет"), 70),
                        MakeColumn(QStringLiteral("cost"), QStringLiteral("Стоимость"), 80),
                        MakeColumn(QStringLiteral("nakladn"), QStringLiteral("Накладная"), 80),
                        MakeColumn(QStringLiteral("prim"), QStringLiteral("Примечание"), 140)});
    runDialog = [](TfrmEditSklad &dialog) { return dialog.exec() == QDialog::Accepted; };
}

void ScladPanel::chooseOnDoubleClick(const std::function<void()> &choose)
{
    disconnect(grid(), &QAbstractItemView::doubleClicked, this, nullptr);
    connect(grid(), &QAbstractItemView::doubleClicked, this, [choose] { choose(); });
}

void ScladPanel::addRow()
{
    if (!admin::AdminAllowed())
        return;
    TfrmEditSklad dialog(database(), true, window());
    if (!runDialog(dialog))
        return;
    ExecChange(database(), admin::CurrentRight(), InsertScladSql(dialog.entry()));
    reopenAt(database().LastInsertId(), MissingRow::Last);
}

void ScladPanel::editRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    const auto text = [this, row](const char *field) {
        return query()->value(row, QString::fromLatin1(field)).toString();
    };
    ScladEntry e;
    e.name = text("name");
    e.serNo = text("serNo");
    e.markaEq = text("markaEq");
    e.typeEq = query()->value(row, QStringLiteral("typeEq")).toLongLong();
    e.isPhone = query()->value(row, QStringLiteral("isPhone")).toInt() == 1;
    e.dataIn = ShownDate(query()->value(row, QStringLiteral("dataIn")));
    e.dataOut = ShownDate(query()->value(row, QStringLiteral("dataOut")));
    e.inFrom = text("inFrom");
    e.color = text("color");
    e.cost = query()->value(row, QStringLiteral("cost")).toDouble();
    e.nakladn = text("nakladn");
    e.prim = text("prim");
    const qint64 key = keyOf(row);
    TfrmEditSklad dialog(database(), false, window());
    dialog.setEntry(e, key);
    if (!runDialog(dialog))
        return;
    ExecChange(database(), admin::CurrentRight(), UpdateScladSql(dialog.entry(), key));
    reopenAt(key, MissingRow::Keep);
}

void ScladPanel::deleteRow(int row)
{
    if (!admin::AdminAllowed())
        return;
    const QString name = query()->value(row, QStringLiteral("name")).toString();
    if (TimedMessageDlg(QStringLiteral("Удаление"), DeleteScladQuestion(name), mtConfirmation, mbYes | mbNo, false,
                        0) != mrYes)
        return;
    ExecChange(database(), admin::CurrentRight(), DeleteScladSql(keyOf(row)));
    refresh();
    selectRow(qMin(row, query()->rowCount() - 1));
}

// --- window ----------------------------------------------------------------------------

TfrmSclad::TfrmSclad(Database &db, bool selecting, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_selecting(selecting)
{
    setObjectName(QStringLiteral("frmSclad"));
    setLayoutSection(QStringLiteral("TfrmSclad"));
    setWindowTitle(QStringLiteral("Склад материалов"));
    setStoredProperties(StoreAll);
    m_panel = new ScladPanel(db, db.log(), body());
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    auto *menu = new QMenu(m_panel->btnPrint);
    const char *items[] = {"Печать списка ТА", "Печать всего", "Поиск установленного оборудования"};
    for (int i = 0; i < 3; ++i) {
        QAction *a = menu->addAction(QString::fromUtf8(items[i]));
        a->setData(100 + i);
        connect(a, &QAction::triggered, this, [this, i] { printList(100 + i); });
    }
    m_panel->btnPrint->setMenu(menu);
    printHook = [this](const QString &templateName, const QString &sql) {
        const QString empty = templateName == QLatin1String("printFind.frf")
                                  ? QStringLiteral("Ничего не найдено")
                                  : QStringLiteral("записей по данному запросу не найдено");
        PrintDirectoryReport(this, m_db, templateName, sql, empty);
    };
    if (selecting) {
        btnOk()->setText(QStringLiteral("Выбрать"));
        btnOk()->setMinimumWidth(btnOk()->sizeHint().width() + 5);
        btnCancel()->hide();
        m_panel->chooseOnDoubleClick([this] {
            if (m_panel->currentRow() >= 0)
                accept();
        });
    }
    resize(900, 450);
    finishSetUp();
    m_panel->grid()->setFocus();
}

bool TfrmSclad::openList()
{
    try {
        m_panel->refresh();
        m_panel->selectRow(0);
        return true;
    } catch (const std::exception &e) {
        ShowPlainMessage(this, ErrorText(e));
        return false;
    }
}

ScladPick TfrmSclad::currentItem() const
{
    const int row = m_panel->currentRow();
    if (row < 0)
        return {};
    SqlGridModel *q = m_panel->query();
    return {q->value(row, QStringLiteral("id")).toLongLong(), q->value(row, QStringLiteral("name")).toString(),
            q->value(row, QStringLiteral("serNo")).toString()};
}

void TfrmSclad::printList(int tag)
{
    if (tag == 100)
        printHook(QStringLiteral("printTA.frf"), PrintPhoneSetsSql());
    else if (tag == 101)
        printHook(QStringLiteral("printSclad.frf"), m_panel->query() ? m_panel->query()->sql() : ScladListSql());
    else
        printHook(QStringLiteral("printFind.frf"), PrintInstalledSql());
}

} // namespace directory
