// endurance_plot CSV PNG [TITLE]: draws the collector's memory over the endurance run.
// The CSV is run-endurance's memory file: a header line, then "seconds,pid,rss_kb,stored,event"
// rows (event empty or a word such as "database-stopped"). The curve is the resident memory in
// MB over minutes; events are marked by vertical lines, a new process id by a dot.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Sample {
    double minutes = 0;
    // Negative for an event row that carries no memory reading.
    double megabytes = 0;
    QString pid;
    QString event;
};

} // namespace

int main(int argc, char *argv[])
{
    // Needed although no window is shown: drawing text with QPainter uses the fonts set up by the
    // application object.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: endurance_plot CSV PNG [TITLE]\n");
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 1;
    }
    QList<Sample> samples;
    QTextStream text(&in);
    text.readLine(); // header
    while (!text.atEnd()) {
        const QStringList f = text.readLine().split(QLatin1Char(','));
        // Passes over blank and cut-off lines; the first three fields are required.
        if (f.size() < 3)
            continue;
        bool okTime = false, okRss = false;
        Sample s;
        s.minutes = f[0].toDouble(&okTime) / 60.0;
        s.megabytes = f[2].toDouble(&okRss) / 1024.0;
        s.pid = f[1];
        // value() returns an empty string when the row has no fifth field, where f[4] would be out
        // of range.
        s.event = f.value(4);
        // A row needs a valid time and at least a reading or an event; otherwise it has no place
        // on the chart.
        if (okTime && (okRss || !s.event.isEmpty())) {
            if (!okRss)
                s.megabytes = -1; // an event without a sample
            samples << s;
        }
    }
    if (samples.isEmpty()) {
        std::fprintf(stderr, "no samples in %s\n", qPrintable(args[1]));
        return 1;
    }
    // Starting at 1 keeps the divisions in x() and y() from dividing by zero when all samples are
    // at time 0 or without a reading.
    double maxMinutes = 1, maxMb = 1;
    for (const Sample &s : samples) {
        maxMinutes = std::max(maxMinutes, s.minutes);
        maxMb = std::max(maxMb, s.megabytes);
    }
    // Leaves a quarter of headroom and rounds up to a multiple of 5, so the five grid steps are
    // whole numbers: 42 MB becomes 52.5, then 55, with a line at each 11 MB.
    maxMb = std::ceil(maxMb * 1.25 / 5) * 5;

    const int width = 640, height = 320, left = 50, right = 15, top = 30, bottom = 40;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF plot(left, top, width - left - right, height - top - bottom);
    auto x = [&](double minutes) { return plot.left() + plot.width() * minutes / maxMinutes; };
    // Pixel rows grow downwards, so the value is subtracted from the bottom edge.
    auto y = [&](double mb) { return plot.bottom() - plot.height() * mb / maxMb; };

    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(QColor(220, 220, 220));
    for (int i = 0; i <= 5; ++i) {
        const double mb = maxMb * i / 5;
        p.drawLine(QPointF(plot.left(), y(mb)), QPointF(plot.right(), y(mb)));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y(mb) - 7, left - 5, 14), Qt::AlignRight | Qt::AlignVCenter, QString::number(mb, 'f', 0));
        p.setPen(QColor(220, 220, 220));
    }
    // Keeps the minute labels from overlapping: a run of 90 minutes is labelled every 10, one of
    // 200 every 30.
    const int step = maxMinutes > 120 ? 30 : maxMinutes > 30 ? 10 : maxMinutes > 10 ? 2 : 1;
    for (int m = 0; m <= maxMinutes; m += step) {
        p.setPen(Qt::black);
        p.drawText(QRectF(x(m) - 20, plot.bottom() + 3, 40, 14), Qt::AlignCenter, QString::number(m));
    }
    p.setPen(Qt::black);
    p.drawRect(plot);
    p.drawText(QRectF(0, height - 18, width, 16), Qt::AlignCenter, QStringLiteral("minutes"));
    p.drawText(QRectF(5, 5, width - 10, 18), Qt::AlignLeft | Qt::AlignVCenter,
               args.value(3, QStringLiteral("collector resident memory, MB")));

    QPolygonF line;
    QString lastPid;
    // Counts the labels drawn; modulo 4 it picks one of four text rows 13 pixels apart, so the
    // fifth label is back at the top.
    int events = 0;
    for (const Sample &s : samples) {
        if (!s.event.isEmpty()) {
            p.setPen(QPen(QColor(200, 60, 60), 1, Qt::DashLine));
            p.drawLine(QPointF(x(s.minutes), plot.top()), QPointF(x(s.minutes), plot.bottom()));
            // labels one below the other, so that close events stay readable
            p.drawText(QPointF(x(s.minutes) + 3, plot.top() + 12 + 13 * (events++ % 4)), s.event);
        }
        // The event has been marked, but the row gives no point; the curve goes straight on to the
        // next reading.
        if (s.megabytes < 0)
            continue;
        // Another process id means another collector process: the curve so far is drawn and a new
        // one begins, which leaves a gap between the two.
        if (!lastPid.isEmpty() && s.pid != lastPid) {
            p.setPen(QPen(QColor(30, 90, 200), 2));
            p.drawPolyline(line);
            line.clear();
        }
        lastPid = s.pid;
        line << QPointF(x(s.minutes), y(s.megabytes));
    }
    // The loop draws a curve only when the process changes, so the last one is still pending. The
    // pen is set again because an event may have changed it.
    p.setPen(QPen(QColor(30, 90, 200), 2));
    p.drawPolyline(line);
    // Painting has to be finished before the image is saved.
    p.end();
    // The image format follows from the suffix of the file name.
    if (!image.save(args[2])) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[2]));
        return 1;
    }
    return 0;
}
