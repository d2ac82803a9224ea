/*
 * Keeps a 45-by-4 grid of key bindings, fills it with defaults, finds the command for a key press,
 * and moves the grid to and from registry values under one key. Each cell is stored as four
 * integer values named from the command's storage number, a field letter and the alternative.
 * ReadHotKeys merges them over what the table already holds, so the constructor's defaults fill
 * any cell the registry lacks. The "highlight" and "skip" marker values tell a table written by
 * WriteHotKeys from an older one, which ReadHotKeys upgrades.
 */
#include "core/uHotKeys.h"

#include "platform/uRegistry.h"

#include <QString>

namespace {

const std::string kKeysPath = "Software\\Lumora\\Keys";

// Indexed by command number, with entry 0 as the placeholder for the unused row; a new command
// needs a name here and a storage number below, or its entry is left null.
constexpr std::array<const char *, HotKeyCommands> kFuncNames = {
    "?",
    "Előző dia", "Következő dia", "Előző ének", "Következő ének", "Előző kiemelés", "Köv. kiemelés",
    "Előző elválasztó", "Köv. elválasztó", "Előző találat", "Köv. találat", "Keresőben balra",
    "Keresőben jobbra", "Keresőben baltörlés", "Keresőben jobbtörlés", "Vetítés ki/be", "Háttérkép ki/be",
    "Betöltés gomb", "Mentés gomb", "Teljes listák", "Módosítás gomb", "\"+1 dia\" gomb", "Énekrend",
    "Hang letiltása", "Fotó ablak be", "Beállítás gomb", "Program vége", "Scroll Lock helyett",
    "Új összeállítás", "Üres énekrend", "Énekrend felülírás", "Képernyő rögzítő", "Dia kihagyás",
    "1.fájl", "2.fájl", "3.fájl", "4.fájl", "5.fájl", "6.fájl", "7.fájl", "8.fájl", "9.fájl",
    "Következő énekrend", "Előző énekrend", "Kotta megjelenítés",
};

// Storage number per command, used in the registry value names instead of the command number:
// command 5 is stored as 18, so its first Shift value is "18S1". All 45 numbers differ, so no two
// cells share a value name; changing one orphans the values already stored under the old number.
constexpr std::array<int, HotKeyCommands> kStoreIds = {
    0,  1,  2,  3,  4,  18, 19, 30, 31, 5,  6,  20, 21, 22, 23, 7,  8,  9,  10, 16, 11, 12, 13,
    17, 24, 14, 15, 25, 26, 27, 28, 29, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44,
};

struct tNamedKey {
    int code;
    const char *name;
};
// Names for codes that KeyName finds no pattern for; code 0, the unbound key, shows as "---".
constexpr tNamedKey kKeyNames[] = {
    {0, "---"},     {3, "BREAK"},    {8, "BSP"},     {9, "TAB"},     {12, "CLEAR"},  {13, "ENTER"},
    {19, "PAUSE"},  {20, "CAPS"},    {27, "ESC"},    {32, "SPACE"},  {33, "PgUp"},   {34, "PgDn"},
    {35, "End"},    {36, "Home"},    {37, "Left"},   {38, "Up"},     {39, "Right"},  {40, "Down"},
    {41, "Select"}, {42, "Print"},   {43, "Exec"},   {44, "PrtScr"}, {45, "INS"},    {46, "DEL"},
    {47, "HELP"},   {91, "LWIN"},    {92, "RWIN"},   {93, "APPS"},   {95, "SLEEP"},  {106, "Num*"},
    {107, "Num+"},  {108, "Num."},   {109, "Num-"},  {110, "Num,"},  {111, "Num/"},
};

constexpr int kFirstRecentFile = 33; // commands 33..41 = recent files 1..9, Ctrl+1 .. Ctrl+9
constexpr int kLastRecentFile = 41;

// Rejects row 0 and alternatives outside 1..HotKeyAlternatives, which keeps every m_cells index in
// range.
bool ValidCell(int command, int alternative)
{
    return command >= 1 && command < HotKeyCommands && alternative >= 1 && alternative <= HotKeyAlternatives;
}

// Example: command 5, field 'K', alternative 2 gives "18K2".
std::string ValueName(int command, char field, int alternative)
{
    return HotKeyStoreId(command) + field + std::to_string(alternative);
}

// Either matches both states; any other stored number must equal 0 or 1 exactly, so an odd value
// kept from the registry never matches.
bool Matches(int32_t wanted, bool down)
{
    return wanted == KeyMod::Either || wanted == int32_t(down);
}

// Plain Left or Right, the bindings that older releases used for something else.
bool IsPlainLeftRight(const tHotKey &k)
{
    // A modifier set to Either still counts as plain here.
    auto upOrEither = [](int32_t m) { return m == KeyMod::Up || m == KeyMod::Either; };
    return (k.Key == VK::Left || k.Key == VK::Right) && upOrEither(k.Shift) && upOrEither(k.Ctrl) &&
           upOrEither(k.Alt);
}

} // namespace

tHotKeyTable::tHotKeyTable()
{
    SetDefaultHotKeys();
}

void tHotKeyTable::SetHotKey(int command, int alternative, int32_t shift, int32_t ctrl, int32_t alt, uint16_t key)
{
    SetHotKeyRec(command, alternative, tHotKey{shift, ctrl, alt, key});
}

void tHotKeyTable::SetHotKeyRec(int command, int alternative, const tHotKey &binding)
{
    if (ValidCell(command, alternative))
        m_cells[size_t(command)][size_t(alternative - 1)] = binding;
}

tHotKey tHotKeyTable::GetHotKey(int command, int alternative) const
{
    return ValidCell(command, alternative) ? m_cells[size_t(command)][size_t(alternative - 1)] : tHotKey{};
}

int tHotKeyTable::FindHotKey(const tShiftState &shift, uint16_t key) const
{
    // Empty cells hold key 0, so without this check a press of code 0 would match the first empty
    // cell.
    if (key == 0)
        return 0;
    // When one combination is bound to two commands, only the lower command number can ever be
    // found.
    for (int command = 1; command < HotKeyCommands; ++command)
        for (const tHotKey &k : m_cells[size_t(command)])
            if (k.Key == key && Matches(k.Shift, shift.Shift) && Matches(k.Ctrl, shift.Ctrl) &&
                Matches(k.Alt, shift.Alt))
                return command;
    return 0;
}

void tHotKeyTable::SetDefaultHotKeys()
{
    // Clearing first leaves every cell not listed below unbound.
    m_cells = {};
    auto plain = [this](int command, int alternative, uint16_t key) { SetHotKey(command, alternative, 0, 0, 0, key); };
    auto ctrl = [this](int command, uint16_t key) { SetHotKey(command, 1, 0, 1, 0, key); };
    // Letters go in as their upper-case character, which is also their virtual-key code.
    auto alt = [this](int command, char letter) { SetHotKey(command, 1, 0, 0, 1, uint16_t(letter)); };
    plain(1, 1, VK::Up);
    plain(2, 1, VK::Down);
    plain(2, 2, VK::Return);
    plain(3, 1, VK::Prior);
    plain(4, 1, VK::Next);
    plain(5, 1, VK::Left);
    plain(6, 1, VK::Right);
    ctrl(9, VK::Up);
    ctrl(10, VK::Down);
    ctrl(11, VK::Left);
    ctrl(12, VK::Right);
    plain(13, 1, VK::Back);
    plain(14, 1, VK::Delete);
    plain(15, 1, VK::Escape);
    // Command 15 also answers Alt+T as its second alternative.
    SetHotKey(15, 2, 0, 0, 1, 'T');
    const std::pair<int, char> altLetters[] = {{16, 'P'}, {17, 'S'}, {18, 'N'}, {19, 'L'}, {20, 'M'}, {21, 'A'},
                                               {22, 'R'}, {25, 'B'}, {26, 'V'}, {28, 'J'}, {29, 'K'}, {30, 'F'}};
    for (const auto &[command, letter] : altLetters)
        alt(command, letter);
    ctrl(32, 'X');
    // Command 33 gets Ctrl+'1', up to command 41 with Ctrl+'9'.
    for (int command = kFirstRecentFile; command <= kLastRecentFile; ++command)
        ctrl(command, uint16_t('1' + command - kFirstRecentFile));
    ctrl(42, VK::Tab);
    // Shift+Ctrl+Tab, the reverse of command 42's Ctrl+Tab.
    SetHotKey(43, 1, 1, 1, 0, VK::Tab);
}

void tHotKeyTable::ReadHotKeys(const tRegistry &registry)
{
    // With no stored key at all the current bindings stay untouched, including the Left/Right and
    // Ctrl+X upgrades below.
    if (!registry.KeyExists(kKeysPath))
        return;
    const bool hasHighlight = registry.ValueExists(kKeysPath, "highlight");
    const bool hasSkip = registry.ValueExists(kKeysPath, "skip");
    // A table written with both markers holds every binding it had, so a cell with no values there was
    // cleared on purpose and must not fall back to its default.
    const bool complete = hasHighlight && hasSkip;
    for (int command = 1; command < HotKeyCommands; ++command) {
        for (int alternative = 1; alternative <= HotKeyAlternatives; ++alternative) {
            // Starts from the current cell, so a cell the registry does not fully describe keeps
            // its present binding.
            tHotKey k = GetHotKey(command, alternative);
            const auto s = registry.ReadInt(kKeysPath, ValueName(command, 'S', alternative));
            const auto c = registry.ReadInt(kKeysPath, ValueName(command, 'C', alternative));
            const auto a = registry.ReadInt(kKeysPath, ValueName(command, 'A', alternative));
            const auto key = registry.ReadInt(kKeysPath, ValueName(command, 'K', alternative));
            // Only a full set of four values replaces the cell; the key keeps its low 16 bits.
            if (s && c && a && key) {
                k = tHotKey{*s, *c, *a, uint16_t(*key & 0xFFFF)};
                // Without the highlight marker a stored plain Left or Right is dropped, since
                // commands 5 and 6 take those keys after the loop.
                if (!hasHighlight && IsPlainLeftRight(k))
                    k = tHotKey{};
            } else if (complete && !s && !c && !a && !key) {
                k = tHotKey{};
            } else if (alternative == 1 && command >= kFirstRecentFile && command <= kLastRecentFile) {
                // Older releases had no binding for the recent files; they get Ctrl+digit.
                k.Key = uint16_t('1' + command - kFirstRecentFile);
                // Shift and Alt stay as they were; this also runs in a complete table when only
                // some of the four values are present.
                k.Ctrl = KeyMod::Down;
            }
            SetHotKeyRec(command, alternative, k);
        }
    }
    // Runs after the loop so these bindings override whatever an older table stored for commands 5
    // and 6.
    if (!hasHighlight) {
        SetHotKey(5, 1, 0, 0, 0, VK::Left);
        SetHotKey(6, 1, 0, 0, 0, VK::Right);
    }
    if (!hasSkip)
        SetHotKey(32, 1, 0, 1, 0, 'X');
}

void tHotKeyTable::WriteHotKeys(tRegistry &registry) const
{
    // The markers are always written, so the next ReadHotKeys treats this table as complete.
    registry.WriteInt(kKeysPath, "highlight", 1);
    registry.WriteInt(kKeysPath, "skip", 1);
    // Row 0 always reads as empty, so its values are deleted on each write.
    for (int command = 0; command < HotKeyCommands; ++command) {
        for (int alternative = 1; alternative <= HotKeyAlternatives; ++alternative) {
            const tHotKey k = GetHotKey(command, alternative);
            const std::pair<char, int32_t> fields[] = {{'S', k.Shift}, {'C', k.Ctrl}, {'A', k.Alt}, {'K', k.Key}};
            for (const auto &[field, value] : fields) {
                // An unbound cell has its values deleted rather than written as zeros, so a
                // complete table reads it back as cleared.
                if (k.Key != 0)
                    registry.WriteInt(kKeysPath, ValueName(command, field, alternative), value);
                else
                    registry.DeleteValue(kKeysPath, ValueName(command, field, alternative));
            }
        }
    }
}

std::string HotKeyFuncName(int command)
{
    return command >= 1 && command < HotKeyCommands ? kFuncNames[size_t(command)] : "?";
}

std::string KeyName(int code)
{
    // Digits and capital letters are their own virtual-key codes and show as that character; this
    // test runs before the ranges below.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return std::string(1, char(code));
    // Numpad0 plus 3 shows as "Num3"; F1 through F24 show as "F1" to "F24".
    if (code >= VK::Numpad0 && code <= VK::Numpad0 + 9)
        return "Num" + std::to_string(code - VK::Numpad0);
    if (code >= VK::F1 && code <= VK::F24)
        return "F" + std::to_string(code - VK::F1 + 1);
    for (const auto &k : kKeyNames)
        if (k.code == code)
            return k.name;
    // Only the low 16 bits are shown, so code 0x1BA shows as "#01BA".
    return "#" + QString::asprintf("%04X", unsigned(code) & 0xFFFFu).toStdString();
}

std::string HotKeyStoreId(int command)
{
    // Out-of-range numbers give an empty string, while command 0 gives "0".
    return command >= 0 && command < HotKeyCommands ? std::to_string(kStoreIds[size_t(command)]) : "";
}
