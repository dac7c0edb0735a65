/*
 * Runs the quick withdrawal window, where seven-digit bottle-tag codes are entered into an edit
 * with a blinking border. An entered code goes from SBEntnehmenClick to LookupTagCode, which asks
 * TQuickBook and then either reports a failure through Report or calls WithdrawByTag; that method
 * stores the withdrawal unless "Nur Suchen" is ticked, turns the status line lime and adds a
 * history row. Giving the edit focus enables the withdraw button and starts the blink timer, and
 * taking focus away undoes both. FormKeys sees keys before any control; keys that reach the dialog
 * itself go through keyPressEvent to FormKeyDown. The two option boxes are read from "View"
 * registry values at construction and written back on each click.
 */
#include "dialogs/DVQuick.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "dialogs/DialogParts.h"
#include "platform/db/Error.h"
#include "platform/shell/Services.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using dv::dialogs::DropDownCombo;
using dv::dialogs::Make;
using dv::dialogs::MakeLabel;
using dv::dialogs::RefillFromTable;

Q_LOGGING_CATEGORY(lcQuick, "dorvane.dialogs.quick")

namespace
{

// Status colours: red for failed lookups and failed stores, yellow for an already consumed tag,
// lime for a withdrawal.
const QColor Red(0xff, 0x00, 0x00);
const QColor Yellow(0xff, 0xff, 0x00);
const QColor Lime(0x00, 0xff, 0x00);

QString Padded(int id, const char *text)
{
    return PadCaption(LangText(id, text));
}

// The barcode edit inside the frame that blinks while it waits for a scan: the frame is a
// widget of its own behind the edit, so that hiding it leaves the edit in place.
class FramedField : public QWidget
{
public:
    // Both widgets are reparented to this one, and lower() keeps the frame under the edit, so only
    // the Gap margin around the edit shows the border.
    FramedField(QWidget *parent, QFrame *frame, QLineEdit *edit)
        : QWidget(parent), m_frame(frame), m_edit(edit)
    {
        frame->setParent(this);
        edit->setParent(this);
        frame->lower();
        setSizePolicy(edit->sizePolicy());
    }
    // Gap is added on each side, so an edit hinting 100x22 makes this widget hint 106x28.
    QSize sizeHint() const override { return m_edit->sizeHint() + QSize(2 * Gap, 2 * Gap); }
    QSize minimumSizeHint() const override
    {
        return m_edit->minimumSizeHint() + QSize(2 * Gap, 2 * Gap);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The frame fills the whole widget and the edit is inset by Gap, so the border stays
        // visible at any size.
        m_frame->setGeometry(rect());
        m_edit->setGeometry(rect().adjusted(Gap, Gap, -Gap, -Gap));
    }

private:
    static constexpr int Gap = 3;
    QFrame *m_frame;
    QLineEdit *m_edit;
};

} // namespace

// m_daMo is declared before m_book, so it is bound to the given module, or to DaMo, before m_book
// is built from it.
TQuick_Dlg::TQuick_Dlg(QWidget *parent, TDaMo *daMo)
    : QDialog(parent), m_daMo(*(daMo ? daMo : DaMo)), m_book(m_daMo)
{
    setObjectName(QStringLiteral("Quick_Dlg"));
    setModal(true);

    lbBarcode = MakeLabel(this, "lbBarcode", QStringLiteral("Barcode"));
    edBarcode = Make<QLineEdit>(this, "edBarcode");
    // Digits only, at most seven, as a scanner types them; a pasted text with anything else,
    // or longer, is refused whole.
    edBarcode->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(CodeLength)), edBarcode));
    // The code is shown at 1.4 times the normal point size and in bold.
    QFont code = edBarcode->font();
    code.setPointSizeF(code.pointSizeF() * 1.4);
    code.setBold(true);
    edBarcode->setFont(code);
    shBarcode = Make<QFrame>(this, "shBarcode");
    // The red border stays hidden until edBarcodeEnter shows it.
    shBarcode->setStyleSheet(QStringLiteral("QFrame#shBarcode { border: 2px solid #d00000; }"));
    shBarcode->hide();
    auto *field = new FramedField(this, shBarcode, edBarcode);
    SBEntnehmen = Make<QToolButton>(this, "SBEntnehmen");
    SBEntnehmen->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    // A click on it must leave the focus in the edit, where the scanner types.
    SBEntnehmen->setFocusPolicy(Qt::NoFocus);
    // Enabled only while the edit has focus; see edBarcodeEnter and edBarcodeExit.
    SBEntnehmen->setEnabled(false);
    TimerBarcodeInputFrame = Make<QTimer>(this, "TimerBarcodeInputFrame");
    // The frame toggles once a second, so one blink on and off takes two seconds.
    TimerBarcodeInputFrame->setInterval(1000);

    cbConfirm = Make<QCheckBox>(this, "cbConfirm");
    cbTest = Make<QCheckBox>(this, "cbTest");
    Panel3 = Make<QLabel>(this, "Panel3");
    // The status line shows wine names as they are typed, never as markup.
    Panel3->setTextFormat(Qt::PlainText);
    Panel3->setFrameShape(QFrame::Panel);
    Panel3->setFrameShadow(QFrame::Sunken);
    Panel3->setAutoFillBackground(true);
    Panel3->setMinimumHeight(Panel3->fontMetrics().height() + 8);
    CloselBtn = Make<QPushButton>(this, "CloselBtn");
    HilfeBtn = Make<QPushButton>(this, "HilfeBtn");
    DetailBtn = Make<QPushButton>(this, "DetailBtn");
    // No push button takes Enter as default, so Enter reaches FormKeys and withdraws instead of
    // closing or opening help.
    for (QPushButton *b : {CloselBtn, HilfeBtn, DetailBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    DetailPanel = Make<QWidget>(this, "DetailPanel");
    gbHistory = Make<QGroupBox>(DetailPanel, "gbHistory");
    vleHistory = Make<QTreeWidget>(gbHistory, "vleHistory");
    vleHistory->setColumnCount(2);
    vleHistory->setRootIsDecorated(false);
    vleHistory->header()->setStretchLastSection(true);
    vleHistory->setColumnWidth(0, 110);
    auto *historyBox = new QVBoxLayout(gbHistory);
    historyBox->addWidget(vleHistory);
    gbOccasion = Make<QGroupBox>(DetailPanel, "gbOccasion");
    auto *occasion = Make<DropDownCombo>(gbOccasion, "CBKellerAnl");
    // The occasion list is refilled each time it drops down.
    occasion->onDropDown = [this] { CBKellerAnlDropDown(); };
    CBKellerAnl = occasion;
    auto *occasionBox = new QVBoxLayout(gbOccasion);
    occasionBox->addWidget(CBKellerAnl);
    occasionBox->addStretch(1);
    auto *details = new QHBoxLayout(DetailPanel);
    details->setContentsMargins(0, 0, 0, 0);
    details->addWidget(gbHistory, 3);
    details->addWidget(gbOccasion, 2);
    DetailPanel->hide();

    auto *top = new QGridLayout;
    top->addWidget(lbBarcode, 0, 0);
    top->addWidget(field, 0, 1);
    top->addWidget(SBEntnehmen, 0, 2);
    top->addWidget(cbConfirm, 0, 3);
    top->addWidget(cbTest, 1, 3);
    top->setColumnStretch(1, 1);
    top->setColumnMinimumWidth(3, 10);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(DetailBtn);
    buttons->addStretch(1);
    buttons->addWidget(CloselBtn);
    buttons->addWidget(HilfeBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Panel3);
    layout->addLayout(buttons);
    layout->addWidget(DetailPanel, 1);

    connect(SBEntnehmen, &QToolButton::clicked, this, [this] { SBEntnehmenClick(); });
    connect(TimerBarcodeInputFrame, &QTimer::timeout, this,
            [this] { TimerBarcodeInputFrameTimer(); });
    connect(cbConfirm, &QCheckBox::clicked, this, [this] { cbConfirmClick(); });
    connect(cbTest, &QCheckBox::clicked, this, [this] { cbTestClick(); });
    connect(CloselBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });
    connect(DetailBtn, &QPushButton::clicked, this, [this] { DetailBtnClick(); });

    TranslateCaptions();
    // Runs after TranslateCaptions, so the occasion text starts as the translated window title;
    // that text is passed to Withdraw unless it is changed.
    CBKellerAnl->setEditText(windowTitle());
    // FitHeight may raise the 145-pixel height if the layout needs more.
    resize(520, HeightCompact);
    FitHeight();
    cbConfirm->setChecked(ReadRegBool(QStringLiteral("View"), QStringLiteral("DefSetQConfirm")));
    cbTest->setChecked(ReadRegBool(QStringLiteral("View"), QStringLiteral("DefSetQTest")));

    // Ready for the scanner as soon as the window shows.
    edBarcode->setFocus();
    // The filter turns the edit's focus changes into edBarcodeEnter and edBarcodeExit.
    edBarcode->installEventFilter(this);
    // The form sees the keys first, whichever control has the focus.
    auto *keys = new dv::dialogs::FormKeys(this);
    keys->onEnter = [this] {
        SBEntnehmenClick();
        return true;
    };
    keys->onEscape = [this] {
        reject();
        return true;
    };
    // Keys other than Enter and Esc, such as Alt+D, go to FormKeyDown; its result tells whether
    // the key was used.
    keys->onOtherKey = [this](const QKeyEvent &key) {
        return FormKeyDown(key.key(), key.modifiers());
    };
}

TQuick_Dlg::~TQuick_Dlg() = default;

void TQuick_Dlg::TranslateCaptions()
{
    setWindowTitle(LangText(40450, "Cuvorá Quick Entnahme"));
    CloselBtn->setText(LangText(12122, "Schließen"));
    HilfeBtn->setText(LangText(12001, "Hilfe"));
    DetailBtn->setText(LangText(12123, "Details"));
    lbBarcode->setText(LangText(40451, "Barcode"));
    SBEntnehmen->setToolTip(LangText(12101, "Entnehmen"));
    Panel3->setText(Padded(40452, "Status"));
    gbHistory->setTitle(Padded(40453, "Protokoll"));
    gbOccasion->setTitle(Padded(13072, "Anlass"));
    vleHistory->setHeaderLabels({Padded(40451, "Barcode"), Padded(40455, "Wein (Jahrgang)")});
    cbConfirm->setText(LangText(40456, "&Bestätigen abfragen"));
    cbTest->setText(LangText(40457, "Nur &Suchen - keine Entnahme!"));
}

void TQuick_Dlg::SetStatus(const QString &text, const QColor &colour)
{
    Panel3->setText(text);
    QPalette p = Panel3->palette();
    p.setColor(QPalette::Window, colour);
    // Dark text on every status colour, whatever the desktop's theme.
    p.setColor(QPalette::WindowText, colour == palette().color(QPalette::Button)
                                         ? palette().color(QPalette::ButtonText)
                                         : QColor(Qt::black));
    Panel3->setPalette(p);
}

void TQuick_Dlg::Report(const QString &code, const QString &text, const QColor &colour, int kind,
                        int count, int pause)
{
    // A missing code 1234567 gives " Cuvorá: 1234567 >>  nicht gefunden!" on red.
    SetStatus(QStringLiteral(" Cuvorá: ") + code + QStringLiteral(" >>  ") + text, colour);
    PlaySignal(kind, count, pause);
}

void TQuick_Dlg::PlaySignal(int kind, int count, int pause)
{
    using dv::shell::Sound;
    // Kind 0 plays count beeps, each followed by sleep(pause); a count of 0 plays nothing.
    if (kind == 0) {
        for (int i = 0; i < count; ++i) {
            dv::shell::sounds().play(Sound::Beep);
            dv::shell::clockService().sleep(pause);
        }
        return;
    }
    // kinds[kind - 1] maps 1 to 5 onto the sounds; any other kind plays nothing. For example,
    // Report(..., 1, 3, 30) plays Stop once, because count and pause are ignored here.
    static constexpr Sound kinds[] = {Sound::Stop, Sound::Information, Sound::Exclamation,
                                      Sound::Question, Sound::Beep};
    if (kind >= 1 && kind <= 5)
        dv::shell::sounds().play(kinds[kind - 1]);
}

void TQuick_Dlg::SBEntnehmenClick()
{
    const QString text = edBarcode->text();
    // Checked before the enabled state, so a short or empty code is reported even while the edit
    // lacks focus. The validator caps input at seven digits, so any shorter text is incomplete.
    if (text.size() < CodeLength) {
        Report(text, LangText(40463, "7-stellige Eingabe notwendig!"), Red, 3, 2, 100);
        return;
    }
    // The button is disabled when the edit lacks focus; focus goes back to it and the text is
    // kept.
    if (!SBEntnehmen->isEnabled()) {
        edBarcode->setFocus();
        return;
    }
    LookupTagCode(text);
    // Cleared after every lookup, whatever the outcome, ready for the next scan.
    edBarcode->clear();
}

void TQuick_Dlg::LookupTagCode(const QString &code)
{
    // Keeps the last text but sets the neutral background before the new outcome is shown.
    SetStatus(Panel3->text(), palette().color(QPalette::Button));
    if (Disabled != 0)
        return;
    // m_found keeps this lookup for WithdrawByTag.
    m_found = m_book.Lookup(code);
    switch (m_found.outcome) {
    case QuickOutcome::NotFound:
        Report(code, LangText(40458, "nicht gefunden!"), Red, 3, 2, 100);
        break;
    case QuickOutcome::NotUnique:
        Report(code, LangText(40461, "nicht eindeutig!"), Red, 3, 2, 100);
        break;
    case QuickOutcome::NoStock:
        Report(code, LangText(40459, "kein Bestand!"), Red, 1, 3, 30);
        break;
    case QuickOutcome::Consumed:
        Report(code, LangText(40462, "bereits verbraucht!"), Yellow, 3, 2, 100);
        break;
    case QuickOutcome::Locked:
        // A locked tag must not be used: its bottle is not taken out by it.
        Report(code, LangText(40818, "gesperrt") + QLatin1Char('!'), Red, 3, 2, 100);
        break;
    case QuickOutcome::Found:
        // Withdraws when no confirmation is asked or the answer is OK; Cancel leaves the neutral
        // status with no sound.
        if (!cbConfirm->isChecked() ||
            dv::shell::messageDlg(
                FormatText(LangText(40460, "Wein \"%s\" entnehmen?"), m_found.name),
                dv::shell::MsgIcon::Confirmation, dv::shell::kOkCancel) == dv::shell::MsgResult::Ok)
            WithdrawByTag();
        break;
    }
}

void TQuick_Dlg::WithdrawByTag()
{
    const QuickTag tag = m_found;
    const bool test = cbTest->isChecked();
    // In test mode nothing is stored and the count is unchanged, but the status and the history
    // still show the tag, with "*" after the history entry.
    if (!test) {
        try {
            m_book.Withdraw(tag, CBKellerAnl->currentText());
        } catch (const dv::db::EngineError &e) {
            // Nothing was stored; the code can be scanned again.
            qCWarning(lcQuick) << "withdrawal of" << tag.digits << "not stored:" << e.message();
            Report(tag.digits, LangText(40464, "nicht gespeichert!"), Red, 1, 3, 30);
            return;
        }
        // Counted only after Withdraw returns without throwing.
        ++m_withdrawn;
    }
    const QString mark = test ? QStringLiteral("*") : QString();
    SetStatus(QStringLiteral(" Cuvorá: ") + tag.digits + QStringLiteral(" >> ") +
                  QString::number(tag.wineId) + QStringLiteral(" - ") + tag.name +
                  FormatText(QStringLiteral(" (%s)"), tag.vintage),
              Lime);
    // Each row is inserted at the top, so the newest code is listed first.
    auto *row = new QTreeWidgetItem(
        {QStringLiteral(" ") + tag.digits,
         QStringLiteral(" ") + tag.name + FormatText(QStringLiteral(" (%s)") + mark, tag.vintage)});
    vleHistory->insertTopLevelItem(0, row);
    // Kind 5 is the default beep; count and pause are ignored.
    PlaySignal(5, 0, 0);
}

bool TQuick_Dlg::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Enter and Esc are handled only when HeldModifiers reports no modifier.
    if (dv::HeldModifiers(modifiers) == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            SBEntnehmenClick();
            return true;
        case Qt::Key_Escape:
            reject();
            return true;
        default:
            return false;
        }
    }
    // Only Alt alone matches; Alt+Shift+D is not handled.
    if (modifiers == Qt::AltModifier && key == Qt::Key_D) {
        DetailBtnClick();
        return true;
    }
    return false;
}

bool TQuick_Dlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edBarcode) {
        if (event->type() == QEvent::FocusIn)
            edBarcodeEnter();
        else if (event->type() == QEvent::FocusOut)
            edBarcodeExit();
    }
    // Focus events are only observed here and are always passed on.
    return QDialog::eventFilter(watched, event);
}

void TQuick_Dlg::keyPressEvent(QKeyEvent *event)
{
    // Keys that FormKeyDown does not use go on to QDialog.
    if (FormKeyDown(event->key(), event->modifiers()))
        return;
    QDialog::keyPressEvent(event);
}

void TQuick_Dlg::edBarcodeEnter()
{
    shBarcode->show();
    SBEntnehmen->setEnabled(true);
    TimerBarcodeInputFrame->start();
}

void TQuick_Dlg::edBarcodeExit()
{
    shBarcode->hide();
    SBEntnehmen->setEnabled(false);
    TimerBarcodeInputFrame->stop();
}

void TQuick_Dlg::TimerBarcodeInputFrameTimer()
{
    // Toggles only while the button is enabled, that is, while the edit has focus.
    if (SBEntnehmen->isEnabled())
        shBarcode->setVisible(!shBarcode->isVisible());
}

void TQuick_Dlg::DetailBtnClick()
{
    DetailPanel->setVisible(!DetailPanel->isVisible());
    FitHeight();
}

void TQuick_Dlg::FitHeight()
{
    // isHidden rather than isVisible, because this also runs from the constructor, where no child
    // counts as visible before the dialog shows.
    const bool details = !DetailPanel->isHidden();
    // Activated first so that minimumSizeHint accounts for the panel just shown or hidden.
    layout()->activate();
    const int wanted = details ? HeightDetails : HeightCompact;
    // Never shorter than the layout's minimum: with a 145 target and a 160 minimum the height
    // becomes 160.
    resize(width(), std::max(wanted, minimumSizeHint().height()));
}

void TQuick_Dlg::cbConfirmClick()
{
    // Stored on each click, so the next window starts with this state.
    WriteRegBool(QStringLiteral("View"), QStringLiteral("DefSetQConfirm"), cbConfirm->isChecked());
}

void TQuick_Dlg::cbTestClick()
{
    WriteRegBool(QStringLiteral("View"), QStringLiteral("DefSetQTest"), cbTest->isChecked());
}

void TQuick_Dlg::CBKellerAnlDropDown()
{
    // Reloaded from wkeller.db on each drop-down rather than once.
    RefillFromTable(&m_daMo, CBKellerAnl, "wkeller.db", "k_anlass", 0);
}

void TQuick_Dlg::HilfeBtnClick()
{
    dv::shell::help().showContext(HelpContext);
}
