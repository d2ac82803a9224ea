#pragma once
// The verse editor's text model: lines in their editing-code form, caret and selection, the style state and the
// typing style, every editing operation, the undo and redo list and the clipboard. The window draws it.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class tEditClipboard;

// A place in the text: a byte offset in a line (never inside a character) and the line index. The index equal to
// the line count is the empty virtual line after the last one.
struct tEditPos {
    int Offset = 0;
    int Line = 0;
    bool operator==(const tEditPos &) const = default;
    bool operator<(const tEditPos &o) const { return Line != o.Line ? Line < o.Line : Offset < o.Offset; }
};

// The five styles, numbered as the toolbar, the keys and the undo steps number them. A style's flag is
// 1 << style; in a typing style 32 << style marks that the style was chosen.
enum class tEditStyle { Bold = 0, Italic = 1, Underline = 2, Slur = 3, StrikeOut = 4 };
constexpr int EditStyleCount = 5;
constexpr uint32_t StyleFlag(tEditStyle s) { return 1u << static_cast<int>(s); }
constexpr uint32_t StyleMark(tEditStyle s) { return 32u << static_cast<int>(s); }

enum class tUndoKind : int32_t { Insertion = 0, Deletion = 1, StyleChange = 2 };

// What a step did to the lines, byte for byte: from line Line on, the lines Before stood where the lines After
// stand now. The first of them keeps its first Prefix bytes and the last its last Suffix bytes, which neither
// side holds; both are 0 when a side has no lines.
struct tTextChange {
    int32_t Line = 0;
    int32_t Prefix = 0;
    int32_t Suffix = 0;
    std::vector<std::string> Before;
    std::vector<std::string> After;
    bool Empty() const { return Before.empty() && After.empty(); }
};

// One undoable step. Its positions count the characters before them in their line (PosToCount): every byte but
// style codes and continuation bytes, the TAB and LF of a notation segment too, so that style codes added or
// removed around the step leave it valid and a position never falls inside a segment. Lines of Text are
// separated by byte 13. Undo and redo put back exactly what Change holds.
struct tUndoRec {
    tUndoKind Kind = tUndoKind::Insertion;
    int32_t Style = 0; // style changes only
    uint8_t Value = 0; // style changes only: 1 switched on
    int32_t StartOfs = 0;
    int32_t StartLine = 0;
    int32_t EndOfs = 0;
    int32_t EndLine = 0;
    std::string Text = {};
    // An insertion that began on the virtual line made the line it stands on: its undo removes that line.
    bool MadeLine = false;
    // The step ended on the virtual line, and Text ends with a break that the text never had (the virtual line
    // has none before it).
    bool VirtualEnd = false;
    tTextChange Change = {};
};

// What the model needs from the window that shows it.
class tEditorView {
public:
    virtual ~tEditorView() = default;
    // The width of line's first offset bytes exactly as the edit box paints them.
    virtual int TextWidth(const std::string &line, int offset) const = 0;
    virtual int LineHeight() const = 0;
    // The horizontal scroll step (the width of "x").
    virtual int SmallChange() const = 0;
    virtual int BoxWidth() const = 0;
    virtual int BoxHeight() const = 0;
    virtual void Repaint() = 0;
    virtual void UpdateScrollBars() = 0;
    virtual void RestartStyleTimer() = 0;
};

class tEditorLogic {
public:
    static constexpr int UndoCap = 65000;    // bytes: text length plus UndoRecCost per step
    static constexpr int UndoRecCost = 48;

    tEditorLogic(tEditorView &view, tEditClipboard &clipboard);

    // ---- the text
    const std::vector<std::string> &Lines() const { return m_lines; }
    void SetLines(std::vector<std::string> lines);
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    // The line, or an empty text for the virtual line.
    std::string GetLine(int line) const;

    // ---- caret and selection
    tEditPos Caret() const { return m_caret; }
    tEditPos SelStart() const { return m_selStart; }
    tEditPos SelEnd() const { return m_selEnd; }
    bool SelectionEmpty() const { return m_selStart == m_selEnd; }
    // The caret's pixel position in the text (before scrolling).
    int CaretX() const { return m_caretX; }
    int CaretY() const { return m_caretY; }
    int HScrollPos() const { return m_hScroll; }
    int VScrollPos() const { return m_vScroll; }
    void SetScrollPos(int h, int v);
    uint32_t TypingStyle() const { return m_typingStyle; }

    // The single way the caret moves; extend moves the selection end the caret stands at.
    void SetCaret(int offset, int line, bool extend);
    static int PrevCharPos(int offset, const std::string &line);
    static int NextCharPos(int offset, const std::string &line);
    void CaretLeft(bool extend);
    void CaretRight(bool extend);
    void WordLeft(bool extend);
    void WordRight(bool extend);
    void LineUp(bool extend);
    void LineDown(bool extend);
    int PosAtX(const std::string &line, int x) const;
    tEditPos HitTest(int x, int y) const;

    // ---- styles
    // As the editor shows them: every line starts plain.
    uint32_t StyleAt(int offset, int line) const;
    // As the projection shows them: the layout carries the styles in force over line ends.
    uint32_t WallStyleAt(int offset, int line) const;
    // The flags of the styles on everywhere in the selection and, shifted by five, those that are mixed.
    uint32_t SelectionStyle() const;

    // ---- editing
    std::string SelectedText() const;
    void DeleteSelection();
    void SplitLine();
    void InsertText(const std::string &text);
    void ToggleStyle(int style, bool value);
    void ToggleStyleAtSelection(int style);
    void NormalizeLine(int line);

    // ---- undo
    // Takes the step into the list: false when it was merged into the newest step or did not fit the cap.
    bool RecordUndo(tUndoRec rec);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_current > 0; }
    bool CanRedo() const { return m_current < m_undo.size(); }
    const std::deque<tUndoRec> &UndoList() const { return m_undo; }
    int UndoSize() const { return m_undoSize; }
    int PosToCount(int offset, int line) const;
    int CountToPos(int count, int line, bool overStyleCodes) const;

    // ---- clipboard
    void CopyToClipboard();
    void PasteFromClipboard();
    bool PasteRTF();

private:
    class tBatch;
    // The look of text at a place: its styles in the editor and on the projection.
    struct tLook {
        uint32_t Editor = 0;
        uint32_t Wall = 0;
    };
    tLook LookAt(int offset, int line) const;
    tLook LookOfNext(tEditPos pos) const;
    bool TextFollows(tEditPos pos) const;
    // The window's repaint and scroll bars, once at the end of a batch of edits.
    void Repaint();
    void UpdateScrollBars();
    void ScrollToCaret();
    tEditPos RecordPos(int count, int line, bool isEnd) const;
    tUndoRec Counted(tUndoRec rec) const;
    bool Continues(const tUndoRec &counted) const;
    void BeginStep(const tUndoRec &counted);
    void TakeChange();
    void DropRedo();
    void ApplyStep(const tUndoRec &rec, bool undo);
    void Select(tEditPos from, tEditPos to);
    void InsertPlain(const std::string &text, const std::string &prefix, const std::string &suffix);
    void EraseCode(int line, int offset);
    void InsertCode(int line, int offset, char code);
    void TrimUndo();

    tEditorView &m_view;
    tEditClipboard &m_clipboard;
    std::vector<std::string> m_lines;
    tEditPos m_caret;
    tEditPos m_selStart;
    tEditPos m_selEnd;
    int m_caretX = 0;
    int m_caretY = 0;
    int m_hScroll = 0;
    int m_vScroll = 0;
    uint32_t m_typingStyle = 0;

    // Oldest first; the first m_current steps are done, the rest can be redone.
    std::deque<tUndoRec> m_undo;
    size_t m_current = 0;
    int m_undoSize = 0;
    // The lines as the steps have taken them so far: what differs from them belongs to the step being made.
    std::vector<std::string> m_taken;

    int m_batch = 0; // depth of the open batches
    bool m_repaintDue = false;
    bool m_scrollBarsDue = false;
    bool m_scrollDue = false;
};

// The plain text of editor lines for other programs: codes left out or shown as their character, lines
// joined with CR LF.
std::string EditLinesPlainText(const std::vector<std::string> &lines);
// An editor line in stored form: trailing spaces and non-breaking spaces go before encoding (so that no lone "\"
// is left of a non-breaking space), then whatever blank the encoding still ends in.
std::string StoredEditLine(const std::string &line);
