#include "portal/core/webparams.h"

#include <QRegularExpression>

namespace portal {

WebParams::WebParams(QList<QPair<QString, QString>> items) : m_items(std::move(items)) {}

void WebParams::refuse(const QString &name)
{
    QString shown = name.left(40);
    shown.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("?"));
    throw ParamError{QStringLiteral("Неверный параметр запроса: ") + shown};
}

void WebParams::allowOnly(const QStringList &allowed) const
{
    QStringList seen;
    for (const auto &[name, value] : m_items) {
        if (!allowed.contains(name) || seen.contains(name))
            refuse(name);
        seen << name;
    }
}

bool WebParams::has(const QString &name) const
{
    for (const auto &item : m_items)
        if (item.first == name)
            return true;
    return false;
}

QString WebParams::raw(const QString &name) const
{
    for (const auto &item : m_items)
        if (item.first == name)
            return item.second;
    return {};
}

QDate WebParams::date(const QString &name, const QDate &def) const
{
    const QString value = raw(name);
    if (value.isEmpty())
        return def;
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate d = QDate::fromString(value, Qt::ISODate);
    if (!form.match(value).hasMatch() || !d.isValid() || d.year() < 2000 || d.year() > 2099)
        refuse(name);
    return d;
}

int WebParams::integer(const QString &name, int def, int min, int max) const
{
    const QString value = raw(name);
    if (value.isEmpty())
        return def;
    static const QRegularExpression form(QStringLiteral("^-?\\d{1,9}$"));
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!form.match(value).hasMatch() || !ok || n < min || n > max)
        refuse(name);
    return n;
}

QString WebParams::choice(const QString &name, const QString &def, const QStringList &allowed) const
{
    const QString value = raw(name);
    if (value.isEmpty())
        return def;
    if (!allowed.contains(value))
        refuse(name);
    return value;
}

QString WebParams::phoneNumber(const QString &name) const
{
    const QString value = raw(name).trimmed();
    static const QRegularExpression form(QStringLiteral("^[0-9*#]{0,32}$"));
    if (!form.match(value).hasMatch())
        refuse(name);
    return value;
}

QString WebParams::text(const QString &name, int maxLength) const
{
    const QString value = raw(name);
    if (value.size() > maxLength)
        refuse(name);
    for (const QChar c : value)
        if (c.category() == QChar::Other_Control)
            refuse(name);
    return value;
}

void CheckPeriod(const QDate &from, const QDate &to, int maxDays)
{
    if (!from.isValid() || !to.isValid() || to < from)
        throw ParamError{QStringLiteral("Неверный период: конец раньше начала")};
    if (from.daysTo(to) >= maxDays)
        throw ParamError{QStringLiteral("Слишком длинный период: не больше %1 дней").arg(maxDays)};
}

} // namespace portal
