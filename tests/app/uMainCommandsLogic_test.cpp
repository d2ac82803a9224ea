#include "app/uMainCommandsLogic.h"

#include "tests/app/OrderStandIn.h"
#include "core/uHotKeys.h"
#include "store/uTxTar.h"

#include <deque>
#include <gtest/gtest.h>

namespace {

// Records every action as text; queued work waits until RunQueued.
class CommandHostStandIn final : public tCommandHost {
public:
    tHotKeyTable keys;
    std::vector<std::string> log;
    std::deque<std::function<void()>> queue;
    bool closing = false, mainVisible = true, projectorPc = false, hideOnScrollLock = false, fxxGrp = true;
    bool storeVisible = false, orderVisible = true, dropDownOpen = false;
    std::string storeSearch, orderSearch;

    // Runs queued work in order, including anything a queued function queues itself, until the
    // queue is empty.
    void RunQueued()
    {
        while (!queue.empty()) {
            // The function is moved out and popped before it runs, so work it queues lands behind
            // it and the deque is not changed under a live reference.
            auto fn = std::move(queue.front());
            queue.pop_front();
            fn();
        }
    }
    void Log(const std::string &s) { log.push_back(s); }

    bool Closing() const override { return closing; }
    bool MainVisible() const override { return mainVisible; }
    bool IsProjectorPc() const override { return projectorPc; }
    void AskEnd() override { Log("AskEnd"); }
    const tHotKeyTable &HotKeys() const override { return keys; }
    bool HideOnScrollLock() const override { return hideOnScrollLock; }
    bool FxxGrp() const override { return fxxGrp; }
    bool StoreListVisible() const override { return storeVisible; }
    bool OrderListVisible() const override { return orderVisible; }
    bool StoreDropDownOpen() const override { return dropDownOpen; }
    std::string StoreSearchText() const override { return storeSearch; }
    std::string OrderSearchText() const override { return orderSearch; }
    void StoreKeyDown(uint16_t key, const tShiftState &) override { Log("StoreKeyDown " + std::to_string(key)); }
    void StepForward(bool song) override { Log(song ? "NextSong" : "NextDia"); }
    void StepBack(bool song) override { Log(song ? "PrevSong" : "PrevDia"); }
    void StepHighlight(bool f) override { Log(f ? "HighlightOn" : "HighlightBack"); }
    void StepSeparator(bool f) override { Log(f ? "NextSection" : "SectionStart"); }
    void ActiveListSearch(tSearchOp op) override { Log("Search " + std::to_string(int(op))); }
    void ProjBtnClick() override { Log("Proj"); }
    void PicBtnClick() override { Log("Pic"); }
    void ClickButton(tMainButton b) override { Log("Button " + std::to_string(int(b))); }
    void ToggleUseSound() override { Log("Sound"); }
    void ToggleMainScreenMode() override { Log("MainScreen"); }
    void SyncScrollLock() override { Log("SyncScrollLock"); }
    void DoMenuCommand(int code) override { Log("Menu " + std::to_string(code)); }
    void ToggleLock() override { Log("Lock"); }
    void ToggleSkipped() override { Log("Skip"); }
    void LoadRecentFile(int k) override { Log("Recent " + std::to_string(k)); }
    void StepTab(bool f) override { Log(f ? "NextTab" : "PrevTab"); }
    void SelectTab(int n) override { Log("Tab " + std::to_string(n)); }
    void ExecFunctionKey(int n) override { Log("F" + std::to_string(n)); }
    // Queue only stores the function; nothing runs until RunQueued, which stands in for the event
    // loop.
    void Queue(std::function<void()> fn) override { queue.push_back(std::move(fn)); }
};

// The flags are given in the order the names imply: kAlt sets only the third, kCtrl only the
// second and kCtrlShift the first two.
constexpr tShiftState kNone{}, kAlt{false, false, true}, kCtrl{false, true, false}, kCtrlShift{true, true, false};

class uMainCommandsLogicTest : public ::testing::Test {
protected:
    CommandHostStandIn host;
    tMainCommands commands{host};
};

TEST_F(uMainCommandsLogicTest, EveryCommandNumberHasItsAction)
{
    // Numbers 33 to 41 map to recent files 1 to 9, so three samples stand for that range; 27 is
    // left out because it depends on hideOnScrollLock, which is checked after the loop.
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "PrevDia"},      {2, "NextDia"},      {3, "PrevSong"},      {4, "NextSong"},     {5, "HighlightBack"},
        {6, "HighlightOn"},  {7, "SectionStart"}, {8, "NextSection"},   {9, "Search 0"},     {10, "Search 1"},
        {11, "Search 2"},    {12, "Search 3"},    {13, "Search 4"},     {14, "Search 5"},    {15, "Proj"},
        {16, "Pic"},         {17, "Button 0"},    {18, "Button 1"},     {19, "Button 2"},    {20, "Button 3"},
        {21, "Button 4"},    {22, "Button 5"},    {23, "Sound"},        {24, "Button 6"},    {25, "Button 7"},
        {26, "Button 8"},    {28, "Menu 2"},      {29, "Menu 3"},       {30, "Menu 102"},    {31, "Lock"},
        {32, "Skip"},        {33, "Recent 1"},    {37, "Recent 5"},     {41, "Recent 9"},    {42, "NextTab"},
        {43, "PrevTab"},     {44, "Menu 203"},
    };
    for (const auto &[number, action] : expected) {
        host.log.clear();
        // Each number is cast to tKeyCommand and must produce exactly one logged call.
        commands.ExecCommand(tKeyCommand(number));
        EXPECT_EQ(host.log, std::vector<std::string>{action}) << "command " << number;
    }
    host.log.clear();
    commands.ExecCommand(tKeyCommand::ScrollLock);
    EXPECT_TRUE(host.log.empty()) << "27 does nothing while the main screen does not hide on Scroll Lock";
    host.hideOnScrollLock = true;
    commands.ExecCommand(tKeyCommand::ScrollLock);
    EXPECT_EQ(host.log, std::vector<std::string>{"MainScreen"});
}

TEST_F(uMainCommandsLogicTest, DefaultBindingsRunAtOnceOrQueued)
{
    struct Case {
        tShiftState shift;
        uint16_t key;
        std::string action;
        bool atOnce;
    } cases[] = {
        {kNone, VK::Down, "NextDia", true},          {kNone, VK::Return, "NextDia", true},
        {kNone, VK::Up, "PrevDia", true},            {kNone, VK::Next, "NextSong", true},
        {kNone, VK::Prior, "PrevSong", true},        {kNone, VK::Right, "HighlightOn", true},
        {kCtrl, VK::Down, "Search 1", true},         {kNone, VK::Back, "Search 4", true},
        {kNone, VK::Escape, "Proj", false},          {kAlt, 'T', "Proj", false},
        {kAlt, 'P', "Pic", false},                   {kAlt, 'S', "Button 0", false},
        {kAlt, 'V', "Button 8", false},              {kAlt, 'K', "Menu 3", false},
        {kCtrl, 'X', "Skip", false},                 {kCtrl, '1', "Recent 1", false},
        {kCtrl, '9', "Recent 9", false},             {kCtrl, VK::Tab, "NextTab", false},
        {kCtrlShift, VK::Tab, "PrevTab", false},
    };
    // Stepping and search keys run at once; keys that project, open or switch things are queued
    // and run after the key handler.
    for (const Case &c : cases) {
        host.log.clear();
        // Every default binding counts as used, whether it ran or was queued.
        EXPECT_TRUE(commands.KeyDown(c.key, c.shift)) << c.action;
        // Before RunQueued the log has one entry for an immediate key and none for a queued one.
        EXPECT_EQ(host.log.size(), c.atOnce ? 1u : 0u) << c.action;
        host.RunQueued();
        EXPECT_EQ(host.log, std::vector<std::string>{c.action});
    }
}

TEST_F(uMainCommandsLogicTest, QueuedCommandsRunInKeyOrderAfterTheHandler)
{
    // Alt+T and Ctrl+X are queued while Down runs at once, so the log shows NextDia first and then
    // the queued pair in key order.
    commands.KeyDown('T', kAlt);
    commands.KeyDown(VK::Down, kNone);
    commands.KeyDown('X', kCtrl);
    EXPECT_EQ(host.log, std::vector<std::string>{"NextDia"});
    host.RunQueued();
    EXPECT_EQ(host.log, (std::vector<std::string>{"NextDia", "Proj", "Skip"}));
}

TEST_F(uMainCommandsLogicTest, AltHeldIsClearedByDialogCommandsAndTheAltKeyUp)
{
    // Pressing Alt alone sets AltHeld and its release clears it; Alt+B clears it too, Alt+P does
    // not.
    commands.KeyDown(VK::Menu, kNone);
    EXPECT_TRUE(commands.AltHeld());
    commands.KeyUp(VK::Menu);
    EXPECT_FALSE(commands.AltHeld());
    commands.KeyDown('B', kAlt); // settings dialog
    EXPECT_FALSE(commands.AltHeld());
    commands.KeyDown('P', kAlt); // picture button: no dialog
    EXPECT_TRUE(commands.AltHeld());
}

TEST_F(uMainCommandsLogicTest, SpaceStepsOnlyWithAnEmptySearchText)
{
    struct Case {
        bool storeVisible, orderVisible;
        std::string storeSearch, orderSearch;
        bool steps;
    } cases[] = {
        {false, true, "", "", true}, {false, true, "", "ab", false}, {true, false, "", "ab", true},
        {true, false, "a", "", false}, {false, false, "", "", false},
    };
    // Space steps only when the visible list's search text is empty. The song-order list's text
    // counts when that list is shown, otherwise the store list's, and with neither list visible
    // Space is not taken.
    for (const Case &c : cases) {
        host.log.clear();
        host.storeVisible = c.storeVisible;
        host.orderVisible = c.orderVisible;
        host.storeSearch = c.storeSearch;
        host.orderSearch = c.orderSearch;
        EXPECT_EQ(commands.KeyDown(VK::Space, kNone), c.steps);
        EXPECT_EQ(host.log, c.steps ? std::vector<std::string>{"NextDia"} : std::vector<std::string>{});
    }
}

TEST_F(uMainCommandsLogicTest, FunctionKeysAltDigitsScrollLockAndBackspaceWithoutBindings)
{
    // With no binding, F5 goes to function-key slot 5.
    EXPECT_TRUE(commands.KeyDown(VK::F1 + 4, kNone));
    EXPECT_EQ(host.log.back(), "F5");
    // Binds Lock to F5, as the next check shows.
    host.keys.SetHotKey(int(tKeyCommand::Lock), 2, 0, 0, 0, VK::F1 + 4);
    commands.KeyDown(VK::F1 + 4, kNone);
    EXPECT_EQ(host.log.back(), "Lock") << "a binding wins over the function-key slot";
    // With fxxGrp off, an unbound function key is not taken.
    host.fxxGrp = false;
    EXPECT_FALSE(commands.KeyDown(VK::F1 + 5, kNone));

    // Alt+3 selects tab 3 only while the song-order list is shown.
    EXPECT_TRUE(commands.KeyDown('3', kAlt));
    EXPECT_EQ(host.log.back(), "Tab 3");
    host.orderVisible = false;
    EXPECT_FALSE(commands.KeyDown('3', kAlt)) << "only while the song-order list is shown";

    // Scroll Lock is taken only when the main screen hides on it, and then the lock state is
    // synced.
    EXPECT_FALSE(commands.KeyDown(VK::Scroll, kNone));
    host.hideOnScrollLock = true;
    EXPECT_TRUE(commands.KeyDown(VK::Scroll, kNone));
    EXPECT_EQ(host.log.back(), "SyncScrollLock");

    // After this SetHotKey call a plain Backspace is not taken, while Ctrl+Backspace with store
    // search text "ab" is passed to the store list as key 8.
    host.keys.SetHotKey(int(tKeyCommand::SearchBackspace), 1, 0, 0, 0, 0);
    EXPECT_FALSE(commands.KeyDown(VK::Back, kNone));
    host.storeSearch = "ab";
    EXPECT_TRUE(commands.KeyDown(VK::Back, kCtrl));
    EXPECT_EQ(host.log.back(), "StoreKeyDown 8");
}

TEST_F(uMainCommandsLogicTest, KeysAreIgnoredWhileHiddenDroppedDownOrClosing)
{
    host.storeVisible = true;
    host.dropDownOpen = true;
    // An open store drop-down keeps its keys, so KeyDown declines them.
    EXPECT_FALSE(commands.KeyDown(VK::Down, kNone));
    host.dropDownOpen = false;
    host.mainVisible = false;
    EXPECT_FALSE(commands.KeyDown(VK::Down, kNone));
    host.mainVisible = true;
    host.closing = true;
    EXPECT_FALSE(commands.KeyDown(VK::Down, kNone));
    EXPECT_TRUE(host.log.empty());

    host.closing = false;
    commands.KeyDown('T', kAlt);
    // Closing is checked again when queued work runs, so a command queued before a close began
    // does nothing.
    host.closing = true; // a close began before the queued command ran
    host.RunQueued();
    EXPECT_TRUE(host.log.empty());
}

TEST_F(uMainCommandsLogicTest, EscOnAProjectorPcAsksAboutEndingOnly)
{
    // On a projector PC, Esc asks about ending directly even with the main window hidden; it
    // returns false and queues nothing.
    host.projectorPc = true;
    host.mainVisible = false;
    EXPECT_FALSE(commands.KeyDown(VK::Escape, kNone));
    EXPECT_EQ(host.log, std::vector<std::string>{"AskEnd"});
    EXPECT_TRUE(host.queue.empty());
}

// --- the song-order editor's rows: one owner each

// Counts live free texts, so a leak or a double free shows without a sanitizer too.
int g_liveTexts = 0;
// Only rows made by Text are counted; separators and any other rows are not.
class CountedLiteral final : public tLiteral {
public:
    CountedLiteral() { ++g_liveTexts; }
    ~CountedLiteral() override { --g_liveTexts; }
};

// Returns a new counted row; the list it is added to takes ownership.
tTxBase *Text(const std::string &name)
{
    auto *l = new CountedLiteral;
    l->Name = name;
    return l;
}

TEST(uMainCommandsLogicOwnership, EditingAndClearingFreeEachOldRowOnce)
{
    g_liveTexts = 0;
    {
        OrderStandIn view;
        tMainTabs &tabs = view.tabs;
        tabs.ApplyTabSettings(2, {}, false);
        view.rows.Add(Text("a"));
        view.rows.Add(new tTxSeparator("--"));
        // Stores the current rows, with their options, in the tab's record.
        view.rows.SetSkipped(0, true);
        tabs.SaveTabState();

        tTxList editor;
        // Fills the editor with copies of the view's rows and their options.
        CloneRowsForEditor(view.rows, editor);
        ASSERT_EQ(editor.GetCount(), 2);
        EXPECT_NE(editor.GetTx(0), view.rows.GetTx(0)) << "the editor works on clones";
        EXPECT_TRUE(editor.GetSkipped(0)) << "with the row options";
        // Empties the editor and frees its copies, leaving the view's rows untouched.
        FreeEditorRows(editor); // Cancel
        EXPECT_EQ(editor.GetCount(), 0);

        CloneRowsForEditor(view.rows, editor);
        editor.Add(Text("b"));
        // Moves the editor's rows into the view and empties the editor. It keeps the row options,
        // marks the tab modified and makes its last argument the view's index, as the checks below
        // show.
        TakeEditedRows(tabs, view, editor, 2); // OK
        EXPECT_EQ(editor.GetCount(), 0);
        ASSERT_EQ(view.rows.GetCount(), 3);
        EXPECT_EQ(view.rows.GetTx(2)->Name, "b");
        EXPECT_TRUE(view.rows.GetSkipped(0));
        EXPECT_EQ(view.index, 2);
        EXPECT_TRUE(tabs.Modified());

        EXPECT_EQ(g_liveTexts, 1) << "the old row is freed, the new one lives";
        tabs.SelectTab(2); // the edited rows go into tab 1's record
        tabs.SelectTab(1);
        EXPECT_EQ(view.rows.GetCount(), 3);
        // Clearing the current tab frees its rows, so the count falls to zero.
        tabs.ClearTab(0);
        EXPECT_EQ(g_liveTexts, 0);
        EXPECT_EQ(view.rows.GetCount(), 0);
        tabs.SaveTabState();
        // "c" is added after the last save; the zero count after the block shows it was freed
        // exactly once by the time the view and its tabs were gone.
        view.rows.Add(Text("c"));
        tabs.SelectTab(2);
        tabs.ClearTab(1);
    }
    EXPECT_EQ(g_liveTexts, 0);
}

} // namespace
