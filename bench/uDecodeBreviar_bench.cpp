// The liturgy decoder cutting one long reading into slides of about 300 characters.
#include "app/uDecodeBreviar.h"

#include "app/uHtml.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// A reading of about `bytes` bytes of Hungarian sentences in one paragraph.
std::string Reading(size_t bytes)
{
    static const std::string kSentences = "Testvéreim, örüljetek az Úrban mindenkor; ismét mondom: örüljetek! "
                                          "Szelídségeteket ismerje meg minden ember. Az Úr közel van. ";
    std::string text;
    while (text.size() < bytes)
        text += kSentences;
    return text;
}

std::string WithoutSpaces(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ')
            out += c;
    return out;
}

void BM_SplitALongReading(benchmark::State &state)
{
    const std::string reading = Reading(size_t(state.range(0)));
    const std::unique_ptr<tHtmlTag> page =
        ParseHtml("<html><body><div class=\"tts_heading\">Olvasmány</div><div class=\"reading\"><p class=\"par\">" +
                  reading + "</p></div></body></html>");
    size_t slides = 0;
    std::string decoded;
    for (auto _ : state) {
        tBreviarDecoder decoder(*page);
        decoder.Decode();
        state.PauseTiming();
        slides = decoder.Slides().size();
        decoded.clear();
        for (const auto &slide : decoder.Slides())
            for (std::string_view line : slide->Lines)
                decoded += line;
        state.ResumeTiming();
    }
    // Complete: every character of the reading on a slide, in order (the cuts only trim spaces).
    if (WithoutSpaces(decoded) != WithoutSpaces(reading))
        state.SkipWithError("the reading did not arrive whole");
    state.counters["reading_bytes"] = double(reading.size());
    state.counters["slides"] = double(slides);
}

} // namespace

BENCHMARK(BM_SplitALongReading)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
