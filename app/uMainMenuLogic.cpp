/*
 * Turns menu codes into actions and menu contents without any window. Free functions build the
 * drop-down item lists and the list popup's nested entries, and keep the two use counters that
 * pick the save and picture buttons' default codes. tMainMenuCommands runs a code through its
 * tMenuHost and tGlobals. Unless the operator refused to clear the song order, it ends in
 * UpdateDefaultButtons, which counts the use, writes the counters back to the globals and redraws
 * both buttons. PicBtnClick and UpdateDefaultButtons share m_picGuard, so the button click fired
 * by a redraw does not run a command.
 */
#include "app/uMainMenuLogic.h"

#include "app/uMainTabs.h"
#include "core/uGlobals.h"
#include "core/uPaths.h"
#include "core/uProfil.h"
#include "store/uTxList.h"
#include "store/uTxTar.h"

#include <algorithm>

namespace {

// Each counter stays in 0..kCounterMax, which fits the 3 bits it gets in the picture word; a
// counter at or above kDefaultAt makes its code the button's default.
constexpr int32_t kCounterMax = 5;
constexpr int32_t kDefaultAt = 3;

// The bit offset of a code's counter in the picture button's word; -1 for other codes.
int KottaShift(int code)
{
    switch (code) {
    case MenuCode::Background: return 0;
    case MenuCode::Notation: return 3;
    case MenuCode::Sound: return 6;
    default: return -1;
    }
}

int32_t Counter(int32_t word, int code)
{
    // Only reached with the three picture codes: AdjustKottaCnt returns early for any other code,
    // and PicDefaultCode names them directly.
    return (word >> KottaShift(code)) & 7;
}

int32_t WithCounter(int32_t word, int code, int32_t value)
{
    const int shift = KottaShift(code);
    // Clears the code's 3 bits and ors in value. Example: word 209 holds Sound 3, Notation 2 and
    // Background 1; setting Notation to 4 gives 192 + 32 + 1 = 225.
    return (word & ~(7 << shift)) | (value << shift);
}

tMenuItemSpec Item(int code, bool checked = false)
{
    return {MenuText(code), {}, code, checked, false};
}

tMenuItemSpec Separator()
{
    return {{}, {}, 0, false, true};
}

std::string VerseEntryCaption(const tVersszak &verse)
{
    // A verse without a store or a song still gets a caption, with the missing part left empty
    // around the ": ".
    const std::string store = verse.Store() ? verse.Store()->ShortName : std::string();
    return store + ": " + (verse.Song ? verse.Song->Name : std::string());
}

} // namespace

// The & before a letter marks its keyboard accelerator in the Qt menu captions. Recent-file codes
// get no fixed caption here; LoadMenuItems builds theirs.
std::string MenuText(int code)
{
    switch (code) {
    case MenuCode::Load: return "Betölté&s";
    case MenuCode::NewOrder: return "Ú&j összeállítás";
    case MenuCode::EmptyOrder: return "Üres éne&krend";
    case MenuCode::Liturgy: return "&Zsolozsma";
    case MenuCode::Save: return "Me&ntés";
    case MenuCode::Overwrite: return "&Felülírás";
    case MenuCode::Export: return "E&xport";
    case MenuCode::AutoSave: return "&Automatikus mentés";
    case MenuCode::Background: return "Háttér";
    case MenuCode::Notation: return "Kotta";
    case MenuCode::Sound: return "Hang";
    default: return {};
    }
}

int32_t AdjustSaveCnt(int32_t saveCnt, int code)
{
    // Overwrite raises the counter and Save lowers it, clamped to 0..5; every other code,
    // including 0, only clamps. From 2, one Overwrite gives 3 and the button turns to Overwrite;
    // one Save from 3 gives 2 and turns it back to Save.
    if (code == MenuCode::Overwrite)
        ++saveCnt;
    else if (code == MenuCode::Save)
        --saveCnt;
    return std::clamp(saveCnt, 0, kCounterMax);
}

int SaveDefaultCode(int32_t saveCnt)
{
    return saveCnt >= kDefaultAt ? MenuCode::Overwrite : MenuCode::Save;
}

int32_t AdjustKottaCnt(int32_t kottaCnt, int code)
{
    // Non-picture codes leave the word as it is, so load and save commands do not age the picture
    // counters.
    if (KottaShift(code) < 0)
        return kottaCnt;
    for (int other : {MenuCode::Background, MenuCode::Notation, MenuCode::Sound}) {
        const int32_t c = Counter(kottaCnt, other);
        // The used code gains one, capped at 5, and the other two lose one, floored at 0. From
        // Background 3, Notation 0, Sound 0, three uses of Sound give 2,0,1 then 1,0,2 then 0,0,3,
        // and only then does Sound become the default.
        const int32_t next = other == code ? std::min(c + 1, kCounterMax) : std::max(c - 1, 0);
        kottaCnt = WithCounter(kottaCnt, other, std::min(next, kCounterMax));
    }
    return kottaCnt;
}

int PicDefaultCode(int32_t kottaCnt)
{
    // Sound outranks Notation, and Notation outranks Background. With no counter at 3, Background
    // is the default.
    if (Counter(kottaCnt, MenuCode::Sound) >= kDefaultAt)
        return MenuCode::Sound;
    if (Counter(kottaCnt, MenuCode::Notation) >= kDefaultAt)
        return MenuCode::Notation;
    return MenuCode::Background;
}

std::vector<tMenuItemSpec> LoadMenuItems(const std::array<std::string, 9> &lastFiles)
{
    // A separator follows the four fixed items only when some recent slot is set. Empty slots are
    // skipped, but each kept file keeps its slot number k, so its code RecentFirst + k - 1 lets
    // DoMenuCommand read slot k back.
    std::vector<tMenuItemSpec> items{Item(MenuCode::Load), Item(MenuCode::NewOrder), Item(MenuCode::EmptyOrder),
                                     Item(MenuCode::Liturgy)};
    bool first = true;
    for (int k = 1; k <= int(lastFiles.size()); ++k) {
        const std::string &file = lastFiles[size_t(k - 1)];
        if (file.empty())
            continue;
        if (first)
            items.push_back(Separator());
        first = false;
        // The caption is the tab caption for k and the file name without folder or extension; the
        // full path goes into the hint.
        items.push_back({tMainTabs::TabCaption(k) + " " + ChangeFileExt(ExtractFileName(UnixSeparators(file)), ""), file, MenuCode::RecentFirst + k - 1,
                         false, false});
    }
    return items;
}

std::vector<tMenuItemSpec> SaveMenuItems(bool autoSave)
{
    return {Item(MenuCode::Overwrite), Item(MenuCode::Save), Item(MenuCode::Export), Separator(),
            Item(MenuCode::AutoSave, autoSave)};
}

std::vector<tMenuItemSpec> PicMenuItems(bool blankShown, bool showKotta, bool useSound)
{
    return {Item(MenuCode::Background, blankShown), Item(MenuCode::Notation, showKotta),
            Item(MenuCode::Sound, useSound)};
}

std::vector<tMenuEntry> ListPopupEntries(const tTxList &rows, int currentRow)
{
    std::vector<tMenuEntry> entries;
    const tVersszak *prev = nullptr;
    for (int i = 0; i < rows.GetCount(); ++i) {
        const tTxBase *tx = rows.GetTx(i);
        const auto *verse = dynamic_cast<const tVersszak *>(tx);
        const bool ticked = i == currentRow;
        // A verse of the same song as the verse in the row just before it joins that row's entry.
        // The first time this happens, the entry becomes a group: its own row moves into a child
        // with its tag and tick, and the group gets tag -1 and no tick. For example, rows 4, 5 and
        // 6 holding verses 1, 2 and 3 of one song give one group with children /1, /2 and /3,
        // tagged 4, 5 and 6.
        if (verse && prev && !entries.empty() && verse->Song && verse->Song == prev->Song) {
            tMenuEntry &song = entries.back();
            if (song.Children.empty()) {
                song.Caption = VerseEntryCaption(*prev);
                song.Children.push_back({"/" + prev->Name, song.Tag, song.Checked, {}});
                song.Checked = false;
                song.Tag = -1;
            }
            song.Children.push_back({"/" + verse->Name, i, ticked, {}});
        } else if (verse) {
            entries.push_back({VerseEntryCaption(*verse) + "/" + verse->Name, i, ticked, {}});
        } else {
            // A row that is not a verse shows its name. A null row gets an empty caption but keeps
            // its index as its tag.
            entries.push_back({tx ? tx->Name : std::string(), i, ticked, {}});
        }
        // Any row that is not a verse sets prev to null, so verses of one song split by another
        // row start a new entry.
        prev = verse;
    }
    // Up to 30 entries stay flat. Beyond that, each run of 30 goes into a page, so 65 entries give
    // pages of 30, 30 and 5.
    if (int(entries.size()) <= kListPageSize)
        return entries;
    std::vector<tMenuEntry> pages;
    for (size_t first = 0; first < entries.size(); first += kListPageSize) {
        const size_t last = std::min(entries.size(), first + kListPageSize);
        // The page caption is copied from its first entry before the move below empties that
        // entry.
        tMenuEntry page{entries[first].Caption, -1, false, {}};
        page.Children.assign(std::make_move_iterator(entries.begin() + long(first)),
                             std::make_move_iterator(entries.begin() + long(last)));
        pages.push_back(std::move(page));
    }
    return pages;
}

// position counts down only on shown stores, so the store that meets it at zero is returned. With
// flags shown, hidden, shown and position 1, the result is index 2. A negative position never
// reaches zero and gives -1.
int ShownStoreIndex(const std::vector<int32_t> &flags, int position)
{
    for (int i = 0; i < int(flags.size()); ++i)
        if (IsLmrShown(flags[size_t(i)]) && position-- == 0)
            return i;
    return -1;
}

void tMainMenuCommands::DoMenuCommand(int code)
{
    tGlobals &g = m_globals;
    switch (code) {
    case MenuCode::Load: m_host.OpenDia(); break;
    case MenuCode::NewOrder:
    case MenuCode::EmptyOrder:
        // A refused save question ends the command here, before either counter is touched.
        if (!ClearSongOrder())
            return;
        if (code == MenuCode::NewOrder)
            m_host.EditSongOrder();
        break;
    case MenuCode::Liturgy: ImportLiturgy(); break;
    case MenuCode::Save:
    case MenuCode::Overwrite:
    case MenuCode::Export:
        // Save, Overwrite and Export share one host call, told apart by its two flags.
        m_host.SaveDia(code == MenuCode::Overwrite, code == MenuCode::Export);
        m_host.RefocusLater();
        break;
    case MenuCode::AutoSave:
        g.SetAutoSave(!g.GetAutoSave());
        m_host.RefocusLater();
        break;
    case MenuCode::Background: m_host.SetBackground(!g.GetShowBlankPic()); break;
    case MenuCode::Notation: ToggleNotation(); break;
    case MenuCode::Sound: m_host.SetUseSound(!g.GetUseSound()); break;
    default:
        // Codes 11..19 map to recent slots 1..9; a slot that is empty by now does nothing.
        if (code >= MenuCode::RecentFirst && code <= MenuCode::RecentLast) {
            const std::string file = g.GetLastFile(code - MenuCode::RecentFirst + 1);
            if (!file.empty())
                m_host.LoadDia(file);
        }
        break;
    }
    // Each command that gets this far counts as a use, whether it came from a menu or from a
    // button's own click.
    UpdateDefaultButtons(code);
}

bool tMainMenuCommands::ClearSongOrder()
{
    tMainTabs &tabs = m_host.Tabs();
    m_host.ShowOrderList();
    tabs.SaveTabState();
    if (tabs.Modified() && !m_globals.GetNoQuerySave() && !tabs.AskSaveDia(0))
        return false;
    const int current = tabs.CurrentTab();
    // Tab 0's rows are cleared, but the file name is dropped from the current tab; when the
    // current tab is 0, both steps act on the same tab.
    tabs.ClearTab(0);
    tabs.Tab(current).FileName.clear();
    tabs.UpdateTabCaption(current);
    m_host.ShowDia(0);
    tabs.SetFileName({});
    // What was there is gone or saved: the empty song order has nothing to lose.
    tabs.SetModified(false);
    return true;
}

void tMainMenuCommands::ImportLiturgy()
{
    tMainTabs &tabs = m_host.Tabs();
    if (tabs.Modified() && !m_globals.GetNoQuerySave() && !tabs.AskSaveDia(0))
        return;
    tLiterals slides;
    // Cancelling the form, like refusing the save question above, leaves the tabs untouched.
    if (!m_host.RunLiturgyForm(slides))
        return;
    const int current = tabs.CurrentTab();
    // Tab 0 and the current tab are both cleared. Then the list takes over each slide through
    // release.
    tabs.ClearTab(0);
    tabs.ClearTab(current);
    tDLRec &rec = tabs.Tab(current);
    for (auto &slide : slides)
        rec.List.Add(slide.release());
    rec.FileName.clear();
    rec.Modified = false;
    rec.TopRow = 0;
    rec.CurrentRow = 0;
    // LoadTabState runs after the record is reset to row 0, top 0, unnamed and unmodified.
    tabs.LoadTabState();
    m_host.ShowDia(0);
    m_host.ShowOrderList();
}

void tMainMenuCommands::ToggleNotation()
{
    tGlobals &g = m_globals;
    // Before the display flag is flipped, notation is enabled in both settings when neither is on
    // and it is not forced. This happens in one BeginUpdate/EndUpdate and is written out. The flip
    // itself happens in every case.
    if (!g.GetUseKotta() && !g.GetTavKotta() && !g.Vars().ForcedKotta) {
        g.BeginUpdate();
        g.SetUseKotta(true);
        g.SetTavKotta(true);
        g.EndUpdate();
        g.SaveToRegistryOrReport();
    }
    g.SetShowKotta(!g.GetShowKotta());
}

int tMainMenuCommands::SaveDefault() const
{
    return SaveDefaultCode(m_globals.GetSaveCnt());
}

int tMainMenuCommands::PicDefault() const
{
    return PicDefaultCode(m_globals.GetKottaCnt());
}

bool tMainMenuCommands::PicPressed() const
{
    const tGlobals &g = m_globals;
    const int d = PicDefault();
    return (d == MenuCode::Notation && g.GetShowKotta()) || (d == MenuCode::Background && g.GetShowBlankPic()) ||
           (d == MenuCode::Sound && g.GetUseSound());
}

void tMainMenuCommands::UpdateDefaultButtons(int code)
{
    tGlobals &g = m_globals;
    // Code 0 leaves both counters as they are and only redraws the two buttons.
    g.SetSaveCnt(AdjustSaveCnt(g.GetSaveCnt(), code));
    m_host.ShowSaveButton(MenuText(SaveDefault()));
    g.SetKottaCnt(AdjustKottaCnt(g.GetKottaCnt(), code));
    const int d = PicDefault();
    // Setting the toggle's state clicks it; the guard keeps that click from running the action.
    m_picGuard = true;
    m_host.ShowPicButton(MenuText(d), PicPressed());
    m_picGuard = false;
}

void tMainMenuCommands::PicBtnClick()
{
    // A click fired by ShowPicButton during a redraw is dropped. With no projection window, the
    // button does nothing.
    if (m_picGuard || !m_host.ProjectionExists())
        return;
    m_picGuard = true;
    DoMenuCommand(PicDefault());
    m_picGuard = false;
    m_host.RefocusLater();
}
