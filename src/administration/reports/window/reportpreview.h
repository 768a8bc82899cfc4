#pragma once

// The preview of a prepared report: its pages on screen while the rest are still being
// laid out, with zoom, page navigation, find, print, save (prepared report, PDF, and
// Excel when the caller can export the report's rows), open of a saved report and close.

#include "administration/reports/core/reportpage.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;

namespace reports {

class PageView;

class ReportPreview : public QDialog {
    Q_OBJECT

public:
    // Prints the report (the print dialog's piece); `currentPage` is 0-based.
    using PrintHook = std::function<void(QWidget *parent, const PreparedReport &report, int currentPage)>;
    // Writes the report's rows to an Excel file at `path`.
    using RowsExporter = std::function<void(const QString &path)>;

    // Shows `report` at once; `producer`, when given, is called from the event loop
    // until it has laid out the remaining pages.
    explicit ReportPreview(PreparedReport report, PageProducer producer = {}, QWidget *parent = nullptr);
    ~ReportPreview() override;

    void setPrintHook(PrintHook hook) { m_printHook = std::move(hook); }
    void setRowsExporter(RowsExporter exporter) { m_rowsExporter = std::move(exporter); }

    const PreparedReport &report() const { return m_report; }
    bool isLayingOut() const;
    // Lays out the remaining pages now (before printing or saving).
    void finishLayout();

    int pageCount() const { return int(m_report.pages.size()); }
    int currentPage() const; // 0-based
    void goToPage(int index);
    QString pageCountText() const; // "из N"

    // Finds the next text item holding `text` (case-insensitive) after the last one found
    // or from the current page, wrapping at the end; shows and highlights it.
    bool findNext(const QString &text);
    // The page and item of the last text found; -1, -1: none.
    QPair<int, int> foundItem() const { return {m_foundPage, m_foundItem}; }
    QString statusText() const;

    // The save dialog's file types.
    QStringList saveFilters() const;
    // Saves to `path` by its extension (.frp, .pdf, .xlsx); a failure is shown. True when saved.
    bool saveTo(const QString &path);
    // Shows the saved report of `path` instead; a failure is shown. True when loaded.
    bool loadFrom(const QString &path);

    PageView *view() const { return m_view; }

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void zoomIn();
    void zoomOut();
    void print();
    void save();
    void open();
    void find();

private:
    void buildView();
    void layOutMore();
    void stopLayout();
    void applyZoom();
    void stepZoom(int direction);
    void updatePageBox();
    void showTitle();
    void showError(const QString &text);
    void defaultPrint(const PreparedReport &report, int currentPage);

    PreparedReport m_report;
    PageProducer m_producer;
    PrintHook m_printHook;
    RowsExporter m_rowsExporter;
    QTimer *m_layoutTimer = nullptr;
    PageView *m_view = nullptr;
    QComboBox *m_zoom = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QLineEdit *m_findText = nullptr;
    QLabel *m_status = nullptr;
    bool m_updatingPageBox = false;
    QString m_foundText;
    int m_foundPage = -1;
    int m_foundItem = -1;
};

} // namespace reports
