// Encoding and parsing the projection state of the local link: 10,000 state records framed, read back through
// the stream parser in socket-sized pieces and decoded.
#include "links/uNetBase.h"
#include "links/uNetStateRec.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 10000;

// Each record differs only in HighlightPos, which is set to i so that the parse benchmark can
// check the sum of positions.
tNetStateRec Sample(int i)
{
    tNetStateRec r;
    r.BkColor = 0x00112233;
    r.TxtColor = 0x00FFFFFF;
    r.FontName = "Liberation Sans";
    r.FontSize = 70;
    r.Spacing100 = 110;
    r.Border = {10, 20, 30, 40};
    r.Projecting = true;
    r.HighlightPos = i;
    r.KottaPerc = 100;
    return r;
}

QByteArray EncodeAll()
{
    QByteArray stream;
    // Every frame is a header plus a fixed-size record, so the stream's final size is known and it
    // is reserved once.
    stream.reserve(kRecords * (kNetHeaderSize + tNetStateRec::kSize));
    for (int i = 0; i < kRecords; ++i)
        stream += BuildFrame(tNetKind::State, Sample(i).Encode());
    return stream;
}

// Counts the state records and sums their highlight positions; every other message kind is
// ignored.
struct CountingSink final : tNetMessageSink {
    int states = 0;
    int64_t highlightSum = 0;
    void MarkConnected() override {}
    void OnState(const tNetStateRec &record) override
    {
        ++states;
        highlightSum += record.HighlightPos;
    }
    void OnScrSize(const tScrSize &) override {}
    void OnPic(QIODevice &, const std::string &) override {}
    void OnBlank(QIODevice &, const std::string &) override {}
    void OnText(tLiteral &&, std::string &&) override {}
    void OnAskSize() override {}
};

void BM_EncodeStateRecords(benchmark::State &state)
{
    QByteArray stream;
    for (auto _ : state) {
        stream = EncodeAll();
        benchmark::DoNotOptimize(stream.data());
    }
    // The size check uses the same product as the reserve, so a changed header or record size
    // shows up here.
    if (stream.size() != kRecords * (kNetHeaderSize + tNetStateRec::kSize))
        state.SkipWithError("the encoded stream has the wrong size");
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_EncodeStateRecords)->Unit(benchmark::kMillisecond);

void BM_ParseStateRecords(benchmark::State &state)
{
    const QByteArray stream = EncodeAll();
    CountingSink sink;
    for (auto _ : state) {
        // Reset on each iteration, so the check after the loop covers one full pass of the stream.
        sink = CountingSink();
        tNetFrameParser parser;
        // Feeds the stream in kNetReadChunk-sized pieces, with a shorter last piece, and parses
        // after each append, much as socket reads would arrive.
        for (qsizetype at = 0; at < stream.size(); at += kNetReadChunk) {
            parser.Append(stream.constData() + at, std::min(kNetReadChunk, stream.size() - at));
            parser.Parse(sink);
        }
    }
    // With positions 0 to 9999, the sum must be 9999 × 10000 / 2 = 49,995,000; a lost or repeated
    // record changes the count or the sum.
    if (sink.states != kRecords || sink.highlightSum != int64_t(kRecords) * (kRecords - 1) / 2)
        state.SkipWithError("not every record came back");
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_ParseStateRecords)->Unit(benchmark::kMillisecond);

} // namespace
