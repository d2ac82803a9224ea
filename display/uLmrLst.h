#pragma once
// The song-store browser: a slide list showing one song store at a time, with the store selector and its
// drop-down tree above it and a button for the song search. Its logic is tLmrLstLogic.

#include "display/uDiaLst.h"
#include "display/uLmrLstLogic.h"

#include <QPointer>

class QScrollBar;
class QToolButton;

class tLmrLst : public tDiaLst {
    Q_OBJECT
public:
    tLmrLst(const tKotetList *stores, tLmrLstLogic::tSettingsSource settings, tLmrLstLogic::tHitsSource hits,
            QWidget *parent = nullptr, tLmrLstPositions &positions = SharedLmrLstPositions(),
            tLmrLstLogic::tClock clock = {});
    ~tLmrLst() override;

    tLmrLstLogic &Browser() { return static_cast<tLmrLstLogic &>(Logic()); }
    void SelectStore(int index) { Browser().SelectStore(index); }
    int IndexOfStore(const tKotet *store) const;
    bool IsDropDownOpen() const;
    void RebuildStoreTree() { Browser().RebuildStoreTree(); }
    // Opens or closes the store drop-down (the selector's click, Alt+D).
    void ToggleDropDown();
    QWidget *DropDown() const { return m_dropDown; }

    // Runs the song search dialog; goTo receives the verse for GoToSong.
    std::function<tSearchOutcome(tVersszak *&goTo)> RunSearch;
    // The main window's held-Alt flag, which counts as Alt for Alt+D.
    std::function<bool()> AltHeld;

protected:
    void CreateControls() override;
    void SurfaceEntered() override;
    void SurfaceExited() override;

private:
    void PaintSelector();
    void ShowDropDown();
    void HideDropDown();
    void PlaceDropDown();
    void PaintDropDown();
    void SyncDropScrollBar();
    void SearchClicked();
    void DropFocusLost();

    QWidget *m_selector = nullptr;
    QToolButton *m_searchButton = nullptr;
    QPointer<QWidget> m_dropDown;
    QWidget *m_dropSurface = nullptr;
    QScrollBar *m_dropScroll = nullptr;
    int m_dropRowHeight = 16;
};
