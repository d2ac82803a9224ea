/*
 * Checks that tSetupPgStart shows the stored end command and its ask count as four check boxes and
 * stores them back unchanged. It also checks that the shutdown command edit stays hidden but holds
 * the stored command.
 */
#include "setup/uSetupFormScreens.h"

#include "core/uGlobals.h"
#include "core/uRemoteCmds.h"

#include <QCheckBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// The stored end-program value is one of these commands, or 0 for none.
constexpr int32_t kClose = int32_t(CmdCloseProgram);
constexpr int32_t kShutdown = int32_t(CmdShutdownPc);

class uSetupFormScreens : public ::testing::Test {
protected:
    bool Checked(const char *name) { return page.findChild<QCheckBox *>(name)->isChecked(); }

    tGlobals globals;
    tSetupPgStart page;
};

TEST_F(uSetupFormScreens, TheEndCommandShowsAsItsBoxesAndIsStoredBackUnchanged)
{
    struct {
        int32_t endProg, endAsk;
        bool endProj, ask1, shutdown, ask2;
    } const cases[] = {
        {0, 0, false, false, false, false},          {kClose, 0, true, false, false, false},
        {kClose, 1, true, true, false, false},       {kShutdown, 0, true, false, true, false},
        {kShutdown, 1, true, false, true, true},     {kShutdown, 2, true, true, true, true},
    };
    // Close checks only the end box, with EpAsk1Ck for ask 1. Shutdown checks both the end and
    // shutdown boxes: ask 1 is EpAsk2Ck alone and ask 2 is both ask boxes.
    for (const auto &c : cases) {
        globals.SetEndProg(c.endProg);
        globals.SetEndAsk(c.endAsk);
        page.LoadSettings(globals);
        EXPECT_EQ(Checked("EndProjCk"), c.endProj) << c.endProg << "/" << c.endAsk;
        EXPECT_EQ(Checked("EpAsk1Ck"), c.ask1) << c.endProg << "/" << c.endAsk;
        EXPECT_EQ(Checked("ShutdownCk"), c.shutdown) << c.endProg << "/" << c.endAsk;
        EXPECT_EQ(Checked("EpAsk2Ck"), c.ask2) << c.endProg << "/" << c.endAsk;
        globals.SetEndProg(-1);
        globals.SetEndAsk(-1);
        page.StoreSettings(globals);
        EXPECT_EQ(globals.GetEndProg(), c.endProg);
        EXPECT_EQ(globals.GetEndAsk(), c.endAsk);
    }
}

TEST_F(uSetupFormScreens, ShuttingDownAsksOnlyWithItsOwnBoxAndTheCommandStaysHidden)
{
    // With shutdown on, EpAsk1Ck alone does not make the end ask 1; the ask count stays 0.
    page.LoadSettings(globals);
    page.findChild<QCheckBox *>("ShutdownCk")->setChecked(true);
    page.findChild<QCheckBox *>("EpAsk1Ck")->setChecked(true);
    page.StoreSettings(globals);
    EXPECT_EQ(globals.GetEndProg(), kShutdown);
    EXPECT_EQ(globals.GetEndAsk(), 0);
    EXPECT_FALSE(page.findChild<QLineEdit *>("LinuxCmdEd")->isVisibleTo(&page));
    EXPECT_EQ(page.findChild<QLineEdit *>("LinuxCmdEd")->text().toStdString(), globals.GetShutdownCmd());
}

} // namespace
