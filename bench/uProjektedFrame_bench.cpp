// One cross-fade blend step and one frame composition of a 1920 x 1080 projection.
#include "display/uProjektedFrame.h"

#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

struct BenchClock final : tFrameClock {
    uint32_t now = 0;
    uint32_t NowMs() const override { return now; }
};

const QRect kBox(760, 440, 400, 200);

// A slide: the background with a white box in the middle (a frame of one colour alone would keep no pixels).
void DrawSlide(tProjektedFrame &frame, QColor background)
{
    frame.FillBackBuffer(background);
    QPainter(&frame.BackBuffer()).fillRect(kBox, Qt::white);
    frame.ComposeFrame(true, {});
}

void FadeBetweenTwoFrames(tProjektedFrame &frame)
{
    frame.UseTransitions = true;
    frame.TransTime = 1600;
    frame.UpdateDrawArea({1920, 1080}, false);
    DrawSlide(frame, QColor(20, 40, 160));
    DrawSlide(frame, QColor(250, 240, 10));
}

// False when the shown frame is not the slide: a blank frame must not pass as a measured one.
bool ShowsTheSlide(const QImage &frame, QColor background)
{
    return frame.size() == QSize(1920, 1080) && frame.pixel(kBox.center()) == qRgb(255, 255, 255) &&
           frame.pixel(5, 5) == background.rgb();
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
    if (frame.CrossFadeFrame().pixel(kBox.center()) != qRgb(255, 255, 255))
        state.SkipWithError("the blend lost the slide");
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
    if (window.pixel(kBox.center()) != qRgb(255, 255, 255) || window.pixel(5, 5) == qRgb(255, 255, 255))
        state.SkipWithError("the window does not show the fade");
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
    if (!ShowsTheSlide(frame.ComposedFrame(), QColor(250, 240, 10)))
        state.SkipWithError("the composed frame is not the slide");
}
BENCHMARK(BM_ComposeRotatedFrame1920x1080)->Unit(benchmark::kMillisecond);
