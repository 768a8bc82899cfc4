#pragma once

#include "administration/browsing/core/chartpoints.h"
#include "shared/window/tfrmdialog.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QChart;
class QChartView;
class QComboBox;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace browsing {

// "Звонки по сотрудникам/абонентам" as a chart of its own: one horizontal bar per
// employee, the names on the bars' axis and the largest bar on top, in calls, minutes
// or money. The chart grows with the number of employees (the window scrolls), so that
// every name keeps a line of its own however many there are.
class TfrmChartPeople : public TfrmDialog {
    Q_OBJECT
public:
    // periodText: "с dd.mm.yyyy по dd.mm.yyyy"; orgName: empty for all organisations.
    TfrmChartPeople(const QString &periodText, const QString &orgName, QWidget *parent = nullptr);

    // The employees' rows (ReadPeopleChart); draws them in the chosen measure.
    void setRows(const QList<PeopleChartRow> &rows);
    void setMeasure(ChartMeasure measure);
    ChartMeasure measure() const { return m_measure; }

    // "Таблица": the report of the same period (its table and totals), set by the main window.
    std::function<void()> printTable;
    // Saves the whole chart as a picture (the format by the suffix; no suffix: BMP).
    bool saveImage(const QString &path);

    QComboBox *measureBox() const { return m_measureBox; }
    QChart *chart() const { return m_chart; }
    QChartView *view() const { return m_view; }
    // The bars from the top down: their names and values.
    QStringList barLabels() const;
    QList<double> barValues() const;
    // The names on the bars' axis as the chart draws them, and where (chart view's coordinates).
    QStringList drawnNames() const;
    QList<QRectF> drawnNameRects() const;

private:
    void draw();
    void saveImageAs();

    QString m_periodText;
    QString m_orgName;
    QList<PeopleChartRow> m_rows;
    ChartMeasure m_measure = ChartMeasure::Calls;
    QComboBox *m_measureBox = nullptr;
    QPushButton *m_table = nullptr;
    QToolButton *m_operations = nullptr;
    QScrollArea *m_scroll = nullptr;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
};

} // namespace browsing
