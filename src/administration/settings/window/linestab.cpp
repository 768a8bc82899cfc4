#include "administration/settings/window/linestab.h"

#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/settings/core/programsettings.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/window/datagrid.h"
#include "shared/window/timedmessage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace settings {

LinesPanel::LinesPanel(Database &db, QWidget *parent)
    : collection::LineConvPanel(db, db.log(), collection::LineConvVariant::Talvora, parent)
{
    right = [] { return admin::CurrentRight(); };
    btnPrint = addButton(QStringLiteral("btnPrint"), QStringLiteral("Печать"), QStringLiteral("Печать списка линий"));
    btnPrint->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QList<GridColumn> columns;
    const auto column = [&columns](const char *field, const QString &caption, int width, bool visible = true) {
        GridColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.caption = caption;
        c.width = width;
        c.visible = visible;
        columns << c;
    };
    column("id", QStringLiteral("id"), 40, false);
    column("n_line", QStringLiteral("Линия"), 70);
    columns.last().alignment = Qt::AlignCenter;
    column("n_number", QStringLiteral("Номер телефона"), 130);
    column("Descr", QStringLiteral("Примечание к линии"), 160);
    column("NameTarPlan", QStringLiteral("Тарифный план"), 140);
    column("PrimTarPlan", QStringLiteral("Примечание к тарифному плану"), 180);
    column("tarPlan", QStringLiteral("tarPlan"), 40, false);
    column("idPlan", QStringLiteral("idPlan"), 40, false);
    grConvertLine->setColumns(columns);
}

void LinesPanel::addRow()
{
    if (admin::AdminAllowed())
        collection::LineConvPanel::addRow();
}

void LinesPanel::editRow(int row)
{
    if (admin::AdminAllowed())
        collection::LineConvPanel::editRow(row);
}

void LinesPanel::deleteRow(int row)
{
    if (admin::AdminAllowed())
        collection::LineConvPanel::deleteRow(row);
}

LinesTab::LinesTab(Database &db, const ProgramSettings &settings, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *conversion = new QGroupBox(QStringLiteral("Преобразование номеров линий в телефоны линий"), this);
    auto *conversionLayout = new QVBoxLayout(conversion);
    chbLineConv = new QCheckBox(QStringLiteral("Включено"), conversion);
    chbLineConv->setObjectName(QStringLiteral("chbAlowConvLines"));
    chbLineConv->setToolTip(QStringLiteral("При импорте звонков заменять номер линии номером телефона линии"));
    chbLineConv->setChecked(settings.alowConvLines);
    conversionLayout->addWidget(chbLineConv);
    layout->addWidget(conversion);
    m_panel = new LinesPanel(db, this);
    layout->addWidget(m_panel, 1);
    connect(m_panel->btnPrint, &QToolButton::clicked, this, &LinesTab::printRequested);
}

void LinesTab::activate()
{
    try {
        m_panel->refresh();
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка: ") + ErrorText(e));
    }
}

void LinesTab::store(ProgramSettings &settings) const
{
    settings.alowConvLines = chbLineConv->isChecked();
}

} // namespace settings
