#pragma once

#include "administration/browsing/core/chartpoints.h"
#include "shared/window/tfrmdialog.h"

#include <QList>
#include <QString>

class Database;
class QChart;
class QChartView;
class QComboBox;
class QGraphicsSimpleTextItem;
class QPushButton;
class QStackedBarSeries;
class QToolButton;

namespace browsing {

// The chart window ("График"): bars of the outgoing calls per day of a chosen month or
// per month of a chosen year, with their totals in the title. Limited to the main
// window's organisation unless its key is AllOrgKey. Keeps its position and size.
class TfrmChartGroup : public TfrmDialog {
    Q_OBJECT
public:
    TfrmChartGroup(Database &db, const QString &orgKey, const QString &orgName, QWidget *parent = nullptr);

    // Fills the year and month lists. False (after "Ничего не найдено" or an error box)
    // when there is nothing to chart; the window is not shown then.
    bool load();

    // "За месяц года ->" and "За год по месяцам ->" for the lists' current entries.
    void showMonthChart();
    void showYearChart();
    // Saves the chart as a picture (the format by the suffix; no suffix: BMP). False on failure.
    bool saveImage(const QString &path);
    // "Печать": the print dialog, then the chart on one page.
    void printChart();
    // "Сохранить как рисунок": asks for a file, then saves.
    void saveImageAs();

    QComboBox *years() const { return m_years; }
    QComboBox *months() const { return m_months; }
    QComboBox *years2() const { return m_years2; }
    QChart *chart() const { return m_chart; }
    // The bars' values and labels, in order.
    QList<qint64> barValues() const;
    QStringList barLabels() const;
    QString bottomTitle() const;
    QString leftTitle() const;

private:
    // axisLabels: the category labels when they differ from the bars' names (labels).
    void draw(const ChartData &data, const QStringList &labels, const QString &title, const QString &bottomTitle,
              const QStringList &axisLabels = {});
    QList<ChartRow> readRows(const QString &sql, const char *indexColumn);
    void placeValueLabels();
    void reportError(const char *number, const std::exception &e);

    Database &m_db;
    QString m_orgKey;
    QString m_orgName;
    QComboBox *m_years = nullptr;
    QComboBox *m_months = nullptr;
    QComboBox *m_years2 = nullptr;
    QPushButton *m_monthButton = nullptr;
    QPushButton *m_yearButton = nullptr;
    QToolButton *m_operations = nullptr;
    QChart *m_chart = nullptr;
    QChartView *m_view = nullptr;
    QStackedBarSeries *m_series = nullptr;
    QList<qint64> m_values;
    QList<QGraphicsSimpleTextItem *> m_valueLabels;
};

} // namespace browsing
