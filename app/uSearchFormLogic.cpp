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

// Whether the bytes at p after the first equal the term's; terms are a few letters, too short for a call.
bool SameRest(const char *p, std::string_view term)
{
    for (size_t k = 1; k < term.size(); ++k)
        if (p[k] != term[k])
            return false;
    return true;
}

// The first place at or after from where term (not empty) starts in line, or npos. Lines are short, so the
// library's find spends most of its time starting memchr; this tests eight places a step by the term's first
// and last byte and compares the rest only there.
size_t FindTerm(std::string_view line, std::string_view term, size_t from)
{
    const size_t size = term.size();
    if (line.size() < size)
        return std::string_view::npos;
    const size_t lastStart = line.size() - size;
    const char *h = line.data();
    size_t at = from;
    for (; at + 7 <= lastStart; at += 8) {
        uint64_t hits = EqualBytes8(LoadBytes8(h + at), term.front()) &
                        EqualBytes8(LoadBytes8(h + at + size - 1), term.back());
        for (; hits != 0; hits &= hits - 1) {
            const size_t start = at + static_cast<size_t>(std::countr_zero(hits)) / 8;
            if (SameRest(h + start, term))
                return start;
        }
    }
    for (; at <= lastStart; ++at)
        if (h[at] == term.front() && SameRest(h + at, term))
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
template <bool (*Edge)(char)> bool FindWord(std::string_view text, std::string_view term, bool word)
{
    if (term.empty())
        return true;
    for (size_t at = FindTerm(text, term, 0); at != std::string_view::npos; at = FindTerm(text, term, at + 1)) {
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

bool tSearchMatcher::Matches(const tLiteralBase &verse, std::string_view folded) const
{
    // The verse's value only grows as its lines find terms, so the lines taken together give what testing them
    // one by one gives. A verse without lines is never a hit.
    if (verse.Lines.empty())
        return false;
    std::array<bool, 4> found = Unfound();
    thread_local std::string upperBuffer; // kept between verses and only grown
    std::string_view upper;
    for (size_t i = 0; i < 4; ++i) {
        if (found[i])
            continue;
        const Term &term = m_terms[i];
        if (!term.Case && upper.data() == nullptr) {
            if (upperBuffer.size() < folded.size())
                upperBuffer.resize(folded.size());
            upper = {upperBuffer.data(), FoldAccents(folded, true, upperBuffer.data())}; // upper-cases ASCII text
        }
        const std::string_view text = term.Case ? folded : upper;
        if (i % 2 == 0 && m_pairs[i / 2] == tSearchJoin::Between) {
            // Line by line, so that the two comparisons stay inside a line.
            for (size_t start = 0; start <= text.size() && !found[i];) {
                const size_t end = std::min(text.find('\n', start), text.size());
                found[i] = RangeTest(text.substr(start, end - start), term.Folded, m_terms[i + 1].Folded);
                start = end + 1;
            }
        } else {
            found[i] = FindWord<IsEdge>(text, term.Folded, term.Word);
        }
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
};

namespace {

using tStoreTexts = tSearchTexts::tStoreTexts;
using tVerseText = tSearchTexts::tVerseText;

// A checksum of a verse's lines (their number, and each line's length and bytes), eight bytes a step in two
// chains that do not wait for each other.
uint64_t LinesSum(const tTxtBuf &lines)
{
    const auto mix = [](uint64_t h, uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        return h ^ (h >> 32);
    };
    uint64_t a = mix(0x9E3779B97F4A7C15ull, lines.size());
    uint64_t b = 0xC2B2AE3D27D4EB4Full;
    for (const std::string_view line : lines) {
        a = mix(a, line.size());
        const char *p = line.data();
        size_t n = line.size();
        for (; n >= 16; p += 16, n -= 16) {
            a = mix(a, LoadBytes8(p));
            b = mix(b, LoadBytes8(p + 8));
        }
        if (n >= 8) {
            a = mix(a, LoadBytes8(p));
            p += 8;
            n -= 8;
        }
        uint64_t rest = 0;
        std::memcpy(&rest, p, n);
        b = mix(b, rest);
    }
    return mix(a, b);
}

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

void FoldVerse(tStoreTexts &texts, tVerseText &entry, const tVersszak &verse, uint64_t sum)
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
    entry.Sum = sum;
}

// Folds every verse of the store.
void Rebuild(tStoreTexts &texts, const tKotet &store)
{
    texts = tStoreTexts{};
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
        for (int v = 0; v < song.VersszakCount(); ++v) {
            const tVersszak &verse = *song.GetVersszak(v);
            FoldVerse(texts, texts.Verses.emplace_back(), verse, LinesSum(verse.Lines));
        }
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
void Refresh(tStoreTexts &texts, const tKotet &store)
{
    if (!SameShape(texts, store)) {
        Rebuild(texts, store);
        return;
    }
    size_t i = 0;
    for (int s = 0; s < store.VersCount(); ++s) {
        const tVers &song = *store.GetVers(s);
        for (int v = 0; v < song.VersszakCount(); ++v, ++i) {
            const tVersszak &verse = *song.GetVersszak(v);
            const uint64_t sum = LinesSum(verse.Lines);
            tVerseText &entry = texts.Verses[i];
            if (sum == entry.Sum)
                continue;
            if (entry.Size != tVerseText::None)
                texts.Used -= entry.Size;
            FoldVerse(texts, entry, verse, sum);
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
    std::unordered_set<const tKotet *> listed;
    for (const auto &store : stores)
        listed.insert(store.get());
    std::erase_if(m_stores, [&listed](const auto &entry) { return listed.count(entry.first) == 0; });
    std::vector<std::pair<const tKotet *, tStoreTexts *>> work;
    for (const auto &store : stores) {
        if (!IsKotetVisible(stores, store.get(), lmrFlags))
            continue;
        std::unique_ptr<tStoreTexts> &texts = m_stores[store.get()];
        if (!texts)
            texts = std::make_unique<tStoreTexts>();
        work.emplace_back(store.get(), texts.get());
    }
    // The stores' texts lie apart, so each thread takes whole stores; the calling thread takes its share.
    std::atomic<size_t> next{0};
    std::mutex errorLock;
    std::exception_ptr error;
    const auto refresh = [&] {
        try {
            for (size_t i = next++; i < work.size(); i = next++)
                Refresh(*work[i].second, *work[i].first);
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

// One song to search, with the percent the progress shows before it, and its verses' folded texts when the
// search keeps them.
struct tSongTask {
    const tVers *Song;
    int Percent;
    const tVerseText *Texts = nullptr;
    const char *Text = nullptr;
};

// The songs of the shown stores in store order.
std::vector<tSongTask> SongTasks(const tKotetList &stores, const std::vector<int32_t> &lmrFlags,
                                 const tSearchTexts *texts)
{
    std::vector<tSongTask> tasks;
    const int storeCount = static_cast<int>(stores.size());
    for (int k = 0; k < storeCount; ++k) {
        const tKotet *store = stores[static_cast<size_t>(k)].get();
        if (!IsKotetVisible(stores, store, lmrFlags))
            continue;
        const int songs = store->VersCount();
        const tStoreTexts *folded = texts ? texts->Store(store) : nullptr;
        for (int s = 0; s < songs; ++s) {
            const int64_t percent = (int64_t{k} * songs + s) * 100 / (int64_t{songs} * storeCount);
            tSongTask &task = tasks.emplace_back(tSongTask{store->GetVers(s), static_cast<int>(percent)});
            if (folded) {
                task.Texts = folded->Verses.data() + folded->SongFirst[static_cast<size_t>(s)];
                task.Text = folded->Text.data();
            }
        }
    }
    return tasks;
}

// The hits of one run of songs, and after each song how many hits the run had up to it.
struct tRunHits {
    std::vector<tVersszak *> Hits;
    std::vector<uint32_t> SongEnds;
    std::exception_ptr Error;
    std::atomic<bool> Done{false};
};

constexpr size_t kSongsPerRun = 256;

// Worker threads take the runs in order; the calling thread waits for each run in turn and hands its songs to
// progress one by one, so that a stop keeps exactly the hits of the songs before it.
class tParallelSearch {
public:
    tParallelSearch(const std::vector<tSongTask> &tasks, const tSearchMatcher &matcher, unsigned workers)
        : m_tasks(tasks), m_matcher(matcher), m_runs((tasks.size() + kSongsPerRun - 1) / kSongsPerRun)
    {
        const size_t threads = std::min<size_t>(workers, m_runs.size());
        for (size_t i = 0; i < threads; ++i)
            m_workers.emplace_back([this] { Work(); });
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
        for (size_t r = 0; r < m_runs.size(); ++r) {
            tRunHits &run = m_runs[r];
            run.Done.wait(false);
            if (run.Error)
                std::rethrow_exception(run.Error);
            uint32_t from = 0;
            for (size_t s = 0; s < run.SongEnds.size(); ++s) {
                if (progress && !progress(m_tasks[r * kSongsPerRun + s].Percent))
                    return;
                hits.insert(hits.end(), run.Hits.begin() + from, run.Hits.begin() + run.SongEnds[s]);
                from = run.SongEnds[s];
            }
        }
    }

private:
    void Work()
    {
        for (size_t r = m_next++; r < m_runs.size() && !m_stop; r = m_next++) {
            tRunHits &run = m_runs[r];
            try {
                Search(r, run);
            } catch (...) {
                run.Error = std::current_exception();
            }
            run.Done = true;
            run.Done.notify_one();
        }
    }
    void Search(size_t r, tRunHits &run)
    {
        const size_t end = std::min(m_tasks.size(), (r + 1) * kSongsPerRun);
        const bool takesFolded = m_matcher.TakesFoldedText();
        for (size_t t = r * kSongsPerRun; t < end; ++t) {
            const tSongTask &task = m_tasks[t];
            const tVers &song = *task.Song;
            for (int v = 0; v < song.VersszakCount(); ++v) {
                tVersszak *verse = song.GetVersszak(v);
                const tVerseText *folded = task.Texts ? &task.Texts[v] : nullptr;
                const bool hit = folded && folded->Size != tVerseText::None && takesFolded
                                     ? m_matcher.Matches(*verse, {task.Text + folded->Offset, folded->Size})
                                     : m_matcher.Matches(*verse);
                if (hit)
                    run.Hits.push_back(verse);
            }
            run.SongEnds.push_back(static_cast<uint32_t>(run.Hits.size()));
        }
    }

    const std::vector<tSongTask> &m_tasks;
    const tSearchMatcher &m_matcher;
    std::vector<tRunHits> m_runs;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::jthread> m_workers; // last: they start when everything above exists
};

} // namespace

unsigned DefaultSearchWorkers()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

void SearchStores(const tKotetList &stores, const std::vector<int32_t> &lmrFlags, const tSearchMatcher &matcher,
                  std::vector<tVersszak *> &hits, const tSearchProgress &progress, unsigned workers,
                  tSearchTexts *texts)
{
    hits.clear();
    // The verses do not change while the search runs: the texts checked now hold for all of it.
    if (texts)
        texts->Update(stores, lmrFlags, std::max(workers, 1u));
    const std::vector<tSongTask> tasks = SongTasks(stores, lmrFlags, texts);
    tParallelSearch search(tasks, matcher, std::max(workers, 1u));
    search.Collect(hits, progress);
}

std::string SearchProgressText(int percent)
{
    return std::string(static_cast<size_t>(std::max(percent, 0) / 5), '|') + std::to_string(percent) + "%";
}
