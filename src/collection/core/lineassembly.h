#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Serial link: bytes become a line at carriage return; NUL and line feed are ignored.
// The part of a line received so far is kept between calls.
class SerialLineAssembler {
public:
    QList<QByteArray> feed(const QByteArray &bytes);
    const QByteArray &pending() const { return m_buffer; }
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};

// TCP link in line mode with line editing: a backspace removes the character before it
// (of the line not yet handed on) and itself; the received data is split after each
// line end; each piece keeps its line end. A piece without line end longer than 1023 bytes is handed on
// in 1023-byte parts, as the receive buffer of the link holds no more.
class TcpLineSplitter {
public:
    void setLineEnd(const QByteArray &lineEnd) { m_lineEnd = lineEnd; }
    const QByteArray &lineEnd() const { return m_lineEnd; }
    QList<QByteArray> feed(const QByteArray &bytes);
    // What is left when the connection ends.
    QByteArray takeRest();

private:
    QByteArray m_lineEnd = QByteArrayLiteral("\n\r");
    QByteArray m_buffer;
};

// The line end of the end-of-line setting: "#13#10" CR LF, "#10#13" LF CR, "#10" LF,
// "#13" CR; empty text means CR LF and the setting becomes "#13#10" (normalized
// receives it); any other text keeps current.
QByteArray LineEndOf(const QString &setting, const QByteArray &current, QString *normalized = nullptr);

// Decides on one block of TCP text: accepted when it has at least 60 characters before
// its first CR or LF and holds none of "=", "DURATION", "SMDR". An accepted text is cut
// after that line end character and trimmed into line.
bool AcceptTcpText(const QString &text, QString *line);
