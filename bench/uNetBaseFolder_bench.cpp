// A projector PC's link on a shared folder mounted from another PC (bindfs here), the controller's sender writing
// behind the mount as Lumora's sender writes (whole, by rename): from the rename to the link's delivery of the text
// (the polls come every 30 ms, so a median near half of that is the most a reader can do), and how many of 14
// slides stepped 0.3 s apart are taken before the next replaces them. Needs root and bindfs; skipped without.
#include "links/uNetBaseIO.h"
#include "bench/BenchApp.h"

#include "links/uNetStateRec.h"
#include "store/uTxTar.h"
#include "tests/links/TextsOnlyEvents.h"
#include "tests/support/BindMount.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// The projector PC's side: one receiving link, and the texts it delivered.
class Receiver final : private tTextsOnlyEvents {
public:
    explicit Receiver(const std::string &folder) : m_link(1, *this)
    {
        tNetLinkConfig config;
        config.OnIP = false;
        config.Folder = folder;
        m_link.StartReceiving(config);
    }
    bool Active() const { return m_link.Active(); }
    std::vector<std::string> Texts;

private:
    void TextReceived(tNetIO &, tLiteral &&text, std::string &&) override
    {
        Texts.push_back(text.Lines.empty() ? std::string() : std::string(text.Lines.front()));
    }

    tNetIO m_link;
};

// A folder behind a mount, the mount, and the projector PC's link on it.
struct MountedFolder {
    QTemporaryDir dir;
    std::string behind = dir.filePath("behind").toStdString();
    std::string mounted = dir.filePath("lnf").toStdString();
    bool made = QDir().mkdir(QString::fromStdString(behind)) && QDir().mkdir(QString::fromStdString(mounted));
    BindMount mount{behind, mounted};
    tNetFolder writer{behind};
    Receiver projector{mounted};

    QByteArray Slide(const std::string &line) const
    {
        tLiteral text;
        text.Name = "Lépés";
        text.Lines = {line};
        return EncodeFolderText(text, "");
    }
    // Runs the event loop until the projector PC has delivered line, or ms have passed.
    bool Delivered(const std::string &line, int ms)
    {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < ms) {
            if (!projector.Texts.empty() && projector.Texts.back() == line)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return false;
    }
};

bool Skipped(benchmark::State &state, MountedFolder &folder)
{
    if (const std::string why = BindMount::Unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return true;
    }
    if (!folder.mount.Mounted() || !folder.projector.Active()) {
        state.SkipWithError("no mount, or the link did not start on it");
        return true;
    }
    return false;
}

void BM_FolderTextThroughAMountRenameToDelivery(benchmark::State &state)
{
    BenchApp();
    MountedFolder folder;
    if (Skipped(state, folder))
        return;
    std::vector<double> takes;
    int n = 0;
    for (auto _ : state) {
        const std::string line = "sor " + std::to_string(++n);
        const auto start = std::chrono::steady_clock::now();
        folder.writer.WriteMessage(tNetKind::Text, folder.Slide(line));
        if (!folder.Delivered(line, 10000)) {
            state.SkipWithError("a text was not delivered within ten seconds");
            return;
        }
        takes.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(takes.begin(), takes.end());
    state.counters["median_ms"] = takes[takes.size() / 2];
    state.counters["max_ms"] = takes.back();
}
BENCHMARK(BM_FolderTextThroughAMountRenameToDelivery)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_FolderTextsSteppedThroughAMount(benchmark::State &state)
{
    BenchApp();
    MountedFolder folder;
    if (Skipped(state, folder))
        return;
    constexpr int kSteps = 14;
    int takenWhileStepping = 0;
    for (auto _ : state) {
        folder.projector.Texts.clear();
        for (int step = 1; step <= kSteps; ++step) {
            const std::string line = "lépés " + std::to_string(step);
            QElapsedTimer stepping;
            stepping.start();
            folder.writer.WriteMessage(tNetKind::Text, folder.Slide(line));
            takenWhileStepping += folder.Delivered(line, 300);
            while (stepping.elapsed() < 300) // the rest of the step
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    if (takenWhileStepping == 0)
        state.SkipWithError("no slide was delivered");
    state.counters["taken_of_14"] = double(takenWhileStepping) / double(state.iterations());
}
BENCHMARK(BM_FolderTextsSteppedThroughAMount)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
