#include "tests/support/XvfbRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtCore/qtestsupport_core.h>

tXvfbRun RunTestUnderXvfb(const QString &testName, const QString &screen)
{
    tXvfbRun run;
    // The server picks a free display itself and writes its number to our pipe: tests started side by side
    // never race for one display.
    QProcess xvfb;
    xvfb.setStandardErrorFile(QProcess::nullDevice());
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    if (!xvfb.waitForStarted(5000))
        return run;
    QByteArray number;
    const bool answered = QTest::qWaitFor([&] {
        number += xvfb.readAllStandardOutput();
        return number.contains('\n') || xvfb.state() == QProcess::NotRunning;
    }, 10000);
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!answered || !ok || xvfb.state() != QProcess::Running) {
        xvfb.kill();
        xvfb.waitForFinished(1000);
        return run;
    }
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
