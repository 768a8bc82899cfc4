#include "administration/reports/core/reportfile.h"

#include "shared/core/apperror.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace reports {

namespace {

// File layout: magic (8 bytes), version (u32), size of the report's data before
// compression (u64), then the data as qCompress gives it. All numbers little-endian.
constexpr char kMagic[8] = {'\x89', 'F', 'R', 'P', '\r', '\n', '\x1a', '\n'};
constexpr quint32 kVersion = 1;
constexpr int kHeaderSize = 8 + 4 + 8;
// zlib's deflate shrinks data at most about 1032 times: a larger stated size is a lie.
constexpr quint64 kMaxDeflateRatio = 1032;

class Writer {
public:
    template <typename T> void number(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_floating_point_v<T>) {
            quint64 bits;
            std::memcpy(&bits, &value, sizeof bits);
            number(bits);
        } else {
            char raw[sizeof(T)];
            qToLittleEndian(value, raw);
            m_data.append(raw, sizeof raw);
        }
    }
    void bytes(const QByteArray &b)
    {
        number(quint32(b.size()));
        m_data.append(b);
    }
    void text(const QString &s) { bytes(s.toUtf8()); }
    void color(const QColor &c)
    {
        number(quint8(c.isValid()));
        const QRgba64 v = c.rgba64();
        number(quint64(v));
    }
    void rect(const QRectF &r)
    {
        for (double d : {r.x(), r.y(), r.width(), r.height()})
            number(d);
    }
    QByteArray &data() { return m_data; }

private:
    QByteArray m_data;
};

struct Damaged {};

// Reads the uncompressed data; every count and length is checked against what is left,
// so a damaged file ends in Damaged, not in a huge allocation.
class Reader {
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    template <typename T> T number()
    {
        static_assert(std::is_arithmetic_v<T>);
        if constexpr (std::is_floating_point_v<T>) {
            const quint64 bits = number<quint64>();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        } else {
            need(sizeof(T));
            const T value = qFromLittleEndian<T>(m_data.constData() + m_pos);
            m_pos += sizeof(T);
            return value;
        }
    }
    double finite()
    {
        const double d = number<double>();
        if (!std::isfinite(d))
            throw Damaged{};
        return d;
    }
    // A count of elements of at least `minSize` bytes each.
    quint32 count(qsizetype minSize)
    {
        const quint32 n = number<quint32>();
        if (qsizetype(n) > left() / minSize)
            throw Damaged{};
        return n;
    }
    QByteArray bytes()
    {
        const quint32 n = count(1);
        QByteArray b = m_data.mid(m_pos, n);
        m_pos += n;
        return b;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    QColor color()
    {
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
        const qint32 i = number<qint32>();
        if (i < -1 || (i >= 0 && std::size_t(i) >= size))
            throw Damaged{};
        return i;
    }
    bool atEnd() const { return m_pos == m_data.size(); }

private:
    qsizetype left() const { return m_data.size() - m_pos; }
    void need(qsizetype n) const
    {
        if (left() < n)
            throw Damaged{};
    }

    const QByteArray &m_data;
    qsizetype m_pos = 0;
};

// Smallest stored sizes, for the counts' checks.
constexpr qsizetype kMinStyle = 4 + 8 + 1 + 9 + 4;
constexpr qsizetype kMinPage = 16 + 4 + 4;
constexpr qsizetype kMinItem = 1 + 32 + 9 + 9 + 8 + 1 + 12;

QByteArray Encode(const PreparedReport &report)
{
    Writer w;
    w.text(report.title);
    w.number(quint32(report.styles.size()));
    for (const TextStyle &s : report.styles) {
        w.text(s.family);
        w.number(s.pointSize);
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
    }
    return std::move(w.data());
}

PreparedReport Decode(const QByteArray &data)
{
    Reader r(data);
    PreparedReport report;
    report.title = r.text();
    const quint32 styles = r.count(kMinStyle);
    report.styles.reserve(styles);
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
    const quint32 pictures = r.count(4);
    report.pictures.reserve(pictures);
    for (quint32 i = 0; i < pictures; ++i)
        report.pictures.push_back(r.bytes());
    const quint32 pages = r.count(kMinPage);
    report.pages.reserve(pages);
    for (quint32 i = 0; i < pages; ++i) {
        Page page;
        const double w = r.finite(), h = r.finite();
        page.sizeMm = QSizeF(w, h);
        const quint32 texts = r.count(4);
        page.texts.reserve(texts);
        for (quint32 t = 0; t < texts; ++t)
            page.texts.append(r.text());
        const quint32 items = r.count(kMinItem);
        page.items.reserve(items);
        for (quint32 k = 0; k < items; ++k) {
            PageItem item;
            const quint8 kind = r.number<quint8>();
            if (kind > quint8(PageItem::Kind::Picture))
                throw Damaged{};
            item.kind = PageItem::Kind(kind);
            item.rect = r.rect();
            item.fill = r.color();
            item.penColor = r.color();
            item.penWidth = r.finite();
            item.penStyle = r.number<quint8>();
            item.text = r.index(std::size_t(page.texts.size()));
            item.style = r.index(report.styles.size());
            item.picture = r.index(report.pictures.size());
            page.items.push_back(item);
        }
        report.pages.push_back(std::move(page));
    }
    if (!r.atEnd())
        throw Damaged{};
    return report;
}

AppError FileError(const QString &text)
{
    return AppError(text, ErrorKind::FileIo);
}

} // namespace

void SavePreparedReport(const PreparedReport &report, const QString &path)
{
    const QByteArray data = Encode(report);
    const QByteArray packed = qCompress(data, 6);
    if (packed.isEmpty() && !data.isEmpty())
        throw FileError(QStringLiteral("Отчет слишком велик для сохранения в файл \"%1\"").arg(path));
    Writer header;
    header.data().append(kMagic, sizeof kMagic);
    header.number(kVersion);
    header.number(quint64(data.size()));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header.data()) != header.data().size() ||
        file.write(packed) != packed.size() || !file.commit())
        throw FileError(QStringLiteral("Не удалось записать файл отчета \"%1\": %2").arg(path, file.errorString()));
}

PreparedReport LoadPreparedReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Не удалось открыть файл отчета \"%1\": %2").arg(path, file.errorString()));
    const QByteArray magic = file.read(sizeof kMagic);
    if (magic != QByteArray::fromRawData(kMagic, sizeof kMagic))
        throw FileError(QStringLiteral("Файл \"%1\" не является сохраненным отчетом").arg(path));
    const QByteArray rest = file.read(kHeaderSize - sizeof kMagic);
    const QString damaged = QStringLiteral("Файл отчета \"%1\" поврежден или записан не полностью").arg(path);
    if (rest.size() != kHeaderSize - qsizetype(sizeof kMagic))
        throw FileError(damaged);
    const quint32 version = qFromLittleEndian<quint32>(rest.constData());
    if (version != kVersion)
        throw FileError(QStringLiteral("Файл отчета \"%1\" записан в версии формата %2, которую эта программа не "
                                       "читает")
                            .arg(path)
                            .arg(version));
    const quint64 size = qFromLittleEndian<quint64>(rest.constData() + 4);
    const qint64 packedSize = file.size() - kHeaderSize;
    // qCompress puts the size again in front of the zlib stream (4 bytes, big-endian).
    if (packedSize < 4 || size > quint64(packedSize) * kMaxDeflateRatio ||
        size > quint64(std::numeric_limits<int>::max()))
        throw FileError(damaged);
    const QByteArray packed = file.readAll();
    if (packed.size() != packedSize || qFromBigEndian<quint32>(packed.constData()) != size)
        throw FileError(damaged);
    const QByteArray data = qUncompress(packed);
    if (quint64(data.size()) != size)
        throw FileError(damaged);
    try {
        return Decode(data);
    } catch (const Damaged &) {
        throw FileError(damaged);
    }
}

} // namespace reports
