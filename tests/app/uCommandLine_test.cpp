/*
 * Checks how tCommandLine reads an argument list. A table of cases runs each list through the
 * constructor and compares the role, the forced options, the song-order argument and the debug-log
 * file. Four more tests create real files and folders in a TempDir, because DiaFileToLoad looks at
 * the disk to decide between the name as given and the name with ".dia" added.
 */
#include "app/uCommandLine.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// One table row: the argument list and the four results expected from it. The name identifies the
// case in test output.
struct tCase {
    const char *name;
    std::vector<std::string> args;
    tCmdRole role;
    tForcedOptions forced;
    std::string dia;
    std::string log;
};

// gtest calls this to name a failing parameter, so a failure shows the case name rather than a
// dump of the struct.
void PrintTo(const tCase &c, std::ostream *os) { *os << c.name; }

// The aggregate initialiser follows the field order of tForcedOptions, so the arguments must stay
// in the order dual, schola, korus, akkord, kotta.
tForcedOptions Forced(bool dual, bool schola, bool korus, bool akkord, bool kotta)
{
    return {dual, schola, korus, akkord, kotta};
}

// The expected options for every row that gives no option switch.
const tForcedOptions kNone;

class CommandLineCases : public ::testing::TestWithParam<tCase> {};

TEST_P(CommandLineCases, Parses)
{
    const tCase &c = GetParam();
    const tCommandLine cmd(c.args);
    EXPECT_EQ(cmd.Role(), c.role);
    EXPECT_EQ(cmd.Forced(), c.forced);
    EXPECT_EQ(cmd.DiaArg(), c.dia);
    EXPECT_EQ(cmd.DebugLogFile(), c.log);
}

// The rows pin down these rules. A switch begins with '-' or '/', matches its name in any letter
// case, and must match the whole name, so "-DUALX" sets nothing. "vezerlo" wins over "vetito" in
// either order. "schola" and "szkola" set the same flag. The first non-switch argument is the song
// order. A doubled leading '-' or '/' loses one character and becomes a file name. "--debug-log"
// takes the next argument or the text after '='. Empty arguments are skipped.
INSTANTIATE_TEST_SUITE_P(
    uCommandLine, CommandLineCases,
    ::testing::Values(
        tCase{"empty", {}, tCmdRole::StandAlone, kNone, "", ""},
        tCase{"projector", {"-VETITO"}, tCmdRole::Projector, kNone, "", ""},
        tCase{"controller", {"/vezerlo"}, tCmdRole::Controller, kNone, "", ""},
        tCase{"bothRolesMakeController", {"-vetito", "/VeZeRlO"}, tCmdRole::Controller, kNone, "", ""},
        tCase{"bothRolesOtherOrder", {"/VEZERLO", "-Vetito"}, tCmdRole::Controller, kNone, "", ""},
        tCase{"dual", {"-dual"}, tCmdRole::StandAlone, Forced(true, false, false, false, false), "", ""},
        tCase{"schola", {"/Schola"}, tCmdRole::StandAlone, Forced(false, true, false, false, false), "", ""},
        tCase{"szkola", {"-SZKOLA"}, tCmdRole::StandAlone, Forced(false, true, false, false, false), "", ""},
        tCase{"korus", {"/korus"}, tCmdRole::StandAlone, Forced(false, false, true, false, false), "", ""},
        tCase{"akkord", {"-Akkord"}, tCmdRole::StandAlone, Forced(false, false, false, true, false), "", ""},
        tCase{"kotta", {"/KOTTA"}, tCmdRole::StandAlone, Forced(false, false, false, false, true), "", ""},
        tCase{"allSwitches", {"-dual", "/schola", "-korus", "/akkord", "-kotta", "/vezerlo"}, tCmdRole::Controller,
              Forced(true, true, true, true, true), "", ""},
        tCase{"fileAmongSwitches", {"-vetito", "mise", "-dual"}, tCmdRole::Projector,
              Forced(true, false, false, false, false), "mise", ""},
        tCase{"firstFileWins", {"a.dia", "b.dia"}, tCmdRole::StandAlone, kNone, "a.dia", ""},
        tCase{"absolutePathIsFile", {"/home/x/ma.dia"}, tCmdRole::StandAlone, kNone, "/home/x/ma.dia", ""},
        tCase{"absolutePathAfterSwitch", {"/dual", "/home/x/ma"}, tCmdRole::StandAlone,
              Forced(true, false, false, false, false), "/home/x/ma", ""},
        tCase{"unknownDashSwitchPassedOver", {"-foo", "x.dia"}, tCmdRole::StandAlone, kNone, "x.dia", ""},
        tCase{"doubleDashIsFileLessFirst", {"--nev"}, tCmdRole::StandAlone, kNone, "-nev", ""},
        tCase{"doubleSlashIsFileLessFirst", {"//srv/mise.dia"}, tCmdRole::StandAlone, kNone, "/srv/mise.dia", ""},
        tCase{"switchWordNotAsSwitch", {"DUAL"}, tCmdRole::StandAlone, kNone, "DUAL", ""},
        tCase{"switchNeedsExactName", {"-DUALX", "-VETITOK"}, tCmdRole::StandAlone, kNone, "", ""},
        tCase{"debugLog", {"--debug-log", "/tmp/l.txt", "mise"}, tCmdRole::StandAlone, kNone, "mise", "/tmp/l.txt"},
        tCase{"debugLogEquals", {"--debug-log=l.txt"}, tCmdRole::StandAlone, kNone, "", "l.txt"},
        tCase{"debugLogWithoutFile", {"--debug-log"}, tCmdRole::StandAlone, kNone, "", ""},
        tCase{"emptyArgument", {"", "x"}, tCmdRole::StandAlone, kNone, "x", ""}));

// "mise" and "mise.dia" both exist, and the name as typed wins.
TEST(uCommandLine, DiaFileTakenAsNamedWhenItExists)
{
    TempDir dir;
    const std::string plain = dir.write("mise", "x");
    dir.write("mise.dia", "x");
    EXPECT_EQ(tCommandLine({plain}).DiaFileToLoad(), plain);
}

// Only "mise.dia" exists, so ".dia" is appended to the bare name.
TEST(uCommandLine, DiaExtensionAddedWhenNamedFileIsMissing)
{
    TempDir dir;
    const std::string withExt = dir.write("mise.dia", "x");
    EXPECT_EQ(tCommandLine({dir.path("mise")}).DiaFileToLoad(), withExt);
}

// There is no file and no fallback, or no file argument at all, and both give an empty result.
TEST(uCommandLine, NoDiaFileWhenNeitherExists)
{
    TempDir dir;
    EXPECT_EQ(tCommandLine({dir.path("nincs")}).DiaFileToLoad(), "");
    EXPECT_EQ(tCommandLine({"-dual"}).DiaFileToLoad(), "");
}

// Writing "mise/x" creates a folder named "mise". The folder does not count as the named file, so
// the ".dia" fallback is used.
TEST(uCommandLine, FolderIsNotASongOrder)
{
    TempDir dir;
    const std::string sub = dir.path("mise");
    dir.write("mise/x", "x");
    const std::string withExt = dir.write("mise.dia", "x");
    EXPECT_EQ(tCommandLine({sub}).DiaFileToLoad(), withExt);
}

} // namespace
