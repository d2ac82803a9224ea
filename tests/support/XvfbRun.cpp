#include "tests/support/XvfbRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QtCore/qtestsupport_core.h>

namespace {

// A display number no X server holds.
int FreeDisplay(int from)
{
    for (int n = from; n < from + 100; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return n;
    return -1;
}

} // namespace

tXvfbRun RunTestUnderXvfb(const QString &testName, const QString &screen)
{
    tXvfbRun run;
    // A display taken between the check and the start makes the server quit, and the next is tried.
    QProcess xvfb;
    int display = 90;
    for (int attempt = 0; attempt < 5; ++attempt, ++display) {
        display = FreeDisplay(display);
        if (display < 0)
            return run;
        xvfb.start("Xvfb", {QStringLiteral(":%1").arg(display), "-screen", "0", screen, "-nolisten", "tcp"});
        if (!xvfb.waitForStarted(5000))
            return run;
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
        if (QTest::qWaitFor([&] { return QFile::exists(socket) || xvfb.state() == QProcess::NotRunning; }, 10000) &&
            xvfb.state() == QProcess::Running)
            break;
        xvfb.waitForFinished(1000);
    }
    if (xvfb.state() != QProcess::Running)
        return run;
    run.started = true;

    QProcess self;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    self.setProcessEnvironment(env);
    self.setProcessChannelMode(QProcess::MergedChannels);
    self.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=%1").arg(testName)});
    run.finished = self.waitForFinished(120000);
    if (!run.finished)
        self.kill();
    run.exitCode = self.exitCode();
    run.output = self.readAll();

    xvfb.terminate(); // SIGTERM to the server's own pid
    xvfb.waitForFinished(10000);
    return run;
}
