// The print assistant: creation, captions, the printer, and the entry points' bodies.
#include "export/ExportMain.h"

#include "core/CompanionLibs.h"
#include "core/DVCurrency.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "export/ExportDaMo.h"
#include "export/LayoutValues.h"
#include "platform/report/ReportOutput.h"
#include "platform/shell/Services.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv::exportlib
{

namespace
{

// The sort list, in the order of the data module's sort keys.
constexpr TLangText kSortItems[] = {{1001, "Name"},
                                    {1002, "Bestand"},
                                    {1003, "Erzeuger"},
                                    {1015, "Gebiet"},
                                    {1004, "Händler"},
                                    {1005, "Jahrgang"},
                                    {1006, "Kaufpreis"},
                                    {1007, "Lagerplatz"},
                                    {1008, "Land"},
                                    {1009, "Prädikat"},
                                    {1010, "Rebsorte"},
                                    {1011, "Speisen"},
                                    {1012, "Trinkreife (ideal)"},
                                    {13022, "Lager-Nr."},
                                    {1014, "Weintyp"}};

// The tree's leaves: text and report kind.
struct LeafItem {
    TLangText text;
    TReportKind kind;
};
// The order here is the order of the leaves in the tree. SelectStartNode picks the first leaf of a
// group.
constexpr LeafItem kPrintLeaves[] = {{{41023, "Etiketten"}, TReportKind::StorageLabels},
                                     {{41024, "Formulare"}, TReportKind::Forms},
                                     {{41025, "Karteikarten"}, TReportKind::IndexCards},
                                     {{41026, "Listen"}, TReportKind::Lists},
                                     {{41029, "Cuvorá Tags"}, TReportKind::TagLists}};
constexpr LeafItem kExportLeaves[] = {{{41032, "HTML"}, TReportKind::HtmlExport}};

QString Boxed(const QString &caption)
{
    // Pads one space on each side, then cuts to 16 characters. E.g. "Drucken" becomes " Drucken "
    // (9 characters), while a 20-character caption keeps only its first 15 characters after the
    // leading space.
    return (QLatin1Char(' ') + caption + QLatin1Char(' ')).left(16);
}

} // namespace

// Both captions are boxed, so group nodes and leaves carry captions of at most 16 characters.
TEintrag::TEintrag(const QString &groupCaption, TReportKind kind, const QString &rangeCaption)
    : Caption1(Boxed(groupCaption)), Caption2(Boxed(rangeCaption)), Kind(kind)
{
}

TExportForm::TExportForm(const TExDLLPara &para, TDaMo &damo, QWidget *parent)
    : QDialog(parent), m_para(para), m_damo(damo), m_language(ParaText(para.WorkDir)),
      m_printerOutput(m_printer, this), m_context{damo, m_language, m_para, &m_printerOutput},
      m_makeLayout(
          [](const QString &name, TLayoutContext &context) -> std::unique_ptr<TReportLayout> {
              const TLayoutMaker make = FindLayout(name);
              return make ? make(context) : nullptr;
          })
{
    setObjectName(QStringLiteral("ExportForm"));
    // The widgets must exist before the language captions, the tree and the printer are set on
    // them.
    BuildWindow();

    m_version = dv::companion::LibraryVersion(
        dv::companion::ProgramFolder(ParaText(m_para.WorkDir)), dv::companion::ExportLibrary);
    m_language.LoadLanguage(ParaText(m_para.LanguageFile));
    if (dv::shell::servicesInstalled() && dv::shell::services().help)
        dv::shell::help().setHelpFile(m_language.HelpFile);
    TranslateCaptions();

    // Sort key 0 (Name). activated() fires only on the user's choice, so this does not run
    // CBIndexChange.
    CBIndex->setCurrentIndex(0);
    m_context.PriceFormat = QStringLiteral("#0.00");
    InitCurrencies(dv::registry::Root::CurrentUser);
    // ReadDefCurrency bounds its index by the size of Currencies, so it runs after InitCurrencies.
    m_context.DefaultCurrencyIndex = ReadDefCurrency();
    m_context.TempUnit = ParaText(m_para.TempUnit);

    LoadDropDownItems();
    BuildTree();
    // The data module's filter is set before the range limits are read from it. Selecting the
    // start node then fires TreeView1Change on a prepared state.
    m_damo.ShowAllWines();
    UpdateRangeLimits();
    SelectStartNode();
    // The copy count is taken from the spin box after the start node is selected.
    m_copiesCount = SPEAnzahlKopien->value();
    InitPrinter();
}

TExportForm::~TExportForm() = default;

QString TExportForm::T(int id, const char *german) const
{
    return m_language.Translate(id, QString::fromUtf8(german));
}

void TExportForm::BuildWindow()
{
    auto label = [this](const char *name, QWidget *parent) {
        auto *l = new QLabel(parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setRootIsDecorated(true);
    TreeView1->setMinimumWidth(170);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    CBPrintItem = new QComboBox(GroupBox1);
    CBPrintItem->setObjectName(QStringLiteral("CBPrintItem"));
    Label4 = label("Label4", GroupBox1);
    Label5 = label("Label5", GroupBox1);
    Label6 = label("Label6", GroupBox1);
    Label7 = label("Label7", GroupBox1);
    Label8 = label("Label8", GroupBox1);
    Label9 = label("Label9", GroupBox1);
    Label9->setWordWrap(true);
    // Reserves two lines so a short remark does not change the layout height.
    Label9->setMinimumHeight(2 * fontMetrics().lineSpacing());
    Label9->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *g1 = new QGridLayout(GroupBox1);
    g1->addWidget(CBPrintItem, 0, 0, 1, 2);
    g1->addWidget(Label4, 1, 0);
    g1->addWidget(Label7, 1, 1);
    g1->addWidget(Label5, 2, 0);
    g1->addWidget(Label8, 2, 1);
    g1->addWidget(Label6, 3, 0);
    g1->addWidget(Label9, 3, 1);
    g1->setColumnStretch(1, 1);

    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    Label1 = label("Label1", GroupBox2);
    LPrinterName = label("LPrinterName", GroupBox2);
    LPrinterName->setTextFormat(Qt::PlainText);
    Label2 = label("Label2", GroupBox2);
    SPEAnzahlKopien = new QSpinBox(GroupBox2);
    SPEAnzahlKopien->setObjectName(QStringLiteral("SPEAnzahlKopien"));
    SPEAnzahlKopien->setRange(1, 999);
    SPEAnzahlKopien->setValue(1);
    DruckEigenschaftBtn = button("DruckEigenschaftBtn");
    // The helper parents every button to the dialog; this one is moved into the printer group.
    DruckEigenschaftBtn->setParent(GroupBox2);
    LRandHinweis = label("LRandHinweis", GroupBox2);
    LRandHinweis->setWordWrap(true);
    LRandHinweis->setMinimumHeight(3 * fontMetrics().lineSpacing() + 2);
    // Stays hidden until UpdatePrintableNotice finds a layout whose paper the printer cannot print
    // to the edge.
    LRandHinweis->setVisible(false);
    auto *g2 = new QGridLayout(GroupBox2);
    g2->addWidget(Label1, 0, 0);
    g2->addWidget(LPrinterName, 0, 1);
    g2->addWidget(DruckEigenschaftBtn, 0, 2);
    g2->addWidget(LRandHinweis, 1, 0, 1, 3);
    g2->addWidget(Label2, 2, 0);
    g2->addWidget(SPEAnzahlKopien, 2, 1, Qt::AlignLeft);
    g2->setColumnStretch(1, 1);

    GroupBox3 = new QGroupBox(this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    RBPrintAll = new QRadioButton(GroupBox3);
    RBPrintAll->setObjectName(QStringLiteral("RBPrintAll"));
    RBPrintAll->setChecked(true);
    RBPrintRange = new QRadioButton(GroupBox3);
    RBPrintRange->setObjectName(QStringLiteral("RBPrintRange"));
    RBPrintMark = new QRadioButton(GroupBox3);
    RBPrintMark->setObjectName(QStringLiteral("RBPrintMark"));
    SPEDruckenVon = new QSpinBox(GroupBox3);
    SPEDruckenVon->setObjectName(QStringLiteral("SPEDruckenVon"));
    SPEDruckenBis = new QSpinBox(GroupBox3);
    SPEDruckenBis->setObjectName(QStringLiteral("SPEDruckenBis"));
    for (QSpinBox *s : {SPEDruckenVon, SPEDruckenBis}) {
        // The range spins start fixed at 1 and disabled, until the range is chosen and the limits
        // are known.
        s->setRange(1, 1);
        s->setValue(1);
        s->setEnabled(false);
    }
    Label10 = label("Label10", GroupBox3);
    Label3 = label("Label3", GroupBox3);
    CBIndex = new QComboBox(GroupBox3);
    CBIndex->setObjectName(QStringLiteral("CBIndex"));
    auto *g3 = new QGridLayout(GroupBox3);
    g3->addWidget(RBPrintAll, 0, 0, 1, 4);
    g3->addWidget(RBPrintRange, 1, 0);
    g3->addWidget(SPEDruckenVon, 1, 1);
    g3->addWidget(Label10, 1, 2);
    g3->addWidget(SPEDruckenBis, 1, 3);
    g3->addWidget(RBPrintMark, 2, 0, 1, 4);
    g3->addWidget(Label3, 3, 0);
    g3->addWidget(CBIndex, 3, 1, 1, 3);
    g3->setColumnStretch(4, 1);

    HilfeBtn = button("HilfeBtn");
    VorschauBtn = button("VorschauBtn");
    DruckenBtn = button("DruckenBtn");
    // Print is the only default button; every other button has auto-default off, so Enter prints.
    DruckenBtn->setDefault(true);
    CloseBtn = button("CloseBtn");

    auto *right = new QVBoxLayout;
    right->addWidget(GroupBox1);
    right->addWidget(GroupBox2);
    right->addWidget(GroupBox3);
    right->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(TreeView1);
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(HilfeBtn);
    buttons->addStretch(1);
    buttons->addWidget(VorschauBtn);
    buttons->addWidget(DruckenBtn);
    buttons->addWidget(CloseBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(640, 440);

    // Every handler except Close runs inside Guarded, so an exception from a slot ends as an error
    // message instead of escaping into the event loop.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { Guarded([&] { TreeView1Change(node); }); });
    connect(CBPrintItem, &QComboBox::activated, this,
            [this] { Guarded([&] { CBPrintItemChange(); }); });
    connect(CBIndex, &QComboBox::activated, this, [this] { Guarded([&] { CBIndexChange(); }); });
    // valueChanged also fires on programmatic setValue, unlike activated on the combo boxes.
    connect(SPEDruckenVon, &QSpinBox::valueChanged, this,
            [this] { Guarded([&] { SPEDruckenVonChange(); }); });
    connect(SPEAnzahlKopien, &QSpinBox::valueChanged, this,
            [this] { Guarded([&] { SPEAnzahlKopienChange(); }); });
    connect(RBPrintAll, &QRadioButton::clicked, this,
            [this] { Guarded([&] { RBPrintAllClick(); }); });
    connect(RBPrintRange, &QRadioButton::clicked, this,
            [this] { Guarded([&] { RBPrintRangeClick(); }); });
    connect(RBPrintMark, &QRadioButton::clicked, this,
            [this] { Guarded([&] { RBPrintMarkClick(); }); });
    connect(VorschauBtn, &QPushButton::clicked, this,
            [this] { Guarded([&] { VorschauBtnClick(); }); });
    connect(DruckenBtn, &QPushButton::clicked, this,
            [this] { Guarded([&] { DruckenBtnClick(); }); });
    connect(DruckEigenschaftBtn, &QPushButton::clicked, this,
            [this] { Guarded([&] { DruckEigenschaftBtnClick(); }); });
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { Guarded([&] { HilfeBtnClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TExportForm::TranslateCaptions()
{
    CloseBtn->setText(T(40012, "Schließen"));
    VorschauBtn->setText(T(41040, "Vorschau"));
    HilfeBtn->setText(T(12001, "Hilfe"));
    GroupBox2->setTitle(QLatin1Char(' ') + T(41001, "Exemplare") + QLatin1Char(' '));
    Label1->setText(T(41002, "Name"));
    Label2->setText(T(41003, "Anzahl der Kopien"));
    Label3->setText(T(1021, "Sortiert nach"));
    Label4->setText(T(41005, "Papierformat") + QLatin1Char(':'));
    Label5->setText(T(41006, "Ausrichtung") + QLatin1Char(':'));
    Label6->setText(T(41007, "Bemerkung") + QLatin1Char(':'));
    Label10->setText(T(41008, "bis"));
    DruckEigenschaftBtn->setText(T(41010, "Drucker auswählen"));
    RBPrintAll->setText(T(41011, "Alle"));
    RBPrintRange->setText(T(41012, "Datensatz von"));
    RBPrintMark->setText(T(41013, "Markierung"));
    // The group boxes keep these until a leaf is chosen.
    GroupBox1->setTitle(QLatin1Char(' ') + T(41020, "Drucken") + QLatin1Char(' '));
    GroupBox3->setTitle(QLatin1Char(' ') + T(41021, "Druckbereich") + QLatin1Char(' '));
    DruckenBtn->setText(T(41020, "Drucken"));
    CBIndex->clear();
    // The items follow kSortItems, so the combo index is the data module's sort key.
    for (const TLangText &item : kSortItems)
        CBIndex->addItem(T(item.Id, item.Default));

    m_context.WineTypeNames = TranslatedWineTypes(m_language);
}

void TExportForm::LoadDropDownItems()
{
    m_catalogue.Load(m_language);
}

void TExportForm::BuildTree()
{
    // Tree items keep raw pointers into m_nodeData, so the tree and the vector are cleared
    // together.
    TreeView1->clear();
    m_nodeData.clear();
    auto group = [this](int id, const char *german, int rangeId, const char *rangeGerman,
                        const auto &leaves) {
        const QString caption = T(id, german);
        const QString range = T(rangeId, rangeGerman);
        auto *node = new QTreeWidgetItem(TreeView1, {caption});
        // A group node gets kind None; each leaf gets its own kind, with the group and range
        // captions of its group.
        m_nodeData.push_back(std::make_unique<TEintrag>(caption, TReportKind::None, range));
        node->setData(0, Qt::UserRole, QVariant::fromValue<void *>(m_nodeData.back().get()));
        for (const LeafItem &leaf : leaves) {
            auto *child = new QTreeWidgetItem(node, {T(leaf.text.Id, leaf.text.Default)});
            m_nodeData.push_back(std::make_unique<TEintrag>(caption, leaf.kind, range));
            child->setData(0, Qt::UserRole, QVariant::fromValue<void *>(m_nodeData.back().get()));
        }
    };
    group(41020, "Drucken", 41021, "Druckbereich", kPrintLeaves);
    group(41030, "Export", 41031, "Exportbereich", kExportLeaves);
    TreeView1->expandAll();
}

void TExportForm::SelectStartNode()
{
    QTreeWidgetItem *group = nullptr;
    // Mode 1 selects the first print leaf and mode 2 the HTML export. Any other value selects
    // nothing.
    if (m_para.StartMode == 1)
        group = TreeView1->topLevelItem(0);
    else if (m_para.StartMode == 2)
        group = TreeView1->topLevelItem(1);
    if (group && group->childCount() > 0)
        TreeView1->setCurrentItem(group->child(0));
}

QString TExportForm::PrinterDisplayName() const
{
    // A named printer wins. Otherwise the text is "PDF-Datei", followed by the output file name if
    // one is set, e.g. "/tmp/x.pdf" gives "PDF-Datei x.pdf".
    if (!m_printerName.isEmpty())
        return m_printerName;
    const QString pdf = T(41715, "PDF-Datei");
    return m_printer.outputFileName().isEmpty()
               ? pdf
               : pdf + QLatin1Char(' ') + QFileInfo(m_printer.outputFileName()).fileName();
}

void TExportForm::ShowPrinterName()
{
    m_printerCaption = FormatText(T(41705, "Druck-Assistent <%s>"), PrinterDisplayName());
    LPrinterName->setText(PrinterDisplayName());
    setWindowTitle(m_printerCaption);
    // The notice depends on the printer, so it is recomputed each time the printer changes.
    UpdatePrintableNotice();
}

void TExportForm::UpdatePrintableNotice()
{
    bool fits = true;
    // HTML export, or no selected item, leaves fits true and the notice hidden. A layout is built
    // only to read the paper of its mode.
    if (m_reportKind != TReportKind::HtmlExport && CBPrintItem->currentIndex() >= 0) {
        const TReportRoute route =
            TReportCatalogue::Route(m_reportKind, CBPrintItem->currentIndex());
        const std::unique_ptr<TReportLayout> layout =
            route.Layout.isEmpty() ? nullptr : m_makeLayout(route.Layout, m_context);
        // A route without a layout, or a name FindLayout does not know, counts as fitting.
        if (layout)
            fits = dv::report::printFitsPrinter(layout->PaperOf(route.Mode), m_printer);
    }
    // The text is set on each call, so it always follows the loaded language.
    LRandHinweis->setText(T(41723, "Dieser Drucker druckt nicht bis an den Papierrand: das "
                                   "Formular wird etwas verkleinert gedruckt, damit nichts "
                                   "abgeschnitten wird."));
    LRandHinweis->setVisible(!fits);
}

void TExportForm::InitPrinter()
{
    try {
        m_printerName.clear();
        // PDF output is the default until a printer is found.
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        const QStringList installed = dv::shell::printDialogs().printerNames();
        if (!installed.isEmpty()) {
            QString name = RegString(false, QStringLiteral("Setup"), QStringLiteral("DefPrinter"));
            // The saved DefPrinter is used only while it is still installed; otherwise the system
            // default is used. An empty default keeps PDF.
            if (name.isEmpty() || !installed.contains(name))
                name = dv::shell::printDialogs().defaultPrinterName();
            if (!name.isEmpty()) {
                m_printerName = name;
                m_printer.setOutputFormat(QPrinter::NativeFormat);
                m_printer.setPrinterName(name);
            }
        }
    } catch (const std::exception &e) {
        // Preview and PDF need no printer: say what went wrong and go on with a PDF file.
        dv::shell::showMessage(
            T(90034, "Beim Initialisieren Ihres Druckers ist ein Fehler aufgetreten!") +
            QStringLiteral("\r\n") +
            FormatText(T(90035, "Bitte prüfen Sie die Druckerinstallation... (Fehler %s)"),
                       ErrorText(e)));
        // After any error the dialog goes on with PDF output and no printer name.
        m_printerName.clear();
        m_printer.setOutputFormat(QPrinter::PdfFormat);
    }
    ShowPrinterName();
}

void TExportForm::SetReportOutput(TReportOutput *output)
{
    // Null returns output to the printer, so the context never holds a null output.
    m_context.Output = output ? output : &m_printerOutput;
}

void TExportForm::Guarded(const std::function<void()> &command)
{
    // Only std::exception is caught; anything else propagates.
    try {
        command();
    } catch (const std::exception &e) {
        ShowLibraryError(e);
    }
}

void ShowLibraryError(const std::exception &e)
{
    dv::shell::messageDlg(
        FormatText(QStringLiteral("Fehler in der Programmbibliothek!\r\n[%s]"), ErrorText(e)),
        dv::shell::MsgIcon::Error, dv::shell::kOk);
}

QString TExportForm::NotAvailableText() const
{
    return T(41716, "Dieser Bericht ist in dieser Version noch nicht verfügbar.");
}

void ShowExportDialog(const TExDLLPara &para)
{
    std::unique_ptr<TDaMo> damo;
    try {
        // A failing data module already throws a German UserError, which is shown as it is.
        damo = std::make_unique<TDaMo>(ParaText(para.DbDir));
    } catch (const std::exception &e) {
        dv::shell::messageDlg(ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
        return;
    }
    // Must be set before the form exists, because the form's constructor calls ShowAllWines, which
    // reads HideFinished.
    damo->HideFinished = ReadRegBool(QStringLiteral("View"), QStringLiteral("NoneBottleLeft"));
    TExportForm form(para, *damo);
    form.exec();
}

void ShowExcelExportDialog(const TExDLLPara &para, int version)
{
    // The registered runner does the export. Without one, the user gets only a not-available
    // notice in the loaded language.
    if (const TExcelExportRunner run = ExcelExportRunner()) {
        run(para, version);
        return;
    }
    TDVLanguage language(dv::companion::ProgramFolder());
    language.LoadLanguage(ParaText(para.LanguageFile));
    dv::shell::messageDlg(
        language.Translate(41717, QStringLiteral("Der Export nach Excel ist in dieser Version "
                                                 "noch nicht verfügbar.")),
        dv::shell::MsgIcon::Information, dv::shell::kOk);
}

} // namespace dv::exportlib
