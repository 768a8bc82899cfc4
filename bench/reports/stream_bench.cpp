// A report of generated calls written to a file the way the command line writes it, in
// one process per run so that the peak memory is the run's own:
//   stream_bench pdf ROWS [template]     the PDF streamed (pages drawn as they are laid out)
//   stream_bench pdf-whole ROWS [...]    the PDF as before: every page laid out, then written
//   stream_bench xlsx ROWS               the workbook streamed (constant-memory rows)
//   stream_bench xlsx-whole ROWS         the workbook as before: every row held, then written
// Prints one line: mode, rows, pages, seconds, processor seconds, peak memory (getrusage)
// and the memory the process had before the report.
#include "administration/reports/core/reportjob.h"
#include "administration/reports/core/reportlayout.h"
#include "administration/reports/core/reportpdf.h"
#include "generatedcalls.h"
#include "shared/core/exporttable.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <climits>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

const QDateTime kStart(QDate(2026, 1, 1), QTime(8, 0));

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: stream_bench pdf|pdf-whole|xlsx|xlsx-whole ROWS [template]\n");
        return 2;
    }
    const QString mode = args[1];
    const qint64 rows = args[2].toLongLong();
    const QString templateName = args.size() > 3 ? args[3] : QStringLiteral("mainGrid.frf");
    const reports::Template report = reports::LoadTemplate(QStringLiteral(PBX_SOURCE_DIR "/shablon/") + templateName);
    reports::ReportVariables variables;
    variables.set(QStringLiteral("f_name"), QStringLiteral("ООО «Ромашка»"));
    variables.set(QStringLiteral("dataS"), QStringLiteral("01.01.2026"));
    variables.set(QStringLiteral("dataPo"), QStringLiteral("31.12.2026"));
    variables.set(QStringLiteral("organization"), QString());
    variables.set(QStringLiteral("curr_date_time"), QStringLiteral("04.01.27 08:00"));
    QTemporaryDir dir;
    const QString path = dir.filePath(mode.startsWith(QLatin1String("pdf")) ? QStringLiteral("report.pdf")
                                                                            : QStringLiteral("rows.xlsx"));

    const long before = PeakKb();
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = cpuSeconds();
    int pages = 0;
    if (mode == QLatin1String("pdf")) {
        pages = reports::WriteReportPdf(
                    report, [rows] { return std::make_unique<GeneratedCalls>(rows, kStart, 12); }, variables, LogFile(),
                    path)
                    .pages;
    } else if (mode == QLatin1String("pdf-whole")) {
        GeneratedCalls source(rows, kStart, 12);
        const reports::PreparedReport prepared = reports::LayOutReport(report, source, variables, LogFile());
        reports::WritePdf(prepared, path);
        pages = int(prepared.pages.size());
    } else if (mode == QLatin1String("xlsx")) {
        GeneratedCalls source(rows, kStart, 12);
        reports::WriteRowsXlsx(source, path);
    } else if (mode == QLatin1String("xlsx-whole")) {
        GeneratedCalls source(rows, kStart, 12);
        const reports::RowSample all = reports::ReadRows(source, INT_MAX);
        ExportTable table;
        table.headers = all.columns;
        table.rowCount = int(all.rows.size());
        table.value = [&all](int row, int column) { return all.rows[size_t(row)][size_t(column)]; };
        ExportXlsx(table, path);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
        return 2;
    }
    const double seconds = double(timer.elapsed()) / 1000.0;
    std::printf("%-10s %9lld rows %7d pages %8.1f s (cpu %7.1f s) peak %6ld MB (before %ld MB), file %lld MB\n",
                qPrintable(mode), static_cast<long long>(rows), pages, seconds, cpuSeconds() - cpu0, PeakKb() / 1024,
                before / 1024, static_cast<long long>(QFileInfo(path).size() >> 20));
    return 0;
}
