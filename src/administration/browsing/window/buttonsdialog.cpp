#include "administration/browsing/window/buttonsdialog.h"

#include "administration/browsing/core/viewsettings.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/window/timedmessage.h"

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace browsing {

namespace {

QListWidget *makeList(QWidget *parent, const QString &name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDropIndicatorShown(true);
    return list;
}

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text, const QString &hint)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setFixedWidth(40);
    return button;
}

QStringList texts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

TfrDualList::TfrDualList(const QStringList &captions, const QList<bool> &visible, const QString &buttonsFile,
                         std::function<void()> showDefaults, QWidget *parent)
    : TfrmDialog(parent), m_file(buttonsFile), m_showDefaults(std::move(showDefaults))
{
    setObjectName(QStringLiteral("frDualList"));
    setWindowTitle(QStringLiteral("Настройка кнопок"));
    auto *grid = new QGridLayout(body());
    grid->addWidget(new QLabel(QStringLiteral("Скрытые кнопки:"), body()), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Видимые кнопки:"), body()), 0, 2);
    SrcList = makeList(body(), QStringLiteral("SrcList"));
    DstList = makeList(body(), QStringLiteral("DstList"));
    for (int i = 0; i < captions.size(); ++i)
        (visible.value(i) ? DstList : SrcList)->addItem(captions[i]);
    grid->addWidget(SrcList, 1, 0);
    grid->addWidget(DstList, 1, 2);
    auto *arrows = new QVBoxLayout;
    IncludeBtn =
        makeButton(body(), QStringLiteral("IncludeBtn"), QStringLiteral(">"), QStringLiteral("Добавить выделенную"));
    IncAllBtn =
        makeButton(body(), QStringLiteral("IncAllBtn"), QStringLiteral(">>"), QStringLiteral("Добавить все кнопки"));
    ExcludeBtn =
        makeButton(body(), QStringLiteral("ExcludeBtn"), QStringLiteral("<"), QStringLiteral("Скрыть выделенную"));
    ExAllBtn =
        makeButton(body(), QStringLiteral("ExAllBtn"), QStringLiteral("<<"), QStringLiteral("Скрыть все кнопки"));
    arrows->addStretch(1);
    for (QPushButton *b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
        arrows->addWidget(b);
    arrows->addStretch(1);
    grid->addLayout(arrows, 1, 1);
    btnDefault = new QPushButton(QStringLiteral("Сброс по умолчанию"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnDefault->setToolTip(QStringLiteral("Показывать набор кнопок по умолчанию"));
    buttonBar()->insertWidget(0, btnDefault);

    connect(IncludeBtn, &QPushButton::clicked, this, &TfrDualList::includeSelected);
    connect(IncAllBtn, &QPushButton::clicked, this, &TfrDualList::includeAll);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TfrDualList::excludeSelected);
    connect(ExAllBtn, &QPushButton::clicked, this, &TfrDualList::excludeAll);
    connect(SrcList, &QListWidget::itemDoubleClicked, this, &TfrDualList::includeSelected);
    connect(DstList, &QListWidget::itemDoubleClicked, this, &TfrDualList::excludeSelected);
    connect(btnDefault, &QPushButton::clicked, this, &TfrDualList::resetToDefaults);
    // Drag and drop changes the lists' rows.
    for (QListWidget *list : {SrcList, DstList}) {
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, &TfrDualList::updateButtons);
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, &TfrDualList::updateButtons);
    }
    updateButtons();
    resize(420, 320);
}

QStringList TfrDualList::hiddenCaptions() const
{
    return texts(SrcList);
}

QStringList TfrDualList::visibleCaptions() const
{
    return texts(DstList);
}

void TfrDualList::moveEntries(QListWidget *from, QListWidget *to, bool all)
{
    int first = -1;
    for (int i = 0; i < from->count();) {
        if (all || from->item(i)->isSelected()) {
            if (first < 0)
                first = i;
            to->addItem(from->takeItem(i)->text());
        } else {
            ++i;
        }
    }
    from->clearSelection();
    if (first >= 0 && from->count() > 0) {
        const int row = qMin(first, from->count() - 1);
        from->setCurrentRow(row);
        from->item(row)->setSelected(true);
    }
    updateButtons();
}

void TfrDualList::includeSelected()
{
    moveEntries(SrcList, DstList, false);
}

void TfrDualList::includeAll()
{
    moveEntries(SrcList, DstList, true);
}

void TfrDualList::excludeSelected()
{
    moveEntries(DstList, SrcList, false);
}

void TfrDualList::excludeAll()
{
    moveEntries(DstList, SrcList, true);
}

void TfrDualList::updateButtons()
{
    const bool hidden = SrcList->count() > 0;
    const bool shown = DstList->count() > 0;
    IncludeBtn->setEnabled(hidden);
    IncAllBtn->setEnabled(hidden);
    ExcludeBtn->setEnabled(shown);
    ExAllBtn->setEnabled(shown);
}

void TfrDualList::resetToDefaults()
{
    if (TimedMessageDlg(QStringLiteral("Сброс по умолчанию"), QStringLiteral("   Выполнить?   "), mtConfirmation,
                        mbYes | mbNo, false, 0) != mrYes)
        return;
    QFile::remove(m_file);
    if (m_showDefaults)
        m_showDefaults();
    reject();
}

void TfrDualList::accept()
{
    if (DstList->count() == 0) {
        ShowPlainMessage(this, QStringLiteral("Хотябы одна кнопка должна быть"));
        return;
    }
    try {
        SaveButtonsFile(m_file, visibleCaptions());
    } catch (const std::exception &e) {
        WidgetsLog().dated(QStringLiteral(", ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 0);
        return;
    }
    TfrmDialog::accept();
}

} // namespace browsing
