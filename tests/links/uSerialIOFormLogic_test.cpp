/*
 * Tests the serial-script run logic with no window or event loop behind it. A Host fake keeps the
 * one pending step and the window's state, StepClock gives the time, and a fake serial device
 * records the port it opens and every byte written to it. Each test stores a script in the
 * settings or hands one in, calls Start, and then drives Step by hand through RunToEnd, which
 * moves the clock by exactly the delay each step asked for, so waits cost no real time. The
 * assertions compare the log together with its held-back lines, the bytes and clock time of each
 * write, when the window was shown, and the device's events.
 */
#include "links/uSerialIOFormLogic.h"

#include "core/uGlobals.h"
#include "platform/uSerialPortFake.h"
#include "platform/uTickClock.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Time stands still unless a test adds to now, so every measured duration is exactly the sum of
// the delays the run asked for.
class StepClock final : public tTickClock {
public:
    uint64_t now = 5000;
    uint64_t NowMs() const override { return now; }
};

// The window and the event loop: one pending step, run by hand on the test's clock.
class Host final : public tSerialIOHost {
public:
    // A single slot: a second ScheduleStep overwrites the first, and -1 is what makes RunToEnd
    // stop.
    int pending = -1; // ms until the next step, -1 for none
    bool shown = false;
    bool hideEnabled = true;
    int stops = 0;
    // The clock time of each ShowWindow call, so a test can check that the window appeared once,
    // and when.
    std::vector<uint64_t> shownAt;
    const StepClock *clock = nullptr;

    void ScheduleStep(int ms) override { pending = ms; }
    void CancelStep() override { pending = -1; }
    bool IsShown() const override { return shown; }
    void ShowWindow() override
    {
        shown = true;
        // Relies on clock having been set in SetUp before any run starts.
        shownAt.push_back(clock->now);
    }
    void HideWindow() override { shown = false; }
    bool AppEnding() const override { return false; }
    void SetHideEnabled(bool enabled) override { hideEnabled = enabled; }
    void LogChanged() override {}
    // Counted per run; a finished run is expected to report exactly one stop.
    void RunStopped() override { ++stops; }
};

class uSerialIOFormLogic : public ::testing::Test {
protected:
    tGlobals globals;
    StepClock clock;
    Host host;
    tSerialPortNames names;
    tFakeSerialDevice device;
    // Declared after host, globals, clock, names and device, so every object it is built from
    // already exists when it is constructed.
    tSerialIORun run{host, globals, clock, names, device.Factory()};
    // When each write reached the device, on the test's clock.
    std::vector<std::pair<uint64_t, std::string>> writes;

    void SetUp() override
    {
        host.clock = &clock;
        // Port 1 with baud index 4, which the logs show as "#1, 9600 baud".
        globals.SetSerialPort(1);
        globals.SetSerialBaud(4);
    }
    static tTxtLines Script(const Lines &lines)
    {
        tTxtLines script;
        for (const std::string &line : lines)
            script.Add(line);
        return script;
    }
    // What the window shows and what it holds back until it shows.
    Lines AllLog() const
    {
        // Lines held back are the ones kept until the window shows, so this is the whole log
        // whether or not it was shown.
        Lines all = run.Log();
        all.insert(all.end(), run.HeldBack().begin(), run.HeldBack().end());
        return all;
    }
    void Store(tTxtLines &slot, const Lines &lines) { slot = Script(lines); }
    // Runs the pending steps to the end, the clock moving as each step asks; at most limit steps.
    void RunToEnd(int limit = 10000)
    {
        // The limit keeps a run that reschedules forever from hanging the test, and RunToEnd(5)
        // stops a run partway through.
        for (int i = 0; i < limit && host.pending >= 0; ++i) {
            // The clock moves before Step, so the step sees that its requested delay has passed.
            clock.now += uint64_t(host.pending);
            // Cleared first, so a step that schedules nothing ends the loop.
            host.pending = -1;
            // Only the bytes this step added are recorded, stamped with the time of that step.
            const size_t before = device.Written.size();
            run.Step();
            if (device.Written.size() > before)
                writes.emplace_back(clock.now, device.Written.substr(before));
        }
    }
};

TEST_F(uSerialIOFormLogic, SwitchOnScriptLogsEachStepAndWaitsOnTheClock)
{
    // In the script a backslash followed by r is sent as CR, and \w19 waits 0x19 = 25 tenths,
    // which is 2.5 s.
    Store(globals.SerialOn(), {"PWR ON\\r\\w19", "\\x02QUERY\\x03"});
    const uint64_t start = clock.now;
    run.Start(tSerialScriptKind::SwitchOn);
    EXPECT_TRUE(run.Running());
    RunToEnd();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(AllLog(), (Lines{"Inicializálás... ok", "Soros port (#1, 9600 baud) megnyitása... ok",
                                "Kiírás: PWR ON\\x0D... ok", "Várakozás (2.5)... 0.0 ok",
                                "Kiírás: \\x02QUERY\\x03... ok", "!!! Vezérlés vége !!!"}));
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].second, "PWR ON\r");
    EXPECT_EQ(writes[1].second, "\x02QUERY\x03");
    EXPECT_EQ(writes[1].first - writes[0].first, 2500u) << "the wait is 0x19 tenths of a second";
    // The 2.5 s run outlasts its first second, so the window appears once, at start + 1000.
    EXPECT_EQ(host.shownAt, (std::vector<uint64_t>{start + 1000})) << "shown once the first second is over";
    EXPECT_FALSE(host.shown) << "hidden again at the end";
    EXPECT_EQ(device.Events.back(), "CLOSE");
    EXPECT_EQ(host.stops, 1);
}

TEST_F(uSerialIOFormLogic, SegmentsWaitsAndEscapedBackslashes)
{
    struct Case {
        Lines script;
        std::vector<std::pair<uint64_t, std::string>> writes; // ms after the first write, bytes
        uint64_t duration;
    };
    // Times are measured from the first write. "\\w05\\r" sends "ON", waits 500 ms, then sends CR.
    // A doubled backslash sends "\w05" as text with no wait. "\w" with no digits waits nothing. A
    // single digit, as in "\w1", gives 100 ms.
    const std::vector<Case> cases = {
        {{"ON\\w05\\r"}, {{0, "ON"}, {500, "\r"}}, 500},
        {{"\\w0A"}, {}, 1000},
        {{"\\\\w05"}, {{0, "\\w05"}}, 0},
        {{"\\x\\w05"}, {{0, std::string("\0w05", 4)}}, 0}, // the backslash belongs to "\x"
        {{"A\\w", "B"}, {{0, "A"}, {0, "B"}}, 0},
        {{"\\w1"}, {}, 100},
        {{"A", ""}, {{0, "A"}}, 0}, // an empty line sends nothing
    };
    for (const Case &c : cases) {
        // The fixture is shared by all cases, so the captured writes and the device output are
        // reset for each one.
        writes.clear();
        device.Written.clear();
        const uint64_t start = clock.now;
        run.Start(tSerialScriptKind::Test, Script(c.script));
        // The Test kind takes its port from SetPort, not from the settings.
        run.SetPort(1, 4, false);
        RunToEnd();
        EXPECT_FALSE(run.Running()) << c.script[0];
        EXPECT_EQ(AllLog().back(), "!!! Vezérlés vége !!!") << c.script[0];
        EXPECT_EQ(clock.now - start, c.duration) << c.script[0];
        ASSERT_EQ(writes.size(), c.writes.size()) << c.script[0];
        for (size_t i = 0; i < writes.size(); ++i) {
            // Times relative to the first write leave out the steps that open the port.
            EXPECT_EQ(writes[i].first - writes[0].first, c.writes[i].first) << c.script[0];
            EXPECT_EQ(writes[i].second, c.writes[i].second) << c.script[0];
        }
    }
}

TEST_F(uSerialIOFormLogic, AWaitWakesOnlyToCountDownEveryTenthOfASecond)
{
    run.SetPort(1, 4, false);
    run.Start(tSerialScriptKind::Test, Script({"\\w14"}));
    int steps = 0;
    // The steps are driven here by hand so that every requested delay can be checked: it must be 0
    // or a tenth of a second, never a short poll.
    for (; host.pending >= 0 && steps < 1000; ++steps) {
        EXPECT_TRUE(host.pending == 0 || host.pending == 100) << host.pending;
        clock.now += uint64_t(host.pending);
        host.pending = -1;
        run.Step();
    }
    // \w14 is 0x14 = 20 tenths, so about twenty wake-ups of 100 ms each.
    EXPECT_LE(steps, 30) << "two seconds cost twenty wake-ups and a few steps, never a loop";
    // Entries 0 and 1 are the start-up line and the port-open line.
    EXPECT_EQ(AllLog()[2], "Várakozás (2.0)... 0.0 ok");
    EXPECT_EQ(run.HeldBack().size(), 0u) << "the test window shows at once";
}

TEST_F(uSerialIOFormLogic, AShortScriptNeverShowsTheWindowALongOneShowsItAfterOneSecond)
{
    // \w32 is 50 tenths, 5000 ms, which is longer than a second, so the window is shown at start +
    // 1000.
    Store(globals.SerialOff(), {"\\w32"});
    const uint64_t start = clock.now;
    run.Start(tSerialScriptKind::SwitchOff);
    EXPECT_FALSE(host.hideEnabled) << "the switch-off cannot be hidden";
    RunToEnd();
    EXPECT_EQ(host.shownAt, (std::vector<uint64_t>{start + 1000}));
    EXPECT_EQ(clock.now - start, 5000u);

    host.shownAt.clear();
    // A script with no wait ends within its first second, so the window never appears.
    Store(globals.SerialOn(), {"PWR ON\\r"});
    run.Start(tSerialScriptKind::SwitchOn);
    EXPECT_TRUE(host.hideEnabled);
    RunToEnd();
    EXPECT_TRUE(host.shownAt.empty());
    // The four lines are start-up, open, write and end.
    EXPECT_EQ(AllLog().size(), 4u) << "the held-back lines are kept for the next look";
}

// Only the settings' scripts run for the stored kinds: lines handed in with them are never sent.
TEST_F(uSerialIOFormLogic, EmptyStoredScriptsStartNothing)
{
    for (const auto kind : {tSerialScriptKind::SwitchOn, tSerialScriptKind::SwitchOff, tSerialScriptKind::Projecting,
                            tSerialScriptKind::Blanked}) {
        // The settings' scripts are empty here, so no kind logs, schedules a step or opens the
        // port.
        run.Start(kind, Script({"NOT FROM THE SETTINGS\\r"}));
        EXPECT_FALSE(run.Running());
        EXPECT_EQ(host.pending, -1);
        EXPECT_TRUE(AllLog().empty());
    }
    EXPECT_EQ(device.Opens, 0);
}

TEST_F(uSerialIOFormLogic, EachStoredKindRunsItsOwnScriptWithThePortOfTheSettings)
{
    Store(globals.SerialOn(), {"on"});
    Store(globals.SerialOff(), {"off"});
    Store(globals.SerialProj(), {"proj"});
    Store(globals.SerialBlank(), {"blank"});
    // Port 12 opens /dev/ttyS11, baud index 8 gives 115200, and with flow control off DTR stays
    // low, as the assertions below show.
    globals.SetSerialPort(12);
    globals.SetSerialBaud(8);
    globals.SetSerialFlowControl(false);
    for (const auto kind : {tSerialScriptKind::SwitchOn, tSerialScriptKind::SwitchOff, tSerialScriptKind::Projecting,
                            tSerialScriptKind::Blanked}) {
        run.Start(kind);
        RunToEnd();
    }
    // The joined output shows that each kind sent only its own script, in the order the kinds were
    // started.
    EXPECT_EQ(device.Written, "onoffprojblank");
    EXPECT_EQ(device.Device, "/dev/ttyS11");
    EXPECT_EQ(device.Baud, 115200);
    EXPECT_FALSE(device.Dtr);
}

TEST_F(uSerialIOFormLogic, NoPortOrAFailedOpenEndsTheRunWithItsMessage)
{
    // Port 0 means no port: the start-up line gets no result and the run ends with the no-task
    // message.
    run.SetPort(0, 4, false);
    run.Start(tSerialScriptKind::Test, Script({"x"}));
    RunToEnd();
    EXPECT_EQ(AllLog(), (Lines{"Inicializálás...", "!!! Nincs vezérlési feladat !!!"}));
    EXPECT_TRUE(host.shown) << "the test window shows at once and stays";

    host.shown = false;
    // With the device absent the open fails, the log ends with its error message, and nothing is
    // written.
    device.Present = false;
    Store(globals.SerialOn(), {"PWR ON\\r"});
    run.Start(tSerialScriptKind::SwitchOn);
    RunToEnd();
    EXPECT_EQ(AllLog(), (Lines{"Inicializálás... ok", "Soros port (#1, 9600 baud) megnyitása... HIBA!!!",
                                "#A port megnyitása sikertelen"}));
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(device.Written, "");
}

TEST_F(uSerialIOFormLogic, ANewStartReplacesTheRunOnThePortAlreadyOpen)
{
    Store(globals.SerialOn(), {"A\\w32B"});
    Store(globals.SerialOff(), {"OFF"});
    run.Start(tSerialScriptKind::SwitchOn);
    // Stops while waiting the 5 s after "A".
    RunToEnd(5); // initialised, "A" sent, waiting
    ASSERT_TRUE(run.Running());
    // A new Start replaces the running one on the port that is already open: "B" is never sent,
    // the port is opened only once, and the log starts afresh with no open line.
    run.Start(tSerialScriptKind::SwitchOff);
    RunToEnd();
    EXPECT_EQ(device.Written, "AOFF");
    EXPECT_EQ(device.Opens, 1);
    EXPECT_EQ(AllLog(), (Lines{"Inicializálás...", "Kiírás: OFF... ok", "!!! Vezérlés vége !!!"}));
}

TEST_F(uSerialIOFormLogic, StopDuringAWaitClosesThePortAtOnce)
{
    // \wFF is 255 tenths; Stop inside that wait cancels the pending step and closes the port at
    // once.
    Store(globals.SerialOff(), {"A\\wFFB"});
    run.Start(tSerialScriptKind::SwitchOff);
    RunToEnd(5);
    ASSERT_TRUE(run.Running());
    run.Stop();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(host.pending, -1);
    EXPECT_EQ(device.Events.back(), "CLOSE");
    EXPECT_EQ(device.Written, "A");
}

TEST_F(uSerialIOFormLogic, AnUnpluggedDeviceLetsTheScriptRunToItsEnd)
{
    Store(globals.SerialOn(), {"A\\w05B"});
    run.Start(tSerialScriptKind::SwitchOn);
    RunToEnd(5);
    // After the unplug, "B" never reaches the device, yet the run still ends with its normal
    // closing line.
    device.Unplug();
    RunToEnd();
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(device.Written, "A");
    EXPECT_EQ(AllLog().back(), "!!! Vezérlés vége !!!");
}

TEST(uSerialIOFormFormat, TenthsAndPrintableBytes)
{
    // FormatTenths prints whole.tenths. PrintableBytes writes bytes below 0x20 as uppercase \xHH
    // and leaves the space and 0x7F as they are.
    EXPECT_EQ(FormatTenths(25), "2.5");
    EXPECT_EQ(FormatTenths(5), "0.5");
    EXPECT_EQ(FormatTenths(0), "0.0");
    EXPECT_EQ(FormatTenths(123), "12.3");
    EXPECT_EQ(PrintableBytes(std::string("a\0\x1f \x7f\r", 6)), "a\\x00\\x1F \x7f\\x0D");
}

} // namespace
