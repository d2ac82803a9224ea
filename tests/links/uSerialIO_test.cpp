/*
 * Tests the serial link and the parallel-port helpers against fakes and a pseudo-terminal: escape
 * decoding, the speed table, the range checks in Open, writing through a pty until it is
 * unplugged, and the LPT base-address mapping. tFakeSerialDevice hands tSerialIO a factory and
 * records the device name, baud rate, control lines and bytes it was given. tFakePortIO serves
 * register reads and records register writes, so no real port is touched.
 */
#include "links/uSerialIO.h"

#include "links/uLptPorts.h"
#include "platform/uPortIO.h"
#include "platform/uSerialPortFake.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

namespace {

// One table row: the escaped text as typed, and the exact bytes DecodeEscapes must return for it.
struct EscapeCase {
    std::string text;
    std::string bytes;
};
// gtest names a failing row by its escaped source text, so control bytes in the expected result
// never reach the test output.
void PrintTo(const EscapeCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

// Beyond the hex rules, the table pins down other cases: an unknown escape keeps only its letter
// ("\q" gives "q"), a lone trailing backslash is dropped, and non-ASCII text passes through
// unchanged.
class uSerialIOEscapes : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(uSerialIOEscapes, DecodeToTheirBytes)
{
    EXPECT_EQ(DecodeEscapes(GetParam().text), GetParam().bytes);
}

// The escape table, with the hex rules as they stand: the character after "\x" is always taken, and after one
// digit the next one too.
INSTANTIATE_TEST_SUITE_P(
    Table, uSerialIOEscapes,
    ::testing::Values(EscapeCase{"ON\\r", "ON\r"}, EscapeCase{"\\\\", "\\"}, EscapeCase{"\\b", "\x08"},
                      EscapeCase{"\\n", "\n"}, EscapeCase{"\\t", "\t"}, EscapeCase{"\\x0d\\x0A", "\r\n"},
                      EscapeCase{"\\xff\\xFF", "\xff\xff"}, EscapeCase{"\\x7", "\x07"}, EscapeCase{"\\x7G", "\x07"},
                      EscapeCase{"\\x7Gb", "\x07" "b"}, EscapeCase{"\\xZ1", std::string("\0" "1", 2)},
                      EscapeCase{"\\x", std::string(1, '\0')}, EscapeCase{"\\x123", "\x12" "3"},
                      EscapeCase{"a\\", "a"}, EscapeCase{"\\q", "q"}, EscapeCase{"\\N", "N"},
                      EscapeCase{"\\w05", "w05"}, EscapeCase{"\\\\w05", "\\w05"}, EscapeCase{"", ""},
                      EscapeCase{"ő", "ő"}));

TEST(uSerialIO, SpeedTableAndItsCaptions)
{
    // Indexes 1 to 8 are the table, from 1200 to 115200; index 0 and index 9 give 0, so any speed
    // number outside 1..8 has no baud rate.
    const std::vector<int32_t> speeds = {0, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 0};
    for (int i = 0; i < int(speeds.size()); ++i)
        EXPECT_EQ(SerialSpeed(i), speeds[size_t(i)]) << i;
    // The eight captions match indexes 1..8, so a list position p (from 0) stands for speed number
    // p + 1.
    EXPECT_EQ(SerialSpeedCaptions().front(), "1200");
    EXPECT_EQ(SerialSpeedCaptions().size(), 8u);
}

// Open takes a one-based port number, a speed number and the control-line flag; each bad argument
// must be refused before the factory opens anything.
TEST(uSerialIO, OutOfRangePortOrSpeedOpensNothing)
{
    tSerialPortNames names;
    tFakeSerialDevice device;
    tSerialIO io(names, device.Factory());
    // Port 0 and port 100 are out of range, and speeds 9 and 0 are the two SerialSpeed values that
    // give 0.
    EXPECT_FALSE(io.Open(0, 4, false));
    EXPECT_FALSE(io.Open(1, 9, false));
    EXPECT_FALSE(io.Open(100, 4, false));
    EXPECT_FALSE(io.Open(1, 0, false));
    EXPECT_EQ(device.Opens, 0);
    // With no successful Open, WriteEscaped returns false and the device receives no bytes.
    EXPECT_FALSE(io.WriteEscaped("x")) << "a closed port writes nothing";
    EXPECT_EQ(device.Written, "");
}

TEST(uSerialIO, OpensTheNumberedDeviceAtItsSpeedWithTheControlLinesAsAsked)
{
    tSerialPortNames names;
    tFakeSerialDevice device;
    tSerialIO io(names, device.Factory());
    // Port 3 opens "/dev/ttyS2", so port n maps to ttyS(n - 1); speed 4 is 9600 baud, and true
    // raises both DTR and RTS.
    ASSERT_TRUE(io.Open(3, 4, true));
    EXPECT_EQ(device.Device, "/dev/ttyS2");
    EXPECT_EQ(device.Baud, 9600);
    EXPECT_TRUE(device.Dtr);
    EXPECT_TRUE(device.Rts);
    // Opening again on an open object succeeds and takes the new speed and control lines (speed 8
    // is 115200 baud).
    ASSERT_TRUE(io.Open(3, 8, false));
    EXPECT_EQ(device.Baud, 115200);
    EXPECT_FALSE(device.Dtr);
    EXPECT_FALSE(device.Rts);
    // Empty text counts as a successful write of zero bytes.
    EXPECT_TRUE(io.WriteEscaped(""));
    EXPECT_EQ(device.Written, "") << "an empty text writes nothing";
    // When the device is gone, the reopen fails and the object is left closed rather than keeping
    // the port it had before.
    device.Present = false;
    EXPECT_FALSE(io.Open(3, 4, false));
    EXPECT_FALSE(io.IsOpen());
}

TEST(uSerialIO, WritesDecodedBytesToAPtyAndStopsWritingWhenItIsUnplugged)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // The device list comes from a callback that returns only the pty's program end, so the first
    // adapter port selects it.
    const tSerialPortNames names([&] { return std::vector<tSerialDevice>{{pty.ProgramEnd(), ""}}; });
    tSerialIO io(names);
    // Only the default factory is used here, so the bytes go to a real pty.
    ASSERT_TRUE(io.Open(tSerialPortNames::kFirstAdapterPort, 4, true)) << "a pty takes the bytes though it has no control lines";
    ASSERT_TRUE(io.WriteEscaped("PWR ON\\r\\x00\\xff"));
    // Nine bytes are expected: "PWR ON" (6), then \r, \0 and \xff, which shows a NUL byte is
    // written and not taken as the end of the text.
    EXPECT_EQ(pty.Read(3000, 9), std::string("PWR ON\r\0\xff", 9));

    pty.Unplug();
    // The loss may only show on a later write, so writing is retried up to 200 times until the
    // object reports itself closed.
    for (int i = 0; i < 200 && io.IsOpen(); ++i) {
        io.WriteEscaped("x");
        pty.Read(10);
    }
    EXPECT_FALSE(io.IsOpen());
    EXPECT_FALSE(io.WriteEscaped("PWR OFF\\r"));
    // After the unplug has closed the port, Close still returns true.
    EXPECT_TRUE(io.Close());
}

TEST(uLptPorts, PortsMapToTheirBaseAddressesAndOthersTouchNothing)
{
    // Ports 1 to 3 map to 0x378, 0x278 and 0x3BC; any other number gets 0x378 as its base address.
    EXPECT_EQ(LptPortCount(), 3);
    EXPECT_EQ(LptPortBase(1), 0x378);
    EXPECT_EQ(LptPortBase(2), 0x278);
    EXPECT_EQ(LptPortBase(3), 0x3BC);
    EXPECT_EQ(LptPortBase(0), 0x378);
    EXPECT_EQ(LptPortBase(4), 0x378);

    tFakePortIO io;
    // LptRead(io, port, offset) reads base + offset: port 1 offset 1 is 0x378 + 1 = 0x379, and
    // port 3 offset 2 is 0x3BC + 2 = 0x3BE.
    io.Registers[0x379] = 0x5A;
    io.Registers[0x3BE] = 0x0C;
    EXPECT_EQ(LptRead(io, 1, 1), 0x5A);
    EXPECT_EQ(LptRead(io, 3, 2), 0x0C);
    int reads = 0;
    // The counter shows whether any register is read at all: ports 4 and 0 must return 0 without a
    // read, even though LptPortBase maps them to 0x378.
    io.OnRead = [&](uint16_t) { return uint8_t(++reads); };
    EXPECT_EQ(LptRead(io, 4, 1), 0);
    EXPECT_EQ(LptRead(io, 0, 1), 0);
    EXPECT_EQ(reads, 0) << "no port touched";
    // Only the write to port 2 reaches a register (0x278 + 0); the write to port 4 is dropped.
    LptWrite(io, 2, 0, 0xFE);
    LptWrite(io, 4, 0, 0x00);
    EXPECT_EQ(io.Writes, (std::vector<std::pair<uint16_t, uint8_t>>{{0x278, 0xFE}}));

    io.Driver = false; // no parallel port on this PC: reads 0, writes nothing
    io.OnRead = nullptr;
    EXPECT_EQ(LptRead(io, 1, 1), 0);
    LptWrite(io, 1, 0, 0x00);
    EXPECT_EQ(io.Writes.size(), 1u);
}

} // namespace
