/*
 * A frameless modal dialog that browses, searches, adds and deletes entries of the WAbc table,
 * showing only rows whose X_Filter equals the loaded language's filter code. The constructor
 * builds the widgets, binds the grid, term edit and memo to DataSource1 over TABC, makes the
 * window the event filter of every child, and then FormCreate opens DBDV and TABC and reads the
 * settings. Keys, hints, focus, hover and label clicks all pass through eventFilter, which routes
 * them to FormKeyDown and the *Click handlers. Closing goes through done() and FormClose, which
 * store or discard a pending entry and set m_closed so the destructor does not repeat that work.
 */
#include "lexicon/ABCMain.h"

#include "core/CompanionLibs.h"
#include "core/DVSystem.h"
#include "core/ErrorText.h"
#include "core/Mnemonic.h"
#include "core/Secrets.h"
#include "core/TextCut.h"
#include "core/TextFormat.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/shell/Services.h"
#include "ui/Keys.h"
#include "ui/MakeWidget.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// Used only for the warning the destructor logs when an entry cannot be stored.
Q_LOGGING_CATEGORY(lcAbc, "dorvane.lexicon")

using dv::Make;
using dv::db::DatasetState;

namespace
{

// One colour shared by the link labels, the title text, the hover reset in eventFilter and the
// memo's marker bar.
const QColor LinkColor(0x5a, 0x10, 0x22);

// Mouse tracking is needed so MouseMove reaches eventFilter without a pressed button; that drives
// the hover colour in ChangeColor.
QLabel *LinkLabel(QWidget *parent, const char *name)
{
    auto *l = Make<QLabel>(parent, name);
    l->setMouseTracking(true);
    l->setCursor(Qt::PointingHandCursor);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, LinkColor);
    l->setPalette(p);
    return l;
}

// repaint() redraws at once, so hover colour changes show while the pointer moves.
void SetTextColor(QLabel *label, const QColor &color)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    label->repaint();
}

// Only a left-button release counts as a click; eventFilter swallows the matching press, so the
// release alone triggers the action.
bool IsClick(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}

} // namespace

// m_language is built from m_progDir, so m_progDir must be declared before m_language in the class
// for it to be set in time.
TABCForm::TABCForm(const QString &dbDir, const QString &progDir, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_progDir(dv::companion::ProgramFolder(progDir)),
      m_language(m_progDir, TDVLanguage::Rules::Lexicon)
{
    setObjectName(QStringLiteral("ABCForm"));
    setModal(true);
    setFixedSize(FormWidth, FormHeight);

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(14, 10, 14, 10);
    top->setSpacing(8);

    auto *title = new QHBoxLayout;
    Image1 = Make<QLabel>(this, "Image1");
    title->addWidget(Image1);
    Label1 = Make<QLabel>(this, "Label1");
    QFont titleFont = Label1->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    titleFont.setItalic(true);
    Label1->setFont(titleFont);
    SetTextColor(Label1, LinkColor);
    title->addWidget(Label1, 1);
    Image2 = Make<QLabel>(this, "Image2");
    // Clicking this icon shows the record count through Image2Click.
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Image2->setCursor(Qt::PointingHandCursor);
    title->addWidget(Image2, 0, Qt::AlignTop);
    top->addLayout(title);

    auto *body = new QGridLayout;
    body->setHorizontalSpacing(12);
    Label2 = Make<QLabel>(this, "Label2");
    Edit1 = Make<QLineEdit>(this, "Edit1");
    Edit1->setMaxLength(64);
    auto *search = new QHBoxLayout;
    search->addWidget(Label2);
    search->addWidget(Edit1, 1);
    body->addLayout(search, 0, 0);
    DBGrid1 = Make<dv::dbui::DBGrid>(this, "DBGrid1");
    // The grid is used as a plain list: no scroll bars, headers, grid lines or editing, and its
    // single column is stretched in FormCreate.
    DBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DBGrid1->horizontalHeader()->hide();
    DBGrid1->verticalHeader()->hide();
    DBGrid1->setShowGrid(false);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    body->addWidget(DBGrid1, 1, 0);

    DBEBegriff = Make<dv::dbui::DBEdit>(this, "DBEBegriff");
    QFont termFont = DBEBegriff->font();
    termFont.setBold(true);
    DBEBegriff->setFont(termFont);
    body->addWidget(DBEBegriff, 0, 2);
    Shape1 = Make<QFrame>(this, "Shape1");
    Shape1->setFixedWidth(4);
    Shape1->setAutoFillBackground(true);
    QPalette marker = Shape1->palette();
    marker.setColor(QPalette::Window, LinkColor);
    Shape1->setPalette(marker);
    // The marker bar stays hidden until the memo gets focus; SetFieldFocus shows and hides it.
    Shape1->hide();
    body->addWidget(Shape1, 1, 1);
    DBMemo1 = Make<dv::dbui::DBMemo>(this, "DBMemo1");
    body->addWidget(DBMemo1, 1, 2);
    // The list column gets 4 parts and the term and memo column 7; column 1 only holds the marker
    // bar.
    body->setColumnStretch(0, 4);
    body->setColumnStretch(2, 7);
    body->setRowStretch(1, 1);
    top->addLayout(body, 1);

    auto *letters = new QHBoxLayout;
    letters->setSpacing(0);
    // The index i matches the letter 'A' + i and the position in m_letters, which eventFilter uses
    // to turn a clicked label back into its letter.
    for (int i = 0; i < 26; ++i) {
        // The letters carry the names Label3 and Label5 to Label29.
        const QString name = QStringLiteral("Label%1").arg(i == 0 ? 3 : i + 4);
        QLabel *l = LinkLabel(this, name.toLatin1().constData());
        l->setText(QString(QChar(u'A' + i)));
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        letters->addWidget(l, 1);
        m_letters << l;
    }
    top->addLayout(letters);

    auto *bottom = new QHBoxLayout;
    lbNew = LinkLabel(this, "lbNew");
    lbDelete = LinkLabel(this, "lbDelete");
    lbSchliessen = LinkLabel(this, "lbSchliessen");
    for (QLabel *l : {lbNew, lbDelete, lbSchliessen})
        bottom->addWidget(l);
    bottom->addStretch(1);
    LDorvane = LinkLabel(this, "LDorvane");
    // This label keeps its hover colours but gets the arrow cursor, and eventFilter gives it no
    // click action.
    LDorvane->setCursor(Qt::ArrowCursor);
    LDorvane->setText(QStringLiteral("Dorvane 2000 \"Tresquin\""));
    LCopyright = Make<QLabel>(this, "LCopyright");
    auto *product = new QVBoxLayout;
    product->setSpacing(0);
    product->addWidget(LDorvane, 0, Qt::AlignRight);
    product->addWidget(LCopyright, 0, Qt::AlignRight);
    bottom->addLayout(product);
    top->addLayout(bottom);

    // Data path: TABC feeds DataSource1, which the grid, the term edit and the memo all read and
    // write.
    DataSource1.setDataset(&TABC);
    DBGrid1->setDataSource(&DataSource1);
    dv::dbui::GridColumn term;
    term.fieldName = QStringLiteral("X_Begriff");
    DBGrid1->setColumns({term});
    DBEBegriff->bind(&DataSource1, QStringLiteral("X_Begriff"));
    DBMemo1->bind(&DataSource1, QStringLiteral("X_Beschreibung"));
    // Both bound fields start in the unfocused look until a FocusIn reaches eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(DBEBegriff), static_cast<QWidget *>(DBMemo1)})
        SetFieldFocus(w, false);

    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    // Only a change reported without a field refreshes the tooltip; changes of single fields are
    // ignored here.
    connect(&DataSource1, &dv::db::DataSource::dataChanged, this, [this](dv::db::Field *f) {
        if (!f)
            DataSource1DataChange();
    });
    connect(&DataSource1, &dv::db::DataSource::stateChanged, this,
            [this] { DataSource1DataChange(); });
    // The window sees every key and every hint first, whichever control has them.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // A double click on the memo arrives at its viewport, which is what eventFilter compares
    // against.
    DBMemo1->viewport()->installEventFilter(this);

    // Runs last because it sets pictures, texts and the tooltip on widgets that must already
    // exist.
    FormCreate(dbDir);
}

TABCForm::~TABCForm()
{
    // m_closed is set by FormClose or by a failed open in FormCreate; in both cases the tables are
    // already closed.
    if (m_closed)
        return;
    // Not closed through done(): a pending entry is still stored when it can be.
    try {
        TABC.checkBrowseMode();
    } catch (const std::exception &e) {
        // Errors are only logged, so no exception leaves the destructor.
        qCWarning(lcAbc) << "entry not stored at the end:" << e.what();
    }
    // The tables are closed even when storing the entry failed.
    TABC.close();
    DBDV.close();
}

QString TABCForm::Text(int id, const char *germanDefault) const
{
    return m_language.Translate(id, QString::fromUtf8(germanDefault));
}

void TABCForm::FormCreate(const QString &dbDir)
{
    m_version = dv::companion::LibraryVersion(m_progDir, dv::companion::AbcLibrary);
    m_language.LoadLanguage(RegString(false, QStringLiteral("Setup"), QStringLiteral("LNGFile")));

    // The language code is compared as a value: a code from a language file never becomes
    // part of a filter text.
    const QString code = m_language.Filter;
    // The code is captured by value, so the filter keeps the code read here; with "EN", only rows
    // whose X_Filter is "EN" are shown.
    TABC.onFilterRecord = [code](dv::db::Dataset &ds) {
        return ds.field(QStringLiteral("X_Filter"))->asString() == code;
    };
    // Any failure while opening shows a message, marks the form closed and closes both tables; the
    // dialog is still finished, and handlers check isActive().
    try {
        DBDV.setFolder(dbDir);
        DBDV.setPassword(TablePassword());
        DBDV.open();
        TABC.setTableName(QStringLiteral("WAbc"));
        TABC.setIndexFieldNames(QStringLiteral("X_Begriff"));
        TABC.setFiltered(true);
        TABC.open();
        m_ready = true;
    } catch (const std::exception &e) {
        dv::shell::messageDlg(
            FormatText(Text(41706, "Es ist ein Fehler [%s] bei der Datenbankinitialisierung "
                                   "aufgetreten..."),
                       dv::ErrorText(e)),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
        m_closed = true;
        TABC.close();
        DBDV.close();
    }

    // "EN" picks abc_en.png and any other code picks abc_de.png; the name is joined directly to
    // m_progDir.
    const QString picture = m_language.Filter == QLatin1String("EN") ? QStringLiteral("abc_en.png")
                                                                     : QStringLiteral("abc_de.png");
    Image1->setPixmap(QPixmap(m_progDir + picture));
    DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    LCopyright->setText(m_version.LegalCopyright);
    // With ShowQuickTip off, eventFilter swallows every tooltip; AskOnDelete decides whether
    // deleting asks first.
    m_showHints = ReadRegBool(QStringLiteral("Setup"), QStringLiteral("ShowQuickTip"));
    m_askOnDelete = ReadRegBool(QStringLiteral("Setup"), QStringLiteral("AskOnDelete"));
    TranslateCaptions();
    // Fills the title tooltip once; later refreshes come from the DataSource1 signals.
    DataSource1DataChange();
}

void TABCForm::TranslateCaptions()
{
    // The mnemonic marker is stripped so the window title and the big label show plain text.
    const QString title = StripMnemonic(Text(10504, "ABC der Weinkunde"));
    setWindowTitle(title);
    Label1->setText(title);
    Label2->setText(Text(41850, "Suche nach") + QLatin1Char(':'));
    lbSchliessen->setText(Text(40012, "schließen"));
    lbSchliessen->setToolTip(
        Text(50042, "Zum Schließen klicken Sie hier oder drücken Sie \"ESC\"..."));
    lbNew->setText(Text(41851, "hinzufügen"));
    lbNew->setToolTip(Text(50040, "Einen Eintrag zum Lexikon hinzufügen..."));
    lbDelete->setText(Text(12102, "löschen"));
    lbDelete->setToolTip(Text(50041, "Einen Eintrag aus dem Lexikon löschen..."));
}

void TABCForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TABCForm::FormShow()
{
    // Each time the dialog is shown, typing goes straight into the search box.
    Edit1->setFocus();
}

void TABCForm::ShowError(const std::exception &e)
{
    dv::shell::messageDlg(dv::ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
}

void TABCForm::Search(const QString &text)
{
    // Nothing happens when the table is not open or the text is empty, so clearing the box leaves
    // the current position unchanged.
    if (!TABC.isActive() || text.isEmpty())
        return;
    try {
        // Positions on the nearest entry by the X_Begriff index set in FormCreate.
        TABC.findNearest({text});
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void TABCForm::Edit1Change()
{
    Search(Edit1->text());
}

void TABCForm::LabelPosDatabaseClick(QChar letter)
{
    // For example, the fourth letter label searches for "D".
    Search(QString(letter));
}

void TABCForm::DBMemo1DblClick()
{
    QString selected = DBMemo1->textCursor().selectedText();
    // Qt's selectedText() returns line breaks as U+2029; they become spaces so the search text
    // stays on one line.
    selected.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    selected = selected.trimmed();
    // Setting the text fires textChanged, which runs Edit1Change and so the search.
    if (!selected.isEmpty())
        Edit1->setText(selected);
}

void TABCForm::lbNewClick()
{
    if (!TABC.isActive())
        return;
    try {
        // The record is inserted before the question, so a cancelled or empty answer must cancel
        // the insert again.
        TABC.insert();
        QString term;
        const bool answered =
            dv::shell::inputQuery(Text(41852, "Eintrag hinzufügen"), Text(41853, "Begriff"), term);
        if (answered && !term.trimmed().isEmpty()) {
            dv::db::Field *begriff = TABC.field(QStringLiteral("X_Begriff"));
            // A term longer than the field is stored cut, and the user is told.
            QString stored = term.trimmed();
            // A size of 0 skips the cut. With a size of 40 and a 50-character term, the first 40
            // are kept and trimmed again, because the cut can end on spaces.
            if (begriff->size() > 0 && stored.size() > begriff->size()) {
                stored = stored.left(begriff->size()).trimmed();
                TellTextCut(m_language, Text(41853, "Begriff"), stored);
            }
            // The new row gets the current language code so that onFilterRecord keeps showing it.
            TABC.field(QStringLiteral("X_Filter"))->setAsString(m_language.Filter);
            begriff->setAsString(stored);
            // The entry stays in insert state while the description is written; it is stored when
            // the dataset leaves that state, at the latest by FormClose.
            DBMemo1->setFocus();
        } else {
            TABC.cancel();
            TABC.prior();
        }
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void TABCForm::lbDeleteClick()
{
    // Nothing happens on a closed table or when browsing an empty one; an entry being added to an
    // empty table can still be dropped.
    if (!TABC.isActive() || (!TABC.isEditing() && TABC.isEmpty()))
        return;
    const QString term = TABC.field(QStringLiteral("X_Begriff"))->asString();
    // Only Yes deletes: a box closed without an answer keeps the entry.
    if (m_askOnDelete &&
        dv::shell::messageDlg(
            FormatText(Text(41854, "Wollen Sie den Begriff \"%s\" löschen?"), term),
            dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo) != dv::shell::MsgResult::Yes)
        return;
    try {
        // The state is read before cancel() leaves it. A new entry is only cancelled; an edited
        // stored entry is cancelled and then deleted.
        const bool inserting = TABC.state() == DatasetState::Insert;
        if (TABC.isEditing())
            TABC.cancel();
        if (!inserting)
            TABC.deleteRecord();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void TABCForm::lbSchliessenClick()
{
    // close() reaches done() through the dialog's reject, so FormClose can still keep the window
    // open.
    close();
}

QString TABCForm::CountText() const
{
    // With 12 records and filter "DE", this gives "[12 <translated word> - DE]"; a closed table
    // counts 0.
    return QLatin1Char('[') + QString::number(TABC.isActive() ? TABC.recordCount() : 0) +
           QLatin1Char(' ') + Text(1022, "Datensätze") + QStringLiteral(" - ") + m_language.Filter +
           QLatin1Char(']');
}

void TABCForm::DataSource1DataChange()
{
    Label1->setToolTip(QStringLiteral("Version: ") + m_version.FileVersion + QLatin1Char('\n') +
                       CountText());
}

void TABCForm::Image2Click()
{
    dv::shell::showMessage(CountText());
}

bool TABCForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const auto mods = dv::HeldModifiers(modifiers);
    if (key == Qt::Key_I && mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        Label1->setText(QStringLiteral("Version: ") + m_version.FileVersion +
                        QStringLiteral(" - ") + m_version.LegalCopyright);
        return true;
    }
    // The shortcuts below work only with no modifier held, so for example Shift+F2 goes on to the
    // normal handling.
    if (mods != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Escape:
        // An entry being edited or added keeps the window open.
        if (!TABC.isEditing())
            close();
        // Escape is consumed even when the window stays open, so QDialog's own Escape handling
        // cannot close it.
        return true;
    case Qt::Key_F2:
    case Qt::Key_Insert:
        lbNewClick();
        return true;
    case Qt::Key_F3:
        // Clearing fires Edit1Change with empty text, which Search ignores, so the list position
        // is kept.
        Edit1->clear();
        Edit1->setFocus();
        return true;
    case Qt::Key_F8:
        lbDeleteClick();
        return true;
    default:
        return false;
    }
}

void TABCForm::keyPressEvent(QKeyEvent *event)
{
    // Keys that FormKeyDown does not handle get QDialog's default handling.
    if (!FormKeyDown(event->key(), event->modifiers()))
        QDialog::keyPressEvent(event);
}

void TABCForm::SetFieldFocus(QWidget *field, bool focused)
{
    QPalette p = field->palette();
    // The focused field gets the application's Base colour and an unfocused one its Light colour.
    p.setColor(QPalette::Base,
               QApplication::palette().color(focused ? QPalette::Base : QPalette::Light));
    field->setPalette(p);
    if (field == DBMemo1)
        Shape1->setVisible(focused);
}

void TABCForm::ChangeColor(QLabel *label, const QPoint &pos)
{
    // The 5-pixel inset makes the edge count as outside: on a 100x20 label only x 5..94 and y
    // 5..14 turn red; elsewhere the label is gray.
    const bool inside = label->rect().adjusted(5, 5, -5, -5).contains(pos);
    SetTextColor(label, inside ? QColor(Qt::red) : QColor(Qt::gray));
}

bool TABCForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *w = qobject_cast<QWidget *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts are handled before the control that has focus sees the key, so F3 works inside
        // Edit1 too; keys FormKeyDown consumes stop here.
        if (w && w->window() == this && FormKeyDown(key->key(), key->modifiers()))
            return true;
        break;
    }
    case QEvent::ToolTip:
        // Returning true drops the tooltip for every filtered widget while hints are off.
        if (!m_showHints)
            return true;
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (watched == DBEBegriff || watched == DBMemo1)
            SetFieldFocus(static_cast<QWidget *>(watched), event->type() == QEvent::FocusIn);
        break;
    case QEvent::MouseButtonDblClick:
        // The memo selects the word first; the search takes it afterwards.
        if (watched == DBMemo1->viewport())
            QTimer::singleShot(0, this, [this] { DBMemo1DblClick(); });
        break;
    case QEvent::MouseMove:
        if (watched == lbNew || watched == lbDelete || watched == lbSchliessen ||
            watched == LDorvane)
            ChangeColor(static_cast<QLabel *>(watched),
                        static_cast<QMouseEvent *>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        if (watched == lbNew || watched == lbDelete || watched == lbSchliessen ||
            watched == LDorvane)
            SetTextColor(static_cast<QLabel *>(watched), LinkColor);
        break;
    case QEvent::MouseButtonPress:
        // Clickable labels and pictures do not start a move of the window.
        if (watched == lbNew || watched == lbDelete || watched == lbSchliessen ||
            watched == Image2 || m_letters.contains(qobject_cast<QLabel *>(watched)))
            return true;
        break;
    case QEvent::MouseButtonRelease:
        // Other buttons' releases get the normal handling.
        if (!IsClick(event))
            break;
        if (watched == lbNew)
            lbNewClick();
        else if (watched == lbDelete)
            lbDeleteClick();
        else if (watched == lbSchliessen)
            lbSchliessenClick();
        else if (watched == Image2)
            Image2Click();
        else if (const int i = int(m_letters.indexOf(qobject_cast<QLabel *>(watched))); i >= 0)
            LabelPosDatabaseClick(QChar(u'A' + i));
        else
            break;
        // A handled click is consumed so the label does not process it further.
        return true;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TABCForm::paintEvent(QPaintEvent *event)
{
    // The background fill with its plain border.
    QPainter p(this);
    // A vertical gradient over the full height, from the top colour to the bottom colour.
    QLinearGradient fill(0, 0, 0, height());
    fill.setColorAt(0, QColor(0xfb, 0xf6, 0xec));
    fill.setColorAt(1, QColor(0xe9, 0xda, 0xc1));
    p.fillRect(rect(), fill);
    p.setPen(QColor(0x5a, 0x10, 0x22));
    // Shrinking by one pixel keeps the right and bottom border lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    QDialog::paintEvent(event);
}

// The window has no caption bar: a press on its background moves it.
void TABCForm::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // The window system moves the window when it supports startSystemMove; otherwise the manual
    // drag below takes over.
    if (QWindow *w = windowHandle(); w && w->startSystemMove())
        return;
    m_dragging = true;
    // Pressing at global (500,300) with the frame at (400,250) gives the offset (100,50); a move
    // to (520,310) then puts the window at (420,260).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TABCForm::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        QDialog::mouseMoveEvent(event);
}

void TABCForm::mouseReleaseEvent(QMouseEvent *event)
{
    // Any release ends a manual drag.
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void TABCForm::done(int result)
{
    // Accept, reject and close all pass here; a false result keeps the dialog open with its entry.
    if (!FormClose())
        return;
    QDialog::done(result);
}

bool TABCForm::FormClose()
{
    // Nothing is left to store after a failed open or an earlier close.
    if (m_closed)
        return true;
    if (TABC.isEditing()) {
        try {
            TABC.checkBrowseMode();
        } catch (const std::exception &e) {
            const auto answer = dv::shell::messageDlg(
                FormatText(Text(41855, "Der Eintrag konnte nicht gespeichert werden:\r\n%s\r\n"
                                       "Wollen Sie ihn verwerfen und das Lexikon schließen?"),
                           dv::ErrorText(e)),
                dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo);
            // Only Yes discards the failed entry and closes; any other answer keeps the dialog
            // open so the entry can be corrected.
            if (answer != dv::shell::MsgResult::Yes)
                return false;
            TABC.cancel();
        }
    }
    // Set before closing, so the destructor skips its own storing and closing even if a close
    // below throws.
    m_closed = true;
    try {
        TABC.close();
        DBDV.close();
    } catch (const std::exception &) {
        // A close error is shown, but the dialog still closes.
        dv::shell::showMessage(QStringLiteral("Fehler beim Form.Close!"));
    }
    return true;
}
