// Stock movements on the large test cellar (50,000 wines, 250,000 cellar-book rows, 20,000
// bottle tags) with the bottle-tag bookkeeping on: one bottle stored, one bottle taken out,
// each a whole movement (entry dialog answered at once, booking, tags, the wine's stock,
// price and dates, all in one transaction). Goal: under 10 ms each.
#include "app/DVStock.h"
#include "bench/cellar_module.h"
#include "core/SetupPara.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnit.h"
#include "dialogs/DVKellerbuch.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QSpinBox>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// The user presses OK on what the dialog proposes (one bottle, the wine's price).
class OkWindow : public TStockWindow
{
public:
    void SaveWine() override {}
    int PriceCurrency() const override { return 0; }
    QString MerchantText() const override { return QString(); }
    void ShowEntryDialog(TKellerbuch_Dlg &dialog) override
    {
        dialog.FormShow();
        dialog.OKBtnClick();
    }
    void SetTakeOutEnabled(bool) override {}
};

struct Cellar : dv::bench::CellarModule {
    OkWindow window;
    std::unique_ptr<TStockPage> page;

    Cellar()
    {
        setup->AskOnChange = false;
        setup->DefSetCuvora = true;
        page = std::make_unique<TStockPage>(*damo, window);
        // A wine in the middle of the cellar; a first storing gives all its bottles tags.
        damo->TWein.findKey({qint64(counts.wines / 2)});
        page->ChangeStock(TMovement::StoreIn);
    }
};

// Made by the first case that needs it; gone before the application object.
std::unique_ptr<Cellar> g_cellar;

Cellar &cellar()
{
    if (!g_cellar)
        g_cellar = std::make_unique<Cellar>();
    return *g_cellar;
}

void Report(benchmark::State &state)
{
    Cellar &c = cellar();
    dv::db::Query q(&c.damo->DbDV);
    q.setSql(QStringLiteral("select count(*) from WCuvora where V_WeinID = ? and V_Consumed = 0"));
    q.setParam(1, c.damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger());
    q.open();
    state.counters["stock"] = double(c.damo->TWein.field(QStringLiteral("W_Bestand"))->asInteger());
    state.counters["wine_tags"] = double(q.field(0)->asInteger());
    state.counters["wines"] = double(cellar().counts.wines);
    state.counters["bookings"] = double(cellar().counts.bookings);
    state.counters["tags"] = double(cellar().counts.tags);
}

void BM_StoreBottle(benchmark::State &state)
{
    Cellar &c = cellar();
    for (auto _ : state)
        c.page->ChangeStock(TMovement::StoreIn);
    Report(state);
}
BENCHMARK(BM_StoreBottle)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_WithdrawBottle(benchmark::State &state)
{
    Cellar &c = cellar();
    for (auto _ : state)
        c.page->ChangeStock(TMovement::TakeOut);
    Report(state);
}
BENCHMARK(BM_WithdrawBottle)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same after the tag assistant was shown and left its cursor open: the first change of
// tags closes that cursor (no window shows it), so the movements cost as much as without it.
void BM_StoreAndWithdrawWithTagViewOpen(benchmark::State &state)
{
    Cellar &c = cellar();
    c.damo->TCuvora.open();
    for (auto _ : state) {
        c.page->ChangeStock(TMovement::StoreIn);
        c.page->ChangeStock(TMovement::TakeOut);
    }
    c.damo->TCuvora.close();
    Report(state);
}
BENCHMARK(BM_StoreAndWithdrawWithTagViewOpen)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    return dv::bench::RunOffscreenBenchmarks(argc, argv, [] { g_cellar.reset(); });
}
