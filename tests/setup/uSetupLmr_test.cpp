/*
 * Tests tSetupLmrLogic and tSetupLmrForm, which point a function-key slot at a song store. The
 * main song order is listed first, then each store in turn. Preselect maps a slot's verse to its
 * store's row, and Choose puts a store's first verse into the slot. The fixture owns three stores
 * whose verse counts make the empty cases reachable.
 */
#include "setup/uSetupLmr.h"

#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// Three stores: "Zsoltár" whose first song has no verse, "Üres" with no verse at all, "Karácsony" with one verse.
class uSetupLmr : public ::testing::Test {
protected:
    // Each number is one song's verse count: "Zsoltár" has a song with none, then one with two.
    uSetupLmr()
    {
        zsoltar = Store("Zsoltár", {0, 2});
        Store("Üres", {0, 0});
        karacsony = Store("Karácsony", {1});
    }
    // Adds songs with verses named "1.", "2." and so on; the fixture's list owns the store, and
    // the returned pointer stays valid for the test.
    tKotet *Store(const std::string &name, const std::vector<int> &verseCounts)
    {
        auto store = std::make_unique<tKotet>();
        store->Name = name;
        for (int count : verseCounts) {
            tVers *song = store->AddVers(std::make_unique<tVers>("ének"));
            for (int i = 0; i < count; ++i)
                song->AddVersszak(std::make_unique<tVersszak>())->Name = std::to_string(i + 1) + ".";
        }
        stores.push_back(std::move(store));
        return stores.back().get();
    }
    tVersszak *Verse(tKotet *store, int song, int verse) { return store->GetVers(song)->GetVersszak(verse); }

    tKotetList stores;
    tKotet *zsoltar;
    tKotet *karacsony;
};

// With no store list, only the main song order is offered.
TEST_F(uSetupLmr, TheMainOrderComesFirstThenEveryStore)
{
    EXPECT_EQ(tSetupLmrLogic(&stores).Entries(),
              (std::vector<std::string>{"(fő énekrend)", "Zsoltár", "Üres", "Karácsony"}));
    EXPECT_EQ(tSetupLmrLogic(nullptr).Entries(), std::vector<std::string>{"(fő énekrend)"});
}

// A verse of a listed store gives that store's row, one past its index. Anything else, including
// no item, a picture, an unlisted store or a verse without a song, gives row 0.
TEST_F(uSetupLmr, TheStoreOfTheSlotsVerseIsPreselected)
{
    const tSetupLmrLogic logic(&stores);
    tKotetList others;
    others.push_back(std::make_unique<tKotet>());
    tVersszak *unlisted = others[0]->AddVers(std::make_unique<tVers>())->AddVersszak(std::make_unique<tVersszak>());
    const tVersszak songless;
    const tKep picture("/kep.jpg");
    const struct {
        const char *what;
        const tTxBase *item;
        int row;
    } cases[] = {
        {"a verse of the third store", Verse(karacsony, 0, 0), 3},
        {"a verse of the first store", Verse(zsoltar, 1, 1), 1},
        {"no item", nullptr, 0},
        {"a picture", &picture, 0},
        {"a verse of a store not listed", unlisted, 0},
        {"a verse of no song", &songless, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(logic.Preselect(c.item), c.row) << c.what;
}

TEST_F(uSetupLmr, ChoosingAStoreGivesItsFirstVerse)
{
    const tSetupLmrLogic logic(&stores);
    const tFxxItem before = MakeFxxItem(new tKep("/kep.jpg"));
    const struct {
        int row;
        const tTxBase *item;
    } cases[] = {
        {0, nullptr},                  // the main song order
        {1, Verse(zsoltar, 1, 0)},     // the first song has no verse: the second song's first
        {2, nullptr},                  // a store without verses
        {3, Verse(karacsony, 0, 0)},
    };
    for (const auto &c : cases) {
        // Each case starts from the same picture slot, so a nullptr result shows the slot was
        // cleared.
        tFxxItem item = before;
        logic.Choose(c.row, item);
        EXPECT_EQ(item.get(), c.item) << "row " << c.row;
    }
    tFxxItem item = before;
    // With no store list, choosing row 0 leaves the slot unchanged.
    tSetupLmrLogic(nullptr).Choose(0, item);
    EXPECT_EQ(item, before) << "with no store loaded the slot keeps its item";
}

// The three steps serve three Execute calls. Cancel after moving to row 1 leaves the slot; a
// double-click on row 1 accepts; the third dialog opens on "Zsoltár" because the slot now holds
// its verse.
TEST_F(uSetupLmr, TheDialogPreselectsAndADoubleClickChooses)
{
    tSetupLmrForm form(&stores);
    tFxxItem item = MakeFxxItem(Verse(karacsony, 0, 0));
    ScriptedDialogs dialogs;
    dialogs.steps = {
        [](QDialog &d) {
            auto *list = d.findChild<QListWidget *>("LmrLst");
            ASSERT_EQ(list->count(), 4);
            EXPECT_EQ(list->currentRow(), 3);
            QDir().mkpath(QDir::temp().filePath("lumora-setup"));
            d.grab().save(QDir::temp().filePath("lumora-setup/setup-lmr.png"));
            list->setCurrentRow(1);
            ScriptedDialogs::Click(d, "CancelBtn");
        },
        [](QDialog &d) {
            auto *list = d.findChild<QListWidget *>("LmrLst");
            ScriptedDialogs::DoubleClickRow(list, 1);
        },
        [](QDialog &d) { ScriptedDialogs::Click(d, "OkBtn"); },
    };
    EXPECT_FALSE(form.Execute(item));
    EXPECT_EQ(item.get(), Verse(karacsony, 0, 0)) << "Cancel leaves the slot";
    EXPECT_TRUE(form.Execute(item));
    EXPECT_EQ(item.get(), Verse(zsoltar, 1, 0));
    EXPECT_TRUE(form.Execute(item)) << "OK on the preselected store";
    EXPECT_EQ(item.get(), Verse(zsoltar, 1, 0));
    // The first recorded entry is the dialog's class name followed by its title.
    EXPECT_EQ(dialogs.seen[0], "SetupLmrForm Válasszon Lumoraat!");
}

} // namespace
