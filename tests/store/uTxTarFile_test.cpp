/*
 * Tests that tKotet reads store files and their side files into songs and verses, and writes them
 * back. Reading tests write text into a temporary folder through LoadedStore and check the loaded
 * fields. Writing tests call Save, compare the bytes with reference fixtures, then load and save
 * again to check the round trip. Failure tests pass a tSaveFileOps that fails at one step, then
 * check the old file, the Modified flag and the single box ScriptedUiScope records.
 * LoadTextAsLiteral tests cover files read in 64 KiB pieces, and demo stores and hand-edited files
 * must survive a save.
 */
#include "store/uTxTar.h"

#include "core/uPaths.h"
#include "store/uTxTarSave.h"
#include "tests/support/FailingSaveOps.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Folder of the fixture files, taken from the LUMORA_FIXTURES macro; the trailing slash lets
// Fixture append a bare file name.
const std::string kFixtures = std::string(LUMORA_FIXTURES) + "/uTxTar/";

// Returns the bytes of one fixture file; TempDir::read is used here as a plain file reader outside
// any temporary folder.
std::string Fixture(const std::string &name) { return TempDir::read(kFixtures + name); }

// Loads the store text (and side text when given) written into a temporary folder as "kotet.lmr".
struct LoadedStore {
    // dir is declared before store, so the folder exists while the constructor writes into it and
    // is removed only after store is destroyed.
    TempDir dir;
    tKotet store;
    // Kept rather than asserted, so each test decides whether a failed load matters.
    tResult result;

    // The side file is written first so that Load finds kotet.lmz beside kotet.lmr; an empty side
    // text means no side file at all.
    explicit LoadedStore(const std::string &text, const std::string &side = {})
    {
        if (!side.empty())
            dir.write("kotet.lmz", side);
        // dir.write returns the full path of the written file, which becomes the store's file
        // name.
        result = store.Load(dir.write("kotet.lmr", text));
    }
    std::string Path(const std::string &name) const { return dir.path(name); }
    // Reads the store file back from disk, normally after a Save.
    std::string Saved() const { return TempDir::read(dir.path("kotet.lmr")); }
    // Hands out a mutable verse, which the writing tests edit before saving.
    tVersszak *Verse(int song, int verse) const { return store.GetVers(song)->GetVersszak(verse); }
};

std::vector<std::string> VerseLines(const tKotet &store, int song, int verse)
{
    // Lines is copied into a std::vector so EXPECT_EQ can compare it with a vector literal.
    return store.GetVers(song)->GetVersszak(verse)->Lines.to_vector();
}

} // namespace

// ---- reading ---------------------------------------------------------------------------------------------

TEST(TxTarFile, ReadsEveryTag)
{
    // The alltags fixtures hold every tag of both file kinds.
    LoadedStore s(Fixture("alltags.lmr"), Fixture("alltags.lmz"));
    ASSERT_TRUE(s.result.Ok()) << s.result.Message;
    const tKotet &k = s.store;
    EXPECT_EQ(k.Name, "Teszt énektár");
    EXPECT_EQ(k.ShortName, "TE");
    EXPECT_EQ(k.SortNo, 3);
    EXPECT_EQ(k.Group, "Régi énekek");
    EXPECT_FALSE(k.Private);
    // Text() joins separate comment lines with a lone "\r".
    EXPECT_EQ(k.Comments.Text(), "store comment 1\rstore comment 2");
    ASSERT_EQ(k.VersCount(), 2);

    const tVers &first = *k.GetVers(0);
    EXPECT_EQ(first.Name, "Első ének");
    EXPECT_EQ(first.Comments.Text(), "song comment");
    ASSERT_EQ(first.VersszakCount(), 2);
    const tVersszak &v1 = *first.GetVersszak(0);
    EXPECT_EQ(v1.Name, "1.");
    EXPECT_EQ(v1.Id, 0xABCDu);
    EXPECT_EQ(v1.Comments.Text(), "verse comment");
    EXPECT_EQ(v1.Lines, (std::vector<std::string>{"\\GD;Áldjad én \\Blelkem\\b az \\GA7;Urat", "",
                                                  " második sor folytatas"}));
    const tVersszak &v2 = *first.GetVersszak(1);
    EXPECT_EQ(v2.Id, 1u);
    EXPECT_EQ(v2.Lines, (std::vector<std::string>{"Latin-2 sor: Szép ősz"}));

    const tVers &second = *k.GetVers(1);
    ASSERT_EQ(second.VersszakCount(), 2); // two unnamed verses kept apart by their "#" lines
    EXPECT_EQ(second.GetVersszak(0)->Id, 0x10u);
    EXPECT_EQ(second.GetVersszak(1)->Comments.Text(), "comment of the second unnamed verse");
    EXPECT_EQ(VerseLines(k, 1, 1), (std::vector<std::string>{"unnamed second"}));

    // Side file: folders relative to the store file, files relative to them, a drive path kept as it is.
    EXPECT_EQ(k.SoundDir, "Hangok/");
    EXPECT_EQ(k.FotoDir, "Kepek/");
    EXPECT_EQ(first.SoundFile(), s.Path("Hangok/ének.mp3"));
    EXPECT_EQ(first.FotoFile(), s.Path("Kepek/háttér.jpg"));
    EXPECT_EQ(v2.SoundFile(), s.Path("Hangok/sub/v2.mp3"));
    // A path that starts with a drive letter is not joined to any folder.
    EXPECT_EQ(v2.FotoFile(), "C:/Foreign/pic.jpg");
    EXPECT_EQ(v2.ForwardMSec, 5000);
    // A forward time that does not parse leaves ForwardMSec at 0.
    EXPECT_EQ(second.GetVersszak(0)->ForwardMSec, 0); // "abc" is no number
}

TEST(TxTarFile, ByteOrderMarkMakesNoDifference)
{
    // "N" gives the store name, ">" a song, "/" a verse name and a leading space a verse line; the
    // tag character itself is not part of the value.
    const std::string text = "NA\r\n>Ének\r\n/1.\r\n ő\r\n";
    // The three bytes are the UTF-8 byte order mark; the loaded store must be the same as without
    // it.
    LoadedStore withBom("\xEF\xBB\xBF" + text);
    LoadedStore without(text);
    EXPECT_EQ(withBom.store.Name, "A");
    EXPECT_EQ(withBom.Verse(0, 0)->Lines, without.Verse(0, 0)->Lines);
    EXPECT_EQ(withBom.store.GetVers(0)->Name, "Ének");
}

TEST(TxTarFile, ConvertsLatin2LinesOneByOne)
{
    // One file mixes encodings: the test expects a UTF-8 line and a Latin-2 line both to come out
    // as the same UTF-8 text, so the decision is made line by line.
    LoadedStore s(">\xC9nek\r\n ő UTF-8\r\n \xF5 Latin-2\r\n");
    EXPECT_EQ(s.store.GetVers(0)->Name, "Ének");
    EXPECT_EQ(VerseLines(s.store, 0, 0), (std::vector<std::string>{"ő UTF-8", "ő Latin-2"}));
}

TEST(TxTarFile, ReadingRules)
{
    struct Case {
        const char *text;
        std::vector<std::string> lines; // of the first verse
    };
    // Worked cases: in " x\n+  y  \n" the continuation is trimmed and joined with one space to
    // give "x y"; in " a\n b\n+c\n+d\n" both "+" lines extend "b" into "b c d"; the last case has
    // a control byte that trims to nothing and so counts as an empty line.
    const Case cases[] = {
        {" a\n \n \n b\n", {"a", "", "", "b"}},
        {" a\n \n", {"a"}},                      // empty lines at the end of a verse are dropped
        {"/1.\n \n x\n", {"", "x"}},             // leading empty lines are kept
        {" x\n+  y  \n", {"x y"}},
        {"/1.\n+lonely\n x\n", {"lonely", "x"}}, // a continuation with nothing to continue is kept
        {" x\n+\n", {"x"}},
        {" a\n b\n+c\n+d\n", {"a", "b c d"}},  // each continuation goes on from the line the last one made
        {" a\r\n\tjunk\r\n b", {"a", "b"}},        // a tag below a space is ignored
        {" a\r\n\x01\r\n b", {"a", "", "b"}},     // blank after trimming: an empty line
    };
    for (const Case &c : cases) {
        LoadedStore s(c.text);
        // None of the texts has a ">" line, so each must yield exactly one unnamed song.
        ASSERT_EQ(s.store.VersCount(), 1) << c.text;
        EXPECT_EQ(VerseLines(s.store, 0, 0), c.lines) << c.text;
    }
}

TEST(TxTarFile, TextBeforeAnySongMakesAnUnnamedSongAndVerse)
{
    // A verse line before any ">" or "/" makes both a song and a verse, each with an empty name.
    LoadedStore s(" szöveg\n");
    ASSERT_EQ(s.store.VersCount(), 1);
    EXPECT_EQ(s.store.GetVers(0)->Name, "");
    EXPECT_EQ(s.Verse(0, 0)->Name, "");
}

TEST(TxTarFile, CommentsGoWhereTheFileSays)
{
    // Traced: ";s1" before the first song goes to the store; ";v1" waits for "/1." rather than
    // joining the song; ";v1b" among verse lines joins verse 1; ";v2" goes to verse 2; ";st"
    // followed by the "N" header line goes to the store; ";lost" at the end has nothing after it
    // and is dropped.
    LoadedStore s(";s1\n>Song\n;v1\n/1.\n a\n;v1b\n b\n;v2\n/2.\n c\n;st\nNName\n;lost\n");
    const tKotet &k = s.store;
    EXPECT_EQ(k.Comments.Text(), "s1\rst");
    EXPECT_EQ(k.GetVers(0)->Comments.Text(), "");
    EXPECT_EQ(s.Verse(0, 0)->Comments.Text(), "v1\rv1b");
    EXPECT_EQ(s.Verse(0, 1)->Comments.Text(), "v2");

    LoadedStore songComments(";before song\n>Song\n");
    EXPECT_EQ(songComments.store.Comments.Text(), "before song"); // before the first song: the store's
    // After a header line, a comment before the first song belongs to that song and not to the
    // store.
    LoadedStore afterHeader("NA\n;c\n>Song\n");
    EXPECT_EQ(afterHeader.store.GetVers(0)->Comments.Text(), "c");
}

TEST(TxTarFile, SortNumbers)
{
    // The value after "S" is trimmed and may be negative; text that is no number gives 0 on a
    // fresh store.
    const std::pair<const char *, int32_t> cases[] = {{"S12", 12}, {"S 7 ", 7}, {"Sabc", 0}, {"S-2", -2}, {"S0", 0}};
    for (const auto &[line, value] : cases) {
        LoadedStore s(line);
        EXPECT_EQ(s.store.SortNo, value) << line;
    }
    // An "S" line that does not parse leaves the earlier value 5 unchanged.
    LoadedStore keep("S5\nSabc\n");
    EXPECT_EQ(keep.store.SortNo, 5);
}

TEST(TxTarFile, DefaultNameAndPrivateFlag)
{
    TempDir dir;
    tKotet store;
    // Without an "N" line the name becomes the file's base name in parentheses; "P" marks the
    // store private.
    ASSERT_TRUE(store.Load(dir.write("kotet1.lmr", "P\n>A\n x\n")).Ok());
    EXPECT_EQ(store.Name, "(kotet1)");
    EXPECT_TRUE(store.Private);
    EXPECT_EQ(store.FileName, dir.path("kotet1.lmr"));
    ASSERT_TRUE(store.Save().Ok());
    // The writer always emits the "N" line, puts an empty line before each song, writes Id 0 as
    // "#00000000" and ends every line with CRLF; the unnamed verse gets no "/" line.
    EXPECT_EQ(TempDir::read(dir.path("kotet1.lmr")), "N(kotet1)\r\nP\r\n\r\n>A\r\n#00000000\r\n x\r\n");
}

TEST(TxTarFile, AStoreThatCannotBeOpenedIsAFailedResult)
{
    TempDir dir;
    // A folder with the store's name must fail to open just as a missing file does.
    QDir().mkpath(QStr(dir.path("folder.lmr")));
    for (const std::string &path : {dir.path("missing.lmr"), dir.path("folder.lmr")}) {
        tKotet store;
        const tResult r = store.Load(path);
        EXPECT_EQ(r.Code, tResultCode::OpenFailed) << path;
        // The message is the path, a newline, then the fixed text.
        EXPECT_EQ(r.Message, path + "\nfájl nem nyitható meg!");
    }
}

TEST(TxTarFile, SideFileEntriesWithoutVerseAreDropped)
{
    // The side entry for Id 2 names no existing verse; only the Id 1 entry survives the save.
    LoadedStore s(">A\n#1\n x\n", "z00000002 nincs.mp3\r\nz00000001 van.mp3\r\n");
    EXPECT_EQ(s.Verse(0, 0)->SoundFile(), s.Path("van.mp3"));
    ASSERT_TRUE(s.store.Save().Ok());
    EXPECT_EQ(TempDir::read(s.Path("kotet.lmz")), "z00000001 van.mp3\r\n");
}

TEST(TxTarFile, SideFileFoundInAnotherCase)
{
    TempDir dir;
    // The side file exists only in upper case; its "i" entry sets the forward time of the verse
    // with Id 1 to 300 ms.
    dir.write("KOTET.LMZ", "i00000001 300\r\n");
    tKotet store;
    ASSERT_TRUE(store.Load(dir.write("kotet.lmr", ">A\n#1\n x\n")).Ok());
    EXPECT_EQ(store.GetVers(0)->GetVersszak(0)->ForwardMSec, 300);
}

TEST(TxTarFile, LinkedFilesFoundInAnotherCase)
{
    // The "B" entry names a folder and its file in cases that differ from the files on disk.
    LoadedStore s(">A\n#1\n x\n", "BHANGOK\\\r\nz00000001 ének.mp3\r\n");
    s.dir.write("Hangok/Ének.MP3", "x");
    // A second load is needed because the linked file is created after the first one.
    tKotet again;
    ASSERT_TRUE(again.Load(s.Path("kotet.lmr")).Ok());
    EXPECT_EQ(again.GetVers(0)->GetVersszak(0)->SoundFile(), s.Path("Hangok/Ének.MP3"));
}

// ---- writing ---------------------------------------------------------------------------------------------

TEST(TxTarFile, WritesBackByteForByte)
{
    LoadedStore s(Fixture("alltags.lmr"), Fixture("alltags.lmz"));
    ASSERT_TRUE(s.result.Ok());
    ASSERT_TRUE(s.store.Save().Ok());
    // Save writes the normalized form, so the result is compared with the reference files, not
    // with the input.
    EXPECT_EQ(s.Saved(), Fixture("alltags-ref.lmr"));
    EXPECT_EQ(TempDir::read(s.Path("kotet.lmz")), Fixture("alltags-ref.lmz"));
    // The temporary "$$$" file must be gone after a successful save.
    EXPECT_FALSE(TempDir::exists(s.Path("kotet.$$$")));

    // What the writer wrote reads back to the same file.
    tKotet again;
    ASSERT_TRUE(again.Load(s.Path("kotet.lmr")).Ok());
    ASSERT_TRUE(again.Save().Ok());
    // Loading and saving the writer's own output must reproduce it exactly.
    EXPECT_EQ(s.Saved(), Fixture("alltags-ref.lmr"));
    EXPECT_EQ(TempDir::read(s.Path("kotet.lmz")), Fixture("alltags-ref.lmz"));
}

TEST(TxTarFile, SaveKeepsBackups)
{
    const std::string original = Fixture("alltags.lmr");
    const std::string originalSide = Fixture("alltags.lmz");
    LoadedStore s(original, originalSide);
    s.store.Modified = true;
    ASSERT_TRUE(s.store.Save().Ok());
    // A successful save clears Modified.
    EXPECT_FALSE(s.store.Modified);
    // The first save turns the replaced store and side files into the .bak and .zbk copies.
    EXPECT_EQ(TempDir::read(s.Path("kotet.bak")), original);
    EXPECT_EQ(TempDir::read(s.Path("kotet.zbk")), originalSide);
    ASSERT_TRUE(s.store.Save().Ok());
    // The second save backs up what the first save wrote, so the backups are always the files just
    // replaced.
    EXPECT_EQ(TempDir::read(s.Path("kotet.bak")), Fixture("alltags-ref.lmr"));
    EXPECT_EQ(TempDir::read(s.Path("kotet.zbk")), Fixture("alltags-ref.lmz"));
}

TEST(TxTarFile, LineBreaksInsideValuesBecomeSpaces)
{
    LoadedStore s(">A\n/1.\n x\n");
    s.store.Name = "két\r\nsor";
    s.store.GetVers(0)->Name = "dal\ncím";
    s.Verse(0, 0)->Lines = {"a\rb"};
    s.Verse(0, 0)->Name = ">hamis";
    ASSERT_TRUE(s.store.Save().Ok());
    // Traced: each of CR and LF becomes one space, so "két\r\nsor" gives two spaces; the verse
    // name ">hamis" follows "/" and is never read as a song.
    EXPECT_EQ(s.Saved(), "Nkét  sor\r\n\r\n>dal cím\r\n/>hamis\r\n#00000000\r\n a b\r\n");
    tKotet again;
    ASSERT_TRUE(again.Load(s.Path("kotet.lmr")).Ok());
    EXPECT_EQ(again.VersCount(), 1);
}

TEST(TxTarFile, UnnamedLaterVersesSurviveARoundTrip)
{
    tKotet store;
    TempDir dir;
    store.FileName = dir.path("k.lmr");
    tVers *song = store.AddVers(std::make_unique<tVers>("Dal"));
    for (const char *line : {"első", "második", "harmadik"}) {
        auto v = std::make_unique<tVersszak>();
        v->Lines = {line, ""};
        // After each add the count is 1, 2 and 3, so the verses get Ids 2, 3 and 4; the Id lines
        // keep the unnamed verses apart on reading.
        song->AddVersszak(std::move(v))->SetId(static_cast<uint32_t>(song->VersszakCount() + 1));
    }
    ASSERT_TRUE(store.Save().Ok());
    tKotet again;
    ASSERT_TRUE(again.Load(store.FileName).Ok());
    ASSERT_EQ(again.GetVers(0)->VersszakCount(), 3);
    // The empty line added at the end of each verse is dropped on reading.
    EXPECT_EQ(again.GetVers(0)->GetVersszak(2)->Lines, (std::vector<std::string>{"harmadik"}));
    EXPECT_EQ(again.GetVers(0)->GetVersszak(1)->Lines, (std::vector<std::string>{"második"}));
}

TEST(TxTarFile, PublicStoreWritesKeptCopiesPrivateStoreTheCurrentText)
{
    for (const bool isPrivate : {false, true}) {
        LoadedStore s(";c\n>Dal\n/1.\n#5\n régi\n");
        tVers *song = s.store.GetVers(0);
        tVersszak *verse = s.Verse(0, 0);
        // SaveOriginal keeps a copy of the current song, and the later edits change only the live
        // values.
        song->SaveOriginal(); // kept while the store is public
        song->Name = "Új dal";
        song->Comments.Add("új megjegyzés");
        verse->SaveOriginal(); // kept while the store is public
        s.store.Private = isPrivate;
        verse->Lines = {"új"};
        verse->Name = "1a.";
        ASSERT_TRUE(s.store.Save().Ok());
        const std::string header = isPrivate ? ";c\r\nN(kotet)\r\nP\r\n" : ";c\r\nN(kotet)\r\n";
        // A public store writes the kept copies (old song name, no new comment, old verse name and
        // line), a private one writes the current values; the store comment ";c" comes first in
        // both.
        EXPECT_EQ(s.Saved(), isPrivate ? header + "\r\n;új megjegyzés\r\n>Új dal\r\n/1a.\r\n#00000005\r\n új\r\n"
                                       : header + "\r\n>Dal\r\n/1.\r\n#00000005\r\n régi\r\n");
    }
}

TEST(TxTarFile, SoundFolderBesideTheStore)
{
    TempDir dir;
    tKotet store;
    store.FileName = dir.path("k.lmr");
    // An absolute sound folder inside the store's folder is saved relative to it, with a
    // backslash.
    store.SoundDir = dir.path("Hangok") + "/";
    tVersszak *verse = store.AddVers(std::make_unique<tVers>("A"))->AddVersszak(std::make_unique<tVersszak>());
    verse->SetId(0x1A);
    verse->SetSoundFile(dir.path("Hangok/ének.mp3"));
    store.GetVers(0)->SetFotoFile(dir.path("kep.jpg"));
    ASSERT_TRUE(store.Save().Ok());
    EXPECT_EQ(TempDir::read(dir.path("k.lmz")),
              "BHangok\\\r\nF0000001A kep.jpg\r\nz0000001A ének.mp3\r\n");
    tKotet again;
    ASSERT_TRUE(again.Load(store.FileName).Ok());
    EXPECT_EQ(again.GetVers(0)->GetVersszak(0)->SoundFile(), dir.path("Hangok/ének.mp3"));
}

TEST(TxTarFile, RemovedLinksDoNotComeBack)
{
    LoadedStore s(">A\n#1\n x\n", "z00000001 a.mp3\r\n");
    // Clearing the only link leaves nothing to write into a side file.
    s.Verse(0, 0)->SetSoundFile("");
    ASSERT_TRUE(s.store.Save().Ok());
    // No new side file is written; the old one is kept only as the .zbk backup, so the link cannot
    // return on the next load.
    EXPECT_FALSE(TempDir::exists(s.Path("kotet.lmz")));
    EXPECT_EQ(TempDir::read(s.Path("kotet.zbk")), "z00000001 a.mp3\r\n");
    tKotet again;
    ASSERT_TRUE(again.Load(s.Path("kotet.lmr")).Ok());
    EXPECT_EQ(again.GetVers(0)->GetVersszak(0)->SoundFile(), "");
}

TEST(TxTarFile, StoreWithoutFileNameIsNotSaved)
{
    // Without a file name Save succeeds, writes nothing and shows no box, even when Modified is
    // set.
    ScriptedUiScope ui;
    tKotet store;
    store.Modified = true;
    EXPECT_TRUE(store.Save().Ok());
    EXPECT_TRUE(ui.ui.shown.empty());
}

// ---- save failures ---------------------------------------------------------------------------------------

TEST(TxTarFile, TempFileThatCannotBeCreatedLeavesTheStoreUntouched)
{
    ScriptedUiScope ui;
    const std::string original = ">A\r\n#00000001\r\n x\r\n";
    LoadedStore s(original);
    // A folder with a file inside at the temporary path makes creating the temporary file fail.
    QDir().mkpath(QStr(s.Path("kotet.$$$/inside")));
    s.store.Modified = true;
    s.Verse(0, 0)->Lines = {"changed"};
    const tResult r = s.store.Save();
    EXPECT_EQ(r.Code, tResultCode::CreateFailed);
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
    // Only the start is checked: the message begins with the temporary path and the fixed text.
    EXPECT_EQ(ui.ui.shown[0].text.rfind(s.Path("kotet.$$$") + "\nfájl nem hozható létre! Létezik és írható a könyvtár?", 0),
              0u);
    EXPECT_EQ(s.Saved(), original);
    // Failing at the first step must leave no backup and the store file as it was.
    EXPECT_FALSE(TempDir::exists(s.Path("kotet.bak")));
    EXPECT_TRUE(s.store.Modified);
}

namespace {

// One failing save step, the result code it must give and the last part of the message, which ends
// with the system's error text.
struct FailCase {
    FailStep step;
    tResultCode code;
    const char *messageEnd;
};

// Lets gtest print a parameter as its step number.
void PrintTo(const FailCase &c, std::ostream *os) { *os << "step " << static_cast<int>(c.step); }

class TxTarFileSaveFailure : public testing::TestWithParam<FailCase> {};

} // namespace

TEST_P(TxTarFileSaveFailure, KeepsTheOldFileAndReports)
{
    const FailCase c = GetParam();
    ScriptedUiScope ui;
    const std::string original = ">A\r\n#00000001\r\n x\r\n";
    LoadedStore s(original);
    // An older backup already exists while the save runs.
    s.dir.write("kotet.bak", "old backup");
    s.store.Modified = true;
    s.Verse(0, 0)->Lines = {"changed"};
    FailingOps ops(c.step);
    const tResult r = s.store.Save(ops);
    EXPECT_EQ(r.Code, c.code);
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    // The message starts with a path, so only its end is compared.
    EXPECT_TRUE(ui.ui.shown[0].text.ends_with(c.messageEnd)) << ui.ui.shown[0].text;
    EXPECT_TRUE(s.store.Modified);
    EXPECT_FALSE(TempDir::exists(s.Path("kotet.$$$")));
    // Whatever the failed step, the temporary file is removed and the store file keeps its old
    // text.
    EXPECT_EQ(s.Saved(), original);
    // The next save without faults writes the change.
    ui.ui.shown.clear();
    // The failing ops are used for that one call only; the plain Save then writes the change.
    ASSERT_TRUE(s.store.Save().Ok());
    EXPECT_NE(s.Saved().find(" changed\r\n"), std::string::npos);
}

// One case for each of the four save steps.
INSTANTIATE_TEST_SUITE_P(
    Steps, TxTarFileSaveFailure,
    testing::Values(
        FailCase{FailStep::CreateTemp, tResultCode::CreateFailed,
                 "fájl nem hozható létre! Létezik és írható a könyvtár? (Permission denied)"},
        FailCase{FailStep::WriteTemp, tResultCode::WriteFailed,
                 "fájl írása sikertelen! Van elég hely a lemezen? (No space left on device)"},
        FailCase{FailStep::MakeBackup, tResultCode::BackupFailed,
                 "biztonsági másolat nem készíthető! (Permission denied)"},
        FailCase{FailStep::MoveIntoPlace, tResultCode::RenameFailed,
                 "Az előző változat megmaradt. (Permission denied)"}));

TEST(TxTarFile, SideFileFailureKeepsTheStoreModified)
{
    ScriptedUiScope ui;
    LoadedStore s(">A\n#1\n x\n", "z00000001 a.mp3\r\n");
    s.store.Modified = true;
    // The store file goes through; the side file's last rename fails and the old side file stays.
    class SideFails : public tSaveFileOps {
        // Only renaming the side file's temporary file onto the .lmz fails; every other rename is
        // passed on.
        bool Rename(const std::string &from, const std::string &to) override
        {
            return to.ends_with(".lmz") && from.ends_with(".$$$") ? false : tSaveFileOps::Rename(from, to);
        }
    } ops;
    s.Verse(0, 0)->SetSoundFile(s.Path("b.mp3"));
    EXPECT_FALSE(s.store.Save(ops).Ok());
    EXPECT_TRUE(s.store.Modified);
    // The store text is saved, but the old side file stays in place and Save reports failure with
    // Modified still set.
    EXPECT_EQ(TempDir::read(s.Path("kotet.lmz")), "z00000001 a.mp3\r\n");
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_NE(ui.ui.shown[0].text.find("Az énektár szövege elmentve, de a hang- és képhivatkozásai nem!"),
              std::string::npos)
        << ui.ui.shown[0].text;
}

// ---- text files ------------------------------------------------------------------------------------------

TEST(TxTarFile, LoadTextAsLiteral)
{
    TempDir dir;
    // A byte order mark, trailing spaces, a Latin-2 line, an empty line and a last line without a
    // line end.
    const std::string path = dir.write("ima.txt", "\xEF\xBB\xBFMiatyánk  \r\n\xE9s\r\n\r\nvége");
    const auto literal = LoadTextAsLiteral(path);
    EXPECT_EQ(literal->Name, "ima.txt");
    EXPECT_EQ(literal->Lines, (std::vector<std::string>{"Miatyánk", "és", "", "vége"}));
    // With the second argument true the name stays empty.
    EXPECT_EQ(LoadTextAsLiteral(path, true)->Name, "");
    // A missing file is not an error: it gives the file name and no lines.
    const auto missing = LoadTextAsLiteral(dir.path("nincs.txt"));
    EXPECT_EQ(missing->Name, "nincs.txt");
    EXPECT_TRUE(missing->Lines.empty());
    // Files that tell no size beforehand are read as they come: an empty one, and one under /proc.
    EXPECT_TRUE(LoadTextAsLiteral(dir.write("ures.txt", ""))->Lines.empty());
    // Files under /proc report a size of 0 yet have contents, so the reader must not trust the
    // size.
    const auto status = LoadTextAsLiteral("/proc/self/status");
    ASSERT_GT(status->Lines.size(), 5u);
    EXPECT_EQ(status->Lines[0].substr(0, 5), "Name:");
}

TEST(TxTarFile, LinesOverThePiecesOfALongFileAreReadWhole)
{
    // Files are read in pieces of 64 KiB: lines of every length end at every place of a piece, one line is longer
    // than a piece, and the last has no line end.
    std::string text = "\xEF\xBB\xBF";
    std::vector<std::string> expected;
    for (int i = 0; text.size() < 300 * 1024; ++i) {
        // Line i gets i % 97 filler letters, so line lengths vary and their ends fall at many
        // offsets within a piece.
        std::string line = std::to_string(i) + " á" + std::string(static_cast<size_t>(i % 97), "abcde"[i % 5]);
        if (i == 700)
            line = std::string(150 * 1024, 'h') + "\xC3\xA9";
        // Every thirteenth line ends in a Latin-2 byte, which the test expects read as UTF-8.
        if (i % 13 == 0) {
            line = std::to_string(i) + " Latin-2 ";
            text += line + "\xF5\r\n";
            expected.push_back(line + "ő");
        } else {
            // Odd lines end in two spaces and CRLF, which must be trimmed; even lines end in a
            // bare LF.
            text += line + (i % 2 ? "  \r\n" : "\n");
            expected.push_back(line);
        }
    }
    text += "vége";
    expected.push_back("vége");
    TempDir dir;
    const auto literal = LoadTextAsLiteral(dir.write("hosszu.txt", text));
    EXPECT_EQ(literal->Lines, expected);

    // A store file the same way: every verse whole, the last one too.
    std::string store = "NHosszú\r\n";
    // 6000 one-line verses; verse v has v % 41 + 1 letters, so verse 5999 has 14.
    for (int v = 0; v < 6000; ++v)
        store += "/" + std::to_string(v) + ".\r\n " + std::string(static_cast<size_t>(v % 41 + 1), 'x') + "\r\n";
    // The final line has no line end and must become the last line of verse 5999.
    LoadedStore loaded(store + " utolsó");
    ASSERT_EQ(loaded.store.VersCount(), 1);
    const tVers &song = *loaded.store.GetVers(0);
    ASSERT_EQ(song.VersszakCount(), 6000);
    for (int v = 0; v < 6000; ++v)
        ASSERT_EQ(song.GetVersszak(v)->Lines.front(), std::string(static_cast<size_t>(v % 41 + 1), 'x')) << v;
    EXPECT_EQ(song.GetVersszak(5999)->Lines.back(), "utolsó");
}

// ---- the bundled demo stores -----------------------------------------------------------------------------

TEST(TxTarFile, DemoStoresAreInTheWritersForm)
{
    // The demo stores come from the source tree; a side file is written only when the demo has
    // one.
    const std::string demo = std::string(LUMORA_SOURCE_DIR) + "/resources/demo/";
    for (const char *name : {"zsoltarok", "regi_enekek", "karacsony"}) {
        TempDir dir;
        const std::string text = TempDir::read(demo + name + ".lmr");
        const std::string side = TempDir::read(demo + name + ".lmz");
        if (!side.empty())
            dir.write("s.lmz", side);
        tKotet withSide;
        ASSERT_TRUE(withSide.Load(dir.write("s.lmr", text)).Ok()) << name;
        EXPECT_GT(withSide.VersCount(), 0) << name;
        ASSERT_TRUE(withSide.Save().Ok());
        // Saving must give back both demo files byte for byte.
        EXPECT_EQ(TempDir::read(dir.path("s.lmr")), text) << name;
        EXPECT_EQ(TempDir::read(dir.path("s.lmz")), side) << name;
    }
}

TEST(TxTarFile, FirstSongKeepsItsCommentsInAStoreWithoutHeader)
{
    // The corrections store has no header lines: the blank line before the first song ends the store's comments.
    LoadedStore s(";store\r\n\r\n;song\r\n>Dal\r\n#00000001\r\n x\r\n");
    EXPECT_EQ(s.store.Comments.Text(), "store");
    EXPECT_EQ(s.store.GetVers(0)->Comments.Text(), "song");
    LoadedStore noBlank(";store\r\n;still store\r\n>Dal\r\n x\r\n");
    EXPECT_EQ(noBlank.store.Comments.Text(), "store\rstill store");
}

// ---- round trips of hand-edited files ---------------------------------------------------------------------

namespace {

// What a store holds, in one line per item, for comparing a read with a read after saving.
std::string Dump(const tKotet &k)
{
    // Comment counts are appended because Text() cannot show empty comments: "C[]#1" and "C[]#0"
    // differ only in the count.
    std::string out = "N[" + k.Name + "] C[" + k.Comments.Text() + "]#" + std::to_string(k.Comments.GetCount());
    for (int s = 0; s < k.VersCount(); ++s) {
        const tVers &song = *k.GetVers(s);
        out += "\n>" + song.Name + " C[" + song.Comments.Text() + "]";
        for (int v = 0; v < song.VersszakCount(); ++v) {
            const tVersszak &verse = *song.GetVersszak(v);
            out += "\n /" + verse.Name + " C[" + verse.Comments.Text() + "]#" +
                   std::to_string(verse.Comments.GetCount()) + " L";
            for (const std::string_view line : verse.Lines)
                out += "[" + std::string(line) + "]";
        }
    }
    return out;
}

} // namespace

TEST(TxTarFile, HandEditedFilesSurviveASave)
{
    const struct {
        const char *what;
        std::string text;
        // Traced for the last case: ";a \rb" splits at the lone CR into "a" (trimmed) and "b", and
        // the next line into "" and the dash, giving four comments.
        std::string read; // Dump of the store as read, and as read again after saving
    } cases[] = {
        {"empty lines before a # that starts the first verse", ">A\r\n\r\n#00000001\r\n x\r\n",
         "N[(kotet)] C[]#0\n>A C[]\n / C[]#0 L[][x]"},
        {"the same before a later unnamed verse stay with the first", ">A\r\n#1\r\n a\r\n\r\n#2\r\n x\r\n",
         "N[(kotet)] C[]#0\n>A C[]\n / C[]#0 L[a]\n / C[]#0 L[x]"},
        {"an empty N line", "N\r\n>A\r\n#1\r\n x\r\n", "N[] C[]#0\n>A C[]\n / C[]#0 L[x]"},
        {"an empty first comment line", ";\r\n;b\r\nNK\r\n>A\r\n#1\r\n x\r\n",
         "N[K] C[\rb]#2\n>A C[]\n / C[]#0 L[x]"},
        {"a lone empty comment line of a verse", ">A\r\n;\r\n/1.\r\n#1\r\n x\r\n",
         "N[(kotet)] C[]#0\n>A C[]\n /1. C[]#1 L[x]"},
        {"a lone CR inside a comment line", "NK\r\n>A\r\n;a \rb\r\n;\r\xE2\x80\x93\r\n#1\r\n x\r\n",
         "N[K] C[]#0\n>A C[]\n / C[a\rb\r\r–]#4 L[x]"},
    };
    for (const auto &c : cases) {
        // Names the case in any failure message.
        SCOPED_TRACE(c.what);
        LoadedStore s(c.text);
        ASSERT_TRUE(s.result.Ok());
        EXPECT_EQ(Dump(s.store), c.read);
        ASSERT_TRUE(s.store.Save().Ok());
        tKotet again;
        ASSERT_TRUE(again.Load(s.Path("kotet.lmr")).Ok());
        // On a mismatch the saved file is printed as well.
        EXPECT_EQ(Dump(again), c.read) << s.Saved();
    }
}

// The reader gathers each verse's lines in one buffer: verses of every shape read back and write out unchanged.
TEST(TxTarFile, VerseShapesWriteBackByteForByte)
{
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += " sor " + std::to_string(i) + "\r\n";
    // Covers empty lines inside a verse, a verse without lines, an empty first line, a 70000-byte
    // line past one 64 KiB piece and a verse of 300 lines; the text is already in the writer's
    // form, so saving must give it back unchanged.
    const std::string text = "NK\r\n"
                             "\r\n>Dal\r\n/1.\r\n#00000001\r\n a\r\n \r\n \r\n b\r\n"   // empty lines inside
                             "/2.\r\n#00000002\r\n"                                     // a verse without lines
                             "/3.\r\n#00000003\r\n \r\n x\r\n"                          // an empty first line
                             "/4.\r\n#00000004\r\n " + std::string(70000, 'h') + "\r\n v\r\n" // a line past 64 KiB
                             "\r\n>Hosszú\r\n/1.\r\n#00000005\r\n" + many;
    LoadedStore s(text);
    ASSERT_TRUE(s.result.Ok());
    EXPECT_EQ(VerseLines(s.store, 0, 0), (std::vector<std::string>{"a", "", "", "b"}));
    EXPECT_TRUE(s.Verse(0, 1)->Lines.empty());
    EXPECT_EQ(s.Verse(0, 3)->Lines[0].size(), 70000u);
    EXPECT_EQ(s.Verse(1, 0)->Lines.size(), 300u);
    ASSERT_TRUE(s.store.Save().Ok());
    EXPECT_EQ(s.Saved(), text);
}
