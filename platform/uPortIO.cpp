/*
 * Gives byte access to parallel-port registers through Linux ppdev. Each base in
 * kParallelPortBases maps by position to /dev/parportN. The device is opened and claimed on first
 * use, and an address is turned into a register 0..2 (data, status, control) relative to its base.
 * A device that fails to open or claim is never tried again. The destructor releases and closes
 * each claimed device. ParallelPortsPresent only opens and closes the devices and claims none.
 */
#include "platform/uPortIO.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace {

const auto &kBases = kParallelPortBases;

class tPpdevPortIO final : public tPortIO {
public:
    ~tPpdevPortIO() override
    {
        for (const int fd : m_fds)
            if (fd >= 0) {
                ioctl(fd, PPRELEASE);
                close(fd);
            }
    }

    bool Available() override
    {
        for (size_t i = 0; i < kBases.size(); ++i)
            if (Fd(i) >= 0)
                return true;
        return false;
    }

    uint8_t Read(uint16_t address) override
    {
        int fd = -1;
        const int reg = Register(address, fd);
        unsigned char value = 0;
        // Indexed by register: 0 data, 1 status, 2 control. A failed ioctl reads as 0.
        static constexpr unsigned long kRead[] = {PPRDATA, PPRSTATUS, PPRCONTROL};
        if (reg >= 0 && ioctl(fd, kRead[reg], &value) != 0)
            value = 0;
        return value;
    }

    void Write(uint16_t address, uint8_t value) override
    {
        int fd = -1;
        const int reg = Register(address, fd);
        unsigned char byte = value;
        // Writes go only to data and control; an unreachable address (reg -1) or the status
        // register writes nothing.
        if (reg == 0)
            ioctl(fd, PPWDATA, &byte);
        else if (reg == 2)
            ioctl(fd, PPWCONTROL, &byte);
        // The status register is read-only.
    }

private:
    // The register 0..2 of address and the open device it belongs to; -1 when none can be reached.
    int Register(uint16_t address, int &fd)
    {
        for (size_t i = 0; i < kBases.size(); ++i)
            if (address >= kBases[i] && address <= kBases[i] + 2) {
                fd = Fd(i);
                return fd >= 0 ? address - kBases[i] : -1;
            }
        return -1;
    }

    int Fd(size_t i)
    {
        // m_tried stops a failed device from being reopened on every access, even if it appears
        // later.
        if (!m_tried[i]) {
            m_tried[i] = true;
            const std::string device = "/dev/parport" + std::to_string(i);
            const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
            // A device that opens but cannot be claimed is closed, so its slot stays -1.
            if (fd >= 0 && ioctl(fd, PPCLAIM) != 0)
                close(fd);
            else
                m_fds[i] = fd;
        }
        return m_fds[i];
    }

    // One slot per base address; -1 means not open.
    std::array<int, 3> m_fds{-1, -1, -1};
    std::array<bool, 3> m_tried{};
};

} // namespace

std::unique_ptr<tPortIO> CreatePpdevPortIO()
{
    return std::make_unique<tPpdevPortIO>();
}

bool ParallelPortsPresent()
{
    for (size_t i = 0; i < kParallelPortBases.size(); ++i) {
        const std::string device = "/dev/parport" + std::to_string(i);
        const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            return true;
        }
    }
    return false;
}
