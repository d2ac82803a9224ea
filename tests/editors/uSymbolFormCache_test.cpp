#include "editors/uSymbolFormCache.h"

#include "core/uRoutines.h"
#include "editors/uSymbolForm.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <fstream>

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
        {"another format", QByteArray(good).replace("rows 1", "rows 2")},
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
