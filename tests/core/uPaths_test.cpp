/*
 * Tests the path helpers that turn Windows-style names from stored files into paths on this disk
 * and back. The cases check which names count as foreign or absolute, how names are split and
 * expanded against a base folder, and how ExistingPath finds a file whose letters differ only in
 * case. They also check how a tFolderListings object caches folder listings for its scope and can
 * be handed to worker threads. ResolveFilePath's search order and RelativePath's backslash output
 * close the set.
 */
#include "core/uPaths.h"

#include "core/uRoutines.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(Paths, ForeignAndAbsolute)
{
    // A drive letter with a colon is both foreign and absolute even with nothing after it, while a
    // digit before the colon makes neither; a lone leading backslash is absolute but not foreign,
    // and the empty path is neither.
    struct Case { const char *path; bool foreign; bool absolute; };
    const Case cases[] = {
        {"C:\\Songs\\a.lmr", true, true}, {"c:/x", true, true}, {"\\\\server\\share\\x", true, true},
        {"/home/x", false, true},         {"\\x", false, true}, {"Hangok\\a.mp3", false, false},
        {"a:", true, true},               {"1:\\x", false, false}, {"", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsForeignPath(c.path), c.foreign) << c.path;
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
    }
}

TEST(Paths, NameParts)
{
    EXPECT_EQ(ExtractFilePath("/a/b/k.lmr"), "/a/b/");
    EXPECT_EQ(ExtractFilePath("C:\\a\\k.lmr"), "C:\\a\\");
    EXPECT_EQ(ExtractFilePath("k.lmr"), "");
    EXPECT_EQ(ExtractFileName("sub\\k.lmr"), "k.lmr");
    // Only a dot inside the file name counts, so "/a.d/k" gets ".lmz" appended and "k.x.lmr" keeps
    // its ".x" part.
    EXPECT_EQ(ChangeFileExt("/a/k.lmr", ".bak"), "/a/k.bak");
    EXPECT_EQ(ChangeFileExt("/a.d/k", ".lmz"), "/a.d/k.lmz");
    EXPECT_EQ(ChangeFileExt("/a/k.x.lmr", ".$$$"), "/a/k.x.$$$");
}

TEST(Paths, ExpandFileName)
{
    // Backslashes become slashes, "." and ".." are folded, a missing slash after the base is
    // supplied and a trailing slash of the name survives; an empty name gives the base without its
    // trailing slash, and a foreign name only gets forward slashes.
    struct Case { const char *name; const char *base; const char *expanded; };
    const Case cases[] = {
        {"..\\Songs", "/P/bin/", "/P/Songs"},
        {"..\\Songs\\", "/P/bin", "/P/Songs/"},
        {"Hangok/./x.mp3", "/P/", "/P/Hangok/x.mp3"},
        {"/abs/../x", "/P/", "/x"},
        {"C:\\Foreign\\x.jpg", "/P/", "C:/Foreign/x.jpg"},
        {"", "/P/bin/", "/P/bin"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpandFileName(c.name, c.base), c.expanded) << c.name;
    // An empty base falls back to the process's current folder.
    EXPECT_EQ(ExpandFileName("x.mp3", ""), StdStr(QDir::currentPath()) + "/x.mp3");
}

TEST(Paths, ExistingPathIgnoresCaseOneComponentAtATime)
{
    TempDir dir;
    dir.write("Énekek/Sub/Fájl.TXT", "x");
    EXPECT_EQ(ExistingPath(dir.path("Énekek/Sub/Fájl.TXT")), dir.path("Énekek/Sub/Fájl.TXT"));
    // Each component is matched ignoring case, accented letters included, and the result spells
    // every component as it is on the disk.
    EXPECT_EQ(ExistingPath(dir.path("énekek/SUB/fájl.txt")), dir.path("Énekek/Sub/Fájl.TXT"));
    EXPECT_EQ(ExistingPath(dir.path("ÉNEKEK/sub/")), dir.path("Énekek/Sub/"));
    // One missing component makes the whole answer empty, and a foreign path is never looked up.
    EXPECT_EQ(ExistingPath(dir.path("énekek/nincs.txt")), "");
    EXPECT_EQ(ExistingPath("C:/x"), "");
}

TEST(Paths, FolderListingsAreMadeOncePerScope)
{
    TempDir dir;
    dir.write("Kepek/A.JPG", "a");
    {
        const tFolderListings listings;
        EXPECT_EQ(ExistingPath(dir.path("kepek/a.jpg")), dir.path("Kepek/A.JPG"));
        EXPECT_EQ(ExistingPath(dir.path("kepek/b.jpg")), "");
        // The folder was listed once: a file that arrives later is not seen until the scope ends.
        dir.write("Kepek/B.JPG", "b");
        EXPECT_EQ(ExistingPath(dir.path("kepek/b.jpg")), "");
        EXPECT_EQ(ExistingPath(dir.path("Kepek/A.JPG")), dir.path("Kepek/A.JPG"));
        // A component after a file name finds nothing.
        EXPECT_EQ(ExistingPath(dir.path("Kepek/A.JPG/x")), "");
    }
    // Once the scope has ended, lookups read the disk again, so the later file is found.
    EXPECT_EQ(ExistingPath(dir.path("kepek/b.jpg")), dir.path("Kepek/B.JPG"));
}

TEST(Paths, FolderListingsAreSharedByTheThreadsOfOneLoad)
{
    TempDir dir;
    dir.write("Kepek/A.JPG", "a");
    const tFolderListings listings;
    // This lists Kepek before B.JPG is written, so the shared listing lacks B.JPG.
    EXPECT_EQ(ExistingPath(dir.path("kepek/a.jpg")), dir.path("Kepek/A.JPG"));
    dir.write("Kepek/B.JPG", "b");
    std::vector<std::string> found(4);
    {
        std::vector<std::jthread> workers;
        for (size_t i = 0; i < found.size(); ++i)
            workers.emplace_back([&, i] {
                // Passing the outer object makes the worker reuse its listings instead of starting
                // its own.
                const tFolderListings shared(&listings);
                // The folder listed before is not listed again; an unlisted one is listed once for all.
                found[i] = ExistingPath(dir.path(i % 2 ? "kepek/b.jpg" : "KEPEK/a.jpg"));
            });
    }
    // Even indices ask for A.JPG in another case and find it; odd ones ask for B.JPG, which the
    // listing made before it was written does not hold.
    EXPECT_EQ(found, (std::vector<std::string>{dir.path("Kepek/A.JPG"), "", dir.path("Kepek/A.JPG"), ""}));
    std::jthread([&] {
        const tFolderListings own; // a thread of its own lists afresh
        EXPECT_EQ(ExistingPath(dir.path("kepek/b.jpg")), dir.path("Kepek/B.JPG"));
    }).join();
}

TEST(Paths, ResolveFilePathTriesStoreFolderThenProgramThenCurrent)
{
    TempDir dir;
    // write returns the file's path, and the store folder is taken from that file's folder.
    const std::string base = dir.write("store/k.lmr", "");
    const std::string program = dir.path("program") + "/";
    dir.write("program/only-in-program.mp3", "");
    dir.write("store/both.mp3", "");
    dir.write("program/both.mp3", "");
    dir.write("store/Kis.MP3", "");
    const std::string cwd = StdStr(QDir::currentPath());

    // A name present in both folders resolves to the store copy.
    EXPECT_EQ(ResolveFilePath(base, "both.mp3", program), dir.path("store/both.mp3"));
    EXPECT_EQ(ResolveFilePath(base, "only-in-program.mp3", program), dir.path("program/only-in-program.mp3"));
    EXPECT_EQ(ResolveFilePath(base, "kis.mp3", program), dir.path("store/Kis.MP3"));
    // A name found nowhere is still expanded against the store folder.
    EXPECT_EQ(ResolveFilePath(base, "sub\\nowhere.mp3", program), dir.path("store/sub/nowhere.mp3"));
    EXPECT_EQ(ResolveFilePath(base, "C:\\x\\y.mp3", program), "C:/x/y.mp3");
    // A foreign name is returned with forward slashes, unsearched, and an absolute name is matched
    // to the disk's spelling.
    EXPECT_EQ(ResolveFilePath(base, dir.path("STORE/BOTH.mp3"), program), dir.path("store/both.mp3"));
    // Resolving must leave the current folder as it was.
    EXPECT_EQ(StdStr(QDir::currentPath()), cwd);
}

TEST(Paths, RelativePathForWriting)
{
    // RelativePath writes backslashes: a path equal to the base gives ".\\", "/Q/x.mp3" seen from
    // "/P/sub/" climbs two levels, and foreign or already relative names only have their slashes
    // turned.
    struct Case { const char *path; const char *base; const char *written; };
    const Case cases[] = {
        {"/P/Hangok/ének.mp3", "/P/", "Hangok\\ének.mp3"},
        {"/P/Hangok/", "/P/", "Hangok\\"},
        {"/P/", "/P/", ".\\"},
        {"/Q/x.mp3", "/P/sub/", "..\\..\\Q\\x.mp3"},
        {"C:/Foreign/x.jpg", "/P/", "C:\\Foreign\\x.jpg"},
        {"Hangok/", "/P/", "Hangok\\"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RelativePath(c.path, c.base), c.written) << c.path;
}
