#pragma once
// User profiles: one user's display and list settings with that user's rights word. The settings object keeps
// the list of all profiles and a working copy of the current one.

#include <cstdint>
#include <string>
#include <vector>

// Bits of a profile's rights word.
namespace ProfilRight {
constexpr uint32_t General = 0x01;        // the general profile: everyone, no password, cannot be deleted
constexpr uint32_t OwnSettings = 0x02;    // may change its own settings
constexpr uint32_t OtherProfiles = 0x04;  // may also change other profiles' settings
constexpr uint32_t ManageProfiles = 0x08; // may create, modify and delete profiles
constexpr uint32_t Hardware = 0x10;       // may also change hardware settings
constexpr uint32_t SwitchProfile = 0x20;  // may switch to another profile
constexpr uint32_t Password = 0x40;       // protected by a password
constexpr uint32_t All = 0x3F;            // what the general profile starts with
} // namespace ProfilRight

struct tProfil {
    std::string Name;
    uint32_t Flags = 0;

    bool operator==(const tProfil &) const = default;
};

using tProfiles = std::vector<tProfil>;

// The defaults of every field but the name (fonts default to defaultFont); clears the general-profile bit and
// keeps the other rights.
void SetProfileDefaults(tProfil &profile, const std::string &defaultFont);
