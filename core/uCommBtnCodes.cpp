/*
 * Maps the numbered hardware-button actions (0..56) and status signals (0..7) to their 4-letter
 * storage codes and display names, and back again. Action splits the action range into five bands:
 * three come from tables, and the function keys 23..34 and song-order tabs 44..52 are built from
 * their number. Both public action lookups go through Action. Signals are one table indexed
 * directly by code. The reverse lookups scan every code in order and return the first exact match.
 */
#include "core/uCommBtnCodes.h"

#include <array>

namespace {

struct tCodeName {
    const char *code;
    const char *name;
};

// Actions 0..22 and 35..43 and 53..56; the function keys (23..34) and song-order tabs (44..52) are numbered.
constexpr std::array<tCodeName, 23> kActionsLow = {{
    {"NULL", "semmi"},
    {"PRSW", "Vetítés ki/be kapcsoló"},
    {"PRBT", "Vetítés ki/be nyomógomb"},
    {"PCSW", "Háttérkép ki/be kapcsoló"},
    {"PCBT", "Háttérkép ki/be nyomógomb"},
    {"RRON", "Vetítés be"},
    {"PROF", "Vetítés ki"},
    {"PCON", "Háttérkép be"},
    {"PCOF", "Háttérkép ki"},
    {"PFPN", "Vetítés ki, háttérkép be"},
    {"PFPF", "Vetítés ki, háttérkép ki"},
    {"DRSW", "Irányváltó kapcsoló"},
    {"DRBT", "Irányváltó gomb"},
    {"STEP", "Léptetés"},
    {"SGST", "Ének léptetés"},
    {"NEXT", "Következő dia"},
    {"BACK", "Előző dia"},
    {"SGNX", "Következő ének"},
    {"SGBK", "Előző ének"},
    {"WDNX", "Következő szó"},
    {"WDBK", "Előző szó"},
    {"SPNX", "Következő elválasztó"},
    {"SPBK", "Előző elválasztó"},
}};
// Codes 23..34 have no table row; Action derives FB01..FB12 from the offset from this value.
constexpr int32_t kFirstFunctionKey = 23; // FB01..FB12
constexpr std::array<tCodeName, 9> kActionsMid = {{
    {"SHSW", "Főablak ki/be kapcsoló"},
    {"SHBT", "Főablak ki/be nyomógomb"},
    {"SHON", "Főablak megjelenítés"},
    {"SHOF", "Főablak elrejtés"},
    {"SLST", "Énekrend lista"},
    {"SDSW", "Hang ki/be kapcsoló"},
    {"SDBT", "Hang ki/be gomb"},
    {"SDON", "Hang engedélyezése"},
    {"SDOF", "Hang letiltása"},
}};
constexpr int32_t kFirstMid = 35;
// Code 44 is DIA1, and the band ends where kFirstHigh begins, which gives DIA1..DIA9.
constexpr int32_t kFirstTab = 44; // DIA1..DIA9
constexpr std::array<tCodeName, 4> kActionsHigh = {{
    {"LKSW", "Dia kimerevítő kapcsoló"},
    {"LKBT", "Dia kimerevítő nyomógomb"},
    {"LKB1", "Dia kimerevítés be"},
    {"LKB0", "Dia kimerevítés ki"},
}};
// kActionsHigh covers codes 53..56, so its last index 3 lines up with ActionCodeCount 57.
constexpr int32_t kFirstHigh = 53;

// Sized by SignalCodeCount, so the row count must match the header constant; the row index is the
// signal code.
constexpr std::array<tCodeName, SignalCodeCount> kSignals = {{
    {"SNUL", "semmi"},
    {"SPR1", "Vetítés bekapcsolva"},
    {"SPI1", "Háttérkép bekapcsolva"},
    {"SFWD", "Előre léptetés"},
    {"SBWD", "Hátra léptetés"},
    {"SSH0", "Főablak elrejtve"},
    {"SND1", "Hang engedélyezve"},
    {"SLCK", "Dia kimerevítve"},
}};

std::string Unknown(int32_t code)
{
    // For example, -1 gives "?-1" and 57 gives "?57".
    return "?" + std::to_string(code);
}

// code and name of an action, or nothing outside 0..56.
bool Action(int32_t code, std::string &storage, std::string &name)
{
    // Both output strings stay untouched when false is returned.
    if (code < 0 || code >= ActionCodeCount)
        return false;
    if (code < kFirstFunctionKey) {
        storage = kActionsLow[size_t(code)].code;
        name = kActionsLow[size_t(code)].name;
    } else if (code < kFirstMid) {
        // Code 30 gives n = 8, so storage is "FB08" and the name is "F8 funkcióbillentyű"; n
        // 10..12 drop the padding zero, as in "FB12".
        const int32_t n = code - kFirstFunctionKey + 1;
        storage = (n < 10 ? "FB0" : "FB") + std::to_string(n);
        name = "F" + std::to_string(n) + " funkcióbillentyű";
    } else if (code < kFirstTab) {
        storage = kActionsMid[size_t(code - kFirstMid)].code;
        name = kActionsMid[size_t(code - kFirstMid)].name;
    } else if (code < kFirstHigh) {
        // Code 48 gives n = 5, which yields "DIA5" and "5. énekrend"; the band holds nine codes,
        // so the number stays one digit.
        const int32_t n = code - kFirstTab + 1;
        storage = "DIA" + std::to_string(n);
        name = std::to_string(n) + ". énekrend";
    } else {
        storage = kActionsHigh[size_t(code - kFirstHigh)].code;
        name = kActionsHigh[size_t(code - kFirstHigh)].name;
    }
    return true;
}

} // namespace

std::string ActionCode(int32_t code)
{
    std::string storage, name;
    // Each call builds both strings and then discards the name.
    return Action(code, storage, name) ? storage : Unknown(code);
}

std::string ActionName(int32_t code)
{
    std::string storage, name;
    return Action(code, storage, name) ? name : Unknown(code);
}

std::string SignalCode(int32_t code)
{
    return code >= 0 && code < SignalCodeCount ? kSignals[size_t(code)].code : Unknown(code);
}

std::string SignalName(int32_t code)
{
    return code >= 0 && code < SignalCodeCount ? kSignals[size_t(code)].name : Unknown(code);
}

int32_t FindActionCode(const std::string &text)
{
    // Also matches the generated strings, so "FB08" finds 30; matching is exact and
    // case-sensitive, and every code string up to the match is built.
    for (int32_t code = 0; code < ActionCodeCount; ++code)
        if (ActionCode(code) == text)
            return code;
    return -1;
}

int32_t FindSignalCode(const std::string &text)
{
    // The char pointer is compared by content through std::string's operator==.
    for (int32_t code = 0; code < SignalCodeCount; ++code)
        if (kSignals[size_t(code)].code == text)
            return code;
    return -1;
}
