#include "app/uMain.h"

#include "tests/app/MainFormFixture.h"

#include <QLabel>
#include <QPushButton>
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

// The last step of the start-up switches the projector on; when the settings ask, only after a Yes.
TEST_F(uMainServices, StartUpSwitchesTheProjectorOnAfterTheQuestionWhenAsked)
{
    struct Scripts final : tProjectorScripts {
        int started = 0;
        void Start(tProjectorScript kind) override { started += kind == tProjectorScript::SwitchOn; }
        bool Running() const override { return false; }
    } scripts;
    form->UseProjectorScripts(scripts);
    struct Case {
        bool ask;
        std::deque<int> answers;
        int started;
        size_t questions;
    };
    for (const Case &c : {Case{false, {}, 1, 0}, Case{true, {MsgResult::Yes}, 1, 1}, Case{true, {MsgResult::No}, 0, 1}}) {
        globals.SetSerialAskOn(c.ask);
        scripts.started = 0;
        ui.ui.shown.clear();
        ui.ui.answers = c.answers;
        form->SwitchProjectorOnAtStart();
        EXPECT_EQ(scripts.started, c.started) << c.ask;
        ASSERT_EQ(ui.ui.shown.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(ui.ui.shown[0].text, "Bekapcsoljuk a projektort?");
        }
    }
}

// A click on the padlock over the preview locks the projection, a second click releases it.
TEST_F(uMainServices, ThePadlockLocksAndUnlocks)
{
    form->resize(900, 560);
    form->show();
    QCoreApplication::processEvents();
    auto *padlock = form->findChild<QLabel *>("LockImage");
    ASSERT_NE(padlock, nullptr);
    ASSERT_TRUE(padlock->isVisible());
    QTest::mouseClick(padlock, Qt::LeftButton);
    EXPECT_TRUE(form->IsLocked());
    EXPECT_EQ(padlock->toolTip(), "Rögzítve");
    QTest::mouseClick(padlock, Qt::LeftButton);
    EXPECT_FALSE(form->IsLocked());
}

// A click on a function-key label projects its slot.
TEST_F(uMainServices, AFunctionKeyLabelProjectsItsSlot)
{
    auto *text = new tLiteral;
    text->Name = "Miatyánk";
    text->Lines = {"Mi Atyánk"};
    globals.SetFxx(5, MakeFxxItem(text));
    form->show();
    auto *label = form->findChild<QLabel *>("F5Lbl");
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(Shown(), "Miatyánk");
}

// The photo button (and command 24): the first click makes the photo window; then it hides a window in view and
// shows a hidden one. Without the photo window in the settings it does nothing.
TEST_F(uMainServices, ThePhotoButtonMakesShowsAndHidesThePhotoWindow)
{
    form->show();
    form->FotoBtnClick();
    EXPECT_EQ(form->FotoForm(), nullptr);
    globals.SetFotoFormUsage(1);
    tFotoForm *foto = form->FotoForm(); // the settings make it
    ASSERT_NE(foto, nullptr);
    form->SetProjecting(true); // the start-up picture is gone
    foto->show();
    form->FotoBtnClick();
    EXPECT_FALSE(foto->isVisible());
    form->ExecCommand(24);
    EXPECT_TRUE(foto->isVisible());
}

// The projection button restarts the blinking signal: switched off, it shows the face colour at the next tick.
TEST_F(uMainServices, TheProjectionButtonRestartsTheBlinkSignal)
{
    globals.SetStrikeProjektSignal(true);
    auto *projBtn = form->findChild<QPushButton *>("ProjBtn");
    form->ProjBtnClick();
    ASSERT_TRUE(TickUntil([&] { return projBtn->styleSheet().contains("red"); }));
    form->ProjBtnClick();
    // One tick later, whenever it comes: the error report is cleared on the next tick after ten seconds.
    form->ShowError("egy tick");
    clock.now += 10001;
    ASSERT_TRUE(TickUntil([&] { return ErrorPanel()->isHidden(); }));
    EXPECT_EQ(projBtn->styleSheet(), "");
}

// The adaptive buttons follow the settings in force: the save button's caption the save counter, the picture
// button's pressed state what it switches.
TEST_F(uMainServices, SettingsRefreshTheAdaptiveButtons)
{
    auto *saveBtn = form->findChild<QPushButton *>("SaveDiaBtn");
    auto *picBtn = form->findChild<QPushButton *>("PicBtn");
    EXPECT_EQ(saveBtn->text(), "Me&ntés");
    globals.SetSaveCnt(3);
    EXPECT_EQ(saveBtn->text(), "&Felülírás");

    globals.SetKottaCnt(3 << 6); // the sound counter reached its default: the button switches the sound
    EXPECT_EQ(picBtn->text(), "Hang");
    form->SetUseSound(false);
    form->SetBackground(true);
    EXPECT_FALSE(picBtn->isChecked()) << "the background is on, the sound is off";
    form->SetUseSound(true);
    EXPECT_TRUE(picBtn->isChecked());
    QTest::mouseClick(picBtn, Qt::LeftButton); // switches the sound off
    EXPECT_FALSE(globals.GetUseSound());
    EXPECT_FALSE(picBtn->isChecked());
}

// The step buttons start three margins from the left, or one margin after the song-list button when it shows.
TEST_F(uMainServices, LeftButtonsArePlacedByTheSongListButton)
{
    form->resize(1000, 560);
    form->show();
    QCoreApplication::processEvents();
    auto *songLst = form->findChild<QWidget *>("SongLstBtn");
    auto *left = form->findChild<QWidget *>("LeftBtnsPanel");
    const int l = songLst->x();
    EXPECT_EQ(left->x(), 4 * l + songLst->width());
    globals.SetUseSongLst(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(left->x(), 3 * l);
}

// Until the first slide the preview shows the program's icon, drawn into it at its size: the night-blue square with
// the light above the book, and nothing of its glow below the square.
TEST_F(uMainServices, ThePreviewShowsTheIconUntilTheFirstSlide)
{
    const QImage shot = Screenshot("main-start");
    const auto *box = form->findChild<QWidget *>("ScrBox");
    ASSERT_NE(box, nullptr);
    const QRect area(box->mapTo(form.get(), QPoint(0, 0)), box->size());
    QRect ground; // the icon's night-blue rounded square, 240 of its 256 units wide; its glow lights the lower part
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.blue() > 60 && c.blue() > c.red() + 30 && c.green() < 80)
                ground |= QRect(x, y, 1, 1);
        }
    ASSERT_GT(ground.width(), 60) << "the icon is there";
    const double unit = ground.width() / 240.0;
    const int top = ground.top() - int(8 * unit);
    const QPoint light(ground.center().x(), top + int(110 * unit)); // (128, 110) of the 256 grid
    EXPECT_GT(shot.pixelColor(light).red(), 200);
    const QPoint below(ground.center().x(), top + int(262 * unit)); // 6 units below the square
    EXPECT_LT(shot.pixelColor(below).lightness(), 20);
}
