// The language object: lists the language files ("*.lng") of the program directory, loads one
// of them and answers the text of a numeric id, falling back to the German default that the
// caller writes in the code. "Deutsch" means the built-in German texts, no file.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Text of a language file or other file from the original's world: UTF-8 when it starts with
// a UTF-8 byte-order mark or is valid UTF-8, otherwise Windows code page 1252.
QString DecodeLegacyText(const QByteArray &bytes);
// Text in code page 1252; characters the code page lacks become "?".
QByteArray EncodeCp1252(const QString &text);
QString DecodeCp1252(const QByteArray &bytes);

class TDVLanguage
{
public:
    // The lexicon library keeps its built-in German texts also when the file is missing.
    enum class Rules { Program, Lexicon };

    // Lists the language files of the folder (the program directory).
    explicit TDVLanguage(const QString &folder, Rules rules = Rules::Program);

    // Loads the named language file of the folder; "Deutsch" selects the built-in texts.
    void LoadLanguage(const QString &name);
    // The text of the id in the loaded language, or the default.
    QString Translate(int id, const QString &defaultText) const;
    static QString PadText(const QString &s);

    // File name of the language with the given description in Languages (empty when none).
    QString LanguageFile(const QString &description) const;

    QString FileMask = QStringLiteral("*.lng");
    QString Folder;       // folder of the language files
    int FileCount = 0;    // language files found
    int CurrentIndex = 0; // 0: built-in German or unknown; else position in Languages + 1
    bool Untranslated = false;
    // The language named by LoadLanguage has no file in the folder ("Deutsch" needs none): the
    // texts are the German defaults, and the main window tells the user (message 90050).
    bool FileMissing = false;
    QStringList Languages; // sorted, one "description=file name" line per file
    QStringList Texts;     // lines of the loaded file, sorted, exact duplicates dropped

    // Header values of the loaded file, each cut to the capacity the file format allows (the
    // web address excepted: it is kept whole).
    QString FileKeyValue;
    QString HelpFile;
    QString Date;
    QString Release;
    QString Description;
    QString TipFile;
    QString ShowTest;
    QString Filter;  // two-letter language code
    QString Website; // web address without "http://"

    static constexpr int HeaderCapacity = 24;

private:
    void ResetHeader();
    QString Value(const QString &key) const;

    Rules FRules;
    // Lower-cased key -> value of the line that sorts first among the lines with that key.
    QHash<QString, QString> FValues;
};

// The text of the id in the program's language object (the global Language), or the German
// default (UTF-8) while there is none.
QString LangText(int id, const char *germanDefault);

// A language text as tables of texts hold it: the id and the German default (UTF-8).
struct TLangText {
    int Id;
    const char *Default;
};
inline QString LangText(const TLangText &text)
{
    return LangText(text.Id, text.Default);
}

// The two-letter code of the running program's language file ("DE" without one); a code other
// than "DE" shows grape names with digraphs in place of umlauts.
QString LanguageFilterCode();
