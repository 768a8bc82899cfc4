#include "administration/settings/window/firmtab.h"

#include "administration/admin/core/login.h"
#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/window/timedmessage.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace settings {

FirmTab::FirmTab(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    auto *layout = new QGridLayout(this);
    const QList<FirmField> &fields = FirmFields();
    // Two columns of boxes: the firm's own data, then its bank and people.
    const int perColumn = (static_cast<int>(fields.size()) + 1) / 2;
    for (int i = 0; i < fields.size(); ++i) {
        const FirmField &f = fields[i];
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edt_") + f.column);
        edit->setMaxLength(f.maxLength);
        if (!f.allowsSlash)
            edit->installEventFilter(this);
        auto *label = new QLabel(f.label, this);
        label->setBuddy(edit);
        const int row = i % perColumn;
        const int column = (i / perColumn) * 2;
        layout->addWidget(label, row, column);
        layout->addWidget(edit, row, column + 1);
        m_edits.insert(f.column, edit);
    }
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(perColumn, 1);
}

bool FirmTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text == QLatin1String("/") || text == QLatin1String("\\"))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FirmTab::activate()
{
    if (m_loaded)
        return;
    try {
        m_record = LoadFirm(m_db);
    } catch (const std::exception &e) {
        ShowPlainMessage(this, QStringLiteral("Ошибка: ") + ErrorText(e));
        return;
    }
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        it.value()->setText(m_record.values.value(it.key()));
    m_loaded = true;
}

void FirmTab::closing()
{
    if (!m_loaded)
        return;
    FirmRecord edited = m_record;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        edited.values.insert(it.key(), it.value()->text());
    if (edited.values == m_record.values)
        return;
    // A failed save loses the edit; the row keeps what it had.
    if (SaveFirm(m_db, admin::CurrentRight(), edited))
        m_record = edited;
}

} // namespace settings
