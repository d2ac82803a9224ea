/*
 * Keeps one edited line as items and drives the notation editor over them. Load reads the line
 * through TextToItems, and LayoutItems gives each item its x on the notation row or on the lyrics
 * row; the caret, the selection and the drawing all read those positions. Edits go through
 * DeleteSelection and InsertAtCaret: each records an undo step, repairs beam, slur and tuplet
 * marks where items were removed or joined, and lays the line out again. Caret moves end in
 * SetCaret or RefreshCaret, which keep CaretIndex, CaretX and the ghost mark in step. Render draws
 * both rows through DrawItems and clears RedrawPending, which the other methods set whenever the
 * picture changes.
 */
#include "editors/uKottaEditorLogic.h"

#include "core/uRoutines.h"
#include "display/uCanvas.h"
#include "store/uMarkup.h"

#include <QFontMetrics>
#include <algorithm>
#include <cstring>

namespace {

// Only the first byte is tested. An empty token reads its terminating null, and strchr finds that
// null at the end of the list, so an empty token counts as a match.
bool IsClefOrSignature(const std::string &token) { return std::strchr("EUeku", token[0]) != nullptr; }

} // namespace

int tKottaUndoRec::Size() const
{
    // Estimates the step's memory as 40 for the fixed fields plus 32 per item, then adds each
    // item's text bytes. For example, 3 items with 1, 2 and 2 text bytes give 40 + 96 + 5 = 141.
    // PushStep sums these values against UndoLimit.
    int size = 40 + 32 * int(Items.size());
    for (const tKottaEdRec &r : Items)
        size += int(r.ItemText.size());
    return size;
}

tKottaEditor::tKottaEditor(tKottaClipboard &clipboard)
    : m_clipboard(clipboard), m_measure(std::make_unique<tRecordingCanvas>())
{
}

tKottaEditor::~tKottaEditor() = default;

void tKottaEditor::SetFont(const QFont &font, int drawHeight)
{
    // The unit h is a third of the drawing height and at least 1; the notation row takes 2h and
    // the lyrics row h. For example, a drawHeight of 60 gives h = 20.
    m_h = std::max(1, drawHeight / 3);
    // The unit is the height of a text line, so the pixel size shrinks until ascent and descent fit in it.
    m_font = font;
    m_font.setPixelSize(m_h);
    const int height = QFontMetrics(m_font).height();
    // If the font at pixel size h measures taller than h, it is scaled by h / height. For example,
    // h = 20 with a measured height of 25 gives pixel size 16.
    if (height > m_h)
        m_font.setPixelSize(std::max(1, m_h * m_h / height));
    m_renderer.SetHeight(2 * m_h);
}

void tKottaEditor::Load(const std::string &line)
{
    // LineCount is reset before parsing because TextToItems changes it only when the line has a
    // header with a digit 1..5.
    m_st.LineCount = 5;
    m_st.Items = TextToItems(line, m_st.LineCount);
    // Both the raw line and its rewritten form are kept, so Text can tell whether the items still
    // write back the same as when they were loaded.
    m_loadedLine = line;
    m_loadedText = ItemsToText(m_st.Items, m_st.LineCount);
    LayoutItems();
}

// Writing adds the staff header, drops codes the items do not hold and spells the state tokens its own way: a
// line opened and closed without a change keeps its own spelling instead.
std::string tKottaEditor::Text() const
{
    std::string text = ItemsToText(m_st.Items, m_st.LineCount);
    return text == m_loadedText ? m_loadedLine : text;
}

void tKottaEditor::Show()
{
    // Setting m_undoPos to -1 means there is no step to undo. The closing SetCaret(0) recomputes
    // CaretX and the ghost from the current layout.
    m_st.CaretX = m_st.CaretIndex = m_st.SelStart = m_st.SelEnd = 0;
    m_st.CurPitch = "2g";
    m_st.BeamMode = true;
    m_undo.clear();
    m_undoPos = -1;
    m_redoSnapshot.reset();
    m_undoSize = 0;
    SetCaret(0, false);
}

void tKottaEditor::SetLineCount(int n)
{
    // The count is clamped to 1..5, the range the header can carry. Only a redraw is requested,
    // because LayoutItems does not read the line count.
    m_st.LineCount = std::clamp(n, 1, 5);
    RedrawPending = true;
}

QFont tKottaEditor::StyledFont(int bits) const
{
    // Every style starts from the fitted font, so all styles keep the same pixel size; each
    // KottaStyle bit switches one attribute on or off.
    QFont f = m_font;
    f.setBold(bits & KottaStyle::Bold);
    f.setItalic(bits & KottaStyle::Italic);
    f.setUnderline(bits & KottaStyle::Underline);
    f.setStrikeOut(bits & KottaStyle::StrikeOut);
    return f;
}

void tKottaEditor::LayoutItems()
{
    m_renderer.Reset(0);
    // nx is the running right edge of the notation row and tx that of the lyrics row. Both rows
    // walk the same item list but advance separately.
    int nx = 0, tx = 0;
    // The renderer is handed no canvas, so this pass only advances nx through the tokens.
    auto measure = [this, &nx](const std::string &tokens) { m_renderer.DrawTokens(nullptr, tokens, nx); };
    for (size_t i = 0; i < m_st.Items.size(); ++i) {
        tKottaEdRec &r = m_st.Items[i];
        if (r.IsNotation) {
            if (i > 0 && !m_st.Items[i - 1].IsNotation)
                tx = std::max(tx, nx); // the lyrics after a run of notation start under its first element
            r.ItemX = nx;
            if (r.IsNote) {
                // A note is measured with its accidental and value tokens in front of its own
                // token, so ItemX..ItemXEnd span the whole group.
                if (r.Accidental != ' ')
                    measure({'m', r.Accidental});
                measure({r.ValueKind, r.NoteValue});
            }
            // A compressed element is measured between the Rt and rt tokens, so its width is taken
            // in that mode.
            if (r.Compressed)
                measure("Rt");
            measure(r.ItemText);
            if (r.Compressed)
                measure("rt");
            r.ItemXEnd = nx;
            // After a clef or signature, the lyrics are pushed past its right edge.
            if (IsClefOrSignature(r.ItemText))
                tx = std::max(tx, nx);
            continue;
        }
        m_measure->SetFont(StyledFont(r.StyleBits));
        // When the first byte is 6 or 11 the item measures as a space, and when it is 8 as a
        // hyphen. Other bytes 32..254 measure as the item's own text, and any remaining byte gets
        // width 0.
        const auto first = static_cast<unsigned char>(r.ItemText[0]);
        int width = 0;
        if (first == 6 || first == 11)
            width = m_measure->TextWidth(" ");
        else if (first == 8)
            width = m_measure->TextWidth("-");
        else if (first >= 32 && first <= 254)
            width = m_measure->TextWidth(QStr(r.ItemText));
        // A character advances only tx, but it raises nx to tx, so the next notation starts after
        // the lyrics. For example, lyrics ending at 120 with nx at 80 put the next element at 120.
        r.ItemX = tx;
        tx += width;
        r.ItemXEnd = tx;
        nx = std::max(nx, tx);
    }
    // These widths are the caret's and ghost's x at the end of the line, and they also feed
    // BitmapSize.
    m_st.NotationWidth = nx;
    m_st.TextWidth = tx;
    RedrawPending = true;
}

QSize tKottaEditor::BitmapSize(QSize area) const
{
    // The bitmap is the longer row plus 20 wide, never narrower than the area, and always exactly
    // as high as the area.
    return QSize(std::max(std::max(m_st.NotationWidth, m_st.TextWidth) + 20, area.width()), area.height());
}

// ---- Editing -------------------------------------------------------------------------------------------------

void tKottaEditor::DeleteSelection()
{
    // The undo step is recorded before the empty check. InsertAtCaret relies on this call for its
    // own single undo step.
    PushUndo();
    if (m_st.SelStart == m_st.SelEnd)
        return;
    auto &items = m_st.Items;
    int end = m_st.SelEnd;
    // The loop walks backwards, so an erase does not shift the indexes still to be visited. Only
    // notation items are erased; lyric characters in the range stay.
    for (int i = end - 1; i >= m_st.SelStart; --i)
        if (items[i].IsNotation)
            items.erase(items.begin() + i);
    const int start = m_st.SelStart;
    // The marks are repaired at start, where the items before and after the removed run now meet.
    FixBeamsAt(items, start);
    FixSlursAt(items, start);
    FixTupletsAt(items, start);
    LayoutItems();
    m_st.SelEnd = m_st.SelStart = start;
    SetCaret(start, false);
}

void tKottaEditor::InsertAtCaret(const std::string &snippet)
{
    DeleteSelection();
    // The snippet is wrapped in the notation start and end codes, so TextToItems reads it as
    // notation. A header inside the snippet can still change LineCount through the reference.
    std::string line;
    line += EditByte(tEditCode::KottaStart);
    line += snippet;
    line += EditByte(tEditCode::KottaEnd);
    tKottaEdArray added = TextToItems(line, m_st.LineCount);
    // The inserted elements take the editor's current compressed and stemless modes in place of
    // whatever the snippet held.
    for (tKottaEdRec &r : added) {
        r.Compressed = m_st.CompressedMode;
        r.Stemless = m_st.StemlessMode;
    }
    const int start = m_st.SelStart, n = int(added.size());
    auto &items = m_st.Items;
    items.insert(items.begin() + start, added.begin(), added.end());
    // Marks are repaired at both seams: where the new items meet the ones before them, and where
    // they meet the ones after them.
    for (int p : {start, start + n}) {
        FixBeamsAt(items, p);
        FixSlursAt(items, p);
        FixTupletsAt(items, p);
    }
    LayoutItems();
    m_st.TextRowActive = false;
    // The caret lands after the inserted items on the notation row. MovedRight is set as if the
    // caret had moved right.
    m_st.SelStart = m_st.SelEnd = m_st.CaretIndex = start + n;
    m_st.MovedRight = true;
    SetCaret(start + n, false);
}

// ---- Undo -----------------------------------------------------------------------------------------------------

tKottaUndoRec tKottaEditor::Snapshot() const
{
    return {m_st.CaretIndex, m_st.SelStart,      m_st.SelEnd, m_st.MovedRight,
            m_st.TextRowActive, m_st.BeamMode, m_st.Items};
}

void tKottaEditor::PushUndo() { PushStep(Snapshot()); }

void tKottaEditor::PushStep(tKottaUndoRec step)
{
    // Steps after m_undoPos are ones that were undone. They are discarded, so a new edit ends the
    // redo chain, and the redo snapshot that belonged to that chain goes with them.
    while (int(m_undo.size()) - 1 > m_undoPos) {
        m_undoSize -= m_undo.back().Size();
        m_undo.pop_back();
    }
    m_redoSnapshot.reset();
    m_undoSize += step.Size();
    m_undo.push_back(std::move(step));
    // The oldest steps are dropped while the total exceeds UndoLimit. The newest step always
    // stays, even if it alone is over the limit.
    while (m_undoSize > UndoLimit && m_undo.size() > 1) {
        m_undoSize -= m_undo.front().Size();
        m_undo.erase(m_undo.begin());
    }
    m_undoPos = int(m_undo.size()) - 1;
}

void tKottaEditor::Undo()
{
    if (m_undoPos < 0)
        return;
    // Only on the first undo from the newest step is the present state saved, so Redo can return
    // to it after the last stored step.
    if (!m_redoSnapshot && m_undoPos == int(m_undo.size()) - 1)
        m_redoSnapshot = Snapshot();
    // Step i holds the state before edit i + 1, so restoring the step at m_undoPos and then
    // decrementing walks back one edit; -1 means nothing is left to undo.
    Restore(m_undo[m_undoPos]);
    --m_undoPos;
}

void tKottaEditor::Redo()
{
    if (!CanRedo())
        return;
    // For example, with two steps both undone (position -1), Redo moves to position 0 and restores
    // step 1. The next Redo moves to position 1, and since no step 2 exists, it restores the saved
    // present state.
    ++m_undoPos;
    if (m_undoPos + 1 < int(m_undo.size()))
        Restore(m_undo[m_undoPos + 1]);
    else if (m_redoSnapshot)
        Restore(*m_redoSnapshot);
}

void tKottaEditor::Restore(const tKottaUndoRec &step)
{
    m_st.CaretIndex = step.CaretIndex;
    m_st.SelStart = step.SelStart;
    m_st.SelEnd = step.SelEnd;
    m_st.MovedRight = step.MovedRight;
    m_st.TextRowActive = step.TextRowActive;
    m_st.BeamMode = step.BeamMode;
    // The items are replaced first, so LayoutItems can give them fresh positions before
    // RefreshCaret reads them.
    m_st.Items = step.Items;
    LayoutItems();
    RefreshCaret();
}

void tKottaEditor::RefreshCaret()
{
    m_st.CaretIndex = std::clamp(m_st.CaretIndex, 0, Count());
    m_st.CaretX = CaretXFor(m_st.CaretIndex);
    UpdateGhost();
}

// ---- Clipboard ------------------------------------------------------------------------------------------------

bool tKottaEditor::SelectionHasNotation() const
{
    for (int i = m_st.SelStart; i < m_st.SelEnd; ++i)
        if (m_st.Items[i].IsNotation)
            return true;
    return false;
}

bool tKottaEditor::CopySelection()
{
    tKottaEdArray copied;
    for (int i = m_st.SelStart; i < m_st.SelEnd; ++i)
        if (m_st.Items[i].IsNotation)
            copied.push_back(m_st.Items[i]);
    if (copied.empty())
        return false;
    // The copied elements are written as a line, and the leading start code and trailing end code
    // are stripped. That leaves bare tokens, which InsertAtCaret wraps again on paste.
    std::string text = ItemsToText(copied, m_st.LineCount);
    if (!text.empty() && text.front() == EditByte(tEditCode::KottaStart))
        text.erase(0, 1);
    if (!text.empty() && text.back() == EditByte(tEditCode::KottaEnd))
        text.pop_back();
    m_clipboard.SetNotation(KottaClipboardPayload(text));
    return true;
}

void tKottaEditor::CutSelection()
{
    // The delete runs only when something was copied, so a selection holding only lyrics stays in
    // place.
    if (CopySelection())
        DeleteSelection();
}

void tKottaEditor::PasteClipboard()
{
    if (!m_clipboard.HasNotation())
        return;
    // A payload shorter than its stated length yields no tokens, and nothing is inserted.
    if (const auto tokens = KottaClipboardTokens(m_clipboard.Notation()))
        InsertAtCaret(*tokens);
}

// ---- Caret ------------------------------------------------------------------------------------------------------

int tKottaEditor::CaretXFor(int index) const
{
    // At the end of the line, the caret x is the width of the active row.
    if (index >= Count())
        return m_st.TextRowActive ? m_st.TextWidth : m_st.NotationWidth;
    const auto &items = m_st.Items;
    // On the notation row, a character right after notation carries a lyrics-row x. The caret
    // there is drawn at the element's right edge instead.
    if (!m_st.TextRowActive && !items[index].IsNotation && index > 0 && items[index - 1].IsNotation)
        return items[index - 1].ItemXEnd;
    return items[index].ItemX;
}

void tKottaEditor::UpdateGhost()
{
    // The ghost marks where the caret lands on SwitchRows. j goes back to the start of the
    // notation run around the caret, then forward to the first item of the other row. For example,
    // with items N N t t and the caret at 1 on the notation row, j drops to 0 and then rises to 2,
    // the first character.
    int j = std::min(m_st.CaretIndex, Count());
    while (j > 0 && m_st.Items[j - 1].IsNotation)
        --j;
    const bool wantNotation = m_st.TextRowActive;
    while (j < Count() && m_st.Items[j].IsNotation != wantNotation)
        ++j;
    const int x = j < Count() ? m_st.Items[j].ItemX : (wantNotation ? m_st.NotationWidth : m_st.TextWidth);
    if (x != m_st.GhostX)
        RedrawPending = true;
    m_st.GhostIndex = j;
    m_st.GhostX = x;
}

void tKottaEditor::SetCaret(int index, bool extend)
{
    // When extending, the selection end that sits at the caret follows the new index, and the ends
    // are swapped if they cross. For example, with a selection of 2..5 and the caret at 5,
    // extending to 1 sets SelEnd to 1, and the swap gives 1..2. On the lyrics row, extending is
    // ignored and the selection collapses.
    index = std::clamp(index, 0, Count());
    if (m_st.SelStart != m_st.SelEnd)
        RedrawPending = true;
    if (extend && !m_st.TextRowActive) {
        if (m_st.SelStart == m_st.CaretIndex)
            m_st.SelStart = index;
        else
            m_st.SelEnd = index;
        if (m_st.SelStart > m_st.SelEnd)
            std::swap(m_st.SelStart, m_st.SelEnd);
        if (m_st.SelStart != m_st.SelEnd)
            RedrawPending = true;
    } else {
        m_st.SelStart = m_st.SelEnd = index;
    }
    // MovedRight changes only when the index actually moves.
    if (index != m_st.CaretIndex)
        m_st.MovedRight = m_st.CaretIndex < index;
    m_st.CaretIndex = index;
    m_st.CaretX = CaretXFor(index);
    UpdateGhost();
}

void tKottaEditor::MoveCaretLeft(bool extend)
{
    const int caret = m_st.CaretIndex;
    if (caret == 0)
        return;
    // The target is the nearest item in the active row whose x lies left of the caret x, or 0 when
    // there is none.
    int target = 0;
    bool found = false;
    for (int k = caret - 1; k >= 0 && !found; --k)
        if (InRow(k) && m_st.Items[k].ItemX < m_st.CaretX) {
            target = k;
            found = true;
        }
    // Before the first element after lyrics the stop to the left is the one after the previous run.
    const auto &items = m_st.Items;
    if (found && !m_st.TextRowActive && caret < Count() && items[caret].IsNotation && !items[caret - 1].IsNotation &&
        target + 1 <= Count() - 1)
        ++target;
    if (target < caret)
        SetCaret(target, extend);
}

void tKottaEditor::MoveCaretRight(bool extend)
{
    const int caret = m_st.CaretIndex;
    if (caret >= Count())
        return;
    const auto &items = m_st.Items;
    int target = Count();
    // On the notation row, from the last element of a run that lyrics follow, the next stop is the
    // first character. CaretXFor places that stop at the element's right edge.
    if (!m_st.TextRowActive && items[caret].IsNotation && caret + 1 < Count() && !items[caret + 1].IsNotation) {
        target = caret + 1;
    } else {
        // Otherwise the target is the first item in the row whose x lies beyond the caret, or the
        // end of the line.
        for (int k = caret; k < Count(); ++k)
            if (InRow(k) && items[k].ItemX > m_st.CaretX) {
                target = k;
                break;
            }
    }
    if (target != caret)
        SetCaret(target, extend);
}

void tKottaEditor::SwitchRows()
{
    m_st.TextRowActive = !m_st.TextRowActive;
    // The caret jumps to the ghost index computed for the row that has just become active.
    SetCaret(m_st.GhostIndex, false);
    RedrawPending = true;
}

void tKottaEditor::PlaceByX(int x, bool extend)
{
    // Only items of the active row are visited. If x falls in the gap before an item, the caret
    // goes there, and moves left again when x is nearer the previous item's end. If x falls on an
    // item, the caret goes before it, or after it when x is in the right half. For example, with
    // an item at 40..60 and x = 52, 52 ≥ 50, so the caret moves right.
    int prev = -1;
    for (int k = 0; k < Count(); ++k) {
        if (!InRow(k))
            continue;
        const tKottaEdRec &r = m_st.Items[k];
        if (r.ItemX >= x) {
            SetCaret(k, extend);
            if (prev >= 0 && x < (m_st.Items[prev].ItemXEnd + r.ItemX) / 2)
                MoveCaretLeft(extend);
            return;
        }
        if (x <= r.ItemXEnd) {
            SetCaret(k, extend);
            if (x >= (r.ItemX + r.ItemXEnd) / 2)
                MoveCaretRight(extend);
            return;
        }
        prev = k;
    }
    SetCaret(Count(), extend);
}

void tKottaEditor::MouseDown(int x, int y)
{
    // A y at or below 2h hits the lyrics row.
    m_clickedTextRow = y >= 2 * m_h;
    if (m_clickedTextRow != m_st.TextRowActive)
        SwitchRows();
    // The following SetCaret without extend collapses the selection at the clicked index, and
    // MouseMove then extends it from there.
    PlaceByX(x, true);
    SetCaret(m_st.CaretIndex, false);
}

void tKottaEditor::MouseMove(int x)
{
    // Dragging selects only while the press was made on the active row.
    if (m_clickedTextRow == m_st.TextRowActive)
        PlaceByX(x, true);
}

int ScrollForCaret(int caretX, int position, int areaWidth, int bitmapWidth)
{
    // For example, with the caret at 500, position 0, an area of 400 and a bitmap of 1000: 520 >
    // 400, so the position becomes min(120, 600) = 120. The final check keeps the view inside the
    // bitmap.
    if (caretX - 20 < position)
        position = std::max(0, caretX - 20);
    else if (caretX + 20 > position + areaWidth)
        position = std::min(caretX + 20 - areaWidth, std::max(0, bitmapWidth - areaWidth));
    if (position + areaWidth > bitmapWidth)
        position = std::max(0, bitmapWidth - areaWidth);
    return position;
}

// ---- Drawing ----------------------------------------------------------------------------------------------------

void tKottaEditor::DrawItems(tCanvas &notation, tCanvas &drawing)
{
    const int h = m_h;
    m_renderer.Reset(drawing.Size().width());
    // The header token is drawn only for line counts other than 5.
    if (m_st.LineCount != 5) {
        int x = 0;
        m_renderer.DrawTokens(&notation, std::string{'-', char('0' + m_st.LineCount)}, x);
    }
    drawing.SetPenColor(Qt::black);
    drawing.SetFontColor(Qt::black);
    // One writer is used for the whole loop, so the open beam, slur and tuplet state carries from
    // element to element.
    tKottaTokenWriter writer(true);
    int slurStartX = -1, lastRight = 0;
    auto endSlur = [&](int x) {
        drawing.Line(slurStartX + 2, 3 * h - 1, x - 3, 3 * h - 1);
        drawing.Line(x - 3, 3 * h - 1, x, 3 * h - 4);
        slurStartX = -1;
    };
    for (const tKottaEdRec &r : m_st.Items) {
        if (!r.IsNotation) {
            // The first character with SlurMark 1 opens a lyric slur, and the first later
            // character without it closes the slur at its x. A slur still open after the last item
            // ends at the last character's right edge.
            if (r.SlurMark == 1 && slurStartX < 0) {
                slurStartX = r.ItemX;
                drawing.Line(r.ItemX, 3 * h - 3, r.ItemX + 2, 3 * h - 1);
            } else if (r.SlurMark != 1 && slurStartX >= 0) {
                endSlur(r.ItemX);
            }
            DrawText(drawing, r);
            lastRight = r.ItemXEnd;
            continue;
        }
        const std::string tokens = writer.Tokens(r);
        int x = r.ItemX;
        m_renderer.DrawTokens(&notation, tokens, x);
    }
    if (slurStartX >= 0)
        endSlur(lastRight);
    m_renderer.Finish(&notation);
}

void tKottaEditor::DrawText(tCanvas &c, const tKottaEdRec &r)
{
    c.SetFont(StyledFont(r.StyleBits));
    const int x = r.ItemX, top = 2 * m_h;
    // When the first byte is 7 or 255 the item draws nothing. When it is 11, it draws a small
    // figure of lines the width of a space.
    switch (static_cast<unsigned char>(r.ItemText[0])) {
    case 6: c.TextOut(x, top, " "); return;
    case 8: c.TextOut(x, top, "-"); return;
    case 7:
    case 255: return;
    case 11: {
        const int w = c.TextWidth(" "), y1 = top + m_h / 4, y2 = top + 3 * (m_h / 4), mid = x + w / 2;
        c.Line(x + 2, y1, mid, y1 + 1);
        c.Line(mid, y1 + 1, x + w - 2, y1);
        c.Line(x + 2, y2, mid, y2 - 1);
        c.Line(mid, y2 - 1, x + w - 2, y2);
        c.Line(mid, y1 + 1, mid, y2 - 1);
        return;
    }
    default: c.TextOut(x, top, QStr(r.ItemText));
    }
}

void tKottaEditor::Render(QImage &drawing)
{
    // The notation is drawn into its own image, 2h high, so it can be tinted. The lyrics row below
    // is cleared to white first.
    const int w = drawing.width(), band = 2 * m_h;
    QImage notation(w, band, QImage::Format_RGB32);
    notation.fill(Qt::white);
    {
        tQtCanvas nc(&notation);
        tQtCanvas dc(&drawing);
        dc.SetBrushColor(Qt::white);
        dc.FillRect(QRect(0, band, w, drawing.height() - band));
        DrawItems(nc, dc);
    }
    QImage tinted = tKottazo::TintBitmap(notation, Qt::black, Qt::white);
    // XOR with 0x00FFFFFF inverts the colour channels across the selection band and leaves alpha
    // unchanged. The edges follow the same rule CaretXFor uses on the notation row.
    if (m_st.SelStart != m_st.SelEnd) {
        auto edge = [this](int i) {
            if (i >= Count())
                return m_st.NotationWidth;
            const auto &items = m_st.Items;
            if (i > 0 && items[i - 1].IsNotation && !items[i].IsNotation)
                return items[i - 1].ItemXEnd;
            return items[i].ItemX;
        };
        const int x1 = std::clamp(edge(m_st.SelStart), 0, w), x2 = std::clamp(edge(m_st.SelEnd), 0, w);
        for (int y = 0; y < band; ++y) {
            auto *line = reinterpret_cast<QRgb *>(tinted.scanLine(y));
            for (int x = x1; x < x2; ++x)
                line[x] = line[x] ^ 0x00FFFFFF;
        }
    }
    tQtCanvas dc(&drawing);
    dc.DrawImage(QRect(0, 0, w, band), tinted);
    dc.SetPenColor(Qt::red);
    // The ghost is drawn on the inactive row: in the notation band while the lyrics row is active,
    // and in the lyrics row otherwise.
    if (m_st.TextRowActive)
        dc.Line(m_st.GhostX, 0, m_st.GhostX, band - 1);
    else
        dc.Line(m_st.GhostX, band, m_st.GhostX, 3 * m_h - 1);
    RedrawPending = false;
}
