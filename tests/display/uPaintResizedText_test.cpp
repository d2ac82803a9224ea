#include "display/uPaintResizedText.h"

#include "core/uRoutines.h"
#include "display/uCanvas.h"
#include "display/uKottazoGlyphs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <algorithm>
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
                if (i + 1 < rows.size()) // the next character would not have fitted
                    EXPECT_GT(rows[i].Right + Width(rows[i + 1].Text.left(1)), c.width);
            } else {
                EXPECT_EQ(rows[i].Text.size(), 1);
            }
        }
        EXPECT_EQ(joined, QStr(c.word).remove("\\GC;"));
    }
}

TEST_F(uPaintResizedTextTest, AVeryLongLineWithoutSpacesWrapsWithoutRecursion)
{
    Resize(300, 100);
    std::string word;
    for (int i = 0; i < 100000; ++i)
        word += "ő";
    Paint({word.c_str()});
    const auto texts = canvas.Calls(tCanvasOp::Text);
    int chars = 0;
    for (const tCanvasCall &c : texts) {
        chars += static_cast<int>(c.name.size());
        EXPECT_LE(c.rect.right(), 300);
    }
    EXPECT_EQ(chars, 100000);
    EXPECT_GT(texts.size(), 100000u / (300 / Width("ő")) - 1);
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

TEST(uPaintResizedTextRender, VerseWithChords)
{
    const tTxtLines lines = MakeLines({
        "\\GD;Áldjad, \\GA;lelkem, az \\GH-m;Urat, \\GG;dicsérd \\GD;szent \\GA7;nevét,",
        "\\GD;ő megbocsátja \\GE-m;vétkeid \\GA;és \\GD;meg\\-gyógyít \\GA;téged.",
        "\\GG;Szívem \\GD;hálát \\GE-m;ad, \\GC;zeng az \\GD;én \\GG;dalom,",
        "\\B\\GC;Mert\\b ő \\GG;jó, \\GD;mert \\GE-m;örök a \\GD/F+;szeretete,",
        "\\GG;ki \\GC;kegyelmével \\GA-m;megkoronáz, \\GD;mindenkor \\GG;véd,",
        "\\GC;ha\\(llelu\\)ja, \\GD;halle\\(luja, \\GG;ámen.\\)",
    });
    tPaintResizedText painter;
    painter.Lines = &lines;
    painter.FontSize = 70;
    painter.ShowAkkord = true;
    painter.CenterH = true;
    painter.CenterV = true;
    painter.Indent = 2;
    RenderPng(painter, "verse-with-chords");
    EXPECT_LT(painter.FontSize, 0);
}

TEST(uPaintResizedTextRender, VerseWithNotation)
{
    LoadNotationGlyphs();
    const tTxtLines lines = MakeLines({
        "\\KkGe1u4r4;\\GF;\\K1f;Ál\\K2a;dott \\K2c;le\\K2h;gyen \\GC;\\K2a;az \\K2g;\\GF;Úr\\K2a;nak \\Kr2;\\K1f;ne\\K|1;ve,",
        "\\GF;\\Kr4;\\K2a;ki \\K2h;min\\GC;\\K2c;ket \\K2d;meg\\K2c;vál\\GF;\\Kr2;\\K2a;tott\\K|1;.",
        "\\GB;\\Kr4;\\K2d;Zeng\\K2d;jen \\GF;\\K2c;ve\\K2c;le \\GC;\\K2h;ég \\K2g;és \\GF;\\Kr2;\\K1f;föld.\\K|.;",
    });
    tPaintResizedText painter;
    painter.Lines = &lines;
    painter.FontSize = 70;
    painter.ShowAkkord = true;
    painter.ShowKotta = true;
    painter.CenterV = true;
    painter.TextColor = QColor(255, 255, 220);
    painter.BackColor = QColor(20, 30, 70);
    RenderPng(painter, "verse-with-notation");
    FreeNotationGlyphs();
}

TEST(uPaintResizedTextRender, LongFreeText)
{
    const tTxtLines lines = MakeLines({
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
    tPaintResizedText painter;
    painter.Lines = &lines;
    painter.FontSize = 70;
    painter.Indent = 2;
    painter.CenterV = true;
    RenderPng(painter, "long-free-text");
}
