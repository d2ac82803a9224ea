/*
 * Exercises the hardware setup pages against a tGlobals object: the port page for the button box,
 * the sign page and the serial page. The fixture parents both button pages under one plain widget,
 * so findChild reaches controls of either page by object name. Load must run after the globals are
 * set, since every check reads what LoadSettings put into the widgets. The serial tests build
 * their own page. One of them injects a pseudo-terminal pair as the only adapter, so the bytes the
 * page writes can be read back.
 */
#include "setup/uSetupFormHardware.h"

#include "core/uGlobals.h"
#include "tests/support/PtyPair.h"
#include "tests/support/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// The two button pages side by side, as the dialog's page stack holds them.
class uSetupFormHardware : public ::testing::Test {
protected:
    uSetupFormHardware()
    {
        // The driver check is a lambda that reads lptDriver each time the page loads, so a test
        // can flip the field between loads and see the LPT warning follow it.
        port = new tSetupPgPort([this] { return lptDriver; }, &stack);
        port->setObjectName("PgPort");
        // The injected list holds one device, which the port list shows as COM33 in the first
        // test.
        port->UsePortNames(names);
        sign = new tSetupPgSign(&stack);
        sign->setObjectName("PgSign");
    }
    void Load()
    {
        port->LoadSettings(globals);
        sign->LoadSettings(globals);
    }
    QComboBox *List(const char *name) { return stack.findChild<QComboBox *>(name); }
    bool UpperButtonsEnabled()
    {
        // Only two of the upper button lists are sampled, and both must be enabled, so a single
        // disabled one makes the result false.
        return List("PortBtn5")->isEnabled() && List("PortBtn8")->isEnabled();
    }

    bool lptDriver = true;
    const tSerialPortNames names{[] { return std::vector<tSerialDevice>{{"/dev/ttyUSB0", "FT232R USB UART"}}; }};
    tGlobals globals;
    QWidget stack;
    tSetupPgPort *port;
    tSetupPgSign *sign;
};

TEST_F(uSetupFormHardware, ThePortListFollowsTheTypeAndKeepsThePortWhenItCan)
{
    globals.SetCommType(1);
    globals.SetCommPort(5);
    Load();
    // A COM type gives 100 entries. With port 5 stored, the list selects COM5, which is labelled
    // ttyS4, one number lower.
    EXPECT_EQ(List("PortLst")->count(), 100);
    EXPECT_EQ(List("PortLst")->currentText(), "COM5 (ttyS4)");
    EXPECT_EQ(List("PortLst")->itemText(33), "COM33 (ttyUSB0: FT232R USB UART)") << "the USB adapter";
    EXPECT_FALSE(UpperButtonsEnabled()); // a COM port's status lines give four inputs

    stack.findChild<QAbstractButton *>("PortType2")->click(); // LPT: "(semmi)" and three ports
    EXPECT_EQ(List("PortLst")->count(), 4);
    EXPECT_EQ(List("PortLst")->currentIndex(), 0);
    EXPECT_TRUE(UpperButtonsEnabled());
    port->StoreSettings(globals);
    EXPECT_EQ(globals.GetCommType(), 2);
    EXPECT_EQ(globals.GetCommPort(), 0);

    // Reloading with port 3 checks that Load reads the stored type 2 back and selects LPT3. The
    // click then shows that the port number survives a switch of type.
    globals.SetCommPort(3);
    Load();
    EXPECT_EQ(List("PortLst")->currentText(), "LPT3");
    stack.findChild<QAbstractButton *>("PortType3")->click(); // the button box on a COM port keeps port 3
    EXPECT_EQ(List("PortLst")->currentText(), "COM3 (ttyS2)");
    EXPECT_TRUE(UpperButtonsEnabled());
    stack.findChild<QAbstractButton *>("PortType0")->click();
    // Type 0 leaves a single entry in the list.
    EXPECT_EQ(List("PortLst")->count(), 1);
}

TEST_F(uSetupFormHardware, TheLptWarningShowsWhenTheDriverIsMissing)
{
    for (const bool driver : {false, true}) {
        lptDriver = driver;
        Load();
        // isVisibleTo measures visibility relative to the page, so the check works without showing
        // any window.
        EXPECT_EQ(stack.findChild<QWidget *>("LptErrPanel")->isVisibleTo(port), !driver);
    }
}

TEST_F(uSetupFormHardware, ButtonsAndSignalsListEveryActionAndSignal)
{
    globals.SetCommBtn(3, 56);
    globals.SetCommSign(1, 7);
    Load();
    EXPECT_EQ(List("PortBtn1")->count(), 57);
    EXPECT_EQ(List("PortBtn3")->currentIndex(), 56);
    EXPECT_EQ(List("PortSign1")->count(), 8);
    EXPECT_EQ(List("PortSign1")->currentIndex(), 7);
}

// The scripts' test sends the shown tab's lines through the port and speed chosen on the page, not the stored ones.
TEST(uSetupFormHardwareSerial, TheTestSendsTheShownScriptToTheChosenPort)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    const tSerialPortNames names([&] { return std::vector<tSerialDevice>{{pty.ProgramEnd(), "pty"}}; });
    tGlobals globals;
    // The stored port 2 and speed 1 differ from the port and speed index 3 chosen below, so the
    // bytes arriving on the pty prove the test used the page's choices.
    globals.SetSerialPort(2);
    globals.SetSerialBaud(1);
    tSetupPgSer page(globals, &names);
    page.LoadSettings(globals);
    auto *ports = page.findChild<QComboBox *>("SerPortLst");
    ASSERT_EQ(ports->count(), 100);
    ports->setCurrentIndex(tSerialPortNames::kFirstAdapterPort);
    page.findChild<QComboBox *>("SerBaudLst")->setCurrentIndex(3);
    page.findChild<QTabWidget *>("SerPages")->setCurrentIndex(3); // "Leoltás"
    // Escapes are kept as typed in the editor. The test turns backslash-x21 into '!' and
    // backslash-r into a carriage return, and drops the line break, so "BLANK!OK\r" arrives as
    // nine bytes.
    page.findChild<QPlainTextEdit *>("SerBlankEd")->setPlainText("BLANK\\x21\nOK\\r");
    // The On tab's text must not be sent, because only the tab that is shown is used.
    page.findChild<QPlainTextEdit *>("SerOnEd")->setPlainText("WRONG TAB");

    ScriptedDialogs dialogs;
    std::string received;
    dialogs.steps.push_back([&](QDialog &d) {
        // The read runs while the test's dialog is still open, with 3000 as its timeout and 9 as
        // the byte count. Clicking Cancel then closes the dialog.
        received = pty.Read(3000, 9);
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    QTest::mouseClick(page.findChild<QAbstractButton *>("SerTestBtn"), Qt::LeftButton);
    EXPECT_EQ(received, "BLANK!OK\r");
    ASSERT_EQ(dialogs.seen.size(), 1u);
    EXPECT_EQ(globals.GetSerialPort(), 2); // the test stores nothing
}

TEST(uSetupFormHardwareSerial, ANeverSetSpeedShowsNoneAndStaysUnset)
{
    tGlobals globals;
    tSetupPgSer page(globals);
    page.LoadSettings(globals);
    // An index of -1 means no speed is selected. Storing then keeps the speed at 0 instead of
    // writing the first list entry.
    EXPECT_EQ(page.findChild<QComboBox *>("SerBaudLst")->currentIndex(), -1);
    EXPECT_EQ(page.findChild<QComboBox *>("SerPortLst")->currentText(), "(semmi)");
    page.StoreSettings(globals);
    EXPECT_EQ(globals.GetSerialBaud(), 0);
}

} // namespace
