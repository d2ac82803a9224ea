// From the next-slide command to the new frame composed in the projection's back buffer, at 1920 x 1080, for
// verses with chords: the main window's navigation over the list logic, the projection and the layout engine.
#include "app/uMainViews.h"
#include "bench/BenchNav.h"
#include "bench/BenchApp.h"

#include "display/uSlideAhead.h"
#include "display/uSound.h"
#include "store/uTxTar.h"
#include "tests/display/uTextRowInk.h"

#include <QGuiApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

void BM_NextSlideToComposedFrame1920x1080(benchmark::State &state)
{
    BenchApp();
    tProjectionSettings settings;
    settings.AkkordOn = true;
    tLayoutTextPainter painter([&] { return settings; });
    tProjektedFrame frame;
    tProjektion projection(frame, painter, [&] { return settings; });
    // With frames drawn ahead (argument 1) the worker gets the time a speaker takes between two key presses.
    const bool drawnAhead = state.range(0) == 1;
    tSlideAhead ahead([](const tProjectionSettings &s) { return std::make_unique<tLayoutTextPainter>([s] { return s; }); });
    if (drawnAhead)
        projection.Ahead = &ahead;
    projection.ApplySettings({1920, 1080});
    projection.SetProjecting(true);

    // A song order of twelve verses with chords, stepped through from the first to the last and again.
    std::vector<std::unique_ptr<tLiteral>> verses;
    tDiaLstLogic list;
    for (int i = 0; i < 12; ++i) {
        auto verse = std::make_unique<tLiteral>();
        verse->Name = "Ének/" + std::to_string(i + 1) + ".";
        verse->Lines = {"\\GC;Győzelmet vett \\GG;Jézus a halál felett,", "örvendezzünk \\GAm;ő benne, dicsérjük őt!",
                        "Dicsőség, \\GF;dicsőség, \\GC;alleluja!", "Az égben és a földön mindörökké, ámen."};
        list.Items().Add(verse.get());
        verses.push_back(std::move(verse));
    }
    tDiaLstView view(list);
    tProjektionView projectionView(projection);
    BenchNavigation navigation(view, projectionView);
    tMainNavigation &nav = navigation.nav;
    nav.ShowDia(0);

    std::vector<double> steps;
    for (auto _ : state) {
        if (drawnAhead) {
            state.PauseTiming();
            ahead.WaitIdle();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        if (list.ItemIndex() == list.Count() - 1)
            nav.ShowDia(0);
        else
            nav.StepForward(false);
        projection.ComposeFrame();
        benchmark::DoNotOptimize(frame.ComposedFrame().constBits());
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(steps.begin(), steps.end());
    state.counters["median_ms"] = steps[steps.size() / 2];
    state.counters["p90_ms"] = steps[steps.size() * 9 / 10];
    state.counters["worst_ms"] = steps.back();
    const int ink = LeastSlideRowInk(frame.ComposedFrame(), *verses[size_t(list.ItemIndex())],
                                     projection.ShownProps(), settings);
    if (ink < 1000)
        state.SkipWithError("the verse was not on the frame");
    state.counters["least_row_ink"] = ink;
}
BENCHMARK(BM_NextSlideToComposedFrame1920x1080)->ArgName("drawn_ahead")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
