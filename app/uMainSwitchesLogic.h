#pragma once
// The projection switches of the main window apart from the window: projection on and off, the background
// picture, the lock, slide sounds, and the slides projected without the list (function keys, the song-order slide).

#include "store/uTxList.h"

#include <functional>
#include <memory>
#include <string>

class tDiaSound;
class tGlobals;
class tKotet;
class tLiteral;
class tMainNavigation;
class tNavList;
class tProjectorScripts;
class tProjektion;

// What the switches need from the main window around them.
class tSwitchesHost {
public:
    virtual ~tSwitchesHost() = default;
    // Null while the projection window does not exist.
    virtual tProjektion *Projektion() = 0;
    virtual tNavList &ActiveList() = 0;
    // The song-order list's rows, whichever list is shown.
    virtual const tTxList &OrderRows() = 0;
    virtual void ShowOrderList() = 0;
    // The song-store browser, with store selected in it.
    virtual void ShowStoreList(const tKotet *store) = 0;
    // The photo window, when it exists: shown, or given a file.
    virtual void ShowFotoWindow() = 0;
    virtual void SetFotoFile(const std::string &file) = 0;
    // The mirrors of the states: the projection button's bevel and the button interface's outputs, the button
    // captions, the lock image.
    virtual void ProjectingChanged(bool projecting) = 0;
    virtual void BackgroundChanged(bool shown) = 0;
    virtual void LockChanged(bool locked) = 0;
    // The preview shows something new.
    virtual void InvalidatePreview() = 0;
};

class tMainSwitches {
public:
    // inSongLst: whether a store's songs are offered in the song-order slide.
    using tInSongLst = std::function<bool(const tKotet *store)>;
    tMainSwitches(tSwitchesHost &host, tMainNavigation &navigation, tDiaSound &sound, tGlobals &globals,
                  tProjectorScripts &scripts, tInSongLst inSongLst);

    // With the sound and automatic forwarding of the current row, and the serial script for the new state.
    void SetProjecting(bool on);
    void SetBackground(bool on);
    void ToggleLock();
    void SetLock(bool locked);
    bool IsLocked();
    bool GetUseSound() const;
    void SetUseSound(bool on);
    // Function key n = 1..12: its slide is projected, the list and its current row stay; a whole-store slot
    // opens the store in the browser.
    void ExecFunctionKey(int n);
    // Projects the slide that lists the song order.
    void ShowSongOrderDia();

private:
    void EndStartup();

    tSwitchesHost &m_host;
    tMainNavigation &m_nav;
    tDiaSound &m_sound;
    tGlobals &m_globals;
    tProjectorScripts &m_scripts;
    tInSongLst m_inSongLst;
};

// The free text "Énekrend": one line per block of verses between separators and other rows, each verse titled
// with its store's short name where the store changes, consecutive verses of one song as a range ("12/1-3").
std::unique_ptr<tLiteral> SongOrderDia(const tTxList &rows, const tMainSwitches::tInSongLst &inSongLst);
