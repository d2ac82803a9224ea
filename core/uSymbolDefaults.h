#pragma once
// The nine default quick symbols (code points) that a profile starts with and Ctrl+1 .. Ctrl+9 insert in the
// verse editor: Æ æ Œ œ, en and em dash, low and right double quotation marks, horizontal ellipsis.

#include <array>
#include <cstdint>

using tQuickSymbols = std::array<int32_t, 9>; // positions 1..9 at indices 0..8

void SetDefaultSymbols(tQuickSymbols &symbols);
