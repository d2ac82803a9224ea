// The real program running on a settings folder: a second start on that folder is refused with its message and
// calls the running copy forward, a copy on another folder runs beside it, and the lock of a copy killed
// outright is taken over by the next start. Under Xvfb the refusal is looked at on the screen.
#include "app/uSecondStart.h"

#include "core/uRoutines.h"
#include "platform/uInstanceLock.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char *const kXvfbTest = "SecondStartX11.TheRefusalOnTheScreen";

// Settings that hold a broker id, so the program asks no web service at its start.
std::string QuietSettingsFolder(const TempDir &dir, const std::string &name)
{
    dir.write(name + "/registry.reg", "Windows Registry Editor Version 5.00\n\n[Software\\Lumora]\n"
                                      "\"MqttId\"=dword:000186a0\n");
    return dir.path(name);
}

std::string LockFileOf(const std::string &settingsFolder)
{
    return tInstanceLock::FileBeside(settingsFolder + "/registry.reg");
}

// The lock file names pid.
bool LockNames(const std::string &lockFile, qint64 pid)
{
    return TempDir::exists(lockFile) &&
           QByteArray::fromStdString(TempDir::read(lockFile)).trimmed().toLongLong() == pid;
}

// The program started as an operator starts it, on the settings folder given; stopped by its own pid.
class RunningLumora {
public:
    RunningLumora(const std::string &settingsFolder, const std::string &log)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMORA_CONFIG_DIR", QStr(settingsFolder));
        // In a sanitizer build the program has none of the tests' leak suppressions; its exit code is what counts.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationDirPath() + "/lumora", {"--debug-log", QStr(log)});
    }
    ~RunningLumora()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    qint64 Pid() const { return m_process.processId(); }
    QProcess &Process() { return m_process; }
    // The program runs and holds its settings folder's lock.
    bool Holds(const std::string &settingsFolder)
    {
        return QTest::qWaitFor([&] { return LockNames(LockFileOf(settingsFolder), Pid()); }, 30000) &&
               m_process.state() == QProcess::Running;
    }

private:
    QProcess m_process;
};

// The runtime folder where a running copy listens for a second start, private to one test: a copy killed there
// leaves its socket behind.
class PrivateRuntimeFolder {
public:
    explicit PrivateRuntimeFolder(const TempDir &dir) : m_old(qgetenv("XDG_RUNTIME_DIR"))
    {
        const QString folder = QStr(dir.path("run"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
    }
    ~PrivateRuntimeFolder()
    {
        if (m_old.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_old);
    }

private:
    QByteArray m_old;
};

bool LogSays(const std::string &log, const std::string &text)
{
    return QTest::qWaitFor([&] { return TempDir::exists(log) && TempDir::read(log).find(text) != std::string::npos; },
                           30000);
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
    ASSERT_TRUE(first.Process().waitForFinished(10000));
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

// The lock of a folder the program cannot write to does not keep it from starting.
TEST(SecondStart, ALockThatCannotBeMadeLetsTheProgramRun)
{
    TempDir dir;
    dir.write("file", "not a folder");
    ScriptedUiScope scope;
    tInstanceLock lock(LockFileOf(dir.path("file/settings")));
    EXPECT_TRUE(TakeInstanceLock(lock));
    EXPECT_EQ(lock.State(), tInstanceLock::tState::Unavailable);
    EXPECT_FALSE(lock.LastError().empty());
    EXPECT_TRUE(scope.ui.shown.empty());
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
    }, 30000)) << said.toStdString();
    // The box is up once the program waits in it: its window is mapped.
    const auto boxShown = [] {
        return QProcess::execute("xdotool", {"search", "--onlyvisible", "--name", "Stop!"}) == 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(boxShown, 10000));
    QTest::qWait(500);
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath() + "/lumora-shots");
    QDir().mkpath(folder);
    const QString shot = folder + "/second-start-refused.png";
    ASSERT_EQ(QProcess::execute("import", {"-window", "root", shot}), 0);
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(DrawnColours(image), 8u) << "the screenshot is not empty";

    ASSERT_EQ(QProcess::execute("sh", {"-c", "xdotool search --onlyvisible --name 'Stop!' | head -1 | "
                                             "xargs -I{} xdotool windowfocus --sync {} key Return"}),
              0);
    ASSERT_TRUE(second.Process().waitForFinished(15000));
    EXPECT_EQ(second.Process().exitCode(), 1);
    EXPECT_EQ(first.Process().state(), QProcess::Running);
    EXPECT_TRUE(LockNames(LockFileOf(settings), first.Pid()));
    EXPECT_TRUE(LogSays(dir.path("first.log"), "AppForm.SecondStart"));
}
