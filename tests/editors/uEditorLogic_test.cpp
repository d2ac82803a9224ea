/*
 * Unit tests for tEditorLogic, each run through a fresh tEditorFixture and mostly written as gtest
 * case tables. The tests cover stepping over visible units, caret moves, clamping and scrolling,
 * edits with their stored result and caret, style toggles, undo merging and its cap, the
 * clipboard's RTF and plain text, copy-and-paste round trips, and the cost of a large paste. A
 * test sets the stored form (markup such as \B), places the caret or a selection, runs one action,
 * and compares either Stored() (the stored form) or Ed.Lines() (the decoded bytes). The clipboard
 * is the application's QClipboard, so a copy made in one fixture can be pasted in another.
 */
#include "editors/uEditorLogic.h"

#include "tests/editors/EditorFixture.h"

#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Lines = std::vector<std::string>;

} // namespace

// Lets gtest print a tEditPos in failure messages as (offset, line), the same order
// tEditPos{offset, line} is built in.
void PrintTo(const tEditPos &p, std::ostream *os)
{
    *os << "(" << p.Offset << ", " << p.Line << ")";
}

namespace {

// ---- caret rules

struct tCharCase {
    const char *name;
    std::string stored;
    // A byte offset into the decoded line. It may fall outside the line, as in the "past the end"
    // and "below zero" cases.
    int offset;
    // The expected results of PrevCharPos and NextCharPos from offset.
    int prev;
    int next;
};

void PrintTo(const tCharCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorCharPos : public ::testing::TestWithParam<tCharCase> {};

TEST_P(EditorCharPos, StepsOneVisibleUnit)
{
    // The case holds the stored form, but both step functions work on the decoded line, where a
    // code such as \B is a single byte.
    const std::string line = DecodeMarkup(GetParam().stored);
    EXPECT_EQ(tEditorLogic::PrevCharPos(GetParam().offset, line), GetParam().prev);
    EXPECT_EQ(tEditorLogic::NextCharPos(GetParam().offset, line), GetParam().next);
}

// "a\Bő\GC;\Kr4;x" is: a 0, bold-on 1, ő 2-3, chord 4-7, TAB 8, "r4" 9-10, LF 11, x 12.
const std::string Mixed = "a\\Bő\\GC;\\Kr4;x";

// In Mixed, "right steps over codes" runs from the bold-on code at 1 past the two bytes of ő to 4.
// "past the end" clamps 99 so that left lands before x at 12 and right gives the line size, 13.
// "below zero" behaves like offset 0.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorCharPos,
    ::testing::Values(tCharCase{"line start", Mixed, 0, 0, 1},
                      tCharCase{"left lands before the character a style code follows", Mixed, 2, 0, 4},
                      tCharCase{"right steps over codes and a whole character", Mixed, 1, 0, 4},
                      tCharCase{"a chord is one unit", Mixed, 4, 2, 8},
                      tCharCase{"a notation segment is one unit", Mixed, 8, 4, 12},
                      tCharCase{"left over a segment", Mixed, 12, 8, 13},
                      tCharCase{"past the end", Mixed, 99, 12, 13},
                      tCharCase{"below zero", Mixed, -5, 0, 1},
                      tCharCase{"an unmatched LF is one unit", "ab\ncd", 3, 2, 4},
                      tCharCase{"an LF after a closed segment is one unit", "\\Ka;b\nc", 4, 3, 5},
                      tCharCase{"a segment followed by style codes", "\\Kr4;\\Bx", 5, 0, 6},
                      tCharCase{"codes before a segment", "x\\B\\Kr4;", 1, 0, 6}));

// Stored text never brings a raw TAB (it reads as a space), but an edit line can hold a segment without its LF.
TEST(EditorCharPosEditLine, AnUnmatchedTabRunsToTheLineEnd)
{
    // With no LF, the segment opened at 1 reaches the line end, so the next position is the line
    // size, 4.
    const std::string line = "a\tbc";
    EXPECT_EQ(tEditorLogic::PrevCharPos(1, line), 0);
    EXPECT_EQ(tEditorLogic::NextCharPos(1, line), 4);
}

struct tMoveCase {
    const char *name;
    Lines stored;
    tEditPos from;
    // Called with false; the test then expects an empty selection.
    void (tEditorLogic::*move)(bool);
    tEditPos to;
};

void PrintTo(const tMoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorMoves : public ::testing::TestWithParam<tMoveCase> {};

TEST_P(EditorMoves, MoveTheCaret)
{
    tEditorFixture f;
    f.Set(GetParam().stored);
    f.Caret(GetParam().from.Offset, GetParam().from.Line);
    (f.Ed.*GetParam().move)(false);
    EXPECT_EQ(f.Ed.Caret(), GetParam().to);
    EXPECT_TRUE(f.Ed.SelectionEmpty());
}

const Lines Two = {"ab cd-ef", "xyz"};

// "line down to a shorter line" clamps offset 7 to the length of "xyz", 3. In "x \K-3r4;y" the
// decoded bytes are x 0, space 1, TAB 2, "-3r4" 3-6, LF 7, y 8, so word left from 8 goes to 2 and
// does not stop at the hyphen inside the segment.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorMoves,
    ::testing::Values(
        tMoveCase{"left at a line start goes up", Two, {0, 1}, &tEditorLogic::CaretLeft, {8, 0}},
        tMoveCase{"left from the virtual line", Two, {0, 2}, &tEditorLogic::CaretLeft, {3, 1}},
        tMoveCase{"left at the very start", Two, {0, 0}, &tEditorLogic::CaretLeft, {0, 0}},
        tMoveCase{"right at a line end goes down", Two, {8, 0}, &tEditorLogic::CaretRight, {0, 1}},
        tMoveCase{"right onto the virtual line", Two, {3, 1}, &tEditorLogic::CaretRight, {0, 2}},
        tMoveCase{"right on the virtual line", Two, {0, 2}, &tEditorLogic::CaretRight, {0, 2}},
        tMoveCase{"word right stops after separators", Two, {0, 0}, &tEditorLogic::WordRight, {3, 0}},
        tMoveCase{"word right at a hyphen", Two, {3, 0}, &tEditorLogic::WordRight, {6, 0}},
        tMoveCase{"word right at the line end", Two, {8, 0}, &tEditorLogic::WordRight, {0, 1}},
        tMoveCase{"word left", Two, {8, 0}, &tEditorLogic::WordLeft, {6, 0}},
        tMoveCase{"word left over separators", Two, {6, 0}, &tEditorLogic::WordLeft, {3, 0}},
        tMoveCase{"word left with only codes before", {"\\Bab", "x"}, {1, 0}, &tEditorLogic::WordLeft, {1, 0}},
        tMoveCase{"word left at a line start", Two, {0, 1}, &tEditorLogic::WordLeft, {8, 0}},
        tMoveCase{"word left over notation with a hyphen in it", {"x \\K-3r4;y"}, {8, 0}, &tEditorLogic::WordLeft,
                  {2, 0}},
        tMoveCase{"line down keeps x", Two, {2, 0}, &tEditorLogic::LineDown, {2, 1}},
        tMoveCase{"line down to a shorter line", Two, {7, 0}, &tEditorLogic::LineDown, {3, 1}},
        tMoveCase{"line down from the last line", Two, {2, 1}, &tEditorLogic::LineDown, {0, 2}},
        tMoveCase{"line down on the virtual line", Two, {0, 2}, &tEditorLogic::LineDown, {0, 2}},
        tMoveCase{"line up", Two, {3, 1}, &tEditorLogic::LineUp, {3, 0}},
        tMoveCase{"line up from the virtual line", Two, {0, 2}, &tEditorLogic::LineUp, {0, 1}},
        tMoveCase{"line up on the first line", Two, {2, 0}, &tEditorLogic::LineUp, {2, 0}}));

TEST(EditorCaret, SetCaretClampsAndSnaps)
{
    tEditorFixture f;
    f.Set({"aőb"});
    // ő occupies bytes 1-2, so offset 2 snaps back to the start of the character.
    f.Caret(2, 0); // inside ő
    EXPECT_EQ(f.Ed.Caret(), (tEditPos{1, 0}));
    // A line past the end clamps to the virtual line, which has offset 0 only.
    f.Caret(99, 99);
    EXPECT_EQ(f.Ed.Caret(), (tEditPos{0, 1}));
    f.Caret(-3, -1);
    EXPECT_EQ(f.Ed.Caret(), (tEditPos{0, 0}));
    // Three Caret calls give three restarts, so Set adds none.
    EXPECT_EQ(f.View.TimerRestarts, 3);
}

TEST(EditorCaret, ExtendKeepsStartBeforeEnd)
{
    tEditorFixture f;
    f.Set({"abcdef"});
    f.Caret(3, 0);
    f.Ed.SetCaret(5, 0, true);
    EXPECT_EQ(f.Ed.SelStart(), (tEditPos{3, 0}));
    EXPECT_EQ(f.Ed.SelEnd(), (tEditPos{5, 0}));
    // Extending to a position before the anchor swaps the ends, so SelStart never lies after
    // SelEnd.
    f.Ed.SetCaret(1, 0, true); // the end crosses the start
    EXPECT_EQ(f.Ed.SelStart(), (tEditPos{1, 0}));
    EXPECT_EQ(f.Ed.SelEnd(), (tEditPos{3, 0}));
    EXPECT_EQ(f.Ed.SelectedText(), "bc");
}

TEST(EditorCaret, ScrollsInWholeSteps)
{
    tEditorFixture f;
    f.Set({std::string(60, 'x'), "", "", "", "", "", "y"});
    f.Caret(30, 0); // x = 299, box 200 wide
    EXPECT_EQ(f.Ed.CaretX(), 299);
    EXPECT_GE(f.Ed.CaretX(), f.Ed.HScrollPos());
    // The caret must sit inside the visible width less one step of 10, and the scroll position
    // must be a multiple of 10.
    EXPECT_LT(f.Ed.CaretX(), f.Ed.HScrollPos() + 200 - 10);
    EXPECT_EQ(f.Ed.HScrollPos() % 10, 0);
    f.Caret(0, 6); // y = 120, box 100 high
    EXPECT_EQ(f.Ed.HScrollPos(), 0);
    EXPECT_EQ(f.Ed.VScrollPos(), 60);
    EXPECT_EQ(f.Ed.HitTest(14, 0), (tEditPos{0, 3}));
}

TEST(EditorCaret, PosAtXGoesToTheNearestAndTiesToTheLater)
{
    tEditorFixture f;
    // 14 is nearer the boundary at 10, so it gives 1. 15 lies halfway between 10 and 20 and goes
    // to the later one. 999 clamps to the line size and an empty line always gives 0.
    EXPECT_EQ(f.Ed.PosAtX("abc", 14), 1);
    EXPECT_EQ(f.Ed.PosAtX("abc", 15), 2);
    EXPECT_EQ(f.Ed.PosAtX("abc", 999), 3);
    EXPECT_EQ(f.Ed.PosAtX("", 40), 0);
}

// ---- editing

struct tEditCase {
    const char *name;
    // Stored form, as given to Set and compared with Stored().
    Lines before;
    tEditPos selStart;
    tEditPos selEnd;
    void (*edit)(tEditorFixture &);
    Lines after;
    // The caret expected after the edit.
    tEditPos caret;
};

void PrintTo(const tEditCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorEdits : public ::testing::TestWithParam<tEditCase> {};

TEST_P(EditorEdits, ChangeTheLines)
{
    tEditorFixture f;
    f.Set(GetParam().before);
    f.Select(GetParam().selStart.Offset, GetParam().selStart.Line, GetParam().selEnd.Offset,
             GetParam().selEnd.Line);
    GetParam().edit(f);
    EXPECT_EQ(f.Stored(), GetParam().after);
    EXPECT_EQ(f.Ed.Caret(), GetParam().caret);
}

// Named wrappers let the case table read by name; each fits the table's plain function-pointer
// type.
void Backspace(tEditorFixture &f)
{
    f.Backspace();
}
void Del(tEditorFixture &f)
{
    f.Delete();
}
void Enter(tEditorFixture &f)
{
    f.Ed.SplitLine();
}
void TypeX(tEditorFixture &f)
{
    f.Type("x");
}
void BoldThenType(tEditorFixture &f)
{
    // With nothing selected, index 0 (bold) becomes the typing style, which wraps what is typed
    // next.
    f.Ed.ToggleStyle(0, true);
    f.Type("x");
}
void Bold(tEditorFixture &f)
{
    f.Ed.ToggleStyle(0, true);
}
void BoldKey(tEditorFixture &f)
{
    f.Ed.ToggleStyleAtSelection(0);
}
void InsertTwoLines(tEditorFixture &f)
{
    // The typing style is italic; "\r" in the inserted text starts a new line, and italic is
    // restated there.
    f.Ed.ToggleStyle(1, true);
    f.Ed.InsertText("p\rq");
}
void Normalize(tEditorFixture &f)
{
    f.Ed.NormalizeLine(0);
}

// "delete into bold keeps the bold": "ab\Bcd\b" decodes to a 0, b 1, bold-on 2, c 3, d 4, bold-off
// 5. Deleting [1, 4) removes b, the code and c, yet the result still holds \B before d. In the
// note-value splits, the segment on the new line gains the text taken from the segment before the
// split; after a "-3" header that text goes behind the header.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorEdits,
    ::testing::Values(
        tEditCase{"backspace joins lines", {"ab", "cd"}, {0, 1}, {0, 1}, Backspace, {"abcd"}, {2, 0}},
        tEditCase{"backspace at the very start", {"ab"}, {0, 0}, {0, 0}, Backspace, {"ab"}, {0, 0}},
        tEditCase{"delete at the end of the last line with text", {"ab"}, {2, 0}, {2, 0}, Del, {"ab"}, {2, 0}},
        tEditCase{"delete on an empty last line removes it", {"ab", ""}, {0, 1}, {0, 1}, Del, {"ab"}, {0, 1}},
        tEditCase{"delete into bold keeps the bold", {"ab\\Bcd\\b"}, {1, 0}, {4, 0}, Del, {"a\\Bd\\b"}, {1, 0}},
        tEditCase{"delete across lines", {"abc", "def", "ghi"}, {1, 0}, {2, 2}, Del, {"ai"}, {1, 0}},
        tEditCase{"delete to the virtual line", {"abc", "def"}, {1, 0}, {0, 2}, Del, {"a"}, {1, 0}},
        tEditCase{"delete everything", {"abc", "def"}, {0, 0}, {0, 2}, Del, {}, {0, 0}},
        tEditCase{"split restates styles", {"a\\Bbc\\b"}, {3, 0}, {3, 0}, Enter, {"a\\Bb", "\\Bc\\b"}, {1, 1}},
        tEditCase{"split on the virtual line", {"a"}, {0, 1}, {0, 1}, Enter, {"a", ""}, {0, 2}},
        tEditCase{"split carries the last note value",
                  {"\\Kr8Rt1c;ab\\K1d;"}, {9, 0}, {9, 0}, Enter, {"\\Kr8Rt1c;a", "b\\Kr81d;"}, {0, 1}},
        tEditCase{"split puts the value after a staff header",
                  {"\\Kr21c;ab\\K-31d;"}, {7, 0}, {7, 0}, Enter, {"\\Kr21c;a", "b\\K-3r21d;"}, {0, 1}},
        tEditCase{"split without notation after it", {"\\Kr21c;ab"}, {7, 0}, {7, 0}, Enter, {"\\Kr21c;a", "b"},
                  {0, 1}},
        tEditCase{"typing replaces the selection", {"abc"}, {1, 0}, {2, 0}, TypeX, {"axc"}, {2, 0}},
        tEditCase{"typing on the virtual line appends", {"a"}, {0, 1}, {0, 1}, TypeX, {"a", "x"}, {1, 1}},
        tEditCase{"typing style wraps the insertion", {"ab"}, {1, 0}, {1, 0}, BoldThenType, {"a\\Bx\\bb"}, {3, 0}},
        tEditCase{"several lines keep the caret before the suffix", {"ab"}, {1, 0}, {1, 0}, InsertTwoLines,
                  {"a\\Ip", "\\Iq\\ib"}, {2, 1}},
        tEditCase{"bold over three lines", {"a1b", "c\\B2\\bd", "e3f"}, {1, 0}, {2, 2}, Bold,
                  {"a\\B1b", "\\Bc2d", "\\Be3\\bf"}, {3, 2}},
        tEditCase{"bold off inside bold", {"\\Babc\\b"}, {2, 0}, {3, 0}, BoldKey, {"\\Ba\\bb\\Bc\\b"}, {4, 0}},
        tEditCase{"bold to the virtual line", {"ab", "cd"}, {1, 0}, {0, 2}, Bold, {"a\\Bb", "\\Bcd"}, {0, 2}},
        tEditCase{"normalising drops restated codes", {"\\b\\B\\Ba\\b\\b"}, {0, 0}, {0, 0}, Normalize,
                  {"\\Ba\\b"}, {0, 0}},
        tEditCase{"normalising cancels a pair", {"x\\B\\I\\by"}, {0, 0}, {0, 0}, Normalize, {"x\\Iy"}, {0, 0}},
        tEditCase{"normalising keeps codes split by text", {"\\Ba\\bb\\Bc"}, {0, 0}, {0, 0}, Normalize,
                  {"\\Ba\\bb\\Bc"}, {0, 0}}));

// After a style change the caret stands at one end of the selection, and the selection's start is not after its
// end. A selection of nothing but codes that restate the state goes with them, and only the typing style changes.
TEST(EditorStyles, ToggleKeepsTheCaretAtAnEndOfTheSelection)
{
    const struct {
        const char *name;
        Lines stored;
        tEditPos caret;
        // The selection runs from here to caret, so the caret ends at caret.
        tEditPos other; // the selection's other end
        int style;
        bool value;
    } cases[] = {
        {"codes only, caret at the start", {"\\.\\(\\S-\\S\\(", "\\u\\)"}, {4, 0}, {6, 0}, 4, false},
        {"codes only, caret at the end", {"\\.\\(\\S-\\S\\(", "\\u\\)"}, {6, 0}, {4, 0}, 0, true},
        {"a word, caret at the end", {"one two"}, {7, 0}, {4, 0}, 0, true},
        {"a word, caret at the start", {"one two"}, {4, 0}, {7, 0}, 1, true},
        {"two lines to the virtual line", {"ab", "cd"}, {0, 2}, {1, 0}, 2, true},
    };
    for (const auto &c : cases) {
        tEditorFixture f;
        f.Set(c.stored);
        f.Select(c.other.Offset, c.other.Line, c.caret.Offset, c.caret.Line);
        f.Ed.ToggleStyle(c.style, c.value);
        const tEditPos start = f.Ed.SelStart(), end = f.Ed.SelEnd(), caret = f.Ed.Caret();
        EXPECT_FALSE(end < start) << c.name;
        EXPECT_TRUE(caret == start || caret == end) << c.name;
        // Only single-line codes-only cases are checked. There the selection collapses and the
        // typing style must hold the bit 32 shifted left by the style index, for example 32 << 4 =
        // 512 in the first case.
        if (c.other.Line == c.caret.Line && std::string(c.name).rfind("codes only", 0) == 0) {
            EXPECT_TRUE(f.Ed.SelectionEmpty()) << c.name;
            EXPECT_EQ(f.Ed.TypingStyle() & (32u << c.style), 32u << c.style) << c.name;
        }
    }
}

TEST(EditorStyles, StyleAtAndSelectionStyle)
{
    tEditorFixture f;
    // Decoded: a 0, bold-on 1, b 2, italic-on 3, c 4, bold-off 5, d 6, strike-on 7, e 8.
    f.Set({"a\\Bb\\Ic\\bd\\Se", "x"});
    // At offset 3 the italic code has not yet taken effect, so only bold applies.
    EXPECT_EQ(f.Ed.StyleAt(3, 0), StyleFlag(tEditStyle::Bold));
    // Past the end, bold has been switched off and italic and strike-out are still on. The virtual
    // line has no style.
    EXPECT_EQ(f.Ed.StyleAt(99, 0), StyleFlag(tEditStyle::Italic) | StyleFlag(tEditStyle::StrikeOut));
    EXPECT_EQ(f.Ed.StyleAt(0, 2), 0u);
    f.Select(2, 0, 5, 0); // "b\Ic": bold everywhere, italic switched on
    EXPECT_EQ(f.Ed.SelectionStyle(), StyleFlag(tEditStyle::Bold) | StyleFlag(tEditStyle::Italic));
    f.Select(2, 0, 7, 0); // bold switched off inside: mixed
    // The bold-off code at 5 lies inside 2-7, so bold is reported as mixed with StyleMark.
    EXPECT_EQ(f.Ed.SelectionStyle(), StyleMark(tEditStyle::Bold) | StyleFlag(tEditStyle::Italic));
    f.Caret(3, 0);
    f.Ed.ToggleStyle(2, true); // typing style: underline chosen
    f.Ed.ToggleStyle(0, false);
    // With an empty selection, SelectionStyle reports the typing style, which now has underline on
    // and bold off.
    EXPECT_EQ(f.Ed.SelectionStyle(), StyleFlag(tEditStyle::Underline));
    f.Caret(0, 2);
    EXPECT_EQ(f.Ed.SelectionStyle(), 0u);
    // Moving the caret clears the typing style.
    EXPECT_EQ(f.Ed.TypingStyle(), 0u);
}

// ---- undo

TEST(EditorUndo, TypingAndEnterAreOneStep)
{
    tEditorFixture f;
    f.Type("abc");
    f.Ed.SplitLine();
    ASSERT_EQ(f.Ed.UndoList().size(), 1u);
    // The typing and the Enter merge into one record, and "\r" in its text stands for the break.
    EXPECT_EQ(f.Ed.UndoList()[0].Text, "abc\r");
    f.Ed.Undo(); // first press selects
    EXPECT_EQ(f.Ed.SelStart(), (tEditPos{0, 0}));
    EXPECT_EQ(f.Ed.SelEnd(), (tEditPos{0, 1}));
    EXPECT_EQ(f.Stored(), (Lines{"abc", ""}));
    // Before typing the text had no lines, so the undo removes the new lines as well and leaves
    // Lines{}.
    f.Ed.Undo(); // the typed line goes too: the text was empty
    EXPECT_EQ(f.Stored(), Lines{});
    EXPECT_FALSE(f.Ed.CanUndo());
    f.Ed.Redo();
    EXPECT_EQ(f.Stored(), (Lines{"abc", ""}));
    EXPECT_FALSE(f.Ed.CanRedo());
}

TEST(EditorUndo, BackspacesMergeAndComeBack)
{
    tEditorFixture f;
    f.Set({"one two"});
    f.Caret(7, 0);
    for (int i = 0; i < 3; ++i)
        f.Backspace();
    f.Caret(0, 0);
    f.Delete();
    f.Delete();
    ASSERT_EQ(f.Ed.UndoList().size(), 2u);
    EXPECT_EQ(f.Ed.UndoList()[0].Text, "two");
    EXPECT_EQ(f.Ed.UndoList()[1].Text, "on");
    EXPECT_EQ(f.Stored(), Lines{"e "});
    f.Ed.Undo(); // the caret stands at the step's start: restored and selected at once
    EXPECT_EQ(f.Stored(), Lines{"one "});
    EXPECT_EQ(f.Ed.SelectedText(), "on");
    f.Ed.Undo(); // moves the caret to the older step
    EXPECT_EQ(f.Ed.Caret(), (tEditPos{4, 0}));
    f.Ed.Undo();
    EXPECT_EQ(f.Stored(), Lines{"one two"});
    EXPECT_EQ(f.Ed.SelectedText(), "two");
    f.Ed.Redo();
    EXPECT_EQ(f.Stored(), Lines{"one "});
    // The caret is not at this step, so redo takes two presses: one to select, one to delete.
    f.Ed.Redo(); // selects, then deletes
    f.Ed.Redo();
    EXPECT_EQ(f.Stored(), Lines{"e "});
}

TEST(EditorUndo, PositionsCountABreakHint)
{
    tEditorFixture f;
    f.Set({"a\\.b"});
    f.Caret(3, 0);
    f.Type("xy");
    f.Ed.Undo();
    EXPECT_EQ(f.Ed.SelectedText(), "xy");
    // The break hint is one decoded byte, so the typed text starts at 3, after a, the hint and b.
    EXPECT_EQ(f.Ed.UndoList()[0].StartOfs, 3); // a, break hint, b
}

TEST(EditorUndo, StyleChangeUndoesAndRedoes)
{
    tEditorFixture f;
    f.Set({"abc"});
    f.Select(1, 0, 2, 0);
    f.Ed.ToggleStyle(0, true);
    EXPECT_EQ(f.Stored(), Lines{"a\\Bb\\bc"});
    f.Ed.Undo();
    // The first press selects the changed range and the second restores the bytes.
    f.Ed.Undo();
    EXPECT_EQ(f.Stored(), Lines{"abc"});
    EXPECT_EQ(f.Ed.SelectedText(), "b");
    f.Ed.Redo();
    EXPECT_EQ(f.Stored(), Lines{"a\\Bb\\bc"});
}

TEST(EditorUndo, CapDropsTheOldestSteps)
{
    tEditorFixture f;
    const std::string chunk(1000, 'x');
    for (int i = 0; i < 70; ++i) {
        f.Caret(0, i);
        // The caret goes back to 0 on line i each time, so each insert is on its own line.
        f.Ed.InsertText(chunk); // each on its own line start: never merged
        f.Ed.SetCaret(0, f.Ed.LineCount(), false);
    }
    EXPECT_LE(f.Ed.UndoSize(), tEditorLogic::UndoCap);
    // Each kept record costs its 1000 bytes plus 48, so the list holds the cap divided by 1048, in
    // whole records, and drops the oldest.
    EXPECT_EQ(f.Ed.UndoList().size(), static_cast<size_t>(tEditorLogic::UndoCap / (1000 + 48)));
    EXPECT_EQ(f.Ed.UndoList().front().StartLine, 70 - static_cast<int>(f.Ed.UndoList().size()));
    while (f.Ed.CanUndo())
        f.Ed.Undo();
    const auto filled = std::count_if(f.Ed.Lines().begin(), f.Ed.Lines().end(),
                                      [](const std::string &l) { return !l.empty(); });
    // The lines whose records were dropped keep their text after every undo.
    EXPECT_EQ(filled, 70 - static_cast<int>(f.Ed.UndoList().size()));
}

TEST(EditorUndo, AStepLargerThanTheCapLeavesNothingToUndo)
{
    tEditorFixture f;
    f.Type("ab");
    f.Ed.InsertText(std::string(tEditorLogic::UndoCap + 1, 'y')); // merges into the typed step
    // The merged step holds 2 + UndoCap + 1 bytes, more than the cap, so the whole step is dropped
    // and nothing is left to undo.
    EXPECT_FALSE(f.Ed.CanUndo());
    EXPECT_TRUE(f.Ed.UndoList().empty());
    EXPECT_EQ(f.Ed.UndoSize(), 0);
    f.Caret(0, 1);
    // A record larger than the cap is refused: RecordUndo returns false and stores nothing.
    EXPECT_FALSE(f.Ed.RecordUndo({tUndoKind::Insertion, 0, 0, 0, 1, 0, 1, std::string(70000, 'z')}));
    EXPECT_TRUE(f.Ed.UndoList().empty());
    f.Type("c"); // the list works on
    EXPECT_TRUE(f.Ed.CanUndo());
    f.Ed.Undo();
    f.Ed.Undo();
    EXPECT_EQ(f.Ed.GetLine(0).size(), static_cast<size_t>(tEditorLogic::UndoCap + 3));
}

TEST(EditorUndo, NewStepDropsTheRedoSteps)
{
    tEditorFixture f;
    f.Type("ab");
    f.Ed.Undo();
    f.Ed.Undo();
    EXPECT_TRUE(f.Ed.CanRedo());
    // A new step after an undo clears every step that could have been redone.
    f.Type("z");
    EXPECT_FALSE(f.Ed.CanRedo());
    ASSERT_EQ(f.Ed.UndoList().size(), 1u);
    EXPECT_EQ(f.Ed.UndoList()[0].Text, "z");
}

// ---- clipboard

// The bold of the first line runs on into the second on the projection: the RTF restates it there.
TEST(EditorClipboard, CopyPutsRTFAndPlainText)
{
    tEditorFixture f;
    f.Set({"x\\Bab\\GC;c\\ d\\_e\\-f\\.g", "h\\Ki;j"});
    // The selection starts at b, after the bold-on code, so the RTF first resets every style and
    // then restates the current ones, with bold on.
    f.Select(3, 0, 4, 1);
    f.Ed.CopyToClipboard();
    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(RTFMimeType));
    // In the RTF, the chord is a character with a single border and the notation segment has a
    // double border. The escapes for a hard space, a hard hyphen and an optional hyphen map to
    // RTF's own, and the break hint becomes \line.
    EXPECT_EQ(data->data(RTFMimeType).toStdString(),
              "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\r{\\*\\generator Lumora;}\r\\f0\\pard\\plain\r"
              "\\b0\\i0\\ul0\\strike0\\outl0\r"
              "\\b1\r\\i0\r\\ul0\r\\strike0\r\\outl0\rb{\\chbrdr\\brdrs\\brdrw20 C}c\\~d\\_e\\-f\\line\rg\\par\r"
              "\\b0\\i0\\ul0\\strike0\\outl0\r\\b1\rh{\\chbrdr\\brdrdb\\brdrw20 i}\r}");
    // The plain text drops the chord and the optional hyphen, gives the hard hyphen as "-" and the
    // break hint as a space, keeps the segment as TAB to LF, and ends lines with CR LF.
    EXPECT_EQ(data->text().toStdString(), "bc d-ef g\r\nh\ti\n");
}

TEST(EditorClipboard, PasteOwnCopyKeepsTheLook)
{
    tEditorFixture f;
    f.Set({"a\\Bbc\\b", "\\Bde\\b f"});
    f.Select(2, 0, 3, 1);
    f.Ed.CopyToClipboard();
    f.Set({"[]"});
    f.Caret(1, 0);
    f.Ed.PasteFromClipboard();
    // The pasted lines get closing codes at their ends, so the "]" after the paste stays plain.
    EXPECT_EQ(f.Stored(), (Lines{"[\\Bbc\\b", "\\Bde\\b]"}));
    // The paste is one undo step: one press selects and the second removes it.
    f.Ed.Undo(); // one step, selected first
    f.Ed.Undo();
    EXPECT_EQ(f.Stored(), Lines{"[]"});
}

TEST(EditorClipboard, BrokenRTFFallsBackToText)
{
    tEditorFixture f;
    auto *data = new QMimeData;
    // The RTF holds 100000 open braces that are never closed.
    data->setData(RTFMimeType, QByteArray("{\\rtf1 ") + QByteArray(100000, '{'));
    data->setText("plain");
    QApplication::clipboard()->setMimeData(data);
    // PasteRTF returns false for this data, and PasteFromClipboard then takes the plain text
    // instead.
    EXPECT_FALSE(f.Ed.PasteRTF());
    f.Ed.PasteFromClipboard();
    EXPECT_EQ(f.Stored(), Lines{"plain"});
}

TEST(EditorClipboard, PlainTextLineEnds)
{
    tEditorFixture f;
    QApplication::clipboard()->setText("a\nb\tc");
    f.Ed.PasteFromClipboard();
    // A lone LF and a TAB in plain text become neither a line break nor a segment; both are
    // dropped.
    EXPECT_EQ(f.Stored(), Lines{"abc"});
    f.Set({});
    QApplication::clipboard()->setText("a\r\nb");
    f.Ed.PasteFromClipboard();
    // CR LF splits lines.
    EXPECT_EQ(f.Stored(), (Lines{"a", "b"}));
    // Not UTF-8: read as Hungarian Latin-2.
    f.Set({});
    auto *data = new QMimeData;
    data->setData("text/plain", QByteArray("\xf5\xfb\\x"));
    QApplication::clipboard()->setMimeData(data);
    f.Ed.PasteFromClipboard();
    // A backslash from plain text is escaped in the stored form, so it comes back as "\\\\" here.
    EXPECT_EQ(f.Stored(), Lines{"őű\\\\x"});
}

// ---- round trips

// A copy and its paste give back exactly the selection: its lines, its breaks and the look of every character.
// A style that runs over a line end unrestated (the editor shows the next line plain, the projection does not)
// comes back restated, as the projection shows it.
struct tCopyCase {
    const char *name;
    Lines stored;
    tEditPos selStart;
    tEditPos selEnd;
    // The stored form after pasting into a new, empty fixture.
    Lines pasted;                    // into an empty text
    // Empty when the source text should come back unchanged.
    std::optional<Lines> pastedOver = {}; // over the selection it came from; unset: the text stays as it was
};

void PrintTo(const tCopyCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorCopyPaste : public ::testing::TestWithParam<tCopyCase> {};

TEST_P(EditorCopyPaste, GivesBackTheSelection)
{
    const tCopyCase &c = GetParam();
    tEditorFixture f;
    f.Set(c.stored);
    f.Select(c.selStart.Offset, c.selStart.Line, c.selEnd.Offset, c.selEnd.Line);
    f.Ed.CopyToClipboard();
    tEditorFixture into;
    // The clipboard is shared, so a fixture that never copied can paste f's copy.
    into.Ed.PasteFromClipboard();
    EXPECT_EQ(into.Stored(), c.pasted);
    // Pasted over the selection it came from, the copy leaves the text as it was.
    f.Ed.PasteFromClipboard();
    EXPECT_EQ(f.Stored(), c.pastedOver.value_or(c.stored));
}

// In the "still on" cases the paste restates the style on the second line, so the source text
// gains a code but keeps its look. The slur case restates nothing. When the copy ends at the start
// of "plain", the code restated when pasting back lands before "plain", which the projection
// already showed in bold.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorCopyPaste,
    ::testing::Values(
        tCopyCase{"a line with its break", {"Amen", "x"}, {0, 0}, {0, 1}, {"Amen", ""}},
        tCopyCase{"a break alone", {"a", "b"}, {1, 0}, {0, 1}, {"", ""}},
        // The virtual line has no break before it, and a copy up to it takes none.
        tCopyCase{"up to the virtual line", {"Amen"}, {0, 0}, {0, 1}, {"Amen"}},
        tCopyCase{"an empty last line up to the virtual line", {"a", ""}, {0, 0}, {0, 2}, {"a", ""}},
        tCopyCase{"empty lines with their breaks", {"a", "", "", "b"}, {1, 0}, {0, 3}, {"", "", "", ""}},
        tCopyCase{"a line without its break", {"Amen", "x"}, {0, 0}, {4, 0}, {"Amen"}},
        tCopyCase{"bold still on before the last line", {"\\Bbold", "plain"}, {0, 0}, {5, 1}, {"\\Bbold", "\\Bplain"},
                  Lines{"\\Bbold", "\\Bplain"}},
        tCopyCase{"italic still on before the last line", {"\\Iitalic", "plain"}, {0, 0}, {5, 1},
                  {"\\Iitalic", "\\Iplain"}, Lines{"\\Iitalic", "\\Iplain"}},
        tCopyCase{"underline still on before the last line", {"\\Uunder", "plain"}, {0, 0}, {5, 1},
                  {"\\Uunder", "\\Uplain"}, Lines{"\\Uunder", "\\Uplain"}},
        tCopyCase{"strike-out still on before the last line", {"\\Sout", "plain"}, {0, 0}, {5, 1},
                  {"\\Sout", "\\Splain"}, Lines{"\\Sout", "\\Splain"}},
        // A slur is drawn within its line: it runs into no other.
        tCopyCase{"slur still open before the last line", {"\\(sl", "plain"}, {0, 0}, {5, 1}, {"\\(sl", "plain"}},
        tCopyCase{"bold before a last line that ends at its start", {"\\Bbold", "plain"}, {0, 0}, {0, 1},
                  {"\\Bbold", ""}, Lines{"\\Bbold", "\\Bplain"}},
        tCopyCase{"bold closed before the line end", {"\\Bbold\\b", "plain"}, {0, 0}, {5, 1},
                  {"\\Bbold\\b", "plain"}},
        tCopyCase{"from inside bold across lines", {"a\\Bbc\\b", "\\Ide\\i f"}, {2, 0}, {4, 1},
                  {"\\Bbc\\b", "\\Ide\\i"}}));

// Undoing every step gives back the text the editing started from, and redoing them the edited text.
struct tUndoAllCase {
    const char *name;
    Lines stored;
    tEditPos caret;
    void (*edit)(tEditorFixture &);
};

void PrintTo(const tUndoAllCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorUndoAll : public ::testing::TestWithParam<tUndoAllCase> {};

TEST_P(EditorUndoAll, GivesBackTheStart)
{
    const tUndoAllCase &c = GetParam();
    tEditorFixture f;
    f.Set(c.stored);
    f.Caret(c.caret.Offset, c.caret.Line);
    c.edit(f);
    const std::vector<std::string> edited = f.Ed.Lines();
    // The limit of 100 presses ends the loop even if CanUndo stays true.
    for (int presses = 0; f.Ed.CanUndo() && presses < 100; ++presses)
        f.Ed.Undo();
    EXPECT_FALSE(f.Ed.CanUndo());
    EXPECT_EQ(f.Stored(), c.stored);
    // The line count must match as well, so no undo may leave the virtual line as a real empty
    // line.
    EXPECT_EQ(f.Ed.LineCount(), static_cast<int>(c.stored.size()));
    for (int presses = 0; f.Ed.CanRedo() && presses < 100; ++presses)
        f.Ed.Redo();
    EXPECT_EQ(f.Ed.Lines(), edited);
}

void BoldToLineTwo(tEditorFixture &f)
{
    f.Ed.SetCaret(1, 2, true);
    f.Ed.ToggleStyle(0, true);
}
void TypeXY(tEditorFixture &f)
{
    f.Type("xy");
}
void EnterThenType(tEditorFixture &f)
{
    f.Ed.SplitLine();
    f.Type("x");
}
void TypeEnterType(tEditorFixture &f)
{
    f.Type("x");
    f.Ed.SplitLine();
    f.Type("y");
}
void InsertLines(tEditorFixture &f)
{
    f.Ed.InsertText("p\rq\r");
}
void SelectAllAndType(tEditorFixture &f)
{
    // The selection ends on the virtual line at LineCount, so it covers every line and its break.
    f.Select(0, 0, 0, f.Ed.LineCount());
    f.Type("x");
}
void DeleteToTheEndAndTheEmptyLine(tEditorFixture &f)
{
    f.Ed.SetCaret(0, f.Ed.LineCount(), true);
    f.Backspace(); // the rest of the text: the first line keeps its start
    f.Backspace(); // that start, which leaves the last line empty
    f.Delete();    // and the empty last line
}

// The caret at {0, 1} on a one-line text is the virtual line, so these cases create lines that
// undo must remove again.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorUndoAll,
    ::testing::Values(tUndoAllCase{"typing on the virtual line", {"a"}, {0, 1}, TypeXY},
                      tUndoAllCase{"typing into an empty text", {}, {0, 0}, TypeXY},
                      tUndoAllCase{"Enter on the virtual line, then typing", {"a"}, {0, 1}, EnterThenType},
                      tUndoAllCase{"typing, Enter and typing on the virtual line", {"a"}, {0, 1}, TypeEnterType},
                      tUndoAllCase{"a bold letter on the virtual line", {"a"}, {0, 1}, BoldThenType},
                      tUndoAllCase{"lines inserted on the virtual line", {"a"}, {0, 1}, InsertLines},
                      tUndoAllCase{"typing on an empty last line keeps it", {"a", ""}, {0, 1}, TypeXY},
                      tUndoAllCase{"typing inside a line", {"ab"}, {1, 0}, TypeEnterType},
                      tUndoAllCase{"Enter at the end of the last line", {"ab"}, {2, 0}, EnterThenType},
                      tUndoAllCase{"deleting an empty last line", {"a", ""}, {0, 1}, Del},
                      tUndoAllCase{"everything selected and typed over", {"ab", "cd"}, {0, 0}, SelectAllAndType},
                      tUndoAllCase{"deleting up to the virtual line, then the last line", {"ab", "cd"}, {1, 0},
                                   DeleteToTheEndAndTheEmptyLine},
                      tUndoAllCase{"joining a line to one that ends bold", {"\\Bab", "cd"}, {3, 0}, Del},
                      tUndoAllCase{"a style over lines undone", {"ab", "cd", "ef"}, {1, 0}, BoldToLineTwo}));

// ---- large input

// A paste measures the window's lines once, not once per pasted line, and the undo size stays the sum of its steps.
TEST(EditorPasteCost, OneMeasureForAWholePaste)
{
    tEditorFixture f;
    f.Set(Lines(2000, "\\Bverse\\b line"));
    // The selection runs from the start to the end of the last line, so no break follows it.
    f.Select(0, 0, static_cast<int>(f.Ed.GetLine(1999).size()), 1999);
    f.Ed.CopyToClipboard();
    tEditorFixture rtf;
    rtf.Ed.PasteFromClipboard();
    EXPECT_EQ(rtf.Ed.LineCount(), 2000);
    // A paste of 2000 lines measures once, so the scroll bars update once and the view repaints
    // once.
    EXPECT_EQ(rtf.View.ScrollBarUpdates, 1);
    EXPECT_EQ(rtf.View.Repaints, 1);

    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line\r\n";
    QApplication::clipboard()->setText(QString::fromStdString(text));
    tEditorFixture plain;
    plain.Ed.PasteFromClipboard();
    // Each of the 2000 lines ends in CR LF, so a last, empty line follows them, giving 2001.
    EXPECT_EQ(plain.Ed.LineCount(), 2001);
    EXPECT_EQ(plain.View.ScrollBarUpdates, 1);

    int size = 0;
    for (const tUndoRec &r : plain.Ed.UndoList())
        size += static_cast<int>(r.Text.size()) + tEditorLogic::UndoRecCost;
    EXPECT_EQ(plain.Ed.UndoSize(), size);
    plain.Ed.Undo();
    plain.Ed.Undo();
    // Two presses (select, then remove) undo the whole paste with one more scroll bar update.
    EXPECT_EQ(plain.View.ScrollBarUpdates, 2) << "the paste goes in one step";
    // A new step drops the step that could be redone, and the sum must then be checked again over
    // the records that are left.
    plain.Type("z"); // drops the step that could be redone
    size = 0;
    for (const tUndoRec &r : plain.Ed.UndoList())
        size += static_cast<int>(r.Text.size()) + tEditorLogic::UndoRecCost;
    EXPECT_EQ(plain.Ed.UndoSize(), size);
}

} // namespace
