#include "shared/core/helptopics.h"

#include "shared/core/apphome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace helptopics {

namespace {

struct TopicPage {
    int topic;
    const char *page;
};

// One place for the map: a window names its topic, the manual names the page.
constexpr TopicPage kTopicPages[] = {
    {TopicCollector, "sborshchik.md"},      {TopicMain, "spisok-zvonkov.md"}, {TopicTariffs, "formula.md"},
    {TopicMaintenance, "obsluzhivanie.md"}, {TopicSettings, "nastrojki.md"},  {TopicPrintDialog, "pechat.md"},
    {TopicSavedReports, "otchety.md"},      {TopicArchive, "arhiv.md"},
};

// The text without fenced code blocks and inline code spans.
QString withoutCode(const QString &markdown)
{
    // Fence lines toggle the state and are dropped themselves; a fence that is never closed drops
    // the rest of the page.
    QStringList kept;
    bool fenced = false;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            fenced = !fenced;
            continue;
        }
        if (!fenced)
            kept << line;
    }
    // Applied after the fences are gone, so their backticks cannot pair with inline ones. The
    // class also matches line breaks, so a span may run over two lines.
    static const QRegularExpression inlineCode(QStringLiteral("`[^`]*`"));
    return kept.join(QLatin1Char('\n')).replace(inlineCode, QString());
}

} // namespace

QString ContentsPage()
{
    return QStringLiteral("index.md");
}

// A linear search of the small table; TopicContents has no entry and reaches the contents page
// through the final return.
QString PageOfTopic(int topic)
{
    for (const TopicPage &tp : kTopicPages)
        if (tp.topic == topic)
            return QString::fromLatin1(tp.page);
    return ContentsPage();
}

QList<int> KnownTopics()
{
    QList<int> topics;
    for (const TopicPage &tp : kTopicPages)
        topics << tp.topic;
    return topics;
}

QString ManualFolder()
{
    // The program folder's manual, else the shipped one (beside the executable or installed).
    const QString contents = apphome::FindShippedFile(QStringLiteral("manual/") + ContentsPage());
    return QFileInfo(contents).absolutePath() + QLatin1Char('/');
}

QString PageTitle(const QString &markdown, const QString &fallback)
{
    // Without the code removed, a "# comment" line in a shell sample could be taken for the
    // heading. "## " lines do not match, and trimmed() also drops the '\r' of CR LF files.
    const QStringList lines = withoutCode(markdown).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("# ")))
            return line.mid(2).trimmed();
    return fallback;
}

QStringList PageLinks(const QString &markdown)
{
    // Matching starts at "](", which links and pictures share. Angle brackets and a quoted title
    // are left out of the capture: (page.md#top "Title") captures page.md#top, cut to page.md
    // below.
    static const QRegularExpression link(QStringLiteral(R"(\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\))"));
    QStringList targets;
    auto it = link.globalMatch(withoutCode(markdown));
    while (it.hasNext()) {
        QString target = it.next().captured(1);
        const qsizetype hash = target.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            target.truncate(hash);
        // A link within the same page, such as "#top", is empty by now and is dropped. Repeated
        // targets are kept.
        if (!target.isEmpty())
            targets << target;
    }
    return targets;
}

bool IsExternalLink(const QString &target)
{
    return target.startsWith(QLatin1String("http:"), Qt::CaseInsensitive) ||
           target.startsWith(QLatin1String("https:"), Qt::CaseInsensitive) ||
           target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

QString ReadPage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QList<PageInfo> ManualPages(const QString &folder)
{
    const QDir dir(folder);
    QStringList order;
    if (dir.exists(ContentsPage())) {
        order << ContentsPage();
        const QStringList links = PageLinks(ReadPage(dir.filePath(ContentsPage())));
        // Only existing .md files directly in the folder count; the slash test also rejects web
        // addresses. If index.md links to b.md and then a.md, and c.md is present too, the order
        // is index.md, b.md, a.md, c.md.
        for (const QString &target : links)
            if (target.endsWith(QLatin1String(".md")) && !target.contains(QLatin1Char('/')) && dir.exists(target) &&
                !order.contains(target))
                order << target;
    }
    const QStringList files = dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        if (!order.contains(f))
            order << f;
    QList<PageInfo> pages;
    for (const QString &f : order)
        pages.push_back({f, PageTitle(ReadPage(dir.filePath(f)), f)});
    return pages;
}

QList<PageInfo> SearchManual(const QString &folder, const QString &words)
{
    // simplified() turns runs of white space, tabs included, into single blanks.
    const QStringList wanted = words.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<PageInfo> found;
    if (wanted.isEmpty())
        return found;
    const QDir dir(folder);
    const QList<PageInfo> pages = ManualPages(folder);
    for (const PageInfo &page : pages) {
        // The whole text is searched, code included, and words match as substrings: "tar" finds
        // "tariff".
        const QString text = ReadPage(dir.filePath(page.file));
        bool all = true;
        for (const QString &w : wanted)
            all = all && text.contains(w, Qt::CaseInsensitive);
        if (all)
            found.push_back(page);
    }
    return found;
}

} // namespace helptopics
