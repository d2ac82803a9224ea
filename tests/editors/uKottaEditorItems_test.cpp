/*
 * Tests the conversion between a stored notation line and editor items, the repair of beam, slur
 * and tuplet marks, and the clipboard payload format. TextToItems reads a line into one item per
 * character or element and takes a staff-line count by reference, which a "-N" header can change.
 * ItemsToText writes the items back with that count. Notes builds bare note items with one mark
 * field set through a pointer to member, and Marks reads that field back, so one table of cases
 * serves each Fix*At function.
 */
#include "editors/uKottaEditorItems.h"

#include "store/uMarkup.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// Case name, input line, expected written line, and the staff-line count expected after reading.
struct RoundTrip {
    const char *what;
    std::string line;
    std::string written;
    int lineCount = 5;
};

// Lets gtest print only the case name for a failing parameter instead of dumping the strings.
void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.what; }

class KottaEdRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Items with only the given mark set on each note, for the repair rules.
tKottaEdArray Notes(std::initializer_list<int> marks, uint8_t tKottaEdRec::*field)
{
    tKottaEdArray items;
    for (int m : marks) {
        tKottaEdRec r;
        r.ItemText = "2c";
        r.IsNotation = r.IsNote = true;
        // The pointer to member picks which mark is set. Values are cut to uint8_t, so the tables
        // keep to small codes.
        r.*field = uint8_t(m);
        items.push_back(r);
    }
    return items;
}

// Returns ints rather than uint8_t so that vector comparisons print numbers instead of characters.
std::vector<int> Marks(const tKottaEdArray &items, uint8_t tKottaEdRec::*field)
{
    std::vector<int> marks;
    for (const auto &r : items)
        marks.push_back(r.*field);
    return marks;
}

} // namespace

// Reading a line and writing it back: the header is added once, values only where they change, codes that
// change nothing for any character are gone, and the line's items survive.
TEST_P(KottaEdRoundTrip, WritesWhatItRead)
{
    const RoundTrip &c = GetParam();
    // Starts at 5 because a missing or out-of-range header leaves the count unchanged. In the
    // cases, "-3" gives 3, while "-7" and "-0" keep 5.
    int lineCount = 5;
    const tKottaEdArray items = TextToItems(c.line, lineCount);
    EXPECT_EQ(lineCount, c.lineCount);
    // Writes with the count just read, so a "-3" header comes back as "-3".
    const std::string written = ItemsToText(items, lineCount);
    EXPECT_EQ(written, c.written);
    // Stable from then on: the written line reads into as many items and writes the same again.
    int again = 5;
    // The second read reuses `again`, so the written header must reproduce the same count.
    EXPECT_EQ(TextToItems(written, again).size(), items.size());
    EXPECT_EQ(ItemsToText(TextToItems(written, again), again), written);
}

// The written form need not match the input byte for byte. "\tr22c\nGlo" gains the header and
// becomes "\t-5r22c\nGlo", "mks42c" comes back as "s4mk2c", and the stray "3" before LF is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, KottaEdRoundTrip,
    ::testing::Values(
        RoundTrip{"header added, value kept", "\tr22c\nGlo", "\t-5r22c\nGlo"},
        RoundTrip{"slur below", "\t(a2c)a\n", "\t-5(a2c)a"},
        RoundTrip{"slur above over two notes", "\t(f2c2d)f\nx", "\t-5(f2c2d)f\nx"},
        RoundTrip{"triplet", "\t[32c]3\n", "\t-5[32c]3"},
        // A group whose kind changes before it closes opens again with the new kind, as the line said it.
        RoundTrip{"a slur that turns before it closes", "\t(a2c(f2d)f\n", "\t-5(a2c(f2d)f"},
        RoundTrip{"a slur that turns twice", "\t(f2c(a2d(f2e)f\n", "\t-5(f2c(a2d(f2e)f"},
        RoundTrip{"a triplet that becomes a quintuplet", "\t[32c[52d]5\n", "\t-5[32c[52d]5"},
        RoundTrip{"a quintuplet that becomes a triplet", "\t[52c2d[32e]3\n", "\t-5[52c2d[32e]3"},
        RoundTrip{"quintuplet of eighths", "\t[5r82c2d2e2f2g]5\n", "\t-5[5r82c2d2e2f2g]5"},
        RoundTrip{"a sharp kept across a rest", "\tmks42c\n", "\t-5s4mk2c"},
        RoundTrip{"articulation", "\ta.2c\n", "\t-5a.2c"},
        RoundTrip{"beam, then a value that stays", "\t[?r82c2d]?2e\n", "\t-5[?r82c2d]?2e"},
        RoundTrip{"compressed and stemless", "\tRt2c[02drt2e\n", "\t-5Rt2c[02drt2e"},
        RoundTrip{"header once for two segments", "\t2c\nab\t2d\ncd", "\t-52c\nab\t2d\ncd"},
        RoundTrip{"three staff lines", "\t-3kG2c\n", "\t-3kG2c", 3},
        RoundTrip{"header digit out of range is ignored", "\t-72c\n", "\t-52c"},
        RoundTrip{"header digit 0 is ignored", "\t-0kF\n", "\t-5kF"},
        RoundTrip{"odd token before LF: the lyrics stay lyrics", "\t2c3\nab", "\t-52c\nab"},
        RoundTrip{"odd last byte", "\t2c3", "\t-52c"},
        RoundTrip{"codes that change nothing are gone", "\x01" "a\x01" "b\x00\x00" "c"s, "\x01" "ab\x00" "c"s},
        RoundTrip{"stray control bytes dropped", "a\r\x11\x1f" "b\n", "ab"},
        RoundTrip{"style on at the end is closed", "\x01" "bo\x05" "ld", "\x01" "bo\x05" "ld\x00\x04"s},
        RoundTrip{"closing codes after a final segment", "\x03" "a\t2c\n", "\x03" "a\t-52c\n\x02"},
        RoundTrip{"lyric slur still on is closed", "\x0e" "ab", "\x0e" "ab\x0c"},
        RoundTrip{"lyric slur closed after a final segment", "\x0e" "a\t2c", "\x0e" "a\t-52c\n\x0c"},
        RoundTrip{"strike-out survives", "\x10" "ab\x0f" "c", "\x10" "ab\x0f" "c"},
        RoundTrip{"chord, hyphens, spaces and a break hint", "a\xff\x80\x81\x82" "b\x06" "c\x07" "d\x08" "e\x0b",
                  "a\xff\x80\x81\x82" "b\x06" "c\x07" "d\x08" "e\x0b"},
        RoundTrip{"UTF-8 characters", "\xC5\x90sz \xC5\xB1", "\xC5\x90sz \xC5\xB1"},
        RoundTrip{"empty line", "", ""}));

// What each item holds after reading: one item per character or element, the state as attributes.
TEST(uKottaEditorItems, ReadsItemsAndAttributes)
{
    int lines = 5;
    // Gives four items: the note "2c" and the lyric characters G, l and o. The "r2" token adds no
    // item of its own.
    const tKottaEdArray items = TextToItems("\tr22c\nGlo", lines);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].IsNote);
    EXPECT_EQ(items[0].ItemText, "2c");
    EXPECT_EQ(items[0].NoteValue, '2');
    EXPECT_EQ(items[1].ItemText, "G");
    EXPECT_FALSE(items[1].IsNotation);

    const tKottaEdArray slur = TextToItems("\t(a2c)a\n", lines);
    ASSERT_EQ(slur.size(), 1u);
    // In this suite's codes a slur below opens as 1 and closes as 3, and a triplet closes as 13.
    EXPECT_EQ(slur[0].SlurMark, 3);
    EXPECT_EQ(TextToItems("\t[32c]3\n", lines)[0].TupletMark, 13);

    const tKottaEdArray sharp = TextToItems("\tmks42c\n", lines);
    ASSERT_EQ(sharp.size(), 2u);
    // The rest is item 0, and the sharp read before it lands on the note after it.
    EXPECT_EQ(sharp[1].Accidental, 'k') << "a pending sharp waits for the next note";
    EXPECT_FALSE(sharp[0].IsNote) << "a rest is an element but no note";

    // The four-byte chord run and the two-byte UTF-8 character count as one item each, which gives
    // three with the leading "a".
    const tKottaEdArray chord = TextToItems("a\xff\x80\x81\x82\xC5\x91", lines);
    ASSERT_EQ(chord.size(), 3u) << "a chord and a two-byte character are one item each";
    EXPECT_EQ(chord[1].ItemText, "\xff\x80\x81\x82");

    const tKottaEdArray styled = TextToItems("\x01\x10" "a\x0e" "b", lines);
    EXPECT_EQ(styled[0].StyleBits, KottaStyle::Bold | KottaStyle::StrikeOut);
    // The style codes read before "a" become StyleBits on that item. The code between "a" and "b"
    // opens a lyric slur on "b" with mark 1.
    EXPECT_EQ(styled[1].SlurMark, 1);
}

// The odd byte before the LF goes on its own: read naively, "3" and LF would form a token and "ab" would be
// swallowed as notation.
TEST(uKottaEditorItems, OddTokenEndsItsSegment)
{
    int lines = 5;
    // Items are 2c, a, b and 2d: the odd "3" is dropped, so "ab" stays lyrics.
    const tKottaEdArray items = TextToItems("\t2c3\nab\t2d\n", lines);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[1].ItemText, "a");
    EXPECT_FALSE(items[1].IsNotation);
    EXPECT_EQ(items[2].ItemText, "b");
    EXPECT_TRUE(items[3].IsNote);
}

// The written line is a valid editor line: what a segment holds stays notation when stored.
TEST(uKottaEditorItems, WrittenLineStoresCleanly)
{
    int lines = 5;
    const std::string written = ItemsToText(TextToItems("\x01\x0e" "a\t2c", lines), lines);
    // Checks how the written line comes out through the store's markup encoder.
    EXPECT_EQ(EncodeMarkup(written), "\\B\\(a\\K-52c;\\b\\)");
}

TEST(uKottaEditorItems, BeamRepair)
{
    const auto beam = &tKottaEdRec::BeamMark;
    struct Case {
        const char *what;
        std::initializer_list<int> marks;
        int p;
        std::vector<int> expected;
    };
    // Mark 1 means beamed and still open, and 2 closes the group. For example, {1,1} repaired at
    // 2, just past the end, turns the last note into the closer: {1,2}.
    const Case cases[] = {
        {"group lost its last note: the one before closes it", {1, 1}, 2, {1, 2}},
        {"group lost its last note, next group follows: one group", {1, 1, 2}, 1, {1, 1, 2}},
        {"group lost its first note: unchanged", {1, 2}, 0, {1, 2}},
        {"closing mark with nothing open is dropped", {0, 2}, 1, {0, 0}},
        {"closing mark at the start is dropped", {2, 0}, 0, {0, 0}},
        {"unbeamed notes: unchanged", {0, 0}, 1, {0, 0}},
    };
    for (const Case &c : cases) {
        tKottaEdArray items = Notes(c.marks, beam);
        FixBeamsAt(items, c.p);
        EXPECT_EQ(Marks(items, beam), c.expected) << c.what;
    }
}

TEST(uKottaEditorItems, SlurAndTupletRepair)
{
    const auto slur = &tKottaEdRec::SlurMark;
    const auto tuplet = &tKottaEdRec::TupletMark;
    struct Case {
        const char *what;
        uint8_t tKottaEdRec::*field;
        std::initializer_list<int> marks;
        int p;
        std::vector<int> expected;
    };
    // Slur above opens as 2 and closes as 4, so {2,0} repaired at 1 becomes {4,0}. A quintuplet
    // opens as 5 and closes as 15.
    const Case cases[] = {
        {"slur below ends where it now ends", slur, {1, 1}, 2, {1, 3}},
        {"slur above ends where it now ends", slur, {2, 0}, 1, {4, 0}},
        {"open slur followed by a slurred note stays open", slur, {1, 1}, 1, {1, 1}},
        {"slur end with nothing open is dropped", slur, {0, 3}, 1, {0, 0}},
        {"a one-note slur touched is dropped", slur, {4}, 0, {0}},
        {"triplet closes", tuplet, {3, 3}, 2, {3, 13}},
        {"quintuplet closes before an unmarked note", tuplet, {5, 0}, 1, {15, 0}},
        {"tuplet end with nothing open is dropped", tuplet, {0, 15}, 1, {0, 0}},
    };
    for (const Case &c : cases) {
        tKottaEdArray items = Notes(c.marks, c.field);
        // The field pointer chooses which repair runs, since both kinds share one table.
        if (c.field == slur)
            FixSlursAt(items, c.p);
        else
            FixTupletsAt(items, c.p);
        EXPECT_EQ(Marks(items, c.field), c.expected) << c.what;
    }
}

// Lyrics between the notes do not count: the repair looks at the notes before and after.
TEST(uKottaEditorItems, RepairSkipsLyricsAndOtherElements)
{
    int lines = 5;
    // Items are 2c, a, b, another element, then the beamed note 2d at index 4. The repair at index
    // 2 must look past the lyrics to that note.
    tKottaEdArray items = TextToItems("\t[?r82c\nab\t|12d\n", lines);
    FixBeamsAt(items, 2);
    EXPECT_EQ(items[0].BeamMark, 1) << "the next note is beamed: the group goes on";
    // With the following note no longer beamed, the group ends at item 0, so its mark becomes the
    // closer 2.
    items[4].BeamMark = 0;
    FixBeamsAt(items, 2);
    EXPECT_EQ(items[0].BeamMark, 2);
}

TEST(uKottaEditorItems, ClipboardPayload)
{
    // The payload is a four-byte little-endian length followed by the text: 0x1234 is written as
    // 34 12 00 00.
    EXPECT_EQ(KottaClipboardPayload("-5r42c"), "\x06\0\0\0-5r42c"s);
    EXPECT_EQ(KottaClipboardPayload(""), "\0\0\0\0"s);
    EXPECT_EQ(KottaClipboardPayload(std::string(0x1234, 'x')).substr(0, 4), "\x34\x12\0\0"s);

    struct Case {
        const char *what;
        std::string payload;
        std::optional<std::string> tokens;
    };
    // Decoding reads exactly the stated length and gives nullopt when the data is shorter than the
    // length or its four-byte field. It strips control bytes, ';' and '\' from what it reads, so
    // the 8 bytes "2c\n;\\\t2d" give "2c2d".
    const Case cases[] = {
        {"round trip", KottaClipboardPayload("-5r42c"), "-5r42c"},
        {"bytes after the length are not read", "\x02\0\0\0" "2cxx"s, "2c"},
        {"length beyond the data", "\x09\0\0\0" "2c"s, std::nullopt},
        {"huge length", "\xff\xff\xff\xff" "2c"s, std::nullopt},
        {"shorter than its length field", "\x02\0"s, std::nullopt},
        {"control bytes, \";\" and \"\\\" removed", "\x08\0\0\0" "2c\n;\\\t2d"s, "2c2d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KottaClipboardTokens(c.payload), c.tokens) << c.what;
}
