#include "display/uSlideAhead.h"

#include "display/uPaintResizedText.h"
#include "display/uProjektedForm.h"
#include "store/uTxTar.h"
#include "tests/display/uTextRowInk.h"
#include "tests/support/FreshPages.h"

#include <QFontInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The projection's own painter, counting the slides it lays out.
struct CountingPainter final : tTextSlidePainter {
    explicit CountingPainter(const tProjectionSettings &settings) : inner([&settings] { return settings; }) {}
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

std::unique_ptr<tLiteral> Text(const char *name, std::vector<std::string> lines)
{
    auto text = std::make_unique<tLiteral>();
    text->Name = name;
    text->Lines = std::move(lines);
    return text;
}

tCommonProperties Props()
{
    return {0x400000, 0xFFFFFF, 0x00FFFF, 0, "Liberation Sans", 72, 16, 1, 100, 1, 1, 1};
}

const QSize kScreen(1280, 720);

// A projection at a small screen size with frames drawn ahead, and the slides of a short song order.
class uSlideAhead : public ::testing::Test {
public: // the cases of a table reach the projection through the fixture
    void SetUp() override
    {
        ASSERT_EQ(QFontInfo(QFont("Liberation Sans")).family(), "Liberation Sans") << "fonts-liberation2 is needed";
        settings.AkkordOn = true;
        projection.Ahead = &ahead;
        projection.ApplySettings(kScreen);
        projection.SetProjecting(true);
        Step(*first, Props(), "");
    }
    void Step(const tTxBase &item, const tCommonProperties &props, const std::string &nextLine)
    {
        projection.CurrentProps() = props;
        projection.SetNextLine(nextLine);
        projection.SetCurrentItem(&item);
    }
    void DrawSecondAhead()
    {
        projection.DrawAhead({{second.get(), Props(), "Győzelmet vett"}});
        ahead.WaitIdle();
    }
    // The same step on a projection that draws every slide when it is shown.
    QImage DrawnWhenShown(const tTxBase &item, const tCommonProperties &props, const std::string &nextLine)
    {
        tProjectionSettings plainSettings = settings;
        tLayoutTextPainter plainPainter([&] { return plainSettings; });
        tProjektedFrame plainFrame;
        tProjektion plain(plainFrame, plainPainter, [&] { return plainSettings; });
        plain.ApplySettings(frame.BackBuffer().size()); // no margins: the back buffer fills the window
        plain.SetProjecting(true);
        plain.CurrentProps() = props;
        plain.SetNextLine(nextLine);
        plain.SetCurrentItem(&item);
        return plainFrame.BackBuffer();
    }

    tProjectionSettings settings;
    CountingPainter painter{settings};
    tProjektedFrame frame;
    tProjektion projection{frame, painter, [this] { return settings; }};
    tSlideAhead ahead{[](const tProjectionSettings &s) { return std::make_unique<tLayoutTextPainter>([s] { return s; }); }};
    std::unique_ptr<tLiteral> first = Text("Ének/1.", {"\\GC;Győzelmet vett \\GG;Jézus a halál felett,",
                                                       "örvendezzünk \\GAm;ő benne, dicsérjük őt!"});
    std::unique_ptr<tLiteral> second = Text("Ének/2.", {"\\GF;Dicsőség, dicsőség, \\GC;alleluja!",
                                                        "Az égben és a földön mindörökké, ámen."});
};

} // namespace

TEST_F(uSlideAhead, AStepToASlideDrawnAheadOnlyCopiesItsFrame)
{
    DrawSecondAhead();
    EXPECT_EQ(ahead.ReadyCount(), 1);
    const int before = painter.draws;
    Step(*second, Props(), "Győzelmet vett");
    EXPECT_EQ(painter.draws, before) << "nothing laid out in the step";
    const QImage shown = frame.BackBuffer();
    EXPECT_EQ(shown, DrawnWhenShown(*second, Props(), "Győzelmet vett"));
    tLiteral drawn;
    drawn.Name = second->Name;
    drawn.Lines = second->Lines;
    EXPECT_GT(LeastSlideRowInk(shown, drawn, Props(), settings), 500) << "the verse itself is on the frame";
    // A highlight lays the slide out first, so that it counts the slide's own words.
    projection.SetHighlightPos(1000);
    EXPECT_EQ(projection.GetHighlightPos(), 10);
}

// A step to a frame drawn ahead takes that frame; it does not fill a new buffer (fresh pages) only to drop it.
TEST_F(uSlideAhead, AStepToAFrameDrawnAheadFillsNoNewBuffer)
{
    DrawSecondAhead();
    projection.ComposeFrame(); // the shown frame holds the back buffer, as after a repaint
    ReturnFreedMemory();
    const long pages = FreshPagesTouched([&] { Step(*second, Props(), "Győzelmet vett"); });
    const long framePages = PagesOf(long(frame.BackBuffer().sizeInBytes()));
    EXPECT_LT(pages, framePages / 10) << "of " << framePages << " pages in a frame";
    EXPECT_EQ(frame.BackBuffer(), DrawnWhenShown(*second, Props(), "Győzelmet vett"));
}

// Whatever changes what a frame would look like either drops the frames drawn ahead or makes the step miss
// them; a step that misses draws as it always did.
TEST_F(uSlideAhead, ChangesThatAlterAFrameDropItOrMissIt)
{
    struct Case {
        const char *change;
        std::function<void(uSlideAhead &, tCommonProperties &, std::string &)> apply;
        bool dropped; // the frames drawn ahead are gone
        bool copied;  // the step used the frame drawn ahead
    };
    const Case cases[] = {
        {"nothing", [](auto &, auto &, auto &) {}, false, true},
        {"settings applied", [](uSlideAhead &t, auto &, auto &) { t.projection.ApplySettings(kScreen); }, true, false},
        {"chords switched off",
         [](uSlideAhead &t, auto &, auto &) {
             t.settings.AkkordOn = false;
             t.projection.ApplySettings(kScreen);
         },
         true, false},
        {"window size", [](uSlideAhead &t, auto &, auto &) { t.projection.UpdateDrawArea({1024, 600}); }, true, false},
        {"locked and unlocked",
         [](uSlideAhead &t, auto &, auto &) {
             t.projection.SetLocked(true);
             t.projection.SetLocked(false);
         },
         true, false},
        {"slide's properties", [](auto &, tCommonProperties &p, auto &) { p.TxColor = 0x00FF00; }, false, false},
        {"next line in schola mode",
         [](uSlideAhead &t, auto &, std::string &next) {
             t.settings.ScholaOn = true;
             next = "Más sor";
         },
         false, false},
        {"slide's lines edited", [](uSlideAhead &t, auto &, auto &) { t.second->Lines.set(0, "Új sor"); }, false, false},
        {"slide's title", [](uSlideAhead &t, auto &, auto &) { t.second->Name = "Ének/3."; }, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        settings = tProjectionSettings();
        settings.AkkordOn = true;
        second = Text("Ének/2.", {"\\GF;Dicsőség, dicsőség, \\GC;alleluja!", "Az égben és a földön mindörökké, ámen."});
        projection.ApplySettings(kScreen);
        Step(*first, Props(), "");
        DrawSecondAhead();
        ASSERT_EQ(ahead.ReadyCount(), 1);
        tCommonProperties props = Props();
        std::string next = "Győzelmet vett";
        c.apply(*this, props, next);
        EXPECT_EQ(ahead.ReadyCount() == 0, c.dropped);
        const int before = painter.draws;
        Step(*second, props, next);
        EXPECT_EQ(painter.draws == before, c.copied);
        EXPECT_EQ(frame.BackBuffer(), DrawnWhenShown(*second, props, next));
    }
}

TEST_F(uSlideAhead, EqualNeighboursAreDrawnOnce)
{
    auto refrain = Text("Ének/2.", second->Lines.to_vector()); // the same slide again, as a refrain between verses
    projection.DrawAhead({{second.get(), Props(), "Győzelmet vett"}, {refrain.get(), Props(), "Győzelmet vett"}});
    ahead.WaitIdle();
    EXPECT_EQ(ahead.ReadyCount(), 1);
    const int before = painter.draws;
    Step(*refrain, Props(), "Győzelmet vett");
    EXPECT_EQ(painter.draws, before) << "the step used the frame drawn ahead";
}

TEST_F(uSlideAhead, NothingIsDrawnAheadWhileLocked)
{
    projection.SetLocked(true);
    DrawSecondAhead();
    EXPECT_EQ(ahead.ReadyCount(), 0);
}

TEST_F(uSlideAhead, ABlankProjectionDrawsNothingUntilItsContentShows)
{
    projection.SetProjecting(false);
    const int before = painter.draws;
    ReturnFreedMemory();
    const long pages = FreshPagesTouched([&] {
        Step(*second, Props(), "");
        DrawSecondAhead();
    });
    EXPECT_EQ(painter.draws, before) << "a step while blank draws nothing";
    EXPECT_EQ(ahead.ReadyCount(), 0) << "the slides to come wait";
    EXPECT_LT(pages, PagesOf(kScreen.width() * kScreen.height() * 4) / 4);

    projection.SetProjecting(true);
    EXPECT_EQ(painter.draws, before + 1) << "the slide is drawn when the content shows";
    EXPECT_EQ(frame.BackBuffer(), DrawnWhenShown(*second, Props(), ""));
    ahead.WaitIdle();
    EXPECT_EQ(ahead.ReadyCount(), 1) << "and the slides to come are drawn ahead then";
}

// Frames drawn ahead are looked up by what their slides can show, not by their whole text: a slide whose title,
// line and next line are longer than its canvas can show is found among them, and its frame is the one drawn when
// the slide is shown.
TEST_F(uSlideAhead, ASlideLongerThanItsCanvasCanShowIsFound)
{
    settings.ScholaOn = true; // the next line is drawn as the footer
    const QSize area = frame.DrawAreaSize();
    const auto huge = Text("", {std::string(MaxRowBytes(area.width()) * MaxShownLines(area.height()) + 100, 'o'),
                               "ámen"});
    huge->Name = std::string(MaxRowBytes(area.width()) + 100, 'o');
    const std::string nextLine(MaxRowBytes(area.width()) + 100, 'o');
    projection.DrawAhead({{huge.get(), Props(), nextLine}});
    ahead.WaitIdle();
    ASSERT_EQ(ahead.ReadyCount(), 1);
    const int before = painter.draws;
    Step(*huge, Props(), nextLine);
    EXPECT_EQ(painter.draws, before) << "the frame drawn ahead was taken";
    EXPECT_EQ(frame.BackBuffer(), DrawnWhenShown(*huge, Props(), nextLine));
}
