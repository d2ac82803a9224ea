#include "links/uNetwork.h"

#include "core/uGlobals.h"
#include "core/uRemoteCmds.h"
#include "links/uNetBaseIO.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct RecordingHost : tNetworkHost {
    std::vector<std::string> errors;
    int resized = 0, projectorOn = 0, projectorOff = 0, closed = 0;
    void ShowError(const std::string &text) override { errors.push_back(text); }
    void ResizePreview() override { ++resized; }
    void ProjectorOn() override { ++projectorOn; }
    void ProjectorOff() override { ++projectorOff; }
    void CloseProgramRemotely() override { ++closed; }
};

// A clock the test moves; every look moves it on by step.
struct SteppedClock : tFrameClock {
    mutable uint32_t now = 1000;
    uint32_t step = 0;
    uint32_t NowMs() const override { return now += step; }
};

uint16_t FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One PC of the show: its settings, projection window and link hub, as the start-up wires them.
struct Pc {
    tGlobals globals;
    RecordingHost host;
    std::unique_ptr<tNetwork> hub;
    std::unique_ptr<tProjektedForm> form;

    Pc(int32_t role, const std::function<void(tGlobals &)> &setup, const tFrameClock &clock = SteadyFrameClock())
    {
        globals.SetRole(role);
        globals.SetHasNet(true);
        setup(globals);
        hub = std::make_unique<tNetwork>(globals, clock);
        hub->FollowSettings();
        form = CreateProjektedForm(globals, nullptr);
        form->resize(640, 480);
        form->ApplySettings();
        hub->SetProjection(&form->Logic());
        hub->SetHost(&host);
        hub->ApplyNetSettings();
    }
    ~Pc() { hub->SetProjection(nullptr); }
    tProjektion &Projection() { return form->Logic(); }
    // The projected frame holds some pixel of colour (the composed frame is drawn in 32-bit RGB).
    bool FrameHas(QRgb colour)
    {
        const QImage frame = Projection().Frame().ComposedFrame().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if ((frame.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                    return true;
        return false;
    }
    std::string ShownTitle()
    {
        const tTxBase *item = Projection().CurrentItem();
        return item ? item->Name : std::string();
    }
};

std::unique_ptr<tLiteral> Slide(const std::string &title, const std::string &line)
{
    auto slide = std::make_unique<tLiteral>();
    slide->Name = title;
    slide->Lines = {line};
    return slide;
}

std::string Picture(const TempDir &dir, const std::string &name, QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    const std::string path = dir.path(name);
    image.save(QString::fromStdString(path));
    return path;
}

bool WaitFor(const std::function<bool()> &done, int ms = 5000)
{
    return QTest::qWaitFor(done, ms);
}

// White text on blue for the controller's slides.
void ShowOn(Pc &controller, const tTxBase *item)
{
    tCommonProperties &props = controller.Projection().CurrentProps();
    props = ProfileDisplayProperties(controller.globals.Profil());
    props.BkColor = 0x800000;
    props.TxColor = 0xFFFFFF;
    controller.Projection().SetCurrentItem(item);
}

class uNetwork : public ::testing::TestWithParam<bool> {
protected:
    ScriptedUiScope ui;
    TempDir dir;
    uint16_t port = FreePort();

    std::unique_ptr<Pc> Controller(int links = 1, const std::vector<uint16_t> &ports = {})
    {
        return std::make_unique<Pc>(PcRole::Controller, [&](tGlobals &g) {
            g.SetNetOnIP(GetParam());
            g.SetNetDir(dir.path());
            g.SetSerialOnProj(false);
            for (int i = 1; i <= links; ++i) {
                g.SetIPnum(i, "127.0.0.1");
                g.SetIPport(i, ports.empty() ? port : ports[size_t(i - 1)]);
            }
        });
    }
    std::unique_ptr<Pc> Projector(uint16_t on = 0, const std::string &setup = {})
    {
        return std::make_unique<Pc>(PcRole::Projector, [&](tGlobals &g) {
            g.SetNetOnIP(GetParam());
            g.SetNetDir(dir.path());
            g.SetRecIPport(on ? on : port);
            g.SetShutdownCmd(setup.empty() ? "/bin/true" : setup);
        });
    }
    static bool Linked(Pc &controller, Pc &projector)
    {
        return WaitFor([&] { return controller.hub->GetLink(1).Connected() && projector.hub->GetLink(1).Connected(); });
    }
};

INSTANTIATE_TEST_SUITE_P(Transport, uNetwork, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Tcp" : "Folder"; });

TEST_P(uNetwork, ProjectorShowsTextPicturesBlankAndLock)
{
    auto projector = Projector();
    auto controller = Controller();
    if (GetParam()) {
        ASSERT_TRUE(Linked(*controller, *projector));
    }
    controller->Projection().SetProjecting(true);

    // A text slide: the projector shows it in the controller's colours.
    auto first = Slide("Első", "Győzelmet vett Jézus");
    ShowOn(*controller, first.get());
    ASSERT_TRUE(WaitFor([&] { return projector->ShownTitle() == "Első" && projector->Projection().Projecting(); }));
    ASSERT_TRUE(WaitFor([&] { return projector->FrameHas(qRgb(0, 0, 0x80)) && projector->FrameHas(qRgb(255, 255, 255)); }));

    // A picture slide.
    tKep picture;
    picture.Name = Picture(dir, "red.png", Qt::red);
    ShowOn(*controller, &picture);
    ASSERT_TRUE(WaitFor([&] { return projector->Projection().CurrentItem() == nullptr && projector->FrameHas(qRgb(255, 0, 0)); }));
    EXPECT_EQ(projector->hub->ReceivedPicture().size(), QSize(40, 30));

    // Blank, with the controller's blank picture.
    controller->globals.SetBlankPicFile(Picture(dir, "green.png", Qt::green));
    controller->Projection().SetProjecting(false);
    ASSERT_TRUE(WaitFor([&] { return !projector->Projection().Projecting() && !projector->hub->ReceivedBlank().isNull(); }));
    ASSERT_TRUE(WaitFor([&] { return projector->FrameHas(qRgb(0, 255, 0)); }));

    // Locked: a new slide waits on the controller, and so on the projector, until the lock is released.
    controller->Projection().SetProjecting(true);
    ShowOn(*controller, first.get());
    ASSERT_TRUE(WaitFor([&] { return projector->ShownTitle() == "Első" && projector->Projection().Projecting(); }));
    controller->Projection().SetLocked(true);
    auto second = Slide("Második", "örvendezzünk");
    ShowOn(*controller, second.get());
    controller->Projection().SetProjecting(false); // a later state shows that everything before it arrived
    ASSERT_TRUE(WaitFor([&] { return !projector->Projection().Projecting(); }));
    EXPECT_EQ(projector->ShownTitle(), "Első");
    controller->Projection().SetLocked(false);
    ASSERT_TRUE(WaitFor([&] { return projector->ShownTitle() == "Második"; }));
}

TEST_P(uNetwork, TheEndCommandReachesThreeProjectorsWithinTheLimit)
{
    if (!GetParam())
        GTEST_SKIP() << "over the folder all projectors share one folder";
    const std::vector<uint16_t> ports{FreePort(), FreePort(), FreePort()};
    std::vector<std::unique_ptr<Pc>> projectors;
    for (uint16_t p : ports)
        projectors.push_back(Projector(p));
    auto controller = Controller(3, ports);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WaitFor([&] { return controller->hub->GetLink(i + 1).Connected(); }));

    QElapsedTimer elapsed;
    elapsed.start();
    controller->hub->SendRemoteCommand(CmdCloseProgram + CmdKeepProjectorOn);
    EXPECT_LT(elapsed.elapsed(), tNetwork::kEndCommandWaitMs);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(controller->hub->GetLink(i + 1).SentStates(), 0u);
    for (auto &p : projectors) {
        ASSERT_TRUE(WaitFor([&] { return p->host.closed == 1; }));
        EXPECT_EQ(p->host.projectorOff, 0); // asked to leave the projector on
    }
    // A second end command in the same run is not obeyed again.
    const uint64_t sent = controller->hub->GetLink(1).SentStates();
    controller->hub->SendRemoteCommand(CmdCloseProgram);
    ASSERT_GT(controller->hub->GetLink(1).SentStates(), sent);
    QTest::qWait(50);
    EXPECT_EQ(projectors[0]->host.closed, 1);
}

TEST_P(uNetwork, AFailedSwitchOffIsReportedAndTheProgramStillEnds)
{
    auto projector = Projector(0, "/bin/false");
    auto controller = Controller();
    if (GetParam()) {
        ASSERT_TRUE(Linked(*controller, *projector));
    }
    controller->hub->SendRemoteCommand(CmdShutdownPc);
    ASSERT_TRUE(WaitFor([&] { return projector->host.closed == 1; }));
    EXPECT_EQ(projector->host.projectorOff, 1);
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].caption, "Shutdown failed");
    EXPECT_EQ(ui.ui.shown[0].text.rfind("Nem sikerül a rendszert leállítani!\rShutdownCmd: ", 0), 0u);
    EXPECT_EQ(ui.ui.shown[0].flags & MsgIcons::IconMask, MsgIcons::Stop);
}

TEST_P(uNetwork, AReconnectAfterTheProjectorWasKilledResumes)
{
    if (!GetParam())
        GTEST_SKIP() << "a folder link has no connection to lose";
    auto projector = Projector();
    auto controller = Controller();
    ASSERT_TRUE(Linked(*controller, *projector));
    projector.reset();
    ASSERT_TRUE(WaitFor([&] { return !controller->hub->GetLink(1).Connected(); }));
    EXPECT_TRUE(WaitFor([&] { return !controller->host.errors.empty(); }));

    projector = Projector();
    auto slide = Slide("Újra", "itt vagyunk");
    ShowOn(*controller, slide.get());
    controller->hub->GetLink(1).findChild<QTimer *>("LinkTimer")->start(10); // the reconnect is due
    ASSERT_TRUE(Linked(*controller, *projector));
    // The connect handling sends the slide shown at once.
    ASSERT_TRUE(WaitFor([&] { return projector->ShownTitle() == "Újra"; }));
    EXPECT_EQ(controller->host.errors.back(), "");
}

TEST_P(uNetwork, AStateRecordSentToAControllerDoesNothing)
{
    if (!GetParam())
        GTEST_SKIP() << "over the folder a controller takes only the size file";
    auto projector = Projector();
    auto controller = Controller();
    ASSERT_TRUE(Linked(*controller, *projector));
    const int32_t colour = controller->globals.GetBkColor();
    tNetStateRec record;
    record.BkColor = colour + 1;
    record.Command = CmdCloseProgram;
    projector->hub->GetLink(1).SendState(record);
    record.Command = 0;
    projector->hub->GetLink(1).SendState(record);
    const int resized = controller->host.resized;
    projector->hub->GetLink(1).SendScrSize({800, 600, false}); // answered after the states were handled
    ASSERT_TRUE(WaitFor([&] { return controller->host.resized > resized; }));
    QTest::qWait(20);
    EXPECT_EQ(controller->globals.GetBkColor(), colour);
    EXPECT_EQ(controller->host.closed, 0);
}

TEST_P(uNetwork, AProjectorKeepsOneAllowedControllerAtATime)
{
    if (!GetParam())
        GTEST_SKIP() << "addresses only matter over TCP";
    auto projector = Projector();
    auto first = Controller();
    ASSERT_TRUE(Linked(*first, *projector));
    auto second = Controller();
    ASSERT_TRUE(WaitFor([&] { return second->hub->GetLink(1).Connected(); }));
    ASSERT_TRUE(WaitFor([&] { return !first->hub->GetLink(1).Connected(); }));
    auto slide = Slide("Második vezérlő", "szól");
    second->Projection().SetProjecting(true);
    ShowOn(*second, slide.get());
    ASSERT_TRUE(WaitFor([&] { return projector->ShownTitle() == "Második vezérlő"; }));

    projector->globals.SetRecIPallowed("192.0.2.7, 198.51.100.1");
    ASSERT_TRUE(WaitFor([&] { return !second->hub->GetLink(1).Connected(); }));
    second->hub->GetLink(1).findChild<QTimer *>("LinkTimer")->start(10);
    ASSERT_TRUE(WaitFor([&] { return projector->hub->GetLink(1).ErrorText().find("nem engedélyezett") != std::string::npos; }));
    projector->globals.SetRecIPallowed("127.0.0.1");
    ASSERT_TRUE(WaitFor([&] { return second->hub->GetLink(1).Connected() && projector->hub->GetLink(1).Connected(); }));
}

TEST_P(uNetwork, TheBrokerNeverRunsACommand)
{
    auto projector = Projector();
    tNetStateRec record;
    record.FontSize = 50;
    record.Command = CmdCloseProgram;
    projector->hub->ApplyRemoteState(record);
    record.Command = CmdProjectorOn; // the settings are still taken, the projector is not switched on
    projector->hub->ApplyRemoteState(record);
    QTest::qWait(20);
    EXPECT_EQ(projector->host.closed, 0);
    EXPECT_EQ(projector->host.projectorOn, 0);
    EXPECT_EQ(projector->globals.GetFontSize(), 50);
}

TEST_P(uNetwork, ConnectsOfOneBurstShareOneSwitchOnAnswer)
{
    SteppedClock clock;
    ui.ui.answers = {MsgResult::Yes};
    auto projector = Projector();
    Pc controller(PcRole::Controller, [&](tGlobals &g) {
        g.SetNetOnIP(GetParam());
        g.SetNetDir(dir.path());
        g.SetSerialOnProj(true);
        g.SetSerialNetAskOn(true);
        for (int i = 1; i <= 6; ++i) { // over TCP only link 1 finds a projector; over the folder all six connect
            g.SetIPnum(i, "127.0.0.1");
            g.SetIPport(i, port);
        }
    }, clock);
    ASSERT_TRUE(WaitFor([&] { return projector->host.projectorOn > 0; }));
    QTest::qWait(50);
    EXPECT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].text, "Bekapcsoljuk a projektort?");
    // A connect after the burst asks again.
    clock.now += tNetwork::kConnectBurstMs;
    ui.ui.answers = {MsgResult::No};
    controller.hub->GetLink(1).StartSending(tNetLinkConfig{GetParam(), dir.path(), "127.0.0.1", port});
    ASSERT_TRUE(WaitFor([&] { return ui.ui.shown.size() == 2; }));
}

} // namespace

// A port outside 1..65535 would wrap into another port, or into 0 (any free port): the link refuses it.
TEST_P(uNetwork, PortsOutsideTheTcpRangeAreRefusedWithAnErrorText)
{
    if (!GetParam())
        GTEST_SKIP() << "ports only matter over TCP";
    const Pc projector(PcRole::Projector, [](tGlobals &g) { g.SetRecIPport(70000); });
    const Pc controller(PcRole::Controller, [](tGlobals &g) {
        g.SetIPnum(1, "127.0.0.1");
        g.SetIPport(1, 0);
    });
    EXPECT_EQ(projector.hub->GetLink(1).ErrorText(), "1.IP hiba: érvénytelen port: 70000");
    EXPECT_EQ(controller.hub->GetLink(1).ErrorText(), "1.IP hiba: érvénytelen port: 0");
}
