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
#include "data/DVDBUnit.h"
#include "platform/db/Collation.h"
#include "platform/db/Query.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBPanelList.h"
#include "ui/Buttons.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QTimer>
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

// Looks-ups whose Delete key clears the wine field they edit.
constexpr const char *kClearingLookups[] = {"DBLCArt",     "DBLCBRebsorte", "DBLCErzeuger",
                                            "DBLHaendler", "DBFlasche",     "DBLCQualitaet"};

bool isOneOf(const QObject *o, std::initializer_list<const char *> names)
{
    for (const char *n : names)
        if (o->objectName() == QLatin1String(n))
            return true;
    return false;
}

} // namespace

TRecordControls::TRecordControls(QWidget *form, TDaMo &daMo)
    : QObject(form), m_form(form), m_daMo(daMo)
{
    setObjectName(QStringLiteral("RecordControls"));
    ShowDialog = [](QDialog &dialog) { return dialog.exec(); };
    Connect();
    ConnectCombos();
    ConnectDialogs();
}

QWidget *TRecordControls::Control(const char *name) const
{
    return m_form->findChild<QWidget *>(QString::fromLatin1(name));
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
    if (auto *pages = m_form->findChild<TPageControl *>(QStringLiteral("PageControl")))
        connect(pages, &TPageControl::changed, this, [this] { PageControlChange(); });

    // Focus, key and mouse events of the page's controls.
    for (const char *name :
         {"DBLCErzeuger", "DBLHaendler", "DBLCGebiet", "DBLCLand", "DBLCArt", "DBLCBRebsorte",
          "DBFlasche", "DBLCQualitaet", "DBPreis_Kauf", "DBIFlagge", "IFlagge", "DBL_Memo",
          "DBMemoDetail", "DBMemo4", "LKEintraege"})
        if (QWidget *w = Control(name))
            w->installEventFilter(this);
    if (auto *notes = m_form->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo1")))
        notes->viewport()->installEventFilter(this);

    if (auto *evaluation = m_form->findChild<DBMemo *>(QStringLiteral("DBMemo3")))
        connect(evaluation, &QPlainTextEdit::textChanged, this,
                [evaluation] { evaluation->setScrollBarBeyond(6); });
    if (auto *book = m_form->findChild<DBPanelList *>(QStringLiteral("DBGKellerbuch")))
        connect(book, &DBPanelList::panelDoubleClicked, this, [this] {
            if (auto *edit = qobject_cast<QAbstractButton *>(Control("SBBearbeiten"));
                edit && edit->isEnabled())
                edit->click();
        });

    // Steppers: the upper button adds, the lower subtracts.
    const struct {
        const char *name;
        const char *field;
        int step;
    } steppers[] = {{"UpDBestand_Min", "W_Bestand_Min", 6}, {"UpDDekant", "W_DekantZeit", 30}};
    for (const auto &s : steppers) {
        const QString base = QString::fromLatin1(s.name);
        const QString field = QString::fromLatin1(s.field);
        for (bool up : {true, false}) {
            auto *b = m_form->findChild<QAbstractButton *>(
                base + (up ? QStringLiteral("_Up") : QStringLiteral("_Down")));
            if (b)
                connect(b, &QAbstractButton::clicked, this,
                        [this, field, step = s.step, up] { StepField(field, step, up); });
        }
    }

    // The wine-type button pops its menu up below itself; the items are connected with the
    // Edit menu's twins.
    auto *typeButton = qobject_cast<QAbstractButton *>(Control("SBWeinTyp"));
    auto *typeMenu = m_form->findChild<QMenu *>(QStringLiteral("PopUpWeinTyp"));
    if (typeButton && typeMenu)
        connect(typeButton, &QAbstractButton::clicked, this, [typeButton, typeMenu] {
            typeMenu->popup(typeButton->mapToGlobal(QPoint(0, typeButton->height())));
        });

    auto *priceButton = qobject_cast<QAbstractButton *>(Control("Preis_KaufBtn"));
    auto *currencyMenu = m_form->findChild<QMenu *>(QStringLiteral("PopUpWaehrung"));
    if (priceButton && currencyMenu) {
        connect(currencyMenu, &QMenu::aboutToShow, this, [this] { FillCurrencyMenu(); });
        connect(priceButton, &QAbstractButton::clicked, this, [priceButton, currencyMenu] {
            currencyMenu->popup(priceButton->mapToGlobal(QPoint(0, priceButton->height())));
        });
    }
}

// --- Page change ----------------------------------------------------------------------------

void PlaceCellarBookCover(QWidget *form)
{
    auto *grid = form->findChild<DBPanelList *>(QStringLiteral("DBGKellerbuch"));
    QWidget *cover = form->findChild<QWidget *>(QStringLiteral("PAbdeck"));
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
    auto *pages = m_form->findChild<TPageControl *>(QStringLiteral("PageControl"));
    auto *mainForm = qobject_cast<TMainForm *>(m_form);
    QWidget *active = pages ? pages->activePage() : nullptr;
    if (!active)
        return;
    const QString name = active->objectName();

    if (QWidget *map = Control("DBL_GLand"))
        map->setVisible(name == QLatin1String("TSLand"));
    // The vintage table is read only while its page shows.
    try {
        const bool vintages = name == QLatin1String("TSJahrgang");
        if (vintages && !m_daMo.QJahrTab.isActive())
            m_daMo.QJahrTab.open();
        else if (!vintages && m_daMo.QJahrTab.isActive())
            m_daMo.QJahrTab.close();
    } catch (const std::exception &e) {
        qCWarning(lcRecord) << "vintage table:" << e.what();
    }

    const int view = mainForm ? mainForm->CurrentView() : -1;
    if (name == QLatin1String("TSAdress")) {
        // The address of the group's producer or merchant; a group of wines without one (or a
        // view of another kind) has no address to show, and none other is shown in its place.
        bool found = false;
        if ((view == 2 || view == 4) && m_daMo.TAdressen.isActive() && m_daMo.TWein.isActive() &&
            !m_daMo.TWein.isEmpty()) {
            auto *tree = m_form->findChild<QTreeWidget *>(QStringLiteral("TreeViewWeine"));
            const QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr;
            const Field *id = WineField(view == 2 ? "W_Erzeuger" : "W_Haendler");
            if (node && !id->isNull()) {
                m_daMo.TAdressen.setIndexName(QStringLiteral("Z_Name2_Idx"));
                found = m_daMo.TAdressen.findKey({node->text(0), id->value()});
            }
        }
        ShowSheetRecord(active, &m_daMo.DAdressen, found);
    }
    if (name == QLatin1String("TSLand"))
        ShowSheetRecord(active, &m_daMo.DLand, ListOnWineKey("W_LandID", "L_LandID"));

    if (name == QLatin1String("TSDetails")) {
        active->setProperty("HelpContext", DetailSheet.HelpContext);
        if (auto *heading = m_form->findChild<QLabel *>(QStringLiteral("lbInfos")))
            heading->setText(DetailSheet.Caption);
        auto *text = m_form->findChild<DBText *>(QStringLiteral("DBTextDetail"));
        auto *memo = m_form->findChild<DBMemo *>(QStringLiteral("DBMemoDetail"));
        // Emptied first: a field of the last sheet's source is no field of the new one.
        for (DataLink *link : std::initializer_list<DataLink *>{text, memo})
            if (link)
                link->bind(nullptr, QString());
        // The wine's region, grape or kind: a group of wines without one shows none.
        static constexpr const char *kKeys[][2] = {
            {"W_GebietID", "G_GebietID"}, {"W_RebID", "S_SortenID"}, {"W_Art_ID", "A_ArtenID"}};
        const int sheet = view == 3 ? 0 : view == 10 ? 1 : view == 13 ? 2 : -1;
        const bool found =
            sheet >= 0 && DetailSheet.DataSource &&
            ListOnWineKey(kKeys[sheet][0], kKeys[sheet][1], DetailSheet.DataSource->dataset());
        if (text && found)
            text->bind(DetailSheet.DataSource, DetailSheet.TextField);
        if (memo && found)
            memo->bind(DetailSheet.DataSource, DetailSheet.MemoField);
        if (auto *grid = m_form->findChild<DBGrid *>(QStringLiteral("DBGW_Detail"))) {
            grid->setDataSource(DetailSheet.DataSource);
            if (!DetailSheet.TextField.isEmpty())
                grid->setColumns({{DetailSheet.TextField, DetailSheet.Caption}});
            grid->viewport()->update();
        }
    }

    if (name == QLatin1String("TSKeller"))
        PlaceCellarBookCover(m_form);

    if (pages->pageIndex(active) < RecordTabCount && mainForm) {
        mainForm->RememberedPage = active;
        // A record page shows the wine's heading again, also after an information or
        // statistics sheet hid it.
        mainForm->ShowRecordHeading();
    }
}

// --- Look-ups and the Delete key --------------------------------------------------------------

void TRecordControls::LookupEnter(QWidget *lookup)
{
    auto *combo = qobject_cast<DBLookupComboBox *>(lookup);
    if (!combo)
        return;
    const bool producer = lookup->objectName() == QLatin1String("DBLCErzeuger");
    const bool merchant = lookup->objectName() == QLatin1String("DBLHaendler");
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
    if (isOneOf(lookup, {"DBLCErzeuger", "DBLHaendler"})) {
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
    const bool countryOrRegion = isOneOf(lookup, {"DBLCLand", "DBLCGebiet"});
    if (!countryOrRegion &&
        std::none_of(std::begin(kClearingLookups), std::end(kClearingLookups),
                     [lookup](const char *n) { return lookup->objectName() == QLatin1String(n); }))
        return false;
    if (!EditIfNeeded())
        return !countryOrRegion;
    if (countryOrRegion) {
        if (lookup->objectName() == QLatin1String("DBLCLand"))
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
    const QString name = w->objectName();
    switch (event->type()) {
    case QEvent::FocusIn: {
        // A drop-down list taking and giving back the focus is no entering.
        if (static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason)
            break;
        if (isOneOf(w, {"DBLCErzeuger", "DBLHaendler", "DBLCGebiet"})) {
            LookupEnter(w);
        } else if (name == QLatin1String("DBPreis_Kauf")) {
            // The edit shows its edit text once it has the focus: an empty price reads ",00"
            // there and is emptied, so that the user types into an empty field.
            QTimer::singleShot(0, w, [w] {
                auto *edit = qobject_cast<QLineEdit *>(w);
                if (edit && edit->hasFocus() &&
                    edit->text() == QString(DecimalSeparator) + QStringLiteral("00"))
                    edit->setText(QString());
            });
        } else if (name == QLatin1String("DBL_Memo")) {
            if (QWidget *pages = Control("PageControl"))
                pages->setFocus();
        } else if (name == QLatin1String("DBMemoDetail")) {
            if (QWidget *tree = Control("TreeViewWeine"))
                tree->setFocus();
        } else if (name == QLatin1String("DBMemo4")) {
            if (QWidget *grid = Control("DBGridJahre"))
                grid->setFocus();
        }
        break;
    }
    case QEvent::FocusOut:
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason &&
            isOneOf(w, {"DBLCErzeuger", "DBLHaendler", "DBLCGebiet"}))
            LookupExit(w);
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)
            return LookupDeleteKey(w);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (name == QLatin1String("DBIFlagge"))
            if (auto *pages = m_form->findChild<TPageControl *>(QStringLiteral("PageControl")))
                pages->setActivePage(Control("TSFlaggen"));
        break;
    case QEvent::MouseButtonDblClick:
        if (name == QLatin1String("IFlagge")) {
            if (auto *pages = m_form->findChild<TPageControl *>(QStringLiteral("PageControl")))
                pages->setActivePage(Control("TSFlaggen"));
        } else if (name == QLatin1String("LKEintraege")) {
            if (auto *edit = qobject_cast<QAbstractButton *>(Control("SBBearbeiten"));
                edit && edit->isEnabled())
                edit->click();
        } else if (auto *notes = qobject_cast<QPlainTextEdit *>(w->parentWidget());
                   notes && notes->objectName() == QLatin1String("DBMemo1")) {
            // Only while the guide is there (its button is shown on the main page), with the
            // word the memo's own double-click selects.
            const QWidget *guide = Control("Tamskell_Btn");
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

QStringList TRecordControls::OpenSiteQuery(int kind, qint64 regionId)
{
    QStringList names;
    try {
        dv::db::Query query(&m_daMo.DbDV);
        if (kind == 1)
            query.setSql(QStringLiteral("select la_name from wlagen where la_gebietid = :Gebiet"));
        else
            query.setSql(
                QStringLiteral("select w_lage_txt from wwein where w_gebietid = :Gebiet "
                               "and w_lage_txt is not null order by w_lage_txt collate INTL"));
        query.setParam(QStringLiteral("Gebiet"), regionId);
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            const Field *f = query.field(0);
            const QString name = kind == 1 ? m_daMo.DecodeName(f->asBytes(), true) : f->asString();
            if (kind == 1 || names.isEmpty() || names.constLast() != name)
                names << name;
        }
    } catch (const std::exception &e) {
        qCInfo(lcRecord) << "site list incomplete:" << e.what();
    }
    return names;
}

QStringList TRecordControls::SiteList(qint64 regionId)
{
    QStringList names = OpenSiteQuery(1, regionId) + OpenSiteQuery(2, regionId);
    names.removeAll(QString());
    dv::db::sortUniqueIntl(names);
    return names;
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
    const auto combo = [this](const char *name) {
        return m_form->findChild<DBComboBox *>(QString::fromLatin1(name));
    };
    const struct {
        const char *combo;
        const char *column;
        int mode;
    } lists[] = {{"DBCBPraedikat", "W_Praedikat", 1}, {"DBCBRebsorten", "W_Rebsorten", 0},
                 {"DBCBGeschmack", "W_Geschmack", 0}, {"DBPunkte_U1", "W_Punkte_U1", 0},
                 {"DBPunkte_U2", "W_Punkte_U2", 0},   {"DBPunkte_U3", "W_Punkte_U3", 0}};
    for (const auto &l : lists)
        if (DBComboBox *c = combo(l.combo))
            c->onDropDown = [fromWines, l](DBComboBox &box) {
                box.setItems(fromWines(l.column, l.mode, true));
            };
    if (DBComboBox *c = combo("DBCBLagerplatz"))
        c->onDropDown = [fromWines](DBComboBox &box) {
            // Repeated places show how many wines lie there, when the user wants to see that.
            box.setItems(fromWines("W_LagerPlatz", 0, !(Setup && Setup->ShowDuplStock)));
        };
    if (DBComboBox *c = combo("DBCBoxMenue")) {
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
    if (DBComboBox *c = combo("DBCBLage"))
        c->onDropDown = [this](DBComboBox &box) {
            const bool wine = m_daMo.TWein.isActive() && !WineField("W_GebietID")->isNull();
            box.setItems(wine ? SiteList(WineField("W_GebietID")->asInteger()) : QStringList());
        };
    if (auto *c = m_form->findChild<DBLookupComboBox *>(QStringLiteral("DBLCErzeuger")))
        c->onDropDown = [this](DBLookupComboBox &box) {
            box.setDropDownRows(std::min(m_daMo.TAdressen.recordCount(), MaxDropDownRows));
        };
    if (auto *c = m_form->findChild<DBLookupComboBox *>(QStringLiteral("DBLHaendler")))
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
    auto *menu = m_form->findChild<QMenu *>(QStringLiteral("PopUpWaehrung"));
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
        item->setProperty("Tag", i);
        connect(item, &QAction::triggered, this, [this, i] { m_WaehrungTypClick(i); });
    }
}

void TRecordControls::m_WaehrungTypClick(int currency)
{
    if (!CurrencyAt(currency) || !EditIfNeeded())
        return;
    auto *button = qobject_cast<QAbstractButton *>(Control("Preis_KaufBtn"));
    SetCurrencyButton(button, currency);
    WineField("W_Waehrung")->setAsInteger(currency);
    const Field *price = WineField("W_Preis_Kauf");
    if (auto *edit = qobject_cast<QLineEdit *>(Control("DBPreis_Kauf")); edit && !price->isNull())
        edit->setText(price->displayText());
    if (auto *value = qobject_cast<QAbstractButton *>(Control("Preis_WertBtn")); value && button)
        value->setText(button->text());
}
