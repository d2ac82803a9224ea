#pragma once
// The main window's menus apart from any window: the menu codes and captions, the drop-down items of the load,
// save and picture buttons, the use counters that choose those buttons' actions, and the list popups' entries.

#include "store/uTxTar.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class tTxList;

namespace MenuCode {
constexpr int Load = 1;
constexpr int NewOrder = 2;
constexpr int EmptyOrder = 3;
constexpr int Liturgy = 4;
constexpr int RecentFirst = 11; // recent file k = code - 10
constexpr int RecentLast = 19;
constexpr int Save = 101;
constexpr int Overwrite = 102;
constexpr int Export = 103;
constexpr int AutoSave = 104;
constexpr int Background = 201;
constexpr int Notation = 203;
constexpr int Sound = 204;
} // namespace MenuCode

// The caption of a fixed code; empty for any other.
std::string MenuText(int code);

// The save button's counter (0..5) after using code, and the code the button runs.
int32_t AdjustSaveCnt(int32_t saveCnt, int code);
int SaveDefaultCode(int32_t saveCnt);
// The picture button's three 3-bit counters (201, 203, 204) after using code, and the code the button runs.
int32_t AdjustKottaCnt(int32_t kottaCnt, int code);
int PicDefaultCode(int32_t kottaCnt);

// One item of a drop-down menu.
struct tMenuItemSpec {
    std::string Caption;
    std::string Hint;
    int Code = 0;
    bool Checked = false;
    bool Separator = false;
};

// lastFiles[k-1] is recent file k.
std::vector<tMenuItemSpec> LoadMenuItems(const std::array<std::string, 9> &lastFiles);
std::vector<tMenuItemSpec> SaveMenuItems(bool autoSave);
std::vector<tMenuItemSpec> PicMenuItems(bool blankShown, bool showKotta, bool useSound);

// One entry of a list popup: a row (Tag = its index) or a group of rows (the verses of one song, a page).
struct tMenuEntry {
    std::string Caption;
    int Tag = -1;
    bool Checked = false;
    std::vector<tMenuEntry> Children;
};

constexpr int kListPageSize = 30;

// The rows of a list as popup entries: consecutive verses of one song share an entry, and more than
// kListPageSize entries are grouped into pages captioned with their first entry.
std::vector<tMenuEntry> ListPopupEntries(const tTxList &rows, int currentRow);

// The store index of the store at position among the shown ones (flags: the profile's word per store);
// -1 when there is no such store.
int ShownStoreIndex(const std::vector<int32_t> &flags, int position);

class tGlobals;
class tMainTabs;

// What the menu codes act on in the main window.
class tMenuHost {
public:
    virtual ~tMenuHost() = default;
    virtual tMainTabs &Tabs() = 0;
    virtual void ShowOrderList() = 0;
    virtual void ShowDia(int row) = 0;
    virtual void OpenDia() = 0;
    virtual void LoadDia(const std::string &file) = 0; // into the current tab
    virtual void SaveDia(bool overwrite, bool exportIt) = 0;
    // The song-order editor for the visible song order (a click on its button).
    virtual void EditSongOrder() = 0;
    // Runs the liturgy form for one use; true with the decoded slides in slides.
    virtual bool RunLiturgyForm(tLiterals &slides) = 0;
    virtual void SetBackground(bool on) = 0;
    virtual void SetUseSound(bool on) = 0;
    virtual bool BlankShown() const = 0;
    virtual bool ProjectionExists() const = 0;
    virtual void RefocusLater() = 0;
    // The save and picture buttons' captions and the picture button's pressed state.
    virtual void ShowSaveButton(const std::string &caption) = 0;
    virtual void ShowPicButton(const std::string &caption, bool pressed) = 0;
};

class tMainMenuCommands {
public:
    tMainMenuCommands(tMenuHost &host, tGlobals &globals) : m_host(host), m_globals(globals) {}

    void DoMenuCommand(int code);
    // Counts a use of code (0 only refreshes) and shows the buttons' actions.
    void UpdateDefaultButtons(int code);
    // The picture button shows as pressed while what it switches (notation, background or sound) is on.
    bool PicPressed() const;
    // The picture button's click: its current action, ignored while the buttons are being updated.
    void PicBtnClick();
    int SaveDefault() const;
    int PicDefault() const;
    bool PicGuard() const { return m_picGuard; }

private:
    // A new or empty song order in the visible tab; false when the operator kept the old one.
    bool ClearSongOrder();
    // The liturgy form's slides replace the visible song order, unnamed and unchanged.
    void ImportLiturgy();
    void ToggleNotation();

    tMenuHost &m_host;
    tGlobals &m_globals;
    bool m_picGuard = false;
};
