// A verse slide rendered by the projection at 1920 x 1080: layout, painting and the composed frame.
#include "display/uProjektedForm.h"
#include "bench/BenchApp.h"

#include "store/uTxTar.h"
#include "tests/display/uTextRowInk.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Each iteration sets the verse again and composes a 1920 x 1080 frame; only after timing is the
// result checked, so a run that draws nothing cannot pass as a fast one.
void BM_RenderVerseSlide1920x1080(benchmark::State &state)
{
    BenchApp();
    tProjectionSettings settings;
    settings.AkkordOn = true;
    // The painter and the projection read the settings through lambdas that capture them by
    // reference, so settings must outlive both.
    tLayoutTextPainter painter([&] { return settings; });
    tProjektedFrame frame;
    tProjektion projection(frame, painter, [&] { return settings; });
    projection.ApplySettings({1920, 1080});
    projection.SetProjecting(true);
    // A reference into the projection: these edits change what it draws, and the same props are
    // later given to the ink check.
    tCommonProperties &props = projection.CurrentProps();
    props.FontName = "DejaVu Sans";
    props.FontSize = 72;
    props.TitleSize = 16;
    props.Spacing = 100;
    props.TxColor = 0x00FFFFFF;
    props.HiColor = 0x0000FFFF;
    props.BkColor = 0x00400000;
    tLiteral verse;
    verse.Name = "Ének";
    verse.Lines = {"\\GC;Győzelmet vett \\GG;Jézus a halál felett,", "örvendezzünk \\GAm;ő benne, dicsérjük őt!",
                   "Dicsőség, \\GF;dicsőség, \\GC;alleluja!", "Az égben és a földön mindörökké, ámen."};
    for (auto _ : state) {
        // Setting the item inside the loop makes each timed pass include it, not only the
        // composition.
        projection.SetCurrentItem(&verse);
        projection.ComposeFrame();
        benchmark::DoNotOptimize(frame.ComposedFrame().constBits());
    }
    const int ink = LeastSlideRowInk(frame.ComposedFrame(), verse, props, settings);
    // Fewer than 1000 for the poorest row means the text is taken as missing from the frame.
    if (ink < 1000)
        state.SkipWithError("the verse was not on the frame");
    state.counters["least_row_ink"] = ink;
}
BENCHMARK(BM_RenderVerseSlide1920x1080)->Unit(benchmark::kMillisecond);

} // namespace
