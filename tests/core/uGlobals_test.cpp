/*
 * Tests tGlobals, the store of machine-wide settings: their defaults, value clamps and index
 * checks, and how changes reach registered receivers. The fixture registers a MainMenu receiver
 * that counts each SettingsChanged and appends "menu " to a string, so a test can check both how
 * many notifications fired and where MainMenu fell among the receivers. Monitor-dependent settings
 * are checked through an injected tFixedMonitors source, which each such test resets to null at
 * its end. Globals() is checked to report the newest live instance. A final table drives every
 * plain bool, integer and text setting through its default, setter and getter.
 */
#include "core/uGlobals.h"

#include "core/uRemoteCmds.h"
#include "platform/uMonitorSource.h"
#include "store/uTxTar.h"

#include <gtest/gtest.h>

namespace {

// Monitor source over a fixed list of rectangles, so a test chooses the monitor count and each
// monitor's bounds.
class tFixedMonitors final : public tMonitorSource {
public:
    explicit tFixedMonitors(std::vector<QRect> screens) : m_screens(std::move(screens)) {}
    int Count() const override { return int(m_screens.size()); }
    // An index outside [0, Count()) yields an empty QRect rather than touching the vector.
    QRect Bounds(int i) const override { return i >= 0 && i < Count() ? m_screens[size_t(i)] : QRect(); }

private:
    std::vector<QRect> m_screens;
};

// Counts SettingsChanged and records the order the receivers were told in.
class GlobalsTest : public ::testing::Test {
protected:
    GlobalsTest()
    {
        // Registered in the constructor so every fixture test already has one receiver counting
        // notifications.
        g.RegisterReceiver(tSettingsReceiver::MainMenu, [this] { order += "menu "; ++changes; });
    }
    tGlobals g;
    int changes = 0;
    std::string order;
};

} // namespace

TEST_F(GlobalsTest, DefaultsOfTheMachineWideSettings)
{
    const tGlobalVars &v = g.Vars();
    EXPECT_TRUE(v.CommDown);
    EXPECT_EQ(v.CommBtn, (std::array<int32_t, 8>{1, 15, 16, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g.GetCommBtnCode(1), "PRSW");
    EXPECT_EQ(g.GetCommBtnCode(2), "NEXT");
    EXPECT_EQ(g.GetCommBtnCode(3), "BACK");
    EXPECT_EQ(g.GetCommSignCode(2), "SNUL");
    EXPECT_EQ(v.CommRep, 2);
    EXPECT_EQ(v.CommRep1, 5);
    EXPECT_EQ(v.NetDir, "") << "no shared folder chosen";
    // Index 6 is the last valid IP slot; slots run 1 to 6.
    EXPECT_EQ(g.GetIPport(6), 1024);
    EXPECT_EQ(v.RecIPport, 1024);
    EXPECT_TRUE(v.NetOnIP && v.HideCursor && v.SerialOffProj && v.SerialOnProj && v.SerialFlowControl);
    EXPECT_TRUE(v.UseKotta && v.TavKotta && v.ShowKotta);
    EXPECT_FALSE(v.HasNet || v.UseAkkord || v.ScholaMode || v.KorusMode || v.DualOnControl);
    EXPECT_EQ(v.ShutdownCmd, "systemctl poweroff");
    EXPECT_EQ(v.Border, tRect{});
    EXPECT_EQ(v.SerialOn.GetCount(), 0);
    // A fresh instance holds exactly one profile, the general one, with flags 63.
    EXPECT_EQ(g.ProfilCount(), 1);
    EXPECT_EQ(g.Profiles()[0].Name, "(általános)");
    EXPECT_EQ(g.Profiles()[0].Flags, 63u);
    // While ProfilIndex() is -1, Profil() still equals profile 0.
    EXPECT_EQ(g.Profil(), g.Profiles()[0]);
    EXPECT_EQ(g.ProfilIndex(), -1);
    EXPECT_EQ(g.StartProfilIndex(), -1);
    EXPECT_EQ(g.KotetList(), nullptr);
    // The fixture's instance is the newest live one, so Globals() points at it.
    EXPECT_EQ(Globals(), &g);
}

TEST_F(GlobalsTest, SettersNotifyOnlyOnChange)
{
    // All three values equal their defaults, so none of these calls notifies.
    g.SetHideCursor(true);
    g.SetNetDir("");
    g.SetBorder(tRect{});
    EXPECT_EQ(changes, 0);
    g.SetHideCursor(false);
    g.SetNetDir("/srv/dia");
    g.SetBorder(tRect{0, 0, 0, 1});
    g.SetEndProg(int32_t(CmdShutdownPc));
    EXPECT_EQ(changes, 4);
    EXPECT_FALSE(g.Vars().HideCursor);
    EXPECT_EQ(g.Vars().Border.Bottom, 1);
}

// Forced flags turn AkkordOn() and DualOn() on while the stored UseAkkord stays false and no
// receiver is called.
TEST_F(GlobalsTest, ForcedFlagsTurnOptionsOnWithoutNotification)
{
    EXPECT_FALSE(g.AkkordOn());
    g.SetForcedAkkord(true);
    g.SetForcedDual(true);
    EXPECT_TRUE(g.AkkordOn());
    EXPECT_TRUE(g.DualOn());
    EXPECT_FALSE(g.Vars().UseAkkord);
    EXPECT_EQ(changes, 0);
}

TEST_F(GlobalsTest, OneNotificationPerBatch)
{
    // While an update is open, a change only marks a pending notification; ten different ports
    // still give one notification at EndUpdate.
    g.BeginUpdate();
    for (int i = 1; i <= 10; ++i)
        g.SetCommPort(i);
    EXPECT_EQ(changes, 0);
    g.EndUpdate();
    EXPECT_EQ(changes, 1);

    g.BeginUpdate();
    g.EndUpdate();
    EXPECT_EQ(changes, 1) << "a batch without a change tells nobody";
    g.EndUpdate();
    EXPECT_EQ(changes, 1) << "EndUpdate without an update does nothing";
}

// BeginUpdate does not nest: the second call drops the mark left by SetHasNet, and the single
// EndUpdate closes the whole batch, so nothing is told.
TEST_F(GlobalsTest, UpdateIsAFlagNotACounter)
{
    g.BeginUpdate();
    g.SetHasNet(true);
    g.BeginUpdate(); // clears the pending change mark
    g.EndUpdate();
    EXPECT_EQ(changes, 0);
    g.SetHasNet(false);
    EXPECT_EQ(changes, 1) << "after the first EndUpdate a change notifies at once";
}

// The order comes from the receiver kind, not from registration order: photo, projection, hub and
// main were registered in that order, with menu from the fixture, yet they are told projection,
// main, hub, photo, menu.
TEST_F(GlobalsTest, ReceiversAreToldInTheirOrder)
{
    g.RegisterReceiver(tSettingsReceiver::PhotoWindow, [this] { order += "photo "; });
    g.RegisterReceiver(tSettingsReceiver::ProjectionWindow, [this] { order += "projection "; });
    g.RegisterReceiver(tSettingsReceiver::LinkHub, [this] { order += "hub "; });
    g.RegisterReceiver(tSettingsReceiver::MainWindow, [this] { order += "main "; });
    g.SetScrRot(1);
    EXPECT_EQ(order, "projection main hub photo menu ");
}

TEST_F(GlobalsTest, AReceiverIsDroppedWithItsObject)
{
    auto *window = new QObject;
    // Tying the receiver to a QObject drops it when that object is destroyed.
    g.RegisterReceiver(tSettingsReceiver::MainWindow, [this] { order += "main "; }, window);
    g.SetScrRot(1);
    delete window;
    g.SetScrRot(2);
    // SetScrRot(1) reaches both receivers, giving "main menu "; after the delete, SetScrRot(2)
    // reaches only MainMenu.
    EXPECT_EQ(order, "main menu menu ");
    g.UnregisterReceiver(tSettingsReceiver::MainMenu);
    // With MainMenu unregistered too, this change reaches no receiver, so the count stays 2.
    g.SetScrRot(3);
    EXPECT_EQ(changes, 2);
}

TEST_F(GlobalsTest, NestedChangeFromAReceiverNotifiesAgain)
{
    // During the first round this receiver moves SaveCnt from 0 to 1, which starts a second round;
    // in that round SaveCnt is already 1, so no third round follows.
    g.RegisterReceiver(tSettingsReceiver::MainWindow, [this] { g.SetSaveCnt(g.Vars().SaveCnt + 1 > 1 ? 1 : 1); });
    g.SetKottaCnt(5);
    // SetKottaCnt gives the first round and SetSaveCnt the second, so MainMenu counts 2.
    EXPECT_EQ(changes, 2);
}

TEST_F(GlobalsTest, IndexedSettingsIgnoreOutOfRange)
{
    struct Case { int n; bool valid; };
    // Only indexes 1 to 6 are stored; 0, 7 and -1 are ignored and read back as "" and 0.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{6, true}, Case{7, false}, Case{-1, false}}) {
        g.SetIPnum(c.n, "10.0.0.1");
        g.SetIPport(c.n, 2000);
        EXPECT_EQ(g.GetIPnum(c.n), c.valid ? "10.0.0.1" : "") << c.n;
        EXPECT_EQ(g.GetIPport(c.n), c.valid ? 2000 : 0) << c.n;
    }
    // Two valid indexes times two setters give four notifications.
    EXPECT_EQ(changes, 4);
    // Index 9 is past the eight CommBtn entries; neither write is taken, so the count stays 4.
    g.SetCommBtn(9, 5);
    g.SetCommSign(3, 1);
    EXPECT_EQ(g.GetCommBtn(9), 0);
    EXPECT_EQ(g.GetCommSign(0), 0);
    EXPECT_EQ(changes, 4);
}

TEST_F(GlobalsTest, ButtonsByTheirCodes)
{
    // The action code "FB12" stores 34 as the button's number.
    g.SetCommBtnCode(4, "FB12");
    EXPECT_EQ(g.GetCommBtn(4), 34);
    g.SetCommBtnCode(4, "fb12");
    g.SetCommBtnCode(4, "XXXX");
    EXPECT_EQ(g.GetCommBtn(4), 34) << "a text that is no action code leaves the input unchanged";
    g.SetCommSignCode(1, "SLCK");
    EXPECT_EQ(g.GetCommSign(1), 7);
    // A number with no action code reads back as "?" followed by the number.
    g.SetCommBtn(5, 99);
    EXPECT_EQ(g.GetCommBtnCode(5), "?99");
}

TEST_F(GlobalsTest, MonitorThatWentAwayReadsAsTheFirst)
{
    tFixedMonitors two({QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)});
    g.SetMonitorSource(&two);
    g.SetScrProj(1);
    EXPECT_EQ(g.GetScrProj(), 1);
    // With two monitors, 5 names no monitor, so the stored value falls back to 0.
    g.SetScrProj(5);
    EXPECT_EQ(g.Vars().ScrProj, 0);
    EXPECT_EQ(g.GetScrProj(), 0);

    tFixedMonitors one({QRect(0, 0, 1024, 768)});
    g.SetScrFoto(1);
    // ScrFoto was stored as 1 while two monitors existed; it stays 1 after the monitor goes away,
    // but the getter reports monitor 0.
    g.SetMonitorSource(&one);
    EXPECT_EQ(g.Vars().ScrFoto, 1);
    EXPECT_EQ(g.GetScrFoto(), 0);
    // Resetting the source means g holds no pointer to the local sources once they go out of
    // scope.
    g.SetMonitorSource(nullptr);
}

TEST_F(GlobalsTest, LinkFrameLimitStaysWithinOneMiBAndTwoGiB)
{
    // The network frame limit defaults to 64 MiB.
    EXPECT_EQ(g.GetNetMaxFrameMB(), 64);
    g.SetMqttMaxPacketMB(32);
    EXPECT_EQ(g.GetMqttMaxPacketMB(), 32);
    // Limits clamp to 1..2047 MiB: 0 and -5 become 1, and 1 << 30 becomes 2047.
    const std::pair<int32_t, int32_t> cases[] = {{16, 16}, {0, 1}, {-5, 1}, {2047, 2047}, {1 << 30, 2047}};
    for (const auto &[set, stored] : cases) {
        g.SetNetMaxFrameMB(set);
        EXPECT_EQ(g.GetNetMaxFrameMB(), stored) << set;
        g.SetMqttMaxPacketMB(set);
        EXPECT_EQ(g.GetMqttMaxPacketMB(), stored) << set;
    }
    EXPECT_EQ(g.GetMqttPort(), 0);
    // The port clamps to 65535, the highest TCP port.
    g.SetMqttPort(70000);
    EXPECT_EQ(g.GetMqttPort(), 65535);
}

// FormStartRect uses the saved rect unless its Right is 0; nonzero width and height then give
// Right = Left + width and Bottom = Top + height, so 5 + 200 = 205 and 5 + 100 = 105.
TEST_F(GlobalsTest, FormStartRect)
{
    const tRect own{10, 20, 110, 220};
    EXPECT_EQ(tGlobals::FormStartRect(own, tRect{5, 5, 0, 300}, 0, 0), own) << "saved right 0 is ignored";
    EXPECT_EQ(tGlobals::FormStartRect(own, tRect{5, 5, 50, 300}, 0, 0), (tRect{5, 5, 50, 300}));
    EXPECT_EQ(tGlobals::FormStartRect(own, tRect{5, 5, 50, 30}, 200, 100), (tRect{5, 5, 205, 105}));
}

// A rect is first cut to the monitor's width, then shifted inside it: the 200 by 100 rect at
// 900,700 must end at 1024,768, so it starts at 824,668.
TEST_F(GlobalsTest, FitRectToMonitor)
{
    tFixedMonitors monitors({QRect(0, 0, 1024, 768), QRect(1024, 0, 800, 600)});
    g.SetMonitorSource(&monitors);
    struct Case { tRect in; int monitor; tRect out; };
    const Case cases[] = {
        {{0, 0, 2000, 500}, 0, {0, 0, 1024, 500}},          // wider than the monitor
        {{-50, -10, 150, 90}, 0, {0, 0, 200, 100}},         // shifted right and down
        {{900, 700, 1100, 800}, 0, {824, 668, 1024, 768}},  // shifted left and up
        {{0, 0, 100, 100}, 1, {1024, 0, 1124, 100}},        // onto the second monitor
        {{0, 0, 100, 100}, -1, {0, 0, 100, 100}},           // negative: the main window's monitor
        {{10, 10, 20, 20}, 7, {10, 10, 20, 20}},            // no such monitor: unchanged
    };
    for (const auto &c : cases)
        EXPECT_EQ(g.FitRectToMonitor(c.in, c.monitor), c.out) << c.in.Left << "," << c.in.Right << " on " << c.monitor;
    g.SetMonitorSource(nullptr);
}

// The choice prefers Arial, then Liberation Sans, then Sans; otherwise the first listed font wins,
// and an empty list yields "Sans".
TEST(GlobalsFont, DefaultFontChoice)
{
    struct Case { std::vector<std::string> fonts; std::string chosen; };
    const Case cases[] = {
        {{"DejaVu Sans", "Arial", "Liberation Sans"}, "Arial"},
        {{"DejaVu Sans", "Liberation Sans", "Sans"}, "Liberation Sans"},
        {{"DejaVu Sans", "Sans"}, "Sans"},
        {{"DejaVu Serif", "DejaVu Sans"}, "DejaVu Serif"},
        {{}, "Sans"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tGlobals::ChooseDefaultFont(c.fonts), c.chosen);
}

// Globals() follows the newest live instance, falls back to the older one when the newer is
// destroyed, and is null when none is left.
TEST(GlobalsLifetime, NewestInstanceIsTheGlobalOne)
{
    EXPECT_EQ(Globals(), nullptr);
    {
        tGlobals outer;
        {
            tGlobals inner;
            EXPECT_EQ(Globals(), &inner);
        }
        EXPECT_EQ(Globals(), &outer);
    }
    EXPECT_EQ(Globals(), nullptr);
}

// SetKotetList compares lists by identity: setting the same shared_ptr twice notifies once, while
// a different empty list notifies again.
TEST(GlobalsStores, StoreListByIdentity)
{
    tGlobals g;
    int changes = 0;
    g.RegisterReceiver(tSettingsReceiver::MainMenu, [&changes] { ++changes; });
    auto list = std::make_shared<tKotetList>();
    list->push_back(std::make_unique<tKotet>());
    g.SetKotetList(list);
    g.SetKotetList(list);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(g.KotetList(), list.get());
    EXPECT_EQ(g.KotetCount(), 1);
    g.SetKotetList(std::make_shared<tKotetList>());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(g.KotetCount(), 0);
}

// Every plain setting: its default, and a setter that stores, notifies once and reads back through its getter.
TEST_F(GlobalsTest, EverySettingHasDefaultGetterAndSetter)
{
    using BoolSet = void (tGlobals::*)(bool);
    using BoolGet = bool (tGlobals::*)() const;
    struct BoolCase { const char *name; BoolSet set; BoolGet get; bool def; };
// One token gives the setting's name, its setter and its getter, so a failure message names the
// setting.
#define B(n, d) BoolCase{#n, &tGlobals::Set##n, &tGlobals::Get##n, d}
    const BoolCase bools[] = {
        B(CommDown, true),       B(DualOnControl, false), B(NetOnIP, true),        B(HasNet, false),
        B(HideCursor, true),     B(SyncPoint, false),     B(UseBorderRect, false), B(SerialAskOn, false),
        B(SerialAskOff, false),  B(SerialOffProj, true),  B(SerialOnProj, true),   B(SerialNetAsk, false),
        B(SerialNetAskOn, false), B(SerialFlowControl, true), B(ScholaMode, false), B(KorusMode, false),
        B(UseAkkord, false),     B(TavAkkord, false),     B(UseKotta, true),       B(TavKotta, true),
        B(ShowKotta, true),      B(LargeBtns, false),
    };
#undef B
    // Setting the default first must not notify; only the negated value counts, which gives
    // exactly one notification per setting.
    for (const auto &c : bools) {
        const int before = changes;
        EXPECT_EQ((g.*c.get)(), c.def) << c.name;
        (g.*c.set)(c.def);
        (g.*c.set)(!c.def);
        EXPECT_EQ((g.*c.get)(), !c.def) << c.name;
        EXPECT_EQ(changes, before + 1) << c.name;
    }

    using IntSet = void (tGlobals::*)(int32_t);
    using IntGet = int32_t (tGlobals::*)() const;
    // An integer setting changes to -1, or to 0 when its default is 0.
    struct IntCase { const char *name; IntSet set; IntGet get; int32_t def; };
#define I(n, d) IntCase{#n, &tGlobals::Set##n, &tGlobals::Get##n, d}
    const IntCase ints[] = {
        I(CommPort, 0),  I(CommRep, 2),    I(CommRep1, 5),   I(CommType, 0),      I(Role, 0),
        I(EndProg, 0),   I(EndAsk, 0),     I(RecIPport, 1024), I(ScrCtrl, 0),     I(ScrProj, 0),
        I(ScrFoto, 0),   I(ScrRot, 0),     I(HKey, 0),       I(SerialPort, 0),    I(SerialBaud, 0),
        I(FotoFormUsage, 0), I(SaveCnt, 0), I(KottaCnt, 0),  I(MqttId, 0),
    };
#undef I
    for (const auto &c : ints) {
        const int before = changes;
        EXPECT_EQ((g.*c.get)(), c.def) << c.name;
        (g.*c.set)(c.def);
        (g.*c.set)(c.def == 0 ? -1 : 0); // -1 is present on any monitor count
        EXPECT_EQ((g.*c.get)(), c.def == 0 ? -1 : 0) << c.name;
        EXPECT_EQ(changes, before + 1) << c.name;
    }

    using TextSet = void (tGlobals::*)(const std::string &);
    using TextGet = const std::string &(tGlobals::*)() const;
    struct TextCase { const char *name; TextSet set; TextGet get; const char *def; };
#define T(n, d) TextCase{#n, &tGlobals::Set##n, &tGlobals::Get##n, d}
    const TextCase texts[] = {T(NetDir, ""), T(ShutdownCmd, "systemctl poweroff"), T(MqttU, ""), T(MqttP, ""),
                              T(MqttC, ""), T(WebService, "https://lumora64.example"),
                              T(BreviarService, "https://breviar.example"),
                              T(MqttHost, "mqtt.lumora64.example"), T(MqttCaFile, ""), T(MqttRecvU, "lumora-vetito"),
                              T(MqttRecvP, ""), T(MqttAdminU, "lumora-admin"), T(MqttAdminP, "")};
#undef T
    for (const auto &c : texts) {
        const int before = changes;
        EXPECT_EQ((g.*c.get)(), c.def) << c.name;
        (g.*c.set)(c.def);
        (g.*c.set)("ő");
        EXPECT_EQ((g.*c.get)(), "ő") << c.name;
        EXPECT_EQ(changes, before + 1) << c.name;
    }
}
