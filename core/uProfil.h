#pragma once
// User profiles: one user's display and list settings with that user's rights word and password check, the
// per-store flag words and the function-key items. The settings object keeps the list of all profiles and a
// working copy of the current one.

#include "core/uSymbolDefaults.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class tTxBase;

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
constexpr uint32_t NewProfile = 0x02;     // what a profile added to the list starts with
} // namespace ProfilRight

// The item of a function-key slot: a picture, a text file, a free text or a verse. Profiles, their copies and
// the projection share it; it is released (a verse stays with its song) when the last holder lets go.
using tFxxItem = std::shared_ptr<tTxBase>;
// Takes over an item made by CloneItem or new (a verse is only referred to).
tFxxItem MakeFxxItem(tTxBase *item);
// An item of its own with the same content (a verse stays the one of its song); empty for an empty slot.
tFxxItem CloneFxxItem(const tFxxItem &item);

constexpr int FxxSlots = 12;    // function keys 1..12
constexpr int LastFiles = 9;    // recent song-order files 1..9
constexpr int MaxDiaLists = 99; // song-order tabs of the main window

// Bits of a profile's flag word per song store.
namespace LmrFlag {
constexpr int32_t Shown = 0x01;
constexpr int32_t InSongLst = 0x02;
constexpr int32_t Favorite = 0x04;
constexpr int32_t Default = Shown | InSongLst;
} // namespace LmrFlag

struct tProfil {
    std::string Name;
    std::string Psw; // password check value (MakePasswordCheck); empty = the check value of the empty text
    uint32_t Flags = 0;
    bool AutoResize = true;
    bool FxxGrp = true;
    bool HideOnScrollLock = false;
    uint8_t DefCharAttribs = 0; // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    bool NoQuerySave = false;
    bool LstSearch = true;
    bool IndentedLst = true;
    bool ShowBlankPic = true;
    bool NoTxtTitle = false;
    bool AutoLoadDia = false;
    bool UseDblDia = true;
    bool UseSound = false;
    bool AutoSndFwd = true;
    bool HCenter = false;
    bool VCenter = false;
    bool UseSongLst = true;
    int32_t BkColor = 0x000000; // colours are 0x00BBGGRR
    int32_t TxtColor = 0xFFFFFF;
    int32_t HiColor = 0xFFFF00;
    int32_t BlankColor = 0x000000;
    std::string FontName;
    int32_t FontSize = 70;
    int32_t TitleSize = 12;
    std::string ListName;
    int32_t ListSize = 10;
    int32_t LeftIndent = 2;
    std::string BlankPicFile;
    int32_t HintStart = 4;
    int32_t HintStop = 100;
    int32_t DiaLstSplit = 30;
    int32_t Spacing100 = 100;
    std::string DiaDir;
    std::string DiaDir2;
    std::array<tFxxItem, FxxSlots> Fxx{};
    std::array<bool, FxxSlots> FxxIsKotet{};
    std::vector<int32_t> LmrFlags; // one word per loaded store, in store order
    tQuickSymbols Symbol{};
    bool HideFxx = false;
    bool UseTxHiba = false;
    bool UseTxHibaMsg = false;
    bool StrikeProjektSignal = false;
    int32_t LstLimit1 = 20;
    int32_t LstLimit2 = 60;
    int32_t UseLstLimit = 2;
    int32_t NDiaLists = 1;
    bool AlwaysDiaTabs = false;
    bool UseTransitions = false;
    uint32_t MaxTransTime = 500;
    std::vector<std::string> DiaListFile; // element k is the file of tab k + 1
    bool InverzKotta = false;
    bool HideTitle = false;
    bool HideMain = false;
    int32_t BgMode = 1;
    std::array<std::string, LastFiles> LastFile{};
    int32_t KottaPerc = 100;
    int32_t AkkordPerc = 100;
    int32_t BackTransPerc = 0;
    int32_t BlankTransPerc = 0;
    bool AutoSave = false;
    int32_t StretchMode = 2;

    // A full value copy; function-key items compare by identity.
    bool operator==(const tProfil &) const = default;
};

using tProfiles = std::vector<tProfil>;

// A profile with every field zero, false or empty: what asking for a profile that does not exist gives.
tProfil EmptyProfil();

// The defaults of every field but the name and the store flags (fonts default to defaultFont); clears the
// general-profile bit and keeps the other rights; releases the function-key items.
void SetProfileDefaults(tProfil &profile, const std::string &defaultFont);

constexpr uint32_t MinTransTime = 100;
constexpr uint32_t MaxTransTimeLimit = 2000;
uint32_t ClampTransTime(uint32_t ms);
int32_t ClampDiaLists(int32_t n);

// A closed range of a numeric setting, as the settings dialog offers it.
struct tIntRange {
    int32_t Min;
    int32_t Max;
    constexpr int32_t Clamp(int32_t v) const { return v < Min ? Min : v > Max ? Max : v; }
};
// The display settings' ranges; values that come from elsewhere (a received projection state) are brought in.
constexpr tIntRange FontSizeRange{12, 128}; // FontSize and TitleSize
constexpr tIntRange LeftIndentRange{0, 10};
constexpr tIntRange Spacing100Range{100, 200};
constexpr tIntRange SizePercRange{10, 200}; // KottaPerc and AkkordPerc
constexpr tIntRange TransPercRange{0, 100}; // BackTransPerc and BlankTransPerc
constexpr int32_t BgModeCount = 5;          // BgMode 0..4: centred, proportional, filled, tiled, mirrored

// Bit operations on a store flag word.
inline bool IsLmrShown(int32_t w) { return w & LmrFlag::Shown; }
inline int32_t SetLmrShown(int32_t w) { return w | LmrFlag::Shown; }
inline int32_t ClearLmrShown(int32_t w) { return w & ~LmrFlag::Shown; }
inline bool IsLmrInSongLst(int32_t w) { return w & LmrFlag::InSongLst; }
inline int32_t SetLmrInSongLst(int32_t w) { return w | LmrFlag::InSongLst; }
inline int32_t ClearLmrInSongLst(int32_t w) { return w & ~LmrFlag::InSongLst; }
inline bool IsLmrFavorite(int32_t w) { return w & LmrFlag::Favorite; }
inline int32_t SetLmrFavorite(int32_t w) { return w | LmrFlag::Favorite; }
inline int32_t ClearLmrFavorite(int32_t w) { return w & ~LmrFlag::Favorite; }

// Slider positions of the settings dialog's percentage lists (division truncates toward zero).
inline int32_t PercToTrack100(int32_t p) { return (p - 100) / 10; }
inline int32_t TrackToPerc100(int32_t s) { return s * 10 + 100; }
inline int32_t PercToTrack10(int32_t p) { return (p - 10) / 10; }
inline int32_t TrackToPerc10(int32_t s) { return s * 10 + 10; }

struct tFontStyles {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const tFontStyles &) const = default;
};
tFontStyles CharAttribsToFontStyles(uint8_t defCharAttribs);

// Password check values: a salted PBKDF2-HMAC-SHA256 of the password, as one text
// ("pbkdf2-sha256$" iterations "$" salt "$" hash, base64). The password itself is never kept.
constexpr int PasswordIterations = 100000;
std::string MakePasswordCheck(const std::string &password, int iterations = PasswordIterations);
// Whether password matches check; an empty check matches only the empty password, a malformed one nothing.
// A check of 8 hexadecimal digits (the older keyed 32-bit checksum) is still accepted.
bool PasswordMatches(const std::string &check, const std::string &password);
// Overwrites a typed password in memory and empties it, once its check is made or compared.
void WipePassword(std::string &password);
// PBKDF2 with HMAC-SHA256 (RFC 8018), the derivation behind the check values.
std::string Pbkdf2Sha256(const std::string &password, const std::string &salt, int iterations, int length);
