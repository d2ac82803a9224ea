// A text slide's title, which a peer or a file can make huge, is cut to what a row can show before it is copied
// or drawn; the cut must not change a pixel.
#include "display/uProjektedForm.h"

#include "core/uRoutines.h"
#include "display/uCanvas.h"
#include "display/uPaintResizedText.h"
#include "store/uTxTar.h"
#include "tests/support/HugeWord.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

tCommonProperties Props()
{
    tCommonProperties props;
    props.FontName = "Liberation Sans";
    props.FontSize = 30;
    props.TitleSize = 24;
    props.Spacing = 100;
    props.TxColor = 0x00FFFFFF;
    props.BkColor = 0;
    props.HiColor = 0x0000FFFF;
    return props;
}

QImage DrawSlide(QSize size, const tLiteral &item)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    tQtCanvas canvas(&image);
    tPaintResizedText painter;
    tTxtLines lines;
    tProjectionSettings settings;
    settings.AutoResize = false;
    DrawTextSlide(painter, canvas, lines, item, Props(), settings, "", false);
    return image;
}

} // namespace

// A title longer than a row can show is cut before it is drawn; the row shows what the whole title shows.
TEST(uProjektedFormTextBound, ACutTitleShowsAsTheWholeOne)
{
    constexpr int kWidth = 300;
    tLiteral item;
    item.Name = HugeWord(MaxRowBytes(kWidth) + 100);
    ASSERT_LT(item.Name.size(), MaxRowBytes(2 * kWidth));
    item.Lines = {"Dicsőség"};
    const QImage small = DrawSlide({kWidth, 200}, item);
    const QImage wide = DrawSlide({2 * kWidth, 200}, item);
    EXPECT_EQ(TextSlideTitle(item, kWidth).size(), CutUtf8View(item.Name, MaxRowBytes(kWidth)).size());
    EXPECT_TRUE(small == wide.copy(0, 0, kWidth, 200));
    int titleInk = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < kWidth; ++x)
            titleInk += small.pixel(x, y) != qRgb(0, 0, 0);
    EXPECT_GT(titleInk, 200) << "the title is drawn across the row";
}
