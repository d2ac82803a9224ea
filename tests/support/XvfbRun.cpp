/*
 * Starts an X server that writes the display number it chose to stdout, reruns one test of this
 * binary in a child on that display, and gathers the child's end, exit code and output into
 * tXvfbRun. RunInXSession is the entry point. QT_QPA_PLATFORM=xcb, which RunTestOnDisplay sets for
 * the child, makes the child run the body itself instead of starting another server.
 */
#include "tests/support/XvfbRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

int StartXServer(QProcess &server, const QString &program, const QStringList &args)
{
    // The server picks a free display itself and writes its number to our pipe: tests started side by side
    // never race for one display.
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(program, args);
    if (!server.waitForStarted(kLoadedWaitMs))
        return -1;
    QByteArray number;
    // Output is gathered across reads until a full line arrives or the server ends, for at most
    // kLoadedWaitMs.
    const bool answered = QTest::qWaitFor([&] {
        number += server.readAllStandardOutput();
        return number.contains('\n') || server.state() == QProcess::NotRunning;
    }, kLoadedWaitMs);
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    // A server that printed a number and then exited still counts as a failure.
    if (answered && ok && server.state() == QProcess::Running)
        return display;
    server.kill();
    server.waitForFinished(1000);
    return -1;
}

void RunTestOnDisplay(const QString &testName, int display, tXvfbRun &run)
{
    QProcess self;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    self.setProcessEnvironment(env);
    // Merged, so output holds gtest's summary line that Passed looks for, along with any error
    // text.
    self.setProcessChannelMode(QProcess::MergedChannels);
    self.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=%1").arg(testName)});
    run.finished = self.waitForFinished(kXTestRunMs);
    if (!run.finished)
        self.kill();
    run.exitCode = self.exitCode();
    run.output = self.readAll();
}

tXvfbRun RunTestUnderXvfb(const QString &testName, const QString &screen)
{
    tXvfbRun run;
    QProcess xvfb;
    const int display = StartXServer(xvfb, "Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    if (display < 0)
        return run;
    run.started = true;
    RunTestOnDisplay(testName, display, run);
    xvfb.terminate(); // SIGTERM to the server's own pid
    xvfb.waitForFinished(10000);
    return run;
}

QString CurrentTestName()
{
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Call only while a test runs: info is used without a check.
    return QString("%1.%2").arg(info->test_suite_name(), info->name());
}

void RunInXSession(const QString &testName, const std::function<void()> &body,
                   const std::function<tXvfbRun(const QString &)> &start)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == "xcb") { // the child on its X server
        body();
        return;
    }
    const tXvfbRun run = start(testName);
    // ASSERT returns at once, so a missing server or a timeout is reported without the exit code
    // also being judged.
    ASSERT_TRUE(run.started) << "no X server for " << testName.toStdString();
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_TRUE(run.Passed()) << run.output.toStdString();
}
