#include "app/uSearchFormLogic.h"

#include "core/uRoutines.h"
#include "store/uTxTarLib.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>

namespace {

bool IsGap(char c) { return c == ' ' || c == '\t'; }
bool WordStart(std::string_view line, size_t at) { return at == 0 || IsGap(line[at - 1]); }
// In a verse's folded text a line break is a line's edge as well.
bool IsEdge(char c) { return IsGap(c) || c == '\n'; }

// A byte of the text as the term compares it: with NoCase the text is searched as if upper-cased (the term is),
// which for ASCII text changes only a..z.
template <bool NoCase> char AsTerm(char c)
{
    if constexpr (NoCase)
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return c;
}

// Whether the bytes at p equal the term's from the k-th on; terms are a few letters, too short for a call.
template <bool NoCase> bool SameFrom(const char *p, std::string_view term, size_t k)
{
    for (; k < term.size(); ++k)
        if (AsTerm<NoCase>(p[k]) != term[k])
            return false;
    return true;
}

// The eight bytes at p ready to be compared with a term's byte c: with NoCase and a letter c, the 0x20 bit of
// each byte is set, so that both cases of the letter (and only they) equal c with its bit set.
template <bool NoCase> uint64_t Probe(const char *p, char &c)
{
    uint64_t w = LoadBytes8(p);
    if (NoCase && c >= 'A' && c <= 'Z') {
        w |= 0x2020202020202020ull;
        c = static_cast<char>(c | 0x20);
    }
    return w;
}

// The first place at or after from where term (not empty) starts in line, or npos. Lines are short, so the
// library's find spends most of its time starting memchr; this tests eight places a step by the term's first
// and last byte and compares the rest only there. With NoCase the line is searched as if upper-cased.
template <bool NoCase> size_t FindTerm(std::string_view line, std::string_view term, size_t from)
{
    const size_t size = term.size();
    if (line.size() < size)
        return std::string_view::npos;
    const size_t lastStart = line.size() - size;
    const char *h = line.data();
    size_t at = from;
    for (; at + 7 <= lastStart; at += 8) {
        char first = term.front();
        char last = term.back();
        const uint64_t starts = Probe<NoCase>(h + at, first);
        const uint64_t ends = Probe<NoCase>(h + at + size - 1, last);
        for (uint64_t hits = EqualBytes8(starts, first) & EqualBytes8(ends, last); hits != 0; hits &= hits - 1) {
            const size_t start = at + static_cast<size_t>(std::countr_zero(hits)) / 8;
            if (SameFrom<NoCase>(h + start, term, 1))
                return start;
        }
    }
    for (; at <= lastStart; ++at)
        if (SameFrom<NoCase>(h + at, term, 0))
            return at;
    return std::string_view::npos;
}

// Moves the whole term (text and its two boxes) into an empty place.
void MoveTerm(tSearchTerm &to, tSearchTerm &from)
{
    to = std::move(from);
    from = tSearchTerm{};
}

// A "között" pair with both terms in order; with the first term alone it becomes "és".
void TidyBetween(tSearchTerm &low, tSearchTerm &high, tSearchJoin &op)
{
    if (op != tSearchJoin::Between)
        return;
    if (high.Text.empty())
        op = tSearchJoin::And;
    else if (high.Text < low.Text)
        std::swap(low.Text, high.Text);
}

} // namespace

bool TidySearchQuery(tSearchQuery &query)
{
    auto &t = query.Terms;
    for (auto &term : t)
        term.Text = Trim(term.Text);
    if (t[0].Text.empty()) {
        MoveTerm(t[0], t[1]);
        query.Pair1 = tSearchJoin::And;
    }
    if (t[2].Text.empty()) {
        MoveTerm(t[2], t[3]);
        query.Pair2 = tSearchJoin::And;
    }
    if (t[0].Text.empty()) {
        MoveTerm(t[0], t[2]);
        MoveTerm(t[1], t[3]);
        query.Pair1 = query.Pair2;
        if (query.Pair2 == tSearchJoin::Between)
            query.Pair2 = tSearchJoin::And;
    }
    TidyBetween(t[0], t[1], query.Pair1);
    TidyBetween(t[2], t[3], query.Pair2);
    return !t[0].Text.empty();
}

// ---- tSearchMatcher ----------------------------------------------------------------------------------------

tSearchMatcher::tSearchMatcher(const tSearchQuery &query)
{
    const int shown = query.Mode <= 0 ? 1 : query.Mode == 1 ? 2 : 4;
    for (int i = 0; i < 4; ++i) {
        const tSearchTerm &term = query.Terms[static_cast<size_t>(i)];
        if (i >= shown || term.Text.empty())
            continue;
        m_terms[static_cast<size_t>(i)] = Term{FoldAccents(term.Text, !term.Case), term.Word, term.Case};
    }
    m_pairs = {query.Mode >= 1 ? query.Pair1 : tSearchJoin::And, query.Mode >= 2 ? query.Pair2 : tSearchJoin::And};
    for (int p = 0; p < 2; ++p) {
        Term &low = m_terms[static_cast<size_t>(2 * p)];
        Term &high = m_terms[static_cast<size_t>(2 * p + 1)];
        if (m_pairs[static_cast<size_t>(p)] != tSearchJoin::Between)
            continue;
        if (low.Folded.empty() || high.Folded.empty()) {
            m_pairs[static_cast<size_t>(p)] = tSearchJoin::And;
            continue;
        }
        // The range is compared on the line folded with the first term's case option.
        high.Case = low.Case;
        high.Folded = FoldAccents(query.Terms[static_cast<size_t>(2 * p + 1)].Text, !low.Case);
    }
    m_between = query.Mode >= 2 ? query.Between : tSearchJoin::Or;
    for (const Term &term : m_terms)
        m_takesFolded = m_takesFolded && term.Folded.find('\n') == std::string::npos;
}

namespace {

// The term in text, on word edges when word; edge tells which bytes end a word besides the text's two ends.
template <bool (*Edge)(char), bool NoCase = false>
bool FindWord(std::string_view text, std::string_view term, bool word)
{
    if (term.empty())
        return true;
    for (size_t at = FindTerm<NoCase>(text, term, 0); at != std::string_view::npos;
         at = FindTerm<NoCase>(text, term, at + 1)) {
        if (!word)
            return true;
        const size_t end = at + term.size();
        if ((at == 0 || Edge(text[at - 1])) && (end == text.size() || Edge(text[end])))
            return true;
    }
    return false;
}

} // namespace

bool tSearchMatcher::TermTest(std::string_view line, std::string_view term, bool word)
{
    return FindWord<IsGap>(line, term, word);
}

bool tSearchMatcher::RangeTest(std::string_view line, std::string_view low, std::string_view high)
{
    for (size_t at = 0; at < line.size(); ++at) {
        if (!WordStart(line, at) || IsGap(line[at]))
            continue;
        // Both comparisons take at most the rest of the line.
        if (line.compare(at, low.size(), low) >= 0 && line.compare(at, high.size(), high) <= 0)
            return true;
    }
    return false;
}

bool tSearchMatcher::Value(const std::array<bool, 4> &found) const
{
    bool pair[2];
    for (size_t p = 0; p < 2; ++p) {
        const bool first = found[2 * p];
        const bool second = found[2 * p + 1];
        switch (m_pairs[p]) {
        case tSearchJoin::Or:
            pair[p] = first || (second && !m_terms[2 * p + 1].Folded.empty());
            break;
        default: // "között" keeps its one flag in the first place and the second as found
            pair[p] = first && second;
            break;
        }
    }
    if (m_between == tSearchJoin::And)
        return pair[0] && pair[1];
    const bool pair2Given = !m_terms[2].Folded.empty() || !m_terms[3].Folded.empty();
    return pair[0] || (pair2Given && pair[1]);
}

std::array<bool, 4> tSearchMatcher::Unfound() const
{
    std::array<bool, 4> found{};
    for (size_t i = 0; i < 4; ++i)
        found[i] = m_terms[i].Folded.empty();
    for (int p = 0; p < 2; ++p)
        if (m_pairs[static_cast<size_t>(p)] == tSearchJoin::Between)
            found[static_cast<size_t>(2 * p + 1)] = true;
    return found;
}

namespace {

// The folded text upper-cased, in a buffer of the thread's that the next call reuses.
std::string_view UpperCased(std::string_view folded)
{
    thread_local std::string buffer; // kept between verses and only grown
    if (buffer.size() < folded.size())
        buffer.resize(folded.size());
    return {buffer.data(), FoldAccents(folded, true, buffer.data())}; // folded text is ASCII: a..z upper-cased
}

// The range test on each line of a verse's folded text, so that the two comparisons stay inside a line.
bool RangeTestLines(std::string_view text, std::string_view low, std::string_view high)
{
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (tSearchMatcher::RangeTest(text.substr(start, end - start), low, high))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool tSearchMatcher::Matches(const tLiteralBase &verse, std::string_view folded) const
{
    // The verse's value only grows as its lines find terms, so the lines taken together give what testing them
    // one by one gives. A verse without lines is never a hit.
    if (verse.Lines.empty())
        return false;
    std::array<bool, 4> found = Unfound();
    for (size_t i = 0; i < 4; ++i) {
        if (found[i])
            continue;
        const Term &term = m_terms[i];
        if (i % 2 == 0 && m_pairs[i / 2] == tSearchJoin::Between)
            found[i] = RangeTestLines(term.Case ? folded : UpperCased(folded), term.Folded, m_terms[i + 1].Folded);
        else if (term.Case)
            found[i] = FindWord<IsEdge>(folded, term.Folded, term.Word);
        else
            found[i] = FindWord<IsEdge, true>(folded, term.Folded, term.Word);
    }
    return Value(found);
}

bool tSearchMatcher::Matches(const tLiteralBase &verse) const
{
    std::array<bool, 4> found = Unfound();
    // Buffers kept between verses and only grown: a search asks for a few hundred thousand lines.
    thread_local std::array<std::string, 3> buffers; // plain text, folded upper-cased, folded with case kept
    std::string &plain = buffers[0];
    std::string &upper = buffers[1];
    std::string &kept = buffers[2];
    for (const std::string_view raw : verse.Lines) {
        if (plain.size() < raw.size())
            for (std::string &buffer : buffers)
                buffer.resize(raw.size());
        bool need[2] = {false, false};
        for (size_t i = 0; i < 4; ++i)
            if (!found[i])
                need[m_terms[i].Case ? 1 : 0] = true;
        const std::string_view text(plain.data(), StripEscapes(raw, plain.data()));
        const size_t size = need[0] && need[1] ? FoldAccents(text, kept.data(), upper.data())
                            : need[0]          ? FoldAccents(text, true, upper.data())
                                               : FoldAccents(text, false, kept.data());
        const std::string_view folded[2] = {{upper.data(), size}, {kept.data(), size}};
        for (size_t i = 0; i < 4; ++i) {
            if (found[i])
                continue;
            const Term &term = m_terms[i];
            const std::string_view line = folded[term.Case ? 1 : 0];
            const bool between = i % 2 == 0 && m_pairs[i / 2] == tSearchJoin::Between;
            found[i] = between ? RangeTest(line, term.Folded, m_terms[i + 1].Folded)
                               : TermTest(line, term.Folded, term.Word);
        }
        if (Value(found))
            return true;
    }
    return false;
}

// ---- tSearchTexts ------------------------------------------------------------------------------------------

struct tSearchTexts::tStoreTexts {
    std::vector<uint32_t> SongFirst; // where each song's verses start in Verses, and their count at the end
    std::vector<tVerseText> Verses;  // in song and verse order
    std::string Text;                // the folded texts back to back
    size_t Used = 0;                 // the bytes of Text the verses refer to; the rest was left by changed verses
    // A search met songs or verses that changed since they were folded (and folded those itself): the next
    // search folds them again before it starts.
    mutable std::atomic<bool> Stale{false};
};

namespace {

using tStoreTexts = tSearchTexts::tStoreTexts;
using tVerseText = tSearchTexts::tVerseText;

// Appends the lines stripped of their codes and folded with their case kept, a line break between two. False,
// with text as it was, when a line holds a line break of its own: such a verse is folded at each search.
bool AppendFolded(const tTxtBuf &lines, std::string &text)
{
    thread_local std::string plain; // kept between verses and only grown
    const size_t start = text.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view raw = lines[i];
        if (raw.find('\n') != std::string_view::npos) {
            text.resize(start);
            return false;
        }
        if (plain.size() < raw.size())
            plain.resize(raw.size());
        const size_t stripped = StripEscapes(raw, plain.data());
        const size_t at = text.size() + (i > 0 ? 1 : 0);
        text.resize(at + stripped);
        if (i > 0)
            text[at - 1] = '\n';
        text.resize(at + FoldAccents({plain.data(), stripped}, false, text.data() + at));
    }
    return true;
}

void FoldVerse(tStoreTexts &texts, tVerseText &entry, const tVersszak &verse)
{
    const size_t offset = texts.Text.size();
    entry.Size = tVerseText::None;
    if (AppendFolded(verse.Lines, texts.Text) && texts.Text.size() < tVerseText::None) {
        entry.Offset = static_cast<uint32_t>(offset);
        entry.Size = static_cast<uint32_t>(texts.Text.size() - offset);
        texts.Used += entry.Size;
    } else {
        texts.Text.resize(offset);
    }
    entry.Serial = verse.Lines.Serial();
}

// Folds every verse of the store.
void Rebuild(tStoreTexts &texts, const tKotet &store)
{
    std::vector<uint32_t>().swap(texts.SongFirst);
    std::vector<tVerseText>().swap(texts.Verses);
    std::string().swap(texts.Text);
    texts.Used = 0;
    size_t verses = 0;
    size_t bytes = 0; // folding never lengthens a line
    for (int s = 0; s < store.VersCount(); ++s) {
        const tVers &song = *store.GetVers(s);
        verses += static_cast<size_t>(song.VersszakCount());
        for (int v = 0; v < song.VersszakCount(); ++v)
            for (const std::string_view line : song.GetVersszak(v)->Lines)
                bytes += line.size() + 1;
    }
    texts.SongFirst.reserve(static_cast<size_t>(store.VersCount()) + 1);
    texts.Verses.reserve(verses);
    texts.Text.reserve(bytes);
    for (int s = 0; s < store.VersCount(); ++s) {
        const tVers &song = *store.GetVers(s);
        texts.SongFirst.push_back(static_cast<uint32_t>(texts.Verses.size()));
        for (int v = 0; v < song.VersszakCount(); ++v)
            FoldVerse(texts, texts.Verses.emplace_back(), *song.GetVersszak(v));
    }
    texts.SongFirst.push_back(static_cast<uint32_t>(texts.Verses.size()));
    if (texts.Text.capacity() > texts.Text.size() + texts.Text.size() / 8)
        texts.Text.shrink_to_fit();
}

// Whether the texts were made for the songs and verses the store holds now.
bool SameShape(const tStoreTexts &texts, const tKotet &store)
{
    const auto &first = texts.SongFirst;
    if (first.size() != static_cast<size_t>(store.VersCount()) + 1)
        return false;
    for (int s = 0; s < store.VersCount(); ++s)
        if (first[static_cast<size_t>(s) + 1] - first[static_cast<size_t>(s)] !=
            static_cast<uint32_t>(store.GetVers(s)->VersszakCount()))
            return false;
    return true;
}

// Folds again the verses whose lines changed; the whole store when its songs or verses did.
void RefreshStore(tStoreTexts &texts, const tKotet &store)
{
    texts.Stale = false;
    if (!SameShape(texts, store)) {
        Rebuild(texts, store);
        return;
    }
    size_t i = 0;
    for (int s = 0; s < store.VersCount(); ++s) {
        const tVers &song = *store.GetVers(s);
        for (int v = 0; v < song.VersszakCount(); ++v, ++i) {
            const tVersszak &verse = *song.GetVersszak(v);
            tVerseText &entry = texts.Verses[i];
            if (verse.Lines.Serial() == entry.Serial)
                continue;
            if (entry.Size != tVerseText::None)
                texts.Used -= entry.Size;
            FoldVerse(texts, entry, verse);
        }
    }
    // A verse folded again leaves its old text behind: once that is most of the block, the store is folded anew.
    if (texts.Text.size() > 2 * texts.Used + 4096)
        Rebuild(texts, store);
}

} // namespace

tSearchTexts::tSearchTexts() = default;
tSearchTexts::~tSearchTexts() = default;

void tSearchTexts::Update(const tKotetList &stores, const std::vector<int32_t> &lmrFlags, unsigned workers)
{
    Wait();
    UpdateNow(stores, lmrFlags, workers);
}

void tSearchTexts::StartUpdate(const tKotetList &stores, std::vector<int32_t> lmrFlags, unsigned workers)
{
    Wait();
    m_pending = std::jthread([this, &stores, lmrFlags = std::move(lmrFlags), workers] {
        try {
            UpdateNow(stores, lmrFlags, workers);
        } catch (...) {
            // Nothing is kept of a failed update; the search makes the texts itself and reports the failure.
        }
    });
}

void tSearchTexts::Wait()
{
    if (m_pending.joinable())
        m_pending.join();
}

void tSearchTexts::UpdateNow(const tKotetList &stores, const std::vector<int32_t> &lmrFlags, unsigned workers)
{
    std::unordered_set<const tKotet *> listed;
    for (const auto &store : stores)
        listed.insert(store.get());
    std::erase_if(m_stores, [&listed](const auto &entry) { return listed.count(entry.first) == 0; });
    // New stores are folded; the others only when the last search met a change in them.
    std::vector<std::pair<const tKotet *, tStoreTexts *>> work;
    for (const auto &store : stores) {
        if (!IsKotetVisible(stores, store.get(), lmrFlags))
            continue;
        std::unique_ptr<tStoreTexts> &texts = m_stores[store.get()];
        if (!texts)
            texts = std::make_unique<tStoreTexts>();
        else if (!texts->Stale)
            continue;
        work.emplace_back(store.get(), texts.get());
    }
    if (work.empty())
        return;
    // The stores' texts lie apart, so each thread takes whole stores; the calling thread takes its share.
    std::atomic<size_t> next{0};
    std::mutex errorLock;
    std::exception_ptr error;
    const auto refresh = [&] {
        try {
            for (size_t i = next++; i < work.size(); i = next++)
                RefreshStore(*work[i].second, *work[i].first);
        } catch (...) {
            const std::lock_guard lock(errorLock);
            error = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (size_t i = 1; i < std::min<size_t>(std::max(workers, 1u), work.size()); ++i)
            helpers.emplace_back(refresh);
        refresh();
    }
    if (error) {
        m_stores.clear(); // a store may be half folded
        std::rethrow_exception(error);
    }
}

size_t tSearchTexts::Bytes() const
{
    size_t bytes = 0;
    for (const auto &[store, texts] : m_stores)
        bytes += sizeof(tStoreTexts) + texts->SongFirst.capacity() * sizeof(uint32_t) +
                 texts->Verses.capacity() * sizeof(tVerseText) + texts->Text.capacity();
    return bytes;
}

const tSearchTexts::tStoreTexts *tSearchTexts::Store(const tKotet *store) const
{
    const auto found = m_stores.find(store);
    return found == m_stores.end() ? nullptr : found->second.get();
}

// ---- the run over the stores -------------------------------------------------------------------------------

namespace {

// A store the search reads, with where its songs and verses start among all that the search reads.
struct tShownStore {
    const tKotet *Store;
    int Index; // in the store list, for the progress
    size_t FirstSong;
    size_t FirstVerse;
    const tStoreTexts *Texts; // null: its verses are folded as they are read
};

constexpr size_t kSongsPerRun = 256;

// The threads take the runs of songs in order and mark the verses they find; the calling thread, which searches
// runs as well, takes each run's marks in turn and hands its songs to progress one by one, so that a stop keeps
// exactly the hits of the songs before it.
class tParallelSearch {
public:
    tParallelSearch(const tKotetList &stores, const std::vector<int32_t> &lmrFlags, const tSearchMatcher &matcher,
                    const tSearchTexts *texts, unsigned workers)
        : m_matcher(matcher), m_storeCount(static_cast<int>(stores.size()))
    {
        for (int k = 0; k < m_storeCount; ++k) {
            const tKotet *store = stores[static_cast<size_t>(k)].get();
            if (!IsKotetVisible(stores, store, lmrFlags))
                continue;
            const tStoreTexts *folded = texts ? texts->Store(store) : nullptr;
            if (folded && folded->SongFirst.size() != static_cast<size_t>(store->VersCount()) + 1) {
                folded->Stale = true; // songs came or went since it was folded
                folded = nullptr;
            }
            m_shown.push_back({store, k, m_songs, m_verses, folded});
            for (int s = 0; s < store->VersCount(); ++s, ++m_songs) {
                if (m_songs % kSongsPerRun == 0)
                    m_runFirstVerse.push_back(m_verses);
                m_verses += static_cast<size_t>(store->GetVers(s)->VersszakCount());
            }
        }
        const size_t runs = m_runFirstVerse.size();
        m_found.assign(m_verses, 0);
        m_done = std::make_unique<std::atomic<bool>[]>(runs);
        m_errors.resize(runs);
        // The calling thread searches too, between handing on the runs it waits for.
        const size_t helpers = std::min<size_t>(workers, runs) - std::min<size_t>(runs, 1);
        for (size_t i = 0; i < helpers; ++i)
            m_workers.emplace_back([this] {
                while (TakeRun()) {
                }
            });
    }
    ~tParallelSearch()
    {
        m_stop = true;
        for (std::jthread &worker : m_workers)
            worker.join();
    }
    tParallelSearch(const tParallelSearch &) = delete;
    tParallelSearch &operator=(const tParallelSearch &) = delete;

    void Collect(std::vector<tVersszak *> &hits, const tSearchProgress &progress)
    {
        if (m_runFirstVerse.empty())
            return;
        tCursor at = RunStart(0);
        for (size_t r = 0; r < m_runFirstVerse.size(); ++r) {
            while (!m_done[r] && TakeRun()) {
            }
            m_done[r].wait(false);
            if (m_errors[r])
                std::rethrow_exception(m_errors[r]);
            for (size_t end = std::min(m_songs, (r + 1) * kSongsPerRun); at.Song < end; Next(at)) {
                const tShownStore &shown = m_shown[at.Store];
                const int songs = shown.Store->VersCount();
                const int64_t percent = (int64_t{shown.Index} * songs + static_cast<int64_t>(at.InStore)) * 100 /
                                        (int64_t{songs} * m_storeCount);
                if (progress && !progress(static_cast<int>(percent)))
                    return;
                const tVers &song = *shown.Store->GetVers(static_cast<int>(at.InStore));
                for (int v = 0; v < song.VersszakCount(); ++v)
                    if (m_found[at.Verse + static_cast<size_t>(v)])
                        hits.push_back(song.GetVersszak(v));
            }
        }
    }

private:
    // A song among those searched: which shown store, which song of it, and where its verses start.
    struct tCursor {
        size_t Store = 0;
        size_t InStore = 0;
        size_t Song = 0;
        size_t Verse = 0;
    };
    // The song at the run's start.
    tCursor RunStart(size_t r) const
    {
        tCursor at;
        at.Song = r * kSongsPerRun;
        at.Verse = m_runFirstVerse[r];
        // The last store starting at or before the song: stores without songs start where the next one does.
        const auto after = std::upper_bound(m_shown.begin(), m_shown.end(), at.Song,
                                            [](size_t song, const tShownStore &s) { return song < s.FirstSong; });
        at.Store = static_cast<size_t>(after - m_shown.begin()) - 1;
        at.InStore = at.Song - m_shown[at.Store].FirstSong;
        return at;
    }
    // Steps to the next song, past stores without songs.
    void Next(tCursor &at) const
    {
        at.Verse += static_cast<size_t>(m_shown[at.Store].Store->GetVers(static_cast<int>(at.InStore))->VersszakCount());
        ++at.Song;
        ++at.InStore;
        while (at.Store < m_shown.size() && at.InStore >= static_cast<size_t>(m_shown[at.Store].Store->VersCount())) {
            ++at.Store;
            at.InStore = 0;
        }
    }
    // Searches the next run nobody has taken; false when none is left (or the search stopped).
    bool TakeRun()
    {
        const size_t r = m_next++;
        if (r >= m_runFirstVerse.size() || m_stop)
            return false;
        try {
            Search(r);
        } catch (...) {
            m_errors[r] = std::current_exception();
        }
        m_done[r] = true;
        m_done[r].notify_one();
        return true;
    }
    void Search(size_t r)
    {
        tCursor at = RunStart(r);
        for (const size_t end = std::min(m_songs, (r + 1) * kSongsPerRun); at.Song < end; Next(at)) {
            const tShownStore &shown = m_shown[at.Store];
            const tVers &song = *shown.Store->GetVers(static_cast<int>(at.InStore));
            const tVerseText *folded = shown.Texts ? FoldedVerses(*shown.Texts, at.InStore, song) : nullptr;
            for (int v = 0; v < song.VersszakCount(); ++v) {
                const tVersszak &verse = *song.GetVersszak(v);
                const tVerseText *text = folded ? &folded[v] : nullptr;
                if (text && text->Serial != verse.Lines.Serial()) {
                    shown.Texts->Stale = true; // changed since it was folded
                    text = nullptr;
                }
                const bool hit = text && text->Size != tVerseText::None
                                     ? m_matcher.Matches(verse, {shown.Texts->Text.data() + text->Offset, text->Size})
                                     : m_matcher.Matches(verse);
                m_found[at.Verse + static_cast<size_t>(v)] = hit;
            }
        }
    }
    // The kept texts of the verses of song s, or null when the song has other verses now (or the query cannot
    // use folded texts).
    const tVerseText *FoldedVerses(const tStoreTexts &texts, size_t s, const tVers &song) const
    {
        if (!m_matcher.TakesFoldedText())
            return nullptr;
        if (s + 1 >= texts.SongFirst.size() ||
            texts.SongFirst[s + 1] - texts.SongFirst[s] != static_cast<uint32_t>(song.VersszakCount())) {
            texts.Stale = true;
            return nullptr;
        }
        return texts.Verses.data() + texts.SongFirst[s];
    }

    const tSearchMatcher &m_matcher;
    const int m_storeCount;
    std::vector<tShownStore> m_shown;
    size_t m_songs = 0;
    size_t m_verses = 0;
    std::vector<size_t> m_runFirstVerse; // the first verse of each run of songs
    std::vector<uint8_t> m_found;        // per verse searched: a hit
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::vector<std::exception_ptr> m_errors;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::jthread> m_workers; // last: they start when everything above exists
};

} // namespace

unsigned DefaultSearchWorkers()
{
    return std::clamp(UsableCores(), 1u, 8u);
}

void SearchStores(const tKotetList &stores, const std::vector<int32_t> &lmrFlags, const tSearchMatcher &matcher,
                  std::vector<tVersszak *> &hits, const tSearchProgress &progress, unsigned workers,
                  tSearchTexts *texts)
{
    hits.clear();
    // The verses do not change while the search runs: what the texts hold now holds for all of it.
    if (texts)
        texts->Update(stores, lmrFlags, std::max(workers, 1u));
    tParallelSearch search(stores, lmrFlags, matcher, texts, std::max(workers, 1u));
    search.Collect(hits, progress);
}

std::string SearchProgressText(int percent)
{
    return std::string(static_cast<size_t>(std::max(percent, 0) / 5), '|') + std::to_string(percent) + "%";
}
