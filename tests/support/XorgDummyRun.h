#pragma once
// Runs one test of the running test binary again on an X server of its own with two monitors side by side, as a
// church PC with a projector has them: Xorg with the dummy driver, DUMMY0 1024x768 at 0,0 and DUMMY1 800x600 at
// 1024,0. Starting Xorg needs root. The server picks a free display and is stopped by its own process id.

#include "tests/support/XvfbRun.h"

#include <functional>

// testName is the full GoogleTest name ("Suite.Test"); the child runs with QT_QPA_PLATFORM=xcb on the display.
// started is false where no Xorg could be started.
tXvfbRun RunTestOnTwoMonitors(const QString &testName);
// The same server with the second monitor off at the start, as a projector switched on later.
tXvfbRun RunTestWithTheSecondMonitorOff(const QString &testName);
// Inside such a test: switches the second monitor on (800x600 right of the first) or off; false when xrandr failed.
bool SwitchSecondMonitor(bool on);
// Runs body on an Xorg of its own (the monitors named by start); that needs root, and the test is skipped without.
void OnXorg(const QString &testName, const std::function<void()> &body, tXvfbRun (*start)(const QString &));
