/*
 * Drives tCaret through focus, visibility, geometry and blinking, with a real widget owner and an
 * injected clock. The caret exists as a child widget named Caret only while focused. Visible is
 * the wanted state, Created says the bar exists, and Lit says it shows right now. Blinking reads
 * the clock only when Blink is called, so each test sets now and calls it by hand.
 */
#include "display/uCaret.h"

#include <QGuiApplication>
#include <QImage>
#include <QStyleHints>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class uCaretTest : public ::testing::Test {
protected:
    // White background and black text colour, so a rendered pixel shows whether the bar covers it.
    void SetUp() override
    {
        owner.resize(200, 100);
        QPalette pal = owner.palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        owner.setPalette(pal);
        owner.setAutoFillBackground(true);
    }
    QWidget *Bar() const { return owner.findChild<QWidget *>("Caret"); }
    QRect BarRect() const { return Bar() ? Bar()->geometry() : QRect(); }
    QColor PixelAt(int x, int y)
    {
        QImage image(owner.size(), QImage::Format_RGB32);
        owner.render(&image);
        return image.pixelColor(x, y);
    }

    // Declared before the caret, which reads it through the clock lambda; the owner is also
    // declared before the caret that takes its address.
    int64_t now = 5000;
    QWidget owner;
    tCaret caret{&owner, [this] { return now; }};
};

} // namespace

TEST_F(uCaretTest, StartsInvisibleOneByOneAndNotCreated)
{
    EXPECT_FALSE(caret.Visible());
    EXPECT_FALSE(caret.Created());
    EXPECT_EQ(caret.Width(), 1);
    EXPECT_EQ(caret.Height(), 1);
    EXPECT_EQ(Bar(), nullptr);
}

TEST_F(uCaretTest, ExistsOnlyWhileFocusedAndKeepsItsPlace)
{
    caret.SetX(10);
    caret.SetY(20);
    caret.SetWidth(2);
    caret.SetHeight(30);
    caret.SetVisible(true);
    EXPECT_FALSE(caret.Created());

    caret.FocusGained();
    ASSERT_TRUE(caret.Lit());
    EXPECT_EQ(BarRect(), QRect(10, 20, 2, 30));

    // Losing focus destroys the bar but keeps the wanted visibility, so the next focus brings it
    // back at the same place.
    caret.FocusLost();
    EXPECT_FALSE(caret.Created());
    EXPECT_EQ(Bar(), nullptr);
    EXPECT_TRUE(caret.Visible());

    caret.FocusGained();
    EXPECT_TRUE(caret.Lit());
    EXPECT_EQ(BarRect(), QRect(10, 20, 2, 30));
}

TEST_F(uCaretTest, FocusedButInvisibleCaretIsNotShown)
{
    caret.FocusGained();
    EXPECT_TRUE(caret.Created());
    EXPECT_FALSE(caret.Lit());
}

TEST_F(uCaretTest, NewHeightWhileShownRecreatesItInPlaceStillShown)
{
    caret.SetX(40);
    caret.SetVisible(true);
    caret.FocusGained();
    caret.SetHeight(25);
    EXPECT_TRUE(caret.Lit());
    // y was never set, so it stays 0; a new height or width keeps the bar lit.
    EXPECT_EQ(BarRect(), QRect(40, 0, 1, 25));
    caret.SetWidth(3);
    EXPECT_TRUE(caret.Lit());
    EXPECT_EQ(BarRect(), QRect(40, 0, 3, 25));
}

TEST_F(uCaretTest, MovingAHiddenCaretShowsItAtTheNewPlaceLater)
{
    caret.SetVisible(true);
    caret.FocusGained();
    caret.Hide();
    caret.SetX(70);
    EXPECT_FALSE(caret.Lit());
    caret.SetVisible(true);
    EXPECT_TRUE(caret.Lit());
    EXPECT_EQ(BarRect().x(), 70);
}

TEST_F(uCaretTest, SaveAndHideThenRestoreBringsBackTheVisibility)
{
    struct Case {
        bool visibleBefore;
    };
    // Both cases run on the same caret, so the second starts from the state the first one
    // restored.
    for (const Case c : {Case{true}, Case{false}}) {
        caret.SetVisible(c.visibleBefore);
        caret.FocusGained();
        caret.SaveAndHide();
        EXPECT_FALSE(caret.Visible());
        EXPECT_FALSE(caret.Lit());
        caret.Restore();
        EXPECT_EQ(caret.Visible(), c.visibleBefore);
        EXPECT_EQ(caret.Lit(), c.visibleBefore);
    }
}

TEST_F(uCaretTest, BlinksByTheClockAndLightsUpWhenMoved)
{
    const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (half <= 0)
        GTEST_SKIP() << "the desktop switches blinking off";
    caret.SetVisible(true);
    caret.FocusGained();
    struct Step {
        int64_t after;
        bool lit;
    };
    // With a 1000 ms flash time half is 500: lit up to 499, dark from 500 to 999, lit again at
    // 1000, and dark at 2500, an odd half-period.
    const Step steps[] = {{half - 1, true}, {half, false}, {2 * half - 1, false}, {2 * half, true}, {5 * half, false}};
    const int64_t start = now;
    for (const Step &s : steps) {
        now = start + s.after;
        caret.Blink();
        EXPECT_EQ(caret.Lit(), s.lit) << "after " << s.after << " ms";
    }
    // Moving the caret lights it and restarts the phase, so half a period later it goes dark.
    caret.SetX(5);
    EXPECT_TRUE(caret.Lit());
    now += half;
    caret.Blink();
    EXPECT_FALSE(caret.Lit());
}

TEST_F(uCaretTest, IsDrawnInTheTextColourOverTheOwner)
{
    caret.SetX(50);
    caret.SetY(10);
    caret.SetWidth(2);
    caret.SetHeight(20);
    caret.SetVisible(true);
    caret.FocusGained();
    EXPECT_EQ(PixelAt(50, 15), QColor(Qt::black));
    // The bar is 2 px wide from x 50, so x 52 already shows the owner's white.
    EXPECT_EQ(PixelAt(52, 15), QColor(Qt::white));
    caret.Hide();
    EXPECT_EQ(PixelAt(50, 15), QColor(Qt::white));
}

TEST(uCaret, OwnerGoneBeforeTheCaretIsHarmless)
{
    auto owner = std::make_unique<QWidget>();
    tCaret caret(owner.get());
    caret.SetVisible(true);
    caret.FocusGained();
    // Deleting the owner takes its child bar with it; later calls must not create a new one.
    owner.reset();
    EXPECT_FALSE(caret.Created());
    caret.SetX(3);
    caret.FocusGained();
    EXPECT_FALSE(caret.Created());
}
