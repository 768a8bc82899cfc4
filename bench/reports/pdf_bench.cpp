// Writes a PDF of a generated prepared report (2,000 pages unless given: a framed table
// of 50 rows of text per page, a title and a page footer) and prints the time taken to
// write it and the process's peak memory; then the same for the saved-report file, unless
// the second argument is "pdf".
#include "administration/reports/core/reportfile.h"
#include "administration/reports/core/reportpdf.h"
#include "shared/core/apperror.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace reports;

namespace {

void out(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Processor time of the process so far, in milliseconds (the machine may be shared).
long cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec * 1000 + usage.ru_utime.tv_usec / 1000 + usage.ru_stime.tv_sec * 1000 +
           usage.ru_stime.tv_usec / 1000;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

PageItem Text(int text, int style, QRectF rect)
{
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.text = text;
    item.style = style;
    item.rect = rect;
    return item;
}

PreparedReport Generate(int pages)
{
    PreparedReport report;
    report.title = QStringLiteral("Детализация звонков по сотрудникам");
    TextStyle cell;
    TextStyle number = cell;
    number.alignment = Qt::AlignRight | Qt::AlignVCenter;
    TextStyle title;
    title.family = QStringLiteral("Times New Roman");
    title.pointSize = 14;
    title.bold = true;
    report.styles = {cell, number, title};
    const double columns[] = {10, 40, 90, 130, 160, 200};
    for (int p = 0; p < pages; ++p) {
        Page page;
        page.texts << QStringLiteral("Детализация звонков за декабрь 2026 года")
                   << QStringLiteral("Страница %1 из ").arg(p + 1) + kPageCountMark;
        page.items.push_back(Text(0, 2, QRectF(10, 8, 190, 8)));
        page.items.push_back(Text(1, 0, QRectF(150, 285, 50, 5)));
        for (int r = 0; r < 50; ++r) {
            const int n = p * 50 + r;
            const double y = 20 + r * 5.2;
            PageItem frame;
            frame.rect = QRectF(10, y, 190, 5.2);
            frame.penWidth = 0.2;
            if (r % 2)
                frame.fill = QColor(235, 235, 235);
            page.items.push_back(frame);
            const QString cells[] = {
                QString::number(100 + n % 900),
                QStringLiteral("Сотрудник %1").arg(n % 997),
                QStringLiteral("8495%1").arg(n % 10000000, 7, 10, QLatin1Char('0')),
                QStringLiteral("Москва"),
                QString::number((n % 600) * 0.05, 'f', 2),
            };
            for (int c = 0; c < 5; ++c) {
                page.texts << cells[c];
                page.items.push_back(Text(int(page.texts.size()) - 1, c == 4 ? 1 : 0,
                                          QRectF(columns[c] + 1, y, columns[c + 1] - columns[c] - 2, 5.2)));
                PageItem separator;
                separator.kind = PageItem::Kind::Line;
                separator.rect = QRectF(columns[c + 1], y, 0, 5.2);
                separator.penWidth = 0.1;
                page.items.push_back(separator);
            }
        }
        report.pages.push_back(std::move(page));
    }
    return report;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 2000;
    try {
        QTemporaryDir dir;
        dir.setAutoRemove(qEnvironmentVariableIsEmpty("PDF_BENCH_KEEP"));
        QElapsedTimer t;
        t.start();
        const PreparedReport report = Generate(pages);
        out(QStringLiteral("generated %1 pages in %2 ms, peak memory %3 MB")
                .arg(pages)
                .arg(t.elapsed())
                .arg(peakKb() / 1024));
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        t.restart();
        const long cpuBefore = cpuMs();
        WritePdf(report, pdf);
        out(QStringLiteral("PDF of %1 pages written in %2 ms (processor %5 ms) (%3 MB), peak memory %4 MB")
                .arg(pages)
                .arg(t.elapsed())
                .arg(QFileInfo(pdf).size() / 1048576.0, 0, 'f', 1)
                .arg(peakKb() / 1024)
                .arg(cpuMs() - cpuBefore));
        if (argc > 2 && QByteArray(argv[2]) == "pdf")
            return 0;
        const QString frp = dir.filePath(QStringLiteral("report.frp"));
        t.restart();
        SavePreparedReport(report, frp);
        const qint64 saved = t.restart();
        const PreparedReport back = LoadPreparedReport(frp);
        out(QStringLiteral(".frp saved in %1 ms, loaded in %2 ms (%3 MB), peak memory %4 MB")
                .arg(saved)
                .arg(t.elapsed())
                .arg(QFileInfo(frp).size() / 1048576.0, 0, 'f', 1)
                .arg(peakKb() / 1024));
        return back.pages.size() == report.pages.size() ? 0 : 1;
    } catch (const AppError &e) {
        out(e.text());
        return 1;
    }
}
