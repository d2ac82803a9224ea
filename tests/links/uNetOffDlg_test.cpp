/*
 * Tests how the shutdown dialog's three check boxes (PC off, program off, projector off) map to
 * remote command codes and back, and that the dialog makes shutting the PC down include closing
 * the program.
 */
#include "links/uNetOffDlg.h"

#include "core/uRemoteCmds.h"

#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(uNetOffDlg, TheCommandOfEachChoice)
{
    // When the projector is not to be turned off, CmdKeepProjectorOn is added to the close or
    // shutdown code. Turning off only the projector gives CmdProjectorOff, and choosing nothing
    // gives 0.
    const uint32_t keep = CmdKeepProjectorOn;
    struct Case {
        tNetOffChoice choice;
        uint32_t command;
    } cases[] = {
        {{true, true, true}, CmdShutdownPc},
        {{true, true, false}, CmdShutdownPc + keep},
        {{false, true, true}, CmdCloseProgram},
        {{false, true, false}, CmdCloseProgram + keep},
        {{false, false, true}, CmdProjectorOff},
        {{false, false, false}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NetOffCommand(c.choice), c.command) << c.choice.PcOff << c.choice.ProgOff << c.choice.ProjOff;
}

TEST(uNetOffDlg, TheStoredCommandAndThePresets)
{
    // StoredEndCommand takes a stored code and the projector-off choice: 0 becomes CmdProjectorOff
    // or stays 0, and a shutdown without projector off gains the keep flag. NetOffPresets turns a
    // stored code back into box states.
    EXPECT_EQ(StoredEndCommand(0, true), CmdProjectorOff);
    EXPECT_EQ(StoredEndCommand(0, false), 0u);
    EXPECT_EQ(StoredEndCommand(int32_t(CmdCloseProgram), true), CmdCloseProgram);
    EXPECT_EQ(StoredEndCommand(int32_t(CmdShutdownPc), false), CmdShutdownPc + CmdKeepProjectorOn);
    EXPECT_EQ(NetOffPresets(int32_t(CmdShutdownPc), false), (tNetOffChoice{true, true, false}));
    EXPECT_EQ(NetOffPresets(int32_t(CmdCloseProgram), true), (tNetOffChoice{false, true, true}));
    EXPECT_EQ(NetOffPresets(0, false), (tNetOffChoice{}));
}

TEST(uNetOffDlg, ShuttingDownImpliesQuitting)
{
    tNetOffDlg dialog({});
    auto *pcOff = dialog.findChild<QCheckBox *>("PcOffCk");
    auto *progOff = dialog.findChild<QCheckBox *>("ProgOffCk");
    auto *projOff = dialog.findChild<QCheckBox *>("ProjOffCk");
    ASSERT_TRUE(pcOff && progOff && projOff);
    dialog.show();
    // The boxes are linked: checking PC off also checks quitting, and unchecking quitting also
    // unchecks PC off.
    QTest::mouseClick(progOff, Qt::LeftButton);
    EXPECT_EQ(dialog.Choice(), (tNetOffChoice{false, true, false})) << "quitting alone leaves the PC on";
    QTest::mouseClick(pcOff, Qt::LeftButton);
    QTest::mouseClick(progOff, Qt::LeftButton);
    EXPECT_EQ(dialog.Choice(), (tNetOffChoice{false, false, false})) << "not quitting cannot shut down";
    QTest::mouseClick(pcOff, Qt::LeftButton);
    QTest::mouseClick(projOff, Qt::LeftButton);
    EXPECT_EQ(dialog.Choice(), (tNetOffChoice{true, true, true}));
    EXPECT_FALSE(dialog.grab().toImage().isNull());
}

} // namespace
