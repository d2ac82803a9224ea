/*
 * Tests how port names map to Linux devices and how ports behave. tSerialPortNames takes a listing
 * function, so fixed device lists can be fed in. COM1–COM32 map to /dev/ttyS0–31, later numbers go
 * to the listed adapters in sorted order, and paths pass through unchanged. SerialPortList turns
 * that mapping into captions. Real tSerialPort objects are driven over a PtyPair, including losing
 * the device, and the ppdev port I/O is checked on a machine without a parallel port.
 */
#include "platform/uSerialPort.h"

#include "platform/uPortIO.h"
#include "tests/support/PtyPair.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// The system lists a built-in port and three adapters, in an order of its own.
std::vector<tSerialDevice> ListedDevices()
{
    // The listing order is not the numbering order. The expected results give ttyACM0, ttyUSB2 and
    // ttyUSB10 the numbers 33–35, so 2 sorts before 10.
    return {{"/dev/ttyUSB10", "CP2102 USB to UART"},
            {"/dev/ttyS0", ""},
            {"/dev/ttyUSB2", "FT232R USB UART"},
            {"/dev/ttyACM0", "Arduino Uno"}};
}

TEST(uSerialPort, PortNumbersNameTheirDevicesAndPathsStandAsWritten)
{
    const tSerialPortNames names(ListedDevices);
    // COMn with n from 1 to 32 is ttyS(n-1), as com10 gives ttyS9, and the prefix ignores case.
    // COM36 and COM99 are in range but have no adapter. COM0, COM100, other prefixes, trailing
    // letters and the empty name all map to "".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"COM1", "/dev/ttyS0"},     {"com10", "/dev/ttyS9"},   {"COM32", "/dev/ttyS31"},
        {"COM33", "/dev/ttyACM0"},  {"COM34", "/dev/ttyUSB2"}, {"Com35", "/dev/ttyUSB10"},
        {"COM36", ""},              {"COM99", ""},             {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/7", "/dev/pts/7"}, {"COM0", ""},            {"COM100", ""},
        {"LPT1", ""},               {"COM1a", ""},             {"", ""},
    };
    for (const auto &[name, device] : cases)
        EXPECT_EQ(names.DeviceOf(name), device) << name;
    // Valid numbers run from 1 to 99, so 0 and 100 map to no device.
    EXPECT_EQ(names.Device(0), "");
    EXPECT_EQ(names.Device(100), "");
}

// The adapters are looked for when a port opens: one plugged in after the start is found, and one pulled out
// leaves its number without a device.
TEST(uSerialPort, AnAdapterIsLookedForWhenItsPortOpens)
{
    std::vector<tSerialDevice> present;
    // The lambda captures present by reference, so each Device call sees the list as it stands at
    // that moment.
    const tSerialPortNames names([&] { return present; });
    EXPECT_EQ(names.Device(tSerialPortNames::kFirstAdapterPort), "");
    present = {{"/dev/ttyUSB0", "CH340"}};
    EXPECT_EQ(names.Device(tSerialPortNames::kFirstAdapterPort), "/dev/ttyUSB0");
    present = {{"/dev/ttyACM0", ""}};
    // kFirstAdapterPort is 33, and the first adapter in sorted order takes it whatever its kind.
    EXPECT_EQ(names.Device(33), "/dev/ttyACM0") << "another kind of adapter takes the same number";
    EXPECT_EQ(names.Device(5), "/dev/ttyS4") << "the built-in ports never move";
}

TEST(uSerialPort, ThePortListShowsEachNumbersDeviceByName)
{
    const std::vector<tSerialPortEntry> list = SerialPortList(tSerialPortNames(ListedDevices));
    // One entry per number, COM1 to COM99.
    ASSERT_EQ(list.size(), 99u);
    // The caption shows the device name without /dev/, followed by ": description" only when the
    // description is not empty.
    EXPECT_EQ(list[0].Caption, "COM1 (ttyS0)");
    EXPECT_EQ(list[0].Device, "/dev/ttyS0");
    EXPECT_EQ(list[31].Caption, "COM32 (ttyS31)");
    EXPECT_EQ(list[32].Caption, "COM33 (ttyACM0: Arduino Uno)");
    EXPECT_EQ(list[33].Caption, "COM34 (ttyUSB2: FT232R USB UART)");
    EXPECT_EQ(list[34].Caption, "COM35 (ttyUSB10: CP2102 USB to UART)");
    EXPECT_EQ(list[34].Device, "/dev/ttyUSB10");
    // A number with no device gets a bare caption and an empty Device.
    EXPECT_EQ(list[35].Caption, "COM36");
    EXPECT_EQ(list[35].Device, "");
    EXPECT_EQ(list.back().Caption, "COM99");
}

// The system's own list, whatever this machine has: no pseudo-terminal, every entry a device path.
TEST(uSerialPort, TheSystemsListHoldsDevicePaths)
{
    for (const tSerialDevice &device : SystemSerialDevices())
        EXPECT_TRUE(device.Path.starts_with("/dev/")) << device.Path;
}

TEST(uSerialPort, BytesGoBothWaysOverAPtyAndAMissingDeviceDoesNotOpen)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    std::unique_ptr<tSerialPort> port = CreateSerialPort();
    EXPECT_FALSE(port->Open("/dev/lumora-no-such-port", 9600));
    ASSERT_TRUE(port->Open(pty.ProgramEnd(), 9600));
    std::string all;
    // All 256 byte values, including 0, must arrive unchanged.
    for (int b = 0; b < 256; ++b)
        all += char(b);
    ASSERT_TRUE(port->Write(all));
    EXPECT_EQ(pty.Read(3000, all.size()), all);

    ASSERT_TRUE(pty.Write("DI!"));
    std::string got;
    // At most 100 rounds, stopping once three bytes have come.
    for (int i = 0; i < 100 && got.size() < 3; ++i) {
        pty.Read(10, 1); // lets the port's notifier run
        got += port->Read(333);
    }
    EXPECT_EQ(got, "DI!");
}

TEST(uSerialPort, AnUnpluggedDeviceClosesThePortAndTellsItsOwnerOnce)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    std::unique_ptr<tSerialPort> port = CreateSerialPort();
    int lost = 0;
    port->OnLost([&] { ++lost; });
    ASSERT_TRUE(port->Open(pty.ProgramEnd(), 2400));
    pty.Unplug();
    // At most 200 rounds of a write and up to 10 ms of event processing, stopping at the first
    // loss report.
    for (int i = 0; i < 200 && lost == 0; ++i) {
        port->Write("x"); // a write or a read notices it
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    EXPECT_EQ(lost, 1);
    // Once lost, the port stays closed: writes fail and reads return empty.
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(port->Write("x"));
    EXPECT_EQ(port->Read(10), "");
}

TEST(uPortIO, WithoutAParallelPortReadsGiveZeroAndWritesDoNothing)
{
    std::unique_ptr<tPortIO> io = CreatePpdevPortIO();
    if (io->Available())
        GTEST_SKIP() << "this machine has a parallel port";
    // Without a port, every read gives 0 and the write at 0x378 is not read back.
    EXPECT_EQ(io->Read(0x379), 0);
    io->Write(0x378, 0x55);
    EXPECT_EQ(io->Read(0x378), 0);
    EXPECT_EQ(io->Read(0x1234), 0) << "not a parallel-port address";
}

} // namespace
