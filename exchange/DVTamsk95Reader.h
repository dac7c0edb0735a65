// Reader of the electronic pocket guide: four files in a folder of the user's own, all numbers
// little-endian, all text in DOS code page 437.
//
//   WTk95.MB  key index, 24-byte records sorted by folded key; bytes 0-3: offset of the
//             entry's key in WTk95.VL. The record number is the entry number.
//   WTk95.VL  keys, each ending with a zero byte.
//   WTk95.PX  entry index, 7-byte records parallel to WTk95.MB; bytes 0-3: offset of the entry
//             in WTk95.DB, byte 4: title length, bytes 5-6: text length. The last record only
//             closes the index and is never shown.
//   WTk95.DB  entries: title and text one after the other; in the text 0xFC is a line break.
//
// The files come from outside, so every number read from them is checked against the sizes of
// the files it points into before it is used: an offset or a length that reaches past a file's
// end, a key without its zero byte, or an index too short to hold an entry makes the search or
// the step find nothing. Entry numbers are 16-bit in this format; records past 32,767 are not
// read. The files are opened for each search and closed again, and a search reads only the
// few keys a binary search needs.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The folded form of a key: capital letters to small ones, the accented letters of the guide's
// code page to their base letter (ï to "e" and û to "o", as the guide's index was built),
// "«" and "»" to 0x7F, digits and small letters kept, everything else dropped.
QByteArray NormalizeGuideKey(QByteArrayView cp437);
// A typed term in the guide's code page and folded: "Müller" gives "muller" as the file's key
// "M\x81ller" does. Characters the code page lacks are dropped.
QByteArray GuideTermKey(const QString &typed);

// Title and text of an entry (code page 437) as they are shown. The bytes 0x1A and 0xFF become
// blanks, the small square 0xFE a bullet; a zero byte ends the text.
QString DosToAnsiTitle(QByteArrayView title);
QString DosToAnsiText(QByteArrayView text);

class TPocketGuide
{
public:
    static constexpr int KeyRecordSize = 24;
    static constexpr int EntryRecordSize = 7;
    static constexpr int MaxEntries = 32767;

    // folder: the setting PathTk95 (a "/" is added when it has none). An empty folder holds no
    // guide.
    explicit TPocketGuide(const QString &folder);

    // The file's path in the folder; empty without a folder.
    QString FilePath(const char *name) const;
    // The first of WTk95.DB, WTk95.MB, WTk95.VL and WTk95.PX that does not exist; empty when
    // all four do.
    QString MissingFile() const;

    // The entry whose key begins with `key` (folded), or the one before which it would stand,
    // at most the last; -1 when the key files cannot be used. found: a key begins with it.
    int FindGuideKey(const QByteArray &key, bool &found) const;
    // Reads entry n, corrected into the index's range (below 0: the first, past the last: the
    // last). The text comes with "\r\n" for each line break. Returns the text's length, 0 when
    // nothing could be read (n, title and text are then left as they were).
    int ReadGuideEntry(int &n, QByteArray &title, QByteArray &text) const;
    // The entry of a typed term: 0 when the term folds to nothing or nothing could be read.
    int LookupGuide(const QString &term, QByteArray &title, QByteArray &text, int &n,
                    bool &found) const;

private:
    QString m_folder;
};
