/*
 * Tests the Qt window around the run, using real timers and an event loop. A pty pair or a fake
 * device stands in as the port, and the port names come from the fixture's adapters vector. The
 * tests find the memo "State" and the buttons "HideBtn" and "CancelBtn" by object name. They check
 * that bytes reach a pty in order, that a wait uses little processor time, what happens on an
 * unplug mid-script, that the switch-off window refuses Close and Escape, and that the test window
 * shows at once, including modally under a parent.
 */
#include "links/uSerialIOForm.h"

#include "core/uGlobals.h"
#include "platform/uSerialPortFake.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TempDir.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <ctime>

namespace {

// This counts processor time for the whole process, across all its threads, which tells a sleeping
// wait from a busy loop.
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

class uSerialIOForm : public ::testing::Test {
protected:
    tGlobals globals;
    // A pty stands for the one USB adapter: port 33.
    std::vector<tSerialDevice> adapters;
    // The lambda reads adapters each time it is called, so a test can fill adapters after
    // construction; it captures this, so the fixture must outlive names.
    tSerialPortNames names{[this] { return adapters; }};
    TempDir dir;

    // One entry per log line of the memo.
    QStringList Memo(tSerialIOForm &form) { return form.findChild<QPlainTextEdit *>("State")->toPlainText().split('\n'); }
    QPushButton *Button(tSerialIOForm &form, const char *name) { return form.findChild<QPushButton *>(name); }
    // The window as a picture, kept in $LUMORA_SHOTS when that is set.
    QImage Shot(QWidget &window, const QString &name)
    {
        const QImage image = window.grab().toImage();
        // Falls back to the test's temporary folder when the variable is unset.
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QString::fromStdString(dir.path()));
        image.save(folder + "/" + name + ".png");
        return image;
    }
};

// The script's bytes reach a real pty in order, and a two-second wait in between sleeps: the process uses next
// to no processor time while it lasts.
TEST_F(uSerialIOForm, ScriptOnAPtySendsItsBytesAndWaitsWithoutBusyLooping)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    adapters = {{pty.ProgramEnd(), ""}};
    globals.SetSerialPort(33);
    globals.SetSerialBaud(4);
    globals.SerialOn().Add("PWR ON\\r\\w14");
    globals.SerialOn().Add("\\x02Q\\x03");
    tSerialIOForm form(globals, names);
    QSignalSpy stopped(&form, &tSerialIOForm::Stopped);
    form.Start(tSerialScriptKind::SwitchOn);
    // Waits up to 2000 ms for the 7 bytes of the first write.
    EXPECT_EQ(pty.Read(2000, 7), "PWR ON\r");
    // Measured from the first write until Stopped, so the span covers the \w14 wait of 20 tenths.
    const double cpu0 = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    ASSERT_TRUE(stopped.wait(5000));
    const double cpu = ProcessCpuSeconds() - cpu0;
    const qint64 waited = wall.elapsed();
    EXPECT_EQ(pty.Read(1000, 3), "\x02Q\x03");
    EXPECT_GE(waited, 1900);
    // A loop polling the clock would burn the whole wait; showing the window after its first second costs a
    // tenth of a second here.
    EXPECT_LT(cpu, 0.25 * double(waited) / 1000) << "processor time during a " << waited << " ms wait";
    std::printf("wait %lld ms, process CPU time %.3f s\n", static_cast<long long>(waited), cpu);
    EXPECT_EQ(Memo(form), (QStringList{"Inicializálás... ok", "Soros port (#33, 9600 baud) megnyitása... ok",
                                       "Kiírás: PWR ON\\x0D... ok", "Várakozás (2.0)... 0.0 ok",
                                       "Kiírás: \\x02Q\\x03... ok", "!!! Vezérlés vége !!!"}));
    EXPECT_FALSE(form.isVisible()) << "shown after the first second, hidden at the end";
}

TEST_F(uSerialIOForm, UnpluggingThePtyDuringAScriptEndsNothingBadly)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    adapters = {{pty.ProgramEnd(), ""}};
    globals.SetSerialPort(33);
    globals.SetSerialBaud(4);
    // Two waits of 500 ms; the pty is unplugged after "A" arrives.
    globals.SerialOff().Add("A\\w05B\\w05C");
    tSerialIOForm form(globals, names);
    QSignalSpy stopped(&form, &tSerialIOForm::Stopped);
    form.Start(tSerialScriptKind::SwitchOff);
    EXPECT_EQ(pty.Read(2000, 1), "A");
    pty.Unplug();
    ASSERT_TRUE(stopped.wait(5000));
    // The log still reaches its full eight lines, so the run went through every step after the
    // unplug.
    EXPECT_EQ(form.Run().Log().size() + form.Run().HeldBack().size(), 8u);
    EXPECT_FALSE(form.Running());
}

TEST_F(uSerialIOForm, TheSwitchOffCannotBeClosedOrHiddenOnlyCancelled)
{
    tFakeSerialDevice device;
    globals.SetSerialPort(1);
    globals.SetSerialBaud(4);
    globals.SerialOff().Add("OFF\\wFF");
    tSerialIOForm form(globals, names, device.Factory());
    QSignalSpy stopped(&form, &tSerialIOForm::Stopped);
    form.Start(tSerialScriptKind::SwitchOff);
    // Processes events until the write arrives, so the run is inside its long wait when the checks
    // below run.
    QTRY_COMPARE(device.Written, std::string("OFF"));
    form.show();
    EXPECT_FALSE(Button(form, "HideBtn")->isEnabled());
    // A false return means the close was refused.
    EXPECT_FALSE(form.close());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Running());
    // Cancel is the only way out: it emits Stopped once, closes the port and hides the window.
    QTest::mouseClick(Button(form, "CancelBtn"), Qt::LeftButton);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(form.Running());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(device.Events.back(), "CLOSE");
}

TEST_F(uSerialIOForm, TheTestWindowShowsAtOnceAndHidesOnlyOnHideOrCancel)
{
    tFakeSerialDevice device;
    tSerialIOForm form(globals, names, device.Factory());
    // Port 0 gives the no-task result, yet the test window is already visible.
    form.SetPort(0, 4, true);
    tTxtLines lines;
    lines.Add("PWR ON\\r");
    form.Start(tSerialScriptKind::Test, lines);
    QTRY_VERIFY(!form.Running());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Memo(form), (QStringList{"Inicializálás...", "!!! Nincs vezérlési feladat !!!"}));
    const QImage shot = Shot(form, "SerialIOForm-test-no-port");
    EXPECT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 100);
    QTest::mouseClick(Button(form, "HideBtn"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());

    // Port 2 opens /dev/ttyS1.
    form.SetPort(2, 4, true);
    form.Start(tSerialScriptKind::Test, lines);
    QTRY_VERIFY(!form.Running());
    EXPECT_EQ(device.Written, "PWR ON\r");
    EXPECT_EQ(device.Device, "/dev/ttyS1");
    Shot(form, "SerialIOForm-test-sent");
    QTest::mouseClick(Button(form, "CancelBtn"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

// The settings dialog's test: the window runs modally until Hide or Cancel.
TEST_F(uSerialIOForm, TheTestRunsModallyUntilCancelled)
{
    tFakeSerialDevice device;
    QWidget settings;
    // Built with a parent widget and a steady clock, so that exec runs it as a modal dialog.
    tSerialIOForm form(globals, names, device.Factory(), SteadyTickClock(), &settings);
    form.SetPort(5, 1, false);
    tTxtLines lines;
    // \x21 is sent as '!', and baud index 1 gives 1200.
    lines.Add("LAMP\\x21");
    form.Start(tSerialScriptKind::Test, lines);
    // With zero delay the lambda runs inside exec's event loop, where it waits for the run to end
    // and then presses Cancel, which rejects the dialog.
    QTimer::singleShot(0, &form, [&] {
        QTRY_VERIFY(!form.Running());
        QTest::mouseClick(Button(form, "CancelBtn"), Qt::LeftButton);
    });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    EXPECT_EQ(device.Written, "LAMP!");
    EXPECT_EQ(device.Baud, 1200);
}

} // namespace
