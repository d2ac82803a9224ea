/*
 * Tests the connection setup pages. The role page and the local-link page sit side by side in one
 * fixture. The internet page runs on a real broker through MqttAccountsFixture, which supplies io,
 * accounts, Register, Login and the ui answer hooks. The internet page's buttons work only after
 * its account list has loaded, watched through ListCounter, and Open waits for that. The later
 * tests run the whole tSetupForm, queue ScriptedDialogs steps for each nested account dialog, and
 * check the message texts and the role and link settings written on OK.
 */
#include "setup/uSetupFormLinks.h"

#include "core/uGlobals.h"
#include "links/uMQTT_IO.h"
#include "links/uMqttDialog.h"
#include "setup/uSetupForm.h"
#include "tests/links/MqttAccountsFixture.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QValidator>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The role and local-link pages side by side, as the dialog's page stack holds them.
class uSetupFormLinks : public ::testing::Test {
protected:
    uSetupFormLinks()
    {
        mode = new tSetupPgMode(&stack);
        mode->setObjectName("PgMode");
        net = new tSetupPgNet(&stack);
        net->setObjectName("PgNet");
    }
    void Load()
    {
        mode->LoadSettings(globals);
        net->LoadSettings(globals);
    }
    template <class T> T *Get(const char *name) { return stack.findChild<T *>(name); }
    // Returns the name of the first checked radio button among the three, or "none", so it can be
    // compared with an expected button name.
    std::string Checked()
    {
        for (const char *name : {"NetNoBtn", "NetDirBtn", "NetIpBtn"})
            if (Get<QRadioButton>(name)->isChecked())
                return name;
        return "none";
    }

    tGlobals globals;
    QWidget stack;
    tSetupPgMode *mode;
    tSetupPgNet *net;
};

TEST_F(uSetupFormLinks, TheLocalLinkOpensOnAChoiceThatCanWork)
{
    // Without a network the choice is NetNoBtn. On IP, a controller needs an address in slot 4, or
    // else it gets NetNoBtn. A projector or stand-alone PC gets NetIpBtn even without an address.
    // Off IP, the choice is the folder.
    struct {
        bool hasNet, onIp;
        int32_t role;
        const char *address;
        const char *expected;
    } const cases[] = {
        {false, true, PcRole::StandAlone, "10.0.0.1", "NetNoBtn"},
        {true, true, PcRole::Controller, "", "NetNoBtn"}, // a controller without any projector address
        {true, true, PcRole::Controller, "10.0.0.1", "NetIpBtn"},
        {true, true, PcRole::Projector, "", "NetIpBtn"}, // a projector PC listens on its receive port
        {true, true, PcRole::StandAlone, "", "NetIpBtn"}, // set up to listen once started as a projector PC
        {true, false, PcRole::StandAlone, "", "NetDirBtn"},
    };
    for (const auto &c : cases) {
        globals.SetHasNet(c.hasNet);
        globals.SetNetOnIP(c.onIp);
        globals.SetRole(c.role);
        globals.SetIPnum(4, c.address);
        Load();
        // In every case the enabled editors follow the chosen button: the IP editors only for
        // NetIpBtn and the folder editor only for NetDirBtn.
        EXPECT_EQ(Checked(), c.expected) << c.hasNet << c.onIp << c.role << c.address;
        EXPECT_EQ(Get<QLineEdit>("IpNumEd1")->isEnabled(), Checked() == "NetIpBtn");
        EXPECT_EQ(Get<QLineEdit>("IpRecPortEd")->isEnabled(), Checked() == "NetIpBtn");
        EXPECT_EQ(Get<QLineEdit>("DirEd")->isEnabled(), Checked() == "NetDirBtn");
    }
    // Clicking the folder choice enables the folder editor and disables the IP port editors, port
    // 6 among them.
    Get<QRadioButton>("NetDirBtn")->click();
    EXPECT_TRUE(Get<QLineEdit>("DirEd")->isEnabled());
    EXPECT_FALSE(Get<QLineEdit>("IpPortEd6")->isEnabled());
}

TEST_F(uSetupFormLinks, APortIsStoredOnlyWhenItIsOneTo65535)
{
    const auto *validator = Get<QLineEdit>("IpPortEd3")->validator();
    ASSERT_NE(validator, nullptr);
    struct {
        const char *text;
        int32_t stored;
        bool typeable;
    } const cases[] = {{"12a", 1024, false}, {"0", 1024, false},  {"70000", 1024, false},
                       {"", 1024, false},    {"5000", 5000, true}, {"65535", 65535, true}};
    // Each case resets port 3 and the receive port to 1024 before loading, so a refused text
    // stores nothing and 1024 remains. Only 5000 and 65535 pass, and the validator calls exactly
    // those two Acceptable.
    for (const auto &c : cases) {
        globals.SetIPport(3, 1024);
        globals.SetRecIPport(1024);
        Load();
        Get<QLineEdit>("IpPortEd3")->setText(c.text);
        Get<QLineEdit>("IpRecPortEd")->setText(c.text);
        net->StoreSettings(globals);
        EXPECT_EQ(globals.GetIPport(3), c.stored) << c.text;
        EXPECT_EQ(globals.GetRecIPport(), c.stored) << c.text;
        QString text = c.text;
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos) == QValidator::Acceptable, c.typeable) << c.text;
    }
}

TEST_F(uSetupFormLinks, TheFolderChooserFillsTheFolder)
{
    std::string asked;
    net->SetFolderChooser([&](const std::string &caption, const std::string &start) {
        asked = caption + "|" + start;
        return std::string("/mnt/vetito");
    });
    globals.SetNetDir("/srv");
    Load();
    // The button is enabled directly so the handler can run whichever radio button was loaded.
    Get<QPushButton>("DirSelBtn")->setEnabled(true);
    net->DirSelBtnClick();
    // The chooser gets the caption and the loaded folder as its start, joined here by '|'. The
    // folder it returns goes into the editor.
    EXPECT_EQ(asked, "Válassza ki a hálózati könyvtárat:|/srv");
    EXPECT_EQ(Get<QLineEdit>("DirEd")->text(), "/mnt/vetito");
}

// A first start has no shared folder chosen: the page shows none, the chooser starts from nothing, and OK stores
// none, so the link names no folder of another system.
TEST_F(uSetupFormLinks, AFirstStartHasNoSharedFolder)
{
    std::string start = "not asked";
    net->SetFolderChooser([&](const std::string &, const std::string &from) {
        start = from;
        // An empty return counts as no choice, so the editor and the stored folder stay empty.
        return std::string();
    });
    Load();
    EXPECT_EQ(Get<QLineEdit>("DirEd")->text(), "");
    Get<QRadioButton>("NetDirBtn")->click();
    net->DirSelBtnClick();
    EXPECT_EQ(start, "");
    net->StoreSettings(globals);
    EXPECT_EQ(globals.GetNetDir(), "");
    // Storing with the folder button checked turns on the local link, not on IP, even with no
    // folder chosen.
    EXPECT_TRUE(globals.GetHasNet());
    EXPECT_FALSE(globals.GetNetOnIP());
}

TEST_F(uSetupFormLinks, NoRoleChosenLeavesTheRoleAlone)
{
    globals.SetRole(7); // not one of the three
    Load();
    // A role outside the three leaves every role button unchecked, and Mode reports -1. Storing
    // then keeps the unknown value.
    EXPECT_EQ(mode->Mode(), -1);
    mode->StoreSettings(globals);
    EXPECT_EQ(globals.GetRole(), 7);
}

// The internet page inside a dialog, on a real broker holding the accounts "kantor" and "Orgonista".
class uSetupFormMqtt : public MqttAccountsFixture {
protected:
    static constexpr const char *kPsw = "Kantor123";

    uSetupFormMqtt()
    {
        // This MqttId is the client id that io reports once the list has loaded.
        globals.SetMqttId(200001);
        page = new tSetupPgMqtt(&dialog);
        // The page belongs to the plain dialog, so Get finds its controls. The accounts and the
        // logic, which uses io as its broker, are handed to the page.
        page->SetAccounts(&accounts);
        logic.SetBroker(&io);
        page->SetLogic(&logic);
    }
    void SetUp() override
    {
        // Register returns empty text on success, so both accounts exist before each test. io's
        // user, password and email are then cleared, so each test starts logged out.
        ASSERT_EQ(Register("kantor", kPsw, "kantor@plebania.hu"), "");
        ASSERT_EQ(Register("Orgonista", "Orgona123", "orgona@plebania.hu"), "");
        io.UserName.clear();
        io.Password.clear();
        io.Email.clear();
    }
    // Opens the page as the dialog does and waits for the account list.
    void Open()
    {
        logic.Load();
        page->LoadSettings(globals);
        // The counter is 0 right after loading and turns negative once the list is in. The wait
        // allows up to 10000 ms.
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->ListCounter() < 0; }, 10000));
    }
    template <class T> T *Get(const char *name) { return dialog.findChild<T *>(name); }
    QString State() { return Get<QLabel>("MqttState")->text(); }
    // The account buttons that can be clicked, in the page's order.
    std::vector<std::string> Usable()
    {
        std::vector<std::string> names;
        for (const char *name :
             {"MqttLoginBtn", "MqttRegBtn", "MqttProfilBtn", "MqttLostPsw", "MqttLogoutBtn", "MqttSelSenderBtn"})
            if (Get<QPushButton>(name)->isEnabled())
                names.push_back(name);
        return names;
    }
    static void SetText(QDialog &d, const char *name, const char *text)
    {
        // The editor is cleared first so the typed text replaces what it held instead of adding to
        // it.
        d.findChild<QLineEdit *>(name)->clear();
        ScriptedDialogs::Type(d, name, QString::fromUtf8(text));
    }
    // The dialog as a picture with something drawn on it.
    static void Snap(QDialog &d, const QString &file)
    {
        QApplication::processEvents();
        const QImage shot = d.grab().toImage();
        // More than eight colours tells a drawn dialog apart from a blank grab.
        EXPECT_GT(DrawnColours(shot), 8u) << file.toStdString();
        EXPECT_TRUE(shot.save(file));
    }
    static void WaitForEnd(QDialog &d)
    {
        // Waits until the account dialog reports it is no longer running, so the step returns only
        // after its request is done.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !static_cast<tMqttDialog &>(d).Running(); }, 10000));
    }

    ScriptedDialogs dialogs;
    tSetupLogic logic{globals};
    QDialog dialog;
    tSetupPgMqtt *page;
};

const std::vector<std::string> kLoggedOutButtons{"MqttLoginBtn", "MqttRegBtn", "MqttLostPsw", "MqttSelSenderBtn"};
const std::vector<std::string> kSenderButtons{"MqttProfilBtn", "MqttLogoutBtn", "MqttSelSenderBtn"};

TEST_F(uSetupFormMqtt, TheAccountButtonsWaitForTheAccountList)
{
    logic.Load();
    page->LoadSettings(globals);
    // Just after loading, the counter is 0 and no button works. Clicking the send choice opens no
    // dialog, and the none choice stays checked.
    EXPECT_EQ(page->ListCounter(), 0);
    EXPECT_EQ(State(), "Kapcsolatra várunk...");
    EXPECT_TRUE(Usable().empty());
    Get<QRadioButton>("MqttSendCk")->click(); // would open the login: not before the list is there
    EXPECT_TRUE(dialogs.seen.empty());
    EXPECT_TRUE(Get<QRadioButton>("MqttNoCk")->isChecked());

    ASSERT_TRUE(QTest::qWaitFor([&] { return page->ListCounter() < 0; }, 10000));
    EXPECT_EQ(State(), "Kijelentkezve.");
    EXPECT_EQ(Usable(), kLoggedOutButtons);
    // Once the list is in, io uses the fixture's client id. The lookup finds the registered name
    // despite the different case, and no finish handler is left set on io.
    EXPECT_EQ(io.ClientId, 200001);
    EXPECT_NE(accounts.FindUser("orgonista"), nullptr);
    EXPECT_FALSE(io.OnFinish);
}

TEST_F(uSetupFormMqtt, AFailingAccountListIsShownAndRetriedFourTimes)
{
    // A wrong admin password makes every list request fail. The page retries until the counter
    // reaches kListRetries and io has no finish handler, then shows io's last error as the state.
    globals.SetMqttAdminP(tGlobals::ScrambleStr("nem-ez"));
    logic.Load();
    page->LoadSettings(globals);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->ListCounter() == tSetupPgMqtt::kListRetries && !io.OnFinish; },
                                20000));
    EXPECT_FALSE(io.LastError().empty());
    EXPECT_EQ(State(), QString::fromStdString(io.LastError()));
    EXPECT_TRUE(Usable().empty());

    // With the right password, the next Open loads the list and the logged-out buttons return.
    globals.SetMqttAdminP(tGlobals::ScrambleStr(MosquittoTestBroker::kAdminPsw));
    Open(); // the next opening tries again
    EXPECT_EQ(Usable(), kLoggedOutButtons);
}

TEST_F(uSetupFormMqtt, CancelPutsTheLoginBackAndTheRememberBoxTellsTheDialog)
{
    // This login is what Cancel restores after the none choice clears it. The email belongs to
    // another account and must not appear in the state label.
    io.UserName = "anna";
    io.Password = "titok";
    io.Channel = "1";
    io.Email = "bela@example.org"; // another account's address, from an earlier account operation
    Open();
    EXPECT_FALSE(State().contains('@'));
    Get<QRadioButton>("MqttNoCk")->click(); // no internet link: the login is dropped at once
    EXPECT_EQ(io.UserName, "");
    dialog.reject();
    logic.Cancel();
    EXPECT_EQ(io.UserName, "anna");
    EXPECT_EQ(io.Password, "titok");

    // The remember box starts unchecked while globals hold no user. Checking and storing it sets
    // RememberLogin. Once globals hold a scrambled user name, the box opens checked, and
    // unchecking and storing clears the setting.
    Open();
    EXPECT_FALSE(Get<QCheckBox>("MqttAlwaysCk")->isChecked()); // nothing remembered yet
    Get<QCheckBox>("MqttAlwaysCk")->setChecked(true);
    page->StoreSettings(globals);
    EXPECT_TRUE(logic.RememberLogin());
    globals.SetMqttU(tGlobals::ScrambleStr("anna"));
    Open();
    EXPECT_TRUE(Get<QCheckBox>("MqttAlwaysCk")->isChecked());
    Get<QCheckBox>("MqttAlwaysCk")->setChecked(false);
    page->StoreSettings(globals);
    EXPECT_FALSE(logic.RememberLogin());
}

// A sender logged in when the dialog opens is shown, logs out, and Cancel logs back in.
TEST_F(uSetupFormMqtt, ALoggedInSenderIsShownAndCanLogOut)
{
    io.UserName = "kantor";
    io.Password = kPsw;
    // io logs in as a sender before the page opens, and the wait for the connection lets the page
    // open on a live login.
    io.Start(tMqttMode::Send);
    ASSERT_TRUE(QTest::qWaitFor([&] { return io.Connected(); }, 10000));

    Open();
    EXPECT_EQ(page->State(), tSetupPgMqtt::Sender);
    EXPECT_EQ(State(), "Bejelentkezett küldő: kantor");
    // The teal colour in the style sheet marks the sender state.
    EXPECT_TRUE(Get<QLabel>("MqttState")->styleSheet().contains("#008080"));
    EXPECT_TRUE(Get<QRadioButton>("MqttSendCk")->isChecked());
    EXPECT_EQ(Usable(), kSenderButtons);

    // Logging out clears io's user at once and switches to the none choice. The Cancel that
    // follows restores both the user and the password.
    Get<QPushButton>("MqttLogoutBtn")->click();
    EXPECT_EQ(io.UserName, "");
    EXPECT_EQ(State(), "Kijelentkezve.");
    EXPECT_TRUE(Get<QRadioButton>("MqttNoCk")->isChecked());
    dialog.reject();
    logic.Cancel();
    EXPECT_EQ(io.UserName, "kantor");
    EXPECT_EQ(io.Password, kPsw);
}

// The whole settings dialog: the internet page logs in, opens the profile, chooses a sender and registers,
// each through its account dialog.
TEST_F(uSetupFormMqtt, TheSettingsDialogRunsTheAccountDialogs)
{
    TempDir dir;
    globals.SetRegistryFile(dir.path("lumora.reg"));
    tSetupForm form(globals);
    // The broker and the accounts are injected into the form's own internet page before Execute,
    // since the dialog's steps click its buttons.
    form.SetBroker(&io);
    form.findChild<tSetupPgMqtt *>("PgMqtt")->SetAccounts(&accounts);
    const QString shots = QDir::temp().filePath("lumora-w32-shots");
    QDir().mkpath(shots);
    dialogs.steps.push_back([&](QDialog &d) {
        auto *pgMqtt = d.findChild<tSetupPgMqtt *>("PgMqtt");
        // Collects every enabled push button under the page, sorted by name, so the result does
        // not depend on the layout order.
        const auto usable = [&] {
            std::vector<std::string> names;
            for (QPushButton *b : pgMqtt->findChildren<QPushButton *>())
                if (b->isEnabled())
                    names.push_back(b->objectName().toStdString());
            std::sort(names.begin(), names.end());
            return names;
        };
        const auto click = [&](const char *name) { ScriptedDialogs::Click(d, name); };
        d.findChild<QStackedWidget *>("PgFrm")->setCurrentWidget(pgMqtt);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pgMqtt->ListCounter() < 0; }, 10000));
        EXPECT_EQ(usable(), (std::vector<std::string>{"MqttLoginBtn", "MqttLostPsw", "MqttRegBtn",
                                                      "MqttSelSenderBtn"}));

        // Each nested step is queued just before the click that opens its dialog, so that dialog
        // is the next to open and runs it.
        dialogs.steps.push_back([&](QDialog &login) {
            SetText(login, "UserEd", "kantor");
            SetText(login, "PswEd", kPsw);
            ScriptedDialogs::Click(login, "LoginBtn");
            WaitForEnd(login);
        });
        click("MqttLoginBtn");
        EXPECT_EQ(pgMqtt->State(), tSetupPgMqtt::Sender);
        EXPECT_EQ(d.findChild<QLabel *>("MqttState")->text(), "Bejelentkezett küldő: kantor");
        EXPECT_EQ(usable(), (std::vector<std::string>{"MqttLogoutBtn", "MqttProfilBtn", "MqttSelSenderBtn"}));
        Snap(d, shots + "/PgMqtt-sender.png");

        dialogs.steps.push_back([&](QDialog &profil) {
            EXPECT_EQ(profil.objectName(), "tMqttProfil");
            ScriptedDialogs::Click(profil, "CloseBtn");
        });
        click("MqttProfilBtn");
        EXPECT_EQ(pgMqtt->State(), tSetupPgMqtt::Sender) << "closing the profile keeps the login";

        dialogs.steps.push_back([&](QDialog &receiver) {
            SetText(receiver, "SenderEd", "Orgonista");
            ScriptedDialogs::Click(receiver, "OkBtn");
        });
        // OK in the sender chooser with a sender name puts the page into the receiver state and
        // checks the receive button.
        d.findChild<QRadioButton *>("MqttRecCk")->click(); // receiving opens the sender chooser
        EXPECT_EQ(pgMqtt->State(), tSetupPgMqtt::Receiver);
        EXPECT_EQ(d.findChild<QLabel *>("MqttState")->text(), "Fogadásra kész: Orgonista");
        EXPECT_TRUE(d.findChild<QRadioButton *>("MqttRecCk")->isChecked());
        Snap(d, shots + "/PgMqtt-receiver.png");

        dialogs.steps.push_back([&](QDialog &reg) {
            SetText(reg, "UserEd", "Kantor.Anna");
            SetText(reg, "EmailEd", "anna@plebania.hu");
            SetText(reg, "Psw1Ed", "Kantor12");
            SetText(reg, "Psw2Ed", "Kantor12");
            ScriptedDialogs::Click(reg, "GdprCk");
            // Prepares the answer to the prompt for the mailed code, which registration asks for
            // before it can finish.
            AnswerWithMailedCode();
            ScriptedDialogs::Click(reg, "RegBtn");
            WaitForEnd(reg);
        });
        click("MqttRegBtn");
        // Registering logs the new account in as the sender.
        EXPECT_EQ(d.findChild<QLabel *>("MqttState")->text(), "Bejelentkezett küldő: Kantor.Anna");
        click("OkBtn");
    });
    EXPECT_TRUE(form.Execute());
    // Each seen entry starts with the dialog's name up to the first space, so run lists the five
    // dialogs in opening order, the settings dialog first.
    std::vector<std::string> run;
    for (const std::string &seen : dialogs.seen)
        run.push_back(seen.substr(0, seen.find(' ')));
    EXPECT_EQ(run, (std::vector<std::string>{"SetupForm", "tMqttLogin", "tMqttProfil", "tMqttReceiver",
                                             "tMqttRegistration"}));
    EXPECT_EQ(io.UserName, "Kantor.Anna");
    // Login returns empty text on success, which proves the account exists on the broker with that
    // password.
    EXPECT_EQ(Login("Kantor.Anna", "Kantor12"), "");
    EXPECT_FALSE(io.OnFinish);
}

// A forgotten password: an unknown name is refused; a known one gets a new password after the mailed code.
TEST_F(uSetupFormMqtt, ALostPasswordIsSetAgainAfterTheMailedCode)
{
    Open();
    // The first answer names no account, which gives exactly one message, and the input prompt's
    // caption and text are checked.
    ui.AnswerInput("senki");
    Get<QPushButton>("MqttLostPsw")->click();
    ASSERT_EQ(ShownTexts(), (std::vector<std::string>{"A felhasználónév \"senki\" nem található!"}));
    ASSERT_FALSE(ui.inputs.empty());
    EXPECT_EQ(ui.inputs[0].caption, "Elfelejtett jelszó");
    EXPECT_EQ(ui.inputs[0].prompt, "Felhasználónév:");

    // The upper-case name still finds the account. Its code goes to that account's address with
    // type "1", and the new-password dialog opens with its old-password field disabled.
    ui.AnswerInput("ORGONISTA");
    AnswerWithMailedCode();
    dialogs.steps.push_back([&](QDialog &psw) {
        EXPECT_FALSE(psw.findChild<QLineEdit *>("PswOldEd")->isEnabled());
        SetText(psw, "PswNew1Ed", "Harmadik3");
        SetText(psw, "PswNew2Ed", "Harmadik3");
        ScriptedDialogs::Click(psw, "OkBtn");
        WaitForEnd(psw);
    });
    Get<QPushButton>("MqttLostPsw")->click();
    EXPECT_EQ(SentParam("to"), "orgona@plebania.hu");
    EXPECT_EQ(SentParam("type"), "1");
    // After the new password is set, the page is logged in as that account, and the label never
    // shows the email.
    EXPECT_EQ(State(), "Bejelentkezett küldő: Orgonista");
    EXPECT_EQ(Login("Orgonista", "Harmadik3"), "");
    EXPECT_FALSE(State().contains('@'));

    // A sender is first asked to log out (the button is disabled; the handler still says so).
    EXPECT_FALSE(Get<QPushButton>("MqttLostPsw")->isEnabled());
    // The handler is called directly because the button is disabled for a logged-in sender.
    page->MqttLostPswClick();
    EXPECT_EQ(ShownTexts().back(), "Elveszett jelszó kereséséhez először jelentkezzen ki!");
}

} // namespace

// OK with the internet link that cannot work in the chosen role: each warning offers the mend.
TEST_F(uSetupFormMqtt, OkWarnsWhenTheInternetLinkDoesNotFitTheRole)
{
    TempDir dir;
    globals.SetRegistryFile(dir.path("lumora.reg"));
    globals.SetHasNet(true);
    globals.SetNetOnIP(false);
    // The local link is on and uses the temp folder, so turning it off can be checked after OK.
    globals.SetNetDir(dir.path());
    tSetupForm form(globals);
    form.SetBroker(&io);
    form.findChild<tSetupPgMqtt *>("PgMqtt")->SetAccounts(&accounts);
    // Each opening must wait for the account list before the receive or login controls work.
    const auto waitForList = [](QDialog &d) {
        auto *internet = d.findChild<tSetupPgMqtt *>("PgMqtt");
        ASSERT_TRUE(QTest::qWaitFor([&] { return internet->ListCounter() < 0; }, 10000));
    };

    // A stand-alone PC that receives from the internet becomes a projector PC without its local link.
    dialogs.steps.push_back([&](QDialog &d) {
        waitForList(d);
        dialogs.steps.push_back([](QDialog &receiver) {
            SetText(receiver, "SenderEd", "Orgonista");
            ScriptedDialogs::Click(receiver, "OkBtn");
        });
        d.findChild<QRadioButton *>("MqttRecCk")->click();
        // The first Yes switches the role to projector, and the second turns off the local link,
        // in the order the messages are shown.
        ui.answers = {MsgResult::Yes, MsgResult::Yes};
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, "Internetes fogadás van beállítva, ez csak /VETITO módban működik!\r"
                                "Átálljunk vetítési módra?");
    EXPECT_EQ(ui.shown[1].text, "Ha egyszerre van helyi hálózat és internetes fogadás beállítva, csak a helyi "
                                "működik.\rKikapcsoljuk a helyi hálót?");
    EXPECT_EQ(globals.GetRole(), PcRole::Projector);
    EXPECT_FALSE(globals.GetHasNet());

    // A projector PC that sends to the internet leaves projector mode.
    ui.shown.clear();
    dialogs.steps.push_back([&](QDialog &d) {
        waitForList(d);
        dialogs.steps.push_back([](QDialog &login) {
            SetText(login, "UserEd", "kantor");
            SetText(login, "PswEd", kPsw);
            ScriptedDialogs::Click(login, "LoginBtn");
            WaitForEnd(login);
        });
        ScriptedDialogs::Click(d, "MqttLoginBtn");
        // A Cancel answer keeps the dialog open. The second OK, answered Yes, leaves projector
        // mode, so the role becomes stand-alone.
        ui.answers = {MsgResult::Cancel};
        ScriptedDialogs::Click(d, "OkBtn");
        EXPECT_TRUE(d.isVisible()) << "Cancel goes back to the dialog";
        ui.answers = {MsgResult::Yes};
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ASSERT_TRUE(form.Execute());
    // The first message comes from the cancelled attempt, so the second message, from the accepted
    // one, is the question checked.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].text, "/VETITO mód és internetes küldés van beállítva, a küldés nem fog működni!\r"
                                "Kilépjünk a vetítési módból?");
    EXPECT_EQ(globals.GetRole(), PcRole::StandAlone);
}
