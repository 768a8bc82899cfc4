#include "reportsnapshots.h"

#include "administration/reports/core/reportfile.h"
#include "administration/reports/core/reportjob.h"
#include "administration/reports/core/reportlayout.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/window/printdialog.h"
#include "administration/reports/window/printerchoice.h"
#include "administration/reports/window/reportdesigner.h"
#include "administration/reports/window/reportpreview.h"
#include "administration/reports/window/reportrunner.h"
#include "administration/reports/window/selectdialog.h"
#include "administration/reports/window/viewer.h"
#include "shared/core/applog.h"
#include "snapshot.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QListWidget>

#include <algorithm>
#include <array>

namespace snapshots {

namespace {

// Two printers of an office, none of them real.
class SamplePrinters : public reports::PrinterChoice {
public:
    QStringList printerNames() const override
    {
        return {QStringLiteral("HP LaserJet M404 (бухгалтерия)"), QStringLiteral("Kyocera ECOSYS P2040dn")};
    }
    QString currentPrinter() const override { return m_current; }
    void selectPrinter(const QString &name) override { m_current = name; }
    void editProperties(QWidget *) override {}

private:
    QString m_current = QStringLiteral("HP LaserJet M404 (бухгалтерия)");
};

struct Employee {
    const char *department;
    const char *name;
    int number;
};

const std::array<Employee, 8> kEmployees = {{
    {"Бухгалтерия", "Иванова Мария Петровна", 101},
    {"Бухгалтерия", "Соколова Елена Викторовна", 102},
    {"Коммерческий отдел", "Кузнецов Андрей Сергеевич", 201},
    {"Коммерческий отдел", "Морозов Дмитрий Александрович", 202},
    {"Коммерческий отдел", "Попова Наталья Игоревна", 203},
    {"Руководство", "Волков Сергей Николаевич", 110},
    {"Служба логистики", "Лебедев Константин Юрьевич", 301},
    {"Служба логистики", "Новикова Ольга Владимировна", 302},
}};

struct Destination {
    const char *prefix;
    const char *name;
    double perMinute;
};

const std::array<Destination, 7> kDestinations = {{
    {"8495", "Москва", 1.2},
    {"8812", "Санкт-Петербург", 2.4},
    {"8343", "Екатеринбург", 3.1},
    {"8916", "Мобильная связь (МТС)", 2.9},
    {"8926", "Мобильная связь (МегаФон)", 2.9},
    {"8383", "Новосибирск", 3.6},
    {"8800", "Бесплатный вызов", 0},
}};

reports::PreparedReport LayOut(const QString &templateName)
{
    const reports::Template report = reports::LoadTemplate(QStringLiteral(PBX_SOURCE_DIR "/shablon/") + templateName);
    std::unique_ptr<reports::RowSource> rows = SampleReportRows();
    return reports::LayOutReport(report, *rows, SampleReportVariables(), LogFile());
}

} // namespace

std::unique_ptr<reports::RowSource> SampleReportRows()
{
    std::vector<std::vector<QVariant>> rows;
    quint32 seed = 20261101;
    auto next = [&seed](int bound) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(bound));
    };
    for (const Employee &e : kEmployees) {
        const int calls = 4 + next(9);
        QDateTime when(QDate(2026, 11, 2), QTime(9, 0));
        for (int i = 0; i < calls; ++i) {
            when = when.addSecs(1800 + next(36 * 3600));
            if (when.time().hour() < 9)
                when.setTime(QTime(9, next(60), next(60)));
            else if (when.time().hour() >= 18)
                when = QDateTime(when.date().addDays(1), QTime(9 + next(2), next(60), next(60)));
            const Destination &d = kDestinations[std::size_t(next(int(kDestinations.size())))];
            const int seconds = 8 + next(900);
            const double money = d.perMinute * ((seconds + 59) / 60);
            QString number = QString::fromLatin1(d.prefix);
            for (int k = 0; k < 7; ++k)
                number += QChar(u'0' + next(10));
            rows.push_back({QString::fromUtf8(e.department), QString::fromUtf8(e.name), e.number, when, number,
                            QString::fromUtf8(d.name), seconds, money});
        }
    }
    // as the department report's query gives them: by department, then by time
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a[0].toString() != b[0].toString() ? a[0].toString() < b[0].toString()
                                                  : a[3].toDateTime() < b[3].toDateTime();
    });
    return std::make_unique<reports::VectorRowSource>(QStringList{"dp_name", "pe_name", "IntNumb", "ats_DateTime",
                                                                  "CallNumb", "Direction", "SpeakTimeSec",
                                                                  "ring_money"},
                                                      std::move(rows));
}

reports::ReportVariables SampleReportVariables()
{
    reports::ReportVariables v;
    v.set(QStringLiteral("f_name"), QStringLiteral("ООО «Северная торговая компания»"));
    v.set(QStringLiteral("f_fio_dir"), QStringLiteral("Волков С. Н."));
    v.set(QStringLiteral("curr_date"), QStringLiteral("01.12.26"));
    v.set(QStringLiteral("curr_date_time"), QStringLiteral("01.12.26 10:15"));
    v.set(QStringLiteral("organization"), QString());
    v.set(QStringLiteral("dataS"), QStringLiteral("01.11.2026"));
    v.set(QStringLiteral("dataPo"), QStringLiteral("30.11.2026"));
    v.set(QStringLiteral("summa"), 0);
    v.set(QStringLiteral("total"), 0);
    return v;
}

void RegisterReportSnapshots()
{
    RegisterSnapshot(QStringLiteral("TfrPrintForm"), [](SnapshotContext &) -> QWidget * {
        static SamplePrinters printers;
        return new reports::TfrPrintForm(printers, 5, 2);
    });
    RegisterSnapshot(QStringLiteral("TfrmSelect"), [](SnapshotContext &) -> QWidget * {
        auto *w = new reports::TfrmSelect;
        w->addItem(QStringLiteral("2025 год"), 2025);
        w->addItem(QStringLiteral("2026 год"), 2026, true);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmViewer"), [](SnapshotContext &ctx) -> QWidget * {
        const QString folder = ctx.home + QStringLiteral("reports");
        QDir().mkpath(folder);
        const reports::PreparedReport calls = LayOut(QStringLiteral("mainGrid.frf"));
        const reports::PreparedReport deps = LayOut(QStringLiteral("printGroupDeps.frf"));
        reports::SavePreparedReport(calls, folder + QStringLiteral("/Звонки ноябрь 2026.frp"));
        reports::SavePreparedReport(calls, folder + QStringLiteral("/Звонки октябрь 2026.frp"));
        reports::SavePreparedReport(deps, folder + QStringLiteral("/Департаменты ноябрь 2026.frp"));
        auto *w = new reports::TfrmViewer([](const QString &) {});
        w->setFolder(folder);
        w->fillList();
        return w;
    });
    // the size the preview takes on a common office screen (the offscreen one is smaller)
    RegisterSnapshot(QStringLiteral("ReportPreview"), [](SnapshotContext &) -> QWidget * {
        auto *w = new reports::ReportPreview(LayOut(QStringLiteral("mainGrid.frf")));
        w->resize(1000, 750);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmReportDesigner"), [](SnapshotContext &ctx) -> QWidget * {
        const QString source = QStringLiteral(PBX_SOURCE_DIR "/shablon/mainGrid.frf");
        QFile file(source);
        file.open(QIODevice::ReadOnly);
        const QString text = QString::fromUtf8(file.readAll());
        std::unique_ptr<reports::RowSource> rows = SampleReportRows();
        auto *w = new reports::TfrmReportDesigner(ctx.home + QStringLiteral("mainGrid.frf"), text,
                                                  reports::ReadRows(*rows, reports::kDesignerRows),
                                                  SampleReportVariables(), LogFile());
        w->resize(1200, 750);
        return w;
    });
    RegisterSnapshot(QStringLiteral("ReportPreview-printGroupDeps"), [](SnapshotContext &) -> QWidget * {
        auto *w = new reports::ReportPreview(LayOut(QStringLiteral("printGroupDeps.frf")));
        w->resize(1000, 750);
        return w;
    });
}

} // namespace snapshots
