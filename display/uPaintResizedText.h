#pragma once
// Lays out and paints the text of one slide: finds the largest font size at which it fits, wraps lines into rows,
// and draws chords above and notation between chords and text, slurs, styles, highlighted words and a footer row.

#include <QColor>
#include <QFont>
#include <QSize>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class tCanvas;
class tDeferredRow;
class tKottazo;
class tNotationBand;
class tTxtLines;

// Style bits of a text piece, OR-ed with the painter's base style.
enum tTextStyle : int {
    tsBold = 1,
    tsItalic = 2,
    tsUnderline = 4,
    tsStrikeOut = 8,
};

class tPaintResizedText {
public:
    // Inputs, set before each full layout. The canvas's font family and colours are set by the caller.
    tCanvas *Canvas = nullptr;
    const tTxtLines *Lines = nullptr;
    int Indent = 0;      // spaces before the continuation rows of a wrapped line
    int TitleHeight = 0; // pixels above the text area
    int Spacing = 100;   // row height as a percentage of the text height
    int BaseStyle = 0;   // tTextStyle bits added to every piece
    bool CenterH = false;
    bool CenterV = false;
    bool ShowAkkord = false; // switched off again when no line holds a chord
    bool ScholaMode = false; // a tick under each chord
    bool ShowKotta = false;  // switched off again when no line holds notation
    bool InverzKotta = false;
    std::string Footer; // one markup line drawn at the bottom; empty for none
    // Above 0: where the size search starts; below 0: a fixed size. In points at 96 dpi, as the settings
    // store it. A full layout leaves the found size here, negated.
    int FontSize = 0;
    int KottaPerc = 100;  // 10..200, else 100
    int AkkordPerc = 100; // 10..200, else 100
    QColor TextColor{Qt::white};
    QColor HighlightColor{Qt::yellow};
    QColor BackColor{Qt::black};

    tPaintResizedText();
    ~tPaintResizedText();
    tPaintResizedText(const tPaintResizedText &) = delete;
    tPaintResizedText &operator=(const tPaintResizedText &) = delete;

    // Lays out and paints, searching the size when FontSize is positive.
    void FitAndPaint();
    // Paints again at the size of the last fit with the height it measured (after a highlight change).
    void RepaintCached();
    // Words 1..pos are highlighted from the next paint; pos is clamped to the words of the last paint.
    void SetHighlightPos(int pos);
    int HighlightPos() const { return m_highlightPos; }
    // Words counted in the last painting pass, the footer's left out.
    int WordCount() const { return m_wordCount; }
    // True when a line holds a backslash code with this letter ("\\" never starts one).
    bool HasMarkupCode(char letter) const;

private:
    // Lines with more break hints than this find their hint by halving rather than one trial per hint.
    static constexpr int kHintsTriedInTurn = 16;
    // Pieces longer than this (bytes) are tried by their prefixes before they are measured whole.
    static constexpr size_t kLongPiece = 512;
    // The break hints of a line that runs past the canvas's bottom are chosen from its rows down to this many
    // canvas heights, the rows a canvas that tall would show: a longer line is taken as if it ended there.
    static constexpr int kHintCanvases = 4;
    // Widths of texts up to this many bytes are remembered, this many at a time.
    static constexpr size_t kRememberedText = 64;
    static constexpr size_t kRememberedWidths = 16384;

    // Notation state that runs along the rows: what a new row's staff has to repeat.
    struct tKottaHeader {
        char Lines = '5'; // staff lines
        char Clef = ' ';
        std::string Key, Rhythm, Meter, Stemless;
    };
    // What a trial layout of a line changes and must give back.
    struct tLineState {
        int Style, Words, Y;
        tKottaHeader Header;
    };
    // How a trial layout of a line ended: its wraps, how far into the line it got above the trial's bottom, and
    // whether that was the whole line.
    struct tLineTrial {
        int Wraps;
        size_t Reached;
        bool Whole;
    };
    // What measuring a run changes and must give back.
    struct tRunState {
        int X, AkkordEnd, KottaX, Style, SlurStart;
        tKottaHeader Header;
        bool Painting;
    };

    void Paint(bool useCachedHeight);
    int SearchSize(int start, bool hasFooter, int canvasHeight, int &available, int &used);
    void PaintFooter(int canvasHeight);
    void SetSize(int size);
    const QFont &FontFor(int style);
    void ApplyStyle(int style);
    void SetColor(const QColor &color);
    tCanvas &Target() const;
    int LayoutLines();
    bool StopsBelowCanvas();
    void ChooseBreakHints(std::string_view line);
    tLineTrial TryLine(std::string_view line, const tLineState &start, int firstBreakingHint);
    tLineState SaveLine() const;
    void RestoreLine(const tLineState &s);
    void LayoutLine(std::string_view line);
    void WrapLine(std::string_view piece, bool hyphenBefore, bool hyphenAfter);
    bool Fits(std::string_view piece, bool hyphenAfter);
    void SplitLongPiece(std::string_view piece, bool hyphenAfter);
    size_t FittingPrefix(std::string_view run, bool hyphenAfter);
    int MeasureRun(std::string_view run, bool withHyphen);
    void PaintRun(std::string_view run);
    void DrawCode(std::string_view code);
    void DrawTextPiece(const std::string &text);
    int TextWidth(const std::string &text);
    void DrawExtender(int toX);
    void DrawAkkord(const std::string &text);
    void DrawAkkordTick();
    void DrawNotationHeader();
    void DrawNotation(const std::string &tokens);
    void RememberToken(const std::string &token);
    tCanvas *NotationCanvas() const;
    void ClearNotation();
    void FlushNotation();
    void DrawArc(bool closing);
    void EndRow();
    void NewRow();
    void SetWordColor();

    std::vector<std::string_view> m_lines; // the part of Lines the canvas can show
    int m_highlightPos = 0;
    int m_wordCount = 0;
    int m_cachedUsed = 0;
    int m_lastSize = 0;
    std::unique_ptr<tKottazo> m_kottazo;

    // Working state of one call.
    QFont m_baseFont;
    std::array<std::optional<QFont>, 16> m_fonts; // the text font at m_size in each style, made when first used
    std::unordered_map<std::string, int> m_widths;  // of short texts at m_size, keyed by style and text
    std::string m_widthKey;
    int m_appliedStyle = -1;
    bool m_akkord = false;
    bool m_kotta = false;
    int m_akkordPerc = 100;
    int m_kottaPerc = 100;
    int m_size = 0;
    int m_textH = 0;
    int m_rowH = 0;
    int m_akkordBand = 0;
    int m_kottaBand = 0;
    int m_indentW = 0;
    int m_hyphenW = 0;
    int m_canvasW = 0;
    int m_canvasH = 0;
    int m_stopY = 0; // rows that start below this are not laid out: the canvas's bottom, lower for hint trials
    int m_descent = 0;
    int m_top = 0; // where the first row starts
    int m_y = 0;   // top of the current row
    int m_x = 0;
    int m_style = 0;
    int m_slurStart = 0; // 0 none; x + 1 of a slur begun in this row; -1 continued from the row above
    bool m_painting = false;
    bool m_footerMode = false;
    bool m_wordsOnly = false; // the rows have passed the canvas's bottom: words are counted, nothing laid out
    int m_tickX = -1;
    int m_akkordEnd = 0;
    int m_kottaX = 0;
    int m_words = 0;
    int m_wraps = 0;
    size_t m_lastCut = 0; // units the last cut of a long piece kept: where the next cut starts looking
    size_t m_reached = 0; // the unit where the last line's layout stopped below its bottom, else the line's length
    tKottaHeader m_header;
    int m_hints = 0;
    int m_firstBreakingHint = 0;
    bool m_hintTrial = false;
    // Work surfaces that exist only during one call.
    tDeferredRow *m_row = nullptr;
    tNotationBand *m_band = nullptr;
};

// The most lines a slide on a canvas this many pixels high can show: a line that can be read takes a row of a
// pixel at the least. A longer text is cut to these before any layout, so drawing it stays bounded.
size_t MaxShownLines(int canvasHeight);
// The most bytes of text one row of a canvas this wide can show: even at the smallest size a character that can
// be read takes a pixel column, and it is at most four bytes long. A title or a footer is cut to this before it
// is copied, measured or drawn.
size_t MaxRowBytes(int canvasWidth);

// The part of a slide's text that a canvas can show, taken line by line: at most MaxShownLines lines, and no more
// bytes in all than MaxRowBytes for each pixel row. So a word, a line or a text of any length costs what a slide
// shows, wherever it comes from.
class tShownText {
public:
    explicit tShownText(QSize canvas);
    // The part of the next line there is room for, cut at a character boundary; nothing once the room is used up.
    std::optional<std::string_view> Take(std::string_view line);

private:
    size_t m_lines;
    size_t m_bytes;
};

// Calls add with the part of each line of lines (views, in order) that a canvas of this size can show.
template <typename tLinesOf, typename tAdd> void ForEachShownLine(const tLinesOf &lines, QSize canvas, tAdd add)
{
    tShownText room(canvas);
    for (const std::string_view line : lines) {
        const std::optional<std::string_view> shown = room.Take(line);
        if (!shown)
            return;
        add(*shown);
    }
}

// The smallest size the automatic fit gives, in points.
constexpr int MinFitPoints = 10;

// Font sizes are kept in points as the settings store them; the canvas is drawn at 96 dots per inch. A size from a
// damaged file cannot overflow: it is taken as at most MaxFontPoints.
constexpr int MaxFontPoints = 1000;
int PointsToPixels(int points);
