/*
 * Tests a link's outgoing queue. tNQBuffer is one slot that keeps only the newest message, and
 * tNetSlots holds one slot per frame kind and hands them out in kNetSendOrder. tNetThread runs a
 * worker that takes messages from its slots and writes them as .LNF files into a folder that may
 * be shared. The thread tests poll the folder with WaitFor, since the writes happen on the worker.
 * Reset stops a running copy and drops queued messages, and a folder that refuses writes is
 * retried.
 */
#include "links/uNetQueue.h"

#include "tests/support/TempDir.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QByteArray Bytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

bool WaitFor(const std::function<bool()> &done, int ms = 5000)
{
    // Polls through Qt's event loop for up to 5 seconds and returns false on timeout, which the
    // ASSERTs turn into a failure.
    return QTest::qWaitFor(done, ms);
}

TEST(uNetQueue, ASlotKeepsOnlyTheNewestMessage)
{
    tNQBuffer slot;
    EXPECT_TRUE(slot.IsEmpty());
    // Take on an empty slot gives nothing.
    EXPECT_FALSE(slot.Take());
    slot.Put({Bytes("old"), 0});
    slot.Put({Bytes("new"), 0});
    EXPECT_FALSE(slot.IsEmpty());
    EXPECT_EQ(slot.Take()->Bytes, "new");
    EXPECT_TRUE(slot.IsEmpty());

    // An empty message is still a message (the size query's file is empty).
    slot.Put({QByteArray(), 0});
    ASSERT_TRUE(slot.Take());

    // A message goes back only while nothing newer arrived.
    EXPECT_TRUE(slot.PutBack({Bytes("again"), 0}));
    slot.Put({Bytes("newer"), 0});
    EXPECT_FALSE(slot.PutBack({Bytes("again"), 0}));
    EXPECT_EQ(slot.Take()->Bytes, "newer");
}

TEST(uNetQueue, SlotsAreServedStateFirstThenTextPictureBlankAndSizes)
{
    tNetSlots queue;
    // Put in the reverse of the serving order, so the result shows that order follows kind, not
    // arrival.
    for (tNetKind kind : {tNetKind::AskSize, tNetKind::ScrSize, tNetKind::Blank, tNetKind::Pic, tNetKind::Text,
                          tNetKind::State})
        queue.Slot(kind).Put({Bytes(std::to_string(int(kind))), 0});
    std::vector<tNetKind> order;
    while (auto next = queue.TakeNext())
        order.push_back(next->first);
    EXPECT_EQ(order, std::vector<tNetKind>(std::begin(kNetSendOrder), std::end(kNetSendOrder)));
    EXPECT_TRUE(queue.AllEmpty());
}

class uNetThread : public ::testing::Test {
protected:
    TempDir dir;
    std::string Read(const char *name) const { return TempDir::read(dir.path(name)); }
};

TEST_F(uNetThread, WritesTheFolderFilesAndCountsTheStates)
{
    tNetThread thread(1);
    thread.SetFolder(std::make_shared<const tNetFolder>(dir.path()));
    const std::string picture = dir.write("slide.png", std::string(20000, 'p'));
    // A Pic message carries the source picture's path, and the thread copies that file's 20000
    // bytes into PIC.LNF.
    thread.Put(tNetKind::Text, Bytes("\rCím\rsor"));
    thread.Put(tNetKind::Pic, Bytes(picture));
    thread.Put(tNetKind::State, QByteArray(349, 's'));
    // State and text are served before the picture, so once PICEXT.LNF exists the test expects the
    // other files to be complete.
    ASSERT_TRUE(WaitFor([&] { return TempDir::exists(dir.path("PICEXT.LNF")); }));
    EXPECT_EQ(Read("TEXT.LNF"), "\rCím\rsor");
    EXPECT_EQ(Read("PIC.LNF").size(), 20000u);
    EXPECT_EQ(Read("STATE.LNF"), std::string(349, 's'));
    EXPECT_EQ(thread.SentStates(), 1u);
}

TEST_F(uNetThread, AMissingSourcePictureIsDroppedAndAFolderThatRefusesIsRetried)
{
    tNetThread thread(2);
    const std::string later = dir.path("later");
    // The folder does not exist yet, so every write fails until it is created below.
    thread.SetFolder(std::make_shared<const tNetFolder>(later));
    thread.Put(tNetKind::Pic, Bytes(dir.path("missing.png")));
    thread.Put(tNetKind::State, QByteArray(349, 'a'));
    QTest::qWait(50); // several paused retries
    thread.Put(tNetKind::State, QByteArray(349, 'b')); // the newer state takes the place of the waiting one
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(later)));
    ASSERT_TRUE(WaitFor([&] { return thread.SentStates() == 1; }));
    EXPECT_EQ(TempDir::read(later + "/STATE.LNF"), std::string(349, 'b'));
    QTest::qWait(30);
    // The source picture never existed, so its message was dropped and nothing is copied even
    // after the folder appears.
    EXPECT_FALSE(TempDir::exists(later + "/PIC.LNF"));
}

TEST_F(uNetThread, AResetStopsALongCopyAndDropsWhatWaits)
{
    tNetThread thread(3);
    thread.SetFolder(std::make_shared<const tNetFolder>(dir.path()));
    // A 10 MiB file keeps the copy running long enough for the Reset to come before or during it.
    const std::string big = dir.write("big.bmp", std::string(10 * 1024 * 1024, 'x'));
    thread.Put(tNetKind::Pic, Bytes(big));
    thread.Put(tNetKind::Blank, Bytes(big));
    thread.Reset();
    thread.Put(tNetKind::State, QByteArray(349, 'n')); // put after the reset: written
    ASSERT_TRUE(WaitFor([&] { return thread.SentStates() == 1; }));
    QTest::qWait(30);
    // The Blank queued before the reset was dropped, so its file never appears.
    EXPECT_FALSE(TempDir::exists(dir.path("BLANKEXT.LNF")));
}

// Many links created, fed and destroyed while their threads write: run under ThreadSanitizer
// (LUMORA_TSAN) this shows the slots, flags and the wake-up free of races.
TEST_F(uNetThread, CreatePutResetAndDestroyUnderLoad)
{
    const std::string picture = dir.write("p.png", std::string(64 * 1024, 'q'));
    // 20 rounds of 6 threads sharing one folder. Each round has 50 steps that mix puts with a
    // reset every 17th step and a folder change every 23rd: steps 0 and 46 set the folder, and
    // step 23 sets none.
    for (int round = 0; round < 20; ++round) {
        auto folder = std::make_shared<const tNetFolder>(dir.path());
        std::vector<std::unique_ptr<tNetThread>> threads;
        for (int i = 1; i <= 6; ++i) {
            threads.push_back(std::make_unique<tNetThread>(i));
            threads.back()->SetFolder(folder);
        }
        for (int n = 0; n < 50; ++n)
            for (auto &thread : threads) {
                thread->Put(tNetKind::State, QByteArray(349, char('a' + n % 26)));
                thread->Put(tNetKind::Text, Bytes("szöveg " + std::to_string(n)));
                if (n % 10 == 0)
                    thread->Put(tNetKind::Pic, Bytes(picture));
                if (n % 17 == 0)
                    thread->Reset();
                if (n % 23 == 0)
                    thread->SetFolder(n % 2 ? nullptr : folder);
            }
        threads.clear(); // each destruction aborts and joins its thread
    }
    SUCCEED();
}

} // namespace
