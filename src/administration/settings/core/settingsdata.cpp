#include "administration/settings/core/settingsdata.h"

#include "shared/core/apperror.h"
#include "shared/core/database.h"
#include "shared/core/sqltext.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace settings {

const QList<FirmField> &FirmFields()
{
    static const QList<FirmField> fields{
        {QStringLiteral("f_name"), QStringLiteral("Название"), 150, false},
        {QStringLiteral("f_address_post"), QStringLiteral("Адрес почтовый"), 60, false},
        {QStringLiteral("f_address_yur"), QStringLiteral("Адрес юридич."), 60, false},
        {QStringLiteral("f_phone"), QStringLiteral("Телефон."), 60, false},
        {QStringLiteral("f_phone_mob"), QStringLiteral("Мобильный"), 60, false},
        {QStringLiteral("f_fax"), QStringLiteral("Факс"), 60, false},
        {QStringLiteral("f_e_mail"), QStringLiteral("E-mail"), 30, false},
        {QStringLiteral("f_bank_name"), QStringLiteral("Банк"), 60, false},
        {QStringLiteral("f_bank_addr"), QStringLiteral("Адрес "), 60, false},
        {QStringLiteral("f_rs"), QStringLiteral("расч. счет"), 30, false},
        {QStringLiteral("f_bkod"), QStringLiteral("Код"), 30, true},
        {QStringLiteral("f_unn"), QStringLiteral("УНН"), 30, false},
        {QStringLiteral("f_okpo"), QStringLiteral("ОКПО"), 30, true},
        {QStringLiteral("f_mfo"), QStringLiteral("МФО"), 30, false},
        {QStringLiteral("f_fio_bux"), QStringLiteral("Фио бухгалтера"), 60, false},
        {QStringLiteral("f_fio_dir"), QStringLiteral("Фио директора"), 60, false},
        {QStringLiteral("f_www"), QStringLiteral("WWW"), 60, false},
        {QStringLiteral("f_ats_admin"), QStringLiteral("Администратор АТС"), 100, false},
    };
    return fields;
}

QString FirmSelectSql()
{
    return QStringLiteral("select * from ats_firm");
}

QString FirmInsertSql()
{
    return QStringLiteral("insert into ats_firm () values ()");
}

QString FirmUpdateSql(const FirmRecord &record)
{
    QStringList sets;
    for (const FirmField &f : FirmFields())
        sets << f.column + QLatin1Char('=') + SqlQuote(record.values.value(f.column));
    return QStringLiteral("update ats_firm set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where id_firm=") +
           QString::number(record.id_firm);
}

namespace {

// The first row of the table into record; false when there is none.
bool readFirst(Database &db, FirmRecord &record)
{
    QSqlQuery query = db.newQuery();
    db.OpenSql(query, FirmSelectSql(), true);
    if (!query.next())
        return false;
    const QSqlRecord row = query.record();
    record.id_firm = row.value(QStringLiteral("id_firm")).toLongLong();
    for (const FirmField &f : FirmFields())
        record.values.insert(f.column, row.value(f.column).toString());
    return true;
}

} // namespace

FirmRecord LoadFirm(Database &db)
{
    FirmRecord record;
    if (!readFirst(db, record)) {
        db.ExecSql(FirmInsertSql());
        if (!readFirst(db, record))
            throw AppError(QStringLiteral("Нет строки в таблице ats_firm"));
    }
    return record;
}

bool SaveFirm(Database &db, UserRight right, const FirmRecord &record)
{
    try {
        RequireAdministrator(right);
        if (record.id_firm <= 0)
            throw AppError(QStringLiteral("Нет строки в таблице ats_firm"));
        db.ExecSql(FirmUpdateSql(record));
        return true;
    } catch (const std::exception &e) {
        db.log().tryLine(QStringLiteral("Ошибка № 222-092 ") + ErrorText(e));
        return false;
    }
}

QString LinesReportSql()
{
    return QStringLiteral("select nc.n_line num_line,nc.n_number phone_number,nc.Descr lineDescription,"
                          "tp.NameTarPlan,tp.PrimTarPlan from ats_num_conversion nc left outer join ats_tarplan tp "
                          "on tp.idPlan=nc.tarPlan order by nc.n_line,nc.n_number");
}

void ResetTableColours(GridColors &colours)
{
    colours.focusedColor = 14270903;
    colours.selectedColor = 14798534;
    colours.oddColor = 0xFFF0F0;
    colours.evenColor = 0xFFFFFF;
}

void ResetCallListColours(ProgramSettings &settings)
{
    settings.maxRingTimeColor = 4227327;
    settings.startNumbColor = 0xA6FFFF;
    settings.holyDaysColor = 15456255;
}

QTime ArchiveTime(const QString &stored)
{
    const QString text = stored.trimmed();
    QTime time = QTime::fromString(text, QStringLiteral("H:mm"));
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("HH:mm"));
    return time.isValid() ? time : QTime(9, 0);
}

QString ArchiveTimeText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

} // namespace settings
