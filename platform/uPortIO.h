#pragma once
// Byte access to the parallel ports' registers by their I/O address (0x378, 0x278 and 0x3BC, each with its data,
// status and control register), as the port-I/O kit of the Windows program gave it. On Linux it goes through ppdev.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The I/O base addresses of the parallel ports LPT1, LPT2 and LPT3.
constexpr std::array<uint16_t, 3> kParallelPortBases{0x378, 0x278, 0x3BC};

class tPortIO {
public:
    virtual ~tPortIO() = default;
    // Whether a parallel port can be reached at all.
    virtual bool Available() = 0;
    // 0 when the address cannot be reached.
    virtual uint8_t Read(uint16_t address) = 0;
    // Nothing happens when the address cannot be reached.
    virtual void Write(uint16_t address, uint8_t value) = 0;
};

// /dev/parport0, 1 and 2 behind the addresses 0x378, 0x278 and 0x3BC; a device is opened and claimed at its first
// use and released at the end.
std::unique_ptr<tPortIO> CreatePpdevPortIO();
// Whether any of the parallel-port devices opens. It claims no port, so it never waits for (or disturbs) a port
// that the button interface holds.
bool ParallelPortsPresent();

// Registers in memory, for tests. OnRead, when set, gives what a register reads (the wiring of a button matrix).
class tFakePortIO final : public tPortIO {
public:
    bool Driver = true;
    std::map<uint16_t, uint8_t> Registers;
    std::vector<std::pair<uint16_t, uint8_t>> Writes;
    std::function<uint8_t(uint16_t address)> OnRead;

    bool Available() override { return Driver; }
    uint8_t Read(uint16_t address) override
    {
        if (!Driver)
            return 0;
        return OnRead ? OnRead(address) : Registers[address];
    }
    void Write(uint16_t address, uint8_t value) override
    {
        if (!Driver)
            return;
        Registers[address] = value;
        Writes.emplace_back(address, value);
    }
};
