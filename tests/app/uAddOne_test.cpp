/*
 * Tests tAddOneForm, the dialog that picks verses, picture or text files, free texts, separators
 * and jumps for a song order. The fixture sets up one store in globals with three songs: one with
 * three verses, a sound and a photo, one with no verses, and one with a single bare verse.
 * EditVerse is replaced, so a free text is edited without a window. Each test queues steps in
 * ScriptedDialogs that act on each dialog as it opens, then checks the number Execute returns and
 * the rows that TakeResult hands over.
 */
#include "app/uAddOne.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uLmrLst.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QDir>
#include <QInputDialog>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

class AddOneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto stores = std::make_shared<tKotetList>();
        auto store = std::make_unique<tKotet>();
        store->Name = "Éneklő Egyház";
        store->ShortName = "ÉE";
        tVers *song = store->AddVers(std::make_unique<tVers>("1 Mint a szép híves patakra"));
        song->SetSoundFile("patak.mp3");
        song->SetFotoFile("patak.jpg");
        // The verses are named "1.", "2." and "3.", each with one line, and they go forward after
        // 0, 1000 and 2000 ms.
        for (int v = 0; v < 3; ++v) {
            auto verse = std::make_unique<tVersszak>();
            verse->Name = std::to_string(v + 1) + ".";
            verse->Lines = {"Sor " + verse->Name};
            verse->ForwardMSec = 1000 * v;
            song->AddVersszak(std::move(verse));
        }
        // Only the third verse has a sound of its own; the others fall back to the song's sound.
        song->GetVersszak(2)->SetSoundFile("harmadik.wav");
        store->AddVers(std::make_unique<tVers>("2 Üres ének")); // no verses: a separator row
        tVers *quiet = store->AddVers(std::make_unique<tVers>("3 Csendes ének"));
        auto verse = std::make_unique<tVersszak>();
        verse->Name = "1.";
        quiet->AddVersszak(std::move(verse));
        stores->push_back(std::move(store));
        globals.SetKotetList(stores);
        form = std::make_unique<tAddOneForm>(globals, [] { return nullptr; });
        // Records the font it was given, renames the item to "Begépelt" and answers confirmEdit,
        // so a test can refuse the first edit and accept the next.
        form->EditVerse = [this](tLiteral &item, const std::string &font) {
            edits.push_back(font);
            item.Name = "Begépelt";
            return confirmEdit;
        };
    }
    // The browsers' remembered rows live for the run; later tests start from none.
    void TearDown() override { SharedLmrLstPositions() = {}; }
    // Indexes into the first and only store.
    tVersszak *Verse(int song, int verse) const
    {
        return (*globals.KotetList())[0]->GetVers(song)->GetVersszak(verse);
    }
    tDiaLstLogic &Lst() { return form->LstPanel().Logic(); }
    std::vector<std::string> Names(const std::vector<tTxListItem> &rows)
    {
        std::vector<std::string> names;
        for (const tTxListItem &row : rows)
            names.push_back(row.Tx->Name);
        return names;
    }
    // The tests call this only on rows the form created from files, free texts, separators or
    // jumps. Rows that point at store verses or at a test's own objects are left alone.
    void FreeRows(const std::vector<tTxListItem> &rows)
    {
        for (const tTxListItem &row : rows)
            FreeItem(row.Tx);
    }

    ScriptedUiScope ui;
    ScriptedDialogs dialogs;
    TempDir dir;
    tGlobals globals;
    std::unique_ptr<tAddOneForm> form;
    std::vector<std::string> edits;
    bool confirmEdit = true;
};

// The list shows five rows: row 0 to row 2 are the first song's verses, row 3 is the song without
// verses, and row 4 is the third song's verse.
TEST_F(AddOneTest, QuickInsertTakesOverTheSongsSoundAndPhoto)
{
    // OK with a current but unselected verse gives that verse, with the song's sound and photo.
    dialogs.steps.push_back([this](QDialog &d) {
        // Selecting row 1 and then deselecting it leaves it current with nothing selected. OK then
        // takes the current row.
        Lst().SelectSingle(1);
        Lst().SetSelected(1, false);
        ASSERT_EQ(Lst().SelCount(), 0);
        ScriptedDialogs::Click(d, "FixBtn");
    });
    ASSERT_EQ(form->Execute(nullptr, nullptr, false), 1);
    const tTxList &result = form->Result();
    EXPECT_EQ(result.GetTx(0), Verse(0, 1));
    EXPECT_EQ(result.GetSoundFile(0), "patak.mp3");
    EXPECT_EQ(result.GetSoundMode(0), tSoundMode::Play);
    EXPECT_EQ(result.GetFotoFile(0), "patak.jpg");
    // 1000 ms comes from the second verse, where v is 1.
    EXPECT_EQ(result.GetForwardMSec(0), 1000);
    form->TakeResult();

    // Several selected rows in list order; the verse's own sound wins, a verse without any plays nothing.
    dialogs.steps.push_back([this](QDialog &d) {
        // The rows are chosen in the order 4, 0, 3, 2, but the result follows list order: 0, 2, 4.
        // Row 3 is dropped, which leaves three rows.
        Lst().SelectSingle(4);
        for (int row : {0, 3, 2}) // 3: the song without verses, which cannot be chosen
            Lst().SetSelected(row, true);
        ScriptedDialogs::Click(d, "FixBtn");
    });
    ASSERT_EQ(form->Execute(nullptr, nullptr, false), 3);
    const std::vector<tTxListItem> rows = form->TakeResult();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Tx, Verse(0, 0));
    EXPECT_EQ(rows[1].Tx, Verse(0, 2));
    EXPECT_EQ(rows[1].Props.SoundFile, "harmadik.wav");
    EXPECT_EQ(rows[1].Props.ForwardMSec, 2000);
    EXPECT_EQ(rows[2].Tx, Verse(2, 0));
    EXPECT_EQ(rows[2].Props.SoundFile, "");
    // No sound file and no sound mode bits: nothing plays.
    EXPECT_EQ(rows[2].Props.Flags & lfSoundMask, 0);
    // TakeResult empties Result.
    EXPECT_EQ(form->Result().GetCount(), 0) << "taken over";
}

TEST_F(AddOneTest, CancelGivesNothing)
{
    dialogs.steps.push_back([this](QDialog &d) {
        Lst().SelectSingle(0);
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EXPECT_EQ(form->Execute(nullptr, nullptr, false), 0);
    EXPECT_EQ(form->Result().GetCount(), 0);
}

// With the third argument true and a key's verse given, the dialog shows DelBtn and a single
// selection, and Delete makes Execute give -1. Without them, it shows GotoBtn and multiple
// selection.
TEST_F(AddOneTest, SingleModeShowsTheKeysVerseAndDeletes)
{
    dialogs.steps.push_back([this](QDialog &d) {
        EXPECT_TRUE(d.findChild<QPushButton *>("DelBtn")->isVisible());
        EXPECT_FALSE(d.findChild<QPushButton *>("SeparBtn")->isVisible());
        EXPECT_FALSE(d.findChild<QPushButton *>("GotoBtn")->isVisible());
        EXPECT_FALSE(Lst().MultiSelect());
        EXPECT_EQ(Lst().Items().GetTx(Lst().ItemIndex()), Verse(2, 0)) << "the key's verse is current";
        ScriptedDialogs::Click(d, "DelBtn");
    });
    EXPECT_EQ(form->Execute(nullptr, Verse(2, 0), true), -1);

    dialogs.steps.push_back([this](QDialog &d) {
        EXPECT_FALSE(d.findChild<QPushButton *>("DelBtn")->isVisible());
        EXPECT_TRUE(d.findChild<QPushButton *>("GotoBtn")->isVisible());
        EXPECT_TRUE(Lst().MultiSelect());
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EXPECT_EQ(form->Execute(nullptr, nullptr, false), 0);
}

TEST_F(AddOneTest, FileButtonsAddOneItemPerChosenFile)
{
    // The first file dialog is answered with no files, as a cancel; the second returns two paths,
    // and each becomes one item.
    ui.ui.fileAnswers = {{}, {"/k/a.png", "/k/b.jpg"}};
    dialogs.steps.push_back([](QDialog &d) {
        ScriptedDialogs::Click(d, "AddPicBtn"); // cancelled: the dialog stays open
        EXPECT_TRUE(d.isVisible());
        ScriptedDialogs::Click(d, "AddPicBtn");
    });
    tKep current("/k/old.png");
    ASSERT_EQ(form->Execute(nullptr, &current, false), 2);
    ASSERT_EQ(ui.ui.fileDialogs.size(), 2u);
    EXPECT_EQ(ui.ui.fileDialogs[0].Title, "Képfájl megnyitása");
    EXPECT_EQ(ui.ui.fileDialogs[0].FileName, "/k/old.png") << "starts on the current picture";
    std::vector<tTxListItem> rows = form->TakeResult();
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"/k/a.png", "/k/b.jpg"}));
    EXPECT_NE(dynamic_cast<tKep *>(rows[1].Tx), nullptr);
    FreeRows(rows);

    // The current item is a picture, so the text file dialog opens without a file name.
    ui.ui.fileAnswers = {{"/t/ének.txt"}};
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "AddTxtBtn"); });
    ASSERT_EQ(form->Execute(nullptr, &current, true), 1);
    EXPECT_EQ(ui.ui.fileDialogs.back().Title, "Szövegfájl megnyitása");
    EXPECT_EQ(ui.ui.fileDialogs.back().Filter, "Szöveg file-ok (*.txt)|*.txt|Minden file (*.*)|*.*");
    EXPECT_EQ(ui.ui.fileDialogs.back().FileName, "") << "a picture is not a text file";
    rows = form->TakeResult();
    EXPECT_NE(dynamic_cast<tText *>(rows[0].Tx), nullptr);
    FreeRows(rows);
}

TEST_F(AddOneTest, FreeTextIsEditedAndAddedOnlyWhenConfirmed)
{
    confirmEdit = false;
    dialogs.steps.push_back([this](QDialog &d) {
        ScriptedDialogs::Click(d, "AddStrBtn");
        EXPECT_TRUE(d.isVisible()) << "not confirmed: nothing added, the dialog stays";
        confirmEdit = true;
        ScriptedDialogs::Click(d, "AddStrBtn");
    });
    globals.SetFontName("Liberation Serif");
    ASSERT_EQ(form->Execute(nullptr, nullptr, false), 1);
    // Both edits, the refused one and the accepted one, got the font set in globals.
    EXPECT_EQ(edits, (std::vector<std::string>{"Liberation Serif", "Liberation Serif"}));
    std::vector<tTxListItem> rows = form->TakeResult();
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"Begépelt"}));
    FreeRows(rows);

    // The function key's own free text is edited in place and handed back.
    tLiteral own;
    // With the key's own free text given, the edit works on that object and the result row points
    // at it.
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "AddStrBtn"); });
    ASSERT_EQ(form->Execute(nullptr, &own, true), 1);
    rows = form->TakeResult();
    EXPECT_EQ(rows[0].Tx, &own);
    EXPECT_EQ(own.Name, "Begépelt");
}

TEST_F(AddOneTest, SeparatorAndJumpButtons)
{
    // The order holds a free text and one separator, "Kezdet", which is the only possible jump
    // target.
    tTxSeparator start("Kezdet");
    tLiteral text;
    tTxList order;
    order.Add(&text);
    order.Add(&start);
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "SeparBtn"); });
    // The separator button opens an input dialog; this second step names the new separator.
    dialogs.steps.push_back([](QDialog &box) {
        EXPECT_EQ(box.windowTitle(), QStr("Elválasztó"));
        static_cast<QInputDialog &>(box).setTextValue(QStr("Úrvacsora"));
        box.accept();
    });
    ASSERT_EQ(form->Execute(&order, nullptr, false), 1);
    std::vector<tTxListItem> rows = form->TakeResult();
    EXPECT_NE(dynamic_cast<tTxSeparator *>(rows[0].Tx), nullptr);
    EXPECT_EQ(rows[0].Tx->Name, "Úrvacsora");
    FreeRows(rows);

    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "GotoBtn"); });
    // The target dialog picks the only separator and sets its repeat count to 3, so the jump is
    // named after that separator.
    dialogs.steps.push_back([](QDialog &target) {
        target.findChild<QSpinBox *>("CntEd")->setValue(3);
        ScriptedDialogs::Click(target, "OkBtn");
    });
    ASSERT_EQ(form->Execute(&order, nullptr, false), 1);
    rows = form->TakeResult();
    auto *jump = dynamic_cast<tTxGoto *>(rows[0].Tx);
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->Name, "Kezdet");
    EXPECT_EQ(jump->RepeatCount, 3);
    FreeRows(rows);

    // A song order without separators: the target dialog can only be cancelled and nothing is added.
    tTxList bare;
    bare.Add(&text);
    // Clicking GotoBtn runs the next queued step on the target dialog before the click returns.
    // CancelBtn then closes the main dialog, so Execute gives 0.
    dialogs.steps.push_back([](QDialog &d) {
        ScriptedDialogs::Click(d, "GotoBtn");
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    dialogs.steps.push_back([](QDialog &target) {
        EXPECT_FALSE(target.findChild<QPushButton *>("OkBtn")->isEnabled());
        EXPECT_EQ(target.findChild<QComboBox *>("SeparLst")->currentText(), QStr("<nincsenek elválasztók!>"));
        ScriptedDialogs::Click(target, "CancelBtn");
    });
    EXPECT_EQ(form->Execute(&bare, nullptr, false), 0);
}

TEST_F(AddOneTest, RemembersItsPlaceAndLooksRight)
{
    // The rectangle is left, top, right, bottom: 500 by 520 at (40, 50). The dialog opens at that
    // size and writes its new size back when it closes.
    globals.Windows().Add1Rect = {40, 50, 40 + 500, 50 + 520};
    dialogs.steps.push_back([this](QDialog &d) {
        EXPECT_EQ(d.geometry().size(), QSize(500, 520));
        d.resize(480, 540);
        Lst().SelectSingle(2);
        const QImage shot = d.grab().toImage();
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(folder + "/AddOneForm.png"));
        EXPECT_GT(shot.width(), 0);
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    // Cancel still stores the window's place.
    form->Execute(nullptr, nullptr, false);
    const tRect r = globals.Windows().Add1Rect;
    EXPECT_EQ(QSize(r.Right - r.Left, r.Bottom - r.Top), QSize(480, 540));
}

} // namespace
