#pragma once
// A serial port opened by number with a speed from the speed table, that writes text after decoding its
// backslash escapes; the projector-control scripts send through it.

#include "platform/uSerialPort.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int kSerialSpeedCount = 8;
// Speed index 1..8 (1200 .. 115200 bits per second); 0 for any other index.
int32_t SerialSpeed(int index);
// The speeds as the settings list them, index 1 first.
std::vector<std::string> SerialSpeedCaptions();

// One unit of escaped text from pos: the byte it gives (none for a lone backslash at the end), how many
// characters it takes, and whether it is a wait "\w" (whose Byte is then the number of tenths of a second).
struct tEscapeUnit {
    bool HasByte = false;
    uint8_t Byte = 0;
    size_t Length = 0;
    bool Wait = false;
};
// "\\" "\b" "\n" "\r" "\t", "\x" with one or two hex digits (the character after "\x" is always taken, and after
// one digit the next one too), a backslash before any other character gives that character, a backslash at the
// end gives nothing. With waits, "\w" reads its digits as "\x" does.
tEscapeUnit NextEscapeUnit(const std::string &text, size_t pos, bool waits = false);
// The bytes of a whole text, escapes decoded.
std::string DecodeEscapes(const std::string &text);

class tSerialIO {
public:
    // names: which device a port number opens.
    explicit tSerialIO(const tSerialPortNames &names, tSerialPortFactory factory = CreateSerialPort);
    ~tSerialIO();

    // Port 1..99, speed index 1..8; controlLines asserts DTR and RTS. Closes any open port first.
    bool Open(int port, int speedIndex, bool controlLines);
    bool Close();
    bool IsOpen() const;
    // False, writing nothing, when no port is open; else the decoded text goes out in one write.
    bool WriteEscaped(const std::string &text);

private:
    const tSerialPortNames &m_names;
    tSerialPortFactory m_factory;
    std::unique_ptr<tSerialPort> m_port;
};
