#include "display/uPaintResizedText.h"

#include "core/uRoutines.h"
#include "display/uCanvas.h"
#include "display/uKottazo.h"
#include "store/uAkkord.h"
#include "store/uAkkordDraw.h"

#include <QPainterPath>
#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

// The look of a canvas that a layout changes and must give back: font and colours.
class tCanvasLook {
public:
    explicit tCanvasLook(const tCanvas &canvas)
        : m_font(canvas.Font()), m_pen(canvas.PenColor()), m_brush(canvas.BrushColor()),
          m_fontColor(canvas.FontColor())
    {
    }
    void Restore(tCanvas &canvas) const
    {
        canvas.SetFont(m_font);
        canvas.SetPenColor(m_pen);
        canvas.SetBrushColor(m_brush);
        canvas.SetFontColor(m_fontColor);
    }

private:
    QFont m_font;
    QColor m_pen, m_brush, m_fontColor;
};

// Restores the canvas's look however a layout ends.
class tCanvasLookGuard {
public:
    explicit tCanvasLookGuard(tCanvas &canvas) : m_canvas(canvas), m_look(canvas) {}
    ~tCanvasLookGuard() { m_look.Restore(m_canvas); }
    tCanvasLookGuard(const tCanvasLookGuard &) = delete;
    tCanvasLookGuard &operator=(const tCanvasLookGuard &) = delete;

private:
    tCanvas &m_canvas;
    tCanvasLook m_look;
};

// Owns a work surface for one call and points the layout's member at it meanwhile.
template <typename T> class tScopedSurface {
public:
    tScopedSurface(T *&slot, std::unique_ptr<T> surface) : m_slot(slot), m_surface(std::move(surface))
    {
        m_slot = m_surface.get();
    }
    ~tScopedSurface() { m_slot = nullptr; }
    tScopedSurface(const tScopedSurface &) = delete;
    tScopedSurface &operator=(const tScopedSurface &) = delete;

private:
    T *&m_slot;
    std::unique_ptr<T> m_surface;
};

constexpr int kMaxSpacing = 1000; // percent
constexpr int kMaxIndent = 100;   // spaces

int ValidPercent(int percent)
{
    return InRange(percent, 10, 200) ? percent : 100;
}

// End of the unit at i: a backslash code (a chord, notation or "\?" code up to its ';'), or one UTF-8 character.
size_t UnitEnd(std::string_view s, size_t i)
{
    const size_t n = s.size();
    if (s[i] != '\\')
        return std::min(n, i + Utf8CharLen(static_cast<unsigned char>(s[i])));
    if (i + 1 >= n)
        return n;
    const char code = s[i + 1];
    if (code == 'G' || code == 'K' || code == '?') {
        const size_t semi = s.find(';', i + 2);
        return semi == std::string_view::npos ? n : semi + 1;
    }
    return std::min(n, i + 1 + Utf8CharLen(static_cast<unsigned char>(code)));
}

// The first byte from i on that can end a piece of a word: a space, a backslash or a hyphen. The word's other
// bytes change nothing, so they are passed over eight at a time: a word from a peer can be megabytes long.
size_t NextPieceByte(std::string_view s, size_t i)
{
    for (; i + 8 <= s.size(); i += 8) {
        const uint64_t w = LoadBytes8(s.data() + i);
        const uint64_t hits = EqualBytes8(w, ' ') | EqualBytes8(w, '\\') | EqualBytes8(w, '-');
        if (hits != 0)
            return i + static_cast<size_t>(std::countr_zero(hits)) / 8;
    }
    while (i < s.size() && s[i] != ' ' && s[i] != '\\' && s[i] != '-')
        ++i;
    return i;
}

// True when text holds a backslash code with this letter ("\\" never starts one). It may also find one inside a
// chord or notation code, which only costs a needless check.
bool HasCode(std::string_view text, char letter)
{
    for (size_t i = text.find('\\'); i != std::string_view::npos && i + 1 < text.size(); i = text.find('\\', i + 2))
        if (text[i + 1] == letter)
            return true; // else the pair is skipped, so "\\" never starts a code
    return false;
}

const QString kTextHeightSample = QStringLiteral("Áy");

} // namespace

size_t MaxShownLines(int canvasHeight)
{
    return static_cast<size_t>(std::max(1, canvasHeight));
}

size_t MaxRowBytes(int canvasWidth)
{
    return 4 * (static_cast<size_t>(std::max(0, canvasWidth)) + 1);
}

tShownText::tShownText(QSize canvas)
    : m_lines(MaxShownLines(canvas.height())), m_bytes(MaxRowBytes(canvas.width()) * MaxShownLines(canvas.height()))
{
}

std::optional<std::string_view> tShownText::Take(std::string_view line)
{
    if (m_lines == 0)
        return std::nullopt;
    const std::string_view shown = CutUtf8View(line, m_bytes);
    m_bytes -= shown.size();
    m_lines = shown.size() < line.size() ? 0 : m_lines - 1;
    return shown;
}

int PointsToPixels(int points)
{
    return (std::min(points, MaxFontPoints) * 96 + 36) / 72;
}

// The rows of a horizontally centred text are not known to be finished until they end, so their drawing is kept
// here and replayed, shifted to the middle, when the row ends. Measuring goes to the real canvas, whose font the
// layout keeps equal to this one.
class tDeferredRow : public tCanvas {
public:
    explicit tDeferredRow(tCanvas &target) : m_target(target) {}

    // Draws the kept row onto the canvas dx further right and forgets it.
    void Replay(int dx)
    {
        const tCanvasLook look(m_target);
        for (const auto &op : m_ops)
            op(m_target, dx);
        look.Restore(m_target);
        m_ops.clear();
    }
    void Clear() { m_ops.clear(); }

    QSize Size() const override { return m_target.Size(); }
    QFont Font() const override { return m_font; }
    void SetFont(const QFont &font) override { m_font = font; }
    int TextWidth(const QString &text) const override { return m_target.TextWidth(text); }
    int TextHeight(const QString &text) const override { return m_target.TextHeight(text); }
    int FontAscent() const override { return m_target.FontAscent(); }
    int FontDescent() const override { return m_target.FontDescent(); }

    void TextOut(int x, int y, const QString &text) override
    {
        m_ops.push_back([=, font = m_font, color = m_fontColor](tCanvas &c, int dx) {
            c.SetFont(font);
            c.SetFontColor(color);
            c.TextOut(x + dx, y, text);
        });
    }
    void Line(int x1, int y1, int x2, int y2) override
    {
        m_ops.push_back([=, color = m_pen](tCanvas &c, int dx) {
            c.SetPenColor(color);
            c.Line(x1 + dx, y1, x2 + dx, y2);
        });
    }
    void FillRect(const QRect &rect) override
    {
        m_ops.push_back([=, color = m_brush](tCanvas &c, int dx) {
            c.SetBrushColor(color);
            c.FillRect(rect.translated(dx, 0));
        });
    }
    void FillPath(const QPainterPath &path) override
    {
        m_ops.push_back([=, color = m_pen](tCanvas &c, int dx) {
            c.SetPenColor(color);
            c.FillPath(path.translated(dx, 0));
        });
    }
    void DrawImage(const QRect &target, const QImage &image) override
    {
        m_ops.push_back([=](tCanvas &c, int dx) { c.DrawImage(target.translated(dx, 0), image); });
    }

private:
    tCanvas &m_target;
    std::vector<std::function<void(tCanvas &, int)>> m_ops;
    QFont m_font;
};

// The notation of one row, drawn black on white and tinted into the slide's colours when the row ends.
class tNotationBand {
public:
    tNotationBand(int width, int height)
        : m_image(std::max(1, width), std::max(1, height), QImage::Format_RGB32)
    {
        m_canvas = std::make_unique<tQtCanvas>(&m_image);
        m_canvas->SetPenColor(Qt::black);
        m_canvas->SetFontColor(Qt::black);
        m_canvas->SetBrushColor(Qt::white);
        Clear();
    }
    tCanvas &Canvas() { return *m_canvas; }
    void Clear() { m_canvas->FillRect(m_image.rect()); }
    // The left width pixels in ink for black and paper for white.
    QImage Tinted(int width, const QColor &ink, const QColor &paper) const
    {
        return tKottazo::TintBitmap(m_image.copy(0, 0, std::max(1, width), m_image.height()), ink, paper);
    }

private:
    QImage m_image;
    std::unique_ptr<tQtCanvas> m_canvas; // after m_image: it stops painting before the image goes
};

tPaintResizedText::tPaintResizedText() = default;
tPaintResizedText::~tPaintResizedText() = default;

void tPaintResizedText::FitAndPaint()
{
    Paint(false);
}

void tPaintResizedText::RepaintCached()
{
    if (m_lastSize <= 0) {
        Paint(false);
        return;
    }
    FontSize = -m_lastSize;
    Paint(true);
}

void tPaintResizedText::SetHighlightPos(int pos)
{
    m_highlightPos = std::clamp(pos, 0, m_wordCount);
}

bool tPaintResizedText::HasMarkupCode(char letter) const
{
    // Codes never span lines, so the lines can be searched as the one text they are kept in.
    return Lines && HasCode(Lines->Text(), letter);
}

void tPaintResizedText::Paint(bool useCachedHeight)
{
    if (!Canvas)
        return;
    tCanvasLookGuard look(*Canvas);
    const QSize canvasSize = Canvas->Size();
    // Views into Lines, for this call only.
    m_lines.clear();
    if (Lines)
        ForEachShownLine(*Lines, canvasSize, [this](std::string_view line) { m_lines.push_back(line); });
    m_baseFont = Canvas->Font();
    m_top = TitleHeight;
    // The size search starts no higher than the largest size there is.
    int size = static_cast<int>(std::min<int64_t>(std::abs(static_cast<int64_t>(FontSize)), MaxFontPoints));
    m_akkord = ShowAkkord && HasMarkupCode('G');
    m_kotta = ShowKotta && HasMarkupCode('K');
    m_akkordPerc = ValidPercent(AkkordPerc);
    m_kottaPerc = ValidPercent(KottaPerc);
    m_canvasW = canvasSize.width();
    m_canvasH = canvasSize.height();
    m_stopY = m_canvasH;
    const bool hasFooter = !Footer.empty();
    m_hintTrial = false;
    m_footerMode = false;
    m_painting = false;
    if (!m_kottazo)
        m_kottazo = std::make_unique<tKottazo>();

    int available = 0;
    int used = 0;
    size = SearchSize(size, hasFooter, canvasSize.height(), available, used);

    tScopedSurface<tDeferredRow> row(m_row, CenterH ? std::make_unique<tDeferredRow>(*Canvas) : nullptr);
    tScopedSurface<tNotationBand> band(
        m_band, m_kotta ? std::make_unique<tNotationBand>(m_canvasW, m_kottaBand) : nullptr);

    if (CenterV) {
        // A fixed size was not measured by the search; a repaint reuses the height of the last layout.
        if (FontSize < 0)
            used = useCachedHeight && m_cachedUsed > 0 ? m_cachedUsed : LayoutLines();
        if (used < available)
            m_top += (available - used) / 2;
    }

    m_appliedStyle = -1; // the row surface has no font yet
    ApplyStyle(BaseStyle);
    m_descent = Canvas->FontDescent();
    m_cachedUsed = used;
    m_painting = true;
    LayoutLines();
    m_wordCount = m_words;
    FontSize = -size;
    m_lastSize = size;

    if (hasFooter)
        PaintFooter(canvasSize.height());
    m_painting = false;
    m_footerMode = false;
}

// The largest size from start down at which the text fits, as stepping down one size at a time would find it,
// but narrowed by bisection: start is tried first (the usual case), then the size the last fit found, then the
// middle of what is left. At MinFitPoints and below nothing is measured: it is the smallest size the search gives.
int tPaintResizedText::SearchSize(int start, bool hasFooter, int canvasHeight, int &available, int &used)
{
    const auto probe = [&](int size) {
        SetSize(size);
        const int64_t estimate = static_cast<int64_t>(m_lines.size()) * m_rowH + m_top;
        available = canvasHeight - (hasFooter ? m_rowH + 3 : 0);
        used = static_cast<int>(std::min<int64_t>(estimate, std::numeric_limits<int>::max()));
        if (FontSize < 0 || size <= MinFitPoints)
            return true;
        if (estimate > available)
            return false;
        used = LayoutLines();
        return used <= available;
    };
    if (probe(start))
        return start;
    int fits = MinFitPoints; // the floor counts as fitting
    int tooBig = start;
    int fitsAvailable = 0;
    int fitsUsed = 0;
    bool fitsProbed = false;
    const auto narrow = [&](int size) {
        if (probe(size)) {
            fits = size;
            fitsAvailable = available;
            fitsUsed = used;
            fitsProbed = true;
        } else {
            tooBig = size;
        }
    };
    // A slide of the same song mostly fits where the last one did, or one size above it.
    if (m_lastSize > fits && m_lastSize < tooBig) {
        narrow(m_lastSize);
        if (fits == m_lastSize && fits + 1 < tooBig)
            narrow(fits + 1);
    }
    while (tooBig - fits > 1)
        narrow(fits + (tooBig - fits) / 2);
    if (!fitsProbed)
        probe(fits); // the floor, measured by its estimate only
    else if (m_size != fits) {
        SetSize(fits);
        available = fitsAvailable;
        used = fitsUsed;
    }
    return fits;
}

void tPaintResizedText::PaintFooter(int canvasHeight)
{
    m_footerMode = true;
    SetColor(TextColor);
    const int y = canvasHeight - m_rowH - 3;
    Canvas->Line(0, y + 1, m_canvasW - 1, y + 1); // across the canvas, centred or not
    Canvas->Line(0, y + 2, m_canvasW - 1, y + 2);
    m_y = y + 3;
    LayoutLine(CutUtf8View(Footer, MaxRowBytes(m_canvasW)));
}

void tPaintResizedText::SetSize(int size)
{
    m_size = size;
    m_lastCut = 0;
    m_widths.clear();
    m_fonts.fill(std::nullopt);
    m_appliedStyle = -1;
    ApplyStyle(BaseStyle);
    m_textH = Canvas->TextHeight(kTextHeightSample);
    m_akkordBand = m_akkord ? m_akkordPerc * Canvas->TextHeight(QStringLiteral("Á")) / 100 : 0;
    m_kottaBand = m_kotta ? m_kottaPerc * 2 * m_textH / 100 : 0;
    // Inputs from a damaged file must neither overflow nor make the indent a huge string.
    m_rowH = m_kottaBand + m_akkordBand + m_textH * std::clamp(Spacing, 0, kMaxSpacing) / 100;
    const int indent = std::clamp(Indent, 0, kMaxIndent);
    m_indentW = indent > 0 ? Canvas->TextWidth(QString(indent, QLatin1Char(' '))) : 0;
    m_hyphenW = Canvas->TextWidth(QStringLiteral("-"));
    m_kottazo->SetHeight(m_kottaBand);
}

const QFont &tPaintResizedText::FontFor(int style)
{
    std::optional<QFont> &font = m_fonts[static_cast<size_t>(style & 15)];
    if (!font) {
        QFont f(m_baseFont);
        f.setPixelSize(std::max(1, PointsToPixels(m_size)));
        f.setBold(style & tsBold);
        f.setItalic(style & tsItalic);
        f.setUnderline(style & tsUnderline);
        f.setStrikeOut(style & tsStrikeOut);
        font = f;
    }
    return *font;
}

void tPaintResizedText::ApplyStyle(int style)
{
    style &= 15;
    if (style == m_appliedStyle)
        return;
    m_appliedStyle = style;
    const QFont &font = FontFor(style);
    Canvas->SetFont(font);
    if (m_row)
        m_row->SetFont(font);
}

void tPaintResizedText::SetColor(const QColor &color)
{
    for (tCanvas *c : {static_cast<tCanvas *>(Canvas), static_cast<tCanvas *>(m_row)}) {
        if (!c)
            continue;
        c->SetFontColor(color);
        c->SetPenColor(color);
    }
}

tCanvas &tPaintResizedText::Target() const
{
    return m_row ? static_cast<tCanvas &>(*m_row) : *Canvas;
}

int tPaintResizedText::LayoutLines()
{
    m_style = BaseStyle;
    m_y = m_top;
    m_words = 0;
    m_header = tKottaHeader();
    for (const std::string_view line : m_lines) {
        if (StopsBelowCanvas())
            break;
        m_header.Rhythm.clear();
        m_header.Meter.clear();
        m_header.Stemless.clear();
        if (m_painting && !m_wordsOnly && HasCode(line, '.'))
            ChooseBreakHints(line); // the trial layouts are wasted on a line without break hints
        LayoutLine(line);
        m_hintTrial = false;
        m_y += m_rowH;
    }
    m_wordsOnly = false;
    return m_y;
}

// Rows that start below the canvas cannot be seen. A measuring pass ends there (its height is already more than
// there is room for); a painting pass only counts the words of the rest, so that the word count stays whole.
// Hint trials end lower down (m_stopY).
bool tPaintResizedText::StopsBelowCanvas()
{
    if (m_wordsOnly || m_y <= m_stopY)
        return false;
    if (!m_painting)
        return true;
    m_wordsOnly = true;
    return false;
}

// Hints break rows only where that costs no extra row; of the choices that qualify, the one using most hints.
// Whether a row is lost shows only at the line's end, so the trials do not stop at the canvas's bottom: they lay
// the line out as a canvas kHintCanvases times as tall would show it. Where even that cuts the line, a choice
// keeps the rows when it gets as far into the line as breaking at no hint does.
void tPaintResizedText::ChooseBreakHints(std::string_view line)
{
    const tLineState saved = SaveLine();
    const int bottom = m_stopY;
    m_painting = false;
    m_stopY = static_cast<int>(std::min<int64_t>(int64_t(m_canvasH) * kHintCanvases, std::numeric_limits<int>::max()));
    const tLineTrial plain = TryLine(line, saved, 0);
    const int hints = m_hints; // those the trials reach
    const auto keepsRows = [&](int k) {
        const tLineTrial trial = TryLine(line, saved, k);
        return plain.Whole ? trial.Whole && trial.Wraps == plain.Wraps : trial.Reached >= plain.Reached;
    };
    int chosen = 0;
    if (hints <= kHintsTriedInTurn) {
        for (int k = 1; k <= hints && chosen == 0; ++k)
            if (keepsRows(k))
                chosen = k;
    } else {
        // Breaking from a later hint on never adds rows where breaking from an earlier one did not, so the first
        // hint that keeps the rows is found by halving: a line of thousands of hints costs a few trials, not one
        // trial per hint.
        int lo = 1;
        int hi = hints + 1; // breaking at no hint keeps the rows
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (keepsRows(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        chosen = lo <= hints ? lo : 0;
    }
    RestoreLine(saved);
    m_stopY = bottom;
    m_painting = true;
    m_hintTrial = chosen > 0;
    m_firstBreakingHint = chosen;
}

// A measuring layout of the line from the saved state, breaking rows at every hint from this one on (0: at none).
tPaintResizedText::tLineTrial tPaintResizedText::TryLine(std::string_view line, const tLineState &start,
                                                         int firstBreakingHint)
{
    RestoreLine(start);
    m_hintTrial = firstBreakingHint > 0;
    m_firstBreakingHint = firstBreakingHint;
    LayoutLine(line);
    return {m_wraps, m_reached, m_reached == line.size() && m_y <= m_stopY};
}

tPaintResizedText::tLineState tPaintResizedText::SaveLine() const
{
    return {m_style, m_words, m_y, m_header};
}

void tPaintResizedText::RestoreLine(const tLineState &s)
{
    m_style = s.Style;
    m_words = s.Words;
    m_y = s.Y;
    m_header = s.Header;
}

// Cuts the line into pieces at spaces, hyphens, soft hyphens and break hints and wraps them into rows. Pieces are
// views into the line: a long word is never copied.
void tPaintResizedText::LayoutLine(std::string_view line)
{
    m_x = 0;
    m_wraps = 0;
    m_akkordEnd = 0;
    m_kottaX = 0;
    m_slurStart = 0;
    m_hints = 0;
    m_tickX = -1;
    if (!m_wordsOnly) {
        if (m_row)
            m_row->Clear();
        ClearNotation();
        DrawNotationHeader();
    }

    size_t start = 0;
    bool hyphenBefore = false;
    const auto flushPiece = [&](size_t end, bool hyphenAfter) {
        if (end > start && !m_wordsOnly)
            WrapLine(line.substr(start, end - start), hyphenBefore, hyphenAfter);
        hyphenBefore = false;
        start = end;
    };
    bool inSpaces = true; // the line starts as if after a space, so its first word is counted
    bool afterHyphen = false;
    const size_t n = line.size();
    m_reached = n;
    for (size_t i = 0, next = 0; i < n; i = next) {
        if (StopsBelowCanvas()) {
            m_reached = i;
            return;
        }
        next = UnitEnd(line, i);
        const char c = line[i];
        const char code = c == '\\' && i + 1 < n ? line[i + 1] : '\0';
        if (c == ' ') {
            if (!inSpaces)
                flushPiece(i, false);
            inSpaces = true;
            afterHyphen = false;
            continue;
        }
        if (code == '.') {
            hyphenBefore = false;
            flushPiece(i, false);
            start = next;
            ++m_hints;
            if (!m_wordsOnly && m_hintTrial && m_hints >= m_firstBreakingHint)
                NewRow();
            else if (!m_wordsOnly)
                WrapLine(" ", false, false);
            inSpaces = true;
            afterHyphen = false;
            continue;
        }
        if (code == '-' && !inSpaces) {
            flushPiece(i, true);
            hyphenBefore = true;
            start = next;
            continue;
        }
        if (afterHyphen)
            flushPiece(i, false);
        if (inSpaces && (c != '\\' || code == 'G' || code == 'K' || code == '?')) {
            flushPiece(i, false);
            inSpaces = false;
            ++m_words;
        }
        afterHyphen = c == '-';
        if (!inSpaces && !afterHyphen)
            next = NextPieceByte(line, next); // inside a word nothing happens before the next space, code or hyphen
    }
    flushPiece(n, false);
    if (!m_wordsOnly)
        EndRow();
}

void tPaintResizedText::WrapLine(std::string_view piece, bool hyphenBefore, bool hyphenAfter)
{
    if (m_y > m_stopY)
        return; // a row below the canvas: the layout stops at the next unit
    SetWordColor();
    if (m_footerMode) {
        if (m_x < m_canvasW)
            PaintRun(piece);
        return;
    }
    // Spaces that reach past the row's end stay on it, so that no row begins with a space.
    if (piece[0] == ' ' || Fits(piece, hyphenAfter)) {
        PaintRun(piece);
        return;
    }
    if (hyphenBefore && m_painting)
        PaintRun("-");
    if (m_x > m_indentW) {
        NewRow();
        if (m_y > m_stopY)
            return;
        if (Fits(piece, hyphenAfter)) {
            PaintRun(piece);
            return;
        }
    } else {
        EndRow();
    }
    SplitLongPiece(piece, hyphenAfter);
}

// Whether the piece fits the rest of the row. A long piece is first tried by its growing prefixes, so that a word
// of megabytes is not measured whole only to learn that it is wider than a row.
bool tPaintResizedText::Fits(std::string_view piece, bool hyphenAfter)
{
    if (piece.size() > kLongPiece && FittingPrefix(piece, hyphenAfter) < piece.size())
        return false;
    return MeasureRun(piece, hyphenAfter) <= m_canvasW;
}

// A piece wider than a row, cut row by row at the longest prefix that fits. A loop, not a call per row, so a
// line of any length costs no stack. Rows below the canvas are not cut: the piece is one word, already counted.
void tPaintResizedText::SplitLongPiece(std::string_view piece, bool hyphenAfter)
{
    std::string_view rest(piece);
    for (;;) {
        const size_t cut = FittingPrefix(rest, hyphenAfter);
        if (cut >= rest.size()) {
            PaintRun(rest);
            return;
        }
        PaintRun(rest.substr(0, cut));
        NewRow();
        rest.remove_prefix(cut);
        if (m_y > m_stopY)
            return;
    }
}

// Length of the longest prefix of run (whole units, at least one) that fits the row; the whole run counts with
// its hyphen. The search starts at the length of the last cut (the rows of a long word hold about as many units
// each, mostly the very same) and gallops from there in steps growing from one before it halves: a row like the
// last costs two measures, and a long run is never measured whole.
size_t tPaintResizedText::FittingPrefix(std::string_view run, bool hyphenAfter)
{
    std::vector<size_t> ends{0};
    size_t pos = 0;
    // As many units as asked for, or all the run has.
    const auto walkTo = [&](size_t units) {
        while (ends.size() <= units && pos < run.size()) {
            pos = UnitEnd(run, pos);
            ends.push_back(pos);
        }
        return std::min(units, ends.size() - 1);
    };
    const auto fits = [&](size_t units) {
        const bool whole = ends[units] == run.size();
        return MeasureRun(run.substr(0, ends[units]), whole && hyphenAfter) <= m_canvasW;
    };
    size_t fit = 0;  // units known to fit
    size_t fail = 0; // units known not to fit
    size_t step = 1;
    const size_t first = walkTo(std::max<size_t>(1, m_lastCut));
    if (fits(first)) {
        for (fit = first; ends[fit] < run.size() && fail == 0; step *= 2) {
            const size_t next = walkTo(fit + step);
            (fits(next) ? fit : fail) = next;
        }
        if (fail == 0)
            return run.size();
    } else {
        for (fail = first; fail > 1 && fit == 0; step *= 2) {
            const size_t next = fail > step ? fail - step : 1;
            (fits(next) ? fit : fail) = next;
        }
    }
    while (fail - fit > 1) {
        const size_t mid = (fit + fail) / 2;
        (fits(mid) ? fit : fail) = mid;
    }
    m_lastCut = std::max<size_t>(fit, 1);
    return ends[m_lastCut];
}

int tPaintResizedText::MeasureRun(std::string_view run, bool withHyphen)
{
    const tRunState saved{m_x, m_akkordEnd, m_kottaX, m_style, m_slurStart, m_header, m_painting};
    if (m_kotta)
        m_kottazo->SaveState();
    m_painting = false;
    PaintRun(run);
    if (withHyphen)
        m_x += m_hyphenW;
    const int result = std::max({m_x, m_akkordEnd, m_kottaX});
    if (m_kotta)
        m_kottazo->RestoreState();
    m_x = saved.X;
    m_akkordEnd = saved.AkkordEnd;
    m_kottaX = saved.KottaX;
    m_style = saved.Style;
    m_slurStart = saved.SlurStart;
    m_header = saved.Header;
    m_painting = saved.Painting;
    return result;
}

void tPaintResizedText::PaintRun(std::string_view run)
{
    std::string text;
    const auto flush = [&] {
        DrawTextPiece(text);
        text.clear();
        DrawAkkordTick();
        m_tickX = -1;
    };
    const size_t n = run.size();
    size_t i = 0;
    while (i < n) {
        if (run[i] != '\\') {
            text += run[i++];
            continue;
        }
        flush();
        if (i + 1 >= n)
            break; // a lone backslash at the end is dropped
        const char code = run[i + 1];
        const size_t end = UnitEnd(run, i);
        switch (code) {
        case 'B': m_style |= tsBold; break;
        case 'b': m_style &= ~tsBold; break;
        case 'I': m_style |= tsItalic; break;
        case 'i': m_style &= ~tsItalic; break;
        case 'U': m_style |= tsUnderline; break;
        case 'u': m_style &= ~tsUnderline; break;
        case 'S': m_style |= tsStrikeOut; break;
        case 's': m_style &= ~tsStrikeOut; break;
        case '(': m_slurStart = m_x + 1; break;
        case ')': DrawArc(true); break;
        case '-': break;
        case '_': text += '-'; break;
        case 'G':
        case 'K':
        case '?': DrawCode(run.substr(i + 1, end - i - 1)); break;
        default: text.append(run.substr(i + 1, end - i - 1)); break; // "\\", "\ " and any other character as itself
        }
        i = end;
    }
    flush();
}

// A chord or notation code without its backslash: "GC;", "Kab;", "?GC;"; other "?" codes draw nothing.
void tPaintResizedText::DrawCode(std::string_view code)
{
    if (code[0] == '?')
        code.remove_prefix(1);
    if (code.empty())
        return;
    const char kind = code[0];
    code.remove_prefix(1);
    if (!code.empty() && code.back() == ';')
        code.remove_suffix(1);
    if (kind == 'G')
        DrawAkkord(std::string(code));
    else if (kind == 'K')
        DrawNotation(std::string(code));
}

void tPaintResizedText::DrawTextPiece(const std::string &text)
{
    if (text.empty())
        return;
    ApplyStyle(m_style | BaseStyle);
    if (m_painting)
        Target().TextOut(m_x, m_y + m_akkordBand + m_kottaBand, QStr(text));
    m_x += TextWidth(text);
}

// The width of a text in the applied style. Short ones are remembered for the size: the break-hint trials of a
// line and its painting measure the same words again and again.
int tPaintResizedText::TextWidth(const std::string &text)
{
    if (text.size() > kRememberedText)
        return Canvas->TextWidth(QStr(text));
    m_widthKey.assign(1, static_cast<char>(m_appliedStyle));
    m_widthKey += text;
    const auto known = m_widths.find(m_widthKey);
    if (known != m_widths.end())
        return known->second;
    if (m_widths.size() >= kRememberedWidths)
        m_widths.clear();
    const int width = Canvas->TextWidth(QStr(text));
    m_widths.emplace(m_widthKey, width);
    return width;
}

// Stretches the syllables under a chord or notation that is wider than they are.
void tPaintResizedText::DrawExtender(int toX)
{
    if (m_painting) {
        const int y = m_y + m_textH + m_akkordBand + m_kottaBand - m_textH / 4;
        Target().Line(m_x, y, toX, y);
    }
    m_x = toX;
}

void tPaintResizedText::DrawAkkord(const std::string &text)
{
    tAkkordRec chord;
    if (!m_akkord || !ParseAkkord(text, chord))
        return;
    if (m_x < m_akkordEnd)
        DrawExtender(m_akkordEnd);
    QFont font = FontFor(m_style | BaseStyle);
    font.setPixelSize(std::max(1, PointsToPixels(m_akkordPerc * m_size / 100)));
    if (!m_painting) {
        m_akkordEnd = m_x + AkkordWidth(chord, font);
        return;
    }
    for (const tAkkordPart &part : AkkordParts(chord, font, true)) {
        Target().SetFont(part.Font);
        Target().TextOut(m_x + part.X, m_y, part.Text);
    }
    m_appliedStyle = -1; // the chord's fonts replaced the text font
    m_akkordEnd = m_x + AkkordWidth(chord, font);
    if (ScholaMode)
        m_tickX = m_x;
}

void tPaintResizedText::DrawAkkordTick()
{
    if (!m_painting || m_tickX < 0)
        return;
    const int top = m_y + m_textH / 2;
    Target().Line(m_tickX, top, m_tickX, top + m_textH);
}

// Every row of a staff starts by repeating the lines, clef, key and the rhythm, meter and stem modes in force.
void tPaintResizedText::DrawNotationHeader()
{
    if (!m_kotta)
        return;
    std::string header;
    if (m_header.Lines != '5')
        header += std::string("-") + m_header.Lines;
    if (static_cast<unsigned char>(m_header.Clef) > ' ')
        header += std::string("k") + m_header.Clef;
    header += m_header.Key + m_header.Rhythm + m_header.Meter + m_header.Stemless;
    if (!header.empty())
        m_kottazo->DrawTokens(NotationCanvas(), header, m_kottaX);
    m_x = m_kottaX;
}

void tPaintResizedText::DrawNotation(const std::string &tokens)
{
    if (!m_kotta)
        return;
    if (m_x < m_kottaX)
        DrawExtender(m_kottaX);
    m_kottaX = m_x;
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
        const std::string token = tokens.substr(i, 2);
        m_kottazo->DrawTokens(NotationCanvas(), m_header.Rhythm + m_header.Stemless + m_header.Meter + token,
                              m_kottaX);
        RememberToken(token);
    }
}

// Clef, key, staff-line and time tokens stand before the text; the modes a new row repeats are remembered.
void tPaintResizedText::RememberToken(const std::string &token)
{
    switch (token[0]) {
    case '-': m_header.Lines = token[1]; m_x = m_kottaX; break;
    case 'k': m_header.Clef = token[1]; m_x = m_kottaX; break;
    case 'E':
    case 'e': m_header.Key = token; m_x = m_kottaX; break;
    case 'U':
    case 'u': m_x = m_kottaX; break;
    case 'R':
    case 'r':
        if (token[1] != 't') // "Rt"/"rt" switch tight spacing; the note value stays
            m_header.Rhythm = token;
        break;
    case 'M':
    case 'm': m_header.Meter = token; break;
    case '1':
    case '2':
    case '3': m_header.Meter.clear(); break;
    case '[':
        if (token[1] == '0' || token[1] == '1')
            m_header.Stemless = token;
        break;
    default: break;
    }
}

// Notation is drawn black on white into the band only while painting; otherwise it is only measured.
tCanvas *tPaintResizedText::NotationCanvas() const
{
    return m_painting && m_band ? &m_band->Canvas() : nullptr;
}

void tPaintResizedText::ClearNotation()
{
    if (!m_kotta)
        return;
    if (m_band && m_painting)
        m_band->Clear();
    m_kottazo->Reset(m_canvasW);
}

void tPaintResizedText::FlushNotation()
{
    m_kottazo->Finish(&m_band->Canvas());
    const int width = std::min(m_kottaX, m_canvasW);
    QColor ink = TextColor;
    QColor paper = BackColor;
    if (InverzKotta)
        std::swap(ink, paper);
    const QImage tinted = m_band->Tinted(width, ink, paper);
    Target().DrawImage(QRect(0, m_y + m_akkordBand, tinted.width(), tinted.height()), tinted);
    ClearNotation();
}

// The slur under the text: a crescent H deep in the middle, pointed at a closed end, cut square where it goes on
// to another row. A slur that crosses a whole row shows nothing on it.
void tPaintResizedText::DrawArc(bool closing)
{
    if (!m_painting) {
        if (closing)
            m_slurStart = 0;
        return;
    }
    if (m_slurStart == 0 || m_slurStart >= m_x)
        return;
    const bool startsHere = m_slurStart > 0;
    if (!startsHere && !closing)
        return;
    const int S = startsHere ? m_slurStart - 1 : m_indentW;
    const int X = m_x;
    const int H = m_descent > 4 ? m_descent / 2 : m_descent;
    const int T = H - H / 4;
    int a = H;
    int b = T;
    int W = X - S;
    if (closing && startsHere)
        W /= 2;
    if (W < 2 * H) {
        b = std::max(1, W / 4);
        a = 2 * b;
        W = 2 * b;
    }
    const int M = !closing ? X : startsHere ? (S + X) / 2 : S;
    const double y0 = m_y + m_rowH - H - 1;
    const auto P = [y0](int x, int y) { return QPointF(x, y0 + y); };

    QPainterPath path;
    if (startsHere) {
        path.moveTo(P(S, 0));
        path.cubicTo(P(S + a, a), P(M - W, H), P(M, H));
    } else {
        path.moveTo(P(M, H));
    }
    if (closing) {
        path.cubicTo(P(M + W, H), P(X - a, a), P(X, 0));
        path.cubicTo(P(X - a, b), P(M + W, T), P(M, T));
    } else {
        path.cubicTo(P(M, T), P(M, H), P(M, T));
    }
    if (startsHere)
        path.cubicTo(P(M - W, T), P(S + a, b), P(S, 0));
    else
        path.cubicTo(P(S, H), P(S, T), P(S, H));
    Target().FillPath(path);
    m_slurStart = 0;
}

void tPaintResizedText::EndRow()
{
    m_kottaX = std::max(m_kottaX, m_x);
    if (!m_painting)
        return;
    DrawArc(false);
    if (m_kotta && m_band)
        FlushNotation();
    if (m_row)
        m_row->Replay(std::max(0, (m_canvasW - m_x) / 2));
}

void tPaintResizedText::NewRow()
{
    // A slur open at the row's end goes on from the start of the next row; one opened at the very end of the
    // row starts afresh there (held as x + 1 like any slur start, so that it is not lost at x 0).
    const int slur = m_slurStart;
    const bool openedAtEnd = slur > 0 && slur >= m_x;
    EndRow();
    m_slurStart = slur == 0 ? 0 : openedAtEnd ? m_indentW + 1 : -1;
    ++m_wraps;
    m_y += m_rowH;
    m_x = m_indentW;
    m_akkordEnd = 0;
    m_kottaX = m_indentW;
    DrawNotationHeader();
}

// Words 1..highlight position in the highlight colour; footer words never.
void tPaintResizedText::SetWordColor()
{
    if (!m_painting)
        return;
    const bool lit = !m_footerMode && m_highlightPos > 0 && m_highlightPos >= m_words;
    SetColor(lit ? HighlightColor : TextColor);
}
