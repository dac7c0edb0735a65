// The pocket-guide reader (TTamsk95_Dlg): the user types a term, the reader shows the guide's
// entry whose key begins with it (or the one where it would stand), steps to the neighbouring
// entries and hands the shown entry back on OK. The files are read by TPocketGuide
// (DVTamsk95Reader.h) in the folder of the setting PathTk95.
//
//   TTamsk95_Dlg dlg(window);
//   dlg.SearchText = term or "1.";
//   dlg.exec();
//   if (dlg.Accepted) append dlg.EntryText to the wine's notes;
#pragma once

#include "exchange/DVTamsk95Reader.h"

#include <QColor>
#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TTamsk95_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 368;
    static constexpr int HistoryLength = 5;

    // folder: where the guide's files lie; empty: the setting PathTk95.
    explicit TTamsk95_Dlg(QWidget *parent = nullptr, const QString &folder = QString());
    ~TTamsk95_Dlg() override;

    QString SearchText; // in: the first term ("1." when the caller has none)
    QString EntryText;  // out: "**** " + title + " ****", a line break, the text, a line break
    bool Accepted = false;

    // The entry shown; -1 before the first hit.
    int CurrentEntry() const { return m_current; }
    QColor TitleColor() const { return m_titleColor; }

    // --- Handlers -----------------------------------------------------------------------------
    void FormShow();
    // Searches the search box's text (Enter in the box, a change of its text).
    void SuchbegriffKeyPress();
    void SuchbegriffChange();
    void Memo1DblClick();
    void SucheVorBtnClick();
    void SucheRueckBtnClick();
    void OKBtnClick();
    void CancelBtnClick();
    void HilfeBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Search();
    void ShowEntry(const QByteArray &title, const QByteArray &text);
    // Green, and the title at the top of the history, when the term named the entry exactly.
    QColor NoteExactHit(bool found);
    void Step(int delta);

    TPocketGuide m_guide;
    int m_current = -1;
    QString m_text; // the shown entry's text, line breaks as "\r\n"
    QColor m_titleColor;
    QComboBox *Suchbegriff = nullptr;
    QLabel *LabelFoundTxt = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *SucheVorBtn = nullptr;
    QPushButton *SucheRueckBtn = nullptr;
    QPushButton *HilfeBtn = nullptr;
};
