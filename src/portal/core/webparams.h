#pragma once

// The checks of a request's parameters: every parameter a page takes is named with its
// kind; an unknown or repeated one, or a value of the wrong form, refuses the request
// (ParamError) before anything reaches a query.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace portal {

// A refused parameter; text is shown on the error page (Russian).
struct ParamError {
    QString text;
};

class WebParams {
public:
    // The decoded name/value pairs of a query string or form body.
    explicit WebParams(QList<QPair<QString, QString>> items);

    // Raises ParamError for a name outside allowed or one given twice.
    void allowOnly(const QStringList &allowed) const;

    bool has(const QString &name) const;
    // The raw value (empty when absent); for texts checked by the caller.
    QString raw(const QString &name) const;

    // A date as YYYY-MM-DD (the browsers' date field), between 2000 and 2099; def when absent or empty.
    QDate date(const QString &name, const QDate &def) const;
    // A whole number in min..max; def when absent or empty.
    int integer(const QString &name, int def, int min, int max) const;
    // One of the allowed words; def when absent or empty.
    QString choice(const QString &name, const QString &def, const QStringList &allowed) const;
    // A telephone number or a part of one: digits, * and #, at most 32; empty when absent.
    QString phoneNumber(const QString &name) const;
    // A text of at most maxLength characters without control characters; empty when absent.
    QString text(const QString &name, int maxLength) const;

private:
    [[noreturn]] static void refuse(const QString &name);
    QList<QPair<QString, QString>> m_items;
};

// A period of whole days: from..to, to not before from and at most maxDays long.
// Raises ParamError otherwise.
void CheckPeriod(const QDate &from, const QDate &to, int maxDays = 3 * 366);

} // namespace portal
