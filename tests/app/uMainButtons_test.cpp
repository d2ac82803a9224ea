// The main window with the hardware buttons and the serial-control window on socat ptys: a simulated button box
// steps the slides and its lamps follow the projection and the lock; the switch-off script holds the close.
#include "app/uMain.h"

#include "core/uCommBtnCodes.h"
#include "links/uCommBtns.h"
#include "links/uSerialIOForm.h"
#include "platform/uPortIO.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/PtyPair.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>

namespace {

// The button box at the far end of a pty: answers each "DI" with its button state (a pressed button's bit is 0)
// and keeps the lamp messages it is sent.
class BoxSimulator {
public:
    explicit BoxSimulator(PtyPair &pty) : m_pty(pty), m_notifier(pty.Fd(), QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { Receive(); });
    }
    void Press(int button) { m_state &= uint8_t(~(1 << (button - 1))); }
    void Release(int button) { m_state |= uint8_t(1 << (button - 1)); }
    // The lamp value of every output message so far (bit 0: output 1, bit 1: output 2).
    std::vector<int> lamps;
    int polls = 0;

private:
    void Receive()
    {
        char buffer[256];
        const ssize_t n = read(m_pty.Fd(), buffer, sizeof buffer);
        if (n <= 0) {
            m_notifier.setEnabled(false);
            return;
        }
        m_input.append(buffer, size_t(n));
        for (;;) {
            if (m_input.starts_with("DI")) {
                m_input.erase(0, 2);
                ++polls;
                m_pty.Write(std::string{char(m_state), '\0', char(m_state)});
            } else if (m_input.size() >= 4 && m_input[0] == '!') {
                lamps.push_back(uint8_t(m_input[2]));
                m_input.erase(0, 4);
            } else if (!m_input.empty() && m_input[0] != 'D' && m_input[0] != '!') {
                m_input.erase(0, 1);
            } else {
                break;
            }
        }
    }

    PtyPair &m_pty;
    QSocketNotifier m_notifier;
    std::string m_input;
    uint8_t m_state = 0xFF;
};

class uMainButtons : public MainFormFixture {
protected:
    // The pty stands for a USB adapter, the only one: port 33.
    std::vector<tSerialDevice> adapters;
    tSerialPortNames names{[this] { return adapters; }};
    tFakePortIO lpt;
};

TEST_F(uMainButtons, ButtonBoxStepsSlidesAndItsLampsFollowProjectionAndLock)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    adapters = {{pty.ProgramEnd(), "USB-soros átalakító"}};
    globals.SetCommType(3);
    globals.SetCommPort(33);
    globals.SetCommBtn(4, FindActionCode("LKBT"));
    globals.SetCommSign(1, FindSignalCode("SPR1"));
    globals.SetCommSign(2, FindSignalCode("SLCK"));
    tCommBtns buttons(names, CreateSerialPort, lpt);
    BoxSimulator box(pty);
    SetRows({"Első", "Második", "Harmadik"});
    form->ShowDia(0);
    form->UseCommBtns(&buttons);
    ASSERT_TRUE(buttons.PortOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.polls > 2; }, 3000)) << "the box is asked for its state";
    EXPECT_EQ(box.lamps, (std::vector<int>{0, 0, 0})) << "written when the port opens and for each signal set";

    const auto click = [&](int button, const std::string &shown) {
        box.Press(button);
        const bool reached = QTest::qWaitFor([&] { return Shown() == shown; }, 3000);
        box.Release(button);
        const int polls = box.polls;
        const bool released = QTest::qWaitFor([&] { return box.polls > polls + 2; }, 3000);
        return reached && released;
    };
    EXPECT_TRUE(click(2, "Második"));
    EXPECT_TRUE(click(2, "Harmadik"));
    EXPECT_TRUE(click(3, "Második"));

    form->SetProjecting(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.lamps.back() == 1; }, 3000));
    form->ToggleLock();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.lamps.back() == 3; }, 3000));
    box.Press(4); // the box's own lock button unlocks
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->IsLocked(); }, 3000));
    box.Release(4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.lamps.back() == 1; }, 3000));
    form->SetProjecting(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.lamps.back() == 0; }, 3000));
    const QImage shot = Screenshot("MainForm-button-box");
    EXPECT_FALSE(shot.isNull());

    // Other settings apply in place: no reopening, so no lamp message and no stall for each change.
    const size_t lampMessages = box.lamps.size();
    globals.SetCommRep(4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.lamps.size() >= lampMessages + 2; }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(box.lamps.size(), lampMessages + 2) << "the two signals are written again, nothing more";
    EXPECT_EQ(box.lamps.back(), 0);

    pty.Unplug(); // the box's cable pulled out while its port is open
    EXPECT_TRUE(QTest::qWaitFor([&] { return !buttons.PortOpen(); }, 3000));
    form->SetProjecting(true);
    form->StepDia(true, false);
    EXPECT_EQ(Shown(), "Harmadik") << "the window goes on without its buttons";
    form->UseCommBtns(nullptr);
}

TEST_F(uMainButtons, SwitchOffHoldsUntilItsScriptHasBeenSent)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    adapters = {{pty.ProgramEnd(), ""}};
    globals.SetSerialPort(33);
    globals.SetSerialBaud(4);
    globals.SerialOn().Add("ON\\r");
    globals.SerialOff().Add("OFF\\w05\\r");
    tSerialIOForm serial(globals, names);
    form->UseSerialIOForm(serial);
    form->ProjectorOn();
    EXPECT_EQ(pty.Read(2000, 3), "ON\r");
    QElapsedTimer wall;
    wall.start();
    form->ProjectorOff();
    EXPECT_GE(wall.elapsed(), 500);
    EXPECT_FALSE(serial.Running());
    EXPECT_EQ(pty.Read(1000, 4), "OFF\r");

    globals.SerialProj().Add("PROJ\\r");
    globals.SerialBlank().Add("BLANK\\r");
    SetRows({"Első"});
    form->ShowDia(0);
    form->SetProjecting(true);
    EXPECT_EQ(pty.Read(2000, 5), "PROJ\r");
    form->SetProjecting(false);
    EXPECT_EQ(pty.Read(2000, 6), "BLANK\r");
}

} // namespace
