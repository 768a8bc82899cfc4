#pragma once

// One entry of a zip archive (an .xlsx workbook is one), for tests that read back what an export wrote.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zip.h>

// The bytes of entry `name` of the archive at `path`; empty when the archive or the entry is missing.
inline QByteArray ZipEntry(const QString &path, const char *name)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return {};
    QByteArray out;
    if (zip_file_t *f = zip_fopen(z, name, 0)) {
        char buf[4096];
        zip_int64_t n;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0)
            out.append(buf, int(n));
        zip_fclose(f);
    }
    zip_close(z);
    return out;
}
