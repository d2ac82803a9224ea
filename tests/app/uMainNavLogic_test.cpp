#include "app/uMainNavLogic.h"

#include "app/uMainViews.h"

#include "display/uSound.h"
#include "store/uTxTar.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// What the projection window received, one entry per handed-over slide.
struct Shown {
    // The list's current index when the slide arrived; slides drawn ahead carry -1.
    int row;
    std::string kind; // text, picture, jump, none
    std::string name;
    std::vector<std::string> lines;
    std::string next;
    // A copy of the properties current at handover, so later changes do not alter the record.
    tCommonProperties props;
};

class ProjectionStandIn final : public tNavProjection {
public:
    tNavList *list = nullptr;
    bool projecting = true;
    bool locked = false;
    int highlight = 0;
    std::vector<Shown> shown;

    tCommonProperties &CurrentProps() override { return m_props; }
    void SetNextLine(const std::string &text) override { m_next = text; }
    void SetCurrentItem(const tTxBase *item) override
    {
        // The row is read from the list at call time; a null item is recorded as kind none with an
        // empty name.
        Shown s{list->ItemIndex(), "none", {}, {}, m_next, m_props};
        if (item) {
            s.name = item->Title();
            if (auto *text = dynamic_cast<const tLiteralBase *>(item)) {
                s.kind = "text";
                s.lines = text->Lines.to_vector();
            } else {
                // Anything that is neither text nor a jump, separators included, counts as a
                // picture.
                s.kind = dynamic_cast<const tTxGoto *>(item) ? "jump" : "picture";
            }
        }
        shown.push_back(s);
    }
    bool Projecting() const override { return projecting; }
    bool Locked() const override { return locked; }
    int GetHighlightPos() const override { return highlight; }
    // Negative positions are clamped to 0.
    void SetHighlightPos(int pos) override { highlight = std::max(0, pos); }
    // The slides handed over to draw ahead, by each call.
    std::vector<std::vector<Shown>> ahead;
    void DrawAhead(const std::vector<tNavComing> &slides) override
    {
        // Each call opens a new batch, so an empty batch still shows that the call was made.
        ahead.emplace_back();
        for (const tNavComing &c : slides)
            ahead.back().push_back({-1, "text", c.Item->Title(), AsLines(c.Item), c.NextLine, c.Props});
    }

private:
    static std::vector<std::string> AsLines(const tTxBase *item)
    {
        const auto *text = dynamic_cast<const tLiteralBase *>(item);
        return text ? text->Lines.to_vector() : std::vector<std::string>{};
    }

    tCommonProperties m_props;
    std::string m_next;
};

// Counts and collects what the navigation asks of the main window.
class HostStandIn final : public tNavHost {
public:
    tNavList *list = nullptr;
    ProjectionStandIn *projection = nullptr;
    std::vector<std::string> errors;
    std::vector<std::string> fotos;
    int repaints = 0;
    int startupEnded = 0;

    tNavList &ActiveList() override { return *list; }
    tNavProjection *Projection() override { return projection; }
    bool projectorPc = false;
    bool ProjectorPc() const override { return projectorPc; }
    void ShowError(const std::string &text) override { errors.push_back(text); }
    void QueuePreviewRepaint() override { ++repaints; }
    void StartupEnded() override { ++startupEnded; }
    void SetFotoFile(const std::string &file) override { fotos.push_back(file); }
};

// Time moves only when a test sets now; the value is 64 bits wide, so deadlines past 2^32 can be
// tested.
class StepClock final : public tTickClock {
public:
    uint64_t now = 0;
    uint64_t NowMs() const override { return now; }
};

// Only records the names of opened files and never reports an end, so the tests call SoundEnded
// themselves.
struct FakePlayer final : tSoundPlayer {
    std::vector<std::string> *opened;
    explicit FakePlayer(std::vector<std::string> *log) : opened(log) {}
    void Open(const std::string &fileName) override { opened->push_back(fileName); }
    void Play() override {}
    void Close() override {}
};

// The song stores behind the rows, with the song order's objects.
struct Material {
    tKotet store;
    std::vector<std::unique_ptr<tTxBase>> owned;

    Material() { store.ShortName = "ÉE"; }
    // Looks the song up by name and creates it on first use, so verses given the same song name
    // become consecutive verses of one song in the single store.
    tVersszak *Verse(const std::string &song, const std::string &name, std::vector<std::string> lines)
    {
        tVers *s = nullptr;
        for (int i = 0; i < store.VersCount(); ++i)
            if (store.GetVers(i)->Name == song)
                s = store.GetVers(i);
        if (!s)
            s = store.AddVers(std::make_unique<tVers>(song));
        auto v = std::make_unique<tVersszak>();
        v->Name = name;
        v->Lines = std::move(lines);
        return s->AddVersszak(std::move(v));
    }
    // Keeps ownership of rows that no store holds, so the raw pointers given to the list stay
    // valid for the whole run.
    template <typename T> T *Own(std::unique_ptr<T> item)
    {
        T *raw = item.get();
        owned.push_back(std::move(item));
        return raw;
    }
    tLiteral *Literal(const std::string &name, std::vector<std::string> lines)
    {
        auto l = std::make_unique<tLiteral>();
        l->Name = name;
        l->Lines = std::move(lines);
        return Own(std::move(l));
    }
    tTxGoto *Jump(const std::string &target, int repeat)
    {
        auto g = std::make_unique<tTxGoto>(target);
        g->RepeatCount = repeat;
        return Own(std::move(g));
    }
    tTxSeparator *Separator(const std::string &name) { return Own(std::make_unique<tTxSeparator>(name)); }
    tKep *Picture(const std::string &file) { return Own(std::make_unique<tKep>(file)); }
};

// The profile, the bottom layer of properties: an empty list gets it as is, and the song order and
// each row override it field by field.
const tCommonProperties kProfile{0x000000, 0xFFFFFF, 0x00FFFF, 0x101010, "DejaVu Sans", 40, 12, 1, 100, 1, 1, 2};

class NavigationRun {
public:
    TempDir dir;
    // Declared before the list, so the list is destroyed before the objects its rows point to.
    Material m;
    tDiaLstLogic logic;
    tDiaLstView list{logic};
    ProjectionStandIn projection;
    HostStandIn host;
    StepClock clock;
    std::vector<std::string> opened;
    // Sounds go to the fake player, whose log the tests read through opened.
    tDiaSound sound{std::make_unique<FakePlayer>(&opened)};
    tNavSettings settings{kProfile, true, 0};
    // Settings are fetched through the callback, so changes a test makes after construction reach
    // the navigation.
    tMainNavigation nav{host, sound, [this] { return settings; }, clock};

    NavigationRun()
    {
        logic.SetSoundColumns(true); // the main window shows them in both lists
        projection.list = &list;
        host.list = &list;
        host.projection = &projection;
    }
    // Returns the new row's index, which is used to set that row's properties.
    int Add(tTxBase *tx) { return Rows().Add(tx); }
    tTxList &Rows() { return logic.Items(); }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            nav.Tick();
    }
    // The rows handed over since the last call, as "row:name".
    std::string Take()
    {
        // m_taken marks how many entries were already reported; entries are joined with single
        // spaces.
        std::ostringstream out;
        for (size_t i = m_taken; i < projection.shown.size(); ++i)
            out << (i > m_taken ? " " : "") << projection.shown[i].row << ":" << projection.shown[i].name;
        m_taken = projection.shown.size();
        return out.str();
    }
    const Shown &Last() const { return projection.shown.back(); }

private:
    size_t m_taken = 0;
};

// The service's song order: twelve rows of every kind, stepped through while projecting.
class uMainNavLogicOrder : public NavigationRun, public ::testing::Test {
protected:
    std::string soundA, soundB;

    void SetUp() override
    {
        soundA = dir.write("a.wav", "RIFF");
        soundB = dir.write("b.wav", "RIFF");
        // Song-order properties lie between the profile and each row's own values.
        nav.SongOrderProps.TxColor = 0x00FF00;
        nav.SongOrderProps.FontName = "Liberation Serif";
        // The twelve rows: 0 to 2 are verses of one song, with 1 and 2 a pair; 3 is the Refrén
        // separator; 4 is refrain text with its own colour, font size and indent; 5 is a skipped
        // verse; 6 is a jump to Refrén repeated twice; 7 is a picture with a photo and a sound; 8
        // is closing text; 9 is a jump to Vége; 10 is a skipped verse; 11 is the Vége separator.
        const int r0 = Add(m.Verse("12 Áldjad", "1.", {"Áldjad lelkem", "az Urat"}));
        // Row 0 moves on by itself after 4000 ms and plays sound A when shown.
        Rows().SetForwardMSec(r0, 4000);
        Rows().SetSoundFile(r0, soundA);
        Rows().SetSoundMode(r0, tSoundMode::Play);
        const int r1 = Add(m.Verse("12 Áldjad", "2.", {"Ki megbocsátja"}));
        Add(m.Verse("12 Áldjad", "3.", {"Ki megváltja"}));
        Rows().SetDblDia(r1, true);
        Add(m.Separator("Refrén"));
        const int r4 = Add(m.Literal("Refrén", {"Alleluja", "Alleluja"}));
        Rows().SetBkColor(r4, 0x800000);
        Rows().SetFontSize(r4, 60);
        Rows().SetIndent(r4, 3);
        const int r5 = Add(m.Verse("20 Jöjj", "1.", {"Jöjj Szentlélek"}));
        Rows().SetSkipped(r5, true);
        Add(m.Jump("Refrén", 2));
        const int r7 = Add(m.Picture("kep.png"));
        Rows().SetFotoFile(r7, "foto.jpg");
        Rows().SetSoundFile(r7, soundB);
        Rows().SetSoundMode(r7, tSoundMode::Play);
        // Row 7 moves on when its sound ends rather than after a time.
        Rows().SetSoundForward(r7, true);
        const int r8 = Add(m.Literal("Záró", {"Ámen"}));
        Rows().SetForwardMSec(r8, 1000);
        Add(m.Jump("Vége", 0));
        const int r10 = Add(m.Verse("20 Jöjj", "2.", {"Add, hogy"}));
        Rows().SetSkipped(r10, true);
        Add(m.Separator("Vége"));
        ASSERT_EQ(Rows().GetCount(), 12);
        // Just below the 32-bit wrap: a 32-bit deadline would fire at once or never.
        clock.now = 0xFFFFFFFFull - 1500;
    }
};

TEST_F(uMainNavLogicOrder, StepsThroughEveryRowKindInOrder)
{
    // Showing row 0 hands over its slide with the first line of row 1 as the next line, opens
    // sound A, and ends start-up once.
    nav.ShowDia(0);
    EXPECT_EQ(Take(), "0:12 Áldjad/1.");
    EXPECT_EQ(Last().next, "Ki megbocsátja");
    EXPECT_EQ(opened, std::vector<std::string>{soundA});
    EXPECT_EQ(host.startupEnded, 1);

    nav.Tick();
    EXPECT_EQ(Take(), "") << "a deadline across the 32-bit wrap does not fire early";
    // 3999 of the 4000 ms have now passed.
    clock.now += 3999;
    nav.Tick();
    EXPECT_EQ(Take(), "") << "the forward time has not run out yet";
    // The last millisecond makes the deadline run out on this tick.
    clock.now += 1;
    nav.Tick();
    EXPECT_EQ(Take(), "1:ÉE: 12 Áldjad/2., 3.") << "both halves of the pair, joined";
    EXPECT_EQ(Last().lines, (std::vector<std::string>{"Ki megbocsátja", "", "Ki megváltja"}));
    EXPECT_EQ(Last().next, "") << "a separator follows the pair";
    // The pair has no forward time, so no deadline is left set.
    EXPECT_EQ(nav.ForwardDeadline(), 0u);

    nav.StepForward(false);
    EXPECT_EQ(Take(), "4:Refrén") << "the separator is passed over while projecting";
    EXPECT_EQ(Last().next, "Jöjj Szentlélek");
    tCommonProperties refrain = kProfile;
    refrain.BkColor = 0x800000;
    refrain.TxColor = 0x00FF00;
    refrain.FontName = "Liberation Serif";
    refrain.FontSize = 60;
    refrain.Indent = 2;
    EXPECT_EQ(Last().props, refrain) << "row over song order over profile";

    // The jump with repeat count 2 plays the refrain block twice more, then falls through.
    for (int pass = 0; pass < 2; ++pass) {
        // Forward from row 4 passes the skipped row 5 and reaches the jump at row 6. The jump
        // waits kDelayTicks ticks, then goes to the Refrén separator and shows row 4 after it.
        nav.StepForward(false);
        EXPECT_EQ(Take(), "") << "the skipped row and the jump show nothing at once";
        EXPECT_EQ(nav.DelayedShowTicks(), tMainNavigation::kDelayTicks);
        Ticks(tMainNavigation::kDelayTicks);
        EXPECT_EQ(Take(), "4:Refrén") << "pass " << pass;
    }
    // The third time, the jump's count is used up and it falls through to row 7.
    nav.StepForward(false);
    Ticks(tMainNavigation::kDelayTicks);
    EXPECT_EQ(Take(), "7:kep.png");
    EXPECT_EQ(static_cast<tTxGoto *>(Rows().GetTx(6))->JumpCounter, 0) << "ready for the next time";
    EXPECT_EQ(Last().kind, "picture");
    EXPECT_EQ(host.fotos.back(), "foto.jpg");
    EXPECT_EQ(opened, (std::vector<std::string>{soundA, soundB}));

    // Row 7 moves on at its sound's end.
    nav.SoundEnded();
    EXPECT_EQ(Take(), "8:Záró") << "the sound's end forwards the show";
    // Row 8's 1000 ms run out, and row 9, the jump to Vége, is reached; after Vége there is no row
    // to show.
    clock.now += 1000;
    nav.Tick();
    EXPECT_EQ(Take(), "9:Vége") << "a jump past the last row shows the jump row";
    EXPECT_EQ(Last().kind, "jump");
    EXPECT_EQ(nav.DelayedShowTicks(), 0);

    // Row 10 is skipped and row 11 is a separator, so the list stays on row 9.
    nav.StepForward(false);
    EXPECT_EQ(Take(), "") << "only skipped rows and separators follow: nothing happens";
    EXPECT_EQ(list.ItemIndex(), 9);

    nav.StepBack(false);
    EXPECT_EQ(Take(), "8:Záró");
    nav.StepBack(false);
    EXPECT_EQ(Take(), "7:kep.png");
    // Going back from row 7 lands on the jump at row 6 first.
    nav.StepBack(false);
    nav.StepBack(false);
    EXPECT_EQ(Take(), "4:Refrén") << "the jump row shows nothing; the step after it passes the skipped row";
    Ticks(tMainNavigation::kDelayTicks);
    EXPECT_EQ(Take(), "4:Refrén") << "the jump made on the way back is still shown when its delay runs out";
    nav.StepBack(false);
    // Back from row 4 passes the separator at 3 and the pair's second half at 2.
    EXPECT_EQ(Take(), "1:ÉE: 12 Áldjad/2., 3.") << "back over the separator into the pair's head";
    EXPECT_TRUE(host.errors.empty());
}

// The rows next to the shown one are handed over to be drawn ahead exactly as a step would show them; rows
// that are no plain text (pictures, pairs, jumps) are left to be drawn when shown.
TEST_F(uMainNavLogicOrder, TheSlidesAStepShowsAreHandedOverAheadAsTheyWillBeShown)
{
    nav.ShowDia(4);
    ASSERT_EQ(projection.ahead.size(), 1u);
    const std::vector<Shown> coming = projection.ahead.back();
    ASSERT_EQ(coming.size(), 1u) << "row 5 follows (a verse); row 3 before is a separator";
    // Showing row 5 directly works even though it is skipped; its real showing must match, field
    // by field, what was drawn ahead.
    nav.ShowDia(5);
    const Shown &shown = Last();
    EXPECT_EQ(shown.name, "20 Jöjj/1.");
    EXPECT_EQ(coming[0].name, shown.name);
    EXPECT_EQ(coming[0].lines, shown.lines);
    EXPECT_EQ(coming[0].next, shown.next);
    EXPECT_EQ(coming[0].props, shown.props);
    nav.ShowDia(8);
    EXPECT_EQ(projection.ahead.back().size(), 0u) << "a picture before, a jump after";
    nav.ShowDia(0);
    EXPECT_EQ(projection.ahead.back().size(), 0u) << "a pair follows";
    const size_t calls = projection.ahead.size();
    projection.locked = true;
    nav.ShowDia(4);
    EXPECT_EQ(projection.ahead.size(), calls) << "nothing is drawn ahead while locked";
}

TEST_F(uMainNavLogicOrder, NotProjectingShowsSkippedRowsAndNeverForwards)
{
    projection.projecting = false;
    nav.ShowDia(0);
    EXPECT_EQ(nav.ForwardDeadline(), 0u);
    EXPECT_TRUE(opened.empty()) << "the file is set, but nothing plays while not projecting";
    // The three steps go from 0 to the pair at 1, past the separator to 4, then onto the skipped
    // row 5.
    nav.StepForward(false);
    nav.StepForward(false);
    nav.StepForward(false);
    EXPECT_EQ(Take(), "0:12 Áldjad/1. 1:ÉE: 12 Áldjad/2., 3. 4:Refrén 5:20 Jöjj/1.");
    // Even far past any forward time, nothing moves.
    clock.now += 100000;
    nav.Tick();
    EXPECT_EQ(Take(), "");
}

TEST_F(uMainNavLogicOrder, SettingsChangeRepresentsWithoutRestartingSoundTimerOrPhoto)
{
    // RepresentDia sends row 0 again with the settings as they are now; the sound, the deadline
    // and the photo count must stay as they were.
    nav.ShowDia(0);
    const uint64_t deadline = nav.ForwardDeadline();
    const size_t fotos = host.fotos.size();
    clock.now += 2000;
    settings.Profile.FontSize = 72;
    nav.RepresentDia();
    EXPECT_EQ(Take(), "0:12 Áldjad/1. 0:12 Áldjad/1.");
    EXPECT_EQ(Last().props.FontSize, 72);
    EXPECT_EQ(opened.size(), 1u) << "the music goes on";
    EXPECT_EQ(nav.ForwardDeadline(), deadline);
    EXPECT_EQ(host.fotos.size(), fotos);

    // A row picked in the list without showing it is arrived at by the re-show.
    list.SetItemIndex(7);
    // Row 7 had not been shown yet, so the re-show counts as arriving there and its sound is
    // opened.
    nav.RepresentDia();
    EXPECT_EQ(Take(), "7:kep.png");
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(uMainNavLogicOrder, LockedProjectionKeepsThePhotoPending)
{
    // While the projection is locked, the photo file is held pending instead of being given to the
    // host.
    projection.locked = true;
    nav.ShowDia(7);
    EXPECT_EQ(nav.PendingFotoFile(), "foto.jpg");
    EXPECT_TRUE(host.fotos.empty());
}

TEST_F(uMainNavLogicOrder, SeparatorSteps)
{
    nav.ShowDia(1);
    // Forward from row 1 goes to the first shown row after the next separator, row 4.
    nav.StepSeparator(true);
    EXPECT_EQ(Take(), "1:ÉE: 12 Áldjad/2., 3. 4:Refrén");
    nav.ShowDia(8);
    nav.StepSeparator(false);
    EXPECT_EQ(Take(), "8:Záró 4:Refrén") << "back to the first row of the section";
    nav.StepSeparator(false);
    EXPECT_EQ(Take(), "0:12 Áldjad/1.") << "from a section's first row to the previous section's";
}

TEST_F(uMainNavLogicOrder, SoundForwardOverAPairPlaysTheSecondHalf)
{
    // Row 1, the pair's head, moves on at its sound's end, and row 2 has a sound of its own.
    Rows().SetSoundMode(1, tSoundMode::Play);
    Rows().SetSoundFile(1, soundA);
    Rows().SetSoundForward(1, true);
    Rows().SetSoundMode(2, tSoundMode::Play);
    Rows().SetSoundFile(2, soundB);
    nav.ShowDia(1);
    EXPECT_EQ(opened, std::vector<std::string>{soundA});
    // The end of the first sound plays the second half's sound, at offset 1 from the shown row,
    // while the list stays on the pair.
    nav.SoundEnded();
    EXPECT_EQ(nav.SoundRowOffset(), 1);
    EXPECT_EQ(opened, (std::vector<std::string>{soundA, soundB})) << "the second half's own sound";
    EXPECT_EQ(list.ItemIndex(), 1);
}

TEST_F(uMainNavLogicOrder, MissingSoundFileIsReportedAndTheShowStays)
{
    // Row 7's sound points at a file that was never written.
    Rows().SetSoundFile(7, dir.path("gone.wav"));
    nav.ShowDia(7);
    // Queued events are handled before the sound's end is reported.
    QCoreApplication::processEvents();
    nav.SoundEnded();
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0], "Nincs ilyen hangfájl!");
    EXPECT_EQ(list.ItemIndex(), 7);
}

TEST_F(uMainNavLogicOrder, HighlightMovesOnTheProjection)
{
    nav.ShowDia(4);
    // Two steps down and one step up from 0 leave the highlight at 1.
    nav.StepHighlight(true);
    nav.StepHighlight(true);
    nav.StepHighlight(false);
    EXPECT_EQ(projection.highlight, 1);
}

class uMainNavLogic : public NavigationRun, public ::testing::Test {};

TEST_F(uMainNavLogic, TenthConsecutiveJumpIsRefusedAndTheJumpRowShown)
{
    // The jump leads back to the separator just before it, a loop of jumps with no end.
    Add(m.Separator("A"));
    Add(m.Jump("A", 0));
    nav.ShowDia(1);
    int followed = 0;
    // Each followed jump starts another delay; the cap of 20 ends the loop even if no limit stops
    // it.
    while (nav.DelayedShowTicks() > 0 && followed < 20) {
        Ticks(tMainNavigation::kDelayTicks);
        ++followed;
    }
    EXPECT_EQ(followed, 9);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Túl sok egymást követő ugrás!"});
    // The refused jump's row is shown, named by its target.
    EXPECT_EQ(Take(), "1:A");
}

TEST_F(uMainNavLogic, JumpToAMissingSeparatorIsReported)
{
    Add(m.Literal("x", {"x"}));
    // An unknown target is reported at once, and the jump row is shown without any delay.
    Add(m.Jump("Sehol", 0));
    nav.ShowDia(1);
    EXPECT_EQ(host.errors, std::vector<std::string>{"Ugrási cél nem található: Sehol"});
    EXPECT_EQ(Take(), "1:Sehol");
}

TEST_F(uMainNavLogic, JumpGoesToTheFirstSeparatorOfThatNameAndPastFollowingSeparators)
{
    Add(m.Separator("A"));
    Add(m.Separator("B"));
    Add(m.Literal("first", {"1"}));
    Add(m.Separator("A"));
    Add(m.Literal("second", {"2"}));
    Add(m.Jump("A", 0));
    // The rows are A at 0, B at 1, first at 2, A again at 3, second at 4 and the jump at 5. The
    // jump goes to the first A, passes B, and shows row 2.
    nav.ShowDia(5);
    Ticks(tMainNavigation::kDelayTicks);
    EXPECT_EQ(Take(), "2:first");
    EXPECT_EQ(nav.JumpBudget(), 0) << "a shown row that is no jump restores the budget";
}

TEST_F(uMainNavLogic, StepBySong)
{
    tVersszak *a1 = m.Verse("1 A", "1.", {"a1"});
    tVersszak *a2 = m.Verse("1 A", "2.", {"a2"});
    tVersszak *a3 = m.Verse("1 A", "3.", {"a3"});
    tVersszak *b1 = m.Verse("2 B", "1.", {"b1"});
    // Rows 0 and 1 are verses 1 and 2 of song A, row 2 is free text, row 3 is song A's verse 3 and
    // row 4 is song B. After the free text, row 3 starts a song of its own, so stepping back from
    // row 4 ends there.
    for (tTxBase *tx : std::vector<tTxBase *>{a1, a2, m.Literal("közte", {"x"}), a3, b1})
        Add(tx);
    struct Case {
        int from;
        bool forward;
        int expected;
    } cases[] = {
        {0, true, 2},  // a free text ends the song
        {3, true, 4},  // to the next song
        {4, false, 3}, // from a song's first verse to the previous song's first verse
        {1, false, 0}, // from the middle of a song to its first verse
        {2, false, 0},
    };
    for (const Case &c : cases) {
        nav.ShowDia(c.from);
        // With the second argument set, the step goes by song rather than by slide.
        nav.StepDia(c.forward, true);
        EXPECT_EQ(list.ItemIndex(), c.expected) << "from " << c.from << (c.forward ? " forward" : " back");
    }
}

TEST_F(uMainNavLogic, JoinedNamesOfPairs)
{
    // A second store, so that one half of a pair can come from elsewhere.
    tKotet other;
    other.ShortName = "SZVU";
    tVers *foreign = other.AddVers(std::make_unique<tVers>("7 C"));
    auto fv = std::make_unique<tVersszak>();
    fv->Name = "1.";
    tVersszak *c1 = foreign->AddVersszak(std::move(fv));
    tVersszak *a1 = m.Verse("1 A", "1.", {"a"});
    tVersszak *a2 = m.Verse("1 A", "2.", {"a"});
    tVersszak *b1 = m.Verse("2 B", "1.", {"b"});
    tLiteral *free = m.Literal("Szabad", {"f"});
    struct Case {
        tTxBase *a, *b;
        std::string name;
    } cases[] = {
        {a1, a2, "ÉE: 1 A/1., 2."},
        {a1, b1, "ÉE: 1 A/1., 2 B/1."},
        {a1, c1, "ÉE: 1 A/1., SZVU: 7 C/1."},
        {a1, free, "ÉE: 1 A/1., Szabad"},
        {free, a1, "Szabad, ÉE: 1 A/1."},
    };
    // The second half drops what it shares with the first: the store and song when the song is the
    // same, the store when only the store is the same. Free text and a foreign store keep their
    // full names.
    for (const Case &c : cases) {
        // Clearing the list between cases puts each pair at rows 0 and 1.
        logic.Clear();
        Rows().SetDblDia(Add(c.a), true);
        Add(c.b);
        nav.ShowDia(0);
        EXPECT_EQ(Last().name, c.name);
    }
}

TEST_F(uMainNavLogic, EmptyListHandsOverNothingAndSteppingDoesNothing)
{
    nav.ShowDia(0);
    // An empty list hands over no item, with the profile's properties.
    EXPECT_EQ(Last().kind, "none");
    EXPECT_EQ(Last().props, kProfile);
    nav.StepForward(false);
    nav.StepBack(true);
    nav.StepSeparator(true);
    EXPECT_EQ(projection.shown.size(), 1u);
    // Start-up is not ended when there is nothing to show.
    EXPECT_EQ(host.startupEnded, 0);
}

TEST_F(uMainNavLogic, NothingIsShownBeforeTheProjectionExists)
{
    Add(m.Literal("x", {"x"}));
    // Without a projection, ShowDia does not even move the list off -1.
    host.projection = nullptr;
    nav.ShowDia(0);
    EXPECT_EQ(list.ItemIndex(), -1);
}

TEST_F(uMainNavLogicOrder, OnAProjectorPcShowingOnlyMovesTheListRow)
{
    host.projectorPc = true;
    // Row 3 is a separator, row 2 the second half of a pair, the jump at row 6 is not followed, and row 99 is
    // past the end, where a separator closes the list.
    for (const auto &[asked, current] : std::vector<std::pair<int, int>>{{0, 0}, {3, 4}, {6, 6}, {2, 1}, {99, 10}}) {
        nav.ShowDia(asked);
        EXPECT_EQ(list.ItemIndex(), current) << "asked " << asked;
    }
    EXPECT_TRUE(projection.shown.empty()) << "the controller decides what the wall shows";
    EXPECT_TRUE(projection.ahead.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(nav.ForwardDeadline(), 0u);
    EXPECT_EQ(nav.DelayedShowTicks(), 0);
    EXPECT_TRUE(host.fotos.empty());
    EXPECT_EQ(host.repaints, 0);
}

TEST_F(uMainNavLogic, CurrentRowIsKeptBetweenTheLimitMarkers)
{
    for (int i = 0; i < 30; ++i)
        Add(m.Literal("row" + std::to_string(i), {"x"}));
    const int h = logic.RowHeight(0);
    logic.SetViewSize(QSize(300, 10 * h)); // ten rows in view
    settings.UseLstLimit = 1;
    logic.SetLstLimit1(20); // two rows from the top
    logic.SetLstLimit2(70); // seven rows from the top
    nav.ShowDia(8); // eight rows below the top: the top moves down until the row is above the lower limit
    // Top 2 leaves row 8 six rows down, the first top at which it lies above the marker seven rows
    // down.
    EXPECT_EQ(logic.TopIndex(), 2);
    nav.ShowDia(2); // at the top: it moves up while the row is above the upper limit
    // Row 2 at the top lies above the marker two rows down, so the top moves to 0, where row 2
    // sits on the marker.
    EXPECT_EQ(logic.TopIndex(), 0);
    settings.UseLstLimit = 0;
    nav.ShowDia(9);
    EXPECT_EQ(logic.TopIndex(), 0) << "switched off";
}

} // namespace
