/*
 * Checks saving and loading song orders (.dia files) with SaveDia, DiaFileText, WriteDiaItem and
 * LoadDia against in-memory stores. tFixture builds two stores of songs and verses plus files in a
 * temp folder, and keeps a tTxList whose rows it frees through FreeItem. Load clears that list and
 * then resolves each entry against the stores, with relative paths taken from the song order's
 * folder. Rows turns the list into kind:name strings, with repeat counts and literal lines, so
 * whole lists can be compared as vectors. The cases cover exact written bytes, writer options, how
 * an entry's keys pick its kind, row options, files written on Windows, error policies,
 * non-regular files, and damaged or huge input.
 */
#include "store/uDiaWriter.h"

#include "core/uRoutines.h"
#include "store/uDiaWriterIni.h"
#include "store/uTxTar.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Appends a new empty store and returns it; the store sits behind a unique_ptr, so the reference
// stays valid when the vector grows.
tKotet &AddStore(tKotetList &stores) { return *stores.emplace_back(std::make_unique<tKotet>()); }

// Adds a verse with the given name and lines (one line "Sor" by default) and gives it an id, which
// song orders write as eight hex digits (0x13 is written id=00000013).
tVersszak *AddVerse(tVers *song, const std::string &name, uint32_t id, std::vector<std::string> lines = {"Sor"})
{
    auto verse = std::make_unique<tVersszak>();
    verse->Name = name;
    verse->Lines = std::move(lines);
    tVersszak *v = song->AddVersszak(std::move(verse));
    v->SetId(id);
    return v;
}

// Two stores with a few verses, the files a song order refers to, and a list that frees its own objects.
struct tFixture {
    // dir comes first so it exists before the constructor writes files into it.
    TempDir dir;
    tKotetList stores;
    // du and ee are made by AddStore in their initializers, which works only because stores is
    // declared above them.
    tKotet &du = AddStore(stores);
    tKotet &ee = AddStore(stores);
    tVers *ave = nullptr, *aldas = nullptr;
    tVersszak *ave1 = nullptr, *ave2 = nullptr, *aveNoName = nullptr, *aldasR = nullptr;
    tTxList list;

    tFixture()
    {
        du.Name = "Dicsérjük az Urat";
        du.ShortName = "DU";
        ave = du.AddVers(std::make_unique<tVers>("Ave Maria"));
        // These lines hold backslash formatting sequences that must come through writing and
        // reading unchanged.
        ave1 = AddVerse(ave, "1.", 0x11, {"\\BAve\\b Maria", "\\GC;gratia \\KG2n4;plena"});
        ave2 = AddVerse(ave, "2.", 0x12);
        // A verse with an empty name, which an entry finds by kotet and enek with no versszak key.
        aveNoName = AddVerse(ave, "", 0x13);
        // ave1 carries its own sound file, so a row showing it takes that sound with no soundfile
        // line in the file.
        ave1->SetSoundFile(dir.write("hang/ave.mp3", "mp3"));
        ee.Name = "Éneklő Egyház";
        ee.ShortName = "ÉE";
        aldas = ee.AddVers(std::make_unique<tVers>("Áldás"));
        // An id above the signed 32-bit range; EntryKindPrecedence finds it again from lowercase
        // hex.
        aldasR = AddVerse(aldas, "R", 0xABCDEF01);
        dir.write("hang/other.mp3", "mp3");
        dir.write("kepek/bg.jpg", "jpg");
        dir.write("kepek/kép.png", "png");
        dir.write("szoveg.txt", "text");
    }
    // The destructor body runs before any member is destroyed, so the stores still exist while the
    // rows are freed.
    ~tFixture() { ClearList(); }

    void ClearList()
    {
        for (int i = 0; i < list.GetCount(); ++i)
            FreeItem(list.GetTx(i));
        list.Clear();
    }

    std::string Dia() const { return dir.path("rend.dia"); }

    // The policy cases in MissingEntriesFollowTheProfile show that the first flag keeps error rows
    // and the second builds an error report; the default keeps the rows and builds no report.
    tDiaLoadResult Load(const std::string &path, tDiaErrorPolicy policy = {true, false})
    {
        ClearList();
        return LoadDia(path, list, stores, policy, dir.path("prog") + "/");
    }

    // Every call writes in.dia again, replacing the earlier text, and returns only the error
    // report.
    std::string LoadText(const std::string &text, tDiaErrorPolicy policy = {true, false})
    {
        return Load(dir.write("in.dia", text), policy).ErrorReport;
    }
};

// The kind and name of each row, for comparing lists.
std::vector<std::string> Rows(const tTxList &list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetCount(); ++i) {
        const tTxBase *tx = list.GetTx(i);
        // When a row's type derives from another type in this chain, the first match in this order
        // gives the label.
        std::string kind = dynamic_cast<const tTxHiba *>(tx)        ? "hiba"
                           : dynamic_cast<const tTxSeparator *>(tx) ? "separator"
                           : dynamic_cast<const tTxGoto *>(tx)      ? "goto"
                           : dynamic_cast<const tKep *>(tx)         ? "kep"
                           : dynamic_cast<const tText *>(tx)        ? "text"
                           : dynamic_cast<const tVersszak *>(tx)    ? "verse"
                           : dynamic_cast<const tLiteral *>(tx)     ? "literal"
                                                                    : "?";
        std::string row = kind + ":" + tx->Name;
        if (const auto *jump = dynamic_cast<const tTxGoto *>(tx))
            row += "#" + std::to_string(jump->RepeatCount);
        // Any tLiteralBase adds its lines, and the rows of the tests show that verses are
        // included.
        if (const auto *literal = dynamic_cast<const tLiteralBase *>(tx))
            for (const std::string_view line : literal->Lines)
                row += "|" + std::string(line);
        rows.push_back(row);
    }
    return rows;
}

// Reads a reference file from the fixtures folder whose path is fixed at build time.
std::string Fixture(const std::string &name) { return TempDir::read(std::string(LUMORA_FIXTURES) + "/uDiaWriter/" + name); }

// Every entry kind and every row and song-order property.
void FillEveryKind(tFixture &f, tCommonProperties &props)
{
    tTxList &l = f.list;
    int r = l.Add(f.ave1); // sound from the verse: no soundfile line
    // The lambda copies the row's properties, changes only the sound file and writes them back, so
    // the rest stays as Add left it.
    l.SetProperties(r, [&] { auto p = l.GetProperties(r); p.SoundFile = f.ave1->GetSoundFile(); return p; }());
    l.SetDblDia(r, true);
    l.SetSoundMode(r, tSoundMode::Play);
    l.SetSoundForward(r, true);

    r = l.Add(f.ave2);
    tTxListItemProperties p;
    p.SoundFile = f.dir.path("hang/other.mp3");
    p.FotoFile = f.dir.path("kepek/bg.jpg");
    p.ForwardMSec = 2500;
    p.BkColor = 0x000080;
    p.TxColor = 0xFFFFFF;
    p.HiColor = 0x00FFFF;
    p.FontName = "DejaVu Sans";
    p.FontSize = 60;
    p.TitleSize = 14;
    p.Indent = 1;
    p.Spacing = 120;
    p.FontBold = 2;
    p.HCenter = 1;
    p.VCenter = 2;
    l.SetProperties(r, p);
    // ave2 is skipped and silent, and each of its display properties is set, so the round trip
    // checks every field.
    l.SetSkipped(r, true);
    l.SetSoundMode(r, tSoundMode::Off);

    l.Add(new tKep(f.dir.path("kepek/kép.png")));
    l.Add(new tText(f.dir.path("szoveg.txt")));
    l.Add(new tTxSeparator("Áldozás"));
    // An error row; when read back it becomes a separator, as the test below expects.
    l.Add(new tTxHiba("Nincs \"X: Y\""));
    auto *jump = new tTxGoto("Áldozás");
    jump->RepeatCount = 2;
    l.Add(jump);
    auto *literal = new tLiteral();
    literal->Name = "Könyörgés";
    literal->Lines = {"\\BUram\\b, irgalmazz!", "\"Idézet\"", "", "\\GAm7/E;Ének \\KG2n4;"};
    l.Add(literal);
    r = l.Add(f.aldasR);
    // The sound is set on the row and not on the verse, so it has to be written as a soundfile
    // line.
    l.SetSoundFile(r, f.dir.path("hang/other.mp3"));
    l.SetSoundMode(r, tSoundMode::Off);

    // Every field of tCommonProperties, given by position.
    props = {0x102030, 0xFFFFFF, 0x00FFFF, 0x000000, "Liberation Sans", 70, 12, 3, 110, 1, 2, 1};
}

} // namespace

TEST(DiaWriter, EveryKindWrittenAndReadBackToTheSameListAndBytes)
{
    tFixture f;
    tCommonProperties props;
    FillEveryKind(f, props);
    const std::vector<std::string> before = Rows(f.list);
    std::vector<tTxListItemProperties> propsBefore;
    for (int i = 0; i < f.list.GetCount(); ++i)
        propsBefore.push_back(f.list.GetProperties(i));

    ASSERT_TRUE(SaveDia(f.Dia(), f.list, props, {}).Ok());
    const std::string bytes = TempDir::read(f.Dia());
    // The written bytes must equal the stored reference file exactly.
    EXPECT_EQ(bytes, Fixture("every-kind-ref.dia"));

    const tDiaLoadResult loaded = f.Load(f.Dia());
    EXPECT_EQ(loaded.ErrorReport, "");
    EXPECT_EQ(loaded.Props, props);
    std::vector<std::string> expected = before;
    expected[5] = "separator:Nincs \"X: Y\""; // an error row is kept as a separator
    EXPECT_EQ(Rows(f.list), expected);
    EXPECT_EQ(f.list.GetTx(0), f.ave1); // verses are the stores' own objects
    EXPECT_EQ(f.list.GetTx(8), f.aldasR);
    for (int i = 0; i < f.list.GetCount(); ++i)
        EXPECT_EQ(f.list.GetProperties(i), propsBefore[static_cast<size_t>(i)]) << "row " << i;

    // Saving the loaded list with the loaded properties gives the same bytes again, so nothing
    // changes over a load and save cycle.
    ASSERT_TRUE(SaveDia(f.Dia(), f.list, loaded.Props, {}).Ok());
    EXPECT_EQ(TempDir::read(f.Dia()), bytes);
}

TEST(DiaWriter, WriterOptions)
{
    tFixture f;
    tCommonProperties props;
    FillEveryKind(f, props);
    // The option flags, as the checks show, turn on pair (dbldia) keys, sound keys and the export
    // of verses as free text.
    const std::string noPairs = DiaFileText(f.list, props, f.Dia(), {false, true, false});
    EXPECT_EQ(noPairs.find("dbldia"), std::string::npos);
    EXPECT_NE(noPairs.find("sound=1"), std::string::npos);
    const std::string noSound = DiaFileText(f.list, props, f.Dia(), {true, false, false});
    EXPECT_EQ(noSound.find("sound="), std::string::npos);
    EXPECT_EQ(noSound.find("soundforward"), std::string::npos);
    EXPECT_NE(noSound.find("dbldia=1"), std::string::npos);
    // A soundfile line is written even without sound keys, relative to the song order and with
    // backslashes.
    EXPECT_NE(noSound.find("soundfile=hang\\other.mp3"), std::string::npos);

    // Export: every verse a free text, no ids; the file loads without the stores.
    const std::string exported = DiaFileText(f.list, props, f.Dia(), {true, true, true});
    EXPECT_EQ(exported.find("id="), std::string::npos);
    EXPECT_NE(exported.find("[1]\r\ncaption=DU: Ave Maria/1. \r\nlines=2\r\nline0=\\BAve\\b Maria \r\n"
                            "line1=\\GC;gratia \\KG2n4;plena \r\n"),
              std::string::npos);
    f.ClearList(); // the rows refer to the stores' verses
    // With no stores left, the exported file must load with no verse to look up.
    f.stores.clear();
    f.LoadText(exported);
    const auto rows = Rows(f.list);
    ASSERT_EQ(rows.size(), 9u);
    // An exported verse becomes a literal named after the store's short name, the song and the
    // verse.
    EXPECT_EQ(rows[0], "literal:DU: Ave Maria/1.|\\BAve\\b Maria|\\GC;gratia \\KG2n4;plena");
    EXPECT_EQ(rows[8], "literal:ÉE: Áldás/R|Sor");
    // An exported verse is a free text in the file, so its sound goes with it.
    EXPECT_EQ(f.list.GetSoundFile(0), f.dir.path("hang/ave.mp3"));
    EXPECT_EQ(f.list.GetSoundMode(0), tSoundMode::Play);
}

TEST(DiaWriter, ExactEntryLines)
{
    tFixture f;
    struct Case { tTxBase *tx; std::string lines; };
    auto *sep = new tTxSeparator("Áldozás");
    auto *sub = new tKep(f.dir.path("kepek/bg.jpg"));
    auto *up = new tText(f.dir.path("../x.txt"));
    auto *foreign = new tKep("C:/Képek/a.jpg");
    // Paths are written relative to the song order's folder with backslashes and ".." for a
    // parent. A drive-letter path stays absolute, with only its slashes turned. A verse is written
    // by id and names, with no soundfile line.
    const Case cases[] = {
        {sep, "separator=Áldozás \r\nsoundfile=\r\nfotofile=\r\n"},
        {sub, "kep=kepek\\bg.jpg\r\nsoundfile=\r\nfotofile=\r\n"},
        {up, "text=..\\x.txt\r\nsoundfile=\r\nfotofile=\r\n"},
        {foreign, "kep=C:\\Képek\\a.jpg\r\nsoundfile=\r\nfotofile=\r\n"},
        {f.aveNoName, "id=00000013\r\nversszak=\r\nenek=Ave Maria\r\nkotet=Dicsérjük az Urat\r\n"},
    };
    for (const auto &c : cases) {
        // Each row is written into a fresh writer, so out holds that row's lines only.
        const int row = f.list.Add(c.tx);
        tDiaIniWriter out;
        WriteDiaItem(out, f.list, row, f.Dia(), {});
        EXPECT_EQ(out.Text(), c.lines) << c.tx->Name;
    }
    tDiaIniWriter none;
    // A null row and an index past the end both write nothing.
    f.list.Add(nullptr);
    WriteDiaItem(none, f.list, f.list.GetCount() - 1, f.Dia(), {});
    WriteDiaItem(none, f.list, 99, f.Dia(), {});
    EXPECT_EQ(none.Text(), "");
}

TEST(DiaWriter, EntryKindPrecedence)
{
    tFixture f;
    // Section 7's id does not parse, so the names find verse 2. Section 8 asks for three lines but
    // has no line1, which gives an empty middle line, and the trailing blanks and tab are dropped.
    f.LoadText("[main]\r\ndiaszam=9\r\nutf8=1\r\n"
               "[1]\r\nid=11\r\nkep=kepek\\bg.jpg\r\n"     // id found: the verse
               "[2]\r\nid=99\r\nkep=kepek/bg.jpg\r\n"      // id not found: the picture
               "[3]\r\nseparator=\r\ngoto=x\r\n"           // an empty separator is still one
               "[4]\r\ngoto=\r\ncaption=C\r\n"             // an empty goto is none
               "[5]\r\ngoto=Cél\r\nrepeat=-4\r\n"          // a negative repeat is 0
               "[6]\r\nkotet=Dicsérjük az Urat\r\nenek=Ave Maria\r\n" // names: the verse with the empty name
               "[7]\r\nkotet=Dicsérjük az Urat\r\nenek=Ave Maria\r\nversszak=2.\r\nid=zz\r\n"
               "[8]\r\ncaption=Cím  \r\nlines=3\r\nline0=a\t \r\nline2=\"c\"\r\n"
               "[9]\r\nid=abcdef01\r\n");
    EXPECT_EQ(Rows(f.list), (std::vector<std::string>{
                                "verse:1.|\\BAve\\b Maria|\\GC;gratia \\KG2n4;plena",
                                "kep:" + f.dir.path("kepek/bg.jpg"),
                                "separator:",
                                "literal:C",
                                "goto:Cél#0",
                                "verse:|Sor",
                                "verse:2.|Sor",
                                "literal:Cím|a||c",
                                "verse:R|Sor",
                            }));
}

TEST(DiaWriter, RowOptionsAsRead)
{
    tFixture f;
    f.LoadText("[main]\r\ndiaszam=4\r\nutf8=1\r\n"
               "[1]\r\nid=11\r\n"                                   // the verse's own sound
               "[2]\r\nid=11\r\nsoundfile=hang\\missing.mp3\r\nsound=0\r\n" // a missing file is not set
               "[3]\r\nseparator=S\r\nskipped=1\r\nsound=1\r\ndbldia=1\r\n"
               "[4]\r\ncaption=x\r\nskipped=1\r\nsoundfile=hang/other.mp3\r\nforwardmsec=-5\r\nindent=1\r\n");
    ASSERT_EQ(f.list.GetCount(), 4);
    EXPECT_EQ(f.list.GetSoundFile(0), f.ave1->SoundFile());
    EXPECT_EQ(f.list.GetSoundMode(0), tSoundMode::Off); // a sound file but "sound" not set
    EXPECT_EQ(f.list.GetSoundFile(1), f.ave1->SoundFile());
    // The separator's skipped=1 is dropped, while its sound and dbldia keys are kept.
    EXPECT_FALSE(f.list.GetSkipped(2));                 // a separator cannot be skipped
    EXPECT_EQ(f.list.GetSoundMode(2), tSoundMode::Play);
    EXPECT_TRUE(f.list.GetDblDia(2));
    EXPECT_TRUE(f.list.GetSkipped(3));
    EXPECT_EQ(f.list.GetSoundFile(3), f.dir.path("hang/other.mp3"));
    EXPECT_EQ(f.list.GetSoundMode(3), tSoundMode::Off);
    EXPECT_EQ(f.list.GetForwardMSec(3), -5);             // stored as read
    EXPECT_EQ(f.list.GetIndent(3), 1);
}

TEST(DiaWriter, WindowsFileWithAnsiTextAndBackslashPaths)
{
    tFixture f;
    // As a Windows PC wrote it: Windows-1250 text, no "utf8", backslash paths, a drive-letter path.
    const std::string path = f.dir.write("windows.dia", Fixture("windows.dia"));
    f.ee.Name = "Éneklő Egyház";
    // With both flags on, error rows are kept and a report is built.
    const tDiaLoadResult r = f.Load(path, {true, true});
    EXPECT_EQ(r.Props.FontName, std::string("Times New Roman \xC1rv\xED" "z")); // font names byte for byte
    EXPECT_EQ(r.Props.BkColor, 0);
    // Captions, lines and separators come out as UTF-8, unlike the font names. The drive-letter
    // picture does not exist here, so it becomes an error row.
    EXPECT_EQ(Rows(f.list), (std::vector<std::string>{
                                "verse:R|Sor",
                                "kep:" + f.dir.path("kepek/kép.png"),
                                "literal:Könyörgés|Uram, irgalmazz – „idézet”|\\BŐszi\\b ének",
                                "separator:Áldozás",
                                "hiba:Fájl nincs: C:/Képek/oltár.jpg",
                            }));
    EXPECT_EQ(f.list.GetFotoFile(1), f.dir.path("kepek/bg.jpg"));
    EXPECT_EQ(f.list.GetFontName(2), std::string("Arial \xE9"));
    // The report has a heading line, then one entry per failed section, each separated by a bare
    // CR and named by its section number with ".dia".
    EXPECT_EQ(r.ErrorReport, "Betöltési hibák:\r5.dia Fájl nincs: C:/Képek/oltár.jpg");
}

TEST(DiaWriter, MissingEntriesFollowTheProfile)
{
    const std::string text = "[main]\r\ndiaszam=6\r\nutf8=1\r\n"
                             "[1]\r\nkotet=Nincs ilyen\r\nenek=Ave Maria\r\nversszak=1.\r\n"
                             "[2]\r\nkotet=Dicsérjük az Urat\r\nenek=Ave Maria\r\nversszak=9.\r\n"
                             "[3]\r\nkep=kepek\\nincs.png\r\nskipped=1\r\nbkcolor=255\r\n"
                             "[4]\r\nseparator=ok\r\n"
                             "[5]\r\nid=0BADF00D\r\n"
                             "[6]\r\nkotet=K\r\n";
    tFixture f;
    const std::string missingPic = "Fájl nincs: " + f.dir.path("kepek/nincs.png");
    // An unknown id with no name keys reports the id in hex; a store name alone reports empty song
    // and verse names.
    const std::vector<std::string> errors = {
        "hiba:Nincs \"Nincs ilyen: Ave Maria/1.\"", "hiba:Nincs \"Dicsérjük az Urat: Ave Maria/9.\"",
        "hiba:" + missingPic, "separator:ok", "hiba:Nincs #0BADF00D", "hiba:Nincs \"K: \"",
    };
    const std::string report = "Betöltési hibák:\r1.dia Nincs \"Nincs ilyen: Ave Maria/1.\""
                               "\r2.dia Nincs \"Dicsérjük az Urat: Ave Maria/9.\"\r3.dia " + missingPic +
                               "\r5.dia Nincs #0BADF00D\r6.dia Nincs \"K: \"";
    struct Case { tDiaErrorPolicy policy; std::vector<std::string> rows; std::string report; };
    const Case cases[] = {
        {{false, false}, {"separator:ok"}, ""},
        {{true, false}, errors, ""},
        {{false, true}, {"separator:ok"}, report},
        {{true, true}, errors, report},
    };
    // The same text loads four times; Load clears the list first, so each case sees only its own
    // rows.
    for (const auto &c : cases) {
        EXPECT_EQ(f.LoadText(text, c.policy), c.report);
        EXPECT_EQ(Rows(f.list), c.rows);
    }
    // The options of an entry apply to its error row too.
    f.LoadText(text, {true, false});
    // Row 2 is the missing picture's error row, and it still carries bkcolor=255.
    EXPECT_EQ(f.list.GetBkColor(2), 255);
}

TEST(DiaWriter, OnlyRegularFilesAreTaken)
{
    tFixture f;
    ASSERT_EQ(mkfifo(f.dir.path("kepek/fifo.png").c_str(), 0600), 0);
    // A FIFO and a device given as pictures or texts become error rows; a device given as a sound
    // file and a folder given as a foto file are simply left empty.
    f.LoadText("[main]\r\ndiaszam=3\r\nutf8=1\r\n[1]\r\nkep=kepek\\fifo.png\r\n[2]\r\ntext=/dev/zero\r\n"
               "[3]\r\nseparator=x\r\nsoundfile=/dev/zero\r\nfotofile=kepek\r\n");
    EXPECT_EQ(Rows(f.list), (std::vector<std::string>{"hiba:Fájl nincs: " + f.dir.path("kepek/fifo.png"),
                                                      "hiba:Fájl nincs: /dev/zero", "separator:x"}));
    EXPECT_EQ(f.list.GetSoundFile(2), "");
    EXPECT_EQ(f.list.GetFotoFile(2), "");
}

TEST(DiaWriter, MissingFileIsAnEmptySongOrder)
{
    tFixture f;
    // A missing file gives no rows and default properties, not an error row.
    const tDiaLoadResult r = f.Load(f.dir.path("nincs.dia"));
    EXPECT_EQ(f.list.GetCount(), 0);
    EXPECT_EQ(r.Props, tCommonProperties());
}

TEST(DiaWriter, DamagedFilesLoadWhatTheyCanQuickly)
{
    struct Case { std::string name; std::string text; std::vector<std::string> rows; };
    std::string binary;
    // A fixed byte pattern built from the index, from which no rows load.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919) & 0xFF);
    // Reading stops after the highest section present, so [2] between [1] and [3] becomes an error
    // row. The line count is capped by the keys in the section: four keys give a, b and two empty
    // lines.
    const Case cases[] = {
        {"huge count", "[main]\ndiaszam=2147483647\nutf8=1\n[1]\nseparator=a\n[3]\nseparator=c\n",
         {"separator:a", "hiba:Nincs \": \"", "separator:c"}},
        {"huge section number", "[main]\ndiaszam=2000000000\nutf8=1\n[1]\nseparator=a\n[1999999999]\nseparator=z\n",
         {}},
        {"huge line count", "[main]\ndiaszam=1\nutf8=1\n[1]\ncaption=x\nlines=2000000000\nline0=a\nline1=b\n",
         {"literal:x|a|b||"}}, // no more lines than keys
        {"garbage lines", "[main]\ndiaszam=2\n=\n[[1]]\n]1[\n[1]\nseparator\nseparator=s\n\x01\x02=\x03\n[2\n",
         {"separator:s"}},
        {"binary", binary, {}},
        {"negative count", "[main]\ndiaszam=-3\n[1]\nseparator=a\n", {}},
    };
    for (const auto &c : cases) {
        tFixture f;
        QElapsedTimer timer;
        timer.start();
        f.LoadText(c.text);
        // A loose bound: each case must finish well within five seconds however large the numbers
        // in it are.
        EXPECT_LT(timer.elapsed(), 5000) << c.name;
        if (c.name == "huge section number") {
            EXPECT_EQ(f.list.GetCount(), 10000) << c.name; // the entry limit
            EXPECT_EQ(Rows(f.list)[0], "separator:a");
        } else {
            EXPECT_EQ(Rows(f.list), c.rows) << c.name;
        }
    }
}

TEST(DiaWriter, HugeDisplayValuesAreBroughtIntoTheSettingsRanges)
{
    tFixture f;
    f.LoadText("[main]\ndiaszam=1\nutf8=1\nfontsize=2147483647\ntitlesize=5\nindent=2147483647\nspacing=-7\n"
               "[1]\nseparator=a\nfontsize=1\ntitlesize=-2147483648\nindent=3\nspacing=2147483647\n");
    tCommonProperties props;
    bool utf8 = false;
    tDiaIni ini;
    ASSERT_TRUE(LoadDiaIni(f.dir.path("in.dia"), ini));
    // ReadDiaHead is called on the same file to get the head values that LoadDia does not return
    // here.
    ReadDiaHead(ini, props, utf8);
    // In the head, the font size is capped at 128, a title size of 5 becomes 12 and a negative
    // spacing is not taken. On the row, font size 1 becomes 12, the lowest int title size becomes
    // 0 and spacing is capped at 200.
    EXPECT_EQ(props.FontSize, 128);
    EXPECT_EQ(props.TitleSize, 12);
    EXPECT_EQ(props.Indent, 11); // 10 spaces, stored plus one
    EXPECT_EQ(props.Spacing, 0); // unset
    ASSERT_EQ(f.list.GetCount(), 1);
    const tTxListItemProperties row = f.list.GetProperties(0);
    EXPECT_EQ(row.FontSize, 12);
    EXPECT_EQ(row.TitleSize, 0);
    EXPECT_EQ(row.Indent, 3);
    EXPECT_EQ(row.Spacing, 200);
}

TEST(DiaWriter, ManyMissingFilesEachBecomeAnErrorRow)
{
    tFixture f;
    std::string text = "[main]\ndiaszam=10000\nutf8=1\n";
    for (int i = 1; i <= 10000; ++i)
        text += "[" + std::to_string(i) + "]\nkep=Kepek\\Nincs" + std::to_string(i) + ".jpg\n";
    f.LoadText(text);
    ASSERT_EQ(f.list.GetCount(), 10000);
    EXPECT_EQ(Rows(f.list).back(), "hiba:Fájl nincs: " + f.dir.path("Kepek/Nincs10000.jpg"));
}

TEST(DiaWriter, CaptionsAndLinesKeepTheirLeadingBlanks)
{
    // Leading blanks and tabs survive writing and reading; trailing ones are dropped by the
    // reader, and a lone quote after blanks is not taken for a pair.
    const std::vector<std::string> texts = {" behúzva", "   három", "\ttab", " \"idézet\"", "  \"", "vége  "};
    tFixture f;
    for (const std::string &text : texts) {
        auto *literal = new tLiteral();
        literal->Name = text;
        literal->Lines = {text, "x"};
        f.list.Add(literal);
    }
    ASSERT_TRUE(SaveDia(f.Dia(), f.list, {}, {}).Ok());
    f.Load(f.Dia());
    std::vector<std::string> expected;
    for (const std::string &text : texts)
        expected.push_back("literal:" + TrimRight(text) + "|" + TrimRight(text) + "|x");
    EXPECT_EQ(Rows(f.list), expected);
}

TEST(DiaWriter, QuotedFreeTextLinesSurvive)
{
    tFixture f;
    auto *literal = new tLiteral();
    literal->Name = "\"Cím\"";
    // Each quoted line keeps its quotes because the writer adds an outer pair, and the line breaks
    // turn into blanks, so "[2]" stays text in one line.
    literal->Lines = {"\"egész\"", "'egyes'", "\"", "  \"beljebb\"", "sor\r\n[2]\r\nkep=/etc/passwd"};
    f.list.Add(literal);
    ASSERT_TRUE(SaveDia(f.Dia(), f.list, {}, {}).Ok());
    f.Load(f.Dia());
    EXPECT_EQ(Rows(f.list), (std::vector<std::string>{
                                "literal:\"Cím\"|\"egész\"|'egyes'|\"|  \"beljebb\"|sor  [2]  kep=/etc/passwd"}));
}

TEST(DiaWriter, FailedSaveNamesTheCauseAndLeavesNothing)
{
    tFixture f;
    f.list.Add(new tTxSeparator("új"));
    const struct {
        std::string target;
        std::string messageStart;
        std::string cause;
    } cases[] = {
        {f.dir.path("nincs/rend.dia"), "A fájl nem hozható létre: \"", "(No such file or directory)"},
        // A folder is never taken for the old song order and moved aside.
        {f.dir.path("kepek"), "A fájl nem írható felül: \"", "nem közönséges fájl (például mappa)"},
    };
    for (const auto &c : cases) {
        // A missing parent folder fails when the file is created, and a folder as target fails
        // before anything is moved.
        const tResult r = SaveDia(c.target, f.list, {}, {});
        EXPECT_FALSE(r.Ok()) << c.target;
        // rfind from position 0 checks that the message begins with the expected text.
        EXPECT_EQ(r.Message.rfind(c.messageStart, 0), 0u) << r.Message;
        EXPECT_NE(r.Message.find(c.cause), std::string::npos) << r.Message;
        EXPECT_EQ(r.Message.find("Unknown error"), std::string::npos) << r.Message;
    }
    // Nothing is created or moved: no kepek.bak, no nincs folder, and the folder's own file is
    // still there.
    EXPECT_FALSE(TempDir::exists(f.dir.path("kepek.bak")));
    EXPECT_FALSE(TempDir::exists(f.dir.path("nincs")));
    EXPECT_TRUE(TempDir::exists(f.dir.path("kepek/bg.jpg")));
}

TEST(DiaWriter, DemoSongOrderLoadsOverTheDemoStores)
{
    const std::string demo = std::string(LUMORA_SOURCE_DIR) + "/resources/demo/";
    tKotetList stores;
    for (const char *name : {"regi_enekek.lmr", "karacsony.lmr", "zsoltarok.lmr"})
        ASSERT_TRUE(AddStore(stores).Load(demo + name).Ok()) << name;
    tTxList list;
    // The demo folder is passed as the last argument as well, and the demo's relative paths
    // resolve from there.
    const tDiaLoadResult r = LoadDia(demo + "demo.dia", list, stores, {true, true}, demo);
    std::vector<std::string> kinds;
    for (const std::string &row : Rows(list))
        kinds.push_back(row.substr(0, row.find_first_of("|#")));
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "separator:Kezdőének", "verse:1.", "verse:R", "verse:2.", "separator:Zsoltár", "verse:1.",
                         "literal:Könyörgés", "kep:" + demo + "kepek/oltar.png",
                         "text:" + demo + "szoveg/hirdetesek.txt", "goto:Zsoltár",
                         "hiba:Nincs \"Nincs ilyen kötet: Szent István királyról/1.\""}));
    EXPECT_EQ(r.ErrorReport, "Betöltési hibák:\r11.dia Nincs \"Nincs ilyen kötet: Szent István királyról/1.\"");
    // The cast relies on row 3 being a verse, as the kinds above show.
    EXPECT_EQ(static_cast<tVersszak *>(list.GetTx(3))->Song->Name, "Mennyből az angyal");
    EXPECT_EQ(list.GetFotoFile(5), demo + "kepek/oltar.png");
    EXPECT_TRUE(list.GetSkipped(8));
    EXPECT_EQ(r.Props.VCenter, 2);
    // This test has no tFixture, so its rows are freed by hand.
    for (int i = 0; i < list.GetCount(); ++i)
        FreeItem(list.GetTx(i));
}

TEST(DiaWriter, FoldersAreComparedWithCase)
{
    // "/…/Pics" and "/…/pics" are different folders here, so the picture is reached through "..".
    tFixture f;
    const std::string dia = f.dir.path("Pics/rend.dia");
    f.list.Add(new tKep(f.dir.write("pics/a.png", "png")));
    f.list.Add(new tKep(f.dir.write("Pics/b.png", "png")));
    tDiaIniWriter out;
    WriteDiaItem(out, f.list, 0, dia, {});
    WriteDiaItem(out, f.list, 1, dia, {});
    // a.png lies in "pics", a folder beside "Pics", so it is written through ".."; b.png sits next
    // to the song order and is written by name only.
    EXPECT_EQ(out.Text(), "kep=..\\pics\\a.png\r\nsoundfile=\r\nfotofile=\r\nkep=b.png\r\nsoundfile=\r\nfotofile=\r\n");
}

// A song order opened by a path relative to the current folder, saved into another folder and opened again from a
// third: its pictures and texts are found every time, and the saved paths are relative to the saved file.
TEST(DiaWriter, RelativeOpeningSavingElsewhereAndReopeningKeepsEveryRow)
{
    tFixture f;
    f.dir.write("rend/kepek/oltar.png", "png");
    f.dir.write("rend/szoveg/hirdetes.txt", "text");
    f.dir.write("rend/demo.dia", "[main]\r\ndiaszam=2\r\nutf8=1\r\n[1]\r\nkep=kepek\\oltar.png\r\n"
                                 "[2]\r\ntext=szoveg\\hirdetes.txt\r\n");
    f.dir.write("masik/.keep", "");
    f.dir.write("harmadik/.keep", "");
    const QString before = QDir::currentPath();
    // The working folder moves to the temp folder, so the song order opens by a relative path.
    ASSERT_TRUE(QDir::setCurrent(QStr(f.dir.path())));
    f.Load("rend/demo.dia", {false, false});
    const std::vector<std::string> rows = {"kep:" + f.dir.path("rend/kepek/oltar.png"),
                                           "text:" + f.dir.path("rend/szoveg/hirdetes.txt")};
    EXPECT_EQ(Rows(f.list), rows);

    ASSERT_TRUE(SaveDia("masik/mentett.dia", f.list, {}, {}).Ok());
    const std::string saved = TempDir::read(f.dir.path("masik/mentett.dia"));
    // Saved paths are relative to masik, the folder of the saved file, not to the working folder.
    EXPECT_NE(saved.find("kep=..\\rend\\kepek\\oltar.png\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("text=..\\rend\\szoveg\\hirdetes.txt\r\n"), std::string::npos) << saved;

    ASSERT_TRUE(QDir::setCurrent(QStr(f.dir.path("harmadik"))));
    // Opened again from harmadik through "..", the same absolute paths must come out.
    f.Load("../masik/mentett.dia", {false, false});
    EXPECT_EQ(Rows(f.list), rows);
    // The earlier working folder is restored for the tests that follow.
    QDir::setCurrent(before);
}
