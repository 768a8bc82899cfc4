#pragma once

#include <QByteArray>
#include <QString>

// Code page 1251 (Cyrillic), the encoding of log files, settings written by the
// programs and texts exchanged with peers that speak it.
namespace cp1251 {

// Characters that code page 1251 lacks become '?'.
QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// True when bytes hold valid UTF-8 with at least one multi-byte sequence,
// i.e. the text was most likely not written in code page 1251.
bool looksLikeUtf8(const QByteArray &bytes);

} // namespace cp1251
