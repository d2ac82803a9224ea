#pragma once
// The song search apart from its window: up to four terms in two pairs joined by "és", "vagy" or "között",
// tidied as the operator typed them, matched against the lines of every verse of the shown song stores.

#include "store/uTxTar.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

// How the two terms of a pair (or the two pairs) combine; "között" only inside a pair.
enum class tSearchJoin : int { And = 0, Or = 1, Between = 2 };

struct tSearchTerm {
    std::string Text;
    bool Word = false; // "Teljes szó"
    bool Case = false; // "Kis/nagybetű külön"
};

struct tSearchQuery {
    std::array<tSearchTerm, 4> Terms;
    tSearchJoin Pair1 = tSearchJoin::And;
    tSearchJoin Pair2 = tSearchJoin::And;
    tSearchJoin Between = tSearchJoin::Or; // between the pairs: And or Or
    int Mode = 0;                      // 0 term 1, 1 terms 1-2, 2 all four shown
};

// Trims the terms, moves later terms and pairs up into empty places and orders a "között" pair. False when
// no term is left (the caller says "Semmit nem adott meg!?").
bool TidySearchQuery(tSearchQuery &query);

// Tests verses against a tidied query. Each line is stripped of its codes once and folded at most twice
// (case kept and not), whatever the number of terms.
class tSearchMatcher {
public:
    explicit tSearchMatcher(const tSearchQuery &query);
    bool Matches(const tLiteralBase &verse) const;
    // The same on the verse's folded text kept by the search (tSearchTexts): its lines stripped and folded with
    // their case kept, joined by line breaks.
    bool Matches(const tLiteralBase &verse, std::string_view folded) const;
    // False when a term holds a line break, which the folded text uses between lines.
    bool TakesFoldedText() const { return m_takesFolded; }

    // One folded line against one folded term; exposed for the table of cases.
    static bool TermTest(std::string_view line, std::string_view term, bool word);
    // Some word start of the line lies between low and high (each compared over its own length).
    static bool RangeTest(std::string_view line, std::string_view low, std::string_view high);

private:
    struct Term {
        std::string Folded;
        bool Word = false;
        bool Case = false;
    };
    std::array<Term, 4> m_terms;
    std::array<tSearchJoin, 2> m_pairs{};
    tSearchJoin m_between = tSearchJoin::Or;
    bool m_takesFolded = true;

    // Empty terms count as found, and so does the second term of a "között" pair, which its range test stands for.
    std::array<bool, 4> Unfound() const;
    bool Value(const std::array<bool, 4> &found) const;
};

// The search's folded copy of the verse texts: each verse's lines stripped of their codes and folded with their
// case kept, joined by line breaks, one block per store. A search reads it in place of folding every line each
// time; a verse whose lines changed since (told by the lines' serial) it folds as it reads it, and the next
// search folds it again into the copy. The search dialog keeps one for the run.
class tSearchTexts {
public:
    tSearchTexts();
    ~tSearchTexts();
    tSearchTexts(const tSearchTexts &) = delete;
    tSearchTexts &operator=(const tSearchTexts &) = delete;

    // Folds the shown stores that have no texts yet, and again the verses of those in which the last search met
    // a change, on up to workers threads; forgets the stores that are no longer in the list. A search checks
    // every verse's serial itself and folds a changed one as it reads it.
    void Update(const tKotetList &stores, const std::vector<int32_t> &lmrFlags, unsigned workers);
    // The same on a thread of its own, as the search dialog does when it opens, while the operator types; the next
    // Update, and Wait, wait for it. The stores must not change until then.
    void StartUpdate(const tKotetList &stores, std::vector<int32_t> lmrFlags, unsigned workers);
    void Wait();
    // The bytes held, for the benchmarks.
    size_t Bytes() const;

    struct tVerseText {
        uint32_t Serial = 0;  // of the lines it was folded from (tTxtBuf::Serial)
        uint32_t Offset = 0;  // in the store's text
        uint32_t Size = None; // None: the verse is folded at each search (a line of it holds a line break)
        static constexpr uint32_t None = UINT32_MAX;
    };
    struct tStoreTexts;
    // The texts of a store; nullptr when it has none.
    const tStoreTexts *Store(const tKotet *store) const;

private:
    void UpdateNow(const tKotetList &stores, const std::vector<int32_t> &lmrFlags, unsigned workers);

    std::unordered_map<const tKotet *, std::unique_ptr<tStoreTexts>> m_stores;
    std::jthread m_pending; // last: it ends before the texts go
};

// Runs over every song of the stores the profile shows and puts the hits into hits, in store order (emptied first;
// a list kept between searches spares growing it again). progress is called on the calling thread before each
// song with the percent and returns false to stop (the hits of the songs before are kept). The songs are searched
// on up to workers threads, in runs handed out in order; the calls and the hits are those of one thread.
using tSearchProgress = std::function<bool(int percent)>;
// The cores, at most 8: the search waits for its slowest run, and more threads only cost their start.
unsigned DefaultSearchWorkers();
// With texts, the search brings them up to date first and reads the verses' folded texts from them.
void SearchStores(const tKotetList &stores, const std::vector<int32_t> &lmrFlags, const tSearchMatcher &matcher,
                  std::vector<tVersszak *> &hits, const tSearchProgress &progress = {},
                  unsigned workers = DefaultSearchWorkers(), tSearchTexts *texts = nullptr);

// The text of the progress label: k div 5 bars, then k and "%".
std::string SearchProgressText(int percent);
