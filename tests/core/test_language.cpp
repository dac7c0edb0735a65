// Language files as translators deliver them: code page 1252 or UTF-8, headers in any section,
// duplicate keys, the translators' id display.
#include "core/DVLNGClass.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Each test gets a fresh temporary folder. folder() ends with a slash because TDVLanguage is given
// the folder as a path prefix.
class LanguageFolder : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString folder() const { return dir.path() + QLatin1Char('/'); }

    // Writing overwrites any earlier file of the same name. Tests rely on this to reuse one file
    // name across cases.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir dir;
};

// "Français" and "Château" in code page 1252 (ç = E7, â = E2, € = 80).
const QByteArray FrenchCp1252 = "[System]\r\n"
                                "Description=Fran\xE7"
                                "ais\r\n"
                                "[Header]\r\n"
                                "HelpFile=DorvaneFR.hlp\r\n"
                                "Filter=FR\r\n"
                                "Release=5.5\r\n"
                                "[Texts]\r\n"
                                "1070=Ch\xE2teau\r\n"
                                "1071=Prix en \x80\r\n";

// A UTF-8 file with bare line feeds and no [Header] section. Filter and Website still count here
// although they stand under [System].
const QByteArray EnglishUtf8 = "[System]\n"
                               "Description=English\n"
                               "Filter=EN\n"
                               "Website=www.example.org/english/wine-cellar\n"
                               "[Texts]\n"
                               "1070=Gr\xC3\xBCner Veltliner\n";

// Only .lng files are counted, so readme.txt leaves the folder empty of languages.
TEST_F(LanguageFolder, FolderWithoutLanguageFilesKeepsBuiltInGerman)
{
    write(QStringLiteral("readme.txt"), "Description=nope\n");
    TDVLanguage lng(folder());
    EXPECT_EQ(lng.FileCount, 0);
    EXPECT_TRUE(lng.Languages.isEmpty());

    // "Deutsch" selects the built-in texts at index 0, with the filter DE and the help file
    // Dorvane.hlp.
    lng.LoadLanguage(QStringLiteral("Deutsch"));
    EXPECT_FALSE(lng.Untranslated);
    EXPECT_EQ(lng.CurrentIndex, 0);
    EXPECT_EQ(lng.Filter, QStringLiteral("DE"));
    EXPECT_EQ(lng.HelpFile, QStringLiteral("Dorvane.hlp"));
    EXPECT_EQ(lng.Translate(1070, QStringLiteral("Wein")), QStringLiteral("Wein"));
    // An empty default shows the id, so a missing text is visible.
    EXPECT_EQ(lng.Translate(40147, QString()), QStringLiteral("40147"));
}

TEST_F(LanguageFolder, ListsEveryLanguageFileSortedByDescription)
{
    write(QStringLiteral("Francais.lng"), FrenchCp1252);
    write(QStringLiteral("English.LNG"), EnglishUtf8);
    write(QStringLiteral("Broken.lng"), "1070=no system section\n");
    write(QStringLiteral("notes.txt"), "[System]\nDescription=Notes\n");
    TDVLanguage lng(folder());

    // The extension matches regardless of case (.lng and .LNG), while notes.txt is ignored. A file
    // without a [System] description is listed as ERROR. Entries are "description=file", sorted by
    // description: English, ERROR, Français.
    EXPECT_EQ(lng.FileCount, 3);
    EXPECT_EQ(lng.Languages, QStringList({QStringLiteral("English=English.LNG"),
                                          QStringLiteral("ERROR=Broken.lng"),
                                          QString::fromUtf8("Français=Francais.lng")}));
    // LanguageFile maps a description back to its file name.
    EXPECT_EQ(lng.LanguageFile(QString::fromUtf8("Français")), QStringLiteral("Francais.lng"));
}

struct EncodingCase {
    const char *label;
    QByteArray bytes;
    int id;
    const char *expectedUtf8;
};

TEST_F(LanguageFolder, DecodesCodePage1252AndUtf8)
{
    const EncodingCase cases[] = {
        {"cp1252", FrenchCp1252, 1070, "Château"},
        {"cp1252 euro", FrenchCp1252, 1071, "Prix en €"},
        {"utf8", EnglishUtf8, 1070, "Grüner Veltliner"},
        {"utf8 bom", QByteArray("\xEF\xBB\xBF") + EnglishUtf8, 1070, "Grüner Veltliner"},
        // Bytes that are no valid UTF-8 make the whole file code page 1252.
        {"mixed",
         QByteArray("1070=Gr\xC3\xBCn\n1071=M\xFC"
                    "ller\n"),
         1070, "GrÃ¼n"},
    };
    // A new TDVLanguage is built for each case, so the rewritten Test.lng is scanned afresh.
    for (const EncodingCase &c : cases) {
        SCOPED_TRACE(c.label);
        write(QStringLiteral("Test.lng"), c.bytes);
        TDVLanguage lng(folder());
        lng.LoadLanguage(QStringLiteral("Test.lng"));
        EXPECT_FALSE(lng.Untranslated);
        EXPECT_EQ(lng.Translate(c.id, QStringLiteral("default")),
                  QString::fromUtf8(c.expectedUtf8));
    }
}

TEST_F(LanguageFolder, LoadedFileSetsHeaderAndCurrentIndex)
{
    write(QStringLiteral("Francais.lng"), FrenchCp1252);
    write(QStringLiteral("English.lng"), EnglishUtf8);
    TDVLanguage lng(folder());

    // The file is found by name, and its [Header] values and the CP1252 description are decoded.
    lng.LoadLanguage(QStringLiteral("Francais.lng"));
    EXPECT_EQ(lng.Description, QString::fromUtf8("Français"));
    EXPECT_EQ(lng.HelpFile, QStringLiteral("DorvaneFR.hlp"));
    EXPECT_EQ(lng.Release, QStringLiteral("5.5"));
    EXPECT_EQ(lng.Filter, QStringLiteral("FR"));
    // Keys the file does not have are emptied, except the two with defaults of their own.
    EXPECT_EQ(lng.TipFile, QString());
    EXPECT_EQ(lng.Date, QString());
    EXPECT_EQ(lng.Website, QStringLiteral("www.dorvane.example"));
    // CurrentIndex is the file's position in the sorted list plus one, since 0 is the built-in
    // German. English is 1, so Français is 2.
    EXPECT_EQ(lng.CurrentIndex, 2); // English=..., Français=...

    EXPECT_FALSE(lng.FileMissing);

    lng.LoadLanguage(QStringLiteral("english.lng")); // found without regard to case
    EXPECT_EQ(lng.CurrentIndex, 1);
    EXPECT_FALSE(lng.FileMissing);
    // The web address is kept whole, beyond the 24 characters of the other header values.
    EXPECT_EQ(lng.Website, QStringLiteral("www.example.org/english/wine-cellar"));
    EXPECT_EQ(lng.Translate(1070, QStringLiteral("Wein")), QString::fromUtf8("Grüner Veltliner"));
    // A text the file lacks keeps its German default.
    EXPECT_EQ(lng.Translate(1071, QStringLiteral("Preis")), QStringLiteral("Preis"));

    lng.LoadLanguage(QStringLiteral("Deutsch"));
    EXPECT_EQ(lng.CurrentIndex, 0);
    EXPECT_FALSE(lng.FileMissing) << "the built-in texts need no file";
    EXPECT_EQ(lng.Translate(1070, QStringLiteral("Wein")), QStringLiteral("Wein"));
    EXPECT_EQ(lng.Filter, QStringLiteral("DE"));
}

// The lines are sorted before lookup, and the first match wins. "1070=A" sorts before "1070=B",
// and "HELPFILE=first.hlp" sorts before "helpfile=second.hlp" because upper case sorts first.
TEST_F(LanguageFolder, DuplicateKeysTakeTheLineThatSortsFirst)
{
    write(QStringLiteral("Dup.lng"), "[A]\n1070=B\n[B]\n1070=A\nhelpfile=second.hlp\n"
                                     "HELPFILE=first.hlp\n1070=B\n");
    TDVLanguage lng(folder());
    lng.LoadLanguage(QStringLiteral("Dup.lng"));
    EXPECT_EQ(lng.Translate(1070, QStringLiteral("x")), QStringLiteral("A"));
    EXPECT_EQ(lng.HelpFile, QStringLiteral("first.hlp"));
    // Exact duplicate lines are kept once.
    EXPECT_EQ(lng.Texts.count(QStringLiteral("1070=B")), 1);
}

TEST_F(LanguageFolder, ShowTestShowsIdsInsteadOfTexts)
{
    // With ShowTest=true, every Translate call returns the id, even for texts the file defines.
    write(QStringLiteral("Test.lng"), "ShowTest=true\n90009=Save?\n");
    TDVLanguage lng(folder());
    lng.LoadLanguage(QStringLiteral("Test.lng"));
    EXPECT_EQ(lng.Translate(90009, QStringLiteral("Speichern?")), QStringLiteral("90009"));
    EXPECT_EQ(lng.Translate(1070, QStringLiteral("Wein")), QStringLiteral("1070"));

    // Only the exact word switches it on.
    write(QStringLiteral("Test.lng"), "ShowTest=True\n90009=Save?\n");
    // "True" with a capital letter does not count, so the file's own text is returned.
    lng.LoadLanguage(QStringLiteral("Test.lng"));
    EXPECT_EQ(lng.Translate(90009, QStringLiteral("Speichern?")), QStringLiteral("Save?"));
}

TEST_F(LanguageFolder, MissingFileOrEmptyNameFallsBackToDefaults)
{
    TDVLanguage lng(folder());
    // A name reaching outside the folder is treated like a missing file. Both clear HelpFile and
    // Description and fall back to the German defaults at index 0.
    for (const QString &name : {QStringLiteral("Missing.lng"), QStringLiteral("../Missing.lng")}) {
        SCOPED_TRACE(name.toStdString());
        lng.LoadLanguage(name);
        EXPECT_FALSE(lng.Untranslated);
        EXPECT_TRUE(lng.FileMissing);
        EXPECT_EQ(lng.HelpFile, QString());
        EXPECT_EQ(lng.Description, QString());
        EXPECT_EQ(lng.Filter, QStringLiteral("DE"));
        EXPECT_EQ(lng.CurrentIndex, 0);
        EXPECT_EQ(lng.Translate(1070, QStringLiteral("Wein")), QStringLiteral("Wein"));
        EXPECT_EQ(lng.Translate(1070, QString()), QStringLiteral("1070"));
    }

    // An empty name marks the language as untranslated. Translate then returns an empty default as
    // it is, not as the id.
    lng.LoadLanguage(QString());
    EXPECT_TRUE(lng.Untranslated);
    EXPECT_EQ(lng.Translate(1070, QStringLiteral("Wein")), QStringLiteral("Wein"));
    EXPECT_EQ(lng.Translate(1070, QString()), QString());
}

TEST_F(LanguageFolder, LanguageCodeIsTakenOnlyAsTwoLetters)
{
    // Two ASCII letters are kept as they are, whatever their case. "ENG" is cut to its first two.
    // Any other value, including an empty one, falls back to DE.
    const struct {
        const char *value;
        const char *expected;
    } cases[] = {
        {"EN", "EN"}, {"it", "it"}, {"ENG", "EN"}, {"E'", "DE"},
        {"1;", "DE"}, {"", "DE"},   {" F", "DE"},  {"\xC3\x84T", "DE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        write(QStringLiteral("Code.lng"), QByteArray("Filter=") + c.value + "\n");
        TDVLanguage lng(folder());
        lng.LoadLanguage(QStringLiteral("Code.lng"));
        EXPECT_EQ(lng.Filter, QString::fromLatin1(c.expected));
    }
}

// Description is cut to 24 characters, exactly "A description far longer".
TEST_F(LanguageFolder, HeaderValuesAreCutToTheirCapacity)
{
    write(QStringLiteral("Long.lng"),
          "Description=A description far longer than the field allows\nLong.lng=Standard text\n");
    TDVLanguage lng(folder());
    lng.LoadLanguage(QStringLiteral("Long.lng"));
    EXPECT_EQ(lng.Description, QStringLiteral("A description far longer"));
    // A line whose key is the file's own name fills FileKeyValue.
    EXPECT_EQ(lng.FileKeyValue, QStringLiteral("Standard text"));
}

TEST_F(LanguageFolder, LexiconKeepsGermanForDeutschAndMissingFiles)
{
    write(QStringLiteral("English.lng"), EnglishUtf8);
    // Under Lexicon rules, both "Deutsch" and a missing file leave the language untranslated. An
    // empty default then comes back empty, not as the id.
    TDVLanguage lng(folder(), TDVLanguage::Rules::Lexicon);
    for (const QString &name : {QStringLiteral("Deutsch"), QStringLiteral("Missing.lng")}) {
        SCOPED_TRACE(name.toStdString());
        lng.LoadLanguage(name);
        EXPECT_TRUE(lng.Untranslated);
        EXPECT_EQ(lng.Translate(1070, QString()), QString());
        EXPECT_EQ(lng.Filter, QStringLiteral("DE"));
    }
    lng.LoadLanguage(QStringLiteral("English.lng"));
    EXPECT_FALSE(lng.Untranslated);
    EXPECT_EQ(lng.Filter, QStringLiteral("EN"));
}

TEST(LanguagePad, PadsWithTwoBlanks)
{
    // PadText puts two blanks on each side of the text.
    EXPECT_EQ(TDVLanguage::PadText(QStringLiteral("Sicherung")), QStringLiteral("  Sicherung  "));
}

} // namespace
