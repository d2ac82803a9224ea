#include "links/uSerialIO.h"

#include <array>

namespace {

constexpr std::array<int32_t, kSerialSpeedCount> kSpeeds{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The digits after "\x" or "\w" at pos: the character there is always taken (a non-digit gives 0), and after one
// digit the next character too (a non-digit is lost and the single digit counts).
tEscapeUnit HexUnit(const std::string &text, size_t pos)
{
    tEscapeUnit unit{true, 0, 2, false};
    if (pos >= text.size())
        return unit;
    ++unit.Length;
    const int high = HexDigit(text[pos]);
    if (high < 0)
        return unit;
    unit.Byte = uint8_t(high);
    if (pos + 1 >= text.size())
        return unit;
    ++unit.Length;
    const int low = HexDigit(text[pos + 1]);
    if (low >= 0)
        unit.Byte = uint8_t(high * 16 + low);
    return unit;
}

} // namespace

int32_t SerialSpeed(int index)
{
    return index >= 1 && index <= kSerialSpeedCount ? kSpeeds[size_t(index - 1)] : 0;
}

std::vector<std::string> SerialSpeedCaptions()
{
    std::vector<std::string> captions;
    for (const int32_t speed : kSpeeds)
        captions.push_back(std::to_string(speed));
    return captions;
}

tEscapeUnit NextEscapeUnit(const std::string &text, size_t pos, bool waits)
{
    if (text[pos] != '\\')
        return {true, uint8_t(text[pos]), 1, false};
    if (pos + 1 >= text.size())
        return {false, 0, 1, false};
    const char letter = text[pos + 1];
    switch (letter) {
    case 'b':
        return {true, 0x08, 2, false};
    case 'n':
        return {true, 0x0A, 2, false};
    case 'r':
        return {true, 0x0D, 2, false};
    case 't':
        return {true, 0x09, 2, false};
    case 'x':
        return HexUnit(text, pos + 2);
    case 'w':
        if (waits) {
            tEscapeUnit wait = HexUnit(text, pos + 2);
            wait.HasByte = false;
            wait.Wait = true;
            return wait;
        }
        break;
    default:
        break;
    }
    return {true, uint8_t(letter), 2, false}; // "\\" gives the backslash itself
}

std::string DecodeEscapes(const std::string &text)
{
    std::string bytes;
    for (size_t pos = 0; pos < text.size();) {
        const tEscapeUnit unit = NextEscapeUnit(text, pos);
        if (unit.HasByte)
            bytes += char(unit.Byte);
        pos += unit.Length;
    }
    return bytes;
}

tSerialIO::tSerialIO(const tSerialPortNames &names, tSerialPortFactory factory)
    : m_names(names), m_factory(std::move(factory))
{
}

tSerialIO::~tSerialIO()
{
    Close();
}

bool tSerialIO::Open(int port, int speedIndex, bool controlLines)
{
    Close();
    if (port < 1 || port > tSerialPortNames::kMaxPort || SerialSpeed(speedIndex) == 0)
        return false;
    auto serial = m_factory();
    if (!serial->Open(m_names.Device(port), SerialSpeed(speedIndex)))
        return false;
    // A pty cannot drive the control lines; the bytes still go through, so a refusal is not a failure.
    serial->SetDtr(controlLines);
    serial->SetRts(controlLines);
    m_port = std::move(serial);
    return true;
}

bool tSerialIO::Close()
{
    m_port.reset();
    return true;
}

// An unplugged device leaves its port closed: later writes report false.
bool tSerialIO::IsOpen() const
{
    return m_port && m_port->IsOpen();
}

bool tSerialIO::WriteEscaped(const std::string &text)
{
    if (!IsOpen())
        return false;
    const std::string bytes = DecodeEscapes(text);
    if (!bytes.empty())
        m_port->Write(bytes);
    return true;
}
