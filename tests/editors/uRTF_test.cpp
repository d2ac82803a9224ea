/*
 * Tests the RTF writer and reader that carry verse lines with their backslash codes. Parameter
 * tables fix how each stored code becomes RTF and how RTF constructs come back as lines. Document
 * tests fix the exact bytes, the styles restated at each line start and the group-depth limit.
 * Round trips run through the writer and reader, through committed fixture documents made by
 * soffice, and through soffice itself when it is on the PATH. A last test checks that the
 * clipboard wrapper carries both RTF and plain text.
 */
#include "editors/uRTF.h"

#include "tests/editors/EditorFixture.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// The fixture folder comes from a compile-time macro; fixture file names are appended to this
// path.
const std::string Fixtures = std::string(LUMORA_FIXTURES) + "/uRTF/";

// The verse every LibreOffice fixture was made from: styles, slur, a chord, hyphens, a break hint, notation,
// braces, Hungarian letters and a character beyond U+FFFF.
const std::vector<std::string> SampleLines = {
    "\\BBőld\\b \\Iit\\i \\Uund\\u \\Sso\\s \\(sl\\)",
    "\\GF+m7;űr\\ t\\-x\\_y\\\\z\\.w",
    "\\K-3r82c;{q} \xF0\x9F\x98\x80",
};

// LibreOffice writes the sample's last line as a paragraph with its mark, which reads as an empty line after it.
std::vector<std::string> SampleAsLibreOfficeEndsIt()
{
    std::vector<std::string> lines = SampleLines;
    lines.emplace_back();
    return lines;
}

// All lines but the last go through WriteLine, which ends each with a paragraph mark, and the last
// through WriteRTFText without one, so reading back gives the same line count; lines must not be
// empty, since back() is taken.
std::string WriteDoc(const std::vector<std::string> &lines)
{
    tRTFOutput w;
    w.BeginRTF();
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        w.WriteLine(lines[i]);
    w.WriteRTFText(lines.back());
    w.EndRTF();
    return w.Data();
}

struct tReadResult {
    tRTFResult result;
    std::vector<std::string> lines;
};

// The lines are returned even on a failing result, so truncated cases can check what was read
// before the cut.
tReadResult Read(const std::string &rtf)
{
    tRTFInput r;
    r.Attach(rtf);
    const tRTFResult result = r.ReadRTF();
    return {result, r.Lines()};
}

struct tWriteCase {
    const char *name;
    std::string stored;
    std::string rtf;
};

// gtest calls PrintTo to show a parameter; printing only the name keeps test names and failure
// output short.
void PrintTo(const tWriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class RTFWriter : public ::testing::TestWithParam<tWriteCase> {};

// Every line, the last one too, starts from plain style.
const std::string Reset = "\\b0\\i0\\ul0\\strike0\\outl0\r";

// Without BeginRTF only the line reset and the translated text come out; for example "\\Bb\\b"
// gives Reset followed by "\\b1\rb\\b0\r".
TEST_P(RTFWriter, TranslatesEveryCode)
{
    tRTFOutput w;
    w.WriteRTFText(GetParam().stored);
    EXPECT_EQ(w.Data(), Reset + GetParam().rtf);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RTFWriter,
    ::testing::Values(
        tWriteCase{"styles", "\\Bb\\b\\Ii\\i\\Uu\\u\\Ss\\s\\(s\\)",
                   "\\b1\rb\\b0\r\\i1\ri\\i0\r\\ul1\ru\\ul0\r\\strike1\rs\\strike0\r\\outl1\rs\\outl0\r"},
        tWriteCase{"symbols", "a\\ b\\-c\\_d\\\\e\\.f", "a\\~b\\-c\\_d\\\\e\\line\rf"},
        tWriteCase{"chord", "\\GF+m7;x", "{\\chbrdr\\brdrs\\brdrw20 F+m7}x"},
        tWriteCase{"chord without end", "\\GC", "{\\chbrdr\\brdrs\\brdrw20 C}"},
        tWriteCase{"notation", "\\Kr4 1c;", "{\\chbrdr\\brdrdb\\brdrw20 r4 1c}"},
        tWriteCase{"braces", "{x}", "\\'7bx\\'7d"},
        tWriteCase{"latin", "é", "\\u233?"},
        tWriteCase{"hungarian", "őű", "\\u337?\\u369?"},
        tWriteCase{"above 32767", "\xEE\x80\x80\xEF\xBF\xBD", "\\u-8192?\\u-3?"},
        tWriteCase{"surrogate pair", "\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},
        tWriteCase{"stray continuation byte", "a\x80", "a\\'80"},
        tWriteCase{"cut character", "a\xC5", "a\\u-3?"},
        tWriteCase{"control bytes", "a\tb\x01", "ab"},
        tWriteCase{"unknown code", "\\qx", "qx"},
        tWriteCase{"lone backslash at the end", "ab\\", "ab"}));

// A style that runs over a line end stays on after the reset that starts the next line, as the projection
// carries it there; a slur ends with its line.
TEST(RTFWriterDoc, RestatesTheStylesInForceAtEveryLineStart)
{
    // The document head BeginRTF writes: font table, generator group, then the paragraph and plain
    // resets.
    const std::string head =
        "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\r{\\*\\generator Lumora;}\r\\f0\\pard\\plain\r";
    const struct {
        const char *name;
        std::vector<std::string> lines;
        std::string body;
    } cases[] = {
        {"bold over a line end", {"\\Ba", "b\\b", "c"},
         Reset + "\\b1\ra\\par\r" + Reset + "\\b1\rb\\b0\r\\par\r" + Reset + "c"},
        {"italic and strike-out over two line ends", {"\\I\\Sa", "", "b"},
         Reset + "\\i1\r\\strike1\ra\\par\r" + Reset + "\\i1\r\\strike1\r\\par\r" + Reset +
             "\\i1\r\\strike1\rb"},
        {"underline closed before the line end", {"\\Ua\\u", "b"},
         Reset + "\\ul1\ra\\ul0\r\\par\r" + Reset + "b"},
        {"an open slur", {"\\(a", "b"}, Reset + "\\outl1\ra\\par\r" + Reset + "b"},
    };
    // Each body is followed by "\r}" from EndRTF.
    for (const auto &c : cases)
        EXPECT_EQ(WriteDoc(c.lines), head + c.body + "\r}") << c.name;
    // Read back, every line starts with its styles.
    EXPECT_EQ(Read(WriteDoc({"\\Ba", "b\\b", "c"})).lines, (std::vector<std::string>{"\\Ba", "\\Bb\\b", "c"}));
}

// The exact bytes matter because the committed lumora.rtf fixture must equal
// WriteDoc(SampleLines); a change to the writer fails here until the fixtures are renewed through
// the round-trip test.
TEST(RTFWriterDoc, WritesTheDocumentByteForByte)
{
    EXPECT_EQ(WriteDoc({"1 a", "b"}), "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\r{\\*\\generator Lumora;}\r"
                                      "\\f0\\pard\\plain\r\\b0\\i0\\ul0\\strike0\\outl0\r1 a\\par\r"
                                      "\\b0\\i0\\ul0\\strike0\\outl0\rb\r}");
    // The committed document LibreOffice converted is exactly what the writer makes of the sample.
    EXPECT_EQ(WriteDoc(SampleLines), TempDir::read(Fixtures + "lumora.rtf"));
}

struct tReadCase {
    const char *name;
    std::string rtf;
    tRTFResult result;
    std::vector<std::string> lines;
};

void PrintTo(const tReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class RTFReader : public ::testing::TestWithParam<tReadCase> {};

// Each row gives the reader's result and the lines it must yield, including the lines read before
// a failure.
TEST_P(RTFReader, ReadsLines)
{
    const tReadResult r = Read(GetParam().rtf);
    EXPECT_EQ(r.result, GetParam().result);
    EXPECT_EQ(r.lines, GetParam().lines);
}

const std::string FFFD = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Table, RTFReader,
    ::testing::Values(
        tReadCase{"paragraphs", "{\\rtf1 a\\par b}", tRTFResult::Ok, {"a", "b"}},
        tReadCase{"an empty last line after a paragraph mark is a line", "{\\rtf1 a\\par\r\n}", tRTFResult::Ok,
                  {"a", ""}},
        tReadCase{"empty lines kept", "{\\rtf1 a\\par\\par b\\par}", tRTFResult::Ok, {"a", "", "b", ""}},
        tReadCase{"an empty document is one empty line", "{\\rtf1 }", tRTFResult::Ok, {""}},
        tReadCase{"backslash line end", "{\\rtf1 a\\\rb}", tRTFResult::Ok, {"a", "b"}},
        tReadCase{"raw line ends are no breaks", "{\\rtf1 a\r\nb}", tRTFResult::Ok, {"ab"}},
        tReadCase{"not rtf1", "{\\rtf2 a}", tRTFResult::NotRTF, {}},
        tReadCase{"text before", "x{\\rtf1 a}", tRTFResult::NotRTF, {}},
        tReadCase{"cut before the last brace", "{\\rtf1 a\\par b", tRTFResult::Truncated, {"a", "b"}},
        tReadCase{"styles", "{\\rtf1 \\b bold\\b0  x \\i i\\i0 \\ul u\\ul0 \\strike s\\strike0 \\outl o\\outl0 }",
                  tRTFResult::Ok, {"\\Bbold\\b x \\Ii\\i\\Uu\\u\\Ss\\s\\(o\\)"}},
        tReadCase{"ulnone ends underline", "{\\rtf1\\ul a\\ulnone b}", tRTFResult::Ok, {"\\Ua\\ub"}},
        tReadCase{"plain switches styles off", "{\\rtf1\\b a\\plain b}", tRTFResult::Ok, {"\\Ba\\bb"}},
        tReadCase{"group restores styles", "{\\rtf1 {\\i a}b}", tRTFResult::Ok, {"\\Ia\\ib"}},
        tReadCase{"lines restate their styles", "{\\rtf1\\b\\i a\\par b}", tRTFResult::Ok, {"\\B\\Ia", "\\B\\Ib"}},
        tReadCase{"symbols", "{\\rtf1 a\\~b\\-c\\_d\\\\e\\line f\\{g\\}}", tRTFResult::Ok,
                  {"a\\ b\\-c\\_d\\\\e\\.f{g}"}},
        tReadCase{"chord and notation", "{\\rtf1 {\\chbrdr\\brdrs\\brdrw20 F+m7}x{\\chbrdr\\brdrdb r4}}",
                  tRTFResult::Ok, {"\\GF+m7;x\\Kr4;"}},
        tReadCase{"paragraph border is no chord", "{\\rtf1 \\brdrs a{\\brdrs\\chbrdr b}}", tRTFResult::Ok, {"ab"}},
        tReadCase{"tables skipped",
                  "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
                  "{\\info{\\title T}}{\\*\\generator X;}{\\*\\unknown{x}y}text}",
                  tRTFResult::Ok, {"text"}},
        tReadCase{"code page 1250", "{\\rtf1 \\'f5\\'fb\xe9}", tRTFResult::Ok, {"őűé"}},
        tReadCase{"unicode skips one hex fallback", "{\\rtf1 \\u337\\'f5x}", tRTFResult::Ok, {"őx"}},
        tReadCase{"unicode skips a control word fallback", "{\\rtf1 \\u8211\\endash x}", tRTFResult::Ok,
                  {"\xE2\x80\x93x"}},
        tReadCase{"unicode skips a symbol fallback", "{\\rtf1 \\u160\\~x}", tRTFResult::Ok, {"\xC2\xA0x"}},
        tReadCase{"uc2 skips two", "{\\rtf1 \\uc2\\u337\\'f5\\'f5x}", tRTFResult::Ok, {"őx"}},
        tReadCase{"uc0 skips none", "{\\rtf1 \\uc0\\u337 x}", tRTFResult::Ok, {"őx"}},
        tReadCase{"uc is local to its group", "{\\rtf1 {\\uc0 a}\\u337?x}", tRTFResult::Ok, {"aőx"}},
        tReadCase{"brace ends the fallback", "{\\rtf1 \\u337{x}}", tRTFResult::Ok, {"őx"}},
        tReadCase{"negative parameter", "{\\rtf1 \\u-3?}", tRTFResult::Ok, {FFFD}},
        tReadCase{"surrogate pair joined", "{\\rtf1 \\u-10179?\\u-8704?}", tRTFResult::Ok,
                  {"\xF0\x9F\x98\x80"}},
        tReadCase{"surrogate pair as LibreOffice writes it", "{\\rtf1 \\uc0 \\u55357\\uc1 \\u56832\\'3f}",
                  tRTFResult::Ok, {"\xF0\x9F\x98\x80"}},
        tReadCase{"lone high surrogate", "{\\rtf1 \\u-10179?x}", tRTFResult::Ok, {FFFD + "x"}},
        tReadCase{"lone high surrogate at the end", "{\\rtf1 x\\u-10179?}", tRTFResult::Ok, {"x" + FFFD}},
        tReadCase{"lone low surrogate", "{\\rtf1 \\u-8704?x}", tRTFResult::Ok, {FFFD + "x"}},
        tReadCase{"control characters dropped", std::string("{\\rtf1 \\u9?a\\'09b\x01" "c") + '\0' + "d\\u0?}",
                  tRTFResult::Ok, {"abcd"}},
        tReadCase{"backslash never starts a code", "{\\rtf1 \\u92?B\\'5cI}", tRTFResult::Ok, {"\\\\B\\\\I"}},
        tReadCase{"bin skips its bytes", "{\\rtf1 a\\bin4 {}\\}b}", tRTFResult::Ok, {"ab"}},
        tReadCase{"bin at the end", "{\\rtf1 a\\bin99 xy", tRTFResult::Truncated, {"a"}},
        // Binary data inside a skipped destination is skipped whole too: its braces neither end the skip early
        // nor keep it going.
        tReadCase{"bin of closing braces in a skipped group", "{\\rtf1 a{\\*\\foo\\bin2 }}}b}", tRTFResult::Ok,
                  {"ab"}},
        tReadCase{"bin of opening braces in a picture", "{\\rtf1 a{\\pict\\bin3 {{{}b}", tRTFResult::Ok, {"ab"}},
        tReadCase{"bin of a backslash in a skipped group", "{\\rtf1 a{\\*\\foo\\bin1 \\}b}", tRTFResult::Ok,
                  {"ab"}},
        tReadCase{"bin in a skipped group cut short", "{\\rtf1 a{\\*\\foo\\bin99 }}", tRTFResult::Truncated,
                  {"a"}}));

// Nested(3) is "{\\rtf1 {{x}}}": the outer group plus depth-1 more, so depth counts the \\rtf1
// group too and must be at least 1.
std::string Nested(int depth)
{
    return "{\\rtf1 " + std::string(depth - 1, '{') + "x" + std::string(depth, '}');
}

TEST(RTFReaderDepth, FailsBeyondTwoHundredGroups)
{
    // 200 nested groups still read, with x as the only line; 201 is one too many.
    EXPECT_EQ(Read(Nested(200)).result, tRTFResult::Ok);
    EXPECT_EQ(Read(Nested(200)).lines, std::vector<std::string>{"x"});
    EXPECT_EQ(Read(Nested(201)).result, tRTFResult::TooDeep);
    EXPECT_EQ(Read(Nested(100000)).result, tRTFResult::TooDeep);
    // Skipped groups are counted, not entered, so any depth there is harmless.
    EXPECT_EQ(Read("{\\rtf1 {\\*" + std::string(100000, '{') + std::string(100001, '}') + "y}").lines,
              std::vector<std::string>{"y"});
}

// ReadRTF before any Attach reports NoStream.
TEST(RTFReaderDepth, NoStream)
{
    tRTFInput r;
    EXPECT_EQ(r.ReadRTF(), tRTFResult::NoStream);
}

TEST(RTFRoundTrip, OwnDocumentReadsBack)
{
    // Lines that are hard to read back: styles closed out of order, a leading digit and a leading
    // space right after the reset's last control word, chords and notation, braces and a doubled
    // backslash.
    const std::vector<std::string> lines = {"\\BBőld\\b \\I\\Uboth\\u\\i", "1 digit", " space",
                                            "\\GC;\\Gam7/E;\\K-3r4 1c;", "{}\\\\", "last"};
    const tReadResult r = Read(WriteDoc(lines));
    EXPECT_EQ(r.result, tRTFResult::Ok);
    EXPECT_EQ(r.lines, lines);
    // A copy that ends at a line start ends with an empty line, and reads back so.
    EXPECT_EQ(Read(WriteDoc({"a", ""})).lines, (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(Read(WriteDoc({"", ""})).lines, (std::vector<std::string>{"", ""}));
}

TEST(RTFLibreOffice, FixturesReadAsTheSample)
{
    // The fixture soffice wrote reads as the sample plus the empty line after its last paragraph
    // mark.
    const tReadResult lo = Read(TempDir::read(Fixtures + "libreoffice.rtf"));
    EXPECT_EQ(lo.result, tRTFResult::Ok);
    EXPECT_EQ(lo.lines, SampleAsLibreOfficeEndsIt());

    // LibreOffice ends every paragraph, the last one too, with a paragraph mark: the empty line after it.
    const tReadResult text = Read(TempDir::read(Fixtures + "libreoffice-text.rtf"));
    EXPECT_EQ(text.result, tRTFResult::Ok);
    EXPECT_EQ(text.lines,
              (std::vector<std::string>{"Árvíztűrő tükörfúrógép – „idézet”", "{kapcsos} \\\\ jel€", ""}));
}

const char *const NoSoffice = "LibreOffice (soffice) is not installed; the committed fixtures cover the reader";

// LibreOffice's start with a new profile, which it builds first: 30 s to 100 s on a loaded machine.
constexpr int kSofficeMs = 240000;

// LibreOffice, headless with a profile of its own in dir, reads the RTF document in/name.rtf into its own
// document and writes that as RTF again into back/name.rtf, in one run.
void ThroughSoffice(const QString &soffice, const TempDir &dir, const std::string &name)
{
    // The profile lives inside dir, so the run neither uses nor changes the user's own profile.
    const QString profile = "-env:UserInstallation=file://" + QString::fromStdString(dir.path("profile"));
    QProcess p;
    // One conversion run writes back/<name>.rtf from in/<name>.rtf.
    p.start(soffice, {profile, "--headless", "--convert-to", "rtf", "--outdir", QString::fromStdString(dir.path("back")),
                      QString::fromStdString(dir.path("in/" + name + ".rtf"))});
    // Ends waits up to kSofficeMs; on timeout both output streams are shown. These ASSERTs only
    // leave this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(Ends(p, kSofficeMs)) << "soffice: "
                                     << (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ASSERT_TRUE(TempDir::exists(dir.path("back/" + name + ".rtf")));
}

// LibreOffice reads the writer's document and writes its own back; the reader gets the sample again.
TEST(RTFLibreOffice, RoundTripThroughSoffice)
{
    // findExecutable searches the PATH; without soffice the test is skipped, not failed.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << NoSoffice;
    TempDir dir;
    dir.write("in/sample.rtf", WriteDoc(SampleLines));
    ASSERT_NO_FATAL_FAILURE(ThroughSoffice(soffice, dir, "sample"));
    const tReadResult r = Read(TempDir::read(dir.path("back/sample.rtf")));
    EXPECT_EQ(r.result, tRTFResult::Ok);
    EXPECT_EQ(r.lines, SampleAsLibreOfficeEndsIt());
    // LUMORA_RTF_FIXTURES names a folder that receives both documents, to renew the committed fixtures.
    const std::string keep = qEnvironmentVariable("LUMORA_RTF_FIXTURES").toStdString();
    if (!keep.empty()) {
        QFile::copy(QString::fromStdString(dir.path("in/sample.rtf")), QString::fromStdString(keep + "/lumora.rtf"));
        QFile::copy(QString::fromStdString(dir.path("back/sample.rtf")),
                    QString::fromStdString(keep + "/libreoffice.rtf"));
    }
}

// Lines that hold a bold over their end, copied by the editor: LibreOffice reads the second line bold too, as
// the projection shows it.
TEST(RTFLibreOffice, ReadsAStyleOverALineEndAsTheProjectionShowsIt)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << NoSoffice;
    tEditorFixture f;
    // The bold opens in the first line and closes in the second, so it runs over the line end.
    f.Set({"\\Ba", "b\\b"});
    f.Select(0, 0, 0, 2);
    // CopyToClipboard stores the RTF under RTFMimeType, which becomes the input document for
    // soffice.
    f.Ed.CopyToClipboard();
    TempDir dir;
    dir.write("in/copy.rtf", QApplication::clipboard()->mimeData()->data(RTFMimeType).toStdString());
    ASSERT_NO_FATAL_FAILURE(ThroughSoffice(soffice, dir, "copy"));
    const tReadResult r = Read(TempDir::read(dir.path("back/copy.rtf")));
    EXPECT_EQ(r.result, tRTFResult::Ok);
    ASSERT_GE(r.lines.size(), 2u);
    // rfind(prefix, 0) == 0 tests that the line starts with the prefix, whatever soffice adds
    // after it.
    EXPECT_EQ(r.lines[0].rfind("\\Ba", 0), 0u) << r.lines[0];
    EXPECT_EQ(r.lines[1].rfind("\\Bb", 0), 0u) << r.lines[1] << ": the b is not bold";
}

TEST(RTFClipboard, CarriesBothFormats)
{
    tQtEditClipboard clip(QApplication::clipboard());
    const std::string rtf = WriteDoc({"\\Ba"});
    // Put stores the RTF and the plain text together.
    clip.Put(rtf, "a");
    EXPECT_TRUE(clip.HasRTF());
    EXPECT_EQ(clip.RTF(), rtf);
    // The RTF is offered under the "text/rtf" format.
    EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat("text/rtf"));
    EXPECT_TRUE(clip.HasText());
    EXPECT_EQ(clip.Text(), "a");
    // Replacing the clipboard with plain text drops the RTF, and Text then returns the new plain
    // text.
    QApplication::clipboard()->setText("plain");
    EXPECT_FALSE(clip.HasRTF());
    EXPECT_EQ(clip.Text(), "plain");
}

} // namespace
