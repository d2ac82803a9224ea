/*
 * Tests key capture in two layers. The first two tests feed raw key-down and key-up codes straight
 * into tKeyInputLogic, checking the panel text after every step and the modifiers and key left at
 * the end. The dialog tests queue ScriptedDialogs steps that drive the tKeyInputForm windows
 * opened by Execute, in order, with Qt key events and button clicks. They then check what Execute
 * returns and what Logic() reports.
 */
#include "editors/uKeyInputForm.h"

#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A step of a capture: a key going down (+code) or up (-code), and the panel text after it.
struct Step {
    int key;
    // Expected ShowKey() text right after this step, compared even after a release.
    const char *shown;
};

// One named key sequence and the Shift, Ctrl, Alt and key values the logic must report once every
// step has run.
struct CaptureCase {
    const char *name;
    std::vector<Step> steps;
    bool shift, ctrl, alt;
    uint16_t key;
};

TEST(uKeyInputForm, CapturesCombinationsAsTheyArePressedAndReleased)
{
    // Releasing Shift alone clears the panel and leaves key 0. A key followed by a freshly pressed
    // Ctrl forgets the key ('A' then Ctrl gives "Ctrl+" with key 0). Shift is always listed before
    // Alt, whatever the press order.
    const CaptureCase cases[] = {
        {"Ctrl then F5", {{17, "Ctrl+"}, {116, "Ctrl+F5"}, {-116, "Ctrl+F5"}, {-17, "Ctrl+F5"}}, false, true, false, 116},
        {"Shift alone", {{16, "Shift+"}, {-16, ""}}, false, false, false, 0},
        {"Alt, Shift, X in text order", {{18, "Alt+"}, {16, "Shift+Alt+"}, {'X', "Shift+Alt+X"}}, true, false, true, 'X'},
        {"Shift held over two keys", {{16, "Shift+"}, {'A', "Shift+A"}, {-'A', "Shift+A"}, {'B', "Shift+B"}}, true,
         false, false, 'B'},
        {"Enter and Esc are keys", {{13, "ENTER"}, {27, "ESC"}}, false, false, false, 27},
        {"an unnamed code", {{0xE5, "#00E5"}}, false, false, false, 0xE5},
        {"mouse buttons pass", {{1, ""}, {6, ""}}, false, false, false, 0},
        {"a modifier pressed anew drops the key", {{'A', "A"}, {17, "Ctrl+"}}, false, true, false, 0},
    };
    for (const CaptureCase &c : cases) {
        SCOPED_TRACE(c.name);
        tKeyInputLogic logic;
        for (const Step &s : c.steps) {
            // Key-down must report true only for codes above 6, so codes 1 and 6 in the
            // mouse-button case return false and leave the panel empty.
            if (s.key > 0)
                EXPECT_EQ(logic.FormKeyDown(uint16_t(s.key)), s.key > 6);
            else
                logic.FormKeyUp(uint16_t(-s.key));
            // Streaming the code names the failing step when a sequence has several.
            EXPECT_EQ(logic.ShowKey(), s.shown) << s.key;
        }
        EXPECT_EQ(logic.Shift(), c.shift);
        EXPECT_EQ(logic.Ctrl(), c.ctrl);
        EXPECT_EQ(logic.Alt(), c.alt);
        EXPECT_EQ(logic.Key(), c.key);
    }
}

TEST(uKeyInputForm, OnlyHeldModifiersAreConsumedOnRelease)
{
    tKeyInputLogic logic;
    // Release reports true only for a modifier that is currently held, not for an unpressed
    // modifier or for an ordinary key.
    EXPECT_FALSE(logic.FormKeyUp(16)) << "never pressed";
    EXPECT_FALSE(logic.FormKeyUp('A'));
    logic.FormKeyDown(16);
    EXPECT_TRUE(logic.FormKeyUp(16));
}

// Reads the label named KbCodePanel, where the dialog shows the captured combination.
QString Panel(QDialog &d) { return d.findChild<QLabel *>("KbCodePanel")->text(); }

TEST(uKeyInputForm, EnterAndEscAreCapturedAndNeverCloseTheWindow)
{
    ScriptedDialogs dialogs;
    dialogs.steps.push_back([](QDialog &d) {
        QWidget *ok = d.findChild<QWidget *>("BitBtn1");
        // Focus sits on the OK button so that Return would normally press it, yet the dialog must
        // stay open and show ENTER instead.
        ok->setFocus();
        QTest::keyClick(ok, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Panel(d), "ENTER");
        QTest::keyClick(ok, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(Panel(d), "ESC");
        QTest::keyPress(ok, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyPress(ok, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
        // Ctrl and Shift stay held while F5 is clicked, so the panel lists Shift before Ctrl.
        QTest::keyClick(ok, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Panel(d), "Shift+Ctrl+F5");
        // Saves a screenshot to the temp folder; only a non-null grab is asserted.
        QDir().mkpath(QDir::temp().filePath("lumora-setup"));
        const QImage shot = d.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        shot.save(QDir::temp().filePath("lumora-setup/keyinput.png"));
        ScriptedDialogs::Click(d, "BitBtn1");
    });
    tKeyInputForm form;
    // OK after a full combination makes Execute true and leaves F5 as key code 116 with Shift and
    // Ctrl set.
    EXPECT_TRUE(form.Execute());
    EXPECT_TRUE(form.Logic().Shift());
    EXPECT_TRUE(form.Logic().Ctrl());
    EXPECT_FALSE(form.Logic().Alt());
    EXPECT_EQ(form.Logic().Key(), 116);
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"KeyInputForm Billentyűkód input"});
}

TEST(uKeyInputForm, OkWithoutAKeyOrCancelGivesNothing)
{
    ScriptedDialogs dialogs;
    dialogs.steps.push_back([](QDialog &d) {
        // A modifier pressed and released with no key, then OK, must make Execute false. The
        // second step captures F2 but cancels, which must also give false.
        QTest::keyPress(&d, Qt::Key_Shift, Qt::ShiftModifier);
        QTest::keyRelease(&d, Qt::Key_Shift);
        ScriptedDialogs::Click(d, "BitBtn1");
    });
    dialogs.steps.push_back([](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_F2);
        ScriptedDialogs::Click(d, "BitBtn2");
    });
    EXPECT_FALSE(tKeyInputForm().Execute());
    EXPECT_FALSE(tKeyInputForm().Execute());
}

} // namespace
