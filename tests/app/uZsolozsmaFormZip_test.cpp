/*
 * Checks tZipArchive on its own: opening a file, listing entry names in archive order, extracting
 * by index with range checks, refusing files that are not whole archives, and the per-entry size
 * limit given to the constructor. WriteZip builds each archive in a temporary folder. One archive
 * is patched in place so that its headers claim a false size.
 */
#include "app/uZsolozsmaFormZip.h"

#include "tests/app/LiturgyArchive.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(uZsolozsmaFormZip, ListsAndExtractsEntries)
{
    TempDir dir;
    const std::string path = dir.path("a.zip");
    // A directory entry, a small page and a 200000-byte entry that must come out whole.
    WriteZip(path, {{"hu/", ""}, {"hu/260405.htm", kDayIndexPage}, {"b.txt", std::string(200000, 'b')}});
    tZipArchive zip;
    ASSERT_TRUE(zip.Open(path)) << zip.Error();
    EXPECT_EQ(zip.Names(), (std::vector<std::string>{"hu/", "hu/260405.htm", "b.txt"}));
    std::string bytes;
    ASSERT_TRUE(zip.Extract(1, bytes)) << zip.Error();
    EXPECT_EQ(bytes, kDayIndexPage);
    ASSERT_TRUE(zip.Extract(2, bytes));
    EXPECT_EQ(bytes.size(), 200000u);
    // Index 3 is one past the last entry and -1 is before the first, so both extractions fail.
    EXPECT_FALSE(zip.Extract(3, bytes));
    EXPECT_FALSE(zip.Extract(-1, bytes));
    EXPECT_FALSE(zip.TooLarge()) << "no such entry is no entry too large";
}

TEST(uZsolozsmaFormZip, RefusesWhatIsNotAnArchive)
{
    TempDir dir;
    tZipArchive zip;
    EXPECT_FALSE(zip.Open(dir.path("missing.zip")));
    EXPECT_FALSE(zip.Error().empty());
    EXPECT_FALSE(zip.Open(dir.write("text.zip", std::string(3000, 'x'))));
    EXPECT_FALSE(zip.IsOpen());

    // An archive cut short loses its directory.
    WriteZip(dir.path("whole.zip"), {{"a.htm", std::string(50000, 'a')}, {"b.htm", "b"}});
    const std::string whole = TempDir::read(dir.path("whole.zip"));
    EXPECT_FALSE(zip.Open(dir.write("half.zip", whole.substr(0, whole.size() / 2))));
}

// Writes v at offset at as four little-endian bytes; the caller must keep at + 4 within the
// string.
void PutLe32(std::string &bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

TEST(uZsolozsmaFormZip, AnEntryIsReadOnlyUpToTheLimit)
{
    TempDir dir;
    const std::string path = dir.path("big.zip");
    WriteZip(path, {{"big.htm", std::string(100000, 'a')}});
    tZipArchive limited(1000);
    ASSERT_TRUE(limited.Open(path));
    std::string bytes;
    EXPECT_FALSE(limited.Extract(0, bytes)) << "the directory tells the size";
    EXPECT_EQ(limited.Error(), "a bejegyzés túl nagy");
    EXPECT_TRUE(limited.TooLarge());
    EXPECT_TRUE(bytes.empty());

    // The same archive with both headers claiming 10 bytes: what comes out still counts.
    std::string forged = TempDir::read(path);
    // The archive begins with the first local file header, and in the ZIP format offset 22 of that
    // header holds the uncompressed size; 10 is far below the 1000-byte limit.
    PutLe32(forged, 22, 10);
    const size_t central = forged.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(central, std::string::npos);
    // Offset 24 from the central directory signature is the uncompressed size in that header; with
    // both sizes patched, only the bytes actually inflated can exceed the limit.
    PutLe32(forged, central + 24, 10);
    tZipArchive lied(1000);
    ASSERT_TRUE(lied.Open(dir.write("forged.zip", forged))) << lied.Error();
    EXPECT_FALSE(lied.Extract(0, bytes));
    EXPECT_EQ(lied.Error(), "a bejegyzés túl nagy");
    EXPECT_TRUE(lied.TooLarge());
    EXPECT_TRUE(bytes.empty());
}

} // namespace
