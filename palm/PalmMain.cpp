/*
 * Builds the handheld export window and handles everything except the export itself. The
 * constructor lays out the widgets, wires the three buttons and filters keys from every child,
 * then FormCreate loads the language, version, database and install folder. ExportEnabled allows
 * the OK button only when the database has opened and the install folder exists. While m_busy is
 * set, keys, Cancel and done() are ignored, so the window cannot close during an export. FormClose
 * closes the database once, whether done() or the destructor reaches it first.
 */
#include "palm/PalmMain.h"

#include "core/CompanionLibs.h"
#include "core/DVCurrency.h"
#include "core/DVSystem.h"
#include "core/ErrorText.h"
#include "core/Secrets.h"
#include "core/TextFormat.h"
#include "palm/HotSync.h"
#include "palm/mktlinfo/FolioCompiler.h"
#include "platform/shell/Services.h"
#include "ui/Keys.h"
#include "ui/MakeWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

Q_DECLARE_LOGGING_CATEGORY(lcPalm)

using dv::Make;

TExPalmForm::TExPalmForm(const QString &dbDir, const QString &params, const QString &progDir,
                         QWidget *parent)
    : QDialog(parent), m_progDir(dv::companion::ProgramFolder(progDir)), m_language(m_progDir)
{
    setObjectName(QStringLiteral("ExPalmForm"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    CompilerSource = m_progDir + QLatin1String(CompilerFile);
    // The unit is the second "|" field, cut to two characters. For "<date>|°F|" this gives "°F";
    // an empty field falls back to °C.
    m_tempUnit = GetToken(params, QLatin1Char('|'), 1).left(2);
    if (m_tempUnit.isEmpty())
        m_tempUnit = QStringLiteral("°C");
    // Only the folder is set here. The password is set and the database opened in FormCreate, and
    // a failure there only leaves m_dbReady false.
    m_db.setFolder(dbDir);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    top->addLayout(body, 1);

    auto *left = new QVBoxLayout;
    body->addLayout(left, 1);
    auto *panel1 = Make<QFrame>(this, "Panel1");
    panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *info = new QHBoxLayout(panel1);
    info->setContentsMargins(4, 4, 4, 4);
    Memo1 = Make<QPlainTextEdit>(panel1, "Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setBackgroundVisible(false);
    Memo1->viewport()->setAutoFillBackground(false);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Four lines of information beside the picture: a small font keeps them in view.
    QFont small = Memo1->font();
    // Scales the font to four fifths of its size, so a 10-point font becomes 8-point.
    small.setPointSizeF(small.pointSizeF() * 0.8);
    Memo1->setFont(small);
    info->addWidget(Memo1, 1);
    Image1 = Make<QLabel>(panel1, "Image1");
    Image1->setPixmap(QPixmap(m_progDir + QStringLiteral("palm_viewer.png")));
    info->addWidget(Image1);
    left->addWidget(panel1, 1);

    auto *panel2 = Make<QFrame>(this, "Panel2");
    auto *grid = new QGridLayout(panel2);
    grid->setContentsMargins(4, 4, 4, 4);
    Label1 = Make<QLabel>(panel2, "Label1");
    Label2 = Make<QLabel>(panel2, "Label2");
    Label3 = Make<QLabel>(panel2, "Label3");
    Edit2 = Make<QLineEdit>(panel2, "Edit2");
    Edit1 = Make<QLineEdit>(panel2, "Edit1");
    ProgressBar1 = Make<QProgressBar>(panel2, "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    // A range of 0..1 at value 0 shows an empty bar until SetProgress sets the real range during
    // the export.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    for (QLineEdit *e : {Edit1, Edit2}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Edit2, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(ProgressBar1, 2, 1);
    grid->setColumnStretch(1, 1);
    left->addWidget(panel2);

    auto *panel3 = Make<QFrame>(this, "Panel3");
    auto *buttons = new QVBoxLayout(panel3);
    buttons->setContentsMargins(4, 4, 4, 4);
    OKBtn = Make<QPushButton>(panel3, "OKBtn");
    CancelBtn = Make<QPushButton>(panel3, "CancelBtn");
    HilfeBtn = Make<QPushButton>(panel3, "HilfeBtn");
    for (QPushButton *b : {OKBtn, CancelBtn, HilfeBtn}) {
        b->setFlat(true);
        // No button is auto-default, so Return is not taken by a focused button. FormKeyDown
        // handles Return and Escape for the whole window instead.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    body->addWidget(panel3);

    StatusBar1 = Make<QStatusBar>(this, "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusText = Make<QLabel>(StatusBar1, "StatusText");
    StatusBar1->addWidget(StatusText, 1);
    top->addWidget(StatusBar1);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtn_Click(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtn_Click(); });
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtn_Click(); });
    // The window sees every key first, whichever control has the focus.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    setFixedSize(571, 215);
    // Runs last because it writes into the widgets created above.
    FormCreate();
}

TExPalmForm::~TExPalmForm()
{
    // Closes the database when the window is destroyed without done(). The m_closed flag in
    // FormClose turns a second call into a no-op.
    FormClose();
}

QString TExPalmForm::Text(int id, const char *germanDefault) const
{
    // Looks the id up in the loaded language, with the UTF-8 German text as the fallback.
    return m_language.Translate(id, QString::fromUtf8(germanDefault));
}

void TExPalmForm::FormCreate()
{
    // The language is loaded before TranslateCaptions so that the captions already use it.
    m_language.LoadLanguage(RegString(false, QStringLiteral("Setup"), QStringLiteral("LNGFile")));
    TranslateCaptions();

    InitCurrencies(dv::registry::Root::CurrentUser);
    m_version = dv::companion::LibraryVersion(m_progDir, dv::companion::PalmLibrary);
    StatusText->setText(m_version.LegalCopyright);
    // Kept for the export, which passes it to the script settings as HideHidden.
    m_hideHidden = ReadRegBool(QStringLiteral("View"), QStringLiteral("NoneBottleLeft"));

    m_db.setPassword(TablePassword());
    try {
        m_db.open();
        // Set only when open() did not throw. On failure the message below is shown and the export
        // stays disabled.
        m_dbReady = true;
    } catch (const std::exception &e) {
        dv::shell::messageDlg(dv::ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
    }

    try {
        // A failed lookup is only logged. The install folder then stays empty, which disables the
        // export and leads to the error text below.
        m_installDir = dv::palm::FindHotSyncInstallDir(m_quickInstall);
    } catch (const std::exception &e) {
        qCWarning(lcPalm) << "synchronisation keys not read:" << e.what();
    }
    // With no folder found, the field shows the error text with an empty argument.
    Edit1->setText(m_installDir.isEmpty() ? FormatText(Text(90008, "Fehler: %s"), QString())
                                          : QDir::toNativeSeparators(m_installDir));
    OKBtn->setEnabled(ExportEnabled());
    // The error below is shown both when no folder was found and when the named folder does not
    // exist on disk.
    if (!m_installDir.isEmpty() && DirExists(m_installDir))
        return;
    const QString text =
        FormatText(Text(90008, "Fehler: %s"),
                   QStringLiteral("2D74# (") +
                       Text(90045, "Initialisierung vom Palm-HotSync-Manager nicht erfolgreich!") +
                       QLatin1Char(')'));
    SetStatus(text);
    dv::shell::messageDlg(text, dv::shell::MsgIcon::Error, dv::shell::kOk);
}

bool TExPalmForm::ExportEnabled() const
{
    // Checked here at creation and again when OK is clicked, so a folder removed in between still
    // stops the export.
    return m_dbReady && !m_installDir.isEmpty() && DirExists(m_installDir);
}

void TExPalmForm::TranslateCaptions()
{
    dv::shell::help().setHelpFile(m_language.HelpFile);
    m_caption = QLatin1Char(' ') + Text(42900, "Dorvane 2000 \"Brascot\"");
    setWindowTitle(m_caption);
    OKBtn->setText(Text(42901, "Export"));
    CancelBtn->setText(Text(40011, "Abbrechen"));
    HilfeBtn->setText(Text(40014, "Hilfe"));
    Label1->setText(Text(42902, "TealInfo Version"));
    Label2->setText(Text(42903, "HotSync-Verzeichnis"));
    Label3->setText(Text(42904, "Status"));
    Edit2->setText(QLatin1String(dv::palm::CompilerBanner));
    // For any language but German, the information box is filled from three translated lines;
    // German uses the built-in text below.
    if (m_language.Filter != QLatin1String("DE")) {
        Memo1->setPlainText(Text(42920, "?") + QLatin1Char('\n') + Text(42921, "?") +
                            QLatin1Char('\n') + Text(42922, "?"));
        return;
    }
    Memo1->setPlainText(QStringLiteral(
        "Dieses Exportfunktion ist ein Zusatzprogramm für Dorvane 2000 'Tresquin'.\n"
        "Es erzeugt speziell für Palm-OS Datenbankdateien, die mit dem Palmprogamm\n"
        "\"TealInfo\" gelesen werden können.\n"
        "Die Übertragung auf Ihren Palm erfolgt mit Hilfe des \"HotSync-Managers\" von Palm, "
        "Inc."));
}

void TExPalmForm::SetStatus(const QString &text)
{
    StatusText->setText(text);
}

void TExPalmForm::SetStepStatus(int id, const QString &germanDefault)
{
    // Every step message gets the translated " Status: " prefix, with the step text looked up by
    // its own id.
    SetStatus(QLatin1Char(' ') + Text(42904, "Status") + QStringLiteral(": ") +
              m_language.Translate(id, germanDefault));
}

void TExPalmForm::SetProgress(int position, int maximum)
{
    // max(1, maximum) keeps the range non-empty, so a maximum of 0 gives 0..1. The value is
    // clamped into the range: SetProgress(150, 100) shows 100, and -5 shows 0.
    ProgressBar1->setRange(0, std::max(1, maximum));
    ProgressBar1->setValue(std::clamp(position, 0, ProgressBar1->maximum()));
}

void TExPalmForm::CancelBtn_Click()
{
    // Cancel does nothing while an export runs.
    if (!m_busy)
        reject();
}

void TExPalmForm::HilfeBtn_Click()
{
    dv::shell::help().showHelp(m_language.HelpFile, HelpContext);
}

bool TExPalmForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // During an export every key is reported as used, so none reaches a control or the dialog.
    if (m_busy)
        return true;
    const auto mods = dv::HeldModifiers(modifiers);
    if (key == Qt::Key_I && mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        setWindowTitle(m_caption + QStringLiteral("  ") + m_version.FileVersion);
        return true;
    }
    // Any other modified key is left to the normal handling.
    if (mods != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return starts the export only when OK is enabled, but the key is consumed either way.
        if (OKBtn->isEnabled())
            OKBtn_Click();
        return true;
    case Qt::Key_Escape:
        CancelBtn_Click();
        return true;
    default:
        return false;
    }
}

void TExPalmForm::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyDown(event->key(), event->modifiers()))
        QDialog::keyPressEvent(event);
}

bool TExPalmForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // Only keys aimed at widgets inside this window are handled; everything else goes to the
        // default filter.
        if (w && w->window() == this && FormKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TExPalmForm::done(int result)
{
    // The window stays while the compiler runs: its folder is removed when the export ends.
    if (m_busy)
        return;
    // The database is closed before the dialog ends, and m_closed prevents the destructor from
    // closing it again.
    FormClose();
    QDialog::done(result);
}

void TExPalmForm::FormClose()
{
    // Repeated calls return here, so the database is closed at most once.
    if (m_closed)
        return;
    m_closed = true;
    try {
        m_db.close();
    } catch (const std::exception &e) {
        // A failed close is only logged, because the window is going away anyway.
        qCWarning(lcPalm) << "database not closed:" << e.what();
    }
}
