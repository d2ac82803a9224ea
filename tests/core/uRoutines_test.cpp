#include "core/uRoutines.h"

#include "tests/support/ScriptedUiServices.h"

#include <string>
#include <vector>
#include <gtest/gtest.h>

TEST(Routines, IsValidUTF8)
{
    struct Case { std::string bytes; bool valid; };
    const Case cases[] = {
        {"", true},
        {"\xC3\xA9", true},
        {"\xC3", false},          // text ends inside a character
        {"A\xE9", false},         // a Latin-2 "é" at the end
        {"\xE9" "A", false},      // a Latin-2 "é" before ASCII
        {"\x80", false},          // continuation byte where a lead byte belongs
        {"\xF0\x9F\x8E\xB5", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidUTF8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Routines, Latin2ToUTF8ConvertsEveryHighByte)
{
    EXPECT_EQ(Latin2ToUTF8("\xE9nek"), "ének");
    EXPECT_EQ(Latin2ToUTF8("\xF5\xFB\xD5\xDB"), "őűŐŰ");
    // Not only the Hungarian letters: a lone 0xE4 is "ä", so the result is always valid UTF-8.
    EXPECT_EQ(Latin2ToUTF8("\xE4"), "ä");
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_TRUE(IsValidUTF8(Latin2ToUTF8(all)));
}

TEST(Routines, AnsiRoundTripOfHungarianText)
{
    const std::string text = "Árvíztűrő tükörfúrógép – „idézet”";
    const std::string ansi = UTF8ToAnsi(text);
    EXPECT_FALSE(IsValidUTF8(ansi));
    EXPECT_EQ(AnsiToUTF8(ansi), text);
    EXPECT_EQ(UTF8ToAnsi("♫"), "?");
}

TEST(Routines, FoldAccents)
{
    EXPECT_EQ(FoldAccents("Ének ő", false), "Enek o");
    EXPECT_EQ(FoldAccents("Ének ő", true), "ENEK O");
    EXPECT_EQ(FoldAccents("ä", false), "?");
    EXPECT_EQ(FoldAccents("ŰűŐő", false), "UuOo");
    // One byte per character, also for three-byte characters and a malformed lead byte.
    EXPECT_EQ(FoldAccents("a–b\xC3", false), "a?b?");
    // Long ASCII runs are folded eight bytes at a time: the letters' neighbours in the code table stay.
    EXPECT_EQ(FoldAccents("`az{@AZ[", true), "`AZ{@AZ[");
    EXPECT_EQ(FoldAccents("abcdefghijklmnopqrstuvwxyz ÁRVÍZTŰRŐ tükörfúrógép 0123456789–", true),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZ ARVIZTURO TUKORFUROGEP 0123456789?");
    EXPECT_EQ(FoldAccents("abcdefghijklmnopqrstuvwxyz ÁRVÍZTŰRŐ tükörfúrógép\xC3", false),
              "abcdefghijklmnopqrstuvwxyz ARVIZTURO tukorfurogep?");
}

TEST(Routines, FoldAccentsAtEveryOffsetAgreesCharByChar)
{
    // The eight-at-a-time path against folding each character alone, with every kind of character after 0 to
    // 17 ASCII bytes: runs cut by an accent, a three- and a four-byte character, bytes that would carry (0xE1 and
    // up) and cut-off sequences at the end.
    const std::string tails[] = {"ő", "Ű", "é", "–x", "🎵y", "\xFF", "\xE1\xBF", "ä", "\xC3", "\xF0\x9F",
                                 "zZ~`{@["};
    for (const std::string &tail : tails)
        for (size_t n = 0; n <= 17; ++n) {
            const std::string text = std::string(n, 'a').replace(0, n / 2, n / 2, 'Q') + tail + "abcdefghXYZ";
            for (bool upper : {false, true}) {
                std::string byChar;
                for (size_t i = 0; i < text.size();) {
                    const auto lead = static_cast<unsigned char>(text[i]);
                    const size_t len = std::min(static_cast<size_t>(Utf8CharLen(lead)), text.size() - i);
                    byChar += FoldAccents(text.substr(i, len), upper);
                    i += len;
                }
                EXPECT_EQ(FoldAccents(text, upper), byChar) << text << " upper " << upper;
            }
            std::string kept(text.size(), '\0');
            std::string upper(text.size(), '\0');
            const size_t size = FoldAccents(text, kept.data(), upper.data());
            EXPECT_EQ(kept.substr(0, size), FoldAccents(text, false)) << text;
            EXPECT_EQ(upper.substr(0, size), FoldAccents(text, true)) << text;
        }
}

TEST(Routines, HexToInt)
{
    EXPECT_EQ(HexToInt("0x1F"), 31u);
    EXPECT_EQ(HexToInt("zz"), 0u);
    EXPECT_EQ(HexToInt("DEADbeef"), 0xDEADBEEFu);
    EXPECT_EQ(HexToInt("123456789"), 0x23456789u); // overflow drops the high bits
    EXPECT_EQ(HexToInt64("123456789"), 0x123456789ull);
}

TEST(Routines, TxtLines)
{
    tTxtLines l;
    EXPECT_EQ(l.GetCount(), 0);
    l.Add(""); // one empty line is a line, as a comment block's empty first line
    EXPECT_EQ(l.GetCount(), 1);
    EXPECT_EQ(l.GetLine(0), "");
    EXPECT_NE(l, tTxtLines());
    l.Clear();
    l.Add("a");
    l.Add("");
    EXPECT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetLine(0), "a");
    EXPECT_EQ(l.GetLine(1), "");
    EXPECT_EQ(l.GetLine(2), "");
    l.Add("b\nc");
    EXPECT_EQ(l.GetLine(2), "bc");
    EXPECT_EQ(l.ToMemo(), "a\r\n\r\nbc");
    tTxtLines leading;
    leading.Add("");
    leading.Add("x");
    EXPECT_EQ(leading.GetCount(), 2);
    EXPECT_EQ(leading.Text(), "\rx");
    EXPECT_FALSE(l.FromMemo(l.ToMemo()));
    EXPECT_TRUE(l.FromMemo("x\r\ny"));
    EXPECT_EQ(l.GetCount(), 2);
    EXPECT_EQ(l.GetLine(1), "y");
}

// Walking the lines gives what GetLine gives for every index, in one pass over the text.
TEST(Routines, TxtLinesWalkGivesEveryLineInOrder)
{
    struct Case {
        const char *name;
        std::vector<std::string> added;
    };
    const Case cases[] = {
        {"no lines", {}},
        {"one empty line", {""}},
        {"empty first and last", {"", "a", ""}},
        {"two empty lines", {"", ""}},
        {"plain", {"egy", "kettő", "három"}},
    };
    for (const Case &c : cases) {
        tTxtLines lines;
        for (const std::string &line : c.added)
            lines.Add(line);
        std::vector<std::string> walked;
        for (const std::string_view line : lines)
            walked.emplace_back(line);
        EXPECT_EQ(walked, c.added) << c.name;
        ASSERT_EQ(int(walked.size()), lines.GetCount()) << c.name;
        for (int i = 0; i < lines.GetCount(); ++i)
            EXPECT_EQ(walked[size_t(i)], lines.GetLine(i)) << c.name;
        EXPECT_EQ(lines.Empty(), c.added.empty()) << c.name;
    }
    // A long list is walked as it is kept, and a post-increment hands back the line it stood on.
    tTxtLines many;
    for (int i = 0; i < 100000; ++i)
        many.Add(std::to_string(i));
    int next = 0;
    for (auto it = many.begin(); it != many.end();)
        ASSERT_EQ(*it++, std::to_string(next++));
    EXPECT_EQ(next, 100000);
}

TEST(Routines, TxtLinesCopiesAreIndependentAndAnEmptyMemoIsNoLines)
{
    tTxtLines one;
    one.Add("");
    tTxtLines copy = one;
    EXPECT_EQ(copy, one);
    copy.Add("x");
    EXPECT_EQ(one.GetCount(), 1) << "the copy has a text of its own";
    EXPECT_EQ(copy.Text(), "\rx");
    copy = one;
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_TRUE(copy.FromMemo("")) << "one empty line becomes none";
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(copy, tTxtLines());
    EXPECT_FALSE(copy.FromMemo("\n"));
    tTxtLines moved = std::move(one);
    EXPECT_EQ(moved.GetCount(), 1);
}

TEST(Routines, MessageBoxesCarryTheirCaptions)
{
    ScriptedUiScope scope;
    scope.ui.answers = {MsgResult::No};
    EXPECT_EQ(QuestionBox("Mentsük?", MsgButtons::YesNo), MsgResult::No);
    EXPECT_EQ(ErrorBox("baj"), MsgResult::Ok);
    EXPECT_EQ(StopBox("x", MsgButtons::YesNoCancel | MsgButtons::DefButton3), MsgResult::Cancel);
    WarningBox("w");
    InfoBox("i");
    VerifyBox("v");
    ASSERT_EQ(scope.ui.shown.size(), 6u);
    EXPECT_EQ(scope.ui.shown[0].caption, "Kérdés");
    EXPECT_EQ(scope.ui.shown[1].caption, "Hiba történt!");
    EXPECT_EQ(scope.ui.shown[1].flags & MsgIcons::IconMask, MsgIcons::Stop);
    EXPECT_EQ(scope.ui.shown[2].caption, "Stop!");
    EXPECT_EQ(scope.ui.shown[3].caption, "Figyelem!");
    EXPECT_EQ(scope.ui.shown[4].caption, "Információ");
    EXPECT_EQ(scope.ui.shown[5].caption, "Ellenőrizze!");
}
