#pragma once
// The screen of an X server worked from outside, as an operator works it: windows found by title, keys pressed in
// them, boxes answered and the screen photographed (xdotool, import). Each wait ends at a bound that a loaded
// machine meets (tests/support/LoadedMachine.h).

#include "tests/support/DrawnColours.h"
#include "tests/support/LoadedMachine.h"
#include "tests/support/XWindowPing.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

// The windows "xdotool search" finds with args, in its order. Debian 12's xdotool stops at BadWindow when a window
// closes during its search (a box just answered), whichever window it was: such a search is made again.
inline std::vector<unsigned long> SearchWindows(const QStringList &args)
{
    QByteArray found;
    const bool searched = QTest::qWaitFor([&] {
        QProcess search;
        search.start("xdotool", QStringList{"search"} + args);
        if (!search.waitForFinished(kLoadedWaitMs))
            return false;
        found = search.readAllStandardOutput();
        return !search.readAllStandardError().contains("BadWindow");
    }, kLoadedWaitMs);
    std::vector<unsigned long> windows;
    for (const QByteArray &line : found.split('\n'))
        if (const unsigned long id = line.trimmed().toULong(); searched && id != 0)
            windows.push_back(id);
    return windows;
}

// The mapped windows of that title (a regular expression), of the process pid when given.
inline std::vector<unsigned long> ShownWindows(const QString &title, qint64 pid = 0)
{
    return SearchWindows(pid > 0 ? QStringList{"--all", "--onlyvisible", "--pid", QString::number(pid), "--name", title}
                                 : QStringList{"--onlyvisible", "--name", title});
}

// A window of that title is mapped.
inline bool WindowShown(const QString &title)
{
    return !ShownWindows(title).empty();
}

// A window of that title is mapped, and its program has caught up with that (it answers a ping sent after the
// map): keys sent now reach a window its program knows to be shown.
inline bool WaitForWindow(const QString &title)
{
    std::vector<unsigned long> windows;
    if (!QTest::qWaitFor([&] { return !(windows = ShownWindows(title)).empty(); }, kLoadedWaitMs))
        return false;
    return std::all_of(windows.begin(), windows.end(),
                       [](unsigned long window) { return WindowAnswersPing(window, kLoadedWaitMs); });
}

// Runs an xdotool command on the first mapped window of that title, of the process pid when given ("$w" in
// command is the window).
inline bool InWindow(const QString &title, const QString &command, qint64 pid = 0)
{
    const std::vector<unsigned long> windows = ShownWindows(title, pid);
    if (windows.empty())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("w", QString::number(windows.front()));
    QProcess shell;
    shell.setProcessEnvironment(env);
    shell.start("sh", {"-c", command});
    if (!shell.waitForFinished(kLoadedWaitMs)) { // xdotool's --sync waits as long as X does not answer
        shell.kill();
        shell.waitForFinished();
        return false;
    }
    return shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

// Presses keys in the first mapped window of that title, of the process pid when given.
inline bool PressIn(const QString &title, const QString &keys, qint64 pid = 0)
{
    return InWindow(title, "xdotool windowfocus --sync \"$w\" key " + keys, pid);
}

// Answers the box of that title in the process pid with keys (Return: its default button), pressing again while
// a busy machine has not yet taken them; false when the box stays.
inline bool AnswerBox(const QString &title, qint64 pid, const QString &keys = "Return")
{
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (!PressIn(title, keys, pid))
            return !WindowShown(title);
        if (QTest::qWaitFor([&] { return !WindowShown(title); }, kLoadedWaitMs / 6))
            return true;
    }
    return false;
}

// The whole screen as the operator sees it, kept under name in the screenshot folder; a null image when it could
// not be taken.
inline QImage ShootScreen(const QString &name)
{
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath() + "/lumora-shots");
    QDir().mkpath(folder);
    const QString shot = folder + "/" + name;
    if (QProcess::execute("import", {"-window", "root", shot}) != 0)
        return {};
    return QImage(shot);
}

// The same, taken again until it shows what shows looks for: a window is drawn a while after it is mapped, and a
// loaded machine makes that while long. The last one taken when it never does.
inline QImage ShootScreenShowing(const QString &name, const std::function<bool(const QImage &)> &shows)
{
    QImage shot;
    // The caller looks at the picture itself and says what it misses.
    [[maybe_unused]] const bool shown =
        QTest::qWaitFor([&] { return !(shot = ShootScreen(name)).isNull() && shows(shot); }, kLoadedWaitMs);
    return shot;
}

// A picture of the screen that something was drawn on: not one colour or a few.
inline bool ShowsDrawing(const QImage &shot)
{
    return !shot.isNull() && DrawnColours(shot) > 8u;
}

// The screen once something is drawn on it; false when nothing ever was.
inline bool Screenshot(const QString &name)
{
    return ShowsDrawing(ShootScreenShowing(name, ShowsDrawing));
}
