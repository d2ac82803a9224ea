/*
 * Drives the notation editor's logic without a window. Each test loads a line, then works the
 * editor through key presses, commands, caret moves and mouse calls, and checks the line text, the
 * item records, the layout and what is drawn. The fixture owns one tKottaEditor tied to an
 * in-memory clipboard. It loads the notation glyphs before each test and frees them after. Press
 * routes a key the way the window does: first to KeyDown, then to a button's shortcut. An edited
 * line is written from its items behind a staff header such as -5, while a line left untouched
 * comes back in its own spelling.
 */
#include "editors/uKottaEditorLogic.h"

#include "display/uCanvas.h"

#include <QKeyEvent>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace std::string_literals;

// Keeps the notation clipboard in memory so a test can read the copied bytes directly; has turns
// true on the first SetNotation and nothing here sets it back to false.
class MemoryClipboard : public tKottaClipboard {
public:
    bool HasNotation() const override { return has; }
    std::string Notation() const override { return payload; }
    void SetNotation(const std::string &p) override
    {
        payload = p;
        has = true;
    }
    bool has = false;
    // Held as a std::string, so the NUL bytes of the four-byte length at its start are kept.
    std::string payload;
};

// The editor divides this height into three line units of 30: the notation fills the top two and
// the lyrics row the third, which the click and drawing tests below rely on.
constexpr int DrawHeight = 90; // h = 30

class uKottaEditorLogic : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Glyph loading is paired with FreeNotationGlyphs in TearDown; the font is set once,
        // before any line is opened.
        LoadNotationGlyphs();
        ed.SetFont(QFont("DejaVu Sans"), DrawHeight);
    }
    void TearDown() override { FreeNotationGlyphs(); }

    // Show comes after Load because showing empties the undo list (see UndoAndRedo), so every test
    // starts with nothing to undo.
    void Open(const std::string &line)
    {
        ed.Load(line);
        ed.Show();
    }
    const tKottaEdState &St() const { return ed.State(); }
    const tKottaEdRec &Item(int i) const { return St().Items.at(i); }
    // The first call places the caret; the second extends, so Select(0, 2) selects items 0 and 1.
    void Select(int from, int to)
    {
        ed.SetCaret(from, false);
        ed.SetCaret(to, true);
    }
    // Builds a tKeyPress from a virtual key with Shift and Ctrl only; no test here sets any other
    // modifier through it.
    static tKeyPress Key(uint16_t vk, bool shift = false, bool ctrl = false)
    {
        tKeyPress p;
        p.Key = vk;
        p.Shift.Shift = shift;
        p.Shift.Ctrl = ctrl;
        return p;
    }
    // A key as the window handles it: an editing key, else a button's shortcut.
    void Press(uint16_t vk, bool shift = false, bool ctrl = false)
    {
        const tKeyPress p = Key(vk, shift, ctrl);
        // The shortcut table is consulted only when KeyDown declines the key, so a key the editor
        // takes never also runs a button.
        if (ed.KeyDown(p))
            return;
        if (const tKottaButton *b = KottaShortcut(p))
            ed.Run(b->Cmd);
    }
    // Collects BeamMark of the note items only, in item order. Going by the tests, 2 closes a
    // group, 1 continues one and 0 is unbeamed.
    std::vector<int> Beams() const
    {
        std::vector<int> marks;
        for (const auto &r : St().Items)
            if (r.IsNote)
                marks.push_back(r.BeamMark);
        return marks;
    }

    // Declared before ed, so it is built first and is already alive when ed binds to it.
    MemoryClipboard clip;
    tKottaEditor ed{clip};
};

} // namespace

TEST_F(uKottaEditorLogic, TypingAQuarterAndMovingItsPitch)
{
    Open("");
    Press('4');
    // The first key on an empty line writes the -5 header and a quarter at the starting pitch 2g.
    EXPECT_EQ(ed.Text(), "\t-52g") << "a quarter G, stem up; the quarter is the value a segment starts with";
    EXPECT_EQ(Item(0).NoteValue, '4');
    Press(VK::Up);
    EXPECT_EQ(ed.Text(), "\t-52a");
    // The new note takes 2a, the pitch Up left behind, not the starting 2g.
    Press('4');
    EXPECT_EQ(ed.Text(), "\t-52a2a") << "the next note starts on the pitch the last one reached";
}

TEST_F(uKottaEditorLogic, EighthsAndTheBeamCommand)
{
    Open("");
    Press('8');
    Press('8');
    EXPECT_EQ(Beams(), (std::vector<int>{2, 2})) << "each typed eighth closes a group of its own";
    EXPECT_TRUE(St().BeamMode);
    // G over the two selected eighths first clears their marks and turns BeamMode off; a second G
    // joins them into one group, marks 1 then 2.
    Select(0, 2);
    Press('G');
    EXPECT_EQ(Beams(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(St().BeamMode);
    Press('G');
    EXPECT_EQ(Beams(), (std::vector<int>{1, 2}));
    EXPECT_EQ(ed.Text(), "\t-5[?r82g2g]?");
}

TEST_F(uKottaEditorLogic, AccidentalTogglesOnTheNoteJustTyped)
{
    Open("");
    Press('4');
    // B toggles the flat on the last typed note: b first, then back to a blank.
    Press('B');
    EXPECT_EQ(Item(0).Accidental, 'b');
    Press('B');
    EXPECT_EQ(Item(0).Accidental, ' ');
    // Ctrl+K reaches the editor only through the shortcut table; its token mK lands ahead of the
    // note.
    Press('K', false, true);
    EXPECT_EQ(ed.Text(), "\t-5mK2g");
}

// Commands of the notation row do nothing while the caret is in the lyrics row.
TEST_F(uKottaEditorLogic, NotationCommandsWaitInTheLyricsRow)
{
    Open("\t[?r82c2d]?\nab");
    ed.SwitchRows();
    ASSERT_TRUE(St().TextRowActive);
    const std::string before = ed.Text();
    const tKeyPress keys[] = {Key('G'), Key('G', true), Key('G', false, true), Key(VK::Up), Key(VK::Down),
                              Key(VK::Up, false, true), Key(VK::Down, false, true), Key('F', false, true),
                              Key('A', false, true), Key('3'), Key('5')};
    for (const tKeyPress &k : keys) {
        // Each key is either taken by KeyDown or runs its button's command, and the text is
        // compared after every single key.
        if (!ed.KeyDown(k))
            ed.Run(KottaShortcut(k)->Cmd);
        EXPECT_EQ(ed.Text(), before) << "key " << k.Key;
    }
    // Eleven keys changed nothing, so no undo step was recorded either.
    EXPECT_FALSE(ed.CanUndo());
}

TEST_F(uKottaEditorLogic, NoteKeyOnASelection)
{
    Open("\tr42c2ds4\n");
    Select(0, 2);
    Press('2');
    EXPECT_EQ(ed.Text(), "\t-5r22c2ds4") << "selected notes change their value";
    // Item 2 alone holds no note, so the eighth replaces it instead of changing a value.
    Select(2, 3);
    Press('8');
    EXPECT_EQ(ed.Text(), "\t-5r22c2d[?r82g]?") << "a selection without notes is replaced by a new note";
}

TEST_F(uKottaEditorLogic, DeleteAndBackspace)
{
    Open("\t2c2d\n");
    // Caret 2 is after both items; Delete there changes nothing, so the line keeps its loaded
    // spelling with no header.
    ed.SetCaret(2, false);
    Press(VK::Delete);
    EXPECT_EQ(ed.Text(), "\t2c2d\n") << "nothing after the caret: the line as it was";
    // Backspace removes the item before the caret and leaves the caret at 1, after the remaining
    // note.
    Press(VK::Back);
    EXPECT_EQ(ed.Text(), "\t-52c");
    EXPECT_EQ(St().CaretIndex, 1);
    // Delete at 0 removes the last item; a line with no items is written as an empty string,
    // without tab or header.
    ed.SetCaret(0, false);
    Press(VK::Delete);
    EXPECT_EQ(ed.Text(), "");
}

TEST_F(uKottaEditorLogic, PitchStaysInsideTheScale)
{
    Open("\t3d1G\n");
    ed.SetCaret(0, false);
    Press(VK::Up);
    EXPECT_EQ(Item(0).ItemText, "3d");
    Press(VK::Down);
    EXPECT_EQ(Item(0).ItemText, "3c");
    // Caret 2 first, so that the move to 1 goes left and leaves MovedRight false.
    ed.SetCaret(2, false);
    ed.SetCaret(1, false); // moved left: the note at the caret is the target
    Press(VK::Down);
    // 1G is the bottom of the upper-case scale, so Down leaves the note unchanged.
    EXPECT_EQ(Item(1).ItemText, "1G");
    EXPECT_EQ(St().CurPitch, "1f") << "Up, Down, Down from 2g";
    Press(VK::Up);
    EXPECT_EQ(Item(1).ItemText, "1A") << "upper case walks the upper-case scale";
}

TEST_F(uKottaEditorLogic, CurPitchStopsAtTheEnds)
{
    Open("\t1g\n");
    // Ten Down steps from 1g: both the note and CurPitch stay at 1g.
    for (int i = 0; i < 10; ++i)
        Press(VK::Down);
    EXPECT_EQ(St().CurPitch, "1g");
    EXPECT_EQ(Item(0).ItemText, "1g");
}

TEST_F(uKottaEditorLogic, StemSlurTupletAndModes)
{
    Open("\t2c2d2e\n");
    Select(0, 3);
    // Ctrl+Down turns the selected stems down, which the line writes as upper-case letters;
    // Ctrl+Up turns them back.
    Press(VK::Down, false, true);
    EXPECT_EQ(ed.Text(), "\t-52C2D2E");
    Press(VK::Up, false, true);
    // Ctrl+F wraps the selection in the slur (f ... )f. A second Ctrl+F removes it, and with the
    // stems also restored the items match the loaded line, so it is written as it was loaded.
    Press('F', false, true);
    EXPECT_EQ(ed.Text(), "\t-5(f2c2d2e)f");
    Press('F', false, true);
    EXPECT_EQ(ed.Text(), "\t2c2d2e\n") << "the slur goes again: the line as it was";
    // The notes are still selected, so 3 makes a triplet around them, [3 ... ]3.
    Press('3');
    EXPECT_EQ(ed.Text(), "\t-5[32c2d2e]3");
    // Shift+G and Ctrl+G switch the two modes on; together they put Rt[0 ahead of the tuplet.
    Press('G', true);
    EXPECT_TRUE(St().CompressedMode);
    Press('G', false, true);
    EXPECT_TRUE(St().StemlessMode);
    EXPECT_EQ(ed.Text(), "\t-5Rt[0[32c2d2e]3");
    // P adds R4 inside the tuplet, ahead of its first note.
    Press('P');
    EXPECT_EQ(ed.Text(), "\t-5Rt[0[3R42c2d2e]3");
}

TEST_F(uKottaEditorLogic, DeletingASelectionKeepsTheLyrics)
{
    Open("\t2c\nab\t2d\n");
    // Items 0 to 3 are 2c, the lyrics a and b, and 2d. Deleting them all removes only the
    // notation, and the caret is left at 0 with an empty selection.
    Select(0, 4);
    ed.DeleteSelection();
    EXPECT_EQ(ed.Text(), "ab");
    EXPECT_EQ(St().CaretIndex, 0);
    EXPECT_EQ(St().SelStart, St().SelEnd);
}

TEST_F(uKottaEditorLogic, DeletingInsideBeamGroups)
{
    Open("\t[?r82c2d]?[?2e2f]?\n");
    // Deleting 2d, which closed the first group, leaves 2c open, so it runs into the second group:
    // marks 1, 2, 1, 2 become 1, 1, 2.
    Select(1, 2);
    ed.DeleteSelection();
    EXPECT_EQ(Beams(), (std::vector<int>{1, 1, 2})) << "the two groups became one";
    // Removing the first note leaves a single group of two.
    Select(0, 1);
    ed.DeleteSelection();
    EXPECT_EQ(Beams(), (std::vector<int>{1, 2}));
}

TEST_F(uKottaEditorLogic, InsertingLeavesTheLyricsRowAndReplacesTheSelection)
{
    Open("\t2c\nab");
    // SwitchRows moves the caret into the lyrics row; caret 2 then sits between the lyrics a (item
    // 1) and b (item 2).
    ed.SwitchRows();
    ed.SetCaret(2, false);
    // Inserting notation from the lyrics row splits the lyrics around the new item at index 2. The
    // caret lands after it at 3, with MovedRight set.
    ed.InsertAtCaret("|1");
    EXPECT_FALSE(St().TextRowActive);
    EXPECT_EQ(ed.Text(), "\t-52c\na\t|1\nb");
    EXPECT_EQ(St().CaretIndex, 3);
    EXPECT_TRUE(St().MovedRight);
    // Select(0, 1) covers 2c. The snippet replaces it, and its -3 header sets three staff lines.
    Select(0, 1);
    ed.InsertAtCaret("-3kF");
    EXPECT_EQ(ed.Text(), "\t-3kF\na\t|1\nb") << "a header in the snippet sets the staff lines";
    ed.Undo();
    EXPECT_EQ(ed.Text(), "\t-32c\na\t|1\nb") << "an insertion with its deletion is one undo step";
}

TEST_F(uKottaEditorLogic, UndoAndRedo)
{
    Open("");
    Press('4');
    Press('2');
    const std::string two = ed.Text();
    EXPECT_TRUE(ed.CanUndo());
    EXPECT_FALSE(ed.CanRedo());
    ed.Undo();
    EXPECT_EQ(ed.Text(), "\t-52g");
    ed.Undo();
    EXPECT_EQ(ed.Text(), "");
    EXPECT_FALSE(ed.CanUndo());
    // Undo with an empty list changes nothing.
    ed.Undo();
    EXPECT_EQ(ed.Text(), "");
    ed.Redo();
    EXPECT_EQ(ed.Text(), "\t-52g");
    ed.Redo();
    EXPECT_EQ(ed.Text(), two);
    EXPECT_FALSE(ed.CanRedo());
    ed.Undo();
    Press('8');
    EXPECT_FALSE(ed.CanRedo()) << "a new step drops the steps undone";
    ed.Show();
    EXPECT_FALSE(ed.CanUndo()) << "showing the window empties the list";
}

// Each step costs 40 + 32 per item + the item texts; past 65000 bytes the oldest steps go, never the newest.
TEST_F(uKottaEditorLogic, UndoListIsCapped)
{
    std::string line = "\t";
    for (int i = 0; i < 200; ++i)
        line += "2c";
    Open(line); // a step of this line: 40 + 200 * 34 = 6840 bytes
    // Twenty pushes of the same 6840-byte step. Nine of them make 61560 bytes; a tenth would make
    // 68400, past 65000, so the oldest steps are dropped.
    for (int i = 0; i < 20; ++i)
        ed.PushUndo();
    EXPECT_EQ(ed.UndoCount(), 9);
    EXPECT_EQ(ed.UndoSize(), 9 * 6840);

    // Open calls Show, which empties the undo list, so the counts below start from zero.
    line = "\t";
    for (int i = 0; i < 2000; ++i)
        line += "2c";
    Open(line); // 68040 bytes alone
    // A single 68040-byte step is over the cap on its own. The second push drops the first, yet
    // the newest stays.
    ed.PushUndo();
    ed.PushUndo();
    EXPECT_EQ(ed.UndoCount(), 1);
    EXPECT_EQ(ed.UndoSize(), 68040);
}

TEST_F(uKottaEditorLogic, CopyCutAndPaste)
{
    Open("ab\t[?r82c2d]?\nc");
    // Items 0 and 1 are the lyrics a and b. With no notation selected, copy returns false, and cut
    // neither fills the clipboard nor deletes anything.
    Select(0, 2);
    EXPECT_FALSE(ed.CopySelection()) << "lyrics only";
    ed.CutSelection();
    EXPECT_FALSE(clip.has);
    EXPECT_EQ(ed.Text(), "ab\t[?r82c2d]?\nc") << "cutting lyrics deletes nothing";

    Select(2, 4);
    ASSERT_TRUE(ed.CopySelection());
    // The payload is a four-byte length, low byte first, then the notation with its staff header:
    // 12 is the length of -5[?r82c2d]?.
    EXPECT_EQ(clip.payload, "\x0c\0\0\0-5[?r82c2d]?"s);

    // The caret goes to the end of the line, after the lyric c, so the pasted group is appended
    // there.
    ed.SetCaret(St().Items.size(), false);
    ed.PasteClipboard();
    EXPECT_EQ(ed.Text(), "ab\t-5[?r82c2d]?\nc\t[?2c2d]?");

    // Cutting the first group again joins the lyrics on either side of it into abc.
    Select(2, 4);
    ed.CutSelection();
    EXPECT_EQ(ed.Text(), "abc\t-5[?r82c2d]?");
}

TEST_F(uKottaEditorLogic, PastedPayloadIsCheckedAndCleaned)
{
    Open("");
    // The length field says 32, but only four bytes follow, so the paste is refused: no change and
    // no undo step.
    clip.SetNotation("\x20\0\0\0r42c"s);
    ed.PasteClipboard();
    EXPECT_EQ(ed.Text(), "") << "the length passes the data";
    EXPECT_FALSE(ed.CanUndo());
    // Length 10 covers exactly the ten bytes after the prefix: r, 4, LF, 2, c, semicolon,
    // backslash, the control byte, 2 and d.
    clip.SetNotation("\x0a\0\0\0r4\n2c;\\\x01" "2d"s);
    ed.PasteClipboard();
    EXPECT_EQ(ed.Text(), "\t-52c2d") << "LF, \";\", \"\\\" and control bytes removed";
}

TEST_F(uKottaEditorLogic, LayoutPutsLyricsUnderTheirNotation)
{
    // Items are 0 kG, 1 2c, 2 2d, 3 to 5 Glo, 6 the bar |1, and 7 to 9 ria; the lyric G starts
    // under 2c, the first note after the clef.
    Open("\tkG2c2d\nGlo\t|1\nria");
    const auto &items = St().Items;
    EXPECT_EQ(items[0].ItemX, 0);
    EXPECT_EQ(items[1].ItemX, items[0].ItemXEnd);
    EXPECT_EQ(items[3].ItemX, items[1].ItemX) << "no lyric stands under the clef";
    EXPECT_GT(items[4].ItemX, items[3].ItemX);
    EXPECT_EQ(items[6].ItemX, std::max(items[2].ItemXEnd, items[5].ItemXEnd)) << "the bar follows notes and lyrics";
    EXPECT_EQ(items[7].ItemX, items[6].ItemX) << "the lyrics after a run start under its first element";
    // Both widths come from item ends: the notation width from the bar or the last lyric,
    // whichever reaches further, and the lyrics width from the final a.
    EXPECT_EQ(St().NotationWidth, std::max(items[6].ItemXEnd, items.back().ItemXEnd));
    EXPECT_EQ(St().TextWidth, items.back().ItemXEnd);
}

TEST_F(uKottaEditorLogic, CaretStopsOfTheTwoRows)
{
    // Items: 0 kG, 1 2c, 2 G, 3 l, 4 o, 5 |1, 6 r, 7 i, 8 a
    Open("\tkG2c\nGlo\t|1\nria");
    std::vector<int> stops{0};
    // In the notation row the stops run 0, 1, 2, then jump to 5 past the lyrics, to 6 after the
    // bar, and to 9, the end, where the caret stays.
    for (int i = 0; i < 9; ++i) {
        ed.MoveCaretRight(false);
        stops.push_back(St().CaretIndex);
    }
    EXPECT_EQ(stops, (std::vector<int>{0, 1, 2, 5, 6, 9, 9, 9, 9, 9}));
    // At the line end the caret X equals the notation width.
    EXPECT_EQ(St().CaretX, St().NotationWidth);
    ed.MoveCaretLeft(false);
    EXPECT_EQ(St().CaretIndex, 5) << "to the last element left of the caret";
    EXPECT_EQ(St().CaretX, St().Items[5].ItemX);
    ed.MoveCaretLeft(false);
    EXPECT_EQ(St().CaretIndex, 2) << "the stop after the first run";
    EXPECT_EQ(St().CaretX, St().Items[1].ItemXEnd);
    ed.MoveCaretLeft(false);
    EXPECT_EQ(St().CaretIndex, 1);
    ed.MoveCaretLeft(false);
    ed.MoveCaretRight(false);
    EXPECT_EQ(St().CaretIndex, 1);
    ed.MoveCaretRight(false);

    ed.SwitchRows();
    EXPECT_EQ(St().CaretIndex, 2) << "the ghost mark: the first lyric under the run";
    // In the lyrics row Right steps 2, 3, 4, then 6, passing over the bar at 5.
    ed.MoveCaretRight(false);
    ed.MoveCaretRight(false);
    ed.MoveCaretRight(false);
    EXPECT_EQ(St().CaretIndex, 6) << "the lyrics row skips the bar";
}

TEST_F(uKottaEditorLogic, ClickInTheLyricsRowAndTabBack)
{
    Open("\t2c2d\nab\t2e\ncd");
    const int h = ed.LineUnit();
    // With the caret after the run 2c 2d, GhostX marks where its lyrics begin, at a.
    ed.SetCaret(1, false);
    const int ghost = St().GhostX;
    EXPECT_EQ(ghost, St().Items[2].ItemX) << "the red mark under the run";
    // y = 2h + 5 is in the lyrics row. A click just right of b's left edge puts the caret before b
    // at 3, and the ghost moves to 2e, the next notation item.
    ed.MouseDown(St().Items[3].ItemX + 1, 2 * h + 5);
    EXPECT_TRUE(St().TextRowActive);
    EXPECT_EQ(St().CaretIndex, 3);
    EXPECT_EQ(St().GhostIndex, 4) << "the next element above the lyrics";
    ed.SwitchRows();
    EXPECT_FALSE(St().TextRowActive);
    EXPECT_EQ(St().CaretIndex, 4) << "Tab goes where the red mark stood";
    // y = 5 is in the notation row; a click one pixel left of 2d's right end falls in its right
    // half, so the caret goes after it.
    ed.MouseDown(St().Items[1].ItemXEnd - 1, 5);
    EXPECT_EQ(St().CaretIndex, 2) << "right half of the note: after it";
    // The drag extends from the click at 2 back to x 0.
    ed.MouseMove(0);
    EXPECT_EQ(St().SelStart, 0);
    EXPECT_EQ(St().SelEnd, 2) << "dragging selects";
}

TEST_F(uKottaEditorLogic, ShortcutsOfTheDigitKeys)
{
    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        quint32 scan;
        const char *button; // "" for none
    };
    const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
    // The labels pair the scan codes 11 to 17 with the digit keys 2 to 8, so a symbol key is
    // matched by the digit it sits on. Keypad digits carry KeypadModifier with scan 0: 4 still
    // gives the quarter, but 3 gives no triplet.
    const Case cases[] = {
        {"4", Qt::Key_4, Qt::NoModifier, 13, "Hang4Btn"},
        {"keypad 4", Qt::Key_4, Qt::KeypadModifier, 0, "Hang4Btn"},
        {"Ctrl+8", Qt::Key_8, Qt::ControlModifier, 17, "Szunet8Btn"},
        {"Shift+4, US", Qt::Key_Dollar, Qt::ShiftModifier, 13, "U44Btn"},
        {"Shift+4, Hungarian (!)", Qt::Key_Exclam, Qt::ShiftModifier, 13, "U44Btn"},
        {"Shift+2, Hungarian (\")", Qt::Key_QuoteDbl, Qt::ShiftModifier, 11, "U24Btn"},
        {"Shift+3, Hungarian (+)", Qt::Key_Plus, Qt::ShiftModifier, 12, "U34Btn"},
        {"Shift+8, Hungarian (()", Qt::Key_ParenLeft, Qt::ShiftModifier, 17, "U38Btn"},
        {"Shift+6, Hungarian (/)", Qt::Key_Slash, Qt::ShiftModifier, 15, "U68Btn"},
        {"Ctrl+Shift+2, Hungarian", Qt::Key_QuoteDbl, cs, 11, "U22Btn"},
        {"Ctrl+Shift+5, Hungarian (%)", Qt::Key_Percent, cs, 14, "U54Btn"},
        {"3 on the main row", Qt::Key_3, Qt::NoModifier, 12, "TriolaBtn"},
        {"3 on the keypad", Qt::Key_3, Qt::KeypadModifier, 0, ""},
        {"Alt+4 matches nothing", Qt::Key_4, Qt::AltModifier, 13, ""},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, 52, "UndoBtn"},
        {"Ctrl+Down", Qt::Key_Down, Qt::ControlModifier, 0, "SzaarLeBtn"},
    };
    for (const Case &c : cases) {
        // TranslateKeyEvent turns the Qt event into a tKeyPress and KottaShortcut finds its
        // button; an empty name means no button matched.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.scan, 0, 0);
        const tKottaButton *b = KottaShortcut(TranslateKeyEvent(event));
        EXPECT_STREQ(b ? b->Name : "", c.button) << c.what;
    }
}

TEST_F(uKottaEditorLogic, DrawsNotationAndLyricsFromTheItems)
{
    // The -3 header asks for the three staff lines counted below, and the bytes between the lyrics
    // are drawn as marks, not text.
    Open("\t-3kG[?r82c2d]?\n\x01" "a\x0e" "b\x0b" "c\x0c" "d");
    ed.SetFont(QFont("DejaVu Sans"), DrawHeight);
    ed.LayoutItems();
    const int h = ed.LineUnit();
    // The notation canvas spans the top two line units and the drawing canvas all three, so lyrics
    // are expected at y 2h.
    tRecordingCanvas notation(QSize(600, 2 * h)), drawing(QSize(600, 3 * h));
    ed.DrawItems(notation, drawing);

    EXPECT_EQ(notation.Images("G clef").size(), 1u);
    EXPECT_EQ(notation.Images("quarter head").size(), 2u);
    EXPECT_TRUE(notation.Images("eighth flag up").empty()) << "the two eighths are beamed";
    // Staff lines are the Line calls spanning the full 600-pixel width; their distinct tops count
    // the lines.
    std::set<int> staffLines;
    for (const auto &c : notation.Calls(tCanvasOp::Line))
        if (c.rect.width() == 600)
            staffLines.insert(c.rect.top());
    EXPECT_EQ(staffLines.size(), 3u) << "a staff of three lines";

    // Items: kG 2c 2d a b (break) c d
    const auto texts = drawing.Calls(tCanvasOp::Text);
    ASSERT_EQ(texts.size(), 4u) << "a, b, c and d; the break hint is a mark";
    EXPECT_EQ(texts[0].name, "a");
    EXPECT_EQ(texts[0].rect.topLeft(), QPoint(ed.State().Items[3].ItemX, 2 * h));
    // The lyric slur under "b" and the break hint: lines in the lyrics row.
    const auto lines = drawing.Calls(tCanvasOp::Line);
    const int bx = ed.State().Items[4].ItemX, dx = ed.State().Items[7].ItemX;
    bool slurStart = false, slurEnd = false;
    for (const auto &l : lines) {
        // The slur strokes are short lines just above the bottom of the lyrics row: one starting
        // at b's x, one ending at d's x.
        slurStart = slurStart || l.rect == QRect(QPoint(bx, 3 * h - 3), QPoint(bx + 2, 3 * h - 1));
        slurEnd = slurEnd || l.rect == QRect(QPoint(dx - 3, 3 * h - 4), QPoint(dx, 3 * h - 1));
    }
    EXPECT_TRUE(slurStart);
    EXPECT_TRUE(slurEnd) << "the slur ends at the first character outside it";
    EXPECT_EQ(lines.size(), 3u + 5u) << "slur start and end, and the five strokes of the break mark";
}

TEST_F(uKottaEditorLogic, RenderInvertsTheSelectionAndMarksTheGhost)
{
    Open("\t2c2d\nab");
    const int h = ed.LineUnit();
    Select(0, 1);
    // BitmapSize gives the image size for a 300 by 90 area; Render draws into it and clears
    // RedrawPending.
    QImage image(ed.BitmapSize(QSize(300, DrawHeight)), QImage::Format_RGB32);
    ed.Render(image);
    EXPECT_FALSE(ed.RedrawPending);
    const int x2 = St().Items[1].ItemX;
    // Only the first note is selected, so its band is inverted to black, while the same row beside
    // the second note stays white.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black)) << "the band over the selected note";
    EXPECT_EQ(image.pixelColor(x2 + 3, 2), QColor(Qt::white));
    // The ghost mark is red at y 2h + 2, inside the lyrics row.
    EXPECT_EQ(image.pixelColor(St().GhostX, 2 * h + 2), QColor(Qt::red));
    int dark = 0;
    // Dark pixels over the second note's span in the notation rows, y below 2h, show the note was
    // drawn.
    for (int x = x2; x < St().Items[1].ItemXEnd; ++x)
        for (int y = 0; y < 2 * h; ++y)
            dark += image.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 20) << "the second note is drawn";
}

// A line opened and left as it was comes back as it was, in its own spelling; an edit writes the items.
TEST_F(uKottaEditorLogic, AnUntouchedLineComesBackAsItWas)
{
    // Nested slurs, nested tuplets, lyrics, control bytes around the notation, a lyrics-only line
    // and a three-line staff; each must come back byte for byte.
    const std::string lines[] = {"\t(a2c(f2d)f\n",     "\t[32c[52d]5\n", "\tr22c\nGlo", "\tmks42c\n",
                                 "\x10" "a\x0f\t2c\nb\x05", "\x01" "a\x01" "b", "\t-3kG2c\nx\t2d"};
    for (const std::string &line : lines) {
        Open(line);
        EXPECT_EQ(ed.Text(), line);
        ed.SetCaret(0, false);
        Press(VK::Up); // a pitch step, undone
        ed.Undo();
        EXPECT_EQ(ed.Text(), line) << "an edit undone leaves the line as it was";
        ed.SetCaret(St().Items.size(), false);
        Press('4'); // a note added
        EXPECT_NE(ed.Text(), line);
    }
    // Down rewrites an opened slurred line from its items: c becomes h, and each slur keeps its
    // own opening letter, a and f.
    Open("\t(a2c(f2d)f\n");
    Press(VK::Down);
    EXPECT_EQ(ed.Text(), "\t-5(a2h(f2d)f") << "an edited line is written from its items, each slur as it turned";
}
