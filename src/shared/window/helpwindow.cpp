#include "shared/window/helpwindow.h"

#include "shared/core/helptopics.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPointer<THelpWindow> &helpWindow()
{
    static QPointer<THelpWindow> w;
    return w;
}

class ModalRider;

// The rider of the help window while it rides on a modal window.
QPointer<ModalRider> &modalRider()
{
    static QPointer<ModalRider> r;
    return r;
}

void rideOn(THelpWindow *help, QWidget *modal);

// Keeps the help window usable while a modal window is open: a window of its own would be
// blocked with the rest of the program, so the help window rides on the modal one (as its
// child window) until that one is hidden, and then on the modal window under it, if any.
class ModalRider : public QObject {
public:
    ModalRider(THelpWindow *help, QWidget *modal) : QObject(help), m_help(help), m_modal(modal)
    {
        const bool shown = help->isVisible();
        const QRect geometry = help->geometry();
        help->setParent(modal, Qt::Window); // hides it
        if (shown) {
            help->setGeometry(geometry);
            help->show();
        }
        modal->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_modal && event->type() == QEvent::Hide) {
            m_modal->removeEventFilter(this);
            THelpWindow *help = m_help;
            // Hidden with the modal window, not closed by the user.
            const bool visible = !help->isHidden();
            const QRect geometry = help->geometry();
            deleteLater();
            help->setParent(nullptr, Qt::Window);
            help->setGeometry(geometry);
            if (visible) {
                help->show();
                // The modal window under the closed one, once Qt has made it the active one.
                QTimer::singleShot(0, help, [help] {
                    QWidget *modal = QApplication::activeModalWidget();
                    if (modal && modal != help && !help->isHidden())
                        rideOn(help, modal);
                });
            }
        }
        return false;
    }

private:
    THelpWindow *m_help;
    QPointer<QWidget> m_modal;
};

void rideOn(THelpWindow *help, QWidget *modal)
{
    delete modalRider(); // a modal window opened from the one it rode on
    modalRider() = new ModalRider(help, modal);
}

QString &helpFolder()
{
    static QString f;
    return f;
}

} // namespace

THelpWindow::THelpWindow(const QString &folder, QWidget *parent)
    : QWidget(parent, Qt::Window), m_folder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
{
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("Справка"));
    resize(980, 700);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("btnBack"));
    m_back->setText(QStringLiteral("Назад"));
    m_back->setEnabled(false);
    m_forward = new QToolButton(this);
    m_forward->setObjectName(QStringLiteral("btnForward"));
    m_forward->setText(QStringLiteral("Вперёд"));
    m_forward->setEnabled(false);
    auto *home = new QToolButton(this);
    home->setObjectName(QStringLiteral("btnContents"));
    home->setText(QStringLiteral("Содержание"));
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("edSearch"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Слова для поиска по справке"));
    m_searchEdit->setClearButtonEnabled(true);
    auto *find = new QPushButton(QStringLiteral("Найти"), this);
    find->setObjectName(QStringLiteral("btnSearch"));
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(home);
    bar->addSpacing(12);
    bar->addWidget(m_searchEdit, 1);
    bar->addWidget(find);
    layout->addLayout(bar);

    auto *splitter = new QSplitter(this);
    auto *side = new QWidget(splitter);
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(new QLabel(QStringLiteral("Содержание"), side));
    m_contents = new QListWidget(side);
    m_contents->setObjectName(QStringLiteral("lstContents"));
    sideLayout->addWidget(m_contents, 3);
    m_resultsLabel = new QLabel(QStringLiteral("Найдено"), side);
    sideLayout->addWidget(m_resultsLabel);
    m_results = new QListWidget(side);
    m_results->setObjectName(QStringLiteral("lstResults"));
    sideLayout->addWidget(m_results, 1);
    m_browser = new QTextBrowser(splitter);
    m_browser->setObjectName(QStringLiteral("txtPage"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({m_folder});
    splitter->addWidget(side);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({270, 710});
    layout->addWidget(splitter, 1);

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(home, &QToolButton::clicked, this, [this] { showPage(helptopics::ContentsPage()); });
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { markContents(); });
    connect(m_contents, &QListWidget::itemActivated, this, &THelpWindow::openItem);
    connect(m_contents, &QListWidget::itemClicked, this, &THelpWindow::openItem);
    connect(m_results, &QListWidget::itemActivated, this, &THelpWindow::openItem);
    connect(m_results, &QListWidget::itemClicked, this, &THelpWindow::openItem);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] { search(m_searchEdit->text()); });
    connect(find, &QPushButton::clicked, this, [this] { search(m_searchEdit->text()); });

    fillContents();
}

void THelpWindow::fillContents()
{
    const QList<helptopics::PageInfo> pages = helptopics::ManualPages(m_folder);
    for (const helptopics::PageInfo &page : pages) {
        auto *item = new QListWidgetItem(page.title, m_contents);
        item->setData(Qt::UserRole, page.file);
    }
}

void THelpWindow::openItem(QListWidgetItem *item)
{
    if (!item)
        return;
    showPage(item->data(Qt::UserRole).toString());
    if (item->listWidget() == m_results && !m_words.isEmpty()) {
        const QString first = m_words.simplified().section(QLatin1Char(' '), 0, 0);
        m_browser->moveCursor(QTextCursor::Start);
        m_browser->find(first);
    }
}

void THelpWindow::showTopic(int topic)
{
    showPage(helptopics::PageOfTopic(topic));
}

void THelpWindow::showPage(const QString &file)
{
    const QString path = m_folder + file;
    if (!QFileInfo::exists(path)) {
        showMissing(path);
        return;
    }
    m_browser->setSource(QUrl::fromLocalFile(path), QTextDocument::MarkdownResource);
    markContents();
}

void THelpWindow::showMissing(const QString &path)
{
    m_browser->clear();
    m_browser->setPlainText(QStringLiteral("Страница справки не найдена: ") + QDir::toNativeSeparators(path) +
                            QStringLiteral("\nСправка читается из папки \"manual\" рядом с программой."));
}

QString THelpWindow::currentPage() const
{
    const QUrl source = m_browser->source();
    if (!source.isLocalFile())
        return QString();
    return QFileInfo(source.toLocalFile()).fileName();
}

void THelpWindow::markContents()
{
    const QString page = currentPage();
    for (int i = 0; i < m_contents->count(); ++i)
        if (m_contents->item(i)->data(Qt::UserRole).toString() == page) {
            m_contents->setCurrentRow(i);
            return;
        }
    m_contents->clearSelection();
}

void THelpWindow::search(const QString &words)
{
    m_words = words;
    m_searchEdit->setText(words);
    m_results->clear();
    const QList<helptopics::PageInfo> found = helptopics::SearchManual(m_folder, words);
    for (const helptopics::PageInfo &page : found) {
        auto *item = new QListWidgetItem(page.title, m_results);
        item->setData(Qt::UserRole, page.file);
    }
    m_resultsLabel->setText(found.isEmpty() ? QStringLiteral("Ничего не найдено")
                                            : QStringLiteral("Найдено страниц: %1").arg(found.size()));
    if (!found.isEmpty())
        openItem(m_results->item(0));
}

THelpWindow *OpenHelp(int topic)
{
    QPointer<THelpWindow> &w = helpWindow();
    if (!w) {
        const QString folder = helpFolder().isEmpty() ? helptopics::ManualFolder() : helpFolder();
        w = new THelpWindow(folder);
        w->setAttribute(Qt::WA_DeleteOnClose);
        // An open help window does not keep the program running after its main window closed.
        w->setAttribute(Qt::WA_QuitOnClose, false);
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != w && w->parentWidget() != modal)
        rideOn(w, modal);
    w->showTopic(topic);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

THelpWindow *CurrentHelpWindow()
{
    return helpWindow();
}

void SetHelpFolder(const QString &folder)
{
    helpFolder() = folder;
    if (helpWindow())
        delete helpWindow();
}
