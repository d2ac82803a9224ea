#include "setup/uSetupForm.h"

#include "core/uGlobals.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class uSetupForm : public ::testing::Test {
protected:
    uSetupForm()
    {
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
        globals.SetProfilIndex(0);
        globals.RegisterReceiver(tSettingsReceiver::MainWindow, [this] { ++notified; });
    }
    ~uSetupForm() override { globals.UnregisterReceiver(tSettingsReceiver::MainWindow); }

    void SetRights(int i, uint32_t flags)
    {
        tProfil p = globals.GetProfil(i);
        p.Flags = flags;
        globals.SetProfil(i, p);
        notified = 0;
    }
    static void Key(QWidget *to, Qt::Key key) { QTest::keyClick(to, key); }
    static int Page(QDialog &d) { return d.findChild<QStackedWidget *>("PgFrm")->currentIndex(); }
    static bool Enabled(QDialog &d, const char *name) { return d.findChild<QWidget *>(name)->isEnabled(); }
    static void Show(QDialog &d, int index)
    {
        auto *list = d.findChild<QComboBox *>("ProfilLst");
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    TempDir dir;
    tGlobals globals;
    int notified = 0;
    ScriptedDialogs dialogs;
};

TEST_F(uSetupForm, OpensOnTheRememberedPageAndWalksEveryPageWithUpAndDown)
{
    tSetupForm form(globals);
    std::vector<int> walked;
    dialogs.steps.push_back([&](QDialog &d) {
        auto *tree = d.findChild<QTreeWidget *>("CategLst");
        QApplication::setActiveWindow(&d);
        tree->setFocus();
        tree->setCurrentItem(tree->topLevelItem(0));
        walked.push_back(Page(d));
        for (int i = 0; i < SetupPageCount; ++i) { // the last press finds no node below and changes nothing
            Key(tree, Qt::Key_Down);
            walked.push_back(Page(d));
        }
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

TEST_F(uSetupForm, OkStoresOnceAndWritesTheFileCancelChangesNothing)
{
    tSetupForm form(globals);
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
    EXPECT_FALSE(form.Execute());
    EXPECT_EQ(globals.ProfilIndex(), 0);
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(TempDir::exists(dir.path("lumora.reg")));

    dialogs.steps.push_back([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Beállítások \u2013 Profil 0"); // the cancelled switch is gone
        EXPECT_FALSE(d.findChild<QWidget *>("ProfilChangedGrp")->isVisible());
        switchToProfile1(d);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_TRUE(form.Execute());
    EXPECT_EQ(globals.ProfilIndex(), 1);
    EXPECT_EQ(globals.Profil().Name, "Profil 1");
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(TempDir::exists(dir.path("lumora.reg")));

    tGlobals reread;
    reread.SetRegistryFile(dir.path("lumora.reg"));
    reread.LoadFromRegistry();
    EXPECT_EQ(reread.ProfilCount(), 3);
    EXPECT_EQ(reread.GetProfil(2).Name, "Profil 2");
}

TEST_F(uSetupForm, AProjectorPcIsNotWrittenToTheRegistry)
{
    globals.SetRole(PcRole::Projector);
    tSetupForm form(globals);
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "OkBtn"); });
    EXPECT_TRUE(form.Execute());
    EXPECT_FALSE(TempDir::exists(dir.path("lumora.reg")));
}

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
        SetRights(0, c.rights);
        dialogs.steps.push_back([&](QDialog &d) {
            SCOPED_TRACE(c.rights);
            EXPECT_EQ(Enabled(d, "PgShow"), c.showPage);
            EXPECT_EQ(Enabled(d, "PgFxx"), c.showPage);
            for (const char *name : {"PgPort", "PgKeys", "PgNet", "PgSer", "PgRot"})
                EXPECT_EQ(Enabled(d, name), c.hardware) << name;
            EXPECT_EQ(Enabled(d, "PgProfil"), c.profiles);
            for (const char *name : {"PgDia", "PgMqtt", "PgScr", "PgStart"})
                EXPECT_TRUE(Enabled(d, name)) << name;
            EXPECT_EQ(Enabled(d, "ProfilLst"), c.profilLst);
            EXPECT_EQ(Enabled(d, "SwitchBtn"), c.switchBtn);
            ScriptedDialogs::Click(d, "CancelBtn");
        });
        form.Execute();
    }
}

TEST_F(uSetupForm, AnotherProfilesDisplayPagesNeedTheRightOrTheSwitch)
{
    tSetupForm form(globals);
    SetRights(0, 0x22);
    dialogs.steps.push_back([](QDialog &d) {
        Show(d, 2);
        EXPECT_FALSE(Enabled(d, "PgShow"));
        ScriptedDialogs::Click(d, "SwitchBtn");
        EXPECT_TRUE(Enabled(d, "PgShow"));
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
    SetRights(0, 0x06);
    dialogs.steps.push_back([](QDialog &d) {
        Show(d, 2);
        EXPECT_TRUE(Enabled(d, "PgShow"));
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
}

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
        EXPECT_TRUE(Enabled(d, "PgShow"));
        EXPECT_FALSE(Enabled(d, "PgPort"));
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    form.Execute();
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
