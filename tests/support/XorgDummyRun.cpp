/*
 * Starts a private Xorg with the dummy driver from a config written into a temporary folder, gives
 * output DUMMY1 a mode with xrandr and, for the two-monitor run, switches it on to the right of
 * DUMMY0. It then reruns one test in a child on that display and stops the server. Starting the
 * server and running the child go through StartXServer and RunTestOnDisplay, which the Xvfb runs
 * share.
 */
#include "tests/support/XorgDummyRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Virtual 2048 1024 makes the screen big enough for both outputs side by side: 1024 + 800 = 1824
// wide and 768 high at most.
constexpr const char *kConfig = R"(Section "ServerFlags"
  Option "DontVTSwitch" "true"
  Option "AllowMouseOpenFail" "true"
  Option "PciForceNone" "true"
  Option "AutoEnableDevices" "false"
  Option "AutoAddDevices" "false"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "mon"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
  Identifier "scr"
  Device "card"
  Monitor "mon"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768"
    Virtual 2048 1024
  EndSubSection
EndSection
)";

// True only when xrandr exits normally with code 0 within kLoadedWaitMs; a timeout counts as
// failure.
bool Xrandr(const QProcessEnvironment &env, const QStringList &args)
{
    QProcess xrandr;
    xrandr.setProcessEnvironment(env);
    xrandr.start("xrandr", args);
    return xrandr.waitForFinished(kLoadedWaitMs) && xrandr.exitStatus() == QProcess::NormalExit &&
           xrandr.exitCode() == 0;
}

// The second output starts disconnected: it gets a mode made here, to be switched on with.
bool AddSecondMode(const QProcessEnvironment &env)
{
    return Xrandr(env, {"--newmode", "800x600_d", "11.56", "800", "832", "912", "944", "600", "613", "616", "631"}) &&
           Xrandr(env, {"--addmode", "DUMMY1", "800x600_d"});
}

bool SwitchSecond(const QProcessEnvironment &env, bool on)
{
    return Xrandr(env, on ? QStringList{"--output", "DUMMY1", "--mode", "800x600_d", "--right-of", "DUMMY0"}
                          : QStringList{"--output", "DUMMY1", "--off"});
}

// The mode is added even when the second output stays off, so SwitchSecondMonitor(true) inside the
// child finds it. When an xrandr step fails, started stays false, no child runs and the server is
// still stopped.
tXvfbRun RunOnDummy(const QString &testName, bool secondOn)
{
    tXvfbRun run;
    QTemporaryDir dir;
    QFile config(dir.filePath("xorg.conf"));
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly) || config.write(kConfig) < 0)
        return run;
    // Closing flushes the written config before Xorg reads it.
    config.close();
    QProcess xorg;
    const int display = StartXServer(xorg, "Xorg", {"-displayfd", "1", "-config", config.fileName(), "-noreset",
                                                    "-nolisten", "tcp", "-logfile", dir.filePath("Xorg.log")});
    if (display < 0)
        return run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    run.started = AddSecondMode(env) && (!secondOn || SwitchSecond(env, true));
    if (run.started)
        RunTestOnDisplay(testName, display, run);
    xorg.terminate(); // SIGTERM to the server's own pid
    if (!xorg.waitForFinished(10000))
        xorg.kill();
    return run;
}

} // namespace

tXvfbRun RunTestOnTwoMonitors(const QString &testName)
{
    return RunOnDummy(testName, true);
}

tXvfbRun RunTestWithTheSecondMonitorOff(const QString &testName)
{
    return RunOnDummy(testName, false);
}

// Uses this process's DISPLAY, so it reaches the dummy server only inside the child that
// RunTestOnDisplay started.
bool SwitchSecondMonitor(bool on)
{
    return SwitchSecond(QProcessEnvironment::systemEnvironment(), on);
}

void OnXorg(const QString &testName, const std::function<void()> &body, tXvfbRun (*start)(const QString &))
{
    // The child has QT_QPA_PLATFORM=xcb, so it passes here without root and runs body through
    // RunInXSession.
    if (geteuid() != 0 && qEnvironmentVariable("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "an Xorg of its own needs root";
    RunInXSession(testName, body, start);
}
