// Lays out the call-list print (shablon/mainGrid.frf) and the department grouping
// (shablon/printGroupDeps.frf) over generated calls, as the preview asks for them: the
// first pages, then the rest. Prints the time to the first pages, the whole layout,
// the pages and the peak memory of the process.
//
// Usage: report_bench [rows] (default 100000)

#include "administration/reports/core/reportlayout.h"
#include "generatedcalls.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

void Run(const QString &templateName, qint64 rows)
{
    const auto report = std::make_shared<const reports::Template>(
        reports::LoadTemplate(QStringLiteral(PBX_SOURCE_DIR "/shablon/") + templateName));
    reports::ReportVariables variables;
    variables.set(QStringLiteral("f_name"), QStringLiteral("ООО «Ромашка»"));
    variables.set(QStringLiteral("dataS"), QStringLiteral("01.03.2024"));
    variables.set(QStringLiteral("dataPo"), QStringLiteral("31.03.2024"));
    variables.set(QStringLiteral("organization"), QString());
    variables.set(QStringLiteral("curr_date"), QStringLiteral("14.12.26"));

    const long before = PeakKb();
    QElapsedTimer timer;
    timer.start();
    reports::PageProducer producer = reports::MakePageProducer(
        report, std::make_unique<GeneratedCalls>(rows, QDateTime(QDate(2024, 3, 1), QTime(8, 0)), 26), variables,
        LogFile(), 10);
    reports::PreparedReport prepared;
    bool more = producer(prepared);
    const qint64 first = timer.elapsed();
    while (more)
        more = producer(prepared);
    const qint64 total = timer.elapsed();
    qsizetype texts = 0;
    size_t items = 0;
    for (const reports::Page &page : prepared.pages) {
        texts += page.texts.size();
        items += page.items.size();
    }
    std::printf("%-20s %lld rows: first %zu pages %lld ms, all %zu pages %lld ms (%zu items, %lld texts, %zu styles), "
                "peak memory %ld MB (%ld MB before)\n",
                qPrintable(templateName), static_cast<long long>(rows), size_t(10), static_cast<long long>(first),
                prepared.pages.size(), static_cast<long long>(total), items, static_cast<long long>(texts),
                prepared.styles.size(), PeakKb() / 1024, before / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100000;
    const QStringList names =
        app.arguments().size() > 2 ? app.arguments().mid(2) : QStringList{QStringLiteral("mainGrid.frf")};
    for (const QString &name : names)
        Run(name, rows);
    return 0;
}
