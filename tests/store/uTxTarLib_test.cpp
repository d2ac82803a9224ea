/*
 * Tests store loading, saving and lookups against temporary copies of fixture folders. They cover
 * the load order across the program and stores folders, corrections laid over public stores as
 * local variants, repeated ids, offers to recover a lost store from its copy, progress reports,
 * sorting and id assignment. Folders copies the fixture tree so saves change only the copy, and
 * the fixtures stay as the reference bytes. Tests that call SetCorrectionsDir reset it with an
 * empty path before returning, so later tests see the default folder again. ScriptedUiScope
 * records every message box and answers from the scripted list, so a test can check both questions
 * and error boxes.
 */
#include "store/uTxTarLib.h"

#include "core/uPaths.h"
#include "store/uDiaWriter.h"
#include "store/uTxList.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <optional>

namespace {

// A temporary copy of the fixture folders "program" and "stores".
struct Folders {
    // Owns the temporary folder; everything the tests write or compare lives under it and goes
    // when the test ends.
    TempDir dir;

    // Copies each fixture file to the same relative path, so the stores' own subfolders come along
    // unchanged.
    Folders()
    {
        const QString source = QString(LUMORA_FIXTURES) + "/uTxTarLib";
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            dir.write(StdStr(QDir(source).relativeFilePath(file)), TempDir::read(StdStr(file)));
        }
        // Both folders are made even when the fixture tree has no file in one of them, so
        // LoadAllStores always gets two existing paths.
        QDir().mkpath(QStr(dir.path("program")));
        QDir().mkpath(QStr(dir.path("stores")));
    }
    // The trailing slash is kept because LoadAllStores is given folder paths in that form
    // everywhere in these tests.
    std::string Program() const { return dir.path("program") + "/"; }
    std::string Stores() const { return dir.path("stores") + "/"; }
    std::string Path(const std::string &name) const { return dir.path(name); }
    // Program comes before Stores; the load tests rely on this order, since the last folder's
    // corrections file is the one that wins.
    tLoadedStores Load(const tLoadProgress &progress = {}) const { return LoadAllStores({Program(), Stores()}, progress); }
};

// Store names in list order, so one comparison checks both which stores loaded and how they were
// sorted.
std::vector<std::string> Names(const tKotetList &list)
{
    std::vector<std::string> names;
    for (const auto &store : list)
        names.push_back(store->Name);
    return names;
}

// The untouched fixture bytes, used as the reference when a saved file must stay exactly as it
// was.
std::string Fixture(const std::string &name) { return TempDir::read(std::string(LUMORA_FIXTURES) + "/uTxTarLib/" + name); }

// A store in memory named name with sort number sortNo.
std::unique_ptr<tKotet> Store(const std::string &name, int32_t sortNo = 0)
{
    // Only the name and sort number are set; the store has no file name, so nothing is written
    // unless a test sets one.
    auto store = std::make_unique<tKotet>();
    store->Name = name;
    store->SortNo = sortNo;
    return store;
}

// Reuses the store's song of that name when there is one, otherwise appends it, and returns the
// new verse so the test can set its id or edit it.
tVersszak *AddVerse(tKotet &store, const std::string &song, const std::string &name, std::vector<std::string> lines)
{
    tVers *s = FindEnek(&store, song);
    if (!s)
        s = store.AddVers(std::make_unique<tVers>(song));
    auto verse = std::make_unique<tVersszak>();
    verse->Name = name;
    verse->Lines = std::move(lines);
    return s->AddVersszak(std::move(verse));
}

} // namespace

TEST(TxTarLib, LoadsTheFoldersInOrderWithTheCorrections)
{
    // Recording the boxes lets the last check prove that loading these fixtures asks nothing and
    // reports nothing.
    ScriptedUiScope ui;
    Folders f;
    const tLoadedStores loaded = f.Load();
    EXPECT_TRUE(loaded.Failures.empty());
    // "a.lmr" of the program folder wins over "A.LMR"; the corrections stores are not listed.
    EXPECT_EQ(Names(loaded.List), (std::vector<std::string>{"Zsoltárok", "Program A", "Énekek"}));
    EXPECT_EQ(loaded.CorrectionsFile, f.Stores() + "_javitasok_.lmr"); // the last folder's wins

    // The verse with this id has the stores folder's corrections text laid over it, and its
    // unedited name and lines are kept as the variant's original.
    tVersszak *edited = FindVerseById(loaded.List, 0xB02);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->Name, "2a.");
    EXPECT_EQ(edited->Lines, (std::vector<std::string>{"z2 edited"}));
    ASSERT_TRUE(edited->HasLocalVariant());
    EXPECT_EQ(*edited->OrigLines(), (std::vector<std::string>{"z2 unedited", "second line"}));
    EXPECT_EQ(edited->OrigName(), "2.");
    EXPECT_EQ(FindVerseById(loaded.List, 0xA01)->Lines[0], "a1"); // the program folder's corrections are not used
    EXPECT_TRUE(ui.ui.shown.empty());
}

TEST(TxTarLib, ARepeatedIdGoesToTheFirstAndOnlyThatStoreIsSaved)
{
    // No ScriptedUiScope here: this load must finish without showing anything.
    Folders f;
    const tLoadedStores loaded = f.Load();
    // Zsoltárok sorts first, so it keeps B01; Énekek's verse gets the checksum of its full title.
    const tKotet *enekek = FindKotet(loaded.List, "Énekek");
    // Énekek's first verse is the one whose id repeated Zsoltárok's, so its new id is the checksum
    // of its full title.
    const tVersszak *moved = enekek->GetVers(0)->GetVersszak(0);
    EXPECT_EQ(moved->Id, VerseChecksum("Én: Dal E/1. (e1)"));
    EXPECT_EQ(FindVerseById(loaded.List, 0xB01)->Lines[0], "z1");
    // Modified is false because the load has already saved the store with the new id, as the file
    // check below shows.
    EXPECT_FALSE(enekek->Modified);
    EXPECT_NE(TempDir::read(f.Path("stores/enekek.lmr")).find("#" + [&] {
        // Formats the id as the stores write it: eight uppercase hex digits after "#"; nine bytes
        // leave room for the terminator.
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08X", moved->Id);
        return std::string(buf);
    }()), std::string::npos);
    // Saving the changed store leaves a .bak beside it, while Zsoltárok, which kept its id, gets
    // none.
    EXPECT_TRUE(TempDir::exists(f.Path("stores/enekek.bak")));
    // Every other file stays byte for byte as it was, the corrections store too.
    for (const char *name : {"stores/zsolt.lmr", "program/a.lmr", "stores/A.LMR", "stores/_javitasok_.lmr",
                             "program/_javitasok_.lmr"})
        EXPECT_EQ(TempDir::read(f.Path(name)), Fixture(name)) << name;
    EXPECT_FALSE(TempDir::exists(f.Path("stores/zsolt.bak")));
}

TEST(TxTarLib, PublicStoreKeepsTheUneditedTextAndTheCorrectionsAreRebuilt)
{
    Folders f;
    tLoadedStores loaded = f.Load();
    // Corrections now go to the stores folder, where the fixture's corrections file already is, so
    // the rebuilt file can be compared byte for byte.
    SetCorrectionsDir(f.Stores());
    tKotet *zsolt = FindKotet(loaded.List, "Zsoltárok");
    // Marked modified without any edit, so the save writes the store from memory even though
    // nothing changed.
    zsolt->Modified = true;
    ScriptedUiScope ui;
    SaveModifiedStores(loaded.List);
    // The public store is written with its unedited text, and the edited verse goes only to the
    // corrections store, which comes out identical to the fixture and gets a backup.
    EXPECT_EQ(TempDir::read(f.Path("stores/zsolt.lmr")), Fixture("stores/zsolt.lmr"));
    EXPECT_EQ(TempDir::read(f.Path("stores/_javitasok_.lmr")), Fixture("stores/_javitasok_.lmr"));
    EXPECT_TRUE(TempDir::exists(f.Path("stores/_javitasok_.bak")));
    EXPECT_TRUE(ui.ui.shown.empty());

    // After a restart the variant is laid over the unedited verse again.
    const tLoadedStores again = f.Load();
    EXPECT_EQ(FindVerseById(again.List, 0xB02)->Lines[0], "z2 edited");
    // Reset so that later tests see the default corrections folder.
    SetCorrectionsDir({});
}

TEST(TxTarLib, MakingAStorePrivateWritesTheCurrentText)
{
    Folders f;
    tLoadedStores loaded = f.Load();
    SetCorrectionsDir(f.Stores());
    tKotet *zsolt = FindKotet(loaded.List, "Zsoltárok");
    // Making the store private drops the local variant and keeps the edited text as the verse's
    // own.
    zsolt->SetPrivate(true);
    EXPECT_FALSE(FindVerseById(loaded.List, 0xB02)->HasLocalVariant());
    ASSERT_TRUE(zsolt->Save().Ok());
    EXPECT_NE(TempDir::read(f.Path("stores/zsolt.lmr")).find("/2a.\r\n#00000B02\r\n z2 edited\r\n"), std::string::npos);
    // The corrections store follows: no variant is left, and it is saved all the same.
    ASSERT_TRUE(SaveCorrectionsStore(loaded.List).Ok());
    // The corrections store keeps only its comment and name lines once no public store has a
    // variant.
    EXPECT_EQ(TempDir::read(f.Path("stores/_javitasok_.lmr")), ";Publikus Lumoraak módosításai\r\nN\r\n");
    SetCorrectionsDir({});
}

TEST(TxTarLib, CorrectionsForMissingVersesAreIgnored)
{
    Folders f;
    // The first entry names an id that no loaded store has; the second gives verse B02 new lines.
    f.dir.write("stores/_javitasok_.lmr", ">Gone\r\n#0000DEAD\r\n x\r\n>Dal Z\r\n/2.\r\n#00000B02\r\n new\r\n");
    const tLoadedStores loaded = f.Load();
    // The matching entry still applies, and the id that no store has does not appear anywhere.
    EXPECT_EQ(FindVerseById(loaded.List, 0xB02)->Lines, (std::vector<std::string>{"new"}));
    EXPECT_EQ(FindVerseById(loaded.List, 0xDEAD), nullptr);
}

TEST(TxTarLib, ChangedSongTitleIsKeptAsALocalVariantToo)
{
    Folders f;
    // Only the song title differs from the store's, so the song itself gets a local variant.
    f.dir.write("stores/_javitasok_.lmr", ">Dal Z (javított)\r\n/2.\r\n#00000B02\r\n new\r\n");
    const tLoadedStores loaded = f.Load();
    const tVers *song = FindVerseById(loaded.List, 0xB02)->Song;
    EXPECT_EQ(song->Name, "Dal Z (javított)");
    EXPECT_EQ(song->OrigName(), "Dal Z");
    ASSERT_NE(song->OrigComments(), nullptr);
    // The song's comment is kept with the original, and the corrected song has none, since the
    // corrections entry holds no comment.
    EXPECT_EQ(song->OrigComments()->Text(), "song comment");
    EXPECT_EQ(song->Comments.Text(), "");
}

TEST(TxTarLib, NoStoreFileGivesTheEmptyStore)
{
    TempDir dir;
    // The first path does not exist and the second is empty, so no store file is found at all.
    const tLoadedStores loaded = LoadAllStores({dir.path("nothing") + "/", dir.path() + "/"});
    ASSERT_EQ(loaded.List.size(), 1u);
    const tKotet &empty = *loaded.List[0];
    EXPECT_EQ(empty.Name, "Lumora program");
    EXPECT_EQ(empty.ShortName, "Lumora");
    // With no file name the built-in store has nowhere to be saved.
    EXPECT_EQ(empty.FileName, "");
    ASSERT_EQ(empty.VersCount(), 1);
    EXPECT_EQ(empty.GetVers(0)->Name, "Információ");
    EXPECT_EQ(empty.GetVers(0)->GetVersszak(0)->Lines,
              (std::vector<std::string>{"Nincsenek énektárak, így a program csak korlátozottan használható.",
                                        "Szerezzen be .LMR fájlokat és másolja azokat a program könyvtárába!"}));
    // The built-in verse has an id, so lookups and id checks treat it like a stored verse.
    EXPECT_TRUE(empty.GetVers(0)->GetVersszak(0)->HasId);
}

TEST(TxTarLib, UnreadableFilesAreSkippedAndReportedOnce)
{
    Folders f;
    ASSERT_TRUE(QFile::link("/proc/self/mem", QStr(f.Path("stores/broken.lmr")))); // opens, but reading fails
    ASSERT_TRUE(QFile::link("/proc/self/mem", QStr(f.Path("stores/broken2.lmr"))));
    // Loading goes on past both unreadable files: the three readable stores still load and each
    // bad file adds one failure.
    const tLoadedStores loaded = f.Load();
    EXPECT_EQ(loaded.List.size(), 3u);
    ASSERT_EQ(loaded.Failures.size(), 2u);
    EXPECT_EQ(loaded.Failures[0].Code, tResultCode::ReadFailed);
    EXPECT_EQ(loaded.Failures[0].Message, f.Path("stores/broken.lmr") + "\nfájl olvasása sikertelen!");
    ScriptedUiScope ui;
    // ReportFailures joins all failures into a single box; both file names must appear in it.
    loaded.ReportFailures();
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
    EXPECT_NE(ui.ui.shown[0].text.find("broken.lmr"), std::string::npos);
    EXPECT_NE(ui.ui.shown[0].text.find("broken2.lmr"), std::string::npos);
}

// Files beside the stores whose names end as a store's copies do: only a lost store's own copy is offered.
struct LeftoverCase {
    const char *name;
    // Paths are relative to the test folder; the bytes are written as given.
    std::vector<std::pair<std::string, std::string>> files; // written in this order, the later ones newer
    // Two saves are needed so that a "rend.dia.bak" exists, a copy-like name that belongs to no
    // store.
    bool orderSaved;                                        // a song order "rend.dia" saved twice beside
    // A path relative to the folder, found quoted in the question's text.
    std::string offered;                                    // the copy offered; empty for no question
};

void PrintTo(const LeftoverCase &c, std::ostream *os) { *os << c.name; }

// A whole store named "Régi"; written under a copy's name, it stands for the copy of a lost
// "regi.lmr".
const std::string kLostStore = "NRégi\r\n>Dal\r\n/1.\r\n#00000C01\r\n x\r\n";
// A saved song order, which is not a store even though it may sit under a store copy's name.
const std::string kOrderText = "[main]\r\ndiaszam=0\r\nutf8=1\r\n";

class TxTarLibLeftover : public ::testing::TestWithParam<LeftoverCase> {};

TEST_P(TxTarLibLeftover, OnlyALostStoresOwnCopyIsOffered)
{
    const LeftoverCase &c = GetParam();
    TempDir dir;
    // A present store, so each case loads at least "A" and only a copy of the missing "regi.lmr"
    // can add a second.
    dir.write("a.lmr", "NA\r\n>Dal\r\n#00000001\r\n a\r\n");
    const QDateTime now = QDateTime::currentDateTime();
    for (size_t i = 0; i < c.files.size(); ++i) {
        const auto &[name, bytes] = c.files[i];
        // QFile::setFileTime needs an open file, hence the append open that leaves the bytes as
        // written.
        QFile file(QStr(dir.write(name, bytes)));
        // A later file is newer, also on a file system with a coarse clock.
        ASSERT_TRUE(file.open(QIODevice::Append));
        // Times run from ten seconds ago, one second apart: the file at index 1 is one second
        // newer than the one at index 0.
        ASSERT_TRUE(file.setFileTime(now.addSecs(qint64(i) - 10), QFileDevice::FileModificationTime));
    }
    if (c.orderSaved) {
        const tTxList order;
        ASSERT_TRUE(SaveDia(dir.path("rend.dia"), order, {}, {}).Ok());
        ASSERT_TRUE(SaveDia(dir.path("rend.dia"), order, {}, {}).Ok());
        ASSERT_TRUE(TempDir::exists(dir.path("rend.dia.bak")));
    }
    ScriptedUiScope ui;
    // A "Yes" is scripted so an offered copy is loaded and its store shows up in the list.
    ui.ui.answers = {MsgResult::Yes};
    const tLoadedStores loaded = LoadAllStores({dir.path() + "/"});
    if (c.offered.empty()) {
        EXPECT_TRUE(ui.ui.shown.empty()) << ui.ui.shown[0].text;
        EXPECT_EQ(Names(loaded.List), std::vector<std::string>{"A"});
        return;
    }
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_NE(ui.ui.shown[0].text.find("\"" + dir.path(c.offered) + "\""), std::string::npos) << ui.ui.shown[0].text;
    EXPECT_EQ(Names(loaded.List), (std::vector<std::string>{"A", "Régi"}));
    EXPECT_EQ(FindKotet(loaded.List, "Régi")->FileName, dir.path("regi.lmr"));
}

// "NewerTemporaryThatIsNoStore": the $$$ file is newer but does not parse as a store, so the older
// backup is offered; "LostStoresTemporaryCopy" is the reverse, since there the .bak holds a song
// order.
INSTANTIATE_TEST_SUITE_P(
    TxTarLib, TxTarLibLeftover,
    ::testing::Values(LeftoverCase{"SongOrderSavedBeside", {}, true, ""},
                      LeftoverCase{"OtherText", {{"jegyzet.bak", "Bevásárlás\r\nkenyér\r\n"}}, false, ""},
                      LeftoverCase{"EmptyFile", {{"regi.bak", ""}}, false, ""},
                      LeftoverCase{"SongOrderUnderAStoreCopysName", {{"regi.bak", kOrderText}}, false, ""},
                      LeftoverCase{"LostStoresBackup", {{"regi.bak", kLostStore}}, false, "regi.bak"},
                      LeftoverCase{"LostStoresTemporaryCopy", {{"regi.bak", kOrderText}, {"regi.$$$", kLostStore}},
                                   false, "regi.$$$"},
                      LeftoverCase{"NewerTemporaryThatIsNoStore", {{"regi.bak", kLostStore}, {"regi.$$$", "zaj"}},
                                   false, "regi.bak"},
                      LeftoverCase{"BesideASavedSongOrder", {{"regi.bak", kLostStore}}, true, "regi.bak"}),
    [](const ::testing::TestParamInfo<LeftoverCase> &info) { return std::string(info.param.name); });

// A lost store loaded from its copy is written back under its own name at once, so the next start asks nothing;
// where the folder takes no file, the save's error box says so, the copy stays and the next start asks again.
struct LostStoreCase {
    const char *name;
    // The copy's file name: a backup or a temporary file of "regi.lmr".
    const char *copy;
    // Whether the folder is made read-only after the copy is written, so the write-back fails.
    bool readOnly;
};

void PrintTo(const LostStoreCase &c, std::ostream *os) { *os << c.name; }

class TxTarLibLostStore : public ::testing::TestWithParam<LostStoreCase> {};

TEST_P(TxTarLibLostStore, TheLoadedCopyIsWrittenBackUnderTheStoresName)
{
    const LostStoreCase &c = GetParam();
    TempDir dir;
    dir.write("a.lmr", "NA\r\n>Dal\r\n#00000001\r\n a\r\n");
    // The copy is written before the folder is made read-only, or it could not be written at all.
    const std::string copy = dir.write(c.copy, kLostStore);
    const std::string store = dir.path("regi.lmr");
    std::optional<ReadOnlyFolder> readOnly;
    if (c.readOnly) {
        readOnly.emplace(dir.path());
        // A folder that cannot be made read-only makes the case meaningless, so it is skipped with
        // the helper's reason.
        if (!readOnly->Ready())
            GTEST_SKIP() << readOnly->Why();
    }
    // One start that answers "Yes" and checks the number of boxes shown; it returns the loaded
    // stores with the boxes for later checks.
    const auto load = [&](size_t boxes) {
        ScriptedUiScope ui;
        ui.ui.answers = {MsgResult::Yes};
        tLoadedStores loaded = LoadAllStores({dir.path() + "/"});
        EXPECT_EQ(ui.ui.shown.size(), boxes);
        return std::make_pair(std::move(loaded), ui.ui.shown);
    };

    // In a read-only folder the question is followed by the failed save's error box, so two boxes
    // are expected.
    const auto [first, firstBoxes] = load(c.readOnly ? 2 : 1);
    ASSERT_FALSE(firstBoxes.empty());
    EXPECT_EQ(firstBoxes[0].caption, "Kérdés");
    EXPECT_EQ(Names(first.List), (std::vector<std::string>{"A", "Régi"}));
    const tKotet &lost = *FindKotet(first.List, "Régi");
    EXPECT_EQ(lost.FileName, store);
    if (c.readOnly) {
        ASSERT_EQ(firstBoxes.size(), 2u);
        EXPECT_EQ(firstBoxes[1].caption, "Hiba történt!");
        EXPECT_FALSE(TempDir::exists(store));
        EXPECT_EQ(TempDir::read(copy), kLostStore) << "the copy stays";
        // The store stays modified so that a later save retries writing it under its own name.
        EXPECT_TRUE(lost.Modified) << "the next save of the store writes it";
        // With no store file written the copy is still the only source, so the same question and
        // error come again.
        const auto [next, nextBoxes] = load(2);
        ASSERT_FALSE(nextBoxes.empty());
        EXPECT_EQ(nextBoxes[0].caption, "Kérdés") << "the copy is offered again";
        return;
    }
    // The write-back succeeded, so nothing is left unsaved.
    EXPECT_FALSE(lost.Modified);
    ASSERT_TRUE(TempDir::exists(store));
    EXPECT_NE(TempDir::read(store).find(" x\r\n"), std::string::npos) << TempDir::read(store);

    // The store file now exists, so the next start asks nothing and reads it directly.
    const auto [next, nextBoxes] = load(0);
    EXPECT_EQ(Names(next.List), (std::vector<std::string>{"A", "Régi"}));
    const tKotet &again = *FindKotet(next.List, "Régi");
    EXPECT_EQ(again.FileName, store);
    ASSERT_EQ(again.VersCount(), 1);
    EXPECT_EQ(again.GetVers(0)->GetVersszak(0)->Lines, std::vector<std::string>{"x"});
    EXPECT_EQ(again.GetVers(0)->GetVersszak(0)->Id, 0xC01u);
}

INSTANTIATE_TEST_SUITE_P(TxTarLib, TxTarLibLostStore,
                         ::testing::Values(LostStoreCase{"Backup", "regi.bak", false},
                                           LostStoreCase{"TemporaryCopy", "regi.$$$", false},
                                           LostStoreCase{"BackupInAReadOnlyFolder", "regi.bak", true},
                                           LostStoreCase{"TemporaryCopyInAReadOnlyFolder", "regi.$$$", true}),
                         [](const ::testing::TestParamInfo<LostStoreCase> &info) { return std::string(info.param.name); });

TEST(TxTarLib, ProgressReportsEachFile)
{
    Folders f;
    std::vector<std::pair<int, std::string>> steps;
    // The callback records each step's percent and file name in the order reported.
    f.Load([&](int percent, const std::string &text) { steps.emplace_back(percent, text); });
    // Three stores: i * 60 div 4 + 20.
    EXPECT_EQ(steps, (std::vector<std::pair<int, std::string>>{{20, "a.lmr"}, {35, "enekek.lmr"}, {50, "zsolt.lmr"}}));
}

TEST(TxTarLib, SortKotets)
{
    struct Case {
        std::vector<std::pair<std::string, int32_t>> stores;
        std::vector<std::string> order;
    };
    // The cases show that a nonzero sort number puts a store before those with 0, numbers rise,
    // and ties sort by name ignoring case with Hungarian rules, so "Cs" follows "Cu" and "é" sits
    // with "e".
    const Case cases[] = {
        {{{"B", 2}, {"a", 0}, {"C", 1}}, {"C", "B", "a"}},
        {{{"béta", 0}, {"Alfa", 0}}, {"Alfa", "béta"}},
        {{{"Csillag", 0}, {"Cukor", 0}, {"ének", 0}, {"Ezer", 0}}, {"Cukor", "Csillag", "ének", "Ezer"}}, // Hungarian
        {{{"x", 5}, {"y", -1}}, {"y", "x"}},
    };
    for (const Case &c : cases) {
        tKotetList list;
        for (const auto &[name, sortNo] : c.stores)
            list.push_back(Store(name, sortNo));
        SortKotets(list);
        EXPECT_EQ(Names(list), c.order);
    }
    // Equal keys keep the earlier store first.
    tKotetList same;
    same.push_back(Store("Azonos"));
    same.push_back(Store("azonos"));
    const tKotet *first = same[0].get();
    SortKotets(same);
    EXPECT_EQ(same[0].get(), first);
}

TEST(TxTarLib, EnsureVerseIdsTakesTheNextFreeValue)
{
    TempDir dir;
    tKotetList list;
    list.push_back(Store("K"));
    // A file name lets EnsureVerseIds save the store as soon as it changes an id.
    list[0]->FileName = dir.path("k.lmr");
    tVersszak *a = AddVerse(*list[0], "Dal", "1.", {"x"});
    tVersszak *b = AddVerse(*list[0], "Dal", "2.", {"y"});
    const uint32_t wanted = VerseChecksum(b->FullTitle());
    // a takes the value b's checksum gives, so b must look for the next free value: wanted + 1.
    a->SetId(wanted); // b's own value is taken
    EnsureVerseIds(list);
    EXPECT_EQ(a->Id, wanted);
    EXPECT_EQ(b->Id, wanted + 1);
    // Modified is false and the file holds b's line, because the store was written at once.
    EXPECT_FALSE(list[0]->Modified);
    EXPECT_NE(TempDir::read(dir.path("k.lmr")).find(" y"), std::string::npos); // saved at once
}

TEST(TxTarLib, VerseChecksumValuesAreFixed)
{
    // Stored ids and password check values depend on these: they must never change.
    EXPECT_EQ(VerseChecksum(""), 2317756893u);
    EXPECT_EQ(VerseChecksum("Zs: 42. zsoltár/1. (Mint a szép híves patakra)"), 2128139013u);
    EXPECT_EQ(VerseChecksum("a"), 1398425620u);
    EXPECT_EQ(VerseChecksum("Lumora"), 31874802u);
    // Letter case changes the result.
    EXPECT_NE(VerseChecksum("a"), VerseChecksum("A"));
}

TEST(TxTarLib, KeptCopies)
{
    tKotet store;
    tVersszak *v = AddVerse(store, "Dal", "1.", {"régi"});
    v->Comments.Add("c");
    // Keeps the unedited lines, name and comments; the later edits change only the current text.
    v->SaveOriginal();
    v->Lines = {"új"};
    v->Name = "1a.";
    v->SaveOriginal(); // the first call kept the unedited state; later ones keep nothing more
    EXPECT_EQ(*v->OrigLines(), (std::vector<std::string>{"régi"}));
    EXPECT_EQ(v->OrigName(), "1.");
    // Restoring brings back the kept state and removes the variant, together with the kept
    // comments.
    v->RestoreOriginal();
    EXPECT_EQ(v->Lines, (std::vector<std::string>{"régi"}));
    EXPECT_EQ(v->Name, "1.");
    EXPECT_FALSE(v->HasLocalVariant());
    EXPECT_EQ(v->OrigComments(), nullptr);

    v->SaveOriginal();
    v->Lines = {"új"};
    // Dropping keeps the edited lines as current and forgets the original, so no variant is left.
    v->DropOriginal();
    EXPECT_EQ(v->Lines, (std::vector<std::string>{"új"}));
    EXPECT_FALSE(v->HasLocalVariant());

    // In a private store SaveOriginal keeps nothing, for verses and songs alike.
    store.SetPrivate(true);
    v->SaveOriginal();
    v->Song->SaveOriginal();
    EXPECT_FALSE(v->HasLocalVariant());
    EXPECT_TRUE(v->Song->OrigName().empty());
}

TEST(TxTarLib, BuildCorrectionsStoreHoldsOnlyLocalVariantsOfPublicStores)
{
    tKotetList list;
    list.push_back(Store("Publikus"));
    list.push_back(Store("Privát"));
    // Only this verse gets edited after SaveOriginal; the two other public verses stay unedited
    // and must not appear.
    tVersszak *edited = AddVerse(*list[0], "Dal", "", {"régi"});
    edited->SetId(7);
    AddVerse(*list[0], "Dal", "2.", {"nem szerkesztett"})->SetId(8);
    AddVerse(*list[0], "Másik", "1.", {"nem szerkesztett"})->SetId(9);
    edited->SaveOriginal();
    edited->Lines = {"új"};
    tVersszak *privateVerse = AddVerse(*list[1], "Dal", "1.", {"p"});
    privateVerse->SaveOriginal(); // kept while public: a private store never counts
    // Made private after the original was kept, so the corrections store must leave it out anyway.
    list[1]->Private = true;

    // With no folder set, CorrectionsDir falls back to the program folder, and the corrections
    // file name is built from it.
    SetCorrectionsDir({});
    const auto corrections = BuildCorrectionsStore(list);
    EXPECT_EQ(CorrectionsDir(), ProgramDir());
    EXPECT_EQ(corrections->FileName, ProgramDir() + "_javitasok_.lmr");
    EXPECT_EQ(corrections->Comments.Text(), "Publikus Lumoraak módosításai");
    ASSERT_EQ(corrections->VersCount(), 1);
    ASSERT_EQ(corrections->GetVers(0)->VersszakCount(), 1);
    EXPECT_EQ(corrections->GetVers(0)->GetVersszak(0)->Lines, (std::vector<std::string>{"új"}));
    // The entry keeps the verse's id, so a later load can lay it over the same verse.
    EXPECT_EQ(corrections->GetVers(0)->GetVersszak(0)->Id, 7u);
    SetCorrectionsDir({});
}

TEST(TxTarLib, Lookups)
{
    tKotetList list;
    list.push_back(Store("Azonos"));
    list.push_back(Store("Azonos"));
    list.push_back(Store("Más"));
    tVersszak *first = AddVerse(*list[0], "Dal", "1.", {});
    // A second verse with the same name in the same song, with a different id.
    tVersszak *again = AddVerse(*list[0], "Dal", "1.", {});
    tVersszak *other = AddVerse(*list[1], "Dal", "1.", {});
    first->SetId(3);
    other->SetId(3);
    again->SetId(4);
    // Of two stores with the same name the later one is returned; the next line shows the name
    // match is case-sensitive.
    EXPECT_EQ(FindKotet(list, "Azonos"), list[1].get()); // the later one
    EXPECT_EQ(FindKotet(list, "azonos"), nullptr);
    EXPECT_EQ(FindEnek(list[0].get(), "Dal"), first->Song);
    EXPECT_EQ(FindEnek(nullptr, "Dal"), nullptr);
    EXPECT_EQ(FindVersszak(first->Song, "1."), again); // from the last verse
    EXPECT_EQ(FindVersszak(nullptr, "1."), nullptr);
    // Two verses share id 3: the one in the earlier store of the list is found.
    EXPECT_EQ(FindVerseById(list, 3), first); // stores in list order
    EXPECT_EQ(FindVerseById(list, 5), nullptr);
}

TEST(TxTarLib, StoreFlags)
{
    tKotetList list;
    list.push_back(Store("a"));
    list.push_back(Store("b"));
    list.push_back(Store("c"));
    // A store that is not in the list, so no flag belongs to it.
    const tKotet outside;
    // Flags are indexed by the store's position in the list; c lies past the vector's end.
    const std::vector<int32_t> flags{0, 2}; // a hidden, b offered but hidden; c has no word: 3
    EXPECT_FALSE(IsKotetVisible(list, list[0].get(), flags));
    EXPECT_FALSE(IsKotetInSongLst(list, list[0].get(), flags));
    EXPECT_FALSE(IsKotetVisible(list, list[1].get(), flags));
    EXPECT_TRUE(IsKotetInSongLst(list, list[1].get(), flags));
    EXPECT_TRUE(IsKotetVisible(list, list[2].get(), flags));
    // A store outside the list counts as both visible and offered.
    EXPECT_TRUE(IsKotetVisible(list, &outside, flags));
    EXPECT_TRUE(IsKotetInSongLst(list, &outside, flags));
}
