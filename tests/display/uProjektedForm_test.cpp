/*
 * Tests the projection in two layers: tProjektion runs in a fixture with a fake text painter and
 * recording publishers, and tProjektedForm runs as a real window with a scripted host. The fixture
 * hands out its settings through a lambda, so a test edits the struct and then calls Apply to make
 * them count. Settle then empties the logs and the frame counter, so each step checks only its own
 * output. Repaints are queued, so tests call processEvents before reading frames or pixels. Colour
 * values put red in the low byte, as ColorOf shows: 0x0000FF is red and 0xFF0000 is blue.
 */
#include "display/uProjektedForm.h"

#include "core/uGlobals.h"
#include "display/uCanvas.h"
#include "display/uFotoForm.h"
#include "display/uPaintResizedText.h"
#include "platform/uUiServices.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"
#include "tests/support/WallNotice.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XvfbRun.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QPainter>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Stands in for the real text painter: it records each Draw call's first line, footer and repaint
// flag, and leaves a white 4×4 mark so a drawn slide can be told from the bare background.
struct FakeTextPainter final : tTextSlidePainter {
    struct Call {
        std::string firstLine;
        std::string footer;
        bool repaintOnly;
    };
    // One entry per Draw call, in call order; tests compare its size before and after a step to
    // count redraws.
    std::vector<Call> calls;
    // The upper bound for the highlight; SetHighlightPos clamps to 0..words, so with 5 a request
    // of 99 gives 5 and −3 gives 0.
    int words = 5;
    int pos = 0;
    void Draw(QImage &canvas, const tLiteralBase &item, const tCommonProperties &props, const std::string &footer,
              bool repaintOnly) override
    {
        // An item with no lines is recorded with an empty first line rather than indexing past the
        // end.
        calls.push_back({item.Lines.empty() ? std::string() : std::string(item.Lines[0]), footer, repaintOnly});
        QPainter(&canvas).fillRect(0, 0, 4, 4, Qt::white); // a mark where the text starts
    }
    int HighlightPos() const override { return pos; }
    // The clamp lets the highlight test check that a request landing on the same clamped value (50
    // after 99, both giving 5) publishes nothing.
    void SetHighlightPos(int p) override { pos = std::clamp(p, 0, words); }
};

// Records what the projection sends to the link hub or the broker as short strings ("pic name",
// "text first | next", "state", "blank"), so a whole send sequence compares as one vector.
struct RecordingPublisher final : tProjectionPublisher {
    // Cleared by Settle, so it holds only what the step under test sent.
    std::vector<std::string> log;
    std::vector<std::string> titles; // the names of the texts sent
    void SendPic(const std::string &fileName) override { log.push_back("pic " + fileName); }
    void SendText(const tLiteralBase &item, const std::string &nextLine) override
    {
        titles.push_back(item.Name);
        // The entry joins the item's first line and the next line with " | "; an empty next line
        // leaves the entry ending in "| ", which the publishing cases expect.
        log.push_back("text " + (item.Lines.empty() ? std::string() : std::string(item.Lines[0])) + " | " + nextLine);
    }
    void StateChanged() override { log.push_back("state"); }
    void BlankChanged() override { log.push_back("blank"); }
};

// A host whose queries all answer no or empty; only CloseProgram is counted, for the end-question
// test.
struct RecordingHost final : tProjectionHost {
    int closes = 0;
    bool IsClosing() const override { return false; }
    void CloseProgram() override { ++closes; }
    void ShowDia(int) override {}
    void BringToFront() override {}
    bool MainScreenMode() const override { return false; }
    void SetMainScreenMode(bool) override {}
    bool IsMinimized() const override { return false; }
    bool InWindowStateChange() const override { return false; }
    void KeyDown(int, Qt::KeyboardModifiers) override {}
    void KeyPress(const std::string &) override {}
    void ReportError(const std::string &) override {}
    void ShowMainPopup(QPoint) override {}
    std::string SearchText() const override { return {}; }
    int SearchCaret() const override { return 0; }
};

// Builds a two-line text with a fixed title; the first line is the argument, so a test can tell
// from the painter's record which slide was drawn.
std::unique_ptr<tLiteral> Text(const std::string &first)
{
    auto t = std::make_unique<tLiteral>();
    t->Name = "Cím";
    t->Lines = {first, "második sor"};
    return t;
}

// Members are initialised in declaration order, so settings, painter and frame must come before
// logic, whose initialiser takes references to all three.
class uProjektedForm : public ::testing::Test {
protected:
    tProjectionSettings settings;
    FakeTextPainter painter;
    tProjektedFrame frame;
    // The lambda returns the settings by value on each call, so edits to the struct take effect
    // only when logic reads them again, as in ApplySettings.
    tProjektion logic{frame, painter, [this] { return settings; }};
    RecordingPublisher hub, broker;
    int frames = 0;
    const QSize window{320, 240};

    void SetUp() override
    {
        logic.LinkHub = &hub;
        logic.Broker = &broker;
        // Counts composed frames, so a test can check that several repaint requests turn into one
        // frame.
        logic.OnFrameReady = [this] { ++frames; };
        Apply();
    }
    // Applies the current settings at the fixed 320×240 window size and then settles, so the sends
    // that applying causes are not counted in the next step.
    void Apply()
    {
        logic.ApplySettings(window);
        Settle();
    }
    // Events are processed first, so queued repaints and sends land before the logs are cleared.
    void Settle()
    {
        QCoreApplication::processEvents();
        hub.log.clear();
        broker.log.clear();
        frames = 0;
    }
    // Reads the back buffer directly, which is updated at once by a draw, without waiting for a
    // composed frame.
    QRgb BackPixel(int x, int y) { return frame.BackBuffer().pixel(x, y); }
};

} // namespace

TEST_F(uProjektedForm, LockHoldsSlidesPropertiesAndNextLineUntilUnlocked)
{
    logic.SetProjecting(true);
    auto first = Text("első"), second = Text("második"), third = Text("harmadik");
    // Changed before the first slide, so the first slide is drawn red.
    logic.CurrentProps().BkColor = 0x0000FF; // red
    logic.SetNextLine("N1");
    logic.SetCurrentItem(first.get());
    ASSERT_EQ(painter.calls.size(), 1u);

    // From here on, slide changes, property edits and the next line are held back; the shown
    // properties and next line stay those in force at the lock.
    logic.SetLocked(true);
    logic.CurrentProps().BkColor = 0xFF0000; // blue, for the slides to come
    logic.SetNextLine("N2");
    logic.SetCurrentItem(second.get());
    logic.SetCurrentItem(third.get());
    EXPECT_EQ(painter.calls.size(), 1u) << "nothing is drawn while locked";
    EXPECT_EQ(logic.NextLine(), "N1");
    EXPECT_EQ(logic.ShownProps().BkColor, 0x0000FF);
    // The back buffer still shows the red background of the slide drawn before the lock.
    EXPECT_EQ(BackPixel(100, 100), qRgb(255, 0, 0));

    // Unlocking draws only the last slide set while locked, with the properties and next line set
    // while locked, and leaves no pending item.
    logic.SetLocked(false);
    ASSERT_EQ(painter.calls.size(), 2u);
    EXPECT_EQ(painter.calls.back().firstLine, "harmadik") << "only the last held slide is shown";
    EXPECT_EQ(logic.NextLine(), "N2");
    EXPECT_EQ(BackPixel(100, 100), qRgb(0, 0, 255));
    EXPECT_EQ(logic.PendingItem(), nullptr);
}

// A received text is handed over and shown as it is, not copied; when the properties change it is drawn again with
// them, and while locked that waits for the unlock, behind a text handed over meanwhile.
TEST_F(uProjektedForm, AHandedOverTextIsShownUncopiedAndDrawnAgainWithNewProperties)
{
    logic.SetProjecting(true);
    auto first = Text("első");
    // The address is kept so the test can check that the projection holds the same object and did
    // not copy it.
    const tLiteral *firstAt = first.get();
    logic.SetCurrentItem(std::move(first));
    // A unique_ptr handed over moves ownership into logic; CurrentItem returns the very object
    // created above.
    EXPECT_EQ(logic.CurrentItem(), firstAt);
    ASSERT_EQ(painter.calls.size(), 1u);

    logic.CurrentProps().BkColor = 0x0000FF; // red
    logic.ShowAgain();
    EXPECT_EQ(logic.CurrentItem(), firstAt);
    ASSERT_EQ(painter.calls.size(), 2u);
    EXPECT_EQ(painter.calls.back().firstLine, "első");
    EXPECT_EQ(BackPixel(100, 100), qRgb(255, 0, 0));

    struct Case {
        const char *name;
        bool handedWhileLocked;
        const char *shownAtUnlock;
    };
    // The first case changes only the properties while locked, so the unlock redraws the same text
    // in blue; the second hands a new text while locked, so the unlock draws that text in green.
    for (const Case c : {Case{"nothing handed while locked", false, "első"}, Case{"a text handed", true, "második"}}) {
        const size_t drawn = painter.calls.size();
        logic.SetLocked(true);
        logic.CurrentProps().BkColor = c.handedWhileLocked ? 0x00FF00 : 0xFF0000;
        if (c.handedWhileLocked)
            logic.SetCurrentItem(Text("második"));
        // ShowAgain while locked must not draw; the redraw it asks for waits for the unlock
        // together with any slide handed in meanwhile.
        logic.ShowAgain();
        EXPECT_EQ(painter.calls.size(), drawn) << c.name << ": nothing is drawn while locked";
        logic.SetLocked(false);
        ASSERT_EQ(painter.calls.size(), drawn + 1) << c.name;
        EXPECT_EQ(painter.calls.back().firstLine, c.shownAtUnlock) << c.name;
        // 0x00FF00 gives green in either byte order, and 0xFF0000 gives blue because the low byte
        // is red.
        EXPECT_EQ(BackPixel(100, 100), c.handedWhileLocked ? qRgb(0, 255, 0) : qRgb(0, 0, 255)) << c.name;
    }
}

TEST_F(uProjektedForm, LockAndUnlockWithoutSlideChangesNothing)
{
    logic.CurrentProps().TxColor = 0x123456;
    logic.SetNextLine("N1");
    logic.SetLocked(true);
    // A second lock while already locked must not take a new copy of the properties and next line.
    logic.SetLocked(true); // unchanged: no second copy
    logic.SetLocked(false);
    // With no slide change, the values in force at the lock remain shown after the unlock, and
    // nothing is drawn.
    EXPECT_EQ(logic.ShownProps().TxColor, 0x123456);
    EXPECT_EQ(logic.NextLine(), "N1");
    EXPECT_TRUE(painter.calls.empty());
}

TEST_F(uProjektedForm, WhatIsPublished)
{
    TempDir dir;
    auto text = Text("szöveg");
    tKep picture(dir.path("kép.png"));
    tText file(dir.write("dal.txt", "fájl sora\r\n"));
    tTxSeparator separator("elválasztó");
    struct Case {
        const char *name;
        int role;
        bool korus;
        const tTxBase *item;
        std::vector<std::string> hub, broker;
    };
    // Each case fixes the role and chorus flag, the item, and what hub and broker should log. The
    // next line is sent only with the chorus on. A text file sends its first line without the line
    // break. A separator sends nothing. A projector PC sends only to the broker.
    const Case cases[] = {
        {"picture", PcRole::StandAlone, false, &picture, {"pic " + picture.Name, "state"}, {"pic " + picture.Name, "state"}},
        {"text, chorus off", PcRole::Controller, false, text.get(), {"text szöveg | ", "state"}, {"text szöveg | ", "state"}},
        {"text, chorus on", PcRole::StandAlone, true, text.get(), {"text szöveg | NEXT", "state"}, {"text szöveg | NEXT", "state"}},
        {"text file", PcRole::StandAlone, true, &file, {"text fájl sora | ", "state"}, {"text fájl sora | ", "state"}},
        {"separator", PcRole::StandAlone, false, &separator, {}, {}},
        {"projector PC: broker only", PcRole::Projector, false, text.get(), {}, {"text szöveg | ", "state"}},
    };
    for (const auto &c : cases) {
        settings.Role = c.role;
        settings.KorusOn = c.korus;
        Apply();
        // Set after Apply, which clears the logs, so that every case publishes with the same next
        // line.
        logic.SetNextLine("NEXT");
        logic.SetCurrentItem(c.item);
        EXPECT_EQ(hub.log, c.hub) << c.name;
        EXPECT_EQ(broker.log, c.broker) << c.name;
        Settle();
    }
}

TEST_F(uProjektedForm, HighlightPublishesOnlyRealChanges)
{
    auto text = Text("szöveg");
    logic.SetCurrentItem(text.get());
    Settle();
    struct Case { int pos; int expectPos; bool published; };
    // Each case is a requested position, the position expected after clamping to 0..5, and whether
    // a "state" send is expected. A repeated or equal clamped value sends nothing.
    const Case cases[] = {{2, 2, true}, {2, 2, false}, {99, 5, true}, {50, 5, false}, {-3, 0, true}};
    for (const auto &c : cases) {
        // Only the hub's log is checked; it must hold exactly one "state" when the clamped
        // position changed.
        logic.SetHighlightPos(c.pos);
        EXPECT_EQ(logic.GetHighlightPos(), c.expectPos) << c.pos;
        EXPECT_EQ(hub.log == std::vector<std::string>{"state"}, c.published) << c.pos;
        Settle();
    }
    // Highlight changes redraw with the repaint-only flag, so the layout is not done again.
    EXPECT_TRUE(painter.calls.back().repaintOnly);
}

TEST_F(uProjektedForm, ProjectingSetsTranslucencyAndContent)
{
    settings.BackTransPerc = 30;
    settings.BlankTransPerc = 50;
    Apply();
    struct Case { bool schola; bool on; bool shown; int alpha; };
    // Each case is schola, projecting, content shown and alpha. 179 matches 255 × (100 − 30) / 100
    // = 178.5 rounded, and 128 matches 255 × 50 / 100 = 127.5. Schola on shows the content and
    // uses the projecting alpha even with projection off.
    const Case cases[] = {{false, true, true, 179}, {false, false, false, 128}, {true, false, true, 179}};
    for (const auto &c : cases) {
        settings.ScholaOn = c.schola;
        logic.SetProjecting(c.on);
        EXPECT_EQ(logic.ContentShown(), c.shown);
        EXPECT_EQ(logic.AlphaBlend(), c.alpha);
        EXPECT_EQ(hub.log, std::vector<std::string>{"state"});
        Settle();
    }
}

TEST_F(uProjektedForm, RepaintsAreCoalescedAndBlankShowsTheOffColour)
{
    logic.CurrentProps().OffColor = 0x00FF00;
    // Three state changes in a row; none draws at once, and the event loop must turn them into a
    // single composed frame.
    logic.SetProjecting(false);
    logic.SetShowBlankPic(false);
    logic.SetShowBlankPic(true);
    EXPECT_EQ(frames, 0) << "repaints run later, from the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(frames, 1);
    // The composed frame shows the off colour, green here, over the whole wall when projection is
    // off.
    EXPECT_EQ(frame.ComposedFrame().pixel(10, 10), qRgb(0, 255, 0));
}

TEST_F(uProjektedForm, PhotoWindowFollowsTheProjection)
{
    // The fake photo view only tracks visibility, so the test sees what the projection asks of it.
    struct FakePhoto final : tPhotoView {
        bool visible = false;
        bool Visible() const override { return visible; }
        void ShowFoto() override { visible = true; }
        void HideFoto() override { visible = false; }
        void FrameComposed() override {}
    } photo;
    logic.Photo = &photo;
    struct Step { bool projecting; bool visibleAfter; };
    // Closed when switched on: it opens while projecting and closes on blanking.
    for (const Step s : {Step{true, true}, Step{false, false}}) {
        logic.SetProjecting(s.projecting);
        QCoreApplication::processEvents();
        EXPECT_EQ(photo.visible, s.visibleAfter) << s.projecting;
    }
    // Already open when switched on: blanking leaves it open.
    photo.visible = true;
    for (const Step s : {Step{true, true}, Step{false, true}}) {
        logic.SetProjecting(s.projecting);
        QCoreApplication::processEvents();
        EXPECT_EQ(photo.visible, s.visibleAfter) << s.projecting;
    }
    logic.Photo = nullptr;
}

TEST_F(uProjektedForm, ControllerRendersForTheFixedScreenEvenWhenHidden)
{
    settings.Role = PcRole::Controller;
    settings.DualOn = false;
    Apply();
    EXPECT_FALSE(logic.WindowVisible());
    auto text = Text("vezérlő");
    logic.SetCurrentItem(text.get());
    // A controller renders at 1024×768 whatever the 320×240 window size, and publishes to the hub
    // even though its window stays hidden.
    EXPECT_EQ(frame.BackBuffer().size(), QSize(1024, 768));
    EXPECT_EQ(hub.log, (std::vector<std::string>{"text vezérlő | ", "state"}));
    settings.DualOn = true;
    Apply();
    EXPECT_TRUE(logic.WindowVisible());
}

TEST_F(uProjektedForm, EndQuestionOnlyOnAProjectorPc)
{
    ScriptedUiServices ui;
    tUiServicesScope scope(ui);
    RecordingHost host;
    // Answers are given in order: the first question is answered No and the second Yes.
    ui.answers = {MsgResult::No, MsgResult::Yes};
    logic.AskEnd(&host);
    EXPECT_TRUE(ui.shown.empty()) << "not a projector PC";

    settings.Role = PcRole::Projector;
    Apply();
    logic.AskEnd(&host);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Program vége?");
    EXPECT_EQ(host.closes, 0);
    // The second question gets Yes, which closes the program through the host exactly once.
    logic.AskEnd(&host);
    EXPECT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(host.closes, 1);
}

TEST_F(uProjektedForm, ProjectorShowsTheReceivedPictureForNoItem)
{
    const QImage received = [] {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        return img;
    }();
    settings.Role = PcRole::Projector;
    // Read through a pointer, so the image must outlive the projection's use of it; it is a local
    // that lasts the whole test.
    logic.ReceivedPicture = &received;
    Apply();
    logic.SetProjecting(true);
    Settle();
    logic.SetCurrentItem(nullptr);
    // With no item on a projector PC, the received picture fills the wall; (160, 120) is the
    // centre of the 320×240 window. Nothing goes to the hub, since the picture came from
    // elsewhere.
    EXPECT_EQ(BackPixel(160, 120), qRgb(255, 255, 0));
    EXPECT_TRUE(hub.log.empty());
}

namespace {

// The link error text the wall notice tests set and compare.
constexpr const char *kLinkError = "Érvénytelen hálózati könyvtár! A vetítő gép fiókjának írási jog kell a könyvtárhoz.";

// What the projector shows before the error is set: nothing, a received text, or a received
// picture.
enum class tReceived { Nothing, Text, Picture };

// One wall notice case: the role, what is shown, whether projection is on, and whether the notice
// is expected on the wall.
struct tNoticeCase {
    const char *name;
    int32_t role;
    tReceived shown;
    bool projecting;
    bool notice;
};
// Lets gtest print the case's name in failure messages instead of its raw bytes.
void PrintTo(const tNoticeCase &c, std::ostream *os) { *os << c.name; }

class uProjektedFormWall : public uProjektedForm {
protected:
    // A 40×30 yellow picture used as the picture received from the link.
    const QImage received = [] {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::yellow);
        return img;
    }();
    // The wall once the repaints queued so far are done.
    QImage Wall()
    {
        QCoreApplication::processEvents();
        return frame.ComposedFrame();
    }
};

// Parametrised over tNoticeCase through INSTANTIATE_TEST_SUITE_P; the fixture's members come from
// uProjektedFormWall.
class uProjektedFormWallNotice : public uProjektedFormWall, public ::testing::WithParamInterface<tNoticeCase> {};

} // namespace

// A projector PC's main window is hidden: its wall writes the link's error, small, while it shows nothing it
// received, over a blank or a shown projection alike. Any other PC's wall stays as it was.
TEST_P(uProjektedFormWallNotice, AProjectorPcsWallWritesItsLinkErrorWhileNothingReceivedIsShown)
{
    const tNoticeCase &c = GetParam();
    settings.Role = c.role;
    Apply();
    // The wall before anything is received, used to show that a blank non-projector wall stays in
    // the off colour.
    const QImage before = Wall();
    if (c.shown == tReceived::Picture) {
        logic.ReceivedPicture = &received;
        logic.SetCurrentItem(nullptr);
    } else if (c.shown == tReceived::Text) {
        logic.SetCurrentItem(Text("Győzelmet vett Jézus"));
    }
    logic.SetProjecting(c.projecting);
    const QImage without = Wall();
    logic.SetLinkError(kLinkError);
    // WallNotice gives the error only where the case expects it on the wall, and is empty
    // otherwise.
    EXPECT_EQ(logic.WallNotice(), c.notice ? kLinkError : "");
    const QImage with = Wall();
    EXPECT_EQ(ShowsNotice(with), c.notice);
    if (!c.notice) {
        EXPECT_EQ(with, without) << "the wall is as it was";
    }
    // With nothing received and projection off, the wall must match its state before the error and
    // before any change.
    if (c.shown == tReceived::Nothing && !c.projecting && !c.notice) {
        EXPECT_EQ(with, before) << "the off colour alone";
    }

    // Clearing the error must bring back exactly the wall that was there before it was set.
    logic.SetLinkError("");
    EXPECT_EQ(logic.WallNotice(), "");
    EXPECT_EQ(Wall(), without) << "the link works: the wall is as it was without the error";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, uProjektedFormWallNotice,
    ::testing::Values(tNoticeCase{"ProjectorBlank", PcRole::Projector, tReceived::Nothing, false, true},
                      tNoticeCase{"ProjectorProjectingNothing", PcRole::Projector, tReceived::Nothing, true, true},
                      tNoticeCase{"ProjectorShowingAText", PcRole::Projector, tReceived::Text, true, false},
                      tNoticeCase{"ProjectorHoldingATextBlank", PcRole::Projector, tReceived::Text, false, false},
                      tNoticeCase{"ProjectorShowingAPicture", PcRole::Projector, tReceived::Picture, true, false},
                      tNoticeCase{"StandAloneBlank", PcRole::StandAlone, tReceived::Nothing, false, false},
                      tNoticeCase{"StandAloneProjecting", PcRole::StandAlone, tReceived::Nothing, true, false},
                      tNoticeCase{"ControllerBlank", PcRole::Controller, tReceived::Nothing, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The error goes from the wall as soon as something received is there, also while the projection is blank.
TEST_F(uProjektedFormWall, TheLinkErrorGoesWhenATextComesWhileTheWallIsBlank)
{
    // Applying the projector role before setting the error, so the notice shows at once on the
    // blank wall.
    settings.Role = PcRole::Projector;
    Apply();
    logic.SetLinkError(kLinkError);
    ASSERT_TRUE(ShowsNotice(Wall()));
    logic.SetCurrentItem(Text("Győzelmet vett Jézus"));
    EXPECT_FALSE(ShowsNotice(Wall()));
    // A received text clears the notice even with projection off; the wall shows black, the off
    // colour left unset by this test.
    EXPECT_EQ(Wall().pixel(10, 10), qRgb(0, 0, 0)) << "the blank wall in the off colour";
}

TEST(uProjektedFormColour, WindowsColourValues)
{
    // ColorOf takes red from the low byte and blue from the third byte: 0x336699 gives red 0x99,
    // green 0x66, blue 0x33.
    EXPECT_EQ(ColorOf(0x00336699), QColor(0x99, 0x66, 0x33));
    // ColorNotSet must give black rather than whatever its own bits would decode to.
    EXPECT_EQ(ColorOf(ColorNotSet), QColor(Qt::black));
}

TEST(uProjektedFormSettings, CopiedFromTheSettingsObject)
{
    tGlobals globals;
    globals.SetRole(PcRole::Controller);
    globals.SetScrRot(3);
    globals.SetHKey(-12);
    globals.SetBorder({1, 2, 3, 4});
    globals.SetForcedSchola(true);
    globals.SetForcedAkkord(true);
    globals.SetUseTransitions(true);
    globals.SetMaxTransTime(1200);
    globals.SetBgMode(4);
    globals.SetStretchMode(3);
    globals.SetBlankTransPerc(40);
    globals.SetBlankPicFile("/kepek/ures.png");
    globals.SetHideMain(true);
    globals.SetAutoResize(false);
    // Converts every setter above into the settings struct; each check below ties one setter to
    // the field it fills.
    const tProjectionSettings s = ProjectionSettingsOf(globals);
    EXPECT_TRUE(s.AkkordOn);
    EXPECT_TRUE(s.UseTransitions);
    EXPECT_EQ(s.MaxTransTime, 1200);
    EXPECT_EQ(s.BgMode, 4);
    EXPECT_EQ(s.StretchMode, 3);
    EXPECT_EQ(s.BlankTransPerc, 40);
    EXPECT_EQ(s.BlankPicFile, "/kepek/ures.png");
    EXPECT_TRUE(s.HideMain);
    EXPECT_FALSE(s.AutoResize);
    EXPECT_EQ(s.Role, PcRole::Controller);
    EXPECT_EQ(s.Geometry.Rotation, 3);
    EXPECT_EQ(s.Geometry.Tilt, -12);
    // The four border values 1 + 2 + 3 + 4 must add up to 10, which checks that all four are
    // copied without fixing which side gets which.
    EXPECT_EQ(s.Geometry.Left + s.Geometry.Top + s.Geometry.Right + s.Geometry.Bottom, 10);
    EXPECT_TRUE(s.ScholaOn);
}

namespace {

// Plays the main window: it counts closes, shown rows, key presses, raises and popups, and answers
// its state queries from fields a test sets.
struct WindowHost final : tProjectionHost {
    int closes = 0, shownRows = 0, keys = 0;
    bool closing = false;
    std::vector<std::string> errors;
    bool IsClosing() const override { return closing; }
    void CloseProgram() override { ++closes; }
    void ShowDia(int) override { ++shownRows; }
    void BringToFront() override { ++broughtToFront; }
    bool MainScreenMode() const override { return mainScreen; }
    void SetMainScreenMode(bool on) override { smallModes += on; }
    bool IsMinimized() const override { return minimized; }
    bool InWindowStateChange() const override { return changingState; }
    int broughtToFront = 0, smallModes = 0;
    bool mainScreen = false, minimized = false, changingState = false;
    // Esc is forwarded to the projection's AskEnd only when a projection is set, so a test chooses
    // whether this host asks the end question.
    void KeyDown(int key, Qt::KeyboardModifiers) override
    {
        ++keys;
        if (key == Qt::Key_Escape && projection) // the main window's own Esc handling on a projector PC
            projection->Logic().AskEnd(this);
    }
    void KeyPress(const std::string &) override {}
    void ReportError(const std::string &text) override { errors.push_back(text); }
    // Set after the form is built, so construction-time key handling does not reach AskEnd.
    tProjektedForm *projection = nullptr;
    void ShowMainPopup(QPoint) override { ++popups; }
    std::string SearchText() const override { return search; }
    // The caret sits at the end of the search text, which the search box test relies on.
    int SearchCaret() const override { return static_cast<int>(search.size()); }
    int popups = 0;
    std::string search;
};

} // namespace

TEST(uProjektedFormWindow, CoversTheMonitorShowsFramesAndRoutesKeysAndClose)
{
    ScriptedUiServices ui;
    tUiServicesScope scope(ui);
    WindowHost host;
    tProjectionSettings settings;
    settings.Role = PcRole::Projector;
    // The projection window takes the host, owns the painter, and reads settings through the
    // lambda, which returns the local struct's current value.
    tProjektedForm form(&host, std::make_unique<FakeTextPainter>(), [&] { return settings; });
    EXPECT_EQ(form.objectName(), "ProjektedForm");
    EXPECT_EQ(form.windowTitle(), "Lumora vetítés");
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    // Without a chosen monitor, the window covers the primary screen's available area.
    EXPECT_EQ(form.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    // Building the form shows one row in the main window through ShowDia.
    EXPECT_EQ(host.shownRows, 1);
    EXPECT_TRUE(form.isVisible());

    // A picture that cannot be decoded goes to the main window's error report, never a dialog.
    TempDir dir;
    // The file holds plain text under a picture name, so decoding fails.
    tKep broken(dir.write("rossz.jpg", "no picture here"));
    form.Logic().CurrentProps().BkColor = 0x00FF0000;
    form.Logic().SetProjecting(true);
    form.Logic().SetCurrentItem(&broken);
    QCoreApplication::processEvents();
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_TRUE(ui.shown.empty());
    const QImage shot = form.grab().toImage();
    // The background colour 0x00FF0000 is blue in this byte order, and the grabbed window shows it
    // at its centre instead of a picture.
    EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() / 2), qRgb(0, 0, 255));

    // Esc reaches the main window, which asks; the projection does not ask a second time.
    host.projection = &form;
    // One No answer: the end question shown by the host's Esc handling is declined and nothing
    // closes.
    ui.answers = {MsgResult::No};
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(host.keys, 1);

    // Closing the window is refused while the host is not closing; it asks the host to close the
    // program instead.
    EXPECT_FALSE(form.close()) << "the main window closes the program";
    EXPECT_EQ(host.closes, 1);
    host.closing = true;
    EXPECT_TRUE(form.close());
}

// One activation case: the host's state flags, the settings' HideMain, whether the application is
// minimised, and the raise and small-mode counts expected together with whether the form minimises
// itself.
struct tActivationCase {
    const char *name;
    bool hideMain, mainScreen, mainMinimized, changingState, appMinimized;
    int broughtToFront, smallModes;
    bool minimisesItself;
};
void PrintTo(const tActivationCase &c, std::ostream *os) { *os << c.name; }

class uProjektedFormActivation : public ::testing::TestWithParam<tActivationCase> {};

// Activated, the projection goes behind and hands the front to the main window, unless that one is hidden behind it,
// minimised or changing its window state; activated while the application is minimised, it minimises itself.
TEST_P(uProjektedFormActivation, HandsTheFrontToTheMainWindowOrGoesDown)
{
    const tActivationCase &c = GetParam();
    WindowHost host;
    host.mainScreen = c.mainScreen;
    host.minimized = c.mainMinimized;
    host.changingState = c.changingState;
    tProjectionSettings settings;
    settings.HideMain = c.hideMain;
    tProjektedForm form(&host, std::make_unique<FakeTextPainter>(), [&] { return settings; });
    // Replaces the form's check for a minimised application, so the test can drive that branch
    // without minimising the test binary.
    form.AppMinimized = [&c] { return c.appMinimized; };
    // Activation needs a shown and exposed window first; waiting for both keeps the activation
    // from being lost on a slow display.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.broughtToFront, c.broughtToFront);
    EXPECT_EQ(host.smallModes, c.smallModes);
    EXPECT_EQ(form.isMinimized(), c.minimisesItself);
}

INSTANTIATE_TEST_SUITE_P(
    uProjektedFormWindow, uProjektedFormActivation,
    ::testing::Values(tActivationCase{"mainComesToTheFront", false, false, false, false, false, 1, 0, false},
                      tActivationCase{"mainInMainScreenMode", false, true, false, false, false, 0, 0, false},
                      tActivationCase{"mainMinimised", false, false, true, false, false, 0, 0, false},
                      tActivationCase{"mainChangingItsState", false, false, false, true, false, 0, 0, false},
                      tActivationCase{"hiddenMainGoesBehind", true, false, false, false, false, 0, 1, false},
                      tActivationCase{"applicationMinimised", false, false, true, false, true, 0, 0, true}));

TEST(uProjektedFormSearch, FirstVisibleCharacterKeepsTheCaretInTheBox)
{
    const auto tenPerChar = [](const QString &t) { return static_cast<int>(t.size()) * 10; };
    struct Case { const char *text; int caret; int width; int first; };
    // With caret 8 in "abcdefgh" and width 50, five characters fit, so the view starts at 3. With
    // caret 4, the first four fit and it starts at 0. With width 5 nothing fits, so it starts at
    // the caret, 8.
    const Case cases[] = {
        {"", 0, 50, 0},
        {"abc", 3, 50, 0},
        {"abcdefgh", 8, 50, 3},
        {"abcdefgh", 4, 50, 0},
        {"abcdefgh", 8, 5, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SearchOverlayFirstVisible(QString::fromUtf8(c.text), c.caret, c.width, tenPerChar), c.first)
            << c.text << " " << c.caret;
}

TEST(uProjektedFormWindow, HiddenMainWindowGetsTheMenuButtonAndTheSearchBox)
{
    WindowHost host;
    tProjectionSettings settings;
    settings.HideMain = true;
    tProjektedForm form(&host, std::make_unique<FakeTextPainter>(), [&] { return settings; });
    form.Logic().CurrentProps().TxColor = 0x0000FF00;
    form.Logic().CurrentProps().BkColor = 0;
    form.Logic().SetProjecting(true);
    QCoreApplication::processEvents();
    // A fixed point near the top right that the test expects inside the search box, just below the
    // menu button.
    const QPoint box(form.width() - 20, 32 + 8 + 2);
    EXPECT_EQ(form.grab().toImage().pixel(box), qRgb(0, 0, 0));

    host.search = "ének";
    QTimer *tmr = form.findChild<QTimer *>("Tmr");
    ASSERT_NE(tmr, nullptr);
    // The timer's timeout is invoked directly, so the search text is picked up without waiting for
    // the timer.
    QMetaObject::invokeMethod(tmr, "timeout");
    EXPECT_EQ(form.grab().toImage().pixel(box), qRgb(0, 255, 0)) << "the box is filled with the text colour";

    // A click near the top right corner, on the menu button, must open the main window's popup
    // once.
    QTest::mouseClick(&form, Qt::LeftButton, {}, QPoint(form.width() - 16, 16));
    EXPECT_EQ(host.popups, 1);
}

namespace {

// The two-monitor case runs in a child copy of this binary on the offscreen platform with two screens side by
// side (the screens of a running application are fixed when it starts).
constexpr const char *kProjectionTwoScreensVar = "LUMORA_TEST_PROJECTION_TWO_SCREENS";

// Registered by hand, not through a macro, so it overrides TestBody itself; it runs only in the
// child process.
class tTwoScreenPlacement : public ::testing::Test {
public:
    void TestBody() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        WindowHost host;
        tProjectionSettings settings;
        settings.ScrProj = 1;
        tProjektedForm form(&host, std::make_unique<FakeTextPainter>(), [&] { return settings; });
        // The default chosen monitor is 1, the second screen, which the child's screen file places
        // at x 1024 with size 800×600; the back buffer follows the window's size.
        EXPECT_EQ(form.geometry(), QRect(1024, 0, 800, 600));
        EXPECT_EQ(form.Logic().Frame().BackBuffer().size(), QSize(800, 600));
        struct Case { int monitor; QRect rect; };
        // Monitor 0 and the out-of-range 5 both give the first screen's geometry, and 1 gives the
        // second.
        for (const Case c : {Case{0, {0, 0, 1024, 768}}, Case{1, {1024, 0, 800, 600}}, Case{5, {0, 0, 1024, 768}}}) {
            settings.ScrProj = c.monitor;
            form.ApplySettings();
            EXPECT_EQ(form.geometry(), c.rect) << c.monitor;
        }
        // Already in place: not hidden and shown again (no flicker on every settings change).
        struct HideCounter : QObject {
            int hides = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                hides += e->type() == QEvent::Hide;
                return false;
            }
        } counter;
        form.installEventFilter(&counter);
        form.ApplySettings();
        EXPECT_EQ(counter.hides, 0);
        form.removeEventFilter(&counter);
    }
};

// Runs during static initialisation, before gtest starts, and registers the two-screen test only
// when the variable is set; in a normal run nothing is registered.
const bool twoScreenCaseRegistered = [] {
    if (qEnvironmentVariableIsEmpty(kProjectionTwoScreensVar))
        return false;
    ::testing::RegisterTest("uProjektedFormTwoScreens", "CoversTheChosenMonitor", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test * { return new tTwoScreenPlacement; });
    return true;
}();

} // namespace

TEST(uProjektedFormWindow, CoversTheChosenMonitorOfTwo)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child uses the offscreen platform with the fixture file describing its two screens; the
    // variable then makes it register its test.
    env.insert("QT_QPA_PLATFORM", QString("offscreen:configfile=") + LUMORA_FIXTURES + "/uMonitors/screens.json");
    env.insert(kProjectionTwoScreensVar, "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter runs only the dynamically registered test in the child; its output is merged, so
    // it appears in the failure message.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=uProjektedFormTwoScreens.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string out = QString::fromUtf8(child.readAll()).toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out;
    // A zero exit code alone would also pass if the filter matched no test, so the summary line
    // must show that one test passed.
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(uProjektedFormWindow, WithoutMainWindowEscAsksOnce)
{
    ScriptedUiServices ui;
    tUiServicesScope scope(ui);
    tProjectionSettings settings;
    settings.Role = PcRole::Projector;
    // With no host, Esc is handled by the projection itself and asks the end question exactly
    // once.
    tProjektedForm form(nullptr, std::make_unique<FakeTextPainter>(), [&] { return settings; });
    ui.answers = {MsgResult::No};
    QTest::keyClick(&form, Qt::Key_Escape);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "Program vége?");
}

TEST(uProjektedFormText, TitleAndLayoutInputs)
{
    tKotet store;
    store.ShortName = "ÉK";
    // The store owns the song, and the song owns the verse; the raw pointers returned stay valid
    // while store lives.
    tVers *song = store.AddVers(std::make_unique<tVers>("Dal"));
    auto verseOwned = std::make_unique<tVersszak>();
    verseOwned->Name = "2.";
    verseOwned->Lines = {"első \\bsor\\B", "második"};
    tVersszak *verse = song->AddVersszak(std::move(verseOwned));
    tLiteral free;
    free.Name = "Szabad szöveg";
    free.Lines = {"egy"};

    tCommonProperties props;
    props.FontName = "DejaVu Sans";
    props.FontSize = 40;
    props.TitleSize = 20;
    props.TxColor = 0x00FFFFFF;
    props.BkColor = 0;
    props.HiColor = 0x0000FFFF;
    props.FontBold = static_cast<uint8_t>(tTriState::On);
    props.HCenter = static_cast<uint8_t>(tTriState::On);
    props.Spacing = 120;
    // Each case gives the item, whether the title is hidden, whether auto-resize is on, and the
    // expected title text, or null when none is drawn.
    struct Case { const char *name; const tLiteralBase *item; bool hideTitle; bool autoResize; const char *title; };
    const Case cases[] = {
        {"verse: store short name and verse title", verse, false, true, "ÉK: Dal/2."},
        {"free text: its own title", &free, false, false, "Szabad szöveg"},
        {"title hidden", &free, true, true, nullptr},
    };
    for (const auto &c : cases) {
        tProjectionSettings settings;
        settings.HideTitle = c.hideTitle;
        settings.AutoResize = c.autoResize;
        settings.DefCharAttribs = tsItalic | tsBold; // bold is the properties' business
        settings.ScholaOn = true;
        tRecordingCanvas canvas(QSize(800, 600));
        tPaintResizedText painter;
        tTxtLines lines;
        // The recording canvas keeps each text call with its string and rectangle, so the title
        // and footer can be found without reading pixels.
        DrawTextSlide(painter, canvas, lines, *c.item, props, settings, "lábléc", false);
        // When a title is drawn, it is the first text call and starts at the canvas origin.
        const auto texts = canvas.Calls(tCanvasOp::Text);
        ASSERT_FALSE(texts.empty()) << c.name;
        if (c.title) {
            EXPECT_EQ(texts[0].name, QString::fromUtf8(c.title)) << c.name;
            EXPECT_EQ(texts[0].rect.topLeft(), QPoint(0, 0)) << c.name;
            EXPECT_GT(painter.TitleHeight, 0) << c.name;
        } else {
            EXPECT_EQ(painter.TitleHeight, 0) << c.name;
        }
        EXPECT_EQ(painter.BaseStyle, tsItalic | tsBold) << c.name;
        EXPECT_TRUE(painter.CenterH);
        EXPECT_FALSE(painter.CenterV);
        EXPECT_EQ(painter.Spacing, 120);
        EXPECT_EQ(painter.Footer, "lábléc");
        EXPECT_EQ(lines.GetCount(), static_cast<int>(c.item->Lines.size())) << c.name;
        // A full layout leaves the size it found, negated; a fixed size stays as given.
        if (!c.autoResize) {
            EXPECT_EQ(painter.FontSize, -40) << c.name;
        }
        const std::string footerText = "lábléc";
        bool footerDrawn = false;
        for (const auto &t : texts)
            footerDrawn = footerDrawn || t.name == QString::fromStdString(footerText);
        EXPECT_TRUE(footerDrawn) << c.name;
    }
}

TEST(uProjektedFormWindow, FollowsTheSettingsObject)
{
    tGlobals globals;
    // The form reads the settings object through a callback, so a change made later is seen
    // without applying again.
    auto form = CreateProjektedForm(globals, nullptr);
    EXPECT_EQ(form->Logic().Settings().Geometry.Rotation, 0);
    globals.SetScrRot(2);
    // The rotation changed on the settings object is already in the form's settings at the next
    // read.
    EXPECT_EQ(form->Logic().Settings().Geometry.Rotation, 2);
    EXPECT_EQ(form->Logic().Frame().BackBuffer().size(), form->size());
}

TEST(uProjektedFormWindow, DrivesThePhotoWindowAndSurvivesItsClosing)
{
    tProjectionSettings settings;
    tProjektedForm form(nullptr, std::make_unique<FakeTextPainter>(), [&] { return settings; });
    auto foto = std::make_unique<tFotoForm>();
    // Raw pointer: the form does not own the photo window, which is destroyed below while the form
    // lives.
    form.SetFotoForm(foto.get());
    form.Logic().SetProjecting(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(foto->isVisible());
    // The photo window is destroyed while projecting; the following blanking and repaint must
    // still run with no crash, which is all the test requires.
    foto.reset();
    form.Logic().SetProjecting(false);
    QCoreApplication::processEvents();
    form.repaint();
    SUCCEED();
}

// A new window size (another monitor or resolution) fits the shown slide again; the same size only repaints it.
TEST_F(uProjektedForm, ANewWindowSizeFitsTheSlideAgain)
{
    const auto text = Text("első sor");
    logic.SetProjecting(true);
    logic.SetCurrentItem(text.get());
    logic.RenderSlide();
    painter.calls.clear();
    // The same size as applied returns false and keeps the old fit, so the render that follows is
    // repaint-only.
    ASSERT_FALSE(logic.UpdateDrawArea(window));
    logic.RenderSlide();
    // A new size returns true, and the next render lays the slide out again instead of repainting.
    ASSERT_TRUE(logic.UpdateDrawArea(QSize(640, 480)));
    logic.RenderSlide();
    ASSERT_EQ(painter.calls.size(), 2u);
    EXPECT_TRUE(painter.calls[0].repaintOnly);
    EXPECT_FALSE(painter.calls[1].repaintOnly) << "the fit of the old size is not reused";
}

// A text-file slide whose file is missing shows the background alone; the projector PCs get no title either.
TEST_F(uProjektedForm, AMissingTextFileShowsOnlyTheBackground)
{
    TempDir dir;
    tText missing(dir.path("nincs/hirdetes.txt"));
    tText present(dir.write("hirdetes.txt", "Hirdetés\r\n"));
    logic.SetProjecting(true);
    Settle();
    logic.SetCurrentItem(&missing);
    EXPECT_TRUE(painter.calls.empty()) << "no title, no lines";
    // A missing file still publishes a text, with an empty first line and an empty next line; the
    // painter is not called at all.
    EXPECT_EQ(hub.log, (std::vector<std::string>{"text  | ", "state"}));
    EXPECT_EQ(hub.titles, std::vector<std::string>{""}) << "the projector PCs show no title either";
    logic.SetCurrentItem(&present);
    ASSERT_EQ(painter.calls.size(), 1u);
    EXPECT_EQ(painter.calls[0].firstLine, "Hirdetés");
}

// The photo window's mirror is refreshed once a fade has ended, not for each of its frames.
TEST(uProjektedFormWindow, ThePhotoMirrorIsRefreshedOncePerFade)
{
    // A clock the test moves by hand, so the fade's timing does not depend on real time.
    struct Clock final : tFrameClock {
        uint32_t now = 1000;
        uint32_t NowMs() const override { return now; }
    } clock;
    struct CountingPhoto final : tPhotoView {
        int composed = 0;
        bool Visible() const override { return true; }
        void ShowFoto() override {}
        void HideFoto() override {}
        void FrameComposed() override { ++composed; }
    } photo;
    WindowHost host;
    tProjectionSettings settings;
    settings.UseTransitions = true;
    settings.MaxTransTime = 160;
    // The clock is passed in, so the form times its transitions from it; with transitions on, a
    // slide change fades over at most 160 ms.
    tProjektedForm form(&host, std::make_unique<FakeTextPainter>(), [&] { return settings; }, clock);
    form.Logic().Photo = &photo;
    form.Logic().SetProjecting(true);
    const auto first = Text("első"), second = Text("második");
    form.Logic().SetCurrentItem(first.get());
    QCoreApplication::processEvents(); // the frame is composed
    clock.now += 1000;
    form.repaint();
    photo.composed = 0;
    form.Logic().SetCurrentItem(second.get());
    QCoreApplication::processEvents();
    int fadeFrames = 0;
    // The clock moves 0, 40, 80, 120 and then 220 ms after the change; only the last step lies
    // past the 160 ms fade.
    for (uint32_t step : {0u, 40u, 40u, 40u, 100u}) { // through the fade and past its end
        clock.now += step;
        form.repaint();
        // A frame with a blend step above zero is counted as part of the fade.
        fadeFrames += form.Logic().Frame().BlendStep() > 0;
    }
    ASSERT_GE(fadeFrames, 3);
    // Despite several fade frames, the photo view is told of a composed frame once, after the fade
    // ends.
    EXPECT_EQ(photo.composed, 1);
    form.Logic().Photo = nullptr;
}

namespace {

// Counts the show events a widget gets.
struct ShowCounter final : QObject {
    int shows = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        shows += event->type() == QEvent::Show;
        return false;
    }
};

// A projection window on the monitor that tells a recording link hub what it sends.
struct tShownProjection {
    WindowHost host;
    tProjectionSettings settings;
    // Declared after settings and host, so both exist when the form is built; the lambda reads the
    // member's current value.
    tProjektedForm form{&host, std::make_unique<FakeTextPainter>(), [this] { return settings; }};
    RecordingPublisher hub;
    // The hub is attached after the form is built, so the sends made while building it are not
    // recorded.
    tShownProjection() { form.Logic().LinkHub = &hub; }
};

// Minimised and restored (minimiseAndRestore does both), the window is not shown by the program: the settings it
// was shown with still hold, so it stays where the operator put it and the slide is not sent to the projector PCs
// again.
void RestoredItStaysWhereItStands(const std::function<void(tProjektedForm &)> &minimiseAndRestore)
{
    tShownProjection shown;
    tProjektedForm &form = shown.form;
    RecordingPublisher &hub = shown.hub;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kLoadedWaitMs));
    const auto text = Text("első sor");
    form.Logic().SetProjecting(true);
    form.Logic().SetCurrentItem(text.get());
    QCoreApplication::processEvents();
    // The window is moved by the program, as an operator would move it, and the test waits for the
    // move to land.
    const QPoint placed = form.pos() + QPoint(40, 30); // the operator moved it
    form.move(placed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.pos() == placed; }, kLoadedWaitMs));
    hub.log.clear();
    ShowCounter counter;
    form.installEventFilter(&counter);
    minimiseAndRestore(form);
    EXPECT_GT(counter.shows, 0);
    EXPECT_TRUE(hub.log.empty()) << hub.log.front();
    EXPECT_EQ(form.pos(), placed);
    EXPECT_TRUE(form.isVisible());
}

} // namespace

// Restored by the program (the main window's main-screen mode restores a minimised projection).
TEST(uProjektedFormWindow, RestoredFromMinimisedItStaysWhereItStandsAndSendsNothing)
{
    // Program-driven minimise and restore, with pauses so the window manager or platform can act
    // on each.
    RestoredItStaysWhereItStands([](tProjektedForm &form) {
        form.showMinimized();
        QTest::qWait(200);
        form.showNormal();
        QTest::qWait(200);
    });
}

// Restored by the window manager, as the operator restores a window on a desktop.
TEST(uProjektedFormWindowX11, RestoredByTheWindowManagerItStaysWhereItStandsAndSendsNothing)
{
    // Runs the body in an X session under Xvfb at 1024×768, 24-bit colour, and fails at once if no
    // window manager is running, since only one minimises and restores through xdotool.
    RunInXSession(
        "uProjektedFormWindowX11.RestoredByTheWindowManagerItStaysWhereItStandsAndSendsNothing",
        [] {
            const tWindowManager wm;
            ASSERT_TRUE(wm.Running()) << "no window manager";
            RestoredItStaysWhereItStands([](tProjektedForm &form) {
                const QString window = QString::number(form.winId());
                // xdotool takes the native window id as a decimal number; --sync makes it wait
                // until the window has changed state.
                QProcess::execute("xdotool", {"windowminimize", "--sync", window});
                EXPECT_TRUE(QTest::qWaitFor([&] { return form.isMinimized(); }, kLoadedWaitMs));
                QProcess::execute("xdotool", {"windowactivate", "--sync", window});
                EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isMinimized(); }, kLoadedWaitMs));
                QTest::qWait(200); // a while for a move or a send that must not come
            });
        },
        [](const QString &testName) { return RunTestUnderXvfb(testName, "1024x768x24"); });
}

// Hidden and shown again by the program, the window takes the settings in force then, also those changed meanwhile
// without a notification: it comes back onto its monitor and tells the projector PCs its state, once (its own show
// inside that does not apply them again). Where the settings keep it hidden (a controller without "DUAL"), a show
// leaves it hidden.
TEST(uProjektedFormWindow, AShowByTheProgramAppliesTheSettingsInForce)
{
    tShownProjection shown;
    tProjektedForm &form = shown.form;
    tProjectionSettings &settings = shown.settings;
    RecordingPublisher &hub = shown.hub;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect monitor = form.geometry();
    form.hide();
    // Hidden and moved, so the show must both put it back on its monitor and apply the settings
    // changed below, which no one reported to it.
    form.move(form.pos() + QPoint(40, 30));
    settings.HideMain = true;
    settings.HideCursor = false;
    settings.ShowBlankPic = false;
    hub.log.clear();

    // One show by the program: it must apply the settings in force and send the state and the
    // blank flag once each.
    form.show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Logic().Settings().HideMain);
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(form.Logic().ShowBlankPic());
    EXPECT_EQ(form.geometry(), monitor) << "back on its monitor";
    // One "state" and one "blank" only; the form's own show inside the apply does not apply and
    // send again.
    EXPECT_EQ(hub.log, (std::vector<std::string>{"state", "blank"})) << "applied once";

    form.hide();
    // A controller with DualOn left false keeps the window hidden even when shown by the program.
    settings.Role = PcRole::Controller;
    form.show();
    EXPECT_FALSE(form.isVisible()) << "a controller without \"DUAL\" only renders";
}
