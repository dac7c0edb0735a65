/*
 * Builds and runs the backup dialog. Two radio buttons choose between the backup folder
 * (BackupDir) and a removable drive, picked from a combo box whose list is rebuilt on every
 * drop-down, and a check box chooses the ZIP archive. OK hands these choices to a TDatabaseBackup
 * and calls Run synchronously, so status texts and progress arrive through its callbacks and are
 * painted at once. While Run goes on, m_running keeps OK and Cancel disabled and makes Escape do
 * nothing. FormShow fills the dialog on its first showing only, and the status panel's height is
 * fitted again on every show, resize and status change.
 */
#include "exchange/DVBackup.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "exchange/Backup.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"
#include "ui/MakeWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

using dv::Make;

namespace
{

// The list of removable drives is built anew each time it drops down, so that a stick put in
// while the dialog is open is offered.
class DriveComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Called just before the popup opens; when it is empty, the list is shown as it stands.
    std::function<void()> onDropDown;
    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

} // namespace

// DriveList starts as RemovableDrives and can be replaced before the dialog is shown. A null daMo
// falls back to the program's DaMo; if that is null too, SBOkClick does nothing.
TBackup_Dlg::TBackup_Dlg(QWidget *parent, TDaMo *daMo)
    : QDialog(parent), DriveList(RemovableDrives), m_daMo(daMo ? daMo : DaMo)
{
    setObjectName(QStringLiteral("Backup_Dlg"));
    setModal(true);

    RGroupTarget = Make<QGroupBox>(this, "RGroupTarget");
    RGroupTargetHD = Make<QRadioButton>(RGroupTarget, "RGroupTarget_0");
    RGroupTargetDisk = Make<QRadioButton>(RGroupTarget, "RGroupTarget_1");
    RGroupTargetHD->setChecked(true);
    PanelTarget = Make<QLabel>(RGroupTarget, "PanelTarget");
    PanelTarget->setFrameShape(QFrame::StyledPanel);
    PanelTarget->setFrameShadow(QFrame::Sunken);
    PanelTarget->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PanelTarget->setMinimumWidth(260);
    // The combo box stays disabled until the drive radio button is chosen (RGroupTargetClick). Its
    // items show native separators and keep the mount point as their data.
    auto *drives = Make<DriveComboBox>(RGroupTarget, "CBDisk");
    drives->onDropDown = [this] { CBDiskDropDown(); };
    CBDisk = drives;
    CBDisk->setEnabled(false);
    auto *targetGrid = new QGridLayout(RGroupTarget);
    targetGrid->addWidget(RGroupTargetHD, 0, 0);
    targetGrid->addWidget(PanelTarget, 0, 1);
    targetGrid->addWidget(RGroupTargetDisk, 1, 0);
    targetGrid->addWidget(CBDisk, 1, 1);
    targetGrid->setColumnStretch(1, 1);

    GBoxOption = Make<QGroupBox>(this, "GBoxOption");
    CBZippen = Make<QCheckBox>(GBoxOption, "CBZippen");
    auto *optionBox = new QVBoxLayout(GBoxOption);
    optionBox->addWidget(CBZippen);

    ZIPProgressBar = Make<QProgressBar>(this, "ZIPProgressBar");
    ZIPProgressBar->setRange(0, 100);
    ZIPProgressBar->setValue(0);
    StatusBar1 = Make<QStatusBar>(this, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = Make<QLabel>(StatusBar1, "StatusPanel");
    // A long state text (a refusal names the whole database path) breaks into lines: the
    // dialog keeps its width instead of growing to the screen's edge.
    StatusPanel->setWordWrap(true);
    // The status bar asks its panel for one line, and a wrapping label's own hint would be
    // several: the panel's height is set to the lines its text takes (FitStatusHeight).
    StatusPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    StatusBar1->addWidget(StatusPanel, 1);

    SBOk = Make<QPushButton>(this, "SBOk");
    SBCancel = Make<QPushButton>(this, "SBCancel");
    SBHilfe = Make<QPushButton>(this, "SBHilfe");
    // No button becomes the default: Return and Enter are handled in keyPressEvent, which goes
    // through SBOkClick and its checks.
    for (QPushButton *b : {SBOk, SBCancel, SBHilfe})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SBHilfe);
    buttons->addStretch(1);
    buttons->addWidget(SBOk);
    buttons->addWidget(SBCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RGroupTarget);
    layout->addWidget(GBoxOption);
    layout->addWidget(ZIPProgressBar);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(RGroupTargetHD, &QRadioButton::clicked, this, [this] { RGroupTargetClick(); });
    connect(RGroupTargetDisk, &QRadioButton::clicked, this, [this] { RGroupTargetClick(); });
    connect(SBOk, &QPushButton::clicked, this, [this] { SBOkClick(); });
    connect(SBCancel, &QPushButton::clicked, this, [this] { SBCancelClick(); });
    connect(SBHilfe, &QPushButton::clicked, this, [this] { SBHilfeClick(); });

    TranslateCaptions();
}

TBackup_Dlg::~TBackup_Dlg() = default;

void TBackup_Dlg::TranslateCaptions()
{
    setWindowTitle(LangText(40050, "Sicherungskopie der Datenbank anlegen"));
    SBOk->setText(LangText(40010, "OK"));
    SBCancel->setText(LangText(40011, "Abbrechen"));
    SBHilfe->setText(LangText(12001, "Hilfe"));
    RGroupTarget->setTitle(TDVLanguage::PadText(LangText(40051, "Ziel für die Sicherungskopie")));
    GBoxOption->setTitle(TDVLanguage::PadText(LangText(40052, "Option")));
    RGroupTargetHD->setText(LangText(40053, "Festplatte"));
    RGroupTargetDisk->setText(LangText(40054, "Diskette"));
    CBZippen->setText(
        LangText(40055, "Alle Datenbanken in EINE komprimierte Datei (ZIP-Archiv) speichern."));
    SetStatus(TDVLanguage::PadText(
        LangText(40056, "Bitte wählen Sie das Ziel für die Sicherheitskopien aus")));
}

void TBackup_Dlg::SetStatus(const QString &text)
{
    StatusPanel->setText(text);
    FitStatusHeight();
    // repaint paints at once, so each status from the running backup shows while Run still holds
    // the event loop; an update would only appear after the backup.
    StatusPanel->repaint();
}

void TBackup_Dlg::FitStatusHeight()
{
    // The lines the text takes at the panel's width: the dialog grows downwards to show them.
    // Before the dialog shows, the panel has no width of its own yet.
    StatusPanel->setMinimumHeight(
        StatusPanel->isVisible() ? StatusPanel->heightForWidth(StatusPanel->width()) : 0);
}

QString TBackup_Dlg::StatusText() const
{
    return StatusPanel->text();
}

void TBackup_Dlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first showing only, so a dialog hidden and shown again keeps the target
    // and option the user chose. The height is fitted on every showing because only now does the
    // panel have a width.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    FitStatusHeight();
}

void TBackup_Dlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FitStatusHeight();
}

void TBackup_Dlg::FormShow()
{
    // BackupDir is read here rather than in the constructor, because the caller sets it between
    // construction and showing.
    m_target = BackupDir;
    PanelTarget->setText(QDir::toNativeSeparators(m_target));
    PanelTarget->setToolTip(PanelTarget->text());
    // Fills the drive list and, through RGroupTargetClick, sets whether OK can be pressed.
    CBDiskDropDown();
    CBZippen->setChecked(true);
    RGroupTargetClick();
    if (!DirExists(BackupDir)) {
        dv::shell::messageDlg(
            FormatText(LangText(90022, "Das Backupverzeichnis \"%s\" exisiert nicht!"),
                       QDir::toNativeSeparators(BackupDir)) +
                QStringLiteral("\r\n") + LangText(90023, "Das Verzeichnis wird jetzt angelegt... "),
            dv::shell::MsgIcon::Information, dv::shell::kOk);
        // Only the last level is made: a folder whose parent is missing is a mistyped setting.
        if (BackupDir.isEmpty() || !QDir().mkdir(BackupDir))
            dv::shell::messageDlg(LangText(40057, "Verzeichnis kann nicht angelegt werden!"),
                                  dv::shell::MsgIcon::Warning, dv::shell::kOk);
        else
            dv::shell::messageDlg(LangText(40058, "Neues Verzeichnis erfolgreich angelegt."),
                                  dv::shell::MsgIcon::Information, dv::shell::kOk);
    }
}

void TBackup_Dlg::CBDiskDropDown()
{
    // The chosen drive is kept by its mount point (the item data), not by its position. With
    // /media/a chosen and a new list of /media/b and /media/a, the choice moves to index 1. A
    // drive that is gone gives way to the first one, and an empty list leaves no choice (-1).
    const QString chosen = CBDisk->currentData().toString();
    CBDisk->clear();
    if (DriveList)
        for (const QString &drive : DriveList())
            CBDisk->addItem(QDir::toNativeSeparators(drive), drive);
    const int index = CBDisk->findData(chosen);
    CBDisk->setCurrentIndex(index >= 0 ? index : (CBDisk->count() > 0 ? 0 : -1));
    // Called again because OK's state depends on whether a drive is now chosen.
    RGroupTargetClick();
}

void TBackup_Dlg::RGroupTargetClick()
{
    const bool disk = RGroupTargetDisk->isChecked();
    CBDisk->setEnabled(disk);
    // Without a removable drive there is nowhere to write to.
    SBOk->setEnabled(!m_running && (!disk || CBDisk->currentIndex() >= 0));
}

void TBackup_Dlg::SBOkClick()
{
    // Return reaches this handler directly from keyPressEvent, so a disabled OK is checked here as
    // well; without a data module there is nothing to back up.
    if (!SBOk->isEnabled() || !m_daMo)
        return;
    const bool disk = RGroupTargetDisk->isChecked();
    // A drive target is the mount point held as item data, not the displayed text.
    m_target = disk ? CBDisk->currentData().toString() : BackupDir;

    TDatabaseBackup backup(*m_daMo);
    backup.Target = m_target;
    backup.Zip = CBZippen->isChecked();
    backup.RemovableTarget = disk;
    backup.FreeSpace = FreeSpace;
    backup.OnStatus = [this](const QString &status) { SetStatus(status); };
    backup.OnProgress = [this](int percent) {
        ZIPProgressBar->setValue(percent);
        ZIPProgressBar->repaint();
    };
    m_running = true;
    for (QPushButton *b : {SBOk, SBCancel})
        b->setEnabled(false);
    ZIPProgressBar->setValue(0);
    TBackupResult result;
    {
        // The busy cursor ends with this scope, before the outcome's message box appears.
        const dv::shell::BusyCursor hourglass;
        result = backup.Run();
    }
    // Cancel comes back first; then RGroupTargetClick works out OK from the target choice, now
    // that m_running is false.
    m_running = false;
    SBCancel->setEnabled(true);
    RGroupTargetClick();
    // The user declined to replace a file: there is no message, and the dialog stays open with its
    // status unchanged.
    if (result.Result == TBackupResult::NotStarted)
        return;
    const QString status = result.StatusText();
    SetStatus(status);
    // Only Done shows the information icon; Refused, Cancelled, Failed and ZipFailed all show a
    // warning.
    dv::shell::messageDlg(status,
                          result.Result == TBackupResult::Done ? dv::shell::MsgIcon::Information
                                                               : dv::shell::MsgIcon::Warning,
                          dv::shell::kOk);
    // A refused target asks for another one: the dialog stays for the choice.
    if (result.Result != TBackupResult::Refused)
        accept();
}

void TBackup_Dlg::SBCancelClick()
{
    // Nothing closes the dialog while m_running is set.
    if (!m_running)
        reject();
}

void TBackup_Dlg::SBHilfeClick()
{
    dv::shell::help().showContext(HelpContext);
}

void TBackup_Dlg::keyPressEvent(QKeyEvent *event)
{
    // Escape and Return go through the handlers, so they keep the same running and enabled checks
    // as the buttons; other keys go to QDialog.
    switch (event->key()) {
    case Qt::Key_Escape:
        SBCancelClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        SBOkClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
