// The main window's projection switches: projection, background picture, lock and sound, and the slides projected
// without the list (function keys, the song-order slide).
#include "app/uMain.h"

#include "app/uMainMenu.h"
#include "core/uGlobals.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"
#include "store/uTxTarLib.h"

#include <QPushButton>

// m_nav, m_sound and m_scripts are dereferenced here and must already exist. The predicate reads
// m_settings.LmrFlags on every call, so later settings changes apply; without a store list, every
// store counts.
void TMainForm::CreateSwitches()
{
    m_switches = std::make_unique<tMainSwitches>(
        static_cast<tSwitchesHost &>(*this), *m_nav, *m_sound, m_globals, *m_scripts, [this](const tKotet *store) {
            const tKotetList *stores = m_globals.KotetList();
            return !stores || IsKotetInSongLst(*stores, store, m_settings.LmrFlags);
        });
    // The buttons mirror the states; a click alone does not change them.
    for (const char *name : {"ProjBtn", "PicBtn"}) {
        // Both named buttons must be among the window's children when this runs.
        auto *button = findChild<QPushButton *>(name);
        button->setCheckable(true);
        // When clicked fires, the check state has already flipped. This sets it back to the real
        // state: Projecting for ProjBtn, PicPressed for PicBtn, and false when the projection or
        // the menus are missing.
        connect(button, &QPushButton::clicked, this, [this, button] {
            const tProjektion *projection = Projektion();
            const bool on = button->objectName() == "ProjBtn" ? projection && projection->Projecting()
                                                              : m_menus && m_menus->Logic().PicPressed();
            button->setChecked(on);
        });
    }
}

void TMainForm::SetProjecting(bool on)
{
    m_switches->SetProjecting(on);
}

void TMainForm::SetBackground(bool on)
{
    m_switches->SetBackground(on);
}

void TMainForm::ToggleLock()
{
    m_switches->ToggleLock();
}

void TMainForm::SetLock(bool locked)
{
    m_switches->SetLock(locked);
}

bool TMainForm::IsLocked()
{
    return m_switches->IsLocked();
}

bool TMainForm::GetUseSound() const
{
    return m_switches->GetUseSound();
}

void TMainForm::SetUseSound(bool on)
{
    m_switches->SetUseSound(on);
}

void TMainForm::ExecFunctionKey(int n)
{
    m_switches->ExecFunctionKey(n);
}

void TMainForm::ShowSongOrderDia()
{
    m_switches->ShowSongOrderDia();
}

// Null while the projection form does not exist; tMainSwitches checks for this before each use.
tProjektion *TMainForm::Projektion()
{
    return m_projForm ? &m_projForm->Logic() : nullptr;
}

const tTxList &TMainForm::OrderRows()
{
    return m_diaLst->Items();
}

void TMainForm::ShowStoreList(const tKotet *store)
{
    ShowStoreList();
    m_lmrLst->SelectStore(m_lmrLst->IndexOfStore(store));
}

void TMainForm::ProjectingChanged(bool projecting)
{
    // projecting is the value read back from the projection, not the one that was requested.
    findChild<QPushButton *>("ProjBtn")->setChecked(projecting);
    m_projektPanel->update();
    if (m_commBtns)
        m_commBtns->SetProjState(projecting);
}

void TMainForm::BackgroundChanged(bool shown)
{
    UpdateDefaultButtons(0);
    if (m_commBtns)
        m_commBtns->SetBackgroundState(shown);
}

void TMainForm::LockChanged(bool)
{
    UpdateLockImage();
    m_scrBox->update();
    if (m_commBtns)
        m_commBtns->UpdateSignals();
}
