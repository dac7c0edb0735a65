// Builds small ELF files for tests of the version-block reader: a header, the given sections
// and the section-name table, nothing else.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace dv::test
{

// Sections as (name, content) pairs. 64-bit little-endian unless `is64` is false.
QByteArray makeElf(const QList<QPair<QByteArray, QByteArray>> &sections, bool is64 = true);

// An ELF file whose ".dv_version" section holds the block made of `lines` ("Key=Value").
QByteArray makeVersionedElf(const QList<QByteArray> &lines);

// Writes `bytes` to `path`; false when that fails.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace dv::test
