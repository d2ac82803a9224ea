// A text slide's parts that a peer or a file can make huge (its title, its lines) are cut to what the slide can
// show before they are copied or drawn; the cut must not change a pixel.
#include "display/uProjektedForm.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uCanvas.h"
#include "display/uPaintResizedText.h"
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

// What a projection shows and publishes, with the layout engine.
struct tPc {
    struct tSentTexts final : tProjectionPublisher {
        std::vector<std::string> lines; // the first line of each text sent
        void SendPic(const std::string &) override {}
        void SendText(const tLiteralBase &item, const std::string &) override
        {
            lines.emplace_back(item.Lines.empty() ? std::string_view() : item.Lines[0]);
        }
        void StateChanged() override {}
        void BlankChanged() override {}
    };

    tProjectionSettings settings;
    tLayoutTextPainter painter{[this] { return settings; }};
    tProjektedFrame frame;
    tProjektion logic{frame, painter, [this] { return settings; }};
    tSentTexts sent;

    explicit tPc(int32_t role)
    {
        settings.Role = role;
        settings.AutoResize = false;
        logic.LinkHub = &sent;
        logic.ApplySettings({320, 240});
        logic.SetProjecting(true);
        logic.CurrentProps() = Props();
        QCoreApplication::processEvents();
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

// A projector PC keeps of a received text only what its slide can show, and shows what a PC keeping the whole
// text shows. A PC that sends to the links keeps it whole: the projector PCs are sent all of it.
TEST(uProjektedFormTextBound, AProjectorPcKeepsWhatItsSlideCanShow)
{
    tPc projector(PcRole::Projector);
    tPc standAlone(PcRole::StandAlone);
    const QSize area = projector.frame.DrawAreaSize();
    tLiteral received;
    received.Name = "Szó";
    received.Lines = {HugeWord(MaxRowBytes(area.width()) * MaxShownLines(area.height()) + 100), "ámen"};
    projector.logic.SetCurrentItem(&received);
    standAlone.logic.SetCurrentItem(&received);

    const auto *kept = dynamic_cast<const tLiteral *>(projector.logic.CurrentItem());
    ASSERT_NE(kept, nullptr);
    EXPECT_LE(kept->Lines[0].size(), MaxRowBytes(area.width()) * MaxShownLines(area.height()));
    EXPECT_EQ(kept->Lines.size(), 1u) << "no room is left for the next line";
    const auto *whole = dynamic_cast<const tLiteral *>(standAlone.logic.CurrentItem());
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->Lines, received.Lines);
    ASSERT_EQ(standAlone.sent.lines.size(), 1u);
    EXPECT_EQ(standAlone.sent.lines[0], received.Lines[0]);
    EXPECT_TRUE(projector.sent.lines.empty());

    EXPECT_TRUE(projector.frame.BackBuffer() == standAlone.frame.BackBuffer());
}
