#include "administration/reports/window/reportpreview.h"

#include "administration/reports/core/reportfile.h"
#include "administration/reports/core/reportpdf.h"
#include "administration/reports/core/reportrender.h"
#include "administration/reports/window/pageview.h"
#include "administration/reports/window/reportprinter.h"
#include "shared/core/apperror.h"
#include "shared/window/timedmessage.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// The zoom list: a percentage, or one of the two fitting modes.
constexpr int kFitWidth = -1;
// Both modes are negative, so they cannot be mistaken for a percentage stored in the same list.
constexpr int kWholePage = -2;
// Must stay in ascending order: stepZoom() finds the neighbouring step by its place in the array.
const int kPercents[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};

const QString kFrpFilter = QStringLiteral("Подготовленный отчет (*.frp)");
const QString kPdfFilter = QStringLiteral("Adobe Acrobat PDF (*.pdf)");
const QString kXlsxFilter = QStringLiteral("Excel (*.xlsx)");

// Adds the button at the end of the layout, so the order of the calls is the order on the toolbar.
QToolButton *Button(QWidget *parent, QLayout *layout, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    layout->addWidget(b);
    return b;
}

// Large enough for a landscape page at the width of the window, and never larger than
// the screen: on a small laptop screen the window and its frame stay in view.
QSize InitialSize(const QScreen *screen)
{
    const QSize preferred(1000, 750);
    if (!screen)
        return preferred;
    const QSize available = screen->availableGeometry().size();
    // With 1920x1040 available, three quarters is 1440x780, which exceeds the preferred size and
    // is used. With 1024x728 the preferred 1000x750 is cut to nine tenths, 922x655. The upper
    // bound has to come last to win over the preferred size.
    return preferred.expandedTo(available * 0.75).boundedTo(available * 0.9);
}

} // namespace

ReportPreview::ReportPreview(PreparedReport report, PageProducer producer, QWidget *parent)
    : QDialog(parent), m_report(std::move(report)), m_producer(std::move(producer))
{
    showTitle();
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    resize(InitialSize(screen()));
    buildView();

    m_layoutTimer = new QTimer(this);
    // An interval of 0 fires whenever the event loop has handled what was waiting, so the window
    // answers the user between two steps of the layout.
    m_layoutTimer->setInterval(0);
    connect(m_layoutTimer, &QTimer::timeout, this, &ReportPreview::layOutMore);
    // Without a producer the report is already complete, and the timer stays idle.
    if (m_producer)
        m_layoutTimer->start();
    m_view->setReport(&m_report);
    // Needs the timer to exist, since it asks isLayingOut().
    updatePageBox();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildView()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    layout->addLayout(bar);

    m_zoom = new QComboBox(this);
    m_zoom->setToolTip(QStringLiteral("Масштаб"));
    m_zoom->addItem(QStringLiteral("По ширине"), kFitWidth);
    m_zoom->addItem(QStringLiteral("Страница целиком"), kWholePage);
    for (int p : kPercents)
        m_zoom->addItem(QStringLiteral("%1%").arg(p), p);
    bar->addWidget(m_zoom);
    // Connected after the list is filled: adding the first item changes the current index, and
    // applyZoom() would then use m_view before it is created below.
    connect(m_zoom, &QComboBox::currentIndexChanged, this, &ReportPreview::applyZoom);

    connect(Button(this, bar, QStringLiteral("|<"), QStringLiteral("Первая страница (Home)")), &QToolButton::clicked,
            this, &ReportPreview::firstPage);
    connect(Button(this, bar, QStringLiteral("<"), QStringLiteral("Предыдущая страница (PgUp)")), &QToolButton::clicked,
            this, &ReportPreview::previousPage);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setToolTip(QStringLiteral("Номер страницы"));
    // Typing 12 then reports one value when the entry is finished, instead of going to page 1 on
    // the way.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    // The box counts from 1 and the pages from 0. The flag tells the user's change from one made
    // by updatePageBox().
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_updatingPageBox)
            goToPage(value - 1);
    });
    m_pageCount = new QLabel(this);
    bar->addWidget(m_pageCount);
    connect(Button(this, bar, QStringLiteral(">"), QStringLiteral("Следующая страница (PgDn)")), &QToolButton::clicked,
            this, &ReportPreview::nextPage);
    connect(Button(this, bar, QStringLiteral(">|"), QStringLiteral("Последняя страница (End)")), &QToolButton::clicked,
            this, &ReportPreview::lastPage);

    bar->addSpacing(12);
    m_findText = new QLineEdit(this);
    m_findText->setPlaceholderText(QStringLiteral("Найти текст"));
    m_findText->setClearButtonEnabled(true);
    bar->addWidget(m_findText);
    connect(m_findText, &QLineEdit::returnPressed, this, &ReportPreview::find);
    connect(Button(this, bar, QStringLiteral("Найти"), QStringLiteral("Найти далее (F3)")), &QToolButton::clicked, this,
            &ReportPreview::find);

    bar->addSpacing(12);
    connect(Button(this, bar, QStringLiteral("Печать"), QStringLiteral("Печать (Ctrl+P)")), &QToolButton::clicked, this,
            &ReportPreview::print);
    connect(Button(this, bar, QStringLiteral("Сохранить"), QStringLiteral("Сохранить отчет (Ctrl+S)")),
            &QToolButton::clicked, this, &ReportPreview::save);
    connect(Button(this, bar, QStringLiteral("Открыть"), QStringLiteral("Открыть сохраненный отчет (Ctrl+O)")),
            &QToolButton::clicked, this, &ReportPreview::open);
    bar->addStretch();
    connect(Button(this, bar, QStringLiteral("Закрыть"), QStringLiteral("Закрыть (Esc)")), &QToolButton::clicked, this,
            &ReportPreview::reject);

    m_view = new PageView(this);
    layout->addWidget(m_view, 1);
    // Scrolling in the view can change the current page too, and the box has to follow.
    connect(m_view, &PageView::currentPageChanged, this, &ReportPreview::updatePageBox);
    m_status = new QLabel(this);
    layout->addWidget(m_status);

    // Plus and minus are listed a second time for the keypad, whose keys carry their own modifier;
    // the equals key zooms in as well, so that plus needs no Shift where they share a key.
    const struct {
        QKeySequence keys;
        void (ReportPreview::*slot)();
    } shortcuts[] = {
        {QKeySequence(Qt::Key_PageUp), &ReportPreview::previousPage},
        {QKeySequence(Qt::Key_PageDown), &ReportPreview::nextPage},
        {QKeySequence(Qt::Key_Home), &ReportPreview::firstPage},
        {QKeySequence(Qt::Key_End), &ReportPreview::lastPage},
        {QKeySequence(Qt::Key_Plus), &ReportPreview::zoomIn},
        {QKeySequence(Qt::Key_Equal), &ReportPreview::zoomIn},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), &ReportPreview::zoomIn},
        {QKeySequence(Qt::Key_Minus), &ReportPreview::zoomOut},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Minus), &ReportPreview::zoomOut},
        {QKeySequence(Qt::CTRL | Qt::Key_P), &ReportPreview::print},
        {QKeySequence(Qt::CTRL | Qt::Key_S), &ReportPreview::save},
        {QKeySequence(Qt::CTRL | Qt::Key_O), &ReportPreview::open},
        {QKeySequence(Qt::Key_F3), &ReportPreview::find},
    };
    for (const auto &s : shortcuts)
        connect(new QShortcut(s.keys, this), &QShortcut::activated, this, s.slot);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this, [this] {
        m_findText->setFocus();
        m_findText->selectAll();
    });
    m_view->setFocus();
}

bool ReportPreview::isLayingOut() const
{
    return m_layoutTimer->isActive();
}

void ReportPreview::layOutMore()
{
    bool more = false;
    try {
        // The producer works on m_report in place and returns whether another call is needed.
        more = m_producer(m_report);
    } catch (const std::exception &e) {
        // Stopped before the message is shown, so the timer cannot call the failed producer again
        // while the message is open. The pages made so far stay in view.
        stopLayout();
        m_view->pagesAdded();
        updatePageBox();
        showError(ErrorText(e));
        return;
    }
    // Comes before updatePageBox(), which clears the progress text only when the timer no longer
    // runs.
    if (!more)
        stopLayout();
    m_view->pagesAdded();
    updatePageBox();
}

void ReportPreview::stopLayout()
{
    m_layoutTimer->stop();
    // Dropping the producer releases whatever it holds; it is called only while the timer is
    // active.
    m_producer = {};
}

void ReportPreview::finishLayout()
{
    // Lays out the rest without going back to the event loop. A failure ends the loop as well,
    // because layOutMore() then stops the timer.
    while (isLayingOut())
        layOutMore();
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

void ReportPreview::goToPage(int index)
{
    // The index counts from 0 and is passed on unchecked: previousPage() on the first page gives
    // -1, and so does lastPage() on an empty report.
    m_view->showPage(index);
}

void ReportPreview::firstPage()
{
    goToPage(0);
}
void ReportPreview::previousPage()
{
    goToPage(currentPage() - 1);
}
void ReportPreview::nextPage()
{
    goToPage(currentPage() + 1);
}
void ReportPreview::lastPage()
{
    // During the layout this is the last page made so far.
    goToPage(pageCount() - 1);
}

QString ReportPreview::pageCountText() const
{
    return m_pageCount->text();
}

QString ReportPreview::statusText() const
{
    return m_status->text();
}

void ReportPreview::updatePageBox()
{
    // setRange() and setValue() can both emit valueChanged; the flag keeps that from moving the
    // view.
    m_updatingPageBox = true;
    // An empty report gives the range 0 to 0. In a report of 10 pages, index 2 shows as 3 beside
    // "из 10".
    m_pageBox->setRange(pageCount() > 0 ? 1 : 0, pageCount());
    m_pageBox->setValue(pageCount() > 0 ? currentPage() + 1 : 0);
    m_updatingPageBox = false;
    m_pageCount->setText(QStringLiteral("из %1").arg(pageCount()));
    // Once the layout has ended only the progress text is removed, so another message, such as a
    // failed search, stays.
    if (isLayingOut())
        m_status->setText(QStringLiteral("Формирование отчета: %1 стр.").arg(pageCount()));
    else if (m_status->text().startsWith(QStringLiteral("Формирование отчета")))
        m_status->clear();
}

void ReportPreview::applyZoom()
{
    const int value = m_zoom->currentData().toInt();
    if (value == kFitWidth)
        m_view->setZoom(PageView::ZoomMode::FitWidth);
    else if (value == kWholePage)
        m_view->setZoom(PageView::ZoomMode::WholePage);
    else
        m_view->setZoom(PageView::ZoomMode::Percent, value);
}

void ReportPreview::stepZoom(int direction)
{
    // Starts from the zoom really in use, so stepping works from the fitting modes too: a page
    // fitted at 87% goes in to 100 and out to 75.
    const double now = m_view->zoomPercent();
    int target = -1;
    if (direction > 0) {
        // The half percent allows for rounding: 99.7 counts as 100, so the next step in is 125.
        // The first larger value ends this loop, while the loop for zooming out runs on and keeps
        // the last smaller one.
        for (int p : kPercents)
            if (p > now + 0.5) {
                target = p;
                break;
            }
    } else {
        for (int p : kPercents)
            if (p < now - 0.5)
                target = p;
    }
    // Changing the index calls applyZoom() through the list's signal. At either end of the steps
    // target stays -1 and nothing happens.
    if (target > 0)
        m_zoom->setCurrentIndex(m_zoom->findData(target));
}

void ReportPreview::zoomIn()
{
    stepZoom(1);
}
void ReportPreview::zoomOut()
{
    stepZoom(-1);
}

bool ReportPreview::findNext(const QString &text)
{
    const int pages = pageCount();
    if (text.isEmpty() || pages == 0)
        return false;
    // Go on after the last text found when it is still in view; else from the current page.
    int startPage = currentPage();
    int startItem = 0;
    // The same text in another case still counts as the same search. If the user has moved to
    // another page, the search starts at the top of that page.
    if (text.compare(m_foundText, Qt::CaseInsensitive) == 0 && m_foundPage == currentPage()) {
        startPage = m_foundPage;
        startItem = m_foundItem + 1;
    }
    // The starting page is visited twice, first after the last match and finally up to and
    // including it. With 3 pages and a match at page 1, item 4, the order is page 1 from item 5,
    // page 2, page 0, then page 1 items 0 to 4, so a sole match is found again.
    for (int step = 0; step <= pages; ++step) {
        const int p = (startPage + step) % pages;
        const Page &page = m_report.pages[p];
        const int first = step == 0 ? startItem : 0;
        const int end = step == pages ? startItem : int(page.items.size());
        for (int i = first; i < end; ++i) {
            const PageItem &item = page.items[i];
            if (item.kind == PageItem::Kind::Text && PageText(page, item, pages).contains(text, Qt::CaseInsensitive)) {
                m_foundText = text;
                m_foundPage = p;
                m_foundItem = i;
                m_view->setHighlight(p, i);
                goToPage(p);
                m_status->clear();
                return true;
            }
        }
    }
    m_status->setText(QStringLiteral("Текст \"%1\" не найден").arg(text));
    return false;
}

void ReportPreview::find()
{
    if (m_findText->text().isEmpty()) {
        m_findText->setFocus();
        return;
    }
    findNext(m_findText->text());
}

QStringList ReportPreview::saveFilters() const
{
    QStringList filters{kFrpFilter, kPdfFilter};
    // The row export is offered only while an exporter is set; loadFrom() removes it.
    if (m_rowsExporter)
        filters << kXlsxFilter;
    return filters;
}

bool ReportPreview::saveTo(const QString &path)
{
    try {
        // The file must hold the whole report, so the pages not yet laid out are made first.
        finishLayout();
        // The extension alone decides the format, in either case: "Report.PDF" is written as PDF.
        // The xlsx branch passes on only the path, since the exporter works from rows and not from
        // the pages.
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("pdf"))
            WritePdf(m_report, path);
        else if (suffix == QLatin1String("xlsx") && m_rowsExporter)
            m_rowsExporter(path);
        else if (suffix == QLatin1String("frp"))
            SavePreparedReport(m_report, path);
        else
            throw AppError(QStringLiteral("Неизвестный тип файла: \"%1\"").arg(path), ErrorKind::FileIo);
        return true;
    } catch (const std::exception &e) {
        showError(ErrorText(e));
        return false;
    }
}

void ReportPreview::save()
{
    const QStringList filters = saveFilters();
    QString selected = kFrpFilter;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчет"), m_report.title,
                                                filters.join(QStringLiteral(";;")), &selected);
    if (path.isEmpty())
        return;
    // The chosen filter matters only when no extension was typed: "sales" with the PDF filter
    // becomes "sales.pdf", while "sales.frp" stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        if (selected == kPdfFilter)
            path += QStringLiteral(".pdf");
        else if (selected == kXlsxFilter)
            path += QStringLiteral(".xlsx");
        else
            path += QStringLiteral(".frp");
    }
    saveTo(path);
}

bool ReportPreview::loadFrom(const QString &path)
{
    try {
        // Loaded into a local first, so a file that cannot be read leaves the shown report and its
        // running layout untouched.
        PreparedReport loaded = LoadPreparedReport(path);
        // Must come before the report is replaced, or the old producer would go on working on the
        // loaded one.
        stopLayout();
        m_report = std::move(loaded);
        m_rowsExporter = {}; // the rows are those of the report that was shown
        m_foundText.clear();
        // The last match was a position in the former pages; -1 equals no page, so the next search
        // starts at the current page.
        m_foundPage = m_foundItem = -1;
        showTitle();
        m_view->setReport(&m_report);
        updatePageBox();
        return true;
    } catch (const std::exception &e) {
        showError(ErrorText(e));
        return false;
    }
}

void ReportPreview::open()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть отчет"), QString(), kFrpFilter);
    if (!path.isEmpty())
        loadFrom(path);
}

void ReportPreview::print()
{
    try {
        finishLayout();
        if (pageCount() == 0)
            return;
        // A hook takes the place of the print dialog and gets the page index counted from 0.
        if (m_printHook)
            m_printHook(this, m_report, currentPage());
        else
            defaultPrint(m_report, currentPage());
    } catch (const std::exception &e) {
        showError(ErrorText(e));
    }
}

void ReportPreview::defaultPrint(const PreparedReport &report, int current)
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog counts pages from 1. The printer object lives for this call only, so a choice
    // made in the dialog is not carried in it to the next print.
    PrintWithDialog(printer, report, current + 1, {}, this);
}

void ReportPreview::showTitle()
{
    setWindowTitle(m_report.title.isEmpty() ? QStringLiteral("Предварительный просмотр") : m_report.title);
}

void ReportPreview::showError(const QString &text)
{
    TimedMessageDlg(windowTitle(), text, mtError, mbOK, false, 0);
}

} // namespace reports
