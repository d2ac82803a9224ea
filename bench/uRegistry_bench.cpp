// Loading a hostile settings file: 200,000 values in one key and 20,000 keys beside it.
#include "platform/uRegistry.h"

#include "bench/PeakRss.h"

#include <benchmark/benchmark.h>

namespace {

// Builds registry-export text: one key holding values string entries, then keys further keys of
// one dword each; values 2 gives "Ertek0"="0" and "Ertek1"="1".
std::string HostileText(int values, int keys)
{
    std::string text = "Windows Registry Editor Version 5.00\n\n[Software\\Lumora\\Sok]\n";
    for (int i = 0; i < values; ++i)
        text += "\"Ertek" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    for (int i = 0; i < keys; ++i)
        text += "[Software\\Lumora\\Kulcs" + std::to_string(i) + "]\n\"Nev\"=dword:00000001\n";
    return text;
}

void BM_LoadHostileSettingsFile(benchmark::State &state)
{
    const std::string text = HostileText(200000, 20000);
    size_t values = 0;
    for (auto _ : state) {
        // A fresh registry each pass, so every iteration parses the whole text from empty.
        tRegistry registry("");
        registry.FromText(text);
        values = registry.ValueNames("Software\\Lumora\\Sok").size();
        // The last key and its value are spelled in other letter case than in the text, so they
        // must be found regardless of case.
        if (values == 0 || !registry.ReadInt("Software\\Lumora\\KULCS19999", "nev")) {
            state.SkipWithError("the settings were not read");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["values"] = static_cast<double>(values);
    // The whole process's peak, not only this load's.
    state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_LoadHostileSettingsFile)->Unit(benchmark::kMillisecond);

} // namespace
