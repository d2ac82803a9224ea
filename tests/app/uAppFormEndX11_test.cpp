// A projector PC without a desktop: the real program alone on its X server, no window manager, its main window
// hidden and its projection a tool window. A box answered there leaves the program running; it ends only by its
// own ending paths, here "Igen" to the end question. Under Xvfb the question and what stays after "Nem" are
// photographed.
#include "tests/support/ChildEnd.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/RunningLumora.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbRun.h"

#include <QImage>
#include <QProcess>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kProjection = "^Lumora vetítés$";
const QString kQuestion = "^Kérdés$";
const QString kMain = "^Lumora –";

// The projector PC's start is over: its projection is shown, and its main window, shown with it at the end of the
// start, is hidden again at its first activation. A click or a key meets the projection only from then on.
bool StartedAsProjectorPc(const std::string &log)
{
    return WaitForWindow(kProjection) && LogSays(log, "MainForm.OnActivate") &&
           QTest::qWaitFor([] { return !WindowShown(kMain); }, kLoadedWaitMs);
}

// A click into the middle of the first mapped window of that title of the process pid.
bool ClickIn(const QString &title, qint64 pid)
{
    return InWindow(title, "xdotool mousemove --sync --window \"$w\" 400 300 click 1", pid);
}

// A click on the "Nem" button of the end question: the right one of its two buttons at the bottom.
bool ClickNo(qint64 pid)
{
    return InWindow(kQuestion,
                    "eval $(xdotool getwindowgeometry --shell \"$w\") && "
                    "xdotool mousemove --sync $((X + WIDTH - 50)) $((Y + HEIGHT - 23)) click 1",
                    pid);
}

struct tAnswer {
    const char *name;
    std::function<bool(qint64 pid)> ask;
    std::function<bool(qint64 pid)> no;
};

} // namespace

TEST(ProjectorPcX11, NoToTheEndQuestionKeepsItRunningAndYesEndsIt)
{
    RunInXSession("ProjectorPcX11.NoToTheEndQuestionKeepsItRunningAndYesEndsIt", [] {
        const tAnswer answers[] = {
            {"a click on the projection, Nem clicked", [](qint64 pid) { return ClickIn(kProjection, pid); },
             ClickNo},
            {"Esc, Alt+N", [](qint64 pid) { return PressIn(kProjection, "Escape", pid); },
             [](qint64 pid) { return PressIn(kQuestion, "alt+n", pid); }},
        };
        int shot = 0;
        for (const tAnswer &answer : answers) {
            SCOPED_TRACE(answer.name);
            TempDir dir;
            const PrivateRuntimeFolder runtime(dir);
            RunningLumora projector(QuietSettingsFolder(dir, "settings"), dir.path("projector.log"), {"/VETITO"});
            ASSERT_TRUE(StartedAsProjectorPc(dir.path("projector.log"))) << projector.Process().readAll().toStdString();

            ASSERT_TRUE(answer.ask(projector.Pid()));
            ASSERT_TRUE(WaitForWindow(kQuestion)) << "Program vége?";
            EXPECT_TRUE(Screenshot(QString("projector-end-question-%1.png").arg(++shot)));
            ASSERT_TRUE(answer.no(projector.Pid()));
            EXPECT_TRUE(QTest::qWaitFor([] { return !WindowShown(kQuestion); }, kLoadedWaitMs))
                << "the box took the answer";
            // The program does not end over a while: a wait of a fixed length.
            QTest::qWait(4000);
            EXPECT_EQ(projector.Process().state(), QProcess::Running) << TempDir::read(dir.path("projector.log"));
            EXPECT_TRUE(WindowShown(kProjection)) << "the projection stays on the wall";
            const QImage after = ShootScreenShowing(QString("projector-after-no-%1.png").arg(shot),
                                                    [](const QImage &image) { return DrawnColours(image) == 1u; });
            ASSERT_FALSE(after.isNull());
            EXPECT_EQ(DrawnColours(after), 1u) << "the box is gone, the black wall stays";
            if (projector.Process().state() != QProcess::Running)
                continue;

            // Its own ending: Esc, "Igen".
            ASSERT_TRUE(PressIn(kProjection, "Escape", projector.Pid()));
            ASSERT_TRUE(WaitForWindow(kQuestion));
            ASSERT_TRUE(AnswerBox(kQuestion, projector.Pid(), "alt+i"));
            ASSERT_TRUE(Ends(projector.Process(), kLoadedWaitMs)) << TempDir::read(dir.path("projector.log"));
            EXPECT_EQ(projector.Process().exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(projector.Process().exitCode(), 0);
        }
    }, [](const QString &testName) { return RunTestUnderXvfb(testName, "1024x768x24"); });
}
