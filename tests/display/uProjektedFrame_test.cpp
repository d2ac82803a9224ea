/*
 * Tests the projected-frame display code through its free functions and through the
 * tProjektedFrame class. The free functions checked are RotateBitmap, DrawPicture, ResampleImage,
 * SyncPointColor, FrameOffset and NoticeArea. The main path runs in a fixed order: UpdateDrawArea
 * sizes the back buffer from the window, rotation and margins; FillBackBuffer or BackBuffer writes
 * a slide; ComposeFrame builds the frame to show, either the slide or the blank frame; Paint or
 * PaintComposed draws it into a window. Fades are timed by an injected tFrameClock that the
 * fixture moves by hand. Page-counting helpers confirm that frames of one colour, and slides that
 * follow each other, do not touch fresh memory.
 */
#include "display/uProjektedFrame.h"

#include "tests/support/FreshPages.h"
#include "tests/support/TempDir.h"
#include "tests/support/WallNotice.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A hand-driven clock: tests assign `now` to move time, so every fade level and repaint delay is
// exact. It starts at 1000 so that times near zero are never special.
struct StepClock final : tFrameClock {
    uint32_t now = 1000;
    uint32_t NowMs() const override { return now; }
};

QImage Filled(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Every pixel says where it came from: red = x, green = y.
QImage Coordinates(int w, int h)
{
    // Red holds x and green holds y. qRgb keeps only the low byte of each channel, so this only
    // tells pixels apart while both sides stay below 256.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x, y, 7));
    return img;
}

std::string PngBytes(const QImage &img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Standard reflected CRC-32, the checksum PNG chunks carry, computed bit by bit. `0u - (crc & 1)`
// is all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch.
uint32_t Crc32(const std::string &bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A valid PNG whose header claims width x height: decoding it would need that much memory.
std::string PngClaiming(uint32_t width, uint32_t height)
{
    // Starts from a real 1x1 PNG, so the signature, the other chunks and the pixel data stay
    // valid; only the size fields in the header change.
    std::string png = PngBytes(Filled(1, 1, Qt::white));
    const auto put32 = [&png](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put32(16, width); // IHDR data starts at 16: signature 8, length 4, type 4
    put32(20, height);
    // The IHDR checksum covers its type and data: 4 + 13 = 17 bytes from offset 12. It is stored
    // right after the data, at 16 + 13 = 29. Without a matching CRC, decoding would fail before
    // any size check.
    put32(29, Crc32(png.substr(12, 17)));
    return png;
}

// The window is filled with magenta first, so any pixel Paint leaves alone shows up in the result.
// Tests that expect black margins therefore prove that Paint drew them. The fade tests read
// Paint's return value as milliseconds until the next level, with -1 once nothing changes.
QImage PaintWindow(tProjektedFrame &frame, QSize size, int *nextMs = nullptr)
{
    QImage window(size, QImage::Format_RGB32);
    window.fill(Qt::magenta);
    QPainter p(&window);
    const int next = frame.Paint(p, size);
    if (nextMs)
        *nextMs = next;
    return window;
}

int Red(const QImage &img, int x, int y) { return qRed(img.pixel(x, y)); }

} // namespace

// Each case maps an output pixel back to the source pixel it must copy. Codes 1, 3, 5 and 7 swap
// width and height. For example, code 1 puts source (0,1), the bottom-left, at output (0,0), and
// code 3 puts source (2,0), the top-right, there.
TEST(uProjektedFrame, RotateBitmapOrientations)
{
    const int w = 3, h = 2;
    const QImage src = Coordinates(w, h);
    struct Case { int code; QSize size; QPoint (*from)(int x, int y); };
    const Case cases[] = {
        {1, {h, w}, [](int x, int y) { return QPoint(y, h - 1 - x); }},
        {2, {w, h}, [](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); }},
        {3, {h, w}, [](int x, int y) { return QPoint(w - 1 - y, x); }},
        {4, {w, h}, [](int x, int y) { return QPoint(w - 1 - x, y); }},
        {5, {h, w}, [](int x, int y) { return QPoint(w - 1 - y, h - 1 - x); }},
        {6, {w, h}, [](int x, int y) { return QPoint(x, h - 1 - y); }},
        {7, {h, w}, [](int x, int y) { return QPoint(y, x); }},
    };
    for (const auto &c : cases) {
        const QImage out = RotateBitmap(src, c.code, 0);
        ASSERT_EQ(out.size(), c.size) << c.code;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                EXPECT_EQ(out.pixel(x, y), src.pixel(c.from(x, y))) << "code " << c.code << " at " << x << "," << y;
    }
    // Orientation 0 without tilt hands back the very same picture.
    EXPECT_EQ(RotateBitmap(src, 0, 0).constBits(), src.constBits());
    // A null picture stays null even when both a turn and a tilt are asked for.
    EXPECT_TRUE(RotateBitmap(QImage(), 3, 5).isNull());
}

TEST(uProjektedFrame, TiltSqueezesStripsTowardsOneEdge)
{
    const QImage src = Filled(1000, 100, Qt::white);
    struct Case { int tilt; int leftInset; int rightInset; };
    // With +10 the left column loses 10 rows at the top and 10 at the bottom, while the right
    // column loses only 1. With -10 the left column keeps every row and the right column loses 9.
    // The inset shrinks across the width towards the other edge.
    const Case cases[] = {{10, 10, 1}, {-10, 0, 9}};
    for (const auto &c : cases) {
        const QImage out = RotateBitmap(src, 0, c.tilt);
        ASSERT_EQ(out.size(), src.size());
        // Counts the black rows from the top and from the bottom of one column. The pair must be
        // symmetric, so each strip is squeezed towards its middle.
        const auto column = [&](int x) {
            int top = 0;
            while (top < out.height() && out.pixel(x, top) == qRgb(0, 0, 0))
                ++top;
            int bottom = 0;
            while (bottom < out.height() && out.pixel(x, out.height() - 1 - bottom) == qRgb(0, 0, 0))
                ++bottom;
            return std::pair(top, bottom);
        };
        EXPECT_EQ(column(0), std::pair(c.leftInset, c.leftInset)) << c.tilt;
        EXPECT_EQ(column(999), std::pair(c.rightInset, c.rightInset)) << c.tilt;
    }
}

TEST(uProjektedFrame, TiltIsClampedToThePicture)
{
    // Far more tilt than the picture has rows or columns: it still fits, leaving a visible middle.
    for (const QSize size : {QSize(5, 40), QSize(40, 5), QSize(1, 1), QSize(2, 3)}) {
        for (int tilt : {-500, 500}) {
            // Code 1 is a quarter turn, which is why the expected size is transposed. Even a 1x1
            // picture must keep its centre pixel white under a tilt of ±500.
            const QImage out = RotateBitmap(Filled(size.width(), size.height(), Qt::white), 1, tilt);
            ASSERT_EQ(out.size(), size.transposed()) << size.width() << "x" << size.height() << " " << tilt;
            EXPECT_EQ(out.pixel(out.width() / 2, out.height() / 2), qRgb(255, 255, 255));
        }
    }
}

TEST(uProjektedFrame, DrawModes)
{
    const QColor bg(10, 20, 30);
    const QImage picture = Filled(200, 80, Qt::white); // twice the canvas width
    struct Case { const char *name; int mode; QImage picture; QPoint inside; QPoint outside; };
    // Canvas 100x80. Fit scales 200x80 by one half to 100x40 and centres it at rows 20 to 59.
    // Centre places 20x10 at x 40 to 59 and y 35 to 44, so (39,35) keeps the background. An
    // outside point of (-1,-1) means that case checks no outside pixel.
    const Case cases[] = {
        {"fit: centred band of half the height", 1, picture, {50, 20}, {50, 19}},
        {"fit: band ends at the right row", 1, picture, {50, 59}, {50, 60}},
        {"centre: a small picture unscaled", 0, Filled(20, 10, Qt::white), {40, 35}, {39, 35}},
        {"centre: a large picture cropped", 0, picture, {0, 0}, {-1, -1}},
        {"stretch: the whole canvas", 2, Filled(3, 3, Qt::white), {99, 79}, {-1, -1}},
        {"any mode: same size drawn unscaled", 3, Filled(100, 80, Qt::white), {99, 79}, {-1, -1}},
    };
    for (const auto &c : cases) {
        QImage canvas = Filled(100, 80, bg);
        DrawPicture(canvas, c.picture, c.mode, 1);
        EXPECT_EQ(canvas.pixel(c.inside), qRgb(255, 255, 255)) << c.name;
        if (c.outside.x() >= 0) {
            EXPECT_EQ(canvas.pixel(c.outside), bg.rgb()) << c.name;
        }
    }
}

TEST(uProjektedFrame, TilingPlainAndMirrored)
{
    QImage tile = Filled(10, 6, Qt::white);
    tile.setPixel(0, 0, qRgb(255, 0, 0));
    QImage plain = Filled(25, 15, Qt::black);
    // The red marker repeats at each tile origin: x steps by 10, and y by 6, so 12 is the third
    // row of tiles.
    DrawPicture(plain, tile, 3, 2);
    for (const QPoint p : {QPoint(0, 0), QPoint(10, 0), QPoint(20, 12)})
        EXPECT_EQ(plain.pixel(p), qRgb(255, 0, 0)) << p.x() << "," << p.y();

    // 2 x 2: the picture, its left-right mirror; the top-bottom mirror, the 180° turn.
    QImage mirrored = Filled(20, 12, Qt::black);
    DrawPicture(mirrored, tile, 4, 2);
    for (const QPoint p : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 11), QPoint(19, 11)})
        EXPECT_EQ(mirrored.pixel(p), qRgb(255, 0, 0)) << p.x() << "," << p.y();
    // A plain repeat would put red at (10,0). In the mirrored tiling, the columns either side of
    // the first seam are the unmarked right edge of the tile and of its mirror, so both are white.
    EXPECT_EQ(mirrored.pixel(9, 0), qRgb(255, 255, 255));
    EXPECT_EQ(mirrored.pixel(10, 0), qRgb(255, 255, 255));
}

TEST(uProjektedFrame, ResamplingFilters)
{
    // Black then white, four times wider: where the edge falls and how soft it is tells the filters apart.
    QImage edge(2, 1, QImage::Format_RGB32);
    edge.setPixel(0, 0, qRgb(0, 0, 0));
    edge.setPixel(1, 0, qRgb(255, 255, 255));
    struct Case { tStretchMode filter; std::vector<int> row; };
    // Scaling by 4 puts output pixel x at source coordinate (x + 0.5) / 4 - 0.5. Linear at x = 2
    // gives 0.125 × 255 = 31.9, which rounds to 32, and at x = 4 gives 0.625 × 255 = 159.4, which
    // rounds to 159. The ends clamp to the edge pixels. Nearest and box give the same hard step
    // here.
    const Case cases[] = {
        {tStretchMode::Nearest, {0, 0, 0, 0, 255, 255, 255, 255}},
        {tStretchMode::Box, {0, 0, 0, 0, 255, 255, 255, 255}},
        {tStretchMode::Linear, {0, 0, 32, 96, 159, 223, 255, 255}},
    };
    for (const auto &c : cases) {
        const QImage out = ResampleImage(edge, QSize(8, 1), c.filter);
        std::vector<int> row;
        for (int x = 0; x < 8; ++x)
            row.push_back(Red(out, x, 0));
        EXPECT_EQ(row, c.row) << static_cast<int>(c.filter);
    }
    // The cubic filter is soft, rises monotonically here and stays within range.
    const QImage cubic = ResampleImage(edge, QSize(8, 1), tStretchMode::Mitchell);
    EXPECT_EQ(Red(cubic, 0, 0), 0);
    EXPECT_EQ(Red(cubic, 7, 0), 255);
    for (int x = 1; x < 8; ++x)
        EXPECT_GE(Red(cubic, x, 0), Red(cubic, x - 1, 0)) << x;
    EXPECT_GT(Red(cubic, 3, 0), 0);
    EXPECT_LT(Red(cubic, 4, 0), 255);

    // A flat colour stays exactly that colour at any scale, and transparency stays transparent.
    for (auto filter : {tStretchMode::Nearest, tStretchMode::Linear, tStretchMode::Box, tStretchMode::Mitchell}) {
        for (const QSize size : {QSize(7, 3), QSize(300, 211)}) {
            // Both a shrink and an odd enlargement must give back the exact colour, so the filter
            // weights must add up to one, with no drift at the borders.
            const QImage flat = ResampleImage(Filled(37, 23, QColor(200, 100, 50)), size, filter);
            ASSERT_EQ(flat.size(), size);
            EXPECT_EQ(flat.pixel(0, 0), qRgb(200, 100, 50));
            EXPECT_EQ(flat.pixel(size.width() - 1, size.height() / 2), qRgb(200, 100, 50));
        }
        QImage clear(9, 9, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        EXPECT_EQ(qAlpha(ResampleImage(clear, QSize(20, 20), filter).pixel(10, 10)), 0);
    }
    // Integer codes convert to the enums: 9 gives Box and 7 gives MirroredTile.
    EXPECT_EQ(StretchModeOf(9), tStretchMode::Box);
    EXPECT_EQ(DrawModeOf(7), tDrawMode::MirroredTile);
}

TEST(uProjektedFrame, PictureFilesMissingOrUndecodable)
{
    TempDir dir;
    tProjektedFrame frame;
    std::vector<std::string> reported;
    frame.OnPictureError = [&](const std::string &m) { reported.push_back(m); };
    struct Case { const char *name; std::string file; bool reports; };
    // A missing file or an empty name is silent. A file Qt can't decode is reported once, and so
    // is a header asking for 40000 × 40000 × 4 = 6.4 GB. Only the good file is drawn.
    const Case cases[] = {
        {"missing", dir.path("nincs.png"), false},
        {"empty name", "", false},
        {"not a picture", dir.write("hibás.png", "not a picture at all"), true},
        // A header asking for more memory than Qt's allocation limit allows.
        {"over the allocation limit", dir.write("huge.png", PngClaiming(40000, 40000)), true},
        {"a good one", dir.write("jo.png", PngBytes(Filled(4, 4, Qt::white))), false},
    };
    for (const auto &c : cases) {
        reported.clear();
        QImage canvas = Filled(8, 8, Qt::blue);
        // Mode 2 stretches the 4x4 picture over the whole 8x8 canvas, so the centre pixel turns
        // white only when it was drawn.
        frame.DrawPictureFile(canvas, c.file, 2);
        const bool drawn = canvas.pixel(4, 4) == qRgb(255, 255, 255);
        EXPECT_EQ(drawn, !c.reports && std::string(c.name) == "a good one") << c.name;
        ASSERT_EQ(reported.size(), c.reports ? 1u : 0u) << c.name;
        if (c.reports) {
            // The message must contain the fixed Hungarian prefix followed by the file's path.
            EXPECT_NE(reported[0].find("A kép nem tölthető be: " + c.file), std::string::npos) << reported[0];
        }
    }
}

TEST(uProjektedFrame, DrawAreaFollowsWindowRotationAndMargins)
{
    tProjektedFrame frame;
    // The fields are margins left 10, top 20, right 30 and bottom 40, then the rotation.
    frame.Geometry = {10, 20, 30, 40, 0, 0};
    struct Case { QSize window; int rotation; bool controller; QSize back; bool changed; };
    // Rotation 0 gives 800 - 10 - 30 by 600 - 20 - 40 = 760x540. Rotation 1 takes the width from
    // the window height, 600 - 40 = 560, and the height from the window width, 800 - 60 = 740. The
    // controller flag always gives 1024x768 whatever the window. Asking again for an unchanged
    // size returns false.
    const Case cases[] = {
        {{800, 600}, 0, false, {760, 540}, true},
        {{800, 600}, 0, false, {760, 540}, false},
        {{800, 600}, 1, false, {560, 740}, true},
        {{800, 600}, 3, true, {1024, 768}, true},
        {{1920, 1080}, 0, true, {1024, 768}, false},
        // Same pixel count, other shape: still a new size.
        {{640, 820}, 0, false, {600, 760}, true},
        {{820, 640}, 0, false, {780, 580}, true},
    };
    for (const auto &c : cases) {
        frame.Geometry.Rotation = c.rotation;
        EXPECT_EQ(frame.UpdateDrawArea(c.window, c.controller), c.changed) << c.window.width() << " " << c.rotation;
        EXPECT_EQ(frame.BackBuffer().size(), c.back);
    }
}

TEST(uProjektedFrame, PaintPlacesTheFrameByRotationWithBlackMargins)
{
    const int L = 5, T = 7, R = 11, B = 13;
    // For each rotation the frame's top-left lands at a different pair of margins. For example,
    // rotation 2 puts it at (R,B) = (11,13), and rotation 1 at (B,L) = (13,5).
    const QPoint expected[8] = {{L, T}, {B, L}, {R, B}, {T, R}, {R, T}, {B, R}, {L, B}, {T, L}};
    // A frame of one colour is kept as the colour; touching the back buffer makes it a picture.
    for (const bool picture : {false, true})
    for (int rotation = 0; rotation < 8; ++rotation) {
        tProjektedFrame frame;
        frame.Geometry = {L, T, R, B, rotation, 0};
        const QSize window(120, 90);
        frame.UpdateDrawArea(window, false);
        frame.FillBackBuffer(Qt::white);
        // Reading the back buffer is enough to make the frame keep pixels, so both storage paths
        // go through the same checks.
        if (picture)
            frame.BackBuffer();
        frame.ComposeFrame(true, {});
        EXPECT_EQ(FrameOffset(frame.Geometry), expected[rotation]) << rotation;
        const QImage shot = PaintWindow(frame, window);
        // Exactly the composed frame's rectangle is white; every other window pixel must be black,
        // not the magenta PaintWindow filled.
        const QRect inner(expected[rotation], frame.ComposedFrame().size());
        for (int y = 0; y < window.height(); ++y)
            for (int x = 0; x < window.width(); ++x)
                ASSERT_EQ(shot.pixel(x, y), inner.contains(x, y) ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                    << "picture " << picture << " rotation " << rotation << " at " << x << "," << y;
    }
}

TEST(uProjektedFrame, SyncPoints)
{
    struct Case { QRgb in; QRgb out; };
    // Each channel is mapped on its own; this table is the expected mapping, including the
    // cut-offs around 96 and 160.
    const Case cases[] = {
        {qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {qRgb(255, 255, 255), qRgb(0, 0, 0)},
        {qRgb(128, 128, 128), qRgb(0, 0, 0)},
        {qRgb(95, 96, 127), qRgb(255, 255, 255)},
        {qRgb(159, 160, 200), qRgb(0, 0, 40)},
        {qRgb(10, 200, 130), qRgb(170, 40, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SyncPointColor(c.in), c.out) << std::hex << c.in;

    for (const bool picture : {false, true}) {
        tProjektedFrame frame;
        frame.SyncPoint = true;
        // Margins of 4 on the right and bottom give a 16x6 frame at (0,0) in the 20x10 window.
        frame.Geometry = {0, 0, 4, 4, 0, 0}; // the bottom-right pixel lies in the black margin
        frame.UpdateDrawArea({20, 10}, false);
        frame.FillBackBuffer(QColor(128, 128, 128));
        if (picture)
            frame.BackBuffer();
        frame.ComposeFrame(true, {});
        const QImage shot = PaintWindow(frame, {20, 10});
        // The sync point replaces the frame's top-left pixel: grey 128 becomes black. The window's
        // bottom-right pixel lies in the black margin, so it becomes white.
        EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 0, 0)) << picture;
        EXPECT_EQ(shot.pixel(19, 9), qRgb(255, 255, 255)) << picture;
        EXPECT_EQ(shot.pixel(1, 1), qRgb(128, 128, 128)) << picture;
    }
}

TEST(uProjektedFrame, BlankFrame)
{
    TempDir dir;
    const std::string file = dir.write("blank.png", PngBytes(Filled(10, 10, Qt::green)));
    const QImage received = Filled(10, 10, Qt::red);
    struct Case { const char *name; tBlankFrame blank; QRgb centre; QRgb corner; };
    // The fields are the off colour, whether a blank picture is used, a received picture (which
    // takes precedence when not null), and the blank picture's file. Fitting 10x10 into 40x20
    // gives a 20x20 square at x 10 to 29, so the corner keeps the off colour.
    const Case cases[] = {
        {"off colour only", {QColor(0, 0, 90), false, nullptr, file}, qRgb(0, 0, 90), qRgb(0, 0, 90)},
        {"with the blank picture, fitted", {QColor(0, 0, 90), true, nullptr, file}, qRgb(0, 255, 0), qRgb(0, 0, 90)},
        {"a received picture wins", {QColor(0, 0, 90), true, &received, file}, qRgb(255, 0, 0), qRgb(0, 0, 90)},
        {"missing picture: the colour", {QColor(0, 0, 90), true, nullptr, dir.path("x.png")}, qRgb(0, 0, 90), qRgb(0, 0, 90)},
    };
    for (const auto &c : cases) {
        tProjektedFrame frame;
        frame.UpdateDrawArea({40, 20}, false);
        frame.FillBackBuffer(Qt::white);
        frame.ComposeFrame(false, c.blank);
        EXPECT_EQ(frame.ComposedFrame().pixel(20, 10), c.centre) << c.name;
        EXPECT_EQ(frame.ComposedFrame().pixel(0, 0), c.corner) << c.name;
        // Once content is shown again, the white back buffer replaces whatever blank frame was
        // composed.
        frame.ComposeFrame(true, c.blank);
        EXPECT_EQ(frame.ComposedFrame().pixel(0, 0), qRgb(255, 255, 255)) << c.name;
    }
}

namespace {

struct tFrameNoticeCase {
    const char *name;
    bool contentShown;
    QColor under;   // the off colour, or the shown slide's background
    // The colour the notice is written over; the ink must contrast with it.
    int32_t rotation;
    QRgb ink;
    bool mirrored;  // the notice stands at the bottom right of the frame (it reads right on a mirrored wall)
    bool upsideDown;
};
void PrintTo(const tFrameNoticeCase &c, std::ostream *os) { *os << c.name; }

class uProjektedFrameNotice : public ::testing::TestWithParam<tFrameNoticeCase> {};

} // namespace

// A few words written small into the frame, before its orientation, in the colour that stands out from what
// lies under them; the slide's own back buffer stays without them.
TEST_P(uProjektedFrameNotice, IsWrittenSmallWhereItReadsRightOnTheWall)
{
    const tFrameNoticeCase &c = GetParam();
    tProjektedFrame frame;
    frame.Geometry.Rotation = c.rotation;
    frame.UpdateDrawArea({640, 480}, false);
    frame.FillBackBuffer(c.under);
    // The notice text goes in as the third argument, separate from the slide. Its content is
    // irrelevant; only its placement and colour are checked.
    frame.ComposeFrame(c.contentShown, {c.under, false, nullptr, ""},
                       "Érvénytelen hálózati könyvtár! A vetítő gép fiókjának írási jog kell a könyvtárhoz.");
    const QImage wall = frame.ComposedFrame();
    ASSERT_EQ(wall.size(), QSize(640, 480));
    const QRect area = NoticeArea(wall.size());
    // Rotation 4 mirrors left to right, so the expected area is reflected across the width.
    // Rotation 2 turns by 180°, so it is reflected across the width and moved to the top rows,
    // where it still reads upright on the wall.
    const QRect there = c.upsideDown ? QRect(640 - area.right() - 1, 0, area.width(), area.height())
                        : c.mirrored ? QRect(640 - area.right() - 1, area.top(), area.width(), area.height())
                                     : area;
    // At least kNoticeInk pixels near the ink colour must fall in the expected area.
    EXPECT_GE(PixelsNear(wall, there, c.ink), kNoticeInk);
    const QRect band(0, c.upsideDown ? 0 : 480 * 3 / 4, 640, 480 / 4); // the edge the words stand at
    // Every ink pixel in the frame must lie in the quarter-height band at the notice's edge: rows
    // 360 to 479, or 0 to 119 when upside down.
    EXPECT_EQ(PixelsNear(wall, wall.rect(), c.ink), PixelsNear(wall, band, c.ink)) << "small, along one edge";
    // Frames are saved as images for a look by eye; an environment variable can choose the folder.
    const QString shots = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath() + "/lumora-shots");
    QDir().mkpath(shots);
    wall.save(QString("%1/wall-notice-%2.png").arg(shots, c.name));
    // The notice goes only into the composed frame; the back buffer keeps no pixel of the ink.
    EXPECT_EQ(PixelsNear(frame.BackBuffer(), frame.BackBuffer().rect(), c.ink), 0u) << "the slide stays as it is";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, uProjektedFrameNotice,
    ::testing::Values(tFrameNoticeCase{"BlankDark", false, Qt::black, 0, qRgb(255, 255, 255), false, false},
                      tFrameNoticeCase{"BlankLight", false, QColor(240, 240, 200), 0, qRgb(0, 0, 0), false, false},
                      tFrameNoticeCase{"ShownDarkBlue", true, QColor(0, 0, 90), 0, qRgb(255, 255, 255), false, false},
                      tFrameNoticeCase{"MirroredLeftRight", false, Qt::black, 4, qRgb(255, 255, 255), true, false},
                      tFrameNoticeCase{"Rotated180", true, Qt::black, 2, qRgb(255, 255, 255), false, true}),
    [](const auto &info) { return std::string(info.param.name); });

class uProjektedFrameFade : public ::testing::Test {
protected:
    StepClock clock;
    tProjektedFrame frame{clock};
    // The window has no margins, so the frame is 16x8 and pixel (3,3) is a plain sample of it.
    const QSize window{16, 8};

    void SetUp() override
    {
        frame.UseTransitions = true;
        // 160 ms over 16 levels gives a new level every 10 ms.
        frame.TransTime = 160; // one level per 10 ms
        frame.UpdateDrawArea(window, false);
        // A first frame is composed so that the next Show has something to fade from.
        Show(Qt::black);
    }
    void Show(QColor c)
    {
        frame.FillBackBuffer(c);
        frame.ComposeFrame(true, {});
    }
    int ShownRed(int *next = nullptr) { return Red(PaintWindow(frame, window, next), 3, 3); }
};

TEST_F(uProjektedFrameFade, SixteenLevelsOverTheTransitionTime)
{
    EXPECT_EQ(frame.BlendStep(), 0) << "the first frame has nothing to fade from";
    Show(Qt::white);
    struct Case { uint32_t at; int step; int red; int next; };
    // The level is the elapsed time / 10, but at least 1, and 16 ends the fade as step 0. The red
    // value is 255 × step / 16 in integer division: step 2 gives 31 and step 15 gives 239. The
    // next-repaint delay is the time to the next level boundary: 20 ms at 0 ms, because level 1
    // lasts until 20, and 5 ms at 155 ms.
    const Case cases[] = {
        {0, 1, 15, 20}, {5, 1, 15, 15}, {20, 2, 31, 10}, {80, 8, 127, 10}, {155, 15, 239, 5}, {160, 0, 255, -1},
        {400, 0, 255, -1},
    };
    const uint32_t start = clock.now;
    for (const auto &c : cases) {
        clock.now = start + c.at;
        int next = 0;
        EXPECT_EQ(ShownRed(&next), c.red) << c.at;
        EXPECT_EQ(frame.BlendStep(), c.step) << c.at;
        EXPECT_EQ(next, c.next) << c.at;
    }
}

TEST_F(uProjektedFrameFade, BlendsOnlyWhenTheStepChangesIntoOneImage)
{
    Show(Qt::white);
    clock.now += 30;
    ShownRed();
    // A reference, so later calls show whether the same image object was rewritten.
    const QImage &blend = frame.CrossFadeFrame();
    const qint64 key = blend.cacheKey();
    const uchar *bits = blend.constBits();
    clock.now += 5; // same level
    ShownRed();
    EXPECT_EQ(frame.CrossFadeFrame().cacheKey(), key);
    clock.now += 10; // next level
    ShownRed();
    // The cache key changes because the pixels were written for the new level. The bits pointer
    // stays the same because the blend is written into the same buffer, not a new allocation.
    EXPECT_NE(frame.CrossFadeFrame().cacheKey(), key);
    EXPECT_EQ(frame.CrossFadeFrame().constBits(), bits);
}

TEST_F(uProjektedFrameFade, NewFrameDuringFadeStartsFromTheBlendOnScreen)
{
    Show(Qt::white);
    clock.now += 80;
    EXPECT_EQ(ShownRed(), 127);
    Show(Qt::black);
    EXPECT_EQ(ShownRed(), 119); // (127 * 15 + 0) / 16: the grey on screen, not white
    clock.now += 80;
    // The fade now runs from 127 to 0: at step 8, 127 × 8 / 16 = 63.
    EXPECT_EQ(ShownRed(), 63);
}

TEST_F(uProjektedFrameFade, SizeChangeOrTransitionsOffShowAtOnce)
{
    // After a size change there is no equal-sized frame to fade from, so the next frame shows at
    // once, at step 0.
    frame.UpdateDrawArea({17, 8}, false); // one column wider
    Show(Qt::white);
    EXPECT_EQ(frame.BlendStep(), 0);
    EXPECT_EQ(Red(PaintWindow(frame, {17, 8}), 3, 3), 255);

    frame.UseTransitions = false;
    Show(Qt::black);
    EXPECT_EQ(frame.BlendStep(), 0);
    EXPECT_EQ(Red(PaintWindow(frame, {17, 8}), 3, 3), 0);
}

TEST_F(uProjektedFrameFade, ZeroTimeMeansHalfASecondAndTheTickMayWrap)
{
    frame.TransTime = 0;
    // 16 ms before the 32-bit tick wraps. Adding 250 wraps to 234, and unsigned subtraction still
    // gives 250 elapsed.
    clock.now = 0xFFFFFFF0u;
    Show(Qt::white);
    clock.now += 250; // wraps past zero
    EXPECT_EQ(ShownRed(), 127);
    // Reading TransTime after a paint shows that a zero time was replaced by 500 ms, so 250 ms is
    // step 8 and gives 127.
    EXPECT_EQ(frame.TransTime, 500);
    clock.now += 250;
    EXPECT_EQ(ShownRed(), 255);
    EXPECT_EQ(frame.BlendStep(), 0);
}

TEST_F(uProjektedFrameFade, FadesBetweenAColourAndAPictureEitherWay)
{
    const auto showPicture = [&] {
        frame.FillBackBuffer(Qt::white);
        frame.BackBuffer().setPixel(5, 5, qRgb(0, 0, 255));
        frame.ComposeFrame(true, {});
    };
    struct Case { const char *name; bool toPicture; };
    // Each direction first waits 1000 ms, so the previous fade has ended before the new one
    // starts.
    for (const Case c : {Case{"colour to picture", true}, Case{"picture to colour", false}}) {
        if (c.toPicture) {
            Show(Qt::black);
            clock.now += 1000;
            showPicture();
        } else {
            showPicture();
            clock.now += 1000;
            Show(Qt::black);
        }
        clock.now += 80; // half way
        const QImage shot = PaintWindow(frame, window);
        EXPECT_EQ(frame.BlendStep(), 8) << c.name;
        EXPECT_EQ(shot.pixel(3, 3), qRgb(127, 127, 127)) << c.name;
        // The blue marker is only in the picture frame, so half of 255 on blue proves that a frame
        // kept as a colour blends pixel by pixel with a picture.
        EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 127)) << c.name;
        clock.now += 80;
        EXPECT_EQ(Red(PaintWindow(frame, window), 3, 3), c.toPicture ? 255 : 0) << c.name;
    }
}

TEST(uProjektedFrame, FramesOfOneColourKeepNoPixels)
{
    // A full-screen frame is 2,000 fresh pages; the projection shows plain colours until the first slide.
    ReturnFreedMemory();
    // A 1920x1080 RGB32 frame is 8,294,400 bytes. Touching fewer than a tenth of its pages shows
    // that none of the composed, blank or preview steps allocates a full frame of pixels.
    tProjektedFrame frame;
    frame.UseTransitions = true;
    QImage preview(192, 108, QImage::Format_RGB32);
    // Only the code inside the lambda is counted; the pixel reads below come after it, so anything
    // they make is not counted.
    const long pages = FreshPagesTouched([&] {
        frame.UpdateDrawArea({1920, 1080}, false);
        frame.FillBackBuffer(QColor(0, 0, 90));
        frame.ComposeFrame(true, {});
        frame.ComposeFrame(false, {QColor(20, 20, 20), true, nullptr, ""}); // no blank picture chosen
        QPainter painter(&preview);
        frame.PaintComposed(painter, preview.rect());
    });
    EXPECT_LT(pages, PagesOf(1920 * 1080 * 4) / 10);
    EXPECT_EQ(preview.pixel(100, 50), qRgb(20, 20, 20));
    EXPECT_EQ(frame.ComposedSize(), QSize(1920, 1080));
    // The blank frame was composed last, so its off colour is what is shown, while the back buffer
    // still holds the slide's colour.
    EXPECT_EQ(frame.ComposedFrame().pixel(1919, 1079), qRgb(20, 20, 20));
    EXPECT_EQ(frame.BackBuffer().pixel(0, 0), qRgb(0, 0, 90));
}

// Slide after slide, each frame is drawn into the buffer of the slide before last, not into fresh pages; a
// frame a caller still holds is never drawn over.
TEST(uProjektedFrame, SlidesReuseTheirBuffersAndLeaveAHeldFrameAlone)
{
    ReturnFreedMemory();
    tProjektedFrame frame;
    frame.UpdateDrawArea({1920, 1080}, false);
    // One pixel that differs from the rest stops the frame being kept as a single colour, so each
    // slide needs real pixels.
    const auto show = [&](QRgb colour) {
        frame.FillBackBuffer(Qt::white);
        frame.BackBuffer().setPixel(0, 0, colour); // not of one colour: the frame keeps its pixels
        frame.ComposeFrame(true, {});
    };
    // The first two slides create the buffers that later slides take turns reusing.
    show(qRgb(1, 0, 0));
    show(qRgb(2, 0, 0));
    const long pages = FreshPagesTouched([&] {
        for (int i = 3; i < 10; ++i)
            show(qRgb(i, 0, 0));
    });
    EXPECT_LT(pages, PagesOf(1920 * 1080 * 4) / 10);
    EXPECT_EQ(frame.ComposedFrame().pixel(0, 0), qRgb(9, 0, 0));

    // The copy shares its pixels with the frame, so the frame must not draw into a buffer that is
    // still held.
    const QImage held = frame.ComposedFrame();
    show(qRgb(10, 0, 0));
    show(qRgb(11, 0, 0));
    show(qRgb(12, 0, 0));
    // After three more slides, buffer reuse would have come back to this buffer; the held copy
    // still shows slide 9.
    EXPECT_EQ(held.pixel(0, 0), qRgb(9, 0, 0));
    EXPECT_EQ(frame.ComposedFrame().pixel(0, 0), qRgb(12, 0, 0));
}

TEST(uProjektedFrame, BlendIsExactForEveryChannelAndPixel)
{
    // 7 x 3: pixels in groups of four and a remainder, channel values across the whole range.
    StepClock clock;
    // The clock is injected so the test sets each level directly, without waiting.
    tProjektedFrame frame(clock);
    frame.UseTransitions = true;
    frame.TransTime = 160;
    frame.UpdateDrawArea({7, 3}, false);
    const auto fill = [&](int seed) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                // The values spread over 0 to 255 across pixels and channels, and the second seed
                // gives different values from the first.
                const int v = (x * 37 + y * 91 + seed) % 256;
                frame.BackBuffer().setPixel(x, y, qRgb(v, 255 - v, (v * 7) % 256));
            }
        frame.ComposeFrame(true, {});
    };
    fill(0);
    const QImage older = frame.ComposedFrame();
    fill(123);
    const QImage newer = frame.ComposedFrame();
    const uint32_t start = clock.now;
    for (int step = 1; step <= 15; ++step) {
        clock.now = start + static_cast<uint32_t>(step) * 10;
        // Advances the level from the clock without painting, so the blend can be read for every
        // step from 1 to 15.
        frame.UpdateBlendStep();
        ASSERT_EQ(frame.BlendStep(), step);
        const QImage &blend = frame.CrossFadeFrame();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                const QRgb o = older.pixel(x, y), n = newer.pixel(x, y), b = blend.pixel(x, y);
                // The exact expected value, old × (16 - step) + new × step, divided by 16 in
                // integer division, must hold in every channel and at every pixel, including the
                // remainder after groups of four.
                const auto mix = [step](int a, int c) { return (a * (16 - step) + c * step) / 16; };
                ASSERT_EQ(qRed(b), mix(qRed(o), qRed(n))) << step << " " << x << "," << y;
                ASSERT_EQ(qGreen(b), mix(qGreen(o), qGreen(n))) << step << " " << x << "," << y;
                ASSERT_EQ(qBlue(b), mix(qBlue(o), qBlue(n))) << step << " " << x << "," << y;
            }
    }
}
