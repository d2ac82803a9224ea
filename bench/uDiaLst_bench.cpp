// The song search's hit list, with its sideways scrolling on and off: 10,000 hits filled in and the first of them
// drawn (also from the search button on), and a type-ahead letter in them with the rows drawn again.
#include "display/uDiaLst.h"

#include "app/uSearchForm.h"
#include "bench/BenchApp.h"
#include "core/uControlBase.h"
#include "core/uRoutines.h"
#include "store/uTxTar.h"
#include "tests/support/DrawnColours.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kStores = 5;
constexpr int kSongsPerStore = 500;
constexpr int kVersesPerSong = 4;
constexpr int kHits = kStores * kSongsPerStore * kVersesPerSong;

// Generated stores and their verses in store order, every one a hit of "uram".
struct tHymnal {
    tKotetList stores;
    std::vector<tVersszak *> verses;
};

// Songs whose names and lines are runs of a psalm's words from a random word on, so that the rows differ in
// length as a hymnal's do, a few of them wider than the list; "Uram" in every verse, "kegyelem" in some.
const tHymnal &Hymnal()
{
    static const tHymnal hymnal = [] {
        std::vector<std::string> words;
        std::istringstream psalm("Mint a szép híves patakra a szarvas kívánkozik, lelkem úgy óhajt Istenére, és "
                                 "hozzá fohászkodik, mert ő a kegyelem és az örök békesség forrása mindörökké");
        for (std::string word; psalm >> word;)
            words.push_back(word);
        std::mt19937 random(11);
        // Drawn in order, so every compiler makes the same stores.
        auto phrase = [&](int fewest, int most) {
            const size_t from = random() % words.size();
            const int n = fewest + static_cast<int>(random() % static_cast<unsigned>(most - fewest + 1));
            std::string text = words[from];
            for (int w = 1; w < n; ++w)
                text += " " + words[(from + static_cast<size_t>(w)) % words.size()];
            return text;
        };
        tHymnal made;
        for (int k = 0; k < kStores; ++k) {
            auto store = std::make_unique<tKotet>();
            store->Name = "Énektár " + std::to_string(k);
            store->ShortName = "ÉT" + std::to_string(k);
            for (int s = 0; s < kSongsPerStore; ++s) {
                tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(s + 1) + " " + phrase(1, 6)));
                for (int v = 0; v < kVersesPerSong; ++v) {
                    auto verse = std::make_unique<tVersszak>();
                    verse->Name = std::to_string(v + 1) + ".";
                    verse->Lines = {phrase(3, 14), "Uram, " + phrase(2, 5), phrase(3, 6)};
                    made.verses.push_back(song->AddVersszak(std::move(verse)));
                }
            }
            made.stores.push_back(std::move(store));
        }
        return made;
    }();
    return hymnal;
}

// Builds that came before sideways scrolling, run for comparison, time the list without it only.
template <typename L> bool SetSideScroll(L &logic, bool on)
{
    if constexpr (requires { logic.SetSideScroll(on); }) {
        logic.SetSideScroll(on);
        return true;
    } else {
        return !on;
    }
}

// The search dialog as the program opens it, its list font at the size of a fresh profile, its hit list scrolling
// sideways as argument 0 says.
struct tOpenSearch {
    QApplication &app = BenchApp();
    tSearchForm form{Hymnal().stores, std::vector<int32_t>(kStores, 3)};
    tDiaLst *list = nullptr;
    bool ready = false;

    explicit tOpenSearch(benchmark::State &state)
    {
        form.SetListFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        list = form.findChild<tDiaLst *>();
        if (!list || !SetSideScroll(list->Logic(), state.range(0) == 1)) {
            state.SkipWithError("this build has no sideways scrolling");
            return;
        }
        form.show();
        QCoreApplication::processEvents();
        ready = true;
    }
    // The rows drawn now, as the window system asks for them, and what the paint left queued.
    void Draw()
    {
        list->Surface()->repaint();
        QCoreApplication::processEvents();
    }
    // The hits put into the list as the dialog shows them.
    void Fill(const std::vector<tVersszak *> &hits)
    {
        tDiaLstLogic &logic = list->Logic();
        logic.BeginUpdate();
        logic.Clear();
        for (tVersszak *verse : hits)
            logic.Items().Add(verse);
        logic.EndUpdate();
        logic.SetItemIndex(0);
    }
    // What was drawn is the list with its rows, and sideways scrolling showed its bar where it was on.
    void Check(benchmark::State &state)
    {
        const auto *bar = list->findChild<QScrollBar *>(QStringLiteral("SideScrollBar"));
        const bool shown = bar && bar->isVisible();
        state.counters["rows"] = list->Logic().Count();
        state.counters["side_bar"] = shown;
        state.counters["view_width"] = list->Surface()->width();
        if (list->Logic().Count() != kHits)
            state.SkipWithError("the hits were not all in the list");
        else if (DrawnColours(list->Surface()->grab().toImage()) < 8)
            state.SkipWithError("the hit list was drawn empty");
        else if (state.range(0) == 1 && !shown)
            state.SkipWithError("no hit was wider than the list");
    }
};

// The hits filled in as the dialog shows them, and the first of them drawn.
void BM_HitListFill10000(benchmark::State &state)
{
    tOpenSearch search(state);
    if (!search.ready)
        return;
    for (auto _ : state) {
        search.Fill(Hymnal().verses);
        search.Draw();
    }
    search.Check(state);
}
BENCHMARK(BM_HitListFill10000)->ArgName("side_scroll")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The search button to the first hit drawn: every verse holds the term.
void BM_SearchEnterToFirstHitDrawn10000(benchmark::State &state)
{
    tOpenSearch search(state);
    if (!search.ready)
        return;
    search.form.findChild<QLineEdit *>(QStringLiteral("Search1Ed"))->setText(QStringLiteral("uram"));
    for (auto _ : state) {
        search.form.SearchBtnClick();
        search.Draw();
    }
    search.Check(state);
}
BENCHMARK(BM_SearchEnterToFirstHitDrawn10000)
    ->ArgName("side_scroll")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One letter typed into the 10,000 hits and the rows drawn again: the letters of a word found in some of them, a
// new search from the top after each word.
void BM_HitListTypeAheadLetter10000(benchmark::State &state)
{
    tOpenSearch search(state);
    if (!search.ready)
        return;
    search.Fill(Hymnal().verses);
    search.Draw();
    const std::string word = "kegyelem";
    size_t next = 0;
    for (auto _ : state) {
        if (next == word.size()) {
            state.PauseTiming();
            search.list->Logic().SetSearchText({});
            search.Draw();
            next = 0;
            state.ResumeTiming();
        }
        search.list->KeyPressUTF8(word.substr(next++, 1));
        search.Draw();
    }
    if (search.list->Logic().SearchText().empty())
        state.SkipWithError("no letter was typed");
    search.Check(state);
}
BENCHMARK(BM_HitListTypeAheadLetter10000)
    ->ArgName("side_scroll")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
