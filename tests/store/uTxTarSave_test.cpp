#include "store/uTxTarSave.h"

#include "platform/uRegularFile.h"
#include "store/uDiaWriter.h"
#include "store/uTxTar.h"
#include "store/uTxTarLib.h"
#include "tests/support/FailingSaveOps.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <unistd.h>
#include <sys/stat.h>

namespace {

// A file system without second names for a file (a FAT USB stick).
struct NoLinks : tSaveFileOps {
    bool Link(const std::string &, const std::string &) override { return false; }
};

// One save of "new" over a file holding "old", with an older backup beside it.
struct SaveScene {
    TempDir dir;
    std::string target = dir.write("rend.dia", "old");
    std::string temp = dir.path("rend.dia.$$$");
    std::string backup = dir.write("rend.dia.bak", "older");

    tResult Save(const std::string &text, tSaveFileOps &ops) { return ReplaceFileSafely(target, temp, backup, text, ops); }
};

int StepsOfAWholeSave()
{
    SaveScene scene;
    KillingOps counting;
    EXPECT_TRUE(scene.Save("new", counting).Ok());
    return counting.Steps();
}

} // namespace

// The save is cut off before and after each of its steps (writing the temporary file, removing the older backup,
// linking the backup, renaming into place, syncing the folder): the name holds the old or the new text every time,
// and the next save goes through and keeps a whole backup.
TEST(TxTarSave, AKillAtAnyStepLeavesTheOldOrTheNewFileUnderItsName)
{
    const int steps = StepsOfAWholeSave();
    ASSERT_GE(steps, 4);
    for (int step = 0; step < steps; ++step) {
        for (const bool after : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + (after ? " done" : " not done"));
            SaveScene scene;
            KillingOps killing(step, after);
            EXPECT_THROW(scene.Save("new", killing), SaveKilled);
            const std::string left = TempDir::read(scene.target);
            EXPECT_TRUE(left == "old" || left == "new") << left;
            if (QFileInfo::exists(QStr(scene.backup))) {
                const std::string backup = TempDir::read(scene.backup);
                EXPECT_TRUE(backup == "older" || backup == "old") << backup;
            }

            // Reopening finds a whole file; saving again replaces it and keeps the previous one.
            ASSERT_TRUE(scene.Save("newest", DefaultSaveFileOps()).Ok());
            EXPECT_EQ(TempDir::read(scene.target), "newest");
            EXPECT_EQ(TempDir::read(scene.backup), left);
            EXPECT_FALSE(TempDir::exists(scene.temp));
        }
    }
}

TEST(TxTarSave, TheBackupIsASecondNameOfTheOldFile)
{
    SaveScene scene;
    struct stat before {};
    ASSERT_EQ(::stat(scene.target.c_str(), &before), 0);
    ASSERT_TRUE(scene.Save("new", DefaultSaveFileOps()).Ok());
    struct stat backup {};
    ASSERT_EQ(::stat(scene.backup.c_str(), &backup), 0);
    EXPECT_EQ(backup.st_ino, before.st_ino); // the old file itself, never moved away from its name
    EXPECT_EQ(TempDir::read(scene.target), "new");
    EXPECT_EQ(TempDir::read(scene.backup), "old");
}

TEST(TxTarSave, WithoutHardLinksTheBackupIsACopy)
{
    SaveScene scene;
    NoLinks ops;
    ASSERT_TRUE(scene.Save("new", ops).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "new");
    EXPECT_EQ(TempDir::read(scene.backup), "old");
}

// The copy takes the backup's name in one step, so the older backup stays until then: a kill at any step leaves a
// whole backup under its name.
TEST(TxTarSave, WithoutHardLinksAKillAtAnyStepLeavesAWholeBackup)
{
    struct NoLinksKilling : KillingOps {
        using KillingOps::KillingOps;
        bool Link(const std::string &, const std::string &) override { return false; }
    };
    int steps = 0;
    {
        SaveScene scene;
        NoLinksKilling counting;
        ASSERT_TRUE(scene.Save("new", counting).Ok());
        steps = counting.Steps();
    }
    for (int step = 0; step < steps; ++step) {
        for (const bool after : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + (after ? " done" : " not done"));
            SaveScene scene;
            NoLinksKilling killing(step, after);
            EXPECT_THROW(scene.Save("new", killing), SaveKilled);
            ASSERT_TRUE(TempDir::exists(scene.backup));
            const std::string backup = TempDir::read(scene.backup);
            EXPECT_TRUE(backup == "older" || backup == "old") << backup;
        }
    }
}

// The backup's name takes the old file in one step also where an older backup is another name of that file
// already (a save killed after making it), and no second name is left beside it.
TEST(TxTarSave, ABackupThatIsTheOldFileAlreadyLeavesNoExtraName)
{
    SaveScene scene;
    QFile::remove(QStr(scene.backup));
    ASSERT_EQ(::link(scene.target.c_str(), scene.backup.c_str()), 0);
    ASSERT_TRUE(scene.Save("new", DefaultSaveFileOps()).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "new");
    EXPECT_EQ(TempDir::read(scene.backup), "old");
    EXPECT_EQ(QDir(QStr(scene.dir.path())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"rend.dia", "rend.dia.bak"}));
}

TEST(TxTarSave, ATargetThatIsNoRegularFileIsAnErrorAndStaysAsItIs)
{
    SaveScene scene;
    const std::string folder = scene.dir.path("mappa");
    QDir().mkpath(QStr(folder + "/benne"));
    const tResult r = ReplaceFileSafely(folder, folder + ".$$$", folder + ".bak", "new", DefaultSaveFileOps());
    EXPECT_EQ(r.Code, tResultCode::NotAFile);
    EXPECT_NE(r.Message.find("nem közönséges fájl (például mappa)"), std::string::npos) << r.Message;
    EXPECT_TRUE(QFileInfo(QStr(folder + "/benne")).isDir());
    EXPECT_FALSE(TempDir::exists(folder + ".bak"));
    EXPECT_FALSE(TempDir::exists(folder + ".$$$"));
}

// A file gone missing while a save left copies of it (a backup, a temporary file a crash may have cut off): the
// next save gives the name the new text by way of a file of its own and leaves both copies as they are, so that a
// crash in that save costs no copy; the temporary file never takes the name.
struct MissingTargetCase {
    const char *name;
    const char *backup; // nullptr: none
    const char *temp;
    const char *offered; // the copy a start offers: "backup", "temp" or ""
};

void PrintTo(const MissingTargetCase &c, std::ostream *os) { *os << c.name; }

class TxTarSaveMissing : public ::testing::TestWithParam<MissingTargetCase> {
protected:
    // The scene with the target missing; the copy offered, by its bytes.
    std::string Scene(SaveScene &scene) const
    {
        const MissingTargetCase &c = GetParam();
        QFile::remove(QStr(scene.target));
        QFile::remove(QStr(scene.backup));
        if (c.backup)
            scene.dir.write("rend.dia.bak", c.backup);
        if (c.temp)
            scene.dir.write("rend.dia.$$$", c.temp);
        const std::string offered = LeftoverCopy(scene.target, scene.temp, scene.backup);
        EXPECT_EQ(offered, std::string(c.offered) == "backup" ? scene.backup
                           : std::string(c.offered) == "temp" ? scene.temp
                                                              : std::string());
        return offered.empty() ? std::string() : TempDir::read(offered);
    }
    void ExpectCopiesKept(const SaveScene &scene) const
    {
        const MissingTargetCase &c = GetParam();
        EXPECT_EQ(TempDir::exists(scene.backup), c.backup != nullptr);
        EXPECT_EQ(TempDir::read(scene.backup), c.backup ? c.backup : "");
        EXPECT_EQ(TempDir::read(scene.temp), c.temp ? c.temp : "");
    }
};

TEST_P(TxTarSaveMissing, TheNewTextTakesTheNameAndEveryCopyStays)
{
    SaveScene scene;
    Scene(scene);
    ASSERT_TRUE(scene.Save("current", DefaultSaveFileOps()).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "current");
    ExpectCopiesKept(scene);
    EXPECT_EQ(QDir(QStr(scene.dir.path())).entryList(QDir::Files | QDir::Hidden).size(),
              1 + (GetParam().backup ? 1 : 0) + (GetParam().temp ? 1 : 0))
        << "nothing else is left beside them";

    // The next save is an ordinary one: the leftover goes, the file that was whole becomes the backup.
    ASSERT_TRUE(scene.Save("next", DefaultSaveFileOps()).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "next");
    EXPECT_EQ(TempDir::read(scene.backup), "current");
    EXPECT_FALSE(TempDir::exists(scene.temp));
}

// Cut off before and after each step: the name holds the whole new text, or it is still missing and the start
// offers the same copy with the same bytes as before the save.
TEST_P(TxTarSaveMissing, AKillAtAnyStepLeavesTheNewFileOrTheSameCopy)
{
    int steps = 0;
    {
        SaveScene scene;
        Scene(scene);
        KillingOps counting;
        ASSERT_TRUE(scene.Save("current", counting).Ok());
        steps = counting.Steps();
    }
    ASSERT_GE(steps, 2);
    for (int step = 0; step < steps; ++step) {
        for (const bool after : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + (after ? " done" : " not done"));
            SaveScene scene;
            const std::string copy = Scene(scene);
            KillingOps killing(step, after);
            EXPECT_THROW(scene.Save("current", killing), SaveKilled);
            ExpectCopiesKept(scene);
            if (TempDir::exists(scene.target)) {
                EXPECT_EQ(TempDir::read(scene.target), "current");
            } else {
                const std::string offered = LeftoverCopy(scene.target, scene.temp, scene.backup);
                EXPECT_EQ(offered.empty() ? std::string() : TempDir::read(offered), copy);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    TxTarSave, TxTarSaveMissing,
    ::testing::Values(MissingTargetCase{"BackupAndACutTemporaryFile", "whole older text", "newer but cu", "backup"},
                      MissingTargetCase{"BackupAndAnEmptyTemporaryFile", "whole older text", "", "backup"},
                      MissingTargetCase{"OnlyTheBackup", "whole older text", nullptr, "backup"},
                      MissingTargetCase{"OnlyATemporaryFile", nullptr, "the only cop", "temp"},
                      MissingTargetCase{"NoCopy", nullptr, nullptr, ""}),
    [](const ::testing::TestParamInfo<MissingTargetCase> &info) { return std::string(info.param.name); });

// A file put whole under a name of its own that a kill left behind before its rename is removed by the next such
// write, so that none piles up; a folder of that name is no leftover and stays.
TEST(TxTarSave, APutFileKilledBeforeItsRenameLeavesNothingThatPilesUp)
{
    SaveScene scene;
    QFile::remove(QStr(scene.target));
    const std::string leftover = NewCopyPath(scene.target);
    const std::string folder = NewCopyPath(scene.target);
    ASSERT_TRUE(QFile(QStr(leftover)).open(QIODevice::WriteOnly));
    QDir().mkpath(QStr(folder));
    ASSERT_TRUE(scene.Save("current", DefaultSaveFileOps()).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "current");
    EXPECT_FALSE(TempDir::exists(leftover));
    EXPECT_TRUE(QFileInfo(QStr(folder)).isDir());
}

// A backup's second name that a kill left before its rename (the old file under the program's own name beside the
// backup) is removed by the next save's backup; the backup then holds the file it replaced.
TEST(TxTarSave, ABackupLinkKilledBeforeItsRenameLeavesNothingThatPilesUp)
{
    SaveScene scene;
    const std::string leftover = NewCopyPath(scene.backup);
    ASSERT_EQ(::link(scene.target.c_str(), leftover.c_str()), 0);
    ASSERT_TRUE(scene.Save("new", DefaultSaveFileOps()).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "new");
    EXPECT_EQ(TempDir::read(scene.backup), "old");
    EXPECT_EQ(QDir(QStr(scene.dir.path())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"rend.dia", "rend.dia.bak"}));
}

// Names people give their own copies of a file begin as the program's temporary copies do: every one beside every
// name a save writes keeps its bytes, and nothing else is left beside them.
struct OwnCopiesCase {
    const char *name;
    std::vector<std::string> written; // the names the save writes or keeps; each gets the person's copies beside it
    std::function<void(TempDir &)> save;
};

void PrintTo(const OwnCopiesCase &c, std::ostream *os) { *os << c.name; }

const std::vector<std::string> kOwnCopySuffixes = {".backup", ".241224", ".a1B2c3", ".régi", ".~lumora"};

std::string OwnCopyText(const std::string &name)
{
    return "a person's own copy: " + name;
}

// A store of one verse with a sound file, so that its side file is written as well.
std::unique_ptr<tKotet> StoreWithASound(TempDir &dir, const std::string &name)
{
    auto store = std::make_unique<tKotet>();
    store->FileName = dir.path(name + ".lmr");
    store->Name = "Saját";
    auto song = std::make_unique<tVers>();
    song->Name = "Ének";
    auto verse = std::make_unique<tVersszak>();
    verse->SetId(1);
    verse->Lines = {"első sor"};
    verse->SetSoundFile(dir.path("hang.mp3"));
    song->AddVersszak(std::move(verse));
    store->AddVers(std::move(song));
    return store;
}

class TxTarSaveOwnCopies : public ::testing::TestWithParam<OwnCopiesCase> {};

TEST_P(TxTarSaveOwnCopies, KeepTheirBytesAndNothingIsLeftBesideThem)
{
    ScriptedUiScope ui;
    ui.ui.answers = {MsgResult::Yes};
    TempDir dir;
    std::map<std::string, std::string> own; // name, bytes
    std::set<std::string> written(GetParam().written.begin(), GetParam().written.end());
    for (const std::string &name : written)
        for (const std::string &suffix : kOwnCopySuffixes)
            own[name + suffix] = dir.write(name + suffix, OwnCopyText(name + suffix));
    GetParam().save(dir);
    for (const auto &[name, path] : own) {
        ASSERT_TRUE(TempDir::exists(path)) << name;
        EXPECT_EQ(TempDir::read(path), OwnCopyText(name));
    }
    for (const QString &entry : QDir(QStr(dir.path())).entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(own.count(StdStr(entry)) || written.count(StdStr(entry))) << StdStr(entry) << " is left";
}

INSTANTIATE_TEST_SUITE_P(
    TxTarSave, TxTarSaveOwnCopies,
    ::testing::Values(
        OwnCopiesCase{"ANewSongOrder", {"rend.dia", "rend.dia.bak", "rend.dia.$$$"},
                      [](TempDir &dir) {
                          tTxList list;
                          ASSERT_TRUE(SaveDia(dir.path("rend.dia"), list, tCommonProperties(), {}).Ok());
                          ASSERT_TRUE(SaveDia(dir.path("rend.dia"), list, tCommonProperties(), {}).Ok());
                      }},
        OwnCopiesCase{"ANewStore", {"uj.lmr", "uj.bak", "uj.$$$", "uj.lmz", "uj.zbk"},
                      [](TempDir &dir) { ASSERT_TRUE(StoreWithASound(dir, "uj")->Save().Ok()); }},
        OwnCopiesCase{"AStoreSavedTwice", {"enek.lmr", "enek.bak", "enek.$$$", "enek.lmz", "enek.zbk"},
                      [](TempDir &dir) {
                          const auto store = StoreWithASound(dir, "enek");
                          for (int save = 0; save < 3; ++save)
                              ASSERT_TRUE(store->Save().Ok());
                      }},
        OwnCopiesCase{"AStoreSavedTwiceWithoutSecondNames",
                      {"enek.lmr", "enek.bak", "enek.$$$", "enek.lmz", "enek.zbk"},
                      [](TempDir &dir) {
                          const auto store = StoreWithASound(dir, "enek");
                          NoLinks ops;
                          for (int save = 0; save < 3; ++save)
                              ASSERT_TRUE(store->Save(ops).Ok());
                      }},
        OwnCopiesCase{"ALostStoreWrittenBack", {"nagy.lmr", "nagy.bak"},
                      [](TempDir &dir) {
                          dir.write("nagy.bak", ">Régi\r\n#00000001\r\n x\r\n");
                          const tLoadedStores loaded = LoadAllStores({dir.path() + "/"});
                          ASSERT_EQ(loaded.List.front()->FileName, dir.path("nagy.lmr"));
                          ASSERT_TRUE(TempDir::exists(dir.path("nagy.lmr")));
                      }}),
    [](const ::testing::TestParamInfo<OwnCopiesCase> &info) { return std::string(info.param.name); });

TEST(TxTarSave, ALeftoverBesideAnExistingFileIsWrittenAnew)
{
    SaveScene scene;
    scene.dir.write("rend.dia.$$$", "half writ");
    ASSERT_TRUE(scene.Save("new", DefaultSaveFileOps()).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "new");
    EXPECT_EQ(TempDir::read(scene.backup), "old");
}

// The backup was a whole file under the name; a temporary file may be a save cut off while writing, newer or not,
// so it is offered only when there is no backup.
TEST(TxTarSave, TheBackupIsOfferedBeforeATemporaryFile)
{
    SaveScene scene;
    EXPECT_EQ(LeftoverCopy(scene.target, scene.temp, scene.backup), ""); // the file is there
    QFile::remove(QStr(scene.target));
    EXPECT_EQ(LeftoverCopy(scene.target, scene.temp, scene.backup), scene.backup);
    scene.dir.write("rend.dia.$$$", "newer, maybe cut");
    EXPECT_EQ(LeftoverCopy(scene.target, scene.temp, scene.backup), scene.backup);
    QFile::remove(QStr(scene.backup));
    EXPECT_EQ(LeftoverCopy(scene.target, scene.temp, scene.backup), scene.temp);
    QFile::remove(QStr(scene.temp));
    EXPECT_EQ(LeftoverCopy(scene.target, scene.temp, scene.backup), "");

    EXPECT_NE(LeftoverCopyText(scene.backup).find("a legutóbbi mentés másolata"), std::string::npos);
    EXPECT_NE(LeftoverCopyText(scene.temp).find("félbeszakadt mentés fájlja, a vége hiányozhat"), std::string::npos);
}

// A whole store save (the store file, then its side file) cut off at any step: reopening the store gives its old
// or its new text, and its links, never an empty or missing store.
TEST(TxTarSave, AStoreReopensWholeAfterAKillAtAnyStep)
{
    ScriptedUiScope ui;
    const auto scene = [](TempDir &dir) {
        dir.write("kotet.lmz", "z00000001 regi.mp3\r\n");
        auto store = std::make_unique<tKotet>();
        EXPECT_TRUE(store->Load(dir.write("kotet.lmr", ">A\r\n#00000001\r\n regi\r\n")).Ok());
        store->GetVers(0)->GetVersszak(0)->Lines = {"uj"};
        store->GetVers(0)->GetVersszak(0)->SetSoundFile(dir.path("uj.mp3"));
        return store;
    };
    int steps = 0;
    {
        TempDir dir;
        KillingOps counting;
        ASSERT_TRUE(scene(dir)->Save(counting).Ok());
        steps = counting.Steps();
    }
    for (int step = 0; step < steps; ++step) {
        for (const bool after : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + (after ? " done" : " not done"));
            TempDir dir;
            auto store = scene(dir);
            KillingOps killing(step, after);
            EXPECT_THROW(store->Save(killing), SaveKilled);
            tKotet reopened;
            ASSERT_TRUE(reopened.Load(dir.path("kotet.lmr")).Ok());
            ASSERT_EQ(reopened.VersCount(), 1);
            const tVersszak &verse = *reopened.GetVers(0)->GetVersszak(0);
            ASSERT_EQ(verse.Lines.size(), 1u);
            EXPECT_TRUE(verse.Lines[0] == "regi" || verse.Lines[0] == "uj") << verse.Lines[0];
            EXPECT_TRUE(verse.SoundFile() == dir.path("regi.mp3") || verse.SoundFile() == dir.path("uj.mp3"))
                << verse.SoundFile();
        }
    }
}

// A store file that is missing while a save left its backup: loading offers it.
TEST(TxTarSave, AMissingStoreIsOfferedFromItsBackup)
{
    TempDir dir;
    dir.write("kotet.bak", ">Régi\r\n#00000001\r\n x\r\n");
    for (const int answer : {MsgResult::No, MsgResult::Yes}) { // Yes writes the store back: last
        ScriptedUiScope ui;
        ui.ui.answers = {answer};
        const tLoadedStores loaded = LoadAllStores({dir.path()});
        ASSERT_EQ(ui.ui.shown.size(), 1u);
        EXPECT_NE(ui.ui.shown[0].text.find(dir.path("kotet.bak")), std::string::npos) << ui.ui.shown[0].text;
        const tKotet &store = *loaded.List.front();
        if (answer == MsgResult::Yes) {
            ASSERT_EQ(store.VersCount(), 1);
            EXPECT_EQ(store.GetVers(0)->Name, "Régi");
            EXPECT_EQ(store.FileName, dir.path("kotet.lmr")); // saved back under its own name
            EXPECT_FALSE(store.Modified);
            EXPECT_TRUE(TempDir::exists(dir.path("kotet.lmr")));
        } else {
            EXPECT_EQ(store.FileName, ""); // only the empty stand-in store
        }
    }
}
