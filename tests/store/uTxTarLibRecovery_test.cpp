// A lost store's recovery under crashes: the store file is missing, its whole backup is there, and a crash in an
// earlier write-back may have left its temporary file cut off. Whatever is killed when, the next start loads the
// whole store and the whole backup is never lost.
#include "store/uTxTarLib.h"

#include "core/uPaths.h"
#include "store/uTxTarSave.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/FailingSaveOps.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A store of songs songs, each of one verse of a few lines; the last line of the last verse tells a whole file.
std::string StoreText(int songs)
{
    std::string text = "NNagy\r\nRN\r\n";
    char id[16];
    for (int s = 1; s <= songs; ++s) {
        std::snprintf(id, sizeof id, "%08X", unsigned(s));
        text += "\r\n>" + std::to_string(s) + ". ének\r\n/1.\r\n#" + id + "\r\n";
        for (int line = 1; line <= 8; ++line)
            text += " Áldjuk az Urat, " + std::to_string(s) + ". ének " + std::to_string(line) +
                    ". sora, dicsérjük őt mindörökké\r\n";
    }
    return text;
}

std::string LastLine(int songs)
{
    return "Áldjuk az Urat, " + std::to_string(songs) + ". ének 8. sora, dicsérjük őt mindörökké";
}

// The scene a crash in a write-back leaves: no store file, the whole backup, and beside it, newer, the
// temporary file cut off at cutAt bytes (none when cutAt is negative).
struct LostStore {
    TempDir dir;
    int songs;
    std::string whole = StoreText(songs);
    std::string store = dir.path("nagy.lmr");
    std::string backup = dir.write("nagy.bak", whole);
    std::string temp = dir.path("nagy.$$$");

    explicit LostStore(int songCount, qsizetype cutAt) : songs(songCount)
    {
        if (cutAt < 0)
            return;
        dir.write("nagy.$$$", whole.substr(0, size_t(cutAt)));
        QFile file(QStr(temp));
        if (file.open(QIODevice::Append))
            file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    }

    // A start answering "Igen" to every question; the questions asked are returned through asked.
    tLoadedStores Start(std::vector<ShownMessage> *asked = nullptr) const
    {
        ScriptedUiScope ui;
        ui.ui.answers = {MsgResult::Yes};
        tLoadedStores loaded = LoadAllStores({dir.path() + "/"});
        if (asked)
            *asked = ui.ui.shown;
        return loaded;
    }

    // The store as a start loads it holds every song whole, and the backup holds its whole text still.
    void ExpectWhole(const tLoadedStores &loaded) const
    {
        ASSERT_EQ(loaded.List.size(), 1u);
        const tKotet &kotet = *loaded.List.front();
        EXPECT_EQ(kotet.Name, "Nagy");
        EXPECT_EQ(kotet.FileName, store);
        ASSERT_EQ(kotet.VersCount(), songs);
        const tVers &last = *kotet.GetVers(songs - 1);
        ASSERT_EQ(last.VersszakCount(), 1);
        ASSERT_EQ(last.GetVersszak(0)->Lines.size(), 8u);
        EXPECT_EQ(last.GetVersszak(0)->Lines.back(), LastLine(songs));
        EXPECT_EQ(TempDir::read(backup), whole) << "the whole backup is never lost";
    }
};

} // namespace

// A cut or an empty temporary file beside the whole backup, answered "Igen": the backup is offered and loaded,
// written back under the store's name, and stays; the next start asks nothing.
TEST(TxTarLibRecovery, TheWholeBackupIsOfferedBeforeACutTemporaryFile)
{
    const int songs = 40;
    for (const qsizetype cutAt : {qsizetype(StoreText(songs).size() * 3 / 5), qsizetype(0)}) {
        SCOPED_TRACE("temporary file cut at " + std::to_string(cutAt));
        const LostStore scene(songs, cutAt);
        std::vector<ShownMessage> asked;
        scene.ExpectWhole(scene.Start(&asked));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0].text.find("\"" + scene.backup + "\""), std::string::npos) << asked[0].text;
        EXPECT_NE(asked[0].text.find("a legutóbbi mentés másolata"), std::string::npos) << asked[0].text;
        ASSERT_TRUE(TempDir::exists(scene.store));

        scene.ExpectWhole(scene.Start(&asked));
        EXPECT_TRUE(asked.empty()) << asked[0].text;
    }
}

// The write-back (the copy loaded under the store's name and saved there) cut off before and after each step of
// its save: the next start answered "Igen" loads the whole store every time.
TEST(TxTarLibRecovery, AWriteBackKilledAtAnyStepLeavesTheWholeStoreForTheNextStart)
{
    const int songs = 40;
    const qsizetype cut = qsizetype(StoreText(songs).size() / 2);
    const auto writeBack = [](const LostStore &scene, tSaveFileOps &ops) {
        tKotet kotet; // as the start does after "Igen"
        EXPECT_TRUE(kotet.Load(scene.backup).Ok());
        kotet.FileName = scene.store;
        kotet.DiskStamp = FileStampOf(scene.store);
        kotet.Modified = true;
        return kotet.Save(ops);
    };
    int steps = 0;
    {
        ScriptedUiScope ui;
        const LostStore scene(songs, cut);
        KillingOps counting;
        ASSERT_TRUE(writeBack(scene, counting).Ok());
        steps = counting.Steps();
    }
    ASSERT_GE(steps, 2);
    for (int step = 0; step < steps; ++step) {
        for (const bool after : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + (after ? " done" : " not done"));
            ScriptedUiScope ui;
            const LostStore scene(songs, cut);
            KillingOps killing(step, after);
            EXPECT_THROW(writeBack(scene, killing), SaveKilled);
            EXPECT_EQ(TempDir::read(scene.backup), scene.whole);
            const bool stored = TempDir::exists(scene.store);
            std::vector<ShownMessage> asked;
            scene.ExpectWhole(scene.Start(&asked));
            if (stored) {
                EXPECT_TRUE(asked.empty()) << asked[0].text;
            } else {
                ASSERT_EQ(asked.size(), 1u) << "the same question again";
                EXPECT_NE(asked[0].text.find("\"" + scene.backup + "\""), std::string::npos) << asked[0].text;
            }
        }
    }
}

// Whether a write of the store has begun: a new file beside its name, or the file itself.
bool WriteBackBegun(const LostStore &scene)
{
    const QStringList names = QDir(QStr(scene.dir.path())).entryList({"nagy.lmr*"}, QDir::Files);
    return !names.isEmpty();
}

// The real start killed again and again on the same folder, with a store of a few MB whose write-back takes tens
// of milliseconds: at moments spread over its whole run, and at moments spread over the write-back itself. Each
// next start still loads the whole store, and the backup keeps its whole text throughout.
TEST(TxTarLibRecovery, StartsKilledDuringTheWriteBackNeverCostTheStore)
{
    const int songs = 4000;
    const std::string child = StdStr(QCoreApplication::applicationDirPath()) + "/store_writeback_child";
    ASSERT_TRUE(TempDir::exists(child)) << child;
    // Runs a start; killed killAfterUs after its start, or after its write-back began when that is set.
    const auto run = [&](const LostStore &scene, qint64 killAfterUs, bool fromWriteBack) {
        QProcess process;
        process.start(QStr(child), {QStr(scene.dir.path() + "/")});
        EXPECT_TRUE(process.waitForStarted(10000));
        if (fromWriteBack) {
            while (!WriteBackBegun(scene) && !process.waitForFinished(0))
                QThread::usleep(100);
        }
        if (killAfterUs >= 0) {
            QThread::usleep(static_cast<unsigned long>(killAfterUs));
            process.kill(); // SIGKILL: nothing of the program runs after it
        }
        EXPECT_TRUE(Ends(process, 60000));
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };

    // One start not killed gives the spans the kills are spread over.
    qint64 runUs = 0;
    qint64 writeUs = 0;
    const auto measure = [&] {
        const LostStore scene(songs, qsizetype(StoreText(songs).size() / 3));
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(QStr(child), {QStr(scene.dir.path() + "/")});
        ASSERT_TRUE(process.waitForStarted(10000));
        while (!WriteBackBegun(scene) && !process.waitForFinished(0))
            QThread::usleep(100);
        const qint64 begun = timer.nsecsElapsed() / 1000;
        ASSERT_TRUE(Ends(process, 60000));
        runUs = timer.nsecsElapsed() / 1000;
        writeUs = runUs - begun;
        ASSERT_EQ(process.exitCode(), 0);
        scene.ExpectWhole(scene.Start());
    };
    ASSERT_NO_FATAL_FAILURE(measure());

    const LostStore scene(songs, qsizetype(StoreText(songs).size() / 3));
    // Two rounds of each kind at least. Whether a kill lands before or after the write-back's end depends on the
    // machine's pace, and a busy disk makes each sync take from a millisecond to a second: the rounds go on, each
    // with the spans measured again, until some starts got through and some were killed before, within a bound.
    const int round = 32;
    const int minKills = 2 * round;
    const int maxKills = 10 * round;
    int kills = 0;
    int written = 0;
    while (kills < minKills || ((written == 0 || written == kills) && kills < maxKills)) {
        SCOPED_TRACE("kill " + std::to_string(kills));
        if (kills > 0 && kills % round == 0) {
            ASSERT_NO_FATAL_FAILURE(measure());
        }
        // Each round goes from a little past the end of the spans down to their first fifteenth.
        const int slot = 16 - kills / 2 % 16;
        const bool fromWriteBack = kills % 2 == 1;
        const bool ended = run(scene, (fromWriteBack ? writeUs : runUs) * slot / 15, fromWriteBack);
        ++kills;
        // A machine grown busier since the measured start runs the starts slower: one killed before its end even
        // past the end of its span has the spans measured again, so that the kills still reach past the end.
        if (slot == 16 && !ended) {
            ASSERT_NO_FATAL_FAILURE(measure());
        }
        EXPECT_EQ(TempDir::read(scene.backup), scene.whole) << "the whole backup is never lost";
        if (TempDir::exists(scene.store)) {
            ++written;
            tKotet kotet;
            ASSERT_TRUE(kotet.Load(scene.store).Ok());
            ASSERT_EQ(kotet.VersCount(), songs) << "a store at its name is whole";
            EXPECT_EQ(kotet.GetVers(songs - 1)->GetVersszak(0)->Lines.back(), LastLine(songs));
            ASSERT_TRUE(QFile::remove(QStr(scene.store))); // lost again, as at first
        }
    }
    std::vector<ShownMessage> asked;
    scene.ExpectWhole(scene.Start(&asked));
    const std::string spans = std::to_string(kills) + " kills, last spans " + std::to_string(runUs) + " us (start), " +
                              std::to_string(writeUs) + " us (write-back)";
    EXPECT_GT(written, 0) << "some starts got through the write-back; " << spans;
    EXPECT_LT(written, kills) << "some starts were killed before their write-back ended; " << spans;
}
