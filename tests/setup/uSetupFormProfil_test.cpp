/*
 * Tests the profiles page of the settings dialog at two levels. First tProfilPageLogic runs on
 * tSetupLogic's working copy of the profiles, which setup.Load() fills before any call; the
 * profile dialog is replaced by a queue of edits and the message boxes by ScriptedUiScope, and
 * each test checks refusal texts, how often the dialog reopened, and the result. Then the whole
 * dialog is driven through tSetupForm with ScriptedDialogs playing the profile and password
 * dialogs. These tests check the two profile lists, switching with a password, deletion and what
 * the globals hold after OK.
 */
#include "setup/uSetupFormProfil.h"

#include "core/uGlobals.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Used as the rights of "Kántor", which in several tests is the only profile allowed to manage
// profiles.
constexpr uint32_t Manager = 0x3E; // every right but the general bit and the password

// Profiles with names and rights; profile `current` is the one the program runs in.
void MakeProfiles(tGlobals &globals, const std::vector<std::pair<std::string, uint32_t>> &profiles, int current)
{
    // The count is set first so that every index exists; each profile is then read, changed and
    // written back, so fields other than name and rights keep their values.
    globals.SetProfilCount(int(profiles.size()));
    for (int i = 0; i < int(profiles.size()); ++i) {
        tProfil p = globals.GetProfil(i);
        p.Name = profiles[size_t(i)].first;
        p.Flags = profiles[size_t(i)].second;
        globals.SetProfil(i, p);
    }
    globals.SetProfilIndex(current);
}

// Message texts in the order they were shown, compared as a whole so that an extra or missing
// message also fails.
std::vector<std::string> Texts(const ScriptedUiServices &ui)
{
    std::vector<std::string> texts;
    for (const ShownMessage &m : ui.shown)
        texts.push_back(m.text);
    return texts;
}

// The page's rules on the working profiles, with the profile dialog played by a list of edits.
class uSetupFormProfilLogic : public ::testing::Test {
protected:
    // Members start in declaration order, so setup binds to an existing globals and logic to an
    // existing setup and queue.
    ScriptedUiScope ui;
    tGlobals globals;
    tSetupLogic setup{globals};
    std::deque<std::function<void(tProfil &)>> edits; // one per opening of the profile dialog; none left: Cancel
    int openings = 0;
    // Each opening takes the next edit from the queue and returns true, as OK does; an empty queue
    // returns false, as Cancel does, and openings counts both.
    tProfilPageLogic logic{setup, [this](tProfil &p) {
                               ++openings;
                               if (edits.empty())
                                   return false;
                               edits.front()(p);
                               edits.pop_front();
                               return true;
                           }};
};

TEST_F(uSetupFormProfilLogic, EditingRefusesWhatWouldBreakTheProfilesAndReopens)
{
    // Profile 1, "Kántor", is the running profile and the only one holding the manage-profiles
    // right.
    MakeProfiles(globals, {{"Általános", ProfilRight::General | ProfilRight::OwnSettings}, {"Kántor", Manager}, {"Lelkész", 0x02}}, 1);
    setup.Load();
    const struct {
        const char *name;
        int index;
        std::vector<std::function<void(tProfil &)>> passes;
        std::vector<int> answers;
        std::vector<std::string> refusals;
        bool result;
        std::string finalName;
    } cases[] = {
        {"blanks only, then a name trimmed", 2, {[](tProfil &p) { p.Name = "   "; }, [](tProfil &p) { p.Name = "  Kórus "; }}, {},
         {"Nem lehet üres a név!"}, true, "Kórus"},
        {"the same name, then another case", 2, {[](tProfil &p) { p.Name = "Kántor"; }, [](tProfil &p) { p.Name = "kántor"; }}, {},
         {"Ez a profilnév már létezik, nem lehet két azonos név!"}, true, "kántor"},
        {"keeping its own name", 2, {[](tProfil &) {}}, {}, {}, true, "Lelkész"},
        {"the only manager gives up managing", 1,
         {[](tProfil &p) { p.Flags &= ~ProfilRight::ManageProfiles; }, [](tProfil &p) { p.Flags |= ProfilRight::ManageProfiles; }},
         {},
         {"Ne szüntesse meg a profil-módosítási jogot!\rMivel ez az egyetlen profil, amelyből profilokat lehet létrehozni, "
          "módosítani és törölni, nem maradna lehetőség a profilok kezelésére."},
         true, "Kántor"},
        {"the active profile loses hardware, No then Yes", 1,
         {[](tProfil &p) { p.Flags &= ~ProfilRight::Hardware; }, [](tProfil &) {}},
         {MsgResult::No, MsgResult::Yes},
         {"Korlátozta a saját lehetőségeit!\r\rHa rögzíti a beállításokat, többé nem tud\r\t– a hardver-beállításokon "
          "változtatni.\r\rFolytassuk?",
          "Korlátozta a saját lehetőségeit!\r\rHa rögzíti a beállításokat, többé nem tud\r\t– a hardver-beállításokon "
          "változtatni.\r\rFolytassuk?"},
         true, "Kántor"},
        {"another profile loses rights without a question", 2, {[](tProfil &p) { p.Flags = 0; }}, {}, {}, true, "Lelkész"},
        {"cancelled", 2, {}, {}, {}, false, "Lelkész"},
    };
    // Every case edits a fresh copy of the working entry; later cases still find "Kántor" and
    // "Lelkész" there, so they rely on EditProfil changing only the copy it is given.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ui.ui.shown.clear();
        // Answers for the case's questions, taken one per question; an empty list is used when no
        // question is expected.
        ui.ui.answers.assign(c.answers.begin(), c.answers.end());
        edits.assign(c.passes.begin(), c.passes.end());
        openings = 0;
        tProfil p = setup.Working()[size_t(c.index)];
        EXPECT_EQ(logic.EditProfil(p, c.index), c.result);
        EXPECT_EQ(Texts(ui.ui), c.refusals);
        // The cancelled case has no passes but still opens the dialog once, hence at least one
        // opening; otherwise each refusal reopens it, e.g. two passes mean two openings.
        EXPECT_EQ(openings, std::max<int>(1, int(c.passes.size())));
        if (c.result) {
            EXPECT_EQ(p.Name, c.finalName);
        }
        if (!c.answers.empty()) {
            // Any question in these cases offers No as its default button.
            EXPECT_EQ(ui.ui.shown[0].flags & MsgButtons::DefButton2, MsgButtons::DefButton2) << "No is the default";
        }
    }
}

TEST_F(uSetupFormProfilLogic, ANewProfileIsACopyWithItsOwnItemsAndNoRights)
{
    // The single profile is the general one with every right, which NewProfil copies from.
    MakeProfiles(globals, {{"Általános", ProfilRight::All | ProfilRight::General}}, 0);
    tProfil p = globals.GetProfil(0);
    // A profile item, two slide lists, a font size and a password, so the test can tell which
    // parts the copy keeps and which it resets.
    p.Fxx[2] = MakeFxxItem(new tKep("/kepek/kereszt.png"));
    p.NDiaLists = 2;
    p.DiaListFile = {"vasarnap.dia", "unnep.dia"};
    p.FontSize = 77;
    p.Psw = MakePasswordCheck("titok", 1000);
    globals.SetProfil(0, p);
    setup.Load();
    tProfil seen;
    // Copies the profile as the dialog receives it, before anything is stored.
    edits = {[&](tProfil &q) { seen = q; }};
    ASSERT_TRUE(logic.NewProfil());
    EXPECT_EQ(seen.Name, "Új profil");
    // The new profile starts with rights 2 and an empty password, although the source had every
    // right and a password.
    EXPECT_EQ(seen.Flags, 2u);
    EXPECT_EQ(seen.Psw, "") << "the check value of the empty password";
    ASSERT_EQ(setup.Working().size(), 2u);
    tProfil &added = setup.Working()[1];
    EXPECT_EQ(added.FontSize, 77);
    ASSERT_NE(added.Fxx[2], nullptr);
    // The copy holds its own item object with the same name, not a shared pointer to the
    // original's item.
    EXPECT_NE(added.Fxx[2], setup.Working()[0].Fxx[2]);
    EXPECT_EQ(added.Fxx[2]->Name, "/kepek/kereszt.png");
    ASSERT_EQ(added.DiaListFile.size(), 2u);
    // Changing the copy's list must leave the original's list as it was.
    added.DiaListFile[0] = "masik.dia";
    EXPECT_EQ(setup.Working()[0].DiaListFile[0], "vasarnap.dia") << "the lists are the copy's own";

    // With the queue empty the dialog answers Cancel, and no profile is added.
    edits.clear();
    EXPECT_FALSE(logic.NewProfil()) << "cancelled";
    EXPECT_EQ(setup.Working().size(), 2u);
}

TEST_F(uSetupFormProfilLogic, DeletingRefusesTheGeneralTheLastManagerAndTheActiveProfile)
{
    // Profile 2, "Lelkész", is the one the program runs in.
    MakeProfiles(globals,
                 {{"Általános", ProfilRight::General | ProfilRight::All}, {"Kántor", Manager}, {"Lelkész", 0x02}, {"Sekrestyés", 0x02}},
                 2);
    setup.Load();
    // Shows a profile, then deletes it by name; the given answers reply to any question, and
    // earlier messages are cleared so each check sees only this call's messages.
    const auto del = [&](int shown, std::deque<int> answers = {}) {
        ui.ui.shown.clear();
        ui.ui.answers = answers;
        setup.SetShownIndex(shown);
        return logic.DelProfil(setup.Working()[size_t(shown)].Name);
    };
    EXPECT_FALSE(del(0));
    EXPECT_EQ(Texts(ui.ui), std::vector<std::string>{"\"Általános\" a mindenki számára elérhető általános profil, ne törölje!"});
    EXPECT_FALSE(del(2));
    EXPECT_EQ(Texts(ui.ui), std::vector<std::string>{"\"Lelkész\" a saját profilja, nem törölheti! Váltson át másik profilra."});
    // Refused by the operator rather than by a rule: the question defaults to No and nothing is
    // deleted.
    EXPECT_FALSE(del(1, {MsgResult::No}));
    EXPECT_EQ(Texts(ui.ui), std::vector<std::string>{"\"Kántor\" a törlésre kijelölt profil. Biztosan törli?"});
    EXPECT_EQ(ui.ui.shown[0].flags & MsgButtons::DefButton2, MsgButtons::DefButton2);
    EXPECT_EQ(setup.Working().size(), 4u);

    // Removing index 1 shifts the later profiles down, so both the active index and the running
    // profile's start index move from 2 to 1.
    ASSERT_TRUE(del(1, {MsgResult::Yes})); // before the active profile: the same profile stays active
    EXPECT_EQ(setup.Working().size(), 3u);
    EXPECT_EQ(setup.ActiveIndex(), 1);
    EXPECT_EQ(setup.StartActiveIndex(), 1);
    EXPECT_EQ(setup.Working()[1].Name, "Lelkész");
    // The program still runs in "Lelkész" (its index 2 there): the refusal finds it by the shifted start index.
    EXPECT_FALSE(del(1));
    EXPECT_EQ(Texts(ui.ui), std::vector<std::string>{"\"Lelkész\" a saját profilja, nem törölheti! Váltson át másik profilra."});
    // Makes "Sekrestyés" the profile chosen to be active, which is refused with its own message,
    // different from the running profile's.
    setup.SetActiveIndex(2);
    EXPECT_FALSE(del(2));
    EXPECT_EQ(Texts(ui.ui),
              std::vector<std::string>{"\"Sekrestyés\" az aktívnak kiválasztott profil, nem törölheti! Váltson át másik profilra."});

    // A second setup with only two profiles, where "Kántor" is the only profile that can manage
    // profiles.
    tGlobals two;
    MakeProfiles(two, {{"Általános", ProfilRight::General | ProfilRight::OwnSettings}, {"Kántor", Manager}}, 0);
    tSetupLogic twoSetup(two);
    twoSetup.Load();
    twoSetup.SetShownIndex(1);
    ui.ui.shown.clear();
    // Built with no profile dialog, since deleting never opens it.
    EXPECT_FALSE(tProfilPageLogic(twoSetup, {}).DelProfil("Kántor"));
    EXPECT_EQ(Texts(ui.ui), std::vector<std::string>{"Ez az egyetlen profil, amelyből profilokat lehet létrehozni, módosítani, "
                                                     "törölni! Mielőtt törli, valamelyik másik profilnak adjon "
                                                     "profil-beállítási jogot!"});
}

TEST_F(uSetupFormProfilLogic, OkChecksTheActiveAndTheStartProfile)
{
    const std::string locked = "Olyan induló profilt adott meg, amelyből nem lehet profilt váltani, se jogokat módosítani!"
                               "\rÍgy a többi profil nem lesz elérhető.\rAdjon több jogot az induló profilnak, vagy "
                               "törölje az összes többit!";
    // chosen means a start profile is fixed instead of asking at start-up, and start −1 means none
    // was picked. The rights 0x02 are refused only when other profiles exist, while 0x22 and 0x0A
    // pass.
    const struct {
        const char *name;
        int profiles;
        uint32_t startRights;
        bool chosen;
        int start;
        bool ok;
        std::string refusal;
    } cases[] = {
        {"asking at start-up", 2, 0x02, false, -1, true, ""},
        {"no start profile chosen", 2, 0x02, true, -1, false, "Adja meg az induló profilt!"},
        {"a locked start profile among others", 2, 0x02, true, 1, false, locked},
        {"a start profile that may switch", 2, 0x22, true, 1, true, ""},
        {"a start profile that may manage", 2, 0x0A, true, 1, true, ""},
        {"a locked start profile alone", 1, 0x02, true, 0, true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tGlobals g;
        if (c.profiles == 1)
            MakeProfiles(g, {{"Egyedül", c.startRights}}, 0);
        else
            MakeProfiles(g, {{"Kántor", Manager}, {"Lelkész", c.startRights}}, 0);
        tSetupLogic s(g);
        s.Load();
        ui.ui.shown.clear();
        // A Yes is ready for any question, and the expected lists allow no message but the
        // refusal.
        ui.ui.answers = {MsgResult::Yes};
        EXPECT_EQ(tProfilPageLogic(s, {}).CheckOk(c.chosen, c.start), c.ok);
        // An empty refusal means OK must show no message at all.
        const std::vector<std::string> expected = c.refusal.empty() ? std::vector<std::string>{} : std::vector{c.refusal};
        EXPECT_EQ(Texts(ui.ui), expected);
    }
}

// The page in the dialog, worked as the operator does, with the real profile and password dialogs.
class uSetupFormProfil : public ::testing::Test {
protected:
    // Three profiles: "Lelkész" has a password and the general profile has an item in slot 0. The
    // program runs in profile 0 and starts in profile 1.
    uSetupFormProfil()
    {
        globals.SetRegistryFile(dir.path("lumora.reg"));
        MakeProfiles(globals, {{"Általános", ProfilRight::General | ProfilRight::All}, {"Kántor", Manager}, {"Lelkész", 0x62}}, 0);
        tProfil p = globals.GetProfil(2);
        p.Psw = MakePasswordCheck("titok", 1000);
        globals.SetProfil(2, p);
        p = globals.GetProfil(0);
        p.Fxx[0] = MakeFxxItem(new tKep("/kepek/kereszt.png"));
        globals.SetProfil(0, p);
        globals.SetProfilIndex(0);
        globals.SetStartProfilIndex(1);
    }
    static QComboBox *List(QDialog &d, const char *name) { return d.findChild<QComboBox *>(name); }
    static QStringList Names(QComboBox *list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->itemText(i);
        return names;
    }
    // Emits activated by hand, as setCurrentIndex alone does not run the page's pick handlers.
    static void Pick(QComboBox *list, int index)
    {
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    // Sets the page stack directly rather than through the category tree.
    static void Page(QDialog &d) { d.findChild<QStackedWidget *>("PgFrm")->setCurrentIndex(SetupPage::Profil); }
    // The profile dialog's next opening: the name typed over, then OK.
    void Rename(const QString &name)
    {
        // Queued now and played at the next dialog the form opens; the step checks by object name
        // that it is the profile dialog.
        dialogs.steps.push_back([name](QDialog &p) {
            EXPECT_EQ(p.objectName(), "SetupProfilForm");
            p.findChild<QLineEdit *>("NamEd")->setText(name);
            ScriptedDialogs::Click(p, "OkBtn");
        });
    }

    ScriptedUiScope ui;
    TempDir dir;
    tGlobals globals;
    ScriptedDialogs dialogs;
};

TEST_F(uSetupFormProfil, NewModifyDeleteAndSwitch)
{
    tSetupForm form(globals);
    dialogs.steps.push_back([&](QDialog &d) {
        Page(d);
        QComboBox *profilLst = List(d, "ProfilLst");
        QComboBox *thisProfilLst = List(d, "ThisProfilLst");
        // The fixture's start profile 1 is loaded as a fixed start profile, not as asking.
        EXPECT_TRUE(d.findChild<QRadioButton *>("ThisProfilBtn")->isChecked());
        EXPECT_EQ(thisProfilLst->currentIndex(), 1);

        dialogs.steps.push_back([](QDialog &p) {
            EXPECT_EQ(p.findChild<QLineEdit *>("NamEd")->text(), "Új profil");
            // The new profile's rights show in its dialog: one check box on, the profile-managing
            // one off.
            EXPECT_TRUE(p.findChild<QCheckBox *>("ModCb")->isChecked());
            EXPECT_FALSE(p.findChild<QCheckBox *>("ModProfilCb")->isChecked());
            p.findChild<QLineEdit *>("NamEd")->setText("Kórus");
            ScriptedDialogs::Click(p, "OkBtn");
        });
        ScriptedDialogs::Click(d, "NewProfilBtn");
        // Both lists gain the new name; the page list selects it, while the start list keeps its
        // own choice.
        EXPECT_EQ(Names(profilLst), (QStringList{"Általános", "Kántor", "Lelkész", "Kórus"}));
        EXPECT_EQ(Names(thisProfilLst), Names(profilLst));
        EXPECT_EQ(profilLst->currentIndex(), 3);
        EXPECT_EQ(thisProfilLst->currentIndex(), 1) << "keeps its selection";
        EXPECT_EQ(form.Logic().ShownIndex(), 3);
        EXPECT_NE(form.Logic().Working()[3].Fxx[0], form.Logic().Working()[0].Fxx[0]);

        // Two openings queued: "Kántor" is refused as a duplicate and the dialog reopens, then
        // "kántor" is accepted because names differ by case.
        Rename("Kántor");
        Rename("kántor");
        ScriptedDialogs::Click(d, "ModProfilBtn");
        EXPECT_EQ(profilLst->itemText(3), "kántor");
        EXPECT_EQ(thisProfilLst->itemText(3), "kántor");

        // The new profile is chosen as start profile and then deleted, so the start list has to
        // fall back.
        Pick(thisProfilLst, 3);
        ui.ui.answers = {MsgResult::Yes};
        ScriptedDialogs::Click(d, "DelProfilBtn");
        EXPECT_EQ(profilLst->count(), 3);
        EXPECT_EQ(profilLst->currentIndex(), 0);
        EXPECT_EQ(form.Logic().ShownIndex(), 0);
        EXPECT_EQ(thisProfilLst->currentIndex(), 0) << "the deleted start profile gives way to entry 0";

        // Switching to the protected profile asks its password: Cancel changes nothing, the right one switches.
        Pick(profilLst, 2);
        dialogs.steps.push_back([](QDialog &p) { ScriptedDialogs::Click(p, "CancelBtn"); });
        ScriptedDialogs::Click(d, "SwitchBtn");
        // Cancel leaves the active profile and the change banner as they were.
        EXPECT_EQ(form.Logic().ActiveIndex(), 0);
        EXPECT_FALSE(d.findChild<QWidget *>("ProfilChangedGrp")->isVisible());
        dialogs.steps.push_back([](QDialog &p) {
            ScriptedDialogs::Type(p, "PswEd", "titok");
            ScriptedDialogs::Click(p, "OkBtn");
        });
        ScriptedDialogs::Click(d, "SwitchBtn");
        EXPECT_EQ(form.Logic().ActiveIndex(), 2);
        EXPECT_TRUE(d.findChild<QWidget *>("ProfilChangedGrp")->isVisible());
        // The banner and the window title both name the profile that will be active after OK.
        EXPECT_EQ(d.findChild<QLabel *>("ProfilChangedLbl")->text(), "Rögzítés után \"Lelkész\" lesz az aktív profil!");
        EXPECT_EQ(d.windowTitle(), "Beállítások \u2013 Lelkész");
        Pick(profilLst, 0);
        ScriptedDialogs::Click(d, "SwitchBtn");
        EXPECT_FALSE(d.findChild<QWidget *>("ProfilChangedGrp")->isVisible()) << "back at the starting profile";

        // Choosing a start profile from the list also selects the fixed-start option.
        Pick(thisProfilLst, 1);
        EXPECT_TRUE(d.findChild<QRadioButton *>("ThisProfilBtn")->isChecked());
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());
    // Every queued step was played, so each dialog opened as many times as expected.
    EXPECT_EQ(dialogs.steps.size(), 0u);
    EXPECT_EQ(globals.ProfilCount(), 3);
    EXPECT_EQ(globals.StartProfilIndex(), 1);
    EXPECT_EQ(globals.GetProfil(1).Name, "Kántor");
    // Only two messages were shown in the whole session: the duplicate-name refusal and the delete
    // question.
    EXPECT_EQ(ui.ui.shown.size(), 2u) << "the duplicate name and the delete question";
}

TEST_F(uSetupFormProfil, ANewProfileCanBeTheStartProfile)
{
    tSetupForm form(globals);
    dialogs.steps.push_back([&](QDialog &d) {
        Page(d);
        Rename("Kórus");
        ScriptedDialogs::Click(d, "NewProfilBtn");
        Pick(List(d, "ThisProfilLst"), 3);
        // The refusal keeps the dialog open, so the script can go on and choose asking at start-up
        // instead.
        ScriptedDialogs::Click(d, "OkBtn"); // "Kórus" may neither switch nor manage: refused
        EXPECT_TRUE(d.isVisible());
        d.findChild<QRadioButton *>("AskProfilBtn")->setChecked(true);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());
    EXPECT_EQ(globals.ProfilCount(), 4);
    EXPECT_EQ(globals.GetProfil(3).Name, "Kórus");
    // −1 means the profile is asked for at start-up.
    EXPECT_EQ(globals.StartProfilIndex(), -1);

    // Cuts the globals back to one profile; opening the same form again starts from this list.
    MakeProfiles(globals, {{"Általános", ProfilRight::General | ProfilRight::All}}, 0);
    dialogs.steps.push_back([&](QDialog &d) {
        Page(d);
        Rename("Kórus");
        ScriptedDialogs::Click(d, "NewProfilBtn");
        tProfil &added = form.Logic().Working()[1];
        // Gives the new working profile the switch right directly, so it is accepted as start
        // profile.
        added.Flags |= ProfilRight::SwitchProfile;
        Pick(List(d, "ThisProfilLst"), 1);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());
    // Index 1 exists only once the new profile is stored, so the start index has to be set after
    // the profile list has grown.
    EXPECT_EQ(globals.StartProfilIndex(), 1) << "set after the profile list has grown";
}

// The profile the program runs in can be deleted once another one is made active; its items go with it.
TEST_F(uSetupFormProfil, DeletingTheLiveProfile)
{
    tProfil live = globals.GetProfil(0);
    // Rights without the general bit, so the running profile may be deleted.
    live.Flags = Manager; // not the general profile, which stays
    globals.SetProfil(0, live);
    // A weak pointer watches the running profile's item without keeping it alive.
    const std::weak_ptr<tTxBase> liveItem = globals.Profil().Fxx[0];
    // Drops the test's own copy, so only the settings still hold the item.
    live = {};
    ASSERT_FALSE(liveItem.expired());
    tSetupForm form(globals);
    dialogs.steps.push_back([&](QDialog &d) {
        Page(d);
        Pick(List(d, "ProfilLst"), 1);
        // "Kántor" has no password, so switching needs no password dialog before profile 0 can be
        // deleted.
        ScriptedDialogs::Click(d, "SwitchBtn");
        Pick(List(d, "ProfilLst"), 0);
        ui.ui.answers = {MsgResult::Yes};
        ScriptedDialogs::Click(d, "DelProfilBtn");
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());
    EXPECT_EQ(globals.ProfilCount(), 2);
    EXPECT_EQ(globals.ProfilIndex(), 0);
    EXPECT_EQ(globals.Profil().Name, "Kántor");
    EXPECT_EQ(globals.GetProfil(1).Name, "Lelkész");
    // The start profile was index 1; deleting index 0 moves it to 0 together with its profile.
    EXPECT_EQ(globals.StartProfilIndex(), 0) << "the start profile moved down with its profile";
    // Once the deleted profile is gone, nothing else holds its item.
    EXPECT_TRUE(liveItem.expired());
}

TEST_F(uSetupFormProfil, ThePageIsDrawn)
{
    tSetupForm form(globals);
    dialogs.steps.push_back([&](QDialog &d) {
        // Top-level item 3 of the category tree opens the profile page.
        d.findChild<QTreeWidget *>("CategLst")->setCurrentItem(d.findChild<QTreeWidget *>("CategLst")->topLevelItem(3));
        const QImage shot = d.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        QDir().mkpath(QDir::temp().filePath("lumora-setup"));
        EXPECT_TRUE(shot.save(QDir::temp().filePath("lumora-setup/profil.png")));
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    // Only the drawing is checked here; the result of the cancelled dialog is not.
    form.Execute();
}

} // namespace
