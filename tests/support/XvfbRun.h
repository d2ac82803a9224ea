#pragma once
// Runs one test of the running test binary again inside an Xvfb server of its own, for tests that need a real X
// session (xdotool key events, screenshots of real windows). The server starts on a free display and is stopped by
// its own process id.

#include <QByteArray>
#include <QString>

struct tXvfbRun {
    bool started = false;  // Xvfb came up
    bool finished = false; // the test run ended within its time
    int exitCode = -1;
    QByteArray output;
    // The test ran and passed.
    bool Passed() const { return finished && exitCode == 0 && output.contains("[  PASSED  ] 1 test"); }
};

// testName is the full GoogleTest name ("Suite.Test"); the child runs with QT_QPA_PLATFORM=xcb on the display.
tXvfbRun RunTestUnderXvfb(const QString &testName, const QString &screen = "1280x1024x24");
