// Loading every song store at start-up: 20 generated stores with 80,000 verses in all, in this process and cold
// in a new one.
#include "store/uTxTarLib.h"

#include "bench/BenchApp.h"
#include "bench/PeakRss.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include <malloc.h>

namespace {

constexpr int kStores = 20;
constexpr int kSongsPerStore = 1000;
constexpr int kVersesPerSong = 4;

// Writes the store files straight as text, so that making them costs no memory worth counting.
void WriteStores(const QString &folder)
{
    uint32_t id = 0x10000;
    for (int k = 0; k < kStores; ++k) {
        std::string text = "NGenerált énektár " + std::to_string(k) + "\r\nRG" + std::to_string(k) + "\r\nS" +
                           std::to_string(k % 3) + "\r\n";
        for (int s = 0; s < kSongsPerStore; ++s) {
            text += "\r\n>" + std::to_string(s + 1) + ". Dicsérjétek az Urat\r\n";
            for (int v = 0; v < kVersesPerSong; ++v) {
                char idLine[16];
                std::snprintf(idLine, sizeof idLine, "#%08X\r\n", id++);
                text += "/" + std::to_string(v + 1) + ".\r\n" + idLine;
                text += " \\GD;Mint a szép \\GA;híves pa\\GHm;takra\r\n A \\GG;szarvas kí\\GA;vánko\\GD;zik,\r\n"
                        " \\BLelkem úgy óhajt Uramra,\\b\r\n És hozzá fohászkodik.\r\n";
            }
        }
        QFile file(folder + QString("/store%1.lmr").arg(k));
        file.open(QIODevice::WriteOnly);
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
}

double MegaBytes(size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

void BM_LoadAllStores(benchmark::State &state)
{
    // The first run's baseline (the framework runs this more than once), taken after the Hungarian collation
    // tables are loaded once: they are the library's, not the stores'.
    static const double rssBefore = [] {
        tKotetList warmUp;
        warmUp.push_back(std::make_unique<tKotet>());
        warmUp.push_back(std::make_unique<tKotet>());
        SortKotets(warmUp);
        return PeakRssMB();
    }();
    QTemporaryDir dir;
    WriteStores(dir.path());
    const std::string folder = dir.path().toStdString() + "/";
    size_t retained = 0;
    size_t verses = 0;
    for (auto _ : state) {
        state.PauseTiming(); // mallinfo2 walks the heap: not part of loading
        const size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        tLoadedStores loaded = LoadAllStores({folder});
        state.PauseTiming();
        retained = mallinfo2().uordblks - before;
        verses = 0;
        for (const auto &store : loaded.List)
            for (int s = 0; s < store->VersCount(); ++s)
                verses += static_cast<size_t>(store->GetVers(s)->VersszakCount());
        state.ResumeTiming();
    }
    state.counters["verses"] = static_cast<double>(verses);
    // Heap held by the loaded list, and how far loading raised the process's peak resident size.
    state.counters["retained_MB"] = MegaBytes(retained);
    state.counters["bytes_per_verse"] = verses ? static_cast<double>(retained) / static_cast<double>(verses) : 0.0;
    state.counters["peak_growth_MB"] = PeakRssMB() - rssBefore;
}
BENCHMARK(BM_LoadAllStores)->Unit(benchmark::kMillisecond);

// One run of the probe: a new process loads the stores as start-up does and reports its time and peak memory.
struct ProbeRun {
    double loadMs = 0;
    double verses = 0;
    double peakMB = 0;
    bool ok = false;
};

ProbeRun RunProbe(const QString &programDir, const QString &storeDir)
{
    QProcess probe;
    probe.start(LUMORA_STORE_PROBE, {programDir + "/", storeDir + "/"});
    ProbeRun run;
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return run;
    const QRegularExpressionMatch m = QRegularExpression(R"(load_ms=(\S+) verses=(\d+) vmhwm_kb=(\d+))")
                                          .match(QString::fromUtf8(probe.readAllStandardOutput()));
    if (!m.hasMatch())
        return run;
    run.loadMs = m.captured(1).toDouble();
    run.verses = m.captured(2).toDouble();
    run.peakMB = m.captured(3).toDouble() / 1024.0;
    run.ok = true;
    return run;
}

// A cold load: a new process per run, so no heap, collation table or folder listing is warm (the files stay in the
// page cache). The time is the probe's own load; the peak resident size is the whole probe process's.
void BM_ColdLoadInNewProcess(benchmark::State &state)
{
    BenchApp();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("program");
    QDir(dir.path()).mkdir("stores");
    WriteStores(dir.path() + "/stores");
    ProbeRun run;
    double peakMB = 0;
    double processMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run = RunProbe(dir.path() + "/program", dir.path() + "/stores");
        const std::chrono::duration<double, std::milli> process = std::chrono::steady_clock::now() - start;
        if (!run.ok || run.verses != kStores * kSongsPerStore * kVersesPerSong) {
            state.SkipWithError("the probe did not load every verse");
            return;
        }
        state.SetIterationTime(run.loadMs / 1000.0);
        processMs += process.count();
        peakMB = std::max(peakMB, run.peakMB);
    }
    state.counters["verses"] = run.verses;
    state.counters["peak_rss_MB"] = peakMB;
    state.counters["process_ms"] = benchmark::Counter(processMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ColdLoadInNewProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
