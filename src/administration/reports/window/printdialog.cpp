#include "administration/reports/window/printdialog.h"

#include "administration/reports/core/pageranges.h"
#include "administration/reports/window/helphook.h"
#include "administration/reports/window/printerchoice.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

const QString kCaption = QStringLiteral("Печать");

void logError(const char *number, const std::exception &e)
{
    WidgetsLog().tryDated(QStringLiteral(", Error № ") + QLatin1String(number) + QLatin1Char(' ') + ErrorText(e));
}

// An 18 x 16 printer: the theme's icon, or a small drawn one.
QPixmap printerIcon()
{
    static const QPixmap icon = [] {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("printer"));
        if (!themed.isNull())
            return themed.pixmap(QSize(18, 16));
        QPixmap p(18, 16);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setPen(Qt::black);
        g.setBrush(Qt::white);
        g.drawRect(5, 1, 8, 5); // paper in
        g.setBrush(QColor(0xC0, 0xC0, 0xC0));
        g.drawRect(1, 6, 16, 6); // body
        g.setBrush(Qt::white);
        g.drawRect(4, 11, 10, 4); // paper out
        g.setPen(QColor(0x00, 0x80, 0x00));
        g.drawPoint(15, 8); // lamp
        return p;
    }();
    return icon;
}

// The printer list's entries: the icon, and the name 24 pixels from the left edge.
class PrinterItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        try {
            QStyleOptionViewItem o = option;
            initStyleOption(&o, index);
            const QString name = o.text;
            o.text.clear();
            o.icon = QIcon();
            const QWidget *w = o.widget;
            QStyle *style = w ? w->style() : QApplication::style();
            style->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
            const QPixmap icon = printerIcon();
            const QRect r = option.rect;
            painter->drawPixmap(r.left() + 2, r.top() + (r.height() - icon.height()) / 2, icon);
            painter->save();
            painter->setPen(o.palette.color(QPalette::Normal, (option.state & QStyle::State_Selected)
                                                                  ? QPalette::HighlightedText
                                                                  : QPalette::Text));
            painter->drawText(r.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
            painter->restore();
        } catch (const std::exception &e) {
            logError("126d", e);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(qMax(s.height(), 18));
        return s;
    }
};

} // namespace

TfrPrintForm::TfrPrintForm(PrinterChoice &printers, int pageCount, int currentPage, QWidget *parent)
    : QDialog(parent), m_choice(printers), m_pageCount(pageCount), m_currentPage(currentPage)
{
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    buildControls();
    fillPrinters();
}

void TfrPrintForm::buildControls()
{
    auto *outer = new QVBoxLayout(this);

    auto *printerBox = new QGroupBox(QStringLiteral("Принтер: "), this);
    auto *printerRow = new QHBoxLayout(printerBox);
    m_printers = new QListWidget(printerBox);
    m_printers->setObjectName(QStringLiteral("lbPrinters"));
    m_printers->setItemDelegate(new PrinterItemDelegate(m_printers));
    m_printers->setMinimumHeight(80);
    printerRow->addWidget(m_printers, 1);
    m_properties = new QPushButton(QStringLiteral("Свойства"), printerBox);
    m_properties->setObjectName(QStringLiteral("btnProperties"));
    printerRow->addWidget(m_properties, 0, Qt::AlignTop);
    outer->addWidget(printerBox);

    auto *copiesRow = new QHBoxLayout;
    copiesRow->addWidget(new QLabel(QStringLiteral("Копий:"), this));
    m_copies = new QLineEdit(QStringLiteral("1"), this);
    m_copies->setObjectName(QStringLiteral("edCopies"));
    m_copies->setMaximumWidth(60);
    copiesRow->addWidget(m_copies);
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    m_copiesUp = new QToolButton(this);
    m_copiesUp->setObjectName(QStringLiteral("btnCopiesUp"));
    m_copiesUp->setArrowType(Qt::UpArrow);
    m_copiesDown = new QToolButton(this);
    m_copiesDown->setObjectName(QStringLiteral("btnCopiesDown"));
    m_copiesDown->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_copiesUp, m_copiesDown}) {
        b->setFixedSize(16, 11);
        arrows->addWidget(b);
    }
    copiesRow->addLayout(arrows);
    copiesRow->addStretch(1);
    outer->addLayout(copiesRow);

    auto *pagesBox = new QGroupBox(QStringLiteral("Страницы: "), this);
    auto *pages = new QGridLayout(pagesBox);
    m_all = new QRadioButton(QStringLiteral("Все: "), pagesBox);
    m_all->setObjectName(QStringLiteral("rbAll"));
    m_all->setChecked(true);
    m_current = new QRadioButton(QStringLiteral("Текущая страница: "), pagesBox);
    m_current->setObjectName(QStringLiteral("rbCurrent"));
    m_numbered = new QRadioButton(QStringLiteral("Номера: "), pagesBox);
    m_numbered->setObjectName(QStringLiteral("rbNumbers"));
    m_numbers = new QLineEdit(pagesBox);
    m_numbers->setObjectName(QStringLiteral("edNumbers"));
    m_numbers->installEventFilter(this);
    auto *explanation = new QLabel(
        QStringLiteral("Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12"), pagesBox);
    explanation->setWordWrap(true);
    pages->addWidget(m_all, 0, 0, 1, 2);
    pages->addWidget(m_current, 1, 0, 1, 2);
    pages->addWidget(m_numbered, 2, 0);
    pages->addWidget(m_numbers, 2, 1);
    pages->addWidget(explanation, 3, 0, 1, 2);
    outer->addWidget(pagesBox);

    auto *buttons = new QHBoxLayout;
    m_help = new QPushButton(QStringLiteral("?"), this);
    m_help->setObjectName(QStringLiteral("btnHelp"));
    m_help->setToolTip(QStringLiteral("Помощь"));
    m_help->setAutoDefault(false);
    buttons->addWidget(m_help);
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("ОК"), this);
    m_ok->setObjectName(QStringLiteral("btnOk"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);

    for (QPushButton *b : {m_properties, m_cancel})
        b->setAutoDefault(false);

    connect(m_printers, &QListWidget::currentRowChanged, this, [this] { printerChosen(); });
    connect(m_properties, &QPushButton::clicked, this, [this] { showProperties(); });
    connect(m_copiesUp, &QToolButton::clicked, this, [this] { stepCopies(1); });
    connect(m_copiesDown, &QToolButton::clicked, this, [this] { stepCopies(-1); });
    connect(m_numbered, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_numbers->setFocus(Qt::OtherFocusReason);
    });
    connect(m_help, &QPushButton::clicked, this, [] { ShowHelpTopic(1000); });
    connect(m_ok, &QPushButton::clicked, this, &TfrPrintForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TfrPrintForm::reject);

    m_current->setEnabled(m_currentPage >= 1 && m_currentPage <= m_pageCount);
}

void TfrPrintForm::fillPrinters()
{
    m_filling = true;
    try {
        m_printers->clear();
        for (const QString &name : m_choice.printerNames())
            m_printers->addItem(name);
        m_openingPrinter = m_choice.currentPrinter();
        selectCurrentInList();
    } catch (const std::exception &e) {
        logError("119d", e);
    }
    m_filling = false;
}

void TfrPrintForm::selectCurrentInList()
{
    const bool filling = m_filling;
    m_filling = true;
    const QString current = m_choice.currentPrinter();
    for (int i = 0; i < m_printers->count(); ++i)
        if (m_printers->item(i)->text() == current) {
            m_printers->setCurrentRow(i);
            break;
        }
    m_filling = filling;
}

void TfrPrintForm::printerChosen()
{
    if (m_filling || !m_printers->currentItem())
        return;
    try {
        m_choice.selectPrinter(m_printers->currentItem()->text());
    } catch (const std::exception &) {
        // a printer that cannot be chosen leaves the report's printer as it was
    }
}

void TfrPrintForm::showProperties()
{
    try {
        m_choice.editProperties(this);
        selectCurrentInList();
    } catch (const std::exception &e) {
        TimedMessageDlg(kCaption, ErrorText(e), mtError, mbOK, false, 0);
    }
}

int TfrPrintForm::copiesOrComplain()
{
    bool ok = false;
    const int n = m_copies->text().trimmed().toInt(&ok);
    if (ok && n >= 1)
        return n;
    TimedMessageDlg(kCaption,
                    QStringLiteral("Число копий должно быть целым числом не меньше 1: \"") + m_copies->text() +
                        QLatin1Char('"'),
                    mtError, mbOK, false, 0);
    m_copies->setFocus(Qt::OtherFocusReason);
    m_copies->selectAll();
    return 0;
}

void TfrPrintForm::stepCopies(int step)
{
    bool ok = false;
    const int n = m_copies->text().trimmed().toInt(&ok);
    if (!ok) {
        copiesOrComplain();
        return;
    }
    m_copies->setText(QString::number(qMax(1, n + step)));
}

void TfrPrintForm::accept()
{
    const int copies = copiesOrComplain();
    if (copies == 0)
        return;
    PrintOptions options;
    options.copies = copies;
    if (m_numbered->isChecked()) {
        const PageRangeResult pages = ParsePageRanges(m_numbers->text(), m_pageCount);
        if (!pages.ok()) {
            TimedMessageDlg(kCaption, pages.error, mtError, mbOK, false, 0);
            m_numbers->setFocus(Qt::OtherFocusReason);
            return;
        }
        options.pages = pages.pages;
    } else if (m_current->isChecked()) {
        options.pages = {m_currentPage};
    }
    try {
        options.printerName = m_choice.currentPrinter();
    } catch (const std::exception &e) {
        TimedMessageDlg(kCaption, ErrorText(e), mtError, mbOK, false, 0);
        return;
    }
    m_options = options;
    QDialog::accept();
}

void TfrPrintForm::done(int result)
{
    if (result != Accepted) {
        try {
            if (!m_openingPrinter.isEmpty() && m_choice.currentPrinter() != m_openingPrinter)
                m_choice.selectPrinter(m_openingPrinter);
        } catch (const std::exception &e) {
            logError("121d", e);
        }
    }
    QDialog::done(result);
}

bool TfrPrintForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_numbers && event->type() == QEvent::MouseButtonPress)
        m_numbered->setChecked(true);
    return QDialog::eventFilter(watched, event);
}

void TfrPrintForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrPrintForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(1000);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace reports
