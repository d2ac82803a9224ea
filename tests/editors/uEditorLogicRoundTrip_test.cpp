// Round trips of the verse editor's text model around notation segments and styles that run over a line end:
// every edit undone gives back the text byte for byte, and every selection the keys and the mouse can make comes
// back from a copy and its paste (through the real clipboard and its RTF) as the projection shows it.
#include "editors/uEditorLogic.h"

#include "tests/editors/EditorFixture.h"

#include <QClipboard>
#include <QMimeData>
#include <deque>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

using Lines = std::vector<std::string>;

std::string Show(const Lines &lines)
{
    std::ostringstream out;
    for (const std::string &line : lines) {
        out << '[';
        for (const char c : line) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 32 || b >= 127)
                out << '<' << int(b) << '>';
            else
                out << c;
        }
        out << ']';
    }
    return out.str();
}

std::string Show(tEditPos p)
{
    return "(" + std::to_string(p.Offset) + ", " + std::to_string(p.Line) + ")";
}

Lines Decoded(const Lines &stored)
{
    Lines lines;
    for (const std::string &s : stored)
        lines.push_back(DecodeMarkup(s));
    return lines;
}

// ---- what a text looks like

// One visible unit (a character, a chord, a notation segment, or the break after a line) and its styles.
struct tUnit {
    std::string text;
    uint32_t style;
    bool operator==(const tUnit &) const = default;
};
using tLook = std::vector<tUnit>;

std::ostream &operator<<(std::ostream &os, const tUnit &u)
{
    return os << Show(Lines{u.text}) << '/' << u.style;
}

// The units of the lines that start inside [from, to), with their styles: on the projection, which carries
// bold, italic, underline and strike-out over line ends and ends a slur with its line, or in the editor, where
// every line starts plain. Style flags as the editor numbers them: bold 1, italic 2, underline 4, slur 8,
// strike-out 16.
tLook LookOf(const Lines &lines, tEditPos from, tEditPos to, bool projection)
{
    static const std::pair<int, uint32_t> Codes[] = {{0, 1}, {2, 2}, {4, 4}, {12, 8}, {15, 16}};
    static const std::pair<int, uint32_t> OnCodes[] = {{1, 1}, {3, 2}, {5, 4}, {14, 8}, {16, 16}};
    const auto inside = [&](int offset, int line) { return !(tEditPos{offset, line} < from) && tEditPos{offset, line} < to; };
    tLook look;
    uint32_t style = 0;
    for (int l = 0; l < static_cast<int>(lines.size()); ++l) {
        style = projection ? style & ~8u : 0;
        const std::string &s = lines[l];
        for (int i = 0; i < static_cast<int>(s.size());) {
            const auto b = static_cast<unsigned char>(s[i]);
            bool code = false;
            for (const auto &[c, flag] : Codes)
                if (b == c) {
                    style &= ~flag;
                    code = true;
                }
            for (const auto &[c, flag] : OnCodes)
                if (b == c) {
                    style |= flag;
                    code = true;
                }
            if (code) {
                ++i;
                continue;
            }
            int n = 1;
            if (b == '\t')
                n = static_cast<int>(s.find('\n', i)) + 1 - i;
            else if (b == 255)
                n = 4;
            else if (b >= 192)
                while (i + n < static_cast<int>(s.size()) && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80)
                    ++n;
            if (inside(i, l))
                look.push_back({s.substr(i, n), style});
            i += n;
        }
        if (l + 1 < static_cast<int>(lines.size()) && inside(static_cast<int>(s.size()), l))
            look.push_back({"\r", 0});
    }
    return look;
}

tLook WholeLook(const Lines &lines, bool projection)
{
    return LookOf(lines, {0, 0}, {0, static_cast<int>(lines.size())}, projection);
}

// Whether a place falls inside a notation segment, between its TAB and its LF.
bool SplitsASegment(const tEditorLogic &ed, tEditPos p)
{
    const std::string s = ed.GetLine(p.Line);
    bool inside = false;
    for (int i = 0; i < p.Offset && i < static_cast<int>(s.size()); ++i)
        inside = s[i] == '\t' ? true : s[i] == '\n' ? false : inside;
    return inside;
}

// Every place the caret can reach with the keys of the window and with a click.
std::vector<tEditPos> Reachable(const Lines &stored)
{
    tEditorFixture f;
    f.Set(stored);
    std::set<std::pair<int, int>> seen; // line, offset
    std::deque<tEditPos> todo;
    const auto reach = [&](tEditPos p) {
        if (seen.insert({p.Line, p.Offset}).second)
            todo.push_back(p);
    };
    for (int line = 0; line <= f.Ed.LineCount(); ++line)
        for (int x = -5; x < tFakeEditorView::Unit * (static_cast<int>(f.Ed.GetLine(line).size()) + 2); ++x)
            reach({f.Ed.PosAtX(f.Ed.GetLine(line), x), line});
    void (tEditorLogic::*const moves[])(bool) = {&tEditorLogic::CaretLeft, &tEditorLogic::CaretRight,
                                                 &tEditorLogic::WordLeft,  &tEditorLogic::WordRight,
                                                 &tEditorLogic::LineUp,    &tEditorLogic::LineDown};
    while (!todo.empty()) {
        const tEditPos p = todo.front();
        todo.pop_front();
        for (auto move : moves) {
            f.Caret(p.Offset, p.Line);
            (f.Ed.*move)(false);
            reach(f.Ed.Caret());
        }
        reach({0, p.Line});                                              // Home
        reach({static_cast<int>(f.Ed.GetLine(p.Line).size()), p.Line}); // End
    }
    std::vector<tEditPos> all;
    for (const auto &[line, offset] : seen)
        all.push_back({offset, line});
    return all;
}

// ---- start texts

struct tStart {
    const char *name;
    Lines stored;
    // The editor shows every character as the projection does; copied over itself, such a text keeps its
    // bytes. Where a style runs over a line end unrestated, the paste restates it and only the look is kept.
    bool sameLookInTheEditor;
};

void PrintTo(const tStart &s, std::ostream *os)
{
    *os << s.name;
}

const tStart Starts[] = {
    {"a segment before a word", {"\\K2c 4d;Amen"}, true},
    {"a segment after a word", {"Amen \\K2c 4d;"}, true},
    {"a segment between words", {"Amen \\K2c 4d;v"}, true},
    {"two segments side by side", {"a \\K2c 4d;\\K4e;b"}, true},
    {"segments on two lines", {"\\Kr42c;x", "y \\K4e;"}, true},
    {"codes at a segment's ends", {"x \\B\\K4d;\\b y"}, true},
    {"bold over a segment", {"\\Bx\\K4d;y\\b z"}, true},
    {"chords beside a segment", {"\\GC;\\K4d;\\GAm;v"}, true},
    {"bold over a line end", {"\\Ba", "b\\b"}, false},
    {"bold over a line end, text after it", {"\\Bab", "cd\\b", "e"}, false},
    {"bold over a line end through segments", {"\\Bx \\K2c;", "\\K4d;y\\b", "z"}, false},
    {"italic over a line end, a slur that ends with its line", {"\\Ia\\(b", "\\)c\\i"}, false},
};

// ---- edits

// An edit at a place, or over the selection from one place to another, as the window's keys, buttons and
// clipboard make it. Each returns the lines after each of its commands.
struct tEdit {
    const char *name;
    bool ranged;
    void (*run)(tEditorFixture &f, std::vector<Lines> &states);
    // What it puts in takes the place of the selection: the selection's deletion is a step of its own.
    bool replaces = false;
};

void PrintTo(const tEdit &e, std::ostream *os)
{
    *os << e.name;
}

void Step(tEditorFixture &f, std::vector<Lines> &states)
{
    states.push_back(f.Ed.Lines());
}

// A copy with a segment, a style over a line end and plain text, put on the clipboard by the editor's own copy.
void PutClip()
{
    tEditorFixture from;
    from.Set({"p \\K5f;\\Bq", "r\\b s"});
    from.Select(0, 0, 0, 2);
    from.Ed.CopyToClipboard();
}

const tEdit Edits[] = {
    {"type", false, [](tEditorFixture &f, std::vector<Lines> &s) { f.Type("x"); Step(f, s); }},
    {"type, Enter, type", false,
     [](tEditorFixture &f, std::vector<Lines> &s) {
         f.Type("x");
         Step(f, s);
         f.Ed.SplitLine();
         Step(f, s);
         f.Type("y");
         Step(f, s);
     }},
    {"Enter", false, [](tEditorFixture &f, std::vector<Lines> &s) { f.Ed.SplitLine(); Step(f, s); }},
    {"Backspace twice", false,
     [](tEditorFixture &f, std::vector<Lines> &s) {
         f.Backspace();
         Step(f, s);
         f.Backspace();
         Step(f, s);
     }},
    {"Delete twice", false,
     [](tEditorFixture &f, std::vector<Lines> &s) {
         f.Delete();
         Step(f, s);
         f.Delete();
         Step(f, s);
     }},
    {"bold typing style, then type", false,
     [](tEditorFixture &f, std::vector<Lines> &s) {
         f.Ed.ToggleStyleAtSelection(0);
         f.Type("x");
         Step(f, s);
     }},
    {"paste", false,
     [](tEditorFixture &f, std::vector<Lines> &s) {
         PutClip();
         f.Ed.PasteFromClipboard();
         Step(f, s);
     }},
    {"paste plain text", false,
     [](tEditorFixture &f, std::vector<Lines> &s) {
         QApplication::clipboard()->setText("p\r\nq");
         f.Ed.PasteFromClipboard();
         Step(f, s);
     }},
    {"delete the selection", true, [](tEditorFixture &f, std::vector<Lines> &s) { f.Delete(); Step(f, s); }},
    {"type over the selection", true, [](tEditorFixture &f, std::vector<Lines> &s) { f.Type("x"); Step(f, s); },
     true},
    {"Enter over the selection", true, [](tEditorFixture &f, std::vector<Lines> &s) { f.Ed.SplitLine(); Step(f, s); },
     true},
    {"Ctrl+B on the selection", true,
     [](tEditorFixture &f, std::vector<Lines> &s) { f.Ed.ToggleStyleAtSelection(0); Step(f, s); }},
    {"italic button, then Ctrl+I", true,
     [](tEditorFixture &f, std::vector<Lines> &s) {
         f.Ed.ToggleStyle(1, true);
         Step(f, s);
         f.Ed.ToggleStyleAtSelection(1);
         Step(f, s);
     }},
    {"paste over the selection", true,
     [](tEditorFixture &f, std::vector<Lines> &s) {
         PutClip();
         f.Ed.PasteFromClipboard();
         Step(f, s);
     },
     true},
};

// ---- undo all

class EditorUndoAroundSegments : public ::testing::TestWithParam<std::tuple<tStart, tEdit>> {};

// Undoing every step gives back the start byte for byte, every step on its way gives back the text as it stood
// before that step, no undo selection splits a segment, and redoing every step gives back the edited text.
void UndoAll(const Lines &stored, const tEdit &edit, tEditPos at, tEditPos to)
{
    const std::string where = std::string(edit.name) + " at " + Show(at) + (edit.ranged ? " to " + Show(to) : "");
    tEditorFixture f;
    f.Set(stored);
    f.Select(at.Offset, at.Line, to.Offset, to.Line);
    std::vector<Lines> states{f.Ed.Lines()};
    if (edit.replaces && !(at == to)) {
        tEditorFixture deleted;
        deleted.Set(stored);
        deleted.Select(at.Offset, at.Line, to.Offset, to.Line);
        deleted.Ed.DeleteSelection();
        states.push_back(deleted.Ed.Lines());
    }
    edit.run(f, states);
    const Lines edited = f.Ed.Lines();
    size_t state = states.size() - 1;
    for (int presses = 0; f.Ed.CanUndo() && presses < 100; ++presses) {
        const Lines before = f.Ed.Lines();
        f.Ed.Undo();
        ASSERT_FALSE(SplitsASegment(f.Ed, f.Ed.SelStart()) || SplitsASegment(f.Ed, f.Ed.SelEnd()))
            << where << ": the undo selection " << Show(f.Ed.SelStart()) << "-" << Show(f.Ed.SelEnd()) << " in "
            << Show(f.Ed.Lines());
        if (f.Ed.Lines() == before)
            continue;
        while (state > 0 && states[state - 1] != f.Ed.Lines())
            --state;
        ASSERT_GT(state, 0u) << where << ": an undo step gave " << Show(f.Ed.Lines()) << ", which the text never was";
        --state;
    }
    ASSERT_FALSE(f.Ed.CanUndo()) << where;
    ASSERT_EQ(Show(f.Ed.Lines()), Show(states.front())) << where << ", edited to " << Show(edited);
    for (int presses = 0; f.Ed.CanRedo() && presses < 100; ++presses)
        f.Ed.Redo();
    ASSERT_EQ(Show(f.Ed.Lines()), Show(edited)) << where << ", redone";
}

TEST_P(EditorUndoAroundSegments, GivesBackTheStartByteForByte)
{
    const auto &[start, edit] = GetParam();
    const std::vector<tEditPos> places = Reachable(start.stored);
    for (const tEditPos at : places) {
        if (!edit.ranged) {
            UndoAll(start.stored, edit, at, at);
            continue;
        }
        for (const tEditPos to : places)
            if (!(to == at))
                UndoAll(start.stored, edit, at, to);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EditorUndoAroundSegments,
                         ::testing::Combine(::testing::ValuesIn(Starts), ::testing::ValuesIn(Edits)));

// ---- copy and paste of every selection

class EditorCopyEverySelection : public ::testing::TestWithParam<tStart> {};

// Pasted into an empty text, a copy shows what was selected as the projection showed it, in the editor too; pasted
// over the selection it came from, it leaves the text as it was.
TEST_P(EditorCopyEverySelection, GivesBackTheSelection)
{
    const tStart &start = GetParam();
    const Lines lines = Decoded(start.stored);
    const std::vector<tEditPos> places = Reachable(start.stored);
    for (const tEditPos a : places)
        for (const tEditPos b : places) {
            if (!(a < b))
                continue;
            const std::string where = "selection " + Show(a) + "-" + Show(b);
            tEditorFixture f;
            f.Set(start.stored);
            f.Select(a.Offset, a.Line, b.Offset, b.Line);
            f.Ed.CopyToClipboard();
            const tLook selected = LookOf(lines, a, b, true);

            tEditorFixture into;
            into.Ed.PasteFromClipboard();
            ASSERT_EQ(WholeLook(into.Ed.Lines(), true), selected) << where << " pasted as " << Show(into.Ed.Lines());
            ASSERT_EQ(WholeLook(into.Ed.Lines(), false), selected) << where << " shows in the editor as pasted "
                                                                    << Show(into.Ed.Lines());

            f.Ed.PasteFromClipboard();
            ASSERT_EQ(WholeLook(f.Ed.Lines(), true), WholeLook(lines, true))
                << where << " pasted over itself: " << Show(f.Ed.Lines());
            if (start.sameLookInTheEditor) {
                ASSERT_EQ(Show(f.Ed.Lines()), Show(lines)) << where << " pasted over itself";
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Table, EditorCopyEverySelection, ::testing::ValuesIn(Starts));

// ---- the cases as they were met

struct tMetCase {
    const char *name;
    Lines stored;
    void (*edit)(tEditorFixture &);
    Lines edited; // stored form
};

void PrintTo(const tMetCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorRoundTripCases : public ::testing::TestWithParam<tMetCase> {};

// The edit gives the text it should, and two presses of Undo per step give back the start byte for byte.
TEST_P(EditorRoundTripCases, EditAndUndo)
{
    const tMetCase &c = GetParam();
    tEditorFixture f;
    f.Set(c.stored);
    c.edit(f);
    EXPECT_EQ(f.Stored(), c.edited);
    for (int presses = 0; f.Ed.CanUndo() && presses < 20; ++presses)
        f.Ed.Undo();
    EXPECT_EQ(Show(f.Ed.Lines()), Show(Decoded(c.stored)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorRoundTripCases,
    ::testing::Values(
        tMetCase{"typing after a segment at the line end",
                 {"Amen \\K2c 4d;"},
                 [](tEditorFixture &f) {
                     f.Caret(12, 0);
                     f.Type("x");
                 },
                 {"Amen \\K2c 4d;x"}},
        tMetCase{"deleting the lyric after a segment",
                 {"Amen \\K2c 4d;v"},
                 [](tEditorFixture &f) {
                     f.Select(12, 0, 13, 0);
                     f.Delete();
                 },
                 {"Amen \\K2c 4d;"}},
        tMetCase{"typing between two segments",
                 {"Amen \\K2c 4d;\\K4e;"},
                 [](tEditorFixture &f) {
                     f.Caret(12, 0);
                     f.Type("x");
                 },
                 {"Amen \\K2c 4d;x\\K4e;"}},
        // The closing code of a style over a line end stays: the text after the pasted lines keeps its look.
        tMetCase{"two lines that hold a bold over their end, pasted into a word",
                 {"xy"},
                 [](tEditorFixture &f) {
                     tEditorFixture from;
                     from.Set({"\\Ba", "b\\b"});
                     from.Select(0, 0, 0, 2);
                     from.Ed.CopyToClipboard();
                     f.Caret(1, 0);
                     f.Ed.PasteFromClipboard();
                 },
                 {"x\\Ba", "\\Bb\\by"}},
        tMetCase{"a deletion over a bold line end",
                 {"\\Bab", "cd\\b", "e"},
                 [](tEditorFixture &f) {
                     f.Select(2, 0, 1, 1);
                     f.Delete();
                 },
                 {"\\Bad\\b", "e"}}));

} // namespace
