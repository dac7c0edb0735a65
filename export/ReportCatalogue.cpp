/*
 * Builds the print assistant's catalogue from a fixed table of German texts with language ids, and
 * maps each kind and position to the layout that prints it. Load must run before Entry or Names
 * can return anything but empty records. Load resets the whole grid, then fills the slots the
 * table names, translating each text through the language. Entry checks the grid bounds and
 * returns one shared empty record for anything outside them. Names builds on Entry and skips slots
 * without a name. Route depends only on kind and position, not on the loaded texts.
 */
#include "export/ReportCatalogue.h"

#include "core/DVLNGClass.h"

namespace dv::exportlib
{

namespace
{

// An id of 0 is no language text: the German text stays.
using Text = TLangText;

// One row of the table: the grid slot (kind and position), four texts, and the settings that are
// copied unchanged into a TFormRecord.
struct EntryDef {
    TReportKind kind;
    int position;
    Text name;
    Text description;
    Text paper;
    Text orientation;
    int perSheet;
    int variant;
    bool copies;
    bool sort;
};

// These texts are shared by several rows, so each paper or orientation keeps one language id.
constexpr Text kA4{41052, "DIN A4 (210x297mm)"};
constexpr Text kPortrait{41053, "Hochformat"};
constexpr Text kLandscape{41076, "Querformat"};
constexpr Text kLabelSheet{41060, "Zweckform No. 3481 (70x41mm)"};
// With id 0 the dash stays untranslated. It fills the paper and orientation of the HTML export
// row.
constexpr Text kDash{0, "-"};

using K = TReportKind;

// clang-format off
constexpr EntryDef kEntries[] = {
    {K::StorageLabels, BlankLabelsEntry, {41059, "Einlagerungsetikett (blanko)"},
     {41058, "Verwenden Sie diese Etiketten zur \"Erfassung von Einzelflaschen\""},
     kLabelSheet, kPortrait, 21, 1, true, false},
    {K::StorageLabels, 1, {41055, "Einlagerungsetikett"},
     {41056, "Flaschenetiketten (inkl. Erfassungsdaten) für den Weinkeller"},
     kLabelSheet, kPortrait, 21, 2, false, true},
    {K::Forms, 0, {41063, "Kellerbuchblatt (blanko)"},
     {41062, "Erfassungsformular für einen neuen Wein"},
     kA4, kPortrait, 0, 1, true, false},
    {K::Forms, 1, {41065, "Kellerbuchblatt"},
     {41064, "Dieses Formular enthält alle erfaßten Daten"},
     kA4, kPortrait, 0, 1, false, true},
    {K::Forms, 2, {41067, "Bewertungsblatt für Weinproben (blanko)"},
     {41066, "Verwenden Sie dieses Formular für Ihre \"Weinproben\""},
     kA4, kPortrait, 0, 1, true, false},
    {K::Forms, 3, {41069, "Bewertungsblatt einer Weinproben"},
     {41068, "Dieses Formular enthält die Ergebnisse Ihrer \"Weinprobe\""},
     kA4, kPortrait, 0, 1, false, true},
    {K::IndexCards, 0, {41071, "Kellerkarteikarte"},
     {41070, "Karteikarte (inkl. Erfassungsdaten) für die Verwendung in Ihren Keller"},
     {41072, "DIN A4 (4x DIN A6)"}, {41073, "Hochformat (DIN A4)"}, 0, 1, false, true},
    {K::IndexCards, 1, {41105, "Kellerbuchkarte"},
     {41104, "Kellerbuchkarte (inkl. Erfassungsdaten)"},
     kA4, kPortrait, 0, 2, false, true},
    {K::Lists, 0, {41075, "Bestandsliste"},
     {41074, "Zusammenfassung Ihres Lagerbestandes (sortiert)"},
     kA4, kLandscape, 0, 1, false, true},
    {K::Lists, 1, {41078, "Mindestbestand"},
     {41077, "Liste mit Bestand < Mindestbestand (sortiert)"},
     kA4, kLandscape, 0, 4, false, true},
    {K::Lists, 2, {0, "Subskription"},
     {0, "Liste der Subskriptions-Weine (sortiert)"},
     kA4, kLandscape, 0, 5, false, true},
    {K::Lists, MerchantListEntry, {41081, "Adressliste der Weinhändler"},
     {41080, "Zusammenfassung aller Händleradressen"},
     kA4, kPortrait, 0, 2, false, false},
    {K::Lists, ProducerListEntry, {41086, "Adressliste der Weinerzeuger"},
     {41085, "Zusammenfassung aller Erzeugeradressen"},
     kA4, kPortrait, 0, 3, false, false},
    {K::HtmlExport, 0, {41075, "Bestandsliste"},
     {41074, "Zusammenfassung Ihres Lagerbestandes (sortiert)"},
     kDash, kDash, 0, 1, false, false},
    {K::TagLists, 0, {41092, "Anhänger pro Flasche (Bestand)"},
     {41091, "Liste aller Anhänger im Gebrauch"},
     kA4, kPortrait, 0, 1, true, false},
    {K::TagLists, 1, {41094, "Anhänger eines Wein (Bestand)"},
     {41093, "Liste aller Anhänger sortiert nach Weinen"},
     kA4, kPortrait, 0, 3, true, false},
    {K::TagLists, 2, {41096, "Anhänger pro Flasche (Bestand + Verbrauch)"},
     {41095, "Liste aller Anhänger sortiert nach Tags inkl. verwendeter"},
     kA4, kPortrait, 0, 2, true, false},
};
// clang-format on

const TFormRecord kEmpty;

} // namespace

void TReportCatalogue::Load(const TDVLanguage &language)
{
    auto text = [&](const Text &t) {
        const QString german = QString::fromUtf8(t.Default);
        return t.Id ? language.Translate(t.Id, german) : german;
    };
    // Every slot is reset first, so slots the table does not name keep an empty Name, and Names
    // leaves them out.
    m_entries = {};
    for (const EntryDef &d : kEntries) {
        // Kind numbers start at 1, so the row is the number minus 1: TagLists (8) fills row 7, and
        // rows 0 and 5 (numbers 1 and 6) are never filled. Positions are not checked here, so
        // every table position must lie in 0..EntryCount-1. If two rows share a slot, the later
        // one wins.
        TFormRecord &r = m_entries[size_t(int(d.kind) - 1)][size_t(d.position)];
        r.Name = text(d.name);
        r.Description = text(d.description);
        r.Paper = text(d.paper);
        r.Orientation = text(d.orientation);
        r.PerSheet = d.perSheet;
        r.Variant = d.variant;
        r.CopiesEnabled = d.copies;
        r.SortEnabled = d.sort;
    }
}

const TFormRecord &TReportCatalogue::Entry(TReportKind kind, int position) const
{
    const int number = int(kind);
    // None (0), any number past KindCount, and any position outside 0..4 all give the shared empty
    // record, whose empty Name counts as not offered.
    if (number < 1 || number > KindCount || position < 0 || position >= EntryCount)
        return kEmpty;
    return m_entries[size_t(number - 1)][size_t(position)];
}

QStringList TReportCatalogue::Names(TReportKind kind) const
{
    QStringList names;
    for (int p = 0; p < EntryCount; ++p)
        if (!Entry(kind, p).Name.isEmpty())
            names << Entry(kind, p).Name;
    return names;
}

TReportRoute TReportCatalogue::Route(TReportKind kind, int position)
{
    // The mode is 1-based like TPrintRequest::Mode, so position 2 of Lists prints as TForm5 mode
    // 3.
    const int mode = position + 1;
    switch (kind) {
    case TReportKind::StorageLabels:
        return {QStringLiteral("TForm2"), mode};
    case TReportKind::Forms:
        return {QStringLiteral("TForm3"), mode};
    case TReportKind::IndexCards:
        // The second index-card entry goes to its own layout, but its mode is still position + 1,
        // which is 2.
        return {position == 0 ? QStringLiteral("TForm4") : QStringLiteral("TForm7"), mode};
    case TReportKind::Lists:
        return {QStringLiteral("TForm5"), mode};
    case TReportKind::HtmlExport:
        return {QStringLiteral("HTML"), mode};
    case TReportKind::TagLists:
        return {QStringLiteral("TForm8"), mode};
    case TReportKind::None:
        break;
    }
    // None, and any value the switch does not list, gives an empty Layout, meaning there is no
    // layout to run.
    return {};
}

} // namespace dv::exportlib
