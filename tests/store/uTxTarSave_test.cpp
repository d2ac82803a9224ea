#include "store/uTxTarSave.h"

#include "store/uTxTar.h"
#include "store/uTxTarLib.h"
#include "tests/support/FailingSaveOps.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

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
    ASSERT_GE(steps, 5);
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
    struct NoLinks : tSaveFileOps {
        bool Link(const std::string &, const std::string &) override { return false; }
    } ops;
    ASSERT_TRUE(scene.Save("new", ops).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "new");
    EXPECT_EQ(TempDir::read(scene.backup), "old");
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
    scene.dir.write("rend.dia.Ab12Cd", "killed before its rename");
    QDir().mkpath(QStr(scene.dir.path("rend.dia.Zz99Zz")));
    ASSERT_TRUE(scene.Save("current", DefaultSaveFileOps()).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "current");
    EXPECT_FALSE(TempDir::exists(scene.dir.path("rend.dia.Ab12Cd")));
    EXPECT_TRUE(QFileInfo(QStr(scene.dir.path("rend.dia.Zz99Zz"))).isDir());
}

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
