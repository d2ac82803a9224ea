#pragma once
// Slide navigation of the main window, apart from any window: stepping through the active list, following jumps,
// and handing the current row to the projection with its resolved properties, next line, sound, timer and photo.

#include "platform/uTickClock.h"
#include "store/uTxList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tDiaSound;
class tTxBase;

// The list navigation acts on, as the slide-list control offers it.
class tNavList {
public:
    virtual ~tNavList() = default;
    virtual const tTxList &Items() const = 0;
    int Count() const { return Items().GetCount(); }
    tTxBase *Tx(int i) const { return Items().GetTx(i); }
    virtual int ItemIndex() const = 0;
    // Clamps, avoids separators outside edit mode and never stops on a pair's second half.
    virtual void SetItemIndex(int n) = 0;
    // The row heads a double slide (false when the list does not honour double slides).
    virtual bool IsDoubleSlide(int i) const = 0;
    virtual bool IsSkipped(int i) const = 0;
    virtual bool SoundColumns() const = 0;
    // None / false while the sound columns are off.
    virtual tSoundMode GetSoundMode(int i) const = 0;
    virtual bool IsSoundForward(int i) const = 0;
    virtual void ClearSearchText() = 0;
    // For keeping the current row between the limit markers.
    virtual int ViewHeight() const = 0;
    virtual int RowHeight(int i) = 0;
    virtual int TopIndex() const = 0;
    virtual void SetTopIndex(int n) = 0;
    virtual int LstLimit1() const = 0;
    virtual int LstLimit2() const = 0;
};

// A slide a step may show next, with the properties and next line it would be shown with.
struct tNavComing {
    const tTxBase *Item;
    tCommonProperties Props;
    std::string NextLine;
};

// The projection window as navigation hands slides to it.
class tNavProjection {
public:
    virtual ~tNavProjection() = default;
    // The record to fill before handing over a slide (the pending one while locked).
    virtual tCommonProperties &CurrentProps() = 0;
    virtual void SetNextLine(const std::string &text) = 0;
    // Keeps its own copy; null shows nothing.
    virtual void SetCurrentItem(const tTxBase *item) = 0;
    virtual bool Projecting() const = 0;
    virtual bool Locked() const = 0;
    virtual int GetHighlightPos() const = 0;
    virtual void SetHighlightPos(int pos) = 0;
    // The slides next to the shown one, to draw before a step asks for them; a projection may ignore them.
    virtual void DrawAhead(const std::vector<tNavComing> &slides) { (void)slides; }
};

// What navigation needs from the main window around it.
class tNavHost {
public:
    virtual ~tNavHost() = default;
    virtual tNavList &ActiveList() = 0;
    // Null while the projection window does not exist yet.
    virtual tNavProjection *Projection() = 0;
    // A projector PC shows what its controller sends: showing a row only makes it current in the list.
    virtual bool ProjectorPc() const { return false; }
    // The error panel (ten seconds).
    virtual void ShowError(const std::string &text) = 0;
    virtual void QueuePreviewRepaint() = 0;
    // The first shown row ends the start-up picture of the preview.
    virtual void StartupEnded() = 0;
    // The photo window's file; not called while the projection is locked.
    virtual void SetFotoFile(const std::string &file) = 0;
};

// The profile values navigation reads on every show.
struct tNavSettings {
    tCommonProperties Profile; // every field set, tri-states 1 or 2
    bool UseSound = false;
    int32_t UseLstLimit = 0;
};

class tMainNavigation {
public:
    static constexpr int kJumpBudget = 10;
    static constexpr int kDelayTicks = 5; // 10 ms ticks before a jump target is shown

    using tSettingsSource = std::function<tNavSettings()>;
    tMainNavigation(tNavHost &host, tDiaSound &sound, tSettingsSource settings,
                    const tTickClock &clock = SteadyTickClock());

    // The display properties of the visible song order.
    tCommonProperties SongOrderProps;
    // Set at creation; cleared by the first shown row.
    bool StartupFlag = true;

    // Arriving at row n: makes it current and shows it with its sound, forwarding deadline and photo (on a
    // projector PC only makes it current).
    void ShowDia(int n);
    // Presenting the current row again after a settings change: the same row keeps its running sound, forwarding
    // deadline and photo; another row is arrived at.
    void RepresentDia();
    void StepForward(bool wholeSong);
    void StepBack(bool wholeSong);
    void StepDia(bool forward, bool wholeSong) { forward ? StepForward(wholeSong) : StepBack(wholeSong); }
    void StepSeparator(bool forward);
    void StepHighlight(bool forward);
    // The 10 ms timer: automatic forwarding, then the delayed show of a jump target.
    void Tick();

    void PlayRowSound();
    // The sound player's events.
    void SoundEnded();
    void SoundError();
    void KeepCurrentRowInBand();

    // Stops automatic forwarding (the projection was switched off).
    void CancelForward() { m_forwardDeadline = 0; }
    // Drops a jump target waiting for the timer.
    void CancelDelayedShow() { m_delayTicks = 0; }
    // Arms it again for the current row (the projection was switched on).
    void ArmForward();

    uint64_t ForwardDeadline() const { return m_forwardDeadline; }
    int DelayedShowTicks() const { return m_delayTicks; }
    int DelayedShowRow() const { return m_delayRow; }
    int JumpBudget() const { return m_jumpBudget; }
    int SoundRowOffset() const { return m_soundRowOffset; }
    const std::string &PendingFotoFile() const { return m_pendingFoto; }

private:
    // Follows the jump at row n: true when its target is shown later by the timer.
    bool ResolveJump(int n);
    bool DelayShow(int row);
    // Resolves the properties and hands row n (or nothing) to the projection.
    void Present(tNavProjection &projection, tNavList &list, int n);
    void PresentDouble(tNavProjection &projection, tNavList &list, int n);
    // Hands the rows a step from row n shows to the projection to draw ahead.
    void DrawAhead(tNavProjection &projection, const tNavList &list, int n) const;
    tCommonProperties ResolveProps(const tNavList &list, int n) const;
    int StepWidth(const tNavList &list, int i) const { return list.IsDoubleSlide(i) ? 2 : 1; }
    void MoveTo(tNavList &list, int i);
    bool Projecting();
    // The projection the lists drive: none before it exists and none on a projector PC.
    tNavProjection *Driven();

    tNavHost &m_host;
    tDiaSound &m_sound;
    tSettingsSource m_settings;
    const tTickClock &m_clock;
    int m_jumpBudget = 0;
    int m_delayTicks = 0;
    int m_delayRow = 0;
    uint64_t m_forwardDeadline = 0;
    int m_soundRowOffset = 0;
    std::string m_pendingFoto;
    // The row last arrived at and its list, for telling a settings re-show from a new arrival.
    const tNavList *m_arrivedList = nullptr;
    int m_arrivedRow = -1;
    const tTxBase *m_arrivedTx = nullptr;
};
