#pragma once
// The main window's keyboard commands apart from the window: what each hot-key command number does, which run
// at once and which are queued, the keys without a binding, and the Alt state that key events do not report.

#include "platform/uVirtualKeys.h"

#include <functional>
#include <string>

class tHotKeyTable;

// The hot-key command numbers.
enum class tKeyCommand : int {
    None = 0,
    PrevDia = 1,
    NextDia = 2,
    PrevSong = 3,
    NextSong = 4,
    HighlightBack = 5,
    HighlightOn = 6,
    SectionStart = 7,
    NextSection = 8,
    SearchPrev = 9,
    SearchNext = 10,
    SearchCaretLeft = 11,
    SearchCaretRight = 12,
    SearchBackspace = 13,
    SearchDeleteChar = 14,
    Project = 15,
    Picture = 16,
    LoadDia = 17,
    SaveDia = 18,
    Lists = 19,
    Editor = 20,
    AdHoc = 21,
    SongLst = 22,
    Sound = 23,
    Foto = 24,
    Setup = 25,
    End = 26,
    ScrollLock = 27,
    NewOrder = 28,
    EmptyOrder = 29,
    Overwrite = 30,
    Lock = 31,
    Skip = 32,
    RecentFirst = 33,
    RecentLast = 41,
    NextTab = 42,
    PrevTab = 43,
    Notation = 44,
};

// The main-window buttons whose click a command triggers.
enum class tMainButton { LoadDia, SaveDia, Lst, Ed, AdHoc, SongLst, Foto, Setup, End };

// The type-ahead search operations of the active list.
enum class tSearchOp { Prev, Next, CaretLeft, CaretRight, Backspace, DeleteChar };

// What the commands act on: the main window, its lists and its buttons.
class tCommandHost {
public:
    virtual ~tCommandHost() = default;
    // A close under way: commands and keys are ignored until it ends.
    virtual bool Closing() const = 0;
    virtual bool MainVisible() const = 0;
    virtual bool IsProjectorPc() const = 0;
    // "Program vége?" of the projection window (a projector PC's Esc).
    virtual void AskEnd() = 0;
    virtual const tHotKeyTable &HotKeys() const = 0;
    virtual bool HideOnScrollLock() const = 0;
    virtual bool FxxGrp() const = 0;

    virtual bool StoreListVisible() const = 0;
    virtual bool OrderListVisible() const = 0;
    virtual bool StoreDropDownOpen() const = 0;
    virtual std::string StoreSearchText() const = 0;
    virtual std::string OrderSearchText() const = 0;
    // Hands a key to the song-store browser's drawing surface.
    virtual void StoreKeyDown(uint16_t key, const tShiftState &shift) = 0;

    virtual void StepForward(bool wholeSong) = 0;
    virtual void StepBack(bool wholeSong) = 0;
    virtual void StepHighlight(bool forward) = 0;
    virtual void StepSeparator(bool forward) = 0;
    virtual void ActiveListSearch(tSearchOp op) = 0;
    virtual void ProjBtnClick() = 0;
    virtual void PicBtnClick() = 0;
    virtual void ClickButton(tMainButton button) = 0;
    virtual void ToggleUseSound() = 0;
    virtual void ToggleMainScreenMode() = 0;
    virtual void SyncScrollLock() = 0;
    virtual void DoMenuCommand(int code) = 0;
    virtual void ToggleLock() = 0;
    virtual void ToggleSkipped() = 0;
    virtual void LoadRecentFile(int k) = 0;
    virtual void StepTab(bool forward) = 0;
    // A tab that does not exist changes nothing.
    virtual void SelectTab(int n) = 0;
    virtual void ExecFunctionKey(int n) = 0;
    // Runs fn from the event loop after the current key event has been handled.
    virtual void Queue(std::function<void()> fn) = 0;
};

class tMainCommands {
public:
    explicit tMainCommands(tCommandHost &host) : m_host(host) {}

    // Commands run inside the key handler rather than queued.
    static bool RunsAtOnce(tKeyCommand command);

    // A key went down in the main window, the projection window or the photo window; true when it was used.
    bool KeyDown(uint16_t key, tShiftState shift);
    void KeyUp(uint16_t key);
    // A command from a key binding: at once or queued as the command asks.
    void RunCommand(tKeyCommand command);
    // Runs a command now (the queued ones arrive here from the event loop).
    void ExecCommand(tKeyCommand command);

    bool AltHeld() const { return m_altHeld; }

private:
    bool UnboundKey(uint16_t key, const tShiftState &shift);

    tCommandHost &m_host;
    bool m_altHeld = false;
};

class tMainTabs;
class tOrderListView;
class tTxList;

// The song-order editor works on clones of the visible song order's rows, each with its row options.
void CloneRowsForEditor(const tTxList &rows, tTxList &editor);
// OK in the editor: the visible song order's old rows are freed and the editor's rows move into it (the editor's
// list is left empty); current is the row to make current (-1: the first row, when there is one).
void TakeEditedRows(tMainTabs &tabs, tOrderListView &visible, tTxList &editor, int current);
// Cancel in the editor: its clones are freed and its list left empty.
void FreeEditorRows(tTxList &editor);
