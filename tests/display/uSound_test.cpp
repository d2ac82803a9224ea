/*
 * Tests tDiaSound against a fake player that logs each request as a string and whose callbacks the
 * tests fire by hand. The end and error events are queued rather than run inside the call, so each
 * test checks state right after the call, then runs Deliver and checks what the handlers saw. The
 * fixture builds a fresh sound, fake player and handlers for every test.
 */
#include "display/uSound.h"

#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records what the player was asked to do; the test fires its callbacks as the audio system would.
struct FakePlayer final : tSoundPlayer {
    // Points at the fixture's log; the fixture declares that vector before sound, so it is
    // destroyed after the player that writes to it.
    std::vector<std::string> *calls;
    // When non-empty, Open reports an Opening-stage failure with this text before it returns.
    std::string failWhileOpening; // a backend that finds the file broken inside Open
    explicit FakePlayer(std::vector<std::string> *log) : calls(log) {}
    void Open(const std::string &fileName) override
    {
        calls->push_back("open " + fileName);
        if (!failWhileOpening.empty())
            OnError(tStage::Opening, failWhileOpening);
    }
    void Play() override { calls->push_back("play"); }
    void Close() override { calls->push_back("close"); }
};

// Collects what the sound's handlers report, as "end" or "error: " plus the sound's error text, so
// tests compare whole sequences.
struct Events {
    std::vector<std::string> seen;
    void Attach(tDiaSound &s)
    {
        s.OnEnd = [this](tDiaSound *) { seen.push_back("end"); };
        s.OnError = [this](tDiaSound *sender) { seen.push_back("error: " + sender->ErrorText()); };
    }
};

class uSoundTest : public ::testing::Test {
protected:
    std::vector<std::string> calls;
    // Kept so tests can fire the fake's callbacks; the sound owns the player, so this pointer
    // dangles once sound is reset.
    FakePlayer *player = nullptr;
    std::unique_ptr<tDiaSound> sound;
    Events events;
    TempDir dir;

    void SetUp() override
    {
        auto p = std::make_unique<FakePlayer>(&calls);
        player = p.get();
        sound = std::make_unique<tDiaSound>(std::move(p));
        events.Attach(*sound);
    }
    // Writes a small file so the path exists; the fake player never reads it.
    std::string File(const std::string &name) { return dir.write(name, "RIFF"); }
    // Queued events run only here, when Qt processes pending events.
    void Deliver() { QCoreApplication::processEvents(); }
};

} // namespace

// Codes 6 and 7 append the detail in parentheses; 8 and -1 show that codes outside the table fall
// back to the unknown-error text.
TEST(uSound, ErrorTextTable)
{
    struct Case { int32_t code; const char *text; };
    const Case cases[] = {
        {0, "Minden rendben, nincs hiba."},
        {1, "Hanglejátszó könyvtárak nem tölthetők be!"},
        {2, "Nincs ilyen hangfájl!"},
        {3, "A hangfájl nem nyitható meg!"},
        {4, "Lejátszási hiba!"},
        {5, "Ismeretlen hang-hiba!"},
        {6, "A hangfájl nem nyitható meg! (bad header)"},
        {7, "Lejátszási hiba! (bad header)"},
        {8, "Ismeretlen hang-hiba!"},
        {-1, "Ismeretlen hang-hiba!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tDiaSound::ErrorText(c.code, "bad header"), c.text) << c.code;
}

TEST_F(uSoundTest, MissingFileQueuesErrorWithoutTouchingThePlayer)
{
    // An empty name, a path that does not exist and a directory each count as no file.
    for (const std::string &name : {std::string(), dir.path("nincs.wav"), dir.path()}) {
        calls.clear();
        events.seen.clear();
        sound->FileName = name;
        sound->Play();
        EXPECT_TRUE(events.seen.empty()) << "the event must not run inside Play";
        EXPECT_FALSE(sound->Playing());
        EXPECT_EQ(sound->ErrorCode(), tSoundError::NoFile);
        Deliver();
        EXPECT_EQ(events.seen, std::vector<std::string>{"error: Nincs ilyen hangfájl!"}) << name;
        EXPECT_TRUE(calls.empty()) << name;
    }
}

TEST_F(uSoundTest, NaturalEndClosesAndQueuesEndOnce)
{
    sound->FileName = File("a.wav");
    sound->Play();
    EXPECT_TRUE(sound->Playing());
    EXPECT_EQ(calls, (std::vector<std::string>{"open " + sound->FileName, "play"}));
    // Fires the end as the audio system would; the sound stops at once, but the "end" event waits
    // for Deliver.
    player->OnEnd();
    EXPECT_FALSE(sound->Playing());
    EXPECT_TRUE(events.seen.empty());
    Deliver();
    EXPECT_EQ(events.seen, std::vector<std::string>{"end"});
    // Stopping after the end closes nothing more, and a late duplicate end is ignored.
    calls.clear();
    sound->Stop();
    player->OnEnd();
    Deliver();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(events.seen, std::vector<std::string>{"end"});
}

TEST_F(uSoundTest, SecondPlayStopsFirstWithoutEndEvent)
{
    const std::string a = File("a.wav"), b = File("b.wav");
    sound->FileName = a;
    sound->Play();
    sound->FileName = b;
    sound->Play();
    Deliver();
    // The first playback is closed before the second opens, and no end event is raised for it.
    EXPECT_EQ(calls, (std::vector<std::string>{"open " + a, "play", "close", "open " + b, "play"}));
    EXPECT_TRUE(events.seen.empty());
    EXPECT_TRUE(sound->Playing());
}

TEST_F(uSoundTest, FailuresByStage)
{
    struct Case { tSoundPlayer::tStage stage; tSoundError code; const char *text; };
    const Case cases[] = {
        {tSoundPlayer::tStage::Opening, tSoundError::CannotOpenText, "error: A hangfájl nem nyitható meg! (no decoder)"},
        {tSoundPlayer::tStage::Playing, tSoundError::PlayFailedText, "error: Lejátszási hiba! (no decoder)"},
    };
    for (const auto &c : cases) {
        events.seen.clear();
        calls.clear();
        sound->FileName = File("x.wav");
        sound->Play();
        // The stage decides the code: Opening gives CannotOpenText, Playing gives PlayFailedText,
        // both carrying the detail text.
        player->OnError(c.stage, "no decoder");
        // The first failure is final: later reports of the same file change nothing.
        player->OnError(tSoundPlayer::tStage::Playing, "again");
        player->OnEnd();
        EXPECT_FALSE(sound->Playing());
        EXPECT_EQ(sound->ErrorCode(), c.code);
        Deliver();
        EXPECT_EQ(events.seen, std::vector<std::string>{c.text});
        // Either failure closes the player.
        EXPECT_EQ(calls.back(), "close");
    }
}

TEST_F(uSoundTest, HandlerIsTakenWhenTheEventIsDelivered)
{
    sound->FileName = dir.path("missing.wav");
    sound->Play();
    // Clearing the handler after Play but before delivery suppresses the event, since the handler
    // is read when the event is delivered.
    sound->OnError = nullptr;
    Deliver();
    EXPECT_TRUE(events.seen.empty());

    sound->FileName = File("a.wav");
    sound->Play();
    player->OnEnd();
    std::vector<std::string> borrowed;
    sound->OnEnd = [&](tDiaSound *) { borrowed.push_back("test end"); };
    Deliver();
    EXPECT_EQ(borrowed, std::vector<std::string>{"test end"});
}

TEST_F(uSoundTest, DestroyedPlayerDropsQueuedEvents)
{
    sound->FileName = dir.path("missing.wav");
    sound->Play();
    // Destroying the sound with an error still queued must drop that event.
    sound.reset();
    Deliver();
    EXPECT_TRUE(events.seen.empty());
}

// A failure the backend reports from inside Open still arrives, and the sound does not count as playing.
TEST_F(uSoundTest, AFailureInsideOpeningIsDelivered)
{
    // Open itself reports the failure, so Play ends with Close and the player's Play is never
    // called.
    player->failWhileOpening = "Internal data stream error.";
    sound->FileName = File("hibas.wav");
    sound->Play();
    EXPECT_FALSE(sound->Playing());
    EXPECT_EQ(sound->ErrorCode(), tSoundError::CannotOpenText);
    Deliver();
    EXPECT_EQ(events.seen, std::vector<std::string>{"error: A hangfájl nem nyitható meg! (Internal data stream error.)"});
    EXPECT_EQ(calls, (std::vector<std::string>{"open " + sound->FileName, "close"})) << "nothing is played";
}
