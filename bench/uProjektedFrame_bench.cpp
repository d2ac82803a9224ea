// One cross-fade blend step and one frame composition of a 1920 x 1080 projection.
#include "display/uProjektedFrame.h"

#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

struct BenchClock final : tFrameClock {
    uint32_t now = 0;
    uint32_t NowMs() const override { return now; }
};

void FadeBetweenTwoFrames(tProjektedFrame &frame)
{
    frame.UseTransitions = true;
    frame.TransTime = 1600;
    frame.UpdateDrawArea({1920, 1080}, false);
    frame.FillBackBuffer(QColor(20, 40, 160));
    frame.ComposeFrame(true, {});
    frame.FillBackBuffer(QColor(250, 240, 10));
    frame.ComposeFrame(true, {});
}

void BM_CrossFadeBlendStep1920x1080(benchmark::State &state)
{
    BenchClock clock;
    tProjektedFrame frame(clock);
    FadeBetweenTwoFrames(frame);
    int step = 0;
    for (auto _ : state) {
        // Every call lands on a new level, so every call blends the whole frame.
        clock.now = 100 * (1 + step++ % 14);
        frame.UpdateBlendStep();
        benchmark::DoNotOptimize(frame.CrossFadeFrame().constBits());
    }
    state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}

} // namespace

BENCHMARK(BM_CrossFadeBlendStep1920x1080)->Unit(benchmark::kMillisecond);

// The frame the window shows while a fade runs: the blend plus painting it into the window.
static void BM_CrossFadePaint1920x1080(benchmark::State &state)
{
    BenchClock clock;
    tProjektedFrame frame(clock);
    FadeBetweenTwoFrames(frame);
    QImage window(1920, 1080, QImage::Format_RGB32);
    int step = 0;
    for (auto _ : state) {
        clock.now = 100 * (1 + step++ % 14);
        QPainter painter(&window);
        benchmark::DoNotOptimize(frame.Paint(painter, window.size()));
    }
}
BENCHMARK(BM_CrossFadePaint1920x1080)->Unit(benchmark::kMillisecond);

// Composing a new frame with a fade starting: the rotation and both captures.
static void BM_ComposeRotatedFrame1920x1080(benchmark::State &state)
{
    BenchClock clock;
    tProjektedFrame frame(clock);
    frame.Geometry.Rotation = 2;
    FadeBetweenTwoFrames(frame);
    for (auto _ : state) {
        clock.now += 2000; // the previous fade is over
        frame.UpdateBlendStep();
        frame.ComposeFrame(true, {});
    }
}
BENCHMARK(BM_ComposeRotatedFrame1920x1080)->Unit(benchmark::kMillisecond);
