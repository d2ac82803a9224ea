// A text slide's parts that a peer or a file can make huge (its title, its lines) are cut to what the slide can
// show before they are copied or drawn; the cut must not change a pixel.
#include "display/uProjektedForm.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uCanvas.h"
#include "display/uPaintResizedText.h"
#include "display/uSlideAhead.h"
#include "store/uTxTar.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

std::string HugeWord(size_t over)
{
    std::string word;
    while (word.size() <= over)
        word += "Győzelmet";
    return word;
}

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

// The projection's painter, counting the slides it lays out itself.
struct tCountingPainter final : tTextSlidePainter {
    explicit tCountingPainter(const tProjectionSettings &settings) : inner([&settings] { return settings; }) {}
    void Draw(QImage &canvas, const tLiteralBase &item, const tCommonProperties &props, const std::string &footer,
              bool repaintOnly) override
    {
        ++draws;
        inner.Draw(canvas, item, props, footer, repaintOnly);
    }
    int HighlightPos() const override { return inner.HighlightPos(); }
    void SetHighlightPos(int pos) override { inner.SetHighlightPos(pos); }
    tLayoutTextPainter inner;
    int draws = 0;
};

// A projection at a small size, with slides drawn ahead or without.
struct tProjection {
    tProjectionSettings settings;
    tCountingPainter painter{settings};
    tProjektedFrame frame;
    tProjektion logic{frame, painter, [this] { return settings; }};
    tSlideAhead ahead{[](const tProjectionSettings &s) { return std::make_unique<tLayoutTextPainter>([s] { return s; }); }};

    explicit tProjection(bool drawAhead)
    {
        settings.AutoResize = false;
        settings.ScholaOn = true;
        if (drawAhead)
            logic.Ahead = &ahead;
        logic.ApplySettings({320, 240});
        logic.SetProjecting(true);
        logic.CurrentProps() = Props();
    }
};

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
}

// The frames drawn ahead are looked up by what their slides can show, not by their whole text: a slide whose line
// and next line are longer than its canvas can show is found among them, and its frame is the one drawn when shown.
TEST(uProjektedFormTextBound, ASlideLongerThanItsCanvasIsFoundAmongTheFramesDrawnAhead)
{
    tProjection ahead(true);
    tProjection plain(false);
    const QSize area = ahead.frame.DrawAreaSize();
    tLiteral text;
    text.Name = HugeWord(MaxRowBytes(area.width()) + 100);
    text.Lines = {HugeWord(MaxRowBytes(area.width()) * MaxShownLines(area.height()) + 100), "ámen"};
    const std::string nextLine = HugeWord(MaxRowBytes(area.width()) + 100);

    ahead.logic.DrawAhead({{&text, Props(), nextLine}});
    ahead.ahead.WaitIdle();
    ASSERT_EQ(ahead.ahead.ReadyCount(), 1);
    const int before = ahead.painter.draws;
    ahead.logic.SetNextLine(nextLine);
    ahead.logic.SetCurrentItem(&text);
    EXPECT_EQ(ahead.painter.draws, before) << "the frame drawn ahead was taken";

    plain.logic.SetNextLine(nextLine);
    plain.logic.SetCurrentItem(&text);
    EXPECT_TRUE(ahead.frame.BackBuffer() == plain.frame.BackBuffer());
}
