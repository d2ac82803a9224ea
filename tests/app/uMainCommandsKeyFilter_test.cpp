/*
 * Tests tMainKeyFilter on a small window. The filter gets four callbacks: one for key presses,
 * which looks the key up in a hot-key table and reports whether a command matched; one for key
 * releases; one for typed text; and one that says whether input is blocked. The tests check that
 * bound keys reach the callback before mnemonics and shortcuts, that unbound keys and typed text
 * go on, that a block swallows keys and clicks, and that other windows are left alone.
 */
#include "app/uMainCommandsKeyFilter.h"

#include "core/uHotKeys.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window with a mnemonic button, a Ctrl+1 shortcut and a second button that holds the focus.
class KeyWindow : public QWidget {
public:
    // Its mnemonic Alt+V is also bound to a command, to show which one wins.
    QPushButton *end = new QPushButton("&Vége", this);
    // Alt+Q has no binding, so its mnemonic must still work.
    QPushButton *quit = new QPushButton("&Q", this);
    QPushButton *other = new QPushButton("Más", this);
    // Ctrl+1 is also bound to a command, so this shortcut must not fire.
    QShortcut *ctrl1 = new QShortcut(QKeySequence("Ctrl+1"), this);
    tHotKeyTable keys;
    std::vector<int> commands;
    std::vector<uint16_t> released;
    std::string typed;
    // The press callback returns true only when the hot-key table finds a command, so unbound keys
    // go on to the widgets.
    tMainKeyFilter filter{this, {[this](const tKeyPress &k) {
                                     const int c = keys.FindHotKey(k.Shift, k.Key);
                                     if (c)
                                         commands.push_back(c);
                                     return c != 0;
                                 },
                                 [this](uint16_t key) { released.push_back(key); },
                                 [this](const std::string &s) {
                                     // Typed text is appended and always accepted.
                                     typed += s;
                                     return true;
                                 },
                                 [this] { return blocked; }}};
    // Read by the blocked callback at each event, so a test can flip it at any point.
    bool blocked = false;

    KeyWindow()
    {
        auto *layout = new QHBoxLayout(this);
        for (QWidget *w : {static_cast<QWidget *>(end), static_cast<QWidget *>(quit), static_cast<QWidget *>(other)})
            layout->addWidget(w);
    }
};

class uMainCommandsKeyFilterTest : public ::testing::Test {
protected:
    KeyWindow w;
    void SetUp() override
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // The focus sits on a plain button, so Space would click it unless the filter takes the
        // key.
        w.other->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w.other);
    }
};

TEST_F(uMainCommandsKeyFilterTest, BindingsWinOverMnemonicsAndShortcuts)
{
    QSignalSpy endClicks(w.end, &QPushButton::clicked);
    QSignalSpy shortcut(w.ctrl1, &QShortcut::activated);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier); // command 26
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier); // command 33
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);                  // command 2
    EXPECT_EQ(w.commands, (std::vector<int>{26, 33, 2})) << "each key once";
    EXPECT_EQ(endClicks.count(), 0);
    EXPECT_FALSE(w.end->isDown()) << "a mnemonic presses its button at once and clicks it later";
    EXPECT_EQ(shortcut.count(), 0);
}

TEST_F(uMainCommandsKeyFilterTest, UnboundKeysReachWidgetsAndTypedTextTheSearch)
{
    // Alt+Q is checked through the button's pressed state, since a mnemonic presses at once and
    // clicks later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
    EXPECT_TRUE(w.quit->isDown()) << "Alt+Q has no binding: the mnemonic works";
    QTest::keyClicks(QApplication::focusWidget(), "ab");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(w.typed, "ab ") << "Space does not click the focused button";
    EXPECT_TRUE(w.commands.empty());
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt);
    ASSERT_FALSE(w.released.empty());
    // The Alt key's release is reported as VK::Menu.
    EXPECT_EQ(w.released.back(), VK::Menu);
}

TEST_F(uMainCommandsKeyFilterTest, WhileBlockedKeysAndClicksAreSwallowed)
{
    QSignalSpy otherClicks(w.other, &QPushButton::clicked);
    w.blocked = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClicks(QApplication::focusWidget(), "a ");
    // Mouse clicks are swallowed too while blocked; after unblocking, the same click goes through.
    QTest::mouseClick(w.other, Qt::LeftButton);
    EXPECT_FALSE(w.quit->isDown());
    EXPECT_TRUE(w.commands.empty());
    EXPECT_TRUE(w.typed.empty());
    EXPECT_EQ(otherClicks.count(), 0);
    w.blocked = false;
    QTest::mouseClick(w.other, Qt::LeftButton);
    EXPECT_EQ(otherClicks.count(), 1);
}

TEST_F(uMainCommandsKeyFilterTest, KeysOfOtherWindowsAreLeftAlone)
{
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // A key sent to another top-level window produces no command.
    QTest::keyClick(&other, Qt::Key_Down);
    EXPECT_TRUE(w.commands.empty());
}

TEST(uMainCommandsKeyFilter, ProjectionKeysTranslate)
{
    // TranslateKey gives the letter with its shift flags for a Qt key and modifiers; Page Down
    // becomes VK::Next.
    const tKeyPress p = TranslateKey(Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(p.Key, 'T');
    EXPECT_TRUE(p.Shift.Alt);
    EXPECT_EQ(TranslateKey(Qt::Key_PageDown, Qt::NoModifier).Key, VK::Next);
}

} // namespace
