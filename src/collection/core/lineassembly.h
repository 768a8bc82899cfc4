#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace collection {

// Serial link: bytes become a line at carriage return; NUL is ignored, and so is line
// feed, unless no carriage return follows it within the line feed delay: such a PBX ends
// its lines with line feed alone, and from then on every line feed ends a line, until
// a carriage return comes again. The part of a line received so far is kept between
// calls, up to kMaxLine bytes: a longer run without line end is cut off (takeCut).
// Times are milliseconds of one steady clock, given by the caller.
class SerialLineAssembler {
public:
    static constexpr qsizetype kMaxLine = 1023;

    // 0 or less: a line feed never ends a line.
    void setLineFeedDelay(qint64 ms) { m_lineFeedDelay = ms; }
    QList<QByteArray> feed(const QByteArray &bytes, qint64 now = 0);
    // The lines ended by line feeds that waited the delay for a carriage return in vain.
    QList<QByteArray> expire(qint64 now);
    // When expire has lines to give; -1 when no line feed is waiting.
    qint64 deadline() const { return m_lineFeedSince < 0 ? -1 : m_lineFeedSince + m_lineFeedDelay; }
    // Runs of kMaxLine bytes without line end cut off since the last call.
    QList<QByteArray> takeCut();
    QByteArray pending() const;
    void clear();

private:
    void splitAtLineFeeds(QList<QByteArray> &lines);

    QByteArray m_buffer; // waiting line feeds stay in it
    QList<QByteArray> m_cut;
    qint64 m_lineFeedDelay = 0;
    qint64 m_lineFeedSince = -1; // first line feed still waiting for a carriage return
    bool m_lineFeedEnds = false;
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

// The shortest record a template takes when it names none (the template's MinLineLength).
constexpr int kDefaultMinLineLength = 60;

// A page header, a summary or a rule line of the PBX, not a call: the text holds "DURATION"
// or "SMDR" in any case (Panasonic's header says "Duration"), or no letter or digit at all
// ("-----", "====="). A "=" among digits is part of a dialled number ("9=0924...": a call
// through a host PBX) and makes no header.
bool IsTcpHeaderText(const QString &text);

// Decides on one block of TCP text: accepted when it has at least minLength characters
// (1 at least) before its first CR or LF and is no header (IsTcpHeaderText). An accepted
// text is cut before that line end into line, leading and trailing blanks kept as they came,
// so that the line reads as the same line loaded from a file.
bool AcceptTcpText(const QString &text, QString *line, int minLength = kDefaultMinLineLength);

} // namespace collection
