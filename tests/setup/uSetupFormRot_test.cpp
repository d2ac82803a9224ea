/*
 * Checks how the rotation setup page maps projector margins and tilt onto a square preview box,
 * and how the mouse and the edits change them. The free tests drive tScrPreview directly: Layout
 * fits the monitor into the box and brings margins and tilt into range, HitTest picks a drag mode,
 * Drag turns a box-pixel delta into new margins, and Paint records its drawing on a
 * tRecordingCanvas. The fixture tests build a real tSetupPgRot and send it mouse events. Those
 * tests go through LoadSettings, the edits or the mouse, then StoreSettings, and read the result
 * back from tGlobals.
 */
#include "setup/uSetupFormRot.h"

#include "core/uGlobals.h"
#include "display/uCanvas.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// 1920 projector pixels become 256 box pixels, so one box pixel is 7.5 projector pixels and the
// 1080 height becomes 144.
const QSize kFullHd(1920, 1080);

// Takes margins and tilt by value, so whatever Layout writes back into them is dropped and only
// the laid-out preview is returned.
tScrPreview LaidOut(QSize monitor, int o, tRect margins = {}, int32_t tilt = 0)
{
    tScrPreview preview;
    preview.Layout(monitor, o, margins, tilt);
    return preview;
}

TEST(uSetupFormRot, TheMonitorKeepsItsShapeInEveryOrientation)
{
    // Orientations 0 to 7: the 256×144 monitor stays wide and centred on 129 in every one, because
    // only the margins are turned, not the monitor.
    for (int o = 0; o < 8; ++o) {
        const tScrPreview preview = LaidOut(kFullHd, o);
        EXPECT_EQ(preview.Scale(), 1920) << o;
        EXPECT_EQ(preview.MonitorRect(), (tRect{1, 57, 257, 201})) << o;
        // Without margins the picture fills the monitor, whichever way it is turned.
        EXPECT_EQ(preview.PictureRect(), (tRect{1, 57, 257, 201})) << o;
    }
    // A margin shows on the side of the box the orientation turns it to: 240 projector pixels are 32 box pixels.
    struct {
        int o;
        tRect picture;
    } const cases[] = {{0, {33, 57, 257, 201}}, {1, {1, 89, 257, 201}}, {2, {1, 57, 225, 201}}, {4, {1, 57, 225, 201}}};
    for (const auto &c : cases)
        EXPECT_EQ(LaidOut(kFullHd, c.o, {240, 0, 0, 0}).PictureRect(), c.picture) << c.o;
}

TEST(uSetupFormRot, MarginsAndTiltAreBroughtIntoWhatTheMonitorAllows)
{
    // Layout keeps at least 100 projector pixels of picture each way. 1000 + 900 leaves 20 on
    // 1920, 80 too few, so each margin gives up 40. With 0 + 1900, the left margin cannot shrink,
    // so the right gives up all 80. Vertically, 990 on 1080 is 10 over, so each margin gives up 5.
    struct {
        QSize monitor;
        tRect margins;
        int32_t tilt;
        tRect expectedMargins;
        int32_t expectedTilt;
    } const cases[] = {
        {kFullHd, {1000, 0, 900, 0}, 0, {960, 0, 860, 0}, 0},   // 100 pixels of picture remain
        {kFullHd, {0, 0, 1900, 0}, 0, {0, 0, 1820, 0}, 0},      // the left margin would go below 0
        {kFullHd, {10, 500, 10, 490}, 0, {10, 495, 10, 485}, 0}, // vertically the same
        {QSize(1920, 300), {}, 199, {}, 149},                   // the tilt the picture height takes
        {QSize(1920, 300), {}, -199, {}, -149},
        {kFullHd, {100, 100, 100, 100}, 199, {100, 100, 100, 100}, 199},
    };
    for (const auto &c : cases) {
        tRect margins = c.margins;
        int32_t tilt = c.tilt;
        // Layout writes the brought-in margins and tilt back through its arguments. Tilt 199 is
        // cut to ±149 on a 300-high picture, sign kept, but stays 199 on the 880-high picture.
        tScrPreview().Layout(c.monitor, 0, margins, tilt);
        EXPECT_EQ(margins, c.expectedMargins) << c.margins.Left << "," << c.margins.Top;
        EXPECT_EQ(tilt, c.expectedTilt) << c.tilt;
    }
}

TEST(uSetupFormRot, TheMousePositionChoosesWhatIsDragged)
{
    // On the top edge, 2 pixels above still hits Top and 3 above is None. Within 4 pixels of a
    // corner along an edge gives the corner, for example (5, 57) gives TopLeft. 5 pixels inside
    // the left edge is already Move.
    const tScrPreview preview = LaidOut(kFullHd, 0); // picture (1, 57) – (257, 201)
    struct {
        QPoint at;
        tScrDrag mode;
    } const cases[] = {
        {{129, 57}, tScrDrag::Top},        {{129, 55}, tScrDrag::Top},         {{5, 57}, tScrDrag::TopLeft},
        {{250, 58}, tScrDrag::TopRight},   {{129, 201}, tScrDrag::Bottom},     {{3, 200}, tScrDrag::BottomLeft},
        {{256, 199}, tScrDrag::BottomRight}, {{1, 120}, tScrDrag::Left},       {{257, 120}, tScrDrag::Right},
        {{1, 60}, tScrDrag::TopLeft},      {{6, 120}, tScrDrag::Move},         {{129, 54}, tScrDrag::None},
        {{260, 120}, tScrDrag::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(preview.HitTest(c.at), c.mode) << c.at.x() << "," << c.at.y();
}

TEST(uSetupFormRot, DraggingTheBoxsLeftEdgeMovesTheMarginOnThatSideInEveryOrientation)
{
    // 10 box pixels on a 1920-pixel monitor are 75 projector pixels (10 × 1920 / 256).
    const tRect start{100, 100, 100, 100};
    // The same drag on the box's left edge grows a different margin per orientation: Left, Bottom,
    // Right, Top, Right, Bottom, Left, Top for o = 0 to 7.
    const tRect expected[8] = {
        {175, 100, 100, 100}, {100, 100, 100, 175}, {100, 100, 175, 100}, {100, 175, 100, 100},
        {100, 100, 175, 100}, {100, 100, 100, 175}, {175, 100, 100, 100}, {100, 175, 100, 100},
    };
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(LaidOut(kFullHd, o, start).Drag(tScrDrag::Left, {10, 0}, start), expected[o]) << o;
}

TEST(uSetupFormRot, MovingThePictureKeepsItsSizeAtTheEdgesAndRoundsToTheNearestPixel)
{
    const tScrPreview preview = LaidOut(kFullHd, 0);
    // −10 box pixels is −75, but the left margin has only 20, so the move stops there and the
    // right margin takes the same 20: the picture width is unchanged.
    EXPECT_EQ(preview.Drag(tScrDrag::Move, {-10, 0}, {20, 0, 100, 0}), (tRect{0, 0, 120, 0}));
    // Moving 75 down is likewise cut to the 30 the bottom margin has.
    EXPECT_EQ(preview.Drag(tScrDrag::Move, {0, 10}, {0, 0, 0, 30}), (tRect{0, 30, 0, 0}));
    // 1 box pixel is 7.5 projector pixels: rounded half away from zero either way.
    EXPECT_EQ(preview.Drag(tScrDrag::Right, {-1, 0}, {0, 0, 0, 0}), (tRect{0, 0, 8, 0}));
    EXPECT_EQ(preview.Drag(tScrDrag::Left, {1, 0}, {0, 0, 0, 0}), (tRect{8, 0, 0, 0}));
    // None leaves the margins exactly as given.
    EXPECT_EQ(preview.Drag(tScrDrag::None, {5, 5}, {1, 2, 3, 4}), (tRect{1, 2, 3, 4}));
}

TEST(uSetupFormRot, AMonitorWithoutSizePaintsOnlyThePageAndCannotBeDragged)
{
    // A 0×0 monitor has no scale, so nothing can be hit, moved or drawn but the page background.
    const tScrPreview preview = LaidOut(QSize(0, 0), 1, {50, 50, 50, 50});
    EXPECT_FALSE(preview.CanDrag());
    EXPECT_EQ(preview.HitTest({129, 129}), tScrDrag::None);
    EXPECT_EQ(preview.Drag(tScrDrag::Move, {10, 10}, {50, 50, 50, 50}), (tRect{50, 50, 50, 50}));
    tRecordingCanvas canvas(QSize(tScrPreview::kBox, tScrPreview::kBox));
    preview.Paint(canvas, Qt::gray);
    // The one call is the background fill in the given colour; no monitor, picture or handles.
    ASSERT_EQ(canvas.Calls().size(), 1u);
    EXPECT_EQ(canvas.Calls()[0].op, tCanvasOp::FillRect);
    EXPECT_EQ(canvas.Calls()[0].color, QColor(Qt::gray));
}

TEST(uSetupFormRot, PaintingDrawsTheMonitorThePictureAndRedHandles)
{
    const tScrPreview preview = LaidOut(kFullHd, 0, {240, 0, 0, 0});
    tRecordingCanvas canvas(QSize(tScrPreview::kBox, tScrPreview::kBox));
    preview.Paint(canvas, Qt::gray);
    const auto fills = canvas.Calls(tCanvasOp::FillRect);
    // The first fill is the background and the second the black monitor. tRect's right and bottom
    // are exclusive, so the QRect's inclusive corner is (256, 200).
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[1].rect, QRect(QPoint(1, 57), QPoint(256, 200)));
    EXPECT_EQ(fills[1].color, QColor(Qt::black));
    const auto images = canvas.Calls(tCanvasOp::Image);
    ASSERT_EQ(images.size(), 1u);
    // The picture starts 32 box pixels in for the 240-pixel left margin: 257 − 33 = 224 wide.
    EXPECT_EQ(images[0].rect, QRect(33, 57, 224, 144));
    const auto lines = canvas.Calls(tCanvasOp::Line);
    EXPECT_EQ(lines.size(), 4u * 2 * 3 + 4 * 3); // four corners of two strokes, four edge middles, 3 px thick
    for (const tCanvasCall &line : lines)
        EXPECT_EQ(line.color, QColor(Qt::red));
}

// The page: loading, the edits' normalisation, the mouse and what it looks like.
class uSetupFormRotPage : public ::testing::Test {
protected:
    // Every screen index reports a Full HD monitor. The page is sized and shown so that its
    // widgets are laid out and grab works.
    uSetupFormRotPage()
    {
        page.SetMonitorSize([](int) { return kFullHd; });
        globals.SetUseBorderRect(true); // the margins are this PC's own
        page.resize(640, 320);
        page.show();
    }
    template <class T> T *Get(const char *name) { return page.findChild<T *>(name); }
    int Value(const char *name) { return Get<QSpinBox>(name)->value(); }
    // For a move the changed button is NoButton and for press or release it is LeftButton. The
    // buttons argument is the state after the event, so a release passes NoButton.
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QWidget *box = page.ScrBox();
        QMouseEvent event(type, at, box->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(box, &event);
    }
    // Hover, press, move by delta with the button held, release.
    void DragBy(QPoint from, QPoint delta)
    {
        Mouse(QEvent::MouseMove, from, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        Mouse(QEvent::MouseMove, from + delta, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, from + delta, Qt::NoButton);
    }

    // Declared before the page, so it is built before the page and destroyed after it.
    tGlobals globals;
    tSetupPgRot page;
};

TEST_F(uSetupFormRotPage, LoadingAndStoringTheOrientation)
{
    // The orientation is cleared to −1 before storing, so the check only passes if StoreSettings
    // writes it.
    for (int rot : {0, 3, 5, 6, 7}) {
        globals.SetScrRot(rot);
        page.LoadSettings(globals);
        EXPECT_EQ(page.Orientation(), rot);
        globals.SetScrRot(-1);
        page.StoreSettings(globals);
        EXPECT_EQ(globals.GetScrRot(), rot);
    }
    globals.SetScrRot(6);
    page.LoadSettings(globals);
    // Orientation 6 shows as 180° with the mirror box checked.
    EXPECT_TRUE(Get<QRadioButton>("Rot180Ck")->isChecked());
    EXPECT_TRUE(Get<QCheckBox>("MirrorCk")->isChecked());
    globals.SetScrRot(9); // no such orientation: upright
    page.LoadSettings(globals);
    EXPECT_EQ(page.Orientation(), 0);
}

TEST_F(uSetupFormRotPage, AnEditsChangeNormalisesTheOthersOnce)
{
    globals.SetBorder({0, 0, 900, 0});
    page.LoadSettings(globals);
    // Setting one edit runs the same 100-pixel rule as Layout and changes the right edit too.
    Get<QSpinBox>("LBorderEd")->setValue(1000);
    EXPECT_EQ(Value("LBorderEd"), 960);
    EXPECT_EQ(Value("RBorderEd"), 860);
    // Loading brings stored values into shape only when all four are in the edits.
    globals.SetBorder({1000, 0, 900, 0});
    page.LoadSettings(globals);
    EXPECT_EQ(Value("LBorderEd"), 960);
    EXPECT_EQ(Value("RBorderEd"), 860);
}

TEST_F(uSetupFormRotPage, DraggingInEveryOrientationChangesTheMarginsAndIsDrawn)
{
    // One screenshot of the page per orientation goes to the temp folder.
    const QString shots = QDir::temp().filePath("lumora-w23b-shots");
    QDir().mkpath(shots);
    for (int o = 0; o < 8; ++o) {
        globals.SetScrRot(o);
        globals.SetBorder({100, 100, 100, 100});
        page.LoadSettings(globals);
        const tRect before = page.Preview().PictureRect();
        // The picture's left edge in the box, halfway down, dragged 10 pixels to the right.
        DragBy({before.Left, (before.Top + before.Bottom) / 2}, {10, 0});
        globals.SetBorder({});
        page.StoreSettings(globals);
        const tRect m = globals.GetBorder();
        // 400 at start plus the 75 projector pixels that 10 box pixels make on this monitor.
        EXPECT_EQ(m.Left + m.Top + m.Right + m.Bottom, 475) << o; // one margin grew by 75
        EXPECT_EQ(page.Preview().PictureRect().Left, before.Left + 10) << o;
        EXPECT_TRUE(page.grab().save(QString("%1/PgRot-o%2.png").arg(shots).arg(o)));
        // Black monitor left of the moved edge, the picture right of it.
        const QImage box = page.ScrBox()->grab().toImage();
        // Pixel 8 lies in the 10-pixel strip that is now monitor, and pixel 11 lies just past the
        // new edge; row 129 is the middle of the box.
        EXPECT_EQ(box.pixelColor(before.Left + 8, 129), QColor(Qt::black)) << o;
        EXPECT_NE(box.pixelColor(before.Left + 11, 129), QColor(Qt::black)) << o;
    }
}

TEST_F(uSetupFormRotPage, ControllerMarginsLockTheEditsAndTheMouse)
{
    globals.SetBorder({100, 100, 100, 100});
    globals.SetUseBorderRect(false); // "/VEZERLO küldi" checked
    page.LoadSettings(globals);
    EXPECT_FALSE(Get<QSpinBox>("LBorderEd")->isEnabled());
    const tRect before = page.Preview().PictureRect();
    DragBy({before.Left, (before.Top + before.Bottom) / 2}, {10, 0});
    EXPECT_EQ(Value("LBorderEd"), 100);
    EXPECT_EQ(page.DragMode(), tScrDrag::None);
    // The box is checked while UseBorderRect is false; unchecking it gives the edits back to the
    // user.
    Get<QCheckBox>("UseBRectCk")->setChecked(false);
    EXPECT_TRUE(Get<QSpinBox>("LBorderEd")->isEnabled());
}

TEST_F(uSetupFormRotPage, WithoutAMonitorSizeTheMouseDoesNothing)
{
    // An empty size disables dragging, so the margins loaded stay in the edit.
    page.SetMonitorSize([](int) { return QSize(); });
    globals.SetBorder({100, 100, 100, 100});
    page.LoadSettings(globals);
    DragBy({129, 129}, {10, 10});
    EXPECT_EQ(page.DragMode(), tScrDrag::None);
    EXPECT_EQ(Value("LBorderEd"), 100);
}

} // namespace
