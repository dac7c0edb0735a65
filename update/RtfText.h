// A small reader of rich-text (RTF) files, enough to show the update assistant's help file
// and the readmes of the update list: the text with its paragraphs, tabs, bold, italic and
// underlined runs. Fonts, colours, pictures, tables and every other destination are skipped.
// Characters come from "\'hh" (Windows-1252) and "\uN" escapes or stand as they are.
//
// A readme comes from the network: any bytes are read without fault, groups nested deeper
// than the reader keeps track of are read as plain text of the outer group.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace dv::update
{

struct RtfRun {
    QString text; // "\n" ends a paragraph
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const RtfRun &) const = default;
};

// The runs of the text; neighbouring runs of the same look are joined. Bytes that do not start
// with "{\rtf" are taken as plain text (UTF-8 when valid, else Windows-1252).
QList<RtfRun> ReadRtf(const QByteArray &bytes);

// The runs' text without the look.
QString RtfPlainText(const QList<RtfRun> &runs);

} // namespace dv::update
