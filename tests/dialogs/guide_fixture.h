// Builds the four files of a small pocket guide in a folder, laid out as the guide's edition
// lays them out: key index (24-byte records), keys (zero-terminated), entry index (7-byte
// records, one more than there are entries) and entries (title, then text), little-endian,
// code page 437.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

namespace dv::test
{

struct GuideEntry {
    QByteArray key;   // code page 437, as the index sorts it
    QByteArray title; // code page 437
    QByteArray text;  // code page 437, 0xFC for a line break
};

// Eight entries in the order of their folded keys (octal escapes where a letter follows).
inline QList<GuideEntry> SampleGuide()
{
    return {
        {"1er Cru", "1er Cru", "Erste Lage im Burgund."},
        {"Auslese", "Auslese", "Pr\204dikat aus vollreifen Trauben."},
        {"Chablis", "Chablis", "Wei\xE1wein aus Chardonnay.\xFCNordburgund."},
        {"M\x81ller-Thurgau", "M\x81ller-Thurgau", "Rebsorte, Kreuzung von 1882."},
        {"Riesling", "Riesling", "Rebsorte\374aus Deutschland."},
        {"Ros\x82", "Ros\x82", "Wein aus roten Trauben, hell gekeltert."},
        {"Sp\x84tlese", "Sp\x84tlese", "Pr\204dikat, sp\x84t gelesen."},
        {"Trockenbeerenauslese", "Trockenbeerenauslese", "Edels\x81\xE1 und selten."},
    };
}

inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

inline void AppendLE32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The four files' content for the entries.
struct GuideFiles {
    QByteArray mb, vl, px, db;
};
inline GuideFiles BuildGuide(const QList<GuideEntry> &entries)
{
    GuideFiles g;
    for (const GuideEntry &e : entries) {
        AppendLE32(g.mb, quint32(g.vl.size()));
        g.mb.append(QByteArray(20, '\x55')); // not read
        g.vl.append(e.key);
        g.vl.append('\0');
        AppendLE32(g.px, quint32(g.db.size()));
        g.px.append(char(quint8(e.title.size())));
        char len[2];
        qToLittleEndian(quint16(e.text.size()), len);
        g.px.append(len, 2);
        g.db.append(e.title);
        g.db.append(e.text);
    }
    // The closing record of the entry index.
    AppendLE32(g.px, quint32(g.db.size()));
    g.px.append(QByteArray(3, '\0'));
    return g;
}

// Writes the files into folder (ending in "/"); false when one could not be written.
inline bool WriteGuide(const QString &folder, const GuideFiles &g)
{
    return WriteBytes(folder + QStringLiteral("WTk95.MB"), g.mb) &&
           WriteBytes(folder + QStringLiteral("WTk95.VL"), g.vl) &&
           WriteBytes(folder + QStringLiteral("WTk95.PX"), g.px) &&
           WriteBytes(folder + QStringLiteral("WTk95.DB"), g.db);
}

} // namespace dv::test
