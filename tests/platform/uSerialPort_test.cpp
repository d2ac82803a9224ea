#include "platform/uSerialPort.h"

#include "platform/uPortIO.h"
#include "tests/support/PtyPair.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(uSerialPort, PortNumbersNameTheirDevicesAndPathsStandAsWritten)
{
    tSerialPortNames names;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"COM1", "/dev/ttyS0"},     {"com10", "/dev/ttyS9"},        {"Com99", "/dev/ttyS98"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"}, {"/dev/pts/7", "/dev/pts/7"}, {"COM0", ""},
        {"COM100", ""},             {"LPT1", ""},                   {"COM1a", ""},
        {"", ""},
    };
    for (const auto &[name, device] : cases)
        EXPECT_EQ(names.DeviceOf(name), device) << name;
    EXPECT_EQ(names.Device(0), "");
    EXPECT_EQ(names.Device(100), "");
}

TEST(uSerialPort, ANamedDeviceTakesThePortsPlaceUntilItIsCleared)
{
    tSerialPortNames names;
    names.SetDevice(5, "/dev/ttyUSB0");
    EXPECT_EQ(names.Device(5), "/dev/ttyUSB0");
    EXPECT_EQ(names.DeviceOf("COM5"), "/dev/ttyUSB0");
    EXPECT_EQ(names.Device(4), "/dev/ttyS3");
    names.SetDevice(5, "");
    EXPECT_EQ(names.Device(5), "/dev/ttyS4");
    names.SetDevice(0, "/dev/null"); // outside 1..99: ignored
    EXPECT_EQ(names.Device(0), "");

    const std::vector<tSerialPortEntry> list = SerialPortList(names);
    ASSERT_EQ(list.size(), 99u);
    EXPECT_EQ(list.front().Caption, "COM1");
    EXPECT_EQ(list.front().Device, "/dev/ttyS0");
    EXPECT_EQ(list.back().Caption, "COM99");
}

TEST(uSerialPort, BytesGoBothWaysOverAPtyAndAMissingDeviceDoesNotOpen)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    std::unique_ptr<tSerialPort> port = CreateSerialPort();
    EXPECT_FALSE(port->Open("/dev/lumora-no-such-port", 9600));
    ASSERT_TRUE(port->Open(pty.ProgramEnd(), 9600));
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    ASSERT_TRUE(port->Write(all));
    EXPECT_EQ(pty.Read(3000, all.size()), all);

    ASSERT_TRUE(pty.Write("DI!"));
    std::string got;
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
    for (int i = 0; i < 200 && lost == 0; ++i) {
        port->Write("x"); // a write or a read notices it
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(port->Write("x"));
    EXPECT_EQ(port->Read(10), "");
}

TEST(uPortIO, WithoutAParallelPortReadsGiveZeroAndWritesDoNothing)
{
    std::unique_ptr<tPortIO> io = CreatePpdevPortIO();
    if (io->Available())
        GTEST_SKIP() << "this machine has a parallel port";
    EXPECT_EQ(io->Read(0x379), 0);
    io->Write(0x378, 0x55);
    EXPECT_EQ(io->Read(0x378), 0);
    EXPECT_EQ(io->Read(0x1234), 0) << "not a parallel-port address";
}

} // namespace
