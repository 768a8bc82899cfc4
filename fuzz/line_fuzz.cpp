// libFuzzer target: the collector's line parser for every make and the serial and TCP
// line assembly must neither crash nor hang nor grow without bound, whatever the PBX
// sends and whatever the template says.
//
// Input: byte 0 picks the piece (0 parser, 1 serial link, 2 TCP link); the rest is
// read by each piece as described at its function.
#include "collection/core/lineassembly.h"
#include "collection/core/lineparser.h"
#include "shared/core/apperror.h"
#include "shared/core/cp1251.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

using namespace collection;

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    QByteArray rest() const
    {
        return at < size ? QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(size - at)) : QByteArray();
    }
    // Bytes up to the next separator (not included) or the end.
    QByteArray until(char separator)
    {
        QByteArray out;
        while (at < size) {
            const char c = char(data[at++]);
            if (c == separator)
                break;
            out.append(c);
        }
        return out;
    }
};

const char *const kMakes[] = {"",      "Panasonic KX-TDA", "SAMSUNG OfficeServ", "Partner", "LDK-300", "ALCATEL",
                              "ПАРУС", "Harris 20-20"};

// Bytes: make, date format, flags, minimum length, trim seconds; then either 22 bytes
// of field positions (start, length) or, with flag 0x80, the eleven position texts
// separated by '|' up to a newline; the rest is the line (cp1251, as the links decode it).
void fuzzParser(Reader &in)
{
    const uint8_t make = in.byte() % 8;
    const uint8_t dateFormat = in.byte();
    const uint8_t flags = in.byte();
    const uint8_t minLength = in.byte();
    const int8_t trimSec = int8_t(in.byte());

    PbxTemplate tpl;
    tpl.id = 1;
    tpl.ats_name = QString::fromUtf8(kMakes[make]);
    tpl.trimSec = trimSec;
    tpl.current = QStringLiteral("1");
    QString *fields[] = {&tpl.ats_Date,  &tpl.ats_Time,     &tpl.IntNumb,   &tpl.LineNumb,
                         &tpl.CallNumb,  &tpl.IncomingMark, &tpl.SpeakTime, &tpl.accountCode,
                         &tpl.ats_money, &tpl.disa_sec,     &tpl.clip};
    if (flags & 0x80) {
        const QStringList texts = QString::fromLatin1(in.until('\n')).split(QLatin1Char('|'));
        for (qsizetype i = 0; i < qsizetype(std::size(fields)); ++i)
            *fields[i] = i < texts.size() ? texts[i].left(5) : QStringLiteral("0,0");
    } else {
        for (QString *f : fields) {
            const int start = in.byte() % 100;
            const int length = in.byte() % 40;
            *f = QStringLiteral("%1,%2").arg(start).arg(length);
        }
    }

    ParserSettings settings;
    settings.dateFormat = int(dateFormat % 6) - 1;
    settings.allowIncoming = flags & 1;
    settings.dontWriteNul = flags & 2;
    settings.convertLine = flags & 4;
    settings.roundMode = (flags >> 3) & 1;
    settings.incomingMark = (flags & 0x10) ? QStringLiteral("I") : QStringLiteral(" in ");
    settings.minLength = minLength % 10;

    LineParser parser;
    parser.setTemplate(tpl);
    parser.setSettings(settings);
    const QString line = cp1251::decode(in.rest());
    const ParsedLine parsed = parser.parse(line, MakeVariantOf(tpl.ats_name), QDate(2026, 12, 14));
    if (parsed.outcome == ParsedLine::Outcome::Failed && parsed.error.isEmpty())
        std::abort();
    (void)DialCharsOnly(line);
    try {
        (void)NormalizeDate(line.left(12));
    } catch (const AppError &) {
        // A text that is no date is reported, not a fault.
    }
}

// Chunks of the stream: a length byte, then that many bytes; the time advances by the
// byte after each chunk (milliseconds * 16), and every chunk may let the line feeds expire.
void fuzzSerial(Reader &in)
{
    SerialLineAssembler assembler;
    assembler.setLineFeedDelay(qint64(int8_t(in.byte())) * 10);
    qint64 now = 0;
    qsizetype given = 0, taken = 0;
    auto account = [&](const QList<QByteArray> &lines) {
        for (const QByteArray &l : lines) {
            if (l.size() > SerialLineAssembler::kMaxLine)
                std::abort();
            taken += l.size();
        }
    };
    while (in.at < in.size) {
        const int length = in.byte();
        QByteArray chunk;
        for (int i = 0; i < length && in.at < in.size; ++i)
            chunk.append(char(in.byte()));
        given += chunk.size();
        account(assembler.feed(chunk, now));
        account(assembler.takeCut());
        now += qint64(in.byte()) * 16;
        if (now & 16)
            account(assembler.expire(now));
        if (assembler.pending().size() > SerialLineAssembler::kMaxLine)
            std::abort();
    }
    account(assembler.expire(now + 1000000));
    account({assembler.pending()});
    if (taken > given)
        std::abort();
}

// A line end setting up to a newline, then chunks as for the serial link; every piece
// is also offered to the TCP text check.
void fuzzTcp(Reader &in)
{
    TcpLineSplitter splitter;
    QString normalized;
    splitter.setLineEnd(LineEndOf(QString::fromLatin1(in.until('\n')), splitter.lineEnd(), &normalized));
    auto check = [&](const QList<QByteArray> &pieces) {
        for (const QByteArray &p : pieces) {
            if (p.size() > 1023 && !p.endsWith(splitter.lineEnd()))
                std::abort();
            QString line;
            (void)AcceptTcpText(cp1251::decode(p), &line);
        }
    };
    while (in.at < in.size) {
        const int length = in.byte();
        QByteArray chunk;
        for (int i = 0; i < length && in.at < in.size; ++i)
            chunk.append(char(in.byte()));
        check(splitter.feed(chunk));
    }
    check({splitter.takeRest()});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in{data, size};
    switch (in.byte() % 3) {
    case 0:
        fuzzParser(in);
        break;
    case 1:
        fuzzSerial(in);
        break;
    default:
        fuzzTcp(in);
        break;
    }
    return 0;
}
