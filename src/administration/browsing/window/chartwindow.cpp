#include "administration/browsing/window/chartwindow.h"

#include "administration/browsing/core/calllist.h"
#include "administration/browsing/core/reportqueries.h"
#include "administration/browsing/window/chartimage.h"
#include "shared/core/apperror.h"
#include "shared/core/applog.h"
#include "shared/core/database.h"
#include "shared/window/timedmessage.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedBarSeries>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace browsing {

namespace {

// The busy cursor while a chart is read.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// The colour of the n-th bar: hues spread around the circle.
QColor barColour(int n, int count)
{
    return QColor::fromHsv((n * 360 / qMax(count, 1) * 7) % 360, 170, 230);
}

} // namespace

TfrmChartGroup::TfrmChartGroup(Database &db, const QString &orgKey, const QString &orgName, QWidget *parent)
    : TfrmDialog(parent), m_db(db), m_orgKey(orgKey), m_orgName(orgName)
{
    setWindowTitle(QStringLiteral("График"));
    setLayoutSection(QStringLiteral("TfrmChartGroup"));
    setStoredProperties(StorePosition | StoreSize);
    setButtonsVisible(false);
    setSizeGripEnabled(true);
    resize(900, 560);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    m_monthButton = new QPushButton(QStringLiteral("За месяц года ->"), body());
    m_years = new QComboBox(body());
    m_months = new QComboBox(body());
    m_yearButton = new QPushButton(QStringLiteral("За год по месяцам ->"), body());
    m_years2 = new QComboBox(body());
    m_operations = new QToolButton(body());
    m_operations->setText(QStringLiteral("Операции"));
    m_operations->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_operations);
    menu->addAction(QStringLiteral("Печать"), this, &TfrmChartGroup::printChart);
    menu->addAction(QStringLiteral("Сохранить как рисунок"), this, &TfrmChartGroup::saveImageAs);
    m_operations->setMenu(menu);
    for (QWidget *w : std::initializer_list<QWidget *>{m_monthButton, m_years, m_months, m_yearButton, m_years2})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(m_operations);
    bar->addStretch();
    layout->addLayout(bar);

    m_chart = new QChart;
    m_chart->setTitle(QStringLiteral("Статистика"));
    m_chart->legend()->hide();
    m_view = new QChartView(m_chart, body());
    m_view->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(m_view, 1);
    connect(m_chart, &QChart::plotAreaChanged, this, [this] { placeValueLabels(); });

    connect(m_monthButton, &QPushButton::clicked, this, &TfrmChartGroup::showMonthChart);
    connect(m_yearButton, &QPushButton::clicked, this, &TfrmChartGroup::showYearChart);
}

bool TfrmChartGroup::load()
{
    try {
        const ChartLists lists = ReadChartLists(m_db, m_orgKey);
        const QList<int> &yearList = lists.years;
        const QList<int> &monthList = lists.months;
        if (yearList.isEmpty() || monthList.isEmpty()) {
            ShowPlainMessage(this, QStringLiteral("Ничего не найдено"));
            return false;
        }
        for (int year : std::as_const(yearList)) {
            m_years->addItem(YearText(year), year);
            m_years2->addItem(YearText(year), year);
        }
        for (int month : std::as_const(monthList))
            m_months->addItem(ChartMonthName(month), month);
        m_years->setCurrentIndex(0);
        m_years2->setCurrentIndex(0);
        m_months->setCurrentIndex(0);
        return true;
    } catch (const std::exception &e) {
        m_db.log().dated(QStringLiteral(", Ошибка открытия графика ") + ErrorText(e));
        TimedMessageDlg(QStringLiteral("Ошибка"), ErrorText(e), mtError, mbOK, false, 0);
        return false;
    }
}

QList<ChartRow> TfrmChartGroup::readRows(const QString &sql, const char *indexColumn)
{
    QSqlQuery q = m_db.newQuery();
    m_db.OpenSql(q, sql, true);
    QList<ChartRow> rows;
    while (q.next()) {
        ChartRow row;
        row.index = q.value(QLatin1String(indexColumn)).toInt();
        row.calls = q.value(QStringLiteral("kol")).toLongLong();
        row.money = q.value(QStringLiteral("ring_money")).toDouble();
        row.seconds = q.value(QStringLiteral("sec")).toLongLong();
        rows << row;
    }
    return rows;
}

void TfrmChartGroup::reportError(const char *number, const std::exception &e)
{
    const QString text = QStringLiteral("Ошибка № ") + QLatin1String(number) + QLatin1Char(' ') + ErrorText(e);
    m_db.log().dated(QStringLiteral(", ") + text);
    TimedMessageDlg(QStringLiteral("Ошибка"), text, mtError, mbOK, false, 0);
}

void TfrmChartGroup::showMonthChart()
{
    try {
        if (m_years->currentIndex() < 0 || m_months->currentIndex() < 0)
            return;
        QList<ChartRow> rows;
        {
            BusyCursor busy;
            rows = readRows(ChartMonthQuery(m_years->currentData().toInt(), m_months->currentData().toInt(), m_orgKey),
                            "dayRing");
        }
        if (rows.isEmpty())
            return;
        const ChartData data = AggregateChart(MonthChartPoints, rows);
        QStringList labels;
        for (int day = 1; day <= MonthChartPoints; ++day)
            labels << QString::number(day);
        draw(data, labels, m_months->currentText() + QLatin1Char(' ') + m_years->currentText() + QStringLiteral("а.  "),
             QStringLiteral("Дни месяца"));
    } catch (const std::exception &e) {
        reportError("3459", e);
    }
}

void TfrmChartGroup::showYearChart()
{
    try {
        if (m_years2->currentIndex() < 0)
            return;
        QList<ChartRow> rows;
        {
            BusyCursor busy;
            rows = readRows(ChartYearQuery(m_years2->currentData().toInt(), m_orgKey), "month");
        }
        if (rows.isEmpty())
            return;
        const ChartData data = AggregateChart(YearChartPoints, rows);
        QStringList labels;
        QStringList shortLabels;
        for (int month = 1; month <= YearChartPoints; ++month) {
            labels << ChartMonthName(month);
            shortLabels << ChartMonthShortName(month);
        }
        draw(data, labels, m_years2->currentText() + QStringLiteral("  "), QStringLiteral("Месяцы"), shortLabels);
    } catch (const std::exception &e) {
        reportError("3451", e);
    }
}

void TfrmChartGroup::draw(const ChartData &data, const QStringList &labels, const QString &title,
                          const QString &bottomTitle, const QStringList &axisLabels)
{
    m_chart->removeAllSeries();
    // A removed axis is the caller's again, its labels still in the scene until it goes.
    for (QAbstractAxis *axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    qDeleteAll(m_valueLabels);
    m_valueLabels.clear();
    m_values.clear();

    // One set per bar, so that each bar has its own colour; a set holds its value at
    // its own category only.
    m_series = new QStackedBarSeries;
    m_series->setBarWidth(0.7);
    const int count = int(data.points.size());
    qint64 top = 0;
    for (int i = 0; i < count; ++i) {
        auto *set = new QBarSet(labels.value(i));
        for (int j = 0; j < count; ++j)
            *set << (j == i ? qreal(data.points[i].calls) : 0.0);
        set->setColor(barColour(i, count));
        set->setBorderColor(set->color().darker(130));
        m_series->append(set);
        m_values << data.points[i].calls;
        top = qMax(top, data.points[i].calls);
    }
    m_chart->addSeries(m_series);

    auto *categories = new QBarCategoryAxis;
    categories->append(axisLabels.isEmpty() ? labels : axisLabels);
    categories->setTitleText(bottomTitle);
    // 31 days in a narrow window: a smaller font keeps "10".."31" whole instead of "..."
    if (labels.size() > 12) {
        QFont small = categories->labelsFont();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        categories->setLabelsFont(small);
    }
    m_chart->addAxis(categories, Qt::AlignBottom);
    m_series->attachAxis(categories);
    auto *values = new QValueAxis;
    // Room above the highest bar for its value; whole-number ticks.
    values->setRange(0, double(top + qMax<qint64>(1, top / 8)));
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%d"));
    values->setTitleText(QStringLiteral("Звонков"));
    m_chart->addAxis(values, Qt::AlignLeft);
    m_series->attachAxis(values);

    QString text = title + ChartTotalsText(data);
    if (m_orgKey != QLatin1String(AllOrgKey))
        text += QStringLiteral("<br>\"") + m_orgName.toHtmlEscaped() + QLatin1Char('"');
    m_chart->setTitle(text);

    for (qint64 value : std::as_const(m_values)) {
        auto *label = new QGraphicsSimpleTextItem(QString::number(value), m_chart);
        label->setZValue(10);
        m_valueLabels << label;
    }
    placeValueLabels();
}

void TfrmChartGroup::placeValueLabels()
{
    if (!m_series || m_valueLabels.size() != m_values.size())
        return;
    for (int i = 0; i < m_valueLabels.size(); ++i) {
        QGraphicsSimpleTextItem *label = m_valueLabels[i];
        const QPointF at = m_chart->mapToPosition(QPointF(i, qreal(m_values[i])), m_series);
        const QRectF box = label->boundingRect();
        label->setPos(at.x() - box.width() / 2, at.y() - box.height() - 2);
    }
}

QList<qint64> TfrmChartGroup::barValues() const
{
    return m_values;
}

QStringList TfrmChartGroup::barLabels() const
{
    const QList<QAbstractAxis *> axes = m_chart->axes(Qt::Horizontal);
    if (axes.isEmpty())
        return {};
    auto *categories = qobject_cast<QBarCategoryAxis *>(axes.first());
    return categories ? categories->categories() : QStringList();
}

QString TfrmChartGroup::bottomTitle() const
{
    const QList<QAbstractAxis *> axes = m_chart->axes(Qt::Horizontal);
    return axes.isEmpty() ? QString() : axes.first()->titleText();
}

QString TfrmChartGroup::leftTitle() const
{
    const QList<QAbstractAxis *> axes = m_chart->axes(Qt::Vertical);
    return axes.isEmpty() ? QString() : axes.first()->titleText();
}

bool TfrmChartGroup::saveImage(const QString &path)
{
    return SaveChartImage(m_view, path, &m_db.log());
}

void TfrmChartGroup::saveImageAs()
{
    const QString path = AskChartImagePath(this, QStringLiteral("bmp"));
    if (!path.isEmpty())
        saveImage(path);
}

void TfrmChartGroup::printChart()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString text = QStringLiteral("Не удалось открыть принтер ") + printer.printerName();
        m_db.log().dated(QStringLiteral(", ") + text);
        TimedMessageDlg(QStringLiteral("Ошибка"), text, mtError, mbOK, false, 0);
        return;
    }
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    QRect target(QPoint(0, 0), m_view->size().scaled(page.size(), Qt::KeepAspectRatio));
    m_view->render(&painter, target);
    painter.end();
}

} // namespace browsing
