#include "editors/uEditorLogic.h"

#include "core/uRoutines.h"
#include "display/uKottazoTokens.h"
#include "editors/uRTF.h"
#include "store/uAkkord.h"
#include "store/uMarkup.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

namespace {

constexpr char TAB = EditByte(tEditCode::KottaStart);
constexpr char LF = EditByte(tEditCode::KottaEnd);
constexpr char LineSep = EditByte(tEditCode::LineSep);

unsigned char U(char c)
{
    return static_cast<unsigned char>(c);
}

bool IsStyleCode(char c)
{
    const unsigned char b = U(c);
    return b <= 5 || b == 12 || (b >= 14 && b <= 16);
}

bool IsContinuation(char c)
{
    return U(c) >= 128 && U(c) < 192;
}

bool IsSeparator(char c)
{
    const unsigned char b = U(c);
    return b == ' ' || b == '-' || b == 6 || b == 7 || b == 8 || b == 11;
}

// A character for the undo positions: every byte a position can stand before, but a style code. A notation
// segment's TAB and LF count too, so that the places before and after a segment's ends stay apart.
bool CountsAsChar(char c)
{
    return !IsStyleCode(c) && !IsContinuation(c);
}

// The on- and off-code of each style, by style number.
constexpr char OnCodes[EditStyleCount] = {1, 3, 5, 14, 16};
constexpr char OffCodes[EditStyleCount] = {0, 2, 4, 12, 15};
// The order in which codes for several styles are written: bold, italic, underline, strike-out, slur.
constexpr int WriteOrder[EditStyleCount] = {0, 1, 2, 4, 3};

char StyleCode(int style, bool on)
{
    return on ? OnCodes[style] : OffCodes[style];
}

// The codes that give text whose styles are now (in the editor, on the projection) those it had, for the styles
// of mask. A code sets a style alike in both; where the two differed, the projection's state is the one kept.
std::string RestoringCodes(uint32_t nowEditor, uint32_t nowWall, uint32_t wasEditor, uint32_t wasWall,
                           uint32_t mask = 31)
{
    std::string codes;
    for (int s : WriteOrder) {
        const uint32_t f = (1u << s) & mask;
        const bool wallDiffers = (nowWall ^ wasWall) & f;
        const bool editorDiffers = (nowEditor ^ wasEditor) & f;
        const bool wasAlike = !((wasEditor ^ wasWall) & f);
        if (wallDiffers || (editorDiffers && wasAlike))
            codes += StyleCode(s, wasWall & f);
    }
    return codes;
}

// The style a code byte switches, or -1; on tells which way.
int CodeStyle(char c, bool &on)
{
    for (int s = 0; s < EditStyleCount; ++s) {
        if (c == OnCodes[s] || c == OffCodes[s]) {
            on = c == OnCodes[s];
            return s;
        }
    }
    return -1;
}

// The styles in force after the first end bytes of a line that starts plain.
uint32_t StylesAfter(const std::string &s, int end)
{
    uint32_t flags = 0;
    end = std::min(end, static_cast<int>(s.size()));
    for (int i = 0; i < end; ++i) {
        bool on = false;
        const int style = CodeStyle(s[i], on);
        if (style >= 0)
            flags = on ? flags | (1u << style) : flags & ~(1u << style);
    }
    return flags;
}

// The TAB that opens the notation segment whose LF stands at lf: the first TAB after the previous LF. -1 when
// there is none, so that a stray LF stays one unit.
int SegmentStart(const std::string &s, int lf)
{
    int p = lf - 1;
    while (p >= 0 && s[p] != LF)
        --p;
    const size_t tab = s.find(TAB, p + 1);
    return tab != std::string::npos && static_cast<int>(tab) < lf ? static_cast<int>(tab) : -1;
}

// The end of the notation segment opened at tab; a segment without its LF runs to the line end.
int SegmentEnd(const std::string &s, int tab)
{
    const size_t lf = s.find(LF, tab + 1);
    return lf == std::string::npos ? static_cast<int>(s.size()) : static_cast<int>(lf) + 1;
}

// Word moves take a notation segment as one unit that is not a separator.
int PrevUnit(const std::string &s, int p)
{
    if (s[p - 1] == LF) {
        const int tab = SegmentStart(s, p - 1);
        if (tab >= 0)
            return tab;
    }
    return p - 1;
}

int NextUnit(const std::string &s, int p)
{
    return s[p] == TAB ? SegmentEnd(s, p) : p + 1;
}

// The last note-value token ("r"/"R" and a value, not the compression switch) in the notation before end.
std::string LastValueToken(const std::string &s, int end)
{
    std::string token;
    for (size_t tab = s.find(TAB); tab != std::string::npos && static_cast<int>(tab) < end;
         tab = s.find(TAB, tab + 1)) {
        const int segEnd = std::min(SegmentEnd(s, static_cast<int>(tab)), end);
        const std::string seg = s.substr(tab + 1, segEnd - tab - 1);
        for (const tKottaToken &t : KottaTokens(seg))
            if (t.kind == tKottaTokenKind::Value)
                token = seg.substr(t.pos, 2);
    }
    return token;
}

// Where a carried value token goes in the notation segment that begins at tab: after a staff-line header,
// which must stay the segment's first token.
size_t TokenInsertPos(const std::string &s, size_t tab)
{
    const size_t p = tab + 1;
    if (p + 1 < s.size() && s[p] == '-' && s[p + 1] >= '1' && s[p + 1] <= '5')
        return p + 2;
    return p;
}

std::string PlainLine(const std::string &line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char b = U(line[i]);
        if (b == 255)
            i += AkkordCodeLen - 1;
        else if (b == 6 || b == 11)
            out += ' ';
        else if (b == 8)
            out += '-';
        else if (!(b <= 5 || b == 7 || b == 12 || (b >= 14 && b <= 16)))
            out += static_cast<char>(b);
    }
    return out;
}

int UndoCost(const tUndoRec &rec)
{
    return static_cast<int>(rec.Text.size()) + tEditorLogic::UndoRecCost;
}

// ---- exact changes of the lines, for undo

// Leaves out of a change the bytes its two sides begin and end with.
void Trim(tTextChange &c)
{
    c.Prefix = c.Suffix = 0;
    if (c.Before.empty() || c.After.empty())
        return;
    std::string &b0 = c.Before.front();
    std::string &a0 = c.After.front();
    size_t pre = 0;
    while (pre < b0.size() && pre < a0.size() && b0[pre] == a0[pre])
        ++pre;
    std::string &bl = c.Before.back();
    std::string &al = c.After.back();
    // On a side of one line the kept end must not reach into the kept start.
    const size_t bRoom = bl.size() - (c.Before.size() == 1 ? pre : 0);
    const size_t aRoom = al.size() - (c.After.size() == 1 ? pre : 0);
    size_t post = 0;
    while (post < bRoom && post < aRoom && bl[bl.size() - 1 - post] == al[al.size() - 1 - post])
        ++post;
    bl.erase(bl.size() - post);
    al.erase(al.size() - post);
    b0.erase(0, pre);
    a0.erase(0, pre);
    c.Prefix = static_cast<int32_t>(pre);
    c.Suffix = static_cast<int32_t>(post);
}

// What turned the lines from into the lines to; empty when they are equal.
tTextChange FindChange(const std::vector<std::string> &from, const std::vector<std::string> &to)
{
    const size_t n0 = from.size();
    const size_t n1 = to.size();
    size_t head = 0;
    while (head < n0 && head < n1 && from[head] == to[head])
        ++head;
    size_t tail = 0;
    while (tail < n0 - head && tail < n1 - head && from[n0 - 1 - tail] == to[n1 - 1 - tail])
        ++tail;
    tTextChange c;
    c.Line = static_cast<int32_t>(head);
    c.Before.assign(from.begin() + head, from.end() - tail);
    c.After.assign(to.begin() + head, to.end() - tail);
    Trim(c);
    return c;
}

// A side of a change as whole lines, with the bytes it keeps taken from lines where the change now stands on
// that side or the other one (count of its lines there).
std::vector<std::string> Whole(const tTextChange &c, std::vector<std::string> side, const std::vector<std::string> &lines,
                               size_t count)
{
    if (side.empty() || (c.Prefix == 0 && c.Suffix == 0))
        return side;
    side.front().insert(0, lines[c.Line].substr(0, c.Prefix));
    const std::string &last = lines[c.Line + count - 1];
    side.back() += last.substr(last.size() - c.Suffix);
    return side;
}

// Puts side then where the change's other side, count lines, stands in lines.
void Replace(std::vector<std::string> &lines, const tTextChange &c, size_t count, const std::vector<std::string> &then)
{
    std::vector<std::string> put = Whole(c, then, lines, count);
    const auto first = lines.begin() + c.Line;
    lines.insert(lines.erase(first, first + static_cast<long>(count)), std::make_move_iterator(put.begin()),
                 std::make_move_iterator(put.end()));
}

// One change for two in a row: head made the lines mid, next turned mid into now. Together they replace the lines
// of mid that either of them touched.
tTextChange Compose(const tTextChange &head, const tTextChange &next, const std::vector<std::string> &mid,
                    const std::vector<std::string> &now)
{
    const size_t h0 = head.Line;
    const size_t h1 = h0 + head.After.size();
    const size_t n1 = next.Line + next.Before.size();
    const size_t u0 = std::min<size_t>(h0, next.Line);
    const size_t u1 = std::max(h1, n1);
    tTextChange c;
    c.Line = static_cast<int32_t>(u0);
    c.Before.assign(mid.begin() + u0, mid.begin() + h0);
    const std::vector<std::string> headBefore = Whole(head, head.Before, mid, head.After.size());
    c.Before.insert(c.Before.end(), headBefore.begin(), headBefore.end());
    c.Before.insert(c.Before.end(), mid.begin() + h1, mid.begin() + u1);
    c.After.assign(now.begin() + u0, now.begin() + (u1 - next.Before.size() + next.After.size()));
    Trim(c);
    return c;
}

} // namespace

// A run of edits shown once: inside it the window is neither repainted nor are its scroll bars (which measure
// every line) or the caret measured, so that a paste of many lines costs one measure, not one per line.
class tEditorLogic::tBatch {
public:
    explicit tBatch(tEditorLogic &logic) : m_logic(logic) { ++m_logic.m_batch; }
    ~tBatch()
    {
        if (m_logic.m_batch > 1) {
            --m_logic.m_batch;
            return;
        }
        // The caret's scrolling still inside the batch, so that its repaint is the batch's one.
        if (std::exchange(m_logic.m_scrollDue, false))
            m_logic.ScrollToCaret();
        m_logic.m_batch = 0;
        // What the edit changed goes to the step it made.
        m_logic.TakeChange();
        if (std::exchange(m_logic.m_scrollBarsDue, false))
            m_logic.m_view.UpdateScrollBars();
        if (std::exchange(m_logic.m_repaintDue, false))
            m_logic.m_view.Repaint();
    }
    tBatch(const tBatch &) = delete;
    tBatch &operator=(const tBatch &) = delete;

private:
    tEditorLogic &m_logic;
};

std::string EditLinesPlainText(const std::vector<std::string> &lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += PlainLine(lines[i]);
    }
    return out;
}

std::string StoredEditLine(const std::string &line)
{
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == EditByte(tEditCode::NbSpace)))
        --end;
    return TrimRight(EncodeMarkup(line.substr(0, end)));
}

tEditorLogic::tEditorLogic(tEditorView &view, tEditClipboard &clipboard) : m_view(view), m_clipboard(clipboard) {}

void tEditorLogic::SetLines(std::vector<std::string> lines)
{
    m_lines = std::move(lines);
    m_taken = m_lines;
    m_caret = m_selStart = m_selEnd = {};
    m_undo.clear();
    m_current = 0;
    m_undoSize = 0;
}

std::string tEditorLogic::GetLine(int line) const
{
    return line >= 0 && line < LineCount() ? m_lines[line] : std::string();
}

void tEditorLogic::Repaint()
{
    if (m_batch > 0)
        m_repaintDue = true;
    else
        m_view.Repaint();
}

void tEditorLogic::UpdateScrollBars()
{
    if (m_batch > 0)
        m_scrollBarsDue = true;
    else
        m_view.UpdateScrollBars();
}

void tEditorLogic::SetScrollPos(int h, int v)
{
    m_hScroll = std::max(0, h);
    m_vScroll = std::max(0, v);
}

// ---- caret

void tEditorLogic::SetCaret(int offset, int line, bool extend)
{
    m_view.RestartStyleTimer();
    m_typingStyle = 0;
    line = std::clamp(line, 0, LineCount());
    const std::string s = GetLine(line);
    offset = std::clamp(offset, 0, static_cast<int>(s.size()));
    while (offset > 0 && offset < static_cast<int>(s.size()) && IsContinuation(s[offset]))
        --offset;
    const tEditPos pos{offset, line};
    if (extend) {
        if (m_caret == m_selEnd)
            m_selEnd = pos;
        else
            m_selStart = pos;
        if (m_selEnd < m_selStart)
            std::swap(m_selStart, m_selEnd);
        Repaint();
    } else {
        if (!SelectionEmpty())
            Repaint();
        m_selStart = m_selEnd = pos;
    }
    m_caret = pos;
    // Inside a batch the caret is measured once, where the batch leaves it.
    if (m_batch > 0)
        m_scrollDue = true;
    else
        ScrollToCaret();
}

// Measures the caret and scrolls by whole steps until it is inside the box.
void tEditorLogic::ScrollToCaret()
{
    const int offset = m_caret.Offset;
    const int line = m_caret.Line;
    m_caretX = m_view.TextWidth(GetLine(line), offset) - 1;
    m_caretY = line * m_view.LineHeight();
    const int oldH = m_hScroll;
    const int oldV = m_vScroll;
    const int small = std::max(1, m_view.SmallChange());
    const int lh = std::max(1, m_view.LineHeight());
    if (m_caretX < m_hScroll)
        m_hScroll -= (m_hScroll - m_caretX + small - 1) / small * small;
    const int hRoom = std::max(small, m_view.BoxWidth() - small);
    if (m_caretX >= m_hScroll + hRoom)
        m_hScroll += (m_caretX - m_hScroll - hRoom) / small * small + small;
    if (m_caretY < m_vScroll)
        m_vScroll -= (m_vScroll - m_caretY + lh - 1) / lh * lh;
    const int vRoom = std::max(lh, m_view.BoxHeight() - lh);
    if (m_caretY >= m_vScroll + vRoom)
        m_vScroll += (m_caretY - m_vScroll - vRoom) / lh * lh + lh;
    m_hScroll = std::max(0, m_hScroll);
    m_vScroll = std::max(0, m_vScroll);
    if (m_hScroll != oldH || m_vScroll != oldV)
        Repaint();
}

int tEditorLogic::PrevCharPos(int offset, const std::string &s)
{
    offset = std::min(offset, static_cast<int>(s.size()));
    if (offset <= 0)
        return 0;
    int p = offset - 1;
    while (p > 0 && IsStyleCode(s[p]))
        --p;
    // A notation segment is passed whole, also when style codes follow it.
    if (s[p] == LF) {
        const int tab = SegmentStart(s, p);
        return tab >= 0 ? tab : p;
    }
    while (p > 0 && IsContinuation(s[p]))
        --p;
    return p;
}

int tEditorLogic::NextCharPos(int offset, const std::string &s)
{
    const int len = static_cast<int>(s.size());
    offset = std::max(offset, 0);
    if (offset >= len)
        return len;
    int p = offset;
    while (p < len && IsStyleCode(s[p]))
        ++p;
    if (p >= len)
        return len;
    if (s[p] == TAB)
        return SegmentEnd(s, p);
    const unsigned char lead = U(s[p++]);
    if (lead >= 192)
        while (p < len && IsContinuation(s[p]))
            ++p;
    return p;
}

void tEditorLogic::CaretLeft(bool extend)
{
    const tEditPos c = m_caret;
    if (c.Line < LineCount() && c.Offset > 0)
        SetCaret(PrevCharPos(c.Offset, m_lines[c.Line]), c.Line, extend);
    else if (c.Line > 0)
        SetCaret(static_cast<int>(m_lines[c.Line - 1].size()), c.Line - 1, extend);
}

void tEditorLogic::CaretRight(bool extend)
{
    const tEditPos c = m_caret;
    if (c.Line >= LineCount())
        return;
    const std::string &s = m_lines[c.Line];
    if (c.Offset < static_cast<int>(s.size()))
        SetCaret(NextCharPos(c.Offset, s), c.Line, extend);
    else
        SetCaret(0, c.Line + 1, extend);
}

void tEditorLogic::WordLeft(bool extend)
{
    const std::string s = GetLine(m_caret.Line);
    int p = std::min(m_caret.Offset, static_cast<int>(s.size()));
    while (p > 0 && IsStyleCode(s[p - 1]))
        --p;
    if (p == 0) {
        if (m_caret.Line > 0)
            CaretLeft(extend);
        return;
    }
    while (p > 0 && IsSeparator(s[p - 1]))
        p = PrevUnit(s, p);
    while (p > 0 && !IsSeparator(s[p - 1]))
        p = PrevUnit(s, p);
    SetCaret(p, m_caret.Line, extend);
}

void tEditorLogic::WordRight(bool extend)
{
    const std::string s = GetLine(m_caret.Line);
    const int len = static_cast<int>(s.size());
    int p = m_caret.Offset;
    if (p >= len) {
        CaretRight(extend);
        return;
    }
    while (p < len && !IsSeparator(s[p]))
        p = NextUnit(s, p);
    while (p < len && IsSeparator(s[p]))
        ++p;
    SetCaret(p, m_caret.Line, extend);
}

void tEditorLogic::LineUp(bool extend)
{
    const tEditPos c = m_caret;
    if (c.Line == 0)
        return;
    if (c.Line >= LineCount()) {
        SetCaret(0, LineCount() - 1, extend);
        return;
    }
    const int x = m_view.TextWidth(m_lines[c.Line], c.Offset);
    SetCaret(PosAtX(m_lines[c.Line - 1], x), c.Line - 1, extend);
}

void tEditorLogic::LineDown(bool extend)
{
    const tEditPos c = m_caret;
    if (c.Line >= LineCount())
        return;
    if (c.Line == LineCount() - 1) {
        SetCaret(0, LineCount(), extend);
        return;
    }
    const int x = m_view.TextWidth(m_lines[c.Line], c.Offset);
    SetCaret(PosAtX(m_lines[c.Line + 1], x), c.Line + 1, extend);
}

int tEditorLogic::PosAtX(const std::string &s, int x) const
{
    int best = 0;
    int bestDist = std::abs(m_view.TextWidth(s, 0) - x);
    for (int p = 0; p < static_cast<int>(s.size());) {
        p = NextCharPos(p, s);
        const int dist = std::abs(m_view.TextWidth(s, p) - x);
        if (dist > bestDist)
            break;
        best = p;
        bestDist = dist;
    }
    return best;
}

tEditPos tEditorLogic::HitTest(int x, int y) const
{
    const int lh = std::max(1, m_view.LineHeight());
    const int line = std::clamp((y + m_vScroll) / lh, 0, LineCount());
    return {PosAtX(GetLine(line), x + m_hScroll), line};
}

// ---- styles

uint32_t tEditorLogic::StyleAt(int offset, int line) const
{
    if (line < 0 || line >= LineCount())
        return 0;
    return StylesAfter(m_lines[line], offset);
}

uint32_t tEditorLogic::WallStyleAt(int offset, int line) const
{
    if (line < 0)
        return 0;
    line = std::min(line, LineCount());
    // Back from the place, over the lines above: the last code of each style decides it. A slur is drawn within
    // its line and carried into none.
    constexpr uint32_t all = (1u << EditStyleCount) - 1;
    uint32_t decided = 0;
    uint32_t flags = 0;
    for (int l = line; l >= 0 && decided != all; --l) {
        if (l < line)
            decided |= StyleFlag(tEditStyle::Slur);
        const std::string s = GetLine(l);
        for (int i = l == line ? std::min(offset, static_cast<int>(s.size())) : static_cast<int>(s.size());
             i > 0 && decided != all;) {
            bool on = false;
            const int style = CodeStyle(s[--i], on);
            if (style < 0 || (decided & (1u << style)))
                continue;
            decided |= 1u << style;
            if (on)
                flags |= 1u << style;
        }
    }
    return flags;
}

tEditorLogic::tLook tEditorLogic::LookAt(int offset, int line) const
{
    return {StyleAt(offset, line), WallStyleAt(offset, line)};
}

// The look of the text that follows a place, past the style codes standing there.
tEditorLogic::tLook tEditorLogic::LookOfNext(tEditPos pos) const
{
    const std::string s = GetLine(pos.Line);
    int i = pos.Offset;
    while (i < static_cast<int>(s.size()) && IsStyleCode(s[i]))
        ++i;
    return LookAt(i, pos.Line);
}

// Whether anything stands after a place whose look an edit must keep: text on its line, or lines below it
// (the projection carries the styles into them).
bool tEditorLogic::TextFollows(tEditPos pos) const
{
    return pos.Line < LineCount() && (pos.Offset < static_cast<int>(m_lines[pos.Line].size()) ||
                                      pos.Line + 1 < LineCount());
}

uint32_t tEditorLogic::SelectionStyle() const
{
    if (m_selStart.Line >= LineCount())
        return 0;
    uint32_t result = 0;
    if (SelectionEmpty()) {
        const uint32_t at = StyleAt(m_caret.Offset, m_caret.Line);
        for (int s = 0; s < EditStyleCount; ++s) {
            const uint32_t flag = 1u << s;
            const uint32_t source = (m_typingStyle & (32u << s)) ? m_typingStyle : at;
            result |= source & flag;
        }
        return result;
    }
    const uint32_t start = StyleAt(m_selStart.Offset, m_selStart.Line);
    uint32_t onMet = 0;
    uint32_t offMet = 0;
    for (int line = m_selStart.Line; line <= m_selEnd.Line && line < LineCount(); ++line) {
        const std::string &s = m_lines[line];
        const int from = line == m_selStart.Line ? m_selStart.Offset : 0;
        const int to = line == m_selEnd.Line ? m_selEnd.Offset : static_cast<int>(s.size());
        for (int i = from; i < to; ++i) {
            bool on = false;
            const int style = CodeStyle(s[i], on);
            if (style >= 0)
                (on ? onMet : offMet) |= 1u << style;
        }
    }
    for (int s = 0; s < EditStyleCount; ++s) {
        const uint32_t flag = 1u << s;
        const bool onSomewhere = (start & flag) || (onMet & flag);
        if (onSomewhere && !(offMet & flag))
            result |= flag;
        else if (onSomewhere)
            result |= 32u << s;
    }
    return result;
}

// ---- editing

std::string tEditorLogic::SelectedText() const
{
    std::string out;
    for (int line = m_selStart.Line; line <= m_selEnd.Line; ++line) {
        const std::string s = GetLine(line);
        const int from = line == m_selStart.Line ? m_selStart.Offset : 0;
        const int to = line == m_selEnd.Line ? m_selEnd.Offset : static_cast<int>(s.size());
        if (line > m_selStart.Line)
            out += LineSep;
        out += s.substr(from, std::max(0, to - from));
    }
    return out;
}

void tEditorLogic::DeleteSelection()
{
    if (SelectionEmpty())
        return;
    const tBatch batch(*this);
    tEditPos &start = m_selStart;
    tEditPos &end = m_selEnd;
    const std::string first = GetLine(start.Line);
    while (start.Offset > 0 && IsStyleCode(first[start.Offset - 1]))
        --start.Offset;
    const std::string last = GetLine(end.Line);
    while (end.Offset < static_cast<int>(last.size()) && IsStyleCode(last[end.Offset]))
        ++end.Offset;

    const bool endOnVirtual = end.Line >= LineCount();
    // The virtual line has no break before it: from the end of the last line, which keeps its text, up to the
    // virtual line there is nothing to delete, and no step to record.
    if (endOnVirtual && start.Line == LineCount() - 1 && start.Offset == static_cast<int>(first.size()) &&
        !first.empty()) {
        SetCaret(start.Offset, start.Line, false); // the selection is repainted away
        return;
    }
    const tLook lookStart = LookAt(start.Offset, start.Line);
    const tLook lookEnd = LookAt(end.Offset, end.Line);
    const tUndoRec rec{tUndoKind::Deletion, 0, 0, start.Offset, start.Line, end.Offset, end.Line, SelectedText(),
                       false, endOnVirtual};
    BeginStep(Counted(rec));
    RecordUndo(rec);

    const tEditPos from = start;
    const std::string joined = first.substr(0, from.Offset) + last.substr(end.Offset);
    m_lines[from.Line] = joined;
    m_lines.erase(m_lines.begin() + from.Line + 1, m_lines.begin() + std::min(end.Line, LineCount() - 1) + 1);
    const bool lineDropped = joined.empty() && endOnVirtual;
    if (lineDropped)
        m_lines.erase(m_lines.begin() + from.Line);

    UpdateScrollBars();
    Repaint();
    m_selEnd = m_selStart = from; // the old end no longer exists
    SetCaret(from.Offset, from.Line, false);

    // The text after the deletion keeps its look, in the lines below it too.
    const std::string codes = RestoringCodes(lookStart.Editor, lookStart.Wall, lookEnd.Editor, lookEnd.Wall);
    if (!codes.empty() && !lineDropped && TextFollows(from))
        m_lines[from.Line].insert(from.Offset, codes);
}

void tEditorLogic::SplitLine()
{
    const tBatch batch(*this);
    DeleteSelection();
    const int line = m_caret.Line;
    int split = 0;
    std::string prefix;
    const bool virtualLine = line >= LineCount();
    if (virtualLine) {
        BeginStep({tUndoKind::Insertion, 0, 0, 0, line, 0, 0, {}, true});
        m_lines.emplace_back();
    } else {
        const std::string s = m_lines[line];
        split = m_caret.Offset;
        while (split < static_cast<int>(s.size()) && IsStyleCode(s[split]))
            ++split;
        BeginStep({tUndoKind::Insertion, 0, 0, PosToCount(split, line), line});
        std::string rest = s.substr(split);
        if (!rest.empty()) {
            const uint32_t style = StyleAt(split, line);
            for (int st : WriteOrder)
                if (style & (1u << st))
                    prefix += OnCodes[st];
            const std::string token = LastValueToken(s, split);
            const size_t tab = rest.find(TAB);
            if (!token.empty() && tab != std::string::npos)
                rest.insert(TokenInsertPos(rest, tab), token);
        }
        m_lines[line] = s.substr(0, split);
        m_lines.insert(m_lines.begin() + line + 1, prefix + rest);
    }
    const int prefixLen = static_cast<int>(prefix.size());
    RecordUndo({tUndoKind::Insertion, 0, 0, split, line, prefixLen, line + 1, std::string(1, LineSep) + prefix,
                virtualLine, virtualLine});
    SetCaret(prefixLen, line + 1, false);
    UpdateScrollBars();
    Repaint();
}

void tEditorLogic::InsertText(const std::string &text)
{
    const tBatch batch(*this);
    const uint32_t typing = m_typingStyle;
    m_typingStyle = 0;
    DeleteSelection();
    std::string prefix;
    std::string suffix;
    if (typing != 0) {
        const tLook at = LookAt(m_caret.Offset, m_caret.Line);
        for (int s : WriteOrder) {
            const uint32_t flag = 1u << s;
            if (!(typing & (32u << s)))
                continue;
            const uint32_t chosen = typing & flag;
            const std::string on = RestoringCodes(at.Editor, at.Wall, chosen, chosen, flag);
            prefix += on;
            if (!on.empty())
                suffix += RestoringCodes(chosen, chosen, at.Editor, at.Wall, flag);
        }
    }
    if (text.find(LineSep) == std::string::npos) {
        InsertPlain(text, prefix, suffix);
        return;
    }
    // Several lines: the first gets the prefix, the last the suffix, and the caret stays before the suffix.
    size_t from = 0;
    size_t sep = text.find(LineSep);
    InsertPlain(text.substr(0, sep), prefix, "");
    while (sep != std::string::npos) {
        SplitLine();
        from = sep + 1;
        sep = text.find(LineSep, from);
        const std::string part = text.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
        InsertPlain(part, "", sep == std::string::npos ? suffix : "");
    }
}

// One line's piece of an insertion: prefix and text go in before the caret, suffix after it.
void tEditorLogic::InsertPlain(const std::string &text, const std::string &prefix, const std::string &suffix)
{
    const int line = m_caret.Line;
    const int offset = m_caret.Offset;
    const int insLen = static_cast<int>(prefix.size() + text.size());
    const bool virtualLine = line >= LineCount();
    BeginStep({tUndoKind::Insertion, 0, 0, PosToCount(offset, line), line, 0, 0, {}, virtualLine});
    if (!virtualLine) {
        std::string &s = m_lines[line];
        s.insert(offset, prefix + text + suffix);
    } else {
        m_lines.push_back(prefix + text + suffix);
    }
    // The step's ends move with the codes normalising removes.
    m_selStart = {offset, line};
    m_selEnd = m_caret = {offset + insLen, line};
    NormalizeLine(line);
    RecordUndo({tUndoKind::Insertion, 0, 0, m_selStart.Offset, line, m_selEnd.Offset, line, prefix + text, virtualLine});
    SetCaret(m_caret.Offset, line, false);
    Repaint();
    UpdateScrollBars();
}

void tEditorLogic::EraseCode(int line, int offset)
{
    m_lines[line].erase(offset, 1);
    for (tEditPos *p : {&m_caret, &m_selStart, &m_selEnd})
        if (p->Line == line && p->Offset > offset)
            --p->Offset;
}

void tEditorLogic::InsertCode(int line, int offset, char code)
{
    m_lines[line].insert(m_lines[line].begin() + offset, code);
    for (tEditPos *p : {&m_caret, &m_selStart, &m_selEnd})
        if (p->Line == line && p->Offset >= offset)
            ++p->Offset;
}

void tEditorLogic::ToggleStyle(int style, bool value)
{
    if (style < 0 || style >= EditStyleCount)
        return;
    if (SelectionEmpty()) {
        m_typingStyle |= 32u << style;
        m_typingStyle = value ? m_typingStyle | (1u << style) : m_typingStyle & ~(1u << style);
        return;
    }
    const tBatch batch(*this);
    BeginStep({tUndoKind::StyleChange});
    const bool caretAtEnd = m_caret == m_selEnd;
    const std::string unnormalized = m_lines[m_selStart.Line];
    const tEditPos caret = m_caret;
    NormalizeLine(m_selStart.Line);
    // A selection of nothing but codes that restated the state changes no look: the text stays as it was and, as
    // with an empty selection, only the typing style changes.
    if (SelectionEmpty()) {
        m_lines[caret.Line] = unnormalized;
        m_caret = m_selStart = m_selEnd = caret;
        Repaint();
        ToggleStyle(style, value);
        return;
    }
    const std::string &first = m_lines[m_selStart.Line];
    while (m_selStart.Offset > 0 && IsStyleCode(first[m_selStart.Offset - 1]))
        --m_selStart.Offset;
    if (m_selEnd.Line < LineCount()) {
        const std::string &last = m_lines[m_selEnd.Line];
        while (m_selEnd.Offset < static_cast<int>(last.size()) && IsStyleCode(last[m_selEnd.Offset]))
            ++m_selEnd.Offset;
        // What follows keeps the look it has on the projection.
        const bool onAtEnd = WallStyleAt(m_selEnd.Offset, m_selEnd.Line) & (1u << style);
        const tEditPos end = m_selEnd;
        InsertCode(end.Line, end.Offset, StyleCode(style, onAtEnd));
        m_selEnd = end; // the restoring code stays outside the selection
    }
    tUndoRec rec{tUndoKind::StyleChange, style, static_cast<uint8_t>(value), 0, m_selStart.Line, 0, 0,
                 SelectedText()};
    const tEditPos start = m_selStart;
    InsertCode(start.Line, start.Offset, StyleCode(style, value));

    // Inside the selection the new state holds alone: codes of the style go, and every line restates it.
    int line = m_selStart.Line;
    int pos = m_selStart.Offset;
    for (;;) {
        auto limit = [&] { return line == m_selEnd.Line ? m_selEnd.Offset : static_cast<int>(m_lines[line].size()); };
        while (pos < limit()) {
            bool on = false;
            if (CodeStyle(m_lines[line][pos], on) == style)
                EraseCode(line, pos);
            else
                ++pos;
        }
        if (line == m_selEnd.Line)
            break;
        NormalizeLine(line);
        if (++line >= LineCount())
            break;
        InsertCode(line, 0, StyleCode(style, value));
        pos = 1;
    }
    if (m_selEnd.Line < LineCount())
        NormalizeLine(m_selEnd.Line);
    rec.StartOfs = start.Offset;
    rec.EndOfs = m_selEnd.Offset;
    rec.EndLine = m_selEnd.Line;
    rec.VirtualEnd = m_selEnd.Line >= LineCount();
    RecordUndo(std::move(rec));
    m_selStart.Offset = std::min(m_selStart.Offset, start.Offset);
    const tEditPos keepStart = m_selStart;
    const tEditPos keepEnd = m_selEnd;
    m_caret = caretAtEnd ? keepEnd : keepStart;
    SetCaret(m_caret.Offset, m_caret.Line, true);
    m_selStart = keepStart;
    m_selEnd = keepEnd;
    Repaint();
}

void tEditorLogic::ToggleStyleAtSelection(int style)
{
    const bool on = StyleAt(m_selStart.Offset, m_selStart.Line) & (1u << style);
    ToggleStyle(style, !on);
}

// A code goes only where it changes the look neither in the editor, where the line starts plain, nor on the
// projection, which carries the styles of the lines above into it: a code that closes a style running over the
// line end stays.
void tEditorLogic::NormalizeLine(int line)
{
    if (line < 0 || line >= LineCount())
        return;
    struct tState {
        bool on = false;
        bool coded = false; // a code of the style came: from there on the projection shows what the editor does
    };
    tState state[EditStyleCount];
    struct tPending {
        int at = -1;
        tState before;
    };
    tPending pending[EditStyleCount];
    std::optional<uint32_t> carried; // read only where a decision needs it
    const auto restates = [&](int style, bool on, tState st) {
        if (on != st.on)
            return false;
        if (st.coded)
            return true;
        if (!carried)
            carried = WallStyleAt(0, line);
        return on == static_cast<bool>(*carried & (1u << style));
    };
    int i = 0;
    while (i < static_cast<int>(m_lines[line].size())) {
        bool on = false;
        const int style = CodeStyle(m_lines[line][i], on);
        if (style < 0) {
            for (tPending &p : pending)
                p.at = -1;
            ++i;
            continue;
        }
        if (restates(style, on, state[style])) {
            EraseCode(line, i);
            continue;
        }
        if (pending[style].at >= 0) {
            // A code overridden with nothing between goes; this one is judged by the state before it.
            const int gone = pending[style].at;
            EraseCode(line, gone);
            --i;
            for (tPending &p : pending)
                if (p.at > gone)
                    --p.at;
            state[style] = pending[style].before;
            pending[style].at = -1;
            if (restates(style, on, state[style])) {
                EraseCode(line, i);
                continue;
            }
        }
        pending[style] = {i, state[style]};
        state[style] = {on, true};
        ++i;
    }
}

// ---- undo

int tEditorLogic::PosToCount(int offset, int line) const
{
    const std::string s = GetLine(line);
    const int end = std::min(offset, static_cast<int>(s.size()));
    return static_cast<int>(std::count_if(s.begin(), s.begin() + std::max(0, end), CountsAsChar));
}

int tEditorLogic::CountToPos(int count, int line, bool overStyleCodes) const
{
    const std::string s = GetLine(line);
    const int len = static_cast<int>(s.size());
    int p = 0;
    for (int n = 0; p < len && n < count; ++p)
        if (CountsAsChar(s[p]))
            ++n;
    while (p < len && IsContinuation(s[p]))
        ++p;
    if (overStyleCodes)
        while (p < len && IsStyleCode(s[p]))
            ++p;
    return p;
}

tEditPos tEditorLogic::RecordPos(int count, int line, bool isEnd) const
{
    return {CountToPos(count, line, isEnd), line};
}

tUndoRec tEditorLogic::Counted(tUndoRec rec) const
{
    rec.StartOfs = PosToCount(rec.StartOfs, rec.StartLine);
    rec.EndOfs = PosToCount(rec.EndOfs, rec.EndLine);
    return rec;
}

// Whether a step (positions counted) goes on the newest done one: an insertion where it ended, a deletion next
// to it.
bool tEditorLogic::Continues(const tUndoRec &rec) const
{
    if (m_current == 0 || m_undo[m_current - 1].Kind != rec.Kind)
        return false;
    const tUndoRec &head = m_undo[m_current - 1];
    switch (rec.Kind) {
    case tUndoKind::Insertion:
        // Typing that makes a new line starts a step of its own, unless the step before made one too.
        return head.EndOfs == rec.StartOfs && head.EndLine == rec.StartLine && (head.MadeLine || !rec.MadeLine);
    case tUndoKind::Deletion:
        return (head.StartOfs == rec.EndOfs && head.StartLine == rec.EndLine) ||
               (head.StartOfs == rec.StartOfs && head.StartLine == rec.StartLine);
    case tUndoKind::StyleChange: break;
    }
    return false;
}

// Called before an edit changes the lines: when the edit starts a step of its own, what the lines changed so far
// goes to the step before it.
void tEditorLogic::BeginStep(const tUndoRec &counted)
{
    if (!Continues(counted))
        TakeChange();
}

// What the lines changed since the last time goes to the newest done step: undone, it then gives back exactly the
// lines it found.
void tEditorLogic::TakeChange()
{
    tTextChange change = FindChange(m_taken, m_lines);
    if (change.Empty())
        return;
    DropRedo(); // they no longer fit the lines
    if (m_current > 0) {
        tTextChange &head = m_undo[m_current - 1].Change;
        head = head.Empty() ? change : Compose(head, change, m_taken, m_lines);
    }
    Replace(m_taken, change, change.Before.size(), change.After);
}

// The size is a running total: the steps that can no longer be redone leave it as they go.
void tEditorLogic::DropRedo()
{
    while (m_undo.size() > m_current) {
        m_undoSize -= UndoCost(m_undo.back());
        m_undo.pop_back();
    }
}

bool tEditorLogic::RecordUndo(tUndoRec rec)
{
    DropRedo();
    rec = Counted(std::move(rec));
    if (Continues(rec)) {
        tUndoRec &head = m_undo.back();
        const size_t oldLen = head.Text.size();
        if (rec.Kind == tUndoKind::Insertion) {
            // A break before the virtual line that the older step ended with is a real one once the new step
            // makes a line after it.
            head.EndOfs = rec.EndOfs;
            head.EndLine = rec.EndLine;
            head.Text += rec.Text;
            head.VirtualEnd = rec.VirtualEnd;
        } else {
            // The codes the older step left at the deletion point to keep the look of what followed are no text
            // of the line: deleting backwards they end the new step's text, deleting forwards they begin it.
            const std::string &text = rec.Text;
            if (head.StartOfs == rec.EndOfs && head.StartLine == rec.EndLine) { // deleting backwards
                size_t end = text.size();
                while (end > 0 && IsStyleCode(text[end - 1]))
                    --end;
                head.StartOfs = rec.StartOfs;
                head.StartLine = rec.StartLine;
                head.Text = text.substr(0, end) + head.Text;
            } else { // deleting forwards
                size_t lead = 0;
                while (lead < text.size() && IsStyleCode(text[lead]))
                    ++lead;
                // The end is the new step's: a break before the virtual line that the older step ended with was
                // none, and the new text takes its place.
                const bool headBreak = head.VirtualEnd && !head.Text.empty() && head.Text.back() == LineSep;
                if (headBreak)
                    head.Text.pop_back();
                head.Text += text.substr(lead);
                head.VirtualEnd = rec.VirtualEnd;
                if (rec.EndLine != rec.StartLine) {
                    head.EndLine += rec.EndLine - rec.StartLine - (headBreak ? 1 : 0);
                    head.EndOfs = rec.EndOfs;
                } else {
                    head.EndOfs += rec.EndOfs - rec.StartOfs;
                }
            }
        }
        m_undoSize += static_cast<int>(head.Text.size() - oldLen);
        TrimUndo();
        return false;
    }
    m_undo.push_back(std::move(rec));
    m_undoSize += UndoCost(m_undo.back());
    TrimUndo();
    return !m_undo.empty();
}

// Drops the oldest steps until the list fits its cap. A step larger than the cap takes the whole list with it,
// so nothing is left to undo rather than a step that is no longer there.
void tEditorLogic::TrimUndo()
{
    while (m_undoSize > UndoCap && !m_undo.empty()) {
        m_undoSize -= UndoCost(m_undo.front());
        m_undo.pop_front();
    }
    m_current = m_undo.size();
}

void tEditorLogic::Select(tEditPos from, tEditPos to)
{
    SetCaret(from.Offset, from.Line, false);
    SetCaret(to.Offset, to.Line, true);
}

// Puts back the lines a step found (undo) or left (redo), byte for byte.
void tEditorLogic::ApplyStep(const tUndoRec &rec, bool undo)
{
    const tTextChange &c = rec.Change;
    const std::vector<std::string> &now = undo ? c.After : c.Before;
    const std::vector<std::string> &then = undo ? c.Before : c.After;
    Replace(m_lines, c, now.size(), then);
    Replace(m_taken, c, now.size(), then);
    UpdateScrollBars();
    Repaint();
}

// Each step takes two presses: the first shows what it will act on, the second acts.
void tEditorLogic::Undo()
{
    if (m_current == 0)
        return;
    const tBatch batch(*this);
    TakeChange();
    const tUndoRec &rec = m_undo[m_current - 1];
    const tEditPos start = RecordPos(rec.StartOfs, rec.StartLine, false);
    const tEditPos end = RecordPos(rec.EndOfs, rec.EndLine, true);
    const bool exact = m_selStart == start && m_selEnd == end;
    if (rec.Kind == tUndoKind::Deletion ? m_selStart != start : !exact) {
        if (rec.Kind == tUndoKind::Deletion)
            SetCaret(start.Offset, start.Line, false);
        else
            Select(start, end);
        return;
    }
    ApplyStep(rec, true);
    --m_current;
    // An insertion leaves the caret where it began; what a deletion or a style change took comes back selected.
    const tEditPos from = RecordPos(rec.StartOfs, rec.StartLine, false);
    if (rec.Kind == tUndoKind::Insertion)
        SetCaret(from.Offset, from.Line, false);
    else
        Select(from, RecordPos(rec.EndOfs, rec.EndLine, true));
}

void tEditorLogic::Redo()
{
    if (m_current >= m_undo.size())
        return;
    const tBatch batch(*this);
    const tUndoRec &rec = m_undo[m_current];
    const tEditPos start = RecordPos(rec.StartOfs, rec.StartLine, false);
    const tEditPos end = RecordPos(rec.EndOfs, rec.EndLine, true);
    const bool exact = m_selStart == start && m_selEnd == end;
    if (rec.Kind == tUndoKind::Insertion ? m_selStart != start : !exact) {
        if (rec.Kind == tUndoKind::Insertion)
            SetCaret(start.Offset, start.Line, false);
        else
            Select(start, end);
        return;
    }
    ApplyStep(rec, false);
    ++m_current;
    // An insertion leaves the caret after what it put in, a deletion where it took the text, a style change its
    // selection.
    const tEditPos from = RecordPos(rec.StartOfs, rec.StartLine, false);
    switch (rec.Kind) {
    case tUndoKind::Insertion: SetCaret(CountToPos(rec.EndOfs, rec.EndLine, false), rec.EndLine, false); break;
    case tUndoKind::Deletion: SetCaret(from.Offset, from.Line, false); break;
    case tUndoKind::StyleChange: Select(from, RecordPos(rec.EndOfs, rec.EndLine, true)); break;
    }
}

// ---- clipboard

void tEditorLogic::CopyToClipboard()
{
    if (SelectionEmpty())
        return;
    // The copy states every style at its start, as the projection shows the first character.
    const std::string first = GetLine(m_selStart.Line);
    int look = m_selStart.Offset;
    while (look < static_cast<int>(first.size()) && IsStyleCode(first[look]))
        ++look;
    const uint32_t style = WallStyleAt(look, m_selStart.Line);
    int from = m_selStart.Offset;
    while (from > 0 && IsStyleCode(first[from - 1]))
        --from;
    std::string head;
    for (int s : WriteOrder)
        head += StyleCode(s, style & (1u << s));

    // The virtual line has no break before it: a selection up to it ends with the last line's text.
    tEditPos end = m_selEnd;
    if (end.Line >= LineCount() && m_selStart.Line < LineCount())
        end = {static_cast<int>(m_lines.back().size()), LineCount() - 1};
    std::vector<std::string> lines;
    for (int line = m_selStart.Line; line <= end.Line; ++line) {
        const std::string s = GetLine(line);
        const int a = line == m_selStart.Line ? from : 0;
        const int b = line == end.Line ? end.Offset : static_cast<int>(s.size());
        lines.push_back(s.substr(a, std::max(0, b - a)));
    }
    lines.front().insert(0, head);

    tRTFOutput rtf;
    rtf.BeginRTF();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        rtf.WriteLine(EncodeMarkup(lines[i]));
    rtf.WriteRTFText(EncodeMarkup(lines.back()));
    rtf.EndRTF();
    m_clipboard.Put(rtf.Data(), EditLinesPlainText(lines));
}

void tEditorLogic::PasteFromClipboard()
{
    const tBatch batch(*this);
    if (PasteRTF() || !m_clipboard.HasText())
        return;
    const std::string text = Utf8OrLatin2(m_clipboard.Text());
    std::string run;
    for (char c : text) {
        if (U(c) >= 32) {
            run += c;
            continue;
        }
        if (!run.empty())
            InsertText(run);
        run.clear();
        if (c == LineSep)
            SplitLine();
    }
    if (!run.empty())
        InsertText(run);
}

// The lines read go in as they were copied, and as one step: each starts plain, as a line read from RTF does,
// whatever style stands where it goes, and the text after the caret keeps its look. Nothing of the pasted text is
// carried into the text after it (no note value either), and that text is tidied only once its look is given back.
bool tEditorLogic::PasteRTF()
{
    if (!m_clipboard.HasRTF())
        return false;
    tRTFInput reader;
    reader.Attach(m_clipboard.RTF());
    if (reader.ReadRTF() != tRTFResult::Ok)
        return false;
    if (reader.Lines().empty())
        return true;
    const tBatch batch(*this);
    m_typingStyle = 0;
    DeleteSelection();
    const tEditPos at = m_caret;
    const bool virtualLine = at.Line >= LineCount();
    const std::string line = GetLine(at.Line);
    const tLook after = LookOfNext(at);
    tLook look = LookAt(at.Offset, at.Line); // at the end of what went in so far
    std::vector<std::string> pasted;
    std::string text; // the step's text
    for (const std::string &stored : reader.Lines()) {
        if (!pasted.empty())
            look = {0, look.Wall & ~StyleFlag(tEditStyle::Slur)}; // a new line: the projection carries the styles
        std::string piece = DecodeMarkup(stored);
        if (!piece.empty()) { // an empty line takes no codes
            piece.insert(0, RestoringCodes(look.Editor, look.Wall, 0, 0));
            const uint32_t style = StylesAfter(piece, static_cast<int>(piece.size()));
            look = {style, style};
        }
        text += (pasted.empty() ? "" : std::string(1, LineSep)) + piece;
        pasted.push_back(piece);
    }
    pasted.front().insert(0, line.substr(0, at.Offset));
    const tEditPos end{static_cast<int>(pasted.back().size()), at.Line + static_cast<int>(pasted.size()) - 1};
    if (TextFollows(at))
        pasted.back() += RestoringCodes(look.Editor, look.Wall, after.Editor, after.Wall) + line.substr(at.Offset);

    BeginStep({tUndoKind::Insertion, 0, 0, PosToCount(at.Offset, at.Line), at.Line, 0, 0, {}, virtualLine});
    if (!virtualLine)
        m_lines.erase(m_lines.begin() + at.Line);
    m_lines.insert(m_lines.begin() + at.Line, pasted.begin(), pasted.end());
    // The step's ends move with the codes normalising removes.
    m_selStart = at;
    m_selEnd = m_caret = end;
    for (int l = at.Line; l <= end.Line; ++l)
        NormalizeLine(l);
    RecordUndo({tUndoKind::Insertion, 0, 0, m_selStart.Offset, at.Line, m_selEnd.Offset, end.Line, text, virtualLine});
    SetCaret(m_caret.Offset, m_caret.Line, false);
    UpdateScrollBars();
    Repaint();
    return true;
}

