/*
 * Compares slides drawn by the glyph cache with the same slides drawn by QPainter outlines, pixel
 * by pixel, for plain, chord, notation and long wrapped text. Each slide is laid out by
 * tPaintResizedText on a 1920 x 1080 frame in the named font; a clip covering the frame makes the
 * same code take the outline path. Per slide, the test checks the share of pixels beyond a channel
 * tolerance, that every text row carries ink, and that the cache holds data afterwards. A second
 * test lists the fonts, colours and images that DrawText() refuses, in which case it must leave
 * the image untouched.
 */
#include "display/uGlyphCache.h"

#include "core/uRoutines.h"
#include "display/uCanvas.h"
#include "display/uKottazoGlyphs.h"
#include "display/uPaintResizedText.h"
#include "tests/display/uPaintResizedTextSamples.h"
#include "tests/display/uTextRowInk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The largest difference of one colour channel between two pixels.
int ChannelDiff(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// One sample slide: its lines, whether chords and the notation are shown, and the font size passed
// to the painter (70 unless given).
struct tSlide {
    const char *Name;
    tTxtLines Lines;
    bool Akkord = false;
    bool Kotta = false;
    int Size = 70;
};

// Builds a tTxtLines from literal strings in order; the strings keep their inline formatting
// codes.
tTxtLines LinesOf(std::initializer_list<const char *> text)
{
    tTxtLines lines;
    for (const char *line : text)
        lines.Add(line);
    return lines;
}

// Both renders and both ink counts use these same settings, so any pixel difference comes only
// from how the text is drawn.
void SetUpPainter(tPaintResizedText &painter, const tSlide &slide)
{
    painter.Lines = &slide.Lines;
    painter.ShowAkkord = slide.Akkord;
    painter.ShowKotta = slide.Kotta;
    painter.CenterH = true;
    painter.CenterV = true;
    painter.Indent = 2;
    painter.FontSize = slide.Size;
    painter.TextColor = QColor(255, 255, 230);
    painter.BackColor = QColor(20, 30, 80);
}

// The slide at 1920 x 1080; with outlines the text goes through QPainter as it did before the cache (a clip
// covering the whole frame keeps the cache out and changes no pixel).
QImage Render(const tSlide &slide, bool outlines)
{
    tPaintResizedText painter;
    SetUpPainter(painter, slide);
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(painter.BackColor);
    tQtCanvas canvas(&frame);
    if (outlines)
        canvas.Painter().setClipRect(frame.rect());
    canvas.SetFont(QFont("Liberation Sans"));
    painter.Canvas = &canvas;
    painter.FitAndPaint();
    return frame;
}

// Hands LeastTextRowInk the background colour and a callback that lays the same slide out again
// with the same settings and font on the canvas it is given.
int LeastRowInk(const QImage &frame, const tSlide &slide)
{
    return LeastTextRowInk(frame, QColor(20, 30, 80), [&](tCanvas &c) {
        tPaintResizedText painter;
        SetUpPainter(painter, slide);
        c.SetFont(QFont("Liberation Sans"));
        painter.Canvas = &c;
        painter.FitAndPaint();
    });
}

} // namespace

class uGlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the named font were missing, fallback glyphs would make both renders differ in ways
        // the cache is not responsible for, so the test stops at once.
        ASSERT_EQ(QFontInfo(QFont("Liberation Sans")).family(), "Liberation Sans") << "fonts-liberation2 is needed";
        // The notation slide needs the notation pictures; TearDown frees them after each test.
        LoadNotationGlyphs();
    }
    void TearDown() override { FreeNotationGlyphs(); }
};

// The cache places each glyph at the nearest quarter pixel, where the outlines stand at their exact position:
// edge pixels may differ a little, no pixel much, and the text is all there.
TEST_F(uGlyphCacheTest, SlidesLookAsTheOutlinesDrewThem)
{
    const tSlide slides[] = {
        {"verse", LinesOf({"Áldjad, lelkem, az Urat, dicsérd szent nevét,", "ő megbocsátja vétkeid és meggyógyít téged.",
                           "\\BSzívem\\b hálát ad, \\Izeng az én dalom,\\i", "mert ő jó, mert örök a szeretete,",
                           "ki kegyelmével megkoronáz, mindenkor véd,", "ha\\(llelu\\)ja, halle\\(luja, ámen.\\)"})},
        {"chords", SampleVerseWithChords(), true},
        {"notation",
         LinesOf({"\\KkGe1u4r4;\\GF;\\K1f;Ál\\K2a;dott \\K2c;le\\K2h;gyen \\GC;\\K2a;az \\K2g;\\GF;Úr\\K2a;nak "
                  "\\Kr2;\\K1f;ne\\K|1;ve,",
                  "\\GF;\\Kr4;\\K2a;ki \\K2h;min\\GC;\\K2c;ket \\K2d;meg\\K2c;vál\\GF;\\Kr2;\\K2a;tott\\K|1;."}),
         true, true},
        {"long text",
         LinesOf({"\\BOlvasmány Izajás próféta könyvéből\\b",
                  "A nép, amely sötétségben jár, nagy világosságot lát, és a halál árnyékának országában lakókra "
                  "világosság ragyog. Megsokasítod ujjongásukat, megnöveled örömüket.",
                  "Mert egy gyermek születik nekünk, fiú adatik nekünk. Vállán a fejedelmi uralom, és így hívják: "
                  "Csodálatos Tanácsadó, Erős Isten, Örökkévaló Atya, a Béke Fejedelme.",
                  "\\IEz az Úr igéje.\\i"}),
         false, false, 90},
    };
    constexpr int kTolerance = 40;          // of 255, in one channel: an edge moved by up to an eighth of a pixel
    constexpr double kMaxOverShare = 0.0001; // of all pixels may differ by more
    // A table for reading by eye; only the EXPECT lines below decide the result.
    std::printf("%-10s %10s %10s %10s %8s %12s\n", "slide", "differ", "over tol", "max diff", "share %", "least ink");
    for (const tSlide &slide : slides) {
        SCOPED_TRACE(slide.Name);
        // Emptying the cache before each slide means CachedBytes() above zero proves this slide's
        // text went through the cache.
        tGlyphCache::Clear();
        const QImage before = Render(slide, true);
        const QImage after = Render(slide, false);
        EXPECT_GT(tGlyphCache::CachedBytes(), 0u) << "the cache drew the text";
        int differ = 0, over = 0, maxDiff = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                const int d = ChannelDiff(before.pixel(x, y), after.pixel(x, y));
                differ += d > 0;
                over += d > kTolerance;
                maxDiff = std::max(maxDiff, d);
            }
        // The frame has 1920 x 1080 = 2 073 600 pixels, so kMaxOverShare allows about 207 pixels
        // beyond the tolerance.
        const double share = double(over) / (after.width() * after.height());
        const int ink = LeastRowInk(after, slide);
        std::printf("%-10s %10d %10d %10d %8.4f %12d\n", slide.Name, differ, over, maxDiff, share * 100, ink);
        EXPECT_LE(share, kMaxOverShare);
        EXPECT_GT(ink, 500) << "every row of text is on the frame";
        // The outline render's weakest row must have at least half the cached render's ink, so the
        // cache never shows a row much heavier than the outlines do.
        EXPECT_GE(LeastRowInk(before, slide), ink / 2);
        const QString dir = QCoreApplication::applicationDirPath() + "/../renders";
        QDir().mkpath(dir);
        // The cached render is kept as a file beside the build output for inspection; spaces in
        // the slide name become dashes.
        after.save(dir + QString("/glyph-cache-%1.png").arg(QString(slide.Name).replace(' ', '-')));
    }
}

TEST_F(uGlyphCacheTest, WhatTheCacheCannotServeIsLeftToTheOutlines)
{
    QImage frame(400, 200, QImage::Format_RGB32);
    QFont big("Liberation Sans");
    big.setPixelSize(90);
    QFont small(big);
    // One pixel below the cache's smallest size, so this font must be refused.
    small.setPixelSize(tGlyphCache::MinPixelSize - 1);
    QFont underlined(big);
    underlined.setUnderline(true);
    QFont struck(big);
    struck.setStrikeOut(true);
    QImage argb(400, 200, QImage::Format_ARGB32);
    struct Case {
        const char *name;
        QImage *target;
        QFont font;
        QColor color;
        bool served;
    };
    const Case cases[] = {
        {"large text", &frame, big, Qt::white, true},
        {"Qt caches small text itself", &frame, small, Qt::white, false},
        {"underline", &frame, underlined, Qt::white, false},
        {"strike-out", &frame, struck, Qt::white, false},
        {"translucent colour", &frame, big, QColor(255, 255, 255, 128), false},
        {"unpremultiplied image", &argb, big, Qt::white, false},
    };
    // Every case starts from black, so any ink found afterwards was drawn by DrawText; when it
    // returns false, the image must still be fully black.
    for (const Case &c : cases) {
        c.target->fill(Qt::black);
        EXPECT_EQ(tGlyphCache::DrawText(*c.target, {10, 120}, "Áy", c.font, c.color), c.served) << c.name;
        EXPECT_EQ(InkIn(*c.target, c.target->rect(), Qt::black) > 0, c.served) << c.name;
    }
    // An image whose pixels are shared with a copy must not be written behind the copy's back.
    frame.fill(Qt::black);
    // QImage shares pixel data between copies until one is written, so drawing into frame here
    // would also change copy; DrawText must decline, and copy stays black.
    const QImage copy = frame;
    EXPECT_FALSE(tGlyphCache::DrawText(frame, {10, 120}, "Áy", big, Qt::white)) << "shared with a copy";
    EXPECT_EQ(InkIn(copy, copy.rect(), Qt::black), 0);
}
