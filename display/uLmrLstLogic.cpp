/*
 * The browser's logic. It picks the shown stores and builds the favourites and named groups from
 * the per-store flags, then fills the inherited list either with one store's verses or with the
 * search hits. Current and top rows are remembered per store in a tLmrLstPositions, which by
 * default all browsers share. A store index equal to StoreCount() means the search results, and -1
 * means none. Loading a store first saves the rows of the store it last saved for, then fills the
 * list and restores the new store's rows. The drop-down's rows, selection, top row, page size and
 * typed prefix also live here, and every change to them is reported through OnDropDownChanged.
 */
#include "display/uLmrLstLogic.h"

#include "core/uGlobals.h"
#include "core/uProfil.h"
#include "core/uRoutines.h"
#include "store/uTxTar.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

// Returns milliseconds since the first call, from a timer started lazily, truncated to 32 bits.
// DropKeyPress compares these values by unsigned subtraction, which still works when the count
// wraps around.
uint32_t SteadyMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return static_cast<uint32_t>(timer.elapsed());
}

} // namespace

// The returned source keeps a reference to globals and reads the flags afresh on every call, so
// globals must outlive it.
tLmrLstLogic::tSettingsSource LmrLstSettingsFrom(tGlobals &globals)
{
    return [&globals] {
        tLmrLstSettings settings;
        for (int i = 0; i < globals.KotetCount(); ++i)
            settings.LmrFlags.push_back(globals.GetLmrFlags(i));
        settings.AutoSndFwd = globals.GetAutoSndFwd();
        return settings;
    };
}

void tLmrLstPositions::Fit(int storeCount)
{
    // There is one slot per store plus a last slot for the search results. Resizing keeps the
    // existing entries and fills new slots with 0.
    const size_t n = static_cast<size_t>(storeCount) + 1;
    if (Current.size() != n) {
        Current.resize(n, 0);
        Top.resize(n, 0);
    }
}

tLmrLstPositions &SharedLmrLstPositions()
{
    static tLmrLstPositions positions;
    return positions;
}

// Without a clock, SteadyMs is used. The browser starts on the store the shared positions were
// last saved for. With no stores, the tree stays empty and nothing is loaded.
tLmrLstLogic::tLmrLstLogic(const tKotetList *stores, tSettingsSource settings, tHitsSource hits,
                           tLmrLstPositions &positions, tClock clock)
    : m_stores(stores), m_settings(std::move(settings)), m_hits(std::move(hits)), m_positions(positions),
      m_clock(clock ? std::move(clock) : tClock(SteadyMs))
{
    SetDoubleSlides(false);
    m_storeIndex = m_positions.SavedFor;
    if (StoreCount() > 0) {
        BuildStoreTree();
        m_positions.Fit(StoreCount());
        LoadStore();
    }
}

tLmrLstLogic::~tLmrLstLogic()
{
    // The rows point at separators this object owns.
    BeginUpdate();
    Items().Clear();
}

int tLmrLstLogic::StoreCount() const { return m_stores ? static_cast<int>(m_stores->size()) : 0; }

int32_t tLmrLstLogic::FlagsOf(int store, const tLmrLstSettings &settings) const
{
    // Stores beyond the flags vector use LmrFlag::Default.
    return store < static_cast<int>(settings.LmrFlags.size()) ? settings.LmrFlags[static_cast<size_t>(store)] : LmrFlag::Default;
}

// Shown stores are listed in index order. A favourites group comes first, and only when a shown
// store has the favourite flag. Named groups follow in the order their first member appears. A
// store can sit in favourites and in its own group, and one whose Group equals FavouritesName
// joins the favourites group. Every group starts out expanded each time the tree is built.
void tLmrLstLogic::BuildStoreTree()
{
    const tLmrLstSettings settings = m_settings ? m_settings() : tLmrLstSettings{};
    m_shown.clear();
    m_groups.clear();
    for (int i = 0; i < StoreCount(); ++i)
        if (IsLmrShown(FlagsOf(i, settings)))
            m_shown.push_back(i);
    tLmrTreeGrp favourites{FavouritesName, {}, true};
    for (int i : m_shown)
        if (IsLmrFavorite(FlagsOf(i, settings)))
            favourites.Members.push_back(i);
    if (!favourites.Members.empty())
        m_groups.push_back(std::move(favourites));
    for (int i : m_shown) {
        const std::string &group = (*m_stores)[static_cast<size_t>(i)]->Group;
        if (group.empty())
            continue;
        auto it = std::find_if(m_groups.rbegin(), m_groups.rend(), [&group](const tLmrTreeGrp &g) { return g.Name == group; });
        if (it != m_groups.rend())
            it->Members.push_back(i);
        else
            m_groups.push_back({group, {i}, true});
    }
}

int tLmrLstLogic::IndexOfStore(const tKotet *store) const
{
    for (int i = 0; i < StoreCount(); ++i)
        if ((*m_stores)[static_cast<size_t>(i)].get() == store)
            return i;
    return -1;
}

std::string tLmrLstLogic::SelectorText() const
{
    if (ShowingSearchResults())
        return SearchEntryName;
    // An index that is neither a store nor the search results gives an empty selector text.
    if (m_storeIndex < 0 || m_storeIndex >= StoreCount())
        return {};
    return (*m_stores)[static_cast<size_t>(m_storeIndex)]->Name;
}

void tLmrLstLogic::SelectStore(int index)
{
    Select(index, true);
}

// If the drop-down is open, its selection moves to the new store's row with load false, so the
// store is not loaded a second time.
void tLmrLstLogic::Select(int index, bool click)
{
    m_storeIndex = index;
    Load(click);
    SetSearchText({});
    if (m_dropOpen) {
        const int row = StoreRow(m_storeIndex);
        if (row >= 0)
            DropSelect(row, false);
    }
}

void tLmrLstLogic::SaveRows()
{
    // Does nothing while SavedFor has no slot, for example before the first Fit.
    const int saved = m_positions.SavedFor;
    if (saved < 0 || saved >= static_cast<int>(m_positions.Current.size()))
        return;
    m_positions.Current[static_cast<size_t>(saved)] = ItemIndex();
    m_positions.Top[static_cast<size_t>(saved)] = TopIndex();
}

void tLmrLstLogic::LoadStore()
{
    Load(true);
}

void tLmrLstLogic::Load(bool click)
{
    const bool hasHits = m_hits && m_hits();
    // Normalises the index. With 5 stores, index 5 or 7 becomes 5 (the search results) when hits
    // exist. Otherwise, and for any negative index, it becomes the first shown store, or -1 when
    // none is shown.
    if (m_storeIndex >= StoreCount() || m_storeIndex < 0) {
        if (m_storeIndex >= StoreCount() && hasHits)
            m_storeIndex = StoreCount();
        else
            m_storeIndex = m_shown.empty() ? -1 : m_shown.front();
    }
    if (OnSelectorChanged)
        OnSelectorChanged();
    if (StoreCount() == 0 || m_storeIndex < 0)
        return;
    m_positions.Fit(StoreCount());
    // Rows are saved only while a row is current, so an empty list does not overwrite the previous
    // store's slot. SavedFor then moves to the new store, so later saves go to it.
    if (ItemIndex() >= 0)
        SaveRows();
    m_positions.SavedFor = m_storeIndex;
    Fill();
    const int current = m_positions.Current[static_cast<size_t>(m_storeIndex)];
    const int top = m_positions.Top[static_cast<size_t>(m_storeIndex)];
    // The remembered top and current rows are applied only after Fill and UpdateScrollRange, so
    // they refer to the new list.
    UpdateScrollRange();
    SelectSingle(current);
    SetTopIndex(top);
    SetItemIndex(current);
    if (click && OnClick)
        OnClick();
    // No focus is requested before the first entry or while the drop-down is open.
    if (!m_firstEntry && !m_dropOpen && OnWantFocus)
        OnWantFocus();
    SetSearchText({});
}

void tLmrLstLogic::Fill()
{
    BeginUpdate();
    Items().Clear();
    m_emptySongs.clear();
    tTxList &items = Items();
    // The hits source is called here without a null check. This branch is reached only when Load
    // kept the search-results index, which it does only when hits exist.
    if (ShowingSearchResults()) {
        for (tVersszak *verse : *m_hits()) {
            const int row = items.Add(verse);
            const std::string sound = verse->GetSoundFile();
            items.SetSoundFile(row, sound);
            if (!sound.empty())
                items.SetSoundMode(row, tSoundMode::Play);
            items.SetFotoFile(row, verse->GetFotoFile());
        }
    } else {
        // With no settings source, auto forward defaults to on.
        const bool autoForward = m_settings ? m_settings().AutoSndFwd : true;
        const tKotet &store = *(*m_stores)[static_cast<size_t>(m_storeIndex)];
        for (int s = 0; s < store.VersCount(); ++s) {
            const tVers *song = store.GetVers(s);
            if (song->VersszakCount() == 0) {
                // A song without verses becomes a separator row showing its name. m_emptySongs
                // owns these separators and keeps them alive as long as the list rows point at
                // them.
                m_emptySongs.push_back(std::make_unique<tTxSeparator>(song->Name));
                items.Add(m_emptySongs.back().get());
                continue;
            }
            for (int v = 0; v < song->VersszakCount(); ++v) {
                tVersszak *verse = song->GetVersszak(v);
                const int row = items.Add(verse);
                const std::string sound = verse->GetSoundFile();
                items.SetSoundFile(row, sound);
                if (!sound.empty()) {
                    items.SetSoundMode(row, tSoundMode::Play);
                    // Every verse with sound except the song's last one is set to forward. For
                    // example, in a song of 3 verses that all have sound, verses 1 and 2 forward
                    // and verse 3 does not.
                    if (autoForward && v + 1 < song->VersszakCount())
                        items.SetSoundForward(row, true);
                }
                items.SetForwardMSec(row, verse->ForwardMSec);
                items.SetFotoFile(row, verse->GetFotoFile());
            }
        }
    }
    EndUpdate();
}

void tLmrLstLogic::Entered()
{
    // Runs only on the first entry. It makes row 0 current if no row is, and in multi-select mode
    // also marks the current row selected. Clearing m_firstEntry lets Load request focus from then
    // on.
    if (m_firstEntry) {
        m_firstEntry = false;
        if (ItemIndex() < 0 && Count() > 0)
            SetItemIndex(0);
        if (MultiSelect() && ItemIndex() >= 0)
            SetSelected(ItemIndex(), true);
    }
}

void tLmrLstLogic::Exited()
{
    // Saves the current store's rows when the focus leaves, so another browser sharing the
    // positions finds them.
    if (m_storeIndex >= 0 && StoreCount() > 0) {
        m_positions.Fit(StoreCount());
        m_positions.SavedFor = m_storeIndex;
        SaveRows();
    }
}

void tLmrLstLogic::SearchFinished(tSearchOutcome outcome, tVersszak *goTo)
{
    switch (outcome) {
    case tSearchOutcome::Cancelled:
        return;
    case tSearchOutcome::NoResults:
        // With no results, leaving the search results view falls back to the first shown store.
        // Any other store stays as it is.
        if (ShowingSearchResults())
            SelectStore(m_shown.empty() ? -1 : m_shown.front());
        return;
    case tSearchOutcome::GoToSong: {
        if (!goTo)
            return;
        // One click, once the verse is current: whatever follows the browser's row shows the verse, not the
        // store's remembered row first.
        Select(IndexOfStore(goTo->Store()), false);
        const int row = Items().IndexOfTx(goTo);
        // The row is selected only if it really holds goTo.
        if (Items().GetTx(row) == goTo)
            SelectSingle(row);
        if (OnClick)
            OnClick();
        return;
    }
    case tSearchOutcome::ShowResults:
        // Index StoreCount() is the search results, which Load keeps only when hits exist.
        SelectStore(StoreCount());
        return;
    }
}

void tLmrLstLogic::DrawItem(tCanvas &canvas, int i, const QRect &r, int state)
{
    if (!ShowingSearchResults()) {
        tDiaLstLogic::DrawItem(canvas, i, r, state);
        return;
    }
    // Search hits come from many songs and stores: each row names its store and song in full.
    const tTitleFormat kept = TitleFormat();
    SetTitleFormatForPainting(tTitleFormat::tfIndentFullTitle);
    tDiaLstLogic::DrawItem(canvas, i, r, state);
    SetTitleFormatForPainting(kept);
}

// ---- the drop-down ---------------------------------------------------------------------------------------

void tLmrLstLogic::BuildTreeRows(bool withCurrent)
{
    // Rows come in this order: the search-results entry when hits exist, then each group header
    // followed by its members if expanded, then the flat list of shown stores. When withCurrent is
    // set and the current store is hidden, it goes into m_flatExtra, and each extra is inserted in
    // sorted place. For example, shown {0, 2, 5} with hidden current 3 gives the flat list {0, 2,
    // 3, 5}. The extras last until OpenDropDown clears them.
    m_rows.clear();
    if (m_hits && m_hits())
        m_rows.push_back({tLmrTreeRow::tKind::SearchResults, -1, StoreCount()});
    for (int g = 0; g < static_cast<int>(m_groups.size()); ++g) {
        const tLmrTreeGrp &group = m_groups[static_cast<size_t>(g)];
        m_rows.push_back({tLmrTreeRow::tKind::Group, g, -1});
        if (group.Expanded)
            for (int store : group.Members)
                m_rows.push_back({tLmrTreeRow::tKind::Store, g, store});
    }
    std::vector<int32_t> flat = m_shown;
    if (withCurrent && m_storeIndex >= 0 && m_storeIndex < StoreCount() &&
        std::find(flat.begin(), flat.end(), m_storeIndex) == flat.end())
        m_flatExtra.push_back(m_storeIndex);
    for (int32_t extra : m_flatExtra)
        if (std::find(flat.begin(), flat.end(), extra) == flat.end())
            flat.insert(std::upper_bound(flat.begin(), flat.end(), extra), extra);
    for (int store : flat)
        m_rows.push_back({tLmrTreeRow::tKind::Store, -1, store});
}

// Returns the first non-group row holding the store. A grouped store's row inside an expanded
// group comes before its flat row, so the grouped row wins. The search-results row matches
// StoreCount().
int tLmrLstLogic::StoreRow(int store) const
{
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
        if (m_rows[static_cast<size_t>(r)].Kind != tLmrTreeRow::tKind::Group && m_rows[static_cast<size_t>(r)].Store == store)
            return r;
    return -1;
}

void tLmrLstLogic::OpenDropDown()
{
    // Groups holding the current store are expanded so its row is visible. The selection starts on
    // that row, or on row 0 if the store has none.
    m_flatExtra.clear();
    for (tLmrTreeGrp &group : m_groups)
        if (std::find(group.Members.begin(), group.Members.end(), m_storeIndex) != group.Members.end())
            group.Expanded = true;
    BuildTreeRows(true);
    m_dropOpen = true;
    m_dropSelected = std::max(0, StoreRow(m_storeIndex));
    m_dropTop = 0;
    ScrollDropToSelected();
    if (OnSelectorChanged)
        OnSelectorChanged();
    DropChanged();
}

void tLmrLstLogic::CloseDropDown()
{
    // Does nothing if already closed. Otherwise it repaints, reports the change, and asks for the
    // focus back on the list.
    if (!m_dropOpen)
        return;
    m_dropOpen = false;
    if (OnSelectorChanged)
        OnSelectorChanged();
    DropChanged();
    if (OnWantFocus)
        OnWantFocus();
}

std::string tLmrLstLogic::TreeRowText(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return {};
    const tLmrTreeRow &r = m_rows[static_cast<size_t>(row)];
    switch (r.Kind) {
    case tLmrTreeRow::tKind::SearchResults:
        return SearchEntryName;
    case tLmrTreeRow::tKind::Group:
        return m_groups[static_cast<size_t>(r.Group)].Name;
    case tLmrTreeRow::tKind::Store:
        return (*m_stores)[static_cast<size_t>(r.Store)]->Name;
    }
    return {};
}

void tLmrLstLogic::SetDropPage(int rows) { m_dropPage = std::max(1, rows); }

void tLmrLstLogic::SetDropTop(int row)
{
    // For example, 30 rows with a page of 18 allow a top row of 0 to 12.
    const int maxTop = std::max(0, static_cast<int>(m_rows.size()) - m_dropPage);
    m_dropTop = std::clamp(row, 0, maxTop);
    DropChanged();
}

void tLmrLstLogic::ScrollDropToSelected()
{
    // Scrolls only as far as needed. For example, with a page of 10, top 0 and selection 12, the
    // top becomes 3.
    if (m_dropSelected < m_dropTop)
        m_dropTop = m_dropSelected;
    else if (m_dropSelected >= m_dropTop + m_dropPage)
        m_dropTop = m_dropSelected - m_dropPage + 1;
}

void tLmrLstLogic::DropChanged()
{
    if (OnDropDownChanged)
        OnDropDownChanged();
}

void tLmrLstLogic::DropSelect(int row, bool load)
{
    if (m_rows.empty())
        return;
    // Clamps the row into range. Only a non-group row of a different store loads; LoadStore fires
    // the click event for the restored row.
    m_dropSelected = std::clamp(row, 0, static_cast<int>(m_rows.size()) - 1);
    ScrollDropToSelected();
    const tLmrTreeRow &r = m_rows[static_cast<size_t>(m_dropSelected)];
    if (load && r.Kind != tLmrTreeRow::tKind::Group && r.Store != m_storeIndex) {
        m_storeIndex = r.Store;
        LoadStore();
        SetSearchText({});
    }
    DropChanged();
}

bool tLmrLstLogic::DropKeyDown(int key)
{
    if (!m_dropOpen || m_rows.empty())
        return false;
    // The row is copied because BuildTreeRows below replaces m_rows. Collapsing or expanding
    // changes only the rows after a header, so m_dropSelected still points at the same header
    // afterwards.
    const tLmrTreeRow row = m_rows[static_cast<size_t>(m_dropSelected)];
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        DropSelect(m_dropSelected + (key == Qt::Key_Down ? 1 : -1), true);
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        DropSelect(key == Qt::Key_Home ? 0 : static_cast<int>(m_rows.size()) - 1, true);
        return true;
    case Qt::Key_Left:
        if (row.Kind == tLmrTreeRow::tKind::Group && m_groups[static_cast<size_t>(row.Group)].Expanded) {
            m_groups[static_cast<size_t>(row.Group)].Expanded = false;
            BuildTreeRows(false);
            DropSelect(m_dropSelected, false);
        } else if (row.Kind == tLmrTreeRow::tKind::Store && row.Group >= 0) {
            // Scanning upward finds the nearest header, which is the member's own group because
            // members directly follow their header.
            for (int r = m_dropSelected; r >= 0; --r)
                if (m_rows[static_cast<size_t>(r)].Kind == tLmrTreeRow::tKind::Group) {
                    DropSelect(r, false);
                    break;
                }
        }
        return true;
    case Qt::Key_Right:
        if (row.Kind == tLmrTreeRow::tKind::Group && !m_groups[static_cast<size_t>(row.Group)].Expanded) {
            m_groups[static_cast<size_t>(row.Group)].Expanded = true;
            BuildTreeRows(false);
            DropSelect(m_dropSelected, false);
        }
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Closing is deferred with Later, so this key handler finishes before the drop-down goes
        // away.
        Later([this] { CloseDropDown(); });
        return true;
    default:
        return false;
    }
}

void tLmrLstLogic::DropKeyPress(const std::string &ch)
{
    // Control characters and empty input are ignored.
    if (!m_dropOpen || m_rows.empty() || ch.empty() || static_cast<unsigned char>(ch[0]) < 32)
        return;
    const uint32_t now = m_clock();
    const std::string folded = FoldAccents(ch, true);
    // After more than TypeAheadMs of idle time, the typed prefix starts over.
    if (now - m_typedAt > TypeAheadMs)
        m_typed.clear();
    int from = m_dropSelected;
    if (m_typed.empty())
        m_typedAt = now;
    if (m_typed == folded) {
        ++from; // the same single letter again: the next store with it
    } else {
        m_typed += folded;
    }
    const int n = static_cast<int>(m_rows.size());
    for (int k = 0; k < n; ++k) {
        // The search wraps around from the current selection and matches only store rows, by
        // accent-folded prefix. An extended prefix checks the current row first, so the selection
        // stays put while it still matches.
        const int r = (from + k) % n;
        if (m_rows[static_cast<size_t>(r)].Kind != tLmrTreeRow::tKind::Store)
            continue;
        if (FoldAccents(TreeRowText(r), true).rfind(m_typed, 0) == 0) {
            DropSelect(r, true);
            return;
        }
    }
}

void tLmrLstLogic::DropClick(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    const tLmrTreeRow r = m_rows[static_cast<size_t>(row)];
    // Clicking a group header toggles it and keeps the selection on the header.
    if (r.Kind == tLmrTreeRow::tKind::Group) {
        tLmrTreeGrp &group = m_groups[static_cast<size_t>(r.Group)];
        group.Expanded = !group.Expanded;
        BuildTreeRows(false);
        DropSelect(row, false);
        return;
    }
    m_dropSelected = row;
    // The search-results row holds StoreCount() as its store, so clicking it shows the results.
    SelectStore(r.Store);
    Later([this] { CloseDropDown(); });
}

// One wheel notch of 120 moves one row, and wheel-up scrolls toward the top. A delta smaller than
// 120 moves nothing because of the integer division.
void tLmrLstLogic::DropWheel(int delta) { SetDropTop(m_dropTop - delta / 120); }
