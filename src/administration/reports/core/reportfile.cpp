/*
 * Saves a prepared report to a file and reads it back. On saving, Encode pushes the fields through
 * a Writer, which buffers them and sends compressed blocks to the device; on loading, Decode pulls
 * the same fields in the same order from a Reader, which unpacks one block at a time. Nothing in
 * the data names a field, so the two functions must change together. Values may straddle blocks,
 * and neither function sees where a block ends. Broken data surfaces as Damaged, which
 * LoadPreparedReport turns into an error with the file's name.
 */
#include "administration/reports/core/reportfile.h"

#include "shared/core/apperror.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace reports {

namespace {

// File layout: magic (8 bytes) and version (u32), then the report's data in blocks of at
// most kBlockSize bytes, each compressed on its own: size before (u32) and after (u32)
// compression, then the bytes as qCompress gives them. A block of size 0 ends the data,
// and the file. All numbers little-endian. Blocks keep the memory of saving and loading
// small however large the report.
constexpr char kMagic[8] = {'\x89', 'F', 'R', 'P', '\r', '\n', '\x1a', '\n'};
// A change in the order, width or meaning of the stored fields needs a new number: the loader
// accepts no version but this one and could not tell the difference otherwise.
constexpr quint32 kVersion = 1;
constexpr qsizetype kBlockSize = 1 << 20;
// qCompress's own size prefix and zlib's worst case for a block that does not shrink.
constexpr qsizetype kMaxPackedBlock = kBlockSize + kBlockSize / 1000 + 64;

// Thrown from any depth of decoding and caught in LoadPreparedReport, so the Reader needs to know
// neither the path nor the message.
struct Damaged {};

template <typename T> void AppendNumber(QByteArray &data, T value)
{
    char raw[sizeof(T)];
    qToLittleEndian(value, raw);
    data.append(raw, sizeof raw);
}

// Encodes into a buffer that goes to the file a block at a time.
class Writer {
public:
    explicit Writer(QIODevice &device) : m_device(device) {}

    // The argument's type decides how many bytes are written, so it must match the type Decode
    // asks for; hence the casts in Encode. A double goes out as its 64 bits in an integer, which
    // gives it the same byte order as the rest and brings it back exactly.
    template <typename T> void number(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_floating_point_v<T>) {
            quint64 bits;
            std::memcpy(&bits, &value, sizeof bits);
            number(bits);
        } else {
            AppendNumber(m_data, value);
        }
    }
    // The length goes first and counts bytes, so for text it is the UTF-8 size, not the number of
    // characters. Flushing here keeps a run of pictures or long texts from piling up in the
    // buffer.
    void bytes(const QByteArray &b)
    {
        number(quint32(b.size()));
        m_data.append(b);
        flushFull();
    }
    void text(const QString &s) { bytes(s.toUtf8()); }
    // Nine bytes in either case: the flag keeps an unset colour apart from black or transparent,
    // and the value follows even when the flag is 0.
    void color(const QColor &c)
    {
        number(quint8(c.isValid()));
        number(quint64(c.rgba64()));
    }
    void rect(const QRectF &r)
    {
        for (double d : {r.x(), r.y(), r.width(), r.height()})
            number(d);
    }
    // Writes the full blocks buffered so far.
    void flushFull()
    {
        // The buffer is cut once after the loop, not per block, to avoid moving the tail each
        // time: with 2.5 MiB buffered, two blocks go out and 0.5 MiB stays for later.
        qsizetype done = 0;
        while (m_data.size() - done >= kBlockSize) {
            writeBlock(QByteArrayView(m_data).sliced(done, kBlockSize));
            done += kBlockSize;
        }
        if (done > 0)
            m_data.remove(0, done);
    }
    // Writes the rest and the end mark; false when the device failed.
    bool finish()
    {
        // Leaves less than one block, so the remainder fits a single short block. An empty
        // remainder must not be written: size 0 belongs to the end mark.
        flushFull();
        if (!m_data.isEmpty())
            writeBlock(m_data);
        m_data.clear();
        QByteArray end;
        AppendNumber(end, quint32(0));
        AppendNumber(end, quint32(0));
        write(end);
        return m_ok;
    }

private:
    void writeBlock(QByteArrayView raw)
    {
        // Level 1 is zlib's fastest. qCompress puts the unpacked size in front in big-endian
        // order, which nextBlock() compares with the head.
        const QByteArray packed = qCompress(reinterpret_cast<const uchar *>(raw.data()), raw.size(), 1);
        QByteArray head;
        AppendNumber(head, quint32(raw.size()));
        AppendNumber(head, quint32(packed.size()));
        write(head);
        write(packed);
    }
    // Once a write fails or comes up short, m_ok stays false and the device is not called again,
    // so callers can go on encoding and ask finish() at the end.
    void write(const QByteArray &b) { m_ok = m_ok && m_device.write(b) == b.size(); }

    QIODevice &m_device;
    QByteArray m_data;
    bool m_ok = true;
};

// Decodes the blocks as they are needed. Every block's sizes are checked before anything
// is allocated for it, and strings grow only as their bytes arrive, so a damaged file
// ends in Damaged, not in a huge allocation.
class Reader {
public:
    explicit Reader(QIODevice &device) : m_device(device) {}

    template <typename T> T number()
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_floating_point_v<T>) {
            const quint64 bits = number<quint64>();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        } else {
            char raw[sizeof(T)];
            read(raw, sizeof raw);
            return qFromLittleEndian<T>(raw);
        }
    }
    // For sizes and coordinates: a NaN or infinity is taken as damage here, before it can reach
    // layout or drawing code.
    double finite()
    {
        const double d = number<double>();
        if (!std::isfinite(d))
            throw Damaged{};
        return d;
    }
    QByteArray bytes()
    {
        qsizetype n = number<quint32>();
        QByteArray b;
        // Grows by what the current block holds, so a false length of 4 GB is not allocated up
        // front; available() throws when the data runs out first.
        while (n > 0) {
            const qsizetype take = std::min(n, available());
            b.append(m_block.constData() + m_pos, take);
            m_pos += take;
            n -= take;
        }
        return b;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    QColor color()
    {
        // The eight colour bytes are read even for an unset colour, or the next field would start
        // in the wrong place.
        const bool valid = number<quint8>() != 0;
        const QRgba64 v = QRgba64::fromRgba64(number<quint64>());
        return valid ? QColor::fromRgba64(v) : QColor();
    }
    QRectF rect()
    {
        const double x = finite(), y = finite(), w = finite(), h = finite();
        return QRectF(x, y, w, h);
    }
    // An index into a table of `size` entries, or -1.
    int index(std::size_t size)
    {
        // For a table of 3 entries -1 to 2 pass, and -1 means no entry. The sign is tested first
        // because a negative number cast to size_t would become huge.
        const qint32 i = number<qint32>();
        if (i < -1 || (i >= 0 && std::size_t(i) >= size))
            throw Damaged{};
        return i;
    }
    // After the last value: the end mark and nothing behind it.
    void expectEnd()
    {
        // The order matters: the current block must be used up before nextBlock() may replace it,
        // and atEnd() means something only once the end mark has been read.
        if (m_pos != m_block.size() || nextBlock() || !m_device.atEnd())
            throw Damaged{};
    }

private:
    void read(char *to, qsizetype n)
    {
        // A number may begin in one block and end in the next, so it is gathered in pieces.
        while (n > 0) {
            const qsizetype take = std::min(n, available());
            std::memcpy(to, m_block.constData() + m_pos, take);
            m_pos += take;
            to += take;
            n -= take;
        }
    }
    // Bytes left in the current block, loading the next one when it is used up.
    qsizetype available()
    {
        // Also true before the first read, when the block is empty and m_pos is 0, so the first
        // block loads without a special call. Meeting the end mark here means that a value was
        // still expected.
        while (m_pos == m_block.size())
            if (!nextBlock())
                throw Damaged{};
        return m_block.size() - m_pos;
    }
    // False at the end mark.
    bool nextBlock()
    {
        if (m_ended)
            return false;
        char head[8];
        if (m_device.read(head, 8) != 8)
            throw Damaged{};
        const quint32 rawSize = qFromLittleEndian<quint32>(head);
        const quint32 packedSize = qFromLittleEndian<quint32>(head + 4);
        if (rawSize == 0 && packedSize == 0) {
            m_ended = true;
            return false;
        }
        // The packed bytes must at least hold qCompress's 4-byte prefix, which is read below, and
        // may not exceed what the device still has, so a cut file is noticed before the read.
        if (rawSize == 0 || rawSize > kBlockSize || packedSize < 4 || packedSize > kMaxPackedBlock ||
            packedSize > m_device.bytesAvailable())
            throw Damaged{};
        const QByteArray packed = m_device.read(packedSize);
        // qUncompress sizes its output by this prefix. Matching it with rawSize, already limited
        // to kBlockSize, has to come before the call.
        if (packed.size() != qsizetype(packedSize) || qFromBigEndian<quint32>(packed.constData()) != rawSize)
            throw Damaged{};
        m_block = qUncompress(packed);
        m_pos = 0;
        // qUncompress returns an empty array on corrupt data, which fails this test as rawSize is
        // not 0.
        if (m_block.size() != qsizetype(rawSize))
            throw Damaged{};
        return true;
    }

    QIODevice &m_device;
    QByteArray m_block;
    qsizetype m_pos = 0;
    bool m_ended = false;
};

// Room reserved ahead for a table whose count the file states: no more than a damaged
// count could make harmful.
constexpr quint32 kReserveAtMost = 4096;

// Styles and pictures go before the pages, and a page's texts before its items, because Decode
// checks each index against a table it has already read.
void Encode(Writer &w, const PreparedReport &report)
{
    w.text(report.title);
    w.number(quint32(report.styles.size()));
    for (const TextStyle &s : report.styles) {
        w.text(s.family);
        w.number(s.pointSize);
        // One bit per flag: bold and underlined gives 1 + 4 = 5. Decode tests the same bits.
        w.number(quint8((s.bold ? 1 : 0) | (s.italic ? 2 : 0) | (s.underline ? 4 : 0) | (s.wordWrap ? 8 : 0)));
        w.color(s.color);
        w.number(qint32(s.alignment));
    }
    w.number(quint32(report.pictures.size()));
    for (const QByteArray &p : report.pictures)
        w.bytes(p);
    w.number(quint32(report.pages.size()));
    for (const Page &page : report.pages) {
        w.number(page.sizeMm.width());
        w.number(page.sizeMm.height());
        w.number(quint32(page.texts.size()));
        for (const QString &t : page.texts)
            w.text(t);
        w.number(quint32(page.items.size()));
        for (const PageItem &item : page.items) {
            w.number(quint8(item.kind));
            w.rect(item.rect);
            w.color(item.fill);
            w.color(item.penColor);
            w.number(item.penWidth);
            w.number(item.penStyle);
            w.number(qint32(item.text));
            w.number(qint32(item.style));
            w.number(qint32(item.picture));
        }
        // Item fields are only buffered by number(), so without this a long run of pages with few
        // texts would collect in memory.
        w.flushFull();
    }
}

PreparedReport Decode(Reader &r)
{
    PreparedReport report;
    report.title = r.text();
    const quint32 styles = r.number<quint32>();
    // The count is a hint for reserve() and not yet believed: the loop still reads as many entries
    // as it states, and a count too high ends in Damaged when the data runs out.
    report.styles.reserve(std::min(styles, kReserveAtMost));
    for (quint32 i = 0; i < styles; ++i) {
        TextStyle s;
        s.family = r.text();
        s.pointSize = r.finite();
        const quint8 flags = r.number<quint8>();
        s.bold = flags & 1;
        s.italic = flags & 2;
        s.underline = flags & 4;
        s.wordWrap = flags & 8;
        s.color = r.color();
        s.alignment = r.number<qint32>();
        report.styles.push_back(std::move(s));
    }
    const quint32 pictures = r.number<quint32>();
    report.pictures.reserve(std::min(pictures, kReserveAtMost));
    for (quint32 i = 0; i < pictures; ++i)
        report.pictures.push_back(r.bytes());
    const quint32 pages = r.number<quint32>();
    report.pages.reserve(std::min(pages, kReserveAtMost));
    for (quint32 i = 0; i < pages; ++i) {
        Page page;
        const double w = r.finite(), h = r.finite();
        page.sizeMm = QSizeF(w, h);
        const quint32 texts = r.number<quint32>();
        page.texts.reserve(std::min(texts, kReserveAtMost));
        for (quint32 t = 0; t < texts; ++t)
            page.texts.append(r.text());
        const quint32 items = r.number<quint32>();
        page.items.reserve(std::min(items, kReserveAtMost));
        for (quint32 k = 0; k < items; ++k) {
            PageItem item;
            const quint8 kind = r.number<quint8>();
            // Checked before the cast so that no value above Picture becomes a Kind. A kind added
            // after Picture has to move this bound.
            if (kind > quint8(PageItem::Kind::Picture))
                throw Damaged{};
            item.kind = PageItem::Kind(kind);
            item.rect = r.rect();
            item.fill = r.color();
            item.penColor = r.color();
            item.penWidth = r.finite();
            item.penStyle = r.number<quint8>();
            // Texts are numbered within their page, styles and pictures across the whole report.
            item.text = r.index(std::size_t(page.texts.size()));
            item.style = r.index(report.styles.size());
            item.picture = r.index(report.pictures.size());
            page.items.push_back(item);
        }
        report.pages.push_back(std::move(page));
    }
    r.expectEnd();
    return report;
}

AppError FileError(const QString &text)
{
    return AppError(text, ErrorKind::FileIo);
}

} // namespace

void SavePreparedReport(const PreparedReport &report, const QString &path)
{
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QByteArray header(kMagic, sizeof kMagic);
        AppendNumber(header, kVersion);
        ok = file.write(header) == header.size();
        Writer writer(file);
        Encode(writer, report);
        // finish() comes first so that the buffered rest and the end mark are written before the
        // commit. Without commit() QSaveFile drops its temporary file and the old report stays as
        // it was.
        ok = writer.finish() && ok && file.commit();
    }
    if (!ok)
        throw FileError(QStringLiteral("Не удалось записать файл отчета \"%1\": %2").arg(path, file.errorString()));
}

PreparedReport LoadPreparedReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Не удалось открыть файл отчета \"%1\": %2").arg(path, file.errorString()));
    // A file shorter than the magic yields fewer bytes and so fails the comparison too.
    if (file.read(sizeof kMagic) != QByteArray::fromRawData(kMagic, sizeof kMagic))
        throw FileError(QStringLiteral("Файл \"%1\" не является сохраненным отчетом").arg(path));
    const QString damaged = QStringLiteral("Файл отчета \"%1\" поврежден или записан не полностью").arg(path);
    char raw[4];
    if (file.read(raw, 4) != 4)
        throw FileError(damaged);
    const quint32 version = qFromLittleEndian<quint32>(raw);
    if (version != kVersion)
        throw FileError(QStringLiteral("Файл отчета \"%1\" записан в версии формата %2, которую эта программа не "
                                       "читает")
                            .arg(path)
                            .arg(version));
    // The version stands before the blocks, uncompressed, so a file in another format gets its own
    // message and is never decoded.
    try {
        Reader reader(file);
        return Decode(reader);
    } catch (const Damaged &) {
        throw FileError(damaged);
    }
}

} // namespace reports
