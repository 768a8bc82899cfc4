#include "administration/reports/core/reportpdf.h"

#include "administration/reports/core/reportrender.h"
#include "shared/core/apperror.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <memory>
#include <optional>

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

struct PdfStream::Impl {
    QString path;
    QSaveFile file;
    // Made with the first page, whose paper the writer must know before painting begins.
    std::optional<QPdfWriter> writer;
    QPainter painter;
    int pages = 0;
    bool failed = false;

    explicit Impl(const QString &p) : path(p), file(p) {}

    void start(const Page &first)
    {
        writer.emplace(&file);
        writer->setTitle(PdfTitle());
        writer->setCreator(PdfCreator());
        writer->setResolution(kPdfResolution);
        writer->setPageLayout(PageLayoutOf(first));
        if (!painter.begin(&*writer)) {
            failed = true;
            throw error();
        }
    }

    AppError error() const
    {
        const QString cause = file.errorString();
        return WriteError(path, cause.isEmpty() ? QStringLiteral("ошибка записи") : cause);
    }
};

PdfStream::PdfStream(const QString &path) : d(std::make_unique<Impl>(path))
{
    if (!d->file.open(QIODevice::WriteOnly))
        throw WriteError(path, d->file.errorString());
}

PdfStream::~PdfStream()
{
    if (d->painter.isActive())
        d->painter.end();
    d->writer.reset();
    if (d->file.isOpen())
        d->file.cancelWriting();
}

void PdfStream::addPage(const PreparedReport &report, int pageIndex, int pageCount, PictureCache &pictures)
{
    if (d->failed)
        throw d->error();
    if (pageIndex < 0 || std::size_t(pageIndex) >= report.pages.size())
        return;
    const Page &page = report.pages[std::size_t(pageIndex)];
    if (!d->writer) {
        d->start(page);
    } else {
        d->writer->setPageLayout(PageLayoutOf(page));
        if (!d->writer->newPage()) {
            d->failed = true;
            throw d->error();
        }
    }
    RenderOptions options;
    options.pictures = &pictures;
    options.pageCount = pageCount;
    d->painter.save();
    ScaleToMillimetres(d->painter, *d->writer);
    RenderPage(d->painter, report, pageIndex, options);
    d->painter.restore();
    ++d->pages;
    // A full disk shows here rather than only at the end.
    if (d->file.error() != QFileDevice::NoError) {
        d->failed = true;
        throw d->error();
    }
}

int PdfStream::pages() const
{
    return d->pages;
}

void PdfStream::commit()
{
    if (d->failed)
        throw d->error();
    if (!d->writer)
        d->start(Page{});
    const bool ended = d->painter.end();
    d->writer.reset();
    if (!ended || !d->file.commit()) {
        d->failed = true;
        throw d->error();
    }
}

void WritePdf(const PreparedReport &report, const QString &path)
{
    PdfStream pdf(path);
    PictureCache pictures;
    const int count = int(report.pages.size());
    for (int i = 0; i < count; ++i)
        pdf.addPage(report, i, count, pictures);
    pdf.commit();
}

} // namespace reports
