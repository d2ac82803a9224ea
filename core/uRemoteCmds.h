#pragma once
// The remote commands a controller sends to projector PCs in the state record's command field; EndProg stores
// 0, CmdCloseProgram or CmdShutdownPc. The values are stored and sent, so they must never change.

#include <cstdint>

constexpr uint32_t CmdCloseProgram = 0x4C430001;
constexpr uint32_t CmdShutdownPc = 0x4C430002;
constexpr uint32_t CmdProjectorOn = 0x4C430003;
constexpr uint32_t CmdProjectorOff = 0x4C430004;
// Added (with 32-bit wrap-around) to CmdCloseProgram or CmdShutdownPc: end, but leave the projector on.
constexpr uint32_t CmdKeepProjectorOn = 0x00100000;

// Whether value is one of the end commands EndProg may hold (0 = none).
constexpr bool IsEndProgCommand(uint32_t value)
{
    return value == 0 || value == CmdCloseProgram || value == CmdShutdownPc;
}
