#include "setup/uSetupFormLinks.h"

#include "core/uGlobals.h"
#include "links/uMQTT_IO.h"
#include "tests/support/MosquittoTestBroker.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QValidator>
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
    struct {
        bool hasNet, onIp;
        int32_t role;
        const char *address;
        const char *expected;
    } const cases[] = {
        {false, true, PcRole::StandAlone, "10.0.0.1", "NetNoBtn"},
        {true, true, PcRole::StandAlone, "", "NetNoBtn"}, // TCP without any address
        {true, true, PcRole::Controller, "10.0.0.1", "NetIpBtn"},
        {true, true, PcRole::Projector, "", "NetIpBtn"}, // a projector PC listens on its receive port
        {true, false, PcRole::StandAlone, "", "NetDirBtn"},
    };
    for (const auto &c : cases) {
        globals.SetHasNet(c.hasNet);
        globals.SetNetOnIP(c.onIp);
        globals.SetRole(c.role);
        globals.SetIPnum(4, c.address);
        Load();
        EXPECT_EQ(Checked(), c.expected) << c.hasNet << c.onIp << c.role << c.address;
        EXPECT_EQ(Get<QLineEdit>("IpNumEd1")->isEnabled(), Checked() == "NetIpBtn");
        EXPECT_EQ(Get<QLineEdit>("IpRecPortEd")->isEnabled(), Checked() == "NetIpBtn");
        EXPECT_EQ(Get<QLineEdit>("DirEd")->isEnabled(), Checked() == "NetDirBtn");
    }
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
    Get<QPushButton>("DirSelBtn")->setEnabled(true);
    net->DirSelBtnClick();
    EXPECT_EQ(asked, "Válassza ki a hálózati könyvtárat:|/srv");
    EXPECT_EQ(Get<QLineEdit>("DirEd")->text(), "/mnt/vetito");
}

TEST_F(uSetupFormLinks, NoRoleChosenLeavesTheRoleAlone)
{
    globals.SetRole(7); // not one of the three
    Load();
    EXPECT_EQ(mode->Mode(), -1);
    mode->StoreSettings(globals);
    EXPECT_EQ(globals.GetRole(), 7);
}

// The internet page inside a dialog, with a broker client that is not connected.
class uSetupFormMqtt : public ::testing::Test {
protected:
    uSetupFormMqtt() : broker(globals)
    {
        page = new tSetupPgMqtt(&dialog);
        page->SetBroker(&broker);
        broker.UserName = "anna";
        broker.Password = "titok";
        broker.Channel = "1";
        broker.Email = "bela@example.org"; // another account's address, from an earlier account operation
    }
    template <class T> T *Get(const char *name) { return dialog.findChild<T *>(name); }

    tGlobals globals;
    tMQTT_IO broker;
    QDialog dialog;
    tSetupPgMqtt *page;
};

TEST_F(uSetupFormMqtt, ALoginThatIsNotConnectedShowsLoggedOutAndTheAccountButtonsWaitForLater)
{
    page->LoadSettings(globals);
    EXPECT_EQ(page->State(), tSetupPgMqtt::LoggedOut);
    EXPECT_EQ(Get<QLabel>("MqttState")->text(), "Kijelentkezve.");
    EXPECT_FALSE(Get<QLabel>("MqttState")->text().contains('@'));
    EXPECT_TRUE(Get<QRadioButton>("MqttNoCk")->isChecked());
    for (const char *name : {"MqttLoginBtn", "MqttRegBtn", "MqttProfilBtn", "MqttLostPsw", "MqttSelSenderBtn"}) {
        EXPECT_FALSE(Get<QPushButton>(name)->isEnabled()) << name;
        EXPECT_FALSE(Get<QPushButton>(name)->toolTip().isEmpty()) << name;
    }
    EXPECT_FALSE(Get<QPushButton>("MqttLogoutBtn")->isEnabled()); // only a sender logs out
}

TEST_F(uSetupFormMqtt, CancelPutsTheLoginBackAndOkRemembersItScrambledWhenAsked)
{
    page->LoadSettings(globals);
    Get<QRadioButton>("MqttNoCk")->click(); // no internet link: the login is dropped at once
    EXPECT_EQ(broker.UserName, "");
    dialog.reject();
    EXPECT_EQ(broker.UserName, "anna");
    EXPECT_EQ(broker.Password, "titok");

    page->LoadSettings(globals);
    EXPECT_FALSE(Get<QCheckBox>("MqttAlwaysCk")->isChecked()); // nothing remembered yet
    Get<QCheckBox>("MqttAlwaysCk")->setChecked(true);
    page->StoreSettings(globals);
    dialog.accept();
    EXPECT_EQ(globals.GetMqttU(), tGlobals::ScrambleStr("anna"));
    EXPECT_EQ(globals.GetMqttP(), tGlobals::ScrambleStr("titok"));
    EXPECT_NE(globals.GetMqttP(), "titok");

    page->LoadSettings(globals);
    EXPECT_TRUE(Get<QCheckBox>("MqttAlwaysCk")->isChecked());
    Get<QCheckBox>("MqttAlwaysCk")->setChecked(false);
    page->StoreSettings(globals);
    EXPECT_EQ(globals.GetMqttU(), "");
    EXPECT_EQ(globals.GetMqttC(), "");
}

// Logged in as a sender on a real broker: the page shows who, offers the logout, and Cancel logs back in.
TEST_F(uSetupFormMqtt, ALoggedInSenderIsShownAndCanLogOut)
{
    MosquittoTestBroker mosquitto;
    ASSERT_TRUE(mosquitto.Start());
    mosquitto.AddSender("anna", "Titok123");
    globals.SetMqttHost("127.0.0.1");
    globals.SetMqttPort(mosquitto.Port());
    broker.Password = "Titok123";
    broker.Start(tMqttMode::Send);
    ASSERT_TRUE(QTest::qWaitFor([&] { return broker.Connected(); }, 10000));

    page->LoadSettings(globals);
    EXPECT_EQ(page->State(), tSetupPgMqtt::Sender);
    EXPECT_EQ(Get<QLabel>("MqttState")->text(), "Bejelentkezett küldő: anna");
    EXPECT_TRUE(Get<QLabel>("MqttState")->styleSheet().contains("#008080"));
    EXPECT_TRUE(Get<QRadioButton>("MqttSendCk")->isChecked());
    EXPECT_TRUE(Get<QPushButton>("MqttLogoutBtn")->isEnabled());
    EXPECT_FALSE(Get<QPushButton>("MqttLoginBtn")->isEnabled());

    Get<QPushButton>("MqttLogoutBtn")->click();
    EXPECT_EQ(broker.UserName, "");
    EXPECT_EQ(Get<QLabel>("MqttState")->text(), "Kijelentkezve.");
    EXPECT_TRUE(Get<QRadioButton>("MqttNoCk")->isChecked());
    dialog.reject();
    EXPECT_EQ(broker.UserName, "anna");
    EXPECT_EQ(broker.Password, "Titok123");
    broker.Stop();
}

} // namespace
