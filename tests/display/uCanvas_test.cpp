/*
 * Checks the Qt canvas by reading pixels of a white image after drawing, and the recording canvas
 * by reading back its call log. Both are driven through the same drawing calls.
 */
#include "display/uCanvas.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage WhiteImage(int w, int h)
{
    // ARGB32 filled with white, so any pixel that is not white was painted.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}

bool IsBlack(const QImage &img, int x, int y) { return img.pixelColor(x, y) == QColor(Qt::black); }

} // namespace

TEST(uCanvas, QtLinesCoverBothEndPoints)
{
    QImage img = WhiteImage(20, 20);
    {
        tQtCanvas canvas(&img);
        canvas.SetPenColor(Qt::black);
        canvas.Line(2, 5, 10, 5);
        canvas.Line(15, 12, 15, 3);
    }
    EXPECT_TRUE(IsBlack(img, 2, 5));
    EXPECT_TRUE(IsBlack(img, 10, 5));
    // The pixels just past each end stay white, so a line covers exactly its two end points and no
    // more.
    EXPECT_FALSE(IsBlack(img, 1, 5));
    EXPECT_FALSE(IsBlack(img, 11, 5));
    EXPECT_TRUE(IsBlack(img, 15, 3));
    EXPECT_TRUE(IsBlack(img, 15, 12));
    EXPECT_FALSE(IsBlack(img, 15, 13));
}

TEST(uCanvas, QtFillsUseTheirOwnColours)
{
    QImage img = WhiteImage(30, 30);
    {
        tQtCanvas canvas(&img);
        canvas.SetBrushColor(Qt::red);
        canvas.SetPenColor(Qt::blue);
        canvas.FillRect(QRect(0, 0, 10, 10));
        QPainterPath path;
        path.addRect(20, 20, 8, 8);
        canvas.FillPath(path);
        canvas.DrawImage(QRect(0, 20, 5, 5), QImage()); // a missing image is skipped
    }
    // FillRect paints with the brush colour and FillPath with the pen colour: red at (5,5), blue
    // at (24,24).
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(24, 24), QColor(Qt::blue));
    EXPECT_EQ(img.pixelColor(2, 22), QColor(Qt::white));
}

TEST(uCanvas, RecorderKeepsEveryCallInOrder)
{
    tRecordingCanvas canvas;
    QImage glyph(4, 4, QImage::Format_ARGB32);
    glyph.setText("glyph", "dot");
    canvas.SetPenColor(Qt::green);
    canvas.Line(8, 3, 2, 3);
    canvas.DrawImage(QRect(1, 2, 3, 4), glyph);
    canvas.DrawImage(QRect(1, 2, 3, 4), QImage());
    canvas.TextOut(5, 6, "Áy");

    // Three calls, not four: the empty image was not recorded.
    ASSERT_EQ(canvas.Calls().size(), 3u);
    EXPECT_EQ(canvas.Calls()[0].op, tCanvasOp::Line);
    // A line from (8,3) back to (2,3) is stored with its ends ordered and both counted: x 2 to 8
    // gives width 7, height 1.
    EXPECT_EQ(canvas.Calls()[0].rect, QRect(2, 3, 7, 1));
    EXPECT_EQ(canvas.Calls()[0].color, QColor(Qt::green));
    ASSERT_EQ(canvas.Images("dot").size(), 1u);
    EXPECT_EQ(canvas.Images("dot")[0].rect, QRect(1, 2, 3, 4));
    const auto texts = canvas.Calls(tCanvasOp::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].name, QString("Áy"));
    EXPECT_EQ(texts[0].rect.width(), canvas.TextWidth("Áy"));
    EXPECT_GT(canvas.TextHeight("Áy"), canvas.FontDescent());
}
