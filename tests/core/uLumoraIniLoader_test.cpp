#include "core/uLumoraIniLoader.h"

#include "core/uRoutines.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A program folder "P/bin" with the given ini text beside the program.
struct Program {
    TempDir dir;
    std::string exe;

    explicit Program(const std::string &ini = {}, const std::string &iniName = "P/bin/lumora.ini")
    {
        QDir().mkpath(QStr(dir.path("P/bin")));
        exe = dir.path("P/bin") + "/";
        if (!ini.empty())
            dir.write(iniName, ini);
    }
};

} // namespace

TEST(LumoraIniLoader, NoIniFileGivesTheProgramFolder)
{
    Program p;
    const tLumoraIniLoader ini(p.exe);
    EXPECT_EQ(ini.ExeDir, p.exe);
    EXPECT_EQ(ini.StoreDir, p.exe);
    EXPECT_EQ(ini.IniDiaDir, "");
    EXPECT_EQ(ini.BreviarDir, p.exe);
    EXPECT_EQ(ini.IniFile, "");
}

TEST(LumoraIniLoader, RelativeWindowsFolders)
{
    Program p("LmrDir=..\\Songs\r\nDiaDir=dia\r\nlmrdir=ignored\r\n BreviarDir=x\r\n");
    const tLumoraIniLoader ini(p.exe);
    EXPECT_EQ(ini.StoreDir, p.dir.path("P/Songs/"));
    EXPECT_EQ(ini.IniDiaDir, p.dir.path("P/bin/dia/"));
    // No BreviarDir line (the one with a leading blank does not count): the store folder, which does not
    // exist, so the home folder.
    EXPECT_EQ(ini.BreviarDir, StdStr(QDir::homePath()) + "/");
}

TEST(LumoraIniLoader, BreviarFollowsTheStoreFolderAndLaterLinesWin)
{
    Program p("LmrDir=first\nLmrDir=songs\n");
    QDir().mkpath(QStr(p.dir.path("P/bin/songs")));
    const tLumoraIniLoader ini(p.exe);
    EXPECT_EQ(ini.StoreDir, p.dir.path("P/bin/songs/"));
    EXPECT_EQ(ini.BreviarDir, p.dir.path("P/bin/songs/"));
}

TEST(LumoraIniLoader, IniOneFolderUpAndAnsiLines)
{
    Program p("LmrDir=\xC9nekek\r\nBreviarDir=/\r\n", "P/lumora.ini"); // "Énekek" in Windows-1250
    const tLumoraIniLoader ini(p.exe);
    EXPECT_EQ(ini.IniFile, p.dir.path("P/lumora.ini"));
    EXPECT_EQ(ini.StoreDir, p.dir.path("P/bin/Énekek/")); // still relative to the program's folder
    EXPECT_EQ(ini.BreviarDir, "/");
}

TEST(LumoraIniLoader, FolderWrittenInAnotherCase)
{
    Program p("LmrDir=DEMO\n");
    QDir().mkpath(QStr(p.dir.path("P/bin/demo")));
    EXPECT_EQ(tLumoraIniLoader(p.exe).StoreDir, p.dir.path("P/bin/demo/"));
}

// A folder name beginning with ":" is a folder of the disk, never one of the program's built-in resources.
TEST(LumoraIniLoader, AFolderBeginningWithAColonIsOnTheDisk)
{
    Program p("LmrDir=:dalok\nDiaDir=:Rendek\\2025\n");
    QDir().mkpath(QStr(p.dir.path("P/bin/:Dalok")));
    QDir().mkpath(QStr(p.dir.path("P/bin/:rendek/2025")));
    const tLumoraIniLoader ini(p.exe);
    EXPECT_EQ(ini.StoreDir, p.dir.path("P/bin/:Dalok/"));
    EXPECT_EQ(ini.IniDiaDir, p.dir.path("P/bin/:rendek/2025/"));
}
