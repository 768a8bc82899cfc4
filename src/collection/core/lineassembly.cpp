#include "lineassembly.h"

QList<QByteArray> SerialLineAssembler::feed(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    for (const char c : bytes) {
        if (c == 0 || c == '\n')
            continue;
        if (c == '\r') {
            lines.append(m_buffer);
            m_buffer.clear();
            continue;
        }
        m_buffer.append(c);
    }
    return lines;
}

QList<QByteArray> TcpLineSplitter::feed(const QByteArray &bytes)
{
    QList<QByteArray> pieces;
    for (const char c : bytes) {
        // Line editing: a backspace takes back the character before it in the line.
        if (c == '\b') {
            if (!m_buffer.isEmpty())
                m_buffer.chop(1);
            continue;
        }
        m_buffer.append(c);
        if (m_buffer.size() > 1023) {
            pieces.append(m_buffer.left(1023));
            m_buffer.remove(0, 1023);
        }
        if (!m_lineEnd.isEmpty() && m_buffer.endsWith(m_lineEnd)) {
            pieces.append(m_buffer);
            m_buffer.clear();
        }
    }
    return pieces;
}

QByteArray TcpLineSplitter::takeRest()
{
    QByteArray rest = m_buffer;
    m_buffer.clear();
    return rest;
}

QByteArray LineEndOf(const QString &setting, const QByteArray &current, QString *normalized)
{
    const QString s = setting.trimmed();
    if (normalized)
        *normalized = s;
    if (s == QLatin1String("#13#10"))
        return QByteArrayLiteral("\r\n");
    if (s == QLatin1String("#10#13"))
        return QByteArrayLiteral("\n\r");
    if (s == QLatin1String("#10"))
        return QByteArrayLiteral("\n");
    if (s == QLatin1String("#13"))
        return QByteArrayLiteral("\r");
    if (s.isEmpty()) {
        if (normalized)
            *normalized = QStringLiteral("#13#10");
        return QByteArrayLiteral("\r\n");
    }
    return current;
}

bool AcceptTcpText(const QString &text, QString *line)
{
    qsizetype position = 0; // 1-based position of the first CR or LF
    if (text.size() >= 60) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) {
                position = i + 1;
                break;
            }
        }
    }
    if (position < 61 || text.contains(QLatin1Char('=')) || text.contains(QLatin1String("DURATION")) ||
        text.contains(QLatin1String("SMDR")))
        return false;
    if (line)
        *line = text.left(position).trimmed();
    return true;
}
