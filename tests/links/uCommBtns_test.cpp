/*
 * Checks tCommBtns against fakes: a serial device whose modem lines, incoming bytes and written
 * bytes a test sets and reads; a port I/O of plain registers; and a Host that writes each call it
 * gets as a short string such as "Dia+" or "Proj 1". A test picks a port kind with SetPortType (1
 * modem lines, 2 parallel, 3 the box) and then opens it with SetPortNo. It then sets the inputs,
 * runs a counted number of TimerTick calls and compares the recorded calls, the input levels and
 * what reached the device. One tick stands for 10 ms: modem lines are read every 8 ticks and the
 * box is polled every 4.
 */
#include "links/uCommBtns.h"

#include "core/uCommBtnCodes.h"
#include "core/uGlobals.h"
#include "platform/uPortIO.h"
#include "platform/uRegistry.h"
#include "platform/uSerialPortFake.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Calls = std::vector<std::string>;

// The main window as the buttons see it: every call written down.
class Host final : public tCommBtnsHost {
public:
    // Every host call in order, so a test compares exact sequences; on/off calls end in " 1" or "
    // 0".
    Calls calls;
    // These are what GetUseSound and IsLocked report. A test may set them directly; the change
    // then shows only at the next signal rewrite.
    bool sound = false;
    bool locked = false;

    void SetProjecting(bool on) override { Log("Proj", on); }
    void SetBackground(bool on) override { Log("Pic", on); }
    void StepDia(bool forward, bool wholeSong) override
    {
        // A whole-song step logs as "Song" and a single slide as "Dia", followed by + for forward
        // or - for back.
        calls.push_back(std::string(wholeSong ? "Song" : "Dia") + (forward ? "+" : "-"));
    }
    void StepHighlight(bool forward) override { calls.push_back(forward ? "Word+" : "Word-"); }
    void StepSeparator(bool forward) override { calls.push_back(forward ? "Sep+" : "Sep-"); }
    void ExecFunctionKey(int n) override { calls.push_back("F" + std::to_string(n)); }
    void SetMainScreenMode(bool small) override { Log("Small", small); }
    void ShowSongOrderDia() override { calls.push_back("SongOrder"); }
    bool GetUseSound() const override { return sound; }
    void SetUseSound(bool on) override
    {
        sound = on;
        Log("Sound", on);
    }
    void SelectTab(int n) override { calls.push_back("Tab" + std::to_string(n)); }
    void SetLock(bool on) override
    {
        locked = on;
        Log("Lock", on);
    }
    // A toggle goes through SetLock, so it is logged like a direct set.
    void ToggleLock() override { SetLock(!locked); }
    bool IsLocked() override { return locked; }

private:
    void Log(const char *what, bool on) { calls.push_back(std::string(what) + (on ? " 1" : " 0")); }
};

// Turns a four-letter action name into the code that SetAction and SetCommBtn take.
int32_t Action(const std::string &code)
{
    return FindActionCode(code);
}

class uCommBtns : public ::testing::Test {
protected:
    tSerialPortNames names;
    tFakeSerialDevice device;
    tFakePortIO lpt;
    Host host;
    std::unique_ptr<tCommBtns> buttons;

    void SetUp() override
    {
        // The fake device's factory is how the buttons open a port, so its Opens, Events and line
        // states show each open and close.
        buttons = std::make_unique<tCommBtns>(names, device.Factory(), lpt, false);
        buttons->SetHost(&host);
    }
    // Ten-millisecond steps: 8 of them make one 80 ms modem read, and 4 make one 40 ms box poll.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            buttons->TimerTick();
    }
    // Type 1 reads buttons on the modem lines; port n opens /dev/ttyS(n-1).
    void OpenCom(int port = 1)
    {
        buttons->SetPortType(1);
        ASSERT_TRUE(buttons->SetPortNo(port));
    }
    void OpenBox(int port = 1)
    {
        // Type 3 is the box; the written bytes are cleared after the open so a test sees only what
        // later polls and lamps send.
        buttons->SetPortType(3);
        ASSERT_TRUE(buttons->SetPortNo(port));
        device.Written.clear();
    }
    // The box answers its next poll with button state s (a pressed button's bit is 0).
    void BoxState(uint8_t s, uint8_t t = 0) { device.Incoming += std::string{char(s), char(t), char(uint8_t(s + t))}; }
};

TEST_F(uCommBtns, ModemLinesAreInputsOneToFourReadEvery80Ms)
{
    // Port 2 maps to /dev/ttyS1, opened at 2400 baud with DTR low.
    OpenCom(2);
    EXPECT_EQ(device.Device, "/dev/ttyS1");
    EXPECT_EQ(device.Baud, 2400);
    EXPECT_TRUE(device.Break) << "the transmit line rests in the break state";
    EXPECT_FALSE(device.Dtr);
    device.Modem = ModemLine::Dsr; // input 2: "NEXT" by default
    // Seven ticks fall one short of the 80 ms read, so nothing is seen; the eighth reads DSR and
    // fires input 2's default NEXT.
    Ticks(7);
    EXPECT_TRUE(host.calls.empty());
    Ticks(1);
    EXPECT_EQ(host.calls, (Calls{"Dia+"}));
    device.Modem = ModemLine::Dcd | ModemLine::Cts; // input 1 "PRSW" on, input 2 released, input 3 "BACK"
    // One read sees three changes: input 1 pressed gives Proj 1, input 3 pressed gives Dia-, and
    // the release of input 2 fires nothing.
    Ticks(8);
    EXPECT_EQ(host.calls, (Calls{"Dia+", "Proj 1", "Dia-"}));
    device.Modem = ModemLine::Ri;
    // The action is changed before the next read, so the new one fires when RI is seen.
    buttons->SetAction(4, Action("SLST"));
    Ticks(8);
    EXPECT_EQ(host.calls.back(), "SongOrder");
    EXPECT_EQ(buttons->InputLevel(4), 1);
}

TEST_F(uCommBtns, ActiveLevelDecidesWhetherAPressOrAReleaseFires)
{
    // For one action on input 3 at the given active level, the calls a press and then a release
    // produce.
    struct Case {
        uint8_t activeLevel;
        std::string action;
        Calls onPress, onRelease;
    };
    const std::vector<Case> cases = {
        {1, "NEXT", {"Dia+"}, {}},
        {1, "FB03", {}, {"F3"}},
        {0, "NEXT", {}, {"Dia+"}},
        {0, "FB03", {}, {"F3"}}, // function keys fire at level 0 whatever the active level
        {1, "PRBT", {"Proj 1"}, {}},
        {1, "SLST", {"SongOrder"}, {"SongOrder"}},
        {1, "SDSW", {"Sound 0"}, {"Sound 1"}},
        {1, "LKSW", {"Lock 1"}, {"Lock 0"}},
        {1, "DIA9", {"Tab9"}, {}},
        {1, "SHBT", {"Small 1"}, {}},
        {1, "PFPN", {"Proj 0", "Pic 1"}, {}},
        {1, "WDBK", {"Word-"}, {}},
        {1, "SPNX", {"Sep+"}, {}},
        {1, "NULL", {}, {}},
    };
    OpenCom();
    // Input 1 does nothing and repeats are off, so only input 3's own press and release reach the
    // host.
    buttons->SetAction(1, Action("NULL"));
    buttons->SetRepeat(2, 0);
    for (const Case &c : cases) {
        buttons->SetActiveLevel(c.activeLevel);
        // Input 3 is first read at rest as NULL, so switching to the case's action cannot fire on
        // a level left from the case before.
        buttons->SetAction(3, Action("NULL"));
        device.Modem = 0; // at rest
        Ticks(8);
        buttons->SetAction(3, Action(c.action));
        host.calls.clear();
        device.Modem = ModemLine::Cts; // the button closes its line
        Ticks(8);
        EXPECT_EQ(host.calls, c.onPress) << c.action << " level " << int(c.activeLevel);
        host.calls.clear();
        device.Modem = 0;
        Ticks(8);
        EXPECT_EQ(host.calls, c.onRelease) << c.action << " level " << int(c.activeLevel);
    }
}

TEST_F(uCommBtns, ASwitchRestingOnWhenThePortOpensActsAtTheFirstPoll)
{
    // DCD, input 1 with its default PRSW, is on before the port opens; the first read still counts
    // it as a press.
    device.Modem = ModemLine::Dcd;
    OpenCom();
    Ticks(8);
    EXPECT_EQ(host.calls, (Calls{"Proj 1"}));
}

TEST_F(uCommBtns, StepGoesBackwardUntilTheDirectionIsTurned)
{
    OpenCom();
    // STEP steps in the direction that DRBT turns, and the SFWD and SBWD signals show that
    // direction on DTR and RTS.
    buttons->SetAction(2, Action("STEP"));
    buttons->SetAction(3, Action("DRBT"));
    buttons->SetSignal(1, FindSignalCode("SFWD"));
    buttons->SetSignal(2, FindSignalCode("SBWD"));
    EXPECT_FALSE(device.Dtr);
    EXPECT_TRUE(device.Rts) << "backward at the start";
    device.Modem = ModemLine::Dsr;
    Ticks(8);
    device.Modem = ModemLine::Cts; // release STEP, press the direction button
    Ticks(8);
    EXPECT_TRUE(device.Dtr);
    EXPECT_FALSE(device.Rts);
    device.Modem = ModemLine::Dsr;
    Ticks(8);
    // The STEP before the turn went backward (Dia-), and the one after it went forward (Dia+).
    EXPECT_EQ(host.calls, (Calls{"Dia-", "Dia+"}));
}

TEST_F(uCommBtns, HeldStepButtonRepeatsAfterItsDelayThenEveryPeriodButASwitchNever)
{
    OpenBox();
    // Period and delay count tenths of a second: period 2 is 200 ms (20 ticks), and delay 5 is 500
    // ms (50 ticks).
    buttons->SetRepeat(2, 5);
    buttons->SetAction(1, Action("PRBT"));
    // Pressing buttons 1 ("PRBT") and 2 ("NEXT") together; the box is asked every 40 ms.
    std::vector<int> stepsAt;
    int proj = 0;
    for (int tick = 1; tick <= 130; ++tick) {
        // Every fourth tick queues an answer: 0xFC clears bits 0 and 1, holding buttons 1 and 2,
        // up to tick 100; then 0xFF releases all.
        if (tick % 4 == 0)
            BoxState(tick <= 100 ? 0xFC : 0xFF);
        const size_t before = host.calls.size();
        Ticks(1);
        // Each Dia+ records its tick; any other call counts as the projection button.
        for (size_t i = before; i < host.calls.size(); ++i) {
            if (host.calls[i] == "Dia+")
                stepsAt.push_back(tick);
            else
                ++proj;
        }
    }
    ASSERT_FALSE(stepsAt.empty());
    const int press = stepsAt.front();
    std::vector<int> expected;
    // The expected ticks run from the press to press+50, then +20 each up to 104; a press seen at
    // tick 4 gives 4, 54, 74, 94.
    for (int t = press; t <= 104; t += t == press ? 50 : 20)
        expected.push_back(t);
    EXPECT_EQ(stepsAt, expected) << "press, +500 ms, then every 200 ms until the release";
    EXPECT_EQ(proj, 1) << "the projection button never repeats";
}

TEST_F(uCommBtns, AFirstDelayWithoutPeriodRepeatsOnceAndNoDelayNever)
{
    OpenCom();
    // Each case is period, delay and the steps expected over 300 held ticks: delay 5 without a
    // period gives the press plus one repeat, and period 2 without a delay gives the press alone.
    for (const auto &[period, delay, steps] : std::vector<std::tuple<int, int, size_t>>{{0, 5, 2}, {2, 0, 1}}) {
        buttons->SetRepeat(period, delay);
        host.calls.clear();
        device.Modem = ModemLine::Dsr;
        Ticks(300);
        EXPECT_EQ(host.calls.size(), steps) << period << "/" << delay;
        // The release is read before the next case presses again.
        device.Modem = 0;
        Ticks(8);
    }
}

TEST_F(uCommBtns, BoxStateIsTakenOnlyWithItsChecksumAndDIIsAlwaysSent)
{
    OpenBox();
    buttons->SetAction(1, Action("NULL"));
    BoxState(0xFE); // FE 00 FE: button 1 pressed
    // Four ticks reach the next poll, which writes "DI" and takes the three answer bytes.
    Ticks(4);
    EXPECT_EQ(buttons->InputLevel(1), 1);
    for (int i = 2; i <= 8; ++i)
        EXPECT_EQ(buttons->InputLevel(i), 0) << i;
    EXPECT_EQ(device.Written, "DI");
    device.Incoming = "\xFF\x01\xFE"; // wrong checksum
    device.Written.clear();
    Ticks(4);
    EXPECT_EQ(buttons->InputLevel(1), 1) << "unchanged";
    EXPECT_EQ(device.Written, "DI");
    device.Incoming = "\xFF\xFF"; // too short
    Ticks(4);
    EXPECT_EQ(buttons->InputLevel(1), 1);
    // The length 10 is given because the literal holds a zero byte. FF 00 FF is valid and releases
    // button 1; the seven extra bytes are read away, leaving the incoming buffer empty.
    device.Incoming = std::string("\xFF\x00\xFF" "garbage", 10); // bytes after the first three are dropped
    Ticks(4);
    EXPECT_EQ(buttons->InputLevel(1), 0);
    EXPECT_EQ(device.Incoming, "");
}

TEST_F(uCommBtns, BoxLampsFollowProjectionAndLockAndGoOutWhenThePortCloses)
{
    // The box on port 6; opening it drains once what the device already held.
    OpenBox(6);
    EXPECT_EQ(device.Drains, 1) << "what the box said before is dropped";
    buttons->SetSignal(1, FindSignalCode("SPR1"));
    buttons->SetSignal(2, FindSignalCode("SLCK"));
    device.Written.clear();
    buttons->SetProjState(true);
    // A lamp frame is '!', a zero byte, the lamp bits and the bits again; bit 0 follows SPR1
    // (projection) and bit 1 SLCK (lock), so 01 here and 03 once locked.
    EXPECT_EQ(device.Written, std::string("!\0\x01\x01", 4));
    buttons->SetProjState(true);
    EXPECT_EQ(device.Written.size(), 4u) << "no change, nothing sent";
    host.locked = true;
    // UpdateSignals reads the host's lock afresh, so setting locked directly shows at this
    // rewrite.
    buttons->UpdateSignals();
    EXPECT_EQ(device.Written.substr(4), std::string("!\0\x03\x03", 4));
    buttons->SetSignal(2, 8); // no such signal: its output is 0
    EXPECT_EQ(device.Written.substr(8), std::string("!\0\x01\x01", 4));
    // An unknown signal code is named by "?" and its number.
    EXPECT_EQ(SignalName(8), "?8");
    buttons->ClosePort();
    // Closing first writes all lamps off.
    EXPECT_EQ(device.Written.substr(12), std::string("!\0\0\0", 4));
    EXPECT_FALSE(buttons->PortOpen());
}

TEST_F(uCommBtns, ModemOutputsDriveDtrAndRtsAndTheBreakEndsWithThePort)
{
    OpenCom();
    buttons->SetSignal(1, FindSignalCode("SPI1"));
    buttons->SetSignal(2, FindSignalCode("SND1"));
    // SPI1 on output 1 raises DTR for the background; the sound is still off, so RTS on output 2
    // stays low.
    buttons->SetBackgroundState(true);
    EXPECT_TRUE(device.Dtr);
    EXPECT_FALSE(device.Rts);
    host.sound = true;
    buttons->SetProjState(true); // a sound change alone rewrites nothing; the next rewrite shows it
    EXPECT_TRUE(device.Rts);
    buttons->ClosePort();
    // Closing ends the break that the modem-line port rests in while open.
    EXPECT_FALSE(device.Break);
    EXPECT_EQ(device.Events.back(), "CLOSE");
}

// Button i joins data line D(i-1) to the Select status line; Select reads 1 while a pressed button's line is low.
TEST_F(uCommBtns, ParallelMatrixScansOneButtonPerTickAndKeepsTheOtherControlBits)
{
    std::set<int> pressed;
    // Register 0x279 reads as Select: 0x10 while any pressed button's data line is low, else 0.
    // Other addresses read back what was last stored.
    lpt.OnRead = [&](uint16_t address) -> uint8_t {
        if (address != 0x279)
            return lpt.Registers[address];
        const uint8_t data = lpt.Registers[0x278];
        for (const int b : pressed)
            if (!(data & (1 << (b - 1))))
                return 0x10;
        return 0;
    };
    // The upper control bits are preset so the test can see they survive the lamp writes (0xF0 to
    // 0xF1, then 0xF3).
    lpt.Registers[0x27A] = 0xF0;
    lpt.Registers[0x278] = 0x00; // every data line low before the port opens
    pressed = {8};
    buttons->SetPortType(2);
    // Port 4 is refused, and port 2 opens on registers 0x278 to 0x27A.
    EXPECT_FALSE(buttons->SetPortNo(4));
    ASSERT_TRUE(buttons->SetPortNo(2));
    buttons->SetSignal(1, FindSignalCode("SPR1"));
    buttons->SetSignal(2, FindSignalCode("SLCK"));
    buttons->SetAction(1, Action("NULL"));
    buttons->SetAction(7, Action("SGNX"));
    buttons->SetAction(8, Action("SGBK"));
    // Sixteen ticks are two rounds of the eight-button scan; button 8, held from the start, gives
    // SGBK as Song-.
    Ticks(16);
    EXPECT_EQ(host.calls, (Calls{"Song-"})) << "only the pressed button, from the first scan on";
    // Button 2 keeps its default NEXT and gives Dia+; button 8, still held, fires nothing more.
    pressed = {2, 8};
    Ticks(16);
    EXPECT_EQ(host.calls, (Calls{"Song-", "Dia+"}));
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(buttons->InputLevel(i), i == 2 || i == 8 ? 1 : 0) << i;
    buttons->SetProjState(true);
    // SPR1 sets control bit 0 and SLCK bit 1, keeping the preset 0xF0.
    EXPECT_EQ(lpt.Registers[0x27A], 0xF1);
    host.locked = true;
    buttons->UpdateSignals();
    EXPECT_EQ(lpt.Registers[0x27A], 0xF3);
    buttons->ClosePort();
    EXPECT_EQ(lpt.Registers[0x278], 0xFF) << "all data lines high";
}

TEST_F(uCommBtns, ParallelPortWithoutItsDriverReadsEveryInputAsZero)
{
    // Without the driver every read is 0, so eighty ticks bring no call.
    lpt.Driver = false;
    buttons->SetPortType(2);
    ASSERT_TRUE(buttons->SetPortNo(1));
    Ticks(80);
    EXPECT_TRUE(host.calls.empty());
}

// The repeat times come from the settings file: read, they are brought into the settings page's range (0 to 1 s),
// so a held button repeats as that range allows and never by a timing that wrapped around.
TEST_F(uCommBtns, RepeatTimesFromTheSettingsFileAreBroughtIntoRange)
{
    const struct {
        const char *period;
        const char *delay;
        int32_t readPeriod;
        int32_t readDelay;
        std::vector<int> steps; // ticks of the steps while the button is held from tick 1 to 450
    } cases[] = {
        {"7fffffff", "7fffffff", 10, 10, {8, 108, 208, 308, 408}},
        {"ffffffff", "80000000", 0, 0, {8}},
        {"00000003", "00000007", 3, 7, {8, 78, 108, 138, 168, 198, 228, 258, 288, 318, 348, 378, 408, 438}},
    };
    // The raw dwords are clamped: 7fffffff becomes 10 (1 s); ffffffff and 80000000, negative,
    // become 0; 3 and 7 stay. So 10/10 steps at 8, then every 100 ticks; 0/0 only at 8; 3/7 at 8,
    // then 78, then every 30 ticks.
    for (const auto &c : cases) {
        tRegistry registry("");
        // Type 1 on port 1, so ApplyCommBtnSettings opens the modem lines before the button is
        // held.
        registry.FromText(std::string("[Software\\Lumora]\n\"CommType\"=dword:00000001\n\"CommPort\"=dword:00000001\n") +
                          "\"CommRep\"=dword:" + c.period + "\n\"CommRep1\"=dword:" + c.delay + "\n");
        tGlobals globals;
        globals.LoadFromRegistry(registry);
        SetUp(); // buttons of their own, polling from the start
        EXPECT_EQ(globals.GetCommRep(), c.readPeriod) << c.period;
        EXPECT_EQ(globals.GetCommRep1(), c.readDelay) << c.delay;
        ApplyCommBtnSettings(*buttons, globals);
        host.calls.clear();
        device.Modem = ModemLine::Dsr; // input 2: "NEXT"
        std::vector<int> steps;
        for (int tick = 1; tick <= 450; ++tick) {
            const size_t before = host.calls.size();
            Ticks(1);
            if (host.calls.size() > before)
                steps.push_back(tick);
        }
        EXPECT_EQ(steps, c.steps) << c.period << "/" << c.delay;
        // Released, so the next case's fresh buttons start with input 2 at rest.
        device.Modem = 0;
    }
}

TEST_F(uCommBtns, SettingsApplyInPlaceAndOnlyANewKindOrPortReopens)
{
    tGlobals globals;
    globals.SetCommType(3);
    globals.SetCommPort(5);
    // Type 3 on port 5: the first and only open so far.
    ApplyCommBtnSettings(*buttons, globals);
    ASSERT_TRUE(buttons->PortOpen());
    const size_t events = device.Events.size();
    globals.SetCommBtn(2, Action("SGNX"));
    globals.SetCommRep(3);
    // A new action and repeat time for the same kind and port are applied to the open port.
    ApplyCommBtnSettings(*buttons, globals);
    EXPECT_EQ(device.Opens, 1);
    EXPECT_EQ(device.Drains, 1) << "no drain, no stall";
    for (size_t i = events; i < device.Events.size(); ++i)
        EXPECT_NE(device.Events[i], "CLOSE");
    // 0xFD clears bit 1, pressing button 2, which is now SGNX and so gives Song+.
    BoxState(0xFD);
    Ticks(4);
    EXPECT_EQ(host.calls, (Calls{"Song+"})) << "the new action applies at once";

    // A new port number reopens: port 6 maps to /dev/ttyS5.
    globals.SetCommPort(6);
    ApplyCommBtnSettings(*buttons, globals);
    EXPECT_EQ(device.Opens, 2);
    EXPECT_EQ(device.Device, "/dev/ttyS5");
    // A new kind on the same port reopens as well, and kind 1 puts the line back into break.
    globals.SetCommType(1);
    ApplyCommBtnSettings(*buttons, globals);
    EXPECT_EQ(device.Opens, 3);
    EXPECT_TRUE(device.Break);
    // Kind 0 closes the port.
    globals.SetCommType(0);
    ApplyCommBtnSettings(*buttons, globals);
    EXPECT_FALSE(buttons->PortOpen());
}

TEST_F(uCommBtns, AnUnpluggedPortStaysClosedUntilTheNextSettingsChange)
{
    tGlobals globals;
    globals.SetCommType(3);
    globals.SetCommPort(2);
    ApplyCommBtnSettings(*buttons, globals);
    // Unplugging closes the port; later polls find no port, so the queued answer is never read.
    device.Unplug();
    EXPECT_FALSE(buttons->PortOpen());
    device.Incoming = "\xFE\x00\xFE";
    Ticks(40);
    EXPECT_TRUE(host.calls.empty());
    buttons->SetProjState(true); // nothing to write to
    device.Present = true;
    // Applying the settings again, though unchanged, opens the port once more.
    ApplyCommBtnSettings(*buttons, globals);
    EXPECT_TRUE(buttons->PortOpen());
    EXPECT_EQ(device.Opens, 2);
}

TEST_F(uCommBtns, WithoutAMainWindowNothingIsDispatchedAndAFailedOpenStaysClosed)
{
    // Without a host, the press of input 2 is read but goes nowhere.
    buttons->SetHost(nullptr);
    OpenCom();
    device.Modem = ModemLine::Dsr;
    Ticks(16);
    EXPECT_TRUE(host.calls.empty());
    buttons->SetPortType(0);
    // Opening fails for kind 0, for port 100 and for a device that is not present; each failure
    // leaves the port closed.
    EXPECT_FALSE(buttons->SetPortNo(1));
    buttons->SetPortType(1);
    EXPECT_FALSE(buttons->SetPortNo(100));
    device.Present = false;
    EXPECT_FALSE(buttons->SetPortNo(3));
    EXPECT_FALSE(buttons->PortOpen());
    // Ticks on a closed port with no host pass without a call.
    Ticks(16);
}

} // namespace
