#include "administration/browsing/window/sprcodes.h"

#include "administration/browsing/core/codereference.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/referencebook.h"
#include "shared/core/sqlgridmodel.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace browsing {

TfrmSprCodes::TfrmSprCodes(Database &db, QWidget *parent) : TfrmDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmSprCodes"));
    setWindowTitle(QStringLiteral("Справочник кодов городов (Ctrl+F1)"));
    auto *layout = new QVBoxLayout(body());
    auto *top = new QGridLayout;
    cbbTarPlanSelect = new QComboBox(body());
    cbbZone = new QComboBox(body());
    edtKod = new QLineEdit(body());
    edtName = new QLineEdit(body());
    edtKod->setClearButtonEnabled(true);
    edtName->setClearButtonEnabled(true);
    edtKod->setStatusTip(QStringLiteral("Поиск кода города или местной службы"));
    edtName->setStatusTip(QStringLiteral("Поиск по названию города или местной службы"));
    top->addWidget(new QLabel(QStringLiteral("Тарифный план:"), body()), 0, 0);
    top->addWidget(cbbTarPlanSelect, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Зона:"), body()), 0, 2);
    top->addWidget(cbbZone, 0, 3);
    top->addWidget(new QLabel(QStringLiteral("Код:"), body()), 1, 0);
    top->addWidget(edtKod, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Название:"), body()), 1, 2);
    top->addWidget(edtName, 1, 3);
    layout->addLayout(top);
    grid = new DataGrid(body());
    grid->setObjectName(QStringLiteral("grCodes"));
    grid->setLogFile(db.log());
    const char *columns[][2] = {{"mask", "Код номера"},
                                {"pDirection", "Направление звонка"},
                                {"costDay", "Тариф основной"},
                                {"costNight", "Тариф льготный"},
                                {"costMestDay", "Местный основной"},
                                {"costMestNight", "Местный льготный"},
                                {"formula", "Расчет"},
                                {"zone", "Зона"}};
    QList<GridColumn> gridColumns;
    for (const auto &c : columns) {
        GridColumn column;
        column.fieldName = QString::fromLatin1(c[0]);
        column.caption = QString::fromUtf8(c[1]);
        // Prices as plain decimals, a small one too.
        if (column.fieldName.startsWith(QLatin1String("cost")))
            column.displayFormat = kPriceDisplayFormat;
        gridColumns << column;
    }
    grid->setColumns(gridColumns);
    query = new SqlGridModel(db, this);
    query->setName(QStringLiteral("qrCodes"));
    grid->setDataModel(query);
    layout->addWidget(grid, 1);
    pnlCtrl = new QLabel(this);
    buttonBar()->insertWidget(0, pnlCtrl, 1);
    lblCount = new QLabel(QStringLiteral("0/0 "), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    buttonBar()->insertWidget(0, lblCount);
    // An open list has a current code, the first one until the user moves.
    connect(query, &QAbstractItemModel::modelReset, this, [this] {
        if (!grid->currentIndex().isValid() && grid->model() && grid->model()->rowCount() > 0)
            grid->setCurrentIndex(grid->model()->index(0, 0));
        showCount();
    });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmSprCodes::showCount);
    btnCancel()->hide();
    // a sort click re-sorts the codes through the grid itself

    try {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, codereference::PlanListQuery(), true);
        while (q.next()) {
            cbbTarPlanSelect->addItem(q.value(QStringLiteral("NameTarPlan")).toString());
            m_planIds << q.value(QStringLiteral("idPlan")).toLongLong();
        }
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка заполнения списка: ") + ErrorText(e));
    }
    try {
        cbbZone->addItem(QStringLiteral("<Все зоны>"));
        m_zoneIds << -1;
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, codereference::ZoneListQuery(), true);
        while (q.next()) {
            cbbZone->addItem(q.value(1).toString());
            m_zoneIds << q.value(0).toLongLong();
        }
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка заполнения списка зон ") + ErrorText(e));
    }
    cbbZone->setCurrentIndex(0);
    const auto safe = [this](void (TfrmSprCodes::*f)()) {
        return [this, f] {
            try {
                (this->*f)();
            } catch (const std::exception &e) {
                TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 10);
            }
        };
    };
    connect(cbbTarPlanSelect, qOverload<int>(&QComboBox::activated), this, safe(&TfrmSprCodes::planChosen));
    connect(cbbZone, qOverload<int>(&QComboBox::activated), this, safe(&TfrmSprCodes::zoneChosen));
    connect(edtKod, &QLineEdit::textEdited, this, safe(&TfrmSprCodes::searchCode));
    connect(edtName, &QLineEdit::textEdited, this, safe(&TfrmSprCodes::searchName));
    if (!m_planIds.isEmpty()) {
        cbbTarPlanSelect->setCurrentIndex(0);
        safe (&TfrmSprCodes::planChosen)();
    }
    resize(900, 600);
    finishSetUp();
}

qint64 TfrmSprCodes::planId() const
{
    return m_planIds.value(cbbTarPlanSelect->currentIndex(), 0);
}

void TfrmSprCodes::showCount()
{
    const QModelIndex current = grid->currentIndex();
    lblCount->setText(referencebook::RowCounterText(current.isValid() ? current.row() : -1,
                                                    grid->model() ? grid->model()->rowCount() : 0));
}

void TfrmSprCodes::openSql(const QString &sql, const QString &errorPrefix)
{
    try {
        query->setSql(sql);
        query->open();
    } catch (const std::exception &e) {
        throw AppError(errorPrefix + ErrorText(e), ErrorKindOf(e));
    }
}

void TfrmSprCodes::planChosen()
{
    openSql(codereference::PlanCodesQuery(planId()), QStringLiteral("Ошибка № 56F открытия справочника:  "));
    pnlCtrl->setText(QStringLiteral("Тарифный план: ") + cbbTarPlanSelect->currentText().toUpper());
}

void TfrmSprCodes::zoneChosen()
{
    query->setSql(codereference::PlanCodesQuery(planId(), m_zoneIds.value(cbbZone->currentIndex(), -1)));
    try {
        ReopenKeepingRow(*query, grid, QString(), m_db.log());
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Ошибка №  ") + ErrorText(e), ErrorKindOf(e));
    }
}

void TfrmSprCodes::searchCode()
{
    cbbZone->setCurrentIndex(0);
    openSql(codereference::CodeSearchQuery(planId(), edtKod->text()), QStringLiteral("Ошибка №  "));
}

void TfrmSprCodes::searchName()
{
    cbbZone->setCurrentIndex(0);
    openSql(codereference::NameSearchQuery(planId(), edtName->text()), QStringLiteral("Ошибка №  "));
}

} // namespace browsing
