// The song search over 20 generated stores with 80,000 verses: four terms, with few and with many hits.
#include "app/uSearchFormLogic.h"

#include "store/uTxTar.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kStores = 20;
constexpr int kSongsPerStore = 1000;
constexpr int kVersesPerSong = 4;

const tKotetList &Stores()
{
    static const tKotetList stores = [] {
        tKotetList list;
        for (int k = 0; k < kStores; ++k) {
            auto store = std::make_unique<tKotet>();
            store->Name = "Generált énektár " + std::to_string(k);
            for (int s = 0; s < kSongsPerStore; ++s) {
                tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(s + 1) + ". Dicsérjétek"));
                for (int v = 0; v < kVersesPerSong; ++v) {
                    auto verse = std::make_unique<tVersszak>();
                    verse->Lines = {" \\GD;Mint a szép \\GA;híves pa\\GHm;takra",
                                    " A \\GG;szarvas kí\\GA;vánko\\GD;zik,",
                                    " \\BLelkem úgy óhajt Uramra,\\b",
                                    " És hozzá fohászkodik. " + std::to_string(s * kVersesPerSong + v)};
                    song->AddVersszak(std::move(verse));
                }
            }
            list.push_back(std::move(store));
        }
        return list;
    }();
    return stores;
}

void Run(benchmark::State &state, tSearchQuery query)
{
    TidySearchQuery(query);
    const tSearchMatcher matcher(query);
    const std::vector<int32_t> flags(kStores, 3);
    Stores(); // built once, outside the timing
    size_t hits = 0;
    int songs = 0;
    for (auto _ : state) {
        songs = 0;
        hits = SearchStores(Stores(), flags, matcher, [&](int) { return ++songs > 0; }).size();
    }
    if (songs != kStores * kSongsPerStore)
        state.SkipWithError("not every song was searched");
    state.counters["hits"] = static_cast<double>(hits);
}

// Four terms that every verse holds, the last one on its last line: every line is tested.
void BM_SearchFourTermsAllHit(benchmark::State &state)
{
    tSearchQuery q;
    q.Terms = {tSearchTerm{"mint"}, tSearchTerm{"szarvas", true}, tSearchTerm{"Lelkem", false, true},
               tSearchTerm{"fohaszkodik."}};
    q.Mode = 2;
    q.Between = tSearchJoin::And;
    Run(state, q);
    if (state.counters["hits"] != kStores * kSongsPerStore * kVersesPerSong)
        state.SkipWithError("expected every verse as a hit");
}
BENCHMARK(BM_SearchFourTermsAllHit)->Unit(benchmark::kMillisecond);

// Four terms of which one matches only a few verses' numbers: every line of every verse is folded and tested.
void BM_SearchFourTermsFewHits(benchmark::State &state)
{
    tSearchQuery q;
    q.Terms = {tSearchTerm{"szarvas"}, tSearchTerm{"1234", true}, tSearchTerm{"uramra,", true},
               tSearchTerm{"óhajt", false, true}};
    q.Mode = 2;
    q.Between = tSearchJoin::And;
    Run(state, q);
    if (state.counters["hits"] < 1)
        state.SkipWithError("expected hits");
}
BENCHMARK(BM_SearchFourTermsFewHits)->Unit(benchmark::kMillisecond);

} // namespace
