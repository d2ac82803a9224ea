#include "store/uMarkup.h"

#include "store/uAkkord.h"
#include "store/uTxTar.h"

#include <gtest/gtest.h>

namespace {

std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int v : bytes)
        s += static_cast<char>(v);
    return s;
}

std::string ChordCode(const char *text)
{
    tAkkordRec chord;
    EXPECT_TRUE(ParseAkkord(text, chord)) << text;
    return EncodeAkkord(chord);
}

struct DecodeCase {
    std::string stored;
    std::string edit;
    std::string canonical; // EncodeMarkup(edit)
};

} // namespace

TEST(Markup, CodeTableBothWays)
{
    const DecodeCase cases[] = {
        {"\\b", B({0}), "\\b"},   {"\\B", B({1}), "\\B"},   {"\\i", B({2}), "\\i"},   {"\\I", B({3}), "\\I"},
        {"\\u", B({4}), "\\u"},   {"\\U", B({5}), "\\U"},   {"\\ ", B({6}), "\\ "},   {"\\-", B({7}), "\\-"},
        {"\\_", B({8}), "\\_"},   {"\\.", B({11}), "\\."},  {"\\)", B({12}), "\\)"},  {"\\(", B({14}), "\\("},
        {"\\s", B({15}), "\\s"},  {"\\S", B({16}), "\\S"},  {"\\\\", "\\", "\\\\"},
        {"\\GC;", ChordCode("C"), "\\GC;"},
        {"\\KG2n4;", "\tG2n4\n", "\\KG2n4;"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DecodeMarkup(c.stored), c.edit) << c.stored;
        EXPECT_EQ(EncodeMarkup(c.edit), c.canonical) << c.stored;
    }
}

TEST(Markup, DecodeAndCanonicalEncode)
{
    const DecodeCase cases[] = {
        // Styles, a literal backslash and text.
        {"\\Bbold\\b \\\\ text", B({1}) + "bold" + B({0}) + " \\ text", "\\Bbold\\b \\\\ text"},
        // A chord the parser rejects is the letter G; its text is lost.
        {"\\Gxyz;rest", "Grest", "Grest"},
        // An unterminated notation segment runs to the end and is closed.
        {"\\Kab", "\tab\n", "\\Kab;"},
        {"x\\Gdm/F;y", "x" + ChordCode("Dm/F") + "y", "x\\GDm/F;y"},
        {"\\GF+m7/C+;Ave", ChordCode("F+m7/C+") + "Ave", "\\GF+m7/C+;Ave"},
        {"\\Gb-;", ChordCode("H-"), "\\GH-;"},          // chords are respelled
        {"\\Gunterminated", "G", "G"},
        // An unterminated chord still parses, unless its 4-byte code would be longer than the stored text.
        {"\\GCm", ChordCode("Cm"), "\\GCm;"},
        {"\\GC", "G", "G"},
        // Raw bytes of a file that the edit form would take for a notation segment or a chord.
        {"a\tb", "a b", "a b"},
        {"\\\t", " ", " "},
        {"a\xFF\x81\x80\x80", "a?\x81\x80\x80", "a?\x81\x80\x80"},
        {"\\?\xFF;x", "?x", "?x"},
        // The extension form.
        {"\\?Gtext;", "G", "G"},
        {"\\?GAm;x", ChordCode("Am") + "x", "\\GAm;x"},
        {"\\?Kc1;", "\tc1\n", "\\Kc1;"},
        {"\\?xyz;abc", "xabc", "xabc"},
        {"\\?;", ";", ";"},
        {"\\?;x;", ";x;", ";x;"},                       // a ";" as the letter skips nothing
        {"a\\?", "a?", "a?"},
        {"\\?x", "x", "x"},
        // Unknown codes lose their backslash; a lone backslash at the end is dropped.
        {"\\q", "q", "q"},
        {"end\\", "end", "end"},
        {"\\", "", ""},
        {"", "", ""},
        // UTF-8 text passes through untouched.
        {"Áldás \\Bő\\b", "Áldás " + B({1}) + "ő" + B({0}), "Áldás \\Bő\\b"},
        // Notation tokens may hold a backslash in stored text; it is carried as it stands.
        {"\\Ka\\b;z", "\ta\\b\nz", "\\Ka\\b;z"},
    };
    for (const auto &c : cases) {
        const std::string edit = DecodeMarkup(c.stored);
        EXPECT_EQ(edit, c.edit) << c.stored;
        EXPECT_EQ(EncodeMarkup(edit), c.canonical) << c.stored;
    }
}

TEST(Markup, CanonicalLinesRoundTrip)
{
    const std::string lines[] = {
        "\\B\\GC;Dicsőség \\GG7/H;Atyának\\b",
        "\\KG2|t4/4|n4c1;Ave \\(Ma\\)ri-a\\ \\-és\\_más\\.sor",
        "\\I\\U\\S\\s\\u\\i két\\\\per",
        "\\Kab;\\Kcd;\\GAm9-/E-;\\GD79-;",
        "csak szöveg",
    };
    for (const auto &line : lines) {
        EXPECT_EQ(EncodeMarkup(DecodeMarkup(line)), line) << line;
        // A canonical line is a fixed point of the pair, and so is its editor form.
        const std::string edit = DecodeMarkup(line);
        EXPECT_EQ(DecodeMarkup(EncodeMarkup(edit)), edit) << line;
    }
}

TEST(Markup, EncodeEditorOnlyBytes)
{
    struct Case { std::string edit; std::string stored; };
    const Case cases[] = {
        // A chord code cut short at the end of the line is consumed and writes nothing.
        {"a" + B({255}), "a"},
        {"a" + B({255, 0x81}), "a"},
        {"a" + B({255, 0x81, 0x80}), "a"},
        // A chord code without a root letter is left out.
        {"a" + B({255, 0x80, 0x85, 0x83}) + "b", "ab"},
        // LF and 13 outside a notation segment, and bytes with no code, are copied.
        {"a\nb\rc" + B({17, 31}), "a\nb\rc" + B({17, 31})},
        // A notation segment without its LF ends at the end of the line.
        {"x\tc4", "x\\Kc4;"},
        {"\t\n", "\\K;"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeMarkup(c.edit), c.stored) << testing::PrintToString(c.edit);
}

TEST(Markup, ChordBytesStayInsideTheContinuationRange)
{
    // Every byte of a chord's code after its mark is 0x80..0xBF, so stepping over a UTF-8 character steps over a
    // whole chord.
    const std::string edit = DecodeMarkup("\\GH+m7/E-;");
    ASSERT_EQ(edit.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(edit[0]), 0xFF);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(static_cast<unsigned char>(edit[i]) & 0xC0, 0x80);
}

namespace {

// The plain text of an editor line by the meaning of each code: characters with a look of their own become what
// they show, the rest of the codes vanish.
std::string PlainOfEditLine(const std::string &edit)
{
    std::string out;
    for (size_t i = 0; i < edit.size(); ++i) {
        const auto c = static_cast<unsigned char>(edit[i]);
        if (c == 6 || c == 11)
            out += ' ';
        else if (c == 7 || c == 8)
            out += '-';
        else if (c == 9)
            i = std::min(edit.find('\n', i), edit.size());
        else if (c == 255)
            i += 3;
        else if (c > 16 || c == 10 || c == 13)
            out += static_cast<char>(c);
    }
    return out;
}

} // namespace

TEST(Markup, StripEscapesAgreesWithTheCodes)
{
    // On lines in canonical spelling the plain text of the stored form and of the editor form are the same.
    const std::string lines[] = {
        "\\Bbold\\b \\\\ text",
        "a\\-b",
        "a\\.b\\_c",
        "\\Kxx;\\GC;text",
        "x\\GDm/F;y",
        "\\(Ma\\)ri-a\\ \\I\\U\\S\\s\\u\\i vége",
        "\\K;üres",
        "Áldás ő ű \\\\\\\\ két",
        "",
    };
    for (const auto &line : lines) {
        ASSERT_EQ(EncodeMarkup(DecodeMarkup(line)), line) << "not canonical: " << line;
        EXPECT_EQ(StripEscapes(line), PlainOfEditLine(DecodeMarkup(line))) << line;
    }
    // Where the stored form is not canonical the two part on purpose: unknown extensions and chords the parser
    // rejects vanish from the plain text but leave a letter in the editor.
    struct Case { std::string line; std::string plain; std::string edit; };
    const Case differ[] = {
        {"\\?xyz;abc", "abc", "xabc"},
        {"\\Gxyz;rest", "rest", "Grest"},
    };
    for (const auto &c : differ) {
        EXPECT_EQ(StripEscapes(c.line), c.plain);
        EXPECT_EQ(DecodeMarkup(c.line), c.edit);
    }
    // Both drop a lone backslash at the end and keep the letter of an unknown code.
    EXPECT_EQ(StripEscapes("end\\"), "end");
    EXPECT_EQ(StripEscapes("\\q"), "q");
    EXPECT_EQ(DecodeMarkup("\\q"), "q");
    // Every kind of code in one line, an unfinished chord last.
    EXPECT_EQ(StripEscapes("\\GD;Mint a sz\\bép\\B hí\\.ves\\_x\\\\y\\é\\GA"), "Mint a szép hí ves-x\\yé");
}

TEST(Markup, StripEscapesAtEveryOffset)
{
    // Text is copied eight bytes a step: each code after 0 to 17 bytes of text, followed by more text.
    struct Code { std::string code; std::string plain; };
    const Code codes[] = {{"\\GD;", ""}, {"\\GDm/F", ""}, {"\\.", " "}, {"\\_", "-"}, {"\\\\", "\\"},
                          {"\\B", ""}, {"\\é", "é"}, {"\\", ""}, {"ű\\K;", "ű"}};
    for (const Code &c : codes)
        for (size_t n = 0; n <= 17; ++n) {
            const std::string text = std::string(n, 'x');
            const bool last = c.code == "\\" || c.code == "\\GDm/F"; // these eat the rest of the line
            const std::string after = last ? "" : "szép \\B\\bvége";
            EXPECT_EQ(StripEscapes(text + c.code + after), text + c.plain + (last ? "" : "szép vége"))
                << text + c.code + after;
        }
}
