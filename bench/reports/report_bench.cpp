// Lays out the call-list print (shablon/mainGrid.frf) and the department grouping
// (shablon/printGroupDeps.frf) over generated calls, as the preview asks for them: the
// first pages, then the rest. Prints the time to the first pages, the whole layout,
// the pages and the peak memory of the process.
//
// Usage: report_bench [rows] (default 100000)

#include "administration/reports/core/reportlayout.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

// Calls made up on the fly, sorted by department and employee, as a streaming query
// delivers them (nothing is held).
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
        const qint64 employee = i / 250; // 250 calls an employee, 20 employees a department
        switch (column) {
        case 0:
            return QDateTime(QDate(2024, 3, 1), QTime(8, 0)).addSecs(i * 26);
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

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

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
    reports::PageProducer producer =
        reports::MakePageProducer(report, std::make_unique<GeneratedCalls>(rows), variables, LogFile(), 10);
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
