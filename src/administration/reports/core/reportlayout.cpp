/*
 * Turns a template and a forward stream of rows into pages of positioned items, measured in
 * millimetres. A small state machine advances in steps: the first opens page one, each later one
 * takes a row, and the last closes the groups and prints the summary. A row closes and opens
 * groups, then flows the detail band, which breaks the page when room runs out and feeds the
 * aggregates and charts of every band. Finished pages queue up until produce() moves them to the
 * caller with any new styles and pictures. Totals depend on this order: footers print before their
 * scopes are reset, and a row is accumulated after its page is settled.
 */
#include "administration/reports/core/reportlayout.h"

#include "administration/reports/core/reportchart.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace reports {

namespace {

// Band heights are added up in floating point, so a band that fills the page exactly could seem to
// overflow by a rounding error; flow() allows this much.
constexpr double kEpsilon = 1e-6;
constexpr double kMeasureDpi = 1200;
// The total for both sides together: taken once from the width before wrapping and added once to
// the measured height.
constexpr double kTextPaddingMm = 1.0;

// The running state of one aggregate call in a band's text. Only non-null arguments reach it, so
// count is the number of values rather than of rows.
struct Accumulator {
    AggregateSite site;
    double sum = 0;
    qint64 count = 0;
    Value extreme;

    void reset()
    {
        sum = 0;
        count = 0;
        extreme = Value();
    }

    Value value() const
    {
        switch (site.kind()) {
        case AggregateKind::Sum:
            return Value::fromNumber(sum);
        case AggregateKind::Count:
            return Value::fromNumber(double(count));
        // With no values an average prints as 0, which also avoids a division by zero; Min and Max
        // give a null Value in that case.
        case AggregateKind::Avg:
            return Value::fromNumber(count > 0 ? sum / double(count) : 0);
        case AggregateKind::Min:
        case AggregateKind::Max:
            return extreme;
        }
        return {};
    }
};

// categories and values run in parallel and index gives a category's position in both, so the
// three must change together. Categories keep the order in which the rows first bring them.
struct ChartData {
    const TemplateObject *object = nullptr;
    std::vector<QString> categories;
    std::vector<double> values;
    QHash<QString, int> index;

    void reset()
    {
        categories.clear();
        values.clear();
        index.clear();
    }
};

// Running values of one band: its aggregates and charts.
struct BandScope {
    std::vector<Accumulator> accumulators;
    std::vector<ChartData> charts;

    bool empty() const { return accumulators.empty() && charts.empty(); }
    void reset()
    {
        for (auto &a : accumulators)
            a.reset();
        for (auto &c : charts)
            c.reset();
    }
};

} // namespace

// Holds all state between two calls of produce(), so a layout can stop after any row and go on
// later. It also serves as the evaluation context: expressions read the row, the variables and the
// aggregates through it, and their results depend on where `row`, `line` and the scopes stand at
// that moment.
struct ReportLayout::Impl : EvalContext {
    enum class Phase { Start, Rows, End, Done };

    const Template &tpl;
    RowSource &rows;
    LogFile log;
    QHash<QString, int> columns;     // lower-case name -> column
    QHash<QString, Value> variables; // lower-case name -> value

    std::vector<BandScope> scopes; // one per band
    // Points into the accumulator vectors of scopes, so neither scopes nor those vectors may grow
    // after the constructor.
    QHash<const void *, const Accumulator *> accumulatorByKey;

    // Page items refer to styles and pictures by index, so both tables may only be appended to.
    // The sent counters tell how much of each the caller's report already has.
    std::vector<TextStyle> styles;
    std::vector<QByteArray> pictures;
    size_t sentStyles = 0;
    size_t sentPictures = 0;
    std::unordered_map<const TemplateObject *, int> styleOf;
    std::unordered_map<const TemplateObject *, int> pictureOf;
    std::unordered_map<int, QFontMetricsF> metricsOf;
    QImage measureDevice{8, 8, QImage::Format_ARGB32};

    Phase phase = Phase::Start;
    std::deque<Page> finished;
    Page page;
    int pageNumber = 0;
    double y = 0;
    double bottom = 0;
    // Set once a band has been laid out in the flow of this page. Page breaks require it, so a
    // band too tall for an empty page is placed there instead of causing breaks without end.
    bool bodyUsed = false;

    std::vector<QVariant> current;
    std::vector<QVariant> previous;
    // The row that column names resolve to; it points to `previous` while the footers of a closed
    // group print.
    const std::vector<QVariant> *row = &current;
    qint64 rowNumber = 0;
    qint64 line = 0;
    std::vector<Value> groupKeys;
    // The number of outer groups whose headers a new page may repeat. It must be set before each
    // flow(), as that call may break the page.
    int activeGroups = 0;
    bool anyRow = false;
    QSet<QString> logged;

    Impl(const Template &t, RowSource &r, const ReportVariables &vars, LogFile l) : tpl(t), rows(r), log(std::move(l))
    {
        const QStringList names = rows.columnNames();
        for (int i = 0; i < names.size(); ++i) {
            const QString lower = names.at(i).toLower();
            // When two columns differ only in case or not at all, the first one keeps the name.
            if (!columns.contains(lower))
                columns.insert(lower, i);
        }
        for (const auto &[name, value] : vars.entries())
            variables.insert(name.toLower(), Value::fromVariant(value));
        current.resize(size_t(names.size()));
        previous.resize(size_t(names.size()));
        // Qt images take their resolution in dots per metre: 1200 / 0.0254 rounds to 47244.
        const int dpm = int(std::lround(kMeasureDpi / 0.0254));
        measureDevice.setDotsPerMeterX(dpm);
        measureDevice.setDotsPerMeterY(dpm);
        scopes.resize(tpl.bands.size());
        for (size_t b = 0; b < tpl.bands.size(); ++b) {
            for (const TemplateObject &o : tpl.bands[b].objects) {
                if (o.kind == TemplateObject::Kind::Text) {
                    for (const AggregateSite &s : o.text.aggregates())
                        scopes[b].accumulators.push_back(Accumulator{s, 0, 0, Value()});
                } else if (o.kind == TemplateObject::Kind::Chart) {
                    ChartData c;
                    c.object = &o;
                    scopes[b].charts.push_back(std::move(c));
                }
            }
            // Addresses are taken only after all accumulators of the band are in place, because a
            // push_back could move them.
            for (const Accumulator &a : scopes[b].accumulators)
                accumulatorByKey.insert(a.site.key(), &a);
        }
        groupKeys.resize(tpl.groups.size());
    }

    // EvalContext
    Value name(const QString &lowerName) override
    {
        if (auto it = columns.constFind(lowerName); it != columns.cend())
            return Value::fromVariant((*row)[size_t(*it)]);
        if (auto it = variables.constFind(lowerName); it != variables.cend())
            return *it;
        if (lowerName == QLatin1String("page"))
            return Value::fromNumber(pageNumber);
        // The page count is unknown during layout, so a mark goes into the text and the renderer
        // replaces it.
        if (lowerName == QLatin1String("pages"))
            return Value::fromText(QString(kPageCountMark));
        if (lowerName == QLatin1String("line"))
            return Value::fromNumber(double(line));
        if (lowerName == QLatin1String("date")) {
            Value v;
            v.type = Value::Type::Date;
            v.dateTime = QDateTime(QDate::currentDate(), QTime(0, 0));
            return v;
        }
        if (lowerName == QLatin1String("time"))
            return Value::fromText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        throw ExpressionError(QStringLiteral("unknown name \"%1\"").arg(lowerName));
    }

    Value aggregate(const void *key) override
    {
        const Accumulator *a = accumulatorByKey.value(key);
        return a ? a->value() : Value();
    }

    void userFunctionFailed(const QString &function, const QString &message) override
    {
        log.tryLine(QStringLiteral("frReport1UserFunction -> ") + function + QStringLiteral(", ") + message);
    }

    // A faulty expression usually fails again on every row; the set of texts already written keeps
    // it to one log line per template line and message.
    void fault(int sourceLine, const QString &message)
    {
        const QString text = QStringLiteral("%1:%2: %3").arg(tpl.fileName).arg(sourceLine).arg(message);
        if (!logged.contains(text)) {
            logged.insert(text);
            log.tryDated(QStringLiteral(", report ") + text);
        }
    }

    // Styles, pictures, text measuring.
    int styleIndex(const TextStyle &style)
    {
        const auto it = std::find(styles.begin(), styles.end(), style);
        if (it != styles.end())
            return int(it - styles.begin());
        styles.push_back(style);
        return int(styles.size()) - 1;
    }

    // Caches by the object's address, which holds because the template is const and outlives the
    // layout.
    int styleFor(const TemplateObject &o)
    {
        if (auto it = styleOf.find(&o); it != styleOf.end())
            return it->second;
        TextStyle s;
        s.family = o.family;
        s.pointSize = o.pointSize;
        s.bold = o.bold;
        s.italic = o.italic;
        s.underline = o.underline;
        s.color = o.color;
        s.alignment = o.alignment;
        s.wordWrap = o.wordWrap;
        const int index = styleIndex(s);
        styleOf.emplace(&o, index);
        return index;
    }

    int pictureIndex(const QByteArray &bytes)
    {
        const auto it = std::find(pictures.begin(), pictures.end(), bytes);
        if (it != pictures.end())
            return int(it - pictures.begin());
        pictures.push_back(bytes);
        return int(pictures.size()) - 1;
    }

    // Measures wrapped text at a high resolution so that rounding to pixels hardly matters. A 50
    // mm wide object leaves 49 mm, about 2315 px, to wrap in; the height found is turned back into
    // millimetres and the padding added.
    double textHeightMm(int style, double widthMm, const QString &text)
    {
        auto it = metricsOf.find(style);
        if (it == metricsOf.end()) {
            const TextStyle &s = styles[size_t(style)];
            QFont font(s.family);
            font.setPointSizeF(s.pointSize);
            font.setBold(s.bold);
            font.setItalic(s.italic);
            font.setUnderline(s.underline);
            it = metricsOf.emplace(style, QFontMetricsF(font, &measureDevice)).first;
        }
        const double pxPerMm = kMeasureDpi / 25.4;
        // The lower limit keeps the width positive for objects no wider than the padding.
        const double width = std::max(1.0, (widthMm - kTextPaddingMm) * pxPerMm);
        const QRectF r = it->second.boundingRect(QRectF(0, 0, width, 1e7), Qt::TextWordWrap, text);
        return r.height() / pxPerMm + kTextPaddingMm;
    }

    // Text objects of a band evaluated in the current context.
    std::vector<QString> texts(const Band &band)
    {
        std::vector<QString> out(band.objects.size());
        for (size_t i = 0; i < band.objects.size(); ++i) {
            const TemplateObject &o = band.objects[i];
            if (o.kind != TemplateObject::Kind::Text)
                continue;
            try {
                out[i] = o.text.evaluate(*this, o.numberFormat, o.dateFormat);
            } catch (const ExpressionError &e) {
                fault(o.sourceLine, e.message());
            }
        }
        return out;
    }

    // The room between the margins less the page footer. The page header is not taken off, since
    // it uses up room by moving y. A 297 mm page with margins of 10 and a footer of 8 gives 269.
    double bodyHeight() const
    {
        double h = tpl.pageSizeMm.height() - tpl.marginTop - tpl.marginBottom;
        if (tpl.pageFooter >= 0)
            h -= tpl.bands[size_t(tpl.pageFooter)].height;
        return std::max(1.0, h);
    }

    // The height of a band with these texts; a stretching band grows with its
    // word-wrapped texts, up to a page.
    double heightOf(const Band &band, const std::vector<QString> &values)
    {
        if (!band.stretch)
            return band.height;
        double h = band.height;
        for (size_t i = 0; i < band.objects.size(); ++i) {
            const TemplateObject &o = band.objects[i];
            if (o.kind != TemplateObject::Kind::Text || !o.wordWrap || values[i].isEmpty())
                continue;
            // The object's offset counts too: in a band of 5 mm, a text at y 1 that measures 13 mm
            // stretches the band to 14.
            h = std::max(h, o.y + std::max(o.h, textHeightMm(styleFor(o), o.w, values[i])));
        }
        return std::min(h, bodyHeight());
    }

    void addText(const QRectF &r, const QString &text, int style)
    {
        PageItem item;
        item.kind = PageItem::Kind::Text;
        item.rect = r;
        // The text index is local to this page while the style index is global, so the index is
        // read before the text is appended.
        item.text = int(page.texts.size());
        item.style = style;
        page.texts.append(text);
        page.items.push_back(item);
    }

    void addLine(QPointF a, QPointF b, const QColor &color, double width, std::uint8_t style)
    {
        PageItem item;
        item.kind = PageItem::Kind::Line;
        // The rectangle only carries the two end points; Qt does not normalise it, so the start
        // stays topLeft() and the end bottomRight().
        item.rect = QRectF(a, b);
        item.penColor = color;
        item.penWidth = width;
        item.penStyle = style;
        page.items.push_back(item);
    }

    void renderText(const TemplateObject &o, QRectF r, const QString &text, double growth)
    {
        // All word-wrapped texts of a band grow by the same amount, whatever their own length, so
        // the frames of neighbouring cells stay level. Growth can be negative when heightOf() caps
        // a band at the page body; the object then keeps its height.
        if (o.wordWrap && growth > 0)
            r.setHeight(r.height() + growth);
        const Frame &f = o.frame;
        // A complete solid frame goes out as one rectangle together with the fill; a partial or
        // non-solid one needs a line for each side.
        const bool oneRect = f.all() && f.style == 1;
        if (o.fill.isValid() || oneRect) {
            PageItem item;
            item.kind = PageItem::Kind::Rect;
            item.rect = r;
            item.fill = o.fill;
            if (oneRect) {
                item.penColor = f.color;
                item.penWidth = f.width;
            }
            page.items.push_back(item);
        }
        if (f.any() && !oneRect) {
            if (f.top)
                addLine(r.topLeft(), r.topRight(), f.color, f.width, f.style);
            if (f.right)
                addLine(r.topRight(), r.bottomRight(), f.color, f.width, f.style);
            if (f.bottom)
                addLine(r.bottomLeft(), r.bottomRight(), f.color, f.width, f.style);
            if (f.left)
                addLine(r.topLeft(), r.bottomLeft(), f.color, f.width, f.style);
        }
        // Comes last because items are drawn in order and the fill would cover the text.
        if (!text.isEmpty())
            addText(r, text, styleFor(o));
    }

    void renderChart(const TemplateObject &o, const QRectF &r, const BandScope &scope)
    {
        // Stands in when the band has no data for this chart, so that DrawChart gets empty lists.
        static const ChartData none;
        const ChartData *data = &none;
        for (const ChartData &c : scope.charts) {
            if (c.object == &o)
                data = &c;
        }
        // Chart primitives carry their own text, style and picture; these are moved into the
        // page's and the report's tables and replaced by indexes, as for other items.
        for (ChartPrimitive &p : DrawChart(o, r, data->categories, data->values)) {
            if (p.item.kind == PageItem::Kind::Text) {
                p.item.style = styleIndex(p.style);
                p.item.text = int(page.texts.size());
                page.texts.append(p.text);
            } else if (p.item.kind == PageItem::Kind::Picture) {
                p.item.picture = pictureIndex(p.picture);
            }
            page.items.push_back(p.item);
        }
    }

    // Draws the band at y and moves y below it. `values` must come from texts() for the same band,
    // and `height` may differ from the template's height when the band stretches.
    void render(size_t bandIndex, const std::vector<QString> &values, double height)
    {
        const Band &band = tpl.bands[bandIndex];
        const double growth = height - band.height;
        const double left = tpl.marginLeft;
        for (size_t i = 0; i < band.objects.size(); ++i) {
            const TemplateObject &o = band.objects[i];
            const QRectF r(left + o.x, y + o.y, o.w, o.h);
            switch (o.kind) {
            case TemplateObject::Kind::Text:
                renderText(o, r, values[i], growth);
                break;
            case TemplateObject::Kind::Line:
                if (o.penColor.isValid())
                    addLine(r.topLeft(), r.bottomRight(), o.penColor, o.penWidth, o.penStyle);
                break;
            case TemplateObject::Kind::Rect: {
                PageItem item;
                item.kind = PageItem::Kind::Rect;
                item.rect = r;
                item.fill = o.fill;
                item.penColor = o.penColor;
                // A pen width of 0 means no outline, which is how an invalid pen colour is passed
                // on.
                item.penWidth = o.penColor.isValid() ? o.penWidth : 0;
                item.penStyle = o.penStyle;
                page.items.push_back(item);
                break;
            }
            case TemplateObject::Kind::Picture: {
                auto it = pictureOf.find(&o);
                // The encoded bytes are compared with the table once per object; later bands reuse
                // the index, so a logo in the page header costs nothing more per page.
                if (it == pictureOf.end())
                    it = pictureOf.emplace(&o, pictureIndex(o.picture)).first;
                PageItem item;
                item.kind = PageItem::Kind::Picture;
                item.rect = r;
                item.picture = it->second;
                page.items.push_back(item);
                break;
            }
            case TemplateObject::Kind::Chart:
                renderChart(o, r, scopes[bandIndex]);
                break;
            }
        }
        y += height;
    }

    // Places a band that needs no room check (page header and footer, repeated headers).
    void place(int bandIndex)
    {
        if (bandIndex < 0)
            return;
        const Band &band = tpl.bands[size_t(bandIndex)];
        const auto values = texts(band);
        render(size_t(bandIndex), values, heightOf(band, values));
    }

    // Makes the aggregates of the page header and footer cover one page at a time.
    void resetPageScopes()
    {
        for (int b : {tpl.pageHeader, tpl.pageFooter}) {
            if (b >= 0)
                scopes[size_t(b)].reset();
        }
    }

    void startPage()
    {
        page = Page();
        page.sizeMm = tpl.pageSizeMm;
        ++pageNumber;
        y = tpl.marginTop;
        bottom = tpl.marginTop + bodyHeight();
        bodyUsed = false;
        resetPageScopes();
    }

    void finishPage()
    {
        if (tpl.pageFooter >= 0) {
            // The footer sits at a fixed place above the bottom margin, however far the body
            // reached.
            y = tpl.pageSizeMm.height() - tpl.marginBottom - tpl.bands[size_t(tpl.pageFooter)].height;
            place(tpl.pageFooter);
        }
        finished.push_back(std::move(page));
        page = Page();
    }

    // A new page, its header and the headers of the groups that go on (up to
    // `levels` outer levels) that ask to be repeated.
    void breakPage(int levels)
    {
        finishPage();
        startPage();
        place(tpl.pageHeader);
        for (int g = 0; g < std::min(levels, activeGroups); ++g) {
            const int header = tpl.groups[size_t(g)].header;
            if (header >= 0 && tpl.bands[size_t(header)].repeat)
                place(header);
        }
    }

    // Lays out a band in the flow: a new page first when the band asks for one or
    // does not fit; `before` runs once the band's page is settled.
    template <typename Before> void flow(int bandIndex, double extraKeep, Before before)
    {
        if (bandIndex < 0) {
            // The callback has to run even without a band: a report with no detail band still
            // needs its rows accumulated.
            before();
            return;
        }
        const Band &band = tpl.bands[size_t(bandIndex)];
        if (band.newPage && bodyUsed)
            breakPage(activeGroups);
        // Texts are needed here only to estimate a stretching band's height; other bands skip this
        // evaluation.
        auto values = band.stretch ? texts(band) : std::vector<QString>();
        double height = band.stretch ? heightOf(band, values) : band.height;
        if (bodyUsed && y + height + extraKeep > bottom + kEpsilon)
            breakPage(activeGroups);
        // Runs after the break, so a row that moves to a new page is missing from the old page's
        // footer totals and counted in the new page's.
        before();
        // Evaluated again, since the callback may have changed the aggregates and a break the page
        // number.
        values = texts(band);
        if (band.stretch)
            height = heightOf(band, values);
        render(size_t(bandIndex), values, height);
        bodyUsed = true;
    }

    void flow(int bandIndex)
    {
        flow(bandIndex, 0, [] {});
    }

    // Adds the current row to every band's scope, not just those being printed. Totals differ only
    // in when a scope is reset: at a group's start, at a page's start, or not at all for the other
    // bands, whose values run through the whole report. It must run once per row.
    void accumulate()
    {
        for (size_t b = 0; b < scopes.size(); ++b) {
            BandScope &scope = scopes[b];
            for (Accumulator &a : scope.accumulators) {
                try {
                    const Value v = Expression::evaluateArgument(a.site, *this);
                    // Nulls are left out of every kind of aggregate, so Count counts the non-null
                    // values and Avg divides by that number.
                    if (v.isNull())
                        continue;
                    ++a.count;
                    if (a.site.kind() == AggregateKind::Min || a.site.kind() == AggregateKind::Max) {
                        // A null extreme means no value yet, so the first one is taken without a
                        // comparison.
                        const int c = a.extreme.isNull() ? 0 : CompareValues(v, a.extreme);
                        if (a.extreme.isNull() || (a.site.kind() == AggregateKind::Min ? c < 0 : c > 0))
                            a.extreme = v;
                    } else if (a.site.kind() != AggregateKind::Count) {
                        a.sum += UserFunctionNumber(v);
                    }
                } catch (const ExpressionError &e) {
                    fault(tpl.bands[b].sourceLine, e.message());
                }
            }
            for (ChartData &c : scope.charts) {
                try {
                    // Both expressions are evaluated before the lists are touched, so a row that
                    // fails adds no category.
                    const QString category = c.object->chart.category.evaluate(*this).toText();
                    const double value = UserFunctionNumber(c.object->chart.value.evaluate(*this));
                    auto it = c.index.constFind(category);
                    if (it == c.index.cend()) {
                        it = c.index.insert(category, int(c.categories.size()));
                        c.categories.push_back(category);
                        c.values.push_back(0);
                    }
                    // Rows of the same category add up: A 2, B 5, A 3 gives A 5 and B 5.
                    c.values[size_t(*it)] += value;
                } catch (const ExpressionError &e) {
                    fault(c.object->sourceLine, e.message());
                }
            }
        }
    }

    double keepExtra(int group)
    {
        // A header that keeps with what follows needs room for the next header or the
        // detail; when that header keeps too, for what follows it as well, so that a
        // department's header does not stay alone above its first division's.
        double extra = 0;
        for (size_t g = size_t(group) + 1; g < tpl.groups.size(); ++g) {
            const int header = tpl.groups[g].header;
            if (header < 0)
                continue;
            // With a next header of 8 mm and a detail of 5, the result is 13 when that header
            // keeps too and 8 when it does not. Template heights are used, without any stretching.
            extra += tpl.bands[size_t(header)].height;
            if (!tpl.bands[size_t(header)].keep)
                return extra;
        }
        return extra + (tpl.detail >= 0 ? tpl.bands[size_t(tpl.detail)].height : 0);
    }

    // Closes groups from the innermost out to `downTo`. While a footer prints, its own group still
    // counts as active, so a page break just before it repeats that group's header above it;
    // afterwards the group is dropped.
    void footers(int downTo)
    {
        for (int g = int(tpl.groups.size()) - 1; g >= downTo; --g) {
            activeGroups = g + 1;
            flow(tpl.groups[size_t(g)].footer);
            activeGroups = g;
        }
    }

    // Takes the row that rows.next() has just reached. The order is fixed: find the outermost
    // changed group, print footers with the old row, reset scopes, print headers with the new row,
    // then accumulate and print the detail.
    void processRow()
    {
        // Keeps the last row for the footers; the values swapped into `current` are all
        // overwritten next.
        std::swap(previous, current);
        for (size_t i = 0; i < current.size(); ++i)
            current[i] = rows.value(int(i));
        ++rowNumber;
        row = &current;
        line = rowNumber;
        // The index of the outermost group whose key changed; the number of groups means none did.
        // The first row starts at 0, so all groups open.
        int changed = anyRow ? int(tpl.groups.size()) : 0;
        for (size_t g = 0; g < tpl.groups.size(); ++g) {
            Value key;
            try {
                key = tpl.groups[g].by.evaluate(*this);
            } catch (const ExpressionError &e) {
                fault(tpl.bands[size_t(tpl.groups[g].header)].sourceLine, e.message());
            }
            // Once an outer group has changed, the inner ones are not compared, as they restart
            // anyway. Types are compared as well as texts, so the number 1 and the text "1" are
            // different keys.
            if (int(g) < changed && (key.type != groupKeys[g].type || key.toText() != groupKeys[g].toText()))
                changed = int(g);
            groupKeys[g] = key;
        }
        if (anyRow && changed < int(tpl.groups.size())) {
            // The new row is not accumulated yet, so the aggregates still hold the closed group's
            // totals; names and the line number must go back to its last row to match.
            row = &previous;
            line = rowNumber - 1;
            footers(changed);
            row = &current;
            line = rowNumber;
        }
        anyRow = true;
        // With two groups and only the inner key changed, the loop starts at 1: the outer header
        // is not printed again and its totals run on.
        for (int g = changed; g < int(tpl.groups.size()); ++g) {
            const Group &group = tpl.groups[size_t(g)];
            for (int b : {group.header, group.footer}) {
                if (b >= 0)
                    scopes[size_t(b)].reset();
            }
            // The header about to print is not active yet, or a page break before it would print
            // it twice.
            activeGroups = g;
            const bool keep = group.header >= 0 && tpl.bands[size_t(group.header)].keep;
            flow(group.header, keep ? keepExtra(g) : 0, [] {});
            activeGroups = g + 1;
        }
        // Passed as the callback so that the row is counted on the page where it lands and the
        // detail's own aggregates include it.
        flow(tpl.detail, 0, [this] { accumulate(); });
    }

    // Does one unit of work. A single step may finish no page or several, so the caller checks the
    // queue after each.
    void step()
    {
        switch (phase) {
        case Phase::Start:
            startPage();
            // The title goes above the page header, on the first page only. If it has a height,
            // the page counts as used, and a following band that asks for a new page gets one.
            if (tpl.titleBand >= 0) {
                place(tpl.titleBand);
                bodyUsed = tpl.bands[size_t(tpl.titleBand)].height > 0;
            }
            place(tpl.pageHeader);
            phase = Phase::Rows;
            break;
        case Phase::Rows:
            if (rows.next())
                processRow();
            else
                phase = Phase::End;
            break;
        case Phase::End:
            row = &current;
            line = rowNumber;
            // Without rows no group was opened, so there are no footers to print; the summary and
            // the page are still finished, so an empty query gives at least one page.
            if (anyRow)
                footers(0);
            activeGroups = 0;
            flow(tpl.summary);
            finishPage();
            phase = Phase::Done;
            break;
        case Phase::Done:
            break;
        }
    }
};

ReportLayout::ReportLayout(const Template &report, RowSource &rows, ReportVariables variables, LogFile log)
    : d(std::make_unique<Impl>(report, rows, variables, std::move(log)))
{
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
ReportLayout::~ReportLayout() = default;

bool ReportLayout::produce(PreparedReport &report, int pages)
{
    if (report.title.isEmpty())
        report.title = d->tpl.title;
    // Asking for zero or fewer pages still produces one. Stopping early leaves at least one page
    // to come, since the last step finishes a page itself.
    while (d->phase != Impl::Phase::Done && int(d->finished.size()) < std::max(1, pages))
        d->step();
    // Only entries added since the last call are copied. The indexes in the pages count from the
    // start of the table, so the caller must pass the same report each time and not change its
    // tables.
    for (; d->sentStyles < d->styles.size(); ++d->sentStyles)
        report.styles.push_back(d->styles[d->sentStyles]);
    for (; d->sentPictures < d->pictures.size(); ++d->sentPictures)
        report.pictures.push_back(d->pictures[d->sentPictures]);
    while (!d->finished.empty()) {
        report.pages.push_back(std::move(d->finished.front()));
        d->finished.pop_front();
    }
    return d->phase != Impl::Phase::Done;
}

PageProducer MakePageProducer(std::shared_ptr<const Template> report, std::unique_ptr<RowSource> rows,
                              ReportVariables variables, LogFile log, int pagesPerCall)
{
    // The layout refers to the template and the rows; being declared last it is destroyed first,
    // while both still exist.
    struct State {
        std::shared_ptr<const Template> report;
        std::unique_ptr<RowSource> rows;
        std::unique_ptr<ReportLayout> layout;
    };
    // std::function needs a copyable callable, which a unique_ptr capture would prevent. Copies of
    // the producer share this state, so they continue one layout rather than each starting again.
    auto state = std::make_shared<State>();
    state->report = std::move(report);
    state->rows = std::move(rows);
    // Built from the objects inside the state, after the moves, so its references stay valid as
    // long as the producer lives.
    state->layout = std::make_unique<ReportLayout>(*state->report, *state->rows, std::move(variables), std::move(log));
    return [state, pagesPerCall](PreparedReport &prepared) { return state->layout->produce(prepared, pagesPerCall); };
}

PreparedReport LayOutReport(const Template &report, RowSource &rows, const ReportVariables &variables,
                            const LogFile &log)
{
    PreparedReport prepared;
    ReportLayout layout(report, rows, variables, log);
    // The body is empty because produce() appends the pages itself; the last ones arrive with the
    // call that returns false.
    while (layout.produce(prepared, 100)) {
    }
    return prepared;
}

} // namespace reports
