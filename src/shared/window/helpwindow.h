#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;
class QToolButton;

// The help window: the Markdown pages of the user's manual in a text browser, with
// the contents, back and forward and a search over every page. It works offline and
// needs no web browser. The program keeps one; OpenHelp shows it at a topic.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(const QString &folder, QWidget *parent = nullptr);

    QString folder() const { return m_folder; }
    void showTopic(int topic);
    // Shows a page of the manual folder by its file name.
    void showPage(const QString &file);
    // The file name of the page shown (empty when none could be shown).
    QString currentPage() const;
    // Lists the pages holding every word and shows the first of them with the words marked.
    void search(const QString &words);

    QTextBrowser *browser() const { return m_browser; }
    QListWidget *contents() const { return m_contents; }
    QListWidget *results() const { return m_results; }
    QLineEdit *searchEdit() const { return m_searchEdit; }
    QToolButton *backButton() const { return m_back; }
    QToolButton *forwardButton() const { return m_forward; }

private:
    void fillContents();
    void openItem(QListWidgetItem *item);
    void markContents();
    void showMissing(const QString &path);

    QString m_folder;
    QString m_words;
    QTextBrowser *m_browser = nullptr;
    QListWidget *m_contents = nullptr;
    QListWidget *m_results = nullptr;
    QLabel *m_resultsLabel = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
};

// Shows the program's help window at the page of topic (the contents for an unknown
// topic), making it on first use from the manual folder (helptopics::ManualFolder
// unless SetHelpFolder named another). Opened from a modal window, it stays usable while
// that window is open.
THelpWindow *OpenHelp(int topic);
// The help window when it is open (nullptr otherwise).
THelpWindow *CurrentHelpWindow();
// The manual folder for the help window; an empty folder returns to the default.
// A window already open is closed, so the next OpenHelp reads the new folder.
void SetHelpFolder(const QString &folder);
