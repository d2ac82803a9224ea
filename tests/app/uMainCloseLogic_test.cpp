#include "app/uMainCloseLogic.h"

#include "tests/app/OrderStandIn.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedUiServices.h"

#include <gtest/gtest.h>

namespace {

class CloseHostStandIn final : public tCloseHost, public OrderStandIn {
public:
    CloseHostStandIn()
    {
        // The close calls this save hook for each tab answered Yes; the logged tab number shows
        // that the close selected that tab before saving, and the hook reports success.
        onSave = [this] {
            log.push_back("Save tab " + std::to_string(tabs.CurrentTab()));
            if (close)
                nestedAnswer = close->CloseQuery(); // a second close while the save runs
            return true;
        };
    }
    std::vector<std::string> log;
    bool projectorPc = false, noQuerySave = false, askOff = false;
    // Set only by tests of nested closes; while it is null the hooks make no second request.
    tMainClose *close = nullptr;
    // What another close request gives while a question is open (-1: none was made).
    int nestedAnswer = -1;

    tMainTabs &Tabs() override { return tabs; }
    bool IsProjectorPc() const override { return projectorPc; }
    bool NoQuerySave() const override { return noQuerySave; }
    bool SerialAskOff() const override { return askOff; }
    void RefocusLater() override { log.push_back("Refocus"); }
    void LeaveMainScreenMode() override { log.push_back("MainScreenOff"); }
    void ProjectorOff() override
    {
        log.push_back("ProjectorOff");
        // The script's wait processes events: a click on the end button arrives meanwhile.
        if (close)
            nestedAnswer = close->CloseQuery();
    }
    void RequestTermination() override { log.push_back("Terminate"); }
    void SaveSettings() override { log.push_back("SaveSettings"); }
    bool SendEndCommand() override
    {
        ++endCommands;
        // Records how many boxes the scripted UI had shown at that moment, or -1 when ui is not
        // wired, so a test can check that the end command followed the questions.
        endAfterAnswers = ui ? int(ui->shown.size()) : -1;
        return endAccepted;
    }
    int endCommands = 0;
    int endAfterAnswers = -1; // how many boxes had been shown when the end command went
    bool endAccepted = true;
    ScriptedUiServices *ui = nullptr;

};

class uMainCloseLogicTest : public ::testing::Test {
protected:
    ScriptedUiScope ui;
    CloseHostStandIn host;
    tMainClose close{host};

    // Three tabs, none modified until Change marks one.
    uMainCloseLogicTest() { host.tabs.ApplyTabSettings(3, {}, false); }
    // Selects the tab, puts one row in it and marks it modified, so the close asks about saving
    // it.
    void Change(int tab)
    {
        host.tabs.SelectTab(tab);
        host.rows.Add(new tTxSeparator("tab " + std::to_string(tab)));
        host.tabs.SetModified(true);
    }
    // Runs the rest of the close only when CloseQuery allows it.
    void RunClose()
    {
        if (close.CloseQuery()) {
            close.Close();
            close.Destroy();
        }
    }
};

TEST_F(uMainCloseLogicTest, SaveDontSaveAndCancel)
{
    struct Case {
        const char *what;
        std::deque<int> answers;
        bool closes;
        std::vector<std::string> log;
    } cases[] = {
        {"save both", {MsgResult::Yes, MsgResult::Yes}, true,
         {"Save tab 1", "Save tab 3", "MainScreenOff", "ProjectorOff", "Terminate", "SaveSettings"}},
        {"save neither", {MsgResult::No, MsgResult::No}, true,
         {"MainScreenOff", "ProjectorOff", "Terminate", "SaveSettings"}},
        {"cancel at the second keeps the first answer", {MsgResult::Yes, MsgResult::Cancel}, false,
         {"Save tab 1", "Refocus"}},
    };
    for (const Case &c : cases) {
        // Each case builds its own host, UI scope and close object, so answers and logs cannot
        // carry over between cases.
        CloseHostStandIn h;
        h.tabs.ApplyTabSettings(3, {}, false);
        // Tabs 1 and 3 are modified and tab 2 is not, so two save questions are expected.
        for (int t : {1, 3}) {
            h.tabs.SelectTab(t);
            h.rows.Add(new tTxSeparator("x"));
            h.tabs.SetModified(true);
        }
        ScriptedUiScope s;
        s.ui.answers = c.answers;
        tMainClose cl(h);
        const bool allowed = cl.CloseQuery();
        EXPECT_EQ(allowed, c.closes) << c.what;
        if (allowed) {
            cl.Close();
            cl.Destroy();
        }
        EXPECT_EQ(h.log, c.log) << c.what;
        // Two boxes in every case: a Cancel at the second question still means both were shown.
        EXPECT_EQ(s.ui.shown.size(), 2u) << c.what;
        // Busy stays set after a completed close and is clear after a cancelled one.
        EXPECT_EQ(cl.Busy(), c.closes) << c.what;
        // c.answers still holds the full script, so front() is the first answer; tab 1 stays
        // modified only when that answer was No, and a Yes followed by Cancel keeps the save
        // already done.
        EXPECT_EQ(h.tabs.Tab(1).Modified, c.answers.front() == MsgResult::No) << c.what;
    }
}

TEST_F(uMainCloseLogicTest, ProjectorQuestion)
{
    host.askOff = true;
    ui.ui.answers = {MsgResult::Cancel};
    // With askOff the projector question is shown; Cancel refuses the close and leaves the state
    // Open, so a later close can start over.
    EXPECT_FALSE(close.CloseQuery());
    EXPECT_EQ(ui.ui.shown.back().text, "Kikapcsoljuk a projektort?");
    EXPECT_EQ(close.State(), tMainClose::tState::Open);
    ui.ui.answers = {MsgResult::No};
    host.log.clear();
    RunClose();
    EXPECT_EQ(host.log, (std::vector<std::string>{"MainScreenOff", "Terminate", "SaveSettings"}))
        << "No leaves the projector on";
}

TEST_F(uMainCloseLogicTest, NoQuerySaveAndProjectorPcAskNothing)
{
    // Tab 2 is modified but noQuerySave is set, so no save question is expected.
    Change(2);
    host.noQuerySave = true;
    host.askOff = true;
    ui.ui.answers = {MsgResult::Yes};
    EXPECT_TRUE(close.CloseQuery());
    EXPECT_EQ(ui.ui.shown.size(), 1u) << "only the projector question";

    // A projector PC skips the projector question even with askOff; the shared scripted UI still
    // counts only the earlier box.
    CloseHostStandIn projector;
    projector.projectorPc = true;
    projector.askOff = true;
    tMainClose pc(projector);
    EXPECT_TRUE(pc.CloseQuery());
    EXPECT_EQ(ui.ui.shown.size(), 1u);
}

TEST_F(uMainCloseLogicTest, ASecondCloseDuringTheCloseIsIgnored)
{
    Change(1);
    host.close = &close;
    ui.ui.answers = {MsgResult::Yes};
    EXPECT_TRUE(close.CloseQuery());
    // 0 is the false result of the nested CloseQuery made inside the save hook.
    EXPECT_EQ(host.nestedAnswer, 0) << "refused while the save question is answered";
    EXPECT_EQ(ui.ui.shown.size(), 1u) << "and asked nothing";
    host.nestedAnswer = -1;
    close.Close();
    EXPECT_EQ(host.nestedAnswer, 0) << "refused while the switch-off script runs";
    // The nested request made from ProjectorOff must not start a second switch-off.
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "ProjectorOff"), 1);
    EXPECT_FALSE(close.CloseQuery()) << "and after the close";
    EXPECT_TRUE(close.Busy());
}

} // namespace

TEST_F(uMainCloseLogicTest, TheEndCommandGoesAfterTheQuestionsAndItsCancelKeepsTheProgram)
{
    // Wiring the UI lets SendEndCommand record the box count.
    host.ui = &ui.ui;
    host.askOff = true;
    ui.ui.answers = {MsgResult::No};
    RunClose();
    EXPECT_EQ(host.endCommands, 1) << "a No to the projector question still sends the end command";
    // One box was shown before the end command, so it went after the projector answer.
    EXPECT_EQ(host.endAfterAnswers, 1);

    CloseHostStandIn cancelled;
    // A refused end command cancels the close like a Cancel answer, leaving only the refocus.
    cancelled.endAccepted = false;
    tMainClose other(cancelled);
    EXPECT_FALSE(other.CloseQuery());
    EXPECT_EQ(other.State(), tMainClose::tState::Open);
    EXPECT_EQ(cancelled.log, (std::vector<std::string>{"Refocus"}));

    CloseHostStandIn projector;
    projector.projectorPc = true;
    tMainClose onProjector(projector);
    EXPECT_TRUE(onProjector.CloseQuery());
    // A projector PC closes without sending the end command.
    EXPECT_EQ(projector.endCommands, 0);
}
