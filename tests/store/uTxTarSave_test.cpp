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

// A save of an earlier version cut off between its two renames left the newest text only in the temporary file.
TEST(TxTarSave, ALeftoverBesideAMissingFileIsNeverDeleted)
{
    SaveScene scene;
    QFile::remove(QStr(scene.target));
    scene.dir.write("rend.dia.$$$", "newest, never renamed");
    ASSERT_TRUE(scene.Save("current", DefaultSaveFileOps()).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "current");
    EXPECT_EQ(TempDir::read(scene.backup), "newest, never renamed");
    EXPECT_FALSE(TempDir::exists(scene.temp));
}

TEST(TxTarSave, ALeftoverBesideAnExistingFileIsWrittenAnew)
{
    SaveScene scene;
    scene.dir.write("rend.dia.$$$", "half writ");
    ASSERT_TRUE(scene.Save("new", DefaultSaveFileOps()).Ok());
    EXPECT_EQ(TempDir::read(scene.target), "new");
    EXPECT_EQ(TempDir::read(scene.backup), "old");
}

TEST(TxTarSave, TheNewestCopyIsOfferedOnlyForAMissingFile)
{
    SaveScene scene;
    EXPECT_EQ(LeftoverCopy(scene.target, scene.temp, scene.backup), ""); // the file is there
    QFile::remove(QStr(scene.target));
    EXPECT_EQ(LeftoverCopy(scene.target, scene.temp, scene.backup), scene.backup);
    scene.dir.write("rend.dia.$$$", "newest");
    EXPECT_EQ(LeftoverCopy(scene.target, scene.temp, scene.backup), scene.temp);
    QFile::remove(QStr(scene.backup));
    QFile::remove(QStr(scene.temp));
    EXPECT_EQ(LeftoverCopy(scene.target, scene.temp, scene.backup), "");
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

// A store file that is missing while a save left its copies: loading offers the newest one.
TEST(TxTarSave, AMissingStoreIsOfferedFromItsNewestCopy)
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
