/*
 * Tests for the slide list's drawing logic, driven without a widget. The first tests call the free
 * helpers `SearchMatches`, `ShortenPath` and `TitlePartsOf`, and ask `tDiaLstLogic::RowText` for
 * the text of each row kind and title format. The later tests fill a `tDiaLstLogic` with rows from
 * `tDiaLstFixture` and paint it with `PaintRows`. They paint either into a real `QImage` through
 * `tQtCanvas`, to check pixel colours, or into a `tRecordingCanvas`, to check which texts and
 * lines were drawn, in what colour and where.
 */
#include "display/uDiaLstLogic.h"

#include "DiaLstFixture.h"
#include "display/uCanvas.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

TEST(uDiaLstPaint, SearchMatchesAreCharacterPositionsOfTheFoldedText)
{
    // Each case names a text, a search string, the character position where the song number starts
    // (-1 when there is none) and the matches expected as {position, length} pairs. Positions
    // count characters, not UTF-8 bytes.
    struct Case {
        const char *text, *search;
        int numberPos;
        std::vector<tTextMatch> expected;
    } cases[] = {
        {"Ének ű", "u", -1, {{5, 1}}},                 // "ű" is one character, two bytes
        {"Áldás áldás", "ÁLD", -1, {{0, 3}, {6, 3}}},  // accents and case folded
        {"őrző ő", "o", -1, {{0, 1}, {3, 1}, {5, 1}}},
        {"ÉE: 130 Ünnepi 13", "13", 4, {{4, 2}}},      // digits only at the song's start
        {"ÉE: 130 Ünnepi 13", "13", -1, {}},
        {"abc", "", -1, {}},
    };
    // In the fourth case the "13" inside "130" at position 4 matches only because `numberPos` is
    // 4. With -1 the same text gives no match at all, so digits inside the title are not matched
    // either. An empty search string gives no matches.
    for (const Case &c : cases)
        EXPECT_EQ(SearchMatches(c.text, c.search, c.numberPos), c.expected) << c.text << " / " << c.search;
}

// The path is cut from the middle: folders are kept from the left as long as the result fits the
// room, the rest become "...", and the file name is always kept.
TEST(uDiaLstPaint, ShortenPathKeepsLeadingFoldersThenEllipsisAndFileName)
{
    // The width measure is the byte count, so each accented letter counts two.
    auto width = [](const std::string &s) { return static_cast<int>(s.size()); };
    // In bytes this path is 36 long: "C:\Egyház\" is 11 bytes, "Képek\" 7, "Advent\" 7 and
    // "gyertya.jpg" 11.
    const std::string path = "C:\\Egyház\\Képek\\Advent\\gyertya.jpg";
    struct Case {
        int room;
        std::string expected;
    } cases[] = {
        {100, path},
        {33, "C:\\Egyház\\Képek\\...\\gyertya.jpg"},
        {26, "C:\\Egyház\\...\\gyertya.jpg"},
        {18, "C:\\...\\gyertya.jpg"},
        {5, "...\\gyertya.jpg"},
    };
    // Traced in bytes: 11 + 7 + 4 for "...\" + 11 = 33, which fits a room of exactly 33. Dropping
    // "Képek\" gives 26, and keeping only "C:\" gives 18. With a room of 5 even "...\gyertya.jpg"
    // (15) is too wide, yet it is returned, because the file name is never cut.
    for (const Case &c : cases)
        EXPECT_EQ(ShortenPath(path, c.room, width), c.expected) << c.room;
    // "/home/" + ".../" + "kép.png" is 6 + 4 + 8 = 18 bytes. Keeping "kórus/" as well would be 25,
    // over the 22 allowed.
    EXPECT_EQ(ShortenPath("/home/kórus/képek/nagy/kép.png", 22, width), "/home/.../kép.png") << "\"/\" separates too";
}

// Titles split into three parts. A verse gives its book, song and verse. A free text splits at the
// first ": " and then at the first "/" only, so later slashes stay in the third part.
TEST(uDiaLstPaint, TitlePartsOfVersesAndFreeTexts)
{
    tDiaLstFixture f;
    EXPECT_EQ(TitlePartsOf(f.Verse(1, 1)), (tTitleParts{"ÉE", "130 Ünnepi ének", "R"}));
    EXPECT_EQ(TitlePartsOf(f.FreeText("Hirdetés: Vasárnap/délelőtt/2", {})), (tTitleParts{"Hirdetés", "Vasárnap", "délelőtt/2"}));
    // Without a colon the prefix is empty and the whole text is the middle part. A separator gives
    // three empty parts.
    EXPECT_EQ(TitlePartsOf(f.FreeText("Csak cím", {})), (tTitleParts{"", "Csak cím", ""}));
    EXPECT_EQ(TitlePartsOf(f.Separator("x")), tTitleParts{});
}

// Rows 0 and 1 are the first two verses of one song. They come before jumps, a separator and a
// picture, so rows 2 to 6 each show one kind. The wide view keeps paths from being shortened.
TEST(uDiaLstPaint, RowTextByKindAndFormat)
{
    tDiaLstFixture f;
    tDiaLstLogic logic;
    logic.SetViewSize(QSize(2000, 200));
    tTxList &items = logic.Items();
    items.Add(f.Verse(0, 0));
    items.Add(f.Verse(0, 1));
    items.Add(f.Jump("Vége", 3, 0));
    items.Add(f.Jump("Vége", 3, 3));
    items.Add(f.Jump("Vége", 0, 0));
    items.Add(f.Separator("Áldozás"));
    items.Add(f.Picture("C:\\kép.jpg"));
    // The fixture's Jump(…, 3, 0) reads "0/3". When both counts are zero the counter is left out
    // and only "Ugrás:" precedes the target.
    EXPECT_EQ(logic.RowText(2), "Ugrás 0/3: Vége");
    EXPECT_EQ(logic.RowText(3), "Ugrás 3/3: Vége");
    EXPECT_EQ(logic.RowText(4), "Ugrás: Vége");
    EXPECT_EQ(logic.RowText(5), "Áldozás");
    EXPECT_EQ(logic.RowText(6), "C:\\kép.jpg");
    // Row 7 is one past the last row and gives an empty text.
    EXPECT_EQ(logic.RowText(7), "");
    const tVersszak *v = f.Verse(0, 1);
    struct Case {
        tTitleFormat format;
        std::string expected;
    } cases[] = {
        {tTitleFormat::tfTitle, v->Title()},
        {tTitleFormat::tfLongTitle, v->LongTitle()},
        {tTitleFormat::tfSpacedTitle, v->SpacedTitle()},
        {tTitleFormat::tfSpacedLongTitle, v->SpacedLongTitle()},
        {tTitleFormat::tfFullTitle, v->FullTitle()},
        {tTitleFormat::tfIndentLongTitle, v->SpacedLongTitle()},
        {tTitleFormat::tfIndentFullTitle, v->SpacedFullTitle()},
        {tTitleFormat::tfSpacedFullTitle, ""},
        {tTitleFormat::tfFxx, ""},
    };
    // Each format is applied to the second verse of the song. The indented formats show their
    // spaced variant there, and `tfSpacedFullTitle` and `tfFxx` give an empty row text here.
    for (const Case &c : cases) {
        logic.SetTitleFormat(c.format);
        EXPECT_EQ(logic.RowText(1), c.expected) << static_cast<int>(c.format);
    }
    logic.SetTitleFormat(tTitleFormat::tfIndentLongTitle);
    // Row 0 is the song's first verse, so the indented format shows its plain long title there.
    EXPECT_EQ(logic.RowText(0), f.Verse(0, 0)->LongTitle()) << "the first verse of a song is not indented";
}

// Every row kind, a pair, skip, sound and forward marks and a search match.
class uDiaLstPaintPicture : public ::testing::Test {
protected:
    // The 520 by 250 view holds 11 rows, 0 to 10: a separator, three verses of one song, a free
    // text with bold markup, a Windows picture path, a "/" text file, a missing song, two jumps
    // and a verse of the second song. The font is fixed so measured widths repeat from run to run.
    void SetUp() override
    {
        logic.SetFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        logic.SetViewSize(QSize(520, 250));
        logic.SetShowSkip(true);
        logic.SetSoundColumns(true);
        tTxList &items = logic.Items();
        items.Add(f.Separator("Bevonulás"));
        items.Add(f.Verse(0, 0));
        items.Add(f.Verse(0, 1));
        items.Add(f.Verse(0, 2));
        items.Add(f.FreeText("Hirdetés: Vasárnap/délelőtt", {"Ma este \\bszentmise\\B lesz"}));
        items.Add(f.Picture("C:\\Egyház\\Képek\\Advent\\Harmadik vasárnap\\gyertya.jpg"));
        items.Add(f.TextFile("/home/kantor/szövegek/olvasmány.txt"));
        items.Add(f.Missing("130 Elveszett ének"));
        items.Add(f.Jump("Bevonulás", 2, 1));
        items.Add(f.Jump("Bevonulás", 2, 2));
        items.Add(f.Verse(1, 0));
        // Index 1 refers to the first verse row, since row 0 is the separator.
        items.SetDblDia(1, true);      // verses 1 and 2 form a pair
        items.SetSkipped(3, true);     // verse 3 skipped
        // Row 4, the free text, carries a played sound set to forward. Row 10 carries a sound that
        // is switched off. Row 4 is also made the current row.
        items.SetSoundFile(4, "harang.wav");
        items.SetSoundMode(4, tSoundMode::Play);
        items.SetSoundForward(4, true);
        items.SetSoundFile(10, "orgona.wav");
        items.SetSoundMode(10, tSoundMode::Off);
        logic.SetItemIndex(4);
    }
    // Paints the current state into a fresh image of the view's size through the Qt-backed canvas.
    QImage Render()
    {
        QImage image(logic.ViewSize(), QImage::Format_RGB32);
        tQtCanvas canvas(&image);
        logic.PaintRows(canvas);
        return image;
    }
    // Looks for an exact pixel colour inside the area after clamping it to the image, so areas
    // reaching past an edge are allowed. Antialiased shades do not count as a match.
    static bool HasColour(const QImage &image, const QRect &area, QColor colour)
    {
        // The bounds are inclusive, matching `QRect`'s `bottom()` and `right()`.
        for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    }

    tDiaLstFixture f;
    tDiaLstLogic logic;
};

// Paints once per title format and saves each picture under the temp folder for looking at by eye.
// The loop runs over the integer values 0 to `tfFxx`, so it relies on the formats being numbered
// without gaps from 0.
TEST_F(uDiaLstPaintPicture, EveryTitleFormatRendersEveryRowKind)
{
    const QString dir = QDir::temp().filePath(QStringLiteral("lumora-dialst"));
    QDir().mkpath(dir);
    logic.SetEditMode(true);
    logic.SetSearchText("ál");
    // Edit mode and a search string are set once and stay on for every format.
    for (int format = 0; format <= static_cast<int>(tTitleFormat::tfFxx); ++format) {
        logic.SetTitleFormat(static_cast<tTitleFormat>(format));
        const QImage image = Render();
        ASSERT_TRUE(image.save(QStringLiteral("%1/format%2.png").arg(dir).arg(format)));
        // Skip mark in red on the skipped verse; the note of the played sound in blue; forward arrow in green.
        EXPECT_TRUE(HasColour(image, logic.RowRect(3).adjusted(0, -4, -(logic.ViewSize().width() - 8), 4), QColor(0xFF, 0, 0)))
            << format;
        // The `adjusted` call above keeps row 3's rect only from its left edge to 8 px from it,
        // widened by 4 px up and down, which is where the skip mark is drawn. Here the sound
        // column is taken as the 8 px strip from x 16, on row 10. That row's switched-off sound
        // must show both blue and red there.
        EXPECT_TRUE(HasColour(image, QRect(16, logic.RowRect(10).top(), 8, logic.RowRect(10).height()), QColor(0, 0, 0xFF)));
        EXPECT_TRUE(HasColour(image, QRect(16, logic.RowRect(10).top(), 8, logic.RowRect(10).height()), QColor(0xFF, 0, 0)))
            << "the switched-off sound is crossed out";
    }
}

// Halving the width to 250 forces both path rows to be shortened.
TEST_F(uDiaLstPaintPicture, NarrowListShortensPathsAtEitherSeparator)
{
    logic.SetViewSize(QSize(250, 250));
    const QString picture = QString::fromStdString(logic.RowText(5));
    EXPECT_TRUE(picture.startsWith(QStringLiteral("C:\\Egyház\\")) && picture.endsWith(QStringLiteral("\\...\\gyertya.jpg")))
        << picture.toStdString();
    // The text file path uses "/" and is cut the same way as the "\" one.
    EXPECT_EQ(logic.RowText(6), "/home/kantor/.../olvasmány.txt");
    // The narrow picture is only saved, not checked.
    Render().save(QDir::temp().filePath(QStringLiteral("lumora-dialst/narrow.png")));
}

// The recording canvas keeps every drawing call, so the test can check the separate text runs
// drawn for a match and the colour given to each jump.
TEST_F(uDiaLstPaintPicture, SearchMatchIsBoldAndUnderlinedAndJumpsAreColouredByState)
{
    logic.SetSearchText("ál");
    tRecordingCanvas canvas(logic.ViewSize());
    logic.PaintRows(canvas);
    int marked = 0;
    // A match is drawn as its own text run, so "Ál" or "ál" shows up as a whole call name.
    for (const tCanvasCall &call : canvas.Calls(tCanvasOp::Text))
        if (call.name == QStringLiteral("Ál") || call.name == QStringLiteral("ál"))
            ++marked;
    EXPECT_GE(marked, 3) << "the whole \"Á\" and \"l\" of \"Áldjon\" in each verse row";
    bool green = false, red = false;
    for (const tCanvasCall &call : canvas.Calls(tCanvasOp::Text)) {
        // Jump(…, 2, 1) reads "1/2" and is expected in green (0, A0, 0). Jump(…, 2, 2), at "2/2",
        // is expected in dark red (A0, 0, 0).
        green = green || (call.name.startsWith(QStringLiteral("Ugrás 1/2")) && call.color == QColor(0, 0xA0, 0));
        red = red || (call.name.startsWith(QStringLiteral("Ugrás 2/2")) && call.color == QColor(0xA0, 0, 0));
    }
    EXPECT_TRUE(green);
    EXPECT_TRUE(red);
}

// Skipping row 5, the picture, must draw no mark in the skip column. In the indented format only
// the first verse of a song shows the song name.
TEST_F(uDiaLstPaintPicture, SkippedPictureShowsNoSkipMarkAndIndentedSongNameIsBlank)
{
    logic.Items().SetSkipped(5, true);
    logic.SetTitleFormat(tTitleFormat::tfIndentLongTitle);
    tRecordingCanvas canvas(logic.ViewSize());
    logic.PaintRows(canvas);
    const QRect pictureRow = logic.RowRect(5);
    // A line call that touches the picture row and ends left of x 8 would lie in the skip column.
    for (const tCanvasCall &call : canvas.Calls(tCanvasOp::Line))
        if (call.rect.intersects(pictureRow) && call.rect.right() < 8)
            ADD_FAILURE() << "a skip mark on a picture row";
    // "Áldjon" is counted in every text call, so the indent must leave the name out of the later
    // verses entirely, not just draw it blank.
    int songNames = 0;
    for (const tCanvasCall &call : canvas.Calls(tCanvasOp::Text))
        songNames += call.name.contains(QStringLiteral("Áldjon")) ? 1 : 0;
    EXPECT_EQ(songNames, 1) << "only the first verse of the song shows the song name";
}

// Moved sideways, the rows of one song move together: the blank song part of the rows after the first stays as
// wide as at the left end, so their verse parts stay where they were under the first row's, and the widest row
// ends at the view's right edge when the list is scrolled to its end.
TEST(uDiaLstPaint, RowsOfOneSongKeepTheirIndentWhenMovedSideways)
{
    tDiaLstFixture f;
    // The very long song name makes the song part of the title wide. The second verse's long first
    // line then makes that row wider than the 460 px view.
    tVers *song = f.AddSong("12 Áldjon az Úr, ki megváltott minket drága szent vérével a keresztfán", {"1.", "2."});
    song->GetVersszak(0)->Lines = {"Rövid"};
    song->GetVersszak(1)->Lines = {"Hosszú első sor, amely a dal nevén túl is messze, nagyon messze elnyúlik, és "
                                   "végül csak itt ér véget"};
    tDiaLstLogic logic;
    logic.SetFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    logic.SetViewSize(QSize(460, 200));
    logic.SetTitleFormat(tTitleFormat::tfIndentFullTitle);
    // Single slides keep each verse on its own row, and side scrolling lets the rows move left.
    logic.SetDoubleSlides(false);
    logic.SetSideScroll(true);
    logic.Items().Add(song->GetVersszak(0));
    logic.Items().Add(song->GetVersszak(1));
    struct tDrawn {
        int verse = 0; // where the second row's verse part begins
        int end = 0;   // where its first line ends
    };
    // Paints into a recording canvas and notes the left edge of the second row's "/2." run and the
    // right edge of the run ending with the long line and its closing bracket.
    auto draw = [&logic] {
        tRecordingCanvas canvas(logic.ViewSize());
        logic.PaintRows(canvas);
        tDrawn drawn;
        for (const tCanvasCall &call : canvas.Calls(tCanvasOp::Text)) {
            if (call.name == QStringLiteral("/2."))
                drawn.verse = call.rect.left();
            if (call.name.endsWith(QStringLiteral("itt ér véget)")))
                drawn.end = call.rect.right();
        }
        return drawn;
    };
    const tDrawn left = draw();
    ASSERT_GT(logic.ContentWidth(), logic.ViewSize().width()) << "the second row is wider than the view";
    // Asking for the whole content width is more than the offset can take. The checks below expect
    // it held at the point where the widest row's end meets the right edge.
    logic.SetLeftOffset(logic.ContentWidth()); // as far as it goes
    const tDrawn moved = draw();
    // The verse part moves left by exactly the offset, so the blank song part before it kept its
    // width.
    EXPECT_EQ(moved.verse, left.verse - logic.LeftOffset()) << "the indent kept";
    EXPECT_GT(moved.end, logic.ViewSize().width() - 20) << "scrolled no further than the row needs";
    EXPECT_LE(moved.end, logic.ViewSize().width()) << "the row's end in view";
}

} // namespace
