// Building the result tree in each of the fifteen sort views over generated cellars of 5,000,
// 20,000, 50,000 and 100,000 wines. Each case reports the wines in the tree and the time per
// wine, so that the growth with the size of the cellar can be read off: it should stay flat.
// After the run a table gives each view's time at 50,000 wines and at 100,000 beside its goal
// (100 ms and 200 ms) and the time per wine at 100,000 against that at 20,000 (at most 1.3
// times).
//
//   bench-bin/bench_tree --benchmark_filter='view:6/'     one view at every size
//
// With DV_TREE_DUMP=<file> the program first writes every node of every view into the file, for
// each setting of the view options (finished wines shown or not, vintages in the tree or not,
// ascending or descending), over a cellar of DV_TREE_DUMP_WINES wines (5,000 unless given), so
// that two builds can be compared.
#include "app/DVSortViews.h"
#include "bench/generate_cellar.h"
#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "platform/shell/ScriptedServices.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace
{

// The controls the tree needs, nothing more.
class BenchWindow : public TWineWindow
{
public:
    BenchWindow()
    {
        auto *tree = new QTreeWidget(&form);
        tree->setObjectName(QStringLiteral("TreeViewWeine"));
        auto *box = new QComboBox(&form);
        box->setObjectName(QStringLiteral("CBAnsicht"));
        for (const TSortView &v : SortViews)
            box->addItem(QString::fromUtf8(v.Item));
        auto *finished = new QAction(&form);
        finished->setObjectName(QStringLiteral("m_Ans_Getrunken"));
        finished->setCheckable(true);
        finished->setChecked(true);
        // The information pages of the group nodes, there before the tree takes its controls
        // from the form, as in the main window.
        for (const char *page : {"TSFlaschen", "TSAdress", "TSDetails", "TSJahrgang", "TSLeer",
                                 "TSLand", "TSRegeln", "TSStatistik"})
            (new QWidget(&form))->setObjectName(QString::fromLatin1(page));
    }
    QWidget *Form() override { return &form; }
    void SetStatusPanel(int, const QString &) override {}
    void SetMenuState(TRecordState) override {}
    void SetNavigationState(int, int) override {}
    void ShowWineHeading(bool, bool) override {}
    QWidget *ActivePage() const override { return nullptr; }
    void ShowPage(QWidget *) override {}
    QWidget *RememberedPage() const override { return nullptr; }
    void SetRememberedPage(QWidget *) override {}
    QStringList DishItems() const override
    {
        QStringList dishes;
        for (int i = 1; i <= 17; ++i)
            dishes << QStringLiteral("Gericht %1").arg(i);
        return dishes;
    }
    QList<QIcon> WineTypeImages() const override { return images; }
    void FilterVintageTable(int) override {}
    int CellarBookVisibleRows() const override { return 5; }
    void ShowSearchDialog() override {}
    void ChooseWineType(int) override {}
    void ClearLabelPicture() override {}
    void SetNameFieldLocked(bool) override {}
    void RunWebSearch() override {}
    void ToggleTicker() override {}
    void ShowReferencesItemOnce() override {}

    QWidget form;
    QList<QIcon> images = QList<QIcon>(9, QIcon());
};

struct Cellar {
    QTemporaryDir dir;
    TDaMo damo;
    BenchWindow window;
    std::unique_ptr<TResultTree> tree;

    explicit Cellar(int wines)
    {
        const auto counts = dv::bench::generateCellar(dir.path(), TablePassword(),
                                                      dv::bench::cellarSizeForWines(wines));
        std::fprintf(stderr, "%s\n", qPrintable(dv::bench::describeCellar(counts)));
        if (!damo.DaMoCreate(dir.path() + QLatin1Char('/')))
            std::fprintf(stderr, "the data module could not open the cellar\n");
        tree = std::make_unique<TResultTree>(damo, window);
        // The main window builds its tree once at start; every case then measures a change
        // of view, not the first touch of a fresh cellar's pages and memory.
        tree->BuildResultTree(0);
    }
};

// Freed before the application object, since they hold widgets.
std::map<int, std::unique_ptr<Cellar>> cellars;

Cellar &cellar(int wines)
{
    auto &c = cellars[wines];
    if (!c)
        c = std::make_unique<Cellar>(wines);
    return *c;
}

void BuildView(benchmark::State &state)
{
    const int view = int(state.range(0));
    Cellar &c = cellar(int(state.range(1)));
    QTreeWidget *tree = c.tree->Tree();
    for (auto _ : state)
        c.tree->BuildResultTree(view);
    const int wines = RecordNodeCount(tree);
    state.counters["wines"] = wines;
    state.counters["nodes"] = NodeCount(tree);
    state.counters["per_wine"] =
        benchmark::Counter(double(wines) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(SortViews[size_t(view)].Item);
}

BENCHMARK(BuildView)
    ->ArgNames({"view", "wines"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, SortViewCount - 1, 1),
                   {5000, 20000, 50000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Keeps each case's time and prints the goals' table at the end.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            // "BuildView/view:V/wines:W/..."
            int view = -1, wines = 0;
            if (std::sscanf(r.benchmark_name().c_str(), "BuildView/view:%d/wines:%d", &view,
                            &wines) == 2)
                m_ms[{view, wines}] = r.real_accumulated_time * 1000.0 / double(r.iterations);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %14s %10s %15s %10s %22s\n", "view", "50,000 wines", "goal",
                    "100,000 wines", "goal", "per wine 100k / 20k");
        for (int view = 0; view < SortViewCount; ++view) {
            const auto at = [&](int wines) {
                const auto it = m_ms.find({view, wines});
                return it == m_ms.end() ? -1.0 : it->second;
            };
            if (at(50000) < 0 && at(100000) < 0 && (at(20000) < 0 || at(100000) < 0))
                continue;
            char mid[32] = "-", large[32] = "-", linear[32] = "-";
            if (at(50000) >= 0)
                std::snprintf(mid, sizeof mid, "%.1f ms", at(50000));
            if (at(100000) >= 0)
                std::snprintf(large, sizeof large, "%.1f ms", at(100000));
            if (at(20000) > 0 && at(100000) >= 0)
                std::snprintf(linear, sizeof linear, "%.2fx (goal <= 1.3x)",
                              (at(100000) / 100000.0) / (at(20000) / 20000.0));
            std::printf("%-22s %14s %10s %15s %10s %22s\n", SortViews[size_t(view)].Item, mid,
                        "< 100 ms", large, "< 200 ms", linear);
        }
    }

private:
    std::map<std::pair<int, int>, double> m_ms;
};

// Every node of every view under every setting of the view options, in tree order.
void DumpTrees(const QString &path)
{
    const int wines = qEnvironmentVariableIsSet("DV_TREE_DUMP_WINES")
                          ? qEnvironmentVariableIntValue("DV_TREE_DUMP_WINES")
                          : 5000;
    Cellar &c = cellar(wines);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    // Colours and pictures that tell the wines' states and types apart.
    Setup->cColor1.List = 0x000001;
    Setup->cColor2.List = 0x000002;
    Setup->cColor3.List = 0x000003;
    Setup->cColor4.List = 0x000004;
    QList<qint64> imageKeys;
    for (int t = 0; t < 9; ++t) {
        QPixmap picture(4, 4);
        picture.fill(QColor::fromHsv(t * 40, 255, 255));
        c.window.images[t] = QIcon(picture);
        imageKeys << c.window.images[t].cacheKey();
    }
    QTreeWidget *tree = c.tree->Tree();
    auto *finished = c.window.form.findChild<QAction *>(QStringLiteral("m_Ans_Getrunken"));
    for (const bool showFinished : {true, false})
        for (const bool vintage : {false, true})
            for (const bool ascending : {true, false}) {
                finished->setChecked(showFinished);
                Setup->VintageInTree = vintage;
                if (ascending)
                    c.tree->m_sort_AufClick();
                else
                    c.tree->m_sort_AbClick();
                for (int view = 0; view < SortViewCount; ++view) {
                    c.tree->SetSortType(view);
                    c.tree->BuildResultTree(view);
                    out << "== view " << view << " finished " << showFinished << " vintage "
                        << vintage << " ascending " << ascending << " detail "
                        << DetailSheet.Caption << ' ' << DetailSheet.HelpContext << ' '
                        << DetailSheet.TextField << ' ' << DetailSheet.MemoField << '\n';
                    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                        QTreeWidgetItem *node = *it;
                        int depth = 0;
                        for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
                            ++depth;
                        const TNodeData *d = NodeData(node);
                        const QVariant colour = node->data(0, Qt::ForegroundRole);
                        const QIcon icon = node->icon(0);
                        out << QString(depth * 2, QLatin1Char(' ')) << node->text(0) << " | "
                            << (IsGroupNode(node) ? "group" : "wine") << ' '
                            << (colour.isValid() ? colour.value<QBrush>().color().name()
                                                 : QStringLiteral("-"))
                            << ' ' << (icon.isNull() ? -1 : imageKeys.indexOf(icon.cacheKey()))
                            << ' ' << (d ? d->Group : -1) << ' ' << (d ? d->RunningNo : -1) << ' '
                            << (d ? d->RecordID : -1) << ' '
                            << (d && d->Sheet ? d->Sheet->objectName() : QStringLiteral("-"))
                            << '\n';
                    }
                }
            }
    Setup->VintageInTree = false;
    c.tree->m_sort_AufClick();
    finished->setChecked(true);
    for (QIcon &icon : c.window.images)
        icon = QIcon();
    // The flat list again, whose nodes point to no page.
    c.tree->BuildResultTree(0);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("DORVANE_REGISTRY", (home.path() + QStringLiteral("/registry.reg")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dv::shell::ScriptedServices shell;
    TSetupPara setup(home.path() + QLatin1Char('/'));
    Setup = &setup;
    Currencies = {{1.0, QStringLiteral("€"), QStringLiteral("Euro")}};
    for (int i = 0; i < WineTypeCount; ++i)
        setup.WineTypeCaptions[size_t(i)] = QString::fromUtf8(WineTypeNames[i]);

    benchmark::Initialize(&argc, argv);
    if (const QString dump = qEnvironmentVariable("DV_TREE_DUMP"); !dump.isEmpty())
        DumpTrees(dump);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    cellars.clear();
    Setup = nullptr;
    return 0;
}
