#include "administration/tariffs/core/tariffbook.h"

#include "administration/rating/core/formula.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QSqlQuery>
#include <QTime>

namespace tariffs {

// --- plans ----------------------------------------------------------------------------------

QString CheckPlanEntry(const QString &name, qint64 sourcePlanId, bool isNew, PlanEntryField *field)
{
    PlanEntryField which = PlanEntryField::None;
    QString message;
    if (name.trimmed().isEmpty()) {
        which = PlanEntryField::Name;
        message = QStringLiteral("Не указано наименование тарифного плана.");
    } else if (isNew && sourcePlanId <= 0) {
        which = PlanEntryField::Source;
        message = QStringLiteral("Не указано из какого плана копировать тарифы");
    }
    if (field)
        *field = which;
    return message;
}

qint64 CreatePlan(Database &db, UserRight right, const QString &name, const QString &note, qint64 sourcePlanId)
{
    RequireAdministrator(right);
    db.ExecSql(InsertPlanSql(name, note));
    const qint64 id = db.LastInsertId();
    if (db.SelectInt(PlanMaxIdSql()) != id)
        throw AppError(QStringLiteral("Ошибка № 50"));
    db.ExecSql(CopyPlanCodesSql(id, sourcePlanId));
    return id;
}

void UpdatePlan(Database &db, UserRight right, qint64 planId, const QString &name, const QString &note)
{
    RequireAdministrator(right);
    db.ExecSql(UpdatePlanSql(planId, name, note));
}

bool PlanDeletable(Database &db, qint64 planId)
{
    return planId != 1 && db.SelectInt(PlanCountSql()) >= 2;
}

bool PlanInUse(Database &db, qint64 planId)
{
    return db.SelectInt(PlanUseCountSql(planId)) >= 1;
}

void DeletePlan(Database &db, UserRight right, qint64 planId)
{
    RequireAdministrator(right);
    try {
        db.ExecSql(DeletePlanCodesSql(planId));
        db.ExecSql(DeletePlanSql(planId));
    } catch (const std::exception &e) {
        throw AppError(QStringLiteral("Ошибка удаления тарифного плана ") + ErrorText(e));
    }
}

QString PlanFailureText(const QString &message)
{
    if (message.contains(QLatin1String("Duplicate entry")))
        return QStringLiteral("Ошибка. Возможно есть дублирующие значения ") + message;
    return QStringLiteral("Ошибка ") + message;
}

// --- zones ----------------------------------------------------------------------------------

bool ZoneNameTaken(Database &db, const QString &name, qint64 zoneId)
{
    return db.SelectInt(ZoneNameCountSql(name, zoneId)) > 0;
}

QString ZoneExistsText(const QString &name)
{
    return QStringLiteral("Зона \"") + name.trimmed() +
           QStringLiteral("\" уже существует. Измените название или нажмите \"Отмена\"");
}

qint64 ZoneIdByName(Database &db, const QString &name)
{
    return qMax<qint64>(0, db.SelectInt(ZoneIdByNameSql(name)));
}

qint64 AddZone(Database &db, UserRight right, const QString &name)
{
    RequireAdministrator(right);
    db.ExecSql(InsertZoneSql(name));
    return db.LastInsertId();
}

// --- codes ----------------------------------------------------------------------------------

bool IsTariffTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String(":"))
        return false;
    for (const char *format : {"h:mm", "hh:mm", "h:mm:ss", "hh:mm:ss"})
        if (QTime::fromString(t, QLatin1String(format)).isValid())
            return true;
    return false;
}

QString CheckTimes(const TariffTimes &times)
{
    for (const QString *t : {&times.t1Start, &times.t1End, &times.t2Start, &times.t2End})
        if (!IsTariffTime(*t))
            return QStringLiteral("Введите правильно время (HH:MM)");
    return QString();
}

void RunInChunks(Database &db, const QList<qint64> &ids, int chunkSize,
                 const std::function<QString(const QList<qint64> &)> &statement)
{
    if (ids.isEmpty())
        return;
    const int step = qMax(1, chunkSize);
    db.ExecSql(QStringLiteral("start transaction"));
    try {
        for (qsizetype from = 0; from < ids.size(); from += step)
            db.ExecSql(statement(ids.mid(from, step)));
        db.ExecSql(QStringLiteral("commit"));
    } catch (...) {
        QSqlQuery rollback = db.newQuery();
        rollback.exec(QStringLiteral("rollback"));
        throw;
    }
}

void ChangeFormula(Database &db, UserRight right, const QString &formula, const QList<qint64> &codeIds, int chunkSize)
{
    RequireAdministrator(right);
    RunInChunks(db, codeIds, chunkSize, [&](const QList<qint64> &ids) { return UpdateFormulaSql(formula, ids); });
}

void ChangeTimes(Database &db, UserRight right, const TariffTimes &times, const QList<qint64> &codeIds, int chunkSize)
{
    RequireAdministrator(right);
    RunInChunks(db, codeIds, chunkSize, [&](const QList<qint64> &ids) { return UpdateTimesSql(times, ids); });
}

void MoveToZone(Database &db, UserRight right, qint64 zoneId, const QList<qint64> &codeIds, int chunkSize)
{
    RequireAdministrator(right);
    RunInChunks(db, codeIds, chunkSize, [&](const QList<qint64> &ids) { return MoveToZoneSql(zoneId, ids); });
}

QString ScopeText(Database &db, qint64 planId, int listedRows)
{
    return db.SelectInt(PlanCodeCountSql(planId)) == listedRows ? QStringLiteral("ВСЕХ ТАРИФОВ")
                                                                : QStringLiteral("ВЫБРАННЫХ ТАРИФОВ");
}

QString FormulaQuestion(const QString &formula, const QString &scope, const QString &planName)
{
    return QStringLiteral("Применить формулу:\r\n\"") + formula + QStringLiteral("\" для ") + scope +
           QStringLiteral("\r\nтарифного плана: \"") + planName + QStringLiteral("\"?");
}

QString TimesQuestion(const QString &scope, const QString &planName)
{
    return QStringLiteral("Применить время для ") + scope + QStringLiteral("\r\nТарифного плана: \"") + planName +
           QStringLiteral("\"?");
}

QString MoveQuestion(int selectedRows, const QString &singleDirection)
{
    QString text = QStringLiteral("Перевести в другую тарифную зону записи в кол-ве: (") +
                   QString::number(selectedRows) + QLatin1Char(')');
    if (selectedRows == 1)
        text += QStringLiteral(" (\"") + singleDirection + QStringLiteral("\")");
    return text + QLatin1Char('?');
}

PlanCheckResult CheckPlan(Database &db, qint64 planId, const LogFile &log)
{
    struct Check {
        QString sql;
        QString line;
        QString suffix;
        QString summary;
    };
    const QString unfilled = QStringLiteral(", Найдены не заполненные поля тарифов: Направление: \"");
    const Check checks[] = {
        {DuplicateCodesSql(planId), QStringLiteral(", Найден повторяющийся шаблон: Направление: \""), QString(),
         QStringLiteral("Найдены дублирующие друг друга коды городов. Информация сохранена в файл \"error.log\"")},
        {EmptyTimesSql(planId), QStringLiteral(", Найдено не заполненное время действия тарифа: Направление: \""),
         QString(),
         QStringLiteral("Найдено не заполненное время действия тарифа. Информация сохранена в файл \"error.log\"")},
        {ZeroPricesSql(planId), unfilled, QString(),
         QStringLiteral("Найдены не заполненные поля тарифов. Информация сохранена в файл \"error.log\"")},
        {NoZoneSql(planId), unfilled, QStringLiteral("(Не указана зона)"),
         QStringLiteral("Найдены не заполненные зоны. Информация сохранена в файл \"error.log\"")},
    };
    PlanCheckResult result;
    QHash<qint64, QString> planNames;
    for (const Check &check : checks) {
        QSqlQuery q = db.newQuery();
        db.OpenSql(q, check.sql, true);
        bool any = false;
        while (q.next()) {
            any = true;
            const qint64 plan = q.value(QStringLiteral("tarPlan")).toLongLong();
            if (!planNames.contains(plan))
                planNames.insert(plan, db.SelectText(PlanNameSql(plan)));
            log.tryDated(check.line + q.value(QStringLiteral("pDirection")).toString() + QStringLiteral("\", ") +
                         planNames.value(plan) + check.suffix);
        }
        if (any)
            result.summaries << check.summary;
    }
    return result;
}

QString ZoneChangeQuestion(const QString &planName, const QString &zoneName, const QStringList &titles)
{
    return QStringLiteral("Хотите изменить данные по тарифному плану \"") + planName + QStringLiteral("\" и зоне \"") +
           zoneName + QStringLiteral("\"?\r\nУ всех кодов зоны будет изменено: ") + titles.join(QStringLiteral(", ")) +
           QStringLiteral(".\r\nОстальные значения кодов останутся прежними.");
}

QString PlanCopyNote()
{
    return QStringLiteral("Коды копируются со всеми значениями, в том числе с формулами расчёта.");
}

QString NoErrorsText(const QString &planName)
{
    return QStringLiteral("Ошибок по тарифному плану \"") + planName + QStringLiteral("\" не найдено");
}

QString FormulaTryOut(const QString &formula, double dayPrice, double localPrice)
{
    const std::string text = formula.trimmed().toStdString();
    QStringList parts;
    for (int seconds : {60, 90}) {
        rating::FormulaEvaluator evaluator;
        evaluator.setVariable("cena", rating::Decimal::fromMoney(dayPrice));
        evaluator.setVariable("cenamestn", rating::Decimal::fromMoney(localPrice));
        evaluator.setVariable("sec", rating::Decimal::fromInteger(seconds));
        if (!evaluator.setExpression(text) || !evaluator.evaluate()) {
            QString fault =
                QStringLiteral("Ошибка в формуле: ") + QString::fromUtf8(rating::FormulaFaultText(evaluator.fault()));
            if (evaluator.faultPosition() >= 0)
                fault += QStringLiteral(" (позиция %1)").arg(evaluator.faultPosition() + 1);
            return fault;
        }
        parts << QStringLiteral("%1 с: %2").arg(seconds).arg(SqlNumber(evaluator.result().toDouble()));
    }
    return parts.join(QStringLiteral(";  "));
}

// --- holidays -------------------------------------------------------------------------------

QString DuplicateHolidaysText(Database &db)
{
    QSqlQuery q = db.newQuery();
    db.OpenSql(q, DuplicateHolidaysSql(), true);
    QString text;
    while (q.next())
        text += q.value(QStringLiteral("data_hol")).toDate().toString(QStringLiteral("dd.MM.yyyy")) +
                QStringLiteral(", - ") + q.value(QStringLiteral("descr_hol")).toString() + QStringLiteral("\r\n");
    if (text.isEmpty())
        return text;
    return QStringLiteral("Найдены праздники с одинаковыми датами. Нельзя допускать дублирующих дат\r\n") + text;
}

qint64 AddNewHoliday(Database &db, UserRight right)
{
    RequireAdministrator(right);
    db.ExecSql(InsertNewHolidaySql());
    return db.LastInsertId();
}

// --- black list -----------------------------------------------------------------------------

qint64 AddBlackNumber(Database &db, UserRight right, const QString &number, const QString &note)
{
    RequireAdministrator(right);
    db.ExecSql(InsertBlackNumberSql(number, note));
    return db.LastInsertId();
}

} // namespace tariffs
