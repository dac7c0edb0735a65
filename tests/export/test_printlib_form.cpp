// The print assistant: its tree and catalogue, the range and marking choices over the data
// module's filter, the printer, and the dispatcher that hands the chosen entry to its layout.
#include "tests/export/test_printlib_fixture.h"

#include "core/DVSystem.h"
#include "export/ExportMain.h"
#include "export/ReportCatalogue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

using namespace dv::exportlib;

namespace
{

// A layout that records what the dispatcher handed it.
struct LayoutCall {
    // Name under which the factory built the layout, so a test can tell which entry reached which
    // layout, e.g. "TForm5" for the stock list.
    QString layout;
    // Held by value: each record keeps the request as it was at the call, whatever the dispatcher
    // does with its own afterwards.
    TPrintRequest request;
};

// Stands in for every layout the factory builds: each PrintReport call is appended to the
// fixture's shared list, then the optional action runs, which lets a test look at the form while a
// layout is running or make the layout throw.
class FakeLayout : public TReportLayout
{
public:
    // The call list is bound by reference, so every layout built by one fixture appends to the
    // same list. The action is copied here, so a layoutAction assigned later reaches only layouts
    // built after that.
    FakeLayout(TLayoutContext &context, QString name, QList<LayoutCall> &calls,
               std::function<void()> action)
        : TReportLayout(context), m_name(std::move(name)), m_calls(calls),
          m_action(std::move(action))
    {
    }
    void PrintReport(const TPrintRequest &request) override
    {
        // Recorded before the action runs, so a call is listed even when the action throws.
        m_calls << LayoutCall{m_name, request};
        // An empty function means the layout only records.
        if (m_action)
            m_action();
    }

private:
    QString m_name;
    QList<LayoutCall> &m_calls;
    std::function<void()> m_action;
};

// Opens the assistant over the small cellar with a layout factory that hands out FakeLayouts, so
// the dispatcher's requests can be checked without drawing any report.
class AssistantTest : public dv::test::PrintLibTest
{
protected:
    // The assistant as the entry point opens it, with fake layouts for every name but those
    // in `missing`.
    TExportForm &open(bool hideFinished = false, const QStringList &missing = {})
    {
        // The old form goes first, before the data module it was built over is replaced by the
        // next line.
        form.reset();
        damo = makeDaMo(hideFinished);
        form = std::make_unique<TExportForm>(para, *damo);
        // Every layout name the form asks for gets a FakeLayout, except the names in `missing`,
        // which get nullptr. The form then shows its "not yet available" message instead of
        // calling anything, as the missing-layout test checks.
        form->SetLayoutFactory(
            [this, missing](const QString &name,
                            TLayoutContext &context) -> std::unique_ptr<TReportLayout> {
                // `missing` is captured by value, so the list lives as long as the factory does,
                // not just as long as the call to open.
                if (missing.contains(name))
                    return nullptr;
                // layoutAction is read from the fixture when the factory runs, not when open is
                // called.
                return std::make_unique<FakeLayout>(context, name, calls, layoutAction);
            });
        return *form;
    }

    // Finds a child widget by its object name. A missing one only fails the test through
    // EXPECT_NE; nullptr is still returned to the caller.
    template <typename T = QWidget> T *control(const char *name) const
    {
        T *w = form->findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Selects the leaf with that text.
    void pick(const QString &leaf)
    {
        auto *tree = control<QTreeWidget>("TreeView1");
        const auto found = tree->findItems(leaf, Qt::MatchExactly | Qt::MatchRecursive);
        // An ASSERT in a helper leaves only the helper: the test goes on with the old selection,
        // so any later checks fail as well.
        ASSERT_EQ(found.size(), 1) << leaf.toStdString();
        tree->setCurrentItem(found[0]);
    }

    // Sets the entry box and then calls the form's change handler directly, so the form updates
    // its copies, range and sort controls for the new entry.
    void chooseEntry(int position)
    {
        auto *items = control<QComboBox>("CBPrintItem");
        items->setCurrentIndex(position);
        form->CBPrintItemChange();
    }

    // The entry names in box order; their count is what each tree leaf offers.
    QStringList entryNames() const
    {
        auto *items = control<QComboBox>("CBPrintItem");
        QStringList out;
        for (int i = 0; i < items->count(); ++i)
            out << items->itemText(i);
        return out;
    }

    std::unique_ptr<TDaMo> damo;
    std::unique_ptr<TExportForm> form;
    QList<LayoutCall> calls;
    std::function<void()> layoutAction;
};

// Without a StartMode the fixture's StartMode 1 selects the labels leaf on opening. The checks
// cover the captions and which print controls each label entry enables.
TEST_F(AssistantTest, TreeOffersTheEntriesOfEachKindAndStartsOnTheLabels)
{
    TExportForm &f = open();
    EXPECT_EQ(f.ReportKind(), TReportKind::StorageLabels);
    EXPECT_EQ(control<QTreeWidget>("TreeView1")->currentItem()->text(0),
              QStringLiteral("Etiketten"));
    EXPECT_EQ(entryNames(), (QStringList{"Einlagerungsetikett (blanko)", "Einlagerungsetikett"}));
    EXPECT_EQ(control<QAbstractButton>("DruckenBtn")->text(), QStringLiteral(" Drucken "));
    EXPECT_EQ(control<QGroupBox>("GroupBox3")->title(), QStringLiteral(" Druckbereich "));
    EXPECT_EQ(control<QLabel>("Label7")->text(), QStringLiteral("Zweckform No. 3481 (70x41mm)"));
    EXPECT_EQ(control<QLabel>("Label9")->text(),
              QStringLiteral("Verwenden Sie diese Etiketten zur \"Erfassung von Einzelflaschen\""));
    // The blank labels take copies and no range.
    EXPECT_TRUE(control<QSpinBox>("SPEAnzahlKopien")->isEnabled());
    EXPECT_FALSE(control<QRadioButton>("RBPrintRange")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>("RBPrintAll")->isChecked());
    EXPECT_FALSE(control<QComboBox>("CBIndex")->isEnabled());
    // The second entry (the storage label) switches from copies to a range: copies is greyed out,
    // and range, sort index and marking become available.
    chooseEntry(1);
    EXPECT_FALSE(control<QSpinBox>("SPEAnzahlKopien")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>("RBPrintRange")->isEnabled());
    EXPECT_TRUE(control<QComboBox>("CBIndex")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>("RBPrintMark")->isEnabled());

    // Entry counts per leaf: 2 + 4 + 2 + 5 + 3 + 1 = 17 entries across the six leaves.
    const std::pair<const char *, int> kinds[] = {{"Etiketten", 2},    {"Formulare", 4},
                                                  {"Karteikarten", 2}, {"Listen", 5},
                                                  {"Cuvorá Tags", 3},  {"HTML", 1}};
    for (const auto &[leaf, count] : kinds) {
        pick(QString::fromUtf8(leaf));
        EXPECT_EQ(entryNames().size(), count) << leaf;
    }
    // The numbers 1 and 6 stand for no kind.
    EXPECT_EQ(f.Catalogue().Names(TReportKind{1}), QStringList());
    EXPECT_EQ(f.Catalogue().Names(TReportKind{6}), QStringList());
    EXPECT_EQ(f.Catalogue().Entry(TReportKind::Lists, 2).Name, QStringLiteral("Subskription"));
    EXPECT_EQ(f.Catalogue().Entry(TReportKind::Lists, 0).Orientation, QStringLiteral("Querformat"));

    // A group is never left selected; the export leaf has no preview and no printer.
    control<QTreeWidget>("TreeView1")
        ->setCurrentItem(control<QTreeWidget>("TreeView1")->topLevelItem(1));
    // Selecting the second top-level item, a group, leaves the HTML leaf current. This switches
    // the kind to the export, with its own button and group captions.
    EXPECT_EQ(control<QTreeWidget>("TreeView1")->currentItem()->text(0), QStringLiteral("HTML"));
    EXPECT_EQ(f.ReportKind(), TReportKind::HtmlExport);
    EXPECT_EQ(control<QAbstractButton>("DruckenBtn")->text(), QStringLiteral(" Export "));
    EXPECT_EQ(control<QGroupBox>("GroupBox3")->title(), QStringLiteral(" Exportbereich "));
    EXPECT_FALSE(control<QAbstractButton>("VorschauBtn")->isEnabled());
    EXPECT_FALSE(control<QAbstractButton>("DruckEigenschaftBtn")->isEnabled());
    dv::test::saveShot(f, QStringLiteral("print-assistant"));
}

// StartMode 2 opens on the HTML export and StartMode 0 selects nothing. With no selection, both
// buttons do nothing: no layout call and no message.
TEST_F(AssistantTest, StartModesChooseTheFirstLeafOfTheirGroupOrNothing)
{
    para.StartMode = 2;
    EXPECT_EQ(open().ReportKind(), TReportKind::HtmlExport);
    para.StartMode = 0;
    TExportForm &f = open();
    EXPECT_EQ(f.ReportKind(), TReportKind::None);
    EXPECT_EQ(control<QTreeWidget>("TreeView1")->currentItem(), nullptr);
    control<QAbstractButton>("DruckenBtn")->click();
    control<QAbstractButton>("VorschauBtn")->click();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

// Checks what the dispatcher puts into each request: the layout name, Mode, Print, Range, From/To
// and Copies, for each kind of entry.
TEST_F(AssistantTest, DispatcherHandsEachEntryToItsLayoutWithModeRangeAndCopies)
{
    TExportForm &f = open();
    // Blank labels: whole sheets of 21, the copies asked.
    control<QSpinBox>("SPEAnzahlKopien")->setValue(2);
    control<QAbstractButton>("VorschauBtn")->click();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].layout, QStringLiteral("TForm2"));
    EXPECT_EQ(calls[0].request.Mode, 1);
    EXPECT_FALSE(calls[0].request.Print);
    // To is 21 for the blank labels, one whole sheet, even though no range was chosen.
    EXPECT_EQ(calls[0].request.To, 21);
    EXPECT_FALSE(calls[0].request.Range);
    EXPECT_EQ(calls[0].request.Copies, 2);
    EXPECT_EQ(calls[0].request.Name, QStringLiteral("Einlagerungsetikett (blanko)"));

    // Range 2 to 3 of the stock list, sorted by vintage.
    pick(QStringLiteral("Listen"));
    // Sort index 5 is the vintage sort, which the request carries as SortText "Jahrgang".
    control<QComboBox>("CBIndex")->setCurrentIndex(5);
    control<QRadioButton>("RBPrintRange")->click();
    // The range maximum is the number of listed wines: the five written minus the one from another
    // catalogue, which is never listed.
    EXPECT_EQ(control<QSpinBox>("SPEDruckenBis")->maximum(), 4);
    control<QSpinBox>("SPEDruckenVon")->setValue(2);
    control<QSpinBox>("SPEDruckenBis")->setValue(3);
    control<QAbstractButton>("DruckenBtn")->click();
    ASSERT_EQ(calls.size(), 2);
    const TPrintRequest &r = calls[1].request;
    EXPECT_EQ(calls[1].layout, QStringLiteral("TForm5"));
    EXPECT_TRUE(r.Print);
    EXPECT_EQ(r.Mode, 1);
    EXPECT_TRUE(r.Range);
    EXPECT_EQ(r.From, 2);
    EXPECT_EQ(r.To, 3);
    EXPECT_EQ(r.SortText, QStringLiteral("Jahrgang"));
    // Lune Rouge (2010) is the oldest vintage, so it comes first once the data module is sorted.
    EXPECT_EQ(names(damo->QWein).first(), QStringLiteral("Lune Rouge")) << "sorted by vintage";
    // InRange includes both bounds: 2 and 3 are in, while 1 and 4 fall outside the range 2..3.
    EXPECT_TRUE(r.InRange(2) && r.InRange(3) && !r.InRange(1) && !r.InRange(4));

    // "Alle" with From = To = 1 is no range.
    control<QRadioButton>("RBPrintAll")->click();
    control<QAbstractButton>("DruckenBtn")->click();
    // With "Alle", Range is false and InRange(4) holds, although To was last set to 3. Without a
    // range, the bounds are not applied.
    EXPECT_FALSE(calls.last().request.Range);
    EXPECT_EQ(calls.last().request.From, 1);
    EXPECT_TRUE(calls.last().request.InRange(4));

    // The index cards' second entry is the cellar-book card's.
    pick(QStringLiteral("Karteikarten"));
    chooseEntry(1);
    control<QAbstractButton>("VorschauBtn")->click();
    EXPECT_EQ(calls.last().layout, QStringLiteral("TForm7"));
    EXPECT_EQ(calls.last().request.Mode, 2);

    // The tag lists get their mode like every layout; they read their rows themselves.
    pick(QStringLiteral("Cuvorá Tags"));
    chooseEntry(2);
    control<QAbstractButton>("VorschauBtn")->click();
    EXPECT_EQ(calls.last().layout, QStringLiteral("TForm8"));
    EXPECT_EQ(calls.last().request.Mode, 3);

    pick(QStringLiteral("HTML"));
    control<QAbstractButton>("DruckenBtn")->click();
    EXPECT_EQ(calls.last().layout, QStringLiteral("HTML"));
    EXPECT_TRUE(f.isEnabled());
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

// Uses real key and mouse events, so the values the form reads come from the widgets as a user
// would leave them.
TEST_F(AssistantTest, AGreyedOutCopiesBoxPrintsOneCopyAndTheAddressRangeCountsAddresses)
{
    // Four more merchants: six in all, against four wines.
    {
        // A separate data module writes the extra merchants inside this block, so it is gone
        // before open() builds the form's own. Two "H" addresses from the cellar plus these four
        // make six merchants.
        const std::unique_ptr<TDaMo> dm = makeDaMo();
        dv::data::RowWriter merchants(dm->DbDV, QStringLiteral("WAdress"),
                                      {QStringLiteral("Z_Name2"), QStringLiteral("Z_HE_Kennz")});
        for (const char *name : {"Bacchus", "Cava Kontor", "Dionysos", "Enoteca Rossi"})
            merchants.write({QString::fromLatin1(name), QStringLiteral("H")});
    }
    TExportForm &f = open();
    // Shown so that focus and the simulated key clicks reach the widgets.
    f.show();

    // Three copies of the blank labels, then the bottle labels, whose box is greyed out.
    auto *copies = control<QSpinBox>("SPEAnzahlKopien");
    // Selecting the text first makes the typed "3" replace the shown 1 instead of being added to
    // it.
    copies->selectAll();
    QTest::keyClicks(copies, QStringLiteral("3"));
    auto *entries = control<QComboBox>("CBPrintItem");
    entries->setFocus();
    QTest::keyClick(entries, Qt::Key_Down);
    ASSERT_EQ(entries->currentIndex(), 1);
    EXPECT_FALSE(copies->isEnabled());
    EXPECT_EQ(copies->value(), 3) << "the box keeps what it shows";
    QTest::mouseClick(control<QPushButton>("DruckenBtn"), Qt::LeftButton);
    ASSERT_EQ(calls.size(), 1);
    // The greyed-out box still shows 3, but the request asks for one copy.
    EXPECT_EQ(calls[0].request.Copies, 1);
    // Back on the blank labels the three copies count again.
    QTest::keyClick(entries, Qt::Key_Up);
    QTest::mouseClick(control<QPushButton>("DruckenBtn"), Qt::LeftButton);
    EXPECT_EQ(calls.last().request.Copies, 3);

    // The merchants' list ranges over its six merchants.
    pick(QStringLiteral("Listen"));
    entries->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(entries, Qt::Key_Down);
    ASSERT_EQ(entries->currentIndex(), 3);
    QTest::mouseClick(control<QRadioButton>("RBPrintRange"), Qt::LeftButton);
    auto *to = control<QSpinBox>("SPEDruckenBis");
    // The merchants' list ranges over its six addresses, not over the four wines.
    EXPECT_EQ(to->maximum(), 6);
    to->selectAll();
    QTest::keyClicks(to, QStringLiteral("6"));
    EXPECT_EQ(to->value(), 6);
    QTest::mouseClick(control<QPushButton>("DruckenBtn"), Qt::LeftButton);
    EXPECT_EQ(calls.last().request.To, 6);
    // The producers' list has two.
    QTest::keyClick(entries, Qt::Key_Down);
    // The producers' list: Gut Talberg and Château Lune, the two "E" addresses.
    EXPECT_EQ(to->maximum(), 2);
    // The stock list counts its wines again.
    entries->setCurrentIndex(0);
    QTest::keyClick(entries, Qt::Key_Down);
    QTest::keyClick(entries, Qt::Key_Up);
    EXPECT_EQ(to->maximum(), 4);
    f.hide();
}

TEST_F(AssistantTest, AMissingLayoutOrAFailingOneLeavesTheWindowUsable)
{
    // TForm3 is left out of the factory, so the forms leaf's first entry has no layout.
    TExportForm &f = open(false, {QStringLiteral("TForm3")});
    pick(QStringLiteral("Formulare"));
    control<QAbstractButton>("VorschauBtn")->click();
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Dieser Bericht ist in dieser Version noch nicht verfügbar."));

    pick(QStringLiteral("Cuvorá Tags"));
    // While the layout runs, the action checks that the form is disabled, moves QWein off its
    // first record, and throws a database error. The form must show the translated error, enable
    // itself again and put QWein back on the first wine.
    layoutAction = [this] {
        EXPECT_FALSE(form->isEnabled()) << "disabled while a layout runs";
        damo->QWein.next();
        throw dv::db::EngineError(dv::db::TableNotFound, QStringLiteral("Table does not exist."));
    };
    control<QAbstractButton>("DruckenBtn")->click();
    ASSERT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_EQ(shell.prompter->messages[1].text,
              QStringLiteral("Fehler in der Programmbibliothek!\r\n[Eine Tabelle der Datenbank "
                             "ist nicht vorhanden.]"));
    EXPECT_EQ(shell.prompter->messages[1].icon, dv::shell::MsgIcon::Error);
    EXPECT_TRUE(f.isEnabled());
    EXPECT_EQ(damo->QWein.recNo(), 1) << "back on the first wine";
}

TEST_F(AssistantTest, AllAndRangeKeepDrunkUpWinesOutAndMarkingShowsTheMarkedWine)
{
    // Drunk-up wines are hidden: of the four listed wines, Lune Rouge drops out, which leaves
    // three.
    open(true);
    pick(QStringLiteral("Listen"));
    EXPECT_EQ(damo->QWein.recordCount(), 3);
    // Marking lists only the wine named by para.WineID, which the fixture sets to Zeltinger.
    control<QRadioButton>("RBPrintMark")->click();
    EXPECT_EQ(names(damo->QWein), QStringList{"Zeltinger"});
    EXPECT_FALSE(control<QSpinBox>("SPEDruckenVon")->isEnabled());
    control<QRadioButton>("RBPrintAll")->click();
    // Going back to "Alle" must not lift the hidden-wine filter that marking replaced.
    EXPECT_EQ(damo->QWein.recordCount(), 3) << "\"Alle\" keeps the hidden-wine filter";
    EXPECT_TRUE(damo->HidesFinished());
    control<QRadioButton>("RBPrintRange")->click();
    EXPECT_EQ(damo->QWein.recordCount(), 3);
    EXPECT_EQ(control<QSpinBox>("SPEDruckenBis")->maximum(), 3);
    EXPECT_TRUE(control<QSpinBox>("SPEDruckenVon")->isEnabled());
    control<QSpinBox>("SPEDruckenVon")->setValue(3);
    // Raising "von" to 3 pulls "bis" along, so the range never ends before it starts.
    EXPECT_EQ(control<QSpinBox>("SPEDruckenBis")->value(), 3) << "\"bis\" follows \"von\"";

    // An entry without sorting falls back from the marking to "Alle".
    control<QRadioButton>("RBPrintMark")->click();
    // The fourth list entry has no sorting, so the marking cannot stay and the form falls back to
    // "Alle" with all three wines.
    chooseEntry(3);
    EXPECT_TRUE(control<QRadioButton>("RBPrintAll")->isChecked());
    EXPECT_EQ(damo->QWein.recordCount(), 3);
}

// The printer named under Setup/DefPrinter is taken only if it is among the installed printers;
// otherwise the system default is used. Using the setup dialog does not write the choice back to
// the settings.
TEST_F(AssistantTest, PrinterComesFromTheSettingsAndTheChoiceIsSaved)
{
    shell.printDialogs->printers = {QStringLiteral("Büro"), QStringLiteral("Keller")};
    shell.printDialogs->defaultPrinter = QStringLiteral("Büro");
    RegString(true, QStringLiteral("Setup"), QStringLiteral("DefPrinter"),
              QStringLiteral("Keller"));
    EXPECT_EQ(open().PrinterCaption(), QStringLiteral("Druck-Assistent <Keller>"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Druck-Assistent <Keller>"));
    EXPECT_EQ(control<QLabel>("LPrinterName")->text(), QStringLiteral("Keller"));

    // "Alt" is not among the installed printers, so the default "Büro" is used.
    RegString(true, QStringLiteral("Setup"), QStringLiteral("DefPrinter"), QStringLiteral("Alt"));
    EXPECT_EQ(open().PrinterCaption(), QStringLiteral("Druck-Assistent <Büro>"))
        << "a printer that is gone is ignored";

    // The setup dialog: cancelled, nothing changes; its file choice (all a machine without a
    // print system offers) is shown and not remembered as the printer.
    shell.printDialogs->setupAnswers << false << true;
    control<QAbstractButton>("DruckEigenschaftBtn")->click();
    EXPECT_EQ(form->PrinterCaption(), QStringLiteral("Druck-Assistent <Büro>"));
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(dir.filePath(QStringLiteral("liste.pdf")));
    control<QAbstractButton>("DruckEigenschaftBtn")->click();
    // A PDF target shows as "PDF-Datei" plus the file's name, and the setting still holds "Alt".
    EXPECT_EQ(form->PrinterCaption(), QStringLiteral("Druck-Assistent <PDF-Datei liste.pdf>"));
    EXPECT_EQ(RegString(false, QStringLiteral("Setup"), QStringLiteral("DefPrinter")),
              QStringLiteral("Alt"));
    EXPECT_EQ(shell.printDialogs->setupCalls, 2);

    // With no printers at all, the printer is set to PDF output, and the caption shows the PDF
    // label without a file name.
    shell.printDialogs->printers.clear();
    TExportForm &f = open();
    EXPECT_EQ(f.PrinterCaption(), QStringLiteral("Druck-Assistent <PDF-Datei>"))
        << "without a printer the print goes to a PDF file";
    EXPECT_EQ(f.Printer().outputFormat(), QPrinter::PdfFormat);
}

TEST_F(AssistantTest, HelpVersionKeyAndTheRecordedLibraryVersion)
{
    // The library's file lies in the program folder, which the caller passes as WorkDir.
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(DV_PROGDIR) + QStringLiteral("libDVExport.so")));
    // WorkDir points at the built program folder, so the version read below comes from the real
    // library file.
    SetParaText(para.WorkDir, QStringLiteral(DV_PROGDIR));
    form.reset();
    damo = makeDaMo();
    form = std::make_unique<TExportForm>(para, *damo);
    const QString version = ReadVersionValue(QStringLiteral("libDVExport.so"));
    // The version has four dot-separated parts, so it holds three dots.
    EXPECT_EQ(version.count(QLatin1Char('.')), 3) << version.toStdString();

    control<QAbstractButton>("HilfeBtn")->click();
    ASSERT_EQ(shell.help->calls.size(), 1);
    // The help button opens context 372 in the help file of the current language.
    EXPECT_EQ(shell.help->calls[0].context, 372);
    EXPECT_EQ(shell.help->calls[0].helpFile, form->Language().HelpFile);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_I,
                  Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QApplication::sendEvent(form.get(), &key);
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("Version: ") + version +
                                               QStringLiteral(" - ")))
        << form->windowTitle().toStdString();
}

TEST_F(AssistantTest, AnotherLanguageTranslatesCaptionsEntriesAndWineTypes)
{
    QFile lng(QDir(progDir).filePath(QStringLiteral("english.lng")));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    // Texts are looked up by number. Numbers the file does not list keep the built-in German, as
    // the "Subskription" entry and wine type 1 show below.
    lng.write("[System]\nDescription=English\nFilter=EN\nWebsite=www.example.org\n[Texts]\n"
              "41023=Labels\n41040=Preview\n41075=Stock list\n39101=Red wine\n41705=Print "
              "assistant <%s>\n41715=PDF file\n");
    lng.close();
    SetParaText(para.LanguageFile, QStringLiteral("english.lng"));
    TExportForm &f = open();
    EXPECT_EQ(control<QTreeWidget>("TreeView1")->currentItem()->text(0), QStringLiteral("Labels"));
    EXPECT_EQ(control<QAbstractButton>("VorschauBtn")->text(), QStringLiteral("Preview"));
    EXPECT_EQ(f.Catalogue().Entry(TReportKind::Lists, 0).Name, QStringLiteral("Stock list"));
    EXPECT_EQ(f.Catalogue().Entry(TReportKind::Lists, 2).Name, QStringLiteral("Subskription"))
        << "has no id";
    EXPECT_EQ(f.Context().WineTypeNames.value(2), QStringLiteral("Red wine"));
    EXPECT_EQ(f.Context().WineTypeNames.value(1), QString::fromUtf8(WineTypeNames[1]));
    EXPECT_EQ(f.Context().Website(), QStringLiteral("http://www.example.org"));
    EXPECT_EQ(f.PrinterCaption(), QStringLiteral("Print assistant <PDF file>"));
}

} // namespace
