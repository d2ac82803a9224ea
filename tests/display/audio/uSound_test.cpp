// The real player against a private PulseAudio null sink (the PULSE fixture of the test build), on the media
// backend the program chooses.
#include "display/uSound.h"

#include "tests/support/LoadedMachine.h"
#include "tests/support/TempDir.h"

#include <QProcess>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

#if defined(__SANITIZE_ADDRESS__)
// The address checker still checks every access here, but not the leaks at the end: Qt 6.4's FFmpeg media plugin
// never frees the small option list it makes for every file it opens, and the players that a test stopped last
// (their outputs are deleted some seconds after a stop) are still there when the process ends.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}
#endif

namespace {

using tClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Before the first media object, as main does it.
[[maybe_unused]] const bool g_backendChosen = (ChooseMediaBackend(), true);

double Ms(tClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void PutLE(std::string &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

constexpr uint32_t kWavRate = 22050;

// A 16-bit mono PCM WAV of a sine tone.
std::string SineWav(int ms, double hz, double amplitude)
{
    const uint32_t samples = kWavRate * ms / 1000, dataBytes = samples * 2;
    std::string w = "RIFF";
    PutLE(w, 36 + dataBytes, 4);
    w += "WAVEfmt ";
    PutLE(w, 16, 4);
    PutLE(w, 1, 2);
    PutLE(w, 1, 2);
    PutLE(w, kWavRate, 4);
    PutLE(w, kWavRate * 2, 4);
    PutLE(w, 2, 2);
    PutLE(w, 16, 2);
    w += "data";
    PutLE(w, dataBytes, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        const double v = amplitude * 32767 * std::sin(2 * M_PI * hz * i / kWavRate);
        PutLE(w, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
    }
    return w;
}

// True once a recording stream is attached to the server (a recorder connects a little after it starts).
bool RecorderAttached()
{
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "source-outputs"});
    pactl.waitForFinished(5000);
    return !pactl.readAllStandardOutput().trimmed().isEmpty();
}

// Records what the null sink plays, with the moment each sample was played. The sink plays in real time, so the
// recording is one clock: the block that reached the recorder with the least delay fixes when sample 0 played.
// The recorder asks for 10 ms blocks, which makes the sink play in blocks no longer than that.
class tSinkRecorder {
public:
    static constexpr int kRate = 44100; // the sink's own rate: nothing is resampled on the way

    ~tSinkRecorder() { Stop(); }

    bool Start()
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<std::string> args = {"parec",           "--raw",         "--format=s16le",
                                         "--channels=1",    "--rate=44100",  "--latency-msec=10",
                                         "--device=nullsink.monitor"};
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&m_pid, "parec", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
            m_pid = 0;
            return false;
        }
        m_fd = pipeFds[0];
        m_reader = std::thread([this] { Read(); });
        return QTest::qWaitFor(RecorderAttached, kLoadedWaitMs);
    }

    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    // How far the recording has come; a later Loud looks only from there on.
    size_t Mark() const
    {
        std::lock_guard lock(m_mutex);
        return m_samples.size();
    }

    // The recording holds what the sink played up to moment: a busy machine hands it over late.
    bool Reached(tClock::time_point moment) const
    {
        std::lock_guard lock(m_mutex);
        return m_zeroKnown && PlayedAt(m_samples.size()) >= moment;
    }

    struct tLoud {
        bool Found = false;
        tClock::time_point First, Last; // when the first and last sample above the threshold were played
        double Peak = 0;                // the largest sample, 1 = full scale
    };
    tLoud Loud(size_t from, double threshold) const
    {
        std::lock_guard lock(m_mutex);
        tLoud loud;
        for (size_t i = from; i < m_samples.size(); ++i) {
            const double v = std::abs(m_samples[i] / 32768.0);
            loud.Peak = std::max(loud.Peak, v);
            if (v < threshold)
                continue;
            if (!loud.Found)
                loud.First = PlayedAt(i);
            loud.Found = true;
            loud.Last = PlayedAt(i);
        }
        return loud;
    }

private:
    void Read()
    {
        char buffer[4096];
        std::string carry;
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            const tClock::time_point arrived = tClock::now();
            if (n <= 0)
                return;
            carry.append(buffer, size_t(n));
            std::lock_guard lock(m_mutex);
            size_t i = 0;
            for (; i + 1 < carry.size(); i += 2)
                m_samples.push_back(int16_t(uint8_t(carry[i]) | (uint8_t(carry[i + 1]) << 8)));
            carry.erase(0, i);
            const tClock::time_point zero = arrived - SampleTime(m_samples.size());
            if (!m_zeroKnown || zero < m_zero)
                m_zero = zero;
            m_zeroKnown = true;
        }
    }
    static tClock::duration SampleTime(size_t i)
    {
        return std::chrono::duration_cast<tClock::duration>(std::chrono::duration<double>(double(i) / kRate));
    }
    tClock::time_point PlayedAt(size_t i) const { return m_zero + SampleTime(i); }

    pid_t m_pid = 0;
    int m_fd = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::vector<int16_t> m_samples;
    tClock::time_point m_zero;
    bool m_zeroKnown = false;
};

class uSoundAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs the test PulseAudio server (run through ctest)";
        sound = std::make_unique<tDiaSound>(CreateMediaSoundPlayer());
        sound->OnEnd = [this](tDiaSound *) {
            ++ends;
            endedAt = tClock::now();
        };
        sound->OnError = [this](tDiaSound *s) { errors.push_back(s->ErrorText()); };
    }
    // Plays FileName and waits for its end or error; says what came instead of the end, and when.
    ::testing::AssertionResult PlayToTheEnd()
    {
        const int endsBefore = ends;
        const size_t errorsBefore = errors.size();
        const tClock::time_point asked = tClock::now();
        sound->Play();
        const bool answered =
            QTest::qWaitFor([&] { return ends > endsBefore || errors.size() > errorsBefore; }, kLoadedWaitMs);
        if (answered && errors.size() == errorsBefore)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << (answered ? "the error \"" + errors.back() + "\"" : std::string("neither end nor error"))
               << " after " << Ms(tClock::now() - asked) << " ms; ends " << ends - endsBefore << ", playing "
               << sound->Playing() << ", error code " << int(sound->ErrorCode());
    }
    // A sound file converted by sox from a WAV of the tone.
    std::string Converted(const std::string &name, int ms)
    {
        const std::string wav = dir.write(name + ".wav", SineWav(ms, 440, 0.7));
        const std::string out = dir.path(name);
        QProcess sox;
        sox.start("sox", {QString::fromStdString(wav), QString::fromStdString(out)});
        return sox.waitForFinished(10000) && sox.exitCode() == 0 ? out : std::string();
    }

    TempDir dir;
    std::unique_ptr<tDiaSound> sound;
    int ends = 0;
    tClock::time_point endedAt;
    std::vector<std::string> errors;
};

} // namespace

TEST_F(uSoundAudio, TheEndComesWhenTheLastSampleHasBeenPlayed)
{
    tSinkRecorder recorder;
    ASSERT_TRUE(recorder.Start());
    constexpr int kToneMs = 300;
    sound->FileName = dir.write("tone ő.wav", SineWav(kToneMs, 440, 0.7));
    std::string figures, starts;
    std::vector<double> latenesses;
    for (int run = 1; run <= 5; ++run) {
        const size_t mark = recorder.Mark();
        const tClock::time_point asked = tClock::now();
        ASSERT_TRUE(PlayToTheEnd()) << "run " << run;
        EXPECT_FALSE(sound->Playing());
        // What the sink played up to a while after the end reaches the recorder a little later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Reached(endedAt + 300ms); }, kLoadedWaitMs))
            << "run " << run << ": the recording stopped";
        const tSinkRecorder::tLoud loud = recorder.Loud(mark, 0.3);
        ASSERT_TRUE(loud.Found) << "run " << run << ": nothing reached the sink";
        // The whole tone is played, nothing cut off (a loaded machine may stretch it by a gap).
        EXPECT_GE(Ms(loud.Last - loud.First), kToneMs - 15) << "run " << run;
        // The volume is the file's own.
        EXPECT_NEAR(loud.Peak, 0.7, 0.05) << "run " << run;
        // The last sample above the threshold is within half a wave (1.1 ms) of the tone's end. The end never comes
        // before it; a busy machine may hold one end event up, so how close it comes is judged over the five runs.
        const double lateness = Ms(endedAt - loud.Last);
        EXPECT_GT(lateness, -100) << "run " << run << ": the end came while the tone still sounded";
        EXPECT_LT(lateness, 1000) << "run " << run;
        latenesses.push_back(lateness);
        figures += (run > 1 ? " " : "") + std::to_string(int(std::lround(lateness)));
        starts += (run > 1 ? " " : "") + std::to_string(int(std::lround(Ms(loud.First - asked))));
    }
    std::nth_element(latenesses.begin(), latenesses.begin() + 2, latenesses.end());
    EXPECT_LT(latenesses[2], 100) << "the median end event after the tone's end: " << figures;
    EXPECT_EQ(ends, 5);
    EXPECT_EQ(errors, std::vector<std::string>{});
    RecordProperty("EndAfterTheLastSampleMs", figures);
    std::cout << "end event after the sound's real end (ms): " << figures << "\n"
              << "first sample played after Play (ms): " << starts << "\n";
}

TEST_F(uSoundAudio, CompressedVeryShortAndEmptySoundsPlayToTheirEnd)
{
    struct Case {
        const char *name;
        int ms;
    };
    for (const Case &c : {Case{"tone.ogg", 600}, Case{"tone.flac", 600}, Case{"blip.wav", 40}, Case{"nothing.wav", 0}}) {
        sound->FileName = std::string(c.name).ends_with(".wav") ? dir.write(c.name, SineWav(c.ms, 440, 0.7))
                                                                 : Converted(c.name, c.ms);
        ASSERT_FALSE(sound->FileName.empty()) << c.name;
        const tClock::time_point started = tClock::now();
        EXPECT_TRUE(PlayToTheEnd()) << c.name;
        EXPECT_GE(Ms(endedAt - started), c.ms) << c.name << ": not before it could have been played";
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(uSoundAudio, UndecodableFilesFailOnOpeningAlsoAfterAPlayedOne)
{
    sound->FileName = dir.write("tone.wav", SineWav(200, 440, 0.5));
    ASSERT_TRUE(PlayToTheEnd());
    struct Case {
        const char *name;
        std::string content;
    };
    const Case cases[] = {
        {"broken.wav", "this is not a sound file at all"},
        {"empty.mp3", ""},
        {"header only.wav", SineWav(300, 440, 0.5).substr(0, 20)},
    };
    for (const Case &c : cases) {
        errors.clear();
        sound->FileName = dir.write(c.name, c.content);
        sound->Play();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 1 || !errors.empty(); }, kLoadedWaitMs)) << c.name;
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(sound->ErrorCode(), tSoundError::CannotOpenText) << c.name;
        EXPECT_EQ(errors[0].rfind("A hangfájl nem nyitható meg! (", 0), 0u) << errors[0];
        EXPECT_FALSE(sound->Playing());
    }
    EXPECT_EQ(ends, 1);
}

TEST_F(uSoundAudio, StopSilencesTheSoundAndPlayStartsItAgain)
{
    tSinkRecorder recorder;
    ASSERT_TRUE(recorder.Start());
    sound->FileName = dir.write("long.wav", SineWav(3000, 440, 0.5));
    sound->Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Loud(0, 0.2).Found; }, kLoadedWaitMs)) << "the sound starts";
    sound->Stop();
    const tClock::time_point stopped = tClock::now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.Reached(stopped + 500ms); }, kLoadedWaitMs))
        << "the recording stopped";
    const tSinkRecorder::tLoud first = recorder.Loud(0, 0.2);
    EXPECT_LT(Ms(first.Last - stopped), 100) << "silent soon after the stop";
    EXPECT_EQ(ends, 0) << "a stopped sound has no end";

    sound->FileName = dir.write("again.wav", SineWav(400, 440, 0.5));
    const size_t mark = recorder.Mark();
    EXPECT_TRUE(PlayToTheEnd());
    EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.Loud(mark, 0.2).Found; }, kLoadedWaitMs))
        << "the second sound did not reach the sink: " << (recorder.Mark() - mark) * 1000 / tSinkRecorder::kRate
        << " ms recorded since its Play, peak " << recorder.Loud(mark, 0.2).Peak;
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

TEST_F(uSoundAudio, SecondFileReplacesTheFirstWithoutItsEnd)
{
    sound->FileName = dir.write("long.wav", SineWav(3000, 440, 0.5));
    sound->Play();
    sound->FileName = dir.write("short.wav", SineWav(200, 660, 0.5));
    sound->Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 0 || !errors.empty(); }, kLoadedWaitMs));
    // Give a stray end of the first file the chance to arrive: it must not.
    QTest::qWait(200);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// Without a sound server the player reports it, and nothing crashes. It runs in a child process of this test, as
// the audio system is set up once per process.
TEST(uSoundNoServer, PlayReportsTheMissingOutput)
{
    if (qEnvironmentVariable("LUMORA_SOUND_CHILD") == "1") {
        tDiaSound sound(CreateMediaSoundPlayer());
        std::vector<std::string> errors;
        sound.OnError = [&](tDiaSound *s) { errors.push_back(s->ErrorText()); };
        TempDir dir;
        sound.FileName = dir.write("tone.wav", SineWav(200, 440, 0.5));
        sound.Play();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 15000));
        EXPECT_EQ(errors, std::vector<std::string>{"Lejátszási hiba! (nincs hangkimenet)"});
        EXPECT_EQ(sound.ErrorCode(), tSoundError::PlayFailedText);
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMORA_SOUND_CHILD", "1");
    env.insert("PULSE_SERVER", "unix:/nonexistent/lumora/native");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=uSoundNoServer.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}
