// The song search over 20 generated stores with 80,000 verses: four terms, with few and with many hits, as the
// search dialog runs it (keeping the verses' folded texts between searches).
#include "app/uSearchFormLogic.h"

#include "store/uTxTar.h"

#include <benchmark/benchmark.h>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kStores = 20;
constexpr int kSongsPerStore = 1000;
constexpr int kVersesPerSong = 4;

// 20 stores of 1000 songs of 4 verses, each verse's four lines made by lines(verse number).
template <typename F> tKotetList MakeStores(F lines)
{
    tKotetList list;
    for (int k = 0; k < kStores; ++k) {
        auto store = std::make_unique<tKotet>();
        store->Name = "Generált énektár " + std::to_string(k);
        for (int s = 0; s < kSongsPerStore; ++s) {
            tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(s + 1) + ". Dicsérjétek"));
            for (int v = 0; v < kVersesPerSong; ++v) {
                auto verse = std::make_unique<tVersszak>();
                verse->Lines = lines(s * kVersesPerSong + v);
                song->AddVersszak(std::move(verse));
            }
        }
        list.push_back(std::move(store));
    }
    return list;
}

// Every verse the same but for its number.
const tKotetList &Stores()
{
    static const tKotetList stores = MakeStores([](int n) {
        return std::vector<std::string>{" \\GD;Mint a szép \\GA;híves pa\\GHm;takra",
                                        " A \\GG;szarvas kí\\GA;vánko\\GD;zik,", " \\BLelkem úgy óhajt Uramra,\\b",
                                        " És hozzá fohászkodik. " + std::to_string(n)};
    });
    return stores;
}

// Verses that differ as song texts do: the searched words among words drawn at random, with accents and
// chords in random places. One text repeated 80,000 times lets the processor learn every branch of the
// search by heart, which real stores never allow.
const tKotetList &VariedStores()
{
    static const tKotetList stores = [] {
        static const char *const words[] = {"Uram",  "szép",     "híves",    "patakra", "kívánkozik",
                                            "óhajt", "áldás",    "szív",     "örök",    "hű",
                                            "Isten", "dicsőség", "kegyelem", "lélek",   "ég",
                                            "föld",  "üdvösség", "békesség", "ének",    "zengjen"};
        static const char *const chords[] = {"\\GD;", "\\GA;", "\\GHm;", "\\GG;", "\\GEm;"};
        std::mt19937 random(7);
        // A line of the given words, a random one for each empty one, each after a space and a third of them
        // after a chord; drawn in order, so every compiler makes the same stores.
        auto line = [&](std::initializer_list<const char *> parts) {
            std::string text;
            for (const char *part : parts) {
                text += " ";
                if (random() % 3 == 0)
                    text += chords[random() % 5];
                text += *part ? part : words[random() % 20];
            }
            return text;
        };
        return MakeStores([&](int n) {
            return std::vector<std::string>{line({"", "Mint", "", "", ""}), line({"", "szarvas", "", ""}),
                                            " \\B" + line({"", "Lelkem", "", ""}) + ",\\b",
                                            line({"", ""}) + " fohászkodik. " + std::to_string(n)};
        });
    }();
    return stores;
}

// Which search of the dialog is timed: one of the searches after the first, which read the folded texts the
// first one made, or the first one, which makes them.
enum class tTexts { Kept, MadeAnew };

void Run(benchmark::State &state, tSearchQuery query, const tKotetList &stores = Stores(),
         tTexts which = tTexts::Kept)
{
    TidySearchQuery(query);
    const tSearchMatcher matcher(query);
    const std::vector<int32_t> flags(kStores, 3);
    std::vector<tVersszak *> hits; // kept between searches, as the search dialog keeps its list
    auto texts = std::make_unique<tSearchTexts>(); // kept between searches, as the search dialog keeps them
    int songs = 0;
    size_t textBytes = 0;
    for (auto _ : state) {
        songs = 0;
        SearchStores(stores, flags, matcher, hits, [&](int) { return ++songs > 0; }, DefaultSearchWorkers(),
                     texts.get());
        if (which == tTexts::MadeAnew) {
            state.PauseTiming();
            textBytes = texts->Bytes();
            texts = std::make_unique<tSearchTexts>();
            state.ResumeTiming();
        }
    }
    if (songs != kStores * kSongsPerStore)
        state.SkipWithError("not every song was searched");
    state.counters["hits"] = static_cast<double>(hits.size());
    state.counters["texts_MB"] = static_cast<double>(which == tTexts::Kept ? texts->Bytes() : textBytes) / (1 << 20);
}

// Four terms that every verse holds, the last one on its last line: every line is tested.
tSearchQuery AllHitQuery()
{
    tSearchQuery q;
    q.Terms = {tSearchTerm{"mint"}, tSearchTerm{"szarvas", true}, tSearchTerm{"Lelkem", false, true},
               tSearchTerm{"fohaszkodik."}};
    q.Mode = 2;
    q.Between = tSearchJoin::And;
    return q;
}

void RunAllHit(benchmark::State &state, const tKotetList &stores, tTexts which = tTexts::Kept)
{
    Run(state, AllHitQuery(), stores, which);
    if (state.counters["hits"] != kStores * kSongsPerStore * kVersesPerSong)
        state.SkipWithError("expected every verse as a hit");
}

void BM_SearchFourTermsAllHit(benchmark::State &state) { RunAllHit(state, Stores()); }
BENCHMARK(BM_SearchFourTermsAllHit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same over verses that differ.
void BM_SearchFourTermsAllHitVariedText(benchmark::State &state) { RunAllHit(state, VariedStores()); }
BENCHMARK(BM_SearchFourTermsAllHitVariedText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first search of the run over verses that differ: it folds every verse and keeps the texts.
void BM_SearchFirstFourTermsAllHitVariedText(benchmark::State &state)
{
    RunAllHit(state, VariedStores(), tTexts::MadeAnew);
}
BENCHMARK(BM_SearchFirstFourTermsAllHitVariedText)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four terms of which one matches only a few verses' numbers: every line of every verse is folded and tested.
void BM_SearchFourTermsFewHits(benchmark::State &state)
{
    tSearchQuery q;
    q.Terms = {tSearchTerm{"szarvas"}, tSearchTerm{"1234", true}, tSearchTerm{"uramra,", true},
               tSearchTerm{"óhajt", false, true}};
    q.Mode = 2;
    q.Between = tSearchJoin::And;
    Run(state, q);
    if (state.counters["hits"] != kStores)
        state.SkipWithError("expected the verse numbered 1234 of every store");
}
BENCHMARK(BM_SearchFourTermsFewHits)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
