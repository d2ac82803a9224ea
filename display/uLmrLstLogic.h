#pragma once
// What the song-store browser does, apart from its window: the store tree (favourites, groups, all stores),
// filling the list from one store or the search results, the current and top rows remembered per store, and
// the store drop-down's rows, keys, clicks and type-ahead.

#include "display/uDiaLstLogic.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class tGlobals;
class tKotet;
class tTxSeparator;
class tVersszak;
using tKotetList = std::vector<std::unique_ptr<tKotet>>;

// The profile settings the browser reads.
struct tLmrLstSettings {
    std::vector<int32_t> LmrFlags; // per store: bit 0 shown, bit 2 favourite; beyond them the default word 3
    bool AutoSndFwd = true;
};

// The current and top rows remembered per store for every browser of the run (the last entry: the search
// results), and the store they were last saved for.
struct tLmrLstPositions {
    std::vector<int32_t> Current;
    std::vector<int32_t> Top;
    int SavedFor = 0;
    void Fit(int storeCount);
};
tLmrLstPositions &SharedLmrLstPositions();

// A group of the store tree.
struct tLmrTreeGrp {
    std::string Name;
    std::vector<int32_t> Members;
    bool Expanded = true;
};

// One row of the drop-down tree.
struct tLmrTreeRow {
    enum class tKind { SearchResults, Group, Store } Kind;
    int Group = -1; // the group of a group row or of a member row, -1 in the flat list
    int Store = -1;
    bool operator==(const tLmrTreeRow &) const = default;
};

// How the song search ended.
enum class tSearchOutcome { Cancelled, NoResults, GoToSong, ShowResults };

class tLmrLstLogic : public tDiaLstLogic {
public:
    static constexpr const char *SearchEntryName = "(keresés eredménye)";
    static constexpr const char *FavouritesName = "kiemeltek";
    static constexpr uint32_t TypeAheadMs = 2000;

    using tSettingsSource = std::function<tLmrLstSettings()>;
    using tHitsSource = std::function<const std::vector<tVersszak *> *()>;
    using tClock = std::function<uint32_t()>;

    // stores: the loaded stores; hits: the last search's verses (null: no search result list).
    tLmrLstLogic(const tKotetList *stores, tSettingsSource settings, tHitsSource hits,
                 tLmrLstPositions &positions = SharedLmrLstPositions(), tClock clock = {});
    ~tLmrLstLogic() override;

    std::function<void()> OnSelectorChanged;
    // The drop-down opened, closed, or its rows or selection changed.
    std::function<void()> OnDropDownChanged;
    // Asks the window to give the list's surface the focus when it can.
    std::function<void()> OnWantFocus;

    int StoreCount() const;
    int StoreIndex() const { return m_storeIndex; }
    bool ShowingSearchResults() const { return m_storeIndex >= 0 && m_storeIndex == StoreCount(); }
    // The name the selector shows.
    std::string SelectorText() const;
    void SelectStore(int index);
    int IndexOfStore(const tKotet *store) const;
    void LoadStore();
    void RebuildStoreTree() { BuildStoreTree(); }
    const std::vector<int32_t> &ShownStores() const { return m_shown; }
    const std::vector<tLmrTreeGrp> &Groups() const { return m_groups; }
    bool FirstEntry() const { return m_firstEntry; }
    void Entered();
    void Exited();
    // After the song search dialog: the verse to go to for GoToSong.
    void SearchFinished(tSearchOutcome outcome, tVersszak *goTo = nullptr);

    void DrawItem(tCanvas &canvas, int i, const QRect &r, int state) override;

    // ---- the drop-down
    bool IsDropDownOpen() const { return m_dropOpen; }
    void OpenDropDown();
    void CloseDropDown();
    const std::vector<tLmrTreeRow> &TreeRows() const { return m_rows; }
    std::string TreeRowText(int row) const;
    int DropSelected() const { return m_dropSelected; }
    int DropTop() const { return m_dropTop; }
    // How many rows the drop-down shows at once.
    void SetDropPage(int rows);
    int DropPage() const { return m_dropPage; }
    void SetDropTop(int row);
    bool DropKeyDown(int key);
    void DropKeyPress(const std::string &ch);
    void DropClick(int row);
    void DropWheel(int delta);

private:
    // SelectStore and LoadStore; click says whether the click event fires for the restored row.
    void Select(int index, bool click);
    void Load(bool click);
    void BuildStoreTree();
    void BuildTreeRows(bool withCurrent);
    void Fill();
    void SaveRows();
    int StoreRow(int store) const;
    void DropSelect(int row, bool load);
    void ScrollDropToSelected();
    void DropChanged();
    int32_t FlagsOf(int store, const tLmrLstSettings &settings) const;

    const tKotetList *m_stores;
    tSettingsSource m_settings;
    tHitsSource m_hits;
    tLmrLstPositions &m_positions;
    tClock m_clock;
    int m_storeIndex = 0;
    bool m_firstEntry = true;
    std::vector<int32_t> m_shown;
    std::vector<tLmrTreeGrp> m_groups;
    std::vector<std::unique_ptr<tTxSeparator>> m_emptySongs;
    bool m_dropOpen = false;
    std::vector<tLmrTreeRow> m_rows;
    std::vector<int32_t> m_flatExtra;
    int m_dropSelected = 0;
    int m_dropTop = 0;
    int m_dropPage = 10;
    std::string m_typed;
    uint32_t m_typedAt = 0;
};

// The browser's settings as the settings object holds them for the current profile.
tLmrLstLogic::tSettingsSource LmrLstSettingsFrom(tGlobals &globals);
