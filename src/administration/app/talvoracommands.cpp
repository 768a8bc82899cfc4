#include "administration/app/talvoracommands.h"

#include "administration/alerts/core/alertevaluation.h"
#include "administration/alerts/core/alertmail.h"
#include "administration/app/cliprogress.h"
#include "administration/app/reportoutput.h"
#include "administration/archive/core/callarchive.h"
#include "administration/browsing/core/calllist.h"
#include "administration/browsing/core/mailedreports.h"
#include "administration/browsing/core/reportqueries.h"
#include "administration/browsing/core/reportsetup.h"
#include "administration/maintenance/core/dbcheck.h"
#include "administration/maintenance/core/sqlscript.h"
#include "administration/rating/core/callimport.h"
#include "administration/rating/core/formula.h"
#include "administration/rating/core/ratingrun.h"
#include "administration/reports/core/reporttemplate.h"
#include "administration/reports/core/reportvariables.h"
#include "administration/settings/core/programsettings.h"
#include "administration/tariffs/core/zoneprices.h"
#include "platform/core/singleinstance.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/core/mailoutbox.h"
#include "shared/core/mailsender.h"
#include "shared/core/programlocale.h"
#include "shared/core/schema.h"
#include "shared/core/sqltext.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace talvora {

namespace {

const char *const kUsage =
    "Usage:\n"
    "  talvora import [--home DIR] [--reference]\n"
    "      Copies the new raw calls into the call list and binds them to the employees.\n"
    "  talvora rate --from YYYY-MM-DD --to YYYY-MM-DD [--org ID] [--home DIR] [--reference]\n"
    "      Prices the outgoing calls of the period (of one organisation with --org).\n"
    "  talvora alerts [--from YYYY-MM-DD --to YYYY-MM-DD] [--home DIR]\n"
    "      Evaluates the alert rules and budgets over the calls written since the last evaluation\n"
    "      (and over the calls of the period with --from and --to); the raised alerts go to the log\n"
    "      (and the journal under systemd) and to their recipients. For a timer.\n"
    "  talvora eval-formula EXPRESSION [name=value ...]\n"
    "      Prints the value of a cost formula, e.g. talvora eval-formula \"cena*sec/60\" cena=0.5 sec=90\n"
    "  talvora report TEMPLATE --out FILE.pdf|FILE.frp|FILE.xlsx [--sql-file FILE | --sql TEXT]\n"
    "                 [--from YYYY-MM-DD --to YYYY-MM-DD] [--org ID] [--var name=value ...] [--home DIR]\n"
    "      Writes a report: TEMPLATE (a file of shablon/ or a path) filled from the query, by default the\n"
    "      outgoing calls of the period (the current month) of all organisations or of one; .xlsx gets\n"
    "      the query's rows. No display is needed. A query of --sql or --sql-file is one statement that\n"
    "      reads (SELECT, WITH, SHOW...), run in a read-only transaction; the file is code page 1251 or UTF-8.\n"
    "  talvora report NAME --from YYYY-MM-DD --to YYYY-MM-DD [--org ID] --out FILE.pdf|FILE.frp|FILE.xlsx\n"
    "  talvora report printYearRegion --year YYYY [--org ID] --out FILE.pdf|FILE.frp|FILE.xlsx\n"
    "      Writes a report of the \"Печать\" menu (NAME without .frf) with its own query and variables.\n"
    "  talvora report --list\n"
    "      Prints the names of the menu's reports with their captions.\n"
    "  talvora mail-report NAME --period last-month|last-week|yesterday | --from YYYY-MM-DD --to YYYY-MM-DD\n"
    "                      [--to ADDRESS ...] [--heads] [--org ID] [--home DIR]\n"
    "      Mails a period report of the \"Печать\" menu as a PDF: to each department's and division's head\n"
    "      (ats_unit_heads, their e-mail) the report of their own unit, or with --to the whole report to\n"
    "      the addresses given (--heads as well: both). A report without calls is not attached: the mail\n"
    "      says so. The server's settings: Setting/mail.ini; mail it does not take waits in mail-outbox/.\n"
    "  talvora mail-outbox [--all] [--home DIR]\n"
    "      Sends again the mail waiting in mail-outbox/ whose time has come (all of it with --all).\n"
    "  talvora mail-password [--home DIR]\n"
    "      Reads the mail password from standard input into its owner-only file (mail.secret).\n"
    "  talvora check-db [--home DIR]\n"
    "      Checks every table (mending the faulty ones) and prints the report, with the employees\n"
    "      whose position, division, department or organisation is not filled in.\n"
    "  talvora upgrade-db [--home DIR]\n"
    "      Brings the database structure up to this version (what is there already stays).\n"
    "  talvora run-script FILE [--home DIR]\n"
    "      Sends the statements of FILE (each ended by ';') one by one, as the script window does;\n"
    "      the first refused statement ends the run. FILE is read as code page 1251 unless it is UTF-8\n"
    "      (with a byte-order mark, or valid UTF-8); a quote or comment left open sends nothing.\n"
    "  talvora load-zone-prices FILE [--home DIR]\n"
    "      Loads new zone prices from FILE (named phoneTarifs.txt: zone, main price, reduced price, TAB\n"
    "      separated) into the codes of every plan; the unknown zones go to not_exists.txt, the loaded\n"
    "      ones to exists.txt of the program folder.\n"
    "  talvora archive [--dir DIR] [--home DIR]\n"
    "      Archives the call database (a consistent dump and its manifest) into DIR/<db>_ddmmyyhhmm.zip\n"
    "      (DIR: PathToArc of Setting/admin.ini by default) and prints the archive's path.\n"
    "\n"
    "The connection is read from Setting/admin.ini of the program folder (--home DIR or PBX_HOME).\n"
    "--reference runs the statement-by-statement path instead of the batched one (same results, slower).\n";

void out(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void err(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Command arguments after the command word: options with values and flags.
struct Arguments {
    QStringList positional;
    QHash<QString, QString> options;        // the last value of each option
    QList<std::pair<QString, QString>> all; // every option with its value, in order (repeated ones)
    QSet<QString> flags;
    QString error;

    static Arguments parse(const QStringList &args, const QStringList &valueOptions, const QStringList &flagOptions)
    {
        Arguments a;
        for (int i = 0; i < args.size(); ++i) {
            const QString &arg = args[i];
            if (arg.startsWith(QLatin1String("--"))) {
                QString name = arg.mid(2);
                QString value;
                const qsizetype eq = name.indexOf(QLatin1Char('='));
                if (eq >= 0) {
                    value = name.mid(eq + 1);
                    name = name.left(eq);
                }
                if (valueOptions.contains(name)) {
                    if (eq < 0) {
                        if (i + 1 >= args.size()) {
                            a.error = QStringLiteral("option --%1 needs a value").arg(name);
                            return a;
                        }
                        value = args[++i];
                    }
                    a.options.insert(name, value);
                    a.all.append({name, value});
                } else if (flagOptions.contains(name) && eq < 0) {
                    a.flags.insert(name);
                } else {
                    a.error = QStringLiteral("unknown option: ") + arg;
                    return a;
                }
            } else {
                a.positional << arg;
            }
        }
        return a;
    }
};

int evalFormula(const QStringList &args)
{
    if (args.isEmpty()) {
        err(QStringLiteral("eval-formula: the expression is missing\n") + QString::fromUtf8(kUsage));
        return 2;
    }
    rating::FormulaEvaluator evaluator;
    for (int i = 1; i < args.size(); ++i) {
        const qsizetype eq = args[i].indexOf(QLatin1Char('='));
        // the value read as the decimal it is written as (0,7 and 0.7 are 0.7 exactly)
        rating::Decimal value;
        const bool ok =
            eq > 0 &&
            rating::Decimal::parse(
                args[i].mid(eq + 1).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toStdString(), value);
        if (!ok) {
            err(QStringLiteral("eval-formula: not name=value: ") + args[i]);
            return 2;
        }
        evaluator.setVariable(args[i].left(eq).trimmed().toStdString(), value);
    }
    if (evaluator.setExpression(args[0].toStdString()))
        evaluator.evaluate();
    out(SqlNumber(evaluator.result().toDouble()));
    if (evaluator.fault() != rating::FormulaFault::None) {
        QString text = QString::fromUtf8(rating::FormulaFaultText(evaluator.fault()));
        if (evaluator.faultPosition() >= 0)
            text += QStringLiteral(" (позиция %1)").arg(evaluator.faultPosition() + 1);
        err(QStringLiteral("Ошибка в формуле: ") + text);
        return 1;
    }
    return 0;
}

// Connects with the account of Setting/admin.ini; logs and reports a failure.
bool connectDatabase(Database &db)
{
    IniFile admin(SettingsFilePath(QStringLiteral("admin.ini")), true);
    const ConnectionSettings settings = ConnectionSettings::fromIni(admin);
    QString error;
    if (db.connect(settings, &error))
        return true;
    const QString text = QStringLiteral("Нет соединения с базой данных \"") + settings.database +
                         QStringLiteral("\" на ") + settings.host + QLatin1Char(':') + QString::number(settings.port) +
                         QStringLiteral(": ") + error;
    db.log().dated(QStringLiteral(", ") + text);
    err(text);
    return false;
}

int runImport(const QStringList &args, const LogFile &log)
{
    const Arguments a = Arguments::parse(args, {}, {QStringLiteral("reference")});
    if (!a.error.isEmpty() || !a.positional.isEmpty()) {
        err(QStringLiteral("import: ") + (a.error.isEmpty() ? QStringLiteral("unexpected arguments") : a.error));
        return 2;
    }
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    settings::ProgramSettings settings;
    settings.load();
    rating::ImportOptions options = rating::ImportOptions::fromSettings(settings);
    options.fast = !a.flags.contains(QStringLiteral("reference"));
    TerminalProgress progress;
    try {
        const rating::ImportResult result = rating::RunImport(db, options, progress.hooks());
        progress.finish();
        out(QStringLiteral("new records: %1").arg(result.inserted));
        out(QStringLiteral("time: ") + result.elapsed);
        if (result.cancelled)
            err(QStringLiteral("Импорт прерван: записано %1 из %2").arg(result.inserted).arg(result.found));
        if (result.failed || result.bindingFailed) {
            err(result.error);
            return 1;
        }
        return result.cancelled ? 130 : 0;
    } catch (const std::exception &e) {
        progress.finish();
        log.dated(QStringLiteral(", ") + ErrorText(e));
        err(ErrorText(e));
        return 1;
    }
}

int runRate(const QStringList &args, const LogFile &log)
{
    const Arguments a = Arguments::parse(args, {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("org")},
                                         {QStringLiteral("reference")});
    if (!a.error.isEmpty() || !a.positional.isEmpty()) {
        err(QStringLiteral("rate: ") + (a.error.isEmpty() ? QStringLiteral("unexpected arguments") : a.error));
        return 2;
    }
    rating::RatingOptions options;
    options.from = QDate::fromString(a.options.value(QStringLiteral("from")), Qt::ISODate);
    options.to = QDate::fromString(a.options.value(QStringLiteral("to")), Qt::ISODate);
    if (!options.from.isValid() || !options.to.isValid()) {
        err(QStringLiteral("rate: --from and --to need dates as YYYY-MM-DD"));
        return 2;
    }
    if (a.options.contains(QStringLiteral("org"))) {
        bool ok = false;
        a.options.value(QStringLiteral("org")).toLongLong(&ok);
        if (!ok) {
            err(QStringLiteral("rate: --org needs an organisation id"));
            return 2;
        }
        options.orgKey = a.options.value(QStringLiteral("org")).trimmed();
        options.orgText = options.orgKey;
    }
    options.fast = !a.flags.contains(QStringLiteral("reference"));
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    TerminalProgress progress;
    try {
        if (options.orgKey != rating::kAllOrganisationsKey)
            options.orgText =
                db.SelectText(QStringLiteral("select NameOrg from ats_org where id=") + options.orgKey).trimmed();
        const rating::RatingResult result = rating::RunRating(db, UserRight::Administrator, options, progress.hooks());
        progress.finish();
        out(QStringLiteral("rated calls: %1").arg(result.rated));
        out(QStringLiteral("time: ") + result.elapsed);
        if (result.outcome == rating::RatingResult::Outcome::Cancelled) {
            err(QStringLiteral("Тарификация прервана"));
            return 130;
        }
        return 0;
    } catch (const std::exception &e) {
        progress.finish();
        log.dated(QStringLiteral(", ") + ErrorText(e));
        err(ErrorText(e));
        return 1;
    }
}

int runAlerts(const QStringList &args, const LogFile &log)
{
    const Arguments a = Arguments::parse(args, {QStringLiteral("from"), QStringLiteral("to")}, {});
    if (!a.error.isEmpty() || !a.positional.isEmpty()) {
        err(QStringLiteral("alerts: ") + (a.error.isEmpty() ? QStringLiteral("unexpected arguments") : a.error));
        return 2;
    }
    alerts::EvaluationScope scope;
    if (a.options.contains(QStringLiteral("from")) || a.options.contains(QStringLiteral("to"))) {
        scope.from = QDate::fromString(a.options.value(QStringLiteral("from")), Qt::ISODate);
        scope.to = QDate::fromString(a.options.value(QStringLiteral("to")), Qt::ISODate);
        if (!scope.from.isValid() || !scope.to.isValid() || scope.from > scope.to) {
            err(QStringLiteral("alerts: --from and --to need dates as YYYY-MM-DD, from before to"));
            return 2;
        }
    }
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    try {
        const alerts::EvaluationResult result = alerts::EvaluateAlerts(db, scope);
        alerts::LogAlerts(log, result.raised);
        // Under systemd LogAlerts has written them to the journal already.
        if (!alerts::RunsUnderSystemd())
            for (const alerts::RaisedAlert &alert : result.raised)
                out(alerts::AlertLogText(alert));
        out(QStringLiteral("new alerts: %1").arg(result.raised.size()));
        const alerts::AlertMailRun mail = alerts::SendAlertMailBySettings(db, log);
        if (mail.sent + mail.kept + mail.failed > 0)
            out(QStringLiteral("mail: sent %1, kept for a later try %2, not sent %3")
                    .arg(mail.sent)
                    .arg(mail.kept)
                    .arg(mail.failed));
        return 0;
    } catch (const std::exception &e) {
        log.dated(QStringLiteral(", ") + ErrorText(e));
        err(ErrorText(e));
        return 1;
    }
}

// Reads the template: a missing file and a faulty one are reported (file:line:column).
std::optional<reports::Template> loadReportTemplate(const QString &name, const LogFile &log)
{
    const QString path = ReportTemplatePath(name);
    QString text;
    if (!QFileInfo(path).isFile()) {
        text = QStringLiteral("report: no such template: ") + path;
    } else {
        try {
            return reports::LoadTemplate(path);
        } catch (const reports::TemplateError &e) {
            text = QStringLiteral("report: template error: ") + e.text();
        }
    }
    log.tryDated(QStringLiteral(", ") + text);
    err(text);
    return std::nullopt;
}

void printReportResult(const ReportFileResult &result, ReportFileType type)
{
    if (type == ReportFileType::Xlsx)
        out(QStringLiteral("rows: %1, file: %2").arg(result.rows).arg(result.file));
    else
        out(QStringLiteral("pages: %1, rows: %2, file: %3").arg(result.pages).arg(result.rows).arg(result.file));
}

// A report of the "Печать" menu: its template, its query (with the statements around
// it) and its variables.
int runMenuReport(const browsing::ReportDescriptor &menu, const browsing::ReportRequest &request,
                  const QList<std::pair<QString, QString>> &extra, ReportFileType type, const QString &outPath,
                  const LogFile &log)
{
    const std::optional<reports::Template> report = loadReportTemplate(menu.templateFile, log);
    if (!report)
        return 1;
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    try {
        const QString orgName =
            menu.name == QLatin1String("printMobile") ? QString() : browsing::OrganisationName(db, request.orgKey);
        reports::ReportVariables variables;
        browsing::SetReportVariables(db, variables, menu, request, orgName);
        for (const auto &[name, value] : extra)
            variables.set(name, value);
        browsing::ReportStatements statements;
        if (menu.input == browsing::ReportInput::Year)
            statements = browsing::YearReportStatements(request.year, request.orgKey);
        else
            statements.select = browsing::PeriodReportQuery(menu.name, request);
        ReportFileResult result;
        const auto write = [&](const QString &select) {
            result = WriteReportFile(db, *report, select, variables, type, outPath, log);
        };
        if (statements.cleanup.isEmpty())
            write(statements.select);
        else
            browsing::RunReportStatements(db, statements, write);
        printReportResult(result, type);
        return 0;
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", ") + ErrorText(e));
        err(QStringLiteral("report: ") + ErrorText(e));
        return 1;
    }
}

int runReport(const QStringList &args, const LogFile &log)
{
    const QString out_ = QStringLiteral("out"), sqlFile = QStringLiteral("sql-file"), sqlText = QStringLiteral("sql"),
                  from = QStringLiteral("from"), to = QStringLiteral("to"), org = QStringLiteral("org"),
                  var = QStringLiteral("var"), year = QStringLiteral("year"), list = QStringLiteral("list");
    const Arguments a = Arguments::parse(args, {out_, sqlFile, sqlText, from, to, org, var, year}, {list});
    const auto usage = [](const QString &text) {
        err(QStringLiteral("report: ") + text);
        return 2;
    };
    if (!a.error.isEmpty())
        return usage(a.error);
    if (a.flags.contains(list)) {
        if (!a.positional.isEmpty() || !a.options.isEmpty())
            return usage(QStringLiteral("--list takes no other arguments"));
        for (const browsing::ReportDescriptor &d : browsing::ReportDescriptors())
            if (d.input == browsing::ReportInput::Period || d.input == browsing::ReportInput::Year)
                out(d.name + QLatin1Char('\t') + d.caption);
        return 0;
    }
    if (a.positional.size() != 1)
        return usage(a.positional.isEmpty()
                         ? QStringLiteral("the template is missing")
                         : QStringLiteral("one template only: ") + a.positional.join(QLatin1Char(' ')));
    const QString outPath = a.options.value(out_);
    if (outPath.isEmpty())
        return usage(QStringLiteral("--out FILE is missing"));
    const std::optional<ReportFileType> type = ReportFileTypeOf(outPath);
    if (!type)
        return usage(QStringLiteral("unknown output type: ") + outPath + QStringLiteral(" (.pdf, .frp or .xlsx)"));
    if (a.options.contains(sqlFile) && a.options.contains(sqlText))
        return usage(QStringLiteral("--sql and --sql-file exclude each other"));

    QDate start, end;
    if (a.options.contains(from) || a.options.contains(to)) {
        start = QDate::fromString(a.options.value(from), Qt::ISODate);
        end = QDate::fromString(a.options.value(to), Qt::ISODate);
        if (!start.isValid() || !end.isValid())
            return usage(QStringLiteral("--from and --to need dates as YYYY-MM-DD"));
    } else {
        QDateTime first, now;
        browsing::StartPeriod(QDateTime::currentDateTime(), first, now);
        start = first.date();
        end = now.date();
    }
    QString orgKey = QString::fromLatin1(browsing::AllOrgKey);
    if (a.options.contains(org)) {
        bool ok = false;
        const qint64 id = a.options.value(org).trimmed().toLongLong(&ok);
        if (!ok || id < 0)
            return usage(QStringLiteral("--org needs an organisation id"));
        orgKey = QString::number(id);
    }
    QList<std::pair<QString, QString>> extra;
    for (const auto &[name, value] : a.all) {
        if (name != var)
            continue;
        const qsizetype eq = value.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usage(QStringLiteral("--var needs name=value: ") + value);
        extra.append({value.left(eq).trimmed(), value.mid(eq + 1)});
    }
    const browsing::ReportDescriptor *menu = browsing::FindReport(a.positional[0]);
    if (menu && menu->input != browsing::ReportInput::Period && menu->input != browsing::ReportInput::Year)
        menu = nullptr; // asked in its window: the template alone, as any other
    if (menu) {
        if (a.options.contains(sqlFile) || a.options.contains(sqlText))
            return usage(menu->name + QStringLiteral(" has its own query: no --sql or --sql-file"));
        browsing::ReportRequest request;
        request.start = start;
        request.end = end;
        request.orgKey = orgKey;
        if (menu->input == browsing::ReportInput::Year) {
            bool ok = false;
            request.year = a.options.value(year).trimmed().toInt(&ok);
            if (!ok || request.year < 1 || request.year > 9998)
                return usage(menu->name + QStringLiteral(" needs --year YYYY"));
        } else if (a.options.contains(year)) {
            return usage(QStringLiteral("--year is for the year report only"));
        }
        return runMenuReport(*menu, request, extra, *type, outPath, log);
    }
    if (a.options.contains(year))
        return usage(QStringLiteral("--year is for the year report only"));
    QString sql = a.options.value(sqlText);
    if (a.options.contains(sqlFile)) {
        QFile file(a.options.value(sqlFile));
        if (!file.open(QIODevice::ReadOnly))
            return usage(QStringLiteral("cannot read the SQL file ") + file.fileName() + QStringLiteral(": ") +
                         file.errorString());
        sql = maintenance::DecodeScriptFile(file.readAll());
    }
    const bool ownQuery = a.options.contains(sqlText) || a.options.contains(sqlFile);
    if (ownQuery && sql.trimmed().isEmpty())
        return usage(QStringLiteral("the SQL text is empty"));
    if (ownQuery) {
        // One statement that reads, and (below) in a read-only transaction: a query given for
        // a report never changes the database.
        try {
            sql = maintenance::ReadOnlyStatement(sql);
        } catch (const std::exception &e) {
            return usage(ErrorText(e));
        }
    }

    const std::optional<reports::Template> report = loadReportTemplate(a.positional[0], log);
    if (!report)
        return 1;
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    try {
        if (sql.isEmpty())
            sql = CallListReportQuery(start, end, orgKey);
        reports::ReportVariables variables;
        reports::initializeRepConsts(db, variables);
        variables.set(QStringLiteral("dataS"), start.toString(QStringLiteral("dd.MM.yyyy")));
        variables.set(QStringLiteral("dataPo"), end.toString(QStringLiteral("dd.MM.yyyy")));
        QString organization;
        if (orgKey != QLatin1String(browsing::AllOrgKey))
            organization = db.SelectText(QStringLiteral("select NameOrg from ats_org where id=") + orgKey).trimmed();
        variables.set(QStringLiteral("organization"), organization);
        variables.set(QStringLiteral("criteria"), QString()); // the call list's print: no search behind it
        variables.set(QStringLiteral("summa"), 0);
        variables.set(QStringLiteral("total"), 0);
        for (const auto &[name, value] : extra)
            variables.set(name, value);
        std::optional<maintenance::ReadOnlyTransaction> readOnly;
        if (ownQuery)
            readOnly.emplace(db);
        const ReportFileResult result = WriteReportFile(db, *report, sql, variables, *type, outPath, log);
        readOnly.reset();
        printReportResult(result, *type);
        return 0;
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", ") + ErrorText(e));
        err(QStringLiteral("report: ") + ErrorText(e));
        return 1;
    }
}

// The mail settings of Setting/mail.ini, or a logged and printed error.
std::optional<MailSettings> mailSettings(const QString &command, const LogFile &log)
{
    const LoadedMailSettings loaded = LoadMailSettings();
    if (loaded.error.isEmpty())
        return loaded.settings;
    log.tryDated(QStringLiteral(", Почта: ") + loaded.error);
    err(command + QStringLiteral(": ") + loaded.error);
    return std::nullopt;
}

// Sends the outbox's due mail; prints what happened unless nothing was waiting.
void retryOutbox(const MailTransport &transport, const LogFile &log, bool all)
{
    MailOutbox outbox;
    const OutboxRun run = RetryOutbox(transport, outbox, log, QDateTime::currentDateTime(), all);
    if (run.busy)
        err(QStringLiteral("mail-outbox: another run is sending the outbox"));
    else if (run.sent + run.failed + run.waiting + run.unreadable > 0)
        out(QStringLiteral("outbox: sent %1, failed again %2, waiting %3, unreadable %4")
                .arg(run.sent)
                .arg(run.failed)
                .arg(run.waiting)
                .arg(run.unreadable));
}

int runMailReport(const QStringList &args, const LogFile &log)
{
    const QString period = QStringLiteral("period"), from = QStringLiteral("from"), to = QStringLiteral("to"),
                  org = QStringLiteral("org"), heads = QStringLiteral("heads");
    const Arguments a = Arguments::parse(args, {period, from, to, org}, {heads});
    const auto usage = [](const QString &text) {
        err(QStringLiteral("mail-report: ") + text);
        return 2;
    };
    if (!a.error.isEmpty())
        return usage(a.error);
    if (a.positional.size() != 1)
        return usage(QStringLiteral("name one report of the menu (talvora report --list)"));
    const browsing::ReportDescriptor *menu = browsing::FindReport(a.positional[0]);
    if (!menu || menu->input != browsing::ReportInput::Period)
        return usage(QStringLiteral("not a period report of the menu: ") + a.positional[0] +
                     QStringLiteral(" (talvora report --list)"));
    browsing::MailReportJob job;
    job.report = menu;
    // --to is both the period's last day (a date) and a recipient (an address).
    QStringList dates;
    for (const auto &[name, value] : a.all) {
        if (name != to)
            continue;
        if (QDate::fromString(value, Qt::ISODate).isValid())
            dates << value;
        else
            for (const QString &address : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (!IsMailAddress(address.trimmed()))
                    return usage(QStringLiteral("--to needs a date YYYY-MM-DD or an e-mail address: ") + address);
                job.fixedTo << address.trimmed();
            }
    }
    if (a.options.contains(period)) {
        if (a.options.contains(from) || !dates.isEmpty())
            return usage(QStringLiteral("--period excludes --from and --to dates"));
        if (!browsing::MailReportPeriod(a.options.value(period), QDate::currentDate(), &job.from, &job.to))
            return usage(QStringLiteral("--period is last-month, last-week or yesterday"));
    } else {
        job.from = QDate::fromString(a.options.value(from), Qt::ISODate);
        job.to = dates.isEmpty() ? QDate() : QDate::fromString(dates.last(), Qt::ISODate);
        if (!job.from.isValid() || !job.to.isValid())
            return usage(QStringLiteral("give --period or --from and --to as YYYY-MM-DD"));
        if (job.to < job.from)
            return usage(QStringLiteral("--to is before --from"));
    }
    if (a.options.contains(org)) {
        bool ok = false;
        const qint64 id = a.options.value(org).trimmed().toLongLong(&ok);
        if (!ok || id < 0)
            return usage(QStringLiteral("--org needs an organisation id"));
        job.orgKey = QString::number(id);
    }
    job.heads = job.fixedTo.isEmpty() || a.flags.contains(heads);

    const std::optional<MailSettings> settings = mailSettings(QStringLiteral("mail-report"), log);
    if (!settings)
        return 1;
    const MailTransport transport = SmtpTransport(*settings);
    retryOutbox(transport, log, false);
    const std::optional<reports::Template> report = loadReportTemplate(menu->templateFile, log);
    if (!report)
        return 1;
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    QTemporaryDir work;
    if (!work.isValid()) {
        err(QStringLiteral("mail-report: no temporary folder: ") + work.errorString());
        return 1;
    }
    job.workFolder = work.path();
    try {
        MailOutbox outbox;
        const browsing::MailReportOutcome outcome = browsing::MailReports(db, *report, job, transport, outbox, log);
        for (const QString &line : outcome.lines)
            out(line);
        out(QStringLiteral("sent: %1 (without calls: %2), kept for retry: %3, heads without an address: %4, "
                           "failed: %5")
                .arg(outcome.sent)
                .arg(outcome.empty)
                .arg(outcome.queued)
                .arg(outcome.noAddress)
                .arg(outcome.failed));
        if (outcome.sent + outcome.queued + outcome.failed + outcome.noAddress == 0)
            err(QStringLiteral("mail-report: nobody to mail: no unit has a head (ats_unit_heads) and no --to"));
        return outcome.ok() ? 0 : 1;
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", Рассылка: ") + ErrorText(e));
        err(QStringLiteral("mail-report: ") + ErrorText(e));
        return 1;
    }
}

int runMailOutbox(const QStringList &args, const LogFile &log)
{
    const Arguments a = Arguments::parse(args, {}, {QStringLiteral("all")});
    if (!a.error.isEmpty() || !a.positional.isEmpty()) {
        err(QStringLiteral("mail-outbox: ") + (a.error.isEmpty() ? QStringLiteral("unexpected arguments") : a.error));
        return 2;
    }
    const std::optional<MailSettings> settings = mailSettings(QStringLiteral("mail-outbox"), log);
    if (!settings)
        return 1;
    MailOutbox outbox;
    const OutboxRun run =
        RetryOutbox(SmtpTransport(*settings), outbox, log, QDateTime::currentDateTime(), a.flags.contains("all"));
    if (run.busy) {
        err(QStringLiteral("mail-outbox: another run is sending the outbox"));
        return 1;
    }
    out(QStringLiteral("sent: %1, failed again: %2, waiting: %3, unreadable: %4")
            .arg(run.sent)
            .arg(run.failed)
            .arg(run.waiting)
            .arg(run.unreadable));
    return run.failed + run.unreadable == 0 ? 0 : 1;
}

int runMailPassword(const QStringList &args)
{
    if (!args.isEmpty()) {
        err(QStringLiteral("mail-password: unexpected arguments (the password is read from standard input)"));
        return 2;
    }
    QTextStream input(stdin);
    const QString password = input.readLine();
    if (password.isEmpty()) {
        err(QStringLiteral("mail-password: no password on standard input"));
        return 2;
    }
    const IniFile ini(SettingsFilePath(QStringLiteral("mail.ini")));
    const QString path = MailPasswordFilePath(ini);
    if (const QString error = WriteMailPasswordFile(path, password); !error.isEmpty()) {
        err(error);
        return 1;
    }
    out(path);
    return 0;
}

// Lines of a report for the terminal (the windows' CR LF as plain line ends).
QString terminalText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

int noArguments(const QString &command, const QStringList &args)
{
    if (args.isEmpty())
        return 0;
    err(command + QStringLiteral(": unexpected arguments: ") + args.join(QLatin1Char(' ')));
    return 2;
}

int runCheckDb(const QStringList &args, const LogFile &log)
{
    if (const int status = noArguments(QStringLiteral("check-db"), args))
        return status;
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    try {
        const maintenance::CheckReport report = maintenance::CheckDatabase(db, UserRight::Administrator);
        const QString text = report.text();
        if (!text.isEmpty())
            out(terminalText(text));
        out(QStringLiteral("tables checked: %1").arg(report.tables));
        if (!report.allSound()) {
            err(QStringLiteral("Проверка базы данных: не все таблицы исправлены"));
            return 1;
        }
        out(QStringLiteral("Проверка базы данных: Выполнено!"));
        return 0;
    } catch (const std::exception &e) {
        const QString text = QStringLiteral("Ошибка № 321-a ") + ErrorText(e);
        log.tryLine(text);
        err(text);
        return 1;
    }
}

int runUpgradeDb(const QStringList &args, const LogFile &log)
{
    if (const int status = noArguments(QStringLiteral("upgrade-db"), args))
        return status;
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    try {
        maintenance::UpgradeStructure(db, UserRight::Administrator);
        out(QStringLiteral("Обновление структуры базы данных: Выполнено!"));
        return 0;
    } catch (const std::exception &e) {
        log.tryDated(QStringLiteral(", ") + ErrorText(e));
        err(ErrorText(e));
        return 1;
    }
}

int runScriptFile(const QStringList &args, const LogFile &log)
{
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        err(QStringLiteral("run-script: one FILE is needed\n") + QString::fromUtf8(kUsage));
        return 2;
    }
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("run-script: cannot read ") + args[0] + QStringLiteral(": ") + file.errorString());
        return 1;
    }
    QStringList statements;
    try {
        statements = maintenance::SplitScriptStatements(maintenance::DecodeScriptFile(file.readAll()));
    } catch (const std::exception &e) {
        err(QStringLiteral("run-script: ") + args[0] + QStringLiteral(": ") + ErrorText(e));
        return 1;
    }
    if (statements.isEmpty()) {
        err(QStringLiteral("Выполнение скрипта: Не найдено"));
        return 1;
    }
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    const maintenance::ScriptRun run =
        maintenance::RunScriptStatements(db, UserRight::Administrator, statements, log, [](const QString &line) {
            out(line.endsWith(QLatin1Char('\n')) ? line.chopped(1) : line);
        });
    if (run.failed) {
        err(QStringLiteral("Ошибка выполнения скрипта: ") + run.error);
        return 1;
    }
    out(maintenance::ScriptDoneLine(run.executed));
    return 0;
}

int runLoadZonePrices(const QStringList &args, const LogFile &log)
{
    const Arguments a = Arguments::parse(args, {}, {});
    if (!a.error.isEmpty() || a.positional.size() != 1) {
        err(QStringLiteral("load-zone-prices: ") +
            (a.error.isEmpty() ? QStringLiteral("give one price file") : a.error));
        return 2;
    }
    Database db(log);
    if (!connectDatabase(db))
        return 1;
    tariffs::PriceLoadHooks hooks;
    hooks.message = [](const QString &text) {
        err(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    };
    const tariffs::PriceLoadResult result =
        tariffs::LoadZonePrices(db, UserRight::Administrator, a.positional[0], GetAppDir(), hooks);
    if (!result.ok()) {
        log.tryDated(QStringLiteral(", ") +
                     QString(result.message).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
        err(result.message.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return 1;
    }
    out(QStringLiteral("loaded: %1, not loaded: %2, zones in codes: %3")
            .arg(result.loaded)
            .arg(result.notLoaded)
            .arg(result.zonesInCodes));
    if (result.notLoaded > 0)
        out(QStringLiteral("not loaded zones: ") + GetAppDir() + QStringLiteral("not_exists.txt"));
    return 0;
}

int runArchive(const QStringList &args, const LogFile &log)
{
    const QString dir = QStringLiteral("dir");
    const Arguments a = Arguments::parse(args, {dir}, {});
    if (!a.error.isEmpty() || !a.positional.isEmpty()) {
        err(QStringLiteral("archive: ") + (a.error.isEmpty() ? QStringLiteral("unexpected arguments") : a.error));
        return 2;
    }
    IniFile admin(SettingsFilePath(QStringLiteral("admin.ini")), true);
    archive::ArchiveOptions options;
    options.folder = a.options.contains(dir) ? a.options.value(dir) : archive::ReadPathToArc();
    options.backupLog = GetAppDir() + QStringLiteral("Backup.log");
    TerminalProgress progress;
    archive::JobHooks hooks;
    const rating::JobHooks bar = progress.hooks();
    hooks.progress = [&bar](int percent) { bar.setProgress(percent, 100); };
    hooks.cancelled = [&bar] { return bar.isCancelled(); };
    try {
        const archive::ArchiveResult result =
            archive::MakeArchive(ConnectionSettings::fromIni(admin), options, log, hooks);
        progress.finish();
        out(result.path);
        return 0;
    } catch (const std::exception &e) {
        progress.finish();
        err(ErrorText(e));
        return 1;
    }
}

// The command of the arguments, or nothing when they name none.
std::optional<int> runCommand(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return std::nullopt;
    const QString command = arguments[1];
    const QStringList rest = arguments.mid(2);
    const LogFile log(GetAppDir() + QStringLiteral("error.log"));
    if (command == QLatin1String("import"))
        return runImport(rest, log);
    if (command == QLatin1String("rate"))
        return runRate(rest, log);
    if (command == QLatin1String("alerts"))
        return runAlerts(rest, log);
    if (command == QLatin1String("eval-formula"))
        return evalFormula(rest);
    if (command == QLatin1String("report"))
        return runReport(rest, log);
    if (command == QLatin1String("archive"))
        return runArchive(rest, log);
    if (command == QLatin1String("mail-report"))
        return runMailReport(rest, log);
    if (command == QLatin1String("mail-outbox"))
        return runMailOutbox(rest, log);
    if (command == QLatin1String("mail-password"))
        return runMailPassword(rest);
    if (command == QLatin1String("check-db"))
        return runCheckDb(rest, log);
    if (command == QLatin1String("upgrade-db"))
        return runUpgradeDb(rest, log);
    if (command == QLatin1String("run-script"))
        return runScriptFile(rest, log);
    if (command == QLatin1String("load-zone-prices"))
        return runLoadZonePrices(rest, log);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        out(QString::fromUtf8(kUsage).trimmed());
        return 0;
    }
    err(QStringLiteral("unknown command: ") + command + QLatin1Char('\n') + QString::fromUtf8(kUsage));
    return 2;
}

} // namespace

int RunTalvoraCommandLine(int argc, char *argv[])
{
    // A report is drawn: it needs a QGuiApplication, on the "offscreen" platform unless
    // another one is asked for, so that no display is needed. The other jobs do without.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const QStringList words = apphome::withoutHomeOption(raw);
    std::unique_ptr<QCoreApplication> application;
    if (words.size() > 1 && (words[1] == QLatin1String("report") || words[1] == QLatin1String("mail-report"))) {
        platform::PrepareOffscreenGui();
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    ApplyProgramLocale();
    QCoreApplication::setApplicationName(QStringLiteral("Talvora"));
    const QStringList arguments = QCoreApplication::arguments();
    apphome::set(apphome::resolve(arguments));
    alerts::EvaluateAfterJobs();
    const QStringList rest = apphome::withoutHomeOption(arguments);
    if (const std::optional<int> status = runCommand(rest))
        return *status;
    // No command: the jobs are explained.
    out(QString::fromUtf8(kUsage).trimmed());
    return 0;
}

} // namespace talvora
