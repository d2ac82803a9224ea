// Choosing an hour whose page is 16 MB of prayers: the time and the peak memory until it is refused.
#include "app/uZsolozsmaFormLogic.h"

#include "bench/PeakRss.h"
#include "platform/uUiServices.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zip.h>

namespace {

// A host whose wait indicator does nothing, so the hour logic runs without a window.
struct tNoWait final : tZsolozsmaHost {
    void ShowWait(bool) override {}
};

// Remembers the messages instead of showing them.
struct tMessages final : tUiServices {
    std::vector<std::string> shown;
    // Records the text and returns the default answer for flags; the loop clears shown before each
    // LoadHour, so one refusal leaves exactly one entry.
    int MessageBox(const std::string &text, const std::string &, int flags) override
    {
        shown.push_back(text);
        return DefaultMessageResult(flags);
    }
};

// The day index of 5 April 2026 linking one hour, whose page is size bytes of short prayers after a heading.
bool WriteArchive(const std::string &path, size_t size)
{
    std::string page = "<html><body><div class=\"tts_heading\"><p>Reggeli dicséret</p></div>";
    const std::string prayer = "<p class=\"par\">Istenünk, jöjj segítségemre!</p>";
    // Prayers are added only while room stays for one more and the 14 bytes of the closing tags;
    // resize then pads with spaces to exactly size bytes.
    while (page.size() + prayer.size() + 14 <= size)
        page += prayer;
    page += "</body></html>";
    page.resize(size, ' ');
    // Links the hour file that the archive stores beside it under hu/.
    const std::string index = "<html><body><a href=\"260405r.htm\">Reggeli dicséret</a></body></html>";
    int code = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    const std::pair<const char *, const std::string *> entries[] = {{"hu/260405.htm", &index},
                                                                    {"hu/260405r.htm", &page}};
    for (const auto &[name, bytes] : entries) {
        // The last argument 0 leaves the buffers to the caller; libzip reads them at zip_close,
        // which runs while index and page still exist.
        zip_source_t *src = zip_source_buffer(z, bytes->data(), bytes->size(), 0);
        if (!src || zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8) < 0) {
            // Drops the archive without writing it.
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

void BM_RefuseAHugeHourPage(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    // The name comes from ArchiveName for the same year the logic is built with, so the logic
    // looks for this file.
    if (!WriteArchive(folder + tZsolozsmaLogic::ArchiveName(2026), size_t(state.range(0)))) {
        state.SkipWithError("the archive could not be written");
        return;
    }
    // Taken before any load, so the counters show how far refusing the page raised the peak.
    const double before = PeakRssMB();
    tMessages messages;
    const tUiServicesScope scope(messages);
    tNoWait host;
    for (auto _ : state) {
        tZsolozsmaLogic logic(folder, "https://127.0.0.1:1", nullptr, 2026, host);
        logic.DayLoad(2026, 4, 5);
        messages.shown.clear();
        // Passes only when LoadHour fails and exactly one message begins with the refusal text;
        // rfind at position 0 is a prefix test.
        if (logic.LoadHour(0) || messages.shown.size() != 1 ||
            messages.shown[0].rfind("Az imaóra túl hosszú", 0) != 0) {
            state.SkipWithError("the page was not refused as too long");
            return;
        }
    }
    state.counters["page_MB"] = double(state.range(0)) / (1024 * 1024);
    state.counters["peak_rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = PeakRssMB();
}
// 16 << 20 is 16 MiB; three iterations keep the run short.
BENCHMARK(BM_RefuseAHugeHourPage)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
