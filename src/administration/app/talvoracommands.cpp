#include "administration/app/talvoracommands.h"

#include "administration/app/cliprogress.h"
#include "administration/rating/callimport.h"
#include "administration/rating/formula.h"
#include "administration/rating/ratingrun.h"
#include "administration/settings/programsettings.h"
#include "shared/core/apperror.h"
#include "shared/core/apphome.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/inifile.h"
#include "shared/core/programlocale.h"
#include "shared/core/sqltext.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace talvora {

namespace {

const char *const kUsage =
    "Usage:\n"
    "  talvora import [--home DIR] [--reference]\n"
    "      Copies the new raw calls into the call list and binds them to the employees.\n"
    "  talvora rate --from YYYY-MM-DD --to YYYY-MM-DD [--org ID] [--home DIR] [--reference]\n"
    "      Prices the outgoing calls of the period (of one organisation with --org).\n"
    "  talvora eval-formula EXPRESSION [name=value ...]\n"
    "      Prints the value of a cost formula, e.g. talvora eval-formula \"cena*sec/60\" cena=0.5 sec=90\n"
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
    QHash<QString, QString> options;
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
        err(QStringLiteral("eval-formula: the expression is missing\n") + QString::fromLatin1(kUsage));
        return 2;
    }
    rating::FormulaEvaluator evaluator;
    for (int i = 1; i < args.size(); ++i) {
        const qsizetype eq = args[i].indexOf(QLatin1Char('='));
        bool ok = false;
        const double value =
            eq > 0
                ? QLocale::c().toDouble(args[i].mid(eq + 1).trimmed().replace(QLatin1Char(','), QLatin1Char('.')), &ok)
                : 0.0;
        if (!ok) {
            err(QStringLiteral("eval-formula: not name=value: ") + args[i]);
            return 2;
        }
        evaluator.setVariable(args[i].left(eq).trimmed().toStdString(), value);
    }
    if (evaluator.setExpression(args[0].toStdString()))
        evaluator.evaluate();
    out(SqlNumber(double(evaluator.result())));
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
        const rating::RatingResult result = rating::RunRating(db, options, progress.hooks());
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
    if (command == QLatin1String("eval-formula"))
        return evalFormula(rest);
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
        out(QString::fromLatin1(kUsage).trimmed());
        return 0;
    }
    err(QStringLiteral("unknown command: ") + command + QLatin1Char('\n') + QString::fromLatin1(kUsage));
    return 2;
}

} // namespace

int RunTalvoraCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ApplyProgramLocale();
    QCoreApplication::setApplicationName(QStringLiteral("Talvora"));
    const QStringList arguments = QCoreApplication::arguments();
    apphome::set(apphome::resolve(arguments));
    const QStringList rest = apphome::withoutHomeOption(arguments);
    if (const std::optional<int> status = runCommand(rest))
        return *status;
    // No command: the jobs are explained.
    out(QString::fromLatin1(kUsage).trimmed());
    return 0;
}

} // namespace talvora
