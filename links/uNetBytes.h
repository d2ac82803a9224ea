#pragma once
// Little-endian integers in the byte layouts of the links, written and read byte by byte so that the layout
// never depends on how the compiler lays out a struct.

#include <cstdint>

inline void PutInt32LE(char *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline uint32_t GetUInt32LE(const char *at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

inline int32_t GetInt32LE(const char *at) { return static_cast<int32_t>(GetUInt32LE(at)); }
