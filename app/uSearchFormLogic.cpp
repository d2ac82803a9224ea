#include "app/uSearchFormLogic.h"

#include "core/uRoutines.h"
#include "store/uTxTarLib.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <thread>
#include <cstring>
#include <utility>

namespace {

bool IsGap(char c) { return c == ' ' || c == '\t'; }
bool WordStart(std::string_view line, size_t at) { return at == 0 || IsGap(line[at - 1]); }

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
}

bool tSearchMatcher::TermTest(std::string_view line, std::string_view term, bool word)
{
    if (term.empty())
        return true;
    for (size_t at = FindTerm(line, term, 0); at != std::string_view::npos; at = FindTerm(line, term, at + 1)) {
        if (!word)
            return true;
        const size_t end = at + term.size();
        if (WordStart(line, at) && (end == line.size() || IsGap(line[end])))
            return true;
    }
    return false;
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

bool tSearchMatcher::Matches(const tLiteralBase &verse) const
{
    std::array<bool, 4> found{};
    for (size_t i = 0; i < 4; ++i)
        found[i] = m_terms[i].Folded.empty();
    for (int p = 0; p < 2; ++p)
        if (m_pairs[static_cast<size_t>(p)] == tSearchJoin::Between)
            found[static_cast<size_t>(2 * p + 1)] = true;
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

// ---- the run over the stores -------------------------------------------------------------------------------

namespace {

// One song to search, with the percent the progress shows before it.
struct tSongTask {
    const tVers *Song;
    int Percent;
};

// The songs of the shown stores in store order.
std::vector<tSongTask> SongTasks(const tKotetList &stores, const std::vector<int32_t> &lmrFlags)
{
    std::vector<tSongTask> tasks;
    const int storeCount = static_cast<int>(stores.size());
    for (int k = 0; k < storeCount; ++k) {
        const tKotet *store = stores[static_cast<size_t>(k)].get();
        if (!IsKotetVisible(stores, store, lmrFlags))
            continue;
        const int songs = store->VersCount();
        for (int s = 0; s < songs; ++s) {
            const int64_t percent = (int64_t{k} * songs + s) * 100 / (int64_t{songs} * storeCount);
            tasks.push_back({store->GetVers(s), static_cast<int>(percent)});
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
        for (size_t t = r * kSongsPerRun; t < end; ++t) {
            const tVers &song = *m_tasks[t].Song;
            for (int v = 0; v < song.VersszakCount(); ++v)
                if (m_matcher.Matches(*song.GetVersszak(v)))
                    run.Hits.push_back(song.GetVersszak(v));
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
                  std::vector<tVersszak *> &hits, const tSearchProgress &progress, unsigned workers)
{
    hits.clear();
    const std::vector<tSongTask> tasks = SongTasks(stores, lmrFlags);
    tParallelSearch search(tasks, matcher, std::max(workers, 1u));
    search.Collect(hits, progress);
}

std::string SearchProgressText(int percent)
{
    return std::string(static_cast<size_t>(std::max(percent, 0) / 5), '|') + std::to_string(percent) + "%";
}
