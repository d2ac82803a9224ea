/*
 * Turns the operator's switches into calls on the projection logic. The projection is asked from
 * the host on every call and may be null, in which case most switches do nothing. After a change,
 * the state is read back from the projection and reported through the host's ProjectingChanged,
 * BackgroundChanged and LockChanged, so the buttons show what actually happened. The navigation's
 * StartupFlag is shared: the first projection switch, or a function key that shows something, ends
 * start-up and invalidates the preview. SongOrderDia builds the free-text slide from the order
 * list's rows.
 */
#include "app/uMainSwitchesLogic.h"

#include "app/uMainNavLogic.h"
#include "app/uMainServicesLogic.h"
#include "core/uGlobals.h"
#include "display/uProjektedForm.h"
#include "display/uSound.h"
#include "store/uTxTar.h"

tMainSwitches::tMainSwitches(tSwitchesHost &host, tMainNavigation &navigation, tDiaSound &sound, tGlobals &globals,
                             tProjectorScripts &scripts, tInSongLst inSongLst)
    : m_host(host)
    , m_nav(navigation)
    , m_sound(sound)
    , m_globals(globals)
    , m_scripts(scripts)
    , m_inSongLst(std::move(inSongLst))
{
}

void tMainSwitches::EndStartup()
{
    m_nav.StartupFlag = false;
    m_host.InvalidatePreview();
}

void tMainSwitches::SetProjecting(bool on)
{
    tProjektion *projection = m_host.Projektion();
    if (!projection)
        return;
    // During start-up the photo window is shown before the first projection switch.
    if (m_nav.StartupFlag)
        m_host.ShowFotoWindow();
    projection->SetProjecting(on);
    // The state is read back rather than taken from on, and everything below follows that value.
    const bool projecting = projection->Projecting();
    EndStartup();
    m_host.ProjectingChanged(projecting);
    if (projecting) {
        m_nav.ArmForward();
        // Projecting arms automatic forwarding and the row's sound; blanking stops both.
        m_nav.PlayRowSound(); // plays only with sounds on and a row whose sound is to be played
    } else {
        m_sound.Stop();
        m_nav.CancelForward();
    }
    const tGlobalVars &vars = m_globals.Vars();
    // A serial script starts only when the profile holds commands for the new state.
    if (projecting && vars.SerialProj.GetCount() > 0)
        m_scripts.Start(tProjectorScript::Projecting);
    else if (!projecting && vars.SerialBlank.GetCount() > 0)
        m_scripts.Start(tProjectorScript::Blanked);
}

void tMainSwitches::SetBackground(bool on)
{
    // Stored in the globals before the null check, so the setting is kept even while no projection
    // window exists.
    m_globals.SetShowBlankPic(on);
    tProjektion *projection = m_host.Projektion();
    if (!projection)
        return;
    projection->SetShowBlankPic(on);
    // The preview is invalidated only while not projecting.
    if (!projection->Projecting())
        m_host.InvalidatePreview();
    m_host.BackgroundChanged(projection->ShowBlankPic());
}

void tMainSwitches::ToggleLock()
{
    tProjektion *projection = m_host.Projektion();
    if (!projection)
        return;
    // Flipped first, then read back, so LockChanged reports the projection's own state.
    projection->SetLocked(!projection->Locked());
    const bool locked = projection->Locked();
    m_host.InvalidatePreview();
    // The photo of the last row shown while locked.
    if (!locked)
        m_host.SetFotoFile(m_nav.PendingFotoFile());
    m_host.LockChanged(locked);
}

void tMainSwitches::SetLock(bool locked)
{
    tProjektion *projection = m_host.Projektion();
    // Nothing happens when the lock is already in the wanted state, so repeated calls fire no
    // LockChanged.
    if (projection && projection->Locked() != locked)
        ToggleLock();
}

bool tMainSwitches::IsLocked()
{
    tProjektion *projection = m_host.Projektion();
    return projection && projection->Locked();
}

bool tMainSwitches::GetUseSound() const
{
    return m_globals.Profil().UseSound;
}

void tMainSwitches::SetUseSound(bool on)
{
    m_globals.SetUseSound(on);
    if (on)
        m_nav.PlayRowSound();
    else
        m_sound.Stop();
}

void tMainSwitches::ExecFunctionKey(int n)
{
    // A copy of the slot's item, held for the rest of the call.
    const tFxxItem item = m_globals.GetFxx(n);
    // In a whole-store slot, a verse opens its own store in the browser; any other item, or none,
    // shows the order list instead.
    if (m_globals.GetFxxIsKotet(n)) {
        if (const auto *verse = dynamic_cast<const tVersszak *>(item.get()))
            m_host.ShowStoreList(verse->Store());
        else
            m_host.ShowOrderList();
    } else if (item) {
        tProjektion *projection = m_host.Projektion();
        if (!projection)
            return;
        // The next-line hint is cleared because this slide does not come from the list.
        projection->SetNextLine({});
        projection->SetCurrentItem(item.get());
        m_host.InvalidatePreview();
    } else {
        // An empty slot changes nothing and leaves start-up running.
        return;
    }
    if (m_nav.StartupFlag)
        EndStartup();
}

void tMainSwitches::ShowSongOrderDia()
{
    tProjektion *projection = m_host.Projektion();
    if (!projection)
        return;
    const std::unique_ptr<tLiteral> text = SongOrderDia(m_host.OrderRows(), m_inSongLst);
    projection->SetNextLine({});
    projection->SetCurrentItem(text.get());
    m_host.InvalidatePreview();
}

// Example trace: rows are separator "X", verses of song 12 from store S titled "12/1" followed by
// two more of that song with the last named "3", then a non-verse row, then verse "40/1" of S. The
// result is "——X——", "S: 12/1-3", "S: 40/1", and S is repeated because the non-verse row ended the
// line.
std::unique_ptr<tLiteral> SongOrderDia(const tTxList &rows, const tMainSwitches::tInSongLst &inSongLst)
{
    auto text = std::make_unique<tLiteral>();
    text->Name = "Énekrend";
    std::string line;
    const tKotet *lastStore = nullptr;
    // Forgets the store as well, so the next line starts again with a short name.
    const auto endLine = [&] {
        if (!line.empty())
            text->Lines.push_back(line);
        line.clear();
        lastStore = nullptr;
    };
    const int count = rows.GetCount();
    for (int i = 0; i < count; ++i) {
        const tTxBase *tx = rows.GetTx(i);
        if (dynamic_cast<const tTxSeparator *>(tx)) {
            endLine();
            text->Lines.push_back("\u2014\u2014" + tx->Name + "\u2014\u2014");
            continue;
        }
        const auto *verse = dynamic_cast<const tVersszak *>(tx);
        if (!verse) {
            endLine();
            continue;
        }
        const tKotet *store = verse->Store();
        // Verses of stores that are not offered are dropped without ending the line.
        if (!inSongLst(store))
            continue;
        if (!line.empty())
            line += ", ";
        // A null store gives a bare ": " prefix.
        if (store != lastStore)
            line += (store ? store->ShortName : std::string()) + ": ";
        lastStore = store;
        line += verse->Title();
        // Further verses of the same song make a range.
        const tVersszak *last = nullptr;
        // Following rows are absorbed only while they are verses of the same Song. The range ends
        // with the last verse's Name, not its Title.
        while (i + 1 < count) {
            const auto *next = dynamic_cast<const tVersszak *>(rows.GetTx(i + 1));
            if (!next || next->Song != verse->Song)
                break;
            last = next;
            ++i;
        }
        if (last)
            line += "-" + last->Name;
    }
    endLine();
    return text;
}
