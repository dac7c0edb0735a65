// The spreadsheet export's window (TExExelForm): the file to write, proposed in the export
// folder, a status line, OK, Cancel and Help. OK writes every own wine into the file through
// TExcelExport and closes the window with the final status in a message; a folder that cannot
// be made, a file another program holds open, or a failed write leaves the window open with
// the reason in the status line, and no half-written file.
//
// Components: LInfo, FilenameEdit, FilenameBtn, LStatus, SBOK, SBCancel, SBHilfe.
#pragma once

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "export/ExcelExport.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dv::exportlib
{

class TDaMo;

class TExExelForm : public QDialog
{
    Q_OBJECT
public:
    // FormCreate and FormShow: the captions in the language of para, the wine query opened,
    // the file proposed as para.WorkDir + "DVExcel.xls". versionNumber must be valid for
    // ExcelVersion (0 to 2).
    TExExelForm(const TExDLLPara &para, int versionNumber, TDaMo &damo,
                const QString &programFolder, QWidget *parent = nullptr);
    ~TExExelForm() override;

    void SBOKClick();
    void SBHilfeClick();
    void FilenameBtnClick();
    QString StatusText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString T(int id, const char *german) const;
    void SetStatus(const QString &text, bool paint);

    TExDLLPara m_para;
    TDVLanguage m_language;
    dv::xlsw::TXLSVersion m_version = dv::xlsw::TXLSVersion::xls50;
    TExcelExport m_export;

    QLabel *LInfo = nullptr;
    QLineEdit *FilenameEdit = nullptr;
    QToolButton *FilenameBtn = nullptr;
    QLabel *LStatus = nullptr;
    QPushButton *SBOK = nullptr;
    QPushButton *SBCancel = nullptr;
    QPushButton *SBHilfe = nullptr;
};

// The body of ShowExcelExportDLG: the window for the database of para.DbDir, modal.
void RunExcelExport(const TExDLLPara &para, int versionNumber);

} // namespace dv::exportlib
