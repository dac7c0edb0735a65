#include "core/DVLNGClass.h"

#include "core/DVTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace
{

const QString GermanName = QStringLiteral("Deutsch");
// Shown in the about box and used by the help links until a language file or the database
// names another one.
const QString DefaultWebsite = QStringLiteral("www.dorvane.example");

// Lines as the original's string lists split them: CR LF, a lone LF or a lone CR ends a line.
QStringList SplitLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // A final line break does not start another line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool CaseInsensitiveLess(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Sorted the way the original's sorted lists were (case ignored); lines that compare equal keep
// their order in the file, so that "the line that sorts first" is well defined.
void SortLines(QStringList &lines)
{
    std::stable_sort(lines.begin(), lines.end(), CaseInsensitiveLess);
}

QString NamePart(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

// "Description" of the section "System", read the way an initialisation-file reader does:
// section and key names without regard to case, blanks around them ignored, the first match
// wins.
QString SystemDescription(const QStringList &lines)
{
    bool inSystem = false;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString section = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            inSystem = section.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSystem)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QStringLiteral("ERROR");
}

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// The language code selects table rows and web-search entries; only two letters are taken so
// that a file can never smuggle anything else into those filters.
bool IsLanguageCode(const QString &code)
{
    return code.size() == 2 && IsAsciiLetter(code[0]) && IsAsciiLetter(code[1]);
}

// The language file of that name in the folder, found without regard to case as on the
// original's file system. A name with a path in it names no language file.
QString FindLanguageFile(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    const QDir dir(folder);
    const QFileInfo exact(dir.filePath(name));
    if (exact.isFile())
        return exact.filePath();
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries)
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return fi.filePath();
    return QString();
}

bool ReadFile(const QString &path, QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

} // namespace

QString DecodeCp1252(const QByteArray &bytes)
{
    QStringDecoder dec("windows-1252");
    if (dec.isValid())
        return dec(bytes);
    return QString::fromLatin1(bytes);
}

QByteArray EncodeCp1252(const QString &text)
{
    QStringEncoder enc("windows-1252");
    if (!enc.isValid())
        return text.toLatin1();
    QByteArray out = enc(text);
    if (!enc.hasError())
        return out;
    // Some character has no place in the code page: encode one by one and mark the gaps.
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        QStringEncoder one("windows-1252");
        const QByteArray b = one(QStringView(text).mid(i, len));
        out += one.hasError() ? QByteArray("?") : b;
        i += len - 1;
    }
    return out;
}

QString DecodeLegacyText(const QByteArray &bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.mid(bom.size()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeCp1252(bytes);
}

TDVLanguage::TDVLanguage(const QString &folder, Rules rules) : Folder(folder), FRules(rules)
{
    ResetHeader();
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &fi : entries) {
        if (!fi.fileName().endsWith(QLatin1String(".lng"), Qt::CaseInsensitive))
            continue;
        QByteArray bytes;
        QString description = QStringLiteral("ERROR");
        if (ReadFile(fi.filePath(), bytes))
            description = SystemDescription(SplitLines(DecodeLegacyText(bytes)));
        Languages.append(description + QLatin1Char('=') + fi.fileName());
        ++FileCount;
    }
    SortLines(Languages);
}

void TDVLanguage::ResetHeader()
{
    FileKeyValue = QStringLiteral("Standard");
    HelpFile = QStringLiteral("Dorvane.hlp");
    Date = QStringLiteral("*");
    Release = QStringLiteral("x.xx");
    Description = QStringLiteral("Ohne Sprachdatei");
    TipFile = QStringLiteral("Dorvane.tps");
    ShowTest = QStringLiteral("false");
    Filter = QStringLiteral("DE");
    Website = DefaultWebsite;
}

QString TDVLanguage::Value(const QString &key) const
{
    return FValues.value(key.toLower());
}

void TDVLanguage::LoadLanguage(const QString &name)
{
    ResetHeader();
    Untranslated = false;
    FileMissing = false;
    if (name.isEmpty()) {
        Untranslated = true;
        return;
    }
    Texts.clear();
    FValues.clear();
    if (name == GermanName) {
        CurrentIndex = 0;
        if (FRules == Rules::Lexicon)
            Untranslated = true;
        return;
    }

    const QString path = FindLanguageFile(Folder, name);
    if (!path.isEmpty()) {
        QByteArray bytes;
        if (!ReadFile(path, bytes)) {
            Untranslated = true;
        } else {
            QStringList lines = SplitLines(DecodeLegacyText(bytes));
            SortLines(lines);
            // Exact duplicates go; lines that differ only in case stay.
            QSet<QString> seen;
            for (const QString &line : std::as_const(lines))
                if (!seen.contains(line)) {
                    seen.insert(line);
                    Texts.append(line);
                }
            for (const QString &line : std::as_const(Texts)) {
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (eq < 0)
                    continue;
                const QString key = line.left(eq).toLower();
                if (!FValues.contains(key))
                    FValues.insert(key, line.mid(eq + 1));
            }
        }
    } else {
        FileMissing = true;
        if (FRules == Rules::Lexicon)
            Untranslated = true;
    }

    if (!Untranslated) {
        const auto cut = [](const QString &v) { return v.left(HeaderCapacity); };
        FileKeyValue = cut(Value(name));
        HelpFile = cut(Value(QStringLiteral("HelpFile")));
        TipFile = cut(Value(QStringLiteral("TipFile")));
        Release = cut(Value(QStringLiteral("Release")));
        const QString code = Value(QStringLiteral("Filter")).left(2);
        if (IsLanguageCode(code))
            Filter = code;
        Date = cut(Value(QStringLiteral("Date")));
        Description = cut(Value(QStringLiteral("Description")));
        ShowTest = cut(Value(QStringLiteral("ShowTest")));
        // The web address is kept whole: cut to the header's capacity it would lead nowhere.
        const QString site = Value(QStringLiteral("Website"));
        if (!site.isEmpty())
            Website = site;
    }

    CurrentIndex = 0;
    for (qsizetype i = 0; i < Languages.size(); ++i) {
        if (NamePart(Languages[i]).compare(Description, Qt::CaseInsensitive) == 0) {
            CurrentIndex = int(i) + 1;
            break;
        }
    }
}

QString TDVLanguage::Translate(int id, const QString &defaultText) const
{
    if (Untranslated)
        return defaultText;
    QString result = defaultText;
    const QString key = QString::number(id);
    const QString text = FValues.value(key);
    if (!text.isEmpty())
        result = text;
    if (ShowTest == QLatin1String("true") || defaultText.isEmpty())
        result = key;
    return result;
}

QString TDVLanguage::PadText(const QString &s)
{
    return QStringLiteral("  ") + s + QStringLiteral("  ");
}

QString TDVLanguage::LanguageFile(const QString &description) const
{
    for (const QString &line : Languages)
        if (NamePart(line).compare(description, Qt::CaseInsensitive) == 0)
            return line.mid(line.indexOf(QLatin1Char('=')) + 1);
    return QString();
}

QString LangText(int id, const char *germanDefault)
{
    const QString text = QString::fromUtf8(germanDefault);
    return Language ? Language->Translate(id, text) : text;
}

QString LanguageFilterCode()
{
    return Language ? Language->Filter : QStringLiteral("DE");
}
