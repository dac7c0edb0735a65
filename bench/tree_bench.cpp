// Building the result tree in each of the fifteen sort views over generated cellars of 5,000,
// 20,000 and 50,000 wines. Each case reports the wines in the tree and the time per wine, so
// that the growth with the size of the cellar can be read off: it should stay flat.
//
//   bench-bin/bench_tree --benchmark_filter='view:6/'     one view at every size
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
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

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
    }
    QWidget *Form() override { return &form; }
    void SetStatusPanel(int, const QString &) override {}
    void SetMenuState(int) override {}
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
    QList<QIcon> WineTypeImages() const override { return QList<QIcon>(9, QIcon()); }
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
};

struct Cellar
{
    QTemporaryDir dir;
    TDaMo damo;
    BenchWindow window;
    std::unique_ptr<TResultTree> tree;

    explicit Cellar(int wines)
    {
        const auto counts =
            dv::bench::generateCellar(dir.path(), TablePassword(), dv::bench::cellarSizeForWines(wines));
        std::fprintf(stderr, "%s\n", qPrintable(dv::bench::describeCellar(counts)));
        if (!damo.DaMoCreate(dir.path() + QLatin1Char('/')))
            std::fprintf(stderr, "the data module could not open the cellar\n");
        tree = std::make_unique<TResultTree>(damo, window);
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
    ->ArgsProduct({benchmark::CreateDenseRange(0, SortViewCount - 1, 1), {5000, 20000, 50000}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cellars.clear();
    Setup = nullptr;
    return 0;
}
