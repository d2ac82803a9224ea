#pragma once
// The notation editor apart from its window: the items of the edited line with the caret and the selection on
// two rows (notation above, lyrics below), the layout, the commands of the toolbar and the keys, the undo list,
// the clipboard and the drawing of the line through the canvas.

#include "display/uKottazo.h"
#include "editors/uKottaEditorItems.h"
#include "platform/gui/uKeyMap.h"

#include <QFont>
#include <QImage>
#include <QSize>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class tCanvas;
class tRecordingCanvas;

// The clipboard as the editor sees it: the payload bytes of the notation format.
class tKottaClipboard {
public:
    virtual ~tKottaClipboard() = default;
    virtual bool HasNotation() const = 0;
    virtual std::string Notation() const = 0;
    virtual void SetNotation(const std::string &payload) = 0;
};

enum class tKottaCmdKind {
    NoteValue,    // Arg: the value
    Rest,         // Arg: the rest value
    Insert,       // Token: the element inserted
    DottedNote,
    DottedRest,
    Accidental,   // Arg
    Articulation, // Arg
    Beam,
    Compressed,
    Stemless,
    StemUp,
    StemDown,
    SlurAbove,
    SlurBelow,
    Triplet,
    Quintuplet,
    PitchUp,
    PitchDown,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
};

struct tKottaCmd {
    tKottaCmdKind Kind;
    char Arg = 0;
    const char *Token = "";
};

// A toolbar button: its component name, hint, command, shortcut (a virtual key with exactly these modifiers;
// Numpad: the digit of the numeric pad too) and the tokens its picture is drawn from (none: its caption).
struct tKottaButton {
    const char *Name;
    const char *Hint;
    tKottaCmd Cmd;
    uint16_t Key = 0;
    bool Shift = false;
    bool Ctrl = false;
    bool Numpad = false;
    const char *Picture = "";
    const char *Caption = "";
};
const std::vector<tKottaButton> &KottaButtons();
// The button whose shortcut the key is, null when none.
const tKottaButton *KottaShortcut(const tKeyPress &press);

// The key-signature list: caption and token ("" for the entry that inserts nothing).
struct tKottaListEntry {
    const char *Caption;
    const char *Token;
};
const std::vector<tKottaListEntry> &ElojegyEntries();
const std::vector<tKottaListEntry> &KeyCBEntries();

// Everything the editor's caret, selection, modes and drawing act on.
struct tKottaEdState {
    tKottaEdArray Items;
    int LineCount = 5;
    int CaretIndex = 0;
    int SelStart = 0;
    int SelEnd = 0;
    bool MovedRight = false;
    bool TextRowActive = false;
    bool BeamMode = false;
    bool CompressedMode = false;
    bool StemlessMode = false;
    int NotationWidth = 0;
    int TextWidth = 0;
    int CaretX = 0;
    int GhostX = 0;
    int GhostIndex = 0;
    std::string CurPitch = "2g";
};

// One undo step: the caret, selection, row and beam mode, and its own copy of the items.
struct tKottaUndoRec {
    int CaretIndex = 0;
    int SelStart = 0;
    int SelEnd = 0;
    bool MovedRight = false;
    bool TextRowActive = false;
    bool BeamMode = false;
    tKottaEdArray Items;
    int Size() const;
};

class tKottaEditor {
public:
    static constexpr int UndoLimit = 65000;

    explicit tKottaEditor(tKottaClipboard &clipboard);
    ~tKottaEditor();
    tKottaEditor(const tKottaEditor &) = delete;
    tKottaEditor &operator=(const tKottaEditor &) = delete;

    const tKottaEdState &State() const { return m_st; }
    // The line unit h: the font height of the drawing; the notation row is 2h high, the lyrics row h.
    int LineUnit() const { return m_h; }

    // The drawing's font, fitted to a third of the drawing area's height.
    void SetFont(const QFont &font, int drawHeight);
    // Reads a line (LineCount 5 unless its header says otherwise) and lays it out.
    void Load(const std::string &line);
    // The items written as a line; a line whose items were left as they were read comes back as it was loaded.
    std::string Text() const;
    // The window is shown: caret and selection at 0, "2g", beam mode on, no undo steps.
    void Show();
    void SetLineCount(int n);

    void LayoutItems();
    void DeleteSelection();
    void InsertAtCaret(const std::string &snippet);

    void PushUndo();
    void Undo();
    void Redo();
    bool CanUndo() const { return m_undoPos >= 0; }
    bool CanRedo() const { return !m_undo.empty() && m_undoPos < int(m_undo.size()) - 1; }
    int UndoSize() const { return m_undoSize; }
    int UndoCount() const { return int(m_undo.size()); }

    bool CopySelection();
    void CutSelection();
    void PasteClipboard();
    bool SelectionHasNotation() const;

    void SetCaret(int index, bool extend);
    void MoveCaretLeft(bool extend);
    void MoveCaretRight(bool extend);
    void SwitchRows();
    // The caret's x and the ghost mark again after a new layout, keeping the selection.
    void RefreshCaret();
    // Mouse positions in drawing coordinates (the scroll position added).
    void MouseDown(int x, int y);
    void MouseMove(int x);

    // The keys of the drawing that are no button's shortcut: arrows, Tab, Delete, Backspace. True when used.
    bool KeyDown(const tKeyPress &press);
    void Run(const tKottaCmd &cmd);

    // The items onto the notation bitmap (2h high) and the lyrics row of the drawing.
    void DrawItems(tCanvas &notation, tCanvas &drawing);
    // The whole drawing: both rows, the selection band inverted, the ghost mark in red.
    void Render(QImage &drawing);
    // The bitmap for a drawing area: as high as the area, as wide as the line plus 20, at least the area.
    QSize BitmapSize(QSize area) const;

    // Set by every change that needs a new drawing; the window clears it when it redraws.
    bool RedrawPending = false;

private:
    tKottaUndoRec Snapshot() const;
    void PushStep(tKottaUndoRec step);
    void Restore(const tKottaUndoRec &step);
    int CaretXFor(int index) const;
    void UpdateGhost();
    void PlaceByX(int x, bool extend);
    bool InRow(int i) const { return m_st.Items[i].IsNotation != m_st.TextRowActive; }
    int Count() const { return int(m_st.Items.size()); }

    std::vector<int> Targets(char rule) const;
    // Runs change on the items; when it changed anything, the state before becomes an undo step.
    template <typename F>
    void Modify(F change);
    void InsertNote(char value);
    void ChangeNotes(tKottaCmdKind kind, char arg);
    void Group(const std::vector<int> &targets, uint8_t tKottaEdRec::*mark, int kind, int closeAdd);
    void Pitch(int step);

    void DrawText(tCanvas &c, const tKottaEdRec &r);
    QFont StyledFont(int bits) const;

    tKottaClipboard &m_clipboard;
    tKottaEdState m_st;
    std::string m_loadedLine; // the line as Load read it
    std::string m_loadedText; // and as its items were written then
    tKottazo m_renderer;
    std::unique_ptr<tRecordingCanvas> m_measure;
    QFont m_font;
    int m_h = 10;
    std::vector<tKottaUndoRec> m_undo; // oldest first
    int m_undoPos = -1;                // the step the next undo restores
    std::optional<tKottaUndoRec> m_redoSnapshot;
    int m_undoSize = 0;
    bool m_clickedTextRow = false;
};

// The scroll position that brings the caret into view (20 pixels of margin), kept inside the bitmap.
int ScrollForCaret(int caretX, int position, int areaWidth, int bitmapWidth);
