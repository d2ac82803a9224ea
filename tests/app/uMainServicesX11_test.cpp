// The keyboard comes back to the window a dialog was opened from when the dialog closes: the real program on a
// stand-alone PC with its projector beside (Xorg, two monitors), without a window manager and with one. The dialog
// is opened from the main window (its hot key, the song-store browser's search button, the settings' folder
// chooser) and closed with keys while the pointer rests on the bare screen, where a moved projection leaves it; the
// window it was opened from then holds the X focus, and the main window's Alt+V ends the program without a click.
// On a projector PC the main window is hidden: the projection holds the keys from its start, so Esc asks
// "Program vége?" wherever the pointer is, and holds them again after "Nem". The screen after the dialog is
// photographed.
#include "display/uDiaLstImages.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/RunningLumora.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XorgDummyRun.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {

const QString kMain = "^Lumora –";
const QString kProjection = "^Lumora vetítés$";
const QString kSettings = "^Beállítások";
const QString kQuestion = "^Kérdés$";

// Keys pressed where the keyboard is: no window is focused for them.
bool Keys(const QString &keys)
{
    return QProcess::execute("xdotool", QStringList{"key"} + keys.split(' ')) == 0;
}

// Text typed where the keyboard is.
bool Type(const QString &text)
{
    return QProcess::execute("xdotool", {"type", text}) == 0;
}

// A term typed into the song search and searched for: a verse of the bundled stores holds it.
bool SearchATerm()
{
    return Type("patakra") && Keys("Return");
}

// A folder typed into the folder chooser's name field, for its default button to choose.
bool TypeAFolder()
{
    return Type(QDir::tempPath());
}

// Where the picture stands on the screen: its opaque pixels shown as they are, its clear ones on a light ground.
// A null point when it is not there.
QPoint FindOnScreen(const QImage &screen, const QImage &picture)
{
    const QImage shown = screen.convertToFormat(QImage::Format_RGB32);
    const QImage wanted = picture.convertToFormat(QImage::Format_ARGB32);
    auto matchesAt = [&](int left, int top) {
        for (int y = 0; y < wanted.height(); ++y)
            for (int x = 0; x < wanted.width(); ++x) {
                const QRgb want = wanted.pixel(x, y), is = shown.pixel(left + x, top + y);
                if ((qAlpha(want) == 255 && (want & 0xFFFFFF) != (is & 0xFFFFFF)) ||
                    (qAlpha(want) == 0 && qGray(is) < 0x80))
                    return false;
            }
        return true;
    };
    for (int top = 0; top + wanted.height() <= shown.height(); ++top)
        for (int left = 0; left + wanted.width() <= shown.width(); ++left)
            if (matchesAt(left, top))
                return {left, top};
    return {};
}

// The song-store browser's search button takes no keys: the browser is shown ("teljes &Listák"), the button is
// found on the screen by its picture and clicked.
bool ClickSearchButton(qint64 pid)
{
    if (!PressIn(kMain, "alt+l", pid))
        return false;
    const QImage picture = DiaLstImage("dialstsearch").toImage();
    // A shot of this test's own: the rows run side by side, each on its own X server.
    const QString shot = QString("search-button-%1.png").arg(pid);
    QPoint at;
    if (!QTest::qWaitFor([&] { return !(at = FindOnScreen(ShootScreen(shot), picture)).isNull(); }, kLoadedWaitMs))
        return false;
    at += QPoint(picture.width() / 2, picture.height() / 2);
    return QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                                         "click", "1"}) == 0;
}

// The settings' "Helyi hálózat" page, its "Hálózati könyvtáras:" link chosen and its folder chooser "..." pressed,
// all by keys: Down walks the category tree from the first page; the label "&Aktuális profil:" leads to the profile
// list, two Tabs on to the checked "Nincs helyi hálón vetítés", Shift+Down (which the tree leaves alone) to the
// next link kind, and two Tabs over its folder to the button.
bool OpenFolderChooser(qint64 pid)
{
    return PressIn(kMain, "alt+b", pid) && WaitForWindow(kSettings) &&
           PressIn(kSettings, QString("Down ").repeated(10) + "alt+a Tab Tab shift+Down Tab Tab space", pid);
}

struct tDialog {
    const char *name;
    QStringList switches; // the PC's role
    QString keeper;       // the window that holds the keys before the dialog, and again after it
    std::function<bool(qint64 pid)> open;
    QString title;
    std::function<bool()> work; // done in the dialog before it is closed; may be empty
    const char *closeKeys;      // pressed again while a busy machine has not taken them
    QString from; // the dialog it was opened from, which then holds the keys; empty: the keeper does
    std::function<bool(RunningLumora &lumora)> end; // by keys, where the keyboard is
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
    if (!xdotool.waitForFinished(kLoadedWaitMs) || xdotool.exitCode() != 0)
        return 0;
    return xdotool.readAllStandardOutput().split('\n').first().trimmed().toULong();
}

unsigned long FocusedWindow() { return WindowFrom({"getwindowfocus"}); }

// The first mapped window of that title of the process pid.
unsigned long WindowOf(qint64 pid, const QString &title)
{
    const std::vector<unsigned long> windows = ShownWindows(title, pid);
    return windows.empty() ? 0 : windows.front();
}

// The window of that title of the process pid holds the X focus, within a time a loaded machine meets.
::testing::AssertionResult HoldsTheKeys(qint64 pid, const QString &title)
{
    const unsigned long window = WindowOf(pid, title);
    if (window == 0)
        return ::testing::AssertionFailure() << title.toStdString() << " is not shown";
    if (!QTest::qWaitFor([&] { return FocusedWindow() == window; }, kLoadedWaitMs))
        return ::testing::AssertionFailure() << "the X focus is on " << FocusedWindow() << ", not on "
                                             << title.toStdString() << " " << window;
    return ::testing::AssertionSuccess();
}

// The pointer is put at x, y, and no window lies under it there: the bare screen. (A synced move to where the
// pointer already is waits for a motion that never comes.)
bool PointerRestsOnBareScreen(int x, int y)
{
    if (QProcess::execute("xdotool", {"mousemove", QString::number(x), QString::number(y)}) != 0)
        return false;
    const QString rests = QString("eval $(xdotool getmouselocation --shell) && [ \"$X $Y\" = '%1 %2' ] && "
                                  "xwininfo -id \"$WINDOW\" | grep -q '(the root window)'")
                              .arg(x)
                              .arg(y);
    return QTest::qWaitFor([&] { return QProcess::execute("sh", {"-c", rests}) == 0; }, kLoadedWaitMs);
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
    RunningLumora lumora(settings, dir.path("lumora.log"), dialog.switches);
    ASSERT_TRUE(WaitForWindow(dialog.keeper)) << lumora.Process().readAll().toStdString();
    ASSERT_TRUE(WaitForWindow(kProjection)) << "the projection on the second monitor";
    // The bottom right corner of the first monitor: the main window stands clear of it.
    ASSERT_TRUE(PointerRestsOnBareScreen(1020, 764));
    EXPECT_TRUE(HoldsTheKeys(lumora.Pid(), dialog.keeper)) << "at the start";

    ASSERT_TRUE(dialog.open(lumora.Pid()));
    ASSERT_TRUE(WaitForWindow(dialog.title)) << TempDir::read(dir.path("lumora.log"));
    ASSERT_TRUE(HoldsTheKeys(lumora.Pid(), dialog.title)) << "the dialog has the keys";
    if (dialog.work) {
        ASSERT_TRUE(dialog.work());
    }
    ASSERT_TRUE(AnswerBox(dialog.title, lumora.Pid(), dialog.closeKeys)) << "the dialog closed";

    const QString back = dialog.from.isEmpty() ? dialog.keeper : dialog.from;
    EXPECT_TRUE(HoldsTheKeys(lumora.Pid(), back)) << "after the dialog";
    // What stays drawn: the main window beside the projection, or a projector PC's black wall alone.
    const auto stays = [&](const QImage &shot) {
        return dialog.keeper == kMain ? ShowsDrawing(shot) : DrawnColours(shot) == 1u;
    };
    const QImage after =
        ShootScreenShowing(QString("keyboard-after-%1-%2.png").arg(dialog.name, desktop.name), stays);
    ASSERT_FALSE(after.isNull());
    EXPECT_TRUE(stays(after)) << DrawnColours(after) << " colours: the main window beside the projection, or the "
                                                        "black wall alone once the box is gone";
    if (!dialog.from.isEmpty()) {
        ASSERT_TRUE(Keys("Escape"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !WindowShown(dialog.from); }, kLoadedWaitMs));
        EXPECT_TRUE(HoldsTheKeys(lumora.Pid(), dialog.keeper)) << "after the dialog it was opened from";
    }

    // The pointer still on the bare screen.
    EXPECT_TRUE(dialog.end(lumora)) << "the keys did not reach " << dialog.keeper.toStdString();
    EXPECT_EQ(lumora.Process().exitCode(), 0) << TempDir::read(dir.path("lumora.log"));
}

// Alt+V, "Vége", in the main window.
bool EndByAltV(RunningLumora &lumora)
{
    return Keys("alt+v") && Ends(lumora.Process(), kLoadedWaitMs);
}

// Esc on the wall, "Igen" to "Program vége?".
bool EndByEscYes(RunningLumora &lumora)
{
    return Keys("Escape") && WaitForWindow(kQuestion) && AnswerBox(kQuestion, lumora.Pid(), "alt+i") &&
           Ends(lumora.Process(), kLoadedWaitMs);
}

std::function<bool(qint64)> HotKey(const char *keys)
{
    return [keys](qint64 pid) { return PressIn(kMain, keys, pid); };
}

class uMainServicesX11 : public ::testing::TestWithParam<std::tuple<tDialog, tDesktop>> {};

} // namespace

TEST_P(uMainServicesX11, AfterADialogTheWindowItWasOpenedFromHasTheKeys)
{
    const ::testing::TestInfo &test = *::testing::UnitTest::GetInstance()->current_test_info();
    const auto [dialog, desktop] = GetParam();
    OnXorg(QString("%1.%2").arg(test.test_suite_name(), test.name()),
           [dialog, desktop] { KeyboardBackAfterTheDialog(dialog, desktop); }, RunTestOnTwoMonitors);
}

// The settings dialog closed with OK (Enter: its default button); the song-order editor, made for each use,
// closed with Esc; the song search closed each of its three ways, with a hit found for the two that take it; a
// folder chosen in the settings' folder chooser, then the settings cancelled; and the end question of a projector
// PC, "Nem" to it.
INSTANTIATE_TEST_SUITE_P(
    uMainServicesX11, uMainServicesX11,
    ::testing::Combine(
        ::testing::Values(
            tDialog{"settingsOk", {}, kMain, HotKey("alt+b"), kSettings, nullptr, "Return", {}, EndByAltV},
            tDialog{"songOrderEditorEsc", {}, kMain, HotKey("alt+m"), "^Énekrend módosítása$", nullptr, "Escape", {},
                    EndByAltV},
            tDialog{"searchEsc", {}, kMain, ClickSearchButton, "^Énekek keresése$", nullptr, "Escape", {}, EndByAltV},
            tDialog{"searchListaba", {}, kMain, ClickSearchButton, "^Énekek keresése$", SearchATerm, "alt+l", {},
                    EndByAltV},
            tDialog{"searchMegjelenites", {}, kMain, ClickSearchButton, "^Énekek keresése$", SearchATerm, "alt+m",
                    {}, EndByAltV},
            tDialog{"folderChosen", {}, kMain, OpenFolderChooser, "^Válassza ki a hálózati könyvtárat:$",
                    TypeAFolder, "Return", kSettings, EndByAltV},
            tDialog{"projectorPcEndQuestionNem", {"/VETITO"}, kProjection, [](qint64) { return Keys("Escape"); },
                    kQuestion, nullptr, "alt+n", {}, EndByEscYes}),
        ::testing::Values(tDesktop{"noWindowManager", false}, tDesktop{"openbox", true})),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });
