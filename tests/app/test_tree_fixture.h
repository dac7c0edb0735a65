// A cellar of ten wines with producers, a merchant, countries, regions, kinds and grapes, the
// data module over it, and a small window with the controls the result tree and the wine
// commands work with (named as in the main window), the tree and the commands connected.
#pragma once

#include "app/DVSortViews.h"
#include "app/DVWineCommands.h"
#include "core/Colors.h"
#include "core/DVTypes.h"
#include "dialogs/DVTree.h"
#include "tests/data/test_damo_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace dv::test
{

// Stands in for the main window: the named controls, the state routines as the main window
// has them (toolbar and navigation buttons), and records of what was asked of it. It hears the
// data module's notices as the main window does (listen).
class TreeWindow : public TWineWindow
{
public:
    TreeWindow()
    {
        tree = add<QTreeWidget>("TreeViewWeine");
        box = add<QComboBox>("CBAnsicht");
        for (const TSortView &v : SortViews)
            box->addItem(QString::fromUtf8(v.Item));
        box->setCurrentIndex(0);
        name = add<QLineEdit>("DBName");
        headingLabel = add<QLabel>("Label1000");
        entries = add<QLabel>("LKEintraege");
        cover = add<QWidget>("PAbdeck");
        memo = add<QPlainTextEdit>("DBMemo1");
        web = add<QLineEdit>("cbWebSearch");
        for (const char *b : {"bd_neu", "bd_suchen", "bd_erster", "bd_zurueck", "bd_vorwaerts",
                              "bd_letzter", "bd_loeschen", "bd_speichern"})
            buttons[QString::fromLatin1(b)] = add<QToolButton>(b);
        for (const char *p : {"TSStamm", "TSLeer", "TSFlaschen", "TSAdress", "TSDetails",
                              "TSJahrgang", "TSLand", "TSRegeln", "TSStatistik"})
            add<QWidget>(p);
        for (const char *a :
             {"m_sort_Auf", "m_sort_Ab", "m_Ans_Getrunken", "m_Ans_NameSchutz", "m_Hilfe_Index",
              "m_Data_neu", "m_Data_suchen", "m_Data_erster", "m_Data_zurueck", "m_Data_vor",
              "m_Data_letzter", "m_Data_loeschen", "m_Data_speichern"}) {
            auto *action = new QAction(&form);
            action->setObjectName(QString::fromLatin1(a));
            action->setCheckable(true);
        }
        action("m_sort_Auf")->setChecked(true);
        action("m_Ans_Getrunken")->setChecked(true);
        for (int i = 0; i < SortViewCount; ++i) {
            auto *item = new QAction(&form);
            item->setObjectName(QString::fromLatin1(SortViews[size_t(i)].MenuItem));
            item->setProperty("Tag", i);
        }
        remembered = page("TSStamm");
        SetMenuState(TRecordState::Browse);
    }

    template <typename W> W *add(const char *objectName)
    {
        auto *w = new W(&form);
        w->setObjectName(QString::fromLatin1(objectName));
        return w;
    }
    QAction *action(const char *n) { return form.findChild<QAction *>(QString::fromLatin1(n)); }
    QWidget *page(const char *n) { return form.findChild<QWidget *>(QString::fromLatin1(n)); }
    QToolButton *button(const char *n) { return buttons.value(QString::fromLatin1(n)); }

    // The data module's notices reach the window as they reach the main window.
    void listen(TDaMo &dm)
    {
        QObject::connect(&dm, &TDaMo::recordStateChanged, &form,
                         [this](TRecordState state) { SetMenuState(state); });
        QObject::connect(&dm, &TDaMo::recordStateText, &form,
                         [this](const QString &text) { SetStatusPanel(5, text); });
        QObject::connect(&dm, &TDaMo::countryStored, &form, [this] {
            if (CurrentView() == SortView::Region)
                CBAnsichtChange(button("bd_speichern"));
        });
    }

    // TWineWindow.
    QWidget *Form() override { return &form; }
    void SetStatusPanel(int panel, const QString &text) override { panels[panel] = text; }
    void SetMenuState(TRecordState state) override
    {
        menuStates << state;
        const bool browse = state == TRecordState::Browse;
        for (const char *b : {"bd_neu", "bd_loeschen", "bd_suchen"})
            button(b)->setEnabled(browse);
        button("bd_speichern")
            ->setEnabled(state == TRecordState::Insert || state == TRecordState::Edit);
        box->setEnabled(!button("bd_speichern")->isEnabled());
    }
    void SetNavigationState(int position, int count) override
    {
        navigation << qMakePair(position, count);
        const bool many = count > 1;
        const bool atLast = position >= count - 1;
        const bool atFirst = position < 1;
        button("bd_erster")->setEnabled(many && !atFirst);
        button("bd_zurueck")->setEnabled(many && !atFirst);
        button("bd_vorwaerts")->setEnabled(many && !atLast);
        button("bd_letzter")->setEnabled(many && !atLast);
    }
    void ShowWineHeading(bool heading, bool flag) override
    {
        headingShown = heading;
        flagShown = flag;
    }
    QWidget *ActivePage() const override { return active; }
    void ShowPage(QWidget *p) override
    {
        active = p;
        shownPages << p;
    }
    QWidget *RememberedPage() const override { return remembered; }
    void SetRememberedPage(QWidget *p) override { remembered = p; }
    QStringList DishItems() const override
    {
        return {QStringLiteral("Antipasti"),  QStringLiteral("Suppen"),
                QStringLiteral("Salate"),     QStringLiteral("Pasteten"),
                QStringLiteral("Terrinen"),   QStringLiteral("Nudeln"),
                QStringLiteral("Gemüse"),     QStringLiteral("Scampi && Hummer"),
                QStringLiteral("Fisch"),      QStringLiteral("Schalentiere"),
                QStringLiteral("Entenbrust"), QStringLiteral("Pute"),
                QStringLiteral("Hühnchen"),   QStringLiteral("Braten"),
                QStringLiteral("Lamm"),       QStringLiteral("Käse"),
                QStringLiteral("Dessert")};
    }
    QList<QIcon> WineTypeImages() const override { return typeImages; }
    void FilterVintageTable(int year) override { vintageFilters << year; }
    int CellarBookVisibleRows() const override { return 5; }
    void ShowSearchDialog() override { ++searches; }
    void ChooseWineType(int type) override { chosenTypes << type; }
    void ClearLabelPicture() override { ++labelsCleared; }
    void SetNameFieldLocked(bool locked) override { name->setReadOnly(locked); }
    void RunWebSearch() override { ++webSearches; }
    void ToggleTicker() override { ++tickerToggles; }
    void ShowReferencesItemOnce() override { ++referenceRequests; }
    void CBAnsichtChange(QObject *sender)
    {
        viewChanges << sender;
        if (resultTree)
            resultTree->CBAnsichtChange(sender);
    }
    int CurrentView() const { return box->currentIndex(); }

    QWidget form;
    QTreeWidget *tree;
    QComboBox *box;
    QLineEdit *name;
    QLabel *headingLabel;
    QLabel *entries;
    QWidget *cover;
    QPlainTextEdit *memo;
    QLineEdit *web;
    QMap<QString, QToolButton *> buttons;
    QWidget *active = nullptr;
    QWidget *remembered = nullptr;
    QList<QWidget *> shownPages;
    QList<QPair<int, int>> navigation;
    bool headingShown = false;
    bool flagShown = false;
    QList<int> vintageFilters;
    int searches = 0;
    QList<int> chosenTypes;
    int labelsCleared = 0;
    int webSearches = 0;
    int tickerToggles = 0;
    int referenceRequests = 0;
    TResultTree *resultTree = nullptr;
    QList<QObject *> viewChanges;
    QList<TRecordState> menuStates;
    QMap<int, QString> panels;
    QList<QIcon> typeImages;
};

// Leaf colours of the settings, one distinct colour per state.
inline constexpr uint32_t NormalColour = 0x00000080;
inline constexpr uint32_t MinimumColour = 0x00008000;
inline constexpr uint32_t SubscriptionColour = 0x00800000;
inline constexpr uint32_t FinishedColour = 0x00808080;

class TreeTest : public DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        setup->cColor1.List = NormalColour;
        setup->cColor2.List = MinimumColour;
        setup->cColor3.List = SubscriptionColour;
        setup->cColor4.List = FinishedColour;
        for (int i = 0; i < WineTypeCount; ++i)
            setup->WineTypeCaptions[size_t(i)] = QString::fromUtf8(WineTypeNames[i]);
        fillCellar();
    }

    void TearDown() override
    {
        commands.reset();
        tree.reset();
        DaMoTest::TearDown();
    }

    qint64 address(const char *shortName, const char *kind)
    {
        return insert(QStringLiteral("WAdress"),
                      {{QStringLiteral("Z_Name2"), QString::fromUtf8(shortName)},
                       {QStringLiteral("Z_HE_Kennz"), QString::fromLatin1(kind)}});
    }

    // Producers Sol, Adler, Bergmann (stored in that order, so their ids do not follow their
    // names), the merchant Zentral; three countries, three regions, two kinds, three grapes of
    // which two share the key "RI"; ten wines.
    void fillCellar()
    {
        const qint64 sol = address("Sol", "E"), adler = address("Adler", "E"),
                     bergmann = address("Bergmann", "E"), zentral = address("Zentral", "H");
        const auto one = [this](const char *table, const char *field, const char *value) {
            return insert(QString::fromLatin1(table),
                          {{QString::fromLatin1(field), QString::fromUtf8(value)}});
        };
        const qint64 de = one("WLand", "L_Name", "Deutschland"),
                     es = one("WLand", "L_Name", "Spanien"),
                     fr = one("WLand", "L_Name", "Frankreich");
        const qint64 mosel = one("WGebiet", "G_Name", "Mosel"),
                     rioja = one("WGebiet", "G_Name", "Rioja"),
                     pfalz = one("WGebiet", "G_Name", "Pfalz");
        const qint64 quality = one("WArten", "A_Name", "Qualitätswein"),
                     country = one("WArten", "A_Name", "Landwein");
        const auto grape = [this](const char *n, const char *key) {
            return insert(QStringLiteral("WSorten"),
                          {{QStringLiteral("S_Name"), QString::fromUtf8(n)},
                           {QStringLiteral("S_Key"), QString::fromLatin1(key)}});
        };
        const qint64 riesling = grape("Riesling", "RI"), tempranillo = grape("Tempranillo", "TE"),
                     rieslaner = grape("Rieslaner", "RI");
        (void)fr;
        const QVariant none;
        struct Wine {
            const char *name;
            QVariant vintage, stock, minimum, price, producer, merchant, land, region, kind, grape;
            const char *grapeKey, *place, *level, *menu, *menuText;
            QVariant ideal, type;
            bool subscription, finished;
        };
        const Wine wines[] = {
            {"Abtsberg", 2015, 3,         6,          9.60, adler,   zentral, de, mosel, quality,
             riesling,   "RI", "Regal 1", "Spätlese", "03", nullptr, 2024,    2,  false, false},
            {"Bergwein", 2018,          12,      none,     10.40, bergmann,  none,
             de,         pfalz,         country, riesling, "RI",  "Regal 1", "Kabinett",
             "00",       "Amuse geule", 2025,    2,        false, false},
            {"Crianza",   2016, 6,         none,    23.40, sol,     zentral, es, rioja, quality,
             tempranillo, "TE", "Regal 2", nullptr, "14",  nullptr, 2024,    1,  false, false},
            {"Dornfelder", none,    0,       none,    none,    none,    none, none, none,  none,
             none,         nullptr, nullptr, nullptr, nullptr, nullptr, none, 1,    false, true},
            {"Eiswein", 2019, 2,         none,      57.00, adler,   none, de, mosel, quality,
             rieslaner, "RI", "Regal 2", "Eiswein", "17",  nullptr, 2030, 5,  true,  false},
            {"Fino", 2020,    6,         none,    4.50, sol,     zentral, es, none,  country,
             none,   nullptr, "Regal 1", nullptr, "99", nullptr, 2024,    9,  false, false},
            {"Gran Reserva", 2010, 1,       2,       99.50, sol,     none, es, rioja, quality,
             tempranillo,    "TE", nullptr, nullptr, "03",  nullptr, 2028, 1,  true,  true},
            {"Hochgewächs", 2017, 12,        none,       14.50,   bergmann, none, de, pfalz, none,
             riesling,      "RI", "Regal 1", "Kabinett", nullptr, nullptr,  2025, 2,  false, false},
            {"abendrot", 2021,    0,         none,    0.0,     none,    none, fr, none,  country,
             none,       nullptr, "Regal 3", nullptr, nullptr, nullptr, none, 3,  false, false},
            {"Äbtissin", 2019, 4,         4,          12.49, adler,   zentral, de, mosel, quality,
             riesling,   "RI", "Regal 3", "Spätlese", "03",  nullptr, 2026,    2,  false, false},
        };
        const auto text = [](const char *s) {
            return s ? QVariant(QString::fromUtf8(s)) : QVariant();
        };
        for (const Wine &w : wines) {
            QList<QPair<QString, QVariant>> values{
                {QStringLiteral("W_Jahrgang"), w.vintage},
                {QStringLiteral("W_Bestand"), w.stock},
                {QStringLiteral("W_Bestand_Min"), w.minimum},
                {QStringLiteral("W_Preis_Kauf"), w.price},
                {QStringLiteral("W_Erzeuger"), w.producer},
                {QStringLiteral("W_Haendler"), w.merchant},
                {QStringLiteral("W_LandID"), w.land},
                {QStringLiteral("W_GebietID"), w.region},
                {QStringLiteral("W_Art_ID"), w.kind},
                {QStringLiteral("W_RebID"), w.grape},
                {QStringLiteral("W_Rebsorte"), text(w.grapeKey)},
                {QStringLiteral("W_LagerPlatz"), text(w.place)},
                {QStringLiteral("W_Praedikat"), text(w.level)},
                {QStringLiteral("W_Menue"), text(w.menu)},
                {QStringLiteral("W_Menue_Txt"), text(w.menuText)},
                {QStringLiteral("W_TrinkIdeal"), w.ideal},
                {QStringLiteral("W_Typ"), w.type}};
            if (w.subscription)
                values.append({QStringLiteral("W_Subskript"), true});
            if (w.finished)
                values.append({QStringLiteral("W_Verstecken"), true});
            ids[QString::fromUtf8(w.name)] = addWine(QString::fromUtf8(w.name), values);
        }
    }

    // The module, the tree and the commands over the cellar; view 0 built.
    void open(int view = 0)
    {
        createModule();
        window.listen(*damo);
        tree = std::make_unique<TResultTree>(*damo, window);
        commands = std::make_unique<TWineCommands>(*damo, window, *tree);
        window.resultTree = tree.get();
        tree->Connect();
        commands->Connect();
        showView(view);
    }

    void showView(int view)
    {
        window.box->setCurrentIndex(view);
        tree->CBAnsichtChange(window.box);
    }

    // The tree as text: "Group{Leaf#1N|Leaf#2S} ..." (flat: "Leaf#1N Leaf#2M ..."); a colour
    // letter after a group's text when the group has a colour of its own. Letters: N normal,
    // M stock below minimum, S subscription, F finished.
    static QString colourLetter(const QTreeWidgetItem *node)
    {
        const QVariant v = node->data(0, Qt::ForegroundRole);
        if (!v.isValid())
            return QString();
        const QColor c = v.value<QBrush>().color();
        const struct {
            uint32_t bgr;
            const char *letter;
        } colours[] = {{NormalColour, "N"},
                       {MinimumColour, "M"},
                       {SubscriptionColour, "S"},
                       {FinishedColour, "F"}};
        for (const auto &k : colours)
            if (ColorFromBGR(k.bgr) == c)
                return QString::fromLatin1(k.letter);
        return QStringLiteral("?");
    }

    static QString leafText(QTreeWidgetItem *leaf)
    {
        const TNodeData *d = NodeData(leaf);
        return leaf->text(0) + QLatin1Char('#') + QString::number(d ? d->RunningNo : -1) +
               colourLetter(leaf);
    }

    QString dump() const
    {
        QStringList parts;
        QTreeWidget *t = window.tree;
        for (int i = 0; i < t->topLevelItemCount(); ++i) {
            QTreeWidgetItem *top = t->topLevelItem(i);
            if (!IsGroupNode(top)) {
                parts << leafText(top);
                continue;
            }
            QStringList leaves;
            for (int j = 0; j < top->childCount(); ++j)
                leaves << leafText(top->child(j));
            const QString colour = colourLetter(top);
            parts << top->text(0) +
                         (colour.isEmpty() ? QString()
                                           : QLatin1Char('(') + colour + QLatin1Char(')')) +
                         QLatin1Char('{') + leaves.join(QLatin1Char('|')) + QLatin1Char('}');
        }
        return parts.join(QLatin1Char(' '));
    }

    // The first node (in tree order) with that text.
    QTreeWidgetItem *node(const QString &text) const
    {
        QTreeWidgetItemIterator it(window.tree);
        for (; *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }

    void select(const QString &text)
    {
        QTreeWidgetItem *n = node(text);
        ASSERT_NE(n, nullptr) << text.toStdString();
        window.tree->setCurrentItem(n);
    }

    QString currentWine() const { return damo->TWein.field(QStringLiteral("W_Name"))->asString(); }

    int storedWines() { return scalar(QStringLiteral("select count(*) from WWein")).toInt(); }

    TreeWindow window;
    QMap<QString, qint64> ids;
    std::unique_ptr<TResultTree> tree;
    std::unique_ptr<TWineCommands> commands;
};

} // namespace dv::test
