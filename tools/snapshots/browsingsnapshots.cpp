#include "browsingsnapshots.h"

#include "administration/admin/core/login.h"
#include "administration/admin/window/loginwindow.h"
#include "administration/browsing/window/buttonsdialog.h"
#include "administration/browsing/window/calendar.h"
#include "administration/browsing/window/callcardwindow.h"
#include "administration/browsing/window/chartwindow.h"
#include "administration/browsing/window/mainwindow.h"
#include "administration/browsing/window/peoplechartwindow.h"
#include "administration/browsing/window/perioddialog.h"
#include "administration/browsing/window/photowindow.h"
#include "administration/browsing/window/searchwindows.h"
#include "administration/browsing/window/sprcodes.h"
#include "administration/maintenance/window/repairwindow.h"
#include "administration/maintenance/window/runscripts.h"
#include "shared/core/apphome.h"
#include "shared/core/database.h"
#include "snapshot.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>

namespace snapshots {

void RegisterBrowsingSnapshots()
{
    RegisterSnapshot(QStringLiteral("TfrmMain"), [](SnapshotContext &ctx) -> QWidget * {
        admin::CurrentUserName = QStringLiteral("Admin");
        admin::CurrentUserIsAdmin = true;
        auto *w = new browsing::TfrmMain(ctx.db);
        w->confirmClose = false;
        w->resize(1200, 700);
        w->fillListOrg();
        w->orgSelector()->setCurrentIndex(0);
        w->periodMenuClick(browsing::ptAll);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmPhoto"), [](SnapshotContext &) -> QWidget * {
        auto *w = new browsing::TfrmPhoto(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        QImage face(120, 120, QImage::Format_RGB32);
        face.fill(QColor(0xD8, 0xE4, 0xF0));
        QPainter p(&face);
        p.setBrush(QColor(0xF0, 0xC8, 0xA0));
        p.drawEllipse(30, 15, 60, 70);
        p.drawRect(20, 90, 80, 30);
        p.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        w->setImage(png);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrDualList"), [](SnapshotContext &) -> QWidget * {
        const QStringList captions = {"Обновить", "Департ.", "Отделы", "Поиск", "За период", "Новые", "Тарификация"};
        return new browsing::TfrDualList(captions, {false, false, false, true, true, true, true}, QString(), {});
    });
    RegisterSnapshot(QStringLiteral("TfrmPwd"), [](SnapshotContext &ctx) -> QWidget * {
        auto *w = new admin::TfrmPwd(ctx.db, SettingsFilePath(QStringLiteral("admin.ini")));
        w->fillUsers();
        w->edtPwd->setText(QStringLiteral("secret"));
        return w;
    });
    RegisterSnapshot(QStringLiteral("TForm_renew_pwd"), [](SnapshotContext &ctx) -> QWidget * {
        return new admin::TForm_renew_pwd(ctx.db, QStringLiteral("Admin"));
    });
    RegisterSnapshot(QStringLiteral("Tfrm_GetPeriod"), [](SnapshotContext &) -> QWidget * {
        auto *w = new browsing::Tfrm_GetPeriod;
        const QDate today = QDate::currentDate();
        w->setPeriod(QDate(today.year(), today.month(), 1), browsing::LastOfMonth(today));
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmCalendar"), [](SnapshotContext &) -> QWidget * {
        return new browsing::TfrmCalendar({QStringLiteral("<ВСЕ>"), QStringLiteral("Организация")},
                                          {QString::fromLatin1(browsing::AllOrgKey), QStringLiteral("1")});
    });
    RegisterSnapshot(QStringLiteral("TfrmSprCodes"),
                     [](SnapshotContext &ctx) -> QWidget * { return new browsing::TfrmSprCodes(ctx.db); });
    const char *names[] = {"TfrmSearchDeps",    "TfrmSearchDiv",      "TfrmSearchDoljn", "TfrmSearchPeople",
                           "TfrmSearchIntNumb", "TfrmSearchCallNumb", "TfrmSearchDur",   "TfrmSearchLineNumb",
                           "TfrmSelectMobile",  "TfrmSelectPlan"};
    for (int i = 0; i < 10; ++i)
        RegisterSnapshot(QString::fromLatin1(names[i]), [i](SnapshotContext &ctx) -> QWidget * {
            auto *w = new browsing::TfrmSearch(
                static_cast<browsing::SearchKind>(i), ctx.db, [] { return QString::fromLatin1(browsing::AllOrgKey); },
                [](const QString &) {});
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            return w;
        });
    RegisterSnapshot(QStringLiteral("TfrmEditMain"), [](SnapshotContext &ctx) -> QWidget * {
        // The card over a hidden main window on all the sample calls; both go together.
        admin::CurrentUserName = QStringLiteral("Admin");
        admin::CurrentUserIsAdmin = true;
        auto *main = new browsing::TfrmMain(ctx.db);
        main->confirmClose = false;
        main->fillListOrg();
        main->orgSelector()->setCurrentIndex(0);
        main->periodMenuClick(browsing::ptAll);
        auto *card = new browsing::TfrmEditMain(ctx.db, main->grid(), main->query(), main);
        card->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(card, &QObject::destroyed, main, &QObject::deleteLater);
        return card;
    });
    RegisterSnapshot(QStringLiteral("TfrmRepair"),
                     [](SnapshotContext &ctx) -> QWidget * { return new maintenance::TfrmRepair(ctx.db, {}); });
    RegisterSnapshot(QStringLiteral("TfrmRunScripts"), [](SnapshotContext &ctx) -> QWidget * {
        auto *w = new maintenance::TfrmRunScripts(ctx.db);
        w->scriptMemo()->setPlainText(
            QStringLiteral("update ats_people set prim=\"без комнаты\" where id_room=0;\n\nselect count(*) from "
                           "ats_phone;\n"));
        w->outputMemo()->setPlainText(
            QStringLiteral("Ok:3,-> update ats_people set prim=\"без комнаты\" where id_room=0\nOk:1,-> select "
                           "count(*) from ats_phone\nВыполнено \"2\" скриптов."));
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmChartPeople"), [](SnapshotContext &) -> QWidget * {
        // 60 employees, as the demo's organisation has, in money.
        const QStringList surnames = {"Иванов", "Петрова", "Сидоренко", "Кузнецова", "Ли",
                                      "Орлов",  "Белова",  "Жуковский", "Смирнов",   "Константинопольская"};
        QList<browsing::PeopleChartRow> rows;
        for (int i = 0; i < 60; ++i)
            rows.append({QStringLiteral("%1 %2.%3.")
                             .arg(surnames[i % surnames.size()])
                             .arg(QChar(0x0410 + i % 28))
                             .arg(QChar(0x0410 + (i * 7) % 28)),
                         1 + (i * 13) % 40, double((i * 37) % 100) / 4.0 + 0.5, 30 + (i * 97) % 3600});
        auto *w = new browsing::TfrmChartPeople(QStringLiteral("с 01.10.2023 по 31.10.2023"), QString());
        w->resize(900, 700);
        w->setRows(rows);
        w->setMeasure(browsing::ChartMeasure::Money);
        return w;
    });
    RegisterSnapshot(QStringLiteral("TfrmChartGroup"), [](SnapshotContext &ctx) -> QWidget * {
        // A month of calls for the picture only, gone again once the chart holds them.
        QStringList rows;
        for (int day = 1; day <= 31; ++day) {
            const int calls = day % 7 == 0 || day % 7 == 6 ? 0 : (day * 7) % 11 + 3; // weekends: none
            for (int n = 0; n < calls; ++n)
                rows << QStringLiteral(
                            "(\"Снимок графика\", \"2023-10-%1 %2:15:00\", 101, \"84951234567\", \"\", %3, %4)")
                            .arg(day, 2, 10, QLatin1Char('0'))
                            .arg(9 + n % 9, 2, 10, QLatin1Char('0'))
                            .arg(60 + 37 * n)
                            .arg(1.5 + 0.75 * n);
        }
        ctx.db.ExecSql(QStringLiteral("insert into ats_phone (ats_name, ats_DateTime, IntNumb, CallNumb, "
                                      "IncomingMark, SpeakTimeSec, ring_money) values ") +
                       rows.join(QStringLiteral(", ")));
        auto *w = new browsing::TfrmChartGroup(ctx.db, QString::fromLatin1(browsing::AllOrgKey), QString());
        w->resize(1000, 560);
        if (w->load()) {
            w->years()->setCurrentIndex(w->years()->findData(2023));
            w->months()->setCurrentIndex(w->months()->findData(10));
            w->showMonthChart();
        }
        ctx.db.ExecSql(QStringLiteral("delete from ats_phone where ats_name = \"Снимок графика\""));
        return w;
    });
}

} // namespace snapshots
