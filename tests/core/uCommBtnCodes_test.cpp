/*
 * Pins the tables that map remote-button action and signal codes to four-letter storage codes and
 * display names, the values of the remote commands, and the default quick symbols. A code outside
 * a table comes back as a question mark followed by its number, both as storage code and as name.
 * Looking up a storage code gives its number, or -1 when the table does not hold it.
 */
#include "core/uCommBtnCodes.h"

#include "core/uRemoteCmds.h"
#include "core/uSymbolDefaults.h"

#include <gtest/gtest.h>

#include <set>

TEST(CommBtnCodes, Tables)
{
    struct Case { int32_t code; const char *storage; const char *name; };
    const Case actions[] = {
        {0, "NULL", "semmi"},           {1, "PRSW", "Vetítés ki/be kapcsoló"}, {22, "SPBK", "Előző elválasztó"},
        {23, "FB01", "F1 funkcióbillentyű"}, {34, "FB12", "F12 funkcióbillentyű"},
        {35, "SHSW", "Főablak ki/be kapcsoló"}, {43, "SDOF", "Hang letiltása"}, {44, "DIA1", "1. énekrend"},
        {52, "DIA9", "9. énekrend"},    {53, "LKSW", "Dia kimerevítő kapcsoló"}, {56, "LKB0", "Dia kimerevítés ki"},
        {57, "?57", "?57"},             {-1, "?-1", "?-1"},
    };
    // 57 is one past the last action and -1 is before the first; both fall through to the
    // question-mark form.
    for (const auto &c : actions) {
        EXPECT_EQ(ActionCode(c.code), c.storage);
        EXPECT_EQ(ActionName(c.code), c.name);
    }
    EXPECT_EQ(SignalCode(7), "SLCK");
    EXPECT_EQ(SignalName(3), "Előre léptetés");
    EXPECT_EQ(SignalCode(8), "?8");
    EXPECT_EQ(SignalName(-2), "?-2");
}

TEST(CommBtnCodes, StorageCodesAreUniqueAndFoundBack)
{
    std::set<std::string> seen;
    // Every action code in range has a four-character storage code that no other code shares, and
    // FindActionCode maps it back to the same number.
    for (int32_t code = 0; code < ActionCodeCount; ++code) {
        EXPECT_EQ(ActionCode(code).size(), 4u) << code;
        EXPECT_TRUE(seen.insert(ActionCode(code)).second) << code;
        EXPECT_EQ(FindActionCode(ActionCode(code)), code);
    }
    for (int32_t code = 0; code < SignalCodeCount; ++code)
        EXPECT_EQ(FindSignalCode(SignalCode(code)), code);
    // Neither a word outside the table nor the question-mark form of a number is found.
    EXPECT_EQ(FindActionCode("next"), -1);
    EXPECT_EQ(FindSignalCode("?8"), -1);
}

TEST(CommBtnCodes, RemoteCommandsDiffer)
{
    // CmdKeepProjectorOn is added to the two end commands; a set size of 6 proves all six values
    // differ.
    const std::set<uint32_t> codes = {CmdCloseProgram, CmdShutdownPc, CmdCloseProgram + CmdKeepProjectorOn,
                                      CmdShutdownPc + CmdKeepProjectorOn, CmdProjectorOn, CmdProjectorOff};
    EXPECT_EQ(codes.size(), 6u);
    EXPECT_FALSE(codes.count(0));
    EXPECT_FALSE(codes.count(CmdKeepProjectorOn));
    // 0 counts as ending the program, as shutdown does; the projector commands do not.
    EXPECT_TRUE(IsEndProgCommand(0) && IsEndProgCommand(CmdShutdownPc));
    EXPECT_FALSE(IsEndProgCommand(CmdProjectorOn));
}

TEST(CommBtnCodes, DefaultQuickSymbols)
{
    // The array is zeroed before the defaults are written, so the comparison checks all nine
    // entries.
    tQuickSymbols s{};
    SetDefaultSymbols(s);
    EXPECT_EQ(s, (tQuickSymbols{198, 230, 338, 339, 8211, 8212, 8222, 8221, 8230}));
}
