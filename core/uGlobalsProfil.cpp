// The settings object's profile operations: the current profile's indexed settings, the profile list, switching
// profiles and the per-store flag words.
#include "core/uGlobals.h"

#include "store/uTxTar.h"

namespace {

bool ValidSlot(int n)
{
    return n >= 1 && n <= FxxSlots;
}

} // namespace

// Clamps the requested count first, so an unchanged count after clamping returns without a
// notification. The file list is resized to match, which drops the files of tabs that fall away.
void tGlobals::SetNDiaLists(int32_t n)
{
    n = ClampDiaLists(n);
    if (n == m_profil.NDiaLists)
        return;
    m_profil.NDiaLists = n;
    m_profil.DiaListFile.resize(size_t(n));
    NotifyChanged();
}

// Tab numbers start at 1 and may not exceed the current tab count. The resize covers a file list
// shorter than the count, so the index below is always in range.
void tGlobals::SetDiaListFile(int n, const std::string &file)
{
    if (n < 1 || n > m_profil.NDiaLists)
        return;
    m_profil.DiaListFile.resize(size_t(m_profil.NDiaLists));
    Change(m_profil.DiaListFile[size_t(n - 1)], file);
}

// Bounded by the file list's length rather than the tab count, so a tab without an entry reads as
// an empty string.
std::string tGlobals::GetDiaListFile(int n) const
{
    return n >= 1 && size_t(n) <= m_profil.DiaListFile.size() ? m_profil.DiaListFile[size_t(n - 1)] : "";
}

void tGlobals::SetLastFile(int n, const std::string &file)
{
    if (n >= 1 && n <= LastFiles)
        Change(m_profil.LastFile[size_t(n - 1)], file);
}

std::string tGlobals::GetLastFile(int n) const
{
    return n >= 1 && n <= LastFiles ? m_profil.LastFile[size_t(n - 1)] : "";
}

// Function-key slots are numbered from 1, so slot n lives at index n - 1; a number outside
// 1..FxxSlots is ignored.
void tGlobals::SetFxx(int n, tFxxItem item)
{
    if (ValidSlot(n))
        Change(m_profil.Fxx[size_t(n - 1)], item);
}

tFxxItem tGlobals::GetFxx(int n) const
{
    return ValidSlot(n) ? m_profil.Fxx[size_t(n - 1)] : tFxxItem();
}

void tGlobals::SetFxxIsKotet(int n, bool wholeStore)
{
    if (ValidSlot(n))
        Change(m_profil.FxxIsKotet[size_t(n - 1)], wholeStore);
}

bool tGlobals::GetFxxIsKotet(int n) const
{
    return ValidSlot(n) && m_profil.FxxIsKotet[size_t(n - 1)];
}

// For slot 3 the caption starts "F3: ". A whole-store slot shows the name of its verse's store:
// empty if that verse has no store, and the fixed suffix if the slot holds no verse at all. Any
// other slot shows the item's full title, or only the prefix when the slot is empty.
std::string tGlobals::GetFxxCaption(int n) const
{
    const std::string caption = "F" + std::to_string(n) + ": ";
    const tFxxItem item = GetFxx(n);
    if (GetFxxIsKotet(n)) {
        const auto *verse = dynamic_cast<const tVersszak *>(item.get());
        const tKotet *store = verse ? verse->Store() : nullptr;
        return caption + (store ? store->Name : verse ? "" : " (fő énekrend)");
    }
    return item ? caption + item->FullTitle() : caption;
}

// Keeps one flag word for each store: missing words are added as LmrFlag::Default, and words
// beyond the store count are dropped.
void tGlobals::SyncLmrFlags(tProfil &profile) const
{
    profile.LmrFlags.resize(size_t(KotetCount()), LmrFlag::Default);
}

// Not const because it syncs the words first. Store indices start at 0, unlike slot numbers; an
// index out of range reads as LmrFlag::Default.
int32_t tGlobals::GetLmrFlags(int i)
{
    SyncLmrFlags(m_profil);
    return i >= 0 && i < KotetCount() ? m_profil.LmrFlags[size_t(i)] : LmrFlag::Default;
}

void tGlobals::SetLmrFlags(int i, int32_t word)
{
    SyncLmrFlags(m_profil);
    if (i >= 0 && i < KotetCount())
        Change(m_profil.LmrFlags[size_t(i)], word);
}

// The current profile's live values are in m_profil, so its stored copy is refreshed before the
// copy is taken. The returned copy is synced to the current store count; an index out of range
// gives EmptyProfil().
tProfil tGlobals::GetProfil(int n)
{
    if (n < 0 || n >= ProfilCount())
        return EmptyProfil();
    if (n == m_profilIndex)
        m_profiles[size_t(n)] = m_profil;
    tProfil copy = m_profiles[size_t(n)];
    SyncLmrFlags(copy);
    return copy;
}

// Storing over the current profile also applies it through the setters, so the live settings
// follow.
void tGlobals::SetProfil(int n, const tProfil &profile)
{
    if (n < 0 || n >= ProfilCount())
        return;
    m_profiles[size_t(n)] = profile;
    if (n == m_profilIndex)
        SelectProfile(profile);
}

// Saves the live values back into the profile being left before switching; an index of -1 means no
// profile is selected, so nothing is saved.
void tGlobals::SetProfilIndex(int n)
{
    if (n < 0 || n >= ProfilCount())
        return;
    if (m_profilIndex >= 0)
        m_profiles[size_t(m_profilIndex)] = m_profil;
    m_profilIndex = n;
    SelectProfile(m_profiles[size_t(n)]);
}

// At least one profile is kept. Growing from 2 to 4 creates "Profil 2" and "Profil 3", each with
// defaults and the NewProfile flag. If the current profile falls away, profile 0 is selected; a
// start index that falls away becomes -1.
void tGlobals::SetProfilCount(int n)
{
    n = std::max(n, 1);
    const int old = ProfilCount();
    if (n == old)
        return;
    m_profiles.resize(size_t(n)); // profiles that fall away release their function-key items
    for (int k = old; k < n; ++k) {
        tProfil &p = m_profiles[size_t(k)];
        SetProfileDefaults(p, m_defaultFont);
        p.Flags = ProfilRight::NewProfile;
        p.Name = "Profil " + std::to_string(k);
    }
    if (m_profilIndex >= n) {
        m_profilIndex = 0;
        SelectProfile(m_profiles[0]);
    }
    if (m_startProfilIndex >= n)
        m_startProfilIndex = -1;
}

void tGlobals::SetStartProfilIndex(int n)
{
    m_startProfilIndex = (n >= 0 && n < ProfilCount()) ? n : -1;
}

void tGlobals::SelectProfile(const tProfil &profile)
{
    const tProfil p = profile; // p may be the current profile itself, which the setters change
    // Opens an update batch only when none is open, and closes only a batch it opened itself, so a
    // caller's batch stays intact.
    const bool began = !m_updating;
    if (began)
        BeginUpdate();
    SetBkColor(p.BkColor);
    SetTxtColor(p.TxtColor);
    SetHiColor(p.HiColor);
    SetBlankColor(p.BlankColor);
    SetFontName(p.FontName);
    SetFontSize(p.FontSize);
    SetTitleSize(p.TitleSize);
    SetListName(p.ListName);
    SetListSize(p.ListSize);
    SetLeftIndent(p.LeftIndent);
    SetAutoResize(p.AutoResize);
    SetHideOnScrollLock(p.HideOnScrollLock);
    SetBlankPicFile(p.BlankPicFile);
    SetDiaDir(p.DiaDir);
    SetDiaDir2(p.DiaDir2);
    SetHintStart(p.HintStart);
    SetHintStop(p.HintStop);
    SetDiaLstSplit(p.DiaLstSplit);
    SetFxxGrp(p.FxxGrp);
    SetDefCharAttribs(p.DefCharAttribs);
    SetSpacing100(p.Spacing100);
    SetNoQuerySave(p.NoQuerySave);
    SetLstSearch(p.LstSearch);
    SetIndentedLst(p.IndentedLst);
    SetShowBlankPic(p.ShowBlankPic);
    SetNoTxtTitle(p.NoTxtTitle);
    SetAutoLoadDia(p.AutoLoadDia);
    SetUseDblDia(p.UseDblDia);
    SetUseSound(p.UseSound);
    SetAutoSndFwd(p.AutoSndFwd);
    // The symbols are copied directly; no setter is called for them.
    m_profil.Symbol = p.Symbol;
    SetHCenter(p.HCenter);
    SetVCenter(p.VCenter);
    SetUseSongLst(p.UseSongLst);
    SetHideFxx(p.HideFxx);
    SetUseTxHiba(p.UseTxHiba);
    SetUseTxHibaMsg(p.UseTxHibaMsg);
    SetUseLstLimit(p.UseLstLimit);
    SetUseTransitions(p.UseTransitions);
    SetMaxTransTime(p.MaxTransTime);
    SetLstLimit1(p.LstLimit1);
    SetLstLimit2(p.LstLimit2);
    SetStrikeProjektSignal(p.StrikeProjektSignal);
    // The tab count must be set before the tab files, because SetDiaListFile rejects numbers above
    // the current count.
    SetNDiaLists(p.NDiaLists);
    SetAlwaysDiaTabs(p.AlwaysDiaTabs);
    SetInverzKotta(p.InverzKotta);
    SetHideTitle(p.HideTitle);
    SetHideMain(p.HideMain);
    // The source list may be shorter than its count; tabs without an entry get an empty file.
    for (int n = 1; n <= m_profil.NDiaLists; ++n)
        SetDiaListFile(n, size_t(n) <= p.DiaListFile.size() ? p.DiaListFile[size_t(n - 1)] : "");
    SetBgMode(p.BgMode);
    for (int n = 1; n <= LastFiles; ++n)
        SetLastFile(n, p.LastFile[size_t(n - 1)]);
    SetKottaPerc(p.KottaPerc);
    SetAkkordPerc(p.AkkordPerc);
    SetBackTransPerc(p.BackTransPerc);
    SetBlankTransPerc(p.BlankTransPerc);
    SetAutoSave(p.AutoSave);
    SetStretchMode(p.StretchMode);
    for (int n = 1; n <= FxxSlots; ++n) {
        SetFxx(n, p.Fxx[size_t(n - 1)]);
        SetFxxIsKotet(n, p.FxxIsKotet[size_t(n - 1)]);
    }
    // SetLmrFlags resyncs to the store count, so only indices below KotetCount() are applied.
    m_profil.LmrFlags.resize(p.LmrFlags.size(), LmrFlag::Default);
    for (size_t i = 0; i < p.LmrFlags.size(); ++i)
        if (int(i) < KotetCount())
            SetLmrFlags(int(i), p.LmrFlags[i]);
    CopyProfil(p, m_profil);
    if (began)
        EndUpdate();
}
