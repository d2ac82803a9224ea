#pragma once
// What the slide-list control does, apart from its window: current and selected rows, double slides, the mark
// columns, the limit markers, the type-ahead search, row heights, scrolling, row texts and the painting of rows.

#include "store/uTxList.h"
#include "store/uTxTar.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class tCanvas;

// Row states handed to DrawItem.
enum tDiaLstRowState : int { rsSelected = 0x01, rsFocused = 0x10 };

// The mark columns at the left of a row, each 8 pixels wide.
enum class tDiaLstColumn { None, Skip, Pair, Sound, SoundForward };

// What a row shows for its title: store, song and verse, as a verse or a free text's name gives them.
struct tTitleParts {
    std::string Store;
    std::string Song;
    std::string Verse;
    bool operator==(const tTitleParts &) const = default;
};
// A verse's parts from its store, song and own name; a free text's name split at the first ": " and the first
// "/" after it; other items give none.
tTitleParts TitlePartsOf(const tTxBase *item);

// A match of the search text in a row text, in characters (not bytes).
struct tTextMatch {
    int Start = 0;
    int Length = 0;
    bool operator==(const tTextMatch &) const = default;
};
// Where search occurs in text, compared accent- and case-folded. A search beginning with a digit counts only at
// numberPos (the song's first character), and nowhere when numberPos is negative.
std::vector<tTextMatch> SearchMatches(const std::string &text, const std::string &search, int numberPos = -1);

// Number of UTF-8 characters and the byte offset of character index (clamped to the text).
int CharCount(const std::string &text);
size_t CharOffset(const std::string &text, int index);

// A file path shortened to fit maxWidth: leading folders, "...", the last separator and the file name.
// Both "\" and "/" separate folders.
std::string ShortenPath(const std::string &path, int maxWidth, const std::function<int(const std::string &)> &width);

class tDiaLstLogic {
public:
    static constexpr int ColumnWidth = 8;
    static constexpr int SearchTimeoutMs = 5000;

    tDiaLstLogic();
    virtual ~tDiaLstLogic();
    tDiaLstLogic(const tDiaLstLogic &) = delete;
    tDiaLstLogic &operator=(const tDiaLstLogic &) = delete;

    // ---- what the window is told
    std::function<void(int row)> OnRepaint;        // -1: everything
    std::function<void()> OnSearchBarChanged;      // text, caret or visibility of the search bar
    std::function<void()> OnClick;                 // after a search jump, Home and End
    std::function<void(int row, bool &handled)> OnSoundClick;
    std::function<void(int row, bool &handled)> OnSoundForwardClick;
    // Runs fn later from the event loop; the program's queued call unless a test replaces it.
    std::function<void(std::function<void()> fn)> Post;

    // ---- the window's measures
    void SetFont(const QFont &font);
    const QFont &Font() const { return m_font; }
    // The drawing surface's size; the search bar's caption width.
    void SetViewSize(QSize size);
    QSize ViewSize() const { return m_view; }
    int ViewHeight() const { return m_view.height(); }
    void SetSearchBarWidth(int width) { m_searchBarWidth = width; }
    QColor SurfaceColor{Qt::white};
    QColor FontColor{Qt::black};
    QColor HighlightColor{0x30, 0x60, 0xC0};
    QColor HighlightTextColor{Qt::white};

    // ---- rows
    tTxList &Items() { return m_items; }
    const tTxList &Items() const { return m_items; }
    int Count() const { return m_count; }
    bool IsSeparator(int i) const;
    bool IsTextRow(int i) const;
    bool IsDoubleSlide(int i) const;
    void SetDoubleSlide(int i, bool on) { m_items.SetDblDia(i, on); }
    // The row before i is a pair head (double slides on).
    bool IsSecondHalf(int i) const { return IsDoubleSlide(i - 1); }
    bool IsSkipped(int i) const { return m_items.GetSkipped(i); }
    void SetSkipped(int i, bool on) { m_items.SetSkipped(i, on); }
    tSoundMode GetSoundMode(int i) const;
    void SetSoundMode(int i, tSoundMode mode) { m_items.SetSoundMode(i, mode); }
    bool IsSoundForward(int i) const;
    void SetSoundForward(int i, bool on) { m_items.SetSoundForward(i, on); }
    std::string GetSoundFile(int i) const { return m_items.GetSoundFile(i); }
    void SetSoundFile(int i, const std::string &f) { m_items.SetSoundFile(i, f); }
    std::string GetFotoFile(int i) const { return m_items.GetFotoFile(i); }
    void SetFotoFile(int i, const std::string &f) { m_items.SetFotoFile(i, f); }
    int32_t GetForwardMsec(int i) const { return m_items.GetForwardMSec(i); }
    void SetForwardMsec(int i, int32_t ms);
    tSoundMode GetPairSoundMode(int i) const;
    void SetPairSoundForward(int i, bool on);

    // ---- switches
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool on);
    bool EditMode() const { return m_editMode; }
    void SetEditMode(bool on);
    bool DoubleSlides() const { return m_doubleSlides; }
    void SetDoubleSlides(bool on);
    bool SoundColumns() const { return m_soundColumns; }
    void SetSoundColumns(bool on);
    bool ShowSkip() const { return m_showSkip; }
    void SetShowSkip(bool on);
    bool ShowLimits() const { return m_showLimits; }
    void SetShowLimits(bool on);
    tTitleFormat TitleFormat() const { return m_titleFormat; }
    void SetTitleFormat(tTitleFormat f);
    int LstLimit1() const { return m_limit[0]; }
    int LstLimit2() const { return m_limit[1]; }
    void SetLstLimit1(int percent) { SetLimit(0, percent); }
    void SetLstLimit2(int percent) { SetLimit(1, percent); }
    int DraggedMarker() const { return m_dragged; }

    // ---- position and selection
    int ItemIndex() const { return m_itemIndex; }
    void SetItemIndex(int n);
    int TopIndex() const { return m_topIndex; }
    void SetTopIndex(int n);
    int Anchor() const { return m_anchor; }
    int SelCount() const;
    bool IsSelected(int i) const;
    void SetSelected(int i, bool on);
    void SelectSingle(int i);
    void SelectRange();
    void ToggleDoubleSlide(int i);
    void ToggleSkipped(int i);
    void Clear();
    void BeginUpdate() { m_updating = true; }
    void EndUpdate();
    bool Updating() const { return m_updating; }
    // Measures every row again.
    void Recount();

    // ---- geometry
    int RowHeight(int i);
    // The row under y of the drawing surface; below the last row the count, or -1 when exact.
    int RowAt(int y, bool exact);
    // The rectangle of row i on the surface (empty when not in view).
    QRect RowRect(int i);
    bool ScrollIntoView();
    void UpdateScrollRange();
    int ScrollMax() const { return m_scrollMax; }
    int ScrollPage() const { return m_scrollPage; }
    int MarkColumnsWidth() const;
    tDiaLstColumn ColumnAt(int x) const;

    // ---- sideways scrolling, for rows wider than the view; off unless switched on. A row is measured as it is
    // painted, also beyond the view's edge, so a list of any length costs only the rows in view.
    bool SideScroll() const { return m_sideScroll; }
    void SetSideScroll(bool on);
    // How far the widest row painted since the rows, the font or the columns changed reaches; 0 while sideways
    // scrolling is off.
    int ContentWidth() const { return m_sideScroll ? m_contentWidth : 0; }
    // How many pixels the rows are moved to the left: 0 up to what the widest row needs beyond the view.
    int LeftOffset() const { return m_leftOffset; }
    void SetLeftOffset(int x);
    int MaxLeftOffset() const;

    // ---- type-ahead search
    const std::string &SearchText() const { return m_searchText; }
    void SetSearchText(const std::string &s);
    bool SearchEnabled() const { return m_searchEnabled; }
    void SetSearchEnabled(bool on);
    void SearchNext(bool fromCurrent);
    void SearchPrev(bool fromCurrent);
    int SearchCaret() const { return m_searchCaret; }
    int SearchScroll() const { return m_searchScroll; }
    int SearchRow() const { return m_searchRow; }
    int SearchTimeout() const { return m_searchTimeout; }
    void SearchCaretLeft();
    void SearchCaretRight();
    void SearchBackspace();
    void SearchDeleteChar();
    // A typed character ("\b" for Backspace); true when consumed.
    bool KeyPressUTF8(const std::string &ch);
    // The search time-out timer's step.
    void TimerTick(int ms);

    // ---- input; each returns true when it consumed the event
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void MouseDown(int x, int y, Qt::KeyboardModifiers modifiers);
    // Which column the cursor shows (None: the default cursor).
    tDiaLstColumn MouseMove(int x, int y);
    void MouseUp() { m_dragged = 0; }
    void MouseWheel(int delta);

    // ---- painting (uDiaLstPaint.cpp)
    std::string RowText(int i);
    void PaintRows(tCanvas &canvas);
    virtual void DrawItem(tCanvas &canvas, int i, const QRect &r, int state);
    // The search bar; returns where the caret goes (x) for the caption of the given size.
    int PaintSearchBar(tCanvas &canvas, QSize size);
    void KeepSearchCaretVisible();

protected:
    void Repaint(int row = -1);
    // Runs fn through Post, unless this object is gone by then.
    void Later(std::function<void()> fn);
    // For one row's painting: no rows are measured again.
    void SetTitleFormatForPainting(tTitleFormat f) { m_titleFormat = f; }

private:
    void Wire();
    void ItemAdded(int i);
    void ItemDeleted(int i);
    void ItemReplaced(int i);
    void ItemPropsChanged(int i);
    void SetLimit(int which, int percent);
    void SetSwitch(bool &field, bool on);
    bool SearchRowMatches(int row, const std::string &folded, bool digits) const;
    void Search(bool forward, bool fromCurrent);
    void RestartTimeout() { m_searchTimeout = SearchTimeoutMs; }
    void EditSearch(const std::string &text, int caret);
    void MoveCurrentKeepingSelection(int delta, bool range);
    void ColumnClick(tDiaLstColumn column, int row);
    void SoundClick(int row);
    void SoundForwardClick(int row);
    int MeasureRow(int i);
    // Painting helpers (uDiaLstPaint.cpp).
    QFont SmallFont(int below, int large) const;
    int DrawRowText(tCanvas &canvas, const std::string &text, int x, int baseline, int right, bool paint,
                    int numberPos);
    void DrawMarks(tCanvas &canvas, int i, const QRect &r, bool selected, int pairPos);
    void DrawTitle(tCanvas &canvas, int i, const QRect &r, int x);
    void PaintLimitMarkers(tCanvas &canvas);
    void SpreadLimitMarkers();
    // The rows' widths are known again only as they are painted next.
    void RowsResized() { m_contentWidth = 0; }

    tTxList m_items;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QFont m_font;
    QSize m_view{0, 0};
    int m_searchBarWidth = 0;
    bool m_updating = false;
    std::string m_searchText;
    bool m_searchEnabled = true;
    int m_searchRow = 0;
    int m_searchScroll = 0;
    int m_searchCaret = 0;
    int m_searchTimeout = 0;
    int m_topIndex = 0;
    int m_itemIndex = -1;
    int m_count = 0;
    int m_anchor = 0;
    int m_limit[2] = {0, 100};
    int m_dragged = 0;
    bool m_multiSelect = false;
    bool m_editMode = false;
    bool m_doubleSlides = true;
    bool m_soundColumns = false;
    bool m_showLimits = false;
    bool m_showSkip = false;
    tTitleFormat m_titleFormat = tTitleFormat::tfFullTitle;
    int m_scrollMax = 0;
    int m_scrollPage = 0;
    bool m_sideScroll = false;
    int m_contentWidth = 0;
    int m_leftOffset = 0;
    int m_rowReach = 0; // how far the texts of the row being painted reach
};
