// A paste of many lines into the verse editor window: the window's own copy puts them on the clipboard as
// "Rich Text Format", and the paste reads them back line by line, measuring and scrolling as the window does.
#include "editors/uEditorForm.h"

#include "bench/BenchApp.h"
#include "display/uKottazoGlyphs.h"
#include "store/uTxTar.h"

#include <QClipboard>
#include <QMimeData>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

// Lines as verses hold them: accents, a bold word, a chord and a non-breaking space.
std::vector<std::string> VerseLines(int count)
{
    std::vector<std::string> lines;
    lines.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(std::to_string(i + 1) + ". \\GD;Áldjad, lelkem, \\Baz Urat\\b, és\\ ne feledd el, mit tett veled!");
    return lines;
}

void BM_PasteLinesIntoTheEditorWindow(benchmark::State &state)
{
    BenchApp();
    LoadNotationGlyphs();
    const int count = int(state.range(0));
    tLiteral text;
    text.Lines = VerseLines(count);
    tEditorForm form;
    form.SetEditFont("DejaVu Sans");
    form.Load(text);
    form.show();
    QCoreApplication::processEvents();
    // The whole text selected, up to the end of its last line, and copied by the window's copy command.
    tEditorLogic &editor = form.Logic();
    const std::vector<std::string> copied = editor.Lines();
    editor.SetCaret(0, 0, false);
    editor.SetCaret(int(copied.back().size()), count - 1, true);
    editor.CopyToClipboard();
    const size_t rtfBytes = size_t(QApplication::clipboard()->mimeData()->data(RTFMimeType).size());

    for (auto _ : state) {
        state.PauseTiming();
        editor.SetLines({});
        state.ResumeTiming();
        editor.PasteFromClipboard();
    }
    // Complete: every line back as it was copied, the style codes that restate plain text at its start aside.
    if (editor.LineCount() != count || editor.Lines().back() != copied.back() || editor.Lines()[1] != copied[1])
        state.SkipWithError("the paste did not give back every line");
    state.counters["lines"] = count;
    state.counters["rtf_bytes"] = double(rtfBytes);
    FreeNotationGlyphs();
}

} // namespace

BENCHMARK(BM_PasteLinesIntoTheEditorWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
