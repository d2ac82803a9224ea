// Opening a damaged song order: 10,000 entries that name pictures which are not there.
#include "store/uDiaWriter.h"

#include "bench/PeakRss.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Writes the order file once, before the timed loop. Each iteration then times only LoadDia and
// the freeing of the rows it produced.
void BM_LoadSongOrderWithMissingEntries(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    QDir().mkpath(QString::fromStdString(root + "Kepek"));
    // The main section announces 10,000 entries. Each numbered section then names a picture file
    // that is never written to the folder, along with a background file.
    std::string text = "[main]\r\ndiaszam=10000\r\nutf8=1\r\n";
    for (int i = 1; i <= 10000; ++i)
        text += "[" + std::to_string(i) + "]\r\nkep=kepek\\Nincs" + std::to_string(i) + ".jpg\r\nfotofile=Hatter.jpg\r\n";
    QFile file(QString::fromStdString(root + "rend.dia"));
    file.open(QIODevice::WriteOnly);
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
    const tKotetList stores;
    int rows = 0;
    for (auto _ : state) {
        tTxList list;
        LoadDia(root + "rend.dia", list, stores, {true, false}, root + "program/");
        rows = list.GetCount();
        // Every row is freed inside the iteration, so loaded items do not pile up across
        // iterations before the peak RSS counter is read.
        for (int i = 0; i < rows; ++i)
            FreeItem(list.GetTx(i));
        // Any row count other than 10,000 stops the benchmark with an error instead of timing a
        // load that dropped or added entries.
        if (rows != 10000) {
            state.SkipWithError("the song order was not read");
            return;
        }
    }
    // The counters come from the last iteration, after the loop has ended.
    state.counters["rows"] = rows;
    state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_LoadSongOrderWithMissingEntries)->Unit(benchmark::kMillisecond);

} // namespace
