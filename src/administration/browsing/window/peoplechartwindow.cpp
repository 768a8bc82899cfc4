#include "administration/browsing/window/peoplechartwindow.h"

#include "administration/browsing/window/chartimage.h"
#include "shared/window/timedmessage.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace browsing {

namespace {

// The height of one bar's line: room for a name in the chart's font and a gap.
constexpr int kLinePixels = 22;
// The title, the value axis and the margins around the bars.
constexpr int kFramePixels = 150;

const ChartMeasure kMeasures[] = {ChartMeasure::Calls, ChartMeasure::Minutes, ChartMeasure::Money};

double Rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The names on the bars' axis as drawn: the text items left of the plot area, beside its bars.
QList<const QGraphicsTextItem *> NameItems(const QChart &chart, const QChartView &view)
{
    QList<const QGraphicsTextItem *> names;
    const QRectF plot = chart.plotArea();
    for (const QGraphicsItem *item : view.scene()->items(Qt::AscendingOrder)) {
        const auto *text = dynamic_cast<const QGraphicsTextItem *>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty())
            continue;
        const QRectF box = text->sceneBoundingRect();
        if (box.right() <= plot.left() + 1 && box.center().y() >= plot.top() && box.center().y() <= plot.bottom())
            names << text;
    }
    return names;
}

} // namespace

TfrmChartPeople::TfrmChartPeople(const QString &periodText, const QString &orgName, QWidget *parent)
    : TfrmDialog(parent), m_periodText(periodText), m_orgName(orgName)
{
    setObjectName(QStringLiteral("TfrmChartPeople"));
    setWindowTitle(QStringLiteral("Звонки по сотрудникам/абонентам"));
    setLayoutSection(QStringLiteral("TfrmChartPeople"));
    setStoredProperties(StorePosition | StoreSize);
    setButtonsVisible(false);
    setSizeGripEnabled(true);
    resize(900, 640);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Показать:"), body()));
    m_measureBox = new QComboBox(body());
    m_measureBox->setObjectName(QStringLiteral("cbbMeasure"));
    for (ChartMeasure m : kMeasures)
        m_measureBox->addItem(ChartMeasureName(m), int(m));
    bar->addWidget(m_measureBox);
    bar->addSpacing(12);
    m_table = new QPushButton(QStringLiteral("Таблица"), body());
    m_table->setObjectName(QStringLiteral("btnTable"));
    m_table->setToolTip(QStringLiteral("Отчёт за тот же период: звонки и суммы каждого сотрудника"));
    bar->addWidget(m_table);
    m_operations = new QToolButton(body());
    m_operations->setText(QStringLiteral("Операции"));
    m_operations->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_operations);
    menu->addAction(QStringLiteral("Сохранить как рисунок"), this, &TfrmChartPeople::saveImageAs);
    m_operations->setMenu(menu);
    bar->addWidget(m_operations);
    bar->addStretch();
    layout->addLayout(bar);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_view = new QChartView(m_chart);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_scroll = new QScrollArea(body());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);

    connect(m_measureBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setMeasure(ChartMeasure(m_measureBox->itemData(index).toInt())); });
    connect(m_table, &QPushButton::clicked, this, [this] {
        if (printTable)
            printTable();
    });
}

void TfrmChartPeople::setRows(const QList<PeopleChartRow> &rows)
{
    m_rows = rows;
    draw();
}

void TfrmChartPeople::setMeasure(ChartMeasure measure)
{
    m_measure = measure;
    const int index = m_measureBox->findData(int(measure));
    if (index != m_measureBox->currentIndex())
        m_measureBox->setCurrentIndex(index); // comes back here once more
    draw();
}

void TfrmChartPeople::draw()
{
    m_chart->removeAllSeries();
    // A removed axis is the caller's again, its labels still in the scene until it goes.
    for (QAbstractAxis *axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }

    const QList<PeopleChartRow> rows = PeopleChartOrder(m_rows, m_measure);
    const int decimals = ChartMeasureDecimals(m_measure);
    // A horizontal chart counts its categories from the bottom: the largest goes last.
    auto *set = new QBarSet(ChartMeasureName(m_measure));
    set->setColor(QColor(70, 130, 200));
    set->setBorderColor(QColor(40, 90, 150));
    set->setLabelColor(Qt::black);
    QStringList names;
    double top = 0;
    PeopleChartRow totals;
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        const double value = Rounded(ChartMeasureValue(rows[i], m_measure), decimals);
        *set << value;
        names << rows[i].name;
        top = qMax(top, value);
        totals.calls += rows[i].calls;
        totals.money += rows[i].money;
        totals.seconds += rows[i].seconds;
    }
    auto *series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.7);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsFormat(QStringLiteral("@value"));
    m_chart->addSeries(series);

    auto *categories = new QBarCategoryAxis;
    categories->append(names);
    // The axis is given the room of its longest name; cut names help nobody.
    categories->setTruncateLabels(false);
    m_chart->addAxis(categories, Qt::AlignLeft);
    series->attachAxis(categories);
    auto *values = new QValueAxis;
    // Room after the longest bar for its value.
    values->setRange(0, top > 0 ? top * 1.15 : 1);
    values->applyNiceNumbers();
    values->setLabelFormat(decimals == 0 ? QStringLiteral("%d") : QStringLiteral("%g"));
    // Whole calls: a few calls get a tick per call, not the same number twice.
    if (decimals == 0 && values->max() <= 10)
        values->setTickCount(int(values->max()) + 1);
    values->setTitleText(ChartMeasureAxisTitle(m_measure));
    m_chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);

    ChartData sums;
    sums.calls = totals.calls;
    sums.money10000 = qint64(std::llround(totals.money * 10000.0));
    sums.seconds = totals.seconds;
    QString title = QStringLiteral("Звонки по сотрудникам (абонентам) ") + m_periodText.toHtmlEscaped() +
                    QStringLiteral("<br>") + ChartTotalsText(sums).toHtmlEscaped();
    if (!m_orgName.isEmpty())
        title += QStringLiteral("<br>\"") + m_orgName.toHtmlEscaped() + QLatin1Char('"');
    m_chart->setTitle(title);

    // Every name a line of its own: the chart is as tall as its bars need, the window scrolls.
    m_view->setMinimumHeight(int(names.size()) * kLinePixels + kFramePixels);
}

QStringList TfrmChartPeople::barLabels() const
{
    const QList<QAbstractAxis *> axes = m_chart->axes(Qt::Vertical);
    auto *categories = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis *>(axes.first());
    if (!categories)
        return {};
    QStringList top;
    const QStringList bottomUp = categories->categories();
    for (qsizetype i = bottomUp.size() - 1; i >= 0; --i)
        top << bottomUp[i];
    return top;
}

QList<double> TfrmChartPeople::barValues() const
{
    const QList<QAbstractSeries *> all = m_chart->series();
    auto *series = all.isEmpty() ? nullptr : qobject_cast<QHorizontalBarSeries *>(all.first());
    if (!series || series->barSets().isEmpty())
        return {};
    const QBarSet *set = series->barSets().first();
    QList<double> top;
    for (qsizetype i = set->count() - 1; i >= 0; --i)
        top << set->at(i);
    return top;
}

QStringList TfrmChartPeople::drawnNames() const
{
    QStringList texts;
    for (const QGraphicsTextItem *item : NameItems(*m_chart, *m_view))
        texts << item->toPlainText();
    return texts;
}

QList<QRectF> TfrmChartPeople::drawnNameRects() const
{
    QList<QRectF> rects;
    for (const QGraphicsTextItem *item : NameItems(*m_chart, *m_view))
        rects << item->sceneBoundingRect();
    return rects;
}

bool TfrmChartPeople::saveImage(const QString &path)
{
    return SaveChartImage(m_view, path, nullptr);
}

void TfrmChartPeople::saveImageAs()
{
    const QString path = AskChartImagePath(this, QStringLiteral("png"));
    if (!path.isEmpty())
        saveImage(path);
}

} // namespace browsing
