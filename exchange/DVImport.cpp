/*
 * Runs a three-step import wizard on a stacked widget: choose an Excel file, read and check it,
 * then import its records and report. The single button SBOK moves from page to page, and
 * SBOKClick chooses its action by the page now shown. Reading goes through XLSRead, with m_sheet
 * connected to it to collect records and heading errors. The hidden SBImport records whether the
 * sheet may be imported, and SBOK takes over its text and enabled state. m_import, which exists
 * only when there is a data module, runs the import and supplies the counts for the report.
 */
#include "exchange/DVImport.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"
#include "ui/MakeWidget.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using dv::Make;

// Shared by every wizard: the file last picked in the file dialog, offered again while it still
// exists.
QString TImport_DLG::LastDialogFile;

namespace
{

QString Quoted(const QString &text)
{
    // The edit field shows paths in double quotes; each reader of the field strips them with
    // RemoveChar before use.
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString VersionText(TXLSReadVersion version)
{
    static constexpr const char *Names[] = {" ???",       " Excel 2.1", " Excel 3.0", " Excel 4.0",
                                            " Excel 5.0", " Excel 95",  " Excel 97"};
    return QString::fromLatin1(version >= 1 && version <= 6 ? Names[version] : Names[0]);
}

// Why a file could not be read, from the reader's fixed texts.
QString ReadFailure(const QString &readerText)
{
    // The reader's text is matched on the word encrypted alone; any other text, an exception's
    // included, gives the general unreadable-workbook reason.
    if (readerText.contains(QLatin1String("encrypted")))
        return LangText(40428, "die Datei ist verschlüsselt");
    return LangText(40429, "die Datei ist keine lesbare Excel-Arbeitsmappe");
}

} // namespace

TImport_DLG::TImport_DLG(QWidget *parent, TDaMo *daMo) : QDialog(parent), m_daMo(daMo ? daMo : DaMo)
{
    setObjectName(QStringLiteral("Import_DLG"));
    setModal(true);

    lbStatusHeader = Make<QLabel>(this, "lbStatusHeader");
    QFont bold = lbStatusHeader->font();
    bold.setBold(true);
    lbStatusHeader->setFont(bold);

    PageControl1 = Make<QStackedWidget>(this, "PageControl1");
    TabSheetEinlesen = Make<QWidget>(PageControl1, "TabSheetEinlesen");
    TabSheetImport = Make<QWidget>(PageControl1, "TabSheetImport");
    TabSheetReady = Make<QWidget>(PageControl1, "TabSheetReady");
    for (QWidget *page : {TabSheetEinlesen, TabSheetImport, TabSheetReady})
        PageControl1->addWidget(page);

    // Step 1: the file.
    Label4 = Make<QLabel>(TabSheetEinlesen, "Label4");
    edReadDlg = Make<QLineEdit>(TabSheetEinlesen, "edReadDlg");
    edReadDlgButton = Make<QToolButton>(TabSheetEinlesen, "edReadDlgButton");
    edReadDlgButton->setText(QStringLiteral("..."));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edReadDlg, 1);
    fileRow->addWidget(edReadDlgButton);
    auto *page1 = new QVBoxLayout(TabSheetEinlesen);
    page1->addWidget(Label4);
    page1->addLayout(fileRow);
    page1->addStretch(1);

    // Step 2: reading.
    lblSchritt2 = Make<QLabel>(TabSheetImport, "lblSchritt2");
    lblDatei = Make<QLabel>(TabSheetImport, "lblDatei");
    lblDatei->setWordWrap(true);
    lblVersion = Make<QLabel>(TabSheetImport, "lblVersion");
    lblRecords = Make<QLabel>(TabSheetImport, "lblRecords");
    ProgressBar = Make<QProgressBar>(TabSheetImport, "ProgressBar");
    ProgressBar->setTextVisible(false);
    lblProzent = Make<QLabel>(TabSheetImport, "lblProzent");
    cbMakeUpdate = Make<QCheckBox>(TabSheetImport, "cbMakeUpdate");
    cbMakeUpdate->setChecked(true);
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressBar, 1);
    progressRow->addWidget(lblProzent);
    auto *page2 = new QVBoxLayout(TabSheetImport);
    page2->addWidget(lblSchritt2);
    page2->addWidget(lblDatei);
    page2->addWidget(lblVersion);
    page2->addWidget(lblRecords);
    page2->addLayout(progressRow);
    page2->addWidget(cbMakeUpdate);
    page2->addStretch(1);
    // The details of step 2 stay hidden until reading has finished (SBOKClick).
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblDatei, lblVersion, lblRecords, cbMakeUpdate})
        w->hide();

    // Step 3: the report.
    lbImport = Make<QLabel>(TabSheetReady, "lbImport");
    lblStatusInsert = Make<QLabel>(TabSheetReady, "lblStatusInsert");
    lblStatusUpdate = Make<QLabel>(TabSheetReady, "lblStatusUpdate");
    lblStatusNothing = Make<QLabel>(TabSheetReady, "lblStatusNothing");
    lblStatusError = Make<QLabel>(TabSheetReady, "lblStatusError");
    lblStatusLost = Make<QLabel>(TabSheetReady, "lblStatusLost");
    auto *page3 = new QVBoxLayout(TabSheetReady);
    page3->addWidget(lbImport);
    for (QLabel *l :
         {lblStatusInsert, lblStatusUpdate, lblStatusNothing, lblStatusError, lblStatusLost}) {
        page3->addWidget(l);
        l->hide();
    }
    page3->addStretch(1);

    SBOK = Make<QPushButton>(this, "SBOK");
    SBCancel = Make<QPushButton>(this, "SBCancel");
    SBHilfe = Make<QPushButton>(this, "SBHilfe");
    EinlesenBtn = Make<QPushButton>(this, "EinlesenBtn");
    SBImport = Make<QPushButton>(this, "SBImport");
    // EinlesenBtn and SBImport are never shown: their handlers are called from SBOKClick, and
    // SBImport's enabled state records whether the sheet passed its checks.
    EinlesenBtn->hide();
    SBImport->hide();
    SBImport->setEnabled(false);
    for (QPushButton *b : {SBOK, SBCancel, SBHilfe})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SBHilfe);
    buttons->addStretch(1);
    buttons->addWidget(SBCancel);
    buttons->addWidget(SBOK);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbStatusHeader);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    setMinimumSize(480, 280);

    connect(SBOK, &QPushButton::clicked, this, [this] { SBOKClick(); });
    connect(SBCancel, &QPushButton::clicked, this, [this] { SBCancelClick(); });
    connect(SBHilfe, &QPushButton::clicked, this, [this] { SBHilfeClick(); });
    connect(EinlesenBtn, &QPushButton::clicked, this, [this] { EinlesenBtnClick(); });
    connect(SBImport, &QPushButton::clicked, this, [this] { SBImportClick(); });
    connect(edReadDlgButton, &QToolButton::clicked, this, [this] { edReadDlgButtonClick(); });

    // The reader as the wizard sets it up.
    XLSRead.StrTRUE = QStringLiteral("TRUE");
    XLSRead.StrFALSE = QStringLiteral("FALSE");
    XLSRead.ErrorLevel = xelMessage;
    XLSRead.FuncArgSeparator = QLatin1Char(';');
    XLSRead.SetCodepage(0);
    // Repaints the percent label at once, because reading runs without returning to the event
    // loop.
    XLSRead.OnProgress = [this](TXLSRead *, int value) {
        ProgressBar->setValue(value);
        lblProzent->setText(QString::number(value) + QLatin1Char('%'));
        lblProzent->repaint();
    };
    // Each question the reader asks is answered by ReaderPrompt, without a message box.
    XLSRead.ErrorPrompt = [this](const QString &text, TXLSErrorButtons b) {
        return ReaderPrompt(text, b);
    };
    m_sheet.OnRecordCount = [this](int count) {
        lblRecords->setText(LangText(40414, "Datensätze:") + QLatin1Char(' ') +
                            QString::number(count));
    };

    TranslateCaptions();
    PageControl1->setCurrentWidget(TabSheetEinlesen);
    // Without Setup the import gets nine empty type captions. Without a data module there is no
    // m_import, and the import step then reports only zeros.
    std::array<QString, 9> types;
    if (Setup)
        types = Setup->WineTypeCaptions;
    if (m_daMo)
        m_import = std::make_unique<TWineImport>(*m_daMo, types);
}

TImport_DLG::~TImport_DLG() = default;

void TImport_DLG::TranslateCaptions()
{
    setWindowTitle(LangText(40400, "Weindatensätze importieren"));
    SBOK->setText(LangText(40401, "Einlesen"));
    SBCancel->setText(LangText(40011, "Abbrechen"));
    SBHilfe->setText(LangText(12001, "Hilfe"));
    SBImport->setText(LangText(40411, "Import"));
    lbStatusHeader->setText(LangText(40402, "1. Schritt: Importdatei prüfen..."));
    Label4->setText(LangText(40403, "Bitte die Importdatei auswählen:"));
    lblDatei->setText(LangText(40412, "Datei:"));
    lblVersion->setText(LangText(40413, "Version:"));
    lblRecords->setText(LangText(40414, "Datensätze:"));
    cbMakeUpdate->setText(LangText(40424, "Vorhandene Datensätze aktualisiert?"));
}

void TImport_DLG::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TImport_DLG::FormShow()
{
    // A remembered file that no longer exists gives way to DVImport.xls in the import folder from
    // the settings.
    if (!LastDialogFile.isEmpty() && QFileInfo::exists(LastDialogFile))
        edReadDlg->setText(Quoted(LastDialogFile));
    else
        edReadDlg->setText(Quoted(AddBackslash(Setup ? Setup->PathImport : QString()) +
                                  QStringLiteral("DVImport.xls")));
}

void TImport_DLG::edReadDlgButtonClick()
{
    // The quotes are stripped so that the dialog opens in the current file's folder with its name
    // preset; a cancelled dialog changes nothing.
    const QFileInfo current(RemoveChar(QLatin1Char('"'), edReadDlg->text()));
    dv::shell::FileDialogRequest request;
    request.title = QStringLiteral("Excel-Importdatei öffnen...");
    request.filter = QStringLiteral("Microsoft Excel (*.xls)|*.xls");
    request.folder = current.path();
    request.fileName = current.fileName();
    if (const std::optional<QString> chosen = dv::shell::fileDialogs().openFile(request)) {
        LastDialogFile = *chosen;
        edReadDlg->setText(Quoted(*chosen));
    }
}

void TImport_DLG::ShowPage(QWidget *page, int headerText, const char *headerDefault)
{
    lbStatusHeader->setText(LangText(headerText, headerDefault));
    PageControl1->setCurrentWidget(page);
}

void TImport_DLG::SBOKClick()
{
    QWidget *page = PageControl1->currentWidget();
    // Step 1: a missing file keeps the wizard on the first page, with the focus on the path.
    if (page == TabSheetEinlesen) {
        m_importFileName = RemoveChar(QLatin1Char('"'), edReadDlg->text());
        const QFileInfo file(m_importFileName);
        if (!file.isFile()) {
            dv::shell::messageDlg(
                FormatText(LangText(40404, "Die ausgewählte Importdatei \"%s\" wurde nicht "
                                           "gefunden !!!"),
                           file.fileName()) +
                    QStringLiteral("\r\n") +
                    LangText(40405, "Bitte geben Sie einen gültigen Dateipfad an...") +
                    QStringLiteral("\r\n"),
                dv::shell::MsgIcon::Warning, dv::shell::kOk);
            edReadDlg->setFocus();
            return;
        }
        ShowPage(TabSheetImport, 40406, "2. Schritt: Datensätze importieren...");
        lblSchritt2->setText(LangText(40407, "Datensätze werden eingelesen..."));
        lblSchritt2->repaint();
        // This check runs after the page has switched to step 2, and a file in use ends the whole
        // wizard with reject, not just this step.
        if (FileInUse(m_importFileName, FileAccess::Read)) {
            dv::shell::messageDlg(
                LangText(40408, "Die Datei ist bereits geöffnet... Bitte zum Import schließen!!"),
                dv::shell::MsgIcon::Warning, dv::shell::kOk);
            reject();
            return;
        }
        // Reading runs synchronously here. SBOK then takes over SBImport's caption and enabled
        // state, so a refused sheet leaves OK disabled and only Cancel closes the wizard.
        EinlesenBtnClick();
        lblProzent->hide();
        lblSchritt2->setText(LangText(40409, "Die Überprüfung ist abgeschlossen:"));
        for (QWidget *w :
             std::initializer_list<QWidget *>{lblDatei, lblVersion, lblRecords, cbMakeUpdate})
            w->show();
        SBOK->setText(SBImport->text());
        SBOK->setEnabled(SBImport->isEnabled());
    } else if (page == TabSheetImport) {
        ShowPage(TabSheetReady, 40410, "3. Schritt: Importbericht...");
        // The progress bar goes along to the report.
        static_cast<QVBoxLayout *>(TabSheetReady->layout())->insertWidget(1, ProgressBar);
        ProgressBar->setValue(0);
        ProgressBar->show();
        SBImportClick();
        ProgressBar->hide();
        // After the import the wizard can only be closed: Cancel disappears, and OK, now labelled
        // Close, accepts on the third page.
        SBOK->setText(LangText(40012, "Schließen"));
        SBCancel->hide();
    } else {
        accept();
    }
}

void TImport_DLG::EinlesenBtnClick()
{
    ProgressBar->setValue(0);
    ProgressBar->show();
    lblDatei->setText(LangText(40412, "Datei:") + QLatin1Char(' ') + m_importFileName);
    SBImport->setEnabled(false);
    QString failure;
    {
        const dv::shell::BusyCursor hourglass;
        XLSRead.FileName = m_importFileName;
        m_sheet.Connect(XLSRead);
        // Cleared before each read because ReaderPrompt fills it when the reader reports a damaged
        // record.
        m_damagedRecord.clear();
        try {
            XLSRead.Read();
            // An incomplete read names the damaged record when the reader reported one; otherwise
            // the reason comes from the reader's stop text. An exception during Read is treated as
            // an unreadable file.
            if (!XLSRead.Complete())
                failure = m_damagedRecord.isEmpty()
                              ? ReadFailure(XLSRead.StopReason())
                              : FormatText(LangText(40432, "die Datei ist im Satz Nr. %s "
                                                           "beschädigt"),
                                           m_damagedRecord);
        } catch (const std::exception &e) {
            failure = ReadFailure(QString::fromUtf8(e.what()));
        }
    }
    ProgressBar->setValue(0);
    ProgressBar->hide();
    // The version is shown even when reading failed.
    lblVersion->setText(LangText(40413, "Version:") + VersionText(XLSRead.Version()));
    if (!failure.isEmpty()) {
        RefuseSheet(failure);
        return;
    }
    // The headings are checked only after a complete read.
    if (m_sheet.HeadingError()) {
        const TImportHeadingError &e = m_sheet.ErrorRec();
        // The wrong heading's cell in row 1 ("B1"); language files of older versions put the
        // letter "A" before it in the text, which would name another cell.
        QString wrongCell = LangText(40415, "Der Spaltenname in Zelle %s in der Exceldatei "
                                            "\"%s\" ist falsch definiert !!!");
        wrongCell.replace(QStringLiteral("A%s"), QStringLiteral("%s"));
        // The letter counts from A at Column 0, so Column 2 gives C1.
        const QString cell = QChar(QLatin1Char('A').unicode() + e.Column) + QStringLiteral("1");
        // The four values fill the two %s of each joined text: the cell and the file, then the
        // heading found and the one expected.
        dv::shell::messageDlg(
            FormatText(wrongCell + QStringLiteral("\r\n") +
                           LangText(40416, "Anstelle der Spalte \"%s\" wird \"%s\" erwartet...") +
                           QStringLiteral("\r\n"),
                       QStringList{cell, m_importFileName, e.Found, e.Expected}),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
        // With an empty reason, the heading message above is the only one shown.
        RefuseSheet(QString());
        return;
    }
    SBImport->setEnabled(true);
}

void TImport_DLG::RefuseSheet(const QString &reason)
{
    if (!reason.isEmpty())
        dv::shell::messageDlg(
            FormatText(LangText(40426, "Die Datei \"%s\" kann nicht vollständig gelesen werden: "
                                       "%s.\r\nEs wird nichts importiert."),
                       QStringList{QFileInfo(m_importFileName).fileName(), reason}),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
    // Keeps the import locked and replaces any record count that OnRecordCount set during the read
    // with a dash.
    SBImport->setEnabled(false);
    lblRecords->setText(LangText(40414, "Datensätze:") + QStringLiteral(" - "));
}

bool TImport_DLG::ReaderPrompt(const QString &text, TXLSErrorButtons buttons)
{
    // Only a sheet read whole is imported, so going on past a damaged record could lead
    // nowhere: the reading stops there without a question, and the refusal names the record.
    // What the reader reports with an OK button alone (an encrypted file) is told then too.
    if (buttons == TXLSErrorButtons::YesNo) {
        // For example, a text containing "Rec# 17" gives record 17. A YesNo text without that
        // pattern still marks the file as damaged, with "?" as the record.
        const QRegularExpressionMatch record =
            QRegularExpression(QStringLiteral("Rec# (\\d+)")).match(text);
        m_damagedRecord = record.hasMatch() ? record.captured(1) : QStringLiteral("?");
    }
    // Only YesNo prompts set a damaged record. After any other prompt m_damagedRecord stays empty,
    // so EinlesenBtnClick takes its reason from the reader's stop text.
    return false;
}

void TImport_DLG::SBImportClick()
{
    // The records are the ones the sheet collected during the check in step 2.
    const QList<TImportRecord> records = m_sheet.ImportRecords();
    lbImport->setText(LangText(40422, "Der Import läuft:"));
    lbImport->repaint();
    // The bar runs over record indexes 0 to count-1; with no records the range is still valid, 0
    // to 0.
    ProgressBar->setRange(0, std::max<int>(0, int(records.size()) - 1));
    dv::shell::clockService().sleep(300);
    // The counts start at zero, so a failed or missing import reports zeros rather than the
    // figures of an earlier run.
    m_counts = {};
    if (m_import) {
        m_import->Update = cbMakeUpdate->isChecked();
        // With 250 records the step is 2, and the bar is updated at index 0, 2, 4 and so on; with
        // fewer than 200 records every index is shown.
        const int step = std::max<int>(1, int(records.size()) / 100);
        m_import->OnProgress = [this, step](int index) {
            if (index % step == 0) {
                ProgressBar->setValue(index);
                ProgressBar->repaint();
            }
        };
        // A row error shows its message with OK and Cancel, and the import goes on with the next
        // rows unless the user presses Cancel.
        m_import->OnRowError = [](int, const QString &message) {
            return dv::shell::messageDlg(message, dv::shell::MsgIcon::Error,
                                         dv::shell::kOkCancel) != dv::shell::MsgResult::Cancel;
        };
        try {
            const dv::shell::BusyCursor hourglass;
            // An exception leaves m_counts at zero; the records not stored and any database
            // failure are still read from m_import afterwards.
            m_counts = m_import->Run(records);
        } catch (const std::exception &e) {
            dv::shell::messageDlg(dv::ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
        }
        m_notStored = m_import->NotStored();
        // The stored records are the imported plus the updated ones: 12 imported and 3 updated
        // give 15.
        if (!m_import->Failure().isEmpty())
            dv::shell::messageDlg(
                FormatText(LangText(40430, "Der Import wurde abgebrochen, weil die Datenbank "
                                           "nicht speichern konnte: %s\r\n%s Datensätze sind "
                                           "gespeichert, %s Datensätze wurden nicht "
                                           "gespeichert."),
                           QStringList{m_import->Failure(),
                                       QString::number(m_counts.Imported + m_counts.Updated),
                                       QString::number(m_notStored)}),
                dv::shell::MsgIcon::Error, dv::shell::kOk);
        // Ends the disabling the main window did before it showed the wizard.
        m_daMo->TWein.enableControls();
    }
    ShowImportSummary();
}

void TImport_DLG::ShowImportSummary()
{
    // Any record not stored switches the header to the aborted-import text, and only then is the
    // line for lost records shown.
    lbImport->setText(m_notStored > 0 ? LangText(40433, "Der Import wurde abgebrochen:")
                                      : LangText(40417, "Der Import ist abgeschlossen:"));
    const auto line = [](QLabel *label, int id, const char *text, int count) {
        label->setText(LangText(id, text) + QLatin1Char(' ') + QString::number(count));
        label->show();
    };
    line(lblStatusInsert, 40418, "Datensätze importiert:", m_counts.Imported);
    line(lblStatusUpdate, 40419, "Datensätze aktualisiert:", m_counts.Updated);
    line(lblStatusNothing, 40420, "Datensätze übergangen:", m_counts.Skipped);
    line(lblStatusError, 40421, "Datensätze ungültig:", m_counts.Invalid);
    if (m_notStored > 0)
        line(lblStatusLost, 40431, "Datensätze nicht gespeichert:", m_notStored);
}

void TImport_DLG::SBCancelClick()
{
    // Cancelled lets the caller tell a cancel apart from the other ways the wizard ends with
    // reject, such as a file that is in use.
    Cancelled = true;
    reject();
}

void TImport_DLG::SBHilfeClick()
{
    dv::shell::help().showContext(HelpContext);
}
