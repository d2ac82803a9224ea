/*
 * Tests tHotKeyTable, which maps a modifier state and key code to a command number, with up to
 * four key alternatives per command. The table is written to and read from tRegistry under one
 * subkey, with four integers per cell named from the command's store id, a letter S, C, A or K,
 * and the alternative number. Reading also applies compatibility rules keyed on the "highlight"
 * and "skip" markers, and recent-file commands with no stored values get Ctrl plus their digit.
 * Command and key naming helpers are checked against fixed tables.
 */
#include "core/uHotKeys.h"

#include "platform/uRegistry.h"

#include <gtest/gtest.h>

namespace {

const std::string kKeys = "Software\\Lumora\\Keys";
// tShiftState fields run Shift, Ctrl, Alt.
constexpr tShiftState kNone{};
constexpr tShiftState kShift{true, false, false};
constexpr tShiftState kCtrl{false, true, false};
constexpr tShiftState kCtrlShift{true, true, false};
constexpr tShiftState kAlt{false, false, true};
constexpr tShiftState kCtrlAlt{false, true, true};

// Writes one cell's four values; store id 19 with alternative 1 gives "19S1", "19C1", "19A1" and
// "19K1".
void WriteCell(tRegistry &reg, int storeId, int alternative, int32_t s, int32_t c, int32_t a, int32_t key)
{
    const std::string id = std::to_string(storeId), alt = std::to_string(alternative);
    reg.WriteInt(kKeys, id + "S" + alt, s);
    reg.WriteInt(kKeys, id + "C" + alt, c);
    reg.WriteInt(kKeys, id + "A" + alt, a);
    reg.WriteInt(kKeys, id + "K" + alt, key);
}

} // namespace

TEST(HotKeys, DefaultBindingsFindTheirCommands)
{
    const tHotKeyTable t;
    struct Case { tShiftState shift; uint16_t key; int command; };
    // A result of 0 means no command; Shift+Down finds none because Down is bound only without
    // modifiers.
    const Case cases[] = {
        {kNone, VK::Up, 1},        {kNone, VK::Down, 2},      {kNone, VK::Return, 2},   {kShift, VK::Down, 0},
        {kNone, VK::Prior, 3},     {kNone, VK::Next, 4},      {kNone, VK::Left, 5},     {kNone, VK::Right, 6},
        {kCtrl, VK::Up, 9},        {kCtrl, VK::Down, 10},     {kCtrl, VK::Left, 11},    {kCtrl, VK::Right, 12},
        {kNone, VK::Back, 13},     {kNone, VK::Delete, 14},   {kNone, VK::Escape, 15},  {kAlt, 'T', 15},
        {kAlt, 'P', 16},           {kAlt, 'S', 17},           {kAlt, 'N', 18},          {kAlt, 'L', 19},
        {kAlt, 'M', 20},           {kAlt, 'A', 21},           {kAlt, 'R', 22},          {kAlt, 'B', 25},
        {kAlt, 'V', 26},           {kAlt, 'J', 28},           {kAlt, 'K', 29},          {kAlt, 'F', 30},
        {kCtrl, 'X', 32},          {kCtrl, '1', 33},          {kCtrl, '9', 41},         {kCtrl, VK::Tab, 42},
        {kCtrlShift, VK::Tab, 43}, {kNone, VK::Tab, 0},       {kNone, 'X', 0},          {kNone, 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(t.FindHotKey(c.shift, c.key), c.command) << KeyName(c.key);
    // These commands have no default binding in any alternative.
    for (int command : {7, 8, 23, 24, 27, 31, 44})
        for (int alternative = 1; alternative <= 4; ++alternative)
            EXPECT_EQ(t.GetHotKey(command, alternative), tHotKey{}) << command;
}

TEST(HotKeys, EitherModifierAndFirstMatchWins)
{
    tHotKeyTable t;
    // Either matches the modifier up or down, so this cell matches Ctrl+Y and Ctrl+Shift+Y but not
    // Ctrl+Alt+Y, where Alt must be up.
    t.SetHotKey(40, 3, KeyMod::Either, KeyMod::Down, KeyMod::Up, 'Y');
    EXPECT_EQ(t.FindHotKey(kCtrl, 'Y'), 40);
    EXPECT_EQ(t.FindHotKey(kCtrlShift, 'Y'), 40);
    EXPECT_EQ(t.FindHotKey(kCtrlAlt, 'Y'), 0);
    t.SetHotKey(12, 4, KeyMod::Up, KeyMod::Down, KeyMod::Up, 'Y');
    EXPECT_EQ(t.FindHotKey(kCtrl, 'Y'), 12) << "the lower command number wins";
    // Command 12 still matches through alternative 2 after alternative 4 is cleared.
    t.SetHotKey(12, 2, KeyMod::Up, KeyMod::Down, KeyMod::Up, 'Y');
    t.SetHotKey(12, 4, KeyMod::Up, KeyMod::Up, KeyMod::Up, 0);
    EXPECT_EQ(t.FindHotKey(kCtrl, 'Y'), 12);
    // Command 0, command 45 and alternative 5 lie outside the table, so these calls bind nothing.
    t.SetHotKey(0, 1, 0, 0, 0, 'Z');
    t.SetHotKey(45, 1, 0, 0, 0, 'Z');
    t.SetHotKey(3, 5, 0, 0, 0, 'Z');
    EXPECT_EQ(t.FindHotKey(kNone, 'Z'), 0) << "row 0 and out-of-range cells stay unbound";
}

TEST(HotKeys, Names)
{
    EXPECT_EQ(HotKeyFuncName(1), "Előző dia");
    EXPECT_EQ(HotKeyFuncName(21), "\"+1 dia\" gomb");
    EXPECT_EQ(HotKeyFuncName(33), "1.fájl");
    EXPECT_EQ(HotKeyFuncName(44), "Kotta megjelenítés");
    EXPECT_EQ(HotKeyFuncName(0), "?");
    EXPECT_EQ(HotKeyFuncName(45), "?");
    struct Case { int code; const char *name; };
    // A key without a name reads as "#" plus its code in four hex digits, so 255 gives "#00FF".
    const Case keys[] = {{0, "---"},   {110, "Num,"}, {108, "Num."}, {255, "#00FF"}, {186, "#00BA"}, {'7', "7"},
                         {'Q', "Q"},   {96, "Num0"},  {105, "Num9"}, {112, "F1"},    {135, "F24"},   {34, "PgDn"},
                         {3, "BREAK"}, {94, "#005E"}};
    for (const auto &c : keys)
        EXPECT_EQ(KeyName(c.code), c.name) << c.code;
    struct Id { int command; const char *id; };
    // Store ids differ from command numbers for some commands, so saved values keep their names;
    // command 6, used below, is stored as "19".
    const Id ids[] = {{0, "0"}, {4, "4"}, {5, "18"}, {8, "31"}, {9, "5"}, {14, "23"}, {19, "16"}, {20, "11"},
                      {21, "12"}, {23, "17"}, {25, "14"}, {26, "15"}, {27, "25"}, {31, "29"}, {32, "32"}, {44, "44"}};
    for (const auto &c : ids)
        EXPECT_EQ(HotKeyStoreId(c.command), c.id) << c.command;
}

TEST(HotKeys, WriteAndReadBack)
{
    tHotKeyTable t;
    // Arguments run command, alternative, Shift, Ctrl, Alt, key; the modifier values are written
    // as given.
    t.SetHotKey(6, 1, 2, 1, 0, VK::F1 + 4);
    t.SetHotKey(2, 2, 0, 0, 0, 0); // cleared on the key page
    tRegistry reg("");
    // WriteHotKeys removes the stale values of a cleared cell.
    WriteCell(reg, 2, 2, 0, 0, 0, VK::Return); // left from an earlier save
    t.WriteHotKeys(reg);
    EXPECT_EQ(reg.ReadInt(kKeys, "19S1"), 2);
    EXPECT_EQ(reg.ReadInt(kKeys, "19C1"), 1);
    EXPECT_EQ(reg.ReadInt(kKeys, "19K1"), VK::F1 + 4);
    // Each write sets the "highlight" marker, so a later read skips the rules for older
    // registries.
    EXPECT_EQ(reg.ReadInt(kKeys, "highlight"), 1);
    EXPECT_FALSE(reg.ValueExists(kKeys, "2K2")) << "a cleared cell leaves no values";
    EXPECT_FALSE(reg.ValueExists(kKeys, "2S2"));

    tHotKeyTable back;
    back.ReadHotKeys(reg);
    EXPECT_EQ(back, t);
}

// With no Keys subkey, reading leaves the defaults untouched.
TEST(HotKeys, NoKeysSubkeyKeepsTheDefaults)
{
    tHotKeyTable t;
    t.ReadHotKeys(tRegistry(""));
    EXPECT_EQ(t, tHotKeyTable());
}

// With "skip" present but no "highlight", stored bare Left or Right bindings are dropped, so the
// default commands 5 and 6 keep those keys, while Ctrl+Left survives.
TEST(HotKeys, OlderRegistryWithoutHighlightMarker)
{
    tRegistry reg("");
    reg.WriteInt(kKeys, "skip", 1);
    WriteCell(reg, 1, 2, 0, 0, 0, VK::Left);  // plain Left on command 1: dropped
    WriteCell(reg, 2, 3, 2, 2, 2, VK::Right); // Right with any modifiers: dropped
    WriteCell(reg, 3, 2, 0, 1, 0, VK::Left);  // Ctrl+Left stays
    tHotKeyTable t;
    t.ReadHotKeys(reg);
    EXPECT_EQ(t.GetHotKey(1, 2), tHotKey{});
    EXPECT_EQ(t.GetHotKey(2, 3), tHotKey{});
    EXPECT_EQ(t.GetHotKey(3, 2), (tHotKey{0, 1, 0, VK::Left}));
    EXPECT_EQ(t.FindHotKey(kNone, VK::Left), 5);
    EXPECT_EQ(t.FindHotKey(kNone, VK::Right), 6);
}

// Without the "skip" marker, command 32 alternative 1 becomes Ctrl+X whatever was stored.
TEST(HotKeys, NoSkipMarkerBindsCtrlX)
{
    tRegistry reg("");
    reg.WriteInt(kKeys, "highlight", 1);
    WriteCell(reg, 32, 1, 0, 0, 1, 'Q');
    tHotKeyTable t;
    t.ReadHotKeys(reg);
    EXPECT_EQ(t.GetHotKey(32, 1), (tHotKey{0, 1, 0, 'X'}));
}

// The defaults Return on command 2 and Ctrl+1 on command 33 stay unbound after a write and read.
TEST(HotKeys, ClearedDefaultStaysClearedAfterARestart)
{
    tHotKeyTable t;
    t.SetHotKey(2, 2, 0, 0, 0, 0);
    t.SetHotKey(33, 1, 0, 0, 0, 0);
    tRegistry reg("");
    t.WriteHotKeys(reg);
    tHotKeyTable back;
    back.ReadHotKeys(reg);
    EXPECT_EQ(back.FindHotKey(kNone, VK::Return), 0);
    EXPECT_EQ(back.FindHotKey(kCtrl, '1'), 0);
}

// Command 35 is the third recent file (33 maps to '1'); with no stored values it gets Ctrl and
// '3', while Shift keeps its earlier state.
TEST(HotKeys, RecentFileWithoutValuesBecomesCtrlDigit)
{
    tRegistry reg("");
    reg.WriteInt(kKeys, "highlight", 1);
    tHotKeyTable t;
    t.SetHotKey(35, 1, KeyMod::Down, KeyMod::Up, KeyMod::Up, VK::F1); // Shift stays, Ctrl and key are set
    t.ReadHotKeys(reg);
    EXPECT_EQ(t.GetHotKey(35, 1), (tHotKey{1, 1, 0, '3'}));
}

// A cell is read only when all four values exist as integers; otherwise the default stays, so 1,1
// keeps Up and 2,1 keeps Down.
TEST(HotKeys, IncompleteOrMistypedCellKeepsItsBinding)
{
    tRegistry reg("");
    reg.WriteInt(kKeys, "highlight", 1);
    reg.WriteInt(kKeys, "skip", 1);
    reg.WriteInt(kKeys, "1S1", 0);
    reg.WriteInt(kKeys, "1K1", VK::F1); // C and A missing
    reg.WriteInt(kKeys, "2S1", 0);
    reg.WriteInt(kKeys, "2C1", 0);
    reg.WriteInt(kKeys, "2A1", 0);
    reg.WriteString(kKeys, "2K1", "113"); // wrong type reads as absent
    WriteCell(reg, 3, 1, 0, 0, 0, 0x10021); // Key keeps its low 16 bits
    tHotKeyTable t;
    t.ReadHotKeys(reg);
    EXPECT_EQ(t.GetHotKey(1, 1).Key, VK::Up);
    EXPECT_EQ(t.GetHotKey(2, 1).Key, VK::Down);
    // 0x10021 keeps only its low 16 bits, 0x21.
    EXPECT_EQ(t.GetHotKey(3, 1).Key, 0x21);
}
