// Commands of the main window that are not record editing: the menus' enabling, the view
// options, database maintenance, duplicating a wine, the library calls' menu items, help and
// the web search.
#include "app/DVMain.h"

#include "app/DVAbout.h"
#include "app/DVLabelPicture.h"
#include "app/DVWineCommands.h"
#include "app/Startup.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/Mnemonic.h"
#include "core/OpenAddress.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "data/DVStatistics.h"
#include "dialogs/DVTree.h"
#include "exchange/DVBackup.h"
#include "exchange/DVImport.h"
#include "platform/db/Database.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QSet>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <exception>
#include <functional>
#include <memory>

namespace
{
// Keeps menu items switched on exactly while a widget is: the item's shortcut and the toolbar
// button that triggers the item then work whenever the button does, not only after the item's
// menu was opened last while the button was on.
class EnabledFollower : public QObject
{
public:
    EnabledFollower(QWidget *source, QList<QAction *> items, std::function<bool()> also)
        : QObject(source), m_source(source), m_items(std::move(items)), m_also(std::move(also))
    {
        source->installEventFilter(this);
        sync();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_source && event->type() == QEvent::EnabledChange)
            sync();
        return false;
    }

private:
    void sync()
    {
        const bool on = m_source->isEnabled() && (!m_also || m_also());
        for (QAction *item : m_items)
            if (item)
                item->setEnabled(on);
    }
    QWidget *m_source;
    QList<QAction *> m_items;
    std::function<bool()> m_also;
};

void WriteViewValue(const char *name, bool value)
{
    try {
        WriteRegBool(QStringLiteral("View"), QLatin1String(name), value);
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    }
}
} // namespace

void TMainForm::ConnectCommands()
{
    auto on = [this](QAction *a, auto handler) {
        connect(a, &QAction::triggered, this, [a, handler] { handler(a); });
    };
    // Library calls and the update assistant.
    on(m_ui.m_Datei_Einstellungen, [this](QAction *) { m_Datei_EinstellungenClick(); });
    on(m_ui.m_Fkt_Weinkunde, [this](QAction *) { m_Fkt_WeinkundeClick(); });
    on(m_ui.m_PalmEx, [this](QAction *) { m_PalmExClick(); });
    on(m_ui.m_ExcelEx95, [this](QAction *) { CallExportDLL(ExcelVersion::Excel95); });
    on(m_ui.m_ExcelEx97, [this](QAction *) { CallExportDLL(ExcelVersion::Excel97); });
    on(m_ui.m_Datei_Druckassistent, [this](QAction *) { bd_druckenClick(); });
    on(m_ui.m_Fkt_Weinzitate, [this](QAction *) { Zitate_BtnClick(); });
    on(m_ui.m_Fkt_UpdateAssi, [this](QAction *) { bd_UpdateClick(); });
    connect(m_ui.Zitate_Btn, &QAbstractButton::clicked, this, [this] { Zitate_BtnClick(); });
    connect(&ZitateTimer, &QTimer::timeout, this, [this] {
        ZitateTimer.stop();
        Zitate_BtnClick();
    });

    // Maintenance and duplicate.
    on(m_ui.m_Datei_Reorganisieren, [this](QAction *) { RunMaintenance(true); });
    on(m_ui.m_Datei_Indexdateien, [this](QAction *) { RunMaintenance(false); });
    on(m_ui.m_Datei_Referenzen, [this](QAction *) { m_Datei_ReferenzenClick(); });
    on(m_ui.m_Datei_Datensicherung, [this](QAction *) { m_Datei_DatensicherungClick(); });
    on(m_ui.m_Datei_Importieren, [this](QAction *) { m_Datei_ImportierenClick(); });
    on(m_ui.m_Bearb_Duplizieren, [this](QAction *) { m_Bearb_DuplizierenClick(); });

    // View options.
    on(m_ui.m_Ans_NameSchutz, [this](QAction *a) {
        SetNameFieldProtection(a->isChecked());
        WriteViewValue("NameFieldProtect", a->isChecked());
    });
    on(m_ui.m_Ans_Jahrzahlen, [this](QAction *a) {
        if (Setup)
            Setup->VintageInTree = a->isChecked();
        if (CBAnsicht->isVisible())
            CBAnsicht->setFocus();
        CBAnsichtChange(CBAnsicht);
        // A tree the user expanded with a double-click is expanded again after the rebuild;
        // the result tree keeps that flag.
        if (auto *wineTree = m_wineTree; wineTree && wineTree->Tree().TreeExpanded)
            TreeViewWeine->expandAll();
        WriteViewValue("VintageInTree", a->isChecked());
    });
    auto stretch = [this](QAction *a) {
        const bool on = a->isChecked();
        m_ui.m_Ans_Etikettpassen->setChecked(on);
        m_ui.puEtikett_einpassen->setChecked(on);
        m_ui.IEtikett->setFitted(on);
        WriteViewValue("StretchLabel", on);
    };
    on(m_ui.m_Ans_Etikettpassen, stretch);
    on(m_ui.puEtikett_einpassen, stretch);
    on(m_ui.m_Ans_Getrunken, [this](QAction *a) {
        if (TDaMo *dm = DataModule())
            dm->ShowFinished = !dm->ShowFinished;
        CBAnsichtChange(CBAnsicht);
        StatusBar1DrawPanel();
        WriteViewValue("NoneBottleLeft", !a->isChecked());
    });
    on(m_ui.m_Fenstermax, [this](QAction *a) {
        setWindowState(a->isChecked() ? Qt::WindowMaximized : Qt::WindowNoState);
        WriteViewValue("FensterMax", a->isChecked());
    });
    on(m_ui.m_Ans_WebSuche, [this](QAction *a) {
        m_ui.PanelWebSearch->setVisible(a->isChecked());
        FormResize();
        WriteViewValue("WebSearch", a->isChecked());
    });

    // Functions.
    on(m_ui.m_Fkt_EssenTrinken, [this](QAction *) { m_Fkt_EssenTrinkenClick(); });
    on(m_ui.m_Fkt_Vorschlagen, [this](QAction *) { m_WeinVorschlagenClick(); });
    // The item is hidden, and a hidden item (which Qt also disables) has no working shortcut:
    // the window has its own. Without a database there is nothing to suggest.
    auto *suggest = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(suggest, &QShortcut::activated, this, [this] { m_WeinVorschlagenClick(); });
    connect(m_ui.SBAdress2Clip, &QToolButton::clicked, this, [this] { SBAdress2ClipClick(); });

    // Help.
    on(m_ui.m_Hilfe_TipsTricks, [](QAction *) { dv::shell::help().showContext(520); });
    on(m_ui.m_Hilfe_WhatsNew, [](QAction *) { dv::shell::help().showContext(115); });
    const struct {
        QAction *item;
        const char *page;
    } webPages[] = {{m_ui.m_Hilfe_m_Homepage, "http://%s"},
                    {m_ui.m_Hilfe_m_Support, "http://%s/goto/support.html"},
                    {m_ui.m_Hilfe_m_FAQ, "http://%s/goto/faqs.html"},
                    {m_ui.m_Hilfe_m_Handbuch, "http://%s/goto/docbook.html"}};
    for (const auto &w : webPages)
        on(w.item, [page = w.page](QAction *) {
            OpenAddressForUser(
                FormatText(QString::fromLatin1(page), Language ? Language->Website : QString()));
        });
    on(m_ui.m_Hilfe_Info, [this](QAction *) { m_Hilfe_InfoClick(); });

    // Web search.
    on(m_ui.m_Data_Websuche, [this](QAction *) { SBWebSearchClick(false); });
    connect(m_ui.SBWebSearch, &QToolButton::clicked, this, [this] { SBWebSearchClick(true); });
    connect(m_ui.LMDSpeedButton1, &QToolButton::clicked, this, [this] { LMDSpeedButton1Click(); });

    // Enabling when a menu opens.
    connect(m_ui.M_Datei, &QMenu::aboutToShow, this, [this] { M_DateiClick(); });
    connect(m_ui.M_Bearbeiten, &QMenu::aboutToShow, this, [this] { M_BearbeitenClick(); });
    connect(m_ui.M_Datensatz, &QMenu::aboutToShow, this, [this] { MenuDatensatzClick(); });
    connect(m_ui.M_Ansicht, &QMenu::aboutToShow, this, [this] { M_AnsichtClick(); });
    FollowCommandStates();
}

// The items that the menus' opening handlers above set from the toolbar and the cellar-book
// buttons follow those buttons at all times as well.
void TMainForm::FollowCommandStates()
{
    auto follow = [](QWidget *source, const QList<QAction *> &items,
                     std::function<bool()> also = {}) {
        new EnabledFollower(source, items, std::move(also));
    };
    follow(m_ui.bd_neu,
           {m_ui.m_Data_neu, m_ui.m_Datei_Datensicherung, m_ui.m_Datei_Importieren,
            m_ui.m_Datei_Export_Item, m_ui.m_Datei_Druckassistent, m_ui.m_Datei_Einstellungen});
    follow(m_ui.bd_neu, {m_ui.m_Datei_Reorganisieren, m_ui.m_Datei_Indexdateien},
           [this] { return !DatabaseFailed(); });
    follow(m_ui.bd_suchen, {m_ui.m_Data_suchen});
    follow(m_ui.bd_erster, {m_ui.m_Data_erster});
    follow(m_ui.bd_zurueck, {m_ui.m_Data_zurueck});
    follow(m_ui.bd_vorwaerts, {m_ui.m_Data_vor});
    follow(m_ui.bd_letzter, {m_ui.m_Data_letzter});
    follow(m_ui.bd_loeschen, {m_ui.m_Data_loeschen});
    follow(m_ui.bd_speichern, {m_ui.m_Data_speichern});
    follow(m_ui.SBEntnehmen, {m_ui.m_Bearb_Abgangbuchen});
    follow(m_ui.SBEinlagern, {m_ui.m_Bearb_Zugangbuchen});
}

// --- Menu enabling ---------------------------------------------------------------------------

void TMainForm::MenuDatensatzClick()
{
    const std::pair<QAction *, QToolButton *> pairs[] = {
        {m_ui.m_Data_neu, m_ui.bd_neu},           {m_ui.m_Data_suchen, m_ui.bd_suchen},
        {m_ui.m_Data_erster, m_ui.bd_erster},     {m_ui.m_Data_zurueck, m_ui.bd_zurueck},
        {m_ui.m_Data_vor, m_ui.bd_vorwaerts},     {m_ui.m_Data_letzter, m_ui.bd_letzter},
        {m_ui.m_Data_loeschen, m_ui.bd_loeschen}, {m_ui.m_Data_speichern, m_ui.bd_speichern}};
    for (const auto &[item, button] : pairs)
        item->setEnabled(button->isEnabled());
}

void TMainForm::M_DateiClick()
{
    const bool free = m_ui.bd_neu->isEnabled();
    for (QAction *item :
         {m_ui.m_Datei_Datensicherung, m_ui.m_Datei_Importieren, m_ui.m_Datei_Export_Item,
          m_ui.m_Datei_Druckassistent, m_ui.m_Datei_Einstellungen})
        item->setEnabled(free);
    for (QAction *item : {m_ui.m_Datei_Reorganisieren, m_ui.m_Datei_Indexdateien})
        item->setEnabled(free && !DatabaseFailed());
    // The maintenance key combination shows the item for this one opening of the menu.
    QAction *references = m_ui.m_Datei_Referenzen;
    references->setVisible(references->property("ShowOnce").toBool() && !DatabaseFailed());
    references->setProperty("ShowOnce", false);
}

void TMainForm::M_BearbeitenClick()
{
    m_ui.m_Bearb_Abgangbuchen->setEnabled(m_ui.SBEntnehmen->isEnabled());
    m_ui.m_Bearb_Zugangbuchen->setEnabled(m_ui.SBEinlagern->isEnabled());
    UpdateWineItems();
}

// --- Backup and import ------------------------------------------------------------------------

void TMainForm::m_Datei_DatensicherungClick()
{
    TDaMo *dm = DataModule();
    if (!dm)
        return;
    // The backup closes and reopens the tables; the general query keeps the filter it had.
    dm->SaveRestoreFilter(1);
    {
        TBackup_Dlg dlg(this, dm);
        dlg.BackupDir = Setup ? Setup->PathBackup : QString();
        dlg.exec();
    }
    dm->SaveRestoreFilter(0);
}

void TMainForm::m_Datei_ImportierenClick()
{
    TDaMo *dm = DataModule();
    if (!dm)
        return;
    bool cancelled = true;
    {
        // The wizard enables the controls once when its import starts; the scope's own enable
        // is then a no-op, and after a cancel it is the one that counts.
        dv::db::ControlsDisabled quiet(dm->TWein);
        std::unique_ptr<TImport_DLG> dlg;
        {
            // The hourglass covers the wizard's creation only, not the user's time in it.
            dv::shell::BusyCursor busy;
            dlg = std::make_unique<TImport_DLG>(this, dm);
        }
        dlg->exec();
        cancelled = dlg->Cancelled;
    }
    if (!cancelled) {
        CBAnsichtChange(CBAnsicht);
        // The record rules did not call into the window while the rows came in: a cellar that
        // was empty before has wines now, and its record pages and commands open up.
        UpdateRecordControls();
    }
    TreeViewWeine->viewport()->update();
}

// --- Maintenance -----------------------------------------------------------------------------

void TMainForm::RunMaintenance(bool pack)
{
    TDaMo *dm = DataModule();
    if (!dm || DatabaseFailed())
        return;
    const QString question =
        pack ? LangText(90015, "Wollen Sie die Dorvane-Datenbanken wirklich reorganisieren?")
             : LangText(90016, "Wollen Sie in den Dorvane-Datenbanken wirklich neue "
                               "Indexdateien erstellen?");
    if (dv::shell::messageDlg(question, dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo) !=
        dv::shell::MsgResult::Yes)
        return;
    SetMenuState(TRecordState::Off);
    SetNavigationState(99, 0);
    std::exception_ptr failure;
    {
        dv::shell::BusyCursor hourglass;
        try {
            // Every dataset closed, the connection alone open: each table is then free for the
            // exclusive use the rewrite needs.
            dm->OpenTables(false);
            dm->DbDV.open();
            const auto tell = [this, pack](const QString &table) {
                StatusBar1->setPanelText(
                    0, FormatText(pack ? LangText(1026, "Tabelle \"%s\" wird reorganisiert...")
                                       : LangText(1028, "Tabelle \"%s\" wird neu indiziert..."),
                                  table));
                StatusBar1->repaint();
            };
            if (pack) {
                // The tables share one file: it is rewritten once, not once per table.
                dm->TPack.close();
                PackTables(dm->TPack, dm->TableNames, tell);
            } else {
                for (const QString &table : dm->TableNames) {
                    dm->TPack.close();
                    dm->TPack.setTableName(table);
                    tell(table);
                    RegenIndexes(dm->TPack);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // The window comes back as it was, also after a failed step.
        try {
            dm->TPack.close();
            dm->OpenTables(true);
            if (auto *wineTree = m_wineTree) {
                wineTree->Tree().CBAnsichtChange(CBAnsicht);
                wineTree->Tree().TreeView.SelectFirst();
            }
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        StatusBar1->setPanelText(
            0, pack ? LangText(1027, "Die Reorganisation der Datenbank ist beendet")
                    : LangText(1029, "Die Erstellung neuer Indexdateien ist beendet"));
    }
    SetMenuState(TRecordState::Browse);
    // The navigation follows the node that the rebuilt tree selected.
    SetNavigationState(AbsoluteIndex(TreeViewWeine->currentItem()), NodeCount(TreeViewWeine));
    UpdateRecordControls();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            ShowExceptionMessage(e);
        }
    }
}

void TMainForm::m_Datei_ReferenzenClick()
{
    TDaMo *dm = DataModule();
    if (!dm || DatabaseFailed())
        return;
    // Deleting without asking first would be a surprise to anyone who reached the item.
    if (dv::shell::messageDlg(LangText(90180, "Sollen die Kellerbucheinträge gelöschter Weine "
                                              "und die Cuvorá Tags ohne Code jetzt gelöscht "
                                              "werden?"),
                              dv::shell::MsgIcon::Confirmation,
                              dv::shell::kYesNo) != dv::shell::MsgResult::Yes)
        return;
    try {
        DeleteOrphans(dm->DbDV);
        dm->TKeller.refresh();
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    }
}

// --- Duplicate -------------------------------------------------------------------------------

void TMainForm::m_Bearb_DuplizierenClick()
{
    TDaMo *dm = DataModule();
    if (!dm || DatabaseFailed() || !dm->TWein.isActive() || dm->TWein.isEmpty())
        return;
    const qint64 id = dm->TWein.field(QStringLiteral("W_WeinID"))->asInteger();
    m_ui.m_Data_neu->trigger();
    if (dm->TWein.state() != dv::db::DatasetState::Insert)
        return;
    try {
        // The type goes through its menu item (picture, tree and field).
        dm->CopyWineInto(id, [this](int type) {
            if (type < 1 || type >= WineTypeCount)
                return false;
            m_WeinTypeClick(type);
            return true;
        });
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    }
    m_ui.DBJahrgang->setFocus();
}

// --- Help ------------------------------------------------------------------------------------

void TMainForm::m_Hilfe_InfoClick()
{
    TAbout_Dlg about(this);
    about.SetWebsite(Language ? Language->Website : QString());
    if (TDaMo *dm = DataModule(); dm && dm->TSystem.isActive() && !dm->TSystem.isEmpty())
        if (dv::db::Field *text = dm->TSystem.findField(QStringLiteral("DV_About_Txt")))
            about.SetCreditLines(text->asString().split(QLatin1Char('\n')));
    about.exec();
}

// --- Functions -------------------------------------------------------------------------------

void TMainForm::m_Fkt_EssenTrinkenClick()
{
    PageControl->showPage(m_ui.TSRegeln);
    // The rules are about dishes, not about the wine selected.
    ShowWineHeading(false, false);
}

void TMainForm::SBAdress2ClipClick()
{
    const auto text = [](const QLineEdit *edit) { return edit->text(); };
    const QString address = text(m_ui.DBZ_Name2) + QLatin1Char('\n') + text(m_ui.DBZ_Name1) +
                            QLatin1Char('\n') + text(m_ui.DBZ_KPerson) + QLatin1Char('\n') +
                            text(m_ui.DBZ_Strasse) + QLatin1Char('\n') + text(m_ui.DBZ_Land) +
                            QStringLiteral(" - ") + text(m_ui.DBZ_PLZ) + QLatin1Char(' ') +
                            text(m_ui.DBZ_Ort) + QLatin1Char('\n');
    QGuiApplication::clipboard()->setText(address);
}

bool TMainForm::m_WeinVorschlagenClick()
{
    TDaMo *dm = DataModule();
    auto *wineTree = m_wineTree;
    if (!dm || DatabaseFailed() || !wineTree)
        return false;
    const int year = dv::shell::clockService().today().year();
    // The wines whose ideal drinking year is this one. They are looked up, not filtered in the
    // wine table: a filter left on would hide every other wine from the record pages.
    QSet<qint64> ready;
    try {
        ready = IdealYearWineIds(dm->DbDV, year);
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
        return false;
    }
    // Any wine node of the tree may be chosen, the last one included.
    QList<QTreeWidgetItem *> nodes;
    for (QTreeWidgetItemIterator it(TreeViewWeine); *it; ++it) {
        if (IsRecordNode(*it) && ready.contains(NodeData(*it)->RecordID))
            nodes << *it;
    }
    if (nodes.isEmpty()) {
        dv::shell::messageDlg(
            FormatText(LangText(90230, "Für %s ist kein Wein mit idealer Trinkreife eingetragen."),
                       QString::number(year)),
            dv::shell::MsgIcon::Information, dv::shell::kOk);
        return false;
    }
    QTreeWidgetItem *chosen = nodes.at(int(QRandomGenerator::global()->bounded(nodes.size())));
    TreeViewWeine->scrollToItem(chosen);
    TreeViewWeine->setCurrentItem(chosen);
    TreeViewWeine->setFocus();
    return true;
}

// --- Web search ------------------------------------------------------------------------------

void TMainForm::LMDSpeedButton1Click()
{
    const int index = m_ui.LMDSpeedButton1->property("Tag").toInt();
    QString address = Language ? Language->Website : QString();
    if (WebSearchEntries.size() > 1 && index >= 0 && index < int(WebSearchEntries.size()))
        address = WebSearchEntries.at(size_t(index)).HomeURL;
    // A stored address that names its scheme keeps it (https stays https).
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    OpenAddressForUser(address);
}

bool TMainForm::SBWebSearchClick(bool fromButton)
{
    auto *box = qobject_cast<QComboBox *>(m_ui.cbWebSearch);
    const QString name = m_ui.DBName->text();
    if (!fromButton)
        box->setEditText(name);
    if (box->currentText().trimmed().isEmpty()) {
        if (dv::shell::messageDlg(
                FormatText(LangText(90046, "Sie haben keinen Suchbegriff eingegeben! Möchten "
                                           "Sie nach \"%s\" suchen?"),
                           name),
                dv::shell::MsgIcon::Information, dv::shell::kYesNo) != dv::shell::MsgResult::Yes)
            return false;
        box->setEditText(name);
    }
    const QString term = box->currentText();
    const int index = m_ui.LMDSpeedButton1->property("Tag").toInt();
    // Without stored engines (a new user's settings) there is no template to search with.
    if (index < 0 || index >= int(WebSearchEntries.size()) ||
        (WebSearchEntries.at(size_t(index)).Name.isEmpty() &&
         WebSearchEntries.at(size_t(index)).QueryURL.trimmed().isEmpty())) {
        dv::shell::messageDlg(LangText(90214, "Es ist keine Suchmaschine eingerichtet. Bitte "
                                              "legen Sie unter Datei → Einstellungen → "
                                              "Web-Suche eine an."),
                              dv::shell::MsgIcon::Information, dv::shell::kOk);
        return false;
    }
    const TWebSearchRec &engine = WebSearchEntries.at(size_t(index));
    const std::optional<QUrl> url = WebSearchUrl(engine, term);
    if (!url) {
        dv::shell::messageDlg(
            FormatText(LangText(90215, "Die Suchmaschine \"%s\" hat keine gültige Suchadresse. "
                                       "Bitte prüfen Sie sie unter Datei → Einstellungen → "
                                       "Web-Suche."),
                       engine.Name),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
        return false;
    }
    // The history holds each term searched once, the latest on top, also when no browser
    // came up to show the hits: the user can search it again from there.
    const int known = box->findText(term);
    if (known >= 0)
        box->removeItem(known);
    box->insertItem(0, term);
    box->setCurrentIndex(0);
    return OpenUrlForUser(*url);
}
