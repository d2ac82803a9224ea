#include "app/uSearchFormLogic.h"

#include "core/uRoutines.h"
#include "store/uTxTarLib.h"

#include <utility>

namespace {

bool IsGap(char c) { return c == ' ' || c == '\t'; }
bool WordStart(const std::string &line, size_t at) { return at == 0 || IsGap(line[at - 1]); }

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

bool tSearchMatcher::TermTest(const std::string &line, const std::string &term, bool word)
{
    if (term.empty())
        return true;
    for (size_t at = line.find(term); at != std::string::npos; at = line.find(term, at + 1)) {
        if (!word)
            return true;
        const size_t end = at + term.size();
        if (WordStart(line, at) && (end == line.size() || IsGap(line[end])))
            return true;
    }
    return false;
}

bool tSearchMatcher::RangeTest(const std::string &line, const std::string &low, const std::string &high)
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
    // Buffers kept between verses: a search asks for a few hundred thousand lines.
    thread_local std::string plain;
    thread_local std::string folded[2]; // [0] upper-cased, [1] case kept
    for (const std::string_view raw : verse.Lines) {
        StripEscapes(raw, plain);
        bool done[2] = {false, false};
        for (size_t i = 0; i < 4; ++i) {
            if (found[i])
                continue;
            const Term &term = m_terms[i];
            const size_t kind = term.Case ? 1 : 0;
            if (!done[kind]) {
                FoldAccents(plain, kind == 0, folded[kind]);
                done[kind] = true;
            }
            const bool between = i % 2 == 0 && m_pairs[i / 2] == tSearchJoin::Between;
            found[i] = between ? RangeTest(folded[kind], term.Folded, m_terms[i + 1].Folded)
                               : TermTest(folded[kind], term.Folded, term.Word);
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
