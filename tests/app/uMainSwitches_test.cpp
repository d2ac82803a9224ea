/*
 * Checks that the switches, driven through the whole main window built by MainFormFixture, reach
 * the projection window's logic, the checked state of the named buttons, the lock label's tooltip,
 * the navigation's forwarding deadline and the photo window. Each test drives the form's public
 * methods or clicks its buttons and then reads the states back from those widgets.
 */
#include "app/uMain.h"

#include "tests/app/MainFormFixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

class uMainSwitches : public MainFormFixture {
protected:
    // Looks the button up by object name; a missing name yields null.
    QPushButton *Button(const char *name) { return form->findChild<QPushButton *>(name); }
};

} // namespace

TEST_F(uMainSwitches, ProjectionSwitchReachesTheProjectionWindowAndTheButton)
{
    SetRows({"Első", "Második"});
    form->DiaLst().Items().SetForwardMSec(0, 3000);
    form->ShowDia(0);
    form->SetProjecting(true);
    EXPECT_TRUE(projection->Logic().Projecting());
    EXPECT_TRUE(Button("ProjBtn")->isChecked());
    // Forwarding is armed from the fixture's clock plus the row's 3000 ms.
    EXPECT_EQ(form->Navigation().ForwardDeadline(), clock.now + 3000);
    form->SetProjecting(false);
    EXPECT_FALSE(projection->Logic().Projecting());
    EXPECT_FALSE(Button("ProjBtn")->isChecked());
    EXPECT_EQ(form->Navigation().ForwardDeadline(), 0u);
}

// Each click changes the switch, and the button's checked state follows the switch's state. The
// background button starts checked, and one click turns the background off on the projection too.
TEST_F(uMainSwitches, TheButtonsShowTheStatesNotTheirOwnClicks)
{
    form->show();
    Button("ProjBtn")->click();
    EXPECT_TRUE(projection->Logic().Projecting());
    EXPECT_TRUE(Button("ProjBtn")->isChecked());
    Button("ProjBtn")->click();
    EXPECT_FALSE(Button("ProjBtn")->isChecked());
    EXPECT_TRUE(Button("PicBtn")->isChecked());
    Button("PicBtn")->click();
    EXPECT_FALSE(Button("PicBtn")->isChecked());
    EXPECT_FALSE(projection->Logic().ShowBlankPic());
}

TEST_F(uMainSwitches, BackgroundSwitchReachesTheProjectionWindowAndTheProfile)
{
    form->SetBackground(false);
    EXPECT_FALSE(projection->Logic().ShowBlankPic());
    EXPECT_FALSE(globals.Profil().ShowBlankPic);
    EXPECT_FALSE(Button("PicBtn")->isChecked());
    form->SetBackground(true);
    EXPECT_TRUE(projection->Logic().ShowBlankPic());
    EXPECT_TRUE(Button("PicBtn")->isChecked());
}

// While locked, two steps move the list to the third row but the projection keeps the first;
// releasing the lock projects the row reached and restores the label's tooltip.
TEST_F(uMainSwitches, LockKeepsTheProjectedSlideUntilReleased)
{
    SetRows({"Első", "Második", "Harmadik"});
    form->ShowDia(0);
    form->ToggleLock();
    EXPECT_TRUE(form->IsLocked());
    EXPECT_TRUE(projection->Logic().Locked());
    EXPECT_EQ(form->findChild<QLabel *>("LockImage")->toolTip(), "Rögzítve");
    form->StepDia(true, false);
    form->StepDia(true, false);
    EXPECT_EQ(Shown(), "Első");
    form->SetLock(false);
    EXPECT_EQ(Shown(), "Harmadik");
    EXPECT_EQ(form->findChild<QLabel *>("LockImage")->toolTip(), "Rögzítés");
}

// Neither a function-key slide nor the song-order slide moves the list away from row 1.
TEST_F(uMainSwitches, FunctionKeyAndSongOrderSlidesLeaveTheListWhereItIs)
{
    SetRows({"Első", "Második"});
    form->ShowDia(1);
    globals.SetFxx(2, MakeFxxItem(new tKep("/kepek/kereszt.png")));
    form->ExecFunctionKey(2);
    EXPECT_EQ(Shown(), "/kepek/kereszt.png");
    form->ShowSongOrderDia();
    EXPECT_EQ(Shown(), "Énekrend");
    EXPECT_EQ(form->DiaLst().Logic().ItemIndex(), 1);
}

// The photo window follows the last row shown; while locked its photo stays on the first row's
// file, and unlocking hands it the third.
TEST_F(uMainSwitches, PhotoWindowGetsThePhotoOfTheLastRowShownWhileLocked)
{
    const std::vector<std::string> fotos = {dir.write("1.png", "x"), dir.write("2.png", "x"), dir.write("3.png", "x")};
    SetRows({"Első", "Második", "Harmadik"});
    for (int i = 0; i < 3; ++i)
        form->DiaLst().Items().SetFotoFile(i, fotos[size_t(i)]);
    // Photo usage 1 makes the settings create the photo window.
    globals.SetFotoFormUsage(1); // photos: the settings make the window
    tFotoForm *foto = form->FotoForm();
    ASSERT_NE(foto, nullptr);
    EXPECT_FALSE(foto->isVisible()) << "not while the start-up picture is up";
    form->ShowDia(0);
    EXPECT_EQ(foto->Logic().FotoFile(), fotos[0]);
    form->SetLock(true);
    form->StepDia(true, false);
    form->StepDia(true, false);
    EXPECT_EQ(foto->Logic().FotoFile(), fotos[0]);
    form->SetLock(false);
    EXPECT_EQ(foto->Logic().FotoFile(), fotos[2]);
    // A second request makes no new window and returns false.
    EXPECT_FALSE(form->EnsureFotoForm()) << "one photo window";
}
