// Fitting and drawing a six-line verse with chords on a full-HD projection frame; and lines a peer or a file can
// make long (one word of any length, a line of many break hints), at two lengths each, where the time must not
// grow with the square of the length.
#include "display/uPaintResizedText.h"
#include "bench/BenchApp.h"

#include "display/uCanvas.h"
#include "tests/display/uPaintResizedTextSamples.h"
#include "tests/display/uTextRowInk.h"

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

// Fits and draws the painter's lines on a full-HD frame from size 70 in every iteration; the fewest ink pixels in
// a row of the text drawn. A fast run that drew no text is no result (glyph-cache settings have made text vanish
// before, and chords alone once hid a blank verse).
int FitAndPaintOnFullHd(benchmark::State &state, tPaintResizedText &painter)
{
    QImage frame(1920, 1080, QImage::Format_RGB32);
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
    return LeastTextRowInk(frame, painter.BackColor, [&](tCanvas &c) {
        c.SetFont(QFont("Liberation Sans"));
        painter.Canvas = &c;
        painter.FitAndPaint();
        painter.Canvas = nullptr;
    });
}

void BM_FitAndPaintVerseWithChords(benchmark::State &state)
{
    BenchApp();
    const tTxtLines lines = SampleVerseWithChords();
    tPaintResizedText painter;
    painter.Lines = &lines;
    painter.ShowAkkord = true;
    painter.CenterH = true;
    painter.CenterV = true;
    painter.Indent = 2;
    // Every row of the verse itself must be on the frame.
    const int ink = FitAndPaintOnFullHd(state, painter);
    if (ink < 1000)
        state.SkipWithError("the verse was not drawn");
    state.counters["least_row_ink"] = ink;
    state.counters["size"] = -painter.FontSize;
}
BENCHMARK(BM_FitAndPaintVerseWithChords)->Unit(benchmark::kMillisecond);

// One line, as a received text is drawn; the rows that fit on the frame must show it.
void FitAndPaintLine(benchmark::State &state, const std::string &line)
{
    BenchApp();
    tTxtLines lines;
    lines.Add(line);
    tPaintResizedText painter;
    painter.Lines = &lines;
    if (FitAndPaintOnFullHd(state, painter) < 100)
        state.SkipWithError("the line was not drawn");
    state.counters["bytes"] = double(line.size());
}

void BM_FitAndPaintOneLongWord(benchmark::State &state)
{
    std::string word;
    while (word.size() < size_t(state.range(0)))
        word += "Győzelmet";
    FitAndPaintLine(state, word);
}
BENCHMARK(BM_FitAndPaintOneLongWord)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_FitAndPaintALineOfBreakHints(benchmark::State &state)
{
    std::string line;
    for (int i = 0; i < state.range(0); ++i)
        line += "ének\\.";
    FitAndPaintLine(state, line);
}
BENCHMARK(BM_FitAndPaintALineOfBreakHints)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
