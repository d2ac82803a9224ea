// From the controller's next slide to the frame composed on a projector PC, over a loopback TCP link: the
// controller's projection and link hub, the frame on the wire, the projector's parser, hub, layout and frame.
// And a text of 10,000 and of 100,000 lines sent to a projector PC, received, kept and drawn: the time must
// grow with the text's length, not with its square.
#include "links/uNetwork.h"
#include "bench/BenchApp.h"

#include "core/uGlobals.h"
#include "links/uNetBase.h"
#include "store/uTxTar.h"
#include "tests/display/uTextRowInk.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <limits>
#include <vector>

namespace {

struct BenchPc {
    tGlobals globals;
    tProjectionSettings settings;
    std::unique_ptr<tLayoutTextPainter> painter;
    tProjektedFrame frame;
    std::unique_ptr<tProjektion> projection;
    std::unique_ptr<tNetwork> hub;

    explicit BenchPc(int32_t role, uint16_t port)
    {
        globals.SetRole(role);
        globals.SetHasNet(true);
        globals.SetSerialOnProj(false);
        globals.SetIPnum(1, role == PcRole::Projector ? "" : "127.0.0.1");
        globals.SetIPport(1, port);
        globals.SetRecIPport(port);
        const auto read = [this] { return ProjectionSettingsOf(globals); };
        painter = std::make_unique<tLayoutTextPainter>(read);
        projection = std::make_unique<tProjektion>(frame, *painter, read);
        // A controller lays slides out for 1024 x 768 whatever its window; the projector PC fills 1920 x 1080.
        const QSize size = role == PcRole::Projector ? QSize(1920, 1080) : QSize(1024, 768);
        projection->ApplySettings(size);
        globals.RegisterReceiver(tSettingsReceiver::ProjectionWindow, [this, size] { projection->ApplySettings(size); });
        hub = std::make_unique<tNetwork>(globals);
        hub->SetProjection(projection.get());
        hub->ApplyNetSettings();
    }
    ~BenchPc() { hub->SetProjection(nullptr); }
};

uint16_t FreeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Runs the event loop until done or five seconds are over; whether done.
bool EventsUntil(const std::function<bool()> &done)
{
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void BM_ControllerSlideToProjectorFrameOnLoopback(benchmark::State &state)
{
    BenchApp();
    const uint16_t port = FreeLoopbackPort();
    BenchPc projector(PcRole::Projector, port);
    BenchPc controller(PcRole::Controller, port);
    if (!EventsUntil([&] { return controller.hub->GetLink(1).Connected() && projector.hub->GetLink(1).Connected(); })) {
        state.SkipWithError("no loopback link");
        return;
    }
    bool frameReady = false;
    projector.projection->OnFrameReady = [&] { frameReady = true; };
    controller.projection->SetProjecting(true);

    std::vector<std::unique_ptr<tLiteral>> slides;
    for (int i = 0; i < 12; ++i) {
        auto slide = std::make_unique<tLiteral>();
        slide->Name = "Ének/" + std::to_string(i + 1) + ".";
        slide->Lines = {"Győzelmet vett Jézus a halál felett,", "örvendezzünk ő benne, dicsérjük őt!",
                        "Dicsőség, dicsőség, alleluja!", "Az égben és a földön mindörökké, ámen."};
        slides.push_back(std::move(slide));
    }
    const tCommonProperties props{0x400000, 0xFFFFFF, 0x00FFFF, 0, "DejaVu Sans", 72, 16, 1, 100, 1, 1, 2};
    std::vector<double> steps;
    size_t n = 0;
    int leastInk = std::numeric_limits<int>::max();
    for (auto _ : state) {
        const tLiteral &slide = *slides[n++ % slides.size()];
        frameReady = false;
        const auto start = std::chrono::steady_clock::now();
        controller.projection->CurrentProps() = props;
        controller.projection->SetCurrentItem(&slide);
        const tTxBase *shown = nullptr;
        while (!frameReady || !(shown = projector.projection->CurrentItem()) || shown->Name != slide.Name) {
            frameReady = false;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        leastInk = std::min(leastInk, LeastSlideRowInk(projector.frame.ComposedFrame(), slide,
                                                       projector.projection->CurrentProps(),
                                                       ProjectionSettingsOf(projector.globals)));
        state.ResumeTiming();
    }
    if (leastInk < 1000)
        state.SkipWithError("a projector frame lacked the verse text");
    state.counters["least_row_ink"] = leastInk;
    std::sort(steps.begin(), steps.end());
    if (!steps.empty())
        state.counters["median_ms"] = steps[steps.size() / 2];
}
BENCHMARK(BM_ControllerSlideToProjectorFrameOnLoopback)->Unit(benchmark::kMillisecond)->Iterations(200);

// The line numbered n of a long text.
std::string LongTextLine(size_t n)
{
    return "Győzelmet vett Jézus a halál felett, " + std::to_string(n) + ".";
}

// A TEXT frame of lines lines under the title.
QByteArray LongTextFrame(const std::string &title, int lines)
{
    std::string payload = "\r" + title + "\r";
    for (int i = 0; i < lines; ++i)
        payload += LongTextLine(size_t(i) + 1) + "\r\n";
    return BuildFrame(tNetKind::Text, QByteArray::fromStdString(payload));
}

// From the first byte of the frame written to a projector PC's socket to its composed frame showing the text.
void BM_ProjectorReceivesAndDrawsALongText(benchmark::State &state)
{
    BenchApp();
    const int lines = static_cast<int>(state.range(0));
    const uint16_t port = FreeLoopbackPort();
    BenchPc projector(PcRole::Projector, port);
    projector.projection->SetProjecting(true);
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, port);
    if (!EventsUntil([&] { return projector.hub->GetLink(1).Connected(); })) {
        state.SkipWithError("no loopback link");
        return;
    }
    bool frameReady = false;
    projector.projection->OnFrameReady = [&] { frameReady = true; };
    const std::string titles[] = {"Hosszú szöveg A", "Hosszú szöveg B"}; // each text differs from the last one
    const QByteArray frames[] = {LongTextFrame(titles[0], lines), LongTextFrame(titles[1], lines)};
    std::vector<double> steps;
    size_t n = 0;
    for (auto _ : state) {
        const size_t which = n++ % 2;
        frameReady = false;
        const auto start = std::chrono::steady_clock::now();
        sender.write(frames[which]);
        const tTxBase *shown = nullptr;
        while (!frameReady || !(shown = projector.projection->CurrentItem()) || shown->Name != titles[which]) {
            frameReady = false;
            sender.waitForBytesWritten(0);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    // The text itself, not only its title, must be on the frame, in rows down to the bottom.
    const auto *text = dynamic_cast<const tLiteralBase *>(projector.projection->CurrentItem());
    const tRowInk ink = text ? SlideRowInk(projector.frame.ComposedFrame(), *text,
                                           projector.projection->CurrentProps(),
                                           ProjectionSettingsOf(projector.globals))
                             : tRowInk{};
    // The projector keeps what a slide could show: the first lines sent, the last of them perhaps cut.
    const bool keptFirstLines = text && !text->Lines.empty() && text->Lines.size() <= size_t(lines) &&
                                LongTextLine(text->Lines.size()).starts_with(text->Lines.back());
    if (!keptFirstLines || ink.Rows < 20 || ink.Least < 100)
        state.SkipWithError("the projector's frame lacked the text");
    state.counters["rows_drawn"] = ink.Rows;
    state.counters["lines_kept"] = text ? double(text->Lines.size()) : 0;
    state.counters["least_row_ink"] = ink.Least;
    std::sort(steps.begin(), steps.end());
    if (!steps.empty())
        state.counters["median_ms"] = steps[steps.size() / 2];
}
BENCHMARK(BM_ProjectorReceivesAndDrawsALongText)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
