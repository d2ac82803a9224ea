// Stores read on worker threads: whatever the number of threads, the loaded list, the saved files and every
// message are those of reading the files one by one.
#include "store/uTxTarLib.h"

#include "core/uPaths.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

using tFiles = std::map<std::string, std::string>; // path under the test folder -> bytes ("->target": a link)

struct LoadCase {
    const char *name;
    tFiles files;
    size_t stores;   // in the loaded list, besides the fillers
    size_t failures;
};

// Good stores around each case, so that several files are in flight at once.
tFiles Fillers()
{
    tFiles files;
    for (int i = 0; i < 6; ++i) {
        char id[9];
        std::snprintf(id, sizeof id, "%08X", 0xF000 + i);
        files["stores/f" + std::to_string(i) + ".lmr"] =
            "NTár " + std::to_string(i) + "\r\nS" + std::to_string(i % 2) + "\r\n>Dal\r\n/1.\r\n#" + id + "\r\n sor\r\n";
    }
    files["stores/f3.lmz"] = "B..\\hangok\r\nz0000F003 dal.mp3\r\ni0000F003 250\r\n";
    files["hangok/DAL.MP3"] = "mp3";
    return files;
}

const LoadCase kCases[] = {
    {"Broken", {{"stores/broken.lmr", "->/proc/self/mem"}}, 0, 1}, // opens, but reading fails
    {"Empty", {{"stores/empty.lmr", ""}}, 1, 0},
    {"Latin2", {{"stores/latin.lmr", "N\xC9nekt\xE1r \xF5si\r\n>D\xE1l\r\n#00000A01\r\n sz\xF5l\xF5 \xFB\r\n"}}, 1, 0},
    {"DuplicateIds",
     {{"stores/d1.lmr", "NElső\r\n>Dal\r\n#00000B01\r\n egy\r\n"},
      {"stores/d2.lmr", "NMásodik\r\n>Dal\r\n#00000B01\r\n kettő\r\n#0000F001\r\n három\r\n"}},
     2, 0},
    {"MissingWithLeftover", {{"stores/gone.bak", ">Régi\r\n#00000C01\r\n x\r\n"}}, 1, 0},
    {"SideFileInAnotherCase",
     {{"stores/linked.lmr", "NLinkelt\r\n>Dal\r\n#00000D01\r\n a\r\n"},
      {"stores/LINKED.LMZ", "Z00000D01 Kepek\\Kep.jpg\r\nf00000D01 kepek\\KEP.JPG\r\n"},
      {"stores/kepek/kep.JPG", "jpg"}},
     1, 0},
    {"MissingSideFile", {{"stores/plain.lmr", "NSima\r\n>Dal\r\n#00000E01\r\n a\r\n"}}, 1, 0},
    {"SameNameInBothFolders",
     {{"program/twice.lmr", "NProgramé\r\n>Dal\r\n#00000E11\r\n a\r\n"},
      {"stores/TWICE.LMR", "NTárolóé\r\n>Dal\r\n#00000E12\r\n b\r\n"}},
     1, 0},
    {"AllTogether", {}, 0, 0}, // filled below with every case's files
};

class TxTarLibParallel : public ::testing::TestWithParam<LoadCase> {};

tFiles CaseFiles(const LoadCase &c)
{
    tFiles files = Fillers();
    const bool all = std::string(c.name) == "AllTogether";
    for (const LoadCase &other : kCases)
        if (all || std::string(other.name) == c.name)
            files.insert(other.files.begin(), other.files.end());
    return files;
}

void WriteFiles(const TempDir &dir, const tFiles &files)
{
    QDir(QStr(dir.path("run"))).removeRecursively();
    QDir().mkpath(QStr(dir.path("run/program")));
    QDir().mkpath(QStr(dir.path("run/stores")));
    for (const auto &[name, bytes] : files) {
        if (bytes.rfind("->", 0) == 0)
            ASSERT_TRUE(QFile::link(QStr(bytes.substr(2)), QStr(dir.path("run/" + name))));
        else
            dir.write("run/" + name, bytes);
    }
}

// Everything a load leaves behind, as text: the list, the failures, the splash steps, the boxes shown and every
// file of the folders.
std::string LoadAndDescribe(const TempDir &dir, const tFiles &files, unsigned workers)
{
    WriteFiles(dir, files);
    std::ostringstream out;
    ScriptedUiScope ui;
    ui.ui.answers = {MsgResult::Yes}; // load the leftover copy
    const tLoadedStores loaded = LoadAllStores(
        {dir.path("run/program") + "/", dir.path("run/stores") + "/"},
        [&](int percent, const std::string &text) { out << "progress " << percent << ' ' << text << '\n'; }, workers);
    for (const auto &store : loaded.List) {
        out << "store " << store->FileName << " | " << store->Name << " | " << store->SortNo << " | "
            << store->Modified << '\n';
        for (int s = 0; s < store->VersCount(); ++s) {
            const tVers &song = *store->GetVers(s);
            out << " song " << song.Name << " | " << song.SoundFile() << " | " << song.FotoFile() << '\n';
            for (int v = 0; v < song.VersszakCount(); ++v) {
                const tVersszak &verse = *song.GetVersszak(v);
                out << "  verse " << verse.Id << ' ' << verse.Name << " | " << verse.SoundFile() << " | "
                    << verse.FotoFile() << " | " << verse.ForwardMSec << '\n';
                for (const std::string_view line : verse.Lines)
                    out << "   " << line << '\n';
            }
        }
    }
    for (const tResult &failure : loaded.Failures)
        out << "failure " << static_cast<int>(failure.Code) << ' ' << failure.Message << '\n';
    for (const ShownMessage &box : ui.ui.shown)
        out << "box " << box.caption << ' ' << box.text << '\n';
    QDirIterator it(QStr(dir.path("run")), QDir::Files, QDirIterator::Subdirectories);
    std::map<std::string, std::string> after;
    while (it.hasNext()) {
        const std::string file = StdStr(it.next());
        after[file] = QFileInfo(QStr(file)).isSymLink() ? "link" : TempDir::read(file);
    }
    for (const auto &[file, bytes] : after)
        out << "file " << file << '\n' << bytes << '\n';
    return out.str();
}

} // namespace

TEST_P(TxTarLibParallel, GivesWhatAOneByOneLoadGives)
{
    const LoadCase &c = GetParam();
    const tFiles files = CaseFiles(c);
    TempDir dir;
    const std::string serial = LoadAndDescribe(dir, files, 1);
    for (const unsigned workers : {2u, 8u, 64u})
        EXPECT_EQ(LoadAndDescribe(dir, files, workers), serial) << workers << " workers";

    // Not two empty loads: the fillers, the case's stores and its failures are there.
    WriteFiles(dir, files);
    ScriptedUiScope ui;
    ui.ui.answers = {MsgResult::Yes};
    const tLoadedStores loaded = LoadAllStores({dir.path("run/program") + "/", dir.path("run/stores") + "/"});
    if (std::string(c.name) != "AllTogether") {
        EXPECT_EQ(loaded.List.size(), 6 + c.stores);
        EXPECT_EQ(loaded.Failures.size(), c.failures);
    } else {
        EXPECT_EQ(loaded.List.size(), 14u);
        EXPECT_EQ(loaded.Failures.size(), 1u);
    }
    EXPECT_EQ(FindVerseById(loaded.List, 0xF003)->SoundFile(), dir.path("run/hangok/DAL.MP3"));
}

INSTANTIATE_TEST_SUITE_P(Folders, TxTarLibParallel, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A side file written in another case is found, and so are the files it names, through the load's listings.
TEST(TxTarLibLoad, SideFileInAnotherCaseIsRead)
{
    TempDir dir;
    WriteFiles(dir, CaseFiles(kCases[5]));
    const tLoadedStores loaded = LoadAllStores({dir.path("run/program") + "/", dir.path("run/stores") + "/"});
    const tVersszak *verse = FindVerseById(loaded.List, 0xD01);
    ASSERT_NE(verse, nullptr);
    EXPECT_EQ(verse->Song->SoundFile(), dir.path("run/stores/kepek/kep.JPG"));
    EXPECT_EQ(verse->FotoFile(), dir.path("run/stores/kepek/kep.JPG"));
}

// The listings live for one load: a side file made after a load is read by the next.
TEST(TxTarLibLoad, EachLoadListsTheFoldersAfresh)
{
    TempDir dir;
    WriteFiles(dir, CaseFiles(kCases[6]));
    EXPECT_EQ(FindVerseById(LoadAllStores({dir.path("run/stores") + "/"}).List, 0xE01)->SoundFile(), "");
    dir.write("run/stores/PLAIN.LMZ", "z00000E01 dal.mp3\r\n");
    dir.write("run/stores/Dal.mp3", "mp3");
    EXPECT_EQ(FindVerseById(LoadAllStores({dir.path("run/stores") + "/"}).List, 0xE01)->SoundFile(),
              dir.path("run/stores/Dal.mp3"));
}

// A caller that leaves by an exception (here the splash) finds every worker stopped and joined.
TEST(TxTarLibLoad, AnExceptionOfTheCallerStopsTheWorkers)
{
    TempDir dir;
    WriteFiles(dir, CaseFiles(kCases[8]));
    int steps = 0;
    const auto progress = [&](int, const std::string &) {
        if (++steps == 3)
            throw std::runtime_error("splash gone");
    };
    EXPECT_THROW(LoadAllStores({dir.path("run/stores") + "/"}, progress, 8), std::runtime_error);
    EXPECT_EQ(steps, 3);
}
