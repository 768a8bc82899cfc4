#include "collection/core/lineconversion.h"

#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QStringList>

namespace collection {

namespace lineconv {

namespace {

const QStringList &listLines()
{
    static const QStringList lines{QStringLiteral("select anc.*,tp.idPlan,tp.NameTarPlan,tp.PrimTarPlan "),
                                   QStringLiteral("from ats_num_conversion anc"),
                                   QStringLiteral("left outer join ats_tarplan tp on tp.idPlan=anc.tarPlan "),
                                   QStringLiteral("order by ") + LineNumberOrder(QStringLiteral("anc.n_line"))};
    return lines;
}

// The plan id as a number: the list only offers plans by their id; nothing chosen is 0.
QString planNumber(const QString &plan)
{
    bool ok = false;
    const qint64 id = plan.trimmed().toLongLong(&ok);
    return QString::number(ok ? id : 0);
}

} // namespace

QString ListSql()
{
    return listLines().join(QLatin1Char('\n'));
}

QString ListSqlOrderedBy(const QString &orderClause)
{
    QStringList lines = listLines();
    lines.last() = orderClause;
    return lines.join(QLatin1Char('\n'));
}

bool IsSortField(const QString &fieldName)
{
    static const QStringList fields{QStringLiteral("n_line"), QStringLiteral("n_number"), QStringLiteral("NameTarPlan"),
                                    QStringLiteral("Descr")};
    return fields.contains(fieldName, Qt::CaseInsensitive);
}

QString SortClause(const QList<SortMark> &marks)
{
    QString clause;
    for (const SortMark &m : marks) {
        if (!clause.isEmpty())
            clause += QStringLiteral(", ");
        // Lines sort by number: 1, 2, 10, not 1, 10, 2.
        if (m.fieldName.compare(QLatin1String("n_line"), Qt::CaseInsensitive) == 0)
            clause += LineNumberOrder(QStringLiteral("anc.n_line"), m.descending) + QLatin1Char(' ');
        else
            clause += m.fieldName + (m.descending ? QStringLiteral(" DESC ") : QStringLiteral(" ASC "));
    }
    return clause.isEmpty() ? clause : QStringLiteral(" ORDER BY ") + clause;
}

QString PlanSql()
{
    return QStringLiteral("select * from ats_tarplan order by idPlan");
}

QString InsertSql(const LineEntry &e)
{
    return QStringLiteral("insert into ats_num_conversion (n_line,n_number,Descr,tarPlan)values (") +
           SqlQuote(e.n_line.trimmed()) + QStringLiteral(", ") + SqlQuote(e.n_number.trimmed()) + QStringLiteral(", ") +
           SqlQuote(e.Descr.trimmed()) + QStringLiteral(", ") + planNumber(e.tarPlan) + QLatin1Char(')');
}

QString UpdateSql(const LineEntry &e, qint64 id)
{
    return QStringLiteral("update ats_num_conversion set n_line=") + SqlQuote(e.n_line.trimmed()) +
           QStringLiteral(", n_number=") + SqlQuote(e.n_number.trimmed()) + QStringLiteral(", Descr=") +
           SqlQuote(e.Descr.trimmed()) + QStringLiteral(", tarPlan=") + planNumber(e.tarPlan) +
           QStringLiteral(" where id=") + QString::number(id);
}

QString DeleteSql(qint64 id)
{
    return QStringLiteral("delete from ats_num_conversion where id=") + QString::number(id);
}

QString CheckEntry(const LineEntry &e, int *field)
{
    int which = 0;
    QString message;
    if (e.n_line.trimmed().isEmpty()) {
        which = 1;
        message = QStringLiteral("Укажите номер линии");
    } else if (e.n_number.trimmed().isEmpty()) {
        which = 2;
        message = QStringLiteral("Укажите номер телефона линии");
    }
    if (field)
        *field = which;
    return message;
}

QString FailureText(const QString &message)
{
    if (message.contains(QLatin1String("Duplicate entry")))
        return QStringLiteral("Ошибка. Возможно есть дублирующие значения ") + message;
    return QStringLiteral("Ошибка ") + message;
}

QString RunChange(Database &db, UserRight right, const QString &statement)
{
    if (right != UserRight::Administrator)
        return NotAdministratorText();
    try {
        db.ExecSql(statement);
        return QString();
    } catch (const std::exception &e) {
        const QString message = ErrorText(e);
        db.log().dated(QStringLiteral(", Ошибка № 359 ") + message);
        return message;
    }
}

} // namespace lineconv

} // namespace collection
