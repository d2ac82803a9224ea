#include "app/uAddVerseSave.h"

#include "store/uTxList.h"
#include "store/uTxTarLib.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const std::string PublicFile = "N\xC3\x89nekek\r\nRPB\r\n"
                               "\r\n>Dal\r\n/1.\r\n#00000001\r\n a1\r\n/2.\r\n#00000002\r\n b1\r\n b2\r\n";
const std::string PrivateFile = "NSaj\xC3\xA1t\r\nRPR\r\nP\r\n"
                                "\r\n>\xC3\x89nek\r\n/1.\r\n#00000003\r\n c1\r\n";
const std::string CorrectionsHead = ";Publikus Lumoraak m\xC3\xB3\x64os\xC3\xADt\xC3\xA1sai\r\nN\r\n";
// Verse 2 of the public song kept locally as "2v." with one line.
const std::string VariantOf2 = CorrectionsHead + "\r\n>Dal\r\n/2v.\r\n#00000002\r\n variant\r\n";

// A store folder with a public and a private store (and a corrections store when given), loaded as at start-up.
struct StoreFolder {
    TempDir dir;
    tLoadedStores loaded;
    tTxList rows;

    explicit StoreFolder(const std::string &corrections = {})
    {
        dir.write("pub.lmr", PublicFile);
        dir.write("priv.lmr", PrivateFile);
        if (!corrections.empty())
            dir.write("_javitasok_.lmr", corrections);
        Load();
    }
    ~StoreFolder() { SetCorrectionsDir({}); }
    void Load()
    {
        SetCorrectionsDir(dir.path());
        loaded = LoadAllStores({dir.path() + "/"});
    }
    tVersszak &Verse(uint32_t id) { return *FindVerseById(loaded.List, id); }
    std::string File(const std::string &name) const
    {
        return TempDir::exists(dir.path(name)) ? TempDir::read(dir.path(name)) : "(none)";
    }
    // The verse as the song-order row 0 and the edit saved as mode says.
    tResult Save(uint32_t id, const tEditedVerse &edit, tSaveMode mode)
    {
        rows.Clear();
        rows.Add(&Verse(id));
        return SaveEditedVerse(rows, 0, Verse(id), edit, mode, loaded.List);
    }
};

struct ModeCase {
    const char *name;
    std::string corrections; // on disk before the start
    uint32_t id;
    tEditedVerse edit;
    tSaveMode mode;
    std::string publicAfter, privateAfter, correctionsAfter;
    // The verse after a restart: name, lines, kept unedited name ("" when it holds no local variant), title.
    std::string nameAfter;
    std::vector<std::string> linesAfter;
    std::string keptNameAfter, titleAfter;
};

class AddVerseSaveModes : public ::testing::TestWithParam<ModeCase> {};

} // namespace

TEST_P(AddVerseSaveModes, WritesExactlyTheExpectedFilesAndARestartShowsTheEdit)
{
    const ModeCase &c = GetParam();
    ScriptedUiScope ui;
    StoreFolder f(c.corrections);
    ASSERT_TRUE(f.Save(c.id, c.edit, c.mode));
    EXPECT_EQ(f.File("pub.lmr"), c.publicAfter);
    EXPECT_EQ(f.File("priv.lmr"), c.privateAfter);
    EXPECT_EQ(f.File("_javitasok_.lmr"), c.correctionsAfter);
    EXPECT_EQ(f.rows.GetTx(0), &f.Verse(c.id)) << "the row keeps the store's own verse";
    EXPECT_EQ(f.Verse(c.id).Lines, c.linesAfter) << "the same text before the restart";

    f.Load();
    const tVersszak &verse = f.Verse(c.id);
    EXPECT_EQ(verse.Name, c.nameAfter);
    EXPECT_EQ(verse.Lines, c.linesAfter);
    EXPECT_EQ(verse.HasLocalVariant() ? verse.OrigName() : "", c.keptNameAfter);
    EXPECT_EQ(verse.Song->Name, c.titleAfter);
    EXPECT_TRUE(ui.ui.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    AddVerseSave, AddVerseSaveModes,
    ::testing::Values(
        ModeCase{"PrivateStoreFile", {}, 3, {"1a.", {"c1 new"}, "\xC3\x89nek"}, tSaveMode::PrivateStore, PublicFile,
                 "NSaj\xC3\xA1t\r\nRPR\r\nP\r\n\r\n>\xC3\x89nek\r\n/1a.\r\n#00000003\r\n c1 new\r\n", "(none)",
                 "1a.", {"c1 new"}, "", "\xC3\x89nek"},
        // The public file keeps the unedited verse and title; the kept name is the one before this edit.
        ModeCase{"LocalVariant", {}, 2, {"2b.", {"b1 new", "b2"}, "Dal new"}, tSaveMode::LocalVariant, PublicFile,
                 PrivateFile, CorrectionsHead + "\r\n>Dal new\r\n/2b.\r\n#00000002\r\n b1 new\r\n b2\r\n", "2b.",
                 {"b1 new", "b2"}, "2.", "Dal new"},
        // Over a local variant: the unedited name comes back and no variant is left.
        ModeCase{"OverPublicDropsTheVariant", VariantOf2, 2, {"2v.", {"b1 final"}, "Dal"}, tSaveMode::OverPublic,
                 "N\xC3\x89nekek\r\nRPB\r\n\r\n>Dal\r\n/1.\r\n#00000001\r\n a1\r\n/2.\r\n#00000002\r\n b1 final\r\n",
                 PrivateFile, CorrectionsHead, "2.", {"b1 final"}, "", "Dal"},
        // A new title reaches the public file when no other verse of the song needs the old one.
        ModeCase{"OverPublicWithANewTitle", {}, 1, {"1.", {"a1 final"}, "Dal 2"}, tSaveMode::OverPublic,
                 "N\xC3\x89nekek\r\nRPB\r\n\r\n>Dal 2\r\n/1.\r\n#00000001\r\n a1 final\r\n/2.\r\n#00000002\r\n b1\r\n"
                 " b2\r\n",
                 PrivateFile, CorrectionsHead, "1.", {"a1 final"}, "", "Dal 2"},
        // The whole store becomes private with every edit in it, the earlier variant of verse 2 too.
        ModeCase{"MakePrivate", VariantOf2, 1, {"1x.", {"a1 mine"}, "Dal"}, tSaveMode::MakePrivate,
                 "N\xC3\x89nekek\r\nRPB\r\nP\r\n\r\n>Dal\r\n/1x.\r\n#00000001\r\n a1 mine\r\n/2v.\r\n#00000002\r\n"
                 " variant\r\n",
                 PrivateFile, CorrectionsHead, "1x.", {"a1 mine"}, "", "Dal"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AddVerseSave, FreeTextReplacesOnlyTheRow)
{
    ScriptedUiScope ui;
    for (const std::string verseName : {"2.", ""}) {
        StoreFolder f;
        f.Verse(2).Name = verseName;
        const tTxtBuf before = f.Verse(2).Lines;
        ASSERT_TRUE(f.Save(2, {verseName, {"own text"}, "Dal edited"}, tSaveMode::FreeText));
        const auto *text = dynamic_cast<const tLiteral *>(f.rows.GetTx(0));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->Name, verseName.empty() ? "PB: Dal edited" : "PB: Dal edited/2.");
        EXPECT_EQ(text->Lines, std::vector<std::string>{"own text"});
        EXPECT_EQ(f.Verse(2).Lines, before);
        EXPECT_EQ(f.Verse(2).Song->Name, "Dal");
        EXPECT_EQ(f.File("pub.lmr"), PublicFile);
        EXPECT_EQ(f.File("_javitasok_.lmr"), "(none)");
        FreeItem(f.rows.GetTx(0));
    }
    EXPECT_TRUE(ui.ui.shown.empty());
}

TEST(AddVerseSave, CancelChangesNothing)
{
    StoreFolder f;
    ASSERT_TRUE(f.Save(2, {"x", {"x"}, "y"}, tSaveMode::Cancel));
    EXPECT_EQ(f.rows.GetTx(0), &f.Verse(2));
    EXPECT_EQ(f.Verse(2).Name, "2.");
    EXPECT_EQ(f.Verse(2).Song->Name, "Dal");
}

// A save that cannot write (its temporary file is a folder) is reported; every file keeps what it held and the
// edit stays in memory.
TEST(AddVerseSave, AFailedSaveKeepsTheFilesAndTheEdit)
{
    struct FailCase {
        tSaveMode mode;
        uint32_t id;
        const char *blocked; // the temporary file made a folder
    };
    for (const FailCase &c : {FailCase{tSaveMode::PrivateStore, 3, "priv.$$$"},
                              FailCase{tSaveMode::LocalVariant, 1, "_javitasok_.$$$"},
                              FailCase{tSaveMode::OverPublic, 2, "pub.$$$"},
                              FailCase{tSaveMode::MakePrivate, 2, "pub.$$$"}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ScriptedUiScope ui;
        StoreFolder f(VariantOf2);
        ASSERT_TRUE(QDir().mkpath(QStr(f.dir.path(c.blocked))));
        const tResult result = f.Save(c.id, {"n.", {"kept edit"}, f.Verse(c.id).Song->Name}, c.mode);
        EXPECT_FALSE(result);
        ASSERT_EQ(ui.ui.shown.size(), 1u);
        EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
        EXPECT_EQ(f.File("pub.lmr"), PublicFile);
        EXPECT_EQ(f.File("priv.lmr"), PrivateFile);
        EXPECT_EQ(f.File("_javitasok_.lmr"), VariantOf2) << "the variant on disk is not dropped";
        EXPECT_EQ(f.Verse(c.id).Lines, std::vector<std::string>{"kept edit"});

        // A restart finds what was saved before: the variant of verse 2 among it.
        f.Load();
        EXPECT_EQ(f.Verse(2).Lines, std::vector<std::string>{"variant"});
    }
}

// Another copy of the program saved into the store folder after this copy read it. This copy's save does not
// overwrite that in silence: it asks, No (the default) keeps the other's file and this edit in memory, Yes writes
// this edit over it, and a later save of this copy does not ask again.
TEST(AddVerseSave, AFileChangedSinceItWasReadIsNotOverwrittenSilently)
{
    const std::string otherPrivate = "NSaj\xC3\xA1t\r\nRPR\r\nP\r\n\r\n>\xC3\x89nek\r\n/1.\r\n#00000003\r\n other\r\n";
    const std::string otherPublic = "N\xC3\x89nekek\r\nRPB\r\n\r\n>Dal\r\n/1.\r\n#00000001\r\n other\r\n";
    struct ChangeCase {
        const char *what;
        tSaveMode mode;
        uint32_t id;
        const char *file;         // the file the other copy changed
        std::string otherText;    // what it wrote there
        std::string corrections;  // the corrections store at the start
        std::string expectedYes;  // the file after Yes
    };
    const ChangeCase cases[] = {
        {"private store", tSaveMode::PrivateStore, 3, "priv.lmr", otherPrivate, {},
         "NSaj\xC3\xA1t\r\nRPR\r\nP\r\n\r\n>\xC3\x89nek\r\n/1.\r\n#00000003\r\n mine\r\n"},
        {"public store", tSaveMode::OverPublic, 1, "pub.lmr", otherPublic, {},
         "N\xC3\x89nekek\r\nRPB\r\n\r\n>Dal\r\n/1.\r\n#00000001\r\n mine\r\n/2.\r\n#00000002\r\n b1\r\n b2\r\n"},
        {"corrections store made meanwhile", tSaveMode::LocalVariant, 1, "_javitasok_.lmr", VariantOf2, {},
         CorrectionsHead + "\r\n>Dal\r\n/1.\r\n#00000001\r\n mine\r\n"},
        {"corrections store changed", tSaveMode::LocalVariant, 1, "_javitasok_.lmr", CorrectionsHead, VariantOf2,
         CorrectionsHead + "\r\n>Dal\r\n/1.\r\n#00000001\r\n mine\r\n/2v.\r\n#00000002\r\n variant\r\n"},
    };
    for (const ChangeCase &c : cases) {
        for (const int answer : {MsgResult::No, MsgResult::Yes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == MsgResult::Yes ? ", Yes" : ", No"));
            ScriptedUiScope ui;
            StoreFolder f(c.corrections);
            f.dir.write(c.file, c.otherText);
            ui.ui.answers = {answer};
            const tResult result = f.Save(c.id, {"1.", {"mine"}, f.Verse(c.id).Song->Name}, c.mode);
            ASSERT_EQ(ui.ui.shown.size(), 1u);
            EXPECT_EQ(ui.ui.shown[0].caption, "Ellenőrizze!");
            EXPECT_EQ(ui.ui.shown[0].flags & MsgButtons::ButtonMask, MsgButtons::YesNo);
            EXPECT_EQ(DefaultMessageResult(ui.ui.shown[0].flags), MsgResult::No) << "No is the default";
            EXPECT_NE(ui.ui.shown[0].text.find(f.dir.path(c.file)), std::string::npos) << "the question names the file";
            EXPECT_EQ(f.Verse(c.id).Lines, std::vector<std::string>{"mine"}) << "the edit stays in memory";
            if (answer == MsgResult::No) {
                EXPECT_EQ(result.Code, tResultCode::Declined);
                EXPECT_EQ(f.File(c.file), c.otherText);
                continue;
            }
            EXPECT_TRUE(result) << result.Message;
            EXPECT_EQ(f.File(c.file), c.expectedYes);
            ASSERT_TRUE(f.Save(c.id, {"1.", {"mine again"}, f.Verse(c.id).Song->Name}, c.mode));
            EXPECT_EQ(ui.ui.shown.size(), 1u) << "this copy's own save is no change made by another";
        }
    }
}

// Two copies loaded the same public store; the one that saves second is asked, and by default keeps the other's
// edit: the store file holds it, and a restart shows it.
TEST(AddVerseSave, TheSecondOfTwoCopiesDoesNotUndoTheFirstOnesEdit)
{
    ScriptedUiScope ui;
    StoreFolder first;
    tLoadedStores second = LoadAllStores({first.dir.path() + "/"});
    tTxList secondRows;
    tVersszak &secondsVerse = *FindVerseById(second.List, 1);
    secondRows.Add(&secondsVerse);
    ASSERT_TRUE(SaveEditedVerse(secondRows, 0, secondsVerse, {"1.", {"second's edit"}, "Dal"}, tSaveMode::OverPublic,
                                second.List));
    ASSERT_TRUE(ui.ui.shown.empty());

    EXPECT_EQ(first.Save(2, {"2.", {"first's edit"}, "Dal"}, tSaveMode::OverPublic).Code, tResultCode::Declined);
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    first.Load();
    EXPECT_EQ(first.Verse(1).Lines, std::vector<std::string>{"second's edit"});
    EXPECT_EQ(first.Verse(2).Lines, (std::vector<std::string>{"b1", "b2"}));
}
