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

// Calls made up on the fly in department and employee order, as a streaming query
// delivers them (nothing is held): 250 calls an employee, 20 employees a department.
class GeneratedCalls : public reports::RowSource {
public:
    explicit GeneratedCalls(qint64 count) : m_count(count) {}

    QStringList columnNames() const override
    {
        return {QStringLiteral("ats_DateTime"), QStringLiteral("IntNumb"),   QStringLiteral("pe_name"),
                QStringLiteral("CallNumb"),     QStringLiteral("Direction"), QStringLiteral("SpeakTimeSec"),
                QStringLiteral("ring_money"),   QStringLiteral("dp_name")};
    }

    bool next() override { return ++m_row < m_count; }

    QVariant value(int column) const override
    {
        const qint64 i = m_row;
        const qint64 employee = i / 250;
        switch (column) {
        case 0:
            return QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(i * 12);
        case 1:
            return QString::number(200 + employee % 800);
        case 2:
            return QStringLiteral("Сотрудник %1").arg(employee, 5, 10, QLatin1Char('0'));
        case 3:
            return QStringLiteral("8029%1").arg(1000000 + (i * 7919) % 9000000);
        case 4:
            return i % 3 == 0 ? QStringLiteral("Минск, городской") : QStringLiteral("Мобильный МТС");
        case 5:
            return qint64(30 + (i * 37) % 900);
        case 6:
            return double((i * 13) % 5000) / 100.0;
        case 7:
            return QStringLiteral("Департамент %1").arg(employee / 20);
        default:
            return {};
        }
    }

private:
    qint64 m_count;
    qint64 m_row = -1;
};

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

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

    const long before = peakKb();
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = cpuSeconds();
    int pages = 0;
    if (mode == QLatin1String("pdf")) {
        pages = reports::WriteReportPdf(
                    report, [rows] { return std::make_unique<GeneratedCalls>(rows); }, variables, LogFile(), path)
                    .pages;
    } else if (mode == QLatin1String("pdf-whole")) {
        GeneratedCalls source(rows);
        const reports::PreparedReport prepared = reports::LayOutReport(report, source, variables, LogFile());
        reports::WritePdf(prepared, path);
        pages = int(prepared.pages.size());
    } else if (mode == QLatin1String("xlsx")) {
        GeneratedCalls source(rows);
        reports::WriteRowsXlsx(source, path);
    } else if (mode == QLatin1String("xlsx-whole")) {
        GeneratedCalls source(rows);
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
                qPrintable(mode), static_cast<long long>(rows), pages, seconds, cpuSeconds() - cpu0, peakKb() / 1024,
                before / 1024, static_cast<long long>(QFileInfo(path).size() >> 20));
    return 0;
}
