#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The user's manual: Markdown pages in the folder "manual" beside the programs, one
// page per help topic of the windows. The map from topics to pages and the reading of
// the pages live here, without a screen; the help window (shared_window) shows them.
namespace helptopics {

// The topic numbers the windows ask for.
enum Topic : int {
    TopicContents = 0,
    TopicCollector = 11,      // the collector's main window
    TopicMain = 151,          // the administration program's main window and call list
    TopicTariffs = 181,       // dialling codes, tariffs and the cost formula
    TopicMaintenance = 241,   // database check, upgrade, scripts
    TopicArchive = 261,       // the call archive and the remote archive server
    TopicSettings = 281,      // the settings window and the calendar
    TopicPrintDialog = 1000,  // the report print dialog
    TopicSavedReports = 2001, // the saved report viewer
};

// The contents page ("index.md").
QString ContentsPage();
// The page of a topic, a file name in the manual folder; the contents page for a
// topic that has none.
QString PageOfTopic(int topic);
// Every topic that has its own page.
QList<int> KnownTopics();

// The manual folder (with a trailing '/'): "manual" in the program folder when it
// holds the contents page, else the shipped one (beside the executable, or
// `<prefix>/share/talvora/manual` of the packages), else the program folder's.
QString ManualFolder();

// The page's title: its first "# " heading; fallback when it has none.
QString PageTitle(const QString &markdown, const QString &fallback);
// The targets of the page's links and pictures ("[text](target)", "![alt](target)"),
// in order, without "#anchor" parts; code blocks and inline code are passed over.
QStringList PageLinks(const QString &markdown);
// True when a target points outside the manual (http:, https:, mailto:).
bool IsExternalLink(const QString &target);

struct PageInfo {
    QString file;  // file name in the folder
    QString title; // first heading
};
// The pages of a folder: the contents page, then the pages it links to in its order,
// then any other page by file name. Empty when the folder has no pages.
QList<PageInfo> ManualPages(const QString &folder);
// The pages (of ManualPages' order) whose text holds every word of words,
// ignoring case. Empty words find nothing.
QList<PageInfo> SearchManual(const QString &folder, const QString &words);

// The text of a page file (UTF-8); empty when it cannot be read.
QString ReadPage(const QString &path);

} // namespace helptopics
