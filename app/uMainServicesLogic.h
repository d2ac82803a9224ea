#pragma once
// The main window's services apart from the window: the error report that any thread may call, the progress bar's
// captions, the preview's place, the main-screen (Scroll Lock) mode and the projector switch-on and switch-off scripts.

#include "app/uMainNavLogic.h"

#include <QObject>
#include <QRect>
#include <cstdint>
#include <functional>
#include <string>

class tScrollLock;

// The red error panel: a text shown for ten seconds after the last report, or until it is clicked.
class tErrorReport : public QObject {
    Q_OBJECT
public:
    static constexpr uint64_t kShowMs = 10000;
    using tShow = std::function<void(const std::string &text)>; // an empty text hides the panel

    // Lives on the GUI thread; show runs there only.
    tErrorReport(tShow show, const tTickClock &clock, QObject *parent = nullptr);
    // Safe from any thread: from another thread the text travels inside a call queued to the GUI thread, so no
    // text is shared between threads. An empty text hides the panel.
    void ShowError(const std::string &text);
    // The 10 ms timer: hides the panel once its ten seconds are over.
    void Tick();
    // A click on the panel hides it at once.
    void Click() { ShowError({}); }
    // GUI thread only.
    const std::string &Text() const { return m_text; }
    bool Visible() const { return !m_text.empty(); }

private:
    void Update(const std::string &text);

    tShow m_show;
    const tTickClock &m_clock;
    std::string m_text;
    uint64_t m_hideAt = 0;
};

// The two parts of the progress bar: the green part from the left, as wide as the percent of the panel, and the
// rest. Below 50 % the rest carries the number and the text, from 50 % the green part does.
struct tProgressCaptions {
    std::string P1;
    std::string P2;
    int P1Width = 0;
};
tProgressCaptions ProgressCaptions(int percent, const std::string &text, int panelWidth);

// The progress bar's state; show gets the percent (below 0: hide) and the text, and repaints at once.
class tProgressBar {
public:
    using tShow = std::function<void(int percent, const std::string &text)>;
    explicit tProgressBar(tShow show) : m_show(std::move(show)) {}
    // An empty text hides the bar, any other shows it at 0 %.
    void SetProgressText(const std::string &text);
    void ShowProgress(int percent);
    int Percent() const { return m_percent; }
    const std::string &Text() const { return m_text; }

private:
    tShow m_show;
    std::string m_text;
    int m_percent = -1;
};

// The preview box inside the projection panel: the projection's proportions, as wide as the panel unless that
// makes it too high, aligned right. projection: the projection's size (1024 x 768 off a stand-alone PC).
QRect PreviewRect(QSize panel, QSize projection);
// The preview frame: 6 pixels with the striking projection signal, else 3.
inline int PreviewFrameWidth(bool strikeSignal) { return strikeSignal ? 6 : 3; }

// Where the main window goes behind the projection window: unchanged when it lies inside the projection window,
// else moved to its top-left corner and made no larger than it.
QRect RectBehindProjection(const QRect &window, const QRect &projection);
// The window's first place on its monitor: no larger than the monitor's free area and wholly inside it.
QRect FitIntoScreen(const QRect &window, const QRect &available);

// The song-order list panel's width. A stored width narrower than the panel may be (a new profile's among them)
// is none; then the panel takes a third of the room, at least 300 pixels, but never more than half.
bool StoredListWidthApplies(int stored, int minimum);
int ListPanelWidth(int stored, int room, int minimum);

// The hover preview of list rows, stepped every tenth 10 ms tick: shown once the mouse has rested hintStart
// tenths of a second on one row, freed hintStop tenths later, when the mouse leaves the row or when the
// application loses the focus.
class tHoverPreview {
public:
    struct tActions {
        std::function<void(int row)> Show;
        std::function<void()> Free;
    };
    explicit tHoverPreview(tActions actions) : m_actions(std::move(actions)) {}
    // row: the row under the mouse, -1 for none; mayShow: false while a store drop-down covers the list.
    void Step(bool appActive, int row, int hintStart, int hintStop, bool mayShow = true);
    int Row() const { return m_row; }

private:
    tActions m_actions;
    int m_row = -1;
    int m_start = 0;
    int m_stop = 0;
};

// What the main-screen mode does with the windows.
class tMainScreenHost {
public:
    virtual ~tMainScreenHost() = default;
    virtual void HideBehindProjection() = 0;
    virtual void ShowMain() = 0;
    // The main splitter is inside a bounds update: no switching then.
    virtual bool InBoundsUpdate() const { return false; }
};

// The main-screen mode: the operator's window put behind the projection (small) or shown; the Scroll Lock light
// shows the mode.
class tMainScreenMode {
public:
    tMainScreenMode(tMainScreenHost &host, tScrollLock &scrollLock) : m_host(host), m_scrollLock(scrollLock) {}
    bool Small() const { return m_small; }
    void SetMainScreenMode(bool small);
    // Follows the Scroll Lock light.
    void SyncScrollLock();

private:
    tMainScreenHost &m_host;
    tScrollLock &m_scrollLock;
    bool m_small = false;
    bool m_switching = false;
};

// The serial projector-control scripts, by their stored kinds.
enum class tProjectorScript : int { SwitchOn = 0, SwitchOff = 1, Projecting = 2, Blanked = 3 };

// The serial-control window as the main window starts its scripts.
class tProjectorScripts {
public:
    virtual ~tProjectorScripts() = default;
    virtual void Start(tProjectorScript kind) = 0;
    // A script is still being sent.
    virtual bool Running() const = 0;
};

// A main window made without the serial-control window (the tests of other topics) sends no scripts.
class tNoProjectorScripts final : public tProjectorScripts {
public:
    void Start(tProjectorScript) override {}
    bool Running() const override { return false; }
};

void ProjectorOn(tProjectorScripts &scripts);
// Waits, letting events run, until the switch-off script has ended or was cancelled.
void ProjectorOff(tProjectorScripts &scripts, const std::function<void()> &processEvents);
