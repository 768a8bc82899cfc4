/*
 * Reads the text of a report template, line by line, into a Template of page settings, bands,
 * groups and objects. LoadTemplate fetches and decodes the file, ParseTemplate hands the text to a
 * Reader, and Reader::read cuts each line into tokens for the method that knows its keyword. That
 * method takes its properties out of the LineTokens, and finish() refuses what is left over. The
 * first error ends the reading with a TemplateError that carries the file name, line and column.
 * The version line comes first, the page line before the bands, and an object after its band.
 */
#include "administration/reports/core/reporttemplate.h"

#include "shared/core/cp1251.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>

namespace reports {

namespace {

// Compared with a keyword that tokenize() has put in lower case, so it must itself stay in lower
// case.
const QString kMagic = QStringLiteral("talvora-report");

struct Attribute {
    QString name;
    QString value;
    bool hasValue = false;
    int column = 0;      // 1-based column of the name
    int valueColumn = 0; // 1-based column of the value's first character
    bool used = false;
};

// One line cut up. A name without a value goes to `words` as long as no attribute has been met,
// and to `attributes` after that: "text bold x=1 italic" gives the word bold and the attributes x
// and italic. find() looks in both, so the place of a switch in the line makes no difference.
struct LineTokens {
    QString keyword;
    int keywordColumn = 0;
    QStringList words; // bare words after the keyword: a band's kind, switches
    // Runs parallel to `words`: entry k is the column of word k, so words are blanked when
    // consumed and not removed.
    std::vector<int> wordColumns;
    qsizetype firstSwitch = 0; // 1 where the first word is the band's kind or the version
    std::vector<Attribute> attributes;
};

// Holds the state of one reading: the current line number, which fail() puts into errors, and the
// template built so far. read() moves the template out at the end, so a Reader serves for one
// text.
class Reader {
public:
    Reader(QString fileName, QString folder) : m_fileName(std::move(fileName)), m_folder(std::move(folder)) {}

    Template read(const QString &text);

private:
    // Does not return, which is why callers go on after it as if the value were good. The line
    // comes from m_line, so read() must have set that before a line is handled.
    [[noreturn]] void fail(int column, const QString &message) const
    {
        throw TemplateError(m_fileName, m_line, column, message);
    }

    LineTokens tokenize(const QString &line);
    Attribute *find(LineTokens &t, const char *name);
    QString text(LineTokens &t, const char *name, const QString &fallback = {});
    double number(LineTokens &t, const char *name, double fallback, bool required = false, double min = -1e6);
    bool flag(LineTokens &t, const char *name);
    QColor color(LineTokens &t, const char *name, const QColor &fallback);
    std::uint8_t penStyle(LineTokens &t, const char *name);
    void finish(LineTokens &t);

    void readPage(LineTokens &t);
    void readBand(LineTokens &t);
    void readObject(LineTokens &t);
    void readText(LineTokens &t, TemplateObject &o);
    void readPicture(LineTokens &t, TemplateObject &o);
    void readChart(LineTokens &t, TemplateObject &o);
    Expression expression(LineTokens &t, const char *name, bool required);

    QString m_fileName;
    QString m_folder;
    int m_line = 0;
    Template m_template;
};

// Keyword and property names are put in lower case here, so the other methods compare with
// lower-case literals; values keep their case. The columns stored are 1-based, one more than the
// index in the line.
LineTokens Reader::tokenize(const QString &line)
{
    LineTokens t;
    qsizetype i = 0;
    const qsizetype n = line.size();
    auto skip = [&] {
        while (i < n && line.at(i).isSpace())
            ++i;
    };
    auto bare = [&] {
        const qsizetype start = i;
        while (i < n && !line.at(i).isSpace() && line.at(i) != QLatin1Char('='))
            ++i;
        return line.mid(start, i - start);
    };
    skip();
    t.keywordColumn = int(i) + 1;
    t.keyword = bare().toLower();
    for (;;) {
        skip();
        if (i >= n)
            break;
        // A # opens a comment only where a new token would start. In "rect fill=#ff0000 # note"
        // the first one is read as part of the value and only the second ends the line.
        if (line.at(i) == QLatin1Char('#'))
            break; // a comment to the end of the line
        // Also catches spaces around the equals sign: in "x = 5" the name ends at the space, and
        // the next token then starts with "=".
        if (line.at(i) == QLatin1Char('=') || line.at(i) == QLatin1Char('"'))
            fail(int(i) + 1, QStringLiteral("a property name is expected"));
        Attribute a;
        a.column = int(i) + 1;
        a.name = bare().toLower();
        if (i < n && line.at(i) == QLatin1Char('=')) {
            ++i;
            a.hasValue = true;
            a.valueColumn = int(i) + 1;
            // For a quoted value valueColumn moves past the quote, to the first character inside.
            // An error at an offset in the value can then be placed by adding that offset.
            if (i < n && line.at(i) == QLatin1Char('"')) {
                ++i;
                a.valueColumn = int(i) + 1;
                bool closed = false;
                while (i < n) {
                    const QChar c = line.at(i++);
                    if (c == QLatin1Char('"')) {
                        closed = true;
                        break;
                    }
                    if (c == QLatin1Char('\\') && i < n) {
                        const QChar e = line.at(i++);
                        a.value += e == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : e;
                        continue;
                    }
                    a.value += c;
                }
                if (!closed)
                    fail(a.valueColumn - 1, QStringLiteral("the quoted value is not closed"));
            } else {
                while (i < n && !line.at(i).isSpace())
                    a.value += line.at(i++);
            }
        }
        if (!a.hasValue && t.attributes.empty()) {
            t.words << a.name;
            t.wordColumns.push_back(a.column);
            continue;
        }
        // Covers repeats among the attributes only. When one of the two stands among the leading
        // words, as in "text bold x=1 bold", find() takes the attribute and finish() reports the
        // word that remains.
        for (const Attribute &other : t.attributes) {
            if (other.name == a.name)
                fail(a.column, QStringLiteral("property \"%1\" given twice").arg(a.name));
        }
        t.attributes.push_back(std::move(a));
    }
    return t;
}

// Marks what it finds as used, which is what finish() goes by. The pointer leads into
// t.attributes, and turning a leading word into an attribute can move that vector, so the result
// must be used before another name is looked up. Null means that the line does not have the name.
Attribute *Reader::find(LineTokens &t, const char *name)
{
    for (Attribute &a : t.attributes) {
        if (a.name == QLatin1StringView(name)) {
            a.used = true;
            return &a;
        }
    }
    // A flag may stand among the leading words too ("band groupheader repeat ...").
    for (qsizetype k = t.firstSwitch; k < t.words.size(); ++k) {
        if (t.words.at(k) == QLatin1StringView(name)) {
            Attribute a;
            a.name = t.words.at(k);
            a.column = t.wordColumns[size_t(k)];
            a.used = true;
            t.words[k] = QString(); // consumed
            t.attributes.push_back(a);
            return &t.attributes.back();
        }
    }
    return nullptr;
}

// The fallback stands in for an absent property only: title="" gives an empty string, and a bare
// "title" is an error.
QString Reader::text(LineTokens &t, const char *name, const QString &fallback)
{
    Attribute *a = find(t, name);
    if (!a)
        return fallback;
    if (!a->hasValue)
        fail(a->column, QStringLiteral("property \"%1\" needs a value").arg(a->name));
    return a->value;
}

// Accepts values from `min` to 10000, both included, with a comma or a point before the decimals:
// "0,2" is read as 0.2. The isfinite() test is needed besides the range, since a NaN compares
// false with both limits and would pass them.
double Reader::number(LineTokens &t, const char *name, double fallback, bool required, double min)
{
    Attribute *a = find(t, name);
    if (!a) {
        if (required)
            fail(t.keywordColumn, QStringLiteral("property \"%1\" is missing").arg(QLatin1StringView(name)));
        return fallback;
    }
    bool ok = false;
    QString v = a->value;
    v.replace(QLatin1Char(','), QLatin1Char('.'));
    const double n = v.toDouble(&ok);
    if (!a->hasValue || !ok || !std::isfinite(n) || n < min || n > 10000)
        fail(a->hasValue ? a->valueColumn : a->column,
             QStringLiteral("property \"%1\" needs a number (millimetres or points)").arg(a->name));
    return n;
}

// The bare name means yes, so "bold" and "bold=yes" are the same, while "bold=no" equals leaving
// it out.
bool Reader::flag(LineTokens &t, const char *name)
{
    Attribute *a = find(t, name);
    if (!a)
        return false;
    if (!a->hasValue)
        return true;
    const QString v = a->value.toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("0"))
        return false;
    fail(a->valueColumn, QStringLiteral("property \"%1\" is yes or no").arg(a->name));
}

// "none" gives an invalid QColor, which stands for no colour at all. Callers that must have a
// colour test isValid() afterwards and put black in its place.
QColor Reader::color(LineTokens &t, const char *name, const QColor &fallback)
{
    Attribute *a = find(t, name);
    if (!a)
        return fallback;
    if (a->value.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        return {};
    const QColor c = QColor::fromString(a->value);
    if (!a->hasValue || !c.isValid())
        fail(a->hasValue ? a->valueColumn : a->column,
             QStringLiteral("\"%1\" is not a colour (#rrggbb or a name such as red)").arg(a->value));
    return c;
}

// The numbers are those of Qt::SolidLine, Qt::DashLine and Qt::DotLine.
std::uint8_t Reader::penStyle(LineTokens &t, const char *name)
{
    const QString v = text(t, name, QStringLiteral("solid")).toLower();
    if (v == QLatin1String("solid"))
        return 1;
    if (v == QLatin1String("dash"))
        return 2;
    if (v == QLatin1String("dot"))
        return 3;
    // find() cannot give null here: without the property the text would have been "solid" and
    // accepted above. The same holds for the other find(...)->valueColumn calls in this file that
    // follow a default.
    fail(find(t, name)->valueColumn, QStringLiteral("line style is solid, dash or dot"));
}

// Must come after the last lookup on a line, as anything not yet asked for counts as unknown. A
// property that belongs to another keyword is refused in this way too, such as fill on a line
// object. Words before firstSwitch are left out, being the band's kind.
void Reader::finish(LineTokens &t)
{
    for (qsizetype k = t.firstSwitch; k < t.words.size(); ++k) {
        if (!t.words.at(k).isEmpty())
            fail(t.wordColumns[size_t(k)], QStringLiteral("unknown word \"%1\"").arg(t.words.at(k)));
    }
    for (const Attribute &a : t.attributes) {
        if (!a.used)
            fail(a.column, QStringLiteral("unknown property \"%1\" of %2").arg(a.name, t.keyword));
    }
}

// A blank value is treated like a missing property: an error when required, otherwise a default
// Expression.
Expression Reader::expression(LineTokens &t, const char *name, bool required)
{
    Attribute *a = find(t, name);
    if (!a || a->value.trimmed().isEmpty()) {
        if (required)
            fail(a ? a->column : t.keywordColumn,
                 QStringLiteral("property \"%1\" is missing").arg(QLatin1StringView(name)));
        return {};
    }
    try {
        return Expression::parse(a->value);
    } catch (const ExpressionError &e) {
        // The parser's position is an offset in the value: with the value at column 20 and a
        // position of 3 the error is placed at column 23. A negative position is taken as 0.
        fail(a->valueColumn + std::max(0, e.position()), e.message());
    }
}

// Fixes the paper size first and the margins second, because the last check measures the margins
// against the final, possibly turned, page.
void Reader::readPage(LineTokens &t)
{
    const QString size = text(t, "size", QStringLiteral("A4"));
    static const std::map<QString, QSizeF> sizes = {{QStringLiteral("a4"), {210, 297}},
                                                    {QStringLiteral("a3"), {297, 420}},
                                                    {QStringLiteral("a5"), {148, 210}},
                                                    {QStringLiteral("letter"), {215.9, 279.4}}};
    QSizeF page;
    if (auto it = sizes.find(size.toLower()); it != sizes.end()) {
        page = it->second;
    } else {
        // A size that is not in the table must be two numbers with an x between them, each from 20
        // to 2000 mm. Any other number of parts leaves both flags false and ends in the error
        // below.
        const QStringList parts = size.toLower().split(QLatin1Char('x'));
        bool okW = false;
        bool okH = false;
        const double w = parts.size() == 2 ? parts[0].toDouble(&okW) : 0;
        const double h = parts.size() == 2 ? parts[1].toDouble(&okH) : 0;
        if (!okW || !okH || w < 20 || h < 20 || w > 2000 || h > 2000)
            fail(find(t, "size")->valueColumn,
                 QStringLiteral("page size is A4, A3, A5, Letter or width x height in mm (210x297)"));
        page = QSizeF(w, h);
    }
    // Without an orientation the size stands as written (A4 upright, 297x210 lying).
    const QString orientation = text(t, "orientation", QStringLiteral("asgiven")).toLower();
    // An orientation only sorts the two sides: 297x210 with portrait becomes 210 wide and 297
    // high, and a size that already fits stays as it is.
    if (orientation == QLatin1String("asgiven"))
        ;
    else if (orientation == QLatin1String("landscape"))
        page = QSizeF(std::max(page.width(), page.height()), std::min(page.width(), page.height()));
    else if (orientation == QLatin1String("portrait"))
        page = QSizeF(std::min(page.width(), page.height()), std::max(page.width(), page.height()));
    else
        fail(find(t, "orientation")->valueColumn, QStringLiteral("orientation is portrait or landscape"));
    m_template.pageSizeMm = page;
    if (Attribute *m = find(t, "margins")) {
        // The comma separates the values here, so decimals need a point, unlike in number(). "15"
        // is spread to all four sides; two or three values are refused.
        const QStringList parts = m->value.split(QLatin1Char(','));
        std::vector<double> values;
        for (const QString &p : parts) {
            bool ok = false;
            const double v = p.trimmed().toDouble(&ok);
            if (!ok || v < 0 || v > 200)
                fail(m->valueColumn, QStringLiteral("margins are one number or left,top,right,bottom in mm"));
            values.push_back(v);
        }
        if (values.size() == 1)
            values.assign(4, values.front());
        if (values.size() != 4)
            fail(m->valueColumn, QStringLiteral("margins are one number or left,top,right,bottom in mm"));
        m_template.marginLeft = values[0];
        m_template.marginTop = values[1];
        m_template.marginRight = values[2];
        m_template.marginBottom = values[3];
    }
    // Checked without a margins property too, since a small page can be too small for the margins
    // already in the template. More than 10 mm must remain each way: on a page 210 mm wide, left
    // and right together must stay below 200.
    if (m_template.marginLeft + m_template.marginRight >= page.width() - 10 ||
        m_template.marginTop + m_template.marginBottom >= page.height() - 10)
        fail(t.keywordColumn, QStringLiteral("the margins leave no room on the page"));
    finish(t);
}

// Reads the band's own properties, enters its index in the slot or group it belongs to, and
// appends the band last. The kind must be the first word: in "band height=10 detail" no leading
// word exists, and the line is refused.
void Reader::readBand(LineTokens &t)
{
    if (t.words.isEmpty())
        fail(t.keywordColumn + 5, QStringLiteral("band kind expected: title, pageheader, groupheader, detail, "
                                                 "groupfooter, pagefooter or summary"));
    static const std::map<QString, BandKind> kinds = {{QStringLiteral("title"), BandKind::Title},
                                                      {QStringLiteral("pageheader"), BandKind::PageHeader},
                                                      {QStringLiteral("groupheader"), BandKind::GroupHeader},
                                                      {QStringLiteral("detail"), BandKind::Detail},
                                                      {QStringLiteral("groupfooter"), BandKind::GroupFooter},
                                                      {QStringLiteral("pagefooter"), BandKind::PageFooter},
                                                      {QStringLiteral("summary"), BandKind::Summary}};
    const auto kind = kinds.find(t.words.front());
    if (kind == kinds.end())
        fail(t.wordColumns.front(), QStringLiteral("unknown band \"%1\"").arg(t.words.front()));
    Band band;
    band.kind = kind->second;
    band.sourceLine = m_line;
    band.height = number(t, "height", 0, true, 0);
    // This is why the page line must come first: the limit is taken from the page as it stands
    // now. With A4 upright and margins of 10 the room is 297 - 10 - 10 = 277 mm.
    const double room = m_template.pageSizeMm.height() - m_template.marginTop - m_template.marginBottom;
    if (band.height > room)
        fail(find(t, "height")->valueColumn, QStringLiteral("the band is higher than the page"));
    band.newPage = flag(t, "newpage");
    band.keep = flag(t, "keep");
    band.stretch = flag(t, "stretch");
    // The place the band will get in `bands`. It holds because nothing is appended between here
    // and the push_back at the end of the method.
    const int index = int(m_template.bands.size());
    // Claims the slot of a band kind that may occur once. A negative slot is free; an index in it
    // means that an earlier line has taken it.
    auto single = [&](int &slot) {
        if (slot >= 0)
            fail(t.wordColumns.front(), QStringLiteral("a second %1 band").arg(t.words.front()));
        slot = index;
    };
    switch (band.kind) {
    case BandKind::Title:
        single(m_template.titleBand);
        break;
    case BandKind::PageHeader:
        single(m_template.pageHeader);
        break;
    case BandKind::Detail:
        single(m_template.detail);
        break;
    case BandKind::PageFooter:
        single(m_template.pageFooter);
        break;
    case BandKind::Summary:
        single(m_template.summary);
        break;
    case BandKind::GroupHeader:
    case BandKind::GroupFooter: {
        // Looked up for its columns. It may be null at this point, but expression() then fails, so
        // the uses of `by` further down have a real attribute.
        Attribute *by = find(t, "by");
        const Expression e = expression(t, "by", true);
        // Header and footer are paired by this key, which ignores case and the length of runs of
        // spaces. Spacing still counts where one text has a space and the other has none: "a+b"
        // and "a + b" are different keys.
        const QString key = e.source().simplified().toLower();
        int level = -1;
        for (size_t g = 0; g < m_template.groups.size(); ++g) {
            if (m_template.groups[g].by.source().simplified().toLower() == key)
                level = int(g);
        }
        // The header creates the group and the footer only joins it, so a footer must stand below
        // its header. Each group takes one of each.
        if (band.kind == BandKind::GroupHeader) {
            if (level >= 0)
                fail(by->column, QStringLiteral("a second group header by \"%1\"").arg(e.source()));
            if (!e.aggregates().empty())
                fail(by->valueColumn, QStringLiteral("a group cannot be formed by an aggregate"));
            // Asked for here alone, so "repeat" on another kind of band stays unconsumed and
            // finish() reports it.
            band.repeat = flag(t, "repeat");
            Group g;
            g.by = e;
            g.header = index;
            m_template.groups.push_back(g);
            band.group = int(m_template.groups.size()) - 1;
        } else {
            if (level < 0)
                fail(by->valueColumn,
                     QStringLiteral("no group header by \"%1\" comes before this footer").arg(e.source()));
            if (m_template.groups[size_t(level)].footer >= 0)
                fail(by->column, QStringLiteral("a second group footer by \"%1\"").arg(e.source()));
            m_template.groups[size_t(level)].footer = index;
            band.group = level;
        }
        break;
    }
    }
    finish(t);
    m_template.bands.push_back(std::move(band));
}

// Fills in the text, font, alignment and frame of a text object. Without `value` the object keeps
// its default, empty text.
void Reader::readText(LineTokens &t, TemplateObject &o)
{
    Attribute *value = find(t, "value");
    if (value) {
        try {
            o.text = TextTemplate::parse(value->value);
        } catch (const ExpressionError &e) {
            fail(value->valueColumn + std::max(0, e.position()), e.message());
        }
    }
    o.family = text(t, "font", o.family);
    o.pointSize = number(t, "size", 10, false, 1);
    o.bold = flag(t, "bold");
    o.italic = flag(t, "italic");
    o.underline = flag(t, "underline");
    o.color = color(t, "color", Qt::black);
    // color=none yields an invalid colour, and text is then drawn in black.
    if (!o.color.isValid())
        o.color = Qt::black;
    o.wordWrap = flag(t, "wrap");
    // The numbers are Qt's alignment flags, written out: left 1, right 2, centre 4 and justify 8
    // across; top 0x20, bottom 0x40 and middle 0x80 down. One of each is joined below, so center
    // with top gives 0x24.
    int horizontal = 0x0001;
    const QString align = text(t, "align", QStringLiteral("left")).toLower();
    if (align == QLatin1String("center"))
        horizontal = 0x0004;
    else if (align == QLatin1String("right"))
        horizontal = 0x0002;
    else if (align == QLatin1String("justify"))
        horizontal = 0x0008;
    else if (align != QLatin1String("left"))
        fail(find(t, "align")->valueColumn, QStringLiteral("align is left, center, right or justify"));
    int vertical = 0x0080;
    const QString valign = text(t, "valign", QStringLiteral("middle")).toLower();
    if (valign == QLatin1String("top"))
        vertical = 0x0020;
    else if (valign == QLatin1String("bottom"))
        vertical = 0x0040;
    else if (valign != QLatin1String("middle"))
        fail(find(t, "valign")->valueColumn, QStringLiteral("valign is top, middle or bottom"));
    o.alignment = horizontal | vertical;
    o.numberFormat = text(t, "format");
    o.dateFormat = text(t, "dateformat");
    o.fill = color(t, "fill", QColor());
    if (Attribute *frame = find(t, "frame")) {
        const QString sides = frame->value.toLower();
        if (sides == QLatin1String("all")) {
            o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
        } else if (sides != QLatin1String("none")) {
            // Each letter switches on one side, in any order: "lb" frames left and bottom. The
            // index k moves the error column to the letter that is wrong.
            for (qsizetype k = 0; k < sides.size(); ++k) {
                switch (sides.at(k).unicode()) {
                case 'l':
                    o.frame.left = true;
                    break;
                case 't':
                    o.frame.top = true;
                    break;
                case 'r':
                    o.frame.right = true;
                    break;
                case 'b':
                    o.frame.bottom = true;
                    break;
                default:
                    fail(frame->valueColumn + int(k), QStringLiteral("frame is all, none or sides of l, t, r, b"));
                }
            }
        }
    }
    // The frame's line properties are read even when no side is drawn; otherwise finish() would
    // refuse them as unknown.
    o.frame.style = penStyle(t, "framestyle");
    o.frame.width = number(t, "framewidth", 0.2, false, 0);
    o.frame.color = color(t, "framecolor", Qt::black);
    if (!o.frame.color.isValid())
        o.frame.color = Qt::black;
}

// Exactly one source is allowed, so none and both are the same error. Either way the object ends
// up with the picture's bytes, taken in while the template is read, and they are not decoded as an
// image here.
void Reader::readPicture(LineTokens &t, TemplateObject &o)
{
    Attribute *file = find(t, "file");
    Attribute *data = find(t, "data");
    if ((file != nullptr) == (data != nullptr))
        fail(t.keywordColumn, QStringLiteral("a picture needs either file or data"));
    if (file) {
        // A relative path starts from the template's folder and not from the program's current
        // one.
        const QString path =
            QFileInfo(file->value).isAbsolute() ? file->value : m_folder + QLatin1Char('/') + file->value;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            fail(file->valueColumn, QStringLiteral("picture file \"%1\" cannot be read").arg(path));
        o.picture = f.readAll();
    } else {
        o.picture = QByteArray::fromBase64(data->value.toLatin1());
        if (o.picture.isEmpty())
            fail(data->valueColumn, QStringLiteral("data is not base64"));
    }
}

void Reader::readChart(LineTokens &t, TemplateObject &o)
{
    const QString type = text(t, "type", QStringLiteral("bar")).toLower();
    if (type == QLatin1String("pie"))
        o.chart.type = ChartObject::Type::Pie;
    else if (type != QLatin1String("bar"))
        fail(find(t, "type")->valueColumn, QStringLiteral("chart type is bar or pie"));
    o.chart.category = expression(t, "category", true);
    o.chart.value = expression(t, "value", true);
    // Both expressions are checked together, and the error points at the keyword, not at the
    // property.
    for (const Expression *e : {&o.chart.category, &o.chart.value}) {
        if (!e->aggregates().empty())
            fail(t.keywordColumn, QStringLiteral("a chart sums its values itself: no aggregate in category or value"));
    }
    o.chart.title = text(t, "title");
    if (find(t, "nolabels"))
        o.chart.labels = false;
    o.chart.format = text(t, "format");
    o.family = text(t, "font", o.family);
    o.pointSize = number(t, "size", 8, false, 1);
}

// Takes the place and size common to all objects, then lets the part for the keyword read the
// rest. The keyword is one of the five that read() sends here.
void Reader::readObject(LineTokens &t)
{
    if (m_template.bands.empty())
        fail(t.keywordColumn, QStringLiteral("an object must follow a band line"));
    TemplateObject o;
    o.sourceLine = m_line;
    const QString &k = t.keyword;
    if (k == QLatin1String("line")) {
        o.kind = TemplateObject::Kind::Line;
        o.x = number(t, "x1", 0, true, 0);
        o.y = number(t, "y1", 0, true, 0);
        // A line is kept as a start and an extent, and the extent may be negative: x1=50 with
        // x2=20 gives x = 50 and w = -30. The ends themselves must not be below 0.
        o.w = number(t, "x2", 0, true, 0) - o.x;
        o.h = number(t, "y2", 0, true, 0) - o.y;
    } else {
        o.x = number(t, "x", 0, true, 0);
        o.y = number(t, "y", 0, true, 0);
        o.w = number(t, "w", 0, true, 0);
        o.h = number(t, "h", 0, true, 0);
    }
    if (k == QLatin1String("text")) {
        o.kind = TemplateObject::Kind::Text;
        readText(t, o);
    } else if (k == QLatin1String("line") || k == QLatin1String("rect")) {
        // Line and rectangle share the pen properties; only the rectangle asks for a fill.
        if (k == QLatin1String("rect"))
            o.kind = TemplateObject::Kind::Rect;
        o.penWidth = number(t, "width", 0.2, false, 0);
        o.penStyle = penStyle(t, "style");
        o.penColor = color(t, "color", Qt::black);
        if (o.kind == TemplateObject::Kind::Rect)
            o.fill = color(t, "fill", QColor());
    } else if (k == QLatin1String("picture")) {
        o.kind = TemplateObject::Kind::Picture;
        readPicture(t, o);
    } else if (k == QLatin1String("chart")) {
        o.kind = TemplateObject::Kind::Chart;
        readChart(t, o);
    }
    finish(t);
    // The object joins the band opened last. It is added after finish(), when the whole line has
    // been accepted.
    m_template.bands.back().objects.push_back(std::move(o));
}

Template Reader::read(const QString &text)
{
    m_template.fileName = m_fileName;
    // The title until a report line gives another: the file name without its last suffix, so
    // "calls.v2.txt" gives "calls.v2".
    m_template.title = QFileInfo(m_fileName).completeBaseName();
    // Empty parts are kept by split(), so the index plus one is the true line number. Lines with
    // \r\n endings lose the \r below.
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool header = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        m_line = int(i) + 1;
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Runs before tokenize(), so a file of another kind is reported as such and not as a
        // strange property. Tabs are let through, and blank and comment lines have been skipped
        // already.
        for (qsizetype c = 0; c < line.size(); ++c) {
            const QChar ch = line.at(c);
            if ((ch.unicode() < 0x20 && ch != QLatin1Char('\t')) || ch == QChar::ReplacementCharacter ||
                ch.category() == QChar::Other_NotAssigned)
                fail(int(c) + 1, QStringLiteral("not a report template (control or invalid character)"));
        }
        LineTokens t = tokenize(line);
        // Keeps the version or the band's kind from being taken for a switch: in "band detail
        // keep" the search for flags starts at "keep".
        if (!header || t.keyword == QLatin1String("band"))
            t.firstSwitch = 1;
        if (!header) {
            // The first line that is neither blank nor a comment must be the header, with the
            // version as its only word and no attributes.
            if (t.keyword != kMagic || t.words.size() != 1 || !t.attributes.empty())
                fail(1, QStringLiteral("not a report template of this program: the first line must be \"%1 1\"")
                            .arg(kMagic));
            if (t.words.front() != QLatin1String("1"))
                fail(t.wordColumns.front(), QStringLiteral("template version %1 is not known").arg(t.words.front()));
            header = true;
            continue;
        }
        if (t.keyword == QLatin1String("report")) {
            // `this->` is needed because the parameter `text` hides the method of that name.
            m_template.title = this->text(t, "title", m_template.title);
            finish(t);
        } else if (t.keyword == QLatin1String("page")) {
            if (!m_template.bands.empty())
                fail(t.keywordColumn, QStringLiteral("the page line comes before the bands"));
            readPage(t);
        } else if (t.keyword == QLatin1String("band")) {
            readBand(t);
        } else if (t.keyword == QLatin1String("text") || t.keyword == QLatin1String("line") ||
                   t.keyword == QLatin1String("rect") || t.keyword == QLatin1String("picture") ||
                   t.keyword == QLatin1String("chart")) {
            readObject(t);
        } else {
            fail(t.keywordColumn, QStringLiteral("unknown line \"%1\"").arg(t.keyword));
        }
    }
    m_line = 0;
    if (!header)
        fail(0, QStringLiteral("not a report template of this program: the file is empty"));
    // A member is not moved by a plain return, so without std::move the whole template would be
    // copied.
    return std::move(m_template);
}

} // namespace

// The base class is initialised first, so what() is put together before the strings are moved into
// the members. It contains line and column even when they are 0.
TemplateError::TemplateError(QString fileName, int line, int column, QString message)
    : std::runtime_error(QStringLiteral("%1:%2:%3: %4").arg(fileName).arg(line).arg(column).arg(message).toStdString()),
      m_fileName(std::move(fileName)), m_line(line), m_column(column), m_message(std::move(message))
{
}

QString TemplateError::text() const
{
    QString where = m_fileName;
    if (m_line > 0) {
        where += QStringLiteral(":%1").arg(m_line);
        if (m_column > 0)
            where += QStringLiteral(":%1").arg(m_column);
    }
    return where + QStringLiteral(": ") + m_message;
}

// The folder for relative picture paths comes from `fileName`; a bare name without a folder means
// the current directory.
Template ParseTemplate(const QString &text, const QString &fileName)
{
    Reader reader(fileName, QFileInfo(fileName).absolutePath());
    return reader.read(text);
}

QString ReadTemplateText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TemplateError(path, 0, 0,
                            QStringLiteral("the template file cannot be opened: %1").arg(file.errorString()));
    // Tested before readAll(), so that a file over 16 MiB is not loaded into memory.
    if (file.size() > 16 * 1024 * 1024)
        throw TemplateError(path, 0, 0, QStringLiteral("not a report template of this program: the file is too large"));
    const QByteArray bytes = file.readAll();
    // Text in UTF-16 is refused here as well, since its Latin letters contain zero bytes.
    if (bytes.contains('\0'))
        throw TemplateError(path, 0, 0, QStringLiteral("not a report template of this program: a binary file"));
    QString text;
    // Pure ASCII reads the same in UTF-8 and in code page 1251, so the guess by looksLikeUtf8() is
    // needed only when a byte of 0x80 or more occurs.
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || cp1251::looksLikeUtf8(bytes)) {
        text = QString::fromUtf8(bytes);
        // A byte order mark left in the text would become part of the first keyword, and the
        // header check would refuse the file.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    } else {
        text = cp1251::decode(bytes);
    }
    return text;
}

// The path serves twice: to open the file, and as the name shown in errors and used to find its
// pictures.
Template LoadTemplate(const QString &path)
{
    return ParseTemplate(ReadTemplateText(path), path);
}

} // namespace reports
