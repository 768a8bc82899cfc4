#include "administration/browsing/core/mailedreports.h"

#include "administration/browsing/core/calllist.h"
#include "administration/browsing/core/reportsetup.h"
#include "administration/reports/core/reportjob.h"
#include "administration/reports/core/reportvariables.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QVariant>

#include <map>

namespace browsing {

namespace {

const QString kDate = QStringLiteral("dd.MM.yyyy");

struct Addressees {
    QString unitName;
    QStringList to;
};

QString unitText(const ReportUnit &unit, const QString &name)
{
    switch (unit.kind) {
    case ReportUnit::Kind::None:
        return {};
    case ReportUnit::Kind::Department:
        return QStringLiteral("департамент «") + name + QStringLiteral("»");
    case ReportUnit::Kind::Division:
        return QStringLiteral("отдел «") + name + QStringLiteral("»");
    }
    return {};
}

QString attachmentName(const MailReportJob &job, const ReportUnit &unit)
{
    QString name = job.report->name + QLatin1Char('_') + job.from.toString(Qt::ISODate) + QLatin1Char('_') +
                   job.to.toString(Qt::ISODate);
    if (unit.kind == ReportUnit::Kind::Department)
        name += QStringLiteral("_dep") + QString::number(unit.id);
    else if (unit.kind == ReportUnit::Kind::Division)
        name += QStringLiteral("_div") + QString::number(unit.id);
    return name + QStringLiteral(".pdf");
}

} // namespace

bool MailReportPeriod(const QString &word, const QDate &today, QDate *from, QDate *to)
{
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("yesterday")) {
        *from = *to = today.addDays(-1);
        return true;
    }
    if (w == QLatin1String("last-week")) {
        *from = today.addDays(-(today.dayOfWeek() - 1) - 7);
        *to = from->addDays(6);
        return true;
    }
    if (w == QLatin1String("last-month")) {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        *from = first;
        *to = first.addMonths(1).addDays(-1);
        return true;
    }
    return false;
}

QString UnitHeadsQuery(const QString &orgKey)
{
    // OrgCondition checks the key (a number or AllOrgKey) and raises AppError for another.
    const QString org = OrgCondition(orgKey).isEmpty() ? QString() : QStringLiteral(" and pe.org=") + orgKey;
    return QStringLiteral("select h.unit_kind, h.unit_id, pe.id_people, trim(pe.name), trim(pe.email), "
                          "trim(ifnull(if(h.unit_kind=1, dp.name, dv.name), \"\")) from ats_unit_heads h join "
                          "ats_people pe on pe.id_people=h.id_people left outer join ats_departm dp on "
                          "h.unit_kind=1 and dp.id_dep=h.unit_id left outer join ats_division dv on h.unit_kind=2 "
                          "and dv.id_div=h.unit_id where h.unit_kind in (1,2)") +
           org + QStringLiteral(" order by h.unit_kind, h.unit_id, pe.name, pe.id_people");
}

QList<UnitHead> ReadUnitHeads(Database &db, const QString &orgKey)
{
    QList<UnitHead> heads;
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, UnitHeadsQuery(orgKey), true);
    while (q.next()) {
        UnitHead h;
        h.unit.kind = q.value(0).toInt() == 1 ? ReportUnit::Kind::Department : ReportUnit::Kind::Division;
        h.unit.id = q.value(1).toLongLong();
        h.people = q.value(2).toLongLong();
        h.name = q.value(3).toString();
        h.email = q.value(4).toString();
        h.unitName = q.value(5).toString();
        heads << h;
    }
    return heads;
}

QString MailReportSubject(const ReportDescriptor &report, const QDate &from, const QDate &to, const QString &unitName)
{
    QString subject = QStringLiteral("Отчёт «") + report.caption + QStringLiteral("» за ") + from.toString(kDate);
    if (to != from)
        subject += QStringLiteral("–") + to.toString(kDate);
    if (!unitName.isEmpty())
        subject += QStringLiteral(" — ") + unitName;
    return subject;
}

MailReportOutcome MailReports(Database &db, const reports::Template &report, const MailReportJob &job,
                              const MailTransport &transport, MailOutbox &outbox, const LogFile &log)
{
    MailReportOutcome outcome;
    if (!job.report || job.report->input != ReportInput::Period)
        throw AppError(QStringLiteral("Рассылка: нет отчёта за период"), ErrorKind::Conversion);

    // Who gets which report: one mail per unit to all its heads, one to the fixed addresses.
    std::map<std::pair<int, qint64>, Addressees> byUnit;
    if (!job.fixedTo.isEmpty())
        byUnit[{0, 0}] = {QString(), job.fixedTo};
    if (job.heads) {
        for (const UnitHead &h : ReadUnitHeads(db, job.orgKey)) {
            Addressees &a = byUnit[{int(h.unit.kind), h.unit.id}];
            a.unitName = unitText(h.unit, h.unitName);
            if (IsMailAddress(h.email)) {
                if (!a.to.contains(h.email))
                    a.to << h.email;
                continue;
            }
            ++outcome.noAddress;
            const QString text = QStringLiteral("Рассылка: у руководителя ") + h.name +
                                 QStringLiteral(" (код %1) ").arg(h.people) +
                                 (h.email.isEmpty() ? QStringLiteral("нет адреса почты")
                                                    : QStringLiteral("неверный адрес почты ") + h.email) +
                                 QStringLiteral(", отчёт (") + a.unitName + QStringLiteral(") ему не отправлен");
            log.tryDated(QStringLiteral(", ") + text);
            outcome.lines << text;
        }
    }

    QDir().mkpath(job.workFolder);
    const QString orgName = OrganisationName(db, job.orgKey);
    for (const auto &[key, addressees] : byUnit) {
        if (addressees.to.isEmpty())
            continue;
        ReportRequest request;
        request.start = job.from;
        request.end = job.to;
        request.orgKey = job.orgKey;
        request.unit.kind = ReportUnit::Kind(key.first);
        request.unit.id = key.second;
        const QString subject = MailReportSubject(*job.report, job.from, job.to, addressees.unitName);
        const QString path = job.workFolder + QLatin1Char('/') + attachmentName(job, request.unit);
        MailMessage message;
        message.to = addressees.to;
        message.subject = subject;
        const QString period =
            QStringLiteral("с ") + job.from.toString(kDate) + QStringLiteral(" по ") + job.to.toString(kDate);
        const QString what = QStringLiteral("«") + job.report->caption + QStringLiteral("»") +
                             (addressees.unitName.isEmpty() ? QString() : QStringLiteral(", ") + addressees.unitName);
        try {
            reports::ReportVariables variables;
            QString shownOrg = orgName;
            if (!addressees.unitName.isEmpty())
                shownOrg =
                    shownOrg.isEmpty() ? addressees.unitName : shownOrg + QStringLiteral(", ") + addressees.unitName;
            SetReportVariables(db, variables, *job.report, request, shownOrg);
            const reports::StreamedReport written = reports::WriteQueryReportPdf(
                db, report, PeriodReportQuery(job.report->name, request), variables, log, path);
            if (written.rows == 0) {
                ++outcome.empty;
                message.body = QStringLiteral("За период ") + period + QStringLiteral(" в отчёте ") + what +
                               QStringLiteral(" нет звонков, поэтому отчёт не приложен.\n");
                log.tryDated(QStringLiteral(", Рассылка: отчёт ") + what + QStringLiteral(" за период ") + period +
                             QStringLiteral(" пуст; ") + addressees.to.join(QStringLiteral(", ")) +
                             QStringLiteral(" получат письмо без вложения"));
            } else {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    throw AppError(QStringLiteral("Не удалось прочитать ") + path + QStringLiteral(": ") +
                                       file.errorString(),
                                   ErrorKind::FileIo);
                message.attachments.append(
                    {attachmentName(job, request.unit), QStringLiteral("application/pdf"), file.readAll()});
                message.body = QStringLiteral("Во вложении отчёт ") + what + QStringLiteral(" за период ") + period +
                               QStringLiteral(" (страниц: %1).\n").arg(written.pages);
            }
            QFile::remove(path);
        } catch (const std::exception &e) {
            QFile::remove(path);
            ++outcome.failed;
            const QString text =
                QStringLiteral("Рассылка: отчёт ") + what + QStringLiteral(" не построен: ") + ErrorText(e);
            log.tryDated(QStringLiteral(", ") + text);
            outcome.lines << text;
            continue;
        }
        const MailDelivery delivery = DeliverMail(transport, message, outbox, log);
        const QString to = message.to.join(QStringLiteral(", "));
        if (delivery.sent) {
            ++outcome.sent;
            outcome.lines << QStringLiteral("отправлено: ") + subject + QStringLiteral(" → ") + to;
        } else if (delivery.queued) {
            ++outcome.queued;
            outcome.lines << QStringLiteral("не отправлено, сохранено для повтора: ") + subject +
                                 QStringLiteral(" → ") + to + QStringLiteral(": ") + delivery.error;
        } else {
            ++outcome.failed;
            outcome.lines << QStringLiteral("не отправлено: ") + subject + QStringLiteral(" → ") + to +
                                 QStringLiteral(": ") + delivery.error;
        }
    }
    return outcome;
}

} // namespace browsing
