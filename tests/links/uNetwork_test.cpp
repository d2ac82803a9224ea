#include "links/uNetwork.h"

#include "core/uGlobals.h"
#include "core/uRemoteCmds.h"
#include "core/uRoutines.h"
#include "links/uNetBaseIO.h"
#include "bench/PeakRss.h"
#include "links/uNetBase.h"
#include "links/uNetBytes.h"
#include "platform/uWriterWatch.h"
#include "store/uTxTar.h"
#include "tests/links/ChildProcess.h"
#include "tests/links/InPlaceWriter.h"
#include "tests/links/LinkedPc.h"
#include "tests/links/TextsOnlyEvents.h"
#include "tests/support/BindMount.h"
#include "tests/support/HugeWord.h"
#include "tests/support/NoticeFlood.h"
#include "tests/links/LogCapture.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WallNotice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QImage>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <ostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// A clock the test moves; every look moves it on by step.
struct SteppedClock : tFrameClock {
    mutable uint32_t now = 1000;
    uint32_t step = 0;
    uint32_t NowMs() const override { return now += step; }
};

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

// A word, a title or a next line from the controller longer than any slide could show: the projector keeps only
// what a slide could show of it, draws exactly what the whole part would have drawn, and shows the next slide.
TEST_P(uNetwork, AHugeWordTitleOrNextLineIsShownCutAndTheNextSlideRightAfter)
{
    struct Case {
        const char *name;
        std::string title, line, next;
    };
    const Case cases[] = {
        {"word", "Szó", HugeWord(kNetMaxLinesBytes + 1000), ""},
        {"title", HugeWord(kNetMaxRowBytes + 100), "Győzelmet vett Jézus", ""},
        {"next line", "Kórus", "Győzelmet vett Jézus", HugeWord(kNetMaxRowBytes + 100)},
    };
    auto projector = Projector();
    auto controller = Controller();
    if (GetParam()) {
        ASSERT_TRUE(Linked(*controller, *projector));
    }
    controller->globals.SetKorusMode(true); // the next line goes out with the slide
    controller->Projection().SetProjecting(true);
    ASSERT_TRUE(WaitFor([&] { return projector->Projection().Projecting(); }));
    for (const Case &c : cases) {
        tLiteral huge;
        huge.Name = c.title;
        huge.Lines = {c.line};
        controller->Projection().SetNextLine(c.next);
        ShowOn(*controller, &huge);
        const std::string title(CutUtf8View(c.title, kNetMaxRowBytes));
        ASSERT_TRUE(WaitFor([&] { return projector->ShownTitle() == title; }, 20000)) << c.name;
        const auto *kept = dynamic_cast<const tLiteral *>(projector->Projection().CurrentItem());
        ASSERT_TRUE(kept && kept->Lines.size() == 1) << c.name;
        EXPECT_EQ(kept->Lines[0], CutUtf8View(c.line, kNetMaxLinesBytes)) << c.name;
        EXPECT_EQ(projector->Projection().NextLine(), CutUtf8View(c.next, kNetMaxRowBytes)) << c.name;
        const QImage received = projector->Projection().Frame().BackBuffer().copy();
        ASSERT_TRUE(ImageHas(received, qRgb(255, 255, 255))) << c.name << ": the text is drawn";

        // The same slide drawn whole on the projector draws the same pixels.
        projector->Projection().SetNextLine(c.next);
        projector->Projection().SetCurrentItem(&huge);
        EXPECT_TRUE(projector->Projection().Frame().BackBuffer() == received) << c.name;

        auto after = Slide(std::string("Utána ") + c.name, "kicsi");
        controller->Projection().SetNextLine("");
        ShowOn(*controller, after.get());
        ASSERT_TRUE(WaitFor([&] { return projector->ShownTitle() == after->Name; })) << c.name;
    }
}

// A slide's or song order's own bold wins over the profile's on the projector PCs as on the controller: the state
// record carries the bold in effect, and the projector draws the slide as the bold or the plain rendering of it.
TEST_P(uNetwork, TheBoldInEffectIsSentAndDrawnOnTheProjector)
{
    constexpr auto inherit = tTriState::Inherit, on = tTriState::On, off = tTriState::Off;
    const struct {
        const char *name;
        bool profile;
        tTriState order, slide;
        bool bold;
    } cases[] = {
        {"profile plain, slide bold", false, inherit, on, true},
        {"profile plain, slide plain", false, inherit, off, false},
        {"profile plain, slide inherits", false, inherit, inherit, false},
        {"profile bold, slide bold", true, inherit, on, true},
        {"profile bold, slide plain", true, inherit, off, false},
        {"profile bold, slide inherits", true, inherit, inherit, true},
        {"profile plain, song order bold", false, on, inherit, true},
        {"profile bold, song order plain", true, off, inherit, false},
    };
    auto projector = Projector();
    auto controller = Controller();
    if (GetParam()) {
        ASSERT_TRUE(Linked(*controller, *projector));
    }
    controller->Projection().SetProjecting(true);
    int32_t fontSize = 30;
    for (const auto &c : cases) {
        // The main window resolves the slide's properties over the song order's and the profile's.
        controller->globals.SetDefCharAttribs(c.profile ? 1 : 0);
        tCommonProperties order;
        order.FontBold = static_cast<uint8_t>(c.order);
        tTxListItemProperties row;
        row.FontBold = static_cast<uint8_t>(c.slide);
        tCommonProperties &props = controller->Projection().CurrentProps();
        props = ResolveDisplayProperties(ProfileDisplayProperties(controller->globals.Profil()), order, &row);
        props.BkColor = 0x800000;
        props.TxColor = 0xFFFFFF;
        props.FontSize = ++fontSize; // tells this slide's state record from the ones before
        auto slide = Slide(c.name, "Győzelmet vett Jézus");
        controller->Projection().SetCurrentItem(slide.get());
        const QByteArray record = FillStateRec(controller->globals, controller->Projection(), 0).Encode();
        EXPECT_EQ(record[348], c.bold ? 1 : 0) << c.name;

        ASSERT_TRUE(WaitFor([&] {
            return projector->ShownTitle() == c.name && projector->globals.GetFontSize() == fontSize;
        })) << c.name << ": the projector shows \"" << projector->ShownTitle() << "\" at font size "
            << projector->globals.GetFontSize();
        tProjektion &shown = projector->Projection();
        const QImage received = shown.Frame().BackBuffer().copy();
        // The same slide drawn on the projector bold and plain.
        std::array<QImage, 2> drawn;
        for (const bool bold : {false, true}) {
            shown.CurrentProps().FontBold = static_cast<uint8_t>(bold ? on : off);
            shown.SetCurrentItem(slide.get());
            drawn[bold] = shown.Frame().BackBuffer().copy();
        }
        ASSERT_NE(drawn[false], drawn[true]) << c.name;
        EXPECT_TRUE(received == drawn[c.bold]) << c.name << ": drawn " << (c.bold ? "plain" : "bold");
    }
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

namespace {

// Ends the program with a failure when it is still running after the limit: a GUI thread held in the system (by
// a FIFO, or by reading /dev/zero) cannot be woken from a test.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : m_thread([this, limit, what = std::move(what)] {
              std::unique_lock lock(m_mutex);
              if (!m_wake.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "FAILED: %s: still held after %lld s\n", what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread; // last: it starts once the rest is made
};

// Registers the case that a child copy of this binary runs, when the variable given says it is that child.
template <typename tCase> bool RegisterChildCase(const char *variable, const char *suite, const char *name)
{
    if (qEnvironmentVariableIsEmpty(variable))
        return false;
    ::testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test * { return new tCase; });
    return true;
}

bool Present(const std::string &path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

std::string Text(const std::string &title, const std::string &line)
{
    return "\r" + title + "\r" + line;
}

// A projector PC's settings for the shared folder, without its windows.
void ProjectorOnFolder(tGlobals &globals, const std::string &folder)
{
    globals.SetRole(PcRole::Projector);
    globals.SetHasNet(true);
    globals.SetNetOnIP(false);
    globals.SetNetDir(folder);
}

} // namespace

// A projector PC polling the shared folder during a service, with a FIFO and links to /dev/zero where its files
// belong: its GUI thread is never held and its memory does not grow, and the next good text shows within a tick
// or two while those entries stay.
TEST(uNetworkFolder, AProjectorSkipsEntriesThatAreNoRegularFiles)
{
    const Watchdog watchdog(std::chrono::seconds(20), "the folder projector");
    ScriptedUiScope ui;
    TempDir dir;
    const auto at = [&](tNetFile file) { return tNetFolder(dir.path()).PathOf(file); };
    ASSERT_EQ(mkfifo(at(tNetFile::State).c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", at(tNetFile::Text).c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", at(tNetFile::Pic).c_str()), 0);
    dir.write(NetFileName(tNetFile::PicExt), EncodeExtField("x.png").toStdString());
    Pc projector(PcRole::Projector, [&](tGlobals &g) {
        g.SetNetOnIP(false);
        g.SetNetDir(dir.path());
    });
    ASSERT_TRUE(projector.hub->GetLink(1).Active());
    const tPeakGrowth peak;
    QTest::qWait(10 * tNetIO::kFolderPollMs);
    EXPECT_TRUE(Present(at(tNetFile::State)) && Present(at(tNetFile::Text)) && Present(at(tNetFile::Pic)))
        << "skipped, not deleted";

    std::filesystem::remove(at(tNetFile::Text));
    dir.write(NetFileName(tNetFile::Text), Text("Kicsi", "Győzelmet vett Jézus"));
    ASSERT_TRUE(WaitFor([&] { return projector.ShownTitle() == "Kicsi"; }, 50 * tNetIO::kFolderPollMs));
    EXPECT_TRUE(Present(at(tNetFile::State)) && Present(at(tNetFile::Pic)));
    EXPECT_LT(peak.MB(), 50.0) << "nothing was read from /dev/zero";
}

// A writer that writes the folder's files in place, slowly: over ten polls and more the projector PC shows
// neither the state nor the text it holds open half written, and shows both whole once they are closed.
TEST(uNetworkFolder, AProjectorShowsWhatAWriterWritesInPlaceOnlyOnceItIsClosed)
{
    ScriptedUiScope ui;
    TempDir dir;
    const tNetFolder folder(dir.path());
    Pc projector(PcRole::Projector, [&](tGlobals &g) {
        g.SetNetOnIP(false);
        g.SetNetDir(dir.path());
    });
    int polls = 0;
    auto *timer = projector.hub->GetLink(1).findChild<QTimer *>("LinkTimer");
    ASSERT_TRUE(timer && timer->isActive());
    QObject::connect(timer, &QTimer::timeout, [&polls] { ++polls; });
    tNetStateRec record = FillStateRec(projector.globals, projector.Projection(), 0);
    record.Projecting = true;
    const std::string state = record.Encode().toStdString();
    const std::string line = "Lassan írt sor, és a vége";
    {
        InPlaceWriter stateWriter(folder.PathOf(tNetFile::State));
        InPlaceWriter textWriter(folder.PathOf(tNetFile::Text));
        ASSERT_TRUE(stateWriter.Write(state.substr(0, 100)));
        ASSERT_TRUE(textWriter.Write(Text("Lassan", line.substr(0, 10))));
        ASSERT_TRUE(WaitFor([&] { return polls >= 10; }));
        EXPECT_FALSE(projector.Projection().Projecting());
        EXPECT_EQ(projector.ShownTitle(), "");
        EXPECT_TRUE(Present(folder.PathOf(tNetFile::State)) && Present(folder.PathOf(tNetFile::Text)));
        ASSERT_TRUE(stateWriter.Write(state.substr(100)));
        ASSERT_TRUE(textWriter.Write(line.substr(10)));
    }
    ASSERT_TRUE(WaitFor([&] { return projector.ShownTitle() == "Lassan" && projector.Projection().Projecting(); },
                        50 * tNetIO::kFolderPollMs));
    const auto *shown = dynamic_cast<const tLiteral *>(projector.Projection().CurrentItem());
    ASSERT_TRUE(shown && shown->Lines.size() == 1);
    EXPECT_EQ(std::string(shown->Lines[0]), line);
}

namespace {

constexpr const char *kOtherUserVar = "LUMORA_TEST_OTHER_USER_PROJECTOR";
constexpr uid_t kOtherUser = 65534; // nobody
constexpr const char *kNothingShown = "projecting=0 shown=|";

// The projector PC of the tests below, in a process of its own run as another user than the writer's: once started,
// it says what the main window shows of its links, and then every ten polls of its link what it shows (and whether
// it has received a picture).
class tOtherUserProjector : public ::testing::Test {
    void TestBody() override
    {
        ScriptedUiScope ui;
        const std::string folder = qEnvironmentVariable(kOtherUserVar).toStdString();
        Pc projector(PcRole::Projector, [&](tGlobals &g) {
            g.SetNetOnIP(false);
            g.SetNetDir(folder);
        });
        auto *timer = projector.hub->GetLink(1).findChild<QTimer *>("LinkTimer");
        ASSERT_NE(timer, nullptr);
        int polls = 0;
        QObject::connect(timer, &QTimer::timeout, [&] {
            if (++polls % 10 != 0)
                return;
            const auto *shown = dynamic_cast<const tLiteral *>(projector.Projection().CurrentItem());
            const std::string line = shown && !shown->Lines.empty() ? std::string(shown->Lines[0]) : "";
            std::printf("TICK projecting=%d shown=%s|%s%s\n", int(projector.Projection().Projecting()),
                        projector.ShownTitle().c_str(), line.c_str(),
                        projector.hub->ReceivedPicture().isNull() ? "" : " picture");
            std::fflush(stdout);
        });
        QCoreApplication::processEvents(); // a link's status reaches the main window through a queued call
        const std::string shows = projector.host.errors.empty() ? "" : projector.host.errors.back();
        std::printf("READY uid=%u shows=%s\n", unsigned(::geteuid()), shows.c_str());
        std::fflush(stdout);
        if (timer->isActive())
            QTest::qWait(90000);
    }
};

const bool otherUserProjectorRegistered =
    RegisterChildCase<tOtherUserProjector>(kOtherUserVar, "uNetworkOtherUserProjector", "ShowsWhatItTakes");

std::vector<std::string> Ticks(const std::string &out)
{
    std::vector<std::string> ticks;
    for (size_t at = out.find("TICK "); at != std::string::npos; at = out.find("TICK ", at + 1)) {
        const size_t end = out.find('\n', at);
        if (end == std::string::npos)
            break;
        ticks.push_back(out.substr(at + 5, end - at - 5));
    }
    return ticks;
}

size_t Count(const std::string &out, const std::string &text)
{
    size_t count = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
        ++count;
    return count;
}

// This test binary where another user may run it: a second name for it (or a copy) in a folder of the test's.
std::string RunnableByAll(const TempDir &dir)
{
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string bin = dir.path("links_tests");
    if (::link(self.c_str(), bin.c_str()) != 0)
        std::filesystem::copy_file(self, bin);
    std::filesystem::permissions(bin, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    return bin;
}

// A folder in dir that every user may change, as a projector PC needs its shared folder.
void MakeSharedFolder(const std::string &folder)
{
    ASSERT_TRUE(QDir().mkdir(QStr(folder)));
    std::filesystem::permissions(folder, std::filesystem::perms::all);
}

// The folder in dir that the controller's sender writes on its own disk, and the empty folder that the projector PC
// mounts it at.
void MakeMountFolders(const TempDir &dir, std::string &behind, std::string &folder)
{
    behind = dir.path("behind");
    folder = dir.path("lnf");
    ASSERT_NO_FATAL_FAILURE(MakeSharedFolder(behind));
    ASSERT_TRUE(QDir().mkdir(QStr(folder)));
}

// Starts the projector PC of tOtherUserProjector on folder, from a test run as root, and waits until it is ready.
void StartOtherUserProjector(const TempDir &dir, const std::string &folder, std::unique_ptr<ChildProcess> &child)
{
    namespace fs = std::filesystem;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const std::string home = dir.path("home");
    ASSERT_TRUE(QDir().mkdir(QStr(home)));
    ASSERT_EQ(::chown(home.c_str(), kOtherUser, kOtherUser), 0);
    child = std::make_unique<ChildProcess>(
        "/usr/bin/setpriv",
        std::vector<std::string>{"--reuid=" + std::to_string(kOtherUser), "--regid=" + std::to_string(kOtherUser),
                                 "--clear-groups", RunnableByAll(dir), "--gtest_filter=uNetworkOtherUserProjector.*"},
        std::vector<std::string>{std::string(kOtherUserVar) + "=" + folder, "HOME=" + home,
                                 "XDG_RUNTIME_DIR=" + home});
    ASSERT_TRUE(child->Started());
    ASSERT_TRUE(child->WaitForOutput(
        [](const std::string &out) {
            const size_t at = out.find("READY");
            return at != std::string::npos && out.find('\n', at) != std::string::npos;
        },
        60000))
        << child->Output();
    ASSERT_NE(child->Output().find("READY uid=" + std::to_string(kOtherUser)), std::string::npos)
        << child->Output();
}

char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t at = line.rfind(") ");
    return at == std::string::npos || at + 2 >= line.size() ? '?' : line[at + 2];
}

// Does what with the projector PC stopped, so that it takes the notices of it only afterwards, all at once.
void WhileStopped(ChildProcess &child, const std::function<void()> &what)
{
    ASSERT_EQ(::kill(child.Pid(), SIGSTOP), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ProcessState(child.Pid()) == 'T'; }, 10000));
    what();
    ASSERT_EQ(::kill(child.Pid(), SIGCONT), 0);
}

// The state and the text of a slide that a writer of another make writes in place, each made at its name and
// written in two parts. While it keeps writing, it writes a byte of each again every 20 ms (the same byte), so
// that neither file stays the same for long.
class SlowWriter {
public:
    SlowWriter(const std::string &folder, const std::string &state, const std::string &text)
        : m_parts{{{folder + "/" + NetFileName(tNetFile::State), state, 100, {}},
                   {folder + "/" + NetFileName(tNetFile::Text), text, 14, {}}}}
    {
    }
    ~SlowWriter() { StopWriting(); }

    // Makes both files and writes their first parts; a second process opens each right after its writer made it.
    void Begin(bool secondOpener)
    {
        for (tPart &part : m_parts) {
            part.file = std::make_unique<InPlaceWriter>(part.path);
            ASSERT_TRUE(part.file->Open());
            if (secondOpener) {
                HeldFile second(part.path, O_RDONLY);
                ASSERT_TRUE(second.Open());
            }
            ASSERT_TRUE(part.file->Write(part.bytes.substr(0, part.first)));
        }
    }
    void KeepWriting()
    {
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (tPart &part : m_parts)
                    part.file->WriteAt(part.bytes.substr(part.first - 1, 1), off_t(part.first - 1));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // The rest of both, and the writer closes them.
    void Finish()
    {
        StopWriting();
        for (tPart &part : m_parts) {
            ASSERT_TRUE(part.file->Write(part.bytes.substr(part.first)));
            part.file.reset();
        }
    }
    // Whether both files stand at their names; whether neither does.
    bool BothThere() const
    {
        return std::all_of(m_parts.begin(), m_parts.end(), [](const tPart &p) { return Present(p.path); });
    }
    bool BothGone() const
    {
        return std::none_of(m_parts.begin(), m_parts.end(), [](const tPart &p) { return Present(p.path); });
    }

private:
    void StopWriting()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    struct tPart {
        std::string path, bytes;
        size_t first;
        std::unique_ptr<InPlaceWriter> file;
    };
    std::array<tPart, 2> m_parts;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Waits for more ticks of the projector PC, all showing nothing; false at once when one shows something.
bool NothingShownOver(ChildProcess &child, size_t more)
{
    const size_t seen = Ticks(child.Output()).size();
    const auto nothing = [](const std::string &out) {
        const auto ticks = Ticks(out);
        return std::all_of(ticks.begin(), ticks.end(), [](const std::string &t) { return t == kNothingShown; });
    };
    child.WaitForOutput([&](const std::string &out) { return !nothing(out) || Ticks(out).size() >= seen + more; },
                        60000);
    return nothing(child.Output()) && Ticks(child.Output()).size() >= seen + more;
}

// Waits until the projector PC shows whole; false at once when it shows anything else than nothing or whole.
bool ShownWhole(ChildProcess &child, const std::string &whole)
{
    const auto other = [&](const std::string &out) {
        const auto ticks = Ticks(out);
        return std::any_of(ticks.begin(), ticks.end(),
                           [&](const std::string &t) { return t != kNothingShown && t != whole; });
    };
    child.WaitForOutput(
        [&](const std::string &out) {
            const auto ticks = Ticks(out);
            return other(out) || (!ticks.empty() && ticks.back() == whole);
        },
        60000);
    const auto ticks = Ticks(child.Output());
    return !other(child.Output()) && !ticks.empty() && ticks.back() == whole;
}

// What happens around a writer of another make that writes the shared folder's messages in place.
enum class tAround { Nothing, SecondOpener, FolderDeleted, FolderRenamed, NoticesLost, OpenedBeforeStart };

struct tWriterRow {
    const char *name;
    tAround around;
};

void PrintTo(const tWriterRow &row, std::ostream *out)
{
    *out << row.name;
}

class uNetworkFolderWriter : public ::testing::TestWithParam<tWriterRow> {};

} // namespace

// A controller of another make writes the state and the text in place, as another user than the projector PC's
// (a folder that the projector PC shares through Samba under another account): no read lease tells of such a
// writer. Over many polls neither is taken half written, and both show whole once the writer closes them; each row
// is what else happens meanwhile.
TEST_P(uNetworkFolderWriter, AProjectorRunAsAnotherUserShowsWhatAWriterWritesInPlaceOnlyOnceItIsClosed)
{
    if (::geteuid() != 0 || !QFileInfo::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "only root can run the projector PC as another user";
    const tAround around = GetParam().around;
    TempDir dir;
    const std::string folder = dir.path("lnf");
    ASSERT_NO_FATAL_FAILURE(MakeSharedFolder(folder));
    tNetStateRec record;
    record.FontName = "Arial";
    record.FontSize = 40;
    record.Projecting = true;
    const std::string line = "Lassan írt sor, és a vége";
    SlowWriter writer(folder, record.Encode().toStdString(), Text("Lassan", line));
    if (around == tAround::OpenedBeforeStart) {
        ASSERT_NO_FATAL_FAILURE(writer.Begin(false));
        writer.KeepWriting();
    }
    std::unique_ptr<ChildProcess> child;
    ASSERT_NO_FATAL_FAILURE(StartOtherUserProjector(dir, folder, child));
    const auto logged = [&](const std::string &text) {
        return child->WaitForOutput([&](const std::string &out) { return Count(out, text) > 0; }, 30000);
    };

    switch (around) {
    case tAround::FolderDeleted:
        ASSERT_EQ(::rmdir(folder.c_str()), 0);
        ASSERT_TRUE(logged("no folder stands at")) << child->Output();
        ASSERT_NO_FATAL_FAILURE(MakeSharedFolder(folder));
        ASSERT_TRUE(logged("was made anew")) << child->Output();
        break;
    case tAround::FolderRenamed:
        ASSERT_EQ(::rename(folder.c_str(), dir.path("regi").c_str()), 0);
        ASSERT_NO_FATAL_FAILURE(MakeSharedFolder(folder));
        ASSERT_TRUE(logged("was made anew")) << child->Output();
        break;
    default:
        break;
    }
    if (around == tAround::SecondOpener) {
        // The two opens of each file reach the projector PC unread, together.
        ASSERT_NO_FATAL_FAILURE(WhileStopped(*child, [&] { ASSERT_NO_FATAL_FAILURE(writer.Begin(true)); }));
    } else if (around != tAround::OpenedBeforeStart) {
        ASSERT_NO_FATAL_FAILURE(writer.Begin(false));
    }
    if (around == tAround::NoticesLost) {
        writer.KeepWriting();
        ASSERT_TRUE(NothingShownOver(*child, 1)) << child->Output();
        ASSERT_NO_FATAL_FAILURE(WhileStopped(*child, [&] { FloodWithNotices(folder); }));
        ASSERT_TRUE(logged("dropped change notices")) << child->Output();
    }
    // Sixty polls and more: longer than a file that may have a writer unseen must stay the same.
    ASSERT_TRUE(NothingShownOver(*child, 6)) << "taken half written\n" << child->Output();
    ASSERT_TRUE(writer.BothThere()) << child->Output();

    writer.Finish();
    ASSERT_TRUE(ShownWhole(*child, "projecting=1 shown=Lassan|" + line)) << child->Output();
    EXPECT_TRUE(writer.BothGone());
    const std::string out = child->Output();
    const bool remade = around == tAround::FolderDeleted || around == tAround::FolderRenamed;
    EXPECT_EQ(Count(out, "was made anew"), remade ? 1u : 0u) << out;
    if (around == tAround::FolderRenamed) // made again right away, it may have been seen gone meanwhile
        EXPECT_LE(Count(out, "no folder stands at"), 1u) << out;
    else
        EXPECT_EQ(Count(out, "no folder stands at"), around == tAround::FolderDeleted ? 1u : 0u) << out;
    EXPECT_EQ(Count(out, "dropped change notices"), around == tAround::NoticesLost ? 1u : 0u) << out;
}

INSTANTIATE_TEST_SUITE_P(Around, uNetworkFolderWriter,
                         ::testing::Values(tWriterRow{"Alone", tAround::Nothing},
                                           tWriterRow{"SecondOpenerAfterEachCreate", tAround::SecondOpener},
                                           tWriterRow{"FolderDeletedAndMadeAgain", tAround::FolderDeleted},
                                           tWriterRow{"FolderRenamedAwayAndMadeAgain", tAround::FolderRenamed},
                                           tWriterRow{"NoticesLostWhileAWriterHoldsItsFiles", tAround::NoticesLost},
                                           tWriterRow{"WriterOpenedBeforeTheLinkStarted",
                                                      tAround::OpenedBeforeStart}),
                         [](const auto &info) { return std::string(info.param.name); });

// A projector PC takes each message out of the writer's way and deletes it once read: on a folder its account may
// read but not change it could take nothing. Its link does not start, and the main window says what right the
// account needs.
TEST(uNetworkFolder, AProjectorThatMayNotChangeTheFolderSaysWhatRightItsAccountNeeds)
{
    if (::geteuid() != 0 || !QFileInfo::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "only root can run the projector PC as another user";
    TempDir dir;
    const std::string folder = dir.path("lnf");
    ASSERT_TRUE(QDir().mkdir(QStr(folder)));
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    dir.write("lnf/TEXT.LNF", Text("Olvasható", "de nem vehető el"));
    std::unique_ptr<ChildProcess> child;
    ASSERT_NO_FATAL_FAILURE(StartOtherUserProjector(dir, folder, child));
    EXPECT_NE(child->Output().find("READY uid=" + std::to_string(kOtherUser) +
                                   " shows=Érvénytelen hálózati könyvtár! A vetítő gép fiókjának írási jog kell a "
                                   "könyvtárhoz.\n"),
              std::string::npos)
        << child->Output();
    EXPECT_TRUE(Present(dir.path("lnf/TEXT.LNF")));
}

// ---- a projector PC that reads the shared folder through a mount

namespace {

struct tMountRow {
    const char *name;
    bool otherUser; // the projector PC runs as another user than the writer behind the mount
};

void PrintTo(const tMountRow &row, std::ostream *out)
{
    *out << row.name;
}

class uNetworkFolderMount : public ::testing::TestWithParam<tMountRow> {};

// The projector PC of a row: in this process, or as another user in a process of its own.
class MountedProjector {
public:
    MountedProjector(const TempDir &dir, const std::string &folder, bool otherUser)
    {
        if (otherUser) {
            StartOtherUserProjector(dir, folder, m_child);
            return;
        }
        m_pc = std::make_unique<Pc>(PcRole::Projector, [&](tGlobals &g) {
            g.SetNetOnIP(false);
            g.SetNetDir(folder);
        });
    }
    // Waits until the projector PC shows the text slide title|line.
    bool Shows(const std::string &title, const std::string &line)
    {
        if (m_pc)
            return WaitFor([&] { return m_pc->ShownTitle() == title && m_pc->Projection().CurrentItem(); },
                           kLoadedWaitMs);
        return ChildShows("TICK projecting=0 shown=" + title + "|" + line + "\n");
    }
    // Waits until the projector PC shows a received picture.
    bool ShowsAPicture()
    {
        if (m_pc)
            return WaitFor([&] { return !m_pc->hub->ReceivedPicture().isNull() && m_pc->ShownTitle().empty(); },
                           kLoadedWaitMs);
        return ChildShows("TICK projecting=0 shown=| picture\n");
    }
    // Runs the event loop of this process (the projector PC's, when it runs here) until done or ms have passed.
    static bool WaitUntil(const std::function<bool()> &done, int ms) { return WaitFor(done, ms); }
    std::string Output() const { return m_child ? m_child->Output() : std::string(); }

private:
    bool ChildShows(const std::string &tick)
    {
        return m_child->WaitForOutput([&](const std::string &out) { return out.find(tick) != std::string::npos; },
                                      kLoadedWaitMs);
    }

    std::unique_ptr<Pc> m_pc;
    std::unique_ptr<ChildProcess> m_child;
};

} // namespace

// A folder mounted from another PC tells the projector PC nothing of the writes made behind it: each message is
// taken at the first poll that can read it, as Lumora's sender writes them whole. A slide stepped after slide is
// taken each time well within the second that a file whose writer could not be seen must otherwise wait, a picture
// is shown, and a message that a run killed while taking it left under its taken name is shown at the start also
// where the mount refuses to put it back (for another user, it may neither rename without replacing nor make a
// second name of the writer's file).
TEST_P(uNetworkFolderMount, AProjectorReadingThroughAMountTakesEachStepAtOnce)
{
    if (const std::string why = BindMount::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    if (GetParam().otherUser && !QFileInfo::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "setpriv runs the projector PC as another user";
    ScriptedUiScope ui;
    TempDir dir;
    std::string behind, folder;
    ASSERT_NO_FATAL_FAILURE(MakeMountFolders(dir, behind, folder));
    const tNetFolder writer(behind); // the controller's sender
    ASSERT_EQ(writer.WriteMessage(tNetKind::Text, QByteArray::fromStdString(Text("Félbehagyott", "sor"))),
              tNetWriteResult::Ok);
    ASSERT_EQ(std::rename(writer.PathOf(tNetFile::Text).c_str(), writer.TakenPath(tNetFile::Text).c_str()), 0);
    const BindMount mount(behind, folder);
    ASSERT_TRUE(mount.Mounted()) << mount.Output();

    MountedProjector projector(dir, folder, GetParam().otherUser);
    ASSERT_TRUE(projector.Shows("Félbehagyott", "sor")) << projector.Output();
    EXPECT_FALSE(Present(writer.TakenPath(tNetFile::Text))) << "delivered, then deleted";

    // Each step waits for the last to be taken, within less than a second.
    constexpr int kSteps = 10;
    int takenAtOnce = 0;
    for (int step = 1; step <= kSteps; ++step) {
        const std::string line = "lépés " + std::to_string(step);
        ASSERT_EQ(writer.WriteMessage(tNetKind::Text, QByteArray::fromStdString(Text("Lépés", line))),
                  tNetWriteResult::Ok);
        const bool taken = MountedProjector::WaitUntil([&] { return !Present(writer.PathOf(tNetFile::Text)); },
                                                       tWriterWatch::kSettleMs * 9 / 10);
        takenAtOnce += taken;
        if (!taken) {
            ASSERT_TRUE(MountedProjector::WaitUntil([&] { return !Present(writer.PathOf(tNetFile::Text)); },
                                                    kLoadedWaitMs));
        }
    }
    EXPECT_EQ(takenAtOnce, kSteps) << projector.Output();
    EXPECT_TRUE(projector.Shows("Lépés", "lépés " + std::to_string(kSteps))) << projector.Output();

    ASSERT_EQ(writer.WritePicture(tNetKind::Pic, Picture(dir, "red.png", Qt::red)), tNetWriteResult::Ok);
    EXPECT_TRUE(projector.ShowsAPicture()) << projector.Output();
    EXPECT_FALSE(Present(writer.PathOf(tNetFile::Pic)) || Present(writer.PathOf(tNetFile::PicExt)));
}

INSTANTIATE_TEST_SUITE_P(Mount, uNetworkFolderMount,
                         ::testing::Values(tMountRow{"SameUser", false}, tMountRow{"AnotherUser", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A share that its mount shows writable but that lets the projector PC's account only read and write files, not move
// them (as a share read-only for that account, or a folder with the sticky bit for another account's files): the
// controller's messages cannot be taken. They stay for a later poll, and the wall says what right the account needs
// until one is taken, once the right is given.
TEST(uNetworkFolder, AProjectorThatMayNotMoveTheMessagesThroughAMountSaysWhatRightItsAccountNeeds)
{
    if (const std::string why = BindMount::Unavailable(); !why.empty())
        GTEST_SKIP() << why;
    ScriptedUiScope ui;
    TempDir dir;
    std::string behind, folder;
    ASSERT_NO_FATAL_FAILURE(MakeMountFolders(dir, behind, folder));
    const tNetFolder writer(behind); // the controller's sender
    auto refusing = std::make_unique<BindMount>(behind, folder, std::vector<std::string>{"--rename-deny"});
    ASSERT_TRUE(refusing->Mounted()) << refusing->Output();
    Pc projector(PcRole::Projector, [&](tGlobals &g) {
        g.SetNetOnIP(false);
        g.SetNetDir(folder);
    });
    ASSERT_EQ(writer.WriteMessage(tNetKind::Text, QByteArray::fromStdString(Text("Elvehetetlen", "sor"))),
              tNetWriteResult::Ok);

    const std::string error = "Érvénytelen hálózati könyvtár! A vetítő gép fiókjának írási jog kell a könyvtárhoz.";
    const auto lastError = [&] { return projector.host.errors.empty() ? std::string() : projector.host.errors.back(); };
    ASSERT_TRUE(WaitFor([&] { return lastError() == error; }, kLoadedWaitMs)) << lastError();
    EXPECT_EQ(projector.Projection().WallNotice(), error);
    EXPECT_EQ(projector.ShownTitle(), "");
    EXPECT_TRUE(Present(writer.PathOf(tNetFile::Text))) << "left where it stands";

    refusing.reset();
    const BindMount allowing(behind, folder);
    ASSERT_TRUE(allowing.Mounted()) << allowing.Output();
    ASSERT_TRUE(WaitFor([&] { return projector.ShownTitle() == "Elvehetetlen"; }, kLoadedWaitMs));
    EXPECT_TRUE(WaitFor([&] { return lastError().empty(); }, kLoadedWaitMs)) << "each link at its next poll";
    EXPECT_EQ(projector.Projection().WallNotice(), "");
}

namespace {

constexpr const char *kKilledReaderVar = "LUMORA_TEST_KILLED_READER";

// The projector PC of the test below, in a process of its own: its link polls the folder named by the variable,
// and the process is killed outright while the text is being taken.
class tKilledReader : public ::testing::Test, private tTextsOnlyEvents {
    void TestBody() override
    {
        tNetIO link(1, *this);
        tNetLinkConfig config;
        config.OnIP = false;
        config.Folder = qEnvironmentVariable(kKilledReaderVar).toStdString();
        link.StartReceiving(config);
        ASSERT_TRUE(link.Active());
        std::printf("READY\n");
        std::fflush(stdout);
        QTest::qWait(30000);
        FAIL() << "no text came";
    }
    void TextReceived(tNetIO &, tLiteral &&, std::string &&) override { std::raise(SIGKILL); }
};

const bool killedReaderRegistered =
    RegisterChildCase<tKilledReader>(kKilledReaderVar, "uNetworkKilledReader", "TakesTheText");

} // namespace

// A projector PC killed while it takes the controller's slide from the shared folder shows that slide when it is
// started again; the controller sends it only once.
TEST(uNetworkFolder, AProjectorKilledWhileTakingASlideShowsItAtItsNextStart)
{
    ScriptedUiScope ui;
    TempDir dir;
    ChildProcess child(QCoreApplication::applicationFilePath().toStdString(),
                       {"--gtest_filter=uNetworkKilledReader.*"}, {std::string(kKilledReaderVar) + "=" + dir.path()});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitForOutput([](const std::string &out) { return out.find("READY\n") != std::string::npos; },
                                    30000))
        << child.Output();
    const tNetFolder folder(dir.path()); // as the controller's sender writes
    auto slide = Slide("Megszakítva", "Győzelmet vett Jézus");
    ASSERT_EQ(folder.WriteMessage(tNetKind::Text, EncodeFolderText(*slide, "")), tNetWriteResult::Ok);
    EXPECT_EQ(child.WaitForExit(30000), -1) << child.Output();
    EXPECT_EQ(child.Output().find("no text came"), std::string::npos) << child.Output();
    ASSERT_TRUE(Present(folder.TakenPath(tNetFile::Text))) << "killed while it took the text";

    Pc projector(PcRole::Projector, [&](tGlobals &g) {
        g.SetNetOnIP(false);
        g.SetNetDir(dir.path());
    });
    // Found at the start, it may have a writer not seen: it is taken once it has stayed the same for a second.
    ASSERT_TRUE(WaitFor([&] { return projector.ShownTitle() == "Megszakítva"; }, 20000));
    EXPECT_FALSE(Present(folder.TakenPath(tNetFile::Text)));
    EXPECT_FALSE(Present(folder.PathOf(tNetFile::Text)));
}

// A projector PC's links start with its settings, before its windows: what they take from the folder before the
// projection window exists is shown once it does, the state's switches and the last slide, in the order they came.
TEST(uNetworkFolder, WhatAProjectorTakesBeforeItsWindowExistsIsShownOnceItDoes)
{
    using K = tNetKind;
    const struct {
        const char *name;
        std::vector<std::vector<K>> polls; // each written at once and taken before the next
        std::string shown;                 // the title of the slide shown; none: the received picture
        int highlight;
    } cases[] = {
        {"a state and a text waiting together", {{K::State, K::Text}}, "Korán", 0},
        {"a text, then a state", {{K::Text}, {K::State}}, "Korán", 2},
        {"a text, then a state and a picture", {{K::Text}, {K::State, K::Pic}}, "", 0},
    };
    ScriptedUiScope ui;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const tNetFolder folder(dir.path()); // as the controller's sender writes
        tNetStateRec state;
        state.BkColor = 0x800000; // dark blue
        state.TxtColor = 0xFFFFFF;
        state.FontSize = 40;
        state.FontName = "DejaVu Sans";
        state.Spacing100 = 100;
        state.BgMode = 1;
        state.Projecting = true;
        state.HighlightPos = 2;
        const auto slide = Slide("Korán", "Győzelmet vett Jézus");
        const std::string red = Picture(dir, "red.png", Qt::red);

        tGlobals globals;
        ProjectorOnFolder(globals, dir.path());
        tNetwork hub(globals);
        hub.ApplyNetSettings();
        for (const std::vector<K> &poll : c.polls) {
            for (const K kind : poll) {
                const tNetWriteResult written = kind == K::Pic ? folder.WritePicture(kind, red)
                                                : kind == K::Text ? folder.WriteMessage(kind, EncodeFolderText(*slide, ""))
                                                                  : folder.WriteMessage(kind, state.Encode());
                ASSERT_EQ(written, tNetWriteResult::Ok);
            }
            ASSERT_TRUE(WaitFor([&] {
                return !Present(folder.PathOf(tNetFile::State)) && !Present(folder.PathOf(tNetFile::Text)) &&
                       !Present(folder.PathOf(tNetFile::PicExt));
            })) << "taken before the window exists";
        }

        const std::unique_ptr<tProjektedForm> form = CreateProjektedForm(globals, nullptr);
        form->resize(640, 480);
        form->ApplySettings();
        hub.SetProjection(&form->Logic());
        tProjektion &projection = form->Logic();
        const tTxBase *item = projection.CurrentItem();
        EXPECT_EQ(item ? item->Name : std::string(), c.shown);
        EXPECT_TRUE(projection.Projecting());
        EXPECT_EQ(projection.GetHighlightPos(), c.highlight);
        const auto frameHas = [&](QRgb colour) { return ImageHas(projection.Frame().ComposedFrame(), colour); };
        if (c.shown.empty())
            EXPECT_TRUE(WaitFor([&] { return frameHas(qRgb(255, 0, 0)); })) << "the picture is on the wall";
        else
            EXPECT_TRUE(WaitFor([&] { return frameHas(qRgb(0, 0, 0x80)) && frameHas(qRgb(255, 255, 255)); }))
                << "the text is on the wall, in the state's colours";
        hub.SetProjection(nullptr);
    }
}

// A command that a projector PC's link takes while its windows are still being made is carried out once the main
// window is there; an end command carried out then ends the program, and later sends of it run once.
TEST(uNetworkFolder, ACommandTakenBeforeTheWindowsIsCarriedOutOnceTheyAreThere)
{
    const struct {
        const char *name;
        uint32_t command;
        int projectorOn, projectorOff, shutdowns, closed;
    } cases[] = {
        {"switch the projector on", CmdProjectorOn, 1, 0, 0, 0},
        {"switch the projector off", CmdProjectorOff, 0, 1, 0, 0},
        {"close the program", CmdCloseProgram, 0, 1, 0, 1},
        {"shut the PC down, the projector left on", CmdShutdownPc + CmdKeepProjectorOn, 0, 0, 1, 1},
    };
    ScriptedUiScope ui;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const tNetFolder folder(dir.path()); // as the controller's sender writes
        tGlobals globals;
        ProjectorOnFolder(globals, dir.path());
        tNetwork hub(globals);
        int shutdowns = 0;
        hub.SetShutdown([&shutdowns] {
            ++shutdowns;
            return std::string();
        });
        hub.ApplyNetSettings();
        tNetStateRec state;
        state.Command = c.command;
        const auto sendAndWait = [&] {
            ASSERT_EQ(folder.WriteMessage(tNetKind::State, state.Encode()), tNetWriteResult::Ok);
            ASSERT_TRUE(WaitFor([&] { return !Present(folder.PathOf(tNetFile::State)); }));
        };
        ASSERT_NO_FATAL_FAILURE(sendAndWait());
        QCoreApplication::processEvents(); // the command runs from a queued call

        RecordingHost host;
        hub.SetHost(&host);
        const auto done = [&] {
            return host.projectorOn == c.projectorOn && host.projectorOff == c.projectorOff &&
                   shutdowns == c.shutdowns && host.closed == c.closed;
        };
        EXPECT_TRUE(WaitFor(done)) << host.projectorOn << " " << host.projectorOff << " " << shutdowns << " "
                                   << host.closed;
        if (c.closed == 0)
            continue;
        ASSERT_NO_FATAL_FAILURE(sendAndWait()); // the controller sends its end command again
        QCoreApplication::processEvents();
        EXPECT_TRUE(done()) << "an end command runs once";
        hub.SetHost(nullptr);
    }
}

// A text in the folder one byte larger than the frame cap (NetMaxFrameMB, 1 MiB here) is deleted unread; the
// next text within the cap shows.
TEST(uNetworkFolder, AProjectorDropsAFileOverTheFrameCap)
{
    ScriptedUiScope ui;
    TempDir dir;
    const std::string text = tNetFolder(dir.path()).PathOf(tNetFile::Text);
    Pc projector(PcRole::Projector, [&](tGlobals &g) {
        g.SetNetOnIP(false);
        g.SetNetDir(dir.path());
        g.SetNetMaxFrameMB(1);
    });
    dir.write(NetFileName(tNetFile::Text), Text("Nagy", std::string(1024 * 1024 + 1 - 6, 'x')));
    ASSERT_EQ(std::filesystem::file_size(text), 1024u * 1024u + 1u);
    ASSERT_TRUE(WaitFor([&] { return !Present(text); }));
    QTest::qWait(2 * tNetIO::kFolderPollMs);
    EXPECT_EQ(projector.ShownTitle(), "");

    dir.write(NetFileName(tNetFile::Text), Text("Kicsi", std::string(1024 * 1024 - 7, 'x')));
    ASSERT_EQ(std::filesystem::file_size(text), 1024u * 1024u) << "the cap exactly";
    ASSERT_TRUE(WaitFor([&] { return projector.ShownTitle() == "Kicsi"; }));
}

// All six links of a PC poll the shared folder: an entry there that is no regular file is logged once for the PC,
// not once by each link.
TEST(uNetworkFolder, AnEntrySkippedByEveryLinkIsLoggedOnce)
{
    const struct {
        int32_t role;
        tNetFile file;
    } cases[] = {
        {PcRole::Projector, tNetFile::State},
        {PcRole::Controller, tNetFile::ScrSize},
    };
    for (const auto &c : cases) {
        ScriptedUiScope ui;
        TempDir dir;
        ASSERT_EQ(mkfifo(tNetFolder(dir.path()).PathOf(c.file).c_str(), 0600), 0);
        LogCapture log;
        Pc pc(c.role, [&](tGlobals &g) {
            g.SetNetOnIP(false);
            g.SetNetDir(dir.path());
            g.SetSerialOnProj(false);
        });
        std::array<int, tNetwork::kLinks> polls{};
        for (int i = 1; i <= tNetwork::kLinks; ++i) {
            auto *timer = pc.hub->GetLink(i).findChild<QTimer *>("LinkTimer");
            ASSERT_TRUE(timer && timer->isActive()) << NetFileName(c.file) << " link " << i;
            QObject::connect(timer, &QTimer::timeout, [&polls, i] { ++polls[size_t(i - 1)]; });
        }
        ASSERT_TRUE(WaitFor([&] { return *std::min_element(polls.begin(), polls.end()) >= 3; }));
        EXPECT_EQ(LogCapture::Count(std::string(NetFileName(c.file)) + " skipped"), 1u) << LogCapture::All();
    }
}

namespace {

constexpr const char *kFrameReceiverVar = "LUMORA_TEST_FRAME_RECEIVER";
constexpr const char *kReceivedTitle = "Sorvégek";

// The projector PC of the test below, run in a process of its own so that its peak memory is its own: it tells
// its port, shows what arrives, and checks what that cost.
class tFrameReceiver : public ::testing::Test {
    void TestBody() override
    {
        ScriptedUiScope ui;
        const uint16_t port = FreePort();
        Pc projector(PcRole::Projector, [&](tGlobals &g) { g.SetRecIPport(port); });
        ASSERT_TRUE(projector.hub->GetLink(1).Active());
        const tPeakGrowth peak;
        std::printf("PORT %u\n", unsigned(port));
        std::fflush(stdout);
        ASSERT_TRUE(WaitFor([&] { return projector.ShownTitle() == kReceivedTitle; }, 60000));
        const auto *shown = dynamic_cast<const tLiteral *>(projector.Projection().CurrentItem());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Lines.size(), kNetMaxTextLines) << "a sane number of lines is kept";
        const double grown = peak.MB();
        std::printf("GROWN_MB %.0f\n", grown);
        // A text is decoded as it streams in and never held whole: what grows is the kept lines and their
        // drawing, a small part of the frame. The sanitizers keep freed memory aside and add their own to every
        // block (the thread checker shadows all of it), so there the figure says nothing.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        EXPECT_LT(grown, 0.25 * double(kNetDefaultMaxPayload) / (1024 * 1024));
#endif
    }
};

const bool frameReceiverRegistered =
    RegisterChildCase<tFrameReceiver>(kFrameReceiverVar, "uNetworkFrameReceiver", "ShowsTheFrame");

} // namespace

// The largest TCP frame a projector PC accepts, made only of line ends: the text it brings keeps a bounded number
// of lines, each a few bytes, and the projector's memory grows by a small part of the frame (it once grew
// by about 30 bytes per byte received).
TEST(uNetworkLimits, AFrameOfLineEndsKeepsTheProjectorsMemoryBounded)
{
    ChildProcess child(QCoreApplication::applicationFilePath().toStdString(),
                       {"--gtest_filter=uNetworkFrameReceiver.*"}, {std::string(kFrameReceiverVar) + "=1"});
    ASSERT_TRUE(child.Started());
    const auto portLine = [](const std::string &out) {
        const size_t at = out.find("PORT ");
        return at != std::string::npos && out.find('\n', at) != std::string::npos;
    };
    ASSERT_TRUE(child.WaitForOutput(portLine, 30000)) << child.Output();
    const size_t at = child.Output().find("PORT ") + 5;
    const auto port = quint16(std::stoul(child.Output().substr(at, child.Output().find('\n', at) - at)));

    // Header, then the next line (empty), the title and nothing but line ends, up to the frame cap.
    QByteArray frame(kNetHeaderSize + kNetDefaultMaxPayload, '\n');
    PutInt32LE(frame.data(), kNetSync);
    PutInt32LE(frame.data() + 4, uint32_t(tNetKind::Text));
    PutInt32LE(frame.data() + 8, uint32_t(kNetDefaultMaxPayload));
    const QByteArray start = QByteArray("\r") + kReceivedTitle + "\r";
    std::memcpy(frame.data() + kNetHeaderSize, start.constData(), size_t(start.size()));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(socket.waitForConnected(10000));
    constexpr qsizetype kPiece = 1024 * 1024;
    for (qsizetype sent = 0; sent < frame.size(); sent += kPiece) {
        socket.write(frame.constData() + sent, std::min(kPiece, frame.size() - sent));
        while (socket.bytesToWrite() > 0)
            ASSERT_TRUE(socket.waitForBytesWritten(30000));
    }
    EXPECT_EQ(child.WaitForExit(60000), 0) << child.Output();
    const std::string &out = child.Output();
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    const size_t grown = out.find("GROWN_MB");
    if (grown != std::string::npos)
        std::printf("%s\n", out.substr(grown, out.find('\n', grown) - grown).c_str());
}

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

// The shared folder is compared with its trailing separator: the same folder typed with a "/" restarts no link
// (a restart deletes the folder's sender files again); a setting that matters restarts them all.
TEST(uNetworkSettings, OnlyARealChangeRestartsTheLinks)
{
    ScriptedUiScope ui;
    TempDir dir;
    const std::string folder = dir.path("lnf");
    QDir().mkpath(QStr(folder));
    const struct {
        const char *change;
        std::function<void(tGlobals &)> set;
        bool restarts;
    } cases[] = {
        {"the folder with its separator", [&](tGlobals &g) { g.SetNetDir(folder + "/"); }, false},
        {"an unrelated setting", [](tGlobals &g) { g.SetHideCursor(!g.GetHideCursor()); }, false},
        {"the port of link 3", [](tGlobals &g) { g.SetIPport(3, 4243); }, true},
    };
    for (const auto &c : cases) {
        Pc controller(PcRole::Controller, [&](tGlobals &g) {
            g.SetNetOnIP(false);
            g.SetNetDir(folder);
            g.SetSerialOnProj(false);
        });
        const std::string marker = folder + "/ASKSIZE.LNF"; // a controller never writes it itself
        ASSERT_TRUE(WaitFor([&] { return controller.hub->GetLink(1).Connected(); })) << c.change;
        QCoreApplication::processEvents();
        QFile file(QStr(marker));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        c.set(controller.globals);
        QCoreApplication::processEvents();
        EXPECT_EQ(QFile::exists(QStr(marker)), !c.restarts) << c.change;
        QFile::remove(QStr(marker));
    }
}

namespace {

constexpr const char *kMissingFolder = "Érvénytelen hálózati könyvtár!";

struct tEarlyErrorCase {
    const char *name;
    int32_t role;
    bool onTheWall;
};
void PrintTo(const tEarlyErrorCase &c, std::ostream *os) { *os << c.name; }

class uNetworkEarlyLinkError : public ::testing::TestWithParam<tEarlyErrorCase> {};

} // namespace

// The links start with the settings, before the windows: an error they report then is logged at once, kept, and
// given to the main window's error panel once, when it exists; a projector PC's wall writes it too.
TEST_P(uNetworkEarlyLinkError, IsLoggedKeptAndShownOnceTheWindowsExist)
{
    const tEarlyErrorCase &c = GetParam();
    ScriptedUiScope ui;
    TempDir dir;
    LogCapture log;
    tGlobals globals;
    globals.SetRole(c.role);
    globals.SetHasNet(true);
    globals.SetNetOnIP(false);
    globals.SetNetDir(dir.path("missing"));
    tNetwork hub(globals);
    hub.ApplyNetSettings();
    ASSERT_TRUE(WaitFor([] { return LogCapture::Count("Network: link") > 0; })) << LogCapture::All();
    QCoreApplication::processEvents(); // every link's status event has come, with no window to show it
    EXPECT_EQ(LogCapture::Count("Network: link 1: " + std::string(kMissingFolder) + " (" + dir.path("missing") + "/)"),
              1u) << LogCapture::All();
    EXPECT_EQ(LogCapture::Count("Network: link"), 1u) << "six links on one folder say it once\n" << LogCapture::All();

    RecordingHost host;
    hub.SetHost(&host);
    const std::unique_ptr<tProjektedForm> form = CreateProjektedForm(globals, nullptr);
    form->resize(640, 480);
    form->ApplySettings();
    hub.SetProjection(&form->Logic());
    EXPECT_EQ(host.errors, std::vector<std::string>{kMissingFolder});
    EXPECT_EQ(form->Logic().WallNotice(), c.onTheWall ? kMissingFolder : "");
    QCoreApplication::processEvents(); // the repaint it queued
    EXPECT_EQ(ShowsNotice(form->Logic().Frame().ComposedFrame()), c.onTheWall);
    hub.SetProjection(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Roles, uNetworkEarlyLinkError,
                         ::testing::Values(tEarlyErrorCase{"Projector", PcRole::Projector, true},
                                           tEarlyErrorCase{"StandAlone", PcRole::StandAlone, false},
                                           tEarlyErrorCase{"Controller", PcRole::Controller, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A projector PC set right while it runs: the links started anew report no error, so the error panel is cleared
// and the wall no longer writes it, before anything comes; also where only link 1 takes part (TCP), and where
// no link runs any more.
TEST(uNetworkLinkError, GoesOnceTheSettingsAreRight)
{
    ScriptedUiScope ui;
    const struct {
        const char *name;
        std::function<void(tGlobals &, const TempDir &)> setRight;
        bool linksRun;
    } cases[] = {
        {"a folder that exists", [](tGlobals &g, const TempDir &dir) { g.SetNetDir(dir.path()); }, true},
        {"TCP on a free port",
         [](tGlobals &g, const TempDir &) {
             g.SetRecIPport(FreePort());
             g.SetNetOnIP(true);
         },
         true},
        {"no local network", [](tGlobals &g, const TempDir &) { g.SetHasNet(false); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Pc projector(PcRole::Projector, [&](tGlobals &g) {
            g.SetNetOnIP(false);
            g.SetNetDir(dir.path("missing"));
        });
        ASSERT_TRUE(WaitFor([&] { return projector.Projection().WallNotice() == kMissingFolder; }));
        ASSERT_TRUE(WaitFor([&] { return ShowsNotice(projector.Projection().Frame().ComposedFrame()); }));
        c.setRight(projector.globals, dir);
        EXPECT_TRUE(WaitFor([&] { return projector.Projection().WallNotice().empty(); }));
        EXPECT_TRUE(WaitFor([&] { return !ShowsNotice(projector.Projection().Frame().ComposedFrame()); }));
        EXPECT_EQ(projector.host.errors.back(), "");
        for (int i = 1; c.linksRun && i <= tNetwork::kLinks; ++i)
            EXPECT_EQ(projector.hub->GetLink(i).Status(), NetStatus::Ok) << "link " << i;
    }
}
