// The internet link end to end: a sender's state change published retained to a loopback mosquitto broker, until
// the receiver has applied the record (goal: median below 20 ms). The broker is started here and stopped by its
// process id.
#include "core/uGlobals.h"
#include "bench/BenchApp.h"
#include "links/uMQTT_IO.h"
#include "links/uNetBase.h"
#include "links/uNetStateRec.h"
#include "store/uTxTar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// A plain broker that takes any login: the timing is the client's, not the plugin's.
class BenchBroker {
public:
    // Gets a free loopback port by letting a throwaway server bind port 0 and then releasing it.
    // It then writes a config with an anonymous, non-persistent listener on that port and starts
    // mosquitto with it.
    BenchBroker()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
        probe.close();
        QFile conf(dir.filePath("mosquitto.conf"));
        conf.open(QIODevice::WriteOnly);
        conf.write(QString("allow_anonymous true\npersistence false\nlistener %1 127.0.0.1\n").arg(port).toUtf8());
        conf.close();
        process.start("/usr/sbin/mosquitto", {"-c", conf.fileName()});
        // Probes with a TCP connect, sleeping 50 ms between failed attempts, for at most 100
        // attempts. ready stays false if the process never starts or never accepts a connection.
        for (int i = 0; i < 100 && process.waitForStarted(5000); ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (s.waitForConnected(100)) {
                ready = true;
                break;
            }
            QThread::msleep(50);
        }
    }
    ~BenchBroker()
    {
        // terminate asks the broker to stop; if it has not ended within 5 s it is killed, so no
        // broker outlives the benchmark.
        process.terminate(); // the broker's own pid
        if (!process.waitForFinished(5000))
            process.kill();
    }
    // dir holds mosquitto.conf and is declared before process, so the folder is removed only after
    // the process object is destroyed.
    QTemporaryDir dir;
    QProcess process;
    int port = 0;
    bool ready = false;
};

// Draws nothing, so the projection the sender reads its state from adds no rendering cost to the
// timing.
struct NoPainter final : tTextSlidePainter {
    void Draw(QImage &, const tLiteralBase &, const tCommonProperties &, const std::string &, bool) override {}
    int HighlightPos() const override { return 0; }
    void SetHighlightPos(int) override {}
};

// The receiver's sink. Only OnState does work: it applies the record to the sink's own globals and
// keeps the resulting background colour, which is the value every wait in the benchmark checks.
struct ApplyingSink final : tNetMessageSink {
    tGlobals globals;
    // Starts at -1, which matches none of the colours sent (1, then 2 upward), so a wait cannot
    // succeed before a record has been applied.
    int32_t lastBkColor = -1;
    void MarkConnected() override {}
    void OnState(const tNetStateRec &record) override
    {
        ApplyReceivedState(record, globals, nullptr, {});
        lastBkColor = globals.Profil().BkColor;
    }
    void OnScrSize(const tScrSize &) override {}
    void OnPic(QIODevice &, const std::string &) override {}
    void OnBlank(QIODevice &, const std::string &) override {}
    void OnText(tLiteral &&, std::string &&) override {}
    void OnAskSize() override {}
};

// Runs the Qt event loop in slices of at most 5 ms until the condition holds. After 5000 ms it
// returns false.
bool WaitFor(const std::function<bool()> &condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void UseBroker(tGlobals &g, int port)
{
    g.SetMqttHost("127.0.0.1");
    g.SetMqttPort(port);
    g.SetMqttRecvU("vetito");
}

void BM_MqttStateToReceiver(benchmark::State &state)
{
    BenchApp();
    BenchBroker broker;
    if (!broker.ready) {
        state.SkipWithError("mosquitto did not start");
        return;
    }
    tGlobals senderGlobals;
    UseBroker(senderGlobals, broker.port);
    NoPainter painter;
    tProjektedFrame frame;
    // The 64x48 settings give the sender a projection whose current properties it publishes on
    // each StateChanged.
    tProjektion projection{frame, painter, [] { return tProjectionSettings(); }};
    projection.ApplySettings({64, 48});
    ApplyingSink sink;
    UseBroker(sink.globals, broker.port);

    tMQTT_IO sender(senderGlobals);
    sender.ClientId = 100001;
    sender.UserName = "kantor";
    sender.Password = "Kantor123";
    sender.SetProjection(&projection);
    tMQTT_IO receiver(sink.globals);
    receiver.ClientId = 100002;
    receiver.UserName = "kantor";
    receiver.SetReceiver(&sink);
    sender.Start(tMqttMode::Send);
    receiver.Start(tMqttMode::Receive);
    if (!WaitFor([&] { return sender.Connected() && receiver.Connected(); })) {
        state.SkipWithError("no connection");
        return;
    }
    // The first state also tells that the subscription stands.
    projection.CurrentProps().BkColor = 1;
    // Republishes on every pass until colour 1 arrives, so timed iterations start only once a
    // record is known to reach the receiver.
    if (!WaitFor([&] {
            sender.StateChanged();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return sink.lastBkColor == 1;
        })) {
        state.SkipWithError("the receiver got no state");
        return;
    }

    std::vector<double> ms;
    int32_t colour = 2;
    // Each iteration sends a colour not sent before (2, 3, 4, …), so the wait cannot be satisfied
    // by an earlier record. The timer spans the publish through the receiver's apply.
    for (auto _ : state) {
        projection.CurrentProps().BkColor = colour;
        QElapsedTimer t;
        t.start();
        sender.StateChanged();
        if (!WaitFor([&] { return sink.lastBkColor == colour; })) {
            state.SkipWithError("a record did not arrive");
            return;
        }
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        // SetIterationTime takes seconds, so a 3.2 ms round trip is reported as 0.0032.
        state.SetIterationTime(elapsed / 1000.0);
        ms.push_back(elapsed);
        ++colour;
    }
    std::sort(ms.begin(), ms.end());
    // The median is the middle element of the sorted times. With 200 records this is ms[100], the
    // upper of the two middle values.
    state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["records"] = double(ms.size());
}

} // namespace

BENCHMARK(BM_MqttStateToReceiver)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);
