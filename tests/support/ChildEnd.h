#pragma once
// The end of a child process that a test started, however it came: Qt's waitForFinished answers false for a
// process whose end the event loop has already taken, as it does during any wait for a window or a log line.

#include <QProcess>
#include <gtest/gtest.h>

// The process has ended, now or within ms; says how it stands when it runs on or never started.
inline ::testing::AssertionResult Ends(QProcess &process, int ms)
{
    const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(ms);
    if (process.error() == QProcess::FailedToStart)
        return ::testing::AssertionFailure() << "never started: " << process.errorString().toStdString();
    if (!ended)
        return ::testing::AssertionFailure() << "still running after " << ms << " ms";
    return ::testing::AssertionSuccess() << "ended with exit code " << process.exitCode()
                                         << (process.exitStatus() == QProcess::CrashExit ? " (crashed)" : "");
}
