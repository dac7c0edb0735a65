// The cellar of the sort views (tests/data/test_sortview_fixture.h), the data module over it,
// and a small window with the controls the result tree and the wine commands work with (named
// as in the main window), the tree and the commands connected.
#pragma once

#include "app/DVSortViews.h"
#include "app/DVWineCommands.h"
#include "core/Colors.h"
#include "core/DVTypes.h"
#include "dialogs/DVTree.h"
#include "tests/data/test_sortview_fixture.h"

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
    // Builds each named control on the form. The view box is filled from SortViews in order, so
    // its index is the view number. Sort ascending and drunk-up wines start checked, and TSStamm
    // is the remembered page.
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
        // The toolbar buttons are also kept in a map so that button() finds them by name without a
        // search.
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
            // Parented to the form so that findChild reaches it. Every action is checkable, so
            // each one can hold a checked state.
            auto *action = new QAction(&form);
            action->setObjectName(QString::fromLatin1(a));
            action->setCheckable(true);
        }
        action("m_sort_Auf")->setChecked(true);
        action("m_Ans_Getrunken")->setChecked(true);
        remembered = page("TSStamm");
        // Sets the browse enablement: new, delete and search are on, save is off, and the view box
        // is therefore on.
        SetMenuState(TRecordState::Browse);
    }

    // The form is the Qt parent of each created widget and deletes it.
    template <typename W> W *add(const char *objectName)
    {
        auto *w = new W(&form);
        w->setObjectName(QString::fromLatin1(objectName));
        return w;
    }
    QAction *action(const char *n) { return form.findChild<QAction *>(QString::fromLatin1(n)); }
    QWidget *page(const char *n) { return form.findChild<QWidget *>(QString::fromLatin1(n)); }
    // A name not in the map gives null.
    QToolButton *button(const char *n) { return buttons.value(QString::fromLatin1(n)); }

    // The data module's notices reach the window as they reach the main window.
    void listen(TDaMo &dm)
    {
        // Record-state changes drive the toolbar, and their text goes to status panel 5. A stored
        // country rebuilds the tree only while the Region view is shown, with the save button as
        // the sender.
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
    // Panels are kept by number; a panel that was never set has no entry.
    void SetStatusPanel(int panel, const QString &text) override { panels[panel] = text; }
    // Saving is possible only in insert or edit. The view box is enabled exactly when saving is
    // not, so the view cannot change while a record is being changed.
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
    // Example: with count 3 and position 0, first and back are off while forward and last are on.
    // At position 2 forward and last are off. With count 1 all four are off.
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
    QStringList DishItems() const override { return SortViewDishes(); }
    QList<QIcon> WineTypeImages() const override { return typeImages; }
    void FilterVintageTable(int year) override { vintageFilters << year; }
    // The cellar book always reports 5 visible rows.
    int CellarBookVisibleRows() const override { return 5; }
    void ShowSearchDialog() override { ++searches; }
    void ChooseWineType(int type) override { chosenTypes << type; }
    void ClearLabelPicture() override { ++labelsCleared; }
    void SetNameFieldLocked(bool locked) override { name->setReadOnly(locked); }
    void RunWebSearch() override { ++webSearches; }
    void ToggleTicker() override { ++tickerToggles; }
    void ShowReferencesItemOnce() override { ++referenceRequests; }
    // The sender is recorded, then the call is passed to the result tree once open() has set it.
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
    // Set by TreeTest::open. Until then, view changes are only recorded.
    TResultTree *resultTree = nullptr;
    QList<QObject *> viewChanges;
    QList<TRecordState> menuStates;
    QMap<int, QString> panels;
    QList<QIcon> typeImages;
};

// Leaf colours of the settings, one distinct colour per state.
inline constexpr uint32_t NormalColour = 0x00000080;
// The four colours are distinct, so colourLetter maps each one back to a single letter.
inline constexpr uint32_t MinimumColour = 0x00008000;
inline constexpr uint32_t SubscriptionColour = 0x00800000;
inline constexpr uint32_t FinishedColour = 0x00808080;

// Sets colours 1 to 4 of the settings to the four leaf colours, so a node's foreground names its
// state.
class TreeTest : public SortViewTest
{
protected:
    void SetUp() override
    {
        SortViewTest::SetUp();
        setup->cColor1.List = NormalColour;
        setup->cColor2.List = MinimumColour;
        setup->cColor3.List = SubscriptionColour;
        setup->cColor4.List = FinishedColour;
    }

    void TearDown() override
    {
        // The commands were built over the tree and go first, then the tree, then the module's
        // fixture.
        commands.reset();
        tree.reset();
        SortViewTest::TearDown();
    }

    // The module, the tree and the commands over the cellar; view 0 built.
    void open(int view = 0)
    {
        // The window hears the module before the tree and commands connect. resultTree is set
        // before the first view is built, so view changes made through the window reach the tree.
        createModule();
        window.listen(*damo);
        tree = std::make_unique<TResultTree>(*damo, window);
        commands = std::make_unique<TWineCommands>(*damo, window, *tree);
        window.resultTree = tree.get();
        tree->Connect();
        commands->Connect();
        showView(view);
    }

    // Sets the box and then rebuilds the tree directly, with the box as the sender.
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
        // A node without its own foreground gives no letter; a colour outside the four gives "?".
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

    // Example: "Riesling#3N" is leaf text Riesling, running number 3, normal colour. A leaf
    // without node data shows #-1.
    static QString leafText(QTreeWidgetItem *leaf)
    {
        const TNodeData *d = NodeData(leaf);
        return leaf->text(0) + QLatin1Char('#') + QString::number(d ? d->RunningNo : -1) +
               colourLetter(leaf);
    }

    // Top-level leaves (flat views) appear bare. A group appears as text, then "(S)" if it has its
    // own colour, then its leaves, for example "Weiß(S){A#1N|B#2N}". Only one level of children is
    // listed.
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
        // The iterator walks depth-first, a group before its children, so the first match in
        // display order wins.
        QTreeWidgetItemIterator it(window.tree);
        for (; *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }

    // A missing node fails the test and returns without changing the selection.
    void select(const QString &text)
    {
        QTreeWidgetItem *n = node(text);
        ASSERT_NE(n, nullptr) << text.toStdString();
        window.tree->setCurrentItem(n);
    }

    // The name of the wine the data module's record is on.
    QString currentWine() const { return damo->TWein.field(QStringLiteral("W_Name"))->asString(); }

    int storedWines() { return scalar(QStringLiteral("select count(*) from WWein")).toInt(); }

    TreeWindow window;
    std::unique_ptr<TResultTree> tree;
    std::unique_ptr<TWineCommands> commands;
};

} // namespace dv::test
