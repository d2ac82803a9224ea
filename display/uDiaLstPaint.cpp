// The slide list's painting: row texts by kind and title format, the mark columns, selection and focus, search
// matches, the limit markers and the search bar.
#include "display/uDiaLstLogic.h"

#include "core/uRoutines.h"
#include "display/uCanvas.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <algorithm>

namespace {

// Windows colour values of the marks, as QColors.
const QColor LightGrey(0xC0, 0xC0, 0xC0);
const QColor Grey(0x80, 0x80, 0x80);
const QColor SkipRed(0xFF, 0, 0);
const QColor SoundBlue(0, 0, 0xFF);
const QColor ForwardGreen(0, 0x80, 0);
const QColor JumpGreen(0, 0xA0, 0);
const QColor JumpGreenSelected(0, 0xFF, 0);
const QColor JumpRed(0xA0, 0, 0);
const QColor JumpRedSelected(0xFF, 0, 0);
const QColor ButtonFace(0xF0, 0xF0, 0xF0);

// Long formats add the literal's first line in parentheses after the title in DrawTitle; the full
// formats count as long too.
bool IsLongFormat(tTitleFormat f)
{
    return f == tTitleFormat::tfLongTitle || f == tTitleFormat::tfSpacedLongTitle || f == tTitleFormat::tfIndentLongTitle ||
           f == tTitleFormat::tfFullTitle || f == tTitleFormat::tfSpacedFullTitle || f == tTitleFormat::tfIndentFullTitle;
}

// Full formats put the store name and ": " before the song.
bool IsFullFormat(tTitleFormat f)
{
    return f == tTitleFormat::tfFullTitle || f == tTitleFormat::tfSpacedFullTitle || f == tTitleFormat::tfIndentFullTitle;
}

// Spaced formats blank the song part on every row: it is measured but not painted.
bool IsSpacedFormat(tTitleFormat f)
{
    return f == tTitleFormat::tfSpacedTitle || f == tTitleFormat::tfSpacedLongTitle || f == tTitleFormat::tfSpacedFullTitle;
}

// Indent formats blank the song only on a row whose row above has the same store and song.
bool IsIndentFormat(tTitleFormat f)
{
    return f == tTitleFormat::tfIndentLongTitle || f == tTitleFormat::tfIndentFullTitle;
}

// True only when both items are verses sharing one non-null Song. A null item fails the
// dynamic_cast, so it gives false.
bool SameSong(const tTxBase *a, const tTxBase *b)
{
    const auto *va = dynamic_cast<const tVersszak *>(a);
    const auto *vb = dynamic_cast<const tVersszak *>(b);
    return va && vb && va->Song && va->Song == vb->Song;
}

// A font with no point size set falls back to 10 points. The result is kept at 1 point or more;
// for example, 9 points with delta -4 gives 5.
QFont Resized(QFont font, int delta)
{
    const int size = font.pointSize() > 0 ? font.pointSize() : 10;
    font.setPointSize(std::max(1, size + delta));
    return font;
}

// TextOut takes the text's top, so a baseline is turned into a top with the ascent of the canvas's
// current font.
int TopFor(const tCanvas &canvas, int baseline) { return baseline - canvas.FontAscent(); }

// The gap left of a row's text, kept right of the widest row's too.
constexpr int kTextMargin = 2;

} // namespace

// File items get their path shortened to the room beside the mark columns. Separators give their
// name, and jump rows give a fixed word, an optional counter and the name. Every other item is
// titled by m_titleFormat.
std::string tDiaLstLogic::RowText(int i)
{
    const tTxBase *tx = m_items.GetTx(i);
    if (!tx)
        return {};
    if (dynamic_cast<const tTxFileBase *>(tx)) {
        const QFontMetrics metrics(m_font);
        // Example: a view 300 wide with two mark columns (16) leaves 280 pixels for the path.
        const int room = m_view.width() - MarkColumnsWidth() - 4;
        return ShortenPath(tx->Name, room, [&metrics](const std::string &s) { return metrics.horizontalAdvance(QStr(s)); });
    }
    if (dynamic_cast<const tTxSeparator *>(tx))
        return tx->Name;
    if (const auto *jump = dynamic_cast<const tTxGoto *>(tx)) {
        std::string text = "Ugrás";
        // With RepeatCount 3 and JumpCounter 1 the text gains " 1/3" before ": " and the name.
        if (jump->RepeatCount > 0)
            text += " " + std::to_string(jump->JumpCounter) + "/" + std::to_string(jump->RepeatCount);
        return text + ": " + jump->Name;
    }
    // The indent formats use this to give rows that continue the previous row's song the spaced
    // title.
    const bool sameSong = SameSong(tx, m_items.GetTx(i - 1));
    switch (m_titleFormat) {
    case tTitleFormat::tfTitle:
        return tx->Title();
    case tTitleFormat::tfLongTitle:
        return tx->LongTitle();
    case tTitleFormat::tfSpacedTitle:
        return tx->SpacedTitle();
    case tTitleFormat::tfSpacedLongTitle:
        return tx->SpacedLongTitle();
    case tTitleFormat::tfFullTitle:
        return tx->FullTitle();
    case tTitleFormat::tfIndentLongTitle:
        return sameSong ? tx->SpacedLongTitle() : tx->LongTitle();
    case tTitleFormat::tfIndentFullTitle:
        return sameSong ? tx->SpacedFullTitle() : tx->FullTitle();
    case tTitleFormat::tfSpacedFullTitle:
    case tTitleFormat::tfFxx:
        return {};
    }
    return {};
}

// Refreshes the scroll range and clamps the sideways offset, then clears the surface. Rows are
// painted from TopIndex down until the view is full. Each row grows m_contentWidth by how far its
// texts reached.
void tDiaLstLogic::PaintRows(tCanvas &canvas)
{
    UpdateScrollRange();
    // The content width may have been reset by RowsResized, so an old offset can exceed what the
    // rows now need.
    m_leftOffset = std::min(m_leftOffset, MaxLeftOffset()); // within what the rows need now
    canvas.SetBrushColor(SurfaceColor);
    canvas.FillRect(QRect(QPoint(0, 0), m_view));
    int top = 0;
    for (int i = m_topIndex; i < m_count && top < m_view.height(); ++i) {
        // Moved sideways, a row starts left of the view and still ends at its right edge.
        const QRect r(-m_leftOffset, top, m_view.width() + m_leftOffset, RowHeight(i));
        int state = IsSelected(i) ? rsSelected : 0;
        // A double slide is focused as a whole: the current row's pair partner, head or second
        // half, gets the focus state too.
        const bool focused = i == m_itemIndex || (IsSecondHalf(i) && i - 1 == m_itemIndex) ||
                             (IsDoubleSlide(i) && i + 1 == m_itemIndex);
        if (focused)
            state |= rsFocused | (m_multiSelect ? 0 : rsSelected);
        canvas.SetBrushColor((state & rsSelected) ? HighlightColor : SurfaceColor);
        canvas.FillRect(r);
        // Painting a row measures how far it reaches, also beyond the view: what the side bar needs.
        m_rowReach = r.left();
        DrawItem(canvas, i, r, state);
        // The reach is taken relative to r.left(), so it does not depend on the offset. A text
        // ending at x 420 with offset 30 (left -30) gives 420+30+2 = 452, the same as at offset 0.
        m_contentWidth = std::max(m_contentWidth, m_rowReach - r.left() + kTextMargin);
        top += r.height();
    }
    if (m_showLimits)
        PaintLimitMarkers(canvas);
}

// It stays 0 while sideways scrolling is off, because ContentWidth is then 0. Content 452 in a
// view 300 wide gives 152.
int tDiaLstLogic::MaxLeftOffset() const
{
    return std::max(0, ContentWidth() - m_view.width());
}

// Clamped to the allowed range; the whole view is repainted only on a change.
void tDiaLstLogic::SetLeftOffset(int x)
{
    x = std::clamp(x, 0, MaxLeftOffset());
    if (x == m_leftOffset)
        return;
    m_leftOffset = x;
    Repaint();
}

// Fonts under `below` points shrink by 2, the others by `large`. With SmallFont(11, 4), 10 points
// gives 8 and 12 points gives 8.
QFont tDiaLstLogic::SmallFont(int below, int large) const
{
    const int size = m_font.pointSize() > 0 ? m_font.pointSize() : 10;
    return Resized(m_font, size < below ? -2 : -large);
}

// Paints text from x in runs, with search matches bold and underlined, and returns the x after the
// text. With paint false it only measures. numberPos is handed to SearchMatches unchanged.
int tDiaLstLogic::DrawRowText(tCanvas &canvas, const std::string &text, int x, int baseline, int right, bool paint,
                              int numberPos)
{
    // The canvas font is kept apart from bold and underline, so size, italics and the strike-out
    // of skipped rows carry into every run.
    QFont plain = canvas.Font();
    plain.setBold(false);
    plain.setUnderline(false);
    QFont marked = plain;
    marked.setBold(true);
    marked.setUnderline(true);
    const std::vector<tTextMatch> matches = SearchMatches(text, m_searchText, numberPos);
    // Beyond the right edge a text is only measured, and only where the rows scroll sideways to it.
    auto segment = [&](int from, int to, const QFont &font) {
        // Once x reaches the right edge, later runs are skipped unless sideways scrolling is on,
        // so the returned x stops growing there.
        if (from >= to || (x >= right && !m_sideScroll))
            return;
        const size_t a = CharOffset(text, from);
        const QString s = QStr(text.substr(a, CharOffset(text, to) - a));
        canvas.SetFont(font);
        // A run is painted only when it starts left of the right edge; it is measured either way.
        if (paint && x < right)
            canvas.TextOut(x, TopFor(canvas, baseline), s);
        x += canvas.TextWidth(s);
    };
    int at = 0;
    for (const tTextMatch &m : matches) {
        segment(at, m.Start, plain);
        segment(m.Start, m.Start + m.Length, marked);
        at = m.Start + m.Length;
    }
    segment(at, CharCount(text), plain);
    // Leaves the plain font set, so text drawn next is not bold or underlined.
    canvas.SetFont(plain);
    // Only painted text counts toward the row's reach; measured-only text, such as a blanked song,
    // does not.
    if (paint)
        m_rowReach = std::max(m_rowReach, x);
    return x;
}

void tDiaLstLogic::DrawItem(tCanvas &canvas, int i, const QRect &r, int state)
{
    const tTxBase *tx = m_items.GetTx(i);
    const bool selected = state & rsSelected;
    // Pair position: 1 head, 2 second half, 3 a pair that could be made, 0 none.
    int pairPos = 0;
    // pairPos 3 needs two adjacent text rows where the next one does not head a pair itself. The
    // second-half and head checks come first.
    if (m_doubleSlides) {
        if (IsSecondHalf(i))
            pairPos = 2;
        else if (IsDoubleSlide(i))
            pairPos = 1;
        else if (i + 1 < m_count && !m_items.GetDblDia(i + 1) && IsTextRow(i) && IsTextRow(i + 1))
            pairPos = 3;
    }
    // On a selected row the text takes the surface colour against the highlight.
    const QColor text = selected ? SurfaceColor : FontColor;
    canvas.SetPenColor(text);
    canvas.SetFontColor(text);
    DrawMarks(canvas, i, r, selected, pairPos);

    int x = r.left() + MarkColumnsWidth() + kTextMargin;
    canvas.SetFont(m_font);
    // Prefixes "F" and the 1-based row number, so row 0 shows "F1 ". Unlike the other texts it is
    // placed by its top.
    if (m_titleFormat == tTitleFormat::tfFxx) {
        const QString f = QStringLiteral("F%1 ").arg(i + 1);
        canvas.TextOut(x, r.top(), f);
        x += canvas.TextWidth(f);
    }
    // A skipped row draws in a struck-out grey font. Branches that set SmallFont derive it from
    // m_font and lose the strike-out; the error branch copies it back.
    if (m_items.GetSkipped(i)) {
        QFont struck = m_font;
        struck.setStrikeOut(true);
        canvas.SetFont(struck);
        canvas.SetFontColor(Grey);
    }
    const int right = r.right();
    const int middle = r.top() + r.height() / 2;
    // Literal items are checked first and drawn in parts by DrawTitle.
    if (dynamic_cast<const tLiteralBase *>(tx)) {
        DrawTitle(canvas, i, r, x);
    } else if (dynamic_cast<const tTxHiba *>(tx)) {
        QFont font = SmallFont(11, 4);
        font.setItalic(true);
        font.setStrikeOut(canvas.Font().strikeOut());
        canvas.SetFont(font);
        if (!selected)
            canvas.SetFontColor(Grey);
        DrawRowText(canvas, "Hiba! " + tx->Name, x, r.top() + canvas.FontAscent(), right, true, -1);
    } else if (dynamic_cast<const tTxSeparator *>(tx)) {
        canvas.SetFont(SmallFont(11, 4));
        const int space = canvas.TextWidth(QStringLiteral(" "));
        // Separator: a line four spaces long, a one-space gap and the name. A second line runs to
        // the right edge when at least a space of room is left.
        const int line = middle;
        canvas.Line(x, line, x + 4 * space, line);
        x += 5 * space;
        // Centres the text vertically. A height of 20 with ascent 12 and descent 3 puts the
        // baseline at top + (20+12-3)/2 = top+14.
        const int baseline = r.top() + (r.height() + canvas.FontAscent() - canvas.FontDescent()) / 2;
        x = DrawRowText(canvas, tx->Name, x, baseline, right, true, -1);
        if (x + space < right)
            canvas.Line(x + space, line, right, line);
    } else if (dynamic_cast<const tTxGoto *>(tx)) {
        const auto *jump = static_cast<const tTxGoto *>(tx);
        canvas.SetFont(SmallFont(11, 4));
        // A jump counts as taken with no repeat limit (RepeatCount < 1) or while its counter is
        // below the limit. 2 of 3 is green and 3 of 3 is red.
        const bool taken = jump->RepeatCount < 1 || jump->JumpCounter < jump->RepeatCount;
        canvas.SetFontColor(taken ? (selected ? JumpGreenSelected : JumpGreen) : (selected ? JumpRedSelected : JumpRed));
        DrawRowText(canvas, RowText(i), x, r.top() + canvas.FontAscent(), right, true, -1);
    } else if (tx) {
        DrawRowText(canvas, RowText(i), x, r.top() + canvas.FontAscent(), right, true, -1);
    }

    // The frame is 2 pixels thick. A pair head leaves out its bottom edge and a second half its
    // top edge, so one frame surrounds both rows.
    if (state & rsFocused) {
        canvas.SetBrushColor(selected ? SurfaceColor : FontColor);
        const int l = r.left(), t = r.top(), w = r.width(), h = r.height();
        canvas.FillRect(QRect(l, t, 2, h));
        canvas.FillRect(QRect(l + w - 2, t, 2, h));
        if (pairPos != 2)
            canvas.FillRect(QRect(l, t, w, 2));
        if (pairPos != 1)
            canvas.FillRect(QRect(l, t + h - 2, w, 2));
    }
}

// Draws the store prefix (full formats), the song, "/" and the verse, and then, in long formats,
// the first line in parentheses. tfFxx rows use the full title's parts.
void tDiaLstLogic::DrawTitle(tCanvas &canvas, int i, const QRect &r, int x)
{
    const tTxBase *tx = m_items.GetTx(i);
    const tTitleFormat f = m_titleFormat == tTitleFormat::tfFxx ? tTitleFormat::tfFullTitle : m_titleFormat;
    const tTitleParts parts = TitlePartsOf(tx);
    const int baseline = r.top() + canvas.FontAscent();
    const int right = r.right();
    std::string prefix;
    if (IsFullFormat(f) && !parts.Store.empty())
        prefix = parts.Store + ": ";
    const std::string song = prefix + parts.Song;
    const tTitleParts above = TitlePartsOf(m_items.GetTx(i - 1));
    // The spaced formats blank every row's song; the indent formats blank it only below a text row
    // of the same store and song.
    const bool blankSong = IsSpacedFormat(f) || (IsIndentFormat(f) && i > 0 && IsTextRow(i - 1) &&
                                                 above.Store == parts.Store && above.Song == parts.Song);
    // Half the row as the view shows it: a row moved sideways is wider by the move, its blank part is not.
    const int half = (r.width() - m_leftOffset) / 2;
    if (blankSong)
        x = std::min(DrawRowText(canvas, song, x, baseline, right, false, -1), x + half);
    else
        x = DrawRowText(canvas, song, x, baseline, right, true, CharCount(prefix));
    if (!parts.Verse.empty())
        x = DrawRowText(canvas, "/" + parts.Verse, x, baseline, right, true, -1);
    x += canvas.TextWidth(QStringLiteral(" "));
    // The static_cast holds because DrawItem calls DrawTitle only for tLiteralBase items.
    const auto *literal = static_cast<const tLiteralBase *>(tx);
    if (IsLongFormat(f) && !literal->Lines.empty() && (x < right || m_sideScroll)) {
        const QFont keep = canvas.Font();
        const int size = m_font.pointSize() > 0 ? m_font.pointSize() : 10;
        // The shrink follows m_font's size but applies to the current font, keeping its
        // strike-out. Under 12 points it shrinks by 1, under 16 by 2, and otherwise by 4.
        QFont small = Resized(keep, size < 12 ? -1 : size < 16 ? -2 : -4);
        canvas.SetFont(small);
        DrawRowText(canvas, "(" + literal->PlainLine(0) + ")", x, baseline, right, true, -1);
        canvas.SetFont(keep);
    }
}

// Columns run from left to right: skip, pair and then sound and forward, each 8 pixels. x advances
// only past the columns switched on.
void tDiaLstLogic::DrawMarks(tCanvas &canvas, int i, const QRect &r, bool selected, int pairPos)
{
    const QColor text = selected ? SurfaceColor : FontColor;
    const int middle = r.top() + r.height() / 2;
    int x = r.left();
    if (m_showSkip) {
        // Either half of a pair being skipped marks both rows.
        const bool skipped = m_items.GetSkipped(i) || (pairPos == 1 && m_items.GetSkipped(i + 1)) ||
                             (pairPos == 2 && m_items.GetSkipped(i - 1));
        // Only text rows get the cross. In edit mode an unskipped row shows it in light grey.
        if (IsTextRow(i) && (skipped || m_editMode)) {
            canvas.SetPenColor(skipped ? (selected ? text : SkipRed) : LightGrey);
            // The cross sits on the row's middle, or on the joint of a pair so that it straddles both rows.
            const int cy = pairPos == 1 ? r.bottom() + 1 : pairPos == 2 ? r.top() : middle;
            for (int dy = -3; dy <= 3; ++dy) {
                const int y = cy + dy - (dy >= 0 ? 0 : 1);
                // Pixels outside this row's rectangle are left to the neighbouring row of the
                // pair.
                if (y < r.top() || y > r.bottom())
                    continue;
                // The upper half mirrors the lower: dy -1 and dy 0 both give d 0, the cross's
                // centre.
                const int d = dy >= 0 ? dy : -dy - 1;
                canvas.Line(x + 1 + d, y, x + 2 + d, y);
                canvas.Line(x + 6 - d, y, x + 7 - d, y);
            }
        }
        x += ColumnWidth;
    }
    if (m_doubleSlides) {
        canvas.SetPenColor(text);
        // The ring is two ellipses filled odd-even, leaving a hole. A head draws a stub and a line
        // down, and a second half a line from its top and a stub, so the pair forms one bracket.
        if (pairPos == 3 && m_editMode) {
            QPainterPath ring;
            ring.setFillRule(Qt::OddEvenFill);
            ring.addEllipse(QRectF(x + 2, middle - 2, 4, 4));
            ring.addEllipse(QRectF(x + 3, middle - 1, 2, 2));
            canvas.FillPath(ring);
        } else if (pairPos == 1) {
            canvas.Line(x + 3, middle, x + 6, middle);
            canvas.Line(x + 2, middle, x + 2, r.bottom());
        } else if (pairPos == 2) {
            canvas.Line(x + 2, r.top(), x + 2, middle);
            canvas.Line(x + 3, middle, x + 6, middle);
        }
        x += ColumnWidth;
    }
    if (!m_soundColumns)
        return;
    const tTxBase *tx = m_items.GetTx(i);
    // Separators and jump rows get no sound marks, and their columns stay blank.
    if (!tx || dynamic_cast<const tTxSeparator *>(tx) || dynamic_cast<const tTxGoto *>(tx))
        return;
    const tSoundMode mode = m_items.GetSoundMode(i);
    if (mode != tSoundMode::None || m_editMode) {
        // A note: a head at the left, a stem and a flag, about 16 pixels high.
        canvas.SetPenColor(mode != tSoundMode::None ? (selected ? text : SoundBlue) : LightGrey);
        // In a row 14 pixels high the note is 14 pixels high and starts at the row's top.
        const int h = std::min(16, r.height());
        const int top = r.top() + (r.height() - h) / 2;
        const int bottom = top + h - 1;
        QPainterPath head;
        head.addEllipse(QRectF(x, bottom - 4, 5, 4));
        canvas.FillPath(head);
        canvas.Line(x + 4, top + 1, x + 4, bottom - 2);
        canvas.Line(x + 5, top + 2, x + 7, top + 4);
        canvas.Line(x + 5, top + 1, x + 7, top + 3);
        // A red cross over the note marks a sound switched off.
        if (mode == tSoundMode::Off) {
            canvas.SetPenColor(SkipRed);
            for (int d = 0; d < 7; ++d) {
                canvas.Line(x + d, top + 4 + d, x + d + 1, top + 4 + d);
                canvas.Line(x + 6 - d, top + 4 + d, x + 7 - d, top + 4 + d);
            }
        }
    }
    x += ColumnWidth;
    const bool forward = m_items.GetSoundForward(i);
    if (forward || m_editMode) {
        // A hooked arrow pointing down.
        canvas.SetPenColor(forward ? (selected ? text : ForwardGreen) : LightGrey);
        const int top = middle - 5;
        canvas.Line(x + 1, top, x + 5, top);
        canvas.Line(x + 5, top, x + 5, top + 8);
        canvas.Line(x + 2, top + 5, x + 5, top + 8);
        canvas.Line(x + 7, top + 6, x + 5, top + 8);
    }
}

// Keeps the two limit markers at least 10 pixels apart. In a view 200 high, limits 50 and 52 give
// y 100 and 104, only 4 apart, so one moves.
void tDiaLstLogic::SpreadLimitMarkers()
{
    const int h = m_view.height();
    if (h <= 0)
        return;
    int y[2] = {h * m_limit[0] / 100, h * m_limit[1] / 100};
    if (std::abs(y[0] - y[1]) >= 10)
        return;
    // The marker not being dragged makes room; it goes the other way when the view's edge stops it.
    const int fixed = m_dragged == 2 ? 1 : 0;
    const int moving = 1 - fixed;
    // The moving marker goes away from the fixed one. On a tie the second marker goes down.
    const int dir = y[moving] > y[fixed] || (y[moving] == y[fixed] && moving == 1) ? 1 : -1;
    // Example: a fixed y of 100 moving down gives 110. If that leaves the view, the other side is
    // tried; if both leave it, nothing changes.
    int target = y[fixed] + dir * 10;
    if (target < 0 || target > h) {
        target = y[fixed] - dir * 10;
        if (target < 0 || target > h)
            return;
    }
    y[moving] = target;
    // Back to percent, rounding up. A target of 160 in a view 300 high gives (16000+299)/300 = 54,
    // which is 162 pixels.
    m_limit[moving] = std::clamp((y[moving] * 100 + h - 1) / h, 0, 100);
    // Rounding can still leave the markers too close. With the fixed marker at 105 and the moving
    // one going up to 95 in a view 300 high, 32% gives 96, only 9 away, so 31% (93) is taken.
    if (std::abs(h * m_limit[moving] / 100 - y[fixed]) < 10)
        m_limit[moving] = std::clamp(y[moving] * 100 / h + (dir > 0 ? 1 : 0), 0, 100);
}

// Spreads the markers first, so painting can change the limits. Each marker is a tab at the right
// edge with a bevelled face, drawn sunken while dragged. A dragged marker also gets three grey
// lines across the view, 2 pixels apart.
void tDiaLstLogic::PaintLimitMarkers(tCanvas &canvas)
{
    SpreadLimitMarkers();
    const int w = m_view.width();
    for (int which = 0; which < 2; ++which) {
        const int y = m_view.height() * m_limit[which] / 100;
        const bool dragged = m_dragged == which + 1;
        if (dragged) {
            canvas.SetPenColor(Grey);
            for (int d = -2; d <= 2; d += 2)
                canvas.Line(0, y + d, w - 1, y + d);
        }
        QPainterPath tab;
        tab.moveTo(w - 8, y);
        tab.lineTo(w - 4, y - 4);
        tab.lineTo(w, y - 4);
        tab.lineTo(w, y + 4);
        tab.lineTo(w - 4, y + 4);
        tab.closeSubpath();
        canvas.SetPenColor(Qt::black);
        canvas.FillPath(tab);
        QPainterPath face;
        face.moveTo(w - 6, y);
        face.lineTo(w - 4, y - 3);
        face.lineTo(w - 1, y - 3);
        face.lineTo(w - 1, y + 3);
        face.lineTo(w - 4, y + 3);
        face.closeSubpath();
        canvas.SetPenColor(ButtonFace);
        canvas.FillPath(face);
        canvas.SetPenColor(dragged ? Grey : Qt::white);
        canvas.Line(w - 6, y - 1, w - 4, y - 3);
        canvas.Line(w - 4, y - 3, w - 1, y - 3);
        canvas.SetPenColor(dragged ? Qt::white : Grey);
        canvas.Line(w - 6, y + 1, w - 4, y + 3);
        canvas.Line(w - 4, y + 3, w - 1, y + 3);
    }
}

// Clamps the caret, then moves the scroll start so the text from there to the caret fits the bar
// width less 15. A caret at or left of the scroll start shows two characters before it: caret 1
// with scroll 5 gives scroll 0. A change restarts the search time-out.
void tDiaLstLogic::KeepSearchCaretVisible()
{
    const int before = m_searchScroll;
    m_searchCaret = std::clamp(m_searchCaret, 0, CharCount(m_searchText));
    if (m_searchCaret > m_searchScroll) {
        const QFontMetrics metrics(m_font);
        auto width = [&](int from, int to) {
            const size_t a = CharOffset(m_searchText, from);
            return metrics.horizontalAdvance(QStr(m_searchText.substr(a, CharOffset(m_searchText, to) - a)));
        };
        // Advances one character at a time, never past the caret.
        while (m_searchScroll < m_searchCaret && width(m_searchScroll, m_searchCaret) > m_searchBarWidth - 15)
            ++m_searchScroll;
    } else {
        m_searchScroll = std::max(0, m_searchCaret - 2);
    }
    if (m_searchScroll != before)
        RestartTimeout();
}

// Paints the search text from the scroll start at x 4, centred by the height of a fixed sample
// text. Small triangles mark text hidden at the left or the right. Returns the caret's x.
int tDiaLstLogic::PaintSearchBar(tCanvas &canvas, QSize size)
{
    canvas.SetBrushColor(SurfaceColor);
    canvas.FillRect(QRect(QPoint(0, 0), size));
    canvas.SetFont(m_font);
    canvas.SetFontColor(FontColor);
    canvas.SetPenColor(FontColor);
    const size_t from = CharOffset(m_searchText, m_searchScroll);
    const QString shown = QStr(m_searchText.substr(from));
    const int top = (size.height() - canvas.TextHeight(QStringLiteral("Áy"))) / 2;
    canvas.TextOut(4, top, shown);
    const int middle = size.height() / 2;
    if (m_searchScroll > 0)
        for (int d = 0; d < 3; ++d)
            canvas.Line(d, middle - d, d, middle + d);
    if (4 + canvas.TextWidth(shown) > size.width())
        for (int d = 0; d < 3; ++d)
            canvas.Line(size.width() - 1 - d, middle - d, size.width() - 1 - d, middle + d);
    // A caret left of the scroll start is placed at the text's start.
    const size_t caretAt = CharOffset(m_searchText, std::max(m_searchCaret, m_searchScroll));
    return 4 + canvas.TextWidth(QStr(m_searchText.substr(from, caretAt - from)));
}
