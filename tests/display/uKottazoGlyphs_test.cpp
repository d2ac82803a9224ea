/*
 * Checks the notation pictures loaded by LoadNotationGlyphs(): each one exists at its reference
 * size, carries its name as image text and has an outline inside its box. One test draws every
 * glyph on a labelled sheet and saves it for a visual check. Another lets four threads draw all
 * glyphs first at the same time and compares their pictures with those from a single thread.
 * FreeNotationGlyphs() releases the pictures, after which NotationGlyph() returns null images.
 */
#include "display/uKottazoGlyphs.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Renders go beside the test binary's working folder (the build tree), never into the sources.
QString RenderPath(const QString &name)
{
    // Relative to the working folder, which is created if absent.
    QDir().mkpath("renders");
    return QDir("renders").absoluteFilePath(name);
}

} // namespace

TEST(uKottazoGlyphs, EveryGlyphRendersAtItsReferenceSize)
{
    LoadNotationGlyphs();
    for (int i = 0; i < GlyphCount; ++i) {
        const auto g = static_cast<tGlyph>(i);
        const QImage &img = NotationGlyph(g);
        SCOPED_TRACE(GlyphName(g));
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), GlyphSize(g));
        // Each picture is tagged with its glyph name under the "glyph" text key, which lets a
        // saved picture be matched to its glyph.
        EXPECT_EQ(img.text("glyph"), QString(GlyphName(g)));
        // Each picture has ink, and its outline stays inside the reference box.
        EXPECT_FALSE(GlyphOutline(g).isEmpty());
        const QRectF box(QPointF(0, 0), QSizeF(GlyphSize(g)));
        // One pixel of slack on every side allows for antialiasing at the box edge.
        EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(GlyphOutline(g).boundingRect()))
            << GlyphOutline(g).boundingRect().x() << "," << GlyphOutline(g).boundingRect().y() << " "
            << GlyphOutline(g).boundingRect().width() << "x" << GlyphOutline(g).boundingRect().height();
    }
    FreeNotationGlyphs();
    EXPECT_TRUE(NotationGlyph(tGlyph::GClef).isNull());
}

TEST(uKottazoGlyphs, SheetOfEveryGlyph)
{
    LoadNotationGlyphs();
    // rows rounds up: for example 20 glyphs in 9 columns need 3 rows. Each row also gets a
    // 40-pixel strip for the name under the cell.
    const int cell = 150, columns = 9, rows = (GlyphCount + columns - 1) / columns;
    const int scale = 1;
    QImage sheet(columns * (cell * scale), rows * (cell * scale + 40), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < GlyphCount; ++i) {
        const auto g = static_cast<tGlyph>(i);
        const QImage &img = NotationGlyph(g);
        const int cx = (i % columns) * cell * scale, cy = (i / columns) * (cell * scale + 40);
        // Shrinks a picture to fit the cell with a 5-pixel margin on each side, but never enlarges
        // it, since fit is capped at 1.0.
        const qreal fit = std::min(1.0, std::min(qreal(cell - 10) / img.width(), qreal(cell - 10) / img.height()));
        const QRect target(cx + 5, cy + 5, qRound(img.width() * fit), qRound(img.height() * fit));
        p.setPen(QColor(200, 220, 255));
        p.drawRect(target.adjusted(-1, -1, 0, 0));
        p.drawImage(target, img);
        p.setPen(Qt::black);
        p.drawText(QRect(cx, cy + cell * scale, cell * scale, 40), Qt::AlignHCenter | Qt::AlignTop, GlyphName(g));
    }
    p.end();
    EXPECT_TRUE(sheet.save(RenderPath("glyph-sheet.png")));
    FreeNotationGlyphs();
}

// The pictures are drawn at first use, possibly by the slide-ahead worker and the GUI thread at once: every
// thread gets the whole picture, the same as a single caller does.
TEST(uKottazoGlyphs, FirstUseFromSeveralThreadsGivesTheSamePictures)
{
    LoadNotationGlyphs();
    // One list of pictures per thread, each thread writing only to its own list, so the vectors
    // need no lock.
    std::vector<std::vector<QImage>> seen(4);
    std::vector<std::thread> threads;
    for (auto &pictures : seen)
        threads.emplace_back([&pictures] {
            for (int i = 0; i < GlyphCount; ++i)
                pictures.push_back(NotationGlyph(static_cast<tGlyph>(i)));
        });
    for (std::thread &t : threads)
        t.join();
    // Free and reload so that the comparison pictures come from one thread drawing from scratch.
    FreeNotationGlyphs();
    LoadNotationGlyphs();
    for (int i = 0; i < GlyphCount; ++i) {
        const auto g = static_cast<tGlyph>(i);
        SCOPED_TRACE(GlyphName(g));
        const QImage &alone = NotationGlyph(g);
        ASSERT_FALSE(alone.isNull());
        for (const auto &pictures : seen)
            EXPECT_EQ(pictures[size_t(i)], alone);
    }
    FreeNotationGlyphs();
}
