// The folio compiler: reads the folio script of the handheld export and writes the handheld
// database that the viewer on the device reads. The program mktlinfo (main.cpp beside this
// file) is its command line; the export library writes scripts with FolioQuote.
//
// Script, line by line (keywords in any case):
//   # ...                        a comment (first non-blank character of the line)
//   POPWINDOW | WINDOW | LABEL   starts an object; POPLIST, LIST and TRES need a name after
//   POPLIST <name> | LIST <name> the keyword, the others may have one
//   TRES <name>
//   X Y W H BX BY BW BH FONT n   a number property of the current object
//   BTEXT "text"                 the text of the object's button
//   STYLE flag...                style flags; a line of flags alone adds to the last STYLE
//   TABS n...                    column positions
//   LINKS name...                the objects whose current entry selects this object's text
//   COMPRESS                     the text is stored compressed on the device
//   TEXT [entry]                 starts a new text block; the following lines that begin with
//                                a quoted text or a reference are its entries
//   "a" "b" ...                  an entry of one or more columns (tabs or blanks between)
//   @name                        an entry that shows the text resource (TRES) of that name
// Quoted texts take the escapes \" \\ \t \n; a line break inside quotes is an error.
//
// An object with LINKS must have as many text blocks as the linked objects give choices: the
// entries of a POPLIST, the entries of one block of a LIST (all its blocks equally long),
// multiplied over the links. References must name a TRES object.
//
// Database file: a PDB file, big-endian, with the 78-byte header (name, attributes, version,
// dates in seconds since 1904, type "Info", creator "TlIf", record count), the record list (8
// bytes a record) and two bytes of gap, then one record per object in script order:
//   u8 kind (1 POPWINDOW, 2 WINDOW, 3 LABEL, 4 POPLIST, 5 LIST, 6 TRES), u8 flags (1 compress),
//   name (NUL-terminated), u8 number count + (u8 property, i16 value) pairs, u32 style bits,
//   u8 tab count + u16 tabs, u8 link count + u16 record numbers, button text (NUL-terminated),
//   u16 block count, each block a u16 entry count and its entries: u8 column count and the
//   columns NUL-terminated, or column count 0 and the u16 record number of the resource.
// Texts are stored in code page 1252.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace dv::palm
{

// text in double quotes with the escapes above, so that no quote, backslash, tab or line
// break in a name can end the text or the line early.
QString FolioQuote(const QString &text);

struct FolioEntry {
    QStringList columns; // empty for a reference
    QString reference;   // name of a text resource
};

struct FolioObject {
    enum Kind : uint8_t { PopWindow = 1, Window, Label, PopList, List, TextResource };
    Kind kind = Label;
    QString name;
    int line = 0;
    QList<QPair<uint8_t, int16_t>> numbers;
    uint32_t styles = 0;
    QList<uint16_t> tabs;
    QStringList links;
    bool compress = false;
    QString buttonText;
    QList<QList<FolioEntry>> blocks;
};

// The objects of a script, or nothing with error set to "Zeile n: ...".
std::optional<QList<FolioObject>> ParseFolio(const QString &script, QString &error);

struct PdbOptions {
    QString databaseName; // at most 31 characters of code page 1252
    uint16_t version = 0;
    QDateTime created; // creation and modification date
};

inline constexpr int PdbHeaderSize = 78;
inline constexpr int PdbNameSize = 32;

// The database file of the parsed objects, or nothing with error set.
std::optional<QByteArray> BuildPdb(const QList<FolioObject> &objects, const PdbOptions &options,
                                   QString &error);

// The compiler's version line, shown by the export window.
inline constexpr char CompilerBanner[] = "mktlinfo 3.00";

// The whole program: arguments without the program name ("<script> <output .pdb>
// [<database name> [<picture .pdb>]] [/v<version>]"); messages go to err. Returns the exit
// status: 0 written, 1 the script has an error, 2 wrong arguments or a file that cannot be
// read or written. The output file is replaced only when the whole database was built.
int RunFolioCompiler(const QStringList &arguments, QString &messages);

} // namespace dv::palm
