// Reading and writing one large song store (5,000 songs of 4 verses) with its side file; and reading a store whose
// comments and continued lines run long, at two lengths, where the time must grow with the length, not its square.
#include "store/uTxTar.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A store like a real one: four-line verses with chords and markup, and a forwarding time per verse.
std::unique_ptr<tKotet> MakeStore(const std::string &path, int songs, int verses)
{
    auto store = std::make_unique<tKotet>();
    store->FileName = path;
    store->Name = "Generált énektár";
    store->ShortName = "GEN";
    uint32_t id = 1;
    for (int s = 0; s < songs; ++s) {
        tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(s + 1) + ". Dicsérjétek az Urat"));
        song->Comments.Add("Régi dallam");
        for (int v = 0; v < verses; ++v) {
            auto verse = std::make_unique<tVersszak>();
            verse->Name = std::to_string(v + 1) + ".";
            verse->Lines = {"\\GD;Mint a szép \\GA;híves pa\\GHm;takra", "A \\GG;szarvas kí\\GA;vánko\\GD;zik,",
                            "\\BLelkem úgy óhajt Uramra,\\b", "És hozzá fohászkodik."};
            verse->ForwardMSec = 8000;
            song->AddVersszak(std::move(verse))->SetId(id++);
        }
    }
    return store;
}

int64_t FileBytes(const std::string &path)
{
    return QFileInfo(QString::fromStdString(path)).size();
}

void BM_LoadStore(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/nagy.lmr";
    MakeStore(path, 5000, 4)->Save();
    const int64_t bytes = FileBytes(path) + FileBytes(dir.path().toStdString() + "/nagy.lmz");
    for (auto _ : state) {
        tKotet store;
        benchmark::DoNotOptimize(store.Load(path));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond);

void BM_SaveStore(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/nagy.lmr";
    const auto store = MakeStore(path, 5000, 4);
    store->Save();
    const int64_t bytes = FileBytes(path) + FileBytes(dir.path().toStdString() + "/nagy.lmz");
    for (auto _ : state)
        benchmark::DoNotOptimize(store->Save());
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SaveStore)->Unit(benchmark::kMillisecond);

// A store of n comment lines before its song, n verse lines each continued once, and one line continued n times.
std::string LongShapedStore(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i)
        text += ";megjegyzés " + std::to_string(i) + "\r\n";
    text += ">Hosszú ének\r\n/1.\r\n";
    for (int i = 0; i < n; ++i)
        text += " sor " + std::to_string(i) + "\r\n+folytatás\r\n";
    text += " egy sor\r\n";
    for (int i = 0; i < n; ++i)
        text += "+tovább\r\n";
    return text;
}

void BM_LoadStoreOfLongCommentsAndContinuations(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/hosszu.lmr";
    QFile file(QString::fromStdString(path));
    const std::string text = LongShapedStore(n);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()))
        state.SkipWithError("the store file could not be written");
    file.close();
    size_t lines = 0;
    for (auto _ : state) {
        tKotet store;
        store.Load(path);
        lines = store.Comments.GetCount() + store.GetVers(0)->GetVersszak(0)->Lines.size();
    }
    if (lines != size_t(2 * n + 1))
        state.SkipWithError("the store was not read whole");
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_LoadStoreOfLongCommentsAndContinuations)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
