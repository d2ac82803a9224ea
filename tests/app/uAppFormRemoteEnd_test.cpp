// A projector PC started while the controller's end command still waits in the shared folder: the controller
// ended with it while the projector PC was off. The real program leaves that command, which belongs to the earlier
// run, and goes on taking what comes; the same command sent during its run ends it (and, for the shut-down, runs
// the PC's shut-down command).
#include "core/uGlobals.h"
#include "core/uRemoteCmds.h"
#include "links/uNetBase.h"
#include "links/uNetStateRec.h"
#include "tests/support/AgedFile.h"
#include "tests/support/RunningLumora.h"
#include "tests/support/TempDir.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace {

struct tEndCommand {
    const char *name;
    uint32_t code;
    bool shutsDown;
};

void PrintTo(const tEndCommand &c, std::ostream *out)
{
    *out << c.name;
}

class uAppFormRemoteEnd : public ::testing::TestWithParam<tEndCommand> {};

std::string Text(const std::string &title)
{
    return "\r" + title + "\rsor";
}

} // namespace

TEST_P(uAppFormRemoteEnd, AnEndCommandLeftFromAnEarlierRunIsNotCarriedOutAndOneSentNowIs)
{
    TempDir dir;
    const PrivateRuntimeFolder runtime(dir);
    const std::string settings = QuietSettingsFolder(dir, "settings"), folder = dir.path("net");
    const std::string log = dir.path("projector.log"), shutDown = dir.path("leallitva");
    ASSERT_TRUE(QDir().mkpath(QStr(folder)));
    {
        tGlobals g;
        g.SetRegistryFile(settings + "/registry.reg");
        ASSERT_TRUE(g.LoadFromRegistry());
        g.SetHasNet(true);
        g.SetNetOnIP(false);
        g.SetNetDir(folder);
        g.SetShutdownCmd("/usr/bin/touch " + shutDown);
        ASSERT_TRUE(g.SaveToRegistry());
    }
    const tNetFolder controller(folder);
    tNetStateRec ended;
    ended.Command = GetParam().code;
    ASSERT_EQ(controller.WriteMessage(tNetKind::State, ended.Encode()), tNetWriteResult::Ok);
    ASSERT_NO_FATAL_FAILURE(Age(controller.PathOf(tNetFile::State), 60));

    RunningLumora projector(settings, log, {"/VETITO"});
    ASSERT_TRUE(LogSays(log, "belongs to an earlier run and is left")) << TempDir::read(log);
    // A command carried out would end the program before it takes anything more.
    for (const char *title : {"Első", "Második"}) {
        ASSERT_EQ(controller.WriteMessage(tNetKind::Text, QByteArray::fromStdString(Text(title))),
                  tNetWriteResult::Ok);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !TempDir::exists(controller.PathOf(tNetFile::Text)); },
                                    kLoadedWaitMs))
            << title << " was not taken\n"
            << TempDir::read(log);
    }
    EXPECT_EQ(projector.Process().state(), QProcess::Running) << TempDir::read(log);
    EXPECT_FALSE(TempDir::exists(shutDown)) << "the PC was not shut down";

    ASSERT_EQ(controller.WriteMessage(tNetKind::State, ended.Encode()), tNetWriteResult::Ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return projector.Process().state() == QProcess::NotRunning; }, kLoadedWaitMs))
        << TempDir::read(log);
    EXPECT_EQ(projector.Process().exitCode(), 0) << TempDir::read(log);
    EXPECT_EQ(TempDir::exists(shutDown), GetParam().shutsDown);
}

INSTANTIATE_TEST_SUITE_P(
    uAppForm, uAppFormRemoteEnd,
    ::testing::Values(tEndCommand{"CloseProgram", CmdCloseProgram, false},
                      tEndCommand{"ShutdownPc", CmdShutdownPc, true},
                      tEndCommand{"CloseProgramKeepProjectorOn", CmdCloseProgram + CmdKeepProjectorOn, false},
                      tEndCommand{"ShutdownPcKeepProjectorOn", CmdShutdownPc + CmdKeepProjectorOn, true}),
    [](const auto &info) { return std::string(info.param.name); });
