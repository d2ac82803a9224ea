#pragma once
// The hot-key table: up to four key combinations for each of the main window's 44 keyboard commands, with its
// defaults, the lookup of a key press, the command and key names, and its place in the registry.

#include "platform/uVirtualKeys.h"

#include <array>
#include <cstdint>
#include <string>

class tRegistry;

constexpr int HotKeyCommands = 45;    // row 0 = no command, never bound; commands 1..44
constexpr int HotKeyAlternatives = 4; // alternatives 1..4

// What a binding asks of Shift, Ctrl or Alt. Stored as read, so other numbers survive a load and save.
namespace KeyMod {
constexpr int32_t Up = 0;
constexpr int32_t Down = 1;
constexpr int32_t Either = 2;
} // namespace KeyMod

struct tHotKey {
    int32_t Shift = KeyMod::Up;
    int32_t Ctrl = KeyMod::Up;
    int32_t Alt = KeyMod::Up;
    uint16_t Key = 0; // virtual-key code; 0 = no binding
    bool operator==(const tHotKey &) const = default;
};

// A value type, so that the settings dialog can edit a copy of the program's table.
class tHotKeyTable {
public:
    tHotKeyTable(); // the default bindings

    // Out-of-range commands or alternatives (and row 0) change nothing and read as no binding.
    void SetHotKey(int command, int alternative, int32_t shift, int32_t ctrl, int32_t alt, uint16_t key);
    void SetHotKeyRec(int command, int alternative, const tHotKey &binding);
    tHotKey GetHotKey(int command, int alternative) const;
    // The first command (then alternative) whose binding matches the press; 0 when none does.
    int FindHotKey(const tShiftState &shift, uint16_t key) const;
    // Clears the table and sets the default bindings.
    void SetDefaultHotKeys();

    // Reads the bindings stored under "Software\Lumora\Keys" over the current ones, upgrading older layouts.
    void ReadHotKeys(const tRegistry &registry);
    void WriteHotKeys(tRegistry &registry) const;

    bool operator==(const tHotKeyTable &) const = default;

private:
    std::array<std::array<tHotKey, HotKeyAlternatives>, HotKeyCommands> m_cells{};
};

// Hungarian name of a command ("?" for any other number).
std::string HotKeyFuncName(int command);
// Name of a virtual-key code as the key page shows it ("#" and four hex digits for codes without a name).
std::string KeyName(int code);
// Decimal storage number of a command, used in the registry value names.
std::string HotKeyStoreId(int command);
