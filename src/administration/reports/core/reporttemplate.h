#pragma once

// A report template: the page, the bands and their objects, read from a template
// file of the folder shablon (the format is described in shablon/README.md).

#include "administration/reports/core/expression.h"

#include <QByteArray>
#include <QColor>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace reports {

// A template that cannot be read: the file, the 1-based line and column where it
// applies (0 when it concerns the whole file) and the message.
class TemplateError : public std::runtime_error {
public:
    TemplateError(QString fileName, int line, int column, QString message);
    const QString &fileName() const { return m_fileName; }
    int line() const { return m_line; }
    int column() const { return m_column; }
    const QString &message() const { return m_message; }
    // "file:line:column: message" (without the parts that do not apply).
    QString text() const;

private:
    QString m_fileName;
    int m_line;
    int m_column;
    QString m_message;
};

// A frame around an object: the sides drawn, their pen.
struct Frame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    std::uint8_t style = 1; // Qt::PenStyle: 1 solid, 2 dash, 3 dot
    double width = 0.2;     // millimetres
    QColor color = Qt::black;

    bool any() const { return left || top || right || bottom; }
    bool all() const { return left && top && right && bottom; }
};

struct ChartObject {
    enum class Type : std::uint8_t { Bar, Pie };
    Type type = Type::Bar;
    Expression category;
    Expression value;
    QString title;
    bool labels = true; // the value written at each bar / in the legend
    QString format;     // FormatFloat pattern of the value labels
};

struct TemplateObject {
    enum class Kind : std::uint8_t { Text, Line, Rect, Picture, Chart };
    Kind kind = Kind::Text;
    double x = 0; // millimetres from the band's top-left corner (a line: its start)
    double y = 0;
    double w = 0; // a line: the offset of its end
    double h = 0;
    int sourceLine = 0;

    // Text
    TextTemplate text;
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    int alignment = 0x0001 | 0x0080;
    bool wordWrap = false;
    QString numberFormat;
    QString dateFormat;
    // Text and Rect
    Frame frame;
    QColor fill; // invalid: none
    // Line and Rect outline
    double penWidth = 0.2;
    std::uint8_t penStyle = 1;
    QColor penColor = Qt::black;
    // Picture: the encoded image file
    QByteArray picture;
    // Chart
    ChartObject chart;
};

enum class BandKind : std::uint8_t {
    Title,
    PageHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    PageFooter,
    Summary,
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 0;
    bool newPage = false; // start a new page before the band (unless the page is still empty)
    bool repeat = false;  // group header: printed again at the top of a page when its group continues
    bool keep = false;    // group header: kept on one page with the first band after it
    bool stretch = false; // grows with its word-wrapped texts
    int group = -1;       // group bands: the level (0 = outermost)
    int sourceLine = 0;
    std::vector<TemplateObject> objects;
};

struct Group {
    Expression by;
    int header = -1; // index into Template::bands, -1 when there is none
    int footer = -1;
};

struct Template {
    QString fileName;
    QString title;
    QSizeF pageSizeMm{210, 297}; // as printed: width > height in landscape
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;
    std::vector<Band> bands;   // in the order of the file
    std::vector<Group> groups; // outermost first
    int titleBand = -1;
    int pageHeader = -1;
    int detail = -1;
    int pageFooter = -1;
    int summary = -1;
};

// The text of the template file at path (UTF-8 or code page 1251). Throws TemplateError
// when it cannot be read or is no text.
QString ReadTemplateText(const QString &path);
// Reads the template file at path. Throws TemplateError.
Template LoadTemplate(const QString &path);
// Parses template text; fileName names it in errors and is where the pictures
// named by the template are looked for (its folder). Throws TemplateError.
Template ParseTemplate(const QString &text, const QString &fileName);

} // namespace reports
