/*
 * Maps parallel port numbers 1..3 to base addresses and guards every register access, so an
 * out-of-range number reads 0 and writes nothing.
 */
#include "links/uLptPorts.h"

#include "platform/uPortIO.h"

namespace {

bool ValidPort(int port)
{
    return port >= 1 && port <= LptPortCount();
}

} // namespace

uint16_t LptPortBase(int port)
{
    return kParallelPortBases[size_t(ValidPort(port) ? port - 1 : 0)];
}

uint8_t LptRead(tPortIO &io, int port, int offset)
{
    return ValidPort(port) ? io.Read(uint16_t(LptPortBase(port) + offset)) : 0;
}

void LptWrite(tPortIO &io, int port, int offset, uint8_t value)
{
    if (ValidPort(port))
        io.Write(uint16_t(LptPortBase(port) + offset), value);
}
