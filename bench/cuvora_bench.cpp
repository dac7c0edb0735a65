// Bottle tags on the large test cellar (50,000 wines, 250,000 cellar-book rows, 20,000 bottle
// tags), with the data module's tables open as the main window keeps them:
//  - a quick withdrawal: one scanned code typed into the quick-withdrawal window and Enter,
//    i.e. the lookup, the withdrawal's transaction (cellar-book row, stock, tag) and the
//    re-read of the window's wine record. Goal: under 10 ms.
//  - a new sequence of 250 tags created while the tag assistant shows all tags, the assistant's
//    view read again included. Goal: under 100 ms.
#include "bench/cellar_module.h"
#include "core/SetupPara.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnit.h"
#include "data/DVTagCode.h"
#include "dialogs/DVCuvoraMain.h"
#include "dialogs/DVQuick.h"
#include "platform/db/Query.h"

#include <QLabel>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

struct Cellar : dv::bench::CellarModule {

    Cellar()
    {
        setup->DefSetCuvora = true;
        setup->DefSetEmty = true;
        // The window's current wine is one in the middle of the cellar.
        damo->TWein.findKey({qint64(counts.wines / 2)});
    }

    // The barcodes of tags that hang on bottles still in stock, one per wine.
    QStringList Scannable(int count)
    {
        dv::db::Query q(&damo->DbDV);
        q.setSql(QStringLiteral(
            "select min(v.V_TagCode) from WCuvora v join WWein w on w.W_WeinID = v.V_WeinID "
            "where v.V_Consumed = 0 and v.V_Locked = 0 and w.W_Bestand > 0 group by w.W_WeinID "
            "limit :n"));
        q.setParam(QStringLiteral("n"), count);
        q.open();
        QStringList codes;
        for (q.first(); !q.eof(); q.next())
            codes << TagBarcodeText(q.field(0)->asString());
        return codes;
    }
};

std::unique_ptr<Cellar> g_cellar;

Cellar &cellar()
{
    if (!g_cellar)
        g_cellar = std::make_unique<Cellar>();
    return *g_cellar;
}

void Sizes(benchmark::State &state)
{
    state.counters["wines"] = double(cellar().counts.wines);
    state.counters["bookings"] = double(cellar().counts.bookings);
    state.counters["tags"] = double(cellar().counts.tags);
}

void BM_QuickWithdrawal(benchmark::State &state)
{
    Cellar &c = cellar();
    const QStringList codes = c.Scannable(int(state.max_iterations));
    TQuick_Dlg dialog(nullptr, c.damo.get());
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("edBarcode"));
    auto *status = dialog.findChild<QLabel *>(QStringLiteral("Panel3"));
    dialog.edBarcodeEnter(); // the edit has the focus, as when a scanner types
    int next = 0;
    for (auto _ : state) {
        edit->setText(codes.value(next++));
        dialog.SBEntnehmenClick();
    }
    if (dialog.Withdrawn() != int(state.iterations()))
        state.SkipWithError(qPrintable(QStringLiteral("only %1 bottles taken out; last: %2")
                                           .arg(dialog.Withdrawn())
                                           .arg(status->text())));
    state.counters["withdrawn"] = dialog.Withdrawn();
    Sizes(state);
}
BENCHMARK(BM_QuickWithdrawal)->Unit(benchmark::kMillisecond)->Iterations(200);

// The lookup alone, for the share of the withdrawal's time that is reading.
void BM_QuickLookup(benchmark::State &state)
{
    Cellar &c = cellar();
    const QStringList codes = c.Scannable(100);
    TQuickBook book(*c.damo);
    int next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(book.Lookup(codes.value(next++ % codes.size())));
    Sizes(state);
}
BENCHMARK(BM_QuickLookup)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_CreateSequenceInTheAssistant(benchmark::State &state)
{
    Cellar &c = cellar();
    TCuvoraForm form(*c.damo);
    form.Mode = 0;
    form.Bottles = 1;
    form.FormShow();
    TCuvoraBook book(c.damo->DbDV, &c.damo->TCuvora);
    int prefix = 0;
    for (auto _ : state) {
        // Digits no tag of the cellar has, so that no barcode clashes.
        const QString code = QStringLiteral("Z%1").arg(5000 + ++prefix);
        if (!book.CreateSequence(code, 0, QDateTime::currentDateTime()))
            state.SkipWithError("sequence refused");
    }
    state.counters["view"] = c.damo->TCuvora.recordCount();
    Sizes(state);
}
BENCHMARK(BM_CreateSequenceInTheAssistant)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return dv::bench::RunOffscreenBenchmarks(argc, argv, [] { g_cellar.reset(); });
}
