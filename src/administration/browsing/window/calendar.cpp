#include "administration/browsing/window/calendar.h"

#include "administration/browsing/core/periods.h"
#include "administration/browsing/core/searches.h"
#include "administration/browsing/window/perioddialog.h"
#include "shared/core/helptopics.h"
#include "shared/core/textutils.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace browsing {

TfrmCalendar::TfrmCalendar(const QStringList &names, const QStringList &keys, QWidget *parent)
    : TfrmDialog(parent), m_keys(keys)
{
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowTitle(QStringLiteral("Календарь"));
    setHelpTopic(helptopics::TopicSettings);
    auto *form = new QFormLayout(body());
    lblInfo = new QLabel(QStringLiteral("Выберите период тарификации"), body());
    form->addRow(lblInfo);
    const QDate today = QDate::currentDate();
    dp1 = new QDateEdit(FirstOfMonth(today), body());
    dp2 = new QDateEdit(today, body());
    for (QDateEdit *d : {dp1, dp2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    }
    dp1->setObjectName(QStringLiteral("dp1"));
    dp2->setObjectName(QStringLiteral("dp2"));
    form->addRow(QStringLiteral("С:"), dp1);
    form->addRow(QStringLiteral("По:"), dp2);
    cbbOrg = new QComboBox(body());
    cbbOrg->setObjectName(QStringLiteral("cbbOrg"));
    cbbOrg->addItems(names);
    cbbOrg->setCurrentIndex(names.isEmpty() ? -1 : 0);
    form->addRow(QStringLiteral("Организация:"), cbbOrg);
    btnQuick = new QToolButton(body());
    btnQuick->setText(QStringLiteral("Быстрый выбор периода дат"));
    btnQuick->setToolTip(QStringLiteral("Выбрать даты"));
    form->addRow(btnQuick);
    connect(btnQuick, &QToolButton::clicked, this, [this] {
        QDate first, last;
        MonthBounds(QDate::currentDate(), first, last);
        QDateTime start(first, QTime(0, 0)), end(last, QTime(0, 0));
        if (AskPeriod(start, end, QString(), this)) {
            dp1->setDate(start.date());
            dp2->setDate(end.date());
        }
    });
    btnOk()->setText(QStringLiteral("Выполнить тарификацию"));
    finishSetUp();
}

QString TfrmCalendar::orgKey() const
{
    return m_keys.value(cbbOrg->currentIndex(), QString::fromLatin1(AllOrgKey));
}

bool AskRatingPeriod(QWidget *parent, QComboBox *mainSelector, const QStringList &keys, QDate &from, QDate &to,
                     QString &orgKey, QString &orgText)
{
    QStringList names;
    for (int i = 0; i < mainSelector->count(); ++i)
        names << mainSelector->itemText(i);
    if (names.isEmpty()) {
        names << QStringLiteral("<ВСЕ>");
    }
    QStringList allKeys = keys;
    if (allKeys.isEmpty())
        allKeys << QString::fromLatin1(AllOrgKey);
    TfrmCalendar dialog(names, allKeys, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    from = dialog.dp1->date();
    to = dialog.dp2->date();
    orgKey = dialog.orgKey();
    orgText = dialog.cbbOrg->currentText();
    return true;
}

} // namespace browsing
