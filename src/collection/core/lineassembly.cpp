#include "collection/core/lineassembly.h"

#include <algorithm>

namespace collection {

QList<QByteArray> SerialLineAssembler::feed(const QByteArray &bytes, qint64 now)
{
    // Line feeds whose delay has run out must split before the new bytes join them: with a delay
    // of 5000, "A\n" at 0 and "B\r" at 6000 give "A" and "B", not "AB".
    QList<QByteArray> lines = expire(now);
    for (const char c : bytes) {
        if (c == 0)
            continue;
        // A carriage return ends the line even when nothing is buffered, so "\r\r" yields empty
        // lines. It also leaves the line feed mode.
        if (c == '\r') {
            lines.append(pending());
            m_buffer.clear();
            m_lineFeedSince = -1;
            m_lineFeedEnds = false;
            continue;
        }
        if (c == '\n') {
            // A line feed right after a line end (CR LF) or another line feed is no line end.
            if (m_lineFeedDelay <= 0 || m_buffer.isEmpty() || m_buffer.endsWith('\n'))
                continue;
            if (m_lineFeedEnds) {
                lines.append(m_buffer);
                m_buffer.clear();
                continue;
            }
            m_buffer.append(c);
            // Only the first waiting line feed starts the clock; later ones do not put off the
            // deadline.
            if (m_lineFeedSince < 0)
                m_lineFeedSince = now;
            continue;
        }
        if (m_buffer.size() >= kMaxLine) {
            if (m_lineFeedSince >= 0) {
                // So much without a carriage return: the line feeds are the line ends.
                splitAtLineFeeds(lines);
            }
            // Still full only when there was no line feed to split at; the run then goes to m_cut.
            if (m_buffer.size() >= kMaxLine) {
                m_cut.append(m_buffer);
                m_buffer.clear();
            }
        }
        m_buffer.append(c);
    }
    return lines;
}

QList<QByteArray> SerialLineAssembler::expire(qint64 now)
{
    QList<QByteArray> lines;
    if (m_lineFeedSince >= 0 && now - m_lineFeedSince >= m_lineFeedDelay)
        splitAtLineFeeds(lines);
    return lines;
}

void SerialLineAssembler::splitAtLineFeeds(QList<QByteArray> &lines)
{
    // What follows the last line feed is an unfinished line and stays: "A\nB\nC" gives "A" and "B"
    // and keeps "C".
    const qsizetype last = m_buffer.lastIndexOf('\n');
    if (last >= 0) {
        for (const QByteArray &line : m_buffer.left(last).split('\n'))
            lines.append(line);
        m_buffer.remove(0, last + 1);
    }
    m_lineFeedSince = -1;
    m_lineFeedEnds = true;
}

QList<QByteArray> SerialLineAssembler::takeCut()
{
    QList<QByteArray> cut;
    cut.swap(m_cut);
    return cut;
}

QByteArray SerialLineAssembler::pending() const
{
    QByteArray line = m_buffer;
    line.replace('\n', QByteArray());
    return line;
}

void SerialLineAssembler::clear()
{
    m_buffer.clear();
    m_cut.clear();
    m_lineFeedSince = -1;
    m_lineFeedEnds = false;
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
        // Every buffer ends with an empty line end, so without the first test each byte would
        // become a piece.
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

bool IsTcpHeaderText(const QString &text)
{
    if (text.contains(QLatin1String("DURATION"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("SMDR"), Qt::CaseInsensitive))
        return true;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

bool AcceptTcpText(const QString &text, QString *line, int minLength)
{
    qsizetype end = -1; // the first CR or LF
    for (qsizetype i = 0; i < text.size() && end < 0; ++i)
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n'))
            end = i;
    if (end < 0 || end < std::max(1, minLength))
        return false;
    const QString record = text.left(end);
    if (IsTcpHeaderText(record))
        return false;
    if (line)
        *line = record;
    return true;
}

} // namespace collection
