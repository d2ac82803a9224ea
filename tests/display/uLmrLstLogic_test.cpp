/*
 * Tests tLmrLstLogic, the store browser's model, with no widget involved. The fixture builds five
 * stores in memory and gives the logic getters for settings, search hits and the clock, plus a
 * positions record and a Post hook. The getters read fixture members, so a test can change
 * settings, hitsOn or now after Make() and the logic sees the change at its next read, as
 * LoadStore() shows in the sound test. Closing the drop-down goes through Post, so tests call
 * RunPosted() to carry it out.
 */
#include "display/uLmrLstLogic.h"

#include "store/uTxTar.h"

#include <gtest/gtest.h>

namespace {

// Stores: 0 "Advent" (group Ünnepek), 1 "Éneklő Egyház", 2 "Karácsony" (group Ünnepek), 3 "Kis kórus" (group
// Kórus), 4 "Régi énekek".
class uLmrLstLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The verseless song "2 Üres" gives Advent one separator row after its two verse rows, so
        // Advent has 3 rows.
        AddStore("Advent", "Ünnepek", {{"1 Harmatozzatok", 2}, {"2 Üres", 0}});
        AddStore("Éneklő Egyház", "", {{"12 Áldjon az Úr", 3}, {"130 Ünnepi ének", 2}});
        AddStore("Karácsony", "Ünnepek", {{"Mennyből az angyal", 4}});
        AddStore("Kis kórus", "Kórus", {{"Kánon", 1}});
        AddStore("Régi énekek", "", {{"Ősi dal", 2}});
        settings.LmrFlags = {1 | 4, 1, 1, 1 | 4, 0}; // Régi énekek hidden; Advent and Kis kórus favourites
    }
    void AddStore(const std::string &name, const std::string &group, std::vector<std::pair<std::string, int>> songs)
    {
        auto store = std::make_unique<tKotet>();
        store->Name = name;
        store->ShortName = name.substr(0, 3);
        store->Group = group;
        for (const auto &[title, verses] : songs) {
            tVers *song = store->AddVers(std::make_unique<tVers>(title));
            for (int v = 0; v < verses; ++v) {
                auto verse = std::make_unique<tVersszak>();
                verse->Name = std::to_string(v + 1) + ".";
                verse->Lines = {title + " sor " + std::to_string(v + 1)};
                song->AddVersszak(std::move(verse));
            }
        }
        stores.push_back(std::move(store));
    }
    std::unique_ptr<tLmrLstLogic> Make()
    {
        // The settings and clock lambdas return the fixture members as they are at call time, and
        // the hits lambda returns nullptr while hitsOn is false, which is how a test turns the
        // search-results row off and on.
        auto logic = std::make_unique<tLmrLstLogic>(
            &stores, [this] { return settings; }, [this] { return hitsOn ? &hits : nullptr; }, positions,
            [this] { return now; });
        logic->SetViewSize(QSize(300, 200));
        // Deferred work is collected instead of run, so a test can check the state both before and
        // after it, as with the queued drop-down close.
        logic->Post = [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
        return logic;
    }
    void RunPosted()
    {
        // Moving the queue out first means functions posted while these run wait for the next call
        // instead of growing the vector under the loop; clear() makes sure the moved-from vector
        // is empty.
        auto fns = std::move(posted);
        posted.clear();
        for (auto &fn : fns)
            fn();
    }
    std::vector<std::string> RowTexts(const tLmrLstLogic &logic) const
    {
        // Store rows that belong to a group get two leading spaces, so the expected lists show
        // which rows sit under a group header.
        std::vector<std::string> texts;
        for (int r = 0; r < static_cast<int>(logic.TreeRows().size()); ++r)
            texts.push_back((logic.TreeRows()[static_cast<size_t>(r)].Group >= 0 &&
                                     logic.TreeRows()[static_cast<size_t>(r)].Kind == tLmrTreeRow::tKind::Store
                                 ? "  "
                                 : "") +
                            logic.TreeRowText(r));
        return texts;
    }

    tKotetList stores;
    tLmrLstSettings settings;
    std::vector<tVersszak *> hits;
    bool hitsOn = false;
    tLmrLstPositions positions;
    uint32_t now = 1000;
    std::vector<std::function<void()>> posted;
};

// With the fixture flags the tree has 12 rows: the favourites group, the named groups (here
// Ünnepek before Kórus), then the flat list without the hidden Régi énekek; Advent, the current
// store, first appears at row 1.
TEST_F(uLmrLstLogicTest, TreeHasFavouritesThenGroupsThenEveryShownStore)
{
    auto logic = Make();
    logic->OpenDropDown();
    const std::vector<std::string> expected = {
        "kiemeltek", "  Advent", "  Kis kórus", "Ünnepek", "  Advent", "  Karácsony", "Kórus", "  Kis kórus",
        "Advent",    "Éneklő Egyház", "Karácsony", "Kis kórus"};
    EXPECT_EQ(RowTexts(*logic), expected);
    EXPECT_EQ(logic->DropSelected(), 1) << "the current store's first row";
}

// With no favourite flags there is no favourites group, and the available hits put the results row
// at the top; Régi énekek, now shown, ends the flat list.
TEST_F(uLmrLstLogicTest, NoFavouritesNoFavouritesGroupAndSearchResultsComeFirst)
{
    settings.LmrFlags = {1, 1, 1, 1, 1};
    hits = {stores[1]->GetVers(1)->GetVersszak(0)};
    hitsOn = true;
    auto logic = Make();
    logic->OpenDropDown();
    const std::vector<std::string> expected = {"(keresés eredménye)", "Ünnepek", "  Advent", "  Karácsony", "Kórus",
                                               "  Kis kórus", "Advent", "Éneklő Egyház", "Karácsony", "Kis kórus",
                                               "Régi énekek"};
    EXPECT_EQ(RowTexts(*logic), expected);
}

// Advent's rows are the first song's two verses, then row 2 for the verseless song, whose row
// holds the song itself. Forward is expected only on a verse that has a next verse and only while
// AutoSndFwd is set.
TEST_F(uLmrLstLogicTest, StoreRowsAreVersesAndEmptySongsAreSeparators)
{
    settings.AutoSndFwd = true;
    stores[0]->GetVers(0)->SetSoundFile("harmat.mp3");
    auto logic = Make();
    ASSERT_EQ(logic->StoreIndex(), 0);
    ASSERT_EQ(logic->Count(), 3);
    EXPECT_TRUE(logic->IsSeparator(2));
    EXPECT_EQ(logic->Items().GetTx(2)->Name, "2 Üres");
    EXPECT_EQ(logic->Items().GetSoundFile(0), "harmat.mp3") << "the song's sound file";
    EXPECT_EQ(logic->Items().GetSoundMode(0), tSoundMode::Play);
    EXPECT_TRUE(logic->Items().GetSoundForward(0));
    EXPECT_FALSE(logic->Items().GetSoundForward(1)) << "the song's last verse does not forward";
    settings.AutoSndFwd = false;
    logic->LoadStore();
    EXPECT_FALSE(logic->Items().GetSoundForward(0));
}

// Store 1 has 3+2 = 5 verse rows and store 2 has 4, so indexes 3 and 2 are real rows; the second
// logic is built on the same fixture members.
TEST_F(uLmrLstLogicTest, SwitchingStoresRestoresEachStoresRows)
{
    auto logic = Make();
    logic->SelectStore(1);
    logic->SetItemIndex(3);
    logic->SelectStore(2);
    logic->SetItemIndex(2);
    logic->SelectStore(1);
    EXPECT_EQ(logic->ItemIndex(), 3);
    logic->SelectStore(2);
    EXPECT_EQ(logic->ItemIndex(), 2);
    auto second = Make();
    EXPECT_EQ(second->StoreIndex(), 2) << "a new browser starts on the store last saved";
    EXPECT_EQ(second->ItemIndex(), 2);
}

TEST_F(uLmrLstLogicTest, HiddenStoreBeyondTheListFallsBackToTheFirstShown)
{
    // SavedFor 99 names no store and stores 0 and 1 are hidden, so store 2 is taken. With every
    // store hidden, an out-of-range SelectStore leaves StoreIndex at -1.
    settings.LmrFlags = {0, 0, 1, 1, 1};
    positions.SavedFor = 99;
    auto logic = Make();
    EXPECT_EQ(logic->StoreIndex(), 2);
    settings.LmrFlags = {0, 0, 0, 0, 0};
    logic->RebuildStoreTree();
    logic->SelectStore(7);
    EXPECT_EQ(logic->StoreIndex(), -1);
}

// Down moves from row 1 to row 2. Left on a member goes to its group row, and Left again collapses
// kiemeltek, taking 12 rows to 10. After Right expands it again, End selects row 11 (Kis kórus)
// and Up selects row 10 (Karácsony).
TEST_F(uLmrLstLogicTest, DropDownKeysWalkTheTreeAndLoadStores)
{
    auto logic = Make();
    logic->OpenDropDown();
    logic->DropKeyDown(Qt::Key_Down); // Kis kórus under kiemeltek
    EXPECT_EQ(logic->StoreIndex(), 3);
    logic->DropKeyDown(Qt::Key_Left);
    EXPECT_EQ(logic->DropSelected(), 0) << "Left on a member goes to its group";
    logic->DropKeyDown(Qt::Key_Left);
    EXPECT_FALSE(logic->Groups()[0].Expanded);
    EXPECT_EQ(logic->TreeRows().size(), 10u);
    logic->DropKeyDown(Qt::Key_Right);
    EXPECT_TRUE(logic->Groups()[0].Expanded);
    logic->DropKeyDown(Qt::Key_End);
    EXPECT_EQ(logic->StoreIndex(), 3);
    logic->DropKeyDown(Qt::Key_Up);
    EXPECT_EQ(logic->StoreIndex(), 2);
    logic->DropKeyDown(Qt::Key_Escape);
    EXPECT_TRUE(logic->IsDropDownOpen()) << "closing is queued";
    RunPosted();
    EXPECT_FALSE(logic->IsDropDownOpen());
}

TEST_F(uLmrLstLogicTest, DropDownClicksToggleGroupsAndPickStores)
{
    auto logic = Make();
    logic->OpenDropDown();
    // The Ünnepek header is Groups()[1] because the favourites group is Groups()[0]; clicking a
    // header toggles it, and clicking a store row loads that store and queues the close.
    logic->DropClick(3); // "Ünnepek"
    EXPECT_FALSE(logic->Groups()[1].Expanded);
    logic->DropClick(3);
    EXPECT_TRUE(logic->Groups()[1].Expanded);
    logic->DropClick(9); // "Éneklő Egyház" in the flat list
    EXPECT_EQ(logic->StoreIndex(), 1);
    RunPosted();
    EXPECT_FALSE(logic->IsDropDownOpen());
}

TEST_F(uLmrLstLogicTest, TypeAheadFoldsAccentsAndStartsAgainAfterTwoSeconds)
{
    auto logic = Make();
    logic->OpenDropDown();
    // The search starts at the selected row 1: "k" finds Kis kórus at row 2, then the prefix "ka"
    // finds Karácsony at row 5.
    logic->DropKeyPress("k");
    EXPECT_EQ(logic->StoreIndex(), 3) << "first store row from the selection on: Kis kórus";
    logic->DropKeyPress("a");
    EXPECT_EQ(logic->StoreIndex(), 2) << "\"ka\" within 2 s: Karácsony";
    // 2500 ms is past the 2 s window, so the prefix starts over, and "e" matches Éneklő only
    // because É folds to e.
    now += 2500;
    logic->DropKeyPress("e");
    EXPECT_EQ(logic->StoreIndex(), 1) << "a new prefix \"e\" finds Éneklő Egyház";
    logic->DropKeyPress("e");
    EXPECT_EQ(logic->StoreIndex(), 1) << "the same letter again moves on, and Éneklő is the only E";
    now += 2500;
    // The test expects the lowercase press to count as the same letter again and move to another
    // matching row.
    logic->DropKeyPress("K");
    const int first = logic->DropSelected();
    logic->DropKeyPress("k");
    EXPECT_NE(logic->DropSelected(), first);
}

TEST_F(uLmrLstLogicTest, SearchResultsArePseudoStoreAndGoToSongSelectsTheVerse)
{
    auto logic = Make();
    // The target is verse 3 of Karácsony's only song, so after GoToSong the selected row is row 2
    // of store 2.
    tVersszak *target = stores[2]->GetVers(0)->GetVersszak(2);
    hits = {stores[1]->GetVers(0)->GetVersszak(1), target};
    hitsOn = true;
    logic->SearchFinished(tSearchOutcome::ShowResults);
    EXPECT_TRUE(logic->ShowingSearchResults());
    EXPECT_EQ(logic->SelectorText(), "(keresés eredménye)");
    EXPECT_EQ(logic->Count(), 2);
    logic->SearchFinished(tSearchOutcome::NoResults);
    EXPECT_EQ(logic->StoreIndex(), 0) << "no results: back to the first shown store";
    logic->SearchFinished(tSearchOutcome::GoToSong, target);
    EXPECT_EQ(logic->StoreIndex(), 2);
    EXPECT_EQ(logic->Items().GetTx(logic->ItemIndex()), target);
}

} // namespace

#include "core/uGlobals.h"

namespace {

TEST_F(uLmrLstLogicTest, SettingsComeFromTheCurrentProfile)
{
    // The fixture's stores are moved into a shared list for tGlobals and must not be used later in
    // this test.
    auto list = std::make_shared<tKotetList>(std::move(stores));
    tGlobals globals;
    globals.SetKotetList(list);
    globals.SetLmrFlags(2, LmrFlag::Shown | LmrFlag::Favorite);
    globals.SetLmrFlags(4, 0);
    globals.SetAutoSndFwd(false);
    // Settings are taken once from LmrLstSettingsFrom(globals), and no hits getter is given; the
    // test expects store 2, marked favourite through globals, to be the only favourite, and store
    // 4, whose flags were cleared, to be missing from the shown stores.
    tLmrLstLogic logic(list.get(), LmrLstSettingsFrom(globals), {}, positions);
    ASSERT_FALSE(logic.Groups().empty());
    EXPECT_EQ(logic.Groups()[0].Name, "kiemeltek");
    EXPECT_EQ(logic.Groups()[0].Members, std::vector<int32_t>{2});
    EXPECT_EQ(logic.ShownStores(), (std::vector<int32_t>{0, 1, 2, 3}));
}

} // namespace
