/*
 * Holds the slide list's state and rules: current row, selection, top row, type-ahead search and
 * the mark-column switches, while the widget forwards keys, clicks and sizes and draws through
 * OnRepaint. Wire hooks the item list's add, delete, replace and property events so the row count,
 * cached row heights and scroll range follow edits; the destructor unhooks them. While m_updating
 * is set, repaints and most list events are muted, and EndUpdate rebuilds everything through
 * Recount. Search text is folded and matched against row texts, a match becoming the current row,
 * and TimerTick closes the bar when its timeout runs out. Sound-column clicks run later through
 * Post.
 */
#include "display/uDiaLstLogic.h"

#include "core/uRoutines.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMetaObject>
#include <algorithm>

// ---- free helpers ----------------------------------------------------------------------------------------

int CharCount(const std::string &text)
{
    // Steps from lead byte to lead byte by the length Utf8CharLen gives, so a multi-byte character
    // counts once.
    int n = 0;
    for (size_t i = 0; i < text.size(); i += static_cast<size_t>(Utf8CharLen(static_cast<unsigned char>(text[i]))))
        ++n;
    return n;
}

size_t CharOffset(const std::string &text, int index)
{
    // Walks index characters forward and clamps to the string size, so an index past the end gives
    // text.size(); for "aéb", index 2 gives byte 3.
    size_t at = 0;
    for (int n = 0; n < index && at < text.size(); ++n)
        at += static_cast<size_t>(Utf8CharLen(static_cast<unsigned char>(text[at])));
    return std::min(at, text.size());
}

tTitleParts TitlePartsOf(const tTxBase *item)
{
    // A verse takes song, store and verse names from its objects; a literal's name is split as
    // "Store: Song/Verse", e.g. "Book: Hymn/2" gives Store "Book", Song "Hymn", Verse "2". Any
    // other item gives empty parts.
    tTitleParts parts;
    if (const auto *verse = dynamic_cast<const tVersszak *>(item)) {
        if (verse->Song) {
            parts.Song = verse->Song->Name;
            if (verse->Song->Store)
                parts.Store = verse->Song->Store->ShortName;
        }
        parts.Verse = verse->Name;
    } else if (const auto *text = dynamic_cast<const tLiteral *>(item)) {
        std::string rest = text->Name;
        if (const size_t colon = rest.find(": "); colon != std::string::npos) {
            parts.Store = rest.substr(0, colon);
            rest = rest.substr(colon + 2);
        }
        if (const size_t slash = rest.find('/'); slash != std::string::npos) {
            parts.Verse = rest.substr(slash + 1);
            rest.resize(slash);
        }
        parts.Song = rest;
    }
    return parts;
}

std::vector<tTextMatch> SearchMatches(const std::string &text, const std::string &search, int numberPos)
{
    std::vector<tTextMatch> matches;
    // An empty search has no matches.
    if (search.empty())
        return matches;
    // One byte per character in the folded texts, so their offsets are character positions.
    const std::string foldedText = FoldAccents(text, true);
    const std::string foldedSearch = FoldAccents(search, true);
    const int len = static_cast<int>(foldedSearch.size());
    // A search starting with a digit is a number lookup: at most one match, at numberPos, where
    // the text's number stands.
    if (search[0] >= '0' && search[0] <= '9') {
        if (numberPos >= 0 && foldedText.compare(static_cast<size_t>(numberPos), foldedSearch.size(), foldedSearch) == 0 &&
            numberPos + len <= static_cast<int>(foldedText.size()))
            matches.push_back({numberPos, len});
        return matches;
    }
    // Each find resumes after the previous hit's end, so hits never overlap: "aa" in "aaa" matches
    // at 0 only.
    for (size_t at = foldedText.find(foldedSearch); at != std::string::npos; at = foldedText.find(foldedSearch, at + foldedSearch.size()))
        matches.push_back({static_cast<int>(at), len});
    return matches;
}

std::string ShortenPath(const std::string &path, int maxWidth, const std::function<int(const std::string &)> &width)
{
    // A path that fits, or has no separator, comes back unchanged.
    if (width(path) <= maxWidth)
        return path;
    const size_t last = path.find_last_of("\\/");
    if (last == std::string::npos)
        return path;
    const std::string tail = "..." + path.substr(last);
    // Keep the leading folders up to a separator, dropping one more folder from the innermost outwards each step.
    size_t cut = path.find_last_of("\\/", last == 0 ? 0 : last - 1);
    while (cut != std::string::npos && cut > 0) {
        const std::string candidate = path.substr(0, cut + 1) + tail;
        if (width(candidate) <= maxWidth)
            return candidate;
        cut = path.find_last_of("\\/", cut - 1);
    }
    // A path starting with a separator ends the loop at cut 0; "/a/b/c" then tries "/.../c" before
    // the bare tail.
    if (cut == 0) {
        const std::string candidate = path.substr(0, 1) + tail;
        if (width(candidate) <= maxWidth)
            return candidate;
    }
    return tail;
}

// ---- tDiaLstLogic ----------------------------------------------------------------------------------------

tDiaLstLogic::tDiaLstLogic()
{
    // Defaults to queuing the call on the application object, so it runs after the current event
    // has been handled.
    Post = [](std::function<void()> fn) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
    };
    Wire();
}

tDiaLstLogic::~tDiaLstLogic()
{
    // The list's callbacks capture this; clearing them keeps any event the list raises later from
    // reaching the logic.
    m_items.OnAdded = nullptr;
    m_items.OnDeleted = nullptr;
    m_items.OnChanged = nullptr;
    m_items.OnItemChanged = nullptr;
}

void tDiaLstLogic::Wire()
{
    // Handlers treat index -1 as a whole-list change and recount.
    m_items.OnAdded = [this](tTxList &, int i) { ItemAdded(i); };
    m_items.OnDeleted = [this](tTxList &, int i) { ItemDeleted(i); };
    m_items.OnChanged = [this](tTxList &, int i) { ItemReplaced(i); };
    m_items.OnItemChanged = [this](tTxList &, int i) { ItemPropsChanged(i); };
}

void tDiaLstLogic::Repaint(int row)
{
    // Muted while updating; EndUpdate's Recount repaints everything afterwards.
    if (!m_updating && OnRepaint)
        OnRepaint(row);
}

void tDiaLstLogic::Later(std::function<void()> fn)
{
    // The weak reference expires once m_alive is released, so a call still queued then does
    // nothing.
    Post([alive = std::weak_ptr<bool>(m_alive), fn = std::move(fn)] {
        if (!alive.expired())
            fn();
    });
}

void tDiaLstLogic::SetFont(const QFont &font)
{
    // A new font invalidates every cached height: 0 means unmeasured, and RowHeight measures
    // again.
    m_font = font;
    RowsResized();
    for (int i = 0; i < m_items.GetCount(); ++i)
        m_items.SetRowHeight(i, 0);
    Repaint();
}

void tDiaLstLogic::SetViewSize(QSize size)
{
    // The scroll range depends on the view height, and SetTopIndex reclamps the top row into the
    // new range.
    if (size == m_view)
        return;
    m_view = size;
    UpdateScrollRange();
    SetTopIndex(m_topIndex);
}

// ---- rows ------------------------------------------------------------------------------------------------

bool tDiaLstLogic::IsSeparator(int i) const { return dynamic_cast<const tTxSeparator *>(m_items.GetTx(i)) != nullptr; }

bool tDiaLstLogic::IsTextRow(int i) const { return dynamic_cast<const tLiteralBase *>(m_items.GetTx(i)) != nullptr; }

// The stored pair flag counts only while double slides are switched on.
bool tDiaLstLogic::IsDoubleSlide(int i) const { return m_doubleSlides && m_items.GetDblDia(i); }

tSoundMode tDiaLstLogic::GetSoundMode(int i) const
{
    return m_soundColumns ? m_items.GetSoundMode(i) : tSoundMode::None;
}

bool tDiaLstLogic::IsSoundForward(int i) const { return m_soundColumns && m_items.GetSoundForward(i); }

void tDiaLstLogic::SetForwardMsec(int i, int32_t ms)
{
    m_items.SetForwardMSec(i, ms);
    Repaint(i);
}

tSoundMode tDiaLstLogic::GetPairSoundMode(int i) const
{
    // A second half without its own sound mode shows its head's.
    const tSoundMode mode = GetSoundMode(i);
    if (mode == tSoundMode::None && IsSecondHalf(i))
        return GetSoundMode(i - 1);
    return mode;
}

void tDiaLstLogic::SetPairSoundForward(int i, bool on)
{
    // Targets the pair head when the second half has no sound mode of its own, matching
    // GetPairSoundMode.
    if (IsSecondHalf(i) && m_items.GetSoundMode(i) == tSoundMode::None)
        --i;
    m_items.SetSoundForward(i, on);
}

// ---- switches --------------------------------------------------------------------------------------------

void tDiaLstLogic::SetMultiSelect(bool on)
{
    if (on == m_multiSelect)
        return;
    m_multiSelect = on;
    // Clears every stored flag; switching on keeps the current row as the one selected row.
    // Clearing m_updating directly ends the update with one full repaint and no Recount.
    BeginUpdate();
    for (int i = 0; i < m_items.GetCount(); ++i)
        m_items.SetSelected(i, false);
    if (on && m_itemIndex >= 0)
        m_items.SetSelected(m_itemIndex, true);
    m_updating = false;
    Repaint();
}

void tDiaLstLogic::SetEditMode(bool on)
{
    if (on == m_editMode)
        return;
    m_editMode = on;
    // Outside edit mode separators cannot be selected, so leaving it drops their flags.
    if (!on)
        for (int i = 0; i < m_items.GetCount(); ++i)
            if (IsSeparator(i))
                m_items.SetSelected(i, false);
    Repaint();
}

void tDiaLstLogic::SetSwitch(bool &field, bool on)
{
    if (on == field)
        return;
    field = on;
    RowsResized(); // the mark columns come or go
    Repaint();
}

void tDiaLstLogic::SetDoubleSlides(bool on) { SetSwitch(m_doubleSlides, on); }

void tDiaLstLogic::SetSoundColumns(bool on) { SetSwitch(m_soundColumns, on); }

void tDiaLstLogic::SetShowSkip(bool on) { SetSwitch(m_showSkip, on); }

void tDiaLstLogic::SetShowLimits(bool on) { SetSwitch(m_showLimits, on); }

void tDiaLstLogic::SetSideScroll(bool on)
{
    // Resets the horizontal offset even when the switch is unchanged.
    m_leftOffset = 0;
    SetSwitch(m_sideScroll, on);
}

void tDiaLstLogic::SetTitleFormat(tTitleFormat f)
{
    if (f == m_titleFormat)
        return;
    m_titleFormat = f;
    // While updating, EndUpdate's Recount applies the new format.
    if (!m_updating)
        Recount();
}

void tDiaLstLogic::SetLimit(int which, int percent)
{
    // which is 0 or 1, the two limit lines MouseDown drags; the value is a percent of the view
    // height.
    percent = std::clamp(percent, 0, 100);
    if (percent == m_limit[which])
        return;
    m_limit[which] = percent;
    if (m_showLimits)
        Repaint();
}

// ---- position and selection ------------------------------------------------------------------------------

void tDiaLstLogic::SetItemIndex(int n)
{
    const int old = m_itemIndex;
    // Clamps to -1..count-1. Outside edit mode a separator target moves to the nearest other row
    // in the direction of travel, then the other way: from row 2 to separator 3, with row 4 a
    // slide, the result is 4. A list of nothing but separators keeps n.
    n = std::clamp(n, -1, m_count - 1);
    if (!m_editMode && n >= 0 && IsSeparator(n)) {
        auto firstAtOrAfter = [this](int from) {
            for (int i = from; i < m_count; ++i)
                if (!IsSeparator(i))
                    return i;
            return -1;
        };
        auto firstAtOrBefore = [this](int from) {
            for (int i = from; i >= 0; --i)
                if (!IsSeparator(i))
                    return i;
            return -1;
        };
        int found = n > old ? firstAtOrAfter(n) : firstAtOrBefore(n);
        if (found < 0)
            found = n > old ? firstAtOrBefore(n) : firstAtOrAfter(n);
        if (found >= 0)
            n = found;
    }
    // The pair rule follows the stored flag, so a pair stays one step even with double slides switched off.
    if (n >= 0) {
        // Rows 5-6 a pair: moving from 5 to 6 lands on 7 (or stays on 5 if 7 does not exist), and
        // landing on 6 from elsewhere moves to the head 5.
        if (n == old + 1 && old >= 0 && m_items.GetDblDia(old)) {
            ++n;
            if (n >= m_count)
                n = old;
        } else if (n > 0 && m_items.GetDblDia(n - 1)) {
            --n;
        }
    }
    // Every move resets the range anchor; MoveCurrentKeepingSelection and MouseDown restore it
    // when extending a range.
    m_itemIndex = n;
    m_anchor = n;
    // A scroll already repainted everything; otherwise only the old and new rows need it.
    if (!ScrollIntoView() && !m_updating) {
        Repaint(old);
        Repaint(n);
    }
}

void tDiaLstLogic::SetTopIndex(int n)
{
    // The top row may reach scrollMax - scrollPage + 1 (max 20, page 6: top at most 15); without a
    // scroll range it stays 0.
    const int maxTop = m_scrollMax > 0 ? m_scrollMax - (m_scrollPage - 1) : 0;
    n = std::clamp(n, 0, std::max(0, maxTop));
    if (n == m_topIndex)
        return;
    m_topIndex = n;
    Repaint();
}

int tDiaLstLogic::SelCount() const
{
    // Single-select counts the current row; multi-select counts the stored flags.
    if (!m_multiSelect)
        return m_itemIndex >= 0 ? 1 : 0;
    int n = 0;
    for (int i = 0; i < m_items.GetCount(); ++i)
        n += (m_items.GetFlags(i) & lfSelected) ? 1 : 0;
    return n;
}

bool tDiaLstLogic::IsSelected(int i) const
{
    if (i < 0 || i >= m_items.GetCount())
        return false;
    // A pair's second half reports its head's state.
    if (IsSecondHalf(i))
        --i;
    if (!m_multiSelect)
        return i == m_itemIndex;
    return (m_items.GetFlags(i) & lfSelected) != 0;
}

void tDiaLstLogic::SetSelected(int i, bool on)
{
    if (i < 0 || i >= m_items.GetCount())
        return;
    if (IsSecondHalf(i))
        --i;
    // In single-select, selecting moves the current row and deselecting does nothing.
    if (!m_multiSelect) {
        if (on)
            SetItemIndex(i);
        return;
    }
    if (on && !m_editMode && IsSeparator(i))
        return;
    m_items.SetSelected(i, on);
    Repaint(i);
}

void tDiaLstLogic::SelectSingle(int i)
{
    // Clears all flags while muted, keeping an outer update muted, and repaints in full only if a
    // row other than the current one lost its flag; SetItemIndex then repaints the old and new
    // rows.
    if (m_multiSelect) {
        bool others = false;
        const bool wasUpdating = m_updating;
        m_updating = true;
        for (int k = 0; k < m_items.GetCount(); ++k)
            if (m_items.GetFlags(k) & lfSelected) {
                others = others || k != m_itemIndex;
                m_items.SetSelected(k, false);
            }
        if (i >= 0)
            SetSelected(i, true);
        m_updating = wasUpdating;
        if (others)
            Repaint();
    }
    SetItemIndex(i);
}

void tDiaLstLogic::SelectRange()
{
    if (!m_multiSelect)
        return;
    // Flags every row from anchor to current inclusive and clears the rest; anchor 3 and current 7
    // select rows 3 to 7. Outside edit mode separators in the range stay unselected.
    const int lo = std::min(m_anchor, m_itemIndex);
    const int hi = std::max(m_anchor, m_itemIndex);
    BeginUpdate();
    for (int i = 0; i < m_items.GetCount(); ++i)
        m_items.SetSelected(i, i >= lo && i <= hi && (m_editMode || !IsSeparator(i)));
    EndUpdate();
}

void tDiaLstLogic::ToggleDoubleSlide(int i)
{
    if (i < 0 || i >= m_count)
        return;
    // A click on either half of a pair unpairs it. Pairing needs the switch on, two text rows and
    // a next row that is not itself a pair head; if either row was skipped, both become skipped so
    // the pair is skipped as one.
    if (IsSecondHalf(i))
        m_items.SetDblDia(i - 1, false);
    else if (IsDoubleSlide(i))
        m_items.SetDblDia(i, false);
    else if (m_doubleSlides && IsTextRow(i) && IsTextRow(i + 1) && !m_items.GetDblDia(i + 1)) {
        m_items.SetDblDia(i, true);
        if (m_items.GetSkipped(i) || m_items.GetSkipped(i + 1)) {
            m_items.SetSkipped(i, true);
            m_items.SetSkipped(i + 1, true);
        }
    }
    // The pair mark spans two rows, so both neighbours are repainted.
    Repaint(i - 1);
    Repaint(i);
    Repaint(i + 1);
}

void tDiaLstLogic::ToggleSkipped(int i)
{
    if (i < 0 || i >= m_count)
        return;
    // Reads the flag back and copies it to the pair partner only when it really changed.
    const bool was = m_items.GetSkipped(i);
    m_items.SetSkipped(i, !was);
    const bool now = m_items.GetSkipped(i);
    if (now != was) {
        if (IsSecondHalf(i))
            m_items.SetSkipped(i - 1, now);
        else if (IsDoubleSlide(i))
            m_items.SetSkipped(i + 1, now);
    }
    Repaint(i);
}

void tDiaLstLogic::Clear()
{
    m_items.Clear();
    RowsResized();
    m_topIndex = 0;
    m_itemIndex = -1;
    m_count = 0;
    Repaint();
}

void tDiaLstLogic::EndUpdate()
{
    // Does nothing unless an update is open.
    if (!m_updating)
        return;
    m_updating = false;
    Recount();
}

void tDiaLstLogic::Recount()
{
    // Clears all cached heights, clamps the current row to the new count (-1 when empty), then
    // recomputes the scroll range and reclamps the top row.
    RowsResized();
    m_count = m_items.GetCount();
    for (int i = 0; i < m_count; ++i)
        m_items.SetRowHeight(i, 0);
    m_itemIndex = std::min(m_itemIndex, m_count - 1);
    UpdateScrollRange();
    SetTopIndex(m_topIndex);
    Repaint();
}

// ---- list events -----------------------------------------------------------------------------------------

void tDiaLstLogic::ItemAdded(int i)
{
    // Ignored while updating; EndUpdate recounts.
    if (m_updating)
        return;
    if (i < 0) {
        Recount();
        return;
    }
    ++m_count;
    RowsResized();
    m_items.SetRowHeight(i, 0);
    m_items.SetFlags(i, 0);
    // The current row keeps its item: current 4 with an insert at 2 becomes 5.
    if (m_itemIndex >= i)
        ++m_itemIndex;
    UpdateScrollRange();
    Repaint();
}

void tDiaLstLogic::ItemDeleted(int i)
{
    // A pair loses its second half even inside an update, or the head would pair with a stranger.
    if (i > 0)
        m_items.SetDblDia(i - 1, false);
    if (m_updating)
        return;
    if (i < 0) {
        Recount();
        return;
    }
    // The current row is clamped into range, and the top row moves up if the current one would sit
    // above it.
    --m_count;
    RowsResized();
    m_itemIndex = std::min(m_itemIndex, m_count - 1);
    if (m_itemIndex < m_topIndex)
        m_topIndex = std::max(0, m_itemIndex);
    UpdateScrollRange();
    Repaint();
}

void tDiaLstLogic::ItemReplaced(int i)
{
    if (m_updating)
        return;
    // New content needs measuring again, for the pair partner as well, since a pair is drawn
    // together.
    RowsResized();
    m_items.SetRowHeight(i, 0);
    if (IsDoubleSlide(i))
        m_items.SetRowHeight(i + 1, 0);
    else if (IsSecondHalf(i))
        m_items.SetRowHeight(i - 1, 0);
    Repaint(i);
}

void tDiaLstLogic::ItemPropsChanged(int i)
{
    // Index -1 means the whole list changed; one row only needs a repaint.
    if (i < 0) {
        if (!m_updating)
            Recount();
        return;
    }
    Repaint(i);
}

// ---- geometry --------------------------------------------------------------------------------------------

int tDiaLstLogic::MeasureRow(int i)
{
    // Separator and goto rows use a smaller font: 2 points smaller below 11pt and 4 smaller from
    // 11pt, so 12 gives 8 and 9 gives 7; a pixel-sized font (no point size) counts as 10. "Áy"
    // spans an accent and a descender.
    const tTxBase *tx = m_items.GetTx(i);
    QFont font = m_font;
    if (dynamic_cast<const tTxSeparator *>(tx) || dynamic_cast<const tTxGoto *>(tx)) {
        const int size = font.pointSize() > 0 ? font.pointSize() : 10;
        font.setPointSize(std::max(1, size < 11 ? size - 2 : size - 4));
    }
    return QFontMetrics(font).boundingRect(QStringLiteral("Áy")).height();
}

int tDiaLstLogic::RowHeight(int i)
{
    if (i < 0 || i >= m_items.GetCount())
        return 0;
    // The height is cached in the list as a uint16_t, with 0 meaning unmeasured; it is at least 1.
    int h = m_items.GetRowHeight(i);
    if (h == 0) {
        h = std::max(1, MeasureRow(i));
        m_items.SetRowHeight(i, static_cast<uint16_t>(h));
    }
    return h;
}

int tDiaLstLogic::RowAt(int y, bool exact)
{
    // Adds heights from the top row downwards: top row 3 with rows 10 high puts y=25 in row 5.
    if (y < 0)
        return -1;
    int top = 0;
    for (int i = m_topIndex; i < m_count; ++i) {
        top += RowHeight(i);
        if (y < top)
            return i;
    }
    return exact ? -1 : m_count;
}

QRect tDiaLstLogic::RowRect(int i)
{
    // Rows above the top row, or starting at or below the view's bottom, give an empty rect.
    if (i < m_topIndex || i >= m_count)
        return {};
    int top = 0;
    for (int k = m_topIndex; k < i; ++k) {
        top += RowHeight(k);
        if (top >= m_view.height())
            return {};
    }
    return QRect(0, top, m_view.width(), RowHeight(i));
}

bool tDiaLstLogic::ScrollIntoView()
{
    // A current row above the view becomes the top row. One ending below the view's bottom becomes
    // the bottom row, with rows above it added while they still fit wholly. Returns true only when
    // the top row moved, after a full repaint.
    if (m_itemIndex < 0)
        return false;
    int top = m_topIndex;
    if (m_itemIndex < m_topIndex) {
        top = m_itemIndex;
    } else if (m_itemIndex > 0) {
        int bottom = 0;
        for (int i = m_topIndex; i <= m_itemIndex; ++i)
            bottom += RowHeight(i);
        if (bottom > m_view.height()) {
            top = m_itemIndex;
            int h = RowHeight(m_itemIndex);
            while (top > 0 && h + RowHeight(top - 1) < m_view.height())
                h += RowHeight(--top);
        }
    }
    if (top == m_topIndex)
        return false;
    m_topIndex = top;
    Repaint();
    return true;
}

void tDiaLstLogic::UpdateScrollRange()
{
    // Walks up from the last row adding heights until the view is filled; a list shorter than the
    // view has no scroll range, otherwise the page is the rows in that last screen.
    int u = m_count;
    int h = RowHeight(u - 1);
    while (u > 0 && h < m_view.height()) {
        --u;
        h += RowHeight(u);
    }
    if (h < m_view.height()) {
        m_scrollMax = 0;
        m_scrollPage = 0;
    } else {
        m_scrollMax = m_count;
        m_scrollPage = m_count - u;
    }
}

int tDiaLstLogic::MarkColumnsWidth() const
{
    // Skip and pair take one column each and sound takes two, so all switches on give 4 ×
    // ColumnWidth.
    return ColumnWidth * ((m_showSkip ? 1 : 0) + (m_doubleSlides ? 1 : 0) + (m_soundColumns ? 2 : 0));
}

tDiaLstColumn tDiaLstLogic::ColumnAt(int x) const
{
    // The columns follow each other in this order, leaving out the ones switched off.
    std::vector<tDiaLstColumn> columns;
    if (m_showSkip)
        columns.push_back(tDiaLstColumn::Skip);
    if (m_doubleSlides)
        columns.push_back(tDiaLstColumn::Pair);
    if (m_soundColumns) {
        columns.push_back(tDiaLstColumn::Sound);
        columns.push_back(tDiaLstColumn::SoundForward);
    }
    // Column k takes x up to and including its right edge, so x = 8 is still the first column.
    const int k = x <= 0 ? 0 : (x - 1) / ColumnWidth;
    if (x < 0 || k >= static_cast<int>(columns.size()))
        return tDiaLstColumn::None;
    const tDiaLstColumn column = columns[static_cast<size_t>(k)];
    // Outside edit mode only the skip column reacts.
    return m_editMode || column == tDiaLstColumn::Skip ? column : tDiaLstColumn::None;
}

// ---- search ----------------------------------------------------------------------------------------------

void tDiaLstLogic::SetSearchText(const std::string &s)
{
    // With search disabled any text becomes empty. The same text only restarts the timeout;
    // opening the bar from empty puts the caret at the end and scrolls to the start.
    const std::string text = m_searchEnabled ? s : std::string();
    if (text == m_searchText) {
        RestartTimeout();
        return;
    }
    const bool wasHidden = m_searchText.empty();
    m_searchText = text;
    if (wasHidden) {
        m_searchCaret = CharCount(m_searchText);
        m_searchScroll = 0;
    }
    m_searchCaret = std::min(m_searchCaret, CharCount(m_searchText));
    RestartTimeout();
    if (OnSearchBarChanged)
        OnSearchBarChanged();
    Repaint();
}

void tDiaLstLogic::SetSearchEnabled(bool on)
{
    m_searchEnabled = on;
    if (!on)
        SetSearchText({});
}

// In digit mode a verse row matches when its song name starts with the search; other rows, and all
// rows otherwise, match when their text contains it anywhere.
bool tDiaLstLogic::SearchRowMatches(int row, const std::string &folded, bool digits) const
{
    const tTxBase *tx = m_items.GetTx(row);
    if (digits) {
        if (const auto *verse = dynamic_cast<const tVersszak *>(tx))
            return verse->Song && FoldAccents(verse->Song->Name, true).rfind(folded, 0) == 0;
    }
    return FoldAccents(const_cast<tDiaLstLogic *>(this)->RowText(row), true).find(folded) != std::string::npos;
}

void tDiaLstLogic::Search(bool forward, bool fromCurrent)
{
    RestartTimeout();
    // Needs a search row, rows and search text. fromCurrent tests the search row itself first, so
    // typing more letters keeps a row that still matches; otherwise the search starts one row
    // further.
    if (m_searchRow < 0 || m_count == 0 || m_searchText.empty())
        return;
    const std::string folded = FoldAccents(m_searchText, true);
    const bool digits = m_searchText[0] >= '0' && m_searchText[0] <= '9';
    // Wraps both ways: with 10 rows, -1 gives 9 and 10 gives 0.
    auto wrap = [this](int i) { return ((i % m_count) + m_count) % m_count; };
    int start = m_searchRow;
    if (fromCurrent) {
        if (forward && !m_editMode)
            while (start > 0 && IsSeparator(start))
                --start;
    } else {
        start += forward ? 1 : -1;
    }
    start = wrap(start);
    int row = start;
    // Visits each row at most once, stopping at the start; no match leaves the current row as it
    // was.
    do {
        if (SearchRowMatches(row, folded, digits)) {
            m_searchRow = row;
            // A matching separator moves the current row to the first slide below it, while the
            // search row stays on the separator.
            if (forward && !m_editMode && IsSeparator(row))
                for (int k = row + 1; k < m_count; ++k)
                    if (!IsSeparator(k)) {
                        row = k;
                        break;
                    }
            if (m_multiSelect)
                SelectSingle(row);
            SetItemIndex(row);
            if (OnClick)
                OnClick();
            return;
        }
        row = wrap(row + (forward ? 1 : -1));
    } while (row != start);
}

void tDiaLstLogic::SearchNext(bool fromCurrent) { Search(true, fromCurrent); }

void tDiaLstLogic::SearchPrev(bool fromCurrent) { Search(false, fromCurrent); }

void tDiaLstLogic::EditSearch(const std::string &text, int caret)
{
    // A fresh search starts from row 0. The caret is set before and after SetSearchText, which
    // moves it to the end when the bar opens.
    if (m_searchText.empty())
        m_searchRow = 0;
    m_searchCaret = caret;
    SetSearchText(text);
    m_searchCaret = std::clamp(caret, 0, CharCount(m_searchText));
    KeepSearchCaretVisible();
    if (OnSearchBarChanged)
        OnSearchBarChanged();
    // Looks again from the current search row, so a still-matching row stays selected.
    SearchNext(true);
}

void tDiaLstLogic::SearchCaretLeft()
{
    // The caret counts characters, not bytes.
    m_searchCaret = std::max(0, m_searchCaret - 1);
    RestartTimeout();
    KeepSearchCaretVisible();
    if (OnSearchBarChanged)
        OnSearchBarChanged();
}

void tDiaLstLogic::SearchCaretRight()
{
    m_searchCaret = std::min(CharCount(m_searchText), m_searchCaret + 1);
    RestartTimeout();
    KeepSearchCaretVisible();
    if (OnSearchBarChanged)
        OnSearchBarChanged();
}

void tDiaLstLogic::SearchBackspace()
{
    if (m_searchCaret <= 0 || m_searchText.empty())
        return;
    // Removes the character before the caret by its byte range: "aéb" with caret 2 drops bytes 1
    // to 3, giving "ab" with caret 1.
    const size_t from = CharOffset(m_searchText, m_searchCaret - 1);
    const size_t to = CharOffset(m_searchText, m_searchCaret);
    EditSearch(m_searchText.substr(0, from) + m_searchText.substr(to), m_searchCaret - 1);
}

void tDiaLstLogic::SearchDeleteChar()
{
    // Nothing after the caret means nothing to delete.
    if (m_searchCaret >= CharCount(m_searchText))
        return;
    const size_t from = CharOffset(m_searchText, m_searchCaret);
    const size_t to = CharOffset(m_searchText, m_searchCaret + 1);
    EditSearch(m_searchText.substr(0, from) + m_searchText.substr(to), m_searchCaret);
}

bool tDiaLstLogic::KeyPressUTF8(const std::string &ch)
{
    if (!m_searchEnabled || ch.empty())
        return false;
    // "\b" deletes; other control characters and DEL are not consumed, so the caller can use them.
    if (ch == "\b") {
        SearchBackspace();
        return true;
    }
    if (static_cast<unsigned char>(ch[0]) < 32 || ch == "\x7f")
        return false;
    // Inserts at the caret, which moves past the inserted characters.
    const size_t at = CharOffset(m_searchText, m_searchCaret);
    EditSearch(m_searchText.substr(0, at) + ch + m_searchText.substr(at), m_searchCaret + CharCount(ch));
    return true;
}

void tDiaLstLogic::TimerTick(int ms)
{
    // Counts down only while the bar is open; reaching 0 closes it.
    if (m_searchText.empty())
        return;
    m_searchTimeout -= ms;
    if (m_searchTimeout <= 0)
        SetSearchText({});
}

// ---- keys and mouse --------------------------------------------------------------------------------------

void tDiaLstLogic::MoveCurrentKeepingSelection(int delta, bool range)
{
    // SetItemIndex resets the anchor; restoring it keeps the range's starting row.
    const int anchor = m_anchor;
    SetItemIndex(std::clamp(m_itemIndex + delta, 0, std::max(0, m_count - 1)));
    m_anchor = anchor;
    if (range)
        SelectRange();
}

bool tDiaLstLogic::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Ctrl, Shift and Alt count, so other modifiers, such as the keypad flag, are ignored.
    // True consumes the key.
    const Qt::KeyboardModifiers mods = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool up = key == Qt::Key_Up;
    const bool down = key == Qt::Key_Down;
    // Ctrl+Up/Down steps to the next or previous match while searching, and otherwise moves the
    // current row in multi-select without touching the selection.
    if (mods == Qt::ControlModifier) {
        if ((up || down) && !m_searchText.empty()) {
            Search(down, false);
            return true;
        }
        if ((up || down) && m_multiSelect) {
            MoveCurrentKeepingSelection(down ? 1 : -1, false);
            return true;
        }
        if (key == Qt::Key_Space && m_multiSelect) {
            SetSelected(m_itemIndex, !IsSelected(m_itemIndex));
            m_anchor = m_itemIndex;
            return true;
        }
        if ((key == Qt::Key_Left || key == Qt::Key_Right) && !m_searchText.empty()) {
            key == Qt::Key_Left ? SearchCaretLeft() : SearchCaretRight();
            return true;
        }
        return false;
    }
    // Shift+Up/Down extends the range from the anchor; Shift+Space selects anchor to current.
    if (mods == Qt::ShiftModifier && m_multiSelect) {
        if (up || down) {
            MoveCurrentKeepingSelection(down ? 1 : -1, true);
            return true;
        }
        if (key == Qt::Key_Space) {
            SelectRange();
            return true;
        }
        return false;
    }
    // Alt and any other combination are left to the caller.
    if (mods != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // From a pair head, one step down passes its second half (SetItemIndex's pair rule).
        int target = m_itemIndex + (down ? 1 : -1);
        // With no current row both keys go to row 0; a plain move collapses the selection and
        // closes the search bar.
        if (m_itemIndex < 0)
            target = 0;
        SelectSingle(std::clamp(target, 0, std::max(0, m_count - 1)));
        SetSearchText({});
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        // Home and End also report a click. With an empty list End passes -1, which clears the
        // selection.
        SelectSingle(key == Qt::Key_Home ? 0 : m_count - 1);
        SetSearchText({});
        if (OnClick)
            OnClick();
        return true;
    case Qt::Key_Delete:
        // Delete and Backspace are consumed only while the search bar has something to remove.
        if (m_searchText.empty())
            return false;
        SearchDeleteChar();
        return true;
    case Qt::Key_Backspace:
        if (m_searchText.empty() || m_searchCaret <= 0)
            return false;
        SearchBackspace();
        return true;
    default:
        return false;
    }
}

void tDiaLstLogic::ColumnClick(tDiaLstColumn column, int row)
{
    // Skip and pair marks toggle at once; sound clicks are queued.
    switch (column) {
    case tDiaLstColumn::Skip:
        ToggleSkipped(row);
        break;
    case tDiaLstColumn::Pair:
        ToggleDoubleSlide(row);
        break;
    case tDiaLstColumn::Sound:
    case tDiaLstColumn::SoundForward: {
        // The row may have changed by the time the queued call runs: act only on the same slide.
        const tTxBase *tx = m_items.GetTx(row);
        Later([this, column, row, tx] {
            if (row < 0 || row >= m_items.GetCount() || m_items.GetTx(row) != tx)
                return;
            column == tDiaLstColumn::Sound ? SoundClick(row) : SoundForwardClick(row);
        });
        break;
    }
    case tDiaLstColumn::None:
        break;
    }
}

void tDiaLstLogic::SoundClick(int row)
{
    // OnSoundClick may set handled to take the click over. Otherwise separators are ignored, a row
    // without a sound file gets mode None, and others switch between Play and Off.
    bool handled = false;
    if (OnSoundClick)
        OnSoundClick(row, handled);
    if (handled || IsSeparator(row))
        return;
    if (m_items.GetSoundFile(row).empty())
        m_items.SetSoundMode(row, tSoundMode::None);
    else
        m_items.SetSoundMode(row, m_items.GetSoundMode(row) == tSoundMode::Play ? tSoundMode::Off : tSoundMode::Play);
    Repaint(row);
}

void tDiaLstLogic::SoundForwardClick(int row)
{
    bool handled = false;
    if (OnSoundForwardClick)
        OnSoundForwardClick(row, handled);
    // Forward is toggled only on rows that have a sound mode.
    if (handled || IsSeparator(row) || m_items.GetSoundMode(row) == tSoundMode::None)
        return;
    m_items.SetSoundForward(row, !m_items.GetSoundForward(row));
    Repaint(row);
}

void tDiaLstLogic::MouseDown(int x, int y, Qt::KeyboardModifiers modifiers)
{
    // The column is found with the horizontal offset added, so the mark columns move with the
    // side-scrolled content. A mark column wins over the limit lines, which win over row
    // selection.
    const int row = RowAt(y, true);
    const tDiaLstColumn column = ColumnAt(x + m_leftOffset);
    if (column != tDiaLstColumn::None && row >= 0) {
        ColumnClick(column, row);
        return;
    }
    // In the rightmost column a click within 4 pixels of a limit line starts dragging it: view 400
    // high with limit 25 puts the line at y=100, grabbed from 96 to 104. m_dragged holds 1 or 2
    // for the line.
    if (m_showLimits && x >= m_view.width() - ColumnWidth) {
        for (int which = 0; which < 2; ++which) {
            const int at = m_view.height() * m_limit[which] / 100;
            if (std::abs(y - at) <= 4) {
                m_dragged = which + 1;
                Repaint();
                return;
            }
        }
    }
    if (row < 0)
        return;
    // SetItemIndex overwrites the anchor, so Shift+click restores it to select from the old anchor
    // to the clicked row; Ctrl+click toggles one row, a plain click selects only it.
    const int previousAnchor = m_anchor;
    SetItemIndex(row);
    if (!m_multiSelect)
        return;
    if (modifiers & Qt::ShiftModifier) {
        m_anchor = previousAnchor;
        SelectRange();
    } else if (modifiers & Qt::ControlModifier) {
        SetSelected(m_itemIndex, !IsSelected(m_itemIndex));
    } else {
        SelectSingle(m_itemIndex);
    }
}

tDiaLstColumn tDiaLstLogic::MouseMove(int x, int y)
{
    // While dragging, y becomes a percent of the view height: 150 of 400 gives 37.
    if (m_dragged) {
        const int h = std::max(1, m_view.height());
        m_limit[m_dragged - 1] = std::clamp(y * 100 / h, 0, 100);
        Repaint();
        return tDiaLstColumn::None;
    }
    // Returns the column under the pointer for the cursor, None when not over a row.
    return RowAt(y, true) >= 0 ? ColumnAt(x + m_leftOffset) : tDiaLstColumn::None;
}

// One row per 120 units of delta; positive scrolls up, so 240 moves two rows and deltas under 120
// do nothing.
void tDiaLstLogic::MouseWheel(int delta) { SetTopIndex(m_topIndex - delta / 120); }
