#include "app/uMainTabs.h"

#include "store/uTxTar.h"
#include "tests/support/ScriptedUiServices.h"

#include <deque>
#include <gtest/gtest.h>

namespace {

class ViewStandIn final : public tOrderListView {
public:
    tTxList rows;
    int index = -1;
    int top = 0;
    tTxList &Rows() override { return rows; }
    int ItemIndex() const override { return index; }
    // The index is capped at count-1 but not raised from below.
    void SetItemIndex(int n) override { index = std::min(n, rows.GetCount() - 1); }
    int TopIndex() const override { return top; }
    void SetTopIndex(int n) override { top = n; }
};

class HostStandIn final : public tTabsHost {
public:
    ViewStandIn view;
    tCommonProperties props;
    // Consumed front first; an empty vector means every save succeeds.
    std::vector<bool> saveResults; // in order; true when none is left
    std::vector<int> savedTabs;    // the tab shown at each save
    std::vector<std::string> loads;
    tMainTabs *tabs = nullptr;
    int captionChanges = 0;

    tOrderListView &OrderList() override { return view; }
    tCommonProperties &OrderProperties() override { return props; }
    void ShowOrderList() override {}
    void ShowDia(int row) override { view.SetItemIndex(row); }
    // Records the tab shown at each save. A successful save clears the modified flag, as a real
    // save would, while a failed one leaves the tab changed.
    bool SaveDia() override
    {
        savedTabs.push_back(tabs->CurrentTab());
        const bool ok = saveResults.empty() || saveResults.front();
        if (!saveResults.empty())
            saveResults.erase(saveResults.begin());
        if (ok)
            tabs->SetModified(false);
        return ok;
    }
    void LoadDia(const std::string &file, int tab) override { loads.push_back(std::to_string(tab) + " " + file); }
    void TabsChanged() override {}
    void CaptionChanged() override { ++captionChanges; }
};

class uMainTabsTest : public ::testing::Test {
protected:
    ScriptedUiScope ui;
    HostStandIn host;
    tMainTabs tabs{host};

    // The host is built before tabs, so it gets the pointer only once tabs exists.
    uMainTabsTest() { host.tabs = &tabs; }
    // As the main window ends: the records own the rows, so the visible list is handed to them first.
    ~uMainTabsTest() override
    {
        tabs.SaveTabState();
        host.view.rows.Clear();
    }
    // Tab n holds a changed song order of one free text.
    void ChangeTab(int n, const std::string &text)
    {
        tabs.SelectTab(n);
        auto *l = new tLiteral;
        l->Name = text;
        host.view.rows.Add(l);
        tabs.SetModified(true);
    }
    std::vector<std::string> Captions() const { return tabs.Captions(); }
};

TEST_F(uMainTabsTest, CaptionsOfTabsAndWindow)
{
    // Tabs 1 to 9 get an accelerator mark; 10 has none.
    EXPECT_EQ(tMainTabs::TabCaption(1), "&1.");
    EXPECT_EQ(tMainTabs::TabCaption(9), "&9.");
    EXPECT_EQ(tMainTabs::TabCaption(10), "10.");
    // A changed order is marked with "*", an unchanged one with an en dash. Windows and POSIX
    // paths both shrink to the base name without its extension, and with no file the version
    // string stands in the caption.
    EXPECT_EQ(MainCaption(true, "C:\\Énekrend\\vasárnap.dia", "v1"), "Lumora * vasárnap");
    EXPECT_EQ(MainCaption(false, "/home/kántor/vasárnap.dia", "v1"), "Lumora \u2013 vasárnap");
    EXPECT_EQ(MainCaption(false, "", "0.1"), "Lumora \u2013 0.1");
}

// Raising the count to 3 loads start-up files only for the new tabs 2 and 3, leaves tab 1 current,
// and keeps the trailing "+ (új)" tab.
TEST_F(uMainTabsTest, RaisingTheCountAddsNumberedTabsAndLoadsTheirStartUpFiles)
{
    tabs.ApplyTabSettings(1, {}, false);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"&1.", "+ (új)"}));
    tabs.ApplyTabSettings(3, {"", "/dia/b.dia", "/dia/c.dia"}, false);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"&1.", "&2.", "&3.", "+ (új)"}));
    EXPECT_EQ(host.loads, (std::vector<std::string>{"2 /dia/b.dia", "3 /dia/c.dia"}));
    EXPECT_EQ(tabs.CurrentTab(), 1);
    // The same count with other files loads nothing.
    tabs.ApplyTabSettings(3, {"", "/dia/x.dia"}, false);
    EXPECT_EQ(host.loads.size(), 2u) << "an unchanged count applies nothing";
}

// Shrinking from 3 tabs to 1 asks about tab 3 first and then tab 2, saving each while it is shown.
// A Cancel or a failed save keeps that tab and every tab before it. With noQuerySave, tabs are
// removed without asking.
TEST_F(uMainTabsTest, ShrinkingAsksAboutEachChangedTabWhileShowingIt)
{
    struct Case {
        const char *what;
        std::deque<int> answers;
        std::vector<bool> saves;
        bool noQuerySave;
        int tabsLeft;
        std::vector<int> savedTabs;
        size_t asked;
    } cases[] = {
        {"yes, saved", {MsgResult::Yes, MsgResult::Yes}, {true, true}, false, 1, {3, 2}, 2},
        {"no", {MsgResult::No, MsgResult::No}, {}, false, 1, {}, 2},
        {"cancel keeps the tab and those before it", {MsgResult::Cancel}, {}, false, 3, {}, 1},
        {"a failed save keeps the tab", {MsgResult::Yes}, {false}, false, 3, {3}, 1},
        {"second tab cancelled", {MsgResult::Yes, MsgResult::Cancel}, {true}, false, 2, {3}, 2},
        {"never asked", {}, {}, true, 1, {}, 0},
    };
    for (const Case &c : cases) {
        HostStandIn h;
        tMainTabs t(h);
        h.tabs = &t;
        // A fresh host, tab set and script for each case, so answers, saves and messages shown do
        // not carry over between cases.
        ScriptedUiScope scripted;
        t.ApplyTabSettings(3, {}, false);
        for (int n : {2, 3}) {
            t.SelectTab(n);
            auto *l = new tLiteral;
            l->Name = "tab " + std::to_string(n);
            h.view.rows.Add(l);
            t.SetModified(true);
        }
        t.SelectTab(1);
        scripted.ui.answers = c.answers;
        h.saveResults = c.saves;
        t.ApplyTabSettings(1, {}, c.noQuerySave);
        EXPECT_EQ(t.TabCount(), c.tabsLeft) << c.what;
        EXPECT_EQ(h.savedTabs, c.savedTabs) << c.what;
        EXPECT_EQ(scripted.ui.shown.size(), c.asked) << c.what;
        // Tabs that survive still hold their one changed row.
        for (int n = 2; n <= c.tabsLeft; ++n)
            EXPECT_EQ(t.Tab(n).List.GetCount(), 1) << c.what << ": kept tab " << n << " keeps its song order";
        EXPECT_EQ(t.CurrentTab(), 1) << c.what;
        EXPECT_EQ(t.Captions().back(), "+ (új)");
    }
}

// With several tabs the question names the tab; once only one tab is left it does not. AskSaveDia
// returns true after No and false after Cancel.
TEST_F(uMainTabsTest, TheQuestionNamesTheTabWhenThereAreSeveral)
{
    tabs.ApplyTabSettings(2, {}, false);
    ChangeTab(2, "x");
    ui.ui.answers = {MsgResult::No};
    EXPECT_TRUE(tabs.AskSaveDia(2));
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].text, "Az énekrend (2. énekrend) megváltozott, nincs elmentve.\rMenti az énekrendet?");
    EXPECT_EQ(ui.ui.shown[0].caption, "Ellenőrizze!");
    // noQuerySave drops the changed tab 2 without a question, so the second answer goes to the
    // one-tab case.
    tabs.ApplyTabSettings(1, {}, true);
    ChangeTab(1, "y");
    ui.ui.answers = {MsgResult::Cancel};
    EXPECT_FALSE(tabs.AskSaveDia(0));
    EXPECT_EQ(ui.ui.shown[1].text, "Az énekrend megváltozott, nincs elmentve.\rMenti az énekrendet?");
}

// Leaving tab 1 stores its rows, skipped flags, modified flag, file name and font size; tab 2
// starts empty with font size 0, and coming back restores tab 1's values.
TEST_F(uMainTabsTest, SwitchingTabsKeepsEachSongOrder)
{
    tabs.ApplyTabSettings(2, {}, false);
    ChangeTab(1, "first");
    host.view.rows.SetSkipped(0, true);
    host.props.FontSize = 50;
    tabs.SetFileName("/dia/a.dia");
    tabs.SelectTab(2);
    EXPECT_EQ(host.view.rows.GetCount(), 0);
    EXPECT_FALSE(tabs.Modified());
    EXPECT_EQ(tabs.FileName(), "");
    EXPECT_EQ(host.props.FontSize, 0);
    tabs.SelectTab(1);
    ASSERT_EQ(host.view.rows.GetCount(), 1);
    EXPECT_EQ(host.view.rows.GetTx(0)->Name, "first");
    EXPECT_TRUE(host.view.rows.GetSkipped(0));
    EXPECT_TRUE(tabs.Modified());
    EXPECT_EQ(tabs.FileName(), "/dia/a.dia");
    EXPECT_EQ(host.props.FontSize, 50);
    // Selecting a tab that does not exist is ignored.
    tabs.SelectTab(3);
    EXPECT_EQ(tabs.CurrentTab(), 1) << "no such tab";
}

// Stepping wraps between the last and first real tabs, never onto the "+" tab, and does nothing
// when the second argument says the tabs are hidden.
TEST_F(uMainTabsTest, StepTabWrapsAroundTheRealTabs)
{
    tabs.ApplyTabSettings(3, {}, false);
    tabs.SelectTab(3);
    tabs.StepTab(true, true);
    EXPECT_EQ(tabs.CurrentTab(), 1);
    tabs.StepTab(false, true);
    EXPECT_EQ(tabs.CurrentTab(), 3);
    tabs.StepTab(false, false);
    EXPECT_EQ(tabs.CurrentTab(), 3) << "not while the tabs are hidden";
}

// The bar shows only when the first argument is true and there are two real tabs or the second
// argument asks for tabs always.
TEST_F(uMainTabsTest, TabsShownWithTwoTabsOrWhenAlwaysWanted)
{
    tabs.ApplyTabSettings(1, {}, false);
    EXPECT_FALSE(tabs.TabsShown(true, false));
    EXPECT_TRUE(tabs.TabsShown(true, true));
    tabs.ApplyTabSettings(2, {}, false);
    EXPECT_TRUE(tabs.TabsShown(true, false));
    EXPECT_FALSE(tabs.TabsShown(false, true)) << "only with the song-order list";
}

// An updated caption adds the file's base name after the number; clearing the tab drops both the
// name and its file.
TEST_F(uMainTabsTest, ClearingATabResetsItsCaption)
{
    tabs.ApplyTabSettings(2, {}, false);
    tabs.Tab(2).FileName = "/dia/b.dia";
    tabs.UpdateTabCaption(2);
    EXPECT_EQ(Captions()[1], "&2. b");
    tabs.ClearTab(2);
    EXPECT_EQ(Captions()[1], "&2.");
    EXPECT_EQ(tabs.Tab(2).FileName, "");
}

} // namespace
