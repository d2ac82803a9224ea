#include "app/uSearchFormLogic.h"

#include "core/uRoutines.h"
#include "store/uTxTarLib.h"

#include <bit>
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

void SearchStores(const tKotetList &stores, const std::vector<int32_t> &lmrFlags, const tSearchMatcher &matcher,
                  std::vector<tVersszak *> &hits, const tSearchProgress &progress)
{
    hits.clear();
    const int storeCount = static_cast<int>(stores.size());
    for (int k = 0; k < storeCount; ++k) {
        const tKotet *store = stores[static_cast<size_t>(k)].get();
        if (!IsKotetVisible(stores, store, lmrFlags))
            continue;
        const int songs = store->VersCount();
        for (int s = 0; s < songs; ++s) {
            const int64_t percent = (int64_t{k} * songs + s) * 100 / (int64_t{songs} * storeCount);
            if (progress && !progress(static_cast<int>(percent)))
                return;
            const tVers *song = store->GetVers(s);
            for (int v = 0; v < song->VersszakCount(); ++v)
                if (matcher.Matches(*song->GetVersszak(v)))
                    hits.push_back(song->GetVersszak(v));
        }
    }
}

std::string SearchProgressText(int percent)
{
    return std::string(static_cast<size_t>(std::max(percent, 0) / 5), '|') + std::to_string(percent) + "%";
}
