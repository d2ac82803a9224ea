/*
 * Drives the verse editor window with key presses and clicks on a shown form. Results are read
 * back through Store, as OK would save them, or through the logic behind the box. The EditorForm
 * fixture loads the notation glyphs and builds a fresh form for each test. Modal dialogs that the
 * editor opens are answered by steps queued in dialogs.steps before the triggering key or click,
 * and dialogs.seen records which ones appeared. Message boxes go to the scripted UI scope, whose
 * answers are preset and whose shown messages are checked afterwards. Settings go to tGlobals,
 * which can be pointed at a temporary registry file.
 */
#include "editors/uEditorForm.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uKottazoGlyphs.h"
#include "editors/uKottaEditor.h"
#include "editors/uSymbolForm.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Fixed so that widths the tests measure with QFontMetrics match what the box draws.
const char *const kFont = "DejaVu Sans";

struct tKey {
    int key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QString text = {};
};

class EditorForm : public ::testing::Test {
protected:
    // Declared before form, so these are built before it and destroyed after it; TearDown also
    // releases form first.
    ScriptedUiScope ui;
    tGlobals globals;
    ScriptedDialogs dialogs;
    std::unique_ptr<tEditorForm> form;

    void SetUp() override
    {
        // Glyphs are loaded before the form exists, and TearDown frees them only after the form is
        // destroyed.
        LoadNotationGlyphs();
        // Refilled before every test, so the entry EditTheText overwrites does not carry into
        // later tests.
        SetDefaultSymbols(QuickSymbols());
        form = std::make_unique<tEditorForm>();
        form->SetEditFont(kFont);
    }
    void TearDown() override
    {
        form.reset();
        FreeNotationGlyphs();
    }

    // Opens the window on stored lines with the caret at the given place.
    void Open(const std::vector<std::string> &stored, tEditPos caret = {})
    {
        tLiteral text;
        text.Lines = stored;
        form->Load(text);
        form->show();
        QCoreApplication::processEvents();
        Box()->setFocus();
        form->Logic().SetCaret(caret.Offset, caret.Line, false);
    }
    QWidget *Box() const { return form->findChild<QWidget *>("EditBox"); }
    QToolButton *Button(const char *name) const { return form->findChild<QToolButton *>(name); }
    void Press(const tKey &k)
    {
        // Any text in the tKey is not used here; only the key code and modifiers are sent.
        QTest::keyClick(Box(), static_cast<Qt::Key>(k.key), k.mods);
        QCoreApplication::processEvents(); // queued buttons run after the key
    }
    void Type(const QString &text) { QTest::keyClicks(Box(), text); }
    std::vector<std::string> Stored()
    {
        tLiteral text;
        // Returns the lines in stored markup, exactly as OK would write them.
        form->Store(text);
        return text.Lines.to_vector();
    }
};

} // namespace

// ---- the key map

struct tKeyCase {
    const char *name;
    std::vector<std::string> stored;
    tEditPos caret;
    std::vector<tKey> keys;
    QString typed;
    std::vector<std::string> expected;
};
// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const tKeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class EditorKeys : public EditorForm, public ::testing::WithParamInterface<tKeyCase> {};

TEST_P(EditorKeys, EditTheText)
{
    const tKeyCase &c = GetParam();
    // Set before Open in every case, so the window sees it.
    QuickSymbols()[1] = 7; // a stored quick symbol that cannot be printed
    Open(c.stored, c.caret);
    for (const tKey &k : c.keys)
        Press(k);
    // An empty typed string adds nothing; several cases only check what the keys did.
    Type(c.typed);
    EXPECT_EQ(Stored(), c.expected);
}

const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Each case gives a caret as {offset, line}. For example, in DownKeepsTheColumn the caret at {2,
// 0} moves down to column 2 of "def", so "!" lands as "de!f". CtrlEndGoesToTheVirtualLine types on
// the line after the last, and that line becomes real. The keypad minus with Ctrl+Shift gives the
// same code as Ctrl+Shift+Minus.
INSTANTIATE_TEST_SUITE_P(
    KeyMap, EditorKeys,
    ::testing::Values(
        tKeyCase{"CtrlSpaceNonBreakingSpace", {"ab"}, {1, 0}, {{Qt::Key_Space, Ctrl}}, "", {"a\\ b"}},
        tKeyCase{"CtrlMinusSoftHyphen", {"ab"}, {1, 0}, {{Qt::Key_Minus, Ctrl}}, "", {"a\\-b"}},
        tKeyCase{"CtrlShiftMinusNonBreakingHyphen", {"ab"}, {1, 0}, {{Qt::Key_Underscore, CtrlShift}}, "", {"a\\_b"}},
        tKeyCase{"KeypadMinus", {"ab"}, {1, 0}, {{Qt::Key_Minus, CtrlShift | Qt::KeypadModifier}}, "", {"a\\_b"}},
        tKeyCase{"CtrlEnterBreakHint", {"ab"}, {1, 0}, {{Qt::Key_Return, Ctrl}}, "", {"a\\.b"}},
        tKeyCase{"EnterSplitsTheLine", {"ab"}, {1, 0}, {{Qt::Key_Return}}, "", {"a", "b"}},
        tKeyCase{"KeypadEnterSplitsToo", {"ab"}, {1, 0}, {{Qt::Key_Enter, Qt::KeypadModifier}}, "", {"a", "b"}},
        tKeyCase{"BackspaceAtTheStartDoesNothing", {"ab"}, {0, 0}, {{Qt::Key_Backspace}}, "", {"ab"}},
        tKeyCase{"BackspaceJoinsLines", {"a", "b"}, {0, 1}, {{Qt::Key_Backspace}}, "", {"ab"}},
        tKeyCase{"DeleteOnTheVirtualLineDoesNothing", {"a"}, {0, 1}, {{Qt::Key_Delete}}, "", {"a"}},
        tKeyCase{"DeleteAChord", {"\\GC;ab"}, {0, 0}, {{Qt::Key_Delete}}, "", {"ab"}},
        tKeyCase{"CtrlBOnAWord", {"ab cd"}, {0, 0}, {{Qt::Key_Right, CtrlShift}, {Qt::Key_B, Ctrl}}, "",
                 {"\\Bab \\bcd"}},
        tKeyCase{"ShiftRightThenStrikeOut", {"abc"}, {0, 0}, {{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_H, Ctrl}},
                 "", {"\\Sa\\sbc"}},
        tKeyCase{"CtrlAAndTypingReplacesAll", {"a", "b"}, {0, 0}, {{Qt::Key_A, Ctrl}}, "x", {"x"}},
        tKeyCase{"EndAndHome", {"abc"}, {1, 0}, {{Qt::Key_End}, {Qt::Key_Home}}, "<", {"<abc"}},
        tKeyCase{"CtrlEndGoesToTheVirtualLine", {"a"}, {0, 0}, {{Qt::Key_End, Ctrl}}, "z", {"a", "z"}},
        tKeyCase{"CtrlHomeGoesToTheStart", {"a", "b"}, {1, 1}, {{Qt::Key_Home, Ctrl}}, "z", {"za", "b"}},
        tKeyCase{"PageDownGoesToTheLastLine", {"a", "b"}, {0, 0}, {{Qt::Key_PageDown}}, "z", {"a", "b", "z"}},
        tKeyCase{"DownKeepsTheColumn", {"abc", "def"}, {2, 0}, {{Qt::Key_Down}}, "!", {"abc", "de!f"}},
        tKeyCase{"CtrlLeftStepsAWord", {"ab cd"}, {5, 0}, {{Qt::Key_Left, Ctrl}}, "!", {"ab !cd"}},
        tKeyCase{"CtrlDigitInsertsAQuickSymbol", {""}, {0, 0}, {{Qt::Key_1, Ctrl}}, "", {"Æ"}},
        tKeyCase{"AnUnprintableQuickSymbolInsertsNothing", {"a"}, {1, 0}, {{Qt::Key_2, Ctrl}}, "", {"a"}},
        tKeyCase{"EscapeIsLeftToTheWindow", {"a"}, {1, 0}, {{Qt::Key_Escape}}, "", {"a"}}));

// Undo takes two presses: the first selects what the step inserted and the second removes it. The
// Undo button works the same way, which is why it is clicked twice before Ctrl+R. After the two
// clicks, one Ctrl+R brings "abc" back in full.
TEST_F(EditorForm, UndoAndRedoFromKeysAndButtons)
{
    Open({"a"}, {1, 0});
    Type("bc");
    Press({Qt::Key_Z, Ctrl}); // selects the typing
    Press({Qt::Key_Z, Ctrl}); // removes it
    EXPECT_EQ(Stored(), std::vector<std::string>{"a"});
    // The button states are refreshed only when this handler runs, so it is called directly
    // instead of waiting for the timer.
    form->StyleTmrTimer();
    EXPECT_FALSE(Button("UndoBtn")->isEnabled());
    EXPECT_TRUE(Button("RedoBtn")->isEnabled());
    QTest::mouseClick(Button("RedoBtn"), Qt::LeftButton);
    EXPECT_EQ(Stored(), std::vector<std::string>{"abc"});
    QTest::mouseClick(Button("UndoBtn"), Qt::LeftButton);
    QTest::mouseClick(Button("UndoBtn"), Qt::LeftButton);
    Press({Qt::Key_R, Ctrl});
    EXPECT_EQ(Stored(), std::vector<std::string>{"abc"});
}

// ---- lines in and out

TEST_F(EditorForm, StoredLinesAreCanonicalAndTrimmed)
{
    const struct {
        const char *name;
        std::vector<std::string> edit;
        std::vector<std::string> stored;
    } cases[] = {
        {"trailing spaces go", {"ab  "}, {"ab"}},
        {"a trailing non-breaking space leaves no lone backslash", {"ab\x06"}, {"ab"}},
        {"mixed trailing blanks", {"ab \x06 \x06"}, {"ab"}},
        {"inner non-breaking space stays", {"a\x06" "b"}, {"a\\ b"}},
        {"repeated codes are normalised", {"\x01\x01" "a\x01" "b"}, {"\\Bab"}},
        {"trailing empty lines are dropped", {"a", "", " "}, {"a"}},
        {"an emptied text stores no lines", {"", ""}, {}},
    };
    for (const auto &c : cases) {
        form->Logic().SetLines(c.edit);
        EXPECT_EQ(Stored(), c.stored) << c.name;
    }
}

TEST_F(EditorForm, FreeTextShowsNoVerseFieldsAndTakesItsTitle)
{
    tLiteral text;
    text.Name = "Köszöntő";
    text.Lines = {"Jó \\Breggelt\\b!"};
    // The step is queued before EditLiteral, which runs the dialog modally. EditLiteral returns
    // true on OK and writes Name and Lines back into text.
    dialogs.steps.push_back([](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Énekszöveg szerkesztése");
        EXPECT_FALSE(d.findChild<QLineEdit *>("VsNamEd")->isVisible());
        EXPECT_FALSE(d.findChild<QLabel *>("VsNamLbl")->isVisible());
        auto *name = d.findChild<QLineEdit *>("NamEd");
        EXPECT_EQ(name->text(), "Köszöntő");
        name->setText("Üdvözlet");
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_TRUE(EditLiteral(text, kFont));
    EXPECT_EQ(text.Name, "Üdvözlet");
    EXPECT_EQ(text.Lines, std::vector<std::string>{"Jó \\Breggelt\\b!"});
}

TEST_F(EditorForm, VerseHandsTheSongNameBackAndTakesItsName)
{
    // The song name typed in the dialog comes back through EditedSongName(); song.Name itself is
    // left for the caller to change.
    tVers song("Ó, jöjj");
    auto *verse = song.AddVersszak(std::make_unique<tVersszak>());
    verse->Name = "1.";
    verse->Lines = {"első sor"};
    dialogs.steps.push_back([](QDialog &d) {
        EXPECT_EQ(d.findChild<QLineEdit *>("NamEd")->text(), "Ó, jöjj");
        EXPECT_EQ(d.findChild<QLineEdit *>("VsNamEd")->text(), "1.");
        EXPECT_TRUE(d.findChild<QLineEdit *>("VsNamEd")->isVisible());
        d.findChild<QLineEdit *>("NamEd")->setText("Ó, jöjj, üdvözítő");
        d.findChild<QLineEdit *>("VsNamEd")->setText("2.");
        QWidget *box = d.findChild<QWidget *>("EditBox");
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, "!");
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_TRUE(EditLiteral(*verse, kFont));
    EXPECT_EQ(EditedSongName(), "Ó, jöjj, üdvözítő");
    EXPECT_EQ(song.Name, "Ó, jöjj") << "the caller decides about the song";
    EXPECT_EQ(verse->Name, "2.");
    EXPECT_EQ(verse->Lines, std::vector<std::string>{"első sor!"});
}

TEST_F(EditorForm, EscapeCancelsAndEnterNeverPressesOk)
{
    tLiteral text;
    text.Lines = {"ab"};
    dialogs.steps.push_back([](QDialog &d) {
        QWidget *box = d.findChild<QWidget *>("EditBox");
        // Return inside the box splits the line, and the dialog stays open and unaccepted. Escape
        // then cancels, so EditLiteral returns false and the lines keep their loaded value.
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible()) << "Enter split the line";
        EXPECT_EQ(d.result(), QDialog::Rejected);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditLiteral(text, kFont));
    EXPECT_EQ(text.Lines, std::vector<std::string>{"ab"}) << "nothing changes on cancel";
}

TEST_F(EditorForm, WindowPlaceIsKeptForTheNextUse)
{
    tLiteral text;
    QPoint left;
    dialogs.steps.push_back([&left](QDialog &d) {
        // Geometry 60,70 at 600×400 is kept as the rectangle {60, 70, 660, 470}: right is x plus
        // width, bottom is y plus height.
        d.setGeometry(60, 70, 600, 400);
        left = d.pos();
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EditLiteral(text, kFont);
    EXPECT_EQ(EditorPlace().Rect, (tRect{60, 70, 660, 470}));
    EXPECT_FALSE(EditorPlace().Max);
    // The rectangle of the settings gives the size; the last place of this run the position.
    EditorPlace() = {{40, 50, 740, 550}, false};
    dialogs.steps.push_back([&left](QDialog &d) {
        EXPECT_EQ(d.size(), QSize(700, 500));
        EXPECT_EQ(d.pos(), left);
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EditLiteral(text, kFont);
    // With Max set, the dialog opens maximized whatever the rectangle says, and Max is still set
    // afterwards.
    EditorPlace() = {{0, 0, 0, 0}, true};
    dialogs.steps.push_back([](QDialog &d) {
        EXPECT_TRUE(d.isMaximized());
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EditLiteral(text, kFont);
    EXPECT_TRUE(EditorPlace().Max);
    // Reset so the place kept here does not leak into other tests.
    EditorPlace() = {};
}

// ---- chords, symbols and notation

TEST_F(EditorForm, CtrlGEditsTheChordAfterTheCaretOrInsertsANewOne)
{
    const struct {
        const char *name;
        tEditPos caret;
        const char *startRoot; // the root row the dialog opens on
        std::vector<std::string> expected;
    } cases[] = {
        {"caret before the chord edits it", {0, 0}, "D", {"\\GE;ab"}},
        {"caret after the chord inserts one", {4, 0}, "C", {"\\GD;\\GE;ab"}},
    };
    // Offset 0 is before the chord, so Ctrl+G opens the dialog on D and replaces that chord.
    // Offset 4 is past it, so the dialog opens on C and a new chord is inserted after the old one.
    for (const auto &c : cases) {
        Open({"\\GD;ab"}, c.caret);
        dialogs.steps.push_back([&c](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), "Gitár-akkord megadása") << c.name;
            auto *roots = d.findChild<QListWidget *>("AkkordLst");
            EXPECT_EQ(roots->currentItem()->text(), c.startRoot) << c.name;
            // Row 6 is both made current and clicked before Fix accepts it.
            roots->setCurrentRow(6); // "E"
            QTest::mouseClick(roots->viewport(), Qt::LeftButton, {},
                              roots->visualItemRect(roots->item(6)).center());
            ScriptedDialogs::Click(d, "FixBtn");
        });
        Press({Qt::Key_G, Ctrl});
        EXPECT_EQ(Stored(), c.expected) << c.name;
    }
}

TEST_F(EditorForm, DoubleClickOnAChordOpensTheChordDialog)
{
    Open({"x\\GD;ab"});
    // CaretX() with the caret at the start gives the x where the text begins. Adding 1, the width
    // of 'x' and 3 lands a few pixels into the chord drawn after the "x".
    const int chordX = form->Logic().CaretX() + 1 + QFontMetrics(form->EditFont()).horizontalAdvance('x') + 3;
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "CancelBtn"); });
    // A single click comes first, as in a real double click. Exactly one dialog, the chord dialog,
    // may appear, and Cancel closes it.
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(chordX, 10));
    QTest::mouseDClick(Box(), Qt::LeftButton, {}, QPoint(chordX, 10));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(dialogs.seen[0], "AkkordForm Gitár-akkord megadása");
}

TEST_F(EditorForm, DoubleClickSelectsAWord)
{
    Open({"alma fa"});
    // CaretX() + 15 falls inside "alma". The selected word includes the space after it.
    QTest::mouseDClick(Box(), Qt::LeftButton, {}, QPoint(form->Logic().CaretX() + 15, 10));
    EXPECT_EQ(form->Logic().SelectedText(), "alma ");
}

TEST_F(EditorForm, SymbolButtonInsertsTheChosenSymbol)
{
    Open({"ab"}, {1, 0});
    // Ctrl+S opens the picker, where the Fix8 double-click inserts its symbol. The picker opened
    // from SymbBtn is cancelled, so only one symbol goes in, at offset 1.
    dialogs.steps.push_back([](QDialog &d) { QTest::mouseDClick(d.findChild<QLabel *>("Fix8"), Qt::LeftButton); });
    Press({Qt::Key_S, Ctrl});
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "CancelBtn"); });
    QTest::mouseClick(Button("SymbBtn"), Qt::LeftButton);
    EXPECT_EQ(Stored(), std::vector<std::string>{"a”b"});
}

// A symbol from the picker is one undo step, as a typed character is: the same one record, taken back by the same
// presses of Ctrl+Z (the first selects what the step inserted, the second removes it).
TEST_F(EditorForm, AnInsertedSymbolIsOneUndoStepAsATypedCharacterIs)
{
    const struct {
        const char *how;
        std::function<void()> insert;
        const char *inserted;
    } cases[] = {
        {"typed", [this] { Type("x"); }, "axb"},
        {"from the picker",
         [this] {
             dialogs.steps.push_back(
                 [](QDialog &d) { QTest::mouseDClick(d.findChild<QLabel *>("Fix5"), Qt::LeftButton); });
             QTest::mouseClick(Button("SymbBtn"), Qt::LeftButton);
         },
         "a–b"},
        {"as a quick symbol", [this] { Press({Qt::Key_5, Qt::ControlModifier}); }, "a–b"},
    };
    for (const auto &c : cases) {
        // A fresh form for each case, so the undo list starts empty and exactly one record can be
        // counted.
        form = std::make_unique<tEditorForm>();
        form->SetEditFont(kFont);
        Open({"ab"}, {1, 0});
        c.insert();
        ASSERT_EQ(Stored(), std::vector<std::string>{c.inserted}) << c.how;
        EXPECT_EQ(form->Logic().UndoList().size(), 1u) << c.how;
        Press({Qt::Key_Z, Qt::ControlModifier});
        // The substring drops the first and last bytes. For "a–b" strlen is 5, since the dash
        // takes three bytes, so substr(1, 3) is the dash alone.
        EXPECT_EQ(form->Logic().SelectedText(), std::string(c.inserted).substr(1, std::strlen(c.inserted) - 2))
            << c.how << ": the first press selects the inserted text";
        Press({Qt::Key_Z, Qt::ControlModifier});
        EXPECT_EQ(Stored(), std::vector<std::string>{"ab"}) << c.how << ": the second takes it back";
        EXPECT_FALSE(form->Logic().CanUndo()) << c.how;
    }
}

// Switched on, the display is stored at once; a store that fails says so, as every other save does.
TEST_F(EditorForm, NotationButtonAsksOnlyWhileTheDisplayIsOff)
{
    const struct {
        const char *name;
        bool kottaOn;
        int answer;
        bool asked;
        bool onAfter;
        bool storable;
    } cases[] = {
        {"display on asks nothing", true, MsgResult::Yes, false, true, true},
        {"display off, Yes switches it on", false, MsgResult::Yes, true, true, true},
        {"display off, No leaves it off", false, MsgResult::No, true, false, true},
        {"display off, Yes, the settings cannot be stored", false, MsgResult::Yes, true, true, false},
    };
    for (const auto &c : cases) {
        const TempDir dir;
        // A plain file where the settings folder should be takes no settings file.
        globals.SetRegistryFile(c.storable ? dir.path("config/registry.reg") : dir.write("config", "") + "/registry.reg");
        globals.SetUseKotta(c.kottaOn);
        globals.SetTavKotta(c.kottaOn);
        ui.ui.shown.clear();
        ui.ui.answers = {c.answer};
        Open({"ab", "cd"}, {1, 1});
        std::string edited;
        // Hang4Btn changes the notation before Line() is read, so edited holds what OK hands back
        // to the editor.
        dialogs.steps.push_back([&edited](QDialog &d) {
            ScriptedDialogs::Click(d, "Hang4Btn");
            edited = static_cast<tKottaForm &>(d).Line();
            ScriptedDialogs::Click(d, "OKBtn");
        });
        Press({Qt::Key_K, Ctrl});
        // The question is asked only when the display was off at the start.
        EXPECT_EQ(!ui.ui.shown.empty(), c.asked) << c.name;
        if (c.asked) {
            EXPECT_EQ(ui.ui.shown[0].text, "A kottamegjelenítés nincs bekapcsolva. Bekapcsoljuk?");
        }
        const bool saved = c.asked && c.onAfter;
        EXPECT_EQ(TempDir::exists(dir.path("config/registry.reg")), saved && c.storable) << c.name;
        // One question, plus one failure message when the display was switched on but the settings
        // could not be saved. The last case therefore shows 2, the "No" case 1, and the "on" case
        // 0.
        EXPECT_EQ(ui.ui.shown.size(), c.asked ? 1u + (saved && !c.storable) : 0u) << c.name;
        if (saved && !c.storable) {
            EXPECT_EQ(ui.ui.shown.back().text.rfind("A beállítások mentése nem sikerült", 0), 0u) << c.name;
        }
        EXPECT_EQ(globals.GetUseKotta(), c.onAfter) << c.name;
        EXPECT_EQ(globals.GetTavKotta(), c.onAfter) << c.name;
        EXPECT_EQ(form->Logic().GetLine(1), edited) << c.name;
        EXPECT_EQ(form->Logic().Caret(), (tEditPos{0, 1})) << c.name;
        EXPECT_EQ(Stored()[1].rfind("\\K", 0), 0u) << c.name;
    }
}

// ---- the toolbar

TEST_F(EditorForm, ToolbarShowsTheSelectionStyle)
{
    Open({"\\Bab\\b \\Ucd\\u \\Sef\\s"});
    auto *timer = form->findChild<QTimer *>("StyleTmr");
    // The timer refreshes the toolbar every 100 ms; the tests call StyleTmrTimer themselves so
    // they need not wait.
    EXPECT_TRUE(timer->isActive() && timer->interval() == 100) << "while the window is shown";
    // "ab": bold everywhere.
    form->Logic().SetCaret(1, 0, false);
    form->Logic().SetCaret(3, 0, true);
    form->StyleTmrTimer();
    EXPECT_TRUE(Button("BoldBtn")->isChecked());
    // A definite style shows as a raised, checked button; autoRaise stays off.
    EXPECT_FALSE(Button("BoldBtn")->autoRaise());
    EXPECT_TRUE(Button("CutBtn")->isEnabled());
    // All of it: bold mixed, and of underline and strike-out at most one shows pressed.
    Press({Qt::Key_A, Ctrl});
    form->StyleTmrTimer();
    EXPECT_FALSE(Button("BoldBtn")->isChecked());
    EXPECT_TRUE(Button("BoldBtn")->autoRaise()) << "mixed shows flat";
    EXPECT_LE(Button("UlBtn")->isChecked() + Button("SoBtn")->isChecked() + Button("ArcBtn")->isChecked(), 1);
    // With the caret only, the typing style decides.
    form->Logic().SetCaret(0, 0, false);
    // With no selection the button sets the typing style, so the "x" typed next is stored inside
    // italic codes.
    QTest::mouseClick(Button("ItalBtn"), Qt::LeftButton);
    form->StyleTmrTimer();
    EXPECT_TRUE(Button("ItalBtn")->isChecked());
    EXPECT_FALSE(Button("CopyBtn")->isEnabled());
    Type("x");
    EXPECT_EQ(Stored()[0].rfind("\\Ix\\i", 0), 0u);
}

TEST_F(EditorForm, PasteButtonFollowsTheClipboardSignal)
{
    Open({"ab"});
    // Each change is checked only after StyleTmrTimer has run, which is when the Paste button is
    // enabled or disabled.
    QApplication::clipboard()->clear();
    form->StyleTmrTimer();
    EXPECT_FALSE(Button("PasteBtn")->isEnabled());
    QApplication::clipboard()->setText("szöveg");
    form->StyleTmrTimer();
    EXPECT_TRUE(Button("PasteBtn")->isEnabled());
    // setMimeData takes ownership of rtf, so it is not deleted here.
    auto *rtf = new QMimeData;
    rtf->setData(RTFMimeType, "{\\rtf1 x}");
    QApplication::clipboard()->setMimeData(rtf);
    form->StyleTmrTimer();
    EXPECT_TRUE(Button("PasteBtn")->isEnabled());
}

TEST_F(EditorForm, CodeButtonsCutCopyAndPaste)
{
    Open({"ab"}, {1, 0});
    // Each button inserts its code at the caret in turn, giving the four codes between "a" and
    // "b".
    for (const char *name : {"SpaceBtn", "NBHyphBtn", "CHyphBtn", "PriorBtn"})
        QTest::mouseClick(Button(name), Qt::LeftButton);
    EXPECT_EQ(Stored(), std::vector<std::string>{"a\\ \\_\\-\\.b"});
    Press({Qt::Key_A, Ctrl});
    QTest::mouseClick(Button("CutBtn"), Qt::LeftButton);
    EXPECT_EQ(Stored(), std::vector<std::string>{});
    // Cut left the whole text on the clipboard, so two pastes give it twice.
    QTest::mouseClick(Button("PasteBtn"), Qt::LeftButton);
    QTest::mouseClick(Button("PasteBtn"), Qt::LeftButton);
    EXPECT_EQ(Stored(), std::vector<std::string>{"a\\ \\_\\-\\.ba\\ \\_\\-\\.b"});
    Press({Qt::Key_Home});
    // Home and Shift+Right select only "a"; the clipboard then holds it as plain text.
    Press({Qt::Key_Right, Qt::ShiftModifier});
    QTest::mouseClick(Button("CopyBtn"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "a");
}

// Ctrl+C and Ctrl+V give back exactly what was selected: its line breaks, and the last line's own style.
TEST_F(EditorForm, CopyAndPasteKeepTheTextExactly)
{
    const Qt::KeyboardModifiers Shift = Qt::ShiftModifier;
    const struct {
        const char *name;
        std::vector<std::string> stored;
        std::vector<tKey> keys;
        std::vector<std::string> expected;
    } cases[] = {
        {"a line with its break, pasted before the next line",
         {"Amen", "x"},
         {{Qt::Key_Home, Ctrl}, {Qt::Key_Down, Shift}, {Qt::Key_C, Ctrl}, {Qt::Key_Home}, {Qt::Key_V, Ctrl}},
         {"Amen", "Amen", "x"}},
        // The projection carries the bold on into the last line, and the copy restates it there.
        {"a last line after one that ends bold",
         {"\\Bbold", "plain"},
         {{Qt::Key_Home, Ctrl}, {Qt::Key_Down, Shift}, {Qt::Key_End, Shift}, {Qt::Key_C, Ctrl}, {Qt::Key_End, Ctrl},
          {Qt::Key_V, Ctrl}},
         {"\\Bbold", "plain", "\\Bbold", "\\Bplain"}},
        {"a last line after one that closes its bold",
         {"\\Bbold\\b", "plain"},
         {{Qt::Key_Home, Ctrl}, {Qt::Key_Down, Shift}, {Qt::Key_End, Shift}, {Qt::Key_C, Ctrl}, {Qt::Key_End, Ctrl},
          {Qt::Key_V, Ctrl}},
         {"\\Bbold\\b", "plain", "\\Bbold\\b", "plain"}},
    };
    // In the first case, Shift+Down selects "Amen" with its line break and leaves the caret at the
    // start of "x". Home keeps it there, so the paste inserts a whole line before "x".
    for (const auto &c : cases) {
        Open(c.stored);
        for (const tKey &k : c.keys)
            Press(k);
        EXPECT_EQ(Stored(), c.expected) << c.name;
    }
}

// ---- painting and the mouse

TEST_F(EditorForm, ClickPutsTheCaretWhereTheTextIsDrawn)
{
    Open({"\\Bvastag\\b és dőlt", "második"});
    // CaretY() at the first line gives the top margin; adding one font height reaches the top of
    // the second line.
    const int lineHeight = form->Logic().CaretY() + QFontMetrics(form->EditFont()).height();
    // The caret goes after "vas": the drawn width of those letters in bold.
    QFont bold = form->EditFont();
    bold.setBold(true);
    // The caret lands at offset 4, because offset 0 is the bold code byte and "vas" fills offsets
    // 1 to 3.
    const int x = QFontMetrics(bold).horizontalAdvance("vas");
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(x, 5));
    EXPECT_EQ(form->Logic().Caret(), (tEditPos{4, 0}));
    QTest::mouseClick(Box(), Qt::LeftButton, {}, QPoint(1, lineHeight + 5));
    EXPECT_EQ(form->Logic().Caret().Line, 1);
    // Dragging with the button held extends the selection.
    QTest::mousePress(Box(), Qt::LeftButton, {}, QPoint(1, 5));
    // The event has no button change, but LeftButton is held in its button state, so the box
    // treats it as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, 5), Box()->mapToGlobal(QPointF(x, 5)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Box(), &move);
    QTest::mouseRelease(Box(), Qt::LeftButton, {}, QPoint(x, 5));
    // The selected text is in the editor's byte form, so it starts with the bold code byte.
    EXPECT_EQ(form->Logic().SelectedText(), "\x01vas");
}

TEST_F(EditorForm, EditBoxDrawsStylesChordsAndNotation)
{
    Open({"\\Bbold\\b \\Iitalic\\i \\Uunder\\u", "\\GC;Ha\\GAm;le \\(lu\\)ja\\ \\-x\\_y\\.z", "\\K-52g;text"});
    form->resize(700, 360);
    QCoreApplication::processEvents();
    const QImage image = form->grab().toImage();
    // The image is only for looking at; the env variable can point the folder elsewhere.
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath() + "/lumora-editor");
    QDir().mkpath(folder);
    image.save(folder + "/editor-offscreen.png");
    // Something is drawn in every line of the box.
    const QImage box = Box()->grab().toImage();
    const int h = QFontMetrics(form->EditFont()).height();
    // Each line is taken as one font height tall, starting at y 0. A line passes if any pixel in
    // its band has lightness below 128.
    for (int line = 0; line < 3; ++line) {
        bool ink = false;
        for (int y = line * h; y < (line + 1) * h && !ink; ++y)
            for (int x = 0; x < box.width() && !ink; ++x)
                ink = box.pixelColor(x, y).lightness() < 128;
        EXPECT_TRUE(ink) << "line " << line;
    }
}

TEST_F(EditorForm, WheelAndScrollBarsMoveTheText)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i)
        lines.push_back("sor " + std::to_string(i));
    Open(lines);
    auto *bar = form->findChild<QScrollBar *>("VScrollBar");
    EXPECT_GT(bar->maximum(), 0);
    // A delta of −240 is two 120-unit wheel steps downward. The bar then moves by two font
    // heights, one line per step.
    QWheelEvent wheel(QPointF(5, 5), Box()->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Box(), &wheel);
    EXPECT_EQ(bar->value(), 2 * QFontMetrics(form->EditFont()).height());
    EXPECT_EQ(form->Logic().VScrollPos(), bar->value());
    Press({Qt::Key_End, Ctrl});
    // Ctrl+End moves the caret to the end of the 40 lines, and the bar follows it.
    EXPECT_EQ(bar->value(), form->Logic().VScrollPos()) << "the bar follows the caret";
}

TEST_F(EditorForm, StyleButtonsStyleTheSelection)
{
    const struct {
        const char *button;
        const char *stored;
    } cases[] = {{"BoldBtn", "\\Ba\\bb"},
                 {"ItalBtn", "\\Ia\\ib"},
                 {"UlBtn", "\\Ua\\ub"},
                 {"SoBtn", "\\Sa\\sb"},
                 {"ArcBtn", "\\(a\\)b"}};
    for (const auto &c : cases) {
        // Each case opens "ab" afresh and selects "a" before clicking the button.
        Open({"ab"});
        Press({Qt::Key_Right, Qt::ShiftModifier});
        QTest::mouseClick(Button(c.button), Qt::LeftButton);
        EXPECT_EQ(Stored(), std::vector<std::string>{c.stored}) << c.button;
        EXPECT_FALSE(form->Logic().SelectionEmpty()) << c.button << ": the selection stays";
    }
    // Underline, strike-out and slur share a group: pressing one releases the other.
    QTest::mouseClick(Button("UlBtn"), Qt::LeftButton);
    QTest::mouseClick(Button("SoBtn"), Qt::LeftButton);
    EXPECT_FALSE(Button("UlBtn")->isChecked());
    EXPECT_TRUE(Button("SoBtn")->isChecked());
}
