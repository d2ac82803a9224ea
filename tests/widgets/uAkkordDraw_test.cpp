/*
 * Checks AkkordWidth and DrawAkkord with DejaVu Sans at 40 pixels. The width is the root in the
 * full font, plus the modifier in a 28-pixel font, plus the bass in the full font. The drawn box
 * has that width and the font's height, and the painter's brush and font come back unchanged. An
 * empty chord draws nothing, and the modifier's ink ends above the root's baseline.
 */
#include "store/uAkkordDraw.h"

#include "store/uAkkord.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QFont TestFont()
{
    QFont f("DejaVu Sans");
    f.setPixelSize(40);
    return f;
}

tAkkordRec Parse(const char *text)
{
    tAkkordRec chord;
    // EXPECT, not ASSERT: a chord that fails to parse is reported, and the test goes on with
    // whatever chord then holds.
    EXPECT_TRUE(ParseAkkord(text, chord)) << text;
    return chord;
}

} // namespace

TEST(AkkordDraw, FontIsInstalled)
{
    // The expected widths and pixel positions rest on this font; a missing font shows up here as
    // its own failure.
    EXPECT_EQ(QFontInfo(TestFont()).family(), "DejaVu Sans");
}

TEST(AkkordDraw, WidthIsRootPlusSmallModifierPlusBass)
{
    const QFont font = TestFont();
    QFont small(font);
    small.setPixelSize(28); // 40 * 70 div 100
    const QFontMetrics big(font), little(small);
    struct Case { const char *chord; int width; };
    // As the expected strings show, a + or - after a note name is drawn spelled out (F+ as Fis, A-
    // as As, H- as b), and a minor chord without a modifier is drawn wholly in the full font.
    const Case cases[] = {
        {"F+7/A-", big.horizontalAdvance("Fis") + little.horizontalAdvance("7") + big.horizontalAdvance("/As")},
        {"D79-", big.horizontalAdvance("D") + little.horizontalAdvance("7/9-")},
        {"H-m", big.horizontalAdvance("bm")},
        {"E-/H-", big.horizontalAdvance("Es") + big.horizontalAdvance("/B")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AkkordWidth(Parse(c.chord), font), c.width) << c.chord;
    // A default record has width 0.
    EXPECT_EQ(AkkordWidth(tAkkordRec{}, font), 0);
}

TEST(AkkordDraw, FillsItsBoxAndReturnsTheMeasuredWidth)
{
    QImage img(400, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(TestFont());
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 255, 0));
    const tAkkordRec chord = Parse("F+7/A-");
    const int w = DrawAkkord(chord, p, 10, 20, true);
    EXPECT_EQ(w, AkkordWidth(chord, TestFont()));
    EXPECT_EQ(p.brush().color(), QColor(255, 255, 0)); // the brush is as it was
    EXPECT_EQ(p.font(), TestFont());
    p.end();
    img.save(QDir::tempPath() + "/akkord_draw.png"); // for a look by eye

    const int h = QFontMetrics(TestFont()).height();
    EXPECT_EQ(img.pixelColor(10, 20), QColor(255, 255, 0));             // box corners
    EXPECT_EQ(img.pixelColor(10 + w - 1, 20 + h - 1), QColor(255, 255, 0));
    EXPECT_EQ(img.pixelColor(9, 20), QColor(Qt::white));               // nothing outside it
    EXPECT_EQ(img.pixelColor(10 + w, 20 + h / 2), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(20, 20 + h), QColor(Qt::white));
    // Dark pixels inside the box show that the glyphs were drawn over the fill.
    int ink = 0;
    for (int x = 10; x < 10 + w; ++x)
        for (int y = 20; y < 20 + h; ++y)
            ink += img.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(ink, 100);
}

TEST(AkkordDraw, EmptyChordDrawsNothing)
{
    QImage img(100, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(TestFont());
    p.setBrush(Qt::red);
    // A record whose first field is 0 reports width 0 and leaves every pixel white, even though
    // its other two fields are set.
    EXPECT_EQ(DrawAkkord(tAkkordRec{0, 3, 3}, p, 0, 0, false), 0);
    p.end();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white));
}

TEST(AkkordDraw, ModifierSitsOnTheTopLineInASmallerFont)
{
    // Draw "C" with modifier 3 ("7") without a box; the "7" ink starts near the top and ends well above the
    // baseline of the root.
    QImage img(200, 80, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(TestFont());
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    DrawAkkord(Parse("C7"), p, 0, 0, false);
    p.end();
    // Dark pixels left of the root's advance count as the C, the rest as the 7. Later rows
    // overwrite earlier ones, so each variable ends as its lowest dark row.
    const int rootW = QFontMetrics(TestFont()).horizontalAdvance("C");
    const int baseline = QFontMetrics(TestFont()).ascent();
    int lowestSeven = -1, lowestC = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).lightness() < 100)
                (x < rootW ? lowestC : lowestSeven) = y;
    ASSERT_GT(lowestSeven, 0);
    EXPECT_GE(lowestC, baseline - 2);
    EXPECT_LT(lowestSeven, baseline - 6);
}
