// The keyboard comes back to the main window when a dialog of it closes: the real program on a stand-alone PC
// with its projector beside (Xorg, two monitors), without a window manager and with one. The dialog is opened
// with its hot key and closed with a key while the pointer rests on the bare screen, where a moved projection
// leaves it; the main window then holds the X focus and Alt+V ends the program without a click. The screen after
// the dialog is photographed.
#include "tests/support/RunningLumora.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XorgDummyRun.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {

const QString kMain = "^Lumora –";

struct tDialog {
    const char *name;
    const char *hotKey;
    const char *title;
    const char *closeKey;
};
void PrintTo(const tDialog &dialog, std::ostream *os) { *os << dialog.name; }

struct tDesktop {
    const char *name;
    bool windowManager;
};
void PrintTo(const tDesktop &desktop, std::ostream *os) { *os << desktop.name; }

// The first line xdotool prints for args as a window id; 0 when there is none.
unsigned long WindowFrom(const QStringList &args)
{
    QProcess xdotool;
    xdotool.start("xdotool", args);
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return 0;
    return xdotool.readAllStandardOutput().split('\n').first().trimmed().toULong();
}

unsigned long FocusedWindow() { return WindowFrom({"getwindowfocus"}); }

// The first mapped window of that title of the process pid.
unsigned long WindowOf(qint64 pid, const QString &title)
{
    return WindowFrom({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name", title});
}

// The pointer is put at x, y, and no window lies under it there: the bare screen.
bool PointerRestsOnBareScreen(int x, int y)
{
    return QProcess::execute("sh", {"-c", QString("xdotool mousemove --sync %1 %2 && "
                                                  "eval $(xdotool getmouselocation --shell) && "
                                                  "xwininfo -id \"$WINDOW\" | grep -q '(the root window)'")
                                              .arg(x)
                                              .arg(y)}) == 0;
}

void KeyboardBackAfterTheDialog(const tDialog &dialog, const tDesktop &desktop)
{
    TempDir dir;
    const PrivateRuntimeFolder runtime(dir);
    const auto wm = desktop.windowManager ? std::make_unique<tWindowManager>() : nullptr;
    ASSERT_TRUE(!wm || wm->Running()) << "no window manager";
    const std::string settings = QuietSettingsFolder(dir, "settings");
    // The projection on the projector, the second monitor.
    dir.write("settings/registry.reg", TempDir::read(settings + "/registry.reg") + "\"ScrProj\"=dword:00000001\n");
    RunningLumora lumora(settings, dir.path("lumora.log"));
    ASSERT_TRUE(WaitForWindow(kMain)) << lumora.Process().readAll().toStdString();
    ASSERT_TRUE(WaitForWindow("^Lumora vetítés$")) << "the projection on the second monitor";
    const unsigned long main = WindowOf(lumora.Pid(), kMain);
    ASSERT_NE(main, 0ul);

    ASSERT_TRUE(PressIn(kMain, dialog.hotKey, lumora.Pid()));
    ASSERT_TRUE(WaitForWindow(dialog.title)) << TempDir::read(dir.path("lumora.log"));
    // The bottom right corner of the first monitor: the main window stands clear of it.
    ASSERT_TRUE(PointerRestsOnBareScreen(1020, 764));
    const unsigned long opened = WindowOf(lumora.Pid(), dialog.title);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened != 0 && FocusedWindow() == opened; }, kLoadedWaitMs))
        << "the dialog has the keys";
    ASSERT_EQ(QProcess::execute("xdotool", {"key", dialog.closeKey}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !WindowShown(dialog.title); }, kLoadedWaitMs)) << "the dialog closed";

    EXPECT_TRUE(QTest::qWaitFor([&] { return FocusedWindow() == main; }, kLoadedWaitMs))
        << "the X focus is on " << FocusedWindow() << ", not on the main window " << main;
    EXPECT_TRUE(Screenshot(QString("keyboard-after-%1-%2.png").arg(dialog.name, desktop.name)));

    // Alt+V, "Vége", pressed where the keyboard is, with the pointer still on the bare screen.
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "alt+v"}), 0);
    EXPECT_TRUE(lumora.Process().waitForFinished(kLoadedWaitMs)) << "Alt+V did not reach the main window";
    EXPECT_EQ(lumora.Process().exitCode(), 0) << TempDir::read(dir.path("lumora.log"));
}

class uMainServicesX11 : public ::testing::TestWithParam<std::tuple<tDialog, tDesktop>> {};

} // namespace

TEST_P(uMainServicesX11, AfterADialogTheMainWindowTakesTheKeys)
{
    const ::testing::TestInfo &test = *::testing::UnitTest::GetInstance()->current_test_info();
    const auto [dialog, desktop] = GetParam();
    OnXorg(QString("%1.%2").arg(test.test_suite_name(), test.name()),
           [dialog, desktop] { KeyboardBackAfterTheDialog(dialog, desktop); }, RunTestOnTwoMonitors);
}

// The settings dialog closed with OK (Enter: its default button); the song-order editor, made for each use,
// closed with Esc.
INSTANTIATE_TEST_SUITE_P(
    uMainServicesX11, uMainServicesX11,
    ::testing::Combine(::testing::Values(tDialog{"settingsOk", "alt+b", "^Beállítások", "Return"},
                                         tDialog{"songOrderEditorEsc", "alt+m", "^Énekrend módosítása$", "Escape"}),
                       ::testing::Values(tDesktop{"noWindowManager", false}, tDesktop{"openbox", true})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });
