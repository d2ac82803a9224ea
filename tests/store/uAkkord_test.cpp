/*
 * Checks the chord record. Text is parsed into tAkkordRec and printed back with AkkordToStr, the
 * record is encoded to four bytes and decoded with EncodeAkkord and DecodeAkkord, and SpellAkkord
 * splits it into root, modifier and bass. The root byte holds a letter number (C is 1) with the
 * akMinor, akFlat or akSharp bits, and the modifier indexes the parallel tables AkkordModText,
 * AkkordModPrint and AkkordModMinorOk. Round trips are checked both ways.
 */
#include "store/uAkkord.h"

#include <gtest/gtest.h>

namespace {

// Bass and modifier default to 0, which prints as no bass and no modifier (Chord(1) prints as
// "C").
tAkkordRec Chord(uint8_t root, uint8_t bass = 0, uint8_t mod = 0) { return {root, bass, mod}; }
// Builds a byte string from int values, so bytes above 0x7F can be written as plain numbers.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

} // namespace

// The loop starts at 1 because index 0 is the empty modifier of a plain chord.
TEST(Akkord, ModifierTablesAgree)
{
    // Every text form but the first is unique and non-empty, so the parser can find each one.
    for (int i = 1; i < AkkordModCount; ++i) {
        EXPECT_STRNE(AkkordModText[i], "");
        for (int j = 1; j < i; ++j)
            EXPECT_STRNE(AkkordModText[i], AkkordModText[j]) << i << " " << j;
    }
    // Fixed entries pin the order of the tables: the text form and the printed form of one
    // modifier differ, and entry 23 is allowed on a minor chord while entry 24 is not.
    EXPECT_STREQ(AkkordModText[12], "79-");
    EXPECT_STREQ(AkkordModPrint[12], "7/9-");
    EXPECT_STREQ(AkkordModPrint[34], "4/9+");
    EXPECT_TRUE(AkkordModMinorOk[23]);
    EXPECT_FALSE(AkkordModMinorOk[24]);
}

TEST(Akkord, Parse)
{
    struct Case { std::string text; bool ok; tAkkordRec chord; };
    // Letters are case-insensitive, B and H both give 7, and '-' and '+' give flat and sharp. On
    // failure the record is still overwritten, with the partial values each row lists.
    const Case cases[] = {
        {"C", true, Chord(1)},
        {"c", true, Chord(1)},
        {"Cm", true, Chord(1 | akMinor)},
        {"H-", true, Chord(7 | akFlat)},
        {"B", true, Chord(7)},
        {"b+", true, Chord(7 | akSharp)},
        {"F+m7/C+", true, Chord(4 | akSharp | akMinor, 1 | akSharp, 3)},
        {"D79-", true, Chord(2, 0, 12)},
        {"Am9-", true, Chord(6 | akMinor, 0, 23)},
        {"E-7+9+", true, Chord(3 | akFlat, 0, 17)},
        {"Cm7", true, Chord(1 | akMinor, 0, 3)},
        {"C/G", true, Chord(1, 5)},
        {"C/g-", true, Chord(1, 5 | akFlat)},
        {"Cm#", false, Chord(1 | akMinor, 0, 1)},  // augmented is not allowed on a minor chord
        {"C7x", false, Chord(1)},
        {"C/", false, Chord(1)},
        {"C/G+x", false, Chord(1, 5 | akSharp)},
        {"C/X", false, Chord(1)},
        {"X", false, Chord(0)},
        {"", false, Chord(0)},
        {"C+-", false, Chord(1 | akSharp)},        // only one accidental
        {"C7/G/A", false, Chord(1, 5, 3)},         // nothing may follow the bass
    };
    for (const auto &c : cases) {
        // Filled with 9s, so a case where ParseAkkord left the record untouched would show up.
        tAkkordRec got{9, 9, 9};
        EXPECT_EQ(ParseAkkord(c.text, got), c.ok) << c.text;
        EXPECT_EQ(got, c.chord) << c.text;
    }
}

TEST(Akkord, ToStr)
{
    struct Case { tAkkordRec chord; std::string text; };
    const Case cases[] = {
        {Chord(0), ""},
        {Chord(0, 5, 3), ""},                      // no root letter: nothing, whatever else is set
        {Chord(1), "C"},
        {Chord(7 | akFlat), "H-"},
        {Chord(4 | akSharp | akMinor, 1 | akSharp, 3), "F+m7/C+"},
        {Chord(2, 0, 12), "D79-"},
        {Chord(6 | akMinor, 7 | akFlat, 23), "Am9-/H-"},
        {Chord(5, 0, 200), "G49+"},                // out-of-table modifier clamped to the last entry
    };
    for (const auto &c : cases)
        EXPECT_EQ(AkkordToStr(c.chord), c.text) << c.text;
}

TEST(Akkord, TextRoundTripOfEveryModifier)
{
    for (int m = 0; m < AkkordModCount; ++m)
        for (const char *root : {"C", "D+", "E-", "Am"}) {
            // The bass H- is added to every text so the bass path is parsed too. A minor root with
            // a modifier not marked as allowed for minor must fail, and anything that parses must
            // print back to the same text.
            const std::string text = std::string(root) + AkkordModText[m] + "/H-";
            tAkkordRec chord;
            const bool ok = ParseAkkord(text, chord);
            const bool minor = std::string(root) == "Am";
            EXPECT_EQ(ok, !minor || AkkordModMinorOk[m]) << text;
            if (ok) {
                EXPECT_EQ(AkkordToStr(chord), text);
            }
        }
}

TEST(Akkord, Encode)
{
    struct Case { tAkkordRec chord; std::string code; };
    // Three fixed byte strings pin the encoding, and each must decode back to its record.
    const Case cases[] = {
        {Chord(4 | akSharp | akMinor, 0, 3), Bytes({0xFF, 0xAC, 0x80, 0x83})},
        {Chord(0), Bytes({0xFF, 0x80, 0x80, 0x80})},
        {Chord(7 | akFlat, 1 | akSharp, 34), Bytes({0xFF, 0x97, 0x89, 0xA2})},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeAkkord(c.chord), c.code);
        EXPECT_EQ(DecodeAkkord(c.code), c.chord);
    }
}

TEST(Akkord, EncodeKeepsBitSevenOnEveryByteAfterTheMark)
{
    for (int root = 0; root < 128; ++root)
        for (int mod = 0; mod < AkkordModCount; ++mod) {
            // Every root masked with 0x77 and every modifier, with bass 0x37, must give four bytes
            // whose last three fall in the continuation range, so an encoded chord inside UTF-8
            // text never starts a new character.
            const std::string code = EncodeAkkord(Chord(static_cast<uint8_t>(root & 0x77), 0x37, mod));
            ASSERT_EQ(code.size(), 4u);
            for (size_t i = 1; i < 4; ++i) {
                const auto b = static_cast<unsigned char>(code[i]);
                EXPECT_TRUE(b >= 0x80 && b <= 0xBF) << root << " " << mod; // UTF-8 continuation range
            }
        }
}

TEST(Akkord, DecodeRejectsAndClamps)
{
    struct Case { std::string code; tAkkordRec chord; };
    // Three or five bytes, another first byte, or empty input all decode to the empty chord.
    const Case cases[] = {
        {Bytes({0xFF, 0xAC, 0x80}), Chord(0)},
        {Bytes({0xFF, 0xAC, 0x80, 0x83, 0x80}), Chord(0)},
        {Bytes({0xFE, 0xAC, 0x80, 0x83}), Chord(0)},
        {"", Chord(0)},
        // Outside input (pasted text) can carry any modifier; it never indexes past the table.
        {Bytes({0xFF, 0x81, 0x80, 0xBF}), Chord(1, 0, 34)},
        {Bytes({0xFF, 0x81, 0x80, 0xA3}), Chord(1, 0, 34)},
        // Bits outside the chord's are dropped.
        {Bytes({0xFF, 0xC1, 0xC2, 0xC0}), Chord(1, 2, 0)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeAkkord(c.code), c.chord);
}

TEST(Akkord, Spelling)
{
    struct Case { std::string text; std::string root, mod, bass; };
    // A flat adds -s or -es and a sharp adds -is; H- spells as B and B as H; a minor root is
    // lowercase with m; the bass gets a leading slash; the modifier uses its printed form.
    const Case cases[] = {
        {"A-m", "asm", "", ""},
        {"E-", "Es", "", ""},
        {"H-m", "bm", "", ""},
        {"C+m", "cism", "", ""},
        {"H-", "B", "", ""},
        {"B", "H", "", ""},
        {"F+7/A-", "Fis", "7", "/As"},
        {"D-", "Des", "", ""},
        {"G+", "Gis", "", ""},
        {"Cm7/E-", "cm", "7", "/Es"},
        {"D79-", "D", "7/9-", ""},
        {"C#", "C", "+", ""},
        {"C/H-", "C", "", "/B"},
    };
    for (const auto &c : cases) {
        tAkkordRec chord;
        ASSERT_TRUE(ParseAkkord(c.text, chord)) << c.text;
        const tAkkordSpelling s = SpellAkkord(chord);
        EXPECT_EQ(s.Root, c.root) << c.text;
        EXPECT_EQ(s.Modifier, c.mod) << c.text;
        EXPECT_EQ(s.Bass, c.bass) << c.text;
    }
    // A record with no root letter spells as three empty parts, even with bass and modifier set.
    const tAkkordSpelling empty = SpellAkkord(Chord(0, 3, 3));
    EXPECT_EQ(empty.Root + empty.Modifier + empty.Bass, "");
}
