/*
 * Tests for the slide list widget `tDiaLst` with real Qt events: keys, mouse clicks, wheel,
 * type-ahead search, the vertical and sideways scroll bars, and how many rows each paint draws.
 * Events go to the list's `Surface()`, the control that paints the rows. The results are read back
 * through `Logic()`, the `tDiaLstLogic` behind the widget, and through the `OnClick`/`OnDblClick`
 * callbacks. Child widgets such as the scroll bars and the search panel and its buttons are found
 * by object name. The last tests swap in a counting logic subclass through the constructor taking
 * a logic, to count row drawing during paints.
 */
#include "display/uDiaLst.h"

#include "DiaLstFixture.h"
#include "core/uControlBase.h"
#include "display/uCanvas.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/EventCounter.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Each test gets a shown, focused 460 by 220 list of 28 rows. Row 0 is a separator, rows 1–3 are
// verses of one song, row 4 is a free text, rows 5–6 are verses of a second song, row 7 is a
// picture, and rows 8–27 repeat the first song's verses so the list is taller than the view.
class uDiaLstTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        list.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        list.resize(460, 220);
        tTxList &items = list.Items();
        items.Add(f.Separator("Bevonulás"));
        for (int v = 0; v < 3; ++v)
            items.Add(f.Verse(0, v));
        items.Add(f.FreeText("Hirdetés: Vasárnap/délelőtt", {"Ma este szentmise"}));
        for (int v = 0; v < 2; ++v)
            items.Add(f.Verse(1, v));
        items.Add(f.Picture("C:\\Képek\\templom.jpg"));
        for (int i = 0; i < 20; ++i)
            items.Add(f.Verse(0, i % 3));
        // The counters record how often the list reports a click or a double-click. The tests
        // compare them with the events they sent.
        list.OnClick = [this] { ++clicks; };
        list.OnDblClick = [this] { ++dblClicks; };
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        // Waiting for exposure and processing pending events lets layout settle, so row rects and
        // the surface size are final before the tests map points.
        QApplication::processEvents();
        list.SetFocus();
    }
    tControlBase *Surface() { return list.Surface(); }
    // A point in surface coordinates in the middle of a row, 80 px from the left unless x is
    // given. A small x lands in the skip column.
    QPoint RowPoint(int row, int x = 80) { return QPoint(x, list.Logic().RowRect(row).center().y()); }
    // Sends a vertical wheel event at (50, 50) on the surface. A delta of 120 is one standard
    // notch, and a negative delta scrolls down.
    void Wheel(int delta)
    {
        const QPointF at(50, 50);
        QWheelEvent event(at, Surface()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Surface(), &event);
    }
    // Typed characters as the keyboard delivers them (QTest::keyClicks knows ASCII only).
    void Type(const QString &text)
    {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(Surface(), &press);
        }
    }
    // The search bar is looked up by object name, and the tests read its visibility to tell
    // whether a search is active.
    QWidget *SearchPanel() { return list.findChild<QWidget *>(QStringLiteral("SearchPanel")); }

    tDiaLstFixture f;
    tDiaLst list;
    int clicks = 0;
    int dblClicks = 0;
};

// Row 0 is a separator, so Home must stop at row 1, the first row that is no separator. End must
// move to row 27 and scroll it into view.
TEST_F(uDiaLstTest, ArrowKeysHomeAndEndMoveTheCurrentRow)
{
    list.Logic().SetItemIndex(1);
    QTest::keyClick(Surface(), Qt::Key_Down);
    EXPECT_EQ(list.Logic().ItemIndex(), 2);
    QTest::keyClick(Surface(), Qt::Key_End);
    EXPECT_EQ(list.Logic().ItemIndex(), list.Logic().Count() - 1);
    EXPECT_GT(list.Logic().TopIndex(), 0) << "End scrolls the last row into view";
    QTest::keyClick(Surface(), Qt::Key_Home);
    EXPECT_EQ(list.Logic().ItemIndex(), 1) << "Home lands on the first row that is no separator";
    EXPECT_EQ(list.Logic().TopIndex(), 1) << "the current row becomes the first visible one";
    EXPECT_EQ(clicks, 2);
}

// The chained handler sees every key before the list does.
TEST_F(uDiaLstTest, ChainedKeyHandlerRunsFirstAndMayConsume)
{
    list.Logic().SetItemIndex(1);
    std::vector<int> seen;
    // Returning true consumes the key, so Down leaves the current row at 1. Up returns false, is
    // handled by the list, and is still recorded.
    list.OnChainKeyDown = [&](int key, Qt::KeyboardModifiers) {
        seen.push_back(key);
        return key == Qt::Key_Down;
    };
    QTest::keyClick(Surface(), Qt::Key_Down);
    EXPECT_EQ(list.Logic().ItemIndex(), 1);
    QTest::keyClick(Surface(), Qt::Key_Up);
    EXPECT_EQ(seen, (std::vector<int>{Qt::Key_Down, Qt::Key_Up}));
    list.OnChainKeyDown = {}; // seen ends here; the list lives on until the fixture ends
}

// A single click moves the current row and reports one click. A double-click reports one open, and
// the surface must keep the keyboard focus.
TEST_F(uDiaLstTest, MouseClickSelectsAndDoubleClickOpens)
{
    QTest::mouseClick(Surface(), Qt::LeftButton, Qt::NoModifier, RowPoint(5));
    EXPECT_EQ(list.Logic().ItemIndex(), 5);
    EXPECT_EQ(clicks, 1);
    QTest::mouseDClick(Surface(), Qt::LeftButton, Qt::NoModifier, RowPoint(6));
    EXPECT_EQ(dblClicks, 1);
    EXPECT_TRUE(Surface()->hasFocus());
}

// `RowAt` takes points in the list's own coordinates, so surface points are mapped first. The
// second argument decides what a point below the last row gives.
TEST_F(uDiaLstTest, RowAtMapsControlPointsToRows)
{
    const QPoint onRow3 = Surface()->mapTo(&list, RowPoint(3));
    EXPECT_EQ(list.RowAt(onRow3, true), 3);
    // Points above the surface and on the vertical scroll bar are no row.
    EXPECT_EQ(list.RowAt(QPoint(5, -3), false), -1) << "above the surface";
    const int scrollBarX = list.findChild<QScrollBar *>(QStringLiteral("ScrollBar"))->geometry().center().x();
    EXPECT_EQ(list.RowAt(QPoint(scrollBarX, onRow3.y()), false), -1) << "on the scroll bar";
    list.Items().Clear();
    list.Items().Add(f.Verse(0, 0));
    // With a single row left, a point below it gives the count (1) when the flag is false and -1
    // when it is true.
    EXPECT_EQ(list.RowAt(Surface()->mapTo(&list, QPoint(10, 150)), false), 1) << "below the last row: the count";
    EXPECT_EQ(list.RowAt(Surface()->mapTo(&list, QPoint(10, 150)), true), -1);
}

// With the skip column shown, x 3 lies inside it. Clicking there toggles the row's skip state
// instead of only selecting the row.
TEST_F(uDiaLstTest, ClickOnTheSkipColumnTogglesAndDoubleClickThereDoesNotOpen)
{
    list.Logic().SetShowSkip(true);
    // The mouse is moved first so the surface can set the skip cursor before the click.
    QTest::mouseMove(Surface(), RowPoint(2, 3));
    QTest::mouseClick(Surface(), Qt::LeftButton, Qt::NoModifier, RowPoint(2, 3));
    EXPECT_TRUE(list.Logic().IsSkipped(2));
    EXPECT_EQ(Surface()->cursor().shape(), Qt::BitmapCursor) << "the skip cursor over its column";
    // A double-click in the skip column must not open the row.
    QTest::mouseDClick(Surface(), Qt::LeftButton, Qt::NoModifier, RowPoint(2, 3));
    EXPECT_EQ(dblClicks, 0);
}

// In multi-select a Shift-click extends from the anchor and Ctrl-click adds one row. From row 1,
// Shift-clicking row 4 selects 1–4, four rows, and Ctrl-clicking row 6 makes five.
TEST_F(uDiaLstTest, CtrlAndShiftClicksSelectInMultiSelect)
{
    list.Logic().SetMultiSelect(true);
    QTest::mouseClick(Surface(), Qt::LeftButton, Qt::NoModifier, RowPoint(1));
    QTest::mouseClick(Surface(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(4));
    EXPECT_EQ(list.Logic().SelCount(), 4);
    QTest::mouseClick(Surface(), Qt::LeftButton, Qt::ControlModifier, RowPoint(6));
    EXPECT_EQ(list.Logic().SelCount(), 5);
    // Shift+Down moves on from the last clicked row, 6, to 7.
    QTest::keyClick(Surface(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(list.Logic().ItemIndex(), 7);
}

// -360, three notches of 120, moves the top row from 0 to 3, and +120 moves it back one. The
// scroll bar follows the list after events are processed, and setting the bar moves the list in
// turn.
TEST_F(uDiaLstTest, WheelScrollsThreeRowsAPerNotchAndMovesTheScrollBar)
{
    Wheel(-360);
    EXPECT_EQ(list.Logic().TopIndex(), 3);
    QApplication::processEvents();
    EXPECT_EQ(list.findChild<QScrollBar *>(QStringLiteral("ScrollBar"))->value(), 3);
    Wheel(120);
    EXPECT_EQ(list.Logic().TopIndex(), 2);
    list.findChild<QScrollBar *>(QStringLiteral("ScrollBar"))->setValue(5);
    EXPECT_EQ(list.Logic().TopIndex(), 5) << "the scroll bar moves the list";
}

TEST_F(uDiaLstTest, TypeAheadShowsTheSearchBarAndFindsRowsIgnoringAccents)
{
    EXPECT_FALSE(SearchPanel()->isVisible());
    // Typing letters on the surface starts a search and shows the search bar. The accentless
    // "unnep" finds row 5, the first row of the second song.
    QTest::keyClicks(Surface(), QStringLiteral("unnep"));
    EXPECT_EQ(list.Logic().SearchText(), "unnep");
    EXPECT_EQ(list.Logic().ItemIndex(), 5);
    EXPECT_TRUE(SearchPanel()->isVisible());
    QTest::keyClick(Surface(), Qt::Key_Backspace);
    EXPECT_EQ(list.Logic().SearchText(), "unne");
    // `QTest::keyClicks` sends only ASCII, so the accented "é" goes through `Type`. The current
    // row stays on row 5, which still matches "unnepi é".
    Type(QStringLiteral("pi é"));
    EXPECT_EQ(list.Logic().SearchText(), "unnepi é");
    EXPECT_EQ(list.Logic().ItemIndex(), 5);
    // Ctrl+Down jumps to the next match, row 6, and the panel's previous button below goes back to
    // row 5.
    QTest::keyClick(Surface(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(list.Logic().ItemIndex(), 6);

    list.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    list.grab().save(QDir::temp().filePath(QStringLiteral("lumora-dialst/widget-search.png")));

    // Closing the search through its button clears the text and hides the panel.
    list.findChild<QToolButton *>(QStringLiteral("SearchPrev"))->click();
    EXPECT_EQ(list.Logic().ItemIndex(), 5);
    list.findChild<QToolButton *>(QStringLiteral("SearchClose"))->click();
    EXPECT_EQ(list.Logic().SearchText(), "");
    EXPECT_FALSE(SearchPanel()->isVisible());
}

// Fifty ticks of 100 ms add up to 5000 ms, after which the typed search is dropped and its panel
// hidden.
TEST_F(uDiaLstTest, TheSearchTimerClearsTheTextAfterFiveSeconds)
{
    QTest::keyClicks(Surface(), QStringLiteral("x"));
    for (int i = 0; i < 50; ++i)
        list.Logic().TimerTick(100);
    EXPECT_FALSE(SearchPanel()->isVisible());
}

// The right edge of the drawn text that ends with tail; 0 when none is drawn.
int RightOfText(tDiaLst &list, const QString &tail)
{
    // Paints at the surface's current size, so a shown side bar, which takes height from the
    // surface, is reflected.
    tRecordingCanvas canvas(list.Surface()->size());
    list.Logic().PaintRows(canvas);
    for (const tCanvasCall &call : canvas.Calls(tCanvasOp::Text))
        if (call.name.endsWith(tail))
            return call.rect.right();
    return 0;
}

// A row wider than the view: with sideways scrolling on, a bar under the rows moves them left as far as the widest
// row needs, so that its end comes into view; without it (the song lists) there is no bar and the row is cut.
TEST_F(uDiaLstTest, SideScrollBringsTheEndOfAWideRowIntoView)
{
    // The new row 0 is wider than the 460 px list. Before side scrolling is turned on, its end
    // must lie past the view's right edge.
    list.Items().Insert(0, f.FreeText("Hirdetés: Vasárnap/délelőtt",
                                      {"Ma este hét órakor szentmise a plébániatemplomban, utána szentségimádás a "
                                       "kápolnában, a nap végén"}));
    QApplication::processEvents();
    auto *bar = list.findChild<QScrollBar *>(QStringLiteral("SideScrollBar"));
    ASSERT_NE(bar, nullptr);
    // The view width is taken before side scrolling is on. The bar then takes height, not width,
    // from the surface.
    const int view = Surface()->width();
    const QString tail = QStringLiteral("a nap végén)");
    EXPECT_FALSE(bar->isVisible()) << "off";
    EXPECT_GT(RightOfText(list, tail), view) << "cut";

    list.Logic().SetSideScroll(true);
    // The bar appears only after a paint has measured the wide row, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); })) << "shown once the row is drawn";
    // The bar's range is the widest row's width less the surface width, so at its maximum that
    // row's end meets the right edge.
    EXPECT_EQ(bar->maximum(), list.Logic().ContentWidth() - Surface()->width());
    EXPECT_LT(Surface()->height(), 220) << "the bar takes its room under the rows";
    bar->setValue(bar->maximum());
    EXPECT_EQ(list.Logic().LeftOffset(), bar->maximum());
    const int right = RightOfText(list, tail);
    EXPECT_GT(right, view - 20) << "scrolled no further than the row needs";
    EXPECT_LE(right, view) << "the row's end in view";
    const QImage shot = list.grab().toImage();
    EXPECT_GT(DrawnColours(shot), 8u);
    shot.save(QDir::temp().filePath(QStringLiteral("lumora-dialst/widget-side-scroll.png")));

    // Offsets past the bar's maximum are clamped to it.
    list.Logic().SetLeftOffset(100000);
    EXPECT_EQ(list.Logic().LeftOffset(), bar->maximum()) << "never beyond the widest row";
    // Once the list is wide enough for every row, the bar hides and the offset returns to 0.
    list.resize(2000, 220);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible()) << "every row fits";
    EXPECT_EQ(list.Logic().LeftOffset(), 0);
}

// The slide list with a logic that counts the rows it draws; a row is measured as it is drawn.
class tCountingLogic : public tDiaLstLogic {
public:
    int drawn = 0;
    // Counts every row drawn, then draws it as the base logic does.
    void DrawItem(tCanvas &canvas, int i, const QRect &r, int state) override
    {
        ++drawn;
        tDiaLstLogic::DrawItem(canvas, i, r, state);
    }
};

class tCountingList : public tDiaLst {
public:
    // The list is built around the counting logic, and `Init()` runs in the constructor body once
    // the base class is complete.
    tCountingList() : tDiaLst(std::make_unique<tCountingLogic>(), nullptr) { Init(); }
    // The cast is valid because the logic passed to the base constructor is a `tCountingLogic`.
    tCountingLogic &Counting() { return static_cast<tCountingLogic &>(Logic()); }
};

// One way of changing the hit list: a name for the test and the action run on the filled list.
struct tHitListCase {
    const char *name;
    std::function<void(tDiaLst &list, const std::vector<tTxBase *> &hits)> act;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const tHitListCase &c, std::ostream *os) { *os << c.name; }

// The hits as the song search puts them into its list.
void FillHits(tDiaLst &list, const std::vector<tTxBase *> &hits)
{
    // The clearing and every Add sit between `BeginUpdate` and `EndUpdate`, and the first hit
    // becomes current only after `EndUpdate`.
    tDiaLstLogic &logic = list.Logic();
    logic.BeginUpdate();
    logic.Clear();
    for (tTxBase *hit : hits)
        logic.Items().Add(hit);
    logic.EndUpdate();
    logic.SetItemIndex(0);
}

class uDiaLstHits : public ::testing::TestWithParam<tHitListCase> {};

// Thousands of hits, the first wider than the view, scrolling sideways as the song search's do: filling them in,
// typing or deleting a search letter draws only the rows in view, once per paint; measuring the widths for the
// side bar adds no drawing of its own. The bar still reaches the end of the wide row.
TEST_P(uDiaLstHits, OnlyThePaintsDrawRowsAndOnlyThoseInView)
{
    tDiaLstFixture f;
    std::vector<tTxBase *> hits{f.FreeText("Hirdetés: Vasárnap/délelőtt",
                                           {"Ma este hét órakor szentmise a plébániatemplomban, utána "
                                            "szentségimádás a kápolnában, a nap végén"})};
    // 3001 hits: the wide free text and 3000 verses cycling through the first song's three verses.
    for (int i = 0; i < 3000; ++i)
        hits.push_back(f.Verse(0, i % 3));
    tCountingList list;
    list.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    list.resize(460, 220);
    list.Logic().SetTitleFormat(tTitleFormat::tfIndentFullTitle);
    list.Logic().SetDoubleSlides(false);
    list.Logic().SetSideScroll(true);
    // The list is filled before it is shown. The first wait below lets the initial paint measure
    // the wide hit and show the side bar.
    FillHits(list, hits);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    auto *bar = list.findChild<QScrollBar *>(QStringLiteral("SideScrollBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }));

    // From here on, paints of the surface are counted and the drawn rows are counted from zero, so
    // only the case's action and its repaints are measured.
    tEventCounter paints(QEvent::Paint);
    list.Surface()->installEventFilter(&paints);
    list.Counting().drawn = 0;
    GetParam().act(list, hits);
    ASSERT_TRUE(QTest::qWaitFor([&paints] { return paints.count > 0; }));
    QApplication::processEvents();

    // Row 1 is a verse row. One more than the whole rows that fit allows for a row cut at the
    // bottom; a 200 px view of 18 px rows, for example, allows 12 rows per paint.
    const int rowsInView = list.Logic().ViewHeight() / list.Logic().RowHeight(1) + 1;
    EXPECT_GT(list.Counting().drawn, 0) << "the rows were drawn";
    // Drawing outside paints, such as measuring widths for the side bar, would push the count over
    // this bound.
    EXPECT_LE(list.Counting().drawn, paints.count * rowsInView)
        << paints.count << " paints of " << rowsInView << " rows in view";
    ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); })) << "the wide hit still scrolls sideways";
    bar->setValue(bar->maximum());
    EXPECT_EQ(bar->maximum(), list.Logic().ContentWidth() - list.Surface()->width());
    const int right = RightOfText(list, QStringLiteral("a nap végén)"));
    EXPECT_GT(right, list.Surface()->width() - 20) << "scrolled no further than the row needs";
    EXPECT_LE(right, list.Surface()->width()) << "the row's end in view";
}

// The four actions are: refilling the same hits, typing one search letter, typing one and deleting
// it with backspace, and typing one and then clearing the search text through the logic.
INSTANTIATE_TEST_SUITE_P(
    uDiaLst, uDiaLstHits,
    ::testing::Values(tHitListCase{"TheSameHitsFilledInAgain", FillHits},
                      tHitListCase{"ALetterTyped", [](tDiaLst &list, auto &) { list.KeyPressUTF8("s"); }},
                      tHitListCase{"ALetterTypedAndDeleted",
                                   [](tDiaLst &list, auto &) {
                                       list.KeyPressUTF8("s");
                                       list.KeyPressUTF8("\b");
                                   }},
                      tHitListCase{"TheSearchClosed",
                                   [](tDiaLst &list, auto &) {
                                       list.KeyPressUTF8("s");
                                       list.Logic().SetSearchText({});
                                   }}),
    [](const ::testing::TestParamInfo<tHitListCase> &info) { return std::string(info.param.name); });

} // namespace
