#pragma once
// Runs one test of the running test binary again inside an Xvfb server of its own, for tests that need a real X
// session (xdotool key events, screenshots of real windows). The server starts on a free display and is stopped by
// its own process id.

#include "tests/support/LoadedMachine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

// The longest the child run of one test on an X server may take; the ctest limit of such a test
// (lumora_test_limit in tests/CMakeLists.txt) leaves room above it for the server's start and end.
constexpr int kXTestRunMs = 300000;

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

// Starts the X server program with args (which hold "-displayfd 1"): the display number it chose, or -1 (the
// server then is stopped).
int StartXServer(QProcess &server, const QString &program, const QStringList &args);
// Runs testName in a child copy of this test binary on display with QT_QPA_PLATFORM=xcb; fills finished, exitCode
// and output of run.
void RunTestOnDisplay(const QString &testName, int display, tXvfbRun &run);

// The full GoogleTest name ("Suite.Test") of the test that runs now, as RunInXSession takes it.
QString CurrentTestName();

// The body of a test that needs a real X session: run here when this process is on X already; otherwise the test
// runs again in a child on the server that start provides, and the child's failure fails this test.
void RunInXSession(const QString &testName, const std::function<void()> &body,
                   const std::function<tXvfbRun(const QString &)> &start);
