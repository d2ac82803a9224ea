/*
 * Exercises tDiaLstLogic with no widget: a set font and view size give the row geometry, Post is
 * captured so queued work runs only when a test calls RunPosted, and OnClick is counted. FillMixed
 * builds eleven rows of every kind from the shared fixture. The cases cover the current row,
 * double-slide pairs, selection, keys, type-ahead search, mark columns, queued sound clicks, limit
 * markers and scrolling.
 */
#include "display/uDiaLstLogic.h"

#include "DiaLstFixture.h"
#include "display/uCanvas.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class uDiaLstLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A set font and a 400 by 300 view keep row heights and the click positions taken from
        // RowRect the same for every test.
        logic.SetFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        logic.SetViewSize(QSize(400, 300));
        // Queued calls are kept instead of run, so a test can look at the state before and after
        // them.
        logic.Post = [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
        logic.OnClick = [this] { ++clicks; };
    }
    void RunPosted()
    {
        // The queue is moved out before running, so anything posted while running waits for the
        // next call; clear gives the moved-from vector a known empty state.
        auto fns = std::move(posted);
        posted.clear();
        for (auto &fn : fns)
            fn();
    }
    // Rows: 0 sep, 1-3 song 12 verses, 4-5 song 130, 6 free text, 7 sep, 8 picture, 9 missing, 10 jump.
    void FillMixed()
    {
        tTxList &items = logic.Items();
        items.Add(f.Separator("Kezdés"));
        for (int v = 0; v < 3; ++v)
            items.Add(f.Verse(0, v));
        for (int v = 0; v < 2; ++v)
            items.Add(f.Verse(1, v));
        items.Add(f.FreeText("Hirdetés: Vasárnap/délelőtt", {"Ma este szentmise"}));
        items.Add(f.Separator("Áldozás"));
        items.Add(f.Picture("C:\\Képek\\templom.jpg"));
        items.Add(f.Missing("Elveszett ének"));
        items.Add(f.Jump("Áldozás", 2, 0));
    }

    // The fixture owns every row the list points at; as an earlier member it is destroyed after
    // the list.
    tDiaLstFixture f;
    // Declared before the list, so that what the list posts while it is destroyed still has a place to go.
    std::vector<std::function<void()>> posted;
    int clicks = 0;
    tDiaLstLogic logic;
};

TEST_F(uDiaLstLogicTest, CurrentRowAvoidsSeparatorsInTheDirectionOfTravel)
{
    FillMixed();
    struct Case {
        int from, to, expected;
    } cases[] = {
        {-1, 0, 1},  // down onto the leading separator: the next text row
        {6, 7, 8},   // down onto "Áldozás": the picture after it
        {10, 9, 8},  // up onto the missing entry: the picture before it
        {3, 0, 1},   // up onto row 0: nothing before it, so the first text row after it
    };
    // Each case first places the row in edit mode, where any row may be current, then moves in
    // normal mode: from 6 down onto separator 7 goes on to 8, and from 10 up onto missing entry 9
    // goes back to 8.
    for (const Case &c : cases) {
        logic.SetEditMode(true);
        logic.SetItemIndex(c.from);
        logic.SetEditMode(false);
        logic.SetItemIndex(c.to);
        EXPECT_EQ(logic.ItemIndex(), c.expected) << c.from << " -> " << c.to;
    }
    logic.SetEditMode(true);
    logic.SetItemIndex(7);
    EXPECT_EQ(logic.ItemIndex(), 7) << "edit mode may stand on a separator";
}

TEST_F(uDiaLstLogicTest, ListOfOnlySeparatorsKeepsTheRequestedRow)
{
    logic.Items().Add(f.Separator("a"));
    logic.Items().Add(f.Separator("b"));
    logic.SetItemIndex(1);
    EXPECT_EQ(logic.ItemIndex(), 1);
}

TEST_F(uDiaLstLogicTest, PairRuleFollowsTheStoredFlagEvenWithDoubleSlidesOff)
{
    FillMixed();
    logic.Items().SetDblDia(1, true); // rows 1 and 2 form a pair
    for (bool doubleSlides : {true, false}) {
        logic.SetDoubleSlides(doubleSlides);
        logic.SetItemIndex(1);
        // Going from 1 to 2 skips the pair's second half and lands on 3; coming from 5 to 2 stops
        // at head 1, whichever setting is on.
        logic.SetItemIndex(2);
        EXPECT_EQ(logic.ItemIndex(), 3) << "stepping from the head lands after the pair";
        logic.SetItemIndex(5);
        logic.SetItemIndex(2);
        EXPECT_EQ(logic.ItemIndex(), 1) << "the second half gives its head";
    }
}

TEST_F(uDiaLstLogicTest, DeletingTheSecondHalfDissolvesThePairEvenWhileUpdating)
{
    FillMixed();
    logic.Items().SetDblDia(4, true);
    logic.BeginUpdate();
    // Row 5 is the second half of the pair headed by 4; even inside BeginUpdate the flag on 4 goes
    // at once, and eleven rows become ten.
    logic.Items().Delete(5);
    logic.EndUpdate();
    EXPECT_FALSE(logic.Items().GetDblDia(4));
    EXPECT_EQ(logic.Count(), 10);
}

TEST_F(uDiaLstLogicTest, ListEventsMoveTheCurrentRow)
{
    FillMixed();
    logic.SetItemIndex(4);
    // Inserting at 2 lies before current row 4, which shifts to 5; deleting the current last row
    // 11 leaves 10 current, and Clear leaves none.
    logic.Items().Insert(2, f.Verse(1, 1));
    EXPECT_EQ(logic.ItemIndex(), 5);
    EXPECT_EQ(logic.Count(), 12);
    logic.SetItemIndex(11);
    logic.Items().Delete(11);
    EXPECT_EQ(logic.ItemIndex(), 10);
    logic.Items().Clear();
    EXPECT_EQ(logic.Count(), 0);
    EXPECT_EQ(logic.ItemIndex(), -1);
}

TEST_F(uDiaLstLogicTest, ToggleDoubleSlideJoinsTextRowsOnlyAndSharesTheSkipMark)
{
    FillMixed();
    logic.Items().SetSkipped(3, true);
    // Row 3 was already skipped, so pairing 2 with 3 skips both.
    logic.ToggleDoubleSlide(2);
    EXPECT_TRUE(logic.IsDoubleSlide(2));
    EXPECT_TRUE(logic.IsSkipped(2) && logic.IsSkipped(3));
    logic.ToggleDoubleSlide(3);
    EXPECT_FALSE(logic.IsDoubleSlide(2)) << "a click on the second half dissolves the pair";
    logic.ToggleDoubleSlide(7);
    EXPECT_FALSE(logic.IsDoubleSlide(7)) << "a separator never pairs";
    // Row 6 is a free text followed by separator 7, so there is no text row to pair it with.
    logic.ToggleDoubleSlide(6);
    EXPECT_FALSE(logic.IsDoubleSlide(6)) << "a free text before a separator never pairs";
    logic.ToggleSkipped(2);
    logic.ToggleDoubleSlide(4);
    logic.ToggleSkipped(5);
    EXPECT_TRUE(logic.IsSkipped(4)) << "skipping a second half skips its head";
}

TEST_F(uDiaLstLogicTest, MultiSelectionRangesAndSingles)
{
    FillMixed();
    logic.SetMultiSelect(true);
    logic.SelectSingle(1);
    // A Shift-click on 5 from anchor 1 selects rows 1 to 5, five rows; a Ctrl-click on 3 then
    // takes it out, leaving four.
    logic.MouseDown(40, logic.RowRect(5).center().y(), Qt::ShiftModifier);
    EXPECT_EQ(logic.SelCount(), 5);
    logic.MouseDown(40, logic.RowRect(3).center().y(), Qt::ControlModifier);
    EXPECT_EQ(logic.SelCount(), 4);
    EXPECT_FALSE(logic.IsSelected(3));
    logic.SetSelected(7, true);
    EXPECT_FALSE(logic.IsSelected(7)) << "separators are selected only in edit mode";
    logic.MouseDown(40, logic.RowRect(6).center().y(), Qt::NoModifier);
    EXPECT_EQ(logic.SelCount(), 1);
    EXPECT_TRUE(logic.IsSelected(6));
}

TEST_F(uDiaLstLogicTest, KeysMoveSelectAndFireClickOnHomeEnd)
{
    FillMixed();
    logic.SetItemIndex(1);
    EXPECT_TRUE(logic.KeyDown(Qt::Key_Down, Qt::NoModifier));
    EXPECT_EQ(logic.ItemIndex(), 2);
    EXPECT_TRUE(logic.KeyDown(Qt::Key_End, Qt::NoModifier));
    // End goes to the last row 10 and Home to row 1, as row 0 is a separator; these two fire
    // OnClick, Down does not.
    EXPECT_EQ(logic.ItemIndex(), 10);
    EXPECT_TRUE(logic.KeyDown(Qt::Key_Home, Qt::NoModifier));
    EXPECT_EQ(logic.ItemIndex(), 1);
    EXPECT_EQ(clicks, 2);
    logic.SetMultiSelect(true);
    logic.SelectSingle(2);
    // From 2, two Shift+Down steps select 2 to 4; Ctrl+Down then moves to 5 without selecting and
    // Ctrl+Space adds it, making four.
    logic.KeyDown(Qt::Key_Down, Qt::ShiftModifier);
    logic.KeyDown(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(logic.SelCount(), 3);
    logic.KeyDown(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(logic.ItemIndex(), 5);
    EXPECT_EQ(logic.SelCount(), 3) << "Ctrl+Down keeps the selection";
    logic.KeyDown(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(logic.SelCount(), 4);
    EXPECT_FALSE(logic.KeyDown(Qt::Key_Delete, Qt::NoModifier)) << "Delete without a search text is not ours";
}

TEST_F(uDiaLstLogicTest, TypeAheadFoldsAccentsAndCase)
{
    FillMixed();
    // The "u" already matches "Ü" after folding, and the upper-case "N" matches like "n".
    for (const char *ch : {"u", "N", "n"})
        EXPECT_TRUE(logic.KeyPressUTF8(ch));
    EXPECT_EQ(logic.SearchText(), "uNn");
    EXPECT_EQ(logic.ItemIndex(), 4) << "\"uNn\" finds \"Ünnepi\"";
    EXPECT_EQ(clicks, 3) << "every search jump is a click";
    logic.SetSearchText({});
    logic.KeyPressUTF8("á");
    logic.KeyPressUTF8("l");
    EXPECT_EQ(logic.ItemIndex(), 1) << "\"ál\" finds \"Áldjon\" from the top";
    logic.KeyDown(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(logic.ItemIndex(), 2) << "the next match: verse 2 of the same song";
    logic.KeyDown(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(logic.ItemIndex(), 1);
    logic.KeyPressUTF8("\b");
    EXPECT_EQ(logic.SearchText(), "á");
}

TEST_F(uDiaLstLogicTest, DigitsFindTheSongNumberOnly)
{
    FillMixed();
    // Digits are matched against the song number at the start of a title: "1" first reaches song
    // 12 at row 1.
    logic.KeyPressUTF8("1");
    EXPECT_EQ(logic.ItemIndex(), 1);
    logic.KeyPressUTF8("3");
    EXPECT_EQ(logic.ItemIndex(), 4) << "\"13\" finds song 130, not a 13 elsewhere";
    logic.SetSearchText({});
    logic.KeyPressUTF8("2");
    EXPECT_EQ(logic.ItemIndex(), 10) << "no song begins with 2; a jump is no verse, so its text \"0/2\" counts";
}

TEST_F(uDiaLstLogicTest, SearchTextTimesOutAfterFiveSeconds)
{
    FillMixed();
    logic.KeyPressUTF8("x");
    // Forty-nine ticks of 100 ms make 4900 ms and keep the text; the fiftieth reaches 5000 ms and
    // clears it.
    for (int t = 0; t < 49; ++t)
        logic.TimerTick(100);
    EXPECT_EQ(logic.SearchText(), "x");
    logic.TimerTick(100);
    EXPECT_EQ(logic.SearchText(), "");
}

TEST_F(uDiaLstLogicTest, SearchCaretEditsByCharacter)
{
    logic.KeyPressUTF8("ő");
    // The caret counts characters, not UTF-8 bytes: after "őz" it stands at 2, two steps left
    // bring it to 0, "ű" goes in there and leaves it at 1, and deleting removes the "ő" after it.
    logic.KeyPressUTF8("z");
    logic.SearchCaretLeft();
    logic.SearchCaretLeft();
    logic.KeyPressUTF8("ű");
    EXPECT_EQ(logic.SearchText(), "űőz");
    EXPECT_EQ(logic.SearchCaret(), 1);
    logic.SearchDeleteChar();
    EXPECT_EQ(logic.SearchText(), "űz");
    logic.SetSearchEnabled(false);
    EXPECT_EQ(logic.SearchText(), "");
    EXPECT_FALSE(logic.KeyPressUTF8("a"));
}

TEST_F(uDiaLstLogicTest, SearchBarScrollsToKeepTheCaretInView)
{
    logic.SetSearchBarWidth(80);
    // Fifteen characters do not fit in an 80 pixel bar, so the bar scrolls.
    for (const char *ch : {"á", "r", "v", "í", "z", "t", "ű", "r", "ő", " ", "t", "ü", "k", "ö", "r"})
        logic.KeyPressUTF8(ch);
    EXPECT_GT(logic.SearchScroll(), 0);
    tRecordingCanvas canvas(QSize(80, 22));
    const int caretX = logic.PaintSearchBar(canvas, QSize(80, 22));
    EXPECT_LE(caretX, 80 - 15 + 4) << "the caret stays inside the bar";
    for (int i = 0; i < 15; ++i)
        logic.SearchCaretLeft();
    EXPECT_EQ(logic.SearchScroll(), 0) << "back at the start the whole beginning shows";
}

TEST_F(uDiaLstLogicTest, MarkColumnsByPositionAndMode)
{
    FillMixed();
    logic.SetShowSkip(true);
    logic.SetSoundColumns(true);
    struct Case {
        bool edit;
        int x;
        tDiaLstColumn column;
    } cases[] = {
        {false, 0, tDiaLstColumn::Skip},  {false, 8, tDiaLstColumn::Skip},  {false, 9, tDiaLstColumn::None},
        {true, 8, tDiaLstColumn::Skip},   {true, 9, tDiaLstColumn::Pair},   {true, 16, tDiaLstColumn::Pair},
        {true, 17, tDiaLstColumn::Sound}, {true, 25, tDiaLstColumn::SoundForward}, {true, 33, tDiaLstColumn::None},
    };
    // With both columns on, normal mode has only the skip column, x 0 to 8; edit mode adds pair
    // from 9, sound from 17 and sound-forward from 25, and nothing from 33.
    for (const Case &c : cases) {
        logic.SetEditMode(c.edit);
        EXPECT_EQ(logic.ColumnAt(c.x), c.column) << c.edit << " x=" << c.x;
    }
    // Hiding the skip column moves the others left, so x 8 falls into the pair column.
    logic.SetShowSkip(false);
    EXPECT_EQ(logic.ColumnAt(8), tDiaLstColumn::Pair);
}

TEST_F(uDiaLstLogicTest, SoundClickIsQueuedAndChecksTheRowStillHoldsItsSlide)
{
    FillMixed();
    logic.SetSoundColumns(true);
    logic.SetShowSkip(true);
    logic.SetEditMode(true);
    logic.SetSoundFile(2, "harang.wav");
    const int y2 = logic.RowRect(2).center().y();
    // x 20 falls in the sound column of this layout; the click only posts the work.
    logic.MouseDown(20, y2, Qt::NoModifier);
    EXPECT_EQ(logic.GetSoundMode(2), tSoundMode::None) << "nothing before the queued call runs";
    RunPosted();
    // With a sound file the queued clicks cycle the mode from None to Play and then to Off; x 28
    // hits the forward column.
    EXPECT_EQ(logic.GetSoundMode(2), tSoundMode::Play);
    logic.MouseDown(20, y2, Qt::NoModifier);
    RunPosted();
    EXPECT_EQ(logic.GetSoundMode(2), tSoundMode::Off);
    logic.MouseDown(28, y2, Qt::NoModifier);
    RunPosted();
    EXPECT_TRUE(logic.IsSoundForward(2));

    logic.SetSoundMode(3, tSoundMode::Play);
    logic.MouseDown(20, logic.RowRect(3).center().y(), Qt::NoModifier);
    RunPosted();
    EXPECT_EQ(logic.GetSoundMode(3), tSoundMode::None) << "no sound file: mode 0";

    logic.SetSoundFile(4, "a.wav");
    logic.MouseDown(20, logic.RowRect(4).center().y(), Qt::NoModifier);
    // After the delete, row 4 holds what was row 5, so the queued call finds a different slide
    // there.
    logic.Items().Delete(4);
    RunPosted();
    EXPECT_EQ(logic.Items().GetSoundMode(4), tSoundMode::None) << "the row moved on: the queued click does nothing";

    bool asked = false;
    // A handler that sets handled takes the click over, and the mode is left as it was.
    logic.OnSoundClick = [&](int row, bool &handled) {
        asked = row == 2;
        handled = true;
    };
    logic.MouseDown(20, y2, Qt::NoModifier);
    RunPosted();
    EXPECT_TRUE(asked);
    EXPECT_EQ(logic.GetSoundMode(2), tSoundMode::Off) << "a handled click changes nothing";
}

TEST_F(uDiaLstLogicTest, QueuedClickAfterTheListIsGoneDoesNothing)
{
    bool asked = false;
    {
        tDiaLstLogic gone;
        gone.SetViewSize(QSize(400, 300));
        gone.Post = [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
        gone.OnSoundClick = [&asked](int, bool &) { asked = true; };
        gone.SetSoundColumns(true);
        gone.SetEditMode(true);
        gone.Items().Add(f.Verse(0, 0));
        // The click posts one queued call, which runs only after the list has been destroyed.
        gone.MouseDown(12, gone.RowRect(0).center().y(), Qt::NoModifier);
        ASSERT_EQ(posted.size(), 1u);
    }
    RunPosted();
    EXPECT_FALSE(asked);
}

TEST_F(uDiaLstLogicTest, PairSoundModeAndForwardGoToTheHead)
{
    FillMixed();
    logic.SetSoundColumns(true);
    logic.Items().SetDblDia(1, true);
    logic.SetSoundMode(1, tSoundMode::Play);
    // Rows 1 and 2 form a pair: the second half reports the head's mode, and forward set through
    // row 2 is stored on row 1.
    EXPECT_EQ(logic.GetPairSoundMode(2), tSoundMode::Play);
    logic.SetPairSoundForward(2, true);
    EXPECT_TRUE(logic.IsSoundForward(1));
    EXPECT_FALSE(logic.IsSoundForward(2));
    logic.SetSoundColumns(false);
    EXPECT_EQ(logic.GetSoundMode(1), tSoundMode::None);
}

TEST_F(uDiaLstLogicTest, LimitMarkersDragAndKeepTenPixelsApart)
{
    logic.SetShowLimits(true);
    // Limits are percentages of the view height: 20 % of 300 puts marker 1 at y 60, where x 396 by
    // the right edge grabs it.
    logic.SetLstLimit1(20);
    logic.SetLstLimit2(60);
    logic.MouseDown(396, 60, Qt::NoModifier); // marker 1 sits at y 60
    EXPECT_EQ(logic.DraggedMarker(), 1);
    // y 500 lies below the 300 pixel view, so the limit clamps to 100 %.
    logic.MouseMove(396, 500);
    EXPECT_EQ(logic.LstLimit1(), 100) << "clamped";
    // y 180 is 60 % of 300, the place where marker 2 also sits, so the paint below must separate
    // them.
    logic.MouseMove(396, 180);
    EXPECT_EQ(logic.LstLimit1(), 60);
    tRecordingCanvas canvas(QSize(400, 300));
    logic.PaintRows(canvas);
    EXPECT_EQ(logic.LstLimit1(), 60) << "the dragged marker stays";
    EXPECT_GE(std::abs(300 * logic.LstLimit2() / 100 - 180), 10) << "the other one makes room";
    logic.MouseUp();
    EXPECT_EQ(logic.DraggedMarker(), 0);
}

TEST_F(uDiaLstLogicTest, WheelAndScrolling)
{
    for (int i = 0; i < 40; ++i)
        logic.Items().Add(f.Verse(0, i % 3));
    logic.Items().SetFlags(0, 0);
    // A wheel delta of -240 is two notches of 120 and scrolls two rows down; +480 scrolls back and
    // stops at 0.
    logic.MouseWheel(-240);
    EXPECT_EQ(logic.TopIndex(), 2);
    logic.MouseWheel(480);
    EXPECT_EQ(logic.TopIndex(), 0);
    logic.MouseWheel(-120 * 100);
    EXPECT_GT(logic.TopIndex(), 0);
    EXPECT_LT(logic.TopIndex(), 40);
    const int lastTop = logic.TopIndex();
    EXPECT_FALSE(logic.RowRect(39).isEmpty()) << "scrolled to the end, the last row is in view";
    logic.SetItemIndex(3);
    EXPECT_EQ(logic.TopIndex(), 3) << "a current row above the view scrolls to the top";
    logic.SetItemIndex(39);
    EXPECT_LE(logic.TopIndex(), lastTop);
    EXPECT_LT(logic.RowRect(39).bottom(), 300) << "the current row is the last one that fits entirely";
    // Adding the height of row 38 reaches the view's bottom, so the view could hold no further row
    // above 39 and the top is no higher than needed.
    EXPECT_GE(logic.RowRect(39).bottom() + logic.RowHeight(38), 299);
}

TEST_F(uDiaLstLogicTest, RowHeightsAreSmallerForSeparatorsAndJumps)
{
    FillMixed();
    // Row 0 is a separator, 9 a missing entry and 10 a jump; they share one smaller height, and
    // indices outside the list give 0.
    EXPECT_GT(logic.RowHeight(1), logic.RowHeight(0));
    EXPECT_EQ(logic.RowHeight(0), logic.RowHeight(10));
    EXPECT_EQ(logic.RowHeight(0), logic.RowHeight(9));
    EXPECT_EQ(logic.RowHeight(-1), 0);
    EXPECT_EQ(logic.RowHeight(11), 0);
}

} // namespace
