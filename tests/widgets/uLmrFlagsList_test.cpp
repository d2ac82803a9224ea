/*
 * Tests tLmrFlagsList, a list whose rows each hold a text and a 32-bit flag word. It shows one
 * check box per column for the low bits, a current row and column, a first visible row and a
 * scroll bar. Keys, clicks and wheel events go to the widget Surface() returns, which holds the
 * focus. The fixture gives five rows, three columns and 20-pixel rows in a surface 60 pixels high,
 * so three rows show at a time.
 */
#include "store/uLmrFlagsList.h"

#include "core/uControlBase.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A list of five rows and three columns at 20 pixels a row, shown and focused.
class uLmrFlagsListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two frame widths are added so the surface itself is exactly 60 pixels high, as checked
        // below.
        list.resize(300, 20 * 3 + 2 * list.frameWidth());
        list.SetItemHeight(20);
        list.SetColCount(3);
        list.SetRowCount(5);
        for (int i = 0; i < 5; ++i)
            list.SetItemText(i, "Kötet " + std::to_string(i));
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        ASSERT_EQ(list.Surface()->height(), 60);
        list.activateWindow();
        list.Surface()->setFocus();
    }
    // Sends a key and tells whether the list consumed it.
    bool Key(Qt::Key key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list.Surface(), &e);
        // isAccepted after sendEvent tells whether the list's key handler took the key.
        return e.isAccepted();
    }
    void Click(int x, int y) { QTest::mouseClick(list.Surface(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y)); }

    tLmrFlagsList list;
};

TEST_F(uLmrFlagsListTest, TheArrowKeysMoveTheCellAndSpaceTogglesIt)
{
    EXPECT_EQ(list.RowIndex(), -1);
    EXPECT_TRUE(Key(Qt::Key_Down)) << "from no row Down goes to row 0";
    EXPECT_EQ(list.RowIndex(), 0);
    EXPECT_TRUE(Key(Qt::Key_Up)) << "consumed also when nothing moves";
    EXPECT_EQ(list.RowIndex(), 0);
    // Three Rights stop at column 2, and Space sets bit 2 (4). Left goes to column 1, and three
    // Spaces toggle bit 1 on, off and on, giving 4 | 2 = 6.
    EXPECT_TRUE(Key(Qt::Key_Right));
    EXPECT_TRUE(Key(Qt::Key_Right));
    EXPECT_TRUE(Key(Qt::Key_Right));
    EXPECT_EQ(list.ColIndex(), 2) << "stops at the last column";
    EXPECT_TRUE(Key(Qt::Key_Space));
    EXPECT_EQ(list.GetFlags(0), 4u);
    EXPECT_TRUE(Key(Qt::Key_Left));
    EXPECT_TRUE(Key(Qt::Key_Space));
    EXPECT_TRUE(Key(Qt::Key_Space));
    EXPECT_TRUE(Key(Qt::Key_Space));
    EXPECT_EQ(list.GetFlags(0), 6u);
    EXPECT_FALSE(Key(Qt::Key_A)) << "other keys pass on";
    EXPECT_FALSE(Key(Qt::Key_Return));

    // Down past the three visible rows scrolls the current row into view.
    for (int i = 0; i < 10; ++i)
        Key(Qt::Key_Down);
    // Ten Downs stop at the last row, 4; with three rows visible, the first shown row becomes 4 -
    // 3 + 1 = 2.
    EXPECT_EQ(list.RowIndex(), 4);
    EXPECT_EQ(list.TopIndex(), 2);
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Up);
    EXPECT_EQ(list.TopIndex(), 0);
}

struct tClickCase {
    int x, y;
    int row;           // the current row after the click
    uint32_t flags;    // the clicked row's flag word after the click
    int colIndex;      // ColIndex after the click
};

// The cases run in order and the flags add up. A click anywhere in a row makes it current, but
// only a click inside a box toggles its bit and moves ColIndex, as {30,25} between boxes and
// {9,45} left of box 0 show. Row 2 ends at 2 | 4 = 6 after boxes 1 and 2.
TEST_F(uLmrFlagsListTest, AClickTogglesTheBoxUnderItOnly)
{
    // h = 20: column 0 spans x 10..29, column 1 x 50..69, column 2 x 90..109.
    const tClickCase cases[] = {
        {10, 5, 0, 0x1, 0},  {29, 5, 0, 0x0, 0},  {30, 25, 1, 0x0, 0}, {49, 25, 1, 0x0, 0},
        {50, 25, 1, 0x2, 1}, {69, 45, 2, 0x2, 1}, {9, 45, 2, 0x2, 1},  {109, 45, 2, 0x6, 2},
        {110, 5, 0, 0x0, 2}, {200, 5, 0, 0x0, 2},
    };
    for (const tClickCase &c : cases) {
        Click(c.x, c.y);
        EXPECT_EQ(list.RowIndex(), c.row) << c.x << "," << c.y;
        EXPECT_EQ(list.GetFlags(c.row), c.flags) << c.x << "," << c.y;
        EXPECT_EQ(list.ColIndex(), c.colIndex) << c.x << "," << c.y;
    }
    // Clicks leave the focus on the surface.
    EXPECT_TRUE(list.Surface()->hasFocus());
}

TEST_F(uLmrFlagsListTest, AClickBelowTheLastRowChangesNothing)
{
    list.SetTopIndex(3);
    Click(15, 45); // row 3 + 2 = 5 does not exist
    EXPECT_EQ(list.RowIndex(), -1);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list.GetFlags(i), 0u);
    Click(15, 25); // row 4
    EXPECT_EQ(list.RowIndex(), 4);
    // x 15 lies in box 0, so bit 0 of row 4 is set.
    EXPECT_EQ(list.GetFlags(4), 1u);
}

TEST_F(uLmrFlagsListTest, TheWheelAndTheScrollBarMoveTheFirstRow)
{
    QWheelEvent down(QPointF(5, 5), list.Surface()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -240),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.Surface(), &down);
    EXPECT_EQ(list.TopIndex(), 2) << "one row per notch";
    QWheelEvent up(QPointF(5, 5), list.Surface()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 600), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    // 600 is five notches up; the first row stops at 0.
    QApplication::sendEvent(list.Surface(), &up);
    EXPECT_EQ(list.TopIndex(), 0);
    list.Surface()->repaint();
    // Maximum = rows - height div 2h = 5 - 60 div 40.
    EXPECT_EQ(list.ScrollBar()->maximum(), 4);
    EXPECT_EQ(list.ScrollBar()->pageStep(), 1);
    list.ScrollBar()->setValue(3);
    EXPECT_EQ(list.TopIndex(), 3);
}

TEST_F(uLmrFlagsListTest, IndexSettersClampAndCountsRefuseWhatIsOutOfRange)
{
    // Row 3 is current, then two rows leave row 1 current, and -1 rows is refused. The index
    // setters clamp: row 9 to 1, column 7 to 2, column -3 to 0, and the first row to the last row,
    // 1.
    list.SetRowIndex(3);
    list.SetRowCount(2);
    EXPECT_EQ(list.RowIndex(), 1) << "shrinking moves the current row to the new last row";
    list.SetRowCount(-1);
    EXPECT_EQ(list.RowCount(), 2);
    list.SetRowIndex(9);
    EXPECT_EQ(list.RowIndex(), 1);
    list.SetColIndex(7);
    EXPECT_EQ(list.ColIndex(), 2);
    list.SetColIndex(-3);
    EXPECT_EQ(list.ColIndex(), 0);
    list.SetTopIndex(9);
    EXPECT_EQ(list.TopIndex(), 1);

    // A column count of 0 is accepted and 32 is refused; the flag word still stores bits that no
    // column shows.
    list.SetColCount(32);
    EXPECT_EQ(list.ColCount(), 3) << "32 columns are refused";
    list.SetFlag(0, 5, true); // no box shows bit 5, yet it is stored
    EXPECT_EQ(list.GetFlags(0), 0x20u);
    EXPECT_TRUE(list.GetFlag(0, 5));
    list.SetColCount(0);
    EXPECT_EQ(list.ColCount(), 0);

    list.SetItemHeight(0);
    EXPECT_GT(list.ItemHeight(), 5) << "measured from the font";
}

TEST_F(uLmrFlagsListTest, AccessorsOutsideTheRowsOrBitsThrow)
{
    // Returns the message of an out_of_range thrown by call, or "no error"; other exceptions pass
    // through.
    const auto message = [](auto &&call) {
        try {
            call();
        } catch (const std::out_of_range &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { list.SetItemText(-1, "x"); }), "Invalid index");
    EXPECT_EQ(message([&] { list.GetItemText(5); }), "Invalid index");
    EXPECT_EQ(message([&] { list.SetFlags(5, 1); }), "Invalid index");
    // Bits run from 0 to 31: 32 and -1 fail, while 31 passes the bit check and fails only on row
    // 9.
    EXPECT_EQ(message([&] { list.GetFlag(0, 32); }), "Invalid flag index");
    EXPECT_EQ(message([&] { list.SetFlag(9, -1, true); }), "Invalid flag index") << "the bit is checked first";
    EXPECT_EQ(message([&] { list.SetFlag(9, 31, true); }), "Invalid index");
}

// With no rows, the arrow and space keys are still consumed but change nothing, and the grabbed
// surface is all Base colour.
TEST_F(uLmrFlagsListTest, AnEmptyListIgnoresTheKeysAndPaintsOnlyBackground)
{
    list.SetRowCount(0);
    EXPECT_EQ(list.RowIndex(), -1);
    EXPECT_TRUE(Key(Qt::Key_Down));
    EXPECT_TRUE(Key(Qt::Key_Space));
    EXPECT_EQ(list.RowIndex(), -1);
    const QImage image = list.Surface()->grab().toImage();
    const QRgb back = list.palette().color(QPalette::Base).rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), back) << x << "," << y;
}

TEST_F(uLmrFlagsListTest, PaintsBoxesCrossesAndTheCurrentRow)
{
    // Row 0 has bit 0 set and row 1 has bits 1 and 2; the current cell is row 1, column 2.
    list.SetFlags(0, 0x1);
    list.SetFlags(1, 0x6);
    list.SetRowIndex(1);
    list.SetColIndex(2);
    const QImage image = list.Surface()->grab().toImage();
    QDir().mkpath(QDir::temp().filePath("lumora-setup"));
    // Saved in a temporary folder to look at by eye.
    image.save(QDir::temp().filePath("lumora-setup/flagslist.png"));
    const QPalette pal = list.palette();
    const QRgb base = pal.color(QPalette::Base).rgb(), ink = pal.color(QPalette::Text).rgb();
    const QRgb highlight = pal.color(QPalette::Highlight).rgb();
    EXPECT_EQ(image.pixel(12, 12), ink) << "box 0 of row 0 is crossed: its centre lies on the diagonals";
    EXPECT_EQ(image.pixel(52, 12), ink) << "the outline of box 1";
    EXPECT_EQ(image.pixel(60, 10), base) << "box 1 of row 0 is empty";
    EXPECT_EQ(image.pixel(5, 30), highlight) << "the current row is highlighted";
    EXPECT_EQ(image.pixel(60, 30), base) << "the lines of the current row have the window colour";
    int textInk = 0;
    // x 130 to 199 of row 0 lies right of the last box, which ends at 109, where the row's text
    // goes.
    for (int x = 130; x < 200; ++x)
        for (int y = 0; y < 20; ++y)
            textInk += image.pixel(x, y) != base;
    EXPECT_GT(textInk, 10) << "the row's text is drawn after the boxes";
}

} // namespace
