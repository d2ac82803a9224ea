#include "display/uPaintResizedText.h"

#include "core/uRoutines.h"
#include "display/uCanvas.h"
#include "display/uKottazoGlyphs.h"
#include "tests/display/uPaintResizedTextSamples.h"
#include "tests/display/uTextRowInk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <limits>
#include <map>
#include <gtest/gtest.h>

namespace {

tTxtLines MakeLines(std::initializer_list<const char *> lines)
{
    tTxtLines result;
    for (const char *line : lines)
        result.Add(line);
    return result;
}

QFont TestFont()
{
    QFont font("Liberation Sans");
    font.setPixelSize(20);
    return font;
}

// Renders the painter's text at 1920x1080 into a PNG beside the test binary, for looking at.
QImage RenderPng(tPaintResizedText &painter, const char *name)
{
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(painter.BackColor);
    {
        tQtCanvas canvas(&image);
        canvas.SetFont(TestFont());
        painter.Canvas = &canvas;
        painter.FitAndPaint();
        painter.Canvas = nullptr;
    }
    const QString dir = QCoreApplication::applicationDirPath() + "/../renders";
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
    return image;
}

// The fewest ink pixels in any row of the text the painter drew last (laid out again at its found size).
int LeastRowInk(tPaintResizedText &painter, const QImage &image)
{
    return LeastTextRowInk(image, painter.BackColor, [&](tCanvas &c) {
        c.SetFont(TestFont());
        painter.Canvas = &c;
        painter.FitAndPaint();
        painter.Canvas = nullptr;
    });
}

// Pixels that differ from the background, in the rows from top to bottom.
int InkPixels(const QImage &image, const QColor &back, int top = 0, int bottom = -1)
{
    if (bottom < 0)
        bottom = image.height();
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) != back;
    return count;
}

} // namespace


// The recording canvas, keeping the font of each text as well.
class tStyledRecordingCanvas : public tRecordingCanvas {
public:
    using tRecordingCanvas::tRecordingCanvas;
    void TextOut(int x, int y, const QString &text) override
    {
        tRecordingCanvas::TextOut(x, y, text);
        Fonts.push_back(Font());
    }
    std::vector<QFont> Fonts;
};

// One drawn row: its texts joined left to right.
struct tRow {
    int Y = 0;
    int Left = 0;
    int Right = 0;
    QString Text;
};

std::vector<tRow> Rows(const tRecordingCanvas &canvas)
{
    std::map<int, std::vector<tCanvasCall>> byY;
    for (const tCanvasCall &c : canvas.Calls(tCanvasOp::Text))
        byY[c.rect.y()].push_back(c);
    std::vector<tRow> rows;
    for (auto &[y, calls] : byY) {
        std::sort(calls.begin(), calls.end(), [](const auto &a, const auto &b) { return a.rect.x() < b.rect.x(); });
        tRow row{y, calls.front().rect.x(), 0, {}};
        for (const tCanvasCall &c : calls) {
            row.Text += c.name;
            row.Right = std::max(row.Right, c.rect.x() + c.rect.width());
        }
        rows.push_back(row);
    }
    return rows;
}

// A painter on a recording canvas with a fixed font, so that every measure is known to the test.
class uPaintResizedTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QFontInfo(TestFont()).family(), "Liberation Sans") << "fonts-liberation2 is needed";
        Resize(1000, 600);
        painter.Canvas = &canvas;
        painter.Lines = &lines;
        painter.FontSize = -kSize;
        painter.TextColor = Qt::white;
        painter.HighlightColor = Qt::yellow;
    }
    void Resize(int width, int height)
    {
        canvas = tStyledRecordingCanvas(QSize(width, height));
        canvas.SetFont(TestFont());
    }
    void Paint(std::initializer_list<const char *> text)
    {
        lines = MakeLines(text);
        canvas.Clear();
        canvas.Fonts.clear();
        painter.FitAndPaint();
    }
    // Metrics of the text font at the test size, in a style.
    QFontMetrics Metrics(int style = 0, int size = kSize) const
    {
        QFont f = TestFont();
        f.setPixelSize(PointsToPixels(size));
        f.setBold(style & tsBold);
        return QFontMetrics(f);
    }
    int TextH(int size = kSize) const { return Metrics(0, size).height(); }
    int Width(const QString &s, int style = 0) const { return Metrics(style).horizontalAdvance(s); }

    static constexpr int kSize = 30;
    tStyledRecordingCanvas canvas{QSize(1000, 600)};
    tTxtLines lines;
    tPaintResizedText painter;
};

TEST_F(uPaintResizedTextTest, PlainRowsAreTextHeightTimesSpacingEvenWithChordsAndNotationOn)
{
    painter.ShowAkkord = true;
    painter.ShowKotta = true;
    for (int spacing : {100, 150}) {
        painter.Spacing = spacing;
        Paint({"első sor", "második sor", "harmadik"});
        const auto rows = Rows(canvas);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0].Y, 0);
        EXPECT_EQ(rows[1].Y - rows[0].Y, TextH() * spacing / 100);
        EXPECT_EQ(rows[2].Text, "harmadik");
    }
}

TEST_F(uPaintResizedTextTest, FitFindsTheLargestSizeThatFitsAndKeepsIt)
{
    const auto paint = [this] {
        Paint({"Áldjad, lelkem, az Urat", "és ne feledd el semmi jótéteményét", "Ő megbocsátja minden vétkedet",
               "és meggyógyítja minden betegségedet"});
    };
    painter.FontSize = 80;
    paint();
    const int found = -painter.FontSize;
    ASSERT_GT(found, 10);
    ASSERT_LT(found, 80);
    const auto bottom = [&](int size) {
        painter.FontSize = -size;
        paint();
        return Rows(canvas).back().Y + TextH(size);
    };
    EXPECT_LE(bottom(found), canvas.Size().height());
    EXPECT_GT(bottom(found + 1), canvas.Size().height());
    // The found size stays until the caller asks for a new fit.
    painter.FontSize = -found;
    Paint({"rövid"});
    EXPECT_EQ(painter.FontSize, -found);
}

TEST_F(uPaintResizedTextTest, SizeLimitsOfTheSearch)
{
    struct Case {
        int start;
        int expected;
    };
    // A text far too long for the canvas: the search stops at 10; a start below 11 and a fixed size stay.
    const Case cases[] = {{60, -10}, {8, -8}, {-40, -40}};
    for (const Case &c : cases) {
        painter.FontSize = c.start;
        Paint({"egy", "kettő", "három", "négy", "öt", "hat", "hét", "nyolc", "kilenc", "tíz", "tizenegy", "tizenkettő",
               "tizenhárom", "tizennégy", "tizenöt", "tizenhat", "tizenhét", "tizennyolc", "tizenkilenc", "húsz",
               "huszonegy", "huszonkettő", "huszonhárom", "huszonnégy", "huszonöt", "huszonhat", "huszonhét", "1", "2",
               "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"});
        EXPECT_EQ(painter.FontSize, c.expected) << "start " << c.start;
    }
}

// The search narrows by bisection and from the last fit, yet finds what stepping down one size at a time finds:
// the first size from the start down that fits. Whether a size fits is asked of a fresh painter started at
// that very size (it keeps the start exactly when the text fits there).
TEST_F(uPaintResizedTextTest, SizeSearchFindsWhatSteppingDownOneSizeAtATimeFinds)
{
    struct Case {
        const char *name;
        tTxtLines lines;
        QSize canvas;
        int start;
        bool akkord, footer, centerV;
        int spacing;
    };
    const tTxtLines longText = MakeLines(
        {"A nép, amely sötétségben jár, nagy világosságot lát, és a halál árnyékának országában lakókra "
         "világosság ragyog. Megsokasítod ujjongásukat, megnöveled örömüket.",
         "Mert egy gyermek születik nekünk, fiú adatik nekünk. Vállán a fejedelmi uralom."});
    const tTxtLines shortVerse = MakeLines({"Áldjad, lelkem, az Urat", "és ne feledd el semmi jótéteményét"});
    const Case cases[] = {
        {"verse with chords", SampleVerseWithChords(), {1920, 1080}, 70, true, false, true, 100},
        {"verse, chords off", SampleVerseWithChords(), {1920, 1080}, 70, false, false, false, 100},
        {"verse with footer", SampleVerseWithChords(), {1024, 768}, 90, true, true, true, 120},
        {"long text", longText, {1920, 1080}, 70, false, false, true, 100},
        {"long text, small", longText, {640, 480}, 200, false, false, true, 150},
        {"short verse fits at start", shortVerse, {1920, 1080}, 40, false, false, true, 100},
        {"short verse, huge start", shortVerse, {1920, 1080}, 400, false, false, false, 100},
        {"too long for any size", longText, {200, 120}, 60, false, false, false, 100},
    };
    const auto setUp = [](tPaintResizedText &p, const Case &c, tCanvas &target) {
        p.Canvas = &target;
        p.Lines = &c.lines;
        p.ShowAkkord = c.akkord;
        p.Footer = c.footer ? "\\GC;következő sor" : "";
        p.CenterV = c.centerV;
        p.Spacing = c.spacing;
        p.Indent = 2;
    };
    for (int pass = 0; pass < 2; ++pass) { // the second pass starts each search from the previous case's fit
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " pass " + std::to_string(pass));
            tStyledRecordingCanvas target(c.canvas);
            target.SetFont(TestFont());
            const auto fitsAt = [&](int size) {
                tPaintResizedText fresh;
                setUp(fresh, c, target);
                fresh.FontSize = size;
                fresh.FitAndPaint();
                return fresh.FontSize == -size;
            };
            int stepped = c.start;
            while (stepped >= 11 && !fitsAt(stepped))
                --stepped;
            setUp(painter, c, target);
            painter.FontSize = c.start;
            painter.FitAndPaint();
            EXPECT_EQ(-painter.FontSize, std::max(stepped, 10));
        }
    }
}

// Sizes, indents and spacings from a damaged file neither overflow, nor search for ever, nor make a huge indent.
TEST_F(uPaintResizedTextTest, HugeInputsStayBounded)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        int fontSize, indent, spacing;
    };
    const Case cases[] = {{kMax, 0, 100}, {kMin, 0, 100}, {40, kMax, 100}, {40, 2, kMax}, {-40, kMin, kMin},
                          {kMax, kMax, kMax}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.fontSize) + " " + std::to_string(c.indent) + " " + std::to_string(c.spacing));
        painter.FontSize = c.fontSize;
        painter.Indent = c.indent;
        painter.Spacing = c.spacing;
        Paint({"egy kettő három négy öt hat hét nyolc kilenc tíz tizenegy tizenkettő", "vége"});
        EXPECT_FALSE(Rows(canvas).empty());
        EXPECT_LT(painter.FontSize, 0);
        EXPECT_GE(painter.FontSize, -MaxFontPoints);
    }
    EXPECT_EQ(PointsToPixels(kMax), PointsToPixels(MaxFontPoints));
}

TEST_F(uPaintResizedTextTest, LongLinesWrapWithTheIndentOnContinuationRows)
{
    Resize(400, 600);
    painter.Indent = 3;
    Paint({"Mennyből az angyal lejött hozzátok, pásztorok, pásztorok", "vége"});
    const auto rows = Rows(canvas);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0].Left, 0);
    const int indentW = Width("   ");
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        EXPECT_EQ(rows[i].Left, indentW) << rows[i].Text.toStdString();
        EXPECT_EQ(rows[i].Y - rows[i - 1].Y, TextH());
    }
    EXPECT_EQ(rows.back().Text, "vége");
    EXPECT_EQ(rows.back().Left, 0);
    for (const tRow &row : rows)
        EXPECT_LE(row.Right, 400) << row.Text.toStdString();
    QString joined;
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        joined += rows[i].Text;
    EXPECT_EQ(joined.simplified(), "Mennyből az angyal lejött hozzátok, pásztorok, pásztorok");
}

TEST_F(uPaintResizedTextTest, ARowNeverBeginsWithTheSpacesThatEndedThePreviousOne)
{
    Resize(Width("Mennyből az") + 2, 600);
    ASSERT_GT(Width(" "), 2);
    Paint({"Mennyből az angyal"});
    const auto rows = Rows(canvas);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Text, "angyal");
    EXPECT_EQ(rows[1].Left, 0);
}

TEST_F(uPaintResizedTextTest, AWordWiderThanTheRowIsCutAtTheLongestPrefixThatFits)
{
    struct Case {
        int width;
        const char *word;
    };
    // UTF-8 characters and a code are never cut; a row too narrow for one character still takes one.
    const Case cases[] = {{200, "ŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐŐ"}, {150, "ab\\GC;cdefghijklmnopqrstuvwxyz"}, {5, "őűé"}};
    for (const Case &c : cases) {
        Resize(c.width, 4000);
        Paint({c.word});
        const auto rows = Rows(canvas);
        ASSERT_GE(rows.size(), 2u) << c.word;
        QString joined;
        for (size_t i = 0; i < rows.size(); ++i) {
            joined += rows[i].Text;
            if (c.width > 20) {
                EXPECT_LE(rows[i].Right, c.width);
                if (i + 1 < rows.size()) { // the next character would not have fitted
                    EXPECT_GT(rows[i].Right + Width(rows[i + 1].Text.left(1)), c.width);
                }
            } else {
                EXPECT_EQ(rows[i].Text.size(), 1);
            }
        }
        EXPECT_EQ(joined, QStr(c.word).remove("\\GC;"));
    }
}

// The canvas is tall enough for every row: rows below a canvas are not drawn (next test).
TEST_F(uPaintResizedTextTest, AVeryLongLineWithoutSpacesWrapsWithoutRecursion)
{
    std::string word;
    for (int i = 0; i < 100000; ++i)
        word += "ő";
    const int perRow = 300 / Width("ő");
    Resize(300, (100000 / perRow + 2) * TextH());
    Paint({word.c_str()});
    const auto texts = canvas.Calls(tCanvasOp::Text);
    int chars = 0;
    for (const tCanvasCall &c : texts) {
        chars += static_cast<int>(c.name.size());
        EXPECT_LE(c.rect.right(), 300);
    }
    EXPECT_EQ(chars, 100000);
    EXPECT_GT(texts.size(), 100000u / perRow - 1);
}

// A text far longer than the slide, in many lines or in one, draws the rows that fit and nothing below them: the
// lines a canvas cannot show are cut before layout, so the time to draw does not grow with the text. The word
// count covers the lines kept.
TEST_F(uPaintResizedTextTest, ATextFarLongerThanTheSlideDrawsOnlyTheRowsThatFit)
{
    constexpr int kHeight = 600;
    struct Case {
        const char *name;
        int lines;
        std::string line;
        int words;
    };
    std::string word;
    for (int i = 0; i < 200000; ++i)
        word += "ő";
    const Case cases[] = {
        {"20,000 lines", 20000, "Győzelmet vett", 2 * kHeight}, // one line per pixel row of the canvas is kept
        {"one word of 200,000 letters", 1, word, 1},
        {"one line of 50,000 words", 1, [] {
             std::string line;
             for (int i = 0; i < 50000; ++i)
                 line += "ének ";
             return line;
         }(), 50000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Resize(300, kHeight);
        lines.Clear();
        for (int i = 0; i < c.lines; ++i)
            lines.Add(c.line);
        canvas.Clear();
        painter.FontSize = 40;
        painter.FitAndPaint();
        EXPECT_EQ(painter.FontSize, -10) << "the smallest size of the search";
        const auto rows = Rows(canvas);
        ASSERT_FALSE(rows.empty());
        EXPECT_LE(int(rows.size()), kHeight / TextH(10) + 1);
        EXPECT_LE(rows.back().Y, kHeight);
        EXPECT_EQ(painter.WordCount(), c.words);
    }
}

TEST_F(uPaintResizedTextTest, BreakHintsBreakOnlyWhereThatCostsNoRow)
{
    struct Case {
        const char *line;
        int width;
        std::vector<QString> rows;
    };
    const int rest = Width("elveszi a világ bűneit") + 5;
    const Case cases[] = {
        // Fits: every hint stands as a space.
        {"Az\\.Isten Báránya\\.elveszi", 1000, {"Az Isten Báránya elveszi"}},
        // Two rows either way: the hint breaks.
        {"Az Isten Báránya\\.elveszi a világ bűneit", rest, {"Az Isten Báránya", "elveszi a világ bűneit"}},
        // Breaking at both hints would cost a third row; from the second hint on it costs none.
        {"Az\\.Isten Báránya\\.elveszi a világ bűneit", rest, {"Az Isten Báránya", "elveszi a világ bűneit"}},
        // No choice of hints keeps two rows: the line wraps as if it had none.
        {"Az Isten\\.Báránya elveszi a világ\\.bűneit", Width("Az Isten Báránya elveszi") + 5,
         {"Az Isten Báránya elveszi", "a világ bűneit"}},
    };
    for (const Case &c : cases) {
        Resize(c.width, 600);
        Paint({c.line});
        const auto rows = Rows(canvas);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.line;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].Text.trimmed(), c.rows[i]) << c.line;
    }
}

// With many hints in one line the hint is found by halving; it is the one a trial per hint finds: here the last,
// the only one that puts the final two words on a row of their own without adding a row.
TEST_F(uPaintResizedTextTest, ALineOfManyBreakHintsBreaksWhereOneOfFewWould)
{
    std::string line;
    QString first;
    for (int i = 0; i < 30; ++i) {
        line += "ab\\.";
        first += QString(i ? " " : "") + "ab";
    }
    line += "Bé Cé";
    Resize(Width(first + " Bé") + 2, 600);
    Paint({line.c_str()});
    const auto rows = Rows(canvas);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Text.trimmed(), first);
    EXPECT_EQ(rows[1].Text, "Bé Cé");
}

TEST_F(uPaintResizedTextTest, SoftHyphenShowsOnlyAtARowEnd)
{
    // Inside a row nothing shows; where the row breaks at it, "-" ends the row.
    Paint({"meg\\-gyó\\-gyít"});
    ASSERT_EQ(Rows(canvas).size(), 1u);
    EXPECT_EQ(Rows(canvas)[0].Text, "meggyógyít");

    Resize(Width("meggyó-") + 2, 600);
    Paint({"meg\\-gyó\\-gyít"});
    const auto rows = Rows(canvas);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Text, "meggyó-");
    EXPECT_EQ(rows[1].Text, "gyít");
}

TEST_F(uPaintResizedTextTest, EscapedBackslashAndHardHyphen)
{
    struct Case {
        const char *line;
        const char *shown;
    };
    const Case cases[] = {
        {"a\\\\b", "a\\b"},             // one backslash
        {"Jézus\\_Krisztus", "Jézus-Krisztus"},
        {"egy\\ kettő", "egy kettő"},
        {"\\q\\?x;vége\\", "qvége"},   // unknown code: its letter; "\?" code and a last lone backslash: nothing
    };
    for (const Case &c : cases) {
        Paint({c.line});
        ASSERT_EQ(Rows(canvas).size(), 1u) << c.line;
        EXPECT_EQ(Rows(canvas)[0].Text, QStr(c.shown)) << c.line;
    }
    // A hard hyphen never breaks: the word moves whole to the next row.
    Resize(Width("Jézus-Krisztus") + 2, 600);
    ASSERT_LT(Width("ab cd Jézus-"), Width("Jézus-Krisztus"));
    Paint({"ab cd Jézus\\_Krisztus"});
    const auto rows = Rows(canvas);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Text, "Jézus-Krisztus");
}

TEST_F(uPaintResizedTextTest, WordCountAndHighlight)
{
    struct Case {
        int pos;
        int expected; // the stored position
        int lit;      // words drawn in the highlight colour
    };
    // Five words: a hyphenated word, a soft-hyphenated word and a chord-led word count once each.
    const char *line = "Jézus-Krisztus \\GC;ál\\-dott \\Bszent\\b  neve, ámen";
    painter.ShowAkkord = true;
    painter.SetHighlightPos(3);
    EXPECT_EQ(painter.HighlightPos(), 0) << "nothing painted yet";
    Paint({line});
    EXPECT_EQ(painter.WordCount(), 5);
    const Case cases[] = {{0, 0, 0}, {2, 2, 2}, {5, 5, 5}, {9, 5, 5}, {-1, 0, 0}};
    for (const Case &c : cases) {
        painter.SetHighlightPos(c.pos);
        EXPECT_EQ(painter.HighlightPos(), c.expected);
        canvas.Clear();
        painter.RepaintCached();
        QStringList lit;
        for (const tCanvasCall &t : canvas.Calls(tCanvasOp::Text))
            if (t.color == painter.HighlightColor && !t.name.trimmed().isEmpty() && t.name != "C")
                lit << t.name;
        const QStringList words = {"Jézus-", "Krisztus", "ál", "dott", "szent", "neve,", "ámen"};
        const int litPieces = c.lit == 0 ? 0 : c.lit == 2 ? 4 : 7; // pieces of the first words
        EXPECT_EQ(lit, words.mid(0, litPieces)) << "pos " << c.pos;
    }
}

TEST_F(uPaintResizedTextTest, ChordsStandAboveTheirSyllables)
{
    painter.ShowAkkord = true;
    painter.AkkordPerc = 50;
    Paint({"\\GD;Ál\\GA7;dott \\GH-m;Úr"});
    const int chordBand = 50 * QFontMetrics(Metrics()).height() / 100;
    std::map<QString, QRect> at;
    for (const tCanvasCall &t : canvas.Calls(tCanvasOp::Text))
        at[t.name] = t.rect;
    // Chords at the row top, in the chord size; the syllables under them a chord band lower.
    for (const char *chord : {"D", "A", "b"}) {
        ASSERT_TRUE(at.count(chord)) << chord;
        EXPECT_EQ(at[chord].y(), 0) << chord;
    }
    EXPECT_EQ(at["7"].y(), 0);
    for (const char *syllable : {"Ál", "dott", "Úr"}) {
        ASSERT_TRUE(at.count(syllable)) << syllable;
        EXPECT_EQ(at[syllable].y(), chordBand) << syllable;
    }
    EXPECT_EQ(at["D"].x(), at["Ál"].x());
    EXPECT_EQ(at["A"].x(), at["dott"].x());
    EXPECT_EQ(at["b"].x(), at["Úr"].x());
    const auto fonts = canvas.Fonts;
    const auto texts = canvas.Calls(tCanvasOp::Text);
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].name == "D") {
            EXPECT_TRUE(fonts[i].bold()) << "the first letter of a chord is bold";
            EXPECT_EQ(fonts[i].pixelSize(), PointsToPixels(kSize * 50 / 100));
        }
    }
}

TEST_F(uPaintResizedTextTest, ASyllableNarrowerThanItsChordIsStretchedWithALine)
{
    painter.ShowAkkord = true;
    Paint({"\\GF+m7;a\\GC;b"});
    const auto texts = canvas.Calls(tCanvasOp::Text);
    const auto find = [&](const QString &name) {
        return *std::find_if(texts.begin(), texts.end(), [&](const auto &t) { return t.name == name; });
    };
    const QRect a = find("a").rect;
    const QRect b = find("b").rect;
    const QRect c = find("C").rect;
    EXPECT_EQ(c.x(), b.x());
    EXPECT_GT(b.x(), a.right() + 1) << "the next chord does not overlap the wide one";
    const auto lines = canvas.Calls(tCanvasOp::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rect.left(), a.x() + a.width());
    EXPECT_EQ(lines[0].rect.right(), b.x());
    EXPECT_EQ(lines[0].rect.top(), a.y() + TextH() - TextH() / 4);
}

TEST_F(uPaintResizedTextTest, ScholaFooterBelowTwoLinesWithChordTicks)
{
    painter.ShowAkkord = true;
    painter.ScholaMode = true;
    painter.Footer = "\\GG;Kö\\GD;vet\\GG;kező sor";
    for (bool centred : {false, true}) {
        painter.CenterH = centred;
        painter.FontSize = 60;
        Paint({"\\GC;Első \\GG;sor", "második sor"});
        const int textH = TextH(-painter.FontSize);
        const int rowH = 2 * textH; // chord band and text
        const auto rows = Rows(canvas);
        ASSERT_GE(rows.size(), 4u);
        const auto lines = canvas.Calls(tCanvasOp::Line);
        std::vector<QRect> across;
        for (const tCanvasCall &l : lines)
            if (l.rect.width() == canvas.Size().width())
                across.push_back(l.rect);
        // The footer row and its separator take a row and 3 pixels off the height the text may use.
        ASSERT_EQ(across.size(), 2u) << centred;
        EXPECT_EQ(across[0].y(), canvas.Size().height() - rowH - 3 + 1);
        EXPECT_EQ(across[1].y(), across[0].y() + 1);
        const tRow &footer = rows.back();
        EXPECT_EQ(footer.Text, "Következő sor");
        EXPECT_EQ(footer.Y, across[1].y() + 1 + textH) << "below the footer's chord band";
        EXPECT_LE(rows[rows.size() - 3].Y + textH, across[0].y()) << "the text stays above the separator";
        // One tick per chord, text and footer alike: a vertical line below the chord.
        int ticks = 0;
        for (const tCanvasCall &l : lines)
            ticks += l.rect.width() == 1 && l.rect.height() > 1;
        EXPECT_EQ(ticks, 5);
        EXPECT_EQ(painter.WordCount(), 4) << "footer words are not counted";
    }
}

TEST_F(uPaintResizedTextTest, ASlurCrossingARowEndIsDrawnOnBothRows)
{
    // Opened on one row and closed on the next: a square-ended half on each.
    Resize(Width("Glória a magasságban") + 4, 600);
    Paint({"Glória a \\(magasságban Istennek\\) és"});
    const auto halves = canvas.Calls(tCanvasOp::FillPath);
    const auto rows2 = Rows(canvas);
    ASSERT_EQ(rows2.size(), 2u);
    ASSERT_EQ(halves.size(), 2u);
    const int descent = Metrics().descent();
    const int H = descent > 4 ? descent / 2 : descent;
    for (size_t i = 0; i < 2; ++i) {
        // Under the row's text: from the row's bottom less H less 1, H deep.
        EXPECT_EQ(halves[i].rect.top(), rows2[i].Y + TextH() - H - 1);
        EXPECT_LE(halves[i].rect.bottom(), rows2[i].Y + TextH());
    }
    EXPECT_EQ(halves[0].rect.left(), Width("Glória a "));
    EXPECT_EQ(halves[0].color, painter.TextColor);
    EXPECT_EQ(halves[1].rect.left(), 0) << "the continued half starts at the row start";
    EXPECT_EQ(halves[1].rect.right() + 1, Width("Istennek"));
}

TEST_F(uPaintResizedTextTest, ASlurOpenedAtTheVeryEndOfARowStartsAfreshOnTheNext)
{
    // "\(" stands after the space, the word it belongs to wraps: the slur lies whole under that word, also
    // without an indent.
    Resize(Width("magasságban") + 4, 600);
    Paint({"Glória \\(magasságban\\)"});
    const auto rows = Rows(canvas);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[1].Text, "magasságban");
    const auto slurs = canvas.Calls(tCanvasOp::FillPath);
    ASSERT_EQ(slurs.size(), 1u);
    EXPECT_EQ(slurs[0].rect.left(), 0);
    EXPECT_EQ(slurs[0].rect.right() + 1, Width("magasságban"));
    EXPECT_GT(slurs[0].rect.top(), rows[1].Y);
}

TEST_F(uPaintResizedTextTest, CentringShiftsRowsAndTheBlock)
{
    painter.CenterH = true;
    painter.CenterV = true;
    Paint({"Dicsőség", "a magasságban Istennek"});
    const auto rows = Rows(canvas);
    ASSERT_EQ(rows.size(), 2u);
    const int used = 2 * TextH();
    EXPECT_EQ(rows[0].Y, (canvas.Size().height() - used) / 2);
    for (const tRow &row : rows)
        EXPECT_EQ(row.Left, (canvas.Size().width() - (row.Right - row.Left)) / 2) << row.Text.toStdString();
}

TEST_F(uPaintResizedTextTest, AFixedSizeCentresEachNewSlideByItsOwnHeight)
{
    // The height kept for repaints must not centre the next slide.
    painter.CenterV = true;
    Paint({"egy", "kettő", "három", "négy"});
    EXPECT_EQ(Rows(canvas)[0].Y, (canvas.Size().height() - 4 * TextH()) / 2);
    Paint({"egy"});
    EXPECT_EQ(Rows(canvas)[0].Y, (canvas.Size().height() - TextH()) / 2);
    canvas.Clear();
    painter.RepaintCached();
    EXPECT_EQ(Rows(canvas)[0].Y, (canvas.Size().height() - TextH()) / 2);
}

TEST_F(uPaintResizedTextTest, TheCanvasLooksAsBeforeAfterPainting)
{
    canvas.SetPenColor(Qt::red);
    canvas.SetBrushColor(Qt::green);
    canvas.SetFontColor(Qt::blue);
    painter.ShowAkkord = true;
    painter.CenterH = true;
    painter.Footer = "lábléc";
    painter.SetHighlightPos(1);
    Paint({"\\GC;\\Bszöveg\\b \\(ív\\)"});
    EXPECT_EQ(canvas.Font(), TestFont());
    EXPECT_EQ(canvas.PenColor(), QColor(Qt::red));
    EXPECT_EQ(canvas.BrushColor(), QColor(Qt::green));
    EXPECT_EQ(canvas.FontColor(), QColor(Qt::blue));
}

TEST_F(uPaintResizedTextTest, StylesAddToTheBaseStyleWhichCannotBeSwitchedOff)
{
    painter.BaseStyle = tsItalic;
    Paint({"a\\Bb\\bc\\Ud\\ue\\Sf"});
    const auto texts = canvas.Calls(tCanvasOp::Text);
    ASSERT_EQ(texts.size(), 6u);
    struct Expect {
        bool bold, italic, underline, strike;
    };
    const Expect expected[] = {{false, true, false, false}, {true, true, false, false}, {false, true, false, false},
                               {false, true, true, false},  {false, true, false, false}, {false, true, false, true}};
    for (size_t i = 0; i < 6; ++i) {
        const QFont &f = canvas.Fonts[i];
        EXPECT_EQ(f.bold(), expected[i].bold) << i;
        EXPECT_EQ(f.italic(), expected[i].italic) << i;
        EXPECT_EQ(f.underline(), expected[i].underline) << i;
        EXPECT_EQ(f.strikeOut(), expected[i].strike) << i;
    }
    painter.BaseStyle = tsBold;
    Paint({"\\bnem vált"});
    for (const QFont &f : canvas.Fonts)
        EXPECT_TRUE(f.bold());
    painter.BaseStyle = 0;
    Paint({"\\Bvastag", "a következő sorban is"});
    for (const QFont &f : canvas.Fonts)
        EXPECT_TRUE(f.bold()) << "a style goes on into the next line";
}

TEST_F(uPaintResizedTextTest, HasMarkupCode)
{
    struct Case {
        const char *line;
        char letter;
        bool expected;
    };
    const Case cases[] = {
        {"a\\GC;b", 'G', true},  {"a\\\\GC;b", 'G', false}, {"a\\\\\\GC;b", 'G', true},
        {"\\Kr4;", 'K', true},   {"\\?K2c;", 'K', false},   {"szöveg\\", 'G', false},
    };
    for (const Case &c : cases) {
        lines = MakeLines({"első", c.line});
        EXPECT_EQ(painter.HasMarkupCode(c.letter), c.expected) << c.line;
    }
}

TEST_F(uPaintResizedTextTest, NotationStandsBetweenChordsAndText)
{
    LoadNotationGlyphs();
    painter.ShowAkkord = true;
    painter.ShowKotta = true;
    painter.KottaPerc = 50;
    Paint({"\\KkGr4;\\GF;\\K2a;Ál\\K2c;dott", "\\K2h;Úr"});
    const int h = TextH();
    const int chordBand = h;
    const int kottaBand = 50 * 2 * h / 100;
    const auto images = canvas.Calls(tCanvasOp::Image);
    ASSERT_EQ(images.size(), 2u) << "one staff band per row";
    for (size_t i = 0; i < 2; ++i) {
        const int rowTop = static_cast<int>(i) * (chordBand + kottaBand + h);
        EXPECT_EQ(images[i].rect.top(), rowTop + chordBand);
        EXPECT_EQ(images[i].rect.height(), kottaBand);
        EXPECT_EQ(images[i].rect.left(), 0);
    }
    std::map<QString, QRect> at;
    for (const tCanvasCall &t : canvas.Calls(tCanvasOp::Text))
        at[t.name] = t.rect;
    EXPECT_EQ(at["F"].y(), 0);
    EXPECT_EQ(at["Ál"].y(), chordBand + kottaBand);
    EXPECT_EQ(at["Úr"].y(), 2 * chordBand + kottaBand + h + kottaBand);
    // The clef stands before the text; the second row repeats it, so its text starts after it too.
    EXPECT_GT(at["Ál"].x(), 0);
    EXPECT_EQ(at["F"].x(), at["Ál"].x());
    EXPECT_EQ(at["Úr"].x(), at["Ál"].x());
    FreeNotationGlyphs();
}

// Renders at projection size into PNG files beside the test binary, for looking at.
class uPaintResizedTextRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        painter.Lines = &lines;
        painter.FontSize = 70;
        painter.CenterV = true;
    }
    tTxtLines lines;
    tPaintResizedText painter;
};

TEST_F(uPaintResizedTextRender, VerseWithChords)
{
    lines = SampleVerseWithChords();
    painter.ShowAkkord = true;
    painter.CenterH = true;
    painter.Indent = 2;
    const QImage image = RenderPng(painter, "verse-with-chords");
    EXPECT_LT(painter.FontSize, 0);
    EXPECT_GT(InkPixels(image, painter.BackColor, 0, 60), 2000) << "chords at the top";
    EXPECT_GT(InkPixels(image, painter.BackColor, 1000), 500) << "the last row reaches down";
    EXPECT_GT(LeastRowInk(painter, image), 2000) << "every row of the verse itself";
}

// 100,000 lines: the smallest size, rows from the top to the bottom of the slide, each row drawn whole.
TEST_F(uPaintResizedTextRender, TextFarLongerThanTheSlide)
{
    for (int i = 1; i <= 100000; ++i)
        lines.Add("Győzelmet vett Jézus a halál felett, " + std::to_string(i) + ".");
    const QImage image = RenderPng(painter, "text-far-longer-than-the-slide");
    EXPECT_EQ(painter.FontSize, -10);
    EXPECT_GT(InkPixels(image, painter.BackColor, 1060), 500) << "the rows reach the bottom";
    EXPECT_GT(LeastRowInk(painter, image), 500) << "every row on the slide";
}

TEST_F(uPaintResizedTextRender, VerseWithNotation)
{
    LoadNotationGlyphs();
    lines = MakeLines({
        "\\KkGe1u4r4;\\GF;\\K1f;Ál\\K2a;dott \\K2c;le\\K2h;gyen \\GC;\\K2a;az \\K2g;\\GF;Úr\\K2a;nak \\Kr2;\\K1f;ne\\K|1;ve,",
        "\\GF;\\Kr4;\\K2a;ki \\K2h;min\\GC;\\K2c;ket \\K2d;meg\\K2c;vál\\GF;\\Kr2;\\K2a;tott\\K|1;.",
        "\\GB;\\Kr4;\\K2d;Zeng\\K2d;jen \\GF;\\K2c;ve\\K2c;le \\GC;\\K2h;ég \\K2g;és \\GF;\\Kr2;\\K1f;föld.\\K|.;",
    });
    painter.ShowAkkord = true;
    painter.ShowKotta = true;
    painter.TextColor = QColor(255, 255, 220);
    painter.BackColor = QColor(20, 30, 70);
    const QImage image = RenderPng(painter, "verse-with-notation");
    EXPECT_GT(InkPixels(image, painter.BackColor, 100, 250), 10000) << "the first staff";
    EXPECT_GT(LeastRowInk(painter, image), 1000) << "every row of the verse itself";
    FreeNotationGlyphs();
}

TEST_F(uPaintResizedTextRender, LongFreeText)
{
    lines = MakeLines({
        "\\BOlvasmány Izajás próféta könyvéből\\b",
        "A nép, amely sötétségben jár, nagy világosságot lát, és a halál árnyékának országában lakókra "
        "világosság ragyog. Megsokasítod ujjongásukat, megnöveled örömüket. Örülnek színed előtt, ahogy "
        "aratáskor szoktak örülni, és ahogy ujjonganak a zsákmány elosztásakor.",
        "Mert összetöröd terhes igáját, a vállát nyomó rudat és a hajcsár botját, mint egykor Madián "
        "napján. Mert a csatában dübörgő csizmák és a vérrel szennyezett ruhák mind tűzre kerülnek, és "
        "a tűz martaléka lesz.",
        "Mert egy gyermek születik nekünk, fiú adatik nekünk. Vállán a fejedelmi uralom, és így hívják: "
        "Csodálatos Tanácsadó, Erős Isten, Örökkévaló Atya, a Béke Fejedelme.",
        "\\IEz az Úr igéje.\\i",
    });
    painter.Indent = 2;
    const QImage image = RenderPng(painter, "long-free-text");
    EXPECT_LT(-painter.FontSize, 70);
    EXPECT_GT(InkPixels(image, painter.BackColor, 1000), 500);
    EXPECT_GT(LeastRowInk(painter, image), 300) << "every row of the text";
}

// Switching tight spacing on and off ("Rt", "rt") is no note value: a wrapped row keeps the eighths of its line.
TEST_F(uPaintResizedTextRender, TightSpacingKeepsTheNoteValueOnAWrappedRow)
{
    LoadNotationGlyphs();
    painter.ShowKotta = true;
    painter.CenterV = false;
    painter.FontSize = -80; // a fixed size, so the line wraps at the same place in both
    const std::string words = " \\K2a;Ál\\K2c;dott \\K2h;le\\K2a;gyen \\K2g;az \\K2a;Úr\\K2c;nak \\K2d;ne\\K2c;ve"
                              " \\K2a;ki \\K2h;min\\K2c;ket \\K2d;meg\\K2c;vál\\K2a;tott";
    lines = MakeLines({("\\Kr8;\\K2a;Zeng\\KRtrt;" + words).c_str()});
    const QImage withToggle = RenderPng(painter, "tight-toggle-wrapped");
    lines = MakeLines({("\\Kr8;\\K2a;Zeng" + words).c_str()});
    const QImage without = RenderPng(painter, "tight-none-wrapped");
    EXPECT_GT(InkPixels(without, painter.BackColor, 400), 500) << "the line wraps onto a lower row";
    EXPECT_EQ(withToggle, without);
    FreeNotationGlyphs();
}

// A slide shows the rows its text's layout gives, also where the text runs past the bottom: with a fixed size
// and no vertical centring, a canvas H high shows exactly the top H pixel rows of the same text on a canvas 4H
// high. Lines above push the hinted line across the short canvas's bottom; its break hints must break where they
// break on the tall canvas, which holds the whole line (they once broke at every hint there, from the top row on).
struct tBottomCase {
    int Size;
    int LinesAbove;
    bool Hints;
};

void PrintTo(const tBottomCase &c, std::ostream *os)
{
    *os << "size " << c.Size << ", " << c.LinesAbove << " lines above" << (c.Hints ? ", hints" : ", spaces");
}

class uPaintResizedTextBottom : public ::testing::TestWithParam<tBottomCase> {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 300;

    QImage Draw(const tTxtLines &text, int height)
    {
        QImage image(kWidth, height, QImage::Format_RGB32);
        image.fill(Qt::black);
        tQtCanvas canvas(&image);
        canvas.SetFont(TestFont());
        tPaintResizedText painter;
        painter.Canvas = &canvas;
        painter.Lines = &text;
        painter.FontSize = -GetParam().Size;
        painter.FitAndPaint();
        return image;
    }
    // The case's lines above, then line: with its hints, or with spaces in their place.
    static tTxtLines Text(std::string line)
    {
        if (!GetParam().Hints) {
            for (size_t at = line.find("\\."); at != std::string::npos; at = line.find("\\.", at))
                line.replace(at, 2, " ");
        }
        tTxtLines text;
        for (int i = 0; i < GetParam().LinesAbove; ++i)
            text.Add("Dicsőség");
        text.Add(line);
        return text;
    }
};

TEST_P(uPaintResizedTextBottom, ACanvasShowsTheTopRowsOfATallerOne)
{
    const tTxtLines text = Text("Az\\.Isten Báránya\\.elveszi a világ\\.bűneit,\\.irgalmazz nekünk\\.Uram,\\."
                                "Isten Báránya\\.elveszi a világ\\.bűneit,\\.adj nekünk\\.békét!");
    const QImage tall = Draw(text, 4 * kHeight);
    ASSERT_EQ(InkPixels(tall, Qt::black, 4 * kHeight - 20), 0) << "the tall canvas holds the whole text";
    const QImage shortOne = Draw(text, kHeight);
    const QImage top = tall.copy(0, 0, kWidth, kHeight);
    if (shortOne != top) {
        const QString dir = QCoreApplication::applicationDirPath() + "/../renders";
        QDir().mkpath(dir);
        shortOne.save(dir + "/bottom-short.png");
        tall.save(dir + "/bottom-tall.png");
    }
    EXPECT_TRUE(shortOne == top) << "rows differ from the tall canvas's (see renders/bottom-*.png)";
}

// The same for a hinted line far longer than the tall canvas: the short canvas's hint trials stop at four of its
// heights, the tall one's go four times further, and the rows they choose are still the same.
TEST_P(uPaintResizedTextBottom, ALineLongerThanTheHintTrialsReachShowsTheSameTopRows)
{
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += "Az\\.Isten Báránya\\.elveszi a világ\\.bűneit,\\.irgalmazz nekünk\\.Uram,\\.adj nekünk\\.békét!\\.";
    const tTxtLines text = Text(line);
    const QImage tall = Draw(text, 4 * kHeight);
    ASSERT_GT(InkPixels(tall, Qt::black, 4 * kHeight - 40), 0) << "the line runs past the tall canvas too";
    EXPECT_TRUE(Draw(text, kHeight) == tall.copy(0, 0, kWidth, kHeight));
}

INSTANTIATE_TEST_SUITE_P(SizesAndLinesAbove, uPaintResizedTextBottom, ::testing::ValuesIn([] {
                             std::vector<tBottomCase> cases;
                             for (int size : {24, 30, 40, 54})
                                 for (int above : {0, 1, 3, 6})
                                     for (bool hints : {true, false})
                                         cases.push_back({size, above, hints});
                             return cases;
                         }()));

// What a canvas cannot show is cut before layout: a word longer than the canvas's whole room, and a footer longer
// than a row can show. Cut or not, the canvas shows the same pixels: each case crosses the bound of the small
// canvas but not that of a bigger one (taller for the word, wider for the footer), whose part of the same size
// must equal it.
struct tBoundCase {
    const char *Name;
    QSize Small;
    QSize Big;
    bool InFooter;
};

void PrintTo(const tBoundCase &c, std::ostream *os)
{
    *os << c.Name;
}

class uPaintResizedTextBound : public ::testing::TestWithParam<tBoundCase> {
protected:
    QImage Draw(QSize size, const std::string &huge)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        tQtCanvas canvas(&image);
        canvas.SetFont(TestFont());
        tTxtLines text;
        text.Add(GetParam().InFooter ? "Dicsőség" : huge);
        tPaintResizedText painter;
        painter.Canvas = &canvas;
        painter.Lines = &text;
        painter.FontSize = -30;
        painter.Footer = GetParam().InFooter ? huge : "";
        painter.FitAndPaint();
        return image;
    }
};

TEST_P(uPaintResizedTextBound, ACutWordOrFooterShowsAsTheWholeOne)
{
    const tBoundCase &c = GetParam();
    const size_t bound = c.InFooter ? MaxRowBytes(c.Small.width())
                                    : MaxRowBytes(c.Small.width()) * MaxShownLines(c.Small.height());
    std::string huge;
    while (huge.size() <= bound + 100)
        huge += "Győzelmet";
    ASSERT_LT(huge.size(), c.InFooter ? MaxRowBytes(c.Big.width())
                                      : MaxRowBytes(c.Big.width()) * MaxShownLines(c.Big.height()));
    const QImage small = Draw(c.Small, huge);
    const QImage big = Draw(c.Big, huge);
    EXPECT_GT(InkPixels(small, Qt::black, small.height() - 40), 500) << "drawn down to the bottom";
    EXPECT_TRUE(small == big.copy(QRect(QPoint(0, 0), c.Small)));
}

INSTANTIATE_TEST_SUITE_P(WordAndFooter, uPaintResizedTextBound,
                         ::testing::Values(tBoundCase{"a word", {300, 200}, {300, 800}, false},
                                           tBoundCase{"a footer", {300, 200}, {600, 200}, true}));

// One word of 4 MiB, as a peer may send it: the smallest size, rows from the top to the bottom. (Centred, the
// search's one-row estimate at its smallest size would start the rows halfway down.)
TEST_F(uPaintResizedTextRender, AWordOfMegabytes)
{
    std::string word;
    while (word.size() < (4u << 20))
        word += "Győzelmet";
    lines.Add(word);
    painter.CenterV = false;
    const QImage image = RenderPng(painter, "a-word-of-megabytes");
    EXPECT_EQ(painter.FontSize, -10);
    EXPECT_EQ(painter.WordCount(), 1);
    EXPECT_GT(InkPixels(image, painter.BackColor, 1060), 500) << "the rows reach the bottom";
    EXPECT_GT(LeastRowInk(painter, image), 500) << "every row on the slide";
}

// Break hints in a fixed size, the text running past the bottom: each row is filled as far as the hints allow
// without a row more, not broken at every hint.
TEST_F(uPaintResizedTextRender, BreakHintsOnASlideRunningPastItsBottom)
{
    std::string line;
    for (int i = 0; i < 8; ++i)
        line += "Az\\.Isten Báránya\\.elveszi a világ\\.bűneit,\\.irgalmazz nekünk\\.Uram,\\.";
    lines = MakeLines({"Dicsőség", line.c_str()});
    painter.FontSize = -60;
    painter.CenterV = false;
    const QImage image = RenderPng(painter, "break-hints-past-the-bottom");
    EXPECT_GT(InkPixels(image, painter.BackColor, 1000), 500) << "the text runs past the bottom";
    tRecordingCanvas recorder(image.size());
    recorder.SetFont(TestFont());
    painter.Canvas = &recorder;
    painter.FitAndPaint();
    painter.Canvas = nullptr;
    const auto rows = Rows(recorder);
    ASSERT_GT(rows.size(), 3u);
    EXPECT_TRUE(rows[1].Text.startsWith("Az Isten Báránya")) << rows[1].Text.toStdString();
}
