/*
 * Tests the search dialog's logic. TidySearchQuery tidies a query of up to four terms joined in
 * pairs, and tSearchMatcher decides whether a verse matches. SearchStores runs a matcher over the
 * stores, skipping those whose flag hides them, fills a hit list, reports progress and stops when
 * the callback returns false. Matches runs every table case both through the matcher alone and
 * through SearchStores with kept folded texts, and the two answers must agree. Further tests
 * compare the fast search with a plain definition, check the kept texts as the stores change,
 * compare many threads with one, and cover hiding, progress and stopping.
 */
#include "app/uSearchFormLogic.h"

#include "core/uRoutines.h"
#include "store/uTxTar.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Terms are filled from index 0, and any term not given keeps tSearchQuery's default. By default
// both pairs are joined with And, the pairs with Or, and the mode is 2.
tSearchQuery Query(const std::vector<tSearchTerm> &terms, tSearchJoin pair1 = tSearchJoin::And,
                   tSearchJoin pair2 = tSearchJoin::And, tSearchJoin between = tSearchJoin::Or, int mode = 2)
{
    tSearchQuery q;
    for (size_t i = 0; i < terms.size(); ++i)
        q.Terms[i] = terms[i];
    q.Pair1 = pair1;
    q.Pair2 = pair2;
    q.Between = between;
    q.Mode = mode;
    return q;
}

// The query is taken by value because TidySearchQuery changes it. The second search wraps the
// lines in a single store, song and verse, searches with flag 3, no progress callback and one
// worker, and passes tSearchTexts so that the kept folded text is used.
bool Matches(tSearchQuery q, const std::vector<std::string> &lines)
{
    EXPECT_TRUE(TidySearchQuery(q));
    tVersszak verse;
    verse.Lines = lines;
    const bool hit = tSearchMatcher(q).Matches(verse);
    // The search the dialog runs reads the verse's folded text that it keeps: the same answer.
    tKotetList stores;
    stores.push_back(std::make_unique<tKotet>());
    auto kept = std::make_unique<tVersszak>();
    kept->Lines = lines;
    stores[0]->AddVers(std::make_unique<tVers>("ének"))->AddVersszak(std::move(kept));
    tSearchTexts texts;
    std::vector<tVersszak *> hits;
    SearchStores(stores, {3}, tSearchMatcher(q), hits, {}, 1, &texts);
    EXPECT_EQ(!hits.empty(), hit) << "with the kept folded text";
    return hit;
}

// One table row: a label for the failure message, the query, the verse's lines, and whether the
// verse should be a hit.
struct MatchCase {
    const char *what;
    tSearchQuery query;
    std::vector<std::string> lines;
    bool hit;
};

using O = tSearchJoin;
// word asks for a whole-word match, and kase keeps case, as PlainTermHit below reads them.
const tSearchTerm T(const char *text, bool word = false, bool kase = false) { return {text, word, kase}; }

// The plain definition of one term: found in the line stripped and folded, on word edges when asked.
bool PlainTermHit(const std::string &line, const tSearchTerm &term)
{
    // Accents are always folded, and case only when Case is false. Example: the line "A SZARVAS"
    // and the term "szarvas" with Word set both fold to the same text. The term is found at 2,
    // text[1] is a space, and 2+7 reaches the end, so it is a hit.
    const std::string text = FoldAccents(StripEscapes(line), !term.Case);
    const std::string folded = FoldAccents(term.Text, !term.Case);
    const auto gap = [&](size_t at) { return at == text.size() || text[at] == ' ' || text[at] == '\t'; };
    // Each new search starts one byte after the last find, so overlapping places are tried too. In
    // "lelkemlelkem" the whole word "lelkem" fails at 0, because 'l' follows it, and at 6, because
    // 'm' comes before it.
    for (size_t at = text.find(folded); at != std::string::npos; at = text.find(folded, at + 1))
        if (!term.Word || ((at == 0 || gap(at - 1)) && gap(at + folded.size())))
            return true;
    return false;
}

} // namespace

TEST(SearchFormLogic, MatcherTable)
{
    const std::vector<std::string> psalm = {"Mint a \\GD;szép híves patakra,", "A szarvas kívánkozik"};
    // In the között rows, "sz" and "szb" bound "szarvas" because "sza" sorts below "szb". "a ki"
    // is no hit for kik to kiz because the line ends first and "ki" sorts below "kik".
    const std::vector<MatchCase> cases = {
        {"part of a word", Query({T("patak")}), psalm, true},
        {"whole word refuses a part", Query({T("patak", true)}), psalm, false},
        {"the comma belongs to the word", Query({T("patakra", true)}), psalm, false},
        {"whole word between spaces", Query({T("szarvas", true)}), psalm, true},
        {"whole word at the line's start", Query({T("a", true)}), psalm, true},
        {"codes are stripped first", Query({T("a szep")}), psalm, true},
        {"accents and case folded", Query({T("SZEP HIVES")}), psalm, true},
        {"lower case without accents finds capitals", Query({T("kivankozik")}), {"A SZARVAS KÍVÁNKOZIK"}, true},
        {"case kept: capitals differ", Query({T("szarvas", false, true)}), {"A SZARVAS"}, false},
        {"case kept: accents still folded", Query({T("Kivan", false, true)}), {"Kívánkozik"}, true},
        {"and: both lines", Query({T("mint"), T("szarvas")}), psalm, true},
        {"and: one missing", Query({T("mint"), T("oroszlan")}), psalm, false},
        {"or: the second alone", Query({T("oroszlan"), T("szarvas")}, O::Or), psalm, true},
        {"or: neither", Query({T("oroszlan"), T("tigris")}, O::Or), psalm, false},
        {"or with an empty second is the first alone", Query({T("oroszlan"), T("")}, O::Or), psalm, false},
        {"között: a word start in range", Query({T("sz"), T("szb")}, O::Between), {"a szarvas"}, true},
        {"között: reversed terms alike", Query({T("szb"), T("sz")}, O::Between), {"a szarvas"}, true},
        {"között: out of range", Query({T("t"), T("u")}, O::Between), psalm, false},
        {"között: inside a word is no start", Query({T("arv"), T("arw")}, O::Between), {"szarvas"}, false},
        {"között: the line's end bounds the compare", Query({T("kik"), T("kiz")}, O::Between), {"a ki"}, false},
        {"pairs and: both pairs", Query({T("mint"), T(""), T("szarvas")}, O::And, O::And, O::And), psalm, true},
        {"pairs and: second pair fails", Query({T("mint"), T(""), T("tigris")}, O::And, O::And, O::And), psalm,
         false},
        {"pairs or: the second pair alone", Query({T("tigris"), T(""), T("szarvas")}), psalm, true},
        {"mode 0 hides term 2", Query({T("mint"), T("tigris")}, O::And, O::And, O::Or, 0), psalm, true},
        {"mode 1 hides pair 2", Query({T("tigris"), T(""), T("mint")}, O::And, O::And, O::Or, 1), psalm, false},
        {"hidden között counts as és", Query({T("mint"), T("zzz")}, O::Between, O::And, O::Or, 0), psalm, true},
        {"term 1 empty: term 2 searched", Query({T(""), T("szarvas")}), psalm, true},
        {"pair 1 empty: pair 2 moves up", Query({T(""), T(""), T("tigris")}), psalm, false},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(Matches(c.query, c.lines), c.hit) << c.what;
}

TEST(SearchFormLogic, FastSearchAgreesWithThePlainDefinition)
{
    // Tricky lines with 0 to 17 bytes put in front, so every place falls on each byte of an eight-byte step and
    // on the short rest at the end.
    const std::string lines[] = {
        "\\GD;Mint a szép \\GA;híves pa\\GHm;takra",
        "Lelkem ÚGY óhajt\\.Uramra,\\b lelkem",
        "sz\\Barvas\\b\tszarvas\\_szarvasok szarva",
        "ÁRVÍZTŰRŐ tükörfúrógép – 🎵 ä lelkemlelkem",
        "a\\\\b ab\\ aab",
    };
    const tSearchTerm terms[] = {
        {"szarvas"}, {"szarvas", true}, {"Lelkem", false, true}, {"lelkem", true, true}, {"LELKEM", true},
        {"uramra,"}, {"ohajt", true}, {"y uramra"}, {"tukorfurogep ? ?"}, {"Arvizturo", false, true},
        {"a"}, {"a", true}, {"b", true}, {"\\b"}, {"szarvas-szarvasok"}, {"pa takra"}, {"takra"}, {"s"},
    };
    for (const std::string &line : lines)
        for (size_t n = 0; n <= 17; ++n) {
            // The line is padded with n bytes of 'x', plus a space when n is odd. For example, n=3
            // gives "xxx " in front of the line, so a word edge at the line's start is tried both
            // after a letter and after a gap.
            const std::string padded = std::string(n, 'x') + (n % 2 ? " " : "") + line;
            // Mode 0 with a single term tests that term alone against PlainTermHit.
            for (const tSearchTerm &term : terms)
                EXPECT_EQ(Matches(Query({term}, O::And, O::And, O::Or, 0), {padded}), PlainTermHit(padded, term))
                    << padded << " / " << term.Text << " word " << term.Word << " case " << term.Case;
        }
}

TEST(SearchFormLogic, KeptFoldedTextsFollowEveryChangeOfTheStores)
{
    // Stores of verses made of words, codes, accents and gaps; queries of every kind. The search with the texts it
    // keeps must give the hits of folding every line each time, also after verses, songs and stores change.
    const char *const words[] = {"Áldjad", "lelkem", "\\GD;Urat", "szép", "szarvas,", "\\Bhíves\\b", "ŐRÖK",
                                 "a\\.b", "x\\_y", "\\?Kx;kegyelem", "\\Gunclosed", "\t", "", "🎵", "ének"};
    // The fixed seed makes a linear congruential sequence, so every run builds the same stores.
    // next(n) gives 0 to n-1 from the bits above the lowest eight.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const auto line = [&] {
        std::string text;
        for (uint32_t w = next(6); w > 0; --w)
            text += std::string(words[next(std::size(words))]) + (next(4) ? " " : "");
        return text;
    };
    const auto verse = [&] {
        auto v = std::make_unique<tVersszak>();
        for (uint32_t l = next(5); l > 0; --l)
            v->Lines.push_back(line());
        return v;
    };
    tKotetList stores;
    for (int k = 0; k < 3; ++k) {
        auto store = std::make_unique<tKotet>();
        for (int s = 0; s < 300; ++s) {
            tVers *song = store->AddVers(std::make_unique<tVers>("ének"));
            for (uint32_t v = next(4); v > 0; --v)
                song->AddVersszak(verse());
        }
        stores.push_back(std::move(store));
    }
    const std::vector<tSearchQuery> queries = {
        Query({T("aldjad")}),
        Query({T("lelkem", true), T("urat")}, O::Or),
        Query({T("Szep", false, true), T("hives", true)}),
        Query({T("szarvas,", true), T("orok", true, true), T("a b"), T("x-y")}, O::Or, O::And, O::And),
        Query({T("kegyelem"), T(""), T("?", true)}),
        Query({T("l"), T("sz")}, O::Between),
        Query({T("A"), T("U", false, true)}, O::Between, O::And, O::Or, 1),
        Query({T("ének"), T(""), T("Áldjad lelkem", false, true), T("urat")}, O::And, O::Between, O::Or),
    };
    tSearchTexts texts;
    // Each query is searched with three workers twice: once folding every line, and once with the
    // kept texts. The two hit lists must match in content and order.
    const auto check = [&](const char *when, const std::vector<int32_t> &flags) {
        for (tSearchQuery q : queries) {
            ASSERT_TRUE(TidySearchQuery(q));
            const tSearchMatcher matcher(q);
            std::vector<tVersszak *> folded, kept;
            SearchStores(stores, flags, matcher, folded, {}, 3);
            SearchStores(stores, flags, matcher, kept, {}, 3, &texts);
            EXPECT_EQ(kept, folded) << when << ": " << q.Terms[0].Text;
        }
    };
    // Wait is called before the first check, and Bytes is then above zero, so the first searches
    // already read finished kept texts.
    texts.StartUpdate(stores, {3, 3, 3}, 2); // as the dialog does when it opens
    texts.Wait();
    EXPECT_GT(texts.Bytes(), 0u);
    check("made before the first search", {3, 3, 3});
    check("the texts kept", {3, 3, 3});
    // The second store is hidden by its flag 2.
    check("a store hidden", {3, 2, 3});

    // The first verse with lines at or after song s.
    const auto verseWithLines = [&](const tKotet &store, int s) {
        for (;; ++s)
            for (int v = 0; v < store.GetVers(s)->VersszakCount(); ++v)
                if (!store.GetVers(s)->GetVersszak(v)->Lines.empty())
                    return store.GetVers(s)->GetVersszak(v);
    };
    // Each change is of a different kind: a verse added at a song's end, a first line replaced, a
    // verse put in at position 0, and a new song put in at index 5. The kept texts must follow
    // every one of them.
    stores[0]->GetVers(7)->AddVersszak(verse());
    verseWithLines(*stores[0], 8)->Lines.set(0, "Áldjad szép lelkem");
    stores[1]->GetVers(3)->AddVersszak(verse(), 0);
    stores[2]->AddVers(std::make_unique<tVers>("új"), 5)->AddVersszak(verse());
    for (int s = 0; s < 300; ++s) // more changed verses than unchanged ones: the store is folded anew
        for (int v = 0; v < stores[1]->GetVers(s)->VersszakCount(); ++v)
            stores[1]->GetVers(s)->GetVersszak(v)->Lines.push_back("Urat áldjad");
    check("verses, songs and lines changed", {3, 3, 3});
    check("and folded again", {3, 3, 3});
    texts.StartUpdate(stores, {3, 3, 3}, 2);
    // StartUpdate is not followed by Wait here, so the search runs while the update may still be
    // going on.
    check("while the texts are brought up to date", {3, 3, 3});

    verseWithLines(*stores[0], 20)->Lines.set(0, "ál\ndjad"); // a line break inside a line
    check("a line holding a line break", {3, 3, 3});
    // With the first store gone, only two flags are passed for the two stores that are left.
    stores.erase(stores.begin());
    check("a store gone", {3, 3});
}

TEST(SearchFormLogic, TidyMovesTermsAndPairs)
{
    // The blank first term drops out, so " bárány " moves up, trimmed and still a whole word. With
    // one term left, the Or join becomes And.
    tSearchQuery q = Query({T("  "), T(" bárány ", true), T(""), T("")}, O::Or);
    ASSERT_TRUE(TidySearchQuery(q));
    EXPECT_EQ(q.Terms[0].Text, "bárány");
    EXPECT_TRUE(q.Terms[0].Word);
    EXPECT_EQ(q.Terms[1].Text, "");
    EXPECT_EQ(q.Pair1, O::And);

    // Pair 1 is empty, so pair 2 moves up together with its Between join. Its terms are put in
    // order, alfa before zeta, and Pair2 is reset to And.
    q = Query({T(""), T(""), T("zeta"), T("alfa")}, O::Or, O::Between);
    ASSERT_TRUE(TidySearchQuery(q));
    EXPECT_EQ(q.Terms[0].Text, "alfa"); // ordered
    EXPECT_EQ(q.Terms[1].Text, "zeta");
    EXPECT_EQ(q.Pair1, O::Between);
    EXPECT_EQ(q.Pair2, O::And);
    EXPECT_EQ(q.Terms[2].Text, "");

    // A Between join with only one term becomes And.
    q = Query({T("egy"), T("")}, O::Between);
    ASSERT_TRUE(TidySearchQuery(q));
    EXPECT_EQ(q.Pair1, O::And);

    // A query holding only blanks and tabs is refused.
    q = Query({T(" "), T("\t")});
    EXPECT_FALSE(TidySearchQuery(q));
}

TEST(SearchFormLogic, SearchOnSeveralThreadsGivesTheCallsAndHitsOfOne)
{
    // Three stores, the middle one hidden, each longer than a run of songs: some verses hit, some songs have none.
    tKotetList stores;
    for (int k = 0; k < 3; ++k) {
        auto store = std::make_unique<tKotet>();
        store->Name = "tár" + std::to_string(k);
        // The stores hold 600, 637 and 674 songs.
        for (int s = 0; s < 600 + k * 37; ++s) {
            tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(s + 1) + ". ének"));
            // Song s has s%4 verses, so every fourth song has none. A verse hits when (s*7+v)%5 is
            // 0.
            for (int v = 0; v < s % 4; ++v) {
                auto verse = std::make_unique<tVersszak>();
                verse->Lines = {"Dicsérjétek " + std::to_string(s), (s * 7 + v) % 5 == 0 ? "Áldjad lelkem" : "Urat"};
                song->AddVersszak(std::move(verse));
            }
        }
        stores.push_back(std::move(store));
    }
    tSearchQuery q = Query({T("aldjad")});
    ASSERT_TRUE(TidySearchQuery(q));
    const tSearchMatcher matcher(q);
    struct Run {
        std::vector<tVersszak *> hits;
        std::vector<int> percents;
    };
    const auto search = [&](unsigned workers, size_t stopAt) {
        Run run;
        // The callback returns false on call number stopAt+1 and so stops the search; size_t(-1)
        // never stops it.
        SearchStores(stores, {3, 2, 3}, matcher, run.hits, [&](int p) {
            if (run.percents.size() == stopAt)
                return false;
            run.percents.push_back(p);
            return true;
        }, workers);
        return run;
    };
    for (const size_t stopAt : {size_t(-1), size_t(0), size_t(1), size_t(255), size_t(256), size_t(257), size_t(900)}) {
        const Run one = search(1, stopAt);
        if (stopAt == size_t(-1)) {
            // There is one progress call per song of the shown stores: 600 + 674 = 1274.
            EXPECT_EQ(one.percents.size(), 600u + 674u) << "every song of the shown stores";
            EXPECT_GT(one.hits.size(), 100u);
        }
        // With 2, 3 and 8 workers, both the hits and the progress values must equal the
        // single-thread run exactly, in order.
        for (const unsigned workers : {2u, 3u, 8u}) {
            const Run many = search(workers, stopAt);
            EXPECT_EQ(many.hits, one.hits) << workers << " threads, stop at " << stopAt;
            EXPECT_EQ(many.percents, one.percents) << workers << " threads, stop at " << stopAt;
        }
    }
}

TEST(SearchFormLogic, StoresHiddenSkippedProgressAndStop)
{
    tKotetList stores;
    for (int k = 0; k < 2; ++k) {
        auto store = std::make_unique<tKotet>();
        store->Name = "tár" + std::to_string(k);
        for (int s = 0; s < 4; ++s) {
            tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(s + 1) + ". ének"));
            auto verse = std::make_unique<tVersszak>();
            verse->Lines = {"Áldjad lelkem az Urat"};
            song->AddVersszak(std::move(verse));
        }
        stores.push_back(std::move(store));
    }
    tSearchQuery q = Query({T("aldjad")});
    ASSERT_TRUE(TidySearchQuery(q));
    const tSearchMatcher matcher(q);

    std::vector<int> percents;
    // The list starts with one entry, so the count below shows that SearchStores clears it first.
    std::vector<tVersszak *> hits{nullptr};
    SearchStores(stores, {3, 3}, matcher, hits, [&](int p) {
        percents.push_back(p);
        return true;
    });
    EXPECT_EQ(hits.size(), 8u) << "what the list held before is gone";
    // The values step by 100/8 per song and are truncated: song index 3 gives 300/8 = 37.
    EXPECT_EQ(percents, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87}));

    SearchStores(stores, {3, 2}, matcher, hits);
    EXPECT_EQ(hits.size(), 4u) << "store 2 hidden";
    EXPECT_EQ(hits.front()->Store(), stores[0].get());

    int calls = 0;
    // The callback allows three calls and returns false on the fourth, before the fourth song is
    // searched, so three hits remain.
    SearchStores(stores, {3, 3}, matcher, hits, [&](int) { return ++calls <= 3; });
    EXPECT_EQ(hits.size(), 3u) << "hits found before the stop are kept";
    EXPECT_EQ(SearchProgressText(37), "|||||||37%");
}
