#include "administration/directory/core/warehouse.h"

#include "administration/directory/core/people.h"
#include "shared/core/sqltext.h"

namespace directory {

namespace {

QString Text(const QString &value)
{
    return SqlQuote(value.trimmed());
}

QString Quoted(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace

QString ScladListSql()
{
    return QStringLiteral("select sc.id, "
                          "sc.name,sc.serNo,sc.markaEq,sc.dataIn,sc.dataOut,sc.isPhone,\r\nsc.inFrom,sc.color,sc.cost,"
                          "sc.nakladn,sc.prim,sc.typeEq,ty.Typename \r\nfrom scladeq sc \r\nleft outer join typeeq ty "
                          "on ty.id=sc.typeEq \r\n\r\n\r\n");
}

QString InsertScladSql(const ScladEntry &e)
{
    return QStringLiteral("insert into scladeq "
                          "(name,serNo,markaEq,typeEq,isPhone,dataIn,dataOut,inFrom,color,cost,nakladn,prim)values (") +
           Text(e.name) + QLatin1Char(',') + Text(e.serNo) + QLatin1Char(',') + Text(e.markaEq) + QLatin1Char(',') +
           Quoted(QString::number(qMax<qint64>(0, e.typeEq))) + QLatin1Char(',') +
           Quoted(e.isPhone ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char(',') + DateOrZero(e.dataIn) +
           QLatin1Char(',') + DateOrZero(e.dataOut) + QLatin1Char(',') + Text(e.inFrom) + QLatin1Char(',') +
           Text(e.color) + QLatin1Char(',') + Quoted(SqlNumber(e.cost)) + QLatin1Char(',') + Text(e.nakladn) +
           QLatin1Char(',') + Text(e.prim) + QLatin1Char(')');
}

QString UpdateScladSql(const ScladEntry &e, qint64 key)
{
    return QStringLiteral("update scladeq set name=") + Text(e.name) + QStringLiteral(",serNo=") + Text(e.serNo) +
           QStringLiteral(",markaEq=") + Text(e.markaEq) + QStringLiteral(",typeEq=") +
           Quoted(QString::number(qMax<qint64>(0, e.typeEq))) + QStringLiteral(",isPhone=") +
           Quoted(e.isPhone ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(",dataIn=") +
           DateOrZero(e.dataIn) + QStringLiteral(",dataOut=") + DateOrZero(e.dataOut) + QStringLiteral(",inFrom=") +
           Text(e.inFrom) + QStringLiteral(",color=") + Text(e.color) + QStringLiteral(",cost=") +
           Quoted(SqlNumber(e.cost)) + QStringLiteral(",nakladn=") + Text(e.nakladn) + QStringLiteral(",prim=") +
           Text(e.prim) + QStringLiteral(" where id=") + QString::number(key);
}

QString DeleteScladSql(qint64 key)
{
    return QStringLiteral("delete from scladeq where id=") + QString::number(key);
}

QString DeleteScladQuestion(const QString &name)
{
    return QStringLiteral("Хотите удалить выбранное оборудование \"") + name + QStringLiteral("\"?");
}

QString TypeListSql()
{
    return QStringLiteral("select * from typeeq");
}

QString TypePickSql()
{
    return QStringLiteral("select * from typeeq order by id");
}

QString InsertTypeSql(const QString &typeName)
{
    return QStringLiteral("insert into typeeq (typeName) values (") + Text(typeName) + QLatin1Char(')');
}

QString UpdateTypeSql(const QString &typeName, qint64 key)
{
    return QStringLiteral("update typeeq set typeName=") + Text(typeName) + QStringLiteral(" where id=") +
           QString::number(key);
}

QString DeleteTypeSql(qint64 key)
{
    return QStringLiteral("delete from typeeq where id=") + QString::number(key);
}

QString PrintPhoneSetsSql()
{
    return QStringLiteral("select sc.name,sc.serNo,sc.markaEq,sc.dataIn,sc.dataOut, "
                          "sc.inFrom,sc.color,sc.cost,sc.nakladn,sc.prim,ty.Typename from scladeq sc left outer join "
                          "typeeq ty on ty.id=sc.typeEq where isPhone =1 order by name,typeEq,markaEq");
}

QString PrintInstalledSql()
{
    return QStringLiteral("select ap.name fio, ap.ext,sk.* from ats_people ap left join equipment_sotr es on "
                          "es.idSotr=ap.id_people left join scladeq sk on sk.id=es.idSklad where sk.id is not null "
                          "order by ap.ext,sk.name");
}

} // namespace directory
