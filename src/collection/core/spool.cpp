#include "spool.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

namespace {

// One line per entry, UTF-8; backslash, CR and LF escaped.
QByteArray encodeLine(const QString &line)
{
    QString t;
    t.reserve(line.size());
    for (QChar c : line) {
        if (c == QLatin1Char('\\'))
            t += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            t += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            t += QLatin1String("\\r");
        else
            t += c;
    }
    return t.toUtf8() + '\n';
}

QString decodeLine(const QByteArray &bytes)
{
    const QString t = QString::fromUtf8(bytes);
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('\\') && i + 1 < t.size()) {
            const QChar n = t[++i];
            out += n == QLatin1Char('n') ? QChar(u'\n') : n == QLatin1Char('r') ? QChar(u'\r') : n;
        } else {
            out += t[i];
        }
    }
    return out;
}

} // namespace

Spool::Spool(QString path) : m_path(std::move(path)) {}

bool Spool::append(const QString &line, QString *error)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = encodeLine(line);
    const bool ok = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (!ok && error)
        *error = file.errorString();
    file.close();
    return ok;
}

bool Spool::isEmpty() const
{
    const QFileInfo info(m_path);
    return !info.exists() || info.size() == 0;
}

QStringList Spool::lines() const
{
    QFile file(m_path);
    QStringList out;
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> parts = file.readAll().split('\n');
    for (const QByteArray &p : parts)
        if (!p.isEmpty())
            out << decodeLine(p);
    return out;
}

bool Spool::dropFirst(int count, QString *error)
{
    const QStringList all = lines();
    if (count >= all.size())
        return QFile::remove(m_path) || !QFileInfo::exists(m_path);
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    for (int i = count; i < all.size(); ++i)
        file.write(encodeLine(all[i]));
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
