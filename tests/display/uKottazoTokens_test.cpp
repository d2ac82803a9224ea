/*
 * Checks KottaTokens(), which splits a segment string into tokens that each have a kind and
 * fields, in two-character steps. Describe() writes each token back as a short word close to its
 * source text, so each table row compares the segment with the tokens it produced and shows which
 * characters were skipped. The second test checks that each token records its byte offset in the
 * segment.
 */
#include "display/uKottazoTokens.h"

#include <gtest/gtest.h>
#include <string>

namespace {

const char *TimeName(tTimeSignature t)
{
    // Indexed by the enum's numeric value, so this list must follow the order of tTimeSignature.
    static const char *names[] = {"2/2", "3/2", "2/4", "3/4", "4/4", "5/4", "6/4", "6/8", "3/8"};
    return names[static_cast<int>(t)];
}

// One word per token, close to the token text, so that a table row reads like the segment it came from.
std::string Describe(const std::vector<tKottaToken> &tokens)
{
    std::string out;
    for (const tKottaToken &t : tokens) {
        if (!out.empty())
            out += ' ';
        // Each case writes one word from the token's fields; the value, accidental, articulation,
        // slur and bar fields are printed as their character codes.
        switch (t.kind) {
        case tKottaTokenKind::LineCount: out += "-" + std::to_string(t.count); break;
        case tKottaTokenKind::Value: out += std::string(t.dotted ? "R" : "r") + static_cast<char>(t.value); break;
        case tKottaTokenKind::Compressed: out += t.on ? "Rt" : "rt"; break;
        case tKottaTokenKind::Accidental: out += std::string("m") + static_cast<char>(t.accidental); break;
        case tKottaTokenKind::Articulation: out += std::string("a") + static_cast<char>(t.articulation); break;
        case tKottaTokenKind::Beam: out += t.on ? "[?" : "]?"; break;
        case tKottaTokenKind::Stemless: out += t.on ? "[0" : "[1"; break;
        case tKottaTokenKind::Tuplet: out += (t.on ? "[" : "]") + std::to_string(t.count); break;
        case tKottaTokenKind::SlurStart: out += std::string("(") + static_cast<char>(t.slur); break;
        case tKottaTokenKind::SlurEnd: out += std::string(")") + static_cast<char>(t.slur); break;
        case tKottaTokenKind::Note: out += "n" + std::to_string(t.step) + (t.stemDown ? "d" : "u"); break;
        case tKottaTokenKind::Rest: out += std::string(t.dotted ? "S" : "s") + static_cast<char>(t.value); break;
        case tKottaTokenKind::Clef: out += std::string("k") + t.clef; break;
        case tKottaTokenKind::KeySignature: out += (t.sharps ? "E" : "e") + std::to_string(t.count); break;
        case tKottaTokenKind::TimeSignature: out += TimeName(t.time); break;
        case tKottaTokenKind::Bar: out += std::string("|") + static_cast<char>(t.bar); break;
        }
    }
    return out;
}

struct tRow {
    const char *segment;
    const char *tokens;
};

} // namespace

// Rows show that out-of-range or unknown pairs produce no token, that a line count only counts
// before other tokens, that a lone last character is dropped, and that some unknown letters are
// mapped instead: for example k9 and kj both come out as clef 3, and u9 as 4/4.
TEST(uKottazoTokens, Table)
{
    // Note steps: 0 is middle C ("1c"), 2 the bottom line of a treble staff ("1e"), 10 its top line ("2f").
    const tRow rows[] = {
        {"-3kGr82c", "-3 kG r8 n7u"},
        {"r21c1d", "r2 n0u n1u"},
        {"mk2f2f", "mk n10u n10u"},
        {"-7kG", "kG"},                    // out of range: an unknown token, skipped
        {"kG-3", "kG"},                    // a header only counts first
        {"-5", "-5"},
        {"2", ""},                         // a last odd character is ignored
        {"1c2", "n0u"},
        {"1g1G2C3e3f3F", "n-3u n-3d n7d n16u"}, // "3e" is the highest note
        {"1b1B1x", ""},
        {"1h1a1c1d1e1f", "n-1u n-2u n0u n1u n2u n3u"},
        {"e8E0E7e1", "E7 e1"},
        {"s3s4S8s1s2s6sb", "s4 S8 s1 s2 s6"},
        {"k9kakikFk1k5kj", "k3 ka ki kF k1 k5 k3"},
        {"u4u2u3u5u6U2U3U6U8u8U5u9U4", "4/4 2/4 3/4 5/4 6/4 2/2 3/2 3/8 6/8 6/8 5/4 4/4 4/4"},
        {"|1|x|||.|>|<|:|'|!", "|1 |1 || |. |> |< |: |' |!"},
        {"RtrtR4r6rxrlRbrs", "Rt rt R4 r6 rl Rb rs"},
        {"m m0mxmbmBmKa.aKazaTama-", "m  m0 mb mB mK a. aK aT am a-"},
        {"[?]?[0[1[3]3[5]5[x]0]1", "[? ]? [0 [1 [3 ]3 [5 ]5"},
        {"(a(f)a)f(x)1", "(a (f )a )f"},
        {" !#$%&'", ""}, // kinds below "(" are skipped
        {"", ""},
    };
    for (const tRow &row : rows) {
        SCOPED_TRACE(row.segment);
        // The trace names the segment, so a failing row is easy to find.
        EXPECT_EQ(Describe(KottaTokens(row.segment)), row.tokens);
    }
}

TEST(uKottazoTokens, TokensKnowTheirOffsets)
{
    // "-3" starts at 0, the unknown "zz" at 2 is skipped, "kG" is at 4 and "1c" at 6, so pos
    // counts bytes from the segment's start.
    const auto tokens = KottaTokens("-3zzkG1c");
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].pos, 0);
    EXPECT_EQ(tokens[1].pos, 4);
    EXPECT_EQ(tokens[2].pos, 6);
}
