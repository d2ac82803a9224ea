#pragma once
// The parallel ports 1..3 by number: their base addresses and single-register reads and writes (data at base + 0,
// status at + 1, control at + 2) through the port-I/O access of the platform.

#include <cstdint>

class tPortIO;

constexpr int LptPortCount()
{
    return 3;
}
// Any other port number gives the first port's address.
uint16_t LptPortBase(int port);
// 0, touching nothing, for a port outside 1..LptPortCount().
uint8_t LptRead(tPortIO &io, int port, int offset);
// Nothing for a port outside 1..LptPortCount().
void LptWrite(tPortIO &io, int port, int offset, uint8_t value);
