// Showing the dialog, the page handlers, OK and Cancel, and the keys.
#include "setup/DVSetupMain.h"

#include "core/Colors.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "platform/db/Database.h"
#include "platform/registry/RegistryFile.h"
#include "platform/shell/Services.h"
#include "setup/MyGradBack.h"
#include "ui/Keys.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace dv::setup
{

using dv::registry::RegistryError;

// Connects each control to its setting in m_setup or to its handler, loads the controls from the
// settings on the first show, keeps the tree and its pages in step, and handles OK, Cancel and the
// keys. While FormShow fills the controls it sets m_loading, and the handlers then write nothing
// back. Edits that use textEdited need no such test, because setText does not emit that signal. OK
// checks the database folder and the engine names, then WriteSettings stores the settings and the
// engines together. Only that success sets SettingsSaved, which ShowKonfig returns after running
// the dialog modally.
void TSetup_Dlg::ConnectEvents()
{
    // A Boolean setting written by its check box whenever the user changes it.
    const auto bindCheck = [this](QCheckBox *box, bool &setting) {
        // `setting` is captured by reference, so it must outlive the dialog. Members of the
        // settings object that ShowKonfig keeps for the whole run do.
        connect(box, &QCheckBox::toggled, this, [this, &setting](bool on) {
            if (!m_loading)
                setting = on;
        });
    };
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { TreeView1Change(node); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });

    connect(KurzhinweiseCBox, &QCheckBox::toggled, this, [this](bool on) {
        // The dialog's own hints follow the box at once.
        m_showHints = on;
        if (!m_loading)
            m_setup.ShowQuickTip = on;
    });
    bindCheck(CBDoppelLager, m_setup.ShowDuplStock);
    // toggled fires for the button switched off as well as the one switched on, so only the one
    // switched on writes its index 0..3 into DefMostItem.
    for (int i = 0; i < 4; ++i)
        connect(RBMost[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_loading)
                m_setup.DefMostItem = i;
        });
    bindCheck(MinBestandCBox, m_setup.ShowMinAccount);
    // valueChanged also fires on setValue, which is why it tests m_loading.
    connect(SPJahrgangszahl, &QSpinBox::valueChanged, this, [this](int years) {
        if (!m_loading)
            m_setup.ItemsVintage = years;
    });
    bindCheck(CBAendern, m_setup.AskOnChange);
    bindCheck(CBLoeschen, m_setup.AskOnDelete);
    bindCheck(CBUebernehmen, m_setup.AskOnDuplicate);
    bindCheck(CBEnde, m_setup.AskOnFormClose);
    bindCheck(CBZitate, m_setup.ShowQuotes);
    bindCheck(CBDBPflege, m_setup.ShowDBService);
    // Only a change by the user passes true, which also moves the tree to the language page.
    // FormShow makes its own call with false.
    connect(CBLanguage, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            CBLanguageChange(true);
    });
    // Index 0 is Celsius, matching how FormShow selects the index from DefSetCelsius.
    connect(cbCelsius, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_loading)
            m_setup.SetTempUnit(index == 0);
    });
    for (QComboBox *box : EditPunkte)
        connect(box, &QComboBox::currentTextChanged, this, [this] { RatingsChange(); });

    // Only the write is skipped while loading. The proxy edits are enabled or disabled to match
    // the box in every case.
    connect(CBProxyEnabled, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            m_setup.ProxyEnabled = on ? 1 : 0;
        CBProxyEnabledClick();
    });
    // Text is cut to TextCapacity before it is stored.
    const auto bindText = [this](QLineEdit *edit, QString &setting) {
        connect(edit, &QLineEdit::textEdited, this,
                [&setting](const QString &text) { setting = text.left(TSetupPara::TextCapacity); });
    };
    bindText(EditProxyAddr, m_setup.ProxyAddr);
    bindText(EditProxyUser, m_setup.ProxyUser);
    bindText(EditProxyPWD, m_setup.ProxyPWD);
    // A port that does not parse or is out of range, such as "abc" or "70000", is stored as 80.
    connect(EditProxyPort, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_setup.ProxyPort = ProxyPortFromText(text); });

    connect(ComBWaehrung, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_loading)
            ComBWaehrungChange(index);
    });
    // Typing goes to RCEditChange. editingFinished (Enter or loss of focus) goes to RCEditDone.
    connect(RCEdit, &QLineEdit::textEdited, this,
            [this](const QString &text) { RCEditChange(text); });
    connect(RCEdit, &QLineEdit::editingFinished, this, [this] { RCEditDone(); });
    connect(WaehrungSaveBtn, &QPushButton::clicked, this, [this] { WaehrungSaveBtnClick(); });

    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
    for (int i = 0; i < 4; ++i)
        connect(Edit[size_t(i)], &QLineEdit::textEdited, this,
                [this, i](const QString &text) { Edit1Change(i, text); });
    // activated fires only on a pick by the user. currentTextChanged also fires when the text is
    // set from code.
    connect(FontComboBox1, &QComboBox::activated, this, [this] { FontComboBox1Click(); });
    connect(FontComboBox1, &QComboBox::currentTextChanged, this,
            [this](const QString &family) { FontComboBox1Change(family); });
    // Tag 99 stands for the colour of the current web-search engine, not a row of colour pairs.
    connect(SearchColorBtn, &QToolButton::clicked, this, [this] { pasbGetColor(99); });
    connect(SPNeu, &QToolButton::clicked, this, [this] { SPNeuClick(); });
    connect(SPDelete, &QToolButton::clicked, this, [this] { SPDeleteClick(); });
    connect(UpDown1->findChild<QToolButton *>(QStringLiteral("UpDown1Up")), &QToolButton::clicked,
            this, [this] { SPNeuClick(); });
    connect(UpDown1->findChild<QToolButton *>(QStringLiteral("UpDown1Down")), &QToolButton::clicked,
            this, [this] { SPDeleteClick(); });

    connect(MouseWheelCBox, &QCheckBox::toggled, this, [this](bool on) {
        if (m_loading)
            return;
        m_setup.DefSetMSWheel = on;
        ShowRestartHint(true);
    });
    bindCheck(AusgetrunkenCBox, m_setup.DefSetEmty);
    bindCheck(CuvoraCBox, m_setup.DefSetCuvora);
}

// --- Showing ---------------------------------------------------------------------------------

void TSetup_Dlg::showEvent(QShowEvent *event)
{
    // FormShow runs only on the first show, so showing the dialog again does not overwrite what
    // the user has changed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

// Fills every control from m_setup with m_loading set, so their change signals write nothing back.
// Then it clears the restart hint and opens a page.
void TSetup_Dlg::FormShow()
{
    m_loading = true;
    if (!m_language->Untranslated) {
        m_languageLines = LanguageLines(*m_language);
        CBLanguage->clear();
        for (const TLanguageLine &line : m_languageLines)
            CBLanguage->addItem(line.Text);
        // LanguageLineOf returns 0, the German line, when no line matches LNGFile.
        CBLanguage->setCurrentIndex(LanguageLineOf(m_languageLines, m_setup.LNGFile));
        CBLanguageChange(false);
    }
    bool languageOption = false;
    try {
        languageOption = ReadRegBool(QStringLiteral("Setup"), QStringLiteral("DefSetLNG"));
    } catch (const RegistryError &) {
        // An unreadable registry offers no choice of language.
    }
    // The choice needs at least two lines and the DefSetLNG option. An untranslated language
    // leaves the list empty and so the box disabled.
    CBLanguage->setEnabled(CBLanguage->count() >= 2 && languageOption);

    cbCelsius->setCurrentIndex(m_setup.DefSetCelsius ? 0 : 1);
    KurzhinweiseCBox->setChecked(m_setup.ShowQuickTip);
    m_showHints = m_setup.ShowQuickTip;
    CBDoppelLager->setChecked(m_setup.ShowDuplStock);
    // Clamped, so a stored 7 ticks the fourth button and -1 the first.
    RBMost[size_t(std::clamp(m_setup.DefMostItem, 0, 3))]->setChecked(true);
    MinBestandCBox->setChecked(m_setup.ShowMinAccount);
    SPJahrgangszahl->setValue(m_setup.ItemsVintage);
    CBAendern->setChecked(m_setup.AskOnChange);
    CBLoeschen->setChecked(m_setup.AskOnDelete);
    CBUebernehmen->setChecked(m_setup.AskOnDuplicate);
    CBEnde->setChecked(m_setup.AskOnFormClose);
    CBZitate->setChecked(m_setup.ShowQuotes);
    CBDBPflege->setChecked(m_setup.ShowDBService);
    MouseWheelCBox->setChecked(m_setup.DefSetMSWheel);
    AusgetrunkenCBox->setChecked(m_setup.DefSetEmty);
    CuvoraCBox->setChecked(m_setup.DefSetCuvora);
    const std::array<QString, 3> ratings = SplitValuation(m_setup.ItemsValuation);
    for (int i = 0; i < 3; ++i)
        EditPunkte[size_t(i)]->setCurrentText(ratings[size_t(i)]);
    const QString *folders[] = {&m_setup.PathDBData, &m_setup.PathImport, &m_setup.PathLabel,
                                &m_setup.PathBackup, &m_setup.PathExport};
    for (int i = 0; i < 5; ++i)
        VEdit[size_t(i)]->setText(*folders[i]);

    // A currency number outside the table shows, and then stores, the euro.
    const int currency = m_setup.DefCurrency >= 0 && m_setup.DefCurrency < ComBWaehrung->count()
                             ? m_setup.DefCurrency
                             : 0;
    // setCurrentIndex reaches ComBWaehrungChange only outside loading, so it is called directly on
    // the next line.
    ComBWaehrung->setCurrentIndex(currency);
    ComBWaehrungChange(currency);

    EditProxyAddr->setText(m_setup.ProxyAddr);
    EditProxyPort->setText(QString::number(m_setup.ProxyPort));
    EditProxyUser->setText(m_setup.ProxyUser);
    EditProxyPWD->setText(m_setup.ProxyPWD);
    CBProxyEnabled->setChecked(m_setup.ProxyEnabled != 0);
    // Called directly because toggled does not fire when the box keeps its state.
    CBProxyEnabledClick();
    for (int i = 0; i < 4; ++i)
        cbNewStyle[size_t(i)]->setChecked(NewStyleTicked(m_setup.ShowNewStyle, i + 1));
    ShowColors();
    m_loading = false;

    ShowRestartHint(false);
    // A node chosen earlier, for example by SelectNode before exec, stays selected. Otherwise the
    // first page opens.
    if (!TreeView1->currentItem())
        SelectNode(0);
}

// Matches the index stored in each item's UserRole, not the row. The iterator walks child items
// too. An unknown index changes nothing.
void TSetup_Dlg::SelectNode(int index)
{
    QTreeWidgetItemIterator it(TreeView1);
    for (; *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == index) {
            TreeView1->setCurrentItem(*it);
            return;
        }
    }
}

void TSetup_Dlg::TreeView1Change(QTreeWidgetItem *node)
{
    if (!node)
        return;
    const int index = node->data(0, Qt::UserRole).toInt();
    // Ignores a null node and any index that is out of range or has no page.
    if (index < 0 || index >= int(m_nodes.size()) || !m_nodes[size_t(index)].Page)
        return;
    const TEintrag &entry = m_nodes[size_t(index)];
    GradBack1->SetLeftCaption(node->text(0));
    GradBack1->SetRightCaption(entry.Title);
    MainPanel->setCurrentWidget(entry.Page);
    // ListBox1Click is called directly because setCurrentRow(0) emits nothing when row 0 is
    // already current or the list is empty. This way the edits always show the current engine.
    if (index == WebSearchNode) {
        ListBox1->setFocus();
        if (ListBox1->count() > 0)
            ListBox1->setCurrentRow(0);
        ListBox1Click();
    }
}

void TSetup_Dlg::ShowRestartHint(bool show)
{
    imNeustart->setVisible(show);
    lbNeustart->setVisible(show);
}

// --- Page handlers ---------------------------------------------------------------------------

void TSetup_Dlg::CBLanguageChange(bool fromUser)
{
    const int row = CBLanguage->currentIndex();
    if (row < 0 || row >= int(m_languageLines.size()))
        return;
    // The whole file name: a name cut short would name another file or none.
    const QString fileName = m_languageLines[size_t(row)].FileName;
    m_language->LoadLanguage(fileName);
    LVersionInfo->setText(LanguageInfo(*m_language, Text(41953, "Sprachinfo")));
    // Without a translation the captions stay as they are and the engine list is not refilled.
    if (!m_language->Untranslated) {
        TranslateCaptions();
        // The engines listed are those of the language now chosen.
        FillSearchList(m_current);
    }
    ShowRestartHint(true);
    if (fromUser)
        SelectNode(LanguageNode);
    // LNGFile takes the file name of the line, or "Deutsch" for the German line.
    m_setup.LNGFile = fileName;
}

void TSetup_Dlg::RatingsChange()
{
    if (m_loading)
        return;
    // For example, "a", "b" and "c" become "a|b|c|", which is cut to TextCapacity.
    m_setup.ItemsValuation =
        JoinValuation({EditPunkte[0]->currentText(), EditPunkte[1]->currentText(),
                       EditPunkte[2]->currentText()})
            .left(TSetupPara::TextCapacity);
}

void TSetup_Dlg::CBProxyEnabledClick()
{
    const bool on = CBProxyEnabled->isChecked();
    for (QLineEdit *edit : {EditProxyAddr, EditProxyPort, EditProxyUser, EditProxyPWD})
        edit->setEnabled(on);
}

namespace
{
// The tens digit picks the pair: 11 and 12 give cColor1, 41 and 42 give cColor4. The clamp keeps
// any other tag inside the four pairs.
TColorPair &pairOfTag(TSetupPara &setup, int tag)
{
    TColorPair *pairs[] = {&setup.cColor1, &setup.cColor2, &setup.cColor3, &setup.cColor4};
    return *pairs[std::clamp(tag / 10, 1, 4) - 1];
}

void paintPanel(QFrame *panel, uint32_t bgr)
{
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, ColorFromBGR(bgr));
    panel->setPalette(pal);
}
} // namespace

void TSetup_Dlg::ShowColors()
{
    for (int row = 0; row < 4; ++row) {
        const TColorPair &pair = pairOfTag(m_setup, (row + 1) * 10);
        // Even panels show List and odd panels show Heading, matching the tags 11, 12, 21, … in
        // ColorPanels.
        paintPanel(ColorPanels[size_t(row * 2)], pair.List);
        paintPanel(ColorPanels[size_t(row * 2 + 1)], pair.Heading);
    }
}

void TSetup_Dlg::pasbGetColor(int tag)
{
    const std::optional<QColor> chosen = dv::shell::fileDialogs().chooseColor(m_lastColor);
    // A cancelled colour dialog changes nothing, and m_lastColor stays as it was.
    if (!chosen)
        return;
    m_lastColor = *chosen;
    const uint32_t bgr = ColorToBGR(*chosen);
    if (tag == 99) {
        // Without a current engine the chosen colour is dropped, but it is still remembered in
        // m_lastColor.
        if (!m_search.IsIndex(m_current))
            return;
        m_search.At(m_current).Color = bgr;
        ShowSearchEntry();
        return;
    }
    TColorPair &pair = pairOfTag(m_setup, tag);
    (tag % 10 == 1 ? pair.List : pair.Heading) = bgr;
    ShowColors();
}

void TSetup_Dlg::PickFolder(int index)
{
    QLineEdit *edit = VEdit[size_t(index)];
    const std::optional<QString> chosen =
        dv::shell::fileDialogs().chooseFolder(edit->toolTip(), edit->text());
    if (!chosen || chosen->isEmpty())
        return;
    // Folders are kept without a closing separator.
    const QString folder = QDir::cleanPath(*chosen).left(TSetupPara::TextCapacity);
    // Choosing the folder already shown writes nothing and gives no message.
    if (folder == edit->text())
        return;
    edit->setText(folder);
    VEditChange(index, folder);
}

void TSetup_Dlg::VEditChange(int index, const QString &folder)
{
    // Only the database folder warns, and only when the new folder differs from the stored one. It
    // is compared before being overwritten.
    if (index == 0 && folder != m_setup.PathDBData) {
        dv::shell::showMessage(Text(41950, "Die Änderungen des Verzeichnisses wird er beim "
                                           "Neustart des Programms übernommen!"));
        ShowRestartHint(true);
    }
    // `index` must be 0..4, in the order of VEdit.
    QString *folders[] = {&m_setup.PathDBData, &m_setup.PathImport, &m_setup.PathLabel,
                          &m_setup.PathBackup, &m_setup.PathExport};
    *folders[index] = folder;
}

// --- OK, Cancel, Help ------------------------------------------------------------------------

void TSetup_Dlg::OKBtnClick()
{
    // Ticks 1, 0, 1, 0 become "101000". This is stored in m_setup even when a later check keeps
    // the dialog open.
    m_setup.ShowNewStyle =
        ComposeNewStyle({cbNewStyle[0]->isChecked(), cbNewStyle[1]->isChecked(),
                         cbNewStyle[2]->isChecked(), cbNewStyle[3]->isChecked()});
    // A database folder without the table "WWein" is refused: the message names the folder and the
    // dialog stays open.
    if (!dv::db::Database::holdsTable(m_setup.PathDBData, QStringLiteral("WWein"))) {
        dv::shell::showMessage(FormatText(
            Text(41952, "Datenbanken im Verzeichnis \"%s\" nicht gefunden!"), m_setup.PathDBData));
        return;
    }
    // The short circuit means nothing is written while an engine name is empty or repeated.
    if (!CheckSearchNames() || !WriteSettings())
        return;
    m_settingsSaved = true;
    accept();
}

// The settings and the engines go into the registry file in one change: both or neither.
bool TSetup_Dlg::WriteSettings()
{
    // The values are collected before the change, so the lambda only writes them.
    const QList<dv::registry::RegValue> values = m_setup.RegistryValues();
    try {
        dv::registry::RegistryFile::forUser()->modify([this, &values](dv::registry::RegTree &tree) {
            TSetupPara::WriteTo(tree, values);
            m_search.WriteTo(tree);
            return true;
        });
    } catch (const RegistryError &e) {
        // A failure leaves the engines' stored names and removal list as they were, so OK can try
        // again.
        TSetupPara::ReportSaveError(e);
        return false;
    }
    // Only after a successful write do the written names become the stored ones. Otherwise the
    // next write could not tell which values to remove.
    m_search.Saved();
    return true;
}

void TSetup_Dlg::CancelBtnClick()
{
    reject();
}

void TSetup_Dlg::done(int result)
{
    // Accept, reject, Esc and the close box all pass through done, so m_closing is set on every
    // way out.
    m_closing = true;
    QDialog::done(result);
}

void TSetup_Dlg::HilfeBtnClick()
{
    dv::shell::help().showHelp(m_language->HelpFile, HelpContext);
}

// --- Keys and hints --------------------------------------------------------------------------

bool TSetup_Dlg::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    // Only widgets in this dialog's window are affected, not other windows the filter may see.
    const bool ours = w && w->window() == this;
    switch (event->type()) {
    case QEvent::ToolTip:
        // Swallowing the tooltip event hides the hints while the quick-tip box is off.
        if (ours && !m_showHints)
            return true;
        break;
    case QEvent::KeyPress:
        // Keys that FormKeyDown handles are consumed and go no further.
        if (ours && FormKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::FocusIn:
        // The skins take effect only at the next start.
        if (watched == cbNewStyle[2])
            ShowRestartHint(true);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool TSetup_Dlg::FormKeyDown(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = dv::HeldModifiers(*event);
    if (dv::IsPlainEnter(*event)) {
        OKBtnClick();
        return true;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        CancelBtnClick();
        return true;
    }
    if (mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        if (key == Qt::Key_B) {
            if (m_search.IsIndex(m_current)) {
                quint8 &bold = m_search.At(m_current).Bold;
                bold = bold == 1 ? 0 : 1;
                ShowSearchEntry();
            }
            return true;
        }
        if (key == Qt::Key_I) {
            setWindowTitle(QStringLiteral("Version: ") + m_versionRec.FileVersion +
                           QStringLiteral(" - ") + m_versionRec.LegalCopyright);
            return true;
        }
    }
    return false;
}

// --- The library's call ----------------------------------------------------------------------

bool ShowKonfig(const QString &programFolder)
{
    // AddBackslash gives the folder the closing separator the settings object and the dialog
    // expect.
    const QString folder = AddBackslash(programFolder);
    TSetupPara setup(folder);
    setup.LoadFromRegistry();
    TSetup_Dlg dialog(setup, folder);
    dialog.exec();
    // False when the dialog was closed without a successful OK.
    return dialog.SettingsSaved();
}

} // namespace dv::setup
