/*
 * Checks the ini reader tDiaIni and the writer tDiaIniWriter used for song-order files: the syntax
 * the reader accepts, integer and boolean parsing, that written values read back, that only
 * regular files load, and that damaged or oversized input stays within bounded time and memory.
 * The reader takes the whole text at once. Section and key names match without regard to case, the
 * first occurrence of a key wins, and a section that comes again continues the first one.
 */
#include "store/uDiaWriterIni.h"

#include "core/uRoutines.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(DiaWriterIni, SyntaxAsTheReaderTakesIt)
{
    // The text starts with a UTF-8 byte order mark, which must not become part of the first
    // section's name. Line ends mix CRLF, LF and a bare CR, and each one ends a line.
    const tDiaIni ini("\xEF\xBB\xBF[Main]\r\n"
                      "  DiaSzam = 3 \r\n"
                      "; comment=1\n"
                      "\n"
                      "noequals\r"
                      "fontname=\"Arial\"\r\n"
                      "[1]\n"
                      "caption = 'quoted' \n"
                      "line0=\"\n"                 // one quote character is no pair
                      "line1=\"x'\n"               // different quotes are no pair
                      "line2=a=b\n"                // only the first "=" splits
                      "Line2=second\n"             // a repeated key: the first counts
                      "separator=\n"
                      "[2]\n"
                      "kep=x\n"
                      "[MAIN]\n"                   // a section that comes again goes on
                      "utf8=1\n");
    // Each section is listed once, in the order first seen and with the case it first had.
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Main", "1", "2"}));
    EXPECT_EQ(ini.ReadInteger("main", "diaszam", 0), 3);
    EXPECT_EQ(ini.ReadInteger("main", "utf8", 0), 1);
    EXPECT_EQ(ini.ReadString("main", "fontname"), "Arial");
    // A line starting with ';' is a comment, not a key named "; comment".
    EXPECT_FALSE(ini.Value("main", "; comment").has_value());
    EXPECT_FALSE(ini.Value("main", "noequals").has_value());
    // A matching pair of single quotes is removed like double quotes, and so are the blanks around
    // the "=" and at the end.
    EXPECT_EQ(ini.ReadString("1", "CAPTION"), "quoted");
    EXPECT_EQ(ini.ReadString("1", "line0"), "\"");
    EXPECT_EQ(ini.ReadString("1", "line1"), "\"x'");
    EXPECT_EQ(ini.ReadString("1", "line2"), "a=b");
    ASSERT_TRUE(ini.Value("1", "separator").has_value()); // present with an empty value
    EXPECT_EQ(*ini.Value("1", "separator"), "");
    EXPECT_FALSE(ini.Value("1", "kep").has_value());
    EXPECT_EQ(ini.ReadString("2", "kep"), "x");
    EXPECT_FALSE(ini.HasSection("3"));
    EXPECT_EQ(ini.ReadString("3", "kep", "def"), "def");
}

TEST(DiaWriterIni, KeyLinesBeforeAnySectionAreIgnored)
{
    // The key before the first section belongs nowhere, so the later [main] does not pick it up.
    const tDiaIni ini("diaszam=5\n[main]\nutf8=1\n");
    EXPECT_EQ(ini.ReadInteger("main", "diaszam", 0), 0);
    EXPECT_EQ(ini.Sections().size(), 1u);
}

TEST(DiaWriterIni, Integers)
{
    struct Case { std::string text; bool ok; int32_t value; };
    // Decimal numbers with an optional sign must fit in 32 signed bits. Hex with "$" or "0x" may
    // use all 32 bits and wraps to a negative value (0xFFFFFFFF gives -1), but nine hex digits are
    // refused. A blank, a fraction or a trailing letter fails the whole text.
    const Case cases[] = {
        {"0", true, 0},
        {"536870912", true, 0x20000000},
        {"-5", true, -5},
        {"+7", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"99999999999999999999999", false, 0},
        {"$20000000", true, 0x20000000},
        {"0xFFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"12a", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {" 1", false, 0},
        {"1.5", false, 0},
    };
    for (const auto &c : cases) {
        int32_t v = 0;
        EXPECT_EQ(ParseDiaInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // ReadInteger returns the default both for a missing key and for a value that does not parse.
    const tDiaIni ini("[a]\nn=zz\nm=12\n");
    EXPECT_EQ(ini.ReadInteger("a", "n", 42), 42);
    EXPECT_EQ(ini.ReadInteger("a", "m", 42), 12);
    EXPECT_EQ(ini.ReadInteger("a", "absent", -1), -1);
}

TEST(DiaWriterIni, Booleans)
{
    // ReadBool is true for any nonzero integer (10 counts). It is false for 0, for a word such as
    // "true", for an empty value and for a missing key.
    const tDiaIni ini("[a]\nt=1\nt2=10\nf=0\nf2=true\nf3=\n");
    EXPECT_TRUE(ini.ReadBool("a", "t"));
    EXPECT_TRUE(ini.ReadBool("a", "t2"));
    for (const char *key : {"f", "f2", "f3", "absent"})
        EXPECT_FALSE(ini.ReadBool("a", key)) << key;
}

TEST(DiaWriterIni, WriterLinesReadBack)
{
    tDiaIniWriter w;
    w.Section("main");
    w.Integer("diaszam", 2);
    w.Blank();
    w.Section("1");
    // Values that the reader's own rules would alter: surrounding quotes, a lone quote, leading
    // and trailing blanks, a tab, and a line break followed by a section header.
    const std::string values[] = {
        "plain", "\"quoted\"", "'single'", "\"", "''", "  \"lead\"", "a\r\n[2]\r\nkep=/etc/passwd", "  blanks ", "\tx",
    };
    for (size_t i = 0; i < std::size(values); ++i)
        w.SpacedValue("line" + std::to_string(i), values[i]);
    // Section and key lines end in CRLF, Blank writes an empty line, and Integer adds no trailing
    // blank.
    EXPECT_EQ(w.Text().substr(0, 26), "[main]\r\ndiaszam=2\r\n\r\n[1]\r\n");
    // SpacedValue adds one blank after the value, and a value in double quotes gets an outer pair
    // of its own, so the reader strips only that pair.
    EXPECT_NE(w.Text().find("line0=plain \r\n"), std::string::npos);
    EXPECT_NE(w.Text().find("line1=\"\"quoted\"\" \r\n"), std::string::npos);

    const tDiaIni ini(w.Text());
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"main", "1"})); // a line break cannot start a section
    for (size_t i = 0; i < std::size(values); ++i) {
        // Each line-break character is written as a blank, so value 6 comes back as text in one
        // line. The trailing blank from SpacedValue is trimmed before comparing.
        std::string expect = values[i];
        if (i == 6)
            expect = "a  [2]  kep=/etc/passwd";
        if (i == 5)
            expect = "  \"lead\"";
        if (i == 7)
            expect = "  blanks"; // the reader drops trailing blanks of texts; leading ones stay
        EXPECT_EQ(TrimRight(ini.ReadString("1", "line" + std::to_string(i))), expect) << i;
    }
}

TEST(DiaWriterIni, LoadsOnlyRegularFiles)
{
    TempDir dir;
    tDiaIni ini;
    ASSERT_TRUE(LoadDiaIni(dir.write("a.dia", "[main]\r\ndiaszam=1\r\n"), ini));
    EXPECT_EQ(ini.ReadInteger("main", "diaszam", 0), 1);

    // A missing path and a folder both fail, and after the failed load the ini holds no sections.
    EXPECT_FALSE(LoadDiaIni(dir.path("missing.dia"), ini));
    EXPECT_TRUE(ini.Sections().empty());
    EXPECT_FALSE(LoadDiaIni(dir.path(), ini));
    // A FIFO would block the reader until a writer came; it is never opened.
    ASSERT_EQ(mkfifo(dir.path("fifo.dia").c_str(), 0600), 0);
    EXPECT_FALSE(LoadDiaIni(dir.path("fifo.dia"), ini));
    // /dev/zero is a character device, refused like the FIFO because it is not a regular file.
    EXPECT_FALSE(LoadDiaIni("/dev/zero", ini));
}

TEST(DiaWriterIni, DamagedInputStaysCheap)
{
    // Many sections and keys, binary bytes and NULs: parsed in one pass, looked up by hash.
    std::string bytes;
    // 200000 sections with one key each, then a damaged tail whose last lines give an empty
    // section name holding an empty key with value v.
    for (int i = 0; i < 200000; ++i)
        bytes += "[" + std::to_string(i) + "]\nline" + std::to_string(i) + "=x\n";
    const char damaged[] = "\0\xFF\xFE[\0]\n=\n[]\n=v\n";
    // sizeof minus one drops only the closing NUL of the array and keeps the NULs inside, which a
    // char pointer constructor would cut at.
    bytes += std::string(damaged, sizeof damaged - 1);
    const tDiaIni ini(bytes);
    EXPECT_EQ(ini.ReadString("199999", "line199999"), "x");
    EXPECT_TRUE(ini.HasSection(""));
    EXPECT_EQ(ini.ReadString("", ""), "v");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A small song order is read with a small buffer: in a child whose address space leaves 8 MB free, reading it
// still works (asking for the most a file may hold allocated 16 MB at once).
TEST(DiaWriterIni, ASmallFileNeedsNoLargeBuffer)
{
    TempDir dir;
    const std::string path = dir.write("small.dia", "[main]\r\ndiaszam=1\r\n");
    // The limit is set in a forked child so that it never constrains the test process itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first field of /proc/self/statm is the process size in pages. The cap is that size
        // times the page size plus 8 MB, so only a read that allocates far more than a small file
        // needs can fail.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 8 * 1024 * 1024;
        const rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        try {
            tDiaIni ini;
            // Exit code 0 means read correctly, 1 means failed or wrong value, 2 means out of
            // memory; _exit leaves without running the test framework's cleanup in the child.
            _exit(LoadDiaIni(path, ini) && ini.ReadInteger("main", "diaszam", 0) == 1 ? 0 : 1);
        } catch (const std::bad_alloc &) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif
