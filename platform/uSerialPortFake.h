#pragma once
// A serial device in memory, for the modem lines, DTR, RTS and the break state that a pseudo-terminal cannot
// show, and for an unplugged or missing device.

#include "platform/uSerialPort.h"

#include <string>
#include <vector>

// What the device at the other end sees and sends. Ports made by its Factory talk to it.
class tFakeSerialDevice {
public:
    bool Present = true;  // an open fails while false
    uint8_t Modem = 0;    // ModemLine bits the device drives
    std::string Incoming; // bytes on their way to the program
    std::string Written;  // bytes the program sent
    bool Dtr = false, Rts = false, Break = false;
    std::string Device;   // the device path of the last open
    int32_t Baud = 0;
    int Opens = 0;
    int Drains = 0;
    // Every line change and write in order: "DTR 1", "RTS 0", "BRK 1", "W 21 00 01 01", "OPEN", "CLOSE".
    std::vector<std::string> Events;

    tSerialPortFactory Factory();
    // The device goes away while a port is open: the port closes and tells its owner.
    void Unplug();

private:
    friend class tFakeSerialPort;
    class tFakeSerialPort *m_open = nullptr;
};

class tFakeSerialPort final : public tSerialPort {
public:
    explicit tFakeSerialPort(tFakeSerialDevice &device) : m_device(device) {}
    ~tFakeSerialPort() override { Close(); }

    bool Open(const std::string &device, int32_t baud) override
    {
        Close();
        if (!m_device.Present)
            return false;
        m_device.Device = device;
        m_device.Baud = baud;
        ++m_device.Opens;
        m_device.m_open = this;
        m_device.Events.push_back("OPEN");
        return true;
    }
    void Close() override
    {
        if (m_device.m_open != this)
            return;
        m_device.m_open = nullptr;
        m_device.Events.push_back("CLOSE");
    }
    bool IsOpen() const override { return m_device.m_open == this; }
    std::string Read(size_t max) override
    {
        if (!IsOpen())
            return {};
        std::string got = m_device.Incoming.substr(0, max);
        m_device.Incoming.erase(0, got.size());
        return got;
    }
    bool Write(const std::string &bytes) override
    {
        if (!IsOpen())
            return false;
        m_device.Written += bytes;
        std::string event = "W";
        static const char hex[] = "0123456789ABCDEF";
        for (unsigned char c : bytes)
            event += std::string(" ") + hex[c >> 4] + hex[c & 15];
        m_device.Events.push_back(event);
        return true;
    }
    void Drain(int) override
    {
        if (IsOpen()) {
            m_device.Incoming.clear();
            ++m_device.Drains;
        }
    }
    uint8_t ModemLines() override { return IsOpen() ? m_device.Modem : 0; }
    bool SetDtr(bool on) override { return Line(m_device.Dtr, on, "DTR"); }
    bool SetRts(bool on) override { return Line(m_device.Rts, on, "RTS"); }
    bool SetBreak(bool on) override { return Line(m_device.Break, on, "BRK"); }
    void Unplugged()
    {
        Close();
        Lost();
    }

private:
    bool Line(bool &line, bool on, const char *name)
    {
        if (!IsOpen())
            return false;
        line = on;
        m_device.Events.push_back(std::string(name) + (on ? " 1" : " 0"));
        return true;
    }

    tFakeSerialDevice &m_device;
};

inline tSerialPortFactory tFakeSerialDevice::Factory()
{
    return [this] { return std::make_unique<tFakeSerialPort>(*this); };
}

inline void tFakeSerialDevice::Unplug()
{
    Present = false;
    if (m_open)
        m_open->Unplugged();
}
