#include "store/uTxtBuf.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Each change checked against the same change of a vector, starting from the same lines.
struct EditCase {
    const char *name;
    Lines start;
    std::function<void(tTxtBuf &)> edit;
    Lines expected;
};

void PrintTo(const EditCase &c, std::ostream *os) { *os << c.name; }

class TxtBufEdit : public testing::TestWithParam<EditCase> {};

TEST_P(TxtBufEdit, GivesTheExpectedLines)
{
    const EditCase &c = GetParam();
    tTxtBuf lines(c.start);
    const uint32_t before = lines.Serial();
    c.edit(lines);
    EXPECT_EQ(lines, c.expected);
    ASSERT_EQ(lines.size(), c.expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], c.expected[i]) << "line " << i;
    // Every change gives the lines a new serial, which the song search's kept texts are checked by.
    EXPECT_NE(lines.Serial(), before);
    EXPECT_NE(lines.Serial(), 0u);
    // A copy is a block of its own with the same lines, and a serial of its own.
    const tTxtBuf copy = lines;
    EXPECT_NE(copy.Serial(), lines.Serial());
    const uint32_t edited = lines.Serial();
    lines.clear();
    EXPECT_NE(lines.Serial(), edited);
    EXPECT_EQ(copy, c.expected);
}

const std::string kLong(70000, 'x'); // past what a 16-bit offset holds

std::string Repeat(const std::string &text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    TxtBuf, TxtBufEdit,
    testing::Values(
        EditCase{"EmptyLinesKept", {}, [](tTxtBuf &l) { l.push_back(""); l.push_back("a"); l.push_back(""); },
                 {"", "a", ""}},
        EditCase{"LineMadeLonger", {"a", "bb", "c"}, [](tTxtBuf &l) { l.set(1, "bbbbbbbb"); },
                 {"a", "bbbbbbbb", "c"}},
        EditCase{"LineMadeShorter", {"a", "bbbbbbbb", "c"}, [](tTxtBuf &l) { l.set(1, "b"); }, {"a", "b", "c"}},
        EditCase{"LineMadeEmpty", {"a", "bb", "c"}, [](tTxtBuf &l) { l.set(0, ""); }, {"", "bb", "c"}},
        EditCase{"InsertInTheMiddle", {"a", "c"}, [](tTxtBuf &l) { l.insert(1, "b"); }, {"a", "b", "c"}},
        EditCase{"InsertAtBothEnds", {"b"}, [](tTxtBuf &l) { l.insert(0, "a"); l.insert(2, "c"); },
                 {"a", "b", "c"}},
        EditCase{"EraseInTheMiddle", {"a", "bb", "c"}, [](tTxtBuf &l) { l.erase(1); }, {"a", "c"}},
        EditCase{"EraseTheLastThenAdd", {"a", "bb"}, [](tTxtBuf &l) { l.erase(1); l.push_back("z"); },
                 {"a", "z"}},
        EditCase{"PopBackThenAdd", {"a", "bb"}, [](tTxtBuf &l) { l.pop_back(); l.push_back("c"); }, {"a", "c"}},
        EditCase{"ClearThenAdd", {"a", "bb"}, [](tTxtBuf &l) { l.clear(); l.push_back("c"); }, {"c"}},
        EditCase{"ManyLinesGrowTheBlock", {},
                 [](tTxtBuf &l) {
                     for (int i = 0; i < 1000; ++i)
                         l.push_back(std::to_string(i));
                     for (int i = 999; i >= 3; --i)
                         l.erase(static_cast<size_t>(i));
                 },
                 {"0", "1", "2"}},
        EditCase{"LinesPast64KiB", {"a"}, [](tTxtBuf &l) { l.push_back(kLong); l.push_back("b"); l.set(0, kLong); },
                 {kLong, kLong, "b"}},
        EditCase{"EraseBeforeALongLine", {"a", kLong, "b"}, [](tTxtBuf &l) { l.erase(0); }, {kLong, "b"}},
        // A line taken from the list itself, also when the block must grow for it.
        EditCase{"AddsItsOwnLine", {"first"}, [](tTxtBuf &l) { for (int i = 0; i < 5; ++i) l.push_back(l[0]); },
                 {"first", "first", "first", "first", "first", "first"}},
        EditCase{"SetsAndInsertsItsOwnLine", {"a", "bbbb"}, [](tTxtBuf &l) { l.set(0, l[1]); l.insert(1, l[0]); },
                 {"bbbb", "bbbb", "bbbb"}},
        EditCase{"AssignedFromARange", {"x"},
                 [](tTxtBuf &l) {
                     const Lines source{"a", "", "c"};
                     l.assign(source.begin() + 1, source.end());
                 },
                 {"", "c"}},
        EditCase{"AssignedFromAList", {"x", "y"}, [](tTxtBuf &l) { l = {"p", "", "q"}; }, {"p", "", "q"}},
        // Appending to the last line: into an empty list, with and without growing, and from the line itself.
        EditCase{"AppendsToNoLine", {}, [](tTxtBuf &l) { l.append_back("a"); }, {"a"}},
        EditCase{"AppendsToTheLastLine", {"a", "b"}, [](tTxtBuf &l) { l.append_back(" c"); l.append_back(""); },
                 {"a", "b c"}},
        EditCase{"AppendsPieceByPiece", {"a"},
                 [](tTxtBuf &l) {
                     for (int i = 0; i < 10000; ++i)
                         l.append_back("x");
                     l.push_back("z");
                 },
                 {"a" + std::string(10000, 'x'), "z"}},
        EditCase{"AppendsItsOwnLine", {"q", "ab"}, [](tTxtBuf &l) { for (int i = 0; i < 6; ++i) l.append_back(l[1]); },
                 {"q", Repeat("ab", 64)}}),
    [](const testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

// What the song search made from a verse's lines is kept while their serial stays: a change that fits into the
// block as it is must give a new serial as well as one that builds a new block.
TEST(TxtBuf, EveryChangeInPlaceGivesANewSerial)
{
    const std::vector<std::pair<const char *, std::function<void(tTxtBuf &)>>> steps = {
        {"append_back", [](tTxtBuf &l) { l.append_back("x"); }},
        {"push_back", [](tTxtBuf &l) { l.push_back("y"); }},
        {"erase", [](tTxtBuf &l) { l.erase(0); }},
        {"pop_back", [](tTxtBuf &l) { l.pop_back(); }},
        {"clear", [](tTxtBuf &l) { l.clear(); }},
    };
    for (const auto &[name, step] : steps) {
        tTxtBuf lines;
        lines.push_back("a"); // a block with room for more lines and text
        lines.push_back("b");
        const uint32_t before = lines.Serial();
        const auto *block = &lines[0][0];
        step(lines);
        EXPECT_NE(lines.Serial(), before) << name;
        if (!lines.empty()) {
            EXPECT_EQ(&lines[0][0], block) << name << " was meant to change the lines in place";
        }
    }
}

TEST(TxtBuf, EmptyList)
{
    tTxtBuf none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.begin(), none.end());
    EXPECT_EQ(none, Lines{});
    EXPECT_THROW(none.at(0), std::out_of_range);
    EXPECT_THROW(none.erase(0), std::out_of_range);
    EXPECT_THROW(none.set(0, "a"), std::out_of_range);
    none.pop_back(); // nothing to drop
    EXPECT_TRUE(none.empty());
    // One empty line is not the same as no lines.
    const tTxtBuf oneEmpty{""};
    EXPECT_EQ(oneEmpty.size(), 1u);
    EXPECT_NE(oneEmpty, none);
}

TEST(TxtBuf, ComparesLineByLine)
{
    // The same bytes split differently are different lines.
    EXPECT_NE((tTxtBuf{"ab", "c"}), (tTxtBuf{"a", "bc"}));
    EXPECT_NE((tTxtBuf{"a"}), (tTxtBuf{"a", ""}));
    EXPECT_EQ((tTxtBuf{"a", ""}), (Lines{"a", ""}));
    EXPECT_EQ((tTxtBuf{"á", "b"}).to_vector(), (Lines{"á", "b"}));
}

TEST(TxtBuf, MovedFromListIsEmptyAndUsable)
{
    tTxtBuf a{"a", "b"};
    const uint32_t serial = a.Serial();
    tTxtBuf b = std::move(a);
    EXPECT_EQ(b, (Lines{"a", "b"}));
    EXPECT_EQ(b.Serial(), serial) << "the same lines keep their serial";
    EXPECT_TRUE(a.empty()); // NOLINT(bugprone-use-after-move): the moved-from state is part of the contract
    EXPECT_EQ(a.Serial(), 0u);
    a.push_back("c");
    EXPECT_EQ(a, Lines{"c"});
    a = b; // copy over lines already held
    EXPECT_EQ(a, (Lines{"a", "b"}));
    const tTxtBuf &same = a;
    a = same;
    EXPECT_EQ(a, (Lines{"a", "b"}));
}

} // namespace
