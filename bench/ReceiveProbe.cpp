// A projector PC in a process of its own: it listens on a loopback port, takes what a peer sends over the local
// link and draws it at 1920 x 1080, as the program does; it has shown a few ordinary slides before. The receive benchmarks start it once per run, so
// that its peak memory is its own. Usage: lumora_receive_probe <port>
// Prints "ready rss_kb=<resident KiB>" once it listens (the peak is reset then), and after the first text slide's
// frame is composed "drawn at_ns=<steady clock when it was composed> vmhwm_kb=<peak resident KiB since ready> cpu_ms=<processor time since ready>
// draw_ms=<time in the layout engine> ink_top=<n> ink_middle=<n> ink_bottom=<n>": pixels unlike the background in
// the top 40 rows, the rows between and the bottom 40 rows of the frame.
#include "bench/PeakRss.h"
#include "core/uGlobals.h"
#include "display/uPaintResizedText.h"
#include "display/uProjektedForm.h"
#include "display/uSlideAhead.h"
#include "links/uNetwork.h"
#include "store/uTxTar.h"

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kBand = 40;

double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The projection's layout engine, timed.
class tTimedPainter final : public tTextSlidePainter {
public:
    explicit tTimedPainter(tTextSlidePainter &inner) : m_inner(inner) {}
    void Draw(QImage &canvas, const tLiteralBase &item, const tCommonProperties &props, const std::string &footer,
              bool repaintOnly) override
    {
        const auto start = std::chrono::steady_clock::now();
        m_inner.Draw(canvas, item, props, footer, repaintOnly);
        Ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    int HighlightPos() const override { return m_inner.HighlightPos(); }
    void SetHighlightPos(int pos) override { m_inner.SetHighlightPos(pos); }
    double Ms = 0;

private:
    tTextSlidePainter &m_inner;
};

int InkRows(const QImage &frame, int top, int bottom, QRgb back)
{
    int ink = 0;
    for (int y = std::max(0, top); y < std::min(bottom, frame.height()); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            ink += (row[x] | 0xff000000) != back;
    }
    return ink;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <port>\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto port = static_cast<uint16_t>(std::atoi(argv[1]));

    tGlobals globals;
    globals.SetRole(PcRole::Projector);
    globals.SetHasNet(true);
    globals.SetSerialOnProj(false);
    globals.SetIPnum(1, "");
    globals.SetRecIPport(port);
    const auto read = [&globals] { return ProjectionSettingsOf(globals); };
    tLayoutTextPainter engine(read);
    tTimedPainter painter(engine);
    tProjektedFrame frame;
    // As the program's projection window: slides drawn ahead, and a frame looked up for every slide shown.
    tSlideAhead ahead([](const tProjectionSettings &s) {
        return std::make_unique<tLayoutTextPainter>([s] { return s; });
    });
    tProjektion projection(frame, painter, read);
    projection.Ahead = &ahead;
    const QSize size(1920, 1080);
    projection.ApplySettings(size);
    globals.RegisterReceiver(tSettingsReceiver::ProjectionWindow, [&] { projection.ApplySettings(size); });
    tNetwork hub(globals);
    hub.SetProjection(&projection);
    hub.ApplyNetSettings();
    projection.SetProjecting(true);

    // A projector PC in a service has shown slides before the one that counts: its frames and fonts are there.
    for (const char *title : {"Első", "Második", "Harmadik"}) {
        tLiteral shownBefore;
        shownBefore.Name = title;
        shownBefore.Lines = {"Győzelmet vett Jézus a halál felett", "Örvendezzünk, áldjuk őt"};
        hub.ApplyRemoteText(std::move(shownBefore), "");
        app.processEvents();
    }

    double cpuAtReady = 0;
    projection.OnFrameReady = [&] {
        if (!dynamic_cast<const tLiteralBase *>(projection.CurrentItem()))
            return;
        const auto composedAt = std::chrono::steady_clock::now();
        const long peak = StatusKiB("VmHWM:");
        const double cpu = CpuMs() - cpuAtReady;
        const QImage shown = frame.ComposedFrame().convertToFormat(QImage::Format_RGB32);
        const QRgb back = ColorOf(projection.CurrentProps().BkColor).rgb() | 0xff000000;
        std::printf("drawn at_ns=%lld vmhwm_kb=%ld cpu_ms=%.1f draw_ms=%.1f ink_top=%d ink_middle=%d ink_bottom=%d\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(composedAt.time_since_epoch()).count()),
                    peak, cpu, painter.Ms, InkRows(shown, 0, kBand, back), InkRows(shown, kBand, shown.height() - kBand, back),
                    InkRows(shown, shown.height() - kBand, shown.height(), back));
        std::fflush(stdout);
        hub.SetProjection(nullptr);
        QCoreApplication::exit(0);
    };
    // Everything start-up makes is there; what the link brings is measured from here.
    app.processEvents();
    ResetPeakResident();
    painter.Ms = 0;
    cpuAtReady = CpuMs();
    std::printf("ready rss_kb=%ld\n", StatusKiB("VmRSS:"));
    std::fflush(stdout);
    return app.exec();
}
