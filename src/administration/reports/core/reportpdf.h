#pragma once

// A prepared report as a PDF document: vector text with the fonts embedded (Cyrillic
// stays selectable and searchable), frames, fills and pictures; every page in its own
// size and orientation.

#include "administration/reports/core/reportpage.h"

#include <QString>

#include <memory>

namespace reports {

class PictureCache;

// The document's title and creator fields.
QString PdfTitle();
QString PdfCreator();

// Writes `report` to `path`; a file there is replaced only when the whole document is
// written. Raises AppError (FileIo) when the file cannot be written.
void WritePdf(const PreparedReport &report, const QString &path);

// A PDF document written page by page: each page is drawn into the file when it is
// added and may be dropped then, so that a document of any number of pages takes the
// memory of the page at hand (the writer keeps only the fonts' used glyphs and the
// pictures it has embedded). The file at `path` is replaced by commit() only; without
// it nothing there changes. Every failure raises AppError (FileIo) naming the file.
class PdfStream {
public:
    explicit PdfStream(const QString &path);
    ~PdfStream();
    PdfStream(const PdfStream &) = delete;
    PdfStream &operator=(const PdfStream &) = delete;

    // Draws page `pageIndex` of `report` (the styles and pictures it names must be in
    // `report`) as the next page, with `pageCount` in place of kPageCountMark.
    // `pictures` decodes the report's pictures once for all its pages; pass the same
    // cache for pages of one report.
    void addPage(const PreparedReport &report, int pageIndex, int pageCount, PictureCache &pictures);
    int pages() const;
    // Finishes the document (one blank page when none was added) and puts it under its
    // name.
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace reports
