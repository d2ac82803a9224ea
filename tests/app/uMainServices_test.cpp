#include "app/uMain.h"

#include "tests/app/MainFormFixture.h"

#include <QLabel>
#include <QTest>
#include <thread>

namespace {

class uMainServices : public MainFormFixture {
protected:
    QLabel *ErrorPanel() { return form->findChild<QLabel *>("ErrorPanel"); }
    // One tick of the window's 10 ms timer, whenever it comes: the clock is ours, the timer is real.
    bool TickUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, 2000); }
};

} // namespace

TEST_F(uMainServices, ErrorPanelShowsTheTextForTenSecondsOfTheClock)
{
    // A row that forwards itself shows when a tick has run.
    SetRows({"Első", "Második"});
    form->DiaLst().Items().SetForwardMSec(0, 9990);
    form->SetProjecting(true);
    form->ShowDia(0);
    form->show();
    form->ShowError("Túl sok egymást követő ugrás!");
    EXPECT_TRUE(ErrorPanel()->isVisible());
    EXPECT_EQ(ErrorPanel()->text(), "Túl sok egymást követő ugrás!");
    clock.now += 9990;
    ASSERT_TRUE(TickUntil([&] { return Shown() == "Második"; }));
    EXPECT_TRUE(ErrorPanel()->isVisible()) << "not yet ten seconds";
    clock.now += 10;
    EXPECT_TRUE(TickUntil([&] { return ErrorPanel()->isHidden(); }));
}

TEST_F(uMainServices, ErrorPanelHidesOnAClick)
{
    form->show();
    form->ShowError("Ugrási cél nem található: vége");
    QTest::mouseClick(ErrorPanel(), Qt::LeftButton);
    EXPECT_TRUE(ErrorPanel()->isHidden());
}

TEST_F(uMainServices, ErrorPanelTakesReportsFromOtherThreads)
{
    form->show();
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i)
                form->ShowError("MQTT: hiba " + std::to_string(t));
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_TRUE(ErrorPanel()->isHidden()) << "the panel is touched on the GUI thread only";
    QCoreApplication::processEvents();
    EXPECT_TRUE(ErrorPanel()->isVisible());
    EXPECT_EQ(ErrorPanel()->text().left(11), "MQTT: hiba ");
}

TEST_F(uMainServices, ScreenshotWithAnErrorShown)
{
    SetRows({"Nyitóének", "Kyrie", "Gloria"});
    form->ShowDia(0);
    form->ShowError("Ugrási cél nem található: Áldozás");
    const QImage shot = Screenshot("main-error");
    const QRect panel(ErrorPanel()->mapTo(form.get(), QPoint(2, 2)), QSize(4, 4));
    const QColor colour = shot.pixelColor(panel.topLeft());
    EXPECT_GT(colour.red(), 200);
    EXPECT_LT(colour.green(), 60);
}

TEST_F(uMainServices, ProgressBarCarriesTheTextBesideOrInTheGreenPart)
{
    form->show();
    auto *panel = form->findChild<QWidget *>("ProgressPanel");
    auto *p1 = form->findChild<QLabel *>("P1Panel");
    auto *p2 = form->findChild<QLabel *>("P2Panel");
    form->SetProgressText("Betöltés...");
    form->ShowProgress(30);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(p2->text(), "30% Betöltés...");
    EXPECT_EQ(p1->text(), "");
    EXPECT_EQ(p1->width(), panel->width() * 30 / 100);
    form->ShowProgress(70);
    EXPECT_EQ(p1->text(), "Betöltés... 70%");
    form->SetProgressText("");
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(uMainServices, MainScreenModePutsTheWindowBehindTheProjectionAndBack)
{
    tMemoryScrollLock scrollLock;
    form->UseScrollLock(scrollLock);
    form->show();
    projection->show();
    const QRect before(20, 30, 2000, 500);
    form->setGeometry(before);
    form->SetMainScreenMode(true);
    EXPECT_TRUE(form->MainScreenMode());
    EXPECT_TRUE(scrollLock.State()) << "the light shows the mode";
    // Moved onto the projection window and no higher; no narrower than its buttons allow.
    EXPECT_EQ(form->geometry().topLeft(), projection->geometry().topLeft());
    EXPECT_LE(form->height(), projection->height());
    scrollLock.KeyPressed(); // the operator presses Scroll Lock
    form->SyncScrollLock();
    EXPECT_FALSE(form->MainScreenMode());
    EXPECT_EQ(form->geometry(), before);
    EXPECT_EQ(scrollLock.Presses(), 1);
}

TEST_F(uMainServices, ApplyingTheSettingsFollowsTheScrollLockKey)
{
    tMemoryScrollLock scrollLock;
    form->UseScrollLock(scrollLock);
    form->show();
    projection->show();
    scrollLock.KeyPressed();
    globals.SetHideOnScrollLock(true);
    EXPECT_TRUE(form->MainScreenMode()) << "the key was on when Scroll Lock hiding was switched on";
    scrollLock.KeyPressed();
    globals.SetListSize(globals.Profil().ListSize + 2);
    EXPECT_FALSE(form->MainScreenMode()) << "any settings change reads the key again";
}

TEST_F(uMainServices, MainScreenModeLeavesAControllersWindowWhereItIs)
{
    globals.SetRole(PcRole::Controller);
    tMemoryScrollLock scrollLock;
    form->UseScrollLock(scrollLock);
    const QRect before(20, 30, 2000, 500);
    form->setGeometry(before);
    form->SetMainScreenMode(true);
    EXPECT_TRUE(scrollLock.State());
    EXPECT_EQ(form->geometry(), before);
}

TEST_F(uMainServices, ProjectorScriptsRunThroughTheSerialControl)
{
    struct Scripts final : tProjectorScripts {
        std::vector<tProjectorScript> started;
        mutable int polls = 2;
        void Start(tProjectorScript kind) override { started.push_back(kind); }
        bool Running() const override { return polls-- > 0; }
    } scripts;
    form->UseProjectorScripts(scripts);
    form->ProjectorOn();
    form->ProjectorOff();
    EXPECT_EQ(scripts.polls, -1) << "switching off waits until the script has ended";
    EXPECT_EQ(scripts.started, (std::vector<tProjectorScript>{tProjectorScript::SwitchOn, tProjectorScript::SwitchOff}));
}

TEST_F(uMainServices, PreviewFrameIsRedWhileProjectingGreenOtherwiseAndWiderWithTheStrikingSignal)
{
    SetRows({"Első"});
    form->ShowDia(0);
    form->resize(900, 560);
    form->show();
    auto *box = form->findChild<QWidget *>("ScrBox");
    const QImage &frame = projection->Logic().Frame().ComposedFrame();
    const QRect preview = PreviewRect(box->size(), frame.isNull() ? projection->size() : frame.size());
    const auto edge = [&](int inset) { return box->grab().toImage().pixelColor(preview.left() + inset, preview.center().y()); };
    EXPECT_EQ(edge(0), QColor(Qt::green));
    EXPECT_EQ(edge(2), QColor(Qt::green));
    EXPECT_NE(edge(3), QColor(Qt::green)) << "three pixels";
    form->SetProjecting(true);
    EXPECT_EQ(edge(0), QColor(Qt::red));
    globals.SetStrikeProjektSignal(true);
    EXPECT_EQ(edge(5), QColor(Qt::red));
    EXPECT_NE(edge(6), QColor(Qt::red)) << "six pixels";
}
