// The real program running on a settings folder: a second start on that folder (also through a link to it) is
// refused with its message and calls the running copy forward, a copy on another folder runs beside it, and the
// lock of a copy killed outright is taken over by the next start. A projector copy runs beside the copy that
// writes the settings and never writes over its saves. A lock that cannot be used is told to the operator. Under
// Xvfb the refusal and the warning are looked at on the screen.
#include "app/uSecondStart.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "platform/uInstanceLock.h"
#include "platform/uRegistry.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/RunningLumora.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char *const kXvfbTest = "SecondStartX11.TheRefusalOnTheScreen";

// ---- on an X server (xdotool, import)

tXvfbRun OnXvfb(const QString &testName)
{
    return RunTestUnderXvfb(testName, "1024x768x24");
}

} // namespace

TEST(SecondStart, IsRefusedWhileTheFirstRunsAndTakesOverTheLockOfAKilledOne)
{
    TempDir dir;
    const PrivateRuntimeFolder runtime(dir);
    const std::string settings = QuietSettingsFolder(dir, "settings");
    const std::string lockFile = LockFileOf(settings);
    const std::string log = dir.path("first.log");
    RunningLumora first(settings, log);
    ASSERT_TRUE(first.Holds(settings)) << first.Process().readAll().toStdString();
    ASSERT_TRUE(LogSays(log, "MainForm.On")) << "the first copy is up";
    const qint64 firstPid = first.Pid();

    {
        SCOPED_TRACE("a second start on the same settings folder");
        ScriptedUiScope scope;
        tInstanceLock second(lockFile);
        EXPECT_FALSE(TakeInstanceLock(second));
        EXPECT_EQ(second.State(), tInstanceLock::tState::Held);
        EXPECT_EQ(second.HolderPid(), firstPid);
        ASSERT_EQ(scope.ui.shown.size(), 1u);
        EXPECT_EQ(scope.ui.shown[0].caption, "Stop!");
        EXPECT_EQ(scope.ui.shown[0].text, SecondStartMessage(settings, firstPid));
        EXPECT_NE(scope.ui.shown[0].text.find("A Lumora már fut ezekkel a beállításokkal (folyamatazonosító: " +
                                              std::to_string(firstPid) + ")"),
                  std::string::npos);
        EXPECT_TRUE(LogSays(log, "AppForm.SecondStart")) << "the running copy was called forward";
        EXPECT_TRUE(LockNames(lockFile, firstPid)) << "the refused start leaves the lock as it was";
    }
    {
        SCOPED_TRACE("a copy on another settings folder runs beside it");
        const std::string other = QuietSettingsFolder(dir, "other");
        RunningLumora beside(other, dir.path("beside.log"));
        EXPECT_TRUE(beside.Holds(other));
        EXPECT_EQ(first.Process().state(), QProcess::Running);
    }

    ASSERT_EQ(::kill(pid_t(firstPid), SIGKILL), 0);
    ASSERT_TRUE(Ends(first.Process(), 10000));
    ASSERT_TRUE(LockNames(lockFile, firstPid)) << "the killed copy left its lock file behind";
    {
        SCOPED_TRACE("the next start after the kill");
        ScriptedUiScope scope;
        tInstanceLock next(lockFile);
        EXPECT_TRUE(TakeInstanceLock(next));
        EXPECT_EQ(next.State(), tInstanceLock::tState::Owned);
        EXPECT_TRUE(scope.ui.shown.empty());
        EXPECT_TRUE(LockNames(lockFile, ::getpid())) << "the lock was taken over";

        tInstanceLock yetAnother(lockFile);
        EXPECT_EQ(yetAnother.Acquire(), tInstanceLock::tState::Held);
        EXPECT_EQ(yetAnother.HolderPid(), ::getpid());
        next.Release();
        EXPECT_FALSE(TempDir::exists(lockFile)) << "an orderly end leaves no lock file";
    }
}

// A lock that cannot be used does not keep the program from starting, and the operator is told in Hungarian what
// that means: a second copy would not be stopped.
TEST(SecondStart, ALockThatCannotBeUsedLetsTheProgramRunAfterAWarning)
{
    struct Case {
        const char *name;
        std::function<std::string(const TempDir &)> lockFile; // made unusable
        const char *reason;
    };
    const Case cases[] = {
        {"the settings folder cannot be made", [](const TempDir &dir) {
             dir.write("file", "not a folder");
             return LockFileOf(dir.path("file/settings"));
         }, "mappa nem hozható létre"},
        {"a folder in the lock file's place", [](const TempDir &dir) {
             QDir().mkpath(QStr(dir.path("settings/lumora.lock")));
             return LockFileOf(dir.path("settings"));
         }, "a zárolófájl helyén egy mappa van"},
        {"a link in the lock file's place", [](const TempDir &dir) {
             const std::string target = dir.write("elsewhere", "");
             QDir().mkpath(QStr(dir.path("settings")));
             QFile::link(QStr(target), QStr(dir.path("settings/lumora.lock")));
             return LockFileOf(dir.path("settings"));
         }, "szimbolikus link"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ScriptedUiScope scope;
        tInstanceLock lock(c.lockFile(dir));
        EXPECT_TRUE(TakeInstanceLock(lock));
        EXPECT_EQ(lock.State(), tInstanceLock::tState::Unavailable);
        ASSERT_EQ(scope.ui.shown.size(), 1u);
        EXPECT_EQ(scope.ui.shown[0].caption, "Figyelem!");
        EXPECT_EQ(scope.ui.shown[0].text, LockUnavailableMessage(lock.LastError()));
        EXPECT_NE(scope.ui.shown[0].text.find("felülírják egymás mentéseit"), std::string::npos);
        EXPECT_NE(scope.ui.shown[0].text.find(lock.File()), std::string::npos) << "the file is named";
        EXPECT_NE(scope.ui.shown[0].text.find(c.reason), std::string::npos) << scope.ui.shown[0].text;
    }
}

// A start through a link to the running copy's settings folder meets the same copy: it is refused and calls that
// copy forward at once.
TEST(SecondStart, AStartThroughALinkToTheFolderCallsTheRunningCopyForward)
{
    TempDir dir;
    const PrivateRuntimeFolder runtime(dir);
    const std::string settings = QuietSettingsFolder(dir, "settings");
    const std::string log = dir.path("first.log");
    RunningLumora first(settings, log);
    ASSERT_TRUE(first.Holds(settings)) << first.Process().readAll().toStdString();
    ASSERT_TRUE(LogSays(log, "MainForm.On")) << "the first copy is up";
    ASSERT_TRUE(QFile::link(QStr(settings), QStr(dir.path("link"))));
    const std::string linked = LockFileOf(dir.path("link"));

    EXPECT_TRUE(CallRunningCopy(linked)) << "the running copy answers under the linked name";
    ScriptedUiScope scope;
    tInstanceLock second(linked);
    EXPECT_FALSE(TakeInstanceLock(second));
    EXPECT_EQ(second.HolderPid(), first.Pid());
    EXPECT_TRUE(LogSays(log, "AppForm.SecondStart"));
}

// A projector copy beside a running copy that writes the settings: it starts without the lock and leaves the
// running copy callable.
TEST(SecondStart, AProjectorCopyStartsBesideTheWriterWithoutItsLock)
{
    TempDir dir;
    const PrivateRuntimeFolder runtime(dir);
    const std::string settings = QuietSettingsFolder(dir, "settings");
    const std::string lockFile = LockFileOf(settings);
    RunningLumora first(settings, dir.path("first.log"));
    ASSERT_TRUE(first.Holds(settings)) << first.Process().readAll().toStdString();
    ASSERT_TRUE(LogSays(dir.path("first.log"), "MainForm.On"));

    ScriptedUiScope scope;
    tSettingsFolderHold projector(settings + "/registry.reg");
    ASSERT_TRUE(projector.Start(true));
    EXPECT_TRUE(scope.ui.shown.empty()) << "no refusal";
    EXPECT_EQ(projector.Lock().State(), tInstanceLock::tState::Free) << "the lock was never asked for";
    EXPECT_TRUE(LockNames(lockFile, first.Pid()));
    EXPECT_TRUE(CallRunningCopy(lockFile)) << "the running copy still answers a later start";
}

// Two real copies on one settings folder under Xvfb: the second shows its refusal (a screenshot is taken), ends
// with exit code 1 after OK, and the first keeps running.
TEST(SecondStartX11, TheRefusalOnTheScreen)
{
    if (QGuiApplication::platformName() != "xcb") {
        const tXvfbRun run = RunTestUnderXvfb(kXvfbTest, "1024x768x24");
        ASSERT_TRUE(run.started) << "no Xvfb";
        ASSERT_TRUE(run.finished) << run.output.toStdString();
        EXPECT_TRUE(run.Passed()) << run.output.toStdString();
        return;
    }
    TempDir dir;
    const PrivateRuntimeFolder runtime(dir);
    const std::string settings = QuietSettingsFolder(dir, "settings");
    RunningLumora first(settings, dir.path("first.log"));
    ASSERT_TRUE(first.Holds(settings)) << first.Process().readAll().toStdString();
    ASSERT_TRUE(LogSays(dir.path("first.log"), "MainForm.On")) << "the first copy shows its main window";

    RunningLumora second(settings, dir.path("second.log"));
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        said += second.Process().readAll();
        return said.contains("A Lumora m");
    }, kLoadedWaitMs)) << said.toStdString();
    // The box is up once the program waits in it: its window is mapped.
    ASSERT_TRUE(WaitForWindow("^Stop!$"));
    EXPECT_TRUE(Screenshot("second-start-refused.png"));

    ASSERT_TRUE(AnswerBox("^Stop!$", second.Pid()));
    ASSERT_TRUE(Ends(second.Process(), kLoadedWaitMs));
    EXPECT_EQ(second.Process().exitCode(), 1);
    EXPECT_EQ(first.Process().state(), QProcess::Running);
    EXPECT_TRUE(LockNames(LockFileOf(settings), first.Pid()));
    EXPECT_TRUE(LogSays(dir.path("first.log"), "AppForm.SecondStart"));
}

// A projector copy started beside a running controller on one settings folder: it runs (no refusal), the
// controller saves at its close, and the projector copy's own end leaves that save as it is.
TEST(SecondStartX11, AProjectorCopyBesideTheControllerLeavesItsSavesWhole)
{
    RunInXSession("SecondStartX11.AProjectorCopyBesideTheControllerLeavesItsSavesWhole", [] {
        TempDir dir;
        const PrivateRuntimeFolder runtime(dir);
        const std::string settings = QuietSettingsFolder(dir, "settings");
        const std::string file = settings + "/registry.reg";
        const std::string started = TempDir::read(file);
        RunningLumora controller(settings, dir.path("controller.log"));
        ASSERT_TRUE(controller.Holds(settings)) << controller.Process().readAll().toStdString();
        ASSERT_TRUE(LogSays(dir.path("controller.log"), "MainForm.On"));

        RunningLumora projector(settings, dir.path("projector.log"), {"/VETITO"});
        ASSERT_TRUE(LogSays(dir.path("projector.log"), "ProjektedForm.OnShow"))
            << projector.Process().readAll().toStdString();
        ASSERT_TRUE(WaitForWindow("^Lumora vetítés$"));
        EXPECT_FALSE(WindowShown("^Stop!$")) << "the projector copy is not refused";
        EXPECT_EQ(projector.Process().state(), QProcess::Running);
        EXPECT_FALSE(projector.Process().readAll().contains("A Lumora m"));
        EXPECT_TRUE(LockNames(LockFileOf(settings), controller.Pid())) << "the controller keeps its lock";

        // The controller closes ("Program vége", Alt+V) and saves its settings.
        ASSERT_TRUE(PressIn("^Lumora –", "alt+v", controller.Pid()));
        ASSERT_TRUE(Ends(controller.Process(), kLoadedWaitMs))
            << controller.Process().readAll().toStdString();
        EXPECT_EQ(controller.Process().exitCode(), 0);
        const std::string saved = TempDir::read(file);
        ASSERT_NE(saved, started) << "the controller saved at its close";
        EXPECT_EQ(projector.Process().state(), QProcess::Running);

        // The projector copy ends as its operator ends it: Esc, then "Program vége?" answered Yes.
        ASSERT_TRUE(PressIn("^Lumora vetítés$", "Escape", projector.Pid()));
        ASSERT_TRUE(WaitForWindow("^Kérdés$"));
        ASSERT_TRUE(AnswerBox("^Kérdés$", projector.Pid())) << TempDir::read(dir.path("projector.log"));
        ASSERT_TRUE(Ends(projector.Process(), kLoadedWaitMs)) << TempDir::read(dir.path("projector.log"));
        EXPECT_EQ(projector.Process().exitCode(), 0);
        EXPECT_EQ(TempDir::read(file), saved) << "the projector copy wrote nothing over the controller's save";
        EXPECT_FALSE(TempDir::exists(LockFileOf(settings))) << "nor left a lock file behind";
    }, OnXvfb);
}

// Two real copies on a settings folder whose lock file is a folder: each is told in a warning box (a screenshot is
// taken) and runs on after OK.
TEST(SecondStartX11, TheLockWarningOnTheScreen)
{
    RunInXSession("SecondStartX11.TheLockWarningOnTheScreen", [] {
        TempDir dir;
        const PrivateRuntimeFolder runtime(dir);
        const std::string settings = QuietSettingsFolder(dir, "settings");
        ASSERT_TRUE(QDir().mkpath(QStr(LockFileOf(settings))));

        RunningLumora first(settings, dir.path("first.log"));
        ASSERT_TRUE(WaitForWindow("^Figyelem!$")) << first.Process().readAll().toStdString();
        EXPECT_TRUE(Screenshot("lock-unavailable-warning.png"));
        ASSERT_TRUE(AnswerBox("^Figyelem!$", first.Pid()));
        ASSERT_TRUE(LogSays(dir.path("first.log"), "MainForm.On")) << "the first copy runs on";

        RunningLumora second(settings, dir.path("second.log"));
        ASSERT_TRUE(WaitForWindow("^Figyelem!$"));
        ASSERT_TRUE(AnswerBox("^Figyelem!$", second.Pid()));
        ASSERT_TRUE(LogSays(dir.path("second.log"), "MainForm.On")) << "the second copy runs too, as it was told";
        EXPECT_EQ(first.Process().state(), QProcess::Running);
        EXPECT_EQ(second.Process().state(), QProcess::Running);
        for (RunningLumora *copy : {&first, &second})
            EXPECT_TRUE(copy->Process().readAll().contains("The settings folder cannot be locked"));
    }, OnXvfb);
}
