// The real player against a private PulseAudio null sink (the PULSE fixture of the test build).
#include "display/uSound.h"

#include "tests/support/TempDir.h"

#include <QProcess>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

void PutLE(std::string &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 16-bit mono PCM WAV of a sine tone.
std::string SineWav(int ms, double hz, double amplitude)
{
    const uint32_t rate = 22050, samples = rate * ms / 1000, dataBytes = samples * 2;
    std::string w = "RIFF";
    PutLE(w, 36 + dataBytes, 4);
    w += "WAVEfmt ";
    PutLE(w, 16, 4);
    PutLE(w, 1, 2);
    PutLE(w, 1, 2);
    PutLE(w, rate, 4);
    PutLE(w, rate * 2, 4);
    PutLE(w, 2, 2);
    PutLE(w, 16, 2);
    w += "data";
    PutLE(w, dataBytes, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        const double v = amplitude * 32767 * std::sin(2 * M_PI * hz * i / rate);
        PutLE(w, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
    }
    return w;
}

// Largest sample of a 16-bit WAV as parecord writes it (the data chunk is found by name).
double PeakOf(const std::string &wav)
{
    const auto at = wav.find("data");
    if (at == std::string::npos)
        return 0;
    double peak = 0;
    for (size_t i = at + 8; i + 1 < wav.size(); i += 2) {
        const auto s = static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8));
        peak = std::max(peak, std::abs(s / 32768.0));
    }
    return peak;
}

// True once a recording stream is attached to the server (parecord connects a little after it starts).
bool RecorderAttached()
{
    QProcess pactl;
    pactl.start("pactl", {"list", "short", "source-outputs"});
    pactl.waitForFinished(5000);
    return !pactl.readAllStandardOutput().trimmed().isEmpty();
}

class uSoundAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
            GTEST_SKIP() << "needs the test PulseAudio server (run through ctest)";
        sound = std::make_unique<tDiaSound>(CreateMediaSoundPlayer());
        sound->OnEnd = [this](tDiaSound *) { ++ends; };
        sound->OnError = [this](tDiaSound *s) { errors.push_back(s->ErrorText()); };
    }
    TempDir dir;
    std::unique_ptr<tDiaSound> sound;
    int ends = 0;
    std::vector<std::string> errors;
};

} // namespace

TEST_F(uSoundAudio, PlaysToTheEndAndTheSoundReachesTheSink)
{
    QProcess rec;
    const QString recorded = QString::fromStdString(dir.path("rec.wav"));
    rec.start("parecord", {"--latency-msec=20", "--device=nullsink.monitor", "--file-format=wav", recorded});
    ASSERT_TRUE(rec.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor(RecorderAttached, 10000));

    sound->FileName = dir.write("tone ő.wav", SineWav(400, 440, 0.7));
    sound->Play();
    EXPECT_TRUE(sound->Playing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 0 || !errors.empty(); }, 15000));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(sound->Playing());
    // The recorder writes what the sink played with a short delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return PeakOf(TempDir::read(recorded.toStdString())) > 0.3; }, 5000));
    rec.terminate();
    rec.waitForFinished(5000);
}

TEST_F(uSoundAudio, UndecodableFileFailsOnOpening)
{
    sound->FileName = dir.write("broken.wav", "this is not a sound file at all");
    sound->Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 0 || !errors.empty(); }, 15000));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(sound->ErrorCode(), tSoundError::CannotOpenText);
    EXPECT_EQ(errors[0].rfind("A hangfájl nem nyitható meg! (", 0), 0u) << errors[0];
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(sound->Playing());
}

TEST_F(uSoundAudio, SecondFileReplacesTheFirstWithoutItsEnd)
{
    sound->FileName = dir.write("long.wav", SineWav(3000, 440, 0.5));
    sound->Play();
    sound->FileName = dir.write("short.wav", SineWav(200, 660, 0.5));
    sound->Play();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ends > 0 || !errors.empty(); }, 15000));
    // Give a stray end of the first file the chance to arrive: it must not.
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(errors.empty());
}
