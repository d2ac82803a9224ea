#pragma once
// The hardware-button action and status-signal codes: their 4-letter storage codes (what the settings keep)
// and their Hungarian display names (what the settings dialog lists).

#include <cstdint>
#include <string>

constexpr int32_t ActionCodeCount = 57; // actions 0..56
constexpr int32_t SignalCodeCount = 8;  // signals 0..7

// Codes outside their range give "?" followed by the number.
std::string ActionCode(int32_t code);
std::string ActionName(int32_t code);
std::string SignalCode(int32_t code);
std::string SignalName(int32_t code);

// The action or signal whose storage code equals text exactly; -1 when none does.
int32_t FindActionCode(const std::string &text);
int32_t FindSignalCode(const std::string &text);
