/*
 * Tests tKottazo, which draws notation tokens onto a tCanvas along a staff, advancing an x
 * position passed by reference. A null canvas measures instead: the advance is computed but
 * nothing is drawn, and the staff lines remain due to the next drawing call. State carries across
 * DrawTokens() calls, such as clef, value, open beams, tuplets and slurs, until Reset() starts a
 * new staff of a given width; Finish() closes what is still open. SaveState() and RestoreState()
 * let a caller measure and then draw from the same state. Most tests draw on a recording canvas
 * and check the rectangles of its lines, filled paths and named images.
 */
#include "display/uKottazo.h"

#include "display/uCanvas.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int Band = 120; // notation band height: line distance 12, unit 15, thickness 1

class uKottazo : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadNotationGlyphs();
        // Each test starts with a 120-pixel band and a fresh staff 2000 pixels wide.
        k.SetHeight(Band);
        k.Reset(2000);
    }
    void TearDown() override { FreeNotationGlyphs(); }

    // Draws tokens from x = 0 on a fresh staff and returns the advance.
    int Draw(const std::string &tokens)
    {
        int x = 0;
        k.DrawTokens(&canvas, tokens, x);
        return x;
    }
    // A separate tKottazo with a null canvas, so measuring cannot change the fixture's state or
    // record calls.
    int Measure(const std::string &tokens)
    {
        tKottazo m;
        m.SetHeight(Band);
        m.Reset(2000);
        int x = 0;
        m.DrawTokens(nullptr, tokens, x);
        return x;
    }
    // All note-head pictures regardless of value, with quarter heads first, then the other head
    // kinds in the listed order.
    std::vector<tCanvasCall> Heads() const
    {
        auto heads = canvas.Images("quarter head");
        for (const char *name : {"half head", "whole", "breve", "semibreve", "longa"})
            for (const auto &c : canvas.Images(name))
                heads.push_back(c);
        return heads;
    }
    // Horizontal one-pixel lines at y, as (x1, x2) pairs.
    std::vector<std::pair<int, int>> HorizontalAt(int y) const
    {
        std::vector<std::pair<int, int>> result;
        for (const auto &c : canvas.Calls(tCanvasOp::Line))
            if (c.rect.height() == 1 && c.rect.top() == y)
                result.emplace_back(c.rect.left(), c.rect.right());
        return result;
    }
    std::vector<tCanvasCall> Verticals() const
    {
        std::vector<tCanvasCall> result;
        for (const auto &c : canvas.Calls(tCanvasOp::Line))
            if (c.rect.width() == 1 && c.rect.height() > 1)
                result.push_back(c);
        return result;
    }

    tKottazo k;
    tRecordingCanvas canvas;
};

QString RenderPath(const QString &name)
{
    QDir().mkpath("renders");
    return QDir("renders").absoluteFilePath(name);
}

// One staff per row, each row a list of segments drawn one after another with a small gap, as the layout engine
// draws a line's segments between syllables.
QImage RenderRows(const std::vector<std::vector<std::string>> &rows, int width, int band)
{
    // Each row is drawn on its own image, with Reset() per row and Finish() closing it; the inner
    // scope ends the canvas's drawing before the row is copied into the output image.
    QImage image(width, band * static_cast<int>(rows.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    tKottazo k;
    k.SetHeight(band);
    for (size_t r = 0; r < rows.size(); ++r) {
        QImage row(width, band, QImage::Format_RGB32);
        row.fill(Qt::white);
        {
            tQtCanvas canvas(&row);
            k.Reset(width);
            int x = 4;
            for (const std::string &segment : rows[r]) {
                k.DrawTokens(&canvas, segment, x);
                // A gap of an eighth of the band between segments.
                x += band / 8;
            }
            k.Finish(&canvas);
        }
        QPainter p(&image);
        p.drawImage(0, band * static_cast<int>(r), row);
    }
    return image;
}

} // namespace

TEST_F(uKottazo, RendersRepresentativeLines)
{
    const std::vector<std::vector<std::string>> rows = {
        {"kGE3u3", "r42c2d", "R22e", "r41a|1", "kFe2U2", "r22c1H|1", "k3E1U8", "R42d|1", "k1e4U6", "r21g|1", "kbu5", "r41g|."},
        {"kGu4", "[?r81c1d1e1f1g]?", "r42c|1", "[?r62c2d2e2f]?", "[?R82c]?", "[?r62d]?", "r41h|1",
         "[?r82F2D2E2C]?", "[?R82E]?", "[?r62D]?", "[?r82Cr62Dr82E]?", "|."},
        {"kGU2", "[3[?r82c2d2e]?]3", "r42f", "[3r41g1a1h]3", "[3r42D2E2F]3", "|."},
        {"-3kGu4", "(ar41g1a1h", "2c"},
        {"-3kG", "2d", "2e)a", "r22f|."},
        {"k3", "ma2e", "mk2f", "m02f", "mB2d", "mK1g", "a-1g", "a.2C", "a>1a", "a^2D", "aK1e", "aK2E", "at2f", "aT1h", "am2c", "aM2D"},
        {"kG", "s1", "s2", "s4", "s8", "s6", "S4", "rl1e", "rb1g", "rs1h", "r12c", "r22d", "3c", "3E", "1G", "1g", "|>", "|<", "|:", "||", "|'", "|!"},
    };
    const QImage image = RenderRows(rows, 1400, 120);
    ASSERT_TRUE(image.save(RenderPath("sample-lines.png")));
    // The size a verse line gets on a projected slide.
    ASSERT_TRUE(RenderRows(rows, 800, 64).save(RenderPath("sample-lines-small.png")));
}

TEST(uKottazoGeometry, StaffPositionsFollowTheBandHeight)
{
    struct tRow {
        int h, p1, p2, p5, pMinus2, s, u, t;
    };
    const tRow rows[] = {
        {120, 84, 72, 36, 120, 12, 15, 1},
        {100, 70, 60, 30, 100, 10, 12, 1},
        {37, 25, 22, 11, 37, 3, 3, 1}, // a thin band still has one-pixel lines
        {530, 371, 318, 159, 530, 53, 67, 5},
    };
    for (const tRow &r : rows) {
        SCOPED_TRACE(r.h);
        tKottazo k;
        k.SetHeight(r.h);
        EXPECT_EQ(k.P(1), r.p1);
        EXPECT_EQ(k.P(2), r.p2);
        EXPECT_EQ(k.P(5), r.p5);
        EXPECT_EQ(k.P(-2), r.pMinus2);
        EXPECT_EQ(k.P(8), 0);
        EXPECT_EQ(k.Space(), r.s);
        EXPECT_EQ(k.Unit(), r.u);
        EXPECT_EQ(k.Thickness(), r.t);
    }
}

TEST_F(uKottazo, AdvancesAndMeasuringAgree)
{
    // Band 120: space 12, unit 15.
    struct tRow {
        const char *tokens;
        int advance;
    };
    const tRow rows[] = {
        {"kG", 49}, {"kF", 49}, {"k3", 45}, {"k1", 45}, {"ka", 21},
        {"E3", 37}, {"e2", 31}, {"E7", 74}, {"e8", 0},
        {"u4", 26}, {"U8", 26},
        {"|1", 15}, {"||", 15}, {"|.", 15}, {"|>", 30}, {"|<", 30}, {"|:", 45}, {"|'", 15}, {"|!", 15},
        {"s1", 37}, {"s4", 31}, {"S4", 38}, {"s3", 0},
        {"1c", 30}, {"R41c", 37}, {"mk1c", 47}, {"mb1c", 50}, {"Rt1c1d", 30}, {"r11c", 34},
        {"3f", 0}, {"1b", 0}, {"zz", 0}, {"mks4", 31},
        {"[?r81c1d1e1f1g]?", 150}, {"[3r41g1a1h]3", 90}, {"(a1c1d)a", 60},
    };
    for (const tRow &r : rows) {
        SCOPED_TRACE(r.tokens);
        k.Reset(2000);
        canvas.Clear();
        // The drawn advance must equal the measured one. For example, "1c" takes two units (30), a
        // dot adds half a unit (37), a sharp before it gives 47, and unusable pairs such as "e8",
        // "3f" or "zz" advance 0.
        EXPECT_EQ(Draw(r.tokens), r.advance);
        EXPECT_EQ(Measure(r.tokens), r.advance);
    }
}

TEST_F(uKottazo, MeasuringDrawsNothingNotEvenTheStaff)
{
    int x = 0;
    k.DrawTokens(nullptr, "kGE2u4r81c1d", x);
    EXPECT_GT(x, 0);
    EXPECT_TRUE(canvas.Calls().empty());
    // The staff lines are still owed to the first drawing call.
    k.DrawTokens(&canvas, "", x);
    // Reset(2000) makes each staff line run from 0 to 1999.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(HorizontalAt(k.P(i)), (std::vector<std::pair<int, int>>{{0, 1999}}));
}

TEST_F(uKottazo, HeaderSetsTheLineCountBeforeTheStaffIsDrawn)
{
    // "-3" comes before the clef, so only three lines are drawn: P(1) to P(3), and none at P(4) or
    // P(5).
    Draw("-3kGr82c");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(HorizontalAt(k.P(i)).size(), 1u) << i;
    EXPECT_TRUE(HorizontalAt(k.P(4)).empty());
    EXPECT_TRUE(HorizontalAt(k.P(5)).empty());
    EXPECT_EQ(canvas.Images("G clef").size(), 1u);
    EXPECT_EQ(canvas.Images("quarter head").size(), 1u);
    EXPECT_EQ(canvas.Images("eighth flag up").size(), 1u);
}

TEST_F(uKottazo, NoteHeadsSitOnTheirStaffPositions)
{
    // Head 15 x 12 starting half a unit (7) after x; the centre y is (P(a) + P(b)) / 2 + 1.
    struct tRow {
        const char *tokens;
        int centreY;
    };
    const tRow rows[] = {
        {"1g", 115}, {"1a", 109}, {"1c", 97}, {"1e", 85}, {"2c", 55}, {"2f", 37}, {"3c", 13}, {"3e", 1}, {"3E", 1},
    };
    for (const tRow &r : rows) {
        SCOPED_TRACE(r.tokens);
        k.Reset(2000);
        canvas.Clear();
        Draw(r.tokens);
        const auto heads = Heads();
        ASSERT_EQ(heads.size(), 1u);
        // Each step is half a space of 6 pixels, with step 2 (1e) on P(1) = 84: 1c is step 0, so
        // 84 + 12 + 1 = 97; 2f is step 10 on P(5), giving 37. The head's left is half a unit (7)
        // after x.
        EXPECT_EQ(heads[0].rect, QRect(7, r.centreY - 6, 15, 12));
    }
}

TEST_F(uKottazo, LedgerLinesOnlyWhereTheNoteNeedsThem)
{
    struct tRow {
        const char *tokens;
        std::vector<int> ledgers;
    };
    const tRow rows[] = {
        {"3e", {24, 12}}, // P(6) and P(7), not P(8)
        {"3c", {24, 12}}, {"3a", {24}}, {"3g", {}}, {"2f", {}}, {"1e", {}},
        {"1d", {}},       {"1c", {96}}, {"1h", {96}}, {"1a", {96, 108}}, {"1g", {96, 108}},
        {"-3kG2f", {48, 36}}, // above a three-line staff the missing lines become ledger lines
    };
    for (const tRow &r : rows) {
        SCOPED_TRACE(r.tokens);
        k.Reset(2000);
        canvas.Clear();
        const int x = Draw(r.tokens);
        std::vector<int> ledgers;
        for (const auto &c : canvas.Calls(tCanvasOp::Line))
            if (c.rect.height() == 1 && c.rect.width() < 100) {
                ledgers.push_back(c.rect.top());
                // The note's advance is two units, so its head starts at x - 30 + 7; the ledger
                // reaches 3 pixels beyond the 15-pixel head on each side.
                EXPECT_EQ(c.rect.left(), x - 15 - 15 + 7 - 3);
                EXPECT_EQ(c.rect.width(), 15 + 2 * 3);
            }
        EXPECT_EQ(ledgers, r.ledgers);
    }
}

TEST_F(uKottazo, StemsGoUpOnTheRightAndDownOnTheLeft)
{
    Draw("1c");
    auto stems = Verticals();
    ASSERT_EQ(stems.size(), 1u);
    // The up stem stands at the head's right edge (7 + 15 - 1 = 21) and rises three spaces (36)
    // from the centre 97.
    EXPECT_EQ(stems[0].rect, QRect(QPoint(21, 97 - 36), QPoint(21, 97)));
    k.Reset(2000);
    canvas.Clear();
    Draw("2C");
    stems = Verticals();
    ASSERT_EQ(stems.size(), 1u);
    // The down stem stands at the head's left edge, x 7, and falls 36 from the centre 55.
    EXPECT_EQ(stems[0].rect, QRect(QPoint(7, 55), QPoint(7, 55 + 36)));
}

TEST_F(uKottazo, BarLinesOfAOneLineStaffReachHalfASpaceEachWay)
{
    Draw("-1|1");
    auto bars = Verticals();
    ASSERT_EQ(bars.size(), 1u);
    // A one-line staff has no span to fill, so the bar line reaches half a space (6) above and
    // below P(1) = 84; a five-line bar runs from P(5) 36 to P(1) 84.
    EXPECT_EQ(bars[0].rect, QRect(QPoint(7, 84 - 6), QPoint(7, 84 + 6)));
    k.Reset(2000);
    canvas.Clear();
    Draw("|1");
    bars = Verticals();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].rect, QRect(QPoint(7, 36), QPoint(7, 84)));
}

TEST_F(uKottazo, BeamGroupSplitsAfterTheFourthNote)
{
    // Five eighths: the first four share one band and the fifth stands alone with a flag.
    Draw("[?r81c1d1e1f1g]?");
    const auto bands = canvas.Calls(tCanvasOp::FillPath);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(canvas.Images("eighth flag up").size(), 1u); // the fifth note alone
    const auto heads = Heads();
    ASSERT_EQ(heads.size(), 5u);
    EXPECT_EQ(canvas.Images("eighth flag up")[0].rect.left(), heads[4].rect.right());
    // The band runs from the first stem to the fourth, which stand at the heads' right edges.
    EXPECT_EQ(bands[0].rect.left(), heads[0].rect.right());
    EXPECT_EQ(bands[0].rect.right(), heads[3].rect.right());
    EXPECT_EQ(Verticals().size(), 5u);
}

TEST_F(uKottazo, BeamMovesOutUntilEveryInnerStemIsLongEnough)
{
    // Stems up from 1c (centre 97) reach three spaces (to 61); the inner notes need stems of at least
    // max(2 spaces, 2 x 6 + 12 + 3) = 27 pixels, so the band rises until 2f's stem has that length.
    Draw("[?r81c2e2f1c]?");
    const auto stems = Verticals();
    ASSERT_EQ(stems.size(), 4u);
    // All stems meet the same band top of 10: 2f's centre 37 minus its 27-pixel minimum length.
    EXPECT_EQ(stems[0].rect.top(), 10);
    EXPECT_EQ(stems[0].rect.bottom(), 97);
    EXPECT_EQ(stems[1].rect.top(), 10); // 2e, centre 43: longer than it must be
    EXPECT_EQ(stems[2].rect.bottom() - stems[2].rect.top(), 27); // 2f, centre 37
    EXPECT_EQ(stems[3].rect.top(), 10);
}

TEST_F(uKottazo, BeamGroupsCloseAtRestsBarsAndOtherValues)
{
    struct tRow {
        const char *tokens;
        size_t bands;
        size_t flags;
    };
    // A bar or rest closes the group (one alone gets a flag), so does a new value; a clef change
    // leaves the next note flagged; Finish closes an open group; sixteenths add a second band per
    // pair, or a stub for a single one.
    const tRow rows[] = {
        {"[?r81c1d|11e1f]?", 2, 0}, {"[?r81cs41d]?", 0, 2}, {"[?r81c1dr41e]?", 1, 0},
        {"[?r81c1dkF1e]?", 1, 1},   {"[?r81c1d", 1, 0}, // closed by Finish
        {"[?r61c1d1e]?", 3, 0},     {"[?r81cr61d]?", 2, 0}, // second bands: per pair, or a stub
    };
    for (const tRow &r : rows) {
        SCOPED_TRACE(r.tokens);
        k.Reset(2000);
        canvas.Clear();
        Draw(r.tokens);
        k.Finish(&canvas);
        EXPECT_EQ(canvas.Calls(tCanvasOp::FillPath).size(), r.bands);
        EXPECT_EQ(canvas.Images("eighth flag up").size() + canvas.Images("sixteenth flag up").size(), r.flags);
    }
}

TEST_F(uKottazo, TupletBracketCarriesItsDigit)
{
    Draw("[3r41g1a1h]3");
    const auto digits = canvas.Images("tuplet 3");
    ASSERT_EQ(digits.size(), 1u);
    EXPECT_EQ(digits[0].rect.height(), 24); // two spaces
    const auto heads = Heads();
    ASSERT_EQ(heads.size(), 3u);
    // The digit sits over the middle note's stem, within 2 pixels.
    EXPECT_NEAR(digits[0].rect.center().x(), heads[1].rect.right(), 2);
    // Stems up: the bracket lies above the highest stem end (1h: 103 - 36) by half a space, hooks downward.
    EXPECT_LT(digits[0].rect.bottom(), heads[2].rect.center().y());

    // A tuplet with one note, whether closed or left open to Finish, gets no digit.
    for (const char *single : {"[31c]3", "[51c"}) {
        k.Reset(2000);
        canvas.Clear();
        Draw(single);
        k.Finish(&canvas);
        EXPECT_TRUE(canvas.Images("tuplet 3").empty() && canvas.Images("tuplet 5").empty()) << single;
    }
}

TEST_F(uKottazo, SlurRunsBetweenItsNotesOrInFromTheStaffStart)
{
    Draw("(a1c1e)a");
    auto slurs = canvas.Calls(tCanvasOp::FillPath);
    ASSERT_EQ(slurs.size(), 1u);
    // The slur runs from centre to centre: the first head starts at 7 (centre 14), the second at
    // 37 (centre 44).
    EXPECT_EQ(slurs[0].rect.left(), 7 + 7);   // the first head's centre
    EXPECT_EQ(slurs[0].rect.left() + slurs[0].rect.width(), 37 + 7); // up to the second head's centre
    EXPECT_GE(slurs[0].rect.top(), 85 + 12);  // below both notes by a space

    // The end of a slur begun on an earlier line starts where this staff starts.
    k.Reset(2000);
    canvas.Clear();
    int x = 50;
    k.DrawTokens(&canvas, "kG", x);
    k.DrawTokens(&canvas, "2d2e)f", x);
    slurs = canvas.Calls(tCanvasOp::FillPath);
    ASSERT_EQ(slurs.size(), 1u);
    // The slur end begun on an earlier line starts at the x where this call began, not at the
    // clef.
    EXPECT_EQ(slurs[0].rect.left(), 50);
    EXPECT_LE(slurs[0].rect.bottom(), 43 - 12 + 1); // above the higher note by a space

    // An end without a start, a slur over one note, and an open slur over one note all draw
    // nothing.
    for (const char *none : {")a", "(a1c)a", "(f1c"}) {
        k.Reset(2000);
        canvas.Clear();
        Draw(none);
        k.Finish(&canvas);
        EXPECT_TRUE(canvas.Calls(tCanvasOp::FillPath).empty()) << none;
    }
}

TEST_F(uKottazo, OpenSlurIsDrawnToTheLastNoteAtFinish)
{
    // An open slur waits for its end; Finish draws it up to the last note.
    Draw("(f2c2d2e");
    EXPECT_TRUE(canvas.Calls(tCanvasOp::FillPath).empty());
    k.Finish(&canvas);
    EXPECT_EQ(canvas.Calls(tCanvasOp::FillPath).size(), 1u);
}

TEST_F(uKottazo, AccidentalAppliesToTheNextNoteOnlyAndARestDropsIt)
{
    Draw("mk2f2f");
    EXPECT_EQ(canvas.Images("sharp").size(), 1u);
    k.Reset(2000);
    canvas.Clear();
    Draw("mks41c");
    // The rest clears the pending accidental, so no sharp is drawn for 1c and the state shows
    // none.
    EXPECT_TRUE(canvas.Images("sharp").empty());
    EXPECT_EQ(k.Data().accidental, tAccidental::None);
}

TEST_F(uKottazo, ValueStaysUntilChanged)
{
    // "r2" sets half notes, and the second note keeps that value without a new token.
    Draw("r21c1d");
    EXPECT_EQ(canvas.Images("half head").size(), 2u);
}

TEST_F(uKottazo, MissingGlyphsDrawNothingAndKeepTheArithmetic)
{
    const std::string line = "kGE3u3R42cmk2f[?r81c1d1e]?[3r41g1a1h]3s4|:aK2E(a1c1d)a|.";
    const int withGlyphs = Draw(line);
    // With the pictures freed, images are skipped but the advance must stay the same, so measured
    // layouts do not shift.
    FreeNotationGlyphs();
    k.Reset(2000);
    canvas.Clear();
    EXPECT_EQ(Draw(line), withGlyphs);
    k.Finish(&canvas);
    EXPECT_TRUE(canvas.Calls(tCanvasOp::Image).empty());
    EXPECT_FALSE(canvas.Calls(tCanvasOp::Line).empty()); // lines, stems and beams need no picture
}

TEST_F(uKottazo, SavedStateLetsACallerMeasureThenDraw)
{
    int x = 0;
    k.DrawTokens(&canvas, "kG", x);
    // SaveState() stores the state after the clef, so measuring "R8mk2c" can set the value to
    // eighth and RestoreState() brings back quarter and clef G; drawing the same tokens then
    // reaches the measured x.
    k.SaveState();
    int measured = x;
    k.DrawTokens(nullptr, "R8mk2c", measured);
    EXPECT_EQ(k.Data().value, tNoteValue::Eighth);
    k.RestoreState();
    EXPECT_EQ(k.Data().value, tNoteValue::Quarter);
    EXPECT_EQ(k.Data().clef, 'G');
    k.DrawTokens(&canvas, "R8mk2c", x);
    EXPECT_EQ(x, measured);
}

TEST_F(uKottazo, FinishDrawsAnUntouchedStaff)
{
    // Finish on a staff nothing was drawn on still draws all five lines once.
    k.Finish(&canvas);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(HorizontalAt(k.P(i)).size(), 1u);
}

TEST(uKottazoTint, RampRunsFromPenToBrush)
{
    QImage source(3, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(0, 0, 0));
    source.setPixel(1, 0, qRgb(255, 255, 255));
    source.setPixel(2, 0, qRgb(128, 128, 128));
    // Black maps to the pen colour, white to the brush, and grey between them in proportion: 128
    // gives 255 x 127 / 255 = 127 for red and green and 255 x 128 / 255 = 128 for blue.
    const QImage tinted = tKottazo::TintBitmap(source, QColor(255, 255, 0), QColor(0, 0, 255));
    EXPECT_EQ(tinted.pixelColor(0, 0), QColor(255, 255, 0));
    EXPECT_EQ(tinted.pixelColor(1, 0), QColor(0, 0, 255));
    EXPECT_EQ(tinted.pixelColor(2, 0), QColor(127, 127, 128));
}
