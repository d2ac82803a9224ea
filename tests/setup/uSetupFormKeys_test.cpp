/*
 * Tests the hot-key setup page: the key-name list and the text parsers behind it, loading and
 * storing a whole tHotKeyTable, checking typed key text when a box is left, the capture dialog,
 * the restore buttons, wheel scrolling, and the full settings dialog writing to a registry file.
 * Row maps a command and one of its alternatives onto the flat row index that KeyBox and ModBox
 * take. ScriptedUiScope records message boxes in ui.ui.shown and answers them from ui.ui.answers.
 * ScriptedDialogs runs queued steps on each modal dialog as it opens.
 */
#include "setup/uSetupFormKeys.h"

#include "core/uGlobals.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Commands and alternatives both count from 1. The tests prove there are four alternatives:
// Row(2,1) is 5, the box whose stored key is command 2 alternative 1, and Row(10,4) = 9*4+4 = 40.
int Row(int command, int alternative) { return (command - 1) * HotKeyAlternatives + alternative; }

TEST(uSetupFormKeys, TheKeyListHoldsTheNamedKeysOnly)
{
    const std::vector<std::string> &names = KeyListNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "---");
    EXPECT_EQ(names[1], "BREAK");
    EXPECT_EQ(names[2], "BSP");
    EXPECT_EQ(names.back(), "F24");
    // No list entry starts with '#', which the parsers keep for hex codes.
    for (const std::string &name : names)
        EXPECT_NE(name[0], '#') << name;
    int last = -1;
    // Each name parses back to a code larger than the one before it, so the list runs in key-code
    // order rather than alphabetical order.
    for (const std::string &name : names) { // in code order
        ASSERT_TRUE(KeyFromText(name)) << name;
        EXPECT_GT(*KeyFromText(name), last) << name;
        last = *KeyFromText(name);
    }
}

TEST(uSetupFormKeys, TypedKeysAreMatchedIgnoringCaseOrTakenAsShortHexCodes)
{
    // Names match ignoring case and come back in the list's spelling. A hex code of one to four
    // digits is kept as typed, and a zero code becomes the "---" entry. Five digits (even
    // "#00001"), non-hex characters, a space, a bare '#', empty text or an unknown name all give
    // nullopt.
    const struct {
        const char *typed;
        std::optional<std::string> kept;
    } cases[] = {
        {"ENTER", "ENTER"},     {"enter", "ENTER"},   {"pgdn", "PgDn"},         {"f5", "F5"},
        {"num*", "Num*"},       {"#00ba", "#00ba"},   {"#BA", "#BA"},           {"#FFFF", "#FFFF"},
        {"#1", "#1"},           {"#0", "---"},        {"#0000", "---"},         {"#12345", std::nullopt},
        {"#00001", std::nullopt}, {"#xyz", std::nullopt}, {"#", std::nullopt}, {"#00 1", std::nullopt},
        {"", std::nullopt},     {"Entr", std::nullopt}, {"00BA", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckTypedKey(c.typed), c.kept) << c.typed;
}

TEST(uSetupFormKeys, StoredTextsAreNamesOrShortHexCodes)
{
    // Unlike CheckTypedKey, this accepts a name only in the list's exact spelling, so "enter"
    // fails, while hex digits may be either case. "A" maps to its character code, and more than
    // four hex digits fail.
    const struct {
        const char *text;
        std::optional<uint16_t> key;
    } cases[] = {{"ENTER", 13},          {"---", 0},           {"#00BA", 186},       {"#00ba", 186},
                 {"F24", 135},           {"A", 'A'},           {"#0", 0},            {"#FFFF", 0xFFFF},
                 {"", std::nullopt},     {"enter", std::nullopt}, {"#1FFFF", std::nullopt}, {"hello", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(KeyFromText(c.text), c.key) << c.text;
}

class uSetupFormKeysPage : public ::testing::Test {
protected:
    ScriptedUiScope ui;
    tGlobals globals;
    tKeysPage page{globals};
};

TEST_F(uSetupFormKeysPage, TheWholeTableMakesTheRoundTrip)
{
    tHotKeyTable table = globals.HotKeys();
    // 186 is no named key, so the box shows it as four upper-case hex digits with no list entry
    // selected.
    table.SetHotKey(1, 2, KeyMod::Either, KeyMod::Down, KeyMod::Up, 186);
    table.SetHotKey(44, 4, KeyMod::Down, KeyMod::Down, KeyMod::Down, 0xE5);
    table.SetHotKey(20, 1, KeyMod::Up, KeyMod::Up, KeyMod::Either, 0x1234);
    page.LoadKeyPage(table);
    EXPECT_EQ(page.KeyBox(Row(1, 2))->currentText(), "#00BA");
    EXPECT_EQ(page.KeyBox(Row(1, 2))->currentIndex(), -1) << "not an entry of the list";
    EXPECT_EQ(page.ModBox(Row(1, 2), 0)->checkState(), Qt::PartiallyChecked);
    // The check states are listed in the order of the modifier values they stand for, so
    // states[b.Shift] is the state the page must show for that modifier.
    const Qt::CheckState states[] = {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked};
    for (int command = 1; command < HotKeyCommands; ++command)
        for (int alternative = 1; alternative <= HotKeyAlternatives; ++alternative) {
            const tHotKey b = table.GetHotKey(command, alternative);
            const int row = Row(command, alternative);
            EXPECT_EQ(page.ModBox(row, 0)->checkState(), states[b.Shift]) << row;
            EXPECT_EQ(page.ModBox(row, 1)->checkState(), states[b.Ctrl]) << row;
            EXPECT_EQ(page.ModBox(row, 2)->checkState(), states[b.Alt]) << row;
            EXPECT_EQ(page.KeyBox(row)->currentText().toStdString(), KeyName(b.Key)) << row;
        }
    // The stored table starts from the defaults plus one altered row, so it matches the loaded
    // table only if StoreKeyPage writes every row.
    tHotKeyTable stored;
    stored.SetDefaultHotKeys();
    stored.SetHotKey(3, 3, 1, 1, 1, 'Q'); // every row is written over
    page.StoreKeyPage(stored);
    EXPECT_EQ(stored, table);
}

TEST_F(uSetupFormKeysPage, ATypedKeyIsCheckedWhenTheBoxIsLeft)
{
    const char *bad = "Hibás érték! Csak a listából választhat, vagy #XXXX hexadecimális kódot írhat be!";
    const uint16_t old = globals.HotKeys().GetHotKey(2, 1).Key;
    const std::string oldText = KeyName(old);
    const struct {
        const char *typed;
        std::string shown;
        uint16_t stored;
        bool refused;
    } cases[] = {
        {"enter", "ENTER", 13, false}, {"#00ba", "#00ba", 186, false}, {"#0", "---", 0, false},
        {"F5", "F5", 116, false},      {"#12345", oldText, old, true}, {"#xyz", oldText, old, true},
        {"#", oldText, old, true},     {"", oldText, old, true},       {"Entr", oldText, old, true},
    };
    // Each case reloads the page, so a refused text does not carry over. KeyComboExit runs the
    // check done when focus leaves the box. A refusal shows exactly one message and restores the
    // loaded text, so storing gives the old key.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        page.LoadSettings(globals);
        ui.ui.shown.clear();
        QComboBox *box = page.KeyBox(5);
        box->setEditText(c.typed);
        page.KeyComboExit(5);
        EXPECT_EQ(box->currentText().toStdString(), c.shown);
        // Only named keys have a list entry, and hex texts have none, so the selection check
        // applies to names and "---" alone.
        if (box->findText(QString::fromStdString(c.shown)) >= 0) {
            EXPECT_EQ(box->currentIndex(), box->findText(QString::fromStdString(c.shown))) << "the entry is selected";
        }
        ASSERT_EQ(ui.ui.shown.size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_EQ(ui.ui.shown[0].text, bad);
        }
        tHotKeyTable stored;
        page.StoreKeyPage(stored);
        EXPECT_EQ(stored.GetHotKey(2, 1).Key, c.stored);
    }
}

TEST_F(uSetupFormKeysPage, AnUncheckedTextThatIsNoKeyKeepsTheOldBinding)
{
    page.LoadSettings(globals);
    page.KeyBox(Row(3, 1))->setEditText("hello"); // OK pressed with Enter: the box was never left
    // Storing still matches the opened table despite this checked Shift box: a row whose text is
    // no key is kept whole, modifiers included.
    page.ModBox(Row(3, 1), 0)->setCheckState(Qt::Checked);
    tHotKeyTable stored = globals.HotKeys();
    page.StoreKeyPage(stored);
    EXPECT_EQ(stored, globals.HotKeys());
}

TEST_F(uSetupFormKeysPage, ACapturedCombinationFillsItsRow)
{
    ScriptedDialogs dialogs;
    const int row = Row(1, 2);
    // The preset states show two things: a cancelled capture leaves the row alone, and an accepted
    // one replaces all three boxes with the modifiers that were held.
    page.ModBox(row, 0)->setCheckState(Qt::PartiallyChecked);
    page.ModBox(row, 2)->setCheckState(Qt::Checked);
    dialogs.steps.push_back([](QDialog &d) {
        QTest::keyPress(&d, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(&d, Qt::Key_F5, Qt::ControlModifier);
        QTest::keyRelease(&d, Qt::Key_Control);
        ScriptedDialogs::Click(d, "BitBtn2"); // cancelled: nothing changes
    });
    // The first click runs the cancelling step and the second runs the accepting one, so seen
    // counts two dialogs.
    QTest::mouseClick(page.CaptureBtn(row), Qt::LeftButton);
    EXPECT_EQ(page.ModBox(row, 0)->checkState(), Qt::PartiallyChecked);
    dialogs.steps.push_back([](QDialog &d) {
        QTest::keyPress(&d, Qt::Key_Control, Qt::ControlModifier);
        QTest::keyClick(&d, Qt::Key_F5, Qt::ControlModifier);
        QTest::keyRelease(&d, Qt::Key_Control);
        ScriptedDialogs::Click(d, "BitBtn1");
    });
    QTest::mouseClick(page.CaptureBtn(row), Qt::LeftButton);
    EXPECT_EQ(page.ModBox(row, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(page.ModBox(row, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(page.ModBox(row, 2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(page.KeyBox(row)->currentText(), "F5");
    EXPECT_EQ(dialogs.seen.size(), 2u);
}

TEST_F(uSetupFormKeysPage, TheRestoreButtonsAskAndTheTableWaitsForOk)
{
    // The binding is changed in globals before loading. The reset can then be seen replacing it on
    // the page, while globals stay as they were at opening.
    globals.HotKeys().SetHotKey(2, 1, 0, 0, 0, 'Q');
    const tHotKeyTable opened = globals.HotKeys();
    page.LoadSettings(globals);
    const auto shownKey = [&] { return page.KeyBox(Row(2, 1))->currentText().toStdString(); };
    ASSERT_EQ(shownKey(), "Q");
    const std::string defaultKey = KeyName(tHotKeyTable().GetHotKey(2, 1).Key);

    ui.ui.answers = {MsgResult::No};
    QTest::mouseClick(page.findChild<QWidget *>("KbResetBtn"), Qt::LeftButton);
    EXPECT_EQ(shownKey(), "Q");
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].text, "A visszaállítással elvész minden eddigi módosítás! Biztos benne?");
    EXPECT_EQ(ui.ui.shown[0].flags & MsgButtons::DefButton2, MsgButtons::DefButton2);
    // After a Yes, the page shows the key of a fresh default table, and globals keep the opened
    // table until OK.
    ui.ui.answers = {MsgResult::Yes};
    QTest::mouseClick(page.findChild<QWidget *>("KbResetBtn"), Qt::LeftButton);
    EXPECT_EQ(shownKey(), defaultKey);
    EXPECT_EQ(globals.HotKeys(), opened);
    ui.ui.answers = {MsgResult::Yes};
    // With Yes answered, KbNoModBtn brings back the 'Q' loaded from globals, undoing the earlier
    // reset on the page.
    QTest::mouseClick(page.findChild<QWidget *>("KbNoModBtn"), Qt::LeftButton);
    EXPECT_EQ(shownKey(), "Q");
}

TEST_F(uSetupFormKeysPage, TheWheelScrollsSixStepsANotchExceptOverAnOpenList)
{
    // The page is shown at a fixed size so the scroll area has a range. Starting from the middle
    // leaves room to scroll both ways.
    page.resize(520, 400);
    page.show();
    QScrollBar *bar = page.KbScrollBox()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int start = bar->value();
    const auto wheel = [](QWidget *over, int delta) {
        QWheelEvent event(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
        return event.isAccepted();
    };
    // One notch is 120 units. A downward notch moves the bar six single steps down even over a
    // check box. Two upward notches then move it twelve steps up, ending six steps above the
    // start.
    EXPECT_TRUE(wheel(page.ModBox(40, 0), -120));
    EXPECT_EQ(bar->value(), start + 6 * bar->singleStep());
    wheel(page.KeyBox(40), 240);
    EXPECT_EQ(bar->value(), start - 6 * bar->singleStep());
    EXPECT_EQ(page.KeyBox(40)->currentText(), QString::fromStdString(KeyName(globals.HotKeys().GetHotKey(10, 4).Key)))
        << "the wheel does not change a key";

    // While a list is open, the wheel belongs to that list, so scrolling over another box leaves
    // the page's bar where it was.
    QComboBox *open = page.KeyBox(41);
    open->setFocus();
    open->showPopup();
    ASSERT_TRUE(open->view()->isVisible());
    const int before = bar->value();
    wheel(page.ModBox(41, 1), -120);
    EXPECT_EQ(bar->value(), before);
    open->hidePopup();
}

class uSetupFormKeysDialog : public ::testing::Test {
protected:
    ScriptedUiScope ui;
    TempDir dir;
    tGlobals globals;
    ScriptedDialogs dialogs;
    // Each test gets its own registry file in a temporary folder, so OK writes there and a second
    // tGlobals can read it back.
    uSetupFormKeysDialog() { globals.SetRegistryFile(dir.path("lumora.reg")); }
    static tKeysPage &Page(QDialog &d) { return *d.findChild<tKeysPage *>("PgKeys"); }
};

TEST_F(uSetupFormKeysDialog, OkWritesTheTableAndCancelKeepsIt)
{
    tSetupForm form(globals);
    const tHotKeyTable opened = globals.HotKeys();
    // The edit is made and then cancelled, so globals must still equal the table taken before
    // opening.
    dialogs.steps.push_back([&](QDialog &d) {
        Page(d).KeyBox(Row(7, 3))->setEditText("#00BA");
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
    EXPECT_EQ(globals.HotKeys(), opened);

    dialogs.steps.push_back([&](QDialog &d) {
        EXPECT_EQ(Page(d).KeyBox(Row(7, 3))->currentText().toStdString(), KeyName(opened.GetHotKey(7, 3).Key))
            << "reloaded at every opening";
        auto *tree = d.findChild<QTreeWidget *>("CategLst");
        // The second child of the second category selects the keys page in the page stack.
        tree->setCurrentItem(tree->topLevelItem(1)->child(1));
        ASSERT_EQ(d.findChild<QStackedWidget *>("PgFrm")->currentIndex(), SetupPage::Keys);
        QComboBox *box = Page(d).KeyBox(Row(7, 3));
        Page(d).KbScrollBox()->ensureWidgetVisible(box);
        // The dialog is made the active window so that setFocus really moves the focus, and
        // leaving the box runs the check as a Tab press would.
        QApplication::setActiveWindow(&d);
        box->setFocus();
        box->setEditText("#zz");
        Page(d).KeyBox(Row(7, 4))->setFocus(Qt::TabFocusReason); // leaving the box checks it
        EXPECT_EQ(box->currentText().toStdString(), KeyName(opened.GetHotKey(7, 3).Key)) << "what it held";
        EXPECT_EQ(QApplication::focusWidget(), box) << "the box gets the focus back";
        ASSERT_EQ(ui.ui.shown.size(), 1u);
        EXPECT_EQ(ui.ui.shown[0].text.rfind("Hibás érték!", 0), 0u);
        box->setEditText("#00ba");
        Page(d).ModBox(Row(7, 3), 1)->setCheckState(Qt::PartiallyChecked);
        QDir().mkpath(QDir::temp().filePath("lumora-setup"));
        // The grab is saved as a picture under the temp folder, and an empty image fails the test.
        const QImage shot = d.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(QDir::temp().filePath("lumora-setup/keys.png")));
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());
    EXPECT_EQ(globals.HotKeys().GetHotKey(7, 3).Key, 186);
    EXPECT_EQ(globals.HotKeys().GetHotKey(7, 3).Ctrl, KeyMod::Either);
    // A fresh tGlobals reading the same file must get the same table, which shows that OK wrote
    // the table out as well as changing globals.
    tGlobals reread;
    reread.SetRegistryFile(dir.path("lumora.reg"));
    reread.LoadFromRegistry();
    EXPECT_EQ(reread.HotKeys(), globals.HotKeys());
}

} // namespace
