// The currency and web-search editors of the settings dialog: what reaches the "Currency" and
// "WebSearch" keys, and when.
#include "tests/setup/SetupFixture.h"

#include "core/DVSystem.h"
#include "platform/registry/RegKey.h"
#include "tests/support/WebSearchOracle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using dv::registry::RegKey;
using dv::registry::RegValue;
using dv::registry::Root;
using dv::setup::TSetup_Dlg;
using dv::shell::MsgIcon;
using dv::shell::MsgResult;

namespace
{

// Adds helpers that read back what the dialog shows and what the registry holds, so each test can
// compare both after driving the dialog's controls.
class SetupLists : public dv::test::SetupTest
{
protected:
    // Collects the rows of ListBox1 in row order, so a test sees exactly the engines the list
    // offers, filtered or not.
    static QStringList listed(TSetup_Dlg &dialog)
    {
        QStringList names;
        auto *list = child<QListWidget>(dialog, "ListBox1");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // Keeps the values' order, so comparing against a list also checks the order in which the key
    // returns its values.
    static QStringList valueNames(const QList<RegValue> &values)
    {
        QStringList names;
        for (const RegValue &v : values)
            names << v.name;
        return names;
    }
    // Searches the WebSearch key by exact value name. When no value matches it returns an empty
    // array, which the caller cannot tell apart from a value stored with no bytes.
    static QByteArray bytesOf(const char *name)
    {
        for (const RegValue &v : values("WebSearch"))
            if (v.name == QString::fromUtf8(name))
                return v.bytes;
        return QByteArray();
    }
    // Builds the object name from n. In these tests Edit1 holds the engine name, Edit2 the home
    // URL, Edit3 the query URL and Edit4 the description.
    static QLineEdit *edit(TSetup_Dlg &dialog, int n)
    {
        return child<QLineEdit>(dialog, QStringLiteral("Edit%1").arg(n).toLatin1().constData());
    }
    // The tests below expect this click to validate the dialog and, when nothing is refused, to
    // write the settings.
    static void ok(TSetup_Dlg &dialog) { child<QPushButton>(dialog, "OKBtn")->click(); }
};

// --- Currencies ------------------------------------------------------------------------------

TEST_F(SetupLists, CancelAfterUebernehmenKeepsOnlyTheCurrencies)
{
    // Seeds one currency besides the euro, so row 1 of the combo is US-Dollar. The seeded engine
    // gives WebSearch content whose survival of Cancel the test can check.
    writeCurrency(QStringLiteral("US-Dollar"), QStringLiteral("$=0,95"));
    writeEngine(engine("DE", "Suche"));
    // Snapshots taken before the dialog opens; after Cancel both keys must still equal them, while
    // Currency does change.
    const auto setupBefore = values("Setup");
    const auto searchBefore = values("WebSearch");
    auto dialog = open();
    auto *rate = child<QLineEdit>(*dialog, "RCEdit");
    auto *save = child<QPushButton>(*dialog, "WaehrungSaveBtn");
    // Row 0 is the euro, and row 1 picks the seeded dollar, whose rate and sign fill the edit and
    // the label.
    child<QComboBox>(*dialog, "ComBWaehrung")->setCurrentIndex(1);
    EXPECT_TRUE(rate->isEnabled());
    EXPECT_EQ(rate->text(), QStringLiteral("0,95"));
    EXPECT_EQ(child<QLabel>(*dialog, "LWSign")->text(), QStringLiteral("$"));
    // The save button stays off until the shown rate has been changed.
    EXPECT_FALSE(save->isEnabled());
    typeInto(rate, QStringLiteral("1,1"));
    EXPECT_TRUE(save->isEnabled());
    // The currency save button writes at once rather than on OK; this write is what survives the
    // Cancel below.
    save->click();
    EXPECT_FALSE(save->isEnabled());

    // Leaves unsaved work for Cancel to drop: a ticked checkbox and a new engine, neither of which
    // may reach Setup or WebSearch.
    child<QCheckBox>(*dialog, "CBEnde")->click();
    dialog->SelectNode(TSetup_Dlg::WebSearchNode);
    child<QToolButton>(*dialog, "SPNeu")->click();
    child<QPushButton>(*dialog, "CancelBtn")->click();

    // Cancel must discard the pending changes without showing any message box.
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
    EXPECT_FALSE(dialog->SettingsSaved());
    // Only the rate written by the save button arrives, with the sign kept before "=": "$=1,1".
    EXPECT_EQ(values("Currency"), (QList<RegValue>{RegValue::string(QStringLiteral("US-Dollar"),
                                                                    QStringLiteral("$=1,1"))}));
    EXPECT_EQ(values("Setup"), setupBefore);
    EXPECT_EQ(values("WebSearch"), searchBefore);
}

TEST_F(SetupLists, ATypedRateMustBeANumberAboveZero)
{
    writeCurrency(QStringLiteral("US-Dollar"), QStringLiteral("$=0,95"));
    auto dialog = open();
    child<QComboBox>(*dialog, "ComBWaehrung")->setCurrentIndex(1);
    auto *rate = child<QLineEdit>(*dialog, "RCEdit");
    auto *save = child<QPushButton>(*dialog, "WaehrungSaveBtn");
    // Each text here is refused: zero in two spellings, empty text, a non-number, a negative
    // number, and a number with two commas.
    for (const char *typed : {"0", "0,0", "", "abc", "-1", "1,2,3"}) {
        // Cleared on each round, so the size check counts only the message for this text.
        shell.prompter->messages.clear();
        typeInto(rate, QString::fromLatin1(typed));
        // An invalid rate keeps saving disabled even before the edit is left.
        EXPECT_FALSE(save->isEnabled()) << typed;
        // Leaving the edit refuses the rate and shows the one in force.
        emit rate->editingFinished();
        ASSERT_EQ(shell.prompter->messages.size(), 1) << typed;
        // The message quotes the text exactly as typed, so the empty case shows an empty pair of
        // quotes.
        EXPECT_EQ(shell.prompter->messages[0].text,
                  QString::fromUtf8("Der Umrechnungskurs \"%1\" ist ungültig. Bitte geben Sie eine "
                                    "Zahl größer als 0 ein, zum Beispiel 1,95583.")
                      .arg(QString::fromLatin1(typed)));
        // The edit falls back to the stored rate, not to any earlier typed text.
        EXPECT_EQ(rate->text(), QStringLiteral("0,95")) << typed;
    }
    shell.prompter->messages.clear();
    // A dot as decimal separator is accepted and stored as typed, "$=1.08", without being
    // rewritten to a comma.
    typeInto(rate, QStringLiteral("1.08"));
    emit rate->editingFinished();
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    EXPECT_TRUE(save->isEnabled());
    save->click();
    // Reads the registry directly and checks the single string stored under the currency's name.
    EXPECT_EQ(RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Currency")),
                           RegKey::Mode::ReadOnly)
                  .readString(QStringLiteral("US-Dollar")),
              QStringLiteral("$=1.08"));

    // The euro's rate is not to be changed.
    child<QComboBox>(*dialog, "ComBWaehrung")->setCurrentIndex(0);
    // Row 0 disables the edit and shows the euro's fixed rate with two decimals, "1,00".
    EXPECT_FALSE(rate->isEnabled());
    EXPECT_EQ(rate->text(), QStringLiteral("1,00"));
}

TEST_F(SetupLists, ACurrencyNumberOutsideTheTableShowsAndStoresTheEuro)
{
    writeCurrency(QStringLiteral("US-Dollar"), QStringLiteral("$=0,95"));
    // With one seeded currency only rows 0 and 1 exist, so 2 lies just past the table and 7 well
    // past it.
    for (const int stored : {7, 2}) {
        writeSetupInteger("DefCurrency", stored);
        auto dialog = open();
        EXPECT_EQ(child<QComboBox>(*dialog, "ComBWaehrung")->currentIndex(), 0);
        EXPECT_EQ(child<QLabel>(*dialog, "LWSign")->text(), QString::fromUtf8("€"));
        // OK writes DefCurrency back, so the out-of-range number is replaced by 0 in the stored
        // settings.
        ok(*dialog);
        // Uses this->stored() because the loop variable named stored hides the fixture's member.
        EXPECT_EQ(this->stored().DefCurrency, 0);
    }
}

// --- Web search ------------------------------------------------------------------------------

TEST_F(SetupLists, EditsTheEngineShownWhenTheListIsFiltered)
{
    // Two EN and two DE engines are written in this order and only the DE ones are listed. Row 1
    // is therefore Delta, although Delta is the fourth value in the key.
    for (const char *name : {"Alpha", "Gamma"})
        writeEngine(engine("EN", name));
    writeEngine(engine("DE", "Beta"));
    writeEngine(engine("DE", "Delta"));
    // Alpha's stored bytes are kept to show that saving leaves an unlisted engine untouched.
    const QByteArray alpha = bytesOf("Alpha");
    auto dialog = open();
    dialog->SelectNode(TSetup_Dlg::WebSearchNode);
    EXPECT_EQ(listed(*dialog), (QStringList{QStringLiteral("Beta"), QStringLiteral("Delta")}));
    // Label6 follows the engine's zero-based place in the key, not its row: Beta is listed first
    // but is third in the key (2), and Delta is fourth (3).
    EXPECT_EQ(child<QLabel>(*dialog, "Label6")->text(), QStringLiteral("2"));
    EXPECT_EQ(edit(*dialog, 1)->text(), QStringLiteral("Beta"));
    child<QListWidget>(*dialog, "ListBox1")->setCurrentRow(1);
    EXPECT_EQ(child<QLabel>(*dialog, "Label6")->text(), QStringLiteral("3"));
    EXPECT_EQ(edit(*dialog, 2)->text(), QStringLiteral("www.delta.example"));

    // Writes an optional screenshot when DV_SHOT_DIR is set; this has no effect on the test's
    // outcome.
    if (const QByteArray shots = qgetenv("DV_SHOT_DIR"); !shots.isEmpty())
        dialog->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/setup-websearch.png"));
    // Renaming Delta through Edit1 updates its row in the list at once.
    typeInto(edit(*dialog, 1), QStringLiteral("Kappa"));
    typeInto(edit(*dialog, 3), QStringLiteral("https://kappa.example/?q=%s"));
    EXPECT_EQ(listed(*dialog), (QStringList{QStringLiteral("Beta"), QStringLiteral("Kappa")}));
    ok(*dialog);
    EXPECT_TRUE(dialog->SettingsSaved());

    // Renamed: the engine's value goes under its new name, the old one is gone.
    EXPECT_EQ(valueNames(values("WebSearch")),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Gamma"), QStringLiteral("Beta"),
                           QStringLiteral("Kappa")}));
    // The expected Kappa record is Delta's record with only the name and query URL replaced,
    // encoded by the oracle.
    TWebSearchRec kappa = engine("DE", "Delta");
    kappa.Name = QStringLiteral("Kappa");
    kappa.QueryURL = QStringLiteral("https://kappa.example/?q=%s");
    EXPECT_EQ(bytesOf("Kappa"), dv::test::WebSearchOracleBytes(kappa));
    // The unlisted engine's bytes are identical to those read before the dialog opened.
    EXPECT_EQ(bytesOf("Alpha"), alpha);
    EXPECT_EQ(bytesOf("Beta"), dv::test::WebSearchOracleBytes(engine("DE", "Beta")));
}

TEST_F(SetupLists, OnlyEnginesOfAnotherLanguageCannotBeWrittenOver)
{
    // The only engine is English, so the DE list starts empty.
    writeEngine(engine("EN", "Alpha"));
    const auto before = values("WebSearch");
    auto dialog = open();
    dialog->SelectNode(TSetup_Dlg::WebSearchNode);
    EXPECT_TRUE(listed(*dialog).isEmpty());
    // With nothing selected, the four edits and the delete, colour, move and font controls are
    // disabled; only SPNeu stays usable.
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(edit(*dialog, n)->isEnabled()) << n;
    for (const char *control : {"SPDelete", "ColorBtn99", "UpDown1Down"})
        EXPECT_FALSE(child<QWidget>(*dialog, control)->isEnabled()) << control;
    EXPECT_FALSE(child<QFontComboBox>(*dialog, "FontComboBox1")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(*dialog, "SPNeu")->isEnabled());
    // The bold key has no engine to change.
    QTest::keyClick(dialog.get(), Qt::Key_B,
                    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // OK still saves the settings, but WebSearch must come back exactly as it was before.
    ok(*dialog);
    EXPECT_TRUE(dialog->SettingsSaved());
    EXPECT_EQ(values("WebSearch"), before);
}

TEST_F(SetupLists, TwoNewEnginesAreBothSaved)
{
    auto dialog = open();
    dialog->SelectNode(TSetup_Dlg::WebSearchNode);
    // Edit1's point size before any change; the expected records store it as their FontSize.
    const int fontSize = edit(*dialog, 1)->font().pointSize();
    child<QToolButton>(*dialog, "SPNeu")->click();
    // Focus moves to the name edit; the check is waived when the dialog is not the active window.
    EXPECT_TRUE(edit(*dialog, 1)->hasFocus() || !dialog->isActiveWindow());
    typeInto(edit(*dialog, 2), QStringLiteral("www.finder.example"));
    typeInto(edit(*dialog, 3), QStringLiteral("www.finder.example/?q=%s"));
    typeInto(edit(*dialog, 4), QStringLiteral("Finder Suche"));
    // Queued answer for the colour dialog that ColorBtn99 opens. The colour is stored with red in
    // the low byte, so R 0x00, G 0x80, B 0xFF give 0x00FF8000.
    shell.fileDialogs->colorAnswers << QColor(0x00, 0x80, 0xFF);
    child<QToolButton>(*dialog, "ColorBtn99")->click();
    // Ctrl+Alt+Shift+B sets bold for the selected engine, and Edit1's font shows it.
    QTest::keyClick(dialog.get(), Qt::Key_B,
                    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(edit(*dialog, 1)->font().bold());
    child<QToolButton>(*dialog, "UpDown1Up")->click();
    EXPECT_EQ(listed(*dialog), (QStringList{QStringLiteral("Neu"), QStringLiteral("Neu 2")}));
    // Neu is stored bold, so a plain Edit1 here means the shown engine is no longer Neu.
    EXPECT_FALSE(edit(*dialog, 1)->font().bold());
    ok(*dialog);
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();

    // Both engines are written in list order, and nothing else is written.
    EXPECT_EQ(valueNames(values("WebSearch")),
              (QStringList{QStringLiteral("Neu"), QStringLiteral("Neu 2")}));
    TWebSearchRec first;
    first.LangCode = QStringLiteral("DE");
    first.Name = QStringLiteral("Neu");
    first.Description = QStringLiteral("Finder Suche");
    first.HomeURL = QStringLiteral("www.finder.example");
    first.QueryURL = QStringLiteral("www.finder.example/?q=%s");
    // The expected defaults for a new engine are DE, Arial and Edit1's point size.
    first.FontName = QStringLiteral("Arial");
    first.FontSize = quint8(fontSize);
    first.Bold = 1;
    first.Color = 0x00FF8000;
    EXPECT_EQ(bytesOf("Neu"), dv::test::WebSearchOracleBytes(first));
    // The second engine keeps the record's defaults apart from language, name and font.
    TWebSearchRec second;
    second.LangCode = QStringLiteral("DE");
    second.Name = QStringLiteral("Neu 2");
    second.FontName = QStringLiteral("Arial");
    second.FontSize = quint8(fontSize);
    EXPECT_EQ(bytesOf("Neu 2"), dv::test::WebSearchOracleBytes(second));
}

TEST_F(SetupLists, DeletingAnEngineDeletesIt)
{
    // EN Gamma sits between the two DE engines in the key and is not listed.
    writeEngine(engine("DE", "Beta"));
    writeEngine(engine("EN", "Gamma"));
    writeEngine(engine("DE", "Delta"));
    auto dialog = open();
    dialog->SelectNode(TSetup_Dlg::WebSearchNode);
    // Answers are used in order: the first confirmation is refused and the next one accepted.
    shell.prompter->answers << MsgResult::No << MsgResult::Yes;
    // The delete asks about Beta, the selected first row, and is answered No, so both rows remain.
    child<QToolButton>(*dialog, "SPDelete")->click();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Wollen Sie den Datensatz \"Beta\" wirklich löschen?"));
    EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Confirmation);
    EXPECT_EQ(shell.prompter->messages[0].buttons, dv::shell::kYesNo);
    EXPECT_EQ(listed(*dialog), (QStringList{QStringLiteral("Beta"), QStringLiteral("Delta")}));

    // After this click Beta is gone and Delta is shown; OK then writes the key without Beta, while
    // the unlisted Gamma stays.
    child<QToolButton>(*dialog, "UpDown1Down")->click();
    EXPECT_EQ(listed(*dialog), QStringList{QStringLiteral("Delta")});
    EXPECT_EQ(edit(*dialog, 1)->text(), QStringLiteral("Delta"));
    ok(*dialog);
    EXPECT_EQ(valueNames(values("WebSearch")),
              (QStringList{QStringLiteral("Gamma"), QStringLiteral("Delta")}));
}

TEST_F(SetupLists, EnginesNeedNamesOfTheirOwn)
{
    writeEngine(engine("DE", "Beta"));
    writeEngine(engine("DE", "Delta"));
    const auto setupBefore = values("Setup");
    const auto searchBefore = values("WebSearch");
    auto dialog = open();
    // Pending changes that a refused OK must not write.
    child<QCheckBox>(*dialog, "CBEnde")->click();
    dialog->SelectNode(TSetup_Dlg::WebSearchNode);
    // Selects Delta, the engine to rename.
    child<QListWidget>(*dialog, "ListBox1")->setCurrentRow(1);
    // "beta" differs from Beta only in case and is still refused as a duplicate.
    const struct {
        const char *typed;
        const char *message;
    } cases[] = {
        {"beta", "Der Name \"beta\" wird für mehrere Suchmaschinen verwendet. Bitte geben Sie "
                 "jeder Suchmaschine einen eigenen Namen."},
        {"", "Bitte geben Sie jeder Suchmaschine einen Namen."},
    };
    for (const auto &c : cases) {
        shell.prompter->messages.clear();
        // Moves to node 0 first, so the refusal must bring back the web-search page with the
        // offending engine.
        dialog->SelectNode(0);
        typeInto(edit(*dialog, 1), QString::fromLatin1(c.typed));
        // OK is refused: exactly one message, the dialog stays open, nothing is saved and both
        // keys are unchanged.
        ok(*dialog);
        ASSERT_EQ(shell.prompter->messages.size(), 1) << c.typed;
        EXPECT_EQ(shell.prompter->messages[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->SettingsSaved());
        // The dialog shows the engine to rename.
        EXPECT_EQ(child<QLabel>(*dialog, "Label6")->text(), QStringLiteral("1"));
        EXPECT_EQ(values("Setup"), setupBefore);
        EXPECT_EQ(values("WebSearch"), searchBefore);
    }
}

} // namespace
