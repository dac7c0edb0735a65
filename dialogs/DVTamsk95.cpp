/*
 * Modal look-up dialog over a guide, m_guide, opened from the given folder or from
 * Setup->PathTk95. Editing the search field, pressing Enter or double-clicking a word all call
 * Search, which asks LookupGuide for an entry starting at m_current and shows it. The title turns
 * green on an exact hit, which also goes into the history, and red otherwise. The << and >>
 * buttons step m_current through neighbouring entries with ReadGuideEntry. OK writes the shown
 * title and text into EntryText and sets Accepted.
 */
#include "dialogs/DVTamsk95.h"

#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "dialogs/DialogParts.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

using dv::dialogs::Make;

namespace
{

// Title colours: green on an exact hit, red on any other hit.
const QColor kExact(0, 128, 0);
const QColor kNear(Qt::red);

// The entry's text; a double click picks a word to look up.
class GuideMemo : public QPlainTextEdit
{
public:
    explicit GuideMemo(QWidget *parent) : QPlainTextEdit(parent) {}
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The base handler runs first so the selection already holds the word when onDoubleClick
        // reads it.
        QPlainTextEdit::mouseDoubleClickEvent(event); // selects the word
        if (onDoubleClick)
            onDoubleClick();
    }
};

// A given folder takes precedence; otherwise the setup path is used, or an empty path when there
// is no Setup.
QString GuideFolder(const QString &folder)
{
    if (!folder.isEmpty())
        return folder;
    return Setup ? Setup->PathTk95 : QString();
}

} // namespace

TTamsk95_Dlg::TTamsk95_Dlg(QWidget *parent, const QString &folder)
    : QDialog(parent), m_guide(GuideFolder(folder))
{
    setObjectName(QStringLiteral("Tamsk95_Dlg"));
    setModal(true);
    // A tool window without border icons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Der \"elektronische\" kleine Tamskell <1995>"));

    Suchbegriff = Make<QComboBox>(this, "Suchbegriff");
    Suchbegriff->setEditable(true);
    Suchbegriff->setInsertPolicy(QComboBox::NoInsert);
    LabelFoundTxt = Make<QLabel>(this, "LabelFoundTxt");
    QFont bold = LabelFoundTxt->font();
    bold.setBold(true);
    LabelFoundTxt->setFont(bold);
    auto *memo = Make<GuideMemo>(this, "Memo1");
    memo->onDoubleClick = [this] { Memo1DblClick(); };
    Memo1 = memo;
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SucheRueckBtn = Make<QPushButton>(this, "SucheRueckBtn");
    SucheRueckBtn->setText(QStringLiteral("<<"));
    SucheVorBtn = Make<QPushButton>(this, "SucheVorBtn");
    SucheVorBtn->setText(QStringLiteral(">>"));
    const dv::dialogs::ButtonRow buttons = dv::dialogs::MakeButtonRow(this);
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HilfeBtn = buttons.help;
    // The arrow buttons are not auto-default, so Enter in the search field does not press them.
    for (QPushButton *b : {SucheRueckBtn, SucheVorBtn})
        b->setAutoDefault(false);

    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto *searchLabel = Make<QLabel>(this, "LSuchbegriff");
    searchLabel->setText(QStringLiteral("Suchbegriff"));
    auto *foundLabel = Make<QLabel>(this, "LGefunden");
    foundLabel->setText(QStringLiteral("Gefunden:"));
    grid->addWidget(searchLabel, 0, 0);
    grid->addWidget(Suchbegriff, 0, 1);
    grid->addWidget(SucheRueckBtn, 0, 2);
    grid->addWidget(SucheVorBtn, 0, 3);
    grid->addWidget(foundLabel, 1, 0);
    grid->addWidget(LabelFoundTxt, 1, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    top->addLayout(grid);
    top->addWidget(Memo1, 1);
    auto *notice = Make<QLabel>(this, "LVerlag");
    notice->setText(QStringLiteral("Einträge und Texte: © beim Verlag des Weinführers"));
    notice->setEnabled(false);
    buttons.layout->insertWidget(0, notice, 1);
    top->addLayout(buttons.layout);

    connect(Suchbegriff, &QComboBox::editTextChanged, this, [this] { SuchbegriffChange(); });
    connect(Suchbegriff->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { SuchbegriffKeyPress(); });
    connect(SucheVorBtn, &QPushButton::clicked, this, [this] { SucheVorBtnClick(); });
    connect(SucheRueckBtn, &QPushButton::clicked, this, [this] { SucheRueckBtnClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });

    // OK hands an entry over: there is none before the first hit.
    OKBtn->setEnabled(false);
    // When MissingFile reports a file, the label says so; searching stays possible.
    if (!m_guide.MissingFile().isEmpty())
        LabelFoundTxt->setText(QStringLiteral("Datenbank nicht gefunden..."));
    resize(560, 420);
}

TTamsk95_Dlg::~TTamsk95_Dlg() = default;

void TTamsk95_Dlg::FormShow()
{
    if (!SearchText.isEmpty()) {
        {
            // The blocker keeps editTextChanged from running a search as well, so Search runs
            // exactly once.
            const QSignalBlocker block(Suchbegriff);
            Suchbegriff->setEditText(SearchText);
        }
        Search();
    } else {
        const QSignalBlocker block(Suchbegriff);
        Suchbegriff->setEditText(QString());
        LabelFoundTxt->clear();
        Memo1->clear();
        m_text.clear();
    }
}

void TTamsk95_Dlg::showEvent(QShowEvent *event)
{
    // FormShow runs before the base handler, on every non-spontaneous show, not just the first
    // one.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TTamsk95_Dlg::Search()
{
    QString term = Suchbegriff->currentText();
    // Clearing the field still performs a lookup, using "1" as the term.
    if (term.isEmpty())
        term = QStringLiteral("1");
    const dv::shell::BusyCursor hourglass;
    QByteArray title;
    QByteArray text;
    // The lookup starts at the current entry and writes the entry it reaches back into entry.
    int entry = m_current;
    bool found = false;
    if (m_guide.LookupGuide(term, title, text, entry, found) == 0)
        return; // nothing to show: the display stays as it was
    m_current = entry;
    ShowEntry(title, text);
    m_titleColor = NoteExactHit(found);
    QPalette palette = LabelFoundTxt->palette();
    palette.setColor(QPalette::WindowText, m_titleColor);
    LabelFoundTxt->setPalette(palette);
}

void TTamsk95_Dlg::ShowEntry(const QByteArray &title, const QByteArray &text)
{
    LabelFoundTxt->setText(DosToAnsiTitle(title));
    // m_text keeps the converted text so that OK can hand it over.
    m_text = DosToAnsiText(text);
    Memo1->setPlainText(m_text);
    OKBtn->setEnabled(true);
}

QColor TTamsk95_Dlg::NoteExactHit(bool found)
{
    // An exact hit needs found and a title equal to the typed text, ignoring case: typing
    // "riesling" with the title "Riesling" is exact.
    if (!found ||
        LabelFoundTxt->text().compare(Suchbegriff->currentText(), Qt::CaseInsensitive) != 0)
        return kNear;
    // The history changes under the typed text: keep the text and its cursor as they are.
    QLineEdit *edit = Suchbegriff->lineEdit();
    const QString typed = edit->text();
    const int cursor = edit->cursorPosition();
    {
        // The blocker stops the insert and index changes from triggering SuchbegriffChange and a
        // nested Search.
        const QSignalBlocker block(Suchbegriff);
        Suchbegriff->insertItem(0, LabelFoundTxt->text());
        while (Suchbegriff->count() > HistoryLength)
            Suchbegriff->removeItem(HistoryLength);
        // Index -1 keeps item 0 from replacing the edit text; the typed text and its cursor
        // position are then restored.
        Suchbegriff->setCurrentIndex(-1);
        Suchbegriff->setEditText(typed);
    }
    edit->setCursorPosition(cursor);
    return kExact;
}

void TTamsk95_Dlg::SuchbegriffKeyPress()
{
    Search();
}

void TTamsk95_Dlg::SuchbegriffChange()
{
    Search();
}

void TTamsk95_Dlg::Memo1DblClick()
{
    // Non-letters are stripped from the selected word; the blocker then leaves a single explicit
    // Search.
    const QString word = LettersOnly(Memo1->textCursor().selectedText());
    {
        const QSignalBlocker block(Suchbegriff);
        Suchbegriff->setEditText(word);
    }
    Search();
}

void TTamsk95_Dlg::Step(int delta)
{
    // While m_current is negative, stepping does nothing.
    if (m_current < 0)
        return;
    int entry = m_current + delta;
    QByteArray title;
    QByteArray text;
    // A zero result keeps m_current and the shown entry unchanged.
    if (m_guide.ReadGuideEntry(entry, title, text) == 0)
        return;
    m_current = entry;
    ShowEntry(title, text);
}

void TTamsk95_Dlg::SucheVorBtnClick()
{
    Step(+1);
}

void TTamsk95_Dlg::SucheRueckBtnClick()
{
    Step(-1);
}

void TTamsk95_Dlg::OKBtnClick()
{
    const QString crlf = QStringLiteral("\r\n");
    // With the title "Riesling" and text T, EntryText becomes "**** Riesling ****\r\nT\r\n".
    EntryText = QStringLiteral("**** ") + LabelFoundTxt->text() + QStringLiteral(" ****") + crlf +
                m_text + crlf;
    Accepted = true;
    accept();
}

void TTamsk95_Dlg::CancelBtnClick()
{
    Accepted = false;
    reject();
}

void TTamsk95_Dlg::HilfeBtnClick()
{
    dv::shell::help().showContext(HelpContext);
}

void TTamsk95_Dlg::keyPressEvent(QKeyEvent *event)
{
    // Esc and F1 cancel and show help only when PressedAlone holds; every other key goes to
    // QDialog.
    if (dv::PressedAlone(*event)) {
        if (event->key() == Qt::Key_Escape) {
            CancelBtnClick();
            return;
        }
        if (event->key() == Qt::Key_F1) {
            HilfeBtnClick();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
