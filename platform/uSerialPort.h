#pragma once
// The PC's serial (COM) ports: which device a port number names, and one open port with its line settings,
// reads that never wait, writes, the modem-status lines, DTR, RTS and the break state.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Port n (1..99) is /dev/ttyS(n-1) unless a device path has been named for it.
class tSerialPortNames {
public:
    static constexpr int kMaxPort = 99;
    // Empty outside 1..99.
    std::string Device(int n) const;
    // A path names the device of port n from now on; an empty path gives the port its usual device back.
    void SetDevice(int n, const std::string &path);
    // "COM" and a number (any case) is that port's device; a path is taken as written; anything else is none.
    std::string DeviceOf(const std::string &name) const;

private:
    std::map<int, std::string> m_devices;
};

// A port of the list the settings pages offer: its number, "COM" and the number, and its device.
struct tSerialPortEntry {
    int Number = 0;
    std::string Caption;
    std::string Device;
};
std::vector<tSerialPortEntry> SerialPortList(const tSerialPortNames &names);

// The modem-status lines as ModemLines reports them.
namespace ModemLine {
constexpr uint8_t Dcd = 0x01; // carrier detect (RLSD)
constexpr uint8_t Dsr = 0x02;
constexpr uint8_t Cts = 0x04;
constexpr uint8_t Ri = 0x08;
} // namespace ModemLine

// One serial port. Open sets 8 data bits, no parity, one stop bit and no flow control.
class tSerialPort {
public:
    virtual ~tSerialPort() = default;
    virtual bool Open(const std::string &device, int32_t baud) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // What has arrived, at most max bytes; never waits.
    virtual std::string Read(size_t max) = 0;
    virtual bool Write(const std::string &bytes) = 0;
    // Drops what arrives until at least ms have passed and nothing more came.
    virtual void Drain(int ms) = 0;
    virtual uint8_t ModemLines() = 0;
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    virtual bool SetBreak(bool on) = 0;
    // Called, from the event loop, when the device went away while open (unplugged); the port is closed by then.
    void OnLost(std::function<void()> fn) { m_onLost = std::move(fn); }

protected:
    void Lost()
    {
        if (m_onLost)
            m_onLost();
    }

private:
    std::function<void()> m_onLost;
};

using tSerialPortFactory = std::function<std::unique_ptr<tSerialPort>()>;
// The ports of the system (QSerialPort).
std::unique_ptr<tSerialPort> CreateSerialPort();
