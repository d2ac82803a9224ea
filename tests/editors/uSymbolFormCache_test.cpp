#include "editors/uSymbolFormCache.h"

#include "core/uRoutines.h"
#include "editors/uSymbolForm.h"
#include "platform/uRegularFile.h"
#include "tests/links/ChildProcess.h"
#include "tests/support/OtherFileKinds.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <fstream>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The user's cache folder in a temporary folder, and every row back, for one test.
class SymbolCache : public ::testing::Test {
protected:
    SymbolCache() : m_oldCache(qgetenv("XDG_CACHE_HOME"))
    {
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(dir.path("cache")));
        StopSymbThread();
        SymbolRows().Reset();
    }
    ~SymbolCache() override
    {
        StopSymbThread();
        SymbolRows().Reset();
        qputenv("XDG_CACHE_HOME", m_oldCache);
    }

    // Starts the scan thread as the program does and waits for its end.
    static tSymbolScan RunScanThread()
    {
        StartSymbThread();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (SymbThreadRunning() && std::chrono::steady_clock::now() < deadline)
            QThread::msleep(5);
        EXPECT_FALSE(SymbThreadRunning());
        return LastSymbolScan();
    }

    // A scan that draws only the code points from..to and counts what it was asked.
    tSymbolScan Scan(const std::string &file, const std::string &key, int &asked)
    {
        std::stop_source never;
        return ScanSymbolRows(
            SymbolRows(), [&asked](char32_t cp) { return ++asked, cp >= 30 && cp <= 0x2FF; }, never.get_token(), file,
            key);
    }

    TempDir dir;

private:
    QByteArray m_oldCache;
};

void Touch(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace

TEST_F(SymbolCache, ARunAfterAFullScanTakesTheSameRowsFromTheCache)
{
    EXPECT_EQ(SymbolCacheFile(), dir.path("cache") + "/Lumora/symbols.cache");
    EXPECT_EQ(RunScanThread(), tSymbolScan::Scanned) << "no cache yet";
    const std::vector<int32_t> scanned = SymbolRows().Rows();
    ASSERT_LT(scanned.size(), size_t(tSymbolRows::InitialCount));
    EXPECT_TRUE(QFileInfo::exists(QStr(SymbolCacheFile())));

    SymbolRows().Reset();
    int count = 0;
    SymbolRows().TakeChanged(count);
    EXPECT_EQ(RunScanThread(), tSymbolScan::FromCache);
    EXPECT_EQ(SymbolRows().Rows(), scanned) << "the same rows in the same order";
    ASSERT_TRUE(SymbolRows().TakeChanged(count)) << "the picker's timer sees the rows go";
    EXPECT_EQ(count, static_cast<int>(scanned.size()));
}

TEST_F(SymbolCache, AChangedFontSetScansAgain)
{
    // A font added to fontconfig, as an installed font would be on the next start, changes the key.
    const std::string before = InstalledFontsKey("test");
    EXPECT_EQ(InstalledFontsKey("test"), before) << "the same fonts give the same key";
    EXPECT_NE(InstalledFontsKey("another rule"), before);
    const std::string file = dir.path("cache") + "/Lumora/symbols.cache";
    int asked = 0;
    EXPECT_EQ(Scan(file, before, asked), tSymbolScan::Scanned);
    const std::vector<int32_t> rows = SymbolRows().Rows();

    FcPattern *pattern = FcNameParse(reinterpret_cast<const FcChar8 *>("DejaVu Sans"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcChar8 *installed = nullptr;
    ASSERT_TRUE(match && FcPatternGetString(match, FC_FILE, 0, &installed) == FcResultMatch);
    const std::string copy = dir.path("Sajat.ttf");
    fs::copy_file(reinterpret_cast<const char *>(installed), copy);
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    ASSERT_TRUE(FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8 *>(copy.c_str())));
    const std::string added = InstalledFontsKey("test");
    FcConfigAppFontClear(nullptr);
    EXPECT_NE(added, before);
    EXPECT_EQ(InstalledFontsKey("test"), before) << "the font taken away again";

    SymbolRows().Reset();
    asked = 0;
    EXPECT_EQ(Scan(file, added, asked), tSymbolScan::Scanned);
    EXPECT_GT(asked, 0) << "the fonts were asked again";
    SymbolRows().Reset();
    asked = 0;
    EXPECT_EQ(Scan(file, added, asked), tSymbolScan::FromCache);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(SymbolRows().Rows(), rows);
}

TEST_F(SymbolCache, KeyFollowsTheFontFilesAndTheirTimes)
{
    const std::string a = dir.path("a.ttf");
    const std::string b = dir.path("b.otf");
    Touch(a, "font a");
    Touch(b, "font b");
    const std::string key = FontFilesKey({a, b});
    EXPECT_EQ(FontFilesKey({b, a, a}), key) << "order and repeats do not count";
    fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(5));
    const std::string touched = FontFilesKey({a, b});
    EXPECT_NE(touched, key) << "a file changed in place";
    EXPECT_NE(FontFilesKey({a}), touched) << "a file removed";
    EXPECT_NE(FontFilesKey({a, b, dir.path("c.ttf")}), touched) << "a file listed that is gone";
    Touch(b, "font b, longer");
    EXPECT_NE(FontFilesKey({a, b}), touched) << "a file of another size";
}

TEST_F(SymbolCache, OnlyACompleteScanUnderTheSameKeyIsTakenBack)
{
    const std::string file = dir.path("cache") + "/Lumora/symbols.cache";
    int asked = 0;
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(ScanSymbolRows(SymbolRows(), [](char32_t) { return false; }, stopped.get_token(), file, "k"),
              tSymbolScan::Stopped);
    EXPECT_FALSE(QFileInfo::exists(QStr(file))) << "a stopped scan keeps nothing";

    EXPECT_EQ(Scan(file, "k", asked), tSymbolScan::Scanned);
    const std::vector<int32_t> rows = SymbolRows().Rows();
    EXPECT_EQ(rows.front(), 3);
    ASSERT_EQ(ReadSymbolCache(file, "k"), rows);
    EXPECT_EQ(ReadSymbolCache(file, "other"), std::nullopt);

    QFile in(QStr(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray good = in.readAll();
    in.close();
    const int rowsLine = good.indexOf("rows ");
    const struct {
        const char *what;
        QByteArray text;
    } damaged[] = {
        {"empty", ""},
        {"cut off", good.left(good.size() / 2)},
        {"another format", QByteArray(good).replace("symbol rows 2", "symbol rows 1")},
        {"a count that does not match", good.left(rowsLine) + "rows 9999\n" + good.mid(good.indexOf('\n', rowsLine) + 1)},
        {"rows out of order", good.left(good.lastIndexOf('\n')) + " 3\n"},
        {"a row past the table", good.left(good.lastIndexOf('\n')) + " 6554\n"},
        {"not a number", QByteArray(good).replace(" 4 ", " x ")},
    };
    for (const auto &c : damaged) {
        Touch(file, c.text.toStdString());
        EXPECT_EQ(ReadSymbolCache(file, "k"), std::nullopt) << c.what;
    }
    // A damaged file is scanned over and written anew.
    SymbolRows().Reset();
    asked = 0;
    EXPECT_EQ(Scan(file, "k", asked), tSymbolScan::Scanned);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(ReadSymbolCache(file, "k"), rows);
}

namespace {

// A damaged copy of bytes: the byte at position changed to value.
QByteArray Damaged(const QByteArray &bytes, qsizetype position, char value)
{
    QByteArray copy = bytes;
    copy[position] = value;
    return copy;
}

} // namespace

// Each byte of a cache changed in turn (every bit flipped, and each digit made every other digit): no damaged
// cache gives rows, and with each the scan begins (a scan stopped at once tells it from one that took the cache).
// The last is scanned over in full and written whole again.
TEST_F(SymbolCache, EverySingleByteDamageIsRefusedAndScannedAgain)
{
    const std::string file = dir.path("cache") + "/Lumora/symbols.cache";
    int asked = 0;
    ASSERT_EQ(Scan(file, "k", asked), tSymbolScan::Scanned);
    const std::vector<int32_t> rows = SymbolRows().Rows();
    const QByteArray good = QByteArray::fromStdString(TempDir::read(file));
    ASSERT_EQ(ReadSymbolCache(file, "k"), rows);

    std::vector<QByteArray> damages;
    for (qsizetype i = 0; i < good.size(); ++i) {
        const char c = good[i];
        for (int bit = 0; bit < 8; ++bit)
            damages.push_back(Damaged(good, i, char(c ^ (1 << bit))));
        if (c >= '0' && c <= '9')
            for (char digit = '0'; digit <= '9'; ++digit)
                if (digit != c)
                    damages.push_back(Damaged(good, i, digit));
    }
    std::stop_source stopped;
    stopped.request_stop();
    int taken = 0;
    int notScanned = 0;
    for (const QByteArray &damaged : damages) {
        fs::remove(file); // a new file: rewriting one in place waits for the disk on ext4
        Touch(file, damaged.toStdString());
        taken += ReadSymbolCache(file, "k").has_value();
        SymbolRows().Reset();
        notScanned += ScanSymbolRows(SymbolRows(), [](char32_t) { return false; }, stopped.get_token(), file, "k") !=
                      tSymbolScan::Stopped;
    }
    EXPECT_GT(damages.size(), size_t(3000));
    EXPECT_EQ(taken, 0) << "of " << damages.size() << " damaged caches";
    EXPECT_EQ(notScanned, 0) << "of " << damages.size() << " damaged caches";

    SymbolRows().Reset();
    asked = 0;
    EXPECT_EQ(Scan(file, "k", asked), tSymbolScan::Scanned);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(ReadSymbolCache(file, "k"), rows) << "written anew";
}

// A cache written before it carried a check sum is scanned over once.
TEST_F(SymbolCache, ACacheWithoutCheckSumIsScannedOverOnce)
{
    const std::string file = dir.path("cache") + "/Lumora/symbols.cache";
    QDir().mkpath(QStr(dir.path("cache") + "/Lumora"));
    Touch(file, "Lumora symbol rows 1\nkey k\nrows 3\n3 4 5 \n");
    int asked = 0;
    EXPECT_EQ(Scan(file, "k", asked), tSymbolScan::Scanned);
    EXPECT_GT(asked, 0);
    const std::vector<int32_t> rows = SymbolRows().Rows();
    EXPECT_GT(rows.size(), size_t(3));
    SymbolRows().Reset();
    asked = 0;
    EXPECT_EQ(Scan(file, "k", asked), tSymbolScan::FromCache);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(SymbolRows().Rows(), rows);
}

// The largest cache there can be, every row kept, is read back; a file of the same name that is no regular file,
// or one larger than that (a sparse file of 4 GB), is scanned over at once and replaced by a regular file.
TEST_F(SymbolCache, ACacheThatIsNoRegularFileOfACachesSizeIsScannedOverAndReplaced)
{
    const std::string file = dir.path("cache") + "/Lumora/symbols.cache";
    std::stop_source never;
    ASSERT_EQ(ScanSymbolRows(SymbolRows(), [](char32_t) { return true; }, never.get_token(), file, "k"),
              tSymbolScan::Scanned);
    SymbolRows().Reset();
    ASSERT_EQ(ScanSymbolRows(SymbolRows(), [](char32_t) { return false; }, never.get_token(), file, "k"),
              tSymbolScan::FromCache);
    EXPECT_EQ(SymbolRows().Count(), tSymbolRows::InitialCount) << "every row, as the full cache holds";

    struct Entry {
        std::string name;
        std::function<bool(const TempDir &, const std::string &)> make;
    };
    std::vector<Entry> entries;
    for (const tOtherKind &other : kOtherKinds)
        entries.push_back({other.name, other.make});
    entries.push_back({"sparse file of 4 GB", [](const TempDir &, const std::string &p) {
                           std::ofstream(p, std::ios::binary);
                           std::error_code error;
                           fs::resize_file(p, uintmax_t(4) << 30, error);
                           return !error;
                       }});
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.name);
        fs::remove(file);
        ASSERT_TRUE(entry.make(dir, file));
        const bool secret = fs::is_symlink(file) && fs::read_symlink(file).filename() == "titok.txt";
        SymbolRows().Reset();
        int asked = 0;
        tSymbolScan scan = tSymbolScan::Stopped;
        RunWithin([&] { scan = Scan(file, "k", asked); }, entry.name);
        EXPECT_EQ(scan, tSymbolScan::Scanned);
        EXPECT_GT(asked, 0);
        if (entry.name == "folder") {
            EXPECT_TRUE(fs::is_directory(file)) << "a folder is not taken away; every start scans";
            fs::remove(file);
            continue;
        }
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << "the entry itself is replaced";
        EXPECT_EQ(ReadSymbolCache(file, "k"), SymbolRows().Rows());
        if (secret) {
            EXPECT_EQ(TempDir::read(dir.path("titok.txt")), "titok") << "the link's target is left alone";
        }
    }
}

// Closing the program stops the scan and waits for it: a FIFO as the cache holds neither.
TEST_F(SymbolCache, AFifoAsTheCacheHoldsNeitherTheScanNorTheClose)
{
    ASSERT_TRUE(QDir().mkpath(QStr(dir.path("cache") + "/Lumora")));
    ASSERT_EQ(mkfifo(SymbolCacheFile().c_str(), 0600), 0);
    RunWithin(
        [] {
            StartSymbThread();
            StopSymbThread();
        },
        "closing while the scan opens a FIFO", std::chrono::seconds(60));
    EXPECT_FALSE(SymbThreadRunning());
    RunWithin([] { EXPECT_EQ(RunScanThread(), tSymbolScan::Scanned); }, "a scan over a FIFO cache",
              std::chrono::seconds(150));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(SymbolCacheFile())));
}

namespace {

constexpr const char *kCacheWriterVar = "LUMORA_TEST_CACHE_WRITER";

// The writer of the test below, in a process of its own: it writes the cache as the program does, up to the
// rename, says so and waits there to be killed.
class tKilledCacheWriter : public ::testing::Test {
    void TestBody() override
    {
        tReplacingFile cache(qEnvironmentVariable(kCacheWriterVar).toStdString(), 0600);
        std::string error;
        ASSERT_TRUE(cache.Open(error) && cache.Write("Lumora symbol rows 2\n", 21, error)) << error;
        std::printf("WRITTEN\n");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::minutes(5));
    }
};

const bool cacheWriterRegistered = [] {
    if (qEnvironmentVariableIsEmpty(kCacheWriterVar))
        return false;
    ::testing::RegisterTest("SymbolCacheWriter", "KilledBeforeTheRename", nullptr, nullptr, __FILE__, __LINE__,
                            []() -> ::testing::Test * { return new tKilledCacheWriter; });
    return true;
}();

std::set<std::string> Names(const std::string &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// Writers killed before their rename leave their new files beside the cache; the next write removes them, and
// only them: not a name of another pattern, nor an entry of the pattern that is no regular file (a link's
// target least of all).
TEST_F(SymbolCache, TheNextWriteRemovesWhatKilledWritesLeft)
{
    const std::string folder = dir.path("cache") + "/Lumora";
    const std::string file = folder + "/symbols.cache";
    ASSERT_TRUE(WriteSymbolCache(file, "k", {1, 2, 3}));
    for (int kill = 0; kill < 2; ++kill) {
        ChildProcess writer(QCoreApplication::applicationFilePath().toStdString(),
                            {"--gtest_filter=SymbolCacheWriter.*"}, {std::string(kCacheWriterVar) + "=" + file});
        ASSERT_TRUE(writer.Started());
        ASSERT_TRUE(writer.WaitForOutput(
            [](const std::string &out) { return out.find("WRITTEN\n") != std::string::npos; }, 30000))
            << writer.Output();
    } // killed
    std::set<std::string> left = Names(folder);
    left.erase("symbols.cache");
    ASSERT_EQ(left.size(), 2u) << "each killed writer left its new file";

    // People's own copies among them: a date, a word, six letters or digits after a dot.
    const std::vector<std::string> others = {
        "symbols.cache.bak",     "symbols.cache.a1B2c",   "symbols.cache.a1B2c3d",       "symbols.cache.a1-2c3",
        "symbols.cacheXa1B2c3",  "masik.cache.a1B2c3",    "symbols.cache.a1B2c3.x",      "symbols.cache.a1B2c3",
        "symbols.cache.241224",  "symbols.cache.backup",  "symbols.cache.~lumora~a1B2c", "symbols.cache.~lumora"};
    for (const std::string &name : others)
        dir.write("cache/Lumora/" + name, "not a leftover");
    std::vector<std::string> notRegular;
    for (const tOtherKind &other : kOtherKinds) {
        notRegular.push_back(fs::path(NewCopyPath(file)).filename().string()); // of the program's pattern
        ASSERT_TRUE(other.make(dir, folder + "/" + notRegular.back())) << other.name;
    }

    ASSERT_TRUE(WriteSymbolCache(file, "k", {4, 5}));
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert(notRegular.begin(), notRegular.end());
    expected.insert("symbols.cache");
    EXPECT_EQ(Names(folder), expected);
    EXPECT_EQ(ReadSymbolCache(file, "k"), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(TempDir::read(dir.path("titok.txt")), "titok") << "the link's target is left alone";
}
