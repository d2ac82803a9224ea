/*
 * Tests the main window's switch logic (projecting, background, lock, sound, function keys and the
 * song-order slide) against real navigation, sound and projection objects. The window side is
 * replaced by the fixture itself: it implements tNavHost, tSwitchesHost and tNavProjection. Every
 * host call it receives is logged as a string in events, so a test can compare the exact sequence
 * of side effects. Sound player calls are logged in sounds and started projector scripts in
 * scripts. The clock stands still at 5000 ms, so forwarding deadlines can be checked as exact
 * sums.
 */
#include "app/uMainSwitchesLogic.h"

#include "app/uMainNavLogic.h"
#include "app/uMainServicesLogic.h"
#include "core/uGlobals.h"
#include "display/uProjektedForm.h"
#include "display/uSound.h"
#include "store/uTxTar.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A painter that draws nothing and keeps the highlight at 0, so the projection logic runs without
// rendering any text.
struct NoTextPainter final : tTextSlidePainter {
    void Draw(QImage &, const tLiteralBase &, const tCommonProperties &, const std::string &, bool) override {}
    int HighlightPos() const override { return 0; }
    void SetHighlightPos(int) override {}
};

// Records each player call as a string in a vector owned by the fixture; sounds is declared before
// sound, so the vector outlives the player that writes to it.
struct PlayerLog final : tSoundPlayer {
    std::vector<std::string> *log;
    explicit PlayerLog(std::vector<std::string> *l) : log(l) {}
    void Open(const std::string &fileName) override { log->push_back("open " + fileName); }
    void Play() override { log->push_back("play"); }
    void Close() override { log->push_back("close"); }
};

// The time never moves on its own; starting at 5000 rather than 0 keeps a real deadline such as
// 5000 + 3000 = 8000 apart from the 0 that means no countdown.
class StepClock final : public tTickClock {
public:
    uint64_t now = 5000;
    uint64_t NowMs() const override { return now; }
};

// The song order as a plain list: every row can be current.
class PlainList final : public tNavList {
public:
    tTxList items;
    int index = -1;
    const tTxList &Items() const override { return items; }
    int ItemIndex() const override { return index; }
    // The index stays within -1..count-1; with an empty list both bounds are -1, so any n becomes
    // -1.
    void SetItemIndex(int n) override { index = std::clamp(n, -1, items.GetCount() - 1); }
    bool IsDoubleSlide(int i) const override { return items.GetDblDia(i); }
    bool IsSkipped(int i) const override { return items.GetSkipped(i); }
    // Returning true makes navigation read each row's sound mode and forward flag from the list.
    bool SoundColumns() const override { return true; }
    tSoundMode GetSoundMode(int i) const override { return items.GetSoundMode(i); }
    bool IsSoundForward(int i) const override { return items.GetSoundForward(i); }
    void ClearSearchText() override {}
    // With a 100 px view and 10 px rows, ten rows fit; the scroll position never changes.
    int ViewHeight() const override { return 100; }
    int RowHeight(int) override { return 10; }
    int TopIndex() const override { return 0; }
    void SetTopIndex(int) override {}
    int LstLimit1() const override { return 0; }
    int LstLimit2() const override { return 100; }
};

// Records which projector scripts were started, in order; Running always answers false.
class ScriptLog final : public tProjectorScripts {
public:
    std::vector<tProjectorScript> started;
    void Start(tProjectorScript kind) override { started.push_back(kind); }
    bool Running() const override { return false; }
};

// The fixture is its own navigation, switches and projection host, so nav and switches call
// straight back into it.
class uMainSwitchesLogic : public ::testing::Test, public tNavHost, public tSwitchesHost, public tNavProjection {
protected:
    // The slide objects outlive everything that shows them.
    tKotet store, otherStore; // the second one is not offered in the song list
    std::vector<std::unique_ptr<tTxBase>> owned;
    // The projection window's logic, as the program runs it.
    tProjectionSettings settings;
    NoTextPainter painter;
    tProjektedFrame frame;
    // The settings are read through the lambda on each call, so a later change to the settings
    // field reaches the projection.
    tProjektion projection{frame, painter, [this] { return settings; }};
    // Set to false, this makes both Projection() and Projektion() return null, as if no projection
    // window existed.
    bool projectionExists = true;

    TempDir dir;
    tGlobals globals;
    StepClock clock;
    std::vector<std::string> sounds;
    tDiaSound sound{std::make_unique<PlayerLog>(&sounds)};
    PlainList list;
    // The navigation settings are rebuilt from globals on each call, so globals.SetUseSound in a
    // test takes effect without rebuilding nav.
    tMainNavigation nav{*this, sound,
                        [this] {
                            tNavSettings s;
                            s.UseSound = globals.Profil().UseSound;
                            return s;
                        },
                        clock};
    ScriptLog scripts;
    // The song-list filter rejects only otherStore, so the song-order slide leaves out its rows.
    tMainSwitches switches{*this, nav, sound, globals, scripts, [this](const tKotet *s) {
                               return s != &otherStore;
                           }};
    std::vector<std::string> events;

    void SetUp() override
    {
        // The projection gets its settings before any test shows a slide.
        projection.ApplySettings({320, 240});
        store.Name = "Éneklő Egyház";
        // The short name appears in the "store list" event and at the start of each song-order
        // line, e.g. "ÉE: S/1-2".
        store.ShortName = "ÉE";
        otherStore.ShortName = "X";
    }

    // Finds the song by name in the given store; the loop does not stop, so the last match wins.
    // It adds the song when it is missing, then adds a verse whose only line is "song/name első
    // sora". Verse(store, "1", "3") thus shows "1/3 első sora", which lets tests tell verses apart
    // by their first line. The returned verse belongs to its song.
    tVersszak *Verse(tKotet &in, const std::string &song, const std::string &name)
    {
        tVers *s = nullptr;
        for (int i = 0; i < in.VersCount(); ++i)
            if (in.GetVers(i)->Name == song)
                s = in.GetVers(i);
        if (!s)
            s = in.AddVers(std::make_unique<tVers>(song));
        auto v = std::make_unique<tVersszak>();
        v->Name = name;
        v->Lines = {song + "/" + name + " első sora"};
        return s->AddVersszak(std::move(v));
    }
    // Keeps the item alive in owned for the fixture's lifetime and returns a raw pointer that a
    // list row can refer to.
    template <typename T> T *Own(std::unique_ptr<T> item)
    {
        T *raw = item.get();
        owned.push_back(std::move(item));
        return raw;
    }
    // Returns what Add returns; tests use it as the new row's index.
    int Row(tTxBase *tx) { return list.items.Add(tx); }

    // tNavHost
    tNavList &ActiveList() override { return list; }
    tNavProjection *Projection() override { return projectionExists ? this : nullptr; }
    void ShowError(const std::string &text) override { events.push_back("error " + text); }
    void QueuePreviewRepaint() override {}
    void StartupEnded() override {}
    // A row without a photo logs "foto " with nothing after it, as in the first test's events.
    void SetFotoFile(const std::string &file) override { events.push_back("foto " + file); }
    // tNavProjection over the projection's logic
    tCommonProperties &CurrentProps() override { return projection.CurrentProps(); }
    void SetNextLine(const std::string &text) override { projection.SetNextLine(text); }
    void SetCurrentItem(const tTxBase *item) override { projection.SetCurrentItem(item); }
    bool Projecting() const override { return projection.Projecting(); }
    bool Locked() const override { return projection.Locked(); }
    int GetHighlightPos() const override { return 0; }
    void SetHighlightPos(int) override {}
    // tSwitchesHost
    tProjektion *Projektion() override { return projectionExists ? &projection : nullptr; }
    const tTxList &OrderRows() override { return list.items; }
    void ShowOrderList() override { events.push_back("order list"); }
    void ShowStoreList(const tKotet *s) override { events.push_back("store list " + s->ShortName); }
    void ShowFotoWindow() override { events.push_back("foto window"); }
    // Each change of the projecting state is logged as the button going down or up.
    void ProjectingChanged(bool on) override { events.push_back(on ? "button down" : "button up"); }
    void BackgroundChanged(bool on) override { events.push_back(on ? "background on" : "background off"); }
    void LockChanged(bool on) override { events.push_back(on ? "locked" : "unlocked"); }
    void InvalidatePreview() override {}

    // Null when nothing is projected or when the current item is not text, e.g. an image slide.
    const tLiteralBase *ShownText() const { return dynamic_cast<const tLiteralBase *>(projection.CurrentItem()); }
};

} // namespace

// With sound on, switching projecting on arms the row's 3000 ms forwarding, opens and plays its
// sound file and starts the projecting script; switching off undoes the countdown and the sound.
TEST_F(uMainSwitchesLogic, ProjectingOnArmsForwardingAndPlaysTheRowsSoundOffStopsBoth)
{
    globals.SetUseSound(true);
    // A line in the serial projector list lets switching on start the Projecting script; the
    // blanking list stays empty.
    globals.SerialProj().Add("PWR ON\\r");
    const int row = Row(Verse(store, "12", "1"));
    list.items.SetForwardMSec(row, 3000);
    const std::string music = dir.write("ének.mp3", "ID3");
    list.items.SetSoundFile(row, music);
    list.items.SetSoundMode(row, tSoundMode::Play);
    // Showing a row ends the start-up picture and hands over the row's (empty) photo file, which
    // is the "foto " event below.
    nav.ShowDia(0);
    ASSERT_TRUE(nav.StartupFlag == false);
    EXPECT_TRUE(sounds.empty()) << "no sound while not projecting";

    switches.SetProjecting(true);
    EXPECT_TRUE(projection.Projecting());
    // The deadline is 5000 + 3000 = 8000 ms on the still clock.
    EXPECT_EQ(nav.ForwardDeadline(), clock.now + 3000);
    EXPECT_EQ(sounds, (std::vector<std::string>{"open " + music, "play"}));
    EXPECT_TRUE(sound.Playing());
    EXPECT_EQ(scripts.started, std::vector<tProjectorScript>{tProjectorScript::Projecting});

    switches.SetProjecting(false);
    EXPECT_FALSE(projection.Projecting());
    EXPECT_EQ(nav.ForwardDeadline(), 0u);
    EXPECT_FALSE(sound.Playing());
    EXPECT_EQ(scripts.started.size(), 1u) << "no blanking script without lines";
    EXPECT_EQ(events, (std::vector<std::string>{"foto ", "button down", "button up"}));
}

// Each pair is one way of not playing: sounds off with mode Play, sounds on with mode Off, and
// sounds on with mode None.
TEST_F(uMainSwitchesLogic, SoundOnlyForARowToBePlayedWithSoundsOn)
{
    const int row = Row(Verse(store, "12", "1"));
    list.items.SetSoundFile(row, dir.write("a.mp3", "ID3"));
    for (const auto &[useSound, mode] : {std::pair{false, tSoundMode::Play}, std::pair{true, tSoundMode::Off},
                                         std::pair{true, tSoundMode::None}}) {
        globals.SetUseSound(useSound);
        list.items.SetSoundMode(row, mode);
        nav.ShowDia(0);
        switches.SetProjecting(true);
        EXPECT_FALSE(sound.Playing()) << useSound << " " << int(mode);
        switches.SetProjecting(false);
    }
    // Across all three cases the player was never even opened.
    EXPECT_TRUE(sounds.empty());
}

// The first switch, even one to off, ends the start-up picture and asks for the photo window
// before the button event.
TEST_F(uMainSwitchesLogic, TheFirstSwitchShowsThePhotoWindowAndEndsTheStartUpPicture)
{
    // Only the blanking list has a line, so switching off starts Blanked and switching on starts
    // no script.
    globals.SerialBlank().Add("BLANK");
    EXPECT_TRUE(nav.StartupFlag);
    switches.SetProjecting(false);
    EXPECT_FALSE(nav.StartupFlag);
    switches.SetProjecting(true);
    EXPECT_EQ(events, (std::vector<std::string>{"foto window", "button up", "button down"}));
    EXPECT_EQ(scripts.started, std::vector<tProjectorScript>{tProjectorScript::Blanked});
}

// Each background switch is written to the profile and to the projection, and is reported to the
// host.
TEST_F(uMainSwitchesLogic, BackgroundPictureIsStoredAndSwitchedOnTheProjection)
{
    switches.SetBackground(false);
    EXPECT_FALSE(globals.Profil().ShowBlankPic);
    EXPECT_FALSE(projection.ShowBlankPic());
    switches.SetBackground(true);
    EXPECT_TRUE(globals.Profil().ShowBlankPic);
    EXPECT_TRUE(projection.ShowBlankPic());
    EXPECT_EQ(events, (std::vector<std::string>{"background off", "background on"}));
}

TEST_F(uMainSwitchesLogic, UnlockingHandsThePhotoOfTheLastRowShownWhileLocked)
{
    // foto[3] is the digit in "/f/N.jpg", so row N shows the image "/k/N.png" and carries the
    // photo "/f/N.jpg".
    for (const char *foto : {"/f/1.jpg", "/f/2.jpg", "/f/3.jpg"})
        list.items.SetFotoFile(Row(Own(std::make_unique<tKep>(std::string("/k/") + foto[3] + ".png"))), foto);
    nav.ShowDia(0);
    // Drop the photo event of the ShowDia above, so the list below holds only what the lock
    // causes.
    events.clear();
    switches.ToggleLock();
    EXPECT_TRUE(switches.IsLocked());
    // The list moves to the last row (0 to 1 to 2, and the third step finds no further row); the
    // photo is not handed on while locked.
    nav.StepForward(false);
    nav.StepForward(false);
    nav.StepForward(false);
    EXPECT_EQ(projection.CurrentItem()->Name, "/k/1.png") << "the projection keeps its slide while locked";
    switches.SetLock(true); // already locked: nothing
    // Unlocking projects the list's current row and hands over its photo before reporting the
    // unlock.
    switches.SetLock(false);
    EXPECT_FALSE(switches.IsLocked());
    EXPECT_EQ(projection.CurrentItem()->Name, "/k/3.png");
    EXPECT_EQ(events, (std::vector<std::string>{"locked", "foto /f/3.jpg", "unlocked"}));
}

// Without a projection window, toggling and setting the lock leave it off and report nothing.
TEST_F(uMainSwitchesLogic, WithoutAProjectionWindowTheLockDoesNothing)
{
    projectionExists = false;
    switches.ToggleLock();
    switches.SetLock(true);
    EXPECT_FALSE(switches.IsLocked());
    EXPECT_TRUE(events.empty());
}

// Projecting is switched on before sound, so the sound starts only when SetUseSound(true) switches
// it on for the current Play row.
TEST_F(uMainSwitchesLogic, SoundSwitchStartsAndStopsTheCurrentRowsSound)
{
    const int row = Row(Verse(store, "1", "1"));
    list.items.SetSoundFile(row, dir.write("b.mp3", "ID3"));
    list.items.SetSoundMode(row, tSoundMode::Play);
    nav.ShowDia(0);
    switches.SetProjecting(true);
    switches.SetUseSound(true);
    EXPECT_TRUE(switches.GetUseSound());
    EXPECT_TRUE(sound.Playing());
    switches.SetUseSound(false);
    EXPECT_FALSE(switches.GetUseSound());
    EXPECT_FALSE(sound.Playing());
}

// A function-key slide is projected without moving the list, and the next step continues from the
// list's row 1.
TEST_F(uMainSwitchesLogic, FunctionKeySlideIsProjectedWhileTheListKeepsItsRow)
{
    Row(Verse(store, "1", "1"));
    Row(Verse(store, "1", "2"));
    Row(Verse(store, "1", "3"));
    nav.ShowDia(1);
    // Slot 5 holds an image slide.
    globals.SetFxx(5, MakeFxxItem(new tKep("/kepek/kereszt.png")));
    switches.ExecFunctionKey(5);
    EXPECT_EQ(projection.CurrentItem()->Name, "/kepek/kereszt.png");
    EXPECT_EQ(list.ItemIndex(), 1);
    nav.StepForward(false);
    EXPECT_EQ(ShownText()->Lines.front(), "1/3 első sora") << "the next step goes on from the list's row";
}

// An empty slot does nothing at all. A whole-store slot holding a verse opens that verse's store;
// one holding an image has no store, so the order list is shown. Either way the start-up picture
// ends and nothing is projected.
TEST_F(uMainSwitchesLogic, FunctionKeyEmptySlotDoesNothingWholeStoreSlotOpensTheStore)
{
    switches.ExecFunctionKey(3);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(nav.StartupFlag) << "an empty slot leaves even the start-up picture";
    globals.SetFxx(4, MakeFxxItem(Verse(store, "7", "1")));
    globals.SetFxxIsKotet(4, true);
    switches.ExecFunctionKey(4);
    globals.SetFxx(6, MakeFxxItem(new tKep("/k.png")));
    globals.SetFxxIsKotet(6, true);
    switches.ExecFunctionKey(6);
    EXPECT_EQ(events, (std::vector<std::string>{"store list ÉE", "order list"}));
    EXPECT_FALSE(nav.StartupFlag);
    EXPECT_EQ(projection.CurrentItem(), nullptr);
}

// A separator becomes a line framed by dashes. Consecutive verses of one song collapse into a
// range (S/1-2), and songs of one store are joined with ", ". The otherStore row is left out, and
// the rows between T/5 and S/3 start a new line.
TEST_F(uMainSwitchesLogic, SongOrderSlideListsTheSongsInBlocks)
{
    Row(Own(std::make_unique<tTxSeparator>("A")));
    Row(Verse(store, "S", "1"));
    Row(Verse(store, "S", "2"));
    Row(Verse(store, "T", "5"));
    Row(Verse(otherStore, "Z", "1")); // not offered in the song list
    Row(Own(std::make_unique<tKep>("/k.png")));
    Row(Verse(store, "S", "3"));
    switches.ShowSongOrderDia();
    const tLiteralBase *text = ShownText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Name, "Énekrend");
    EXPECT_EQ(text->Lines, (std::vector<std::string>{"\u2014\u2014A\u2014\u2014", "ÉE: S/1-2, T/5", "ÉE: S/3"}));
    EXPECT_EQ(list.ItemIndex(), -1) << "the list is not touched";
}

// SongOrderDia is called directly with a filter that accepts every store; an empty list gives a
// slide with no lines.
TEST_F(uMainSwitchesLogic, SongOrderSlideOfAnEmptyListHasNoLines)
{
    EXPECT_TRUE(SongOrderDia(list.items, [](const tKotet *) { return true; })->Lines.empty());
}
