#include "app/uMainServicesLogic.h"

#include "platform/uScrollLock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Time moves only when a test sets now, so every duration below is an exact count of ticks.
class StepClock final : public tTickClock {
public:
    uint64_t now = 1000;
    uint64_t NowMs() const override { return now; }
};

class uMainServicesLogic : public ::testing::Test {
protected:
    StepClock clock;
    std::vector<std::string> panel; // every text put on the panel; "" hides it
    // Each text the report puts on the panel, including the empty text that hides it, is appended
    // to panel in the order it arrives.
    tErrorReport report{[this](const std::string &text) { panel.push_back(text); }, clock};

    // Ten-millisecond ticks of the main window's timer.
    void RunTicks(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            // The clock moves before Tick, so the n-th tick sees 1000 + 10·n milliseconds.
            clock.now += 10;
            report.Tick();
        }
    }
};

TEST_F(uMainServicesLogic, ErrorReportShownForTenSecondsThenHidden)
{
    report.ShowError("Túl sok egymást követő ugrás!");
    ASSERT_EQ(panel, std::vector<std::string>{"Túl sok egymást követő ugrás!"});
    // 999 ticks are 9990 ms: still inside the ten seconds; tick 1000 reaches exactly 10000 ms and
    // hides it.
    RunTicks(999);
    EXPECT_TRUE(report.Visible());
    RunTicks(1);
    EXPECT_FALSE(report.Visible());
    EXPECT_EQ(panel.back(), "");
    RunTicks(2000);
    EXPECT_EQ(panel.size(), 2u) << "hidden once";
}

TEST_F(uMainServicesLogic, ErrorReportNewerTextRestartsTheTenSeconds)
{
    report.ShowError("első");
    // After 6000 ms the second text arrives; 600 more ticks are only 6000 ms from it, and it goes
    // at 400 further ticks, 10000 ms after the second text.
    RunTicks(600);
    report.ShowError("második");
    RunTicks(600);
    EXPECT_EQ(report.Text(), "második");
    RunTicks(400);
    EXPECT_FALSE(report.Visible());
}

TEST_F(uMainServicesLogic, ErrorReportClickAndEmptyTextHideAtOnce)
{
    report.ShowError("hiba");
    report.Click();
    EXPECT_FALSE(report.Visible());
    report.ShowError("hiba");
    report.ShowError("");
    EXPECT_FALSE(report.Visible());
    // A click and an empty text each hide by pushing exactly one empty text.
    EXPECT_EQ(panel, (std::vector<std::string>{"hiba", "", "hiba", ""}));
}

TEST_F(uMainServicesLogic, ErrorReportFromOtherThreadsTheTextArrivesOnTheGuiThreadOnly)
{
    std::vector<std::thread> threads;
    // Four threads each send 100 texts, 400 in all, and every one must reach the panel once the
    // queue is drained.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 100; ++i)
                report.ShowError("szál " + std::to_string(t) + " hiba " + std::to_string(i));
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_TRUE(panel.empty()) << "nothing touches the panel before the event loop runs";
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.size(), 400u);
    for (const std::string &text : panel)
        EXPECT_EQ(text.rfind("szál ", 0), 0u) << text;
    EXPECT_TRUE(report.Visible());
    RunTicks(1000);
    EXPECT_FALSE(report.Visible());
}

TEST_F(uMainServicesLogic, ErrorReportQueuedCallIsDroppedWithTheReport)
{
    int shown = 0;
    auto late = std::make_unique<tErrorReport>([&](const std::string &) { ++shown; }, clock);
    std::thread([&] { late->ShowError("késő"); }).join();
    // The report is destroyed while its call is still queued, so the event loop must drop the call
    // rather than run it.
    late.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0);
}

struct ProgressCase {
    int percent;
    std::string p1, p2;
    int width;
};

TEST_F(uMainServicesLogic, ProgressCaptionsTextMovesIntoTheGreenPartFromFiftyPercent)
{
    // P1Width is percent of the 200-pixel bar, e.g. 30 gives 60; below 50 the text stands in P2
    // with the percent first, from 50 in P1 with the percent after.
    const std::vector<ProgressCase> cases = {
        {0, "", "0% Betöltés...", 0},
        {30, "", "30% Betöltés...", 60},
        {49, "", "49% Betöltés...", 98},
        {50, "Betöltés... 50%", "", 100},
        {70, "Betöltés... 70%", "", 140},
        {100, "Betöltés... 100%", "", 200},
    };
    for (const ProgressCase &c : cases) {
        const tProgressCaptions got = ProgressCaptions(c.percent, "Betöltés...", 200);
        EXPECT_EQ(got.P1, c.p1) << c.percent;
        EXPECT_EQ(got.P2, c.p2) << c.percent;
        EXPECT_EQ(got.P1Width, c.width) << c.percent;
    }
}

TEST_F(uMainServicesLogic, ProgressBarEmptyTextHidesAnyOtherShowsAtZero)
{
    std::vector<int> shown;
    tProgressBar bar([&](int percent, const std::string &) { shown.push_back(percent); });
    bar.SetProgressText("Mentés...");
    bar.ShowProgress(40);
    bar.SetProgressText("");
    // A non-empty text shows the bar at 0 at once; an empty text reports -1.
    EXPECT_EQ(shown, (std::vector<int>{0, 40, -1}));
}

TEST_F(uMainServicesLogic, PreviewRectKeepsTheProjectionsProportionsAlignedRight)
{
    struct Case {
        QSize panel, projection;
        QRect expected;
    };
    // The preview keeps the projection's ratio: 640x200 against 1920x1080 gives a width of
    // 200·1920/1080 = 355, so x = 640 − 355 = 285; an empty panel still gets a 1x1 rectangle, at x
    // = −1.
    const std::vector<Case> cases = {
        {{400, 600}, {1024, 768}, {0, 0, 400, 300}},    // wide enough: full width
        {{800, 300}, {1024, 768}, {400, 0, 400, 300}},  // too high: full height, right-aligned
        {{640, 200}, {1920, 1080}, {285, 0, 355, 200}}, // 16:9 stand-alone projection
        {{0, 0}, {1024, 768}, {-1, 0, 1, 1}},           // at least one pixel
        {{300, 300}, {0, 0}, {0, 0, 300, 1}},           // no projection size yet
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewRect(c.panel, c.projection), c.expected) << c.panel.width() << "x" << c.panel.height();
    EXPECT_EQ(PreviewFrameWidth(true), 6);
    EXPECT_EQ(PreviewFrameWidth(false), 3);
}

TEST_F(uMainServicesLogic, RectBehindProjectionMovedOntoTheProjectionAndNoLarger)
{
    const QRect projection(0, 0, 1024, 768);
    EXPECT_EQ(RectBehindProjection({10, 10, 300, 200}, projection), QRect(10, 10, 300, 200));
    // A rectangle that sticks out of the projection goes to the projection's top-left corner and
    // is cut to its size, as the third case shows with width 2000 cut to 1024.
    EXPECT_EQ(RectBehindProjection({900, 10, 300, 200}, projection), QRect(0, 0, 300, 200));
    EXPECT_EQ(RectBehindProjection({-5, 0, 2000, 500}, projection), QRect(0, 0, 1024, 500));
}

TEST_F(uMainServicesLogic, FitIntoScreenKeepsTheWindowOnItsMonitor)
{
    const QRect monitor(1024, 0, 1024, 740); // a second monitor, its free area above the task bar
    EXPECT_EQ(FitIntoScreen({1100, 50, 800, 600}, monitor), QRect(1100, 50, 800, 600));
    EXPECT_EQ(FitIntoScreen({1024, 0, 1036, 600}, monitor), QRect(1024, 0, 1024, 600));
    // Right edge 2700 passes 2048, so x becomes 2048 − 800 = 1248; bottom 900 passes 740, so y
    // becomes 740 − 600 = 140.
    EXPECT_EQ(FitIntoScreen({1900, 300, 800, 600}, monitor), QRect(1248, 140, 800, 600));
    EXPECT_EQ(FitIntoScreen({0, 0, 3000, 2000}, monitor), monitor);
}

TEST_F(uMainServicesLogic, ListPanelWidthStoredOrAThirdOfTheRoom)
{
    struct Case {
        int stored, room, expected;
    };
    // A stored width below the minimum of 140 counts as unset: room/3, then raised to 300, then
    // capped at half the room, then raised back to 140; for 200 that is 66, 300, 100, 140.
    for (const Case &c : std::vector<Case>{
             {250, 1200, 250}, // the operator's own width
             {140, 1200, 140},
             {30, 1200, 400}, // a new profile: a third of the room
             {139, 1200, 400},
             {0, 780, 300},   // at least 300 pixels
             {30, 500, 250},  // but no more than half the room
             {30, 200, 140}}) // and never below the panel's minimum
        EXPECT_EQ(ListPanelWidth(c.stored, c.room, 140), c.expected) << c.stored << " in " << c.room;
}

// Records the host calls the mode makes; with mode set, hiding tries to switch back from inside
// the switch.
class ScreenHost final : public tMainScreenHost {
public:
    std::vector<std::string> calls;
    bool inBoundsUpdate = false;
    tMainScreenMode *mode = nullptr;
    void HideBehindProjection() override
    {
        calls.push_back("hide");
        if (mode)
            mode->SetMainScreenMode(false); // a nested switch is refused
    }
    void ShowMain() override { calls.push_back("show"); }
    bool InBoundsUpdate() const override { return inBoundsUpdate; }
};

TEST_F(uMainServicesLogic, MainScreenModeTheScrollLockLightFollowsTheMode)
{
    ScreenHost host;
    tMemoryScrollLock scrollLock;
    tMainScreenMode mode(host, scrollLock);
    host.mode = &mode;
    mode.SetMainScreenMode(true);
    EXPECT_TRUE(mode.Small());
    EXPECT_TRUE(scrollLock.State());
    mode.SetMainScreenMode(true); // no change: nothing happens
    mode.SetMainScreenMode(false);
    EXPECT_FALSE(scrollLock.State());
    // The repeated true and the nested false from inside hide add no calls: exactly one hide and
    // one show.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(scrollLock.Presses(), 2);
}

TEST_F(uMainServicesLogic, MainScreenModeTheScrollLockKeySwitchesWithoutASyntheticPress)
{
    ScreenHost host;
    tMemoryScrollLock scrollLock;
    tMainScreenMode mode(host, scrollLock);
    // The key itself changed the light, so SyncScrollLock follows it and presses nothing: Presses
    // stays 0.
    scrollLock.KeyPressed();
    mode.SyncScrollLock();
    EXPECT_TRUE(mode.Small());
    EXPECT_EQ(scrollLock.Presses(), 0);
    scrollLock.KeyPressed();
    mode.SyncScrollLock();
    EXPECT_FALSE(mode.Small());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "show"}));
}

TEST_F(uMainServicesLogic, MainScreenModeNothingDuringABoundsUpdate)
{
    ScreenHost host;
    host.inBoundsUpdate = true;
    tMemoryScrollLock scrollLock;
    tMainScreenMode mode(host, scrollLock);
    // While the host reports a bounds update, the request is ignored, not deferred.
    mode.SetMainScreenMode(true);
    EXPECT_FALSE(mode.Small());
    EXPECT_TRUE(host.calls.empty());
}

class ScriptsStandIn final : public tProjectorScripts {
public:
    std::vector<tProjectorScript> started;
    int runningFor = 0; // polls until the script ends
    void Start(tProjectorScript kind) override { started.push_back(kind); }
    bool Running() const override { return runningFor > 0; }
};

TEST_F(uMainServicesLogic, ProjectorScriptsSwitchOffWaitsUntilTheScriptHasEnded)
{
    ScriptsStandIn scripts;
    ProjectorOn(scripts);
    scripts.runningFor = 3;
    int loops = 0;
    // ProjectorOff calls the wait once per poll while Running is true: three polls for runningFor
    // = 3.
    ProjectorOff(scripts, [&] {
        ++loops;
        --scripts.runningFor;
    });
    EXPECT_EQ(loops, 3);
    EXPECT_EQ(scripts.started, (std::vector<tProjectorScript>{tProjectorScript::SwitchOn, tProjectorScript::SwitchOff}));
}

} // namespace

namespace {

struct HoverLog {
    std::vector<std::string> log;
    tHoverPreview hover{{[this](int row) { log.push_back("show " + std::to_string(row)); },
                         [this] { log.push_back("free"); }}};
    // Tenths of a second with the mouse on row.
    void Rest(int row, int tenths, bool active = true, bool mayShow = true)
    {
        // Each Step is one tenth of a second with the given row under the mouse.
        for (int i = 0; i < tenths; ++i)
            hover.Step(active, row, 4, 10, mayShow);
    }
};

} // namespace

TEST_F(uMainServicesLogic, HoverPreviewShowsAfterTheRestAndGoesAfterTheStopTime)
{
    HoverLog h;
    h.Rest(3, 1); // arriving on the row
    h.Rest(3, 3);
    EXPECT_EQ(h.log, std::vector<std::string>{"free"});
    // The preview shows on the fifth tenth on the same row, after the free logged on arrival.
    h.Rest(3, 1);
    EXPECT_EQ(h.log.back(), "show 3");
    h.Rest(3, 9);
    EXPECT_EQ(h.log.back(), "show 3");
    // Ten tenths after showing, it is freed, and staying longer does not show it again.
    h.Rest(3, 1);
    EXPECT_EQ(h.log.back(), "free") << "gone after the stop time";
    h.Rest(3, 20);
    EXPECT_EQ(h.log.size(), 3u) << "not again while the mouse stays";
}

TEST_F(uMainServicesLogic, HoverPreviewStartsAgainOnAnotherRowAndStopsWithoutTheFocus)
{
    HoverLog h;
    h.Rest(3, 5);
    h.Rest(4, 5);
    EXPECT_EQ(h.log, (std::vector<std::string>{"free", "show 3", "free", "show 4"}));
    h.Rest(4, 1, false);
    EXPECT_EQ(h.log.back(), "free");
    // Losing the focus frees the preview at once and forgets the row.
    EXPECT_EQ(h.hover.Row(), -1);
    h.Rest(4, 3, false);
    EXPECT_EQ(h.log.size(), 5u) << "freed once";
    h.Rest(-1, 10);
    EXPECT_EQ(h.log.back(), "free") << "no row under the mouse shows nothing";
    EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "show 4"), 1);
}

TEST_F(uMainServicesLogic, HoverPreviewWaitsWhileTheDropDownIsOpen)
{
    HoverLog h;
    // While mayShow is false, only the arrival's free is logged, however long the mouse rests.
    h.Rest(2, 10, true, false);
    EXPECT_EQ(h.log, std::vector<std::string>{"free"});
}
