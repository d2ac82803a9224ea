// A long service's sounds through the program's player: 500 sounds played one after another to their end, on a
// private PulseAudio null sink started here and stopped by its own process id (scripts/test-services/pulse). The
// resident memory must stay flat: less than 5 MB more after the 500 sounds than before them (it once grew by
// about 66 kB a sound).
#include "bench/BenchApp.h"
#include "display/uSound.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSounds = 500;
constexpr int kWarmUp = 20;
constexpr double kMaxGrowthMB = 5.0;

double ResidentMB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The sound server of the run, with a short socket path (unix sockets allow about 100 bytes).
class BenchPulse {
public:
    BenchPulse()
    {
        const QByteArray tag = QCryptographicHash::hash(QByteArray::number(qint64(getpid())), QCryptographicHash::Md5);
        m_dir = "/tmp/lumora-bench-pulse-" + tag.toHex().left(8);
        ready = QProcess::execute(kScript, {"start", m_dir}) == 0;
        if (ready)
            qputenv("PULSE_SERVER", ("unix:" + m_dir + "/native").toUtf8());
    }
    ~BenchPulse() { QProcess::execute(kScript, {"stop", m_dir}); }
    bool ready = false;

private:
    static constexpr const char *kScript = LUMORA_SOURCE_DIR "/scripts/test-services/pulse";
    QString m_dir;
};

bool WaitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Lets what the player keeps for a while after a sound (the audio outputs go some seconds after their stop)
// go, so that before and after are measured alike.
void Settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 6000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_FiveHundredSoundsKeepTheMemoryFlat(benchmark::State &state)
{
    BenchApp();
    ChooseMediaBackend();
    BenchPulse pulse;
    if (!pulse.ready) {
        state.SkipWithError("the PulseAudio null sink did not start");
        return;
    }
    QTemporaryDir dir;
    // Names with accents and spaces, as song stores have them; 40 ms of a tone each.
    const QString names[] = {dir.filePath("ének ő.wav"), dir.filePath("Úr irgalmazz.wav")};
    for (const QString &name : names) {
        if (QProcess::execute("sox", {"-n", "-r", "22050", "-c", "1", "-b", "16", name, "synth", "0.04", "sine",
                                      "440", "vol", "0.5"}) != 0) {
            state.SkipWithError("sox could not make the sound files");
            return;
        }
    }
    tDiaSound sound(CreateMediaSoundPlayer());
    int ends = 0, errors = 0;
    std::string lastError;
    sound.OnEnd = [&](tDiaSound *) { ++ends; };
    sound.OnError = [&](tDiaSound *s) {
        ++errors;
        lastError = s->ErrorText();
    };
    const auto playOne = [&](int i) {
        const int before = ends + errors;
        sound.FileName = names[i % 2].toStdString();
        sound.Play();
        return WaitFor([&] { return ends + errors > before; }, 15000);
    };

    for (auto _ : state) {
        for (int i = 0; i < kWarmUp; ++i)
            playOne(i);
        Settle();
        const double before = ResidentMB();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kSounds; ++i) {
            if (!playOne(i)) {
                state.SkipWithError("a sound neither ended nor failed");
                return;
            }
        }
        const double seconds = double(t.elapsed()) / 1000.0;
        Settle();
        const double after = ResidentMB();
        state.counters["rss_before_MB"] = before;
        state.counters["rss_after_MB"] = after;
        state.counters["growth_kB_per_sound"] = (after - before) * 1024.0 / kSounds;
        state.counters["seconds"] = seconds;
        std::printf("%d sounds in %.1f s: resident %.1f MB before, %.1f MB after (%+.2f MB)\n", kSounds, seconds,
                    before, after, after - before);
        if (errors > 0 || ends != kWarmUp + kSounds)
            state.SkipWithError(("not every sound played to its end: " + lastError).c_str());
        else if (after - before >= kMaxGrowthMB)
            state.SkipWithError("the resident memory grew by 5 MB or more");
    }
}

} // namespace

BENCHMARK(BM_FiveHundredSoundsKeepTheMemoryFlat)->Iterations(1)->Unit(benchmark::kSecond);
