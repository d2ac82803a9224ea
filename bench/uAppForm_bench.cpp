// The start-up path from the settings object to the windows: 20 song stores with 80,000 verses loaded behind
// the splash, the command line applied, the windows created offscreen.
#include "app/uAppForm.h"
#include "bench/BenchApp.h"
#include "bench/PeakRss.h"
#include "app/uSplash.h"
#include "core/uGlobals.h"
#include "bench/StoreKit.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kStores = 20;

// The stores are made once per process, in a folder that lives as long as it.
const std::string &StoreRoot()
{
    static QTemporaryDir dir;
    static const std::string root = [] {
        const std::string r = dir.path().toStdString() + "/";
        QDir().mkpath(QString::fromStdString(r + "stores/"));
        MakeStores(r + "stores/", kStores);
        return r;
    }();
    return root;
}

std::unique_ptr<tGlobals> NewGlobals()
{
    auto globals = std::make_unique<tGlobals>();
    globals->SetDirectories(StoreRoot(), StoreRoot() + "stores/", StoreRoot(), StoreRoot());
    globals->SetMqttId(123456); // a stored broker id: no request leaves the machine
    return globals;
}

// The whole start-up as the program runs it: splash, stores, command line, settings, windows.
void BM_StartUp(benchmark::State &state)
{
    BenchApp();
    StoreRoot();
    const tCommandLine cmd({"-dual"});
    tAppErrorReport errors;
    int loaded = 0;
    for (auto _ : state) {
        auto globals = NewGlobals();
        auto anchor = std::make_unique<tAppForm>(*globals, cmd, errors);
        anchor->FormCreate();
        state.PauseTiming(); // freeing the run's objects is not part of the start-up
        loaded = globals->KotetCount();
        anchor.reset();
        globals.reset();
        state.ResumeTiming();
    }
    state.counters["stores"] = loaded;
    state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

// The same sequence without the splash and the windows: what the start-up itself costs.
void BM_StartUpSequence(benchmark::State &state)
{
    BenchApp();
    StoreRoot();
    const tCommandLine cmd({"-dual"});
    for (auto _ : state) {
        auto globals = NewGlobals();
        tStartUpEnv env;
        env.Progress = [](int, const std::string &) {};
        env.LoadTls = [] { return true; };
        env.SelectProfil = [](int) { return 0; };
        tStartUp(*globals, cmd, env).Run();
        state.PauseTiming();
        globals.reset();
        state.ResumeTiming();
    }
    state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_StartUpSequence)->Unit(benchmark::kMillisecond);

} // namespace
