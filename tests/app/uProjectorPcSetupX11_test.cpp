// A projector PC set up as a volunteer sets it up on the wall PC: Lumora started normally, the settings dialog's
// "Helyi hálózat" page, "Direkt TCP/IP-s" and "IP port vetítésnél" (with the role left as it is, or with
// "Hálózatban: /VETITO" chosen too), OK. Then the real program started with "/VETITO" on that settings folder
// accepts a controller on the port and shows its slide on the wall. Under Xvfb, without a window manager and
// with one; the page and the wall are photographed.
#include "core/uGlobals.h"
#include "setup/uSetupForm.h"
#include "tests/links/LinkedPc.h"
#include "tests/setup/ProjectorPcSetup.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/RunningLumora.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XvfbRun.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct tWay {
    const char *name;
    bool chooseVetito;
    bool windowManager;
};
void PrintTo(const tWay &way, std::ostream *os) { *os << way.name; }

class ProjectorPcSetupX11 : public ::testing::TestWithParam<tWay> {};

// The dialog run on the wall PC, a copy started normally, on the settings folder; the page is photographed.
void SetUpTheWallPc(const std::string &settingsFolder, uint16_t port, const tWay &way)
{
    ScriptedDialogs dialogs;
    ScriptedUiScope ui;
    tGlobals wall;
    wall.SetRegistryFile(settingsFolder + "/registry.reg");
    ASSERT_TRUE(wall.LoadFromRegistry());
    wall.StartAs(PcRole::StandAlone);
    tSetupForm form(wall);
    QImage page;
    dialogs.steps.push_back([&](QDialog &d) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d, kLoadedWaitMs));
        SetUpProjectorPc(d, port, way.chooseVetito);
        EXPECT_TRUE(QTest::qWaitFor([&] { return DrawnColours(page = d.grab().toImage()) > 8u; }, kLoadedWaitMs))
            << "the page is drawn";
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());
    EXPECT_TRUE(ui.ui.shown.empty()) << ui.ui.shown.front().text;
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath() + "/lumora-shots");
    QDir().mkpath(folder);
    ASSERT_FALSE(page.isNull());
    page.save(folder + QString("/projector-pc-setup-%1.png").arg(way.name));
}

} // namespace

TEST_P(ProjectorPcSetupX11, TheWallPcListensAndShowsTheSlideOnceStartedWithVetito)
{
    const tWay way = GetParam();
    RunInXSession(CurrentTestName(), [&way] {
        TempDir dir;
        const PrivateRuntimeFolder runtime(dir);
        std::unique_ptr<tWindowManager> wm;
        if (way.windowManager) {
            wm = std::make_unique<tWindowManager>();
            ASSERT_TRUE(wm->Running()) << "no window manager";
        }
        const std::string settings = QuietSettingsFolder(dir, "settings");
        const uint16_t port = FreePort();
        ASSERT_NO_FATAL_FAILURE(SetUpTheWallPc(settings, port, way));

        RunningLumora projector(settings, dir.path("projector.log"), {"/VETITO"});
        ASSERT_TRUE(WaitForWindow("^Lumora vetítés$")) << projector.Process().readAll().toStdString();
        ScriptedUiScope ui;
        Pc controller(PcRole::Controller, [port](tGlobals &g) {
            g.SetNetOnIP(true);
            g.SetSerialOnProj(false);
            g.SetIPnum(1, "127.0.0.1");
            g.SetIPport(1, port);
        });
        // A refused connection is tried again on the link's own timer, a little over five seconds later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.hub->GetLink(1).Connected(); }, kLoadedWaitMs))
            << "the projector PC accepts no connection on port " << port << "\n"
            << TempDir::read(dir.path("projector.log"));

        controller.Projection().SetProjecting(true);
        const auto slide = Slide("Első", "Győzelmet vett Jézus");
        ShowOn(controller, slide.get());
        const QString shot = QString("projector-pc-setup-%1-wall.png").arg(way.name);
        QImage wall;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            wall = ShootScreen(shot);
            return ImageHas(wall, qRgb(0, 0, 0x80)) && ImageHas(wall, qRgb(255, 255, 255));
        }, kLoadedWaitMs)) << "the wall shows the controller's slide, white on blue";
        EXPECT_EQ(projector.Process().state(), QProcess::Running);
    }, [](const QString &testName) { return RunTestUnderXvfb(testName, "1024x768x24"); });
}

INSTANTIATE_TEST_SUITE_P(Ways, ProjectorPcSetupX11,
                         ::testing::Values(tWay{"RoleLeftAsItIs", false, false}, tWay{"VetitoChosenToo", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });
