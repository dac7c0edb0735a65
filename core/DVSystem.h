// Small routines every deliverable shares: the text codec for stored secrets, token and fill
// routines, German umlaut transliteration, file checks, and the access routines of the
// program's registry tree.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// --- Text codec -----------------------------------------------------------------------------
// A reversible scrambler for stored secrets (proxy password, table password). It hides a
// value from a casual look into the registry; it is not encryption. Output has the input's
// length and may hold any byte value, NUL and "|" included.
QByteArray EncodeStr(const QByteArray &text, uint16_t key);
QByteArray DecodeStr(const QByteArray &text, uint16_t key);

// Key of stored passwords. Every deliverable must use the same one, because a value written
// by one is read by another. Setup value "CodecKey" (32-bit integer 0..65535) replaces the
// built-in default; a missing value or one of another type or range gives the default.
inline constexpr uint16_t DefaultPasswordKey = 47291;
uint16_t PasswordKey();

// --- Strings (positions count from 1) -------------------------------------------------------
// n-th part (from 0) between separators; every separator counts; past the end: empty.
QString GetToken(const QString &text, QChar separator, int n);
// path + "/" unless empty or already ending in "/".
QString AddBackslash(const QString &path);
// Pads on the left ('L') or right ('R') with fill up to width; longer text or another side
// letter leaves the text unchanged.
QString PadStr(const QString &text, QChar side, QChar fill, int width);
// Only the Latin letters A-Z, a-z and the German letters ÄÖÜäöüß.
QString LettersOnly(const QString &text);
// Position (from 1) of the first occurrence of sub at or after start; 0 when none.
int PosFrom(const QString &sub, const QString &text, int start);
// Replaces every occurrence of oldText, the search going on behind each inserted text, so
// newText may contain oldText. Nothing happens when oldText is empty or equals newText.
void ReplaceAll(QString &text, const QString &oldText, const QString &newText);
// Two blanks + text + two blanks.
QString PadCaption(const QString &text);
QString RemoveChar(QChar c, const QString &text);
// "ae"->"ä", "Ae"->"Ä", "oe"->"ö", "Oe"->"Ö", "ue"->"ü", "Ue"->"Ü", "ss"->"ß", in this order.
QString DigraphsToUmlauts(const QString &text);
// The reverse, in the same order.
QString UmlautsToDigraphs(const QString &text);
// Without blanks, dots and dashes.
QString StripSeparators(const QString &text);
// Only the digits 0-9; a text blank after trimming gives empty.
QString DigitsOnly(const QString &text);

// Comma text, the form in which lists travel as one text (histories in the registry, log
// lines in a memo). Writing joins the items with ","; an item holding a control character, a
// blank, a comma or a double quote is enclosed in double quotes with inner quotes doubled; a
// list of one empty item is two double quotes. Reading splits at commas and at blanks outside
// quotes (a no-break space is no blank), drops blanks around the items, keeps an empty item
// between two commas and after a last comma, and reads an unterminated quote to the end.
QString CommaText(const QStringList &items);
QStringList SplitCommaText(const QString &text);

// --- Other routines -------------------------------------------------------------------------
// Clears the list and adds start, start - step, ... as decimal texts: count + 1 lines.
void FillNumberList(QStringList &list, int start, int step, int count);
// direction 0 stores in (stock + quantity), 1 takes out (stock - quantity), any other leaves
// the stock; never below 0.
int AdjustStock(int direction, int stock, int quantity);
bool DirExists(const QString &path);
// True when the file exists but is held by another program: it cannot be opened for reading
// and writing, another process holds a lock on it, or an office program's lock file lies
// beside it. False when it does not exist or is free. A file that is only to be read is opened
// for reading alone: that it is read-only, or cannot be read at all, is no sign of use.
enum class FileAccess { Read, ReadWrite };
bool FileInUse(const QString &fileName, FileAccess access = FileAccess::ReadWrite);
// The system's temporary folder, ending in "/".
QString GetTempDir();

// --- Registry tree of the program (HKEY_CURRENT_USER) ---------------------------------------
// Program key below HKEY_CURRENT_USER; subkeys "Setup", "View", "Version", "Currency", ...
inline constexpr const char *ProgramKey = "Software\\Talvern\\Dorvane\\2000\\";
// Program key + subkey, the path of a key below HKEY_CURRENT_USER.
QString ProgramSubkey(const QString &subkey);

// With write: stores name = value under the subkey (created when missing) and returns empty;
// a failed write throws dv::registry::RegistryError. Without write: the stored text, empty
// when the key or the value is missing or not a text; value is ignored.
QString RegString(bool write, const QString &subkey, const QString &name,
                  const QString &value = QString());
// Name = value under "Version" (key created when missing). Throws RegistryError on failure.
void WriteVersionValue(const QString &name, const QString &value);
// The text under "Version", empty when missing.
QString ReadVersionValue(const QString &name);
// A Boolean (32-bit integer 0 or 1) under the subkey, creating the key. Throws on failure.
void WriteRegBool(const QString &subkey, const QString &name, bool value);
// False when the value is missing or not an integer; any value other than 0 is true. Opens the
// key with creation allowed, so a read may leave an empty key behind.
bool ReadRegBool(const QString &subkey, const QString &name);

// A password as it is stored in a registry text value: its UTF-8 bytes enciphered with
// PasswordKey(), each byte kept as one character U+0000..U+00FF. StoredToPassword reverses it.
QString PasswordToStored(const QString &password);
QString StoredToPassword(const QString &stored);
