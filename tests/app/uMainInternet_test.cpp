// The main window starts the broker client from the remembered login and the machine's role.
#include "links/uMQTT_IO.h"
#include "links/uMQTT_IOAccounts.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace {

class MainInternetLink : public MainFormFixture {};

} // namespace

TEST_F(MainInternetLink, TheRoleAndTheRememberedLoginChooseSendingOrReceiving)
{
    // Port 0 makes the system choose a free port; once the server is closed, the client has a
    // concrete address to aim at with no broker listening.
    QTcpServer closed; // a loopback port nobody answers on once it is closed again
    closed.listen(QHostAddress::LocalHost, 0);
    const int port = closed.serverPort();
    closed.close();

    // Read across, the cases show: no broker id or no user name stops the client; a user with a
    // password sends unless the role is projector; a projector receives with a user name and no
    // password, but not when it has the local network.
    const struct {
        const char *name;
        int32_t id;
        int32_t role;
        bool hasNet;
        const char *user;
        const char *password;
        bool running;
        tMqttMode mode;
    } cases[] = {
        {"no broker id", 0, PcRole::StandAlone, false, "kantor", "Jelszo12", false, tMqttMode::Receive},
        {"sender", 123456, PcRole::StandAlone, false, "kantor", "Jelszo12", true, tMqttMode::Send},
        {"controller sends", 123456, PcRole::Controller, false, "kantor", "Jelszo12", true, tMqttMode::Send},
        {"no password, not a projector", 123456, PcRole::StandAlone, false, "kantor", "", false, tMqttMode::Receive},
        {"projector receives", 123456, PcRole::Projector, false, "kantor", "", true, tMqttMode::Receive},
        {"projector never sends", 123456, PcRole::Projector, false, "kantor", "Jelszo12", false, tMqttMode::Receive},
        {"projector on the local network", 123456, PcRole::Projector, true, "kantor", "", false, tMqttMode::Receive},
        {"nobody remembered", 123456, PcRole::StandAlone, false, "", "", false, tMqttMode::Receive},
    };
    for (const auto &c : cases) {
        globals.SetMqttHost("127.0.0.1");
        globals.SetMqttPort(port);
        globals.SetMqttId(c.id);
        globals.SetRole(c.role);
        globals.SetHasNet(c.hasNet);
        // The login goes in through ScrambleStr, in the form the settings keep it.
        globals.SetMqttU(tGlobals::ScrambleStr(c.user));
        globals.SetMqttP(tGlobals::ScrambleStr(c.password));
        tMQTT_IO io(globals);
        form->SetBroker(&io);
        EXPECT_EQ(!io.Stopped(), c.running) << c.name;
        if (c.running) {
            EXPECT_EQ(io.Mode(), c.mode) << c.name;
            EXPECT_EQ(io.ClientId, c.id) << c.name;
            EXPECT_EQ(io.BaseTopic(), "Lumora/kantor/1/") << c.name;
        }
        // The client is detached before io goes out of scope at the end of the pass, so the form
        // no longer refers to it.
        form->SetBroker(nullptr);
    }
}

TEST_F(MainInternetLink, ALoginMadeWithoutRememberingItIsKept)
{
    globals.SetMqttId(123456);
    globals.SetMqttHost("127.0.0.1");
    tMQTT_IO io(globals);
    // The login is set on the client alone and never written to the settings; SetBroker must start
    // sending with it and leave the password in place.
    io.UserName = "kantor";
    io.Password = "Jelszo12";
    form->SetBroker(&io);
    EXPECT_EQ(io.Mode(), tMqttMode::Send);
    EXPECT_FALSE(io.Stopped());
    EXPECT_EQ(io.Password, "Jelszo12");
    form->SetBroker(nullptr);
}

// The internet page stops the link to fetch the account list; after the dialog the link runs again, whether it
// was closed with OK or Cancel.
TEST_F(MainInternetLink, TheLinkRunsAgainAfterTheSettingsDialog)
{
    globals.SetMqttId(123456);
    globals.SetMqttHost("127.0.0.1");
    tMQTT_IO io(globals);
    tMqttAccounts accounts(io, globals);
    io.UserName = "kantor";
    io.Password = "Jelszo12";
    form->SetBroker(&io, &accounts);
    ScriptedDialogs dialogs;
    // Cancel runs first and OK second; each pass queues one scripted step for the dialog that the
    // button opens.
    for (const char *close : {"CancelBtn", "OkBtn"}) {
        // The step runs while the settings dialog is open, checks that the link was switched to
        // listing users, then closes the dialog with the named button.
        dialogs.steps.push_back([&](QDialog &d) {
            EXPECT_EQ(io.Mode(), tMqttMode::ListUsers) << close;
            ScriptedDialogs::Click(d, close);
        });
        QTest::mouseClick(form->findChild<QPushButton *>("SetupBtn"), Qt::LeftButton);
        EXPECT_EQ(io.Mode(), tMqttMode::Send) << close;
        EXPECT_FALSE(io.Stopped()) << close;
        // No finish callback is left set once the dialog is gone.
        EXPECT_FALSE(io.OnFinish) << close;
    }
    form->SetBroker(nullptr);
}
