#pragma once
// The PC's serial (COM) ports: which device a port number names, and one open port with its line settings,
// reads that never wait, writes, the modem-status lines, DTR, RTS and the break state.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A serial device the system lists: its path and what it says it is (may be empty).
struct tSerialDevice {
    std::string Path;
    std::string Description;
};
using tSerialDeviceLister = std::function<std::vector<tSerialDevice>()>;
// The serial devices present now, as Qt's serial port info lists them (pseudo-terminals are not listed).
std::vector<tSerialDevice> SystemSerialDevices();

// Which device a port number names. The settings keep the numbers 1..99 of the COM ports: COM1..COM32 are the
// built-in ports /dev/ttyS0../dev/ttyS31, as always; COM33 and up are the other serial devices the system lists
// (USB adapters: ttyUSB, ttyACM, ...), in the order of their names, so that a church's one adapter is COM33
// whichever kind it is.
class tSerialPortNames {
public:
    static constexpr int kMaxPort = 99;
    static constexpr int kBuiltInPorts = 32;
    static constexpr int kFirstAdapterPort = kBuiltInPorts + 1;

    explicit tSerialPortNames(tSerialDeviceLister devices = SystemSerialDevices);
    // Empty outside 1..99 and for an adapter port no device stands for now.
    std::string Device(int n) const;
    // "COM" and a number (any case) is that port's device; a path is taken as written; anything else is none.
    std::string DeviceOf(const std::string &name) const;
    // The serial devices present now.
    std::vector<tSerialDevice> Devices() const { return m_devices ? m_devices() : std::vector<tSerialDevice>(); }
    // Of devices, the ones that are not built-in ports, in port order (the first is COM33).
    static std::vector<tSerialDevice> Adapters(std::vector<tSerialDevice> devices);

private:
    tSerialDeviceLister m_devices;
};

// A port of the list the settings pages offer: its number, its caption ("COM1 (ttyS0)", "COM33 (ttyUSB0: FT232R
// USB UART)", or "COM34" with no device) and its device.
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
