/*
 * Asks for the spreadsheet file to write, checks that path, and runs TExcelExport::Write while the
 * status line shows progress. The constructor builds the widgets and loads the language. It gives
 * the export a translator and the translated wine-type names, opens the export's data and proposes
 * DVExcel.xls in the work folder. SBOKClick checks the file name, the folder and whether the file
 * is in use. It then installs an OnProgress callback that repaints the status line, and writes. On
 * success the dialog is accepted; on an exception it stays open with the reason shown.
 * RunExcelExport checks the version number first, builds the data module and runs the dialog
 * modally.
 */
#include "export/ExcelExportForm.h"

#include "core/CompanionLibs.h"
#include "core/DVCurrency.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "export/ExportDaMo.h"
#include "export/LayoutValues.h"
#include "platform/registry/RegTypes.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/Prompter.h"
#include "platform/shell/Services.h"
#include "ui/Keys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Failures are logged here with the English text of the writer or engine, while the user sees a
// German status line.
Q_LOGGING_CATEGORY(lcExcelExport, "dorvane.export.excel")

namespace dv::exportlib
{

namespace
{

// The status line is painted again every so many records: often enough to show progress,
// rarely enough not to slow a large export down.
constexpr int kStatusEvery = 500;

} // namespace

// The language is loaded before the first T() call, because every caption, the wine-type names and
// the translator handed to m_export read m_language.
TExExelForm::TExExelForm(const TExDLLPara &para, int versionNumber, TDaMo &damo,
                         const QString &programFolder, QWidget *parent)
    : QDialog(parent), m_para(para), m_language(programFolder), m_export(damo)
{
    setObjectName(QStringLiteral("ExExelForm"));
    m_language.LoadLanguage(ParaText(m_para.LanguageFile));
    // Without installed shell services, or without a help service, no help file is registered.
    if (dv::shell::servicesInstalled() && dv::shell::services().help)
        dv::shell::help().setHelpFile(m_language.HelpFile);

    LInfo = new QLabel(this);
    LInfo->setObjectName(QStringLiteral("LInfo"));
    LInfo->setWordWrap(true);
    FilenameEdit = new QLineEdit(this);
    FilenameEdit->setObjectName(QStringLiteral("FilenameEdit"));
    FilenameEdit->setMinimumWidth(360);
    FilenameBtn = new QToolButton(this);
    FilenameBtn->setObjectName(QStringLiteral("FilenameBtn"));
    FilenameBtn->setText(QStringLiteral("..."));
    LStatus = new QLabel(this);
    LStatus->setObjectName(QStringLiteral("LStatus"));
    LStatus->setFrameShape(QFrame::StyledPanel);
    // Auto-default is off so that no push button claims Enter; keyPressEvent sends Enter to
    // SBOKClick instead.
    auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    SBOK = button("SBOK");
    SBCancel = button("SBCancel");
    SBHilfe = button("SBHilfe");

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(FilenameEdit, 1);
    fileRow->addWidget(FilenameBtn);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SBHilfe);
    buttons->addStretch(1);
    buttons->addWidget(SBOK);
    buttons->addWidget(SBCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LInfo);
    layout->addLayout(fileRow);
    layout->addWidget(LStatus);
    layout->addLayout(buttons);

    // TranslateCaptions
    SBOK->setText(T(40010, "OK"));
    SBCancel->setText(T(40011, "Abbrechen"));
    SBHilfe->setText(T(12001, "Hilfe"));
    LInfo->setText(T(41700, "Legen Sie einen Verzeichnispfad und Dateinamen für die zu "
                            "erstellende Exceldatei fest.") +
                   QLatin1Char(' ') +
                   T(41701, "Standard ist hier das Exportverzeichnis in Ihrem "
                            "Dorvane-Verzeichnis."));
    // The translator lambda captures this, so m_export may call it only while the form exists;
    // m_export is a member and so cannot outlive the form.
    m_export.WineTypeNames = TranslatedWineTypes(m_language);
    m_export.Translate = [this](int id, const char *german) { return T(id, german); };

    connect(SBOK, &QPushButton::clicked, this, &TExExelForm::SBOKClick);
    connect(SBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SBHilfe, &QPushButton::clicked, this, &TExExelForm::SBHilfeClick);
    connect(FilenameBtn, &QToolButton::clicked, this, &TExExelForm::FilenameBtnClick);

    // Currencies are read from the current user's settings before the export's data is opened. The
    // status line then reports that initialisation finished.
    InitCurrencies(dv::registry::Root::CurrentUser);
    m_export.Open();
    SetStatus(T(41707, "Status: Initialisierung erfolgreich beendet..."), false);

    // FormShow
    FilenameEdit->setText(QDir(ParaText(m_para.WorkDir)).filePath(QStringLiteral("DVExcel.xls")));
    QString versionName;
    // The return value is not checked here, because RunExcelExport has already rejected an
    // unsupported number. The call only fills m_version and the name shown in the title.
    ExcelVersion(versionNumber, &m_version, &versionName);
    setWindowTitle(QStringLiteral("Dorvane 2000 -> Excel-Export ") + versionName);
}

TExExelForm::~TExExelForm() = default;

QString TExExelForm::T(int id, const char *german) const
{
    // The German literal arrives as UTF-8 and is handed to the language as the text that goes with
    // the id.
    return m_language.Translate(id, QString::fromUtf8(german));
}

QString TExExelForm::StatusText() const
{
    return LStatus->text();
}

void TExExelForm::SetStatus(const QString &text, bool paint)
{
    LStatus->setText(text);
    // Processing pending events, but no user input, lets the label repaint during the synchronous
    // write without letting clicks or keys through.
    if (paint)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TExExelForm::SBHilfeClick()
{
    dv::shell::help().showHelp(m_language.HelpFile, 320);
}

void TExExelForm::FilenameBtnClick()
{
    dv::shell::FileDialogRequest request;
    request.title = QStringLiteral("Speichern unter...");
    // A relative or partial name is resolved by QFileInfo, so the dialog opens in that folder with
    // that file name. If the user cancels, the edit keeps its text.
    const QFileInfo current(FilenameEdit->text().trimmed());
    request.folder = current.absolutePath();
    request.fileName = current.fileName();
    request.filter = QStringLiteral("Microsoft Excel|*.xls");
    request.defaultSuffix = QStringLiteral("xls");
    request.confirmOverwrite = true;
    if (const std::optional<QString> chosen = dv::shell::fileDialogs().saveFile(request))
        FilenameEdit->setText(*chosen);
    // Brings the export window back to the front after the system dialog closes.
    raise();
    activateWindow();
}

void TExExelForm::SBOKClick()
{
    const QString name = FilenameEdit->text().trimmed();
    // A path that ends in a separator, such as "C:/Export/", has an empty file name and is
    // rejected like an empty field.
    if (name.isEmpty() || QFileInfo(name).fileName().isEmpty()) {
        SetStatus(T(41719, "Fehler: Bitte geben Sie einen Dateinamen an!"), false);
        return;
    }
    const QString folder = QFileInfo(name).absolutePath();
    // mkpath also creates missing parent folders; the error names the folder that could not be
    // made.
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        SetStatus(
            FormatText(T(41708, "Fehler: Das Verzeichnis %s kann nicht erstellt werden!"), folder),
            false);
        return;
    }
    if (FileInUse(name)) {
        SetStatus(T(41709, "Fehler: Die angegebene Datei ist bereits geöffnet!"), false);
        return;
    }

    // The busy cursor lasts until the method returns, including the early return from the catch
    // block.
    dv::shell::BusyCursor wait;
    // The whole window is disabled while writing, because SetStatus(..., true) processes events.
    // It is enabled again on both the success path and the failure path.
    setEnabled(false);
    const QString exporting = T(41712, "Status: Exportiere Datensatz");
    // The callback captures the local text exporting and this by reference. It is only meant to
    // run during the Write call below.
    m_export.OnProgress = [&](TExcelExport::Step step, int record) {
        switch (step) {
        case TExcelExport::Step::FileOpened:
            SetStatus(T(41710, "Status: Exportdatei angelegt..."), true);
            break;
        case TExcelExport::Step::HeadingWritten:
            SetStatus(T(41711, "Status: Tabellenkopf erstellt..."), true);
            break;
        case TExcelExport::Step::RecordWritten:
            // Only every 500th record repaints, e.g. records 500, 1000 and 1500. Records in
            // between leave the last count shown.
            if (record % kStatusEvery == 0)
                SetStatus(exporting + QStringLiteral(" \"%1\"...").arg(record), true);
            break;
        }
    };
    try {
        m_export.Write(name, m_version);
    } catch (const std::exception &e) {
        // The writer's and the engine's own messages are English: the log keeps them, the
        // user reads why in German.
        qCWarning(lcExcelExport) << "export to" << name << "failed:" << e.what();
        // A write error of the spreadsheet writer becomes a message that names the file. Any other
        // exception uses the library's German ErrorText.
        const QString reason =
            dynamic_cast<const dv::xlsw::XLSWriteError *>(&e)
                ? FormatText(T(41720, "Die Datei \"%s\" konnte nicht geschrieben werden."), name)
                : ErrorText(e);
        SetStatus(FormatText(T(41721, "Fehler: %s"), reason), false);
        setEnabled(true);
        // The message box repeats the status line that was just set, so the user reads the same
        // text in both places.
        dv::shell::messageDlg(StatusText(), dv::shell::MsgIcon::Error, dv::shell::kOk);
        return;
    }
    setEnabled(true);
    SetStatus(T(41713, "Status: Export erfolgreich beendet..."), false);
    dv::shell::messageDlg(StatusText(), dv::shell::MsgIcon::Information, dv::shell::kOk);
    // accept() closes the dialog only after a completed write and the user's confirmation of the
    // message.
    accept();
}

void TExExelForm::keyPressEvent(QKeyEvent *event)
{
    // Enter runs the same checks and export as the OK button. Every other key, Esc included, goes
    // to QDialog, which rejects on Esc.
    if (dv::IsEnterKey(event->key())) {
        SBOKClick();
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes
}

void RunExcelExport(const TExDLLPara &para, int versionNumber)
{
    // A language is loaded here on its own, because the messages before the form exists still need
    // translated text.
    TDVLanguage language(dv::companion::ProgramFolder());
    language.LoadLanguage(ParaText(para.LanguageFile));
    // Passing null for both outputs only tests whether ExcelVersion accepts the number.
    if (!ExcelVersion(versionNumber, nullptr, nullptr)) {
        dv::shell::messageDlg(
            FormatText(language.Translate(41722, QStringLiteral("Diese Excel-Version wird nicht "
                                                                "unterstützt (%s).")),
                       versionNumber),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
        return;
    }
    std::unique_ptr<TDaMo> damo;
    try {
        damo = std::make_unique<TDaMo>(ParaText(para.DbDir));
        // Closes QWein and TAdressen, which the constructor opened; the export reads its own query
        // instead.
        damo->SetTablesActive(false); // the export reads its own query
    } catch (const std::exception &e) {
        qCWarning(lcExcelExport) << "database initialisation failed:" << e.what();
        dv::shell::messageDlg(
            language.Translate(41706, QStringLiteral("Es ist ein Fehler bei der "
                                                     "Datenbankinitialisierung aufgetreten...")),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
        return;
    }
    // damo is declared before the form, so it is destroyed after the form and outlives every use
    // by the form's m_export.
    TExExelForm form(para, versionNumber, *damo, dv::companion::ProgramFolder());
    form.exec();
}

} // namespace dv::exportlib
