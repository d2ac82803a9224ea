// Fitting and drawing a six-line verse with chords on a full-HD projection frame.
#include "display/uPaintResizedText.h"
#include "bench/BenchApp.h"

#include "display/uCanvas.h"
#include "tests/display/uPaintResizedTextSamples.h"
#include "tests/display/uTextRowInk.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

void BM_FitAndPaintVerseWithChords(benchmark::State &state)
{
    BenchApp();
    const tTxtLines lines = SampleVerseWithChords();
    QImage frame(1920, 1080, QImage::Format_RGB32);
    tPaintResizedText painter;
    painter.Lines = &lines;
    painter.ShowAkkord = true;
    painter.CenterH = true;
    painter.CenterV = true;
    painter.Indent = 2;
    for (auto _ : state) {
        // Clearing the frame is the projection's work, not the layout's.
        state.PauseTiming();
        frame.fill(painter.BackColor);
        state.ResumeTiming();
        tQtCanvas canvas(&frame);
        canvas.SetFont(QFont("Liberation Sans"));
        painter.Canvas = &canvas;
        painter.FontSize = 70;
        painter.FitAndPaint();
        painter.Canvas = nullptr;
    }
    // A fast run that drew no verse is no result (glyph-cache settings have made text vanish before, and chords
    // alone once hid a blank verse): every row of the verse itself must be on the frame.
    const int ink = LeastTextRowInk(frame, painter.BackColor, [&](tCanvas &c) {
        c.SetFont(QFont("Liberation Sans"));
        painter.Canvas = &c;
        painter.FitAndPaint();
        painter.Canvas = nullptr;
    });
    if (ink < 1000)
        state.SkipWithError("the verse was not drawn");
    state.counters["least_row_ink"] = ink;
    state.counters["size"] = -painter.FontSize;
}
BENCHMARK(BM_FitAndPaintVerseWithChords)->Unit(benchmark::kMillisecond);

} // namespace
