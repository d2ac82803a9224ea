// A projector PC started with "/VETITO" on a shared folder that is wrong for it: one that does not exist, and one
// its account may read but not change. Its main window is hidden, so its wall writes the link's error, small,
// and its debug log has it; once the folder is right and the program started again, the controller's slides
// come and the error is gone. The real program under Xvfb, run as another user when the tests run as root (who
// may change any folder); the wall is photographed.
#include "core/uGlobals.h"
#include "tests/links/LinkedPc.h"
#include "tests/support/RunningLumora.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WallNotice.h"
#include "tests/support/XvfbRun.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace {

const QString kProjection = "^Lumora vetítés$";
constexpr uid_t kNobody = 65534;

struct tWrongFolder {
    const char *name;
    bool made;         // it exists, but the projector PC's account may only read it
    const char *error; // what the wall and the log say
};
void PrintTo(const tWrongFolder &folder, std::ostream *os) { *os << folder.name; }

class ProjectorPcWallX11 : public ::testing::TestWithParam<tWrongFolder> {};

// Root may change any folder: the projector PC runs as nobody then, in a home of its own under dir, which every
// user may reach. Otherwise it runs as the test's own user.
std::optional<tOtherUser> ProjectorAccount(const TempDir &dir)
{
    if (::geteuid() != 0)
        return std::nullopt;
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const std::string home = dir.path("home");
    QDir().mkdir(QStr(home));
    EXPECT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
    return tOtherUser{kNobody, home};
}

// The settings of a projector PC on the folder: the local network on, through the shared folder; owned by the
// projector PC's account.
std::string FolderSettings(const TempDir &dir, const std::string &folder, const std::optional<tOtherUser> &user)
{
    dir.write("settings/registry.reg", "Windows Registry Editor Version 5.00\n\n[Software\\Lumora]\n"
                                       "\"MqttId\"=dword:000186a0\n\"HasNet\"=dword:00000001\n"
                                       "\"NetOnIP\"=dword:00000000\n\"NetDir\"=\"" + folder + "\"\n");
    const std::string settings = dir.path("settings");
    for (const std::string &path : {settings, settings + "/registry.reg"})
        if (user && ::chown(path.c_str(), user->uid, user->uid) != 0)
            ADD_FAILURE() << "the projector PC's account cannot have " << path;
    return settings;
}

// The controller's slide, yellow on blue: the notice's white is not in it.
void ShowSlide(Pc &controller, const tTxBase *slide)
{
    controller.Projection().SetProjecting(true);
    tCommonProperties &props = controller.Projection().CurrentProps();
    props = ProfileDisplayProperties(controller.globals.Profil());
    props.BkColor = 0x800000;
    props.TxColor = 0x00FFFF;
    controller.Projection().SetCurrentItem(slide);
}

bool ShowsTheSlide(const QImage &wall)
{
    return ImageHas(wall, qRgb(0, 0, 0x80)) && ImageHas(wall, qRgb(255, 255, 0));
}

} // namespace

TEST_P(ProjectorPcWallX11, WritesTheLinkErrorOnTheWallUntilTheFolderIsRightThenShowsTheSlides)
{
    if (::geteuid() == 0 && !QFileInfo::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "root runs the projector PC as another user, through setpriv";
    const tWrongFolder wrong = GetParam();
    RunInXSession(CurrentTestName(), [&wrong] {
        namespace fs = std::filesystem;
        TempDir dir;
        const PrivateRuntimeFolder runtime(dir);
        const std::optional<tOtherUser> user = ProjectorAccount(dir);
        const std::string logs = user ? user->home : dir.path();
        const std::string folder = dir.path("lnf");
        if (wrong.made) {
            ASSERT_TRUE(QDir().mkdir(QStr(folder)));
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        }
        const std::string settings = FolderSettings(dir, folder, user);
        {
            const std::string log = logs + "/wrong.log";
            RunningLumora projector(settings, log, {"/VETITO"}, user);
            ASSERT_TRUE(WaitForWindow(kProjection)) << projector.Process().readAll().toStdString();
            const QImage wall = ShootScreenShowing(QString("projector-wall-%1-error.png").arg(wrong.name), ShowsNotice);
            EXPECT_TRUE(ShowsNotice(wall)) << "the wall writes the link's error at its bottom left\n"
                                           << TempDir::read(log);
            EXPECT_TRUE(LogSays(log, std::string("Network: link 1: ") + wrong.error)) << TempDir::read(log);
        }

        // The folder made right, as the person setting the PC up makes it, and the program started again.
        if (!wrong.made) {
            ASSERT_TRUE(QDir().mkdir(QStr(folder)));
        }
        fs::permissions(folder, fs::perms::all);
        const std::string log = logs + "/right.log";
        RunningLumora projector(settings, log, {"/VETITO"}, user);
        ASSERT_TRUE(WaitForWindow(kProjection)) << projector.Process().readAll().toStdString();
        ScriptedUiScope ui;
        Pc controller(PcRole::Controller, [&folder](tGlobals &g) {
            g.SetNetOnIP(false);
            g.SetNetDir(folder);
            g.SetSerialOnProj(false);
        });
        const auto slide = Slide("Első", "Győzelmet vett Jézus");
        ShowSlide(controller, slide.get());
        const QImage wall = ShootScreenShowing(QString("projector-wall-%1-slide.png").arg(wrong.name), ShowsTheSlide);
        EXPECT_TRUE(ShowsTheSlide(wall)) << "the controller's slide, yellow on blue\n" << TempDir::read(log);
        EXPECT_FALSE(ShowsNotice(wall)) << "no error on the wall";
        EXPECT_EQ(TempDir::read(log).find("Network: link"), std::string::npos) << TempDir::read(log);
        EXPECT_EQ(projector.Process().state(), QProcess::Running);
    }, [](const QString &testName) { return RunTestUnderXvfb(testName, "1024x768x24"); });
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ProjectorPcWallX11,
    ::testing::Values(tWrongFolder{"Missing", false, "Érvénytelen hálózati könyvtár!"},
                      tWrongFolder{"ReadOnly", true,
                                   "Érvénytelen hálózati könyvtár! A vetítő gép fiókjának írási jog kell a "
                                   "könyvtárhoz."}),
    [](const auto &info) { return std::string(info.param.name); });
