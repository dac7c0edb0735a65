// The record pages: page changes, look-ups, drop-down lists, steppers and the currency menu.
// The record dialogs and their write-back are in DVRecordDialogs.cpp.
#include "app/DVRecordControls.h"

#include "app/DVMain.h"
#include "app/DVSortViews.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/NumberFormat.h"
#include "core/SetupPara.h"
#include "core/SortViewId.h"
#include "data/DVDBUnit.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBPanelList.h"
#include "ui/Buttons.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRecord, "dorvane.app.record")

using dv::db::Field;
using namespace dv::dbui;

namespace
{

// The record tabs come first in the page control; the information sheets follow.
constexpr int RecordTabCount = 6;
// A list drops down at most this many rows.
constexpr int MaxDropDownRows = 12;

bool isOneOf(const QObject *o, std::initializer_list<const QObject *> controls)
{
    return o && std::find(controls.begin(), controls.end(), o) != controls.end();
}

} // namespace

TRecordControls::TRecordControls(QWidget *form, TDaMo &daMo, TRecordWindow *window)
    : QObject(form), m_form(form), m_window(window), m_ui(ControlsOf(form)), m_daMo(daMo)
{
    setObjectName(QStringLiteral("RecordControls"));
    ShowDialog = [](QDialog &dialog) { return dialog.exec(); };
    Connect();
    ConnectCombos();
    ConnectDialogs();
}

Field *TRecordControls::WineField(const char *name) const
{
    return m_daMo.TWein.field(QString::fromLatin1(name));
}

bool TRecordControls::ListOnWineKey(const char *wineField, const char *listKey,
                                    const dv::db::Dataset *list) const
{
    if (!list)
        list = &m_daMo.TLand;
    if (!list->isActive() || !m_daMo.TWein.isActive() || m_daMo.TWein.isEmpty())
        return false;
    const Field *key = m_daMo.TWein.findField(QString::fromLatin1(wineField));
    const Field *row = list->findField(QString::fromLatin1(listKey));
    return key && row && !key->isNull() && !row->isNull() && row->value() == key->value();
}

void TRecordControls::ShowSheetRecord(QWidget *sheet, dv::db::DataSource *source, bool found)
{
    for (QWidget *control : sheet->findChildren<QWidget *>()) {
        auto *link = dynamic_cast<DataLink *>(control);
        if (!link)
            continue;
        if (found && !link->dataSource() && m_emptied.contains(link))
            link->setDataSource(m_emptied.take(link));
        else if (!found && link->dataSource() == source) {
            m_emptied.insert(link, source);
            link->setDataSource(nullptr);
        }
    }
}

int TRecordControls::Run(QDialog &dialog)
{
    return ShowDialog ? ShowDialog(dialog) : dialog.exec();
}

bool EditWineIfNeeded(TDaMo &daMo)
{
    dv::db::Table &wine = daMo.TWein;
    if (!wine.isActive())
        return false;
    if (wine.isEditing())
        return true;
    if (wine.isEmpty())
        return false;
    wine.edit();
    return wine.isEditing();
}

void TRecordControls::Connect()
{
    if (TPageControl *pages = m_ui.PageControl)
        connect(pages, &TPageControl::changed, this, [this] { PageControlChange(); });

    // Focus, key and mouse events of the page's controls.
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_ui.DBLCErzeuger, m_ui.DBLHaendler, m_ui.DBLCGebiet, m_ui.DBLCLand, m_ui.DBLCArt,
             m_ui.DBLCBRebsorte, m_ui.DBFlasche, m_ui.DBLCQualitaet, m_ui.DBPreis_Kauf,
             m_ui.DBIFlagge, m_ui.IFlagge, m_ui.DBL_Memo, m_ui.DBMemoDetail, m_ui.DBMemo4,
             m_ui.LKEintraege})
        if (w)
            w->installEventFilter(this);
    if (QPlainTextEdit *notes = m_ui.DBMemo1)
        notes->viewport()->installEventFilter(this);

    if (DBMemo *evaluation = m_ui.DBMemo3)
        connect(evaluation, &QPlainTextEdit::textChanged, this,
                [evaluation] { evaluation->setScrollBarBeyond(6); });
    if (DBPanelList *book = m_ui.DBGKellerbuch)
        connect(book, &DBPanelList::panelDoubleClicked, this, [this] {
            if (QAbstractButton *edit = m_ui.SBBearbeiten; edit && edit->isEnabled())
                edit->click();
        });

    // Steppers: the upper button adds, the lower subtracts.
    const struct {
        QAbstractButton *up;
        QAbstractButton *down;
        const char *field;
        int step;
    } steppers[] = {{m_ui.UpDBestand_Min_Up, m_ui.UpDBestand_Min_Down, "W_Bestand_Min", 6},
                    {m_ui.UpDDekant_Up, m_ui.UpDDekant_Down, "W_DekantZeit", 30}};
    for (const auto &s : steppers) {
        const QString field = QString::fromLatin1(s.field);
        for (bool up : {true, false})
            if (QAbstractButton *b = up ? s.up : s.down)
                connect(b, &QAbstractButton::clicked, this,
                        [this, field, step = s.step, up] { StepField(field, step, up); });
    }

    // The wine-type button pops its menu up below itself; the items are connected with the
    // Edit menu's twins.
    QAbstractButton *typeButton = m_ui.SBWeinTyp;
    QMenu *typeMenu = m_ui.PopUpWeinTyp;
    if (typeButton && typeMenu)
        connect(typeButton, &QAbstractButton::clicked, this, [typeButton, typeMenu] {
            typeMenu->popup(typeButton->mapToGlobal(QPoint(0, typeButton->height())));
        });

    QAbstractButton *priceButton = m_ui.Preis_KaufBtn;
    QMenu *currencyMenu = m_ui.PopUpWaehrung;
    if (priceButton && currencyMenu) {
        connect(currencyMenu, &QMenu::aboutToShow, this, [this] { FillCurrencyMenu(); });
        connect(priceButton, &QAbstractButton::clicked, this, [priceButton, currencyMenu] {
            currencyMenu->popup(priceButton->mapToGlobal(QPoint(0, priceButton->height())));
        });
    }
}

// --- Page change ----------------------------------------------------------------------------

void PlaceCellarBookCover(const TMainControls &controls)
{
    DBPanelList *grid = controls.DBGKellerbuch;
    QWidget *cover = controls.PAbdeck;
    if (!grid || !cover || cover->parentWidget() != grid)
        return;
    cover->setGeometry(grid->scrollBar()->geometry());
    cover->raise();
    // Covered while every entry is in view: the number of entries shown changes with the
    // list's height.
    if (const dv::db::Dataset *book = grid->dataSource() ? grid->dataSource()->dataset() : nullptr;
        book && book->isActive())
        cover->setVisible(book->recordCount() <= grid->rowCount());
}

void TRecordControls::PageControlChange()
{
    TPageControl *pages = m_ui.PageControl;
    QWidget *active = pages ? pages->activePage() : nullptr;
    if (!active)
        return;

    if (QWidget *map = m_ui.DBL_GLand)
        map->setVisible(active == m_ui.TSLand);
    // The vintage table is read only while its page shows.
    try {
        const bool vintages = active == m_ui.TSJahrgang;
        if (vintages && !m_daMo.QJahrTab.isActive())
            m_daMo.QJahrTab.open();
        else if (!vintages && m_daMo.QJahrTab.isActive())
            m_daMo.QJahrTab.close();
    } catch (const std::exception &e) {
        qCWarning(lcRecord) << "vintage table:" << e.what();
    }

    const int view = m_window ? m_window->CurrentView() : -1;
    if (active == m_ui.TSAdress) {
        // The address of the group's producer or merchant; a group of wines without one (or a
        // view of another kind) has no address to show, and none other is shown in its place.
        bool found = false;
        if ((view == SortView::Producer || view == SortView::Merchant) &&
            m_daMo.TAdressen.isActive() && m_daMo.TWein.isActive() && !m_daMo.TWein.isEmpty()) {
            QTreeWidget *tree = m_ui.TreeViewWeine;
            const QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr;
            const Field *id = WineField(view == SortView::Producer ? "W_Erzeuger" : "W_Haendler");
            if (node && !id->isNull()) {
                m_daMo.TAdressen.setIndexName(QStringLiteral("Z_Name2_Idx"));
                found = m_daMo.TAdressen.findKey({node->text(0), id->value()});
            }
        }
        ShowSheetRecord(active, &m_daMo.DAdressen, found);
    }
    if (active == m_ui.TSLand)
        ShowSheetRecord(active, &m_daMo.DLand, ListOnWineKey("W_LandID", "L_LandID"));

    if (active == m_ui.TSDetails) {
        active->setProperty("HelpContext", DetailSheet.HelpContext);
        if (QLabel *heading = m_ui.lbInfos)
            heading->setText(DetailSheet.Caption);
        DBText *text = m_ui.DBTextDetail;
        DBMemo *memo = m_ui.DBMemoDetail;
        // Emptied first: a field of the last sheet's source is no field of the new one.
        for (DataLink *link : std::initializer_list<DataLink *>{text, memo})
            if (link)
                link->bind(nullptr, QString());
        // The wine's region, grape or kind: a group of wines without one shows none.
        static constexpr const char *kKeys[][2] = {
            {"W_GebietID", "G_GebietID"}, {"W_RebID", "S_SortenID"}, {"W_Art_ID", "A_ArtenID"}};
        const int sheet = view == SortView::Region  ? 0
                          : view == SortView::Grape ? 1
                          : view == SortView::Kind  ? 2
                                                    : -1;
        const bool found =
            sheet >= 0 && DetailSheet.DataSource &&
            ListOnWineKey(kKeys[sheet][0], kKeys[sheet][1], DetailSheet.DataSource->dataset());
        if (text && found)
            text->bind(DetailSheet.DataSource, DetailSheet.TextField);
        if (memo && found)
            memo->bind(DetailSheet.DataSource, DetailSheet.MemoField);
        if (DBGrid *grid = m_ui.DBGW_Detail) {
            grid->setDataSource(DetailSheet.DataSource);
            if (!DetailSheet.TextField.isEmpty())
                grid->setColumns({{DetailSheet.TextField, DetailSheet.Caption}});
            // The list's cursor may still stand where an earlier look-up left it: a group
            // without a region (grape, kind) highlights none.
            if (!found) {
                grid->selectionModel()->clearCurrentIndex();
                grid->clearSelection();
            }
            grid->viewport()->update();
        }
    }

    if (active == m_ui.TSKeller)
        PlaceCellarBookCover(m_ui);

    if (pages->pageIndex(active) < RecordTabCount && m_window)
        m_window->RecordPageShown(active);
}

// --- Look-ups and the Delete key --------------------------------------------------------------

void TRecordControls::LookupEnter(QWidget *lookup)
{
    auto *combo = qobject_cast<DBLookupComboBox *>(lookup);
    if (!combo)
        return;
    const bool producer = lookup == m_ui.DBLCErzeuger;
    const bool merchant = lookup == m_ui.DBLHaendler;
    if (producer || merchant) {
        dv::db::Table &addresses = m_daMo.TAdressen;
        if (!addresses.isActive())
            return;
        addresses.setFilter(producer ? QStringLiteral("[Z_HE_Kennz]='E'")
                                     : QStringLiteral("[Z_HE_Kennz]='H'"));
        addresses.setFiltered(true);
        combo->setDropDownRows(addresses.recordCount());
        return;
    }
    // The regions of the wine's own country: the country table's cursor need not stand on it.
    dv::db::Table &regions = m_daMo.TGebiet;
    if (!regions.isActive() || !m_daMo.TWein.isActive())
        return;
    const Field *country = WineField("W_LandID");
    regions.setFilter(country->isNull()
                          ? QStringLiteral("[G_LandID] is null")
                          : QStringLiteral("[G_LandID]=%1").arg(country->asInteger()));
    regions.setFiltered(true);
    combo->setDropDownRows(std::min(regions.recordCount(), MaxDropDownRows));
}

void TRecordControls::LookupExit(QWidget *lookup)
{
    // The filter stays switched on with no condition: all rows pass.
    if (isOneOf(lookup, {m_ui.DBLCErzeuger, m_ui.DBLHaendler})) {
        if (m_daMo.TAdressen.isActive())
            m_daMo.TAdressen.setFilter(QString());
    } else if (m_daMo.TGebiet.isActive()) {
        m_daMo.TGebiet.setFilter(QString());
    }
}

bool TRecordControls::LookupDeleteKey(QWidget *lookup)
{
    if (!lookup)
        return false;
    const bool countryOrRegion = isOneOf(lookup, {m_ui.DBLCLand, m_ui.DBLCGebiet});
    // Looks-ups whose Delete key clears the wine field they edit.
    const bool clearing = isOneOf(lookup, {m_ui.DBLCArt, m_ui.DBLCBRebsorte, m_ui.DBLCErzeuger,
                                           m_ui.DBLHaendler, m_ui.DBFlasche, m_ui.DBLCQualitaet});
    if (!countryOrRegion && !clearing)
        return false;
    if (!EditIfNeeded())
        return !countryOrRegion;
    if (countryOrRegion) {
        if (lookup == m_ui.DBLCLand)
            WineField("W_LandID")->clear();
        WineField("W_GebietID")->clear();
        WineField("W_Lage_Txt")->clear();
        return false;
    }
    if (auto *link = dynamic_cast<DataLink *>(lookup); link && link->field())
        link->field()->clear();
    return true;
}

bool TRecordControls::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // A drop-down list taking and giving back the focus is no entering.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
            break;
        if (isOneOf(w, {m_ui.DBLCErzeuger, m_ui.DBLHaendler, m_ui.DBLCGebiet})) {
            LookupEnter(w);
        } else if (w == m_ui.DBPreis_Kauf) {
            // The edit shows its edit text once it has the focus: an empty price reads ",00"
            // there and is emptied, so that the user types into an empty field.
            QTimer::singleShot(0, w, [w] {
                auto *edit = qobject_cast<QLineEdit *>(w);
                if (edit && edit->hasFocus() &&
                    edit->text() == QString(DecimalSeparator) + QStringLiteral("00"))
                    edit->setText(QString());
            });
        } else if (w == m_ui.DBL_Memo) {
            if (QWidget *pages = m_ui.PageControl)
                pages->setFocus();
        } else if (w == m_ui.DBMemoDetail) {
            if (QWidget *tree = m_ui.TreeViewWeine)
                tree->setFocus();
        } else if (w == m_ui.DBMemo4) {
            if (QWidget *grid = m_ui.DBGridJahre)
                grid->setFocus();
        }
        break;
    }
    case QEvent::FocusOut:
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason &&
            isOneOf(w, {m_ui.DBLCErzeuger, m_ui.DBLHaendler, m_ui.DBLCGebiet}))
            LookupExit(w);
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)
            return LookupDeleteKey(w);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (w == m_ui.DBIFlagge)
            if (TPageControl *pages = m_ui.PageControl)
                pages->setActivePage(m_ui.TSFlaggen);
        break;
    case QEvent::MouseButtonDblClick:
        if (w == m_ui.IFlagge) {
            if (TPageControl *pages = m_ui.PageControl)
                pages->setActivePage(m_ui.TSFlaggen);
        } else if (w == m_ui.LKEintraege) {
            if (QAbstractButton *edit = m_ui.SBBearbeiten; edit && edit->isEnabled())
                edit->click();
        } else if (QPlainTextEdit *notes = m_ui.DBMemo1; notes && w == notes->viewport()) {
            // Only while the guide is there (its button is shown on the main page), with the
            // word the memo's own double-click selects.
            const QWidget *guide = m_ui.Tamskell_Btn;
            if (guide && !guide->isHidden())
                QTimer::singleShot(0, this, [this, notes] {
                    OpenWineGuide(LettersOnly(notes->textCursor().selectedText()));
                });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// --- Drop-down lists --------------------------------------------------------------------------

QStringList TRecordControls::SiteList(qint64 regionId)
{
    return m_daMo.SiteNames(regionId);
}

void TRecordControls::ConnectCombos()
{
    // The items are replaced through setItems, which keeps what the box shows and tells the
    // wine nothing: opening a list changes no field.
    const auto fromWines = [this](const char *column, int mode, bool distinct) {
        const int country =
            mode == 1 && m_daMo.TWein.isActive() ? int(WineField("W_LandID")->asInteger()) : 0;
        return m_daMo.ValuesFromWines(QString::fromLatin1(column), country, distinct, mode);
    };
    const struct {
        DBComboBox *combo;
        const char *column;
        int mode;
    } lists[] = {{m_ui.DBCBPraedikat, "W_Praedikat", 1}, {m_ui.DBCBRebsorten, "W_Rebsorten", 0},
                 {m_ui.DBCBGeschmack, "W_Geschmack", 0}, {m_ui.DBPunkte_U1, "W_Punkte_U1", 0},
                 {m_ui.DBPunkte_U2, "W_Punkte_U2", 0},   {m_ui.DBPunkte_U3, "W_Punkte_U3", 0}};
    for (const auto &l : lists)
        if (DBComboBox *c = l.combo)
            c->onDropDown = [fromWines, l](DBComboBox &box) {
                box.setItems(fromWines(l.column, l.mode, true));
            };
    if (DBComboBox *c = m_ui.DBCBLagerplatz)
        c->onDropDown = [fromWines](DBComboBox &box) {
            // Repeated places show how many wines lie there, when the user wants to see that.
            box.setItems(fromWines("W_LagerPlatz", 0, !(Setup && Setup->ShowDuplStock)));
        };
    if (DBComboBox *c = m_ui.DBCBoxMenue) {
        c->onDropDown = [fromWines](DBComboBox &box) {
            box.setItems(QStringList{LangText(39000, "Amuse geule")} +
                         fromWines("W_Menue_Txt", 0, true));
        };
        // A course of the menu chosen from the list replaces the dish.
        connect(c, &QComboBox::activated, this, [this] {
            if (EditIfNeeded())
                WineField("W_Menue")->setAsString(QStringLiteral("00"));
        });
    }
    if (DBComboBox *c = m_ui.DBCBLage)
        c->onDropDown = [this](DBComboBox &box) {
            const bool wine = m_daMo.TWein.isActive() && !WineField("W_GebietID")->isNull();
            box.setItems(wine ? SiteList(WineField("W_GebietID")->asInteger()) : QStringList());
        };
    if (DBLookupComboBox *c = m_ui.DBLCErzeuger)
        c->onDropDown = [this](DBLookupComboBox &box) {
            box.setDropDownRows(std::min(m_daMo.TAdressen.recordCount(), MaxDropDownRows));
        };
    if (DBLookupComboBox *c = m_ui.DBLHaendler)
        c->onDropDown = [this](DBLookupComboBox &box) {
            box.setDropDownRows(std::min(m_daMo.TAdressen.recordCount(), MaxDropDownRows));
        };
}

// --- Steppers and the currency menu -----------------------------------------------------------

void TRecordControls::StepField(const QString &fieldName, int step, bool up)
{
    if (!EditIfNeeded())
        return;
    Field *f = m_daMo.TWein.field(fieldName);
    int value = AdjustStock(up ? 0 : 1, int(f->asInteger()), step);
    // A step past the field's limit stops at the limit instead of refusing the value.
    if (f->maxValue.isValid())
        value = std::min(value, f->maxValue.toInt());
    if (f->minValue.isValid())
        value = std::max(value, f->minValue.toInt());
    f->setAsInteger(value);
}

void TRecordControls::FillCurrencyMenu()
{
    QMenu *menu = m_ui.PopUpWaehrung;
    if (!menu)
        return;
    menu->clear();
    const double price = m_daMo.TWein.isActive() && !m_daMo.TWein.isEmpty()
                             ? WineField("W_Preis_Kauf")->asFloat()
                             : 0.0;
    for (int i = 0; i < int(Currencies.size()); ++i) {
        const TMyCurrency &c = Currencies.at(size_t(i));
        if (c.Name.isEmpty())
            continue;
        const double rate = CurrencyRate(i).value_or(1.0);
        QAction *item = menu->addAction(QStringLiteral("= ") +
                                        FormatFloat(QStringLiteral("#0.00 - "), price * rate) +
                                        QLatin1Char(' ') + c.Name);
        item->setObjectName(QStringLiteral("m_WaehrungTyp%1").arg(i));
        // The number travels with the item: an entry without a name leaves no gap to count.
        connect(item, &QAction::triggered, this, [this, i] { m_WaehrungTypClick(i); });
    }
}

void TRecordControls::m_WaehrungTypClick(int currency)
{
    if (!CurrencyAt(currency) || !EditIfNeeded())
        return;
    QAbstractButton *button = m_ui.Preis_KaufBtn;
    SetCurrencyButton(button, currency);
    WineField("W_Waehrung")->setAsInteger(currency);
    const Field *price = WineField("W_Preis_Kauf");
    if (QLineEdit *edit = m_ui.DBPreis_Kauf; edit && !price->isNull())
        edit->setText(price->displayText());
    if (QAbstractButton *value = m_ui.Preis_WertBtn; value && button)
        value->setText(button->text());
}
