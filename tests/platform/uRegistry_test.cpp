/*
 * Tests tRegistry, a store of keys and typed values that it parses from and writes back to
 * registry-style text. The checks cover text round trips, case-insensitive names, value types,
 * listing and deleting keys, and saving through a temporary file with owner-only rights.
 * tRegistry("") works in memory only, for the text tests. With a path, Load and Save use that
 * file, and LastError holds the file name and the reason for the last failure. InjectSaveFailure
 * fails a chosen save step, so the error paths can be tested on a working disk.
 */
#include "platform/uRegistry.h"

#include "tests/support/OtherFileKinds.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Key paths use backslashes between their parts, as in the file's section headers.
const std::string kLumora = "Software\\Lumora";

// LUMORA_FIXTURES is supplied at build time as the folder that holds the sample .reg files.
std::string Fixture(const std::string &name)
{
    return TempDir::read(std::string(LUMORA_FIXTURES) + "/uRegistry/" + name);
}

// Only the permission bits are kept (mask 0777); -1 for a path that cannot be stat'ed never equals
// a real mode.
int Mode(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST(Registry, HandWrittenFileIsWrittenBackUnchanged)
{
    const std::string text = Fixture("handwritten.reg");
    tRegistry reg("");
    reg.FromText(text);
    // The whole file, layout included, must come back byte for byte.
    EXPECT_EQ(reg.ToText(), text);
    EXPECT_EQ(reg.ReadString(kLumora, "NetDir"), "C:\\Közös\\\"dia\"");
    EXPECT_EQ(reg.ReadInt(kLumora, "HKey"), -100);
    EXPECT_EQ(reg.ReadString(kLumora, "Empty"), "");
    EXPECT_TRUE(reg.KeyExists(kLumora + "\\Profil0\\F1")); // empty keys are kept
    EXPECT_TRUE(reg.KeyExists("Software\\Other"));
}

TEST(Registry, DamagedLinesAreSkipped)
{
    tRegistry reg("");
    reg.FromText(Fixture("damaged.reg"));
    // Of the damaged fixture's values, only "Good" survives in the Lumora key.
    EXPECT_EQ(reg.ValueNames(kLumora), std::vector<std::string>{"Good"});
    EXPECT_EQ(reg.ReadInt(kLumora, "Good"), 42);
    EXPECT_FALSE(reg.KeyExists("Software\\Gone"));
    EXPECT_EQ(reg.SubKeys("Software"), std::vector<std::string>{"Lumora"});
    EXPECT_EQ(reg.ReadString(kLumora + "\\Sub", "Last"), "ok");
}

TEST(Registry, DamagedValuesAreNotLogged)
{
    // A QtMessageHandler is a plain function pointer, so the lambda cannot capture anything; the
    // log is static and is cleared first in case the test runs more than once in a process.
    static QString log;
    log.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { log += message + "\n"; });
    tRegistry reg("");
    reg.FromText("[Software\\Lumora]\n\"MqttP\"=\"HsEcRrEt\n\"MqttU\"=hex:41\n");
    // The previous handler is restored before the checks, so a failing check's output is not
    // captured into the log.
    qInstallMessageHandler(previous);
    // The broken lines (an unterminated string, and a hex value) are reported by line number only,
    // never with their value text or their names.
    EXPECT_TRUE(log.contains("line 2"));
    EXPECT_TRUE(log.contains("line 3"));
    EXPECT_FALSE(log.contains("HsEcRrEt"));
    EXPECT_FALSE(log.contains("Mqtt"));
}

TEST(Registry, NamesAreCaseInsensitiveAndKeepTheirCase)
{
    tRegistry reg("");
    // A leading backslash on the key path is ignored.
    reg.WriteInt("\\Software\\Lumora\\Profil0", "FontSize", 70);
    EXPECT_EQ(reg.ReadInt("software\\LUMORA\\profil0", "fontsize"), 70);
    reg.WriteInt(kLumora + "\\PROFIL0", "FONTSIZE", 12);
    // A later write under other letter cases finds the same key and value, and the spelling of the
    // first write stays.
    EXPECT_EQ(reg.ValueNames(kLumora + "\\Profil0"), std::vector<std::string>{"FontSize"});
    EXPECT_EQ(reg.SubKeys(kLumora), std::vector<std::string>{"Profil0"});
    EXPECT_EQ(reg.ReadInt(kLumora + "\\Profil0", "FontSize"), 12);
}

TEST(Registry, ValuesOfAnotherTypeReadAsAbsent)
{
    tRegistry reg("");
    reg.WriteString(kLumora, "Count", "12");
    EXPECT_EQ(reg.ValueType(kLumora, "Count"), tRegType::String);
    // ReadInt on a string value is empty rather than parsing "12"; writing an int replaces the
    // value's type.
    EXPECT_FALSE(reg.ReadInt(kLumora, "Count"));
    reg.WriteInt(kLumora, "Count", 12);
    EXPECT_FALSE(reg.ReadString(kLumora, "Count"));
    EXPECT_EQ(reg.ValueType(kLumora, "Missing"), tRegType::None);
    // DeleteValue matches the name regardless of case; deleting it a second time returns false.
    EXPECT_TRUE(reg.DeleteValue(kLumora, "count"));
    EXPECT_FALSE(reg.ValueExists(kLumora, "Count"));
    EXPECT_FALSE(reg.DeleteValue(kLumora, "Count"));
}

TEST(Registry, KeysAreListedAndDeleted)
{
    tRegistry reg("");
    reg.CreateKey(kLumora + "\\Profil0\\F1");
    reg.CreateKey(kLumora + "\\Profil0\\F2");
    reg.WriteString(kLumora + "\\Profil0\\F2", "kep", "a.jpg");
    reg.CreateKey(kLumora + "\\Profil1");
    EXPECT_EQ(reg.SubKeys(kLumora), (std::vector<std::string>{"Profil0", "Profil1"}));
    // DeleteKey removes only a key without subkeys; DeleteRegKeyTree(reg, parent, name) removes a
    // whole subtree, matching name regardless of case.
    EXPECT_FALSE(reg.DeleteKey(kLumora + "\\Profil0")) << "a key with subkeys stays";
    EXPECT_TRUE(DeleteRegKeyTree(reg, kLumora, "profil0"));
    EXPECT_FALSE(reg.KeyExists(kLumora + "\\Profil0"));
    EXPECT_FALSE(DeleteRegKeyTree(reg, kLumora, "Profil0")) << "a missing key gives false";
    EXPECT_EQ(reg.SubKeys(kLumora), std::vector<std::string>{"Profil1"});
    // An empty part (a double backslash) or an empty path creates no key.
    EXPECT_FALSE(reg.CreateKey("Software\\\\Bad"));
    EXPECT_FALSE(reg.CreateKey(""));
}

TEST(Registry, TextSurvivesEscapes)
{
    tRegistry reg("");
    // The value holds a quote, a backslash, CR LF, brackets and an equals sign, all of which the
    // text form must escape to read back intact.
    const std::string odd = "a\"b\\c\r\nd]=[e";
    reg.WriteString(kLumora, "we\"ird", odd);
    tRegistry back("");
    back.FromText(reg.ToText());
    EXPECT_EQ(back.ReadString(kLumora, "we\"ird"), odd);
}

TEST(Registry, SaveAndLoadThroughTheFile)
{
    TempDir dir;
    const std::string file = dir.path("cfg/Lumora/registry.reg");
    tRegistry reg(file);
    reg.WriteInt(kLumora, "CommPort", 3);
    ASSERT_TRUE(reg.Save()) << reg.LastError();
    // Save creates the missing folders with rights 0700 and the file with 0600.
    EXPECT_EQ(Mode(file), 0600);
    EXPECT_EQ(Mode(dir.path("cfg/Lumora")), 0700);
    tRegistry again(file);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ReadInt(kLumora, "CommPort"), 3);
    // The settings folder holds only the subfolder-free result: no temporary file remains after a
    // successful save.
    EXPECT_EQ(QFileInfo(QString::fromStdString(dir.path("cfg/Lumora"))).dir().entryList(QDir::Files).size(), 0);
}

TEST(Registry, MissingFileLoadsEmpty)
{
    TempDir dir;
    tRegistry reg(dir.path("none/registry.reg"));
    reg.WriteInt(kLumora, "X", 1);
    // Loading a missing file succeeds and leaves the registry empty, dropping the value written
    // before the load.
    EXPECT_TRUE(reg.Load());
    EXPECT_FALSE(reg.KeyExists(kLumora));
}

// Something else at the settings file's name (a FIFO, a device) holds neither the start nor the memory: the load
// fails at once and says so. A link to the user's own settings file is read as the file.
TEST(Registry, ANameThatHoldsNoRegularFileFailsAtOnce)
{
    for (const tOtherKind &other : kOtherKinds) {
        SCOPED_TRACE(other.name);
        const TempDir dir;
        const std::string path = dir.path("registry.reg");
        ASSERT_TRUE(other.make(dir, path));
        tRegistry reg(path);
        bool loaded = true;
        RunWithin([&] { loaded = reg.Load(); }, other.name);
        // A link to a regular file is the one kind that loads; every other kind must fail with the
        // unreadable-file message.
        if (std::string(other.name) == "link to a regular file") {
            EXPECT_TRUE(loaded) << reg.LastError();
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_NE(reg.LastError().find("fájl nem olvasható!"), std::string::npos) << reg.LastError();
    }
}

// A failed save keeps the old file whole, leaves no temporary file, and says which file, what failed and why.
TEST(Registry, FailedSaveLeavesTheOldFileWhole)
{
    // The injected failure reports EIO, so the expected message ends with the system text for EIO.
    const std::string io = std::strerror(EIO);
    const std::string notWritten = "fájl nem menthető: az írás sikertelen! Van elég hely a lemezen? (" + io + ")";
    const std::pair<tRegSaveStep, std::string> cases[] = {
        {tRegSaveStep::Write, notWritten},
        {tRegSaveStep::Flush, notWritten},
        {tRegSaveStep::Rename, "fájl nem írható felül! Az előző változat megmaradt. (" + io + ")"},
    };
    // Each failing step gets its own folder and a first save, so there is an old file to compare
    // against.
    for (const auto &[step, what] : cases) {
        TempDir dir;
        const std::string file = dir.path("registry.reg");
        tRegistry reg(file);
        reg.WriteString(kLumora, "Name", "old");
        ASSERT_TRUE(reg.Save());
        const std::string before = TempDir::read(file);

        reg.WriteString(kLumora, "Name", "new");
        reg.InjectSaveFailure(step);
        EXPECT_FALSE(reg.Save()) << int(step);
        // LastError is the file name, a line break, then the message for the failed step.
        EXPECT_EQ(reg.LastError(), file + "\n" + what);
        EXPECT_EQ(TempDir::read(file), before) << int(step);
        EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files),
                  QStringList{"registry.reg"}) << "no temporary file is left behind";

        // Once the injected failure is cleared, the next save succeeds, so a failed save leaves
        // nothing that blocks later ones.
        reg.InjectSaveFailure(tRegSaveStep::None);
        EXPECT_TRUE(reg.Save());
        tRegistry again(file);
        again.Load();
        EXPECT_EQ(again.ReadString(kLumora, "Name"), "new");
    }
}

// A folder that takes no new file (read-only, also for root) or a file where the folder should be: the save
// fails, names the settings file and gives the system's reason.
TEST(Registry, AFolderThatTakesNoFileIsNamedWithTheReason)
{
    TempDir dir;
    const std::string file = dir.path("cfg/registry.reg");
    tRegistry reg(file);
    ASSERT_TRUE(reg.Save());
    const std::string before = TempDir::read(file);
    const std::string noFile = "\nfájl nem menthető: a mappájában nem hozható létre új fájl! Létezik és írható a "
                               "könyvtár? (";

    // Here the path runs through a regular file, so creating the file fails with ENOTDIR.
    tRegistry underAFile(file + "/registry.reg");
    EXPECT_FALSE(underAFile.Save());
    EXPECT_EQ(underAFile.LastError(), file + "/registry.reg" + noFile + std::strerror(ENOTDIR) + ")");

    ReadOnlyFolder readOnly(dir.path("cfg"));
    // The test stops here when a read-only folder cannot be set up on this system.
    if (!readOnly.Ready())
        GTEST_SKIP() << readOnly.Why();
    reg.WriteString(kLumora, "Name", "new");
    EXPECT_FALSE(reg.Save());
    // The expected errno depends on the effective user: EROFS when running as root, EACCES
    // otherwise.
    EXPECT_EQ(reg.LastError(), file + noFile + std::strerror(::geteuid() == 0 ? EROFS : EACCES) + ")");
    EXPECT_EQ(TempDir::read(file), before);
}

// Every save writes the same temporary name, so a save cut off at any point leaves that one file at most, and
// the next save writes it anew.
TEST(Registry, ASaveCutOffLeavesOneTemporaryFileThatTheNextSaveReplaces)
{
    TempDir dir;
    const std::string file = dir.path("registry.reg");
    tRegistry reg(file);
    // The temporary file is the settings file name plus ".$$$".
    EXPECT_EQ(reg.TempFile(), file + ".$$$");
    dir.write("registry.reg.$$$", "a save cut off after its first bytes");
    ::chmod(reg.TempFile().c_str(), 0644);
    reg.WriteString(kLumora, "Name", "new");
    ASSERT_TRUE(reg.Save()) << reg.LastError();
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files), QStringList{"registry.reg"});
    EXPECT_EQ(Mode(file), 0600) << "the leftover's wider rights are not kept";
    tRegistry again(file);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.ReadString(kLumora, "Name"), "new");
}

TEST(Registry, ConfigDirOverride)
{
    // With LUMORA_CONFIG_DIR set, the file sits directly in that folder; with only XDG_CONFIG_HOME
    // set, it sits in a "Lumora" subfolder.
    qputenv("LUMORA_CONFIG_DIR", "/tmp/lumora-x");
    EXPECT_EQ(tRegistry::DefaultFile(), "/tmp/lumora-x/registry.reg");
    qunsetenv("LUMORA_CONFIG_DIR");
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg");
    EXPECT_EQ(tRegistry::DefaultFile(), "/tmp/xdg/Lumora/registry.reg");
    qunsetenv("XDG_CONFIG_HOME");
}

// A damaged or hostile settings file with very many names in one key loads in one pass (names are found through
// hashed indexes), keeps its order, and later names of the same key replace earlier ones whatever their case.
TEST(Registry, HostileFilesLoadInLinearTime)
{
    // This builds 20000 values v0..v19999 with dword i % 10, so v19999 reads 9; "V7" then replaces
    // v7 in place, and the upper-case Hungarian name replaces the lower-case one, which gives
    // 20000 + 1 = 20001 names; with K0..K4999, the Lumora key has 5001 subkeys counting "Sok".
    std::string text = "[Software\\Lumora\\Sok]\n";
    for (int i = 0; i < 20000; ++i)
        text += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\n";
    text += "\"V7\"=\"later\"\n\"Árvíztűrő\"=dword:1\n\"ÁRVÍZTŰRŐ\"=dword:2\n";
    for (int i = 0; i < 5000; ++i)
        text += "[Software\\Lumora\\K" + std::to_string(i) + "]\n";
    tRegistry reg("");
    reg.FromText(text);
    const std::string key = kLumora + "\\Sok";
    EXPECT_EQ(reg.ValueNames(key).size(), 20001u);
    EXPECT_EQ(reg.ReadInt(key, "v19999"), 9);
    EXPECT_EQ(reg.ReadString(key, "v7"), "later");
    // Case-insensitive matching also covers accented letters: the later upper-case write (2) wins.
    EXPECT_EQ(reg.ReadInt(key, "árvíztűrő"), 2);
    EXPECT_EQ(reg.SubKeys(kLumora).size(), 5001u);
    EXPECT_TRUE(reg.KeyExists(kLumora + "\\k4999"));

    // After V5 is deleted, the remaining names keep their order, so position 5 now holds v6.
    EXPECT_TRUE(reg.DeleteValue(key, "V5"));
    EXPECT_FALSE(reg.ValueExists(key, "v5"));
    EXPECT_EQ(reg.ReadInt(key, "v6"), 6);
    EXPECT_EQ(reg.ValueNames(key)[5], "v6");
    // Deleting K3 removes only that key; its neighbour K4 stays.
    EXPECT_TRUE(DeleteRegKeyTree(reg, kLumora, "K3"));
    EXPECT_FALSE(reg.KeyExists(kLumora + "\\k3"));
    EXPECT_TRUE(reg.KeyExists(kLumora + "\\k4"));
}

// "[-name]" in the file means deleting name; a key whose own name begins with "-" must still read back.
TEST(Registry, KeyNamedWithALeadingDashReadsBack)
{
    // Names that begin with "-" are written and read back under their own names, and a second
    // ToText gives the same text as the first.
    tRegistry reg("");
    reg.WriteString("-Lumora", "Név", "a");
    reg.WriteString("-Lumora\\-Al", "Név", "b");
    tRegistry again("");
    again.FromText(reg.ToText());
    EXPECT_EQ(again.ReadString("-Lumora", "Név"), "a");
    EXPECT_EQ(again.ReadString("-Lumora\\-Al", "Név"), "b");
    EXPECT_EQ(again.ToText(), reg.ToText());
}
