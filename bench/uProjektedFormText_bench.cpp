// A text slide with one huge part, sent by a peer to a projector PC: a line that is one word, a title, or a next
// line (the choir footer) of 4, 16 and 32 MiB. Each run starts a new projector PC process (lumora_receive_probe)
// and writes the TEXT frame to its loopback link; the time runs from the first byte written to the composed
// frame, and the probe's peak memory counts from the moment it listened. What a slide can show bounds the work,
// so the time must stay far below the size's growth and the peak a few times the frame.
#include "bench/BenchApp.h"

#include "links/uNetBase.h"
#include "tests/support/HugeWord.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kProbeWaitMs = 600000; // the unbounded layout took minutes for the largest parts

enum class tHugePart { Word, Title, NextLine };

// A TEXT payload: next line, CR, title, CR, then the lines each ending in CR LF.
QByteArray TextFrame(tHugePart part, size_t bytes)
{
    const std::string huge = HugeWord(bytes);
    const std::string line = "Győzelmet vett Jézus a halál felett";
    std::string payload;
    switch (part) {
    case tHugePart::Word: payload = "\rSzó\r" + huge + "\r\n"; break;
    case tHugePart::Title: payload = "\r" + huge + "\r" + line + "\r\n"; break;
    case tHugePart::NextLine: payload = huge + "\rKövetkező\r" + line + "\r\n"; break;
    }
    return BuildFrame(tNetKind::Text, QByteArray::fromStdString(payload));
}

uint16_t FreeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Sends the frame once over loopback to a socket of this process, which drops it. The first send of a fresh
// frame costs the sending side far more than later ones (tens of ms at 32 MiB), which is no part of the projector's.
void WarmSender(const QByteArray &frame)
{
    QTcpServer sink;
    sink.listen(QHostAddress::LocalHost, 0);
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, sink.serverPort());
    if (!sender.waitForConnected(5000) || !sink.waitForNewConnection(5000))
        return;
    QTcpSocket *receiver = sink.nextPendingConnection();
    sender.write(frame);
    for (qint64 got = 0; got < frame.size() && receiver->state() == QAbstractSocket::ConnectedState;) {
        sender.waitForBytesWritten(10);
        if (receiver->waitForReadyRead(10))
            got += receiver->skip(receiver->bytesAvailable());
    }
}

struct tProbeRun {
    bool Ok = false;
    double Ms = 0;
    double PeakGrowthMB = 0;
    double CpuMs = 0;  // the projector's processor time, receiving included
    double DrawMs = 0; // of that, the layout engine's
    int InkTop = 0, InkMiddle = 0, InkBottom = 0;
};

// Waits for a line of the probe's output that matches; its match, or an empty one.
QRegularExpressionMatch WaitForLine(QProcess &probe, const QRegularExpression &pattern, int ms)
{
    QByteArray seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (probe.canReadLine() || probe.waitForReadyRead(100)) {
            while (probe.canReadLine()) {
                const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(probe.readLine()));
                if (m.hasMatch())
                    return m;
            }
        }
        if (probe.state() == QProcess::NotRunning)
            break;
    }
    return {};
}

tProbeRun SendToNewProjector(const QByteArray &frame)
{
    tProbeRun run;
    const uint16_t port = FreeLoopbackPort();
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(LUMORA_RECEIVE_PROBE, {QString::number(port)});
    const QRegularExpressionMatch ready = WaitForLine(probe, QRegularExpression(R"(^ready rss_kb=(\d+))"), 30000);
    if (!ready.hasMatch())
        return run;
    QTcpSocket sender;
    sender.connectToHost(QHostAddress::LocalHost, port);
    if (!sender.waitForConnected(5000))
        return run;
    const auto start = std::chrono::steady_clock::now();
    sender.write(frame);
    while (sender.bytesToWrite() > 0 && sender.waitForBytesWritten(kProbeWaitMs)) {
    }
    const QRegularExpressionMatch drawn = WaitForLine(
        probe,
        QRegularExpression(
            R"(^drawn at_ns=(\d+) vmhwm_kb=(\d+) cpu_ms=(\S+) draw_ms=(\S+) ink_top=(\d+) ink_middle=(\d+) ink_bottom=(\d+))"),
        kProbeWaitMs);
    // Both processes read the same steady clock: the time ends when the frame was composed, not when its line came.
    const std::chrono::steady_clock::time_point composedAt(std::chrono::nanoseconds(drawn.captured(1).toLongLong()));
    run.Ms = std::chrono::duration<double, std::milli>(composedAt - start).count();
    probe.waitForFinished(5000);
    if (probe.state() != QProcess::NotRunning)
        probe.kill(); // the probe's own process, started above
    if (!drawn.hasMatch())
        return run;
    run.PeakGrowthMB = (drawn.captured(2).toDouble() - ready.captured(1).toDouble()) / 1024.0;
    run.CpuMs = drawn.captured(3).toDouble();
    run.DrawMs = drawn.captured(4).toDouble();
    run.InkTop = drawn.captured(5).toInt();
    run.InkMiddle = drawn.captured(6).toInt();
    run.InkBottom = drawn.captured(7).toInt();
    run.Ok = true;
    return run;
}

// Whether the part itself is on the frame: the word's rows fill the text area; the title stands in the top rows;
// the footer's text lies in the bottom rows beside its two full-width separator lines.
bool PartDrawn(tHugePart part, const tProbeRun &run)
{
    constexpr int kWidth = 1920;
    switch (part) {
    case tHugePart::Word: return run.InkMiddle > 100 * kWidth / 10;
    case tHugePart::Title: return run.InkTop > 500 && run.InkMiddle > 500;
    case tHugePart::NextLine: return run.InkBottom > 2 * kWidth + 500;
    }
    return false;
}

void ReceiveAndDraw(benchmark::State &state, tHugePart part)
{
    BenchApp();
    const size_t bytes = size_t(state.range(0)) << 20;
    const QByteArray frame = TextFrame(part, bytes);
    WarmSender(frame);
    double worstMs = 0;
    double peakMB = 0;
    double cpuMs = 0;
    double drawMs = 0;
    tProbeRun run;
    for (auto _ : state) {
        run = SendToNewProjector(frame);
        if (!run.Ok) {
            state.SkipWithError("the projector PC did not draw the text");
            return;
        }
        if (!PartDrawn(part, run)) {
            state.SkipWithError("the huge part was not on the projector's frame");
            return;
        }
        state.SetIterationTime(run.Ms / 1000.0);
        worstMs = std::max(worstMs, run.Ms);
        peakMB = std::max(peakMB, run.PeakGrowthMB);
        cpuMs = std::max(cpuMs, run.CpuMs);
        drawMs = std::max(drawMs, run.DrawMs);
    }
    state.counters["part_MiB"] = double(state.range(0));
    state.counters["frame_MiB"] = double(frame.size()) / double(1 << 20);
    state.counters["worst_ms"] = worstMs;
    state.counters["projector_cpu_ms"] = cpuMs;
    state.counters["layout_ms"] = drawMs;
    state.counters["peak_growth_MB"] = peakMB;
    state.counters["peak_per_frame"] = peakMB * double(1 << 20) / double(frame.size());
}

void BM_ProjectorReceivesAndDrawsAHugeWord(benchmark::State &state)
{
    ReceiveAndDraw(state, tHugePart::Word);
}
BENCHMARK(BM_ProjectorReceivesAndDrawsAHugeWord)->Arg(4)->Arg(16)->Arg(32)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_ProjectorReceivesAndDrawsAHugeTitle(benchmark::State &state)
{
    ReceiveAndDraw(state, tHugePart::Title);
}
BENCHMARK(BM_ProjectorReceivesAndDrawsAHugeTitle)->Arg(4)->Arg(16)->Arg(32)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_ProjectorReceivesAndDrawsAHugeNextLine(benchmark::State &state)
{
    ReceiveAndDraw(state, tHugePart::NextLine);
}
BENCHMARK(BM_ProjectorReceivesAndDrawsAHugeNextLine)->Arg(4)->Arg(16)->Arg(32)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace
