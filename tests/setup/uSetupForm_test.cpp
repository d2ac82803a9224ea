/*
 * Tests the settings dialog tSetupForm and the tSetupLogic behind it without an operator. Each
 * test queues steps in ScriptedDialogs, and each step gets the open dialog, finds widgets by
 * object name and clicks them. ScriptedUiScope hands scripted answers to message boxes and records
 * each box shown. The fixture's tGlobals holds three named profiles and a registry file in a
 * temporary folder, and it counts how often the main-window receiver is notified. The checks cover
 * paging, what OK and Cancel leave in the globals and the file, rights-based enabling, the broker
 * client, link warnings and drawn images.
 */
#include "setup/uSetupForm.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "links/uMQTT_IO.h"
#include "platform/gui/uQtUiServices.h"
#include "store/uTxTar.h"
#include "tests/setup/ProjectorPcSetup.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Fixture shared by most tests below; the broker and wall-PC fixtures derive from it.
class uSetupForm : public ::testing::Test {
protected:
    // Profile 0 gets every right and profiles 1 and 2 only their own settings, so switching to
    // profile 1 restricts the operator and triggers the question tested at OK.
    uSetupForm()
    {
        // Points the registry at a file in the temporary folder, so whether OK wrote the file can
        // be checked by its existence.
        globals.SetRegistryFile(dir.path("lumora.reg"));
        globals.SetProfilCount(3);
        const uint32_t rights[] = {ProfilRight::All, ProfilRight::OwnSettings, ProfilRight::OwnSettings};
        for (int i = 0; i < 3; ++i) {
            tProfil p = globals.GetProfil(i);
            p.Name = "Profil " + std::to_string(i);
            p.Flags = rights[i];
            p.FontSize = 60 + i; // the profiles differ in a notified value
            globals.SetProfil(i, p);
        }
        // Profile 0 is current when each test starts.
        globals.SetProfilIndex(0);
        // The receiver counts notifications, which shows how many stored batches reached the main
        // window.
        globals.RegisterReceiver(tSettingsReceiver::MainWindow, [this] { ++notified; });
    }
    // Runs before the members are destroyed, so the receiver that captures this is removed while
    // globals still exists.
    ~uSetupForm() override { globals.UnregisterReceiver(tSettingsReceiver::MainWindow); }

    // Replaces only the flags of profile i, then zeroes the counter so later checks ignore any
    // notification that SetProfil caused.
    void SetRights(int i, uint32_t flags)
    {
        tProfil p = globals.GetProfil(i);
        p.Flags = flags;
        globals.SetProfil(i, p);
        notified = 0;
    }
    static void Key(QWidget *to, Qt::Key key) { QTest::keyClick(to, key); }
    // The index of the page shown in the stacked widget PgFrm, which the category tree drives.
    static int Page(QDialog &d) { return d.findChild<QStackedWidget *>("PgFrm")->currentIndex(); }
    static bool Enabled(QDialog &d, const char *name) { return d.findChild<QWidget *>(name)->isEnabled(); }
    // Whether the rights let the operator change the page (its controls are enabled, its labels always are).
    static bool PageOn(QDialog &d, const char *name) { return d.findChild<tSetupPage *>(name)->RightsEnabled(); }
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to run
    // the dialog's handler as an operator's pick would.
    static void Show(QDialog &d, int index)
    {
        auto *list = d.findChild<QComboBox *>("ProfilLst");
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    // ui.ui.answers are consumed in order by the message boxes, and ui.ui.shown keeps each box's
    // caption and text.
    ScriptedUiScope ui;
    TempDir dir;
    tGlobals globals;
    int notified = 0;
    // Steps are used one per Execute, in the order they were queued.
    ScriptedDialogs dialogs;
};

// The first Down moves from the first node to page 1, and each further Down moves one page on,
// until the last page repeats. Nine Ups from there land on page SetupPageCount - 10, and a second
// Execute opens on that page.
TEST_F(uSetupForm, OpensOnTheRememberedPageAndWalksEveryPageWithUpAndDown)
{
    tSetupForm form(globals);
    std::vector<int> walked;
    dialogs.steps.push_back([&](QDialog &d) {
        auto *tree = d.findChild<QTreeWidget *>("CategLst");
        // Key clicks go to the focus widget of the active window, so the dialog is activated
        // before the tree takes focus.
        QApplication::setActiveWindow(&d);
        tree->setFocus();
        tree->setCurrentItem(tree->topLevelItem(0));
        walked.push_back(Page(d));
        for (int i = 0; i < SetupPageCount; ++i) { // the last press finds no node below and changes nothing
            Key(tree, Qt::Key_Down);
            walked.push_back(Page(d));
        }
        // Nine Ups still cross this branch's pages, which is why the expected page is exactly nine
        // below the last.
        tree->topLevelItem(1)->setExpanded(false); // collapsed branches are walked too
        for (int i = 0; i < 9; ++i)
            Key(tree, Qt::Key_Up);
        walked.push_back(Page(d));
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    int reopened = -1;
    dialogs.steps.push_back([&](QDialog &d) {
        reopened = Page(d);
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    // Both calls reuse one form, so the second step sees the page the first run left.
    form.Execute();
    form.Execute();

    std::vector<int> expected;
    for (int i = 0; i < SetupPageCount; ++i)
        expected.push_back(i);
    expected.push_back(SetupPageCount - 1);
    expected.push_back(SetupPageCount - 1 - 9);
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(reopened, SetupPageCount - 1 - 9);
}

// Cancel must leave the profile index, the notification count and the disk untouched. OK after a
// switch to a weaker profile asks first and stores the result in one batch.
TEST_F(uSetupForm, OkStoresOnceAndWritesTheFileCancelChangesNothing)
{
    tSetupForm form(globals);
    // Picking profile 1 in the list only shows it; SwitchBtn makes it the profile the dialog will
    // set current.
    const auto switchToProfile1 = [](QDialog &d) {
        Show(d, 1);
        ScriptedDialogs::Click(d, "SwitchBtn");
    };
    dialogs.steps.push_back([&](QDialog &d) {
        switchToProfile1(d);
        EXPECT_EQ(d.windowTitle().toStdString(), "Beállítások \u2013 Profil 1");
        EXPECT_TRUE(d.findChild<QWidget *>("ProfilChangedGrp")->isVisible());
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    // Execute returns false on Cancel.
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(globals.ProfilIndex(), 0);
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(TempDir::exists(dir.path("lumora.reg")));

    dialogs.steps.push_back([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Beállítások \u2013 Profil 0"); // the cancelled switch is gone
        EXPECT_FALSE(d.findChild<QWidget *>("ProfilChangedGrp")->isVisible());
        switchToProfile1(d);
        // The first confirmation gets No, so the dialog must stay visible; the second gets Yes and
        // closes it.
        ui.ui.answers = {MsgResult::No};
        ScriptedDialogs::Click(d, "OkBtn"); // profile 1 may do less than profile 0: asked, and No keeps it open
        EXPECT_TRUE(d.isVisible());
        ui.ui.answers = {MsgResult::Yes};
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_TRUE(form.Execute());
    // The same question was shown twice, once per OK.
    ASSERT_EQ(ui.ui.shown.size(), 2u);
    EXPECT_EQ(ui.ui.shown[0].text, "Korlátozta a saját lehetőségeit!\r\rHa rögzíti a beállításokat, többé nem tud"
                                   "\r\t– profilt váltani\r\t– profilt létrehozni/módosítani/törölni"
                                   "\r\t– a hardver-beállításokon változtatni\r\t– mások beállításain módosítani"
                                   ".\r\rFolytassuk?");
    EXPECT_EQ(globals.ProfilIndex(), 1);
    EXPECT_EQ(globals.Profil().Name, "Profil 1");
    // Exactly one notification, although the profile index and the profile-dependent values
    // changed together.
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(TempDir::exists(dir.path("lumora.reg")));

    // A separate globals reading the written file proves that all three profiles were saved, not
    // only the current one.
    tGlobals reread;
    reread.SetRegistryFile(dir.path("lumora.reg"));
    reread.LoadFromRegistry();
    EXPECT_EQ(reread.ProfilCount(), 3);
    EXPECT_EQ(reread.GetProfil(2).Name, "Profil 2");
}

// OK on a settings folder that takes no new file: an error box names the settings file and the reason (the
// change would be gone at the next start); the old file stays as it was and the dialog's settings apply.
TEST_F(uSetupForm, OkOnAReadOnlySettingsFolderShowsTheErrorBox)
{
    // The file sits in its own subfolder, so only that folder has to be made read-only.
    const std::string file = dir.path("cfg/registry.reg");
    globals.SetRegistryFile(file);
    // Written once beforehand, so the test can check that the failed save leaves the old contents
    // in place.
    ASSERT_TRUE(globals.SaveToRegistry());
    const std::string before = TempDir::read(file);
    ReadOnlyFolder readOnly(dir.path("cfg"));
    // Skips where the environment cannot block writes to the folder, giving the helper's reason.
    if (!readOnly.Ready())
        GTEST_SKIP() << readOnly.Why();
    tSetupForm form(globals);
    dialogs.steps.push_back([&](QDialog &d) {
        d.findChild<QCheckBox *>("LargeBtnsCk")->setChecked(true);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_TRUE(globals.GetLargeBtns()) << "the settings apply for this run";
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
    // The expected reason depends on the effective user: EROFS text when it is root, EACCES text
    // otherwise.
    EXPECT_EQ(ui.ui.shown[0].text,
              "A beállítások mentése nem sikerült, a módosítások a program következő indításakor elvesznek!\n" + file +
                  "\nfájl nem menthető: a mappájában nem hozható létre új fájl! Létezik és írható a könyvtár? (" +
                  std::strerror(::geteuid() == 0 ? EROFS : EACCES) + ")");
    EXPECT_EQ(TempDir::read(file), before);
}

// A broker client on a loopback port nobody answers on: it runs (tries to connect) until it is stopped.
class uSetupFormBroker : public uSetupForm {
protected:
    // The server listens on a free loopback port and is destroyed when the constructor ends, so
    // the port is closed and the client keeps trying to connect.
    uSetupFormBroker()
    {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        globals.SetMqttHost("127.0.0.1");
        globals.SetMqttPort(closed.serverPort());
        globals.SetMqttId(123456);
        io.UserName = "kantor";
        io.Password = "Jelszo12";
        io.Channel = "1";
        // Started in Send mode with a full login, so the tests can check that the dialog stops it
        // and what it gives back.
        io.Start(tMqttMode::Send);
    }
    // Members are built before the constructor body, so io exists when it is set up above.
    tMQTT_IO io{globals};
};

TEST_F(uSetupFormBroker, TheClientIsStoppedWhileOpenAndCancelGivesBackItsLogin)
{
    tSetupForm form(globals);
    form.SetBroker(&io);
    dialogs.steps.push_back([&](QDialog &d) {
        // The client must already be stopped while the dialog is open.
        EXPECT_TRUE(io.Stopped());
        // These changes stand for a login typed on the dialog's internet page; Cancel must undo
        // them.
        io.UserName = "masik"; // a login made on the internet page
        io.Password = "Masik123";
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(io.UserName, "kantor");
    EXPECT_EQ(io.Password, "Jelszo12");
    EXPECT_EQ(io.Channel, "1");
    // Nothing was remembered before, and Cancel must not remember anything either.
    EXPECT_EQ(globals.GetMqttU(), "");
}

TEST_F(uSetupFormBroker, TheRememberedLoginIsInTheFileWrittenAtOk)
{
    // A non-empty scrambled user name makes the dialog open with remembering the login turned on.
    globals.SetMqttU(tGlobals::ScrambleStr("kantor")); // remembered: the dialog opens with remembering on
    tSetupForm form(globals);
    form.SetBroker(&io);
    dialogs.steps.push_back([&](QDialog &d) {
        EXPECT_TRUE(form.Logic().RememberLogin());
        io.UserName = "masik";
        io.Password = "Masik123";
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_TRUE(form.Execute());
    tGlobals reread;
    reread.SetRegistryFile(dir.path("lumora.reg"));
    reread.LoadFromRegistry();
    // The file holds the scrambled login as it stood at OK, not the one the client started with.
    EXPECT_EQ(tGlobals::UnscrambleStr(reread.GetMqttU()), "masik");
    EXPECT_EQ(tGlobals::UnscrambleStr(reread.GetMqttP()), "Masik123");
    EXPECT_EQ(tGlobals::UnscrambleStr(reread.GetMqttC()), "1");

    // With the box cleared, the second OK writes empty login values.
    dialogs.steps.push_back([&](QDialog &d) {
        d.findChild<QCheckBox *>("MqttAlwaysCk")->setChecked(false); // the internet page's box decides at OK
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_TRUE(form.Execute());
    reread.LoadFromRegistry();
    EXPECT_EQ(reread.GetMqttU(), "");
    EXPECT_EQ(reread.GetMqttP(), "");
}

// Puts a picture into a function-key slot of the current profile 0; the settings own it alone.
std::weak_ptr<tTxBase> GiveAnItem(tGlobals &globals, int slot)
{
    tProfil p = globals.GetProfil(0);
    p.Fxx[size_t(slot)] = MakeFxxItem(new tKep("/kepek/kereszt.png"));
    globals.SetProfil(0, p);
    // The index is set again so the profile just changed is the current one.
    globals.SetProfilIndex(0);
    // A weak pointer, so tests can tell whether the settings still own the item.
    return globals.GetProfil(0).Fxx[size_t(slot)];
}

// The page callback changes a value and throws partway through Store. The exception must reach the
// caller, the notification batch must be closed, the working copies must be released and the live
// profile must keep its item.
TEST_F(uSetupForm, StoringThatFailsHalfwayClosesTheBatchAndKeepsTheItems)
{
    const std::weak_ptr<tTxBase> live = GiveAnItem(globals, 0);
    notified = 0;

    // The logic is driven without a dialog; Load fills Working() with copies of the profiles.
    tSetupLogic logic(globals);
    logic.Load();
    const std::weak_ptr<tTxBase> clone = logic.Working()[0].Fxx[0];
    ASSERT_NE(clone.lock(), live.lock()) << "the working copy owns its own item";
    EXPECT_EQ(clone.lock()->Name, "/kepek/kereszt.png");
    // The change made before the throw is sent as the single notification of the closed batch.
    EXPECT_THROW(logic.Store([](tGlobals &g) {
        g.SetFontSize(99);
        throw std::runtime_error("a page failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(notified, 1) << "the batch was closed";
    // With no batch left open, a later change notifies at once, raising the count to 2.
    globals.SetFontSize(98);
    EXPECT_EQ(notified, 2) << "no batch is left open";
    EXPECT_TRUE(logic.Working().empty());
    EXPECT_TRUE(clone.expired()) << "the working copy was released";
    ASSERT_FALSE(live.expired());
    EXPECT_EQ(globals.GetProfil(0).Fxx[0].get(), live.lock().get());
}

// An empty page callback stores the working copies as they are. The stored profile gets the clone,
// with the same name, and the original item loses its last owner.
TEST_F(uSetupForm, OkHandsTheClonedItemsToTheStoredProfilesAndFreesTheOldOnes)
{
    const std::weak_ptr<tTxBase> before = GiveAnItem(globals, 4);
    tSetupLogic logic(globals);
    logic.Load();
    logic.Store({});
    EXPECT_TRUE(before.expired());
    ASSERT_NE(globals.GetProfil(0).Fxx[4], nullptr);
    EXPECT_EQ(globals.GetProfil(0).Fxx[4]->Name, "/kepek/kereszt.png");
}

// OK writes the settings on a copy not started as a projector PC, whatever role the dialog chooses for the run,
// and never on one that was: that copy may run beside the one that writes them.
TEST_F(uSetupForm, OkWritesUnlessTheCopyWasStartedAsProjectorPc)
{
    struct {
        const char *name;
        int32_t started;
        const char *roleClicked; // none: the role is left as it is
        int32_t playing;
        bool written;
    } const cases[] = {
        {"started as a projector PC", PcRole::Projector, nullptr, PcRole::Projector, false},
        {"started as a projector PC, made stand-alone", PcRole::Projector, "ModeBtn0", PcRole::StandAlone, false},
        {"started stand-alone, made a projector PC", PcRole::StandAlone, "ModeBtn2", PcRole::Projector, true},
        {"started as a controller, made a projector PC", PcRole::Controller, "ModeBtn2", PcRole::Projector, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file left by the previous case, so each case's write check is its own.
        QFile::remove(QStr(dir.path("lumora.reg")));
        globals.StartAs(c.started);
        globals.SetHasNet(true);
        globals.SetNetOnIP(false); // the shared folder: a link in every role, so OK asks nothing
        tSetupForm form(globals);
        dialogs.steps.push_back([&](QDialog &d) {
            if (c.roleClicked) {
                // The role buttons sit on the page of the category named "Vetítés".
                ClickCategory(d, "Vetítés");
                ClickRadio(d, c.roleClicked);
            }
            ScriptedDialogs::Click(d, "OkBtn");
        });
        EXPECT_TRUE(form.Execute());
        // No box appears, since the shared-folder link suits every role.
        EXPECT_TRUE(ui.ui.shown.empty());
        EXPECT_EQ(globals.GetRole(), c.playing);
        EXPECT_EQ(TempDir::exists(dir.path("lumora.reg")), c.written);
    }
}

// The wall PC made a projector PC through the dialog, with the role left as it is or with "Hálózatban: /VETITO"
// chosen too: OK asks nothing and writes a local link that a copy started as a projector PC listens with.
class uSetupFormWallPc : public uSetupForm, public ::testing::WithParamInterface<bool> {};

TEST_P(uSetupFormWallPc, OkKeepsTheLinkForTheNextVetitoStart)
{
    const bool chooseVetito = GetParam();
    tSetupForm form(globals);
    dialogs.steps.push_back([&](QDialog &d) {
        // Configures the dialog as a projector PC with local TCP on port 47123, and also chooses
        // the projector role when the parameter is true.
        SetUpProjectorPc(d, 47123, chooseVetito);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_TRUE(ui.ui.shown.empty()) << ui.ui.shown.front().text;
    // Without the role choice the run keeps the stand-alone role it had.
    EXPECT_EQ(globals.GetRole(), chooseVetito ? PcRole::Projector : PcRole::StandAlone) << "for this run";

    // A second globals started as a projector PC reads the written file and must find the TCP link
    // and its port.
    tGlobals projector;
    projector.SetRegistryFile(dir.path("lumora.reg"));
    projector.StartAs(PcRole::Projector);
    ASSERT_TRUE(projector.LoadFromRegistry());
    EXPECT_TRUE(projector.GetHasNet());
    EXPECT_TRUE(projector.GetNetOnIP());
    EXPECT_EQ(projector.GetRecIPport(), 47123);
}

// The test-name generator labels the two parameter values.
INSTANTIATE_TEST_SUITE_P(uSetupForm, uSetupFormWallPc, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "VetitoChosenToo" : "RoleLeftAsItIs"; });

// Each row gives a rights mask for profile 0 and the expected state of each page group and of the
// profile list and switch button. The song-order, MQTT, screen and start pages stay on for every
// mask.
TEST_F(uSetupForm, RightsOfTheCurrentProfileEnableThePages)
{
    struct {
        uint32_t rights;
        bool showPage, hardware, profiles, dia, profilLst, switchBtn;
    } const cases[] = {
        {0x00, false, false, false, true, false, false},
        {0x02, true, false, false, true, false, false},
        {0x06, true, false, false, true, true, false},
        {0x22, true, false, false, true, true, true},
        {0x12, true, true, false, true, false, false},
        {0x0A, true, false, true, true, false, false},
    };
    tSetupForm form(globals);
    for (const auto &c : cases) {
        // Rights are set before the step is queued because the dialog reads them when it opens.
        SetRights(0, c.rights);
        dialogs.steps.push_back([&](QDialog &d) {
            SCOPED_TRACE(c.rights);
            EXPECT_EQ(PageOn(d, "PgShow"), c.showPage);
            EXPECT_EQ(PageOn(d, "PgFxx"), c.showPage);
            for (const char *name : {"PgPort", "PgKeys", "PgNet", "PgSer", "PgRot"})
                EXPECT_EQ(PageOn(d, name), c.hardware) << name;
            EXPECT_EQ(PageOn(d, "PgProfil"), c.profiles);
            for (const char *name : {"PgDia", "PgMqtt", "PgScr", "PgStart"})
                EXPECT_TRUE(PageOn(d, name)) << name;
            EXPECT_EQ(Enabled(d, "ProfilLst"), c.profilLst);
            EXPECT_EQ(Enabled(d, "SwitchBtn"), c.switchBtn);
            ScriptedDialogs::Click(d, "CancelBtn");
        });
        form.Execute();
    }
}

// With mask 0x22, another profile's display page is off while it is only shown and comes on after
// Switch. With mask 0x06 it is on without switching.
TEST_F(uSetupForm, AnotherProfilesDisplayPagesNeedTheRightOrTheSwitch)
{
    tSetupForm form(globals);
    SetRights(0, 0x22);
    dialogs.steps.push_back([](QDialog &d) {
        Show(d, 2);
        EXPECT_FALSE(PageOn(d, "PgShow"));
        ScriptedDialogs::Click(d, "SwitchBtn");
        EXPECT_TRUE(PageOn(d, "PgShow"));
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
    SetRights(0, 0x06);
    dialogs.steps.push_back([](QDialog &d) {
        Show(d, 2);
        EXPECT_TRUE(PageOn(d, "PgShow"));
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
}

// With no current profile (index -1), the title and the rights come from profile 0.
TEST_F(uSetupForm, WithoutACurrentProfileProfile0AndItsRightsApply)
{
    tGlobals fresh;
    fresh.SetProfilCount(2);
    tProfil first = fresh.GetProfil(0);
    first.Name = "Általános";
    first.Flags = ProfilRight::General | ProfilRight::OwnSettings;
    fresh.SetProfil(0, first);
    ASSERT_EQ(fresh.ProfilIndex(), -1);
    tSetupForm form(fresh);
    dialogs.steps.push_back([](QDialog &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Beállítások \u2013 Általános");
        EXPECT_TRUE(PageOn(d, "PgShow"));
        EXPECT_FALSE(PageOn(d, "PgPort"));
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
}

// A page the rights disable has its controls disabled, through its containers, but its labels and paint boxes
// keep their look; a control that follows another one stays disabled until the page is enabled, then follows again.
TEST_F(uSetupForm, ADisabledPageKeepsItsLabelsAndPaintBoxes)
{
    globals.SetHasNet(true);
    globals.SetNetOnIP(false); // the shared folder: DirEd follows its radio button
    globals.SetCommType(2);   // LPT: buttons 5..8 can be chosen
    tSetupForm form(globals);
    // Collects the names of the page's disabled named children, skipping the "qt_" children Qt
    // creates internally.
    const auto controls = [](QDialog &d, const char *page) {
        std::vector<std::string> off;
        for (QWidget *w : d.findChild<QWidget *>(page)->findChildren<QWidget *>())
            if (!w->isEnabled() && !w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
                off.push_back(w->objectName().toStdString());
        return off;
    };
    SetRights(0, 0x00);
    dialogs.steps.push_back([&](QDialog &d) {
        for (const char *page : {"PgShow", "PgProj", "PgLmr", "PgNet", "PgSign"}) {
            SCOPED_TRACE(page);
            EXPECT_TRUE(Enabled(d, page)) << "the page itself stays enabled";
            for (QLabel *label : d.findChild<QWidget *>(page)->findChildren<QLabel *>())
                EXPECT_TRUE(label->isEnabled()) << label->text().toStdString();
        }
        for (const char *paintBox : {"ProjTestTxt", "ListTestTxt", "LumoraArrows"})
            EXPECT_TRUE(Enabled(d, paintBox)) << paintBox;
        for (const char *control : {"NoQueryCk", "FontLst", "BkColor", "HintCk", "Hint1Ed", "FxLst", "FxBtn", "DirEd",
                                    "DirSelBtn", "NetDirBtn", "PortBtn1", "PortBtn5", "SerOnEd", "ScrBox"})
            EXPECT_FALSE(Enabled(d, control)) << control;
        EXPECT_TRUE(Enabled(d, "DiaLst")) << "the song-order tab page is never disabled";
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();

    SetRights(0, ProfilRight::All);
    dialogs.steps.push_back([&](QDialog &d) {
        EXPECT_TRUE(controls(d, "PgShow").empty());
        EXPECT_TRUE(Enabled(d, "DirEd")) << "follows its radio button again";
        // The shared folder is chosen, so the IP address field stays off even with all rights.
        EXPECT_FALSE(Enabled(d, "IpNumEd1"));
        EXPECT_TRUE(Enabled(d, "PortBtn5"));
        // The hint text field is enabled exactly when its check box is checked.
        EXPECT_EQ(Enabled(d, "Hint1Ed"), d.findChild<QCheckBox *>("HintCk")->isChecked());
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
}

// The main window's progress bar goes through every step while the dialog loads: one per profile copied, then the
// per-profile and the machine-wide controls, the key bindings last.
TEST_F(uSetupForm, LoadingShowsEveryProgressStep)
{
    std::vector<int> steps;
    // The callback records each percentage the dialog reports while loading.
    tSetupForm form(globals, [&](int percent) { steps.push_back(percent); });
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "CancelBtn"); });
    form.Execute();
    EXPECT_EQ(steps, (std::vector<int>{30, 35, 51, 68, 85, 90, 92, 94, 97, 100}));
}

// OK checks that the role and the links fit together; every warning offers the mend and Cancel keeps the dialog
// open.
TEST_F(uSetupForm, OkWarnsAboutLinksThatCannotWork)
{
    struct {
        const char *name;
        int32_t role;
        bool hasNet, onIp;
        std::vector<int> answers;
        std::string warning;
        bool closes;
        int32_t role2;
        bool hasNet2;
    } const cases[] = {
        {"controller with TCP and only a receive port, cancelled", PcRole::Controller, true, true,
         {MsgResult::Cancel}, "Helyi hálózat TCP/IP nincs beállítva, nem fog működni!", false, PcRole::Controller,
         true},
        {"controller with TCP and only a receive port, no local link then", PcRole::Controller, true, true,
         {MsgResult::Ok}, "Helyi hálózat TCP/IP nincs beállítva, nem fog működni!", true, PcRole::Controller, false},
        {"stand-alone with TCP and only a receive port", PcRole::StandAlone, true, true, {}, "", true,
         PcRole::StandAlone, true},
        {"projector without any link, cancelled", PcRole::Projector, false, false, {MsgResult::Cancel},
         "/VETITO módban nincs se helyi hálózat, se internetes kapcsolat!\rKilépjünk a vetítési módból?", false,
         PcRole::Projector, false},
        {"projector without any link, leaves projector mode", PcRole::Projector, false, false, {MsgResult::Yes},
         "/VETITO módban nincs se helyi hálózat, se internetes kapcsolat!\rKilépjünk a vetítési módból?", true,
         PcRole::StandAlone, false},
        {"projector with the shared folder", PcRole::Projector, true, false, {}, "", true, PcRole::Projector, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        globals.SetRole(c.role);
        globals.SetHasNet(c.hasNet);
        globals.SetNetOnIP(false); // TCP without an address opens as no local link: the operator chooses it
        // Clearing all six addresses leaves TCP with nothing to send to.
        for (int i = 1; i <= 6; ++i)
            globals.SetIPnum(i, "");
        ui.ui.shown.clear();
        ui.ui.answers = {c.answers.begin(), c.answers.end()};
        tSetupForm form(globals);
        dialogs.steps.push_back([&](QDialog &d) {
            // Starting on the Show page lets the check below see the warning switch to the Net
            // page.
            d.findChild<QStackedWidget *>("PgFrm")->setCurrentIndex(SetupPage::Show);
            if (c.onIp)
                d.findChild<QRadioButton *>("NetIpBtn")->click();
            ScriptedDialogs::Click(d, "OkBtn");
            EXPECT_EQ(d.isVisible(), !c.closes);
            if (c.onIp && !c.warning.empty()) {
                EXPECT_EQ(Page(d), SetupPage::Net) << "the page the warning is about";
            }
            // A dialog still open after the warning is closed with Cancel, so Execute returns.
            if (d.isVisible())
                ScriptedDialogs::Click(d, "CancelBtn");
        });
        form.Execute();
        ASSERT_EQ(ui.ui.shown.size(), c.warning.empty() ? 0u : 1u);
        if (!c.warning.empty()) {
            EXPECT_EQ(ui.ui.shown[0].text, c.warning);
            EXPECT_EQ(ui.ui.shown[0].caption, "Figyelem!");
        }
        EXPECT_EQ(globals.GetRole(), c.role2);
        EXPECT_EQ(globals.GetHasNet(), c.hasNet2);
    }
}

// The warning as the operator sees it, over the dialog: a projector PC without any link.
TEST_F(uSetupForm, TheNoLinkWarningIsDrawn)
{
    globals.SetRole(PcRole::Projector);
    globals.SetHasNet(false);
    tQtUiServices real;
    tUiServicesScope scope(real);
    tSetupForm form(globals);
    QImage shot;
    dialogs.steps.push_back([&](QDialog &d) {
        d.findChild<QStackedWidget *>("PgFrm")->setCurrentIndex(SetupPage::Mode);
        // The single-shot timer fires once the modal box's event loop is running, so the box can
        // be found as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QApplication::processEvents();
            shot = d.grab().toImage();
            const QImage boxShot = box->grab().toImage();
            QPainter painter(&shot);
            painter.drawImage((shot.width() - boxShot.width()) / 2, (shot.height() - boxShot.height()) / 2, boxShot);
            painter.end();
            box->button(QMessageBox::Cancel)->click();
        });
        ScriptedDialogs::Click(d, "OkBtn");
        EXPECT_TRUE(d.isVisible()) << "Cancel keeps the dialog open";
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
    ASSERT_FALSE(shot.isNull());
    // More than eight distinct colours shows that both the dialog and the box were drawn.
    EXPECT_GT(DrawnColours(shot), 8u);
    // The LUMORA_SHOTS environment variable chooses where the image is kept; by default it goes to
    // the temporary folder.
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/Setup-projector-no-link-warning.png"));
}

TEST_F(uSetupForm, TheFrameIsDrawn)
{
    tSetupForm form(globals);
    dialogs.steps.push_back([&](QDialog &d) {
        const QImage shot = d.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_GT(shot.width(), 400);
        QDir().mkpath(QDir::temp().filePath("lumora-setup"));
        EXPECT_TRUE(shot.save(QDir::temp().filePath("lumora-setup/frame.png")));
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
}

} // namespace
