// The backup dialog (TBackup_Dlg): where the backup goes (the backup folder or a removable
// drive) and whether it is packed into one ZIP archive; OK runs the backup (TDatabaseBackup,
// Backup.h), shows its outcome in a message box and closes, or, when the target was refused,
// stays open for another choice. The main window sets BackupDir from the setting PathBackup
// before it shows the dialog.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class TDaMo;

class TBackup_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 420;

    // daMo: the cellar to back up; nullptr: the program's data module (DaMo).
    explicit TBackup_Dlg(QWidget *parent = nullptr, TDaMo *daMo = nullptr);
    ~TBackup_Dlg() override;

    QString BackupDir;
    // The removable drives to offer (their mount points); RemovableDrives() unless replaced.
    std::function<QStringList()> DriveList;
    // Free bytes of a target folder, for the backup; the file system's unless replaced.
    std::function<qint64(const QString &folder)> FreeSpace;

    // The status of the last backup, as the message box showed it.
    QString StatusText() const;

    // Handlers.
    void FormShow();
    void CBDiskDropDown();
    void RGroupTargetClick();
    void SBOkClick();
    void SBCancelClick();
    void SBHilfeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TranslateCaptions();
    void SetStatus(const QString &text);
    void FitStatusHeight();

    TDaMo *m_daMo;
    QString m_target;
    bool m_shown = false;
    bool m_running = false;

    QGroupBox *RGroupTarget;
    QRadioButton *RGroupTargetHD;
    QRadioButton *RGroupTargetDisk;
    QLabel *PanelTarget;
    QComboBox *CBDisk;
    QGroupBox *GBoxOption;
    QCheckBox *CBZippen;
    QProgressBar *ZIPProgressBar;
    QStatusBar *StatusBar1;
    QLabel *StatusPanel;
    QPushButton *SBOk;
    QPushButton *SBCancel;
    QPushButton *SBHilfe;
};
