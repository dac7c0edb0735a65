/*
 * Runs the modal dialog that creates one tag sequence from a typed prefix and a start number
 * picked from fixed steps. Each edit of the prefix validates it again, enabling Create and hiding
 * the hint only for a valid one. Create checks the book for a clash, asks for confirmation, then
 * creates the sequence under a busy cursor, and the dialog closes only on success. The caller sets
 * captions, message texts and the prefix list before showing it and can read Created afterwards;
 * Esc, Enter and F1 pressed alone mean cancel, create and help.
 */
#include "dialogs/DVCuvoraDlg.h"

#include "core/TextFormat.h"
#include "data/DVCuvoraBook.h"
#include "data/DVTagCode.h"
#include "dialogs/DialogParts.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using dv::dialogs::Make;
using dv::dialogs::MakeLabel;
using dv::dialogs::SetChildCaption;

TCuvora_Dlg::TCuvora_Dlg(TCuvoraBook &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    setObjectName(QStringLiteral("Cuvora_Dlg"));
    setModal(true);
    setWindowTitle(QStringLiteral("Sequenz erstellen"));

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Beginne Sequenz bei"));
    ComboBox1 = Make<QComboBox>(this, "ComboBox1");
    ComboBox1->setEditable(true);
    // Typed text is never added to the list as an item.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // Five characters: room for one letter and four digits.
    ComboBox1->lineEdit()->setMaxLength(5);
    ComboBox1->lineEdit()->setPlaceholderText(QStringLiteral("A0001"));
    QFont bold = ComboBox1->font();
    bold.setBold(true);
    ComboBox1->setFont(bold);
    ComboBox2 = Make<QComboBox>(this, "ComboBox2");
    // Start numbers step by TagSequenceLength below TagNumberLimit, each shown with three digits;
    // with a length of 250 they run 000, 250, 500 and so on.
    for (int start = 0; start < TagNumberLimit; start += TagSequenceLength)
        ComboBox2->addItem(QStringLiteral("%1").arg(start, 3, 10, QLatin1Char('0')));
    ComboBox2->setCurrentIndex(0);
    const dv::dialogs::ButtonRow buttons =
        dv::dialogs::MakeButtonRow(this, QStringLiteral("Neu"), {"SBCreate", "SBCancel", "SBHelp"});
    SBCreate = buttons.ok;
    // Create stays disabled until ComboBox1Change finds a valid prefix; the hint is visible from
    // the start.
    SBCreate->setEnabled(false);
    SBCancel = buttons.cancel;
    SBHelp = buttons.help;

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(ComboBox1, 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    lbPrefixHint = MakeLabel(this, "lbPrefixHint",
                             QStringLiteral("Der Anfang ist ein Buchstabe mit vier Ziffern, "
                                            "z. B. K0001."));
    lbPrefixHint->setWordWrap(true);
    // Coming and going, the hint keeps its room: the buttons do not jump under the mouse.
    QSizePolicy keepRoom = lbPrefixHint->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    lbPrefixHint->setSizePolicy(keepRoom);
    grid->addWidget(lbPrefixHint, 2, 0, 1, 2);
    grid->addLayout(buttons.layout, 3, 0, 1, 2);
    grid->setColumnStretch(0, 1);

    // Every change of the edit text, whether typed or picked from the list, validates the prefix
    // again.
    connect(ComboBox1, &QComboBox::editTextChanged, this, [this] { ComboBox1Change(); });
    connect(SBCreate, &QPushButton::clicked, this, [this] { SBCreateClick(); });
    connect(SBCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SBHelp, &QPushButton::clicked, this,
            [] { dv::shell::help().showContext(HelpContext); });
}

TCuvora_Dlg::~TCuvora_Dlg() = default;

bool TCuvora_Dlg::SetCaption(const QString &component, const QString &text)
{
    return SetChildCaption(this, component, text);
}

// Replacing the items would lose what was typed; the text is kept and put back, with no item
// selected.
void TCuvora_Dlg::SetPrefixes(const QStringList &prefixes)
{
    const QString typed = ComboBox1->currentText();
    ComboBox1->clear();
    ComboBox1->addItems(prefixes);
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(typed);
}

void TCuvora_Dlg::ComboBox1Change()
{
    // Validity is judged on TagPrefix's result, the same form that SBCreateClick creates from.
    const bool valid = IsTagPrefix(TagPrefix(ComboBox1->currentText()));
    SBCreate->setEnabled(valid);
    lbPrefixHint->setVisible(!valid);
}

void TCuvora_Dlg::SBCreateClick()
{
    const QString prefix = TagPrefix(ComboBox1->currentText());
    // The check holds for Enter and a click alike.
    if (!IsTagPrefix(prefix))
        return;
    const QString start = ComboBox2->currentText();
    // A range that is taken is told before anything is asked, and the dialog stays open for
    // another start.
    const auto toldClash = [&](const QString &clash) {
        // If the clash is the very code asked for, SameText names it; otherwise ClashText names
        // both the code asked for and the one in the way.
        const QString asked = TagCode(prefix, start.toInt());
        const QString which =
            clash == asked ? FormatText(SameText, clash) : FormatText(ClashText, asked, clash);
        dv::shell::messageDlg(FormatText(ErrorText, clash) + QStringLiteral("\r\n") + which,
                              dv::shell::MsgIcon::Error, dv::shell::kOk);
        ComboBox1->setFocus();
    };
    // SequenceClash returns the start code of the sequence in the way, or an empty string when
    // there is none.
    if (const QString clash = m_book.SequenceClash(prefix, start.toInt()); !clash.isEmpty()) {
        toldClash(clash);
        return;
    }
    if (dv::shell::messageDlg(FormatText(ConfirmText, prefix + start),
                              dv::shell::MsgIcon::Confirmation,
                              dv::shell::kOkCancel | dv::shell::MsgButton::Help,
                              HelpContext) != dv::shell::MsgResult::Ok)
        return;
    QString clash;
    {
        const dv::shell::BusyCursor busy;
        // CreateSequence can still refuse and report a clash through the out parameter; Created
        // keeps the outcome for the caller.
        Created =
            m_book.CreateSequence(prefix, start.toInt(), dv::shell::clockService().now(), &clash);
    }
    if (!Created) {
        toldClash(clash);
        return;
    }
    // Reached only after a successful create.
    accept();
}

bool TCuvora_Dlg::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is consumed even while Create is disabled, so it never reaches QDialog's
        // default-button handling.
        if (SBCreate->isEnabled())
            SBCreateClick();
        return true;
    case Qt::Key_F1:
        dv::shell::help().showContext(HelpContext);
        return true;
    default:
        return false;
    }
}

void TCuvora_Dlg::keyPressEvent(QKeyEvent *event)
{
    // Only keys that dv::PressedAlone accepts are offered to FormKeyDown; the rest, and keys it
    // does not handle, go on to QDialog.
    if (dv::PressedAlone(*event) && FormKeyDown(event->key()))
        return;
    QDialog::keyPressEvent(event);
}
