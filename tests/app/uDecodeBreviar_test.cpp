/*
 * Checks tBreviarDecoder, which turns a parsed prayer-hour page into named slides. Each case wraps
 * a body in a page with a heading, parses it with ParseHtml, decodes it, and compares the
 * SlideText rendering: one slide per line, as "Name: line|line". A table covers each kind of page
 * part. Separate tests cover how long texts are cut by character count, the slide and byte limits,
 * and very deep nesting.
 */
#include "app/uDecodeBreviar.h"

#include "app/uHtml.h"
#include "core/uRoutines.h"
#include "tests/app/LiturgyArchive.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// When the parser returns no tree the result is an empty list, and the decoder is never built.
tLiterals DecodePage(const std::string &page)
{
    const std::unique_ptr<tHtmlTag> root = ParseHtml(page);
    if (!root)
        return {};
    tBreviarDecoder decoder(*root);
    decoder.Decode();
    return std::move(decoder.Slides());
}

// body comes after the page's heading, as on the pages of the archive.
std::string Page(const std::string &body)
{
    // The "Előtte" paragraph before the heading never appears in any expected result, so decoding
    // begins after the tts_heading div.
    return "<html><head><title>Zsolozsma</title></head><body><p class=\"par\">Előtte</p>"
           "<div class=\"tts_heading\"><p>Reggeli dicséret</p></div>" + body + "</body></html>";
}

// slides holds the expected SlideText output. Slides are separated by newlines and a slide's lines
// by '|'.
struct DecoderCase {
    const char *what;
    const char *body;
    const char *slides;
};

// gtest uses this to label each case by its description.
void PrintTo(const DecoderCase &c, std::ostream *os)
{
    *os << c.what;
}

class BreviarDecoder : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(BreviarDecoder, Decodes)
{
    EXPECT_EQ(SlideText(DecodePage(Page(GetParam().body))), GetParam().slides);
}

const DecoderCase kDecoderCases[] = {
    {"nothing after the heading", "", ""},
    {"hymn stanzas marked first and last",
     "<div class=\"hymn\"><p class=\"first\">A1</p><p>A2</p><p class=\"last\">A3</p>"
     "<p class=\"first\">B1</p><p class=\"last\">B2</p></div>",
     "Himnusz/1: A1|A2|A3\nHimnusz/2: B1|B2"},
    {"a hymn of eight unmarked lines goes on in a new verse after six",
     "<div class=\"hymn\"><p>1</p><p>2</p><p>3</p><p>4</p><p>5</p><p>6</p><p>7</p><p>8</p></div>",
     "Himnusz/1: 1|2|3|4|5|6\nHimnusz/2: 7|8"},
    {"a hymn marked only with first lines gets a verse per first line",
     "<div class=\"hymn\"><p class=\"first\">a</p><p>b</p><p class=\"first\">c</p><p class=\"first\">d</p></div>",
     "Himnusz/1: a|b\nHimnusz/2: c\nHimnusz/3: d"},
    {"a rubric inside a hymn starts the next hymn",
     "<div class=\"hymn\"><p class=\"first\">a</p><p class=\"last\">b</p><p class=\"rubric\">Vagy:</p>"
     "<p class=\"first\">c</p></div><div class=\"hymn\"><p>d</p></div>",
     "Himnusz/1: a|b\n2.Himnusz/1: c\n3.Himnusz/1: d"},
    {"psalms with opening and closing antiphons",
     "<div class=\"antiphon begin\"><span class=\"red\">1. ant.</span><p>Jöjjetek</p></div>"
     "<div class=\"psalm\"><p class=\"red\">Zsolt 95</p><p class=\"verse start first\">v1</p><p>v2</p><p>v3</p>"
     "<p>v4</p><p class=\"verse start\">v5</p></div>"
     "<div class=\"antiphon\"><p>Jöjjetek</p></div>"
     "<div class=\"antiphon begin\"><p>Második</p></div><div class=\"psalm\"><p>w1</p></div>",
     "Zsoltár/Ant: Ant: Jöjjetek\nZsoltár/1: v1|v2|v3|v4\nZsoltár/2: v5\nZsoltár/Ant: Ant: Jöjjetek\n"
     "2.Zsoltár/Ant: Ant: Második\n2.Zsoltár/1: w1"},
    {"an antiphon inside a psalm and a psalm without antiphon",
     "<div class=\"psalm\"><p>a</p><div class=\"antiphon\">Közben</div><p>b</p></div>"
     "<div class=\"tedeum psalm\"><p>Téged, Isten</p></div>",
     "Zsoltár/1: a\nZsoltár/Ant: Ant: Közben\nZsoltár/2: b\nTe Deum/1: Téged, Isten"},
    {"short reading", "<span class=\"bibleref\">Róm 13, 11</span><!-- x --><p>Az éjszaka előrehaladt.</p>",
     "Rövid olvasmány: Az éjszaka előrehaladt."},
    {"responsory",
     "<div class=\"respons\"><div><p class=\"respV\">Uram</p></div><p class=\"respF\">Irgalmazz</p>"
     "<p>Dicsőség</p></div><div class=\"respons\"><p>Újra</p></div>",
     "Responsorium: V: Uram|F: Irgalmazz|Dicsőség\n2.Responsorium: Újra"},
    {"a closing prayer with its answer",
     "<p class=\"strong\">Könyörögjünk!</p><p class=\"par\">Istenünk, add meg...</p><p class=\"respF\">Ámen.</p>",
     "Könyörgés: Könyörögjünk!|Istenünk, add meg...|F: Ámen."},
    {"the red KÖNYÖRGÉS title makes the next prayer text a closing prayer",
     "<span class=\"red\">KÖNYÖRGÉS</span><p class=\"par\">Mindenható Isten</p><p>Krisztus</p>"
     "<div class=\"tts_section\"></div><p class=\"par\">Más</p>",
     "Könyörgés: Mindenható Isten|Krisztus\nIma: Más"},
    {"blessing, doxology and a plain prayer inside the ending",
     "<div class=\"ending\"><p class=\"par\">Dicsőség az Atyának</p><p class=\"strong\">Az Úr áldjon meg minket</p>"
     "<p class=\"respF\">Ámen.</p><p class=\"par\">Valami más</p></div>",
     "Dicsőség: Dicsőség az Atyának\nÁldás: Az Úr áldjon meg minket|F: Ámen.\nIma: Valami más"},
    {"intercessions",
     "<div class=\"preces\"><p class=\"intro\">Bev text</p><p class=\"resp\">Hallgass meg</p>"
     "<p class=\"partV\">V1</p><p class=\"partR\">R1</p><p class=\"resp\">Hallgass</p><p class=\"partV\">V2</p>"
     "<p class=\"other\">x</p></div>",
     "Fohászok/Bev: Bev text|F: Hallgass meg\nFohászok/1: V: V1|R: R1|F: Hallgass\n"
     "Fohászok/2: V: V2|??? <p class=\"other\">"},
    {"the Lord's Prayer is split before Mindennapi",
     "<p>Mi Atyánk, aki a mennyekben vagy. Mindennapi kenyerünket add meg nekünk ma.</p>",
     "Miatyánk/1: Mi Atyánk, aki a mennyekben vagy.\nMiatyánk/2: Mindennapi kenyerünket add meg nekünk ma."},
    {"a reading with a short section title, an answer and a second reading",
     "<div class=\"reading\"><p class=\"reading-title\">Első olvasmány</p><p class=\"section par\">Rövid cím</p>"
     "<p class=\"par\">Szöveg.</p><p class=\"resp\">x</p><p class=\"respV\">V</p><p class=\"respF\">F</p>"
     "<p class=\"weird\">?</p><p class=\"section par\">Utolsó</p></div><div class=\"reading\"></div>",
     "Olvasmány/1: Rövid cím|Szöveg.\nOlvasmány//Resp: V: V|F: F|??? <p class=\"weird\">\nOlvasmány/2: Utolsó\n"
     "2.Olvasmány:"},
    {"a long section title gets a slide of its own",
     "<div class=\"reading\"><p class=\"section par\">Ez egy jóval hosszabb szakaszcím</p><p class=\"par\">Szöveg.</p></div>",
     "Olvasmány/1: Ez egy jóval hosszabb szakaszcím\nOlvasmány/2: Szöveg."},
    {"unknown parts are marked", "<div> </div><div></div><p>valami</p><span class=\"foo\">x</span><p>y</p>",
     "???: ??? üres DIV ???|??? üres P: \"valami\"\n??? <span class=\"foo\">: ??? üres P: \"y\""},
    {"links, navigation and comments give nothing",
     "<a href=\"x\">nav</a><div class=\"nav\">x</div><p class=\"patka\">..</p><div class=\"center rubric\">r</div>"
     "<!-- c --><p class=\"rubric-always-display\">r</p><div class=\"section-title\">s</div>",
     ""},
    {"a backslash of the page stays a backslash on the slide", "<p class=\"par\">a\\b \\\\ c</p>",
     "Ima: a\\\\b \\\\\\\\ c"},
    {"line breaks of the page become lines", "<p class=\"par\">egy<br>  kettő <br/><br/>három</p>",
     "Ima: egy|kettő|három"},
    {"a red rubric inside a text is left out, the pause mark kept",
     "<p class=\"par\">Első <span class=\"red\">(rubrika)</span>második <span class=\"tts_pause red\">*</span> harmadik</p>",
     "Ima: Első  második  *  harmadik"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BreviarDecoder, ::testing::ValuesIn(kDecoderCases));

// Without a tts_heading div, even a prayer and a hymn produce nothing.
TEST(uDecodeBreviar, APageWithoutHeadingGivesNoSlides)
{
    EXPECT_TRUE(DecodePage("<html><body><p class=\"par\">Istenünk</p><div class=\"hymn\"><p>a</p></div></body></html>")
                    .empty());
}

// Characters, not bytes: a text of accented letters is cut by its character count, between two characters.
int Chars(std::string_view s)
{
    // Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. The
    // two-byte "ő" counts once.
    int n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

TEST(uDecodeBreviar, AReadingOfSevenHundredCharactersBecomesThreeSlides)
{
    std::string text;
    // Grows the text past 700 characters. The loop below then trims it back to exactly 700.
    while (Chars(text) < 700)
        text += "Őrizd meg, Uram, szívünket éberen és tisztán; ";
    while (Chars(text) > 700) {
        // Pops the continuation bytes and then the lead byte, so a whole character goes each time
        // and the text stays valid UTF-8.
        while ((text.back() & 0xC0) == 0x80)
            text.pop_back();
        text.pop_back();
    }
    const tLiterals slides = DecodePage(Page("<div class=\"reading\"><p class=\"par\">" + text + "</p></div>"));
    ASSERT_EQ(slides.size(), 3u) << SlideText(slides);
    std::string joined;
    for (size_t i = 0; i < slides.size(); ++i) {
        EXPECT_EQ(slides[i]->Name, "Olvasmány/" + std::to_string(i + 1));
        ASSERT_EQ(slides[i]->Lines.size(), 1u);
        const std::string line(slides[i]->Lines[0]);
        EXPECT_TRUE(IsValidUTF8(line)) << line;
        EXPECT_LE(Chars(line), tBreviarDecoder::kSplitLimit);
        // 700 characters over three slides averages about 233 characters, and the 50 allows for
        // where each cut falls.
        EXPECT_NEAR(Chars(line), 233, 50) << line;
        if (i < 2) {
            // The first two slides must end at a stop or a space, which shows the cut searched for
            // a break instead of splitting mid-word.
            EXPECT_NE(std::string(",;.!? ").find(line.back()), std::string::npos) << line;
        }
        joined += line + " ";
    }
    // Spaces are dropped before comparing, because the spaces at each cut are trimmed from the
    // slides.
    auto squeeze = [](std::string s) {
        std::string out;
        for (char c : s)
            if (c != ' ')
                out += c;
        return out;
    };
    EXPECT_EQ(squeeze(joined), squeeze(text)) << "nothing is lost or doubled";
}

// A long reading: every character arrives once and in order, on consecutively numbered slides of at most 300
// characters and a cut's search (50) more.
TEST(uDecodeBreviar, ALongReadingArrivesWholeOnNumberedSlides)
{
    std::string text;
    // About 200,000 bytes of repeated sentences, so the reading is split hundreds of times.
    while (text.size() < 200000)
        text += "Örüljetek az Úrban mindenkor; ismét mondom: örüljetek! Az Úr közel van. ";
    const tLiterals slides = DecodePage(Page("<div class=\"reading\"><p class=\"par\">" + text + "</p></div>"));
    ASSERT_GT(slides.size(), 600u);
    std::string joined;
    for (size_t i = 0; i < slides.size(); ++i) {
        ASSERT_EQ(slides[i]->Name, "Olvasmány/" + std::to_string(i + 1));
        ASSERT_EQ(slides[i]->Lines.size(), 1u);
        EXPECT_LE(Chars(slides[i]->Lines[0]), tBreviarDecoder::kSplitLimit + 50);
        joined += std::string(slides[i]->Lines[0]) + " ";
    }
    // Joining with single spaces reproduces the text exactly. The text's final space matches the
    // one added after the last slide, so each cut removes exactly one space and nothing else.
    EXPECT_EQ(joined, text) << "nothing is lost or doubled";
}

// One hour's page brings at most kMaxSlides slides and kMaxTextBytes of text: beyond either, decoding stops and
// says so, instead of filling the memory with a page that is no prayer hour.
TEST(uDecodeBreviar, APageBeyondTheLimitsStopsAndSaysSo)
{
    // Each paragraph makes one "Ima" slide, so n controls the slide count directly.
    auto prayers = [](size_t n) {
        std::string body;
        for (size_t i = 0; i < n; ++i)
            body += "<p class=\"par\">Ima</p>";
        return body;
    };
    // A hymn line of bigLine - 1 bytes is exactly kMaxTextBytes. That line must pass and a line
    // one byte longer must not.
    const size_t bigLine = tBreviarDecoder::kMaxTextBytes + 1;
    const struct {
        const char *what;
        std::string body;
        bool tooLong;
    } cases[] = {
        {"as many slides as allowed", prayers(tBreviarDecoder::kMaxSlides), false},
        {"one slide more", prayers(tBreviarDecoder::kMaxSlides + 1), true},
        {"ten times as many", prayers(10 * tBreviarDecoder::kMaxSlides), true},
        {"as much text as allowed", "<div class=\"hymn\"><p>" + std::string(bigLine - 1, 'a') + "</p></div>", false},
        {"one byte more", "<div class=\"hymn\"><p>" + std::string(bigLine, 'a') + "</p></div>", true},
        {"a reading of too many slides",
         "<div class=\"reading\"><p class=\"par\">" + std::string(400 * tBreviarDecoder::kMaxSlides, 'a') + "</p></div>",
         true},
    };
    for (const auto &c : cases) {
        const std::unique_ptr<tHtmlTag> root = ParseHtml(Page(c.body));
        ASSERT_TRUE(root);
        tBreviarDecoder decoder(*root);
        decoder.Decode();
        EXPECT_EQ(decoder.TooLong(), c.tooLong) << c.what;
        // Even after stopping, at most one slide more than kMaxSlides may be kept.
        EXPECT_LE(decoder.Slides().size(), tBreviarDecoder::kMaxSlides + 1) << c.what;
        size_t bytes = 0;
        for (const auto &slide : decoder.Slides())
            for (std::string_view line : slide->Lines)
                bytes += line.size();
        // The total bytes of all lines kept must never exceed kMaxTextBytes, whichever limit was
        // hit.
        EXPECT_LE(bytes, tBreviarDecoder::kMaxTextBytes) << c.what;
    }
}

TEST(uDecodeBreviar, ALongTextWithoutAnyStopIsCutBetweenCharacters)
{
    // There are 400 "ő" and no space or stop, so the cut cannot look for a break and must fall
    // between two characters.
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "ő";
    const tLiterals slides = DecodePage(Page("<div class=\"reading\"><p class=\"par\">" + text + "</p></div>"));
    ASSERT_EQ(slides.size(), 2u);
    // The first slide ends one character past the split point, and the second holds the remaining
    // 199 characters.
    EXPECT_EQ(Chars(slides[0]->Lines[0]), 201) << "cut at the split point, the character there included";
    EXPECT_EQ(Chars(slides[1]->Lines[0]), 199);
}

TEST(uDecodeBreviar, TheLordsPrayerWithoutMindennapiIsCutAfterOneHundredFiftyCharacters)
{
    std::string x = "Mi Atyánk";
    // The text has no "Mindennapi", so the Lord's Prayer needs another cut.
    while (Chars(x) < 200)
        x += " ő";
    const tLiterals slides = DecodePage(Page("<p>" + x + "</p>"));
    ASSERT_EQ(slides.size(), 2u);
    // The cut falls after 150 characters, and trimming the space there leaves 149. Rejoining with
    // one space gives back the original.
    EXPECT_EQ(Chars(slides[0]->Lines[0]), 149) << "150 characters, the trailing space trimmed";
    EXPECT_EQ(std::string(slides[0]->Lines[0]) + " " + std::string(slides[1]->Lines[0]), x);
}

// A page nested 100,000 deep inside a prayer text: the reader stops at its depth limit and the decoder still
// finds the text at the bottom.
TEST(uDecodeBreviar, AHundredThousandDeepPage)
{
    // 100,000 spans nested inside a prayer paragraph. The expected result needs both the deep text
    // and the paragraph after the nest.
    std::string body = "<p class=\"par\">";
    for (int i = 0; i < 100000; ++i)
        body += "<span>";
    body += "mély";
    for (int i = 0; i < 100000; ++i)
        body += "</span>";
    body += "</p><p class=\"par\">utána</p>";
    const tLiterals slides = DecodePage(Page(body));
    EXPECT_EQ(SlideText(slides), "Ima: mély\nIma: utána");
}

TEST(uDecodeBreviar, AVeryDeepTreeIsWalkedWithoutRecursion)
{
    // The tree is built by hand, so none of ParseHtml's limits apply, and it is 300,000 levels
    // deep. ElementText and Decode must both reach the text at the bottom, as the test name says,
    // without recursion.
    auto root = std::make_unique<tHtmlTag>(nullptr, "html");
    root->AddChild("div")->AddProp("class", "tts_heading");
    tHtmlTag *e = root->AddChild("p");
    e->AddProp("class", "par");
    for (int i = 0; i < 300000; ++i)
        e = e->AddChild("span");
    e->AddText("alul");
    EXPECT_EQ(Trim(tBreviarDecoder::ElementText(*root)), "alul");
    tBreviarDecoder decoder(*root);
    decoder.Decode();
    EXPECT_EQ(SlideText(decoder.Slides()), "Ima: alul");
}

} // namespace
