// The user's manual: the topic map, the reading of pages, and the check that every
// topic a window asks for has its page and every link and picture of the manual resolves.
#include "shared/core/helptopics.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace helptopics {

namespace {

// PBX_SOURCE_DIR has to be a string literal set by the build, because QStringLiteral needs one.
// The checks read the source tree at that path, so it must be present when the tests run.
QString sourceDir()
{
    return QStringLiteral(PBX_SOURCE_DIR);
}

// The closing slash is needed: callers append a page name directly.
QString manualDir()
{
    return sourceDir() + QStringLiteral("/docs/manual/");
}

// A failed open ends this helper but not the test that called it.
void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text.toUtf8());
}

} // namespace

TEST(ManualCheck, EveryTopicHasAPage)
{
    ASSERT_TRUE(QFile::exists(manualDir() + ContentsPage()));
    for (int topic : KnownTopics()) {
        const QString page = PageOfTopic(topic);
        // PageOfTopic answers an unknown number with the contents page, so a known topic that
        // leads there has no page of its own.
        EXPECT_NE(page, ContentsPage()) << topic;
        EXPECT_TRUE(QFile::exists(manualDir() + page)) << topic << " " << page.toStdString();
    }
}

// The windows name their topics by number (ShowHelpTopic(1000)) or by name
// (helptopics::TopicMain); a number with no page would open the contents instead.
TEST(ManualCheck, EveryTopicNumberAWindowUsesHasAPage)
{
    // Only a literal decimal argument matches: ShowHelpTopic( 1000 ) captures "1000", while a call
    // with a named constant is passed over.
    static const QRegularExpression call(QStringLiteral(R"((?:ShowHelpTopic|OpenHelp|setHelpTopic)\(\s*(\d+)\s*\))"));
    QSet<int> used;
    QDirIterator it(sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString text = ReadPage(path);
        auto m = call.globalMatch(text);
        while (m.hasNext())
            used.insert(m.next().captured(1).toInt());
    }
    // The report windows' numbers: proof that the scan reads the sources.
    EXPECT_TRUE(used.contains(TopicPrintDialog));
    // If the scan found nothing, the loop below would pass without checking a single number.
    EXPECT_TRUE(used.contains(TopicSavedReports));
    const QList<int> known = KnownTopics();
    for (int topic : used)
        EXPECT_TRUE(known.contains(topic)) << "topic " << topic << " has no page";
}

TEST(ManualCheck, EveryLinkAndPictureResolves)
{
    const QDir dir(manualDir());
    const QStringList pages = dir.entryList({QStringLiteral("*.md")}, QDir::Files);
    // Without at least one page besides the contents, the link checks would have little or nothing
    // to look at.
    ASSERT_GT(pages.size(), 1);
    // The contents page is where reading starts, so it counts as reached even if no page links
    // back to it.
    QSet<QString> reached{ContentsPage()};
    for (const QString &page : pages) {
        const QStringList links = PageLinks(ReadPage(dir.filePath(page)));
        for (const QString &target : links) {
            if (IsExternalLink(target))
                continue;
            // An absolute path would hold only on the machine where it was written.
            EXPECT_FALSE(QDir::isAbsolutePath(target)) << page.toStdString() << ": " << target.toStdString();
            EXPECT_TRUE(QFile::exists(dir.filePath(target))) << page.toStdString() << ": " << target.toStdString();
            // The path is normalised so that "./a.md" matches the plain name "a.md" from
            // entryList. Pictures land in the set too, which does no harm, as only page names are
            // looked up.
            reached.insert(QDir::cleanPath(target));
        }
    }
    // Every page is reached by some link, so the contents show it.
    for (const QString &page : pages)
        EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " is linked from no page";
}

TEST(HelpTopics, UnknownTopicOpensTheContents)
{
    EXPECT_EQ(PageOfTopic(0), ContentsPage());
    EXPECT_EQ(PageOfTopic(99999), ContentsPage());
    // A known number is tied to its real file name here, so a map that sent every topic to the
    // contents would fail.
    EXPECT_EQ(PageOfTopic(TopicMain), QStringLiteral("spisok-zvonkov.md"));
}

TEST(HelpTopics, LinksAndTitlesOfAPage)
{
    // The heading is deliberately not on the first line, and both the inline code and the fenced
    // block hold link-like text that must be ignored.
    const QString page = QStringLiteral("Intro\n"
                                        "# Тарифы и формула\n"
                                        "See [formula](formula.md#primery) and ![pic](img/a.png \"title\").\n"
                                        "Inline `[not](a link.md)` and [web](https://example.org).\n"
                                        "```\n"
                                        "# not a title\n"
                                        "[x](inside-code.md)\n"
                                        "```\n"
                                        "[back](<index.md>)\n");
    EXPECT_EQ(PageTitle(page, QStringLiteral("f.md")), QStringLiteral("Тарифы и формула"));
    // A page without a heading takes the fallback name passed in.
    EXPECT_EQ(PageTitle(QStringLiteral("no heading"), QStringLiteral("f.md")), QStringLiteral("f.md"));
    // Four of the six link-like pieces remain, in page order. The "#primery" anchor, the picture's
    // quoted title and the angle brackets are cut off, leaving bare targets that can be checked as
    // files.
    EXPECT_EQ(PageLinks(page), (QStringList{QStringLiteral("formula.md"), QStringLiteral("img/a.png"),
                                            QStringLiteral("https://example.org"), QStringLiteral("index.md")}));
    EXPECT_TRUE(IsExternalLink(QStringLiteral("https://example.org")));
    EXPECT_FALSE(IsExternalLink(QStringLiteral("formula.md")));
}

TEST(HelpTopics, PagesFollowTheContentsAndSearchNeedsEveryWord)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString d = tmp.path() + QLatin1Char('/');
    // B is listed before A so that contents order differs from name order, and none.md is linked
    // but never written.
    writeFile(d + QStringLiteral("index.md"), QStringLiteral("# Содержание\n[B](b.md)\n[A](a.md)\n[Нет](none.md)\n"));
    writeFile(d + QStringLiteral("a.md"), QStringLiteral("# Страница А\nФормула cena и sec.\n"));
    writeFile(d + QStringLiteral("b.md"), QStringLiteral("# Страница Б\nТолько CENA.\n"));
    writeFile(d + QStringLiteral("c.md"), QStringLiteral("no title, cena\n"));

    QStringList order;
    for (const PageInfo &p : ManualPages(d))
        order << p.file + QLatin1Char('=') + p.title;
    // The contents page comes first, then its links in order, then c.md, which nothing links to.
    // The missing none.md is dropped, and c.md has no heading, so its file name serves as the
    // title.
    EXPECT_EQ(order, (QStringList{QStringLiteral("index.md=Содержание"), QStringLiteral("b.md=Страница Б"),
                                  QStringLiteral("a.md=Страница А"), QStringLiteral("c.md=c.md")}));

    const auto files = [&](const QString &words) {
        QStringList out;
        for (const PageInfo &p : SearchManual(d, words))
            out << p.file;
        return out;
    };
    // Case is ignored, so "cena" finds CENA in b.md. Results keep the order of ManualPages, and
    // the unlinked c.md is searched as well.
    EXPECT_EQ(files(QStringLiteral("cena")), (QStringList{"b.md", "a.md", "c.md"}));
    // Runs of spaces separate words, and a page must hold them all: b.md and c.md have "cena" but
    // not "sec".
    EXPECT_EQ(files(QStringLiteral("  Cena   SEC ")), QStringList{"a.md"});
    // A blank query finds nothing, although "every word is present" would hold trivially for each
    // page.
    EXPECT_TRUE(files(QStringLiteral("   ")).isEmpty());
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(ManualPages(d + QStringLiteral("missing")).isEmpty());
}

} // namespace helptopics
