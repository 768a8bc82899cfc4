/*
 * Turns a prepared report into a PDF by running its pages through RenderPage on one painter,
 * opened on a QPdfWriter that writes into a QSaveFile. A failed open, begin, end or commit leaves
 * as an AppError built by WriteError, with the file's own error text where there is one.
 */
#include "administration/reports/core/reportpdf.h"

#include "administration/reports/core/reportrender.h"
#include "shared/core/apperror.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <memory>

namespace reports {

namespace {

// Dots per inch of the PDF's coordinates: fine enough for hairlines and pictures.
constexpr int kPdfResolution = 1200;

AppError WriteError(const QString &path, const QString &cause)
{
    return AppError(QStringLiteral("Не удалось записать файл PDF \"%1\": %2").arg(path, cause), ErrorKind::FileIo);
}

} // namespace

QString PdfTitle()
{
    return QStringLiteral("Programm application \"Hestra\"");
}

QString PdfCreator()
{
    return PdfTitle() + QStringLiteral(" — система учета телефонных переговоров");
}

void WritePdf(const PreparedReport &report, const QString &path)
{
    // The file is replaced only when the whole document is written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw WriteError(path, file.errorString());
    bool ok = true;
    {
        // The inner block ends the writer's life before commit(), so no PDF output is still
        // pending when the file is put in place.
        QPdfWriter writer(&file);
        writer.setTitle(PdfTitle());
        writer.setCreator(PdfCreator());
        writer.setResolution(kPdfResolution);
        // The first page needs its layout before begin(); a report without pages takes that of a
        // default Page.
        writer.setPageLayout(report.pages.empty() ? PageLayoutOf(Page{}) : PageLayoutOf(report.pages.front()));
        QPainter painter;
        if (!painter.begin(&writer)) {
            ok = false;
        } else {
            PictureCache pictures;
            RenderOptions options;
            options.pictures = &pictures;
            for (std::size_t i = 0; i < report.pages.size(); ++i) {
                if (i > 0) {
                    // A new layout counts from the next page, so it is set before newPage().
                    writer.setPageLayout(PageLayoutOf(report.pages[i]));
                    writer.newPage();
                }
                // Without save and restore the millimetre scales would multiply from page to page.
                painter.save();
                ScaleToMillimetres(painter, writer);
                RenderPage(painter, report, int(i), options);
                painter.restore();
            }
            ok = painter.end();
        }
    }
    if (!ok || !file.commit()) {
        const QString cause = file.errorString();
        throw WriteError(path, cause.isEmpty() ? QStringLiteral("ошибка записи") : cause);
    }
}

} // namespace reports
