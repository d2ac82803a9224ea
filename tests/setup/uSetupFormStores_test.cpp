/*
 * Drives the setup dialog's function-key and store-flag pages through the scripted-dialog fixture.
 * Run executes a step inside the dialog and reports OK or cancel, and dialogs.steps answers each
 * nested chooser in turn. The tests check that a key holds an item and a whole-store flag, and how
 * choosers change them. They also check that edits stay on copies until OK, that profiles keep
 * their own keys, and that the flag list keeps stored bits it does not show.
 */
#include "setup/uSetupFormStores.h"

#include "core/uControlBase.h"
#include "setup/uSetupLmr.h"
#include "store/uLmrFlagsList.h"
#include "tests/setup/SetupPagesFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

class uSetupFormStores : public SetupPagesFixture {
protected:
    // Row texts of the function-key list; row 0 is F1.
    static QString Row(QDialog &d, int row) { return Find<QListWidget>(d, "FxLst")->item(row)->text(); }
    // Chooses entry row in the store chooser the next time it opens.
    void ChooseStore(int row)
    {
        // Row 0 of the store chooser is the main store, and row r is store r − 1, as the cases
        // below show.
        dialogs.steps.push_back([row](QDialog &chooser) {
            chooser.findChild<QListWidget *>("LmrLst")->setCurrentRow(row);
            ScriptedDialogs::Click(chooser, "OkBtn");
        });
    }
    // Selects the key's row, then opens the store chooser through its button; the step queued
    // before answers it.
    void KotetBtnOn(QDialog &d, int row)
    {
        Find<QListWidget>(d, "FxLst")->setCurrentRow(row);
        Click(d, "FxKotetBtn");
        // Each use runs an instance of its own, freed when the handler ends.
        EXPECT_TRUE(d.findChildren<tSetupLmrForm *>().isEmpty());
    }
};

TEST_F(uSetupFormStores, RowTextsNameTheItemOrTheWholeStore)
{
    const tFxxItem picture = MakeFxxItem(new tKep("/kepek/betlehem.jpg"));
    const struct {
        const char *what;
        tFxxItem item;
        bool wholeStore;
        std::string text;
    } cases[] = {
        {"a verse standing for its store", MakeFxxItem(Verse(1, 1)), true, "F3 Karácsony"},
        {"an empty whole-store slot", {}, true, "F3 (fő énekrend)"},
        {"a picture marked whole-store", picture, true, "F3 (fő énekrend)"},
        {"an empty slot", {}, false, "F3"},
        {"a picture", picture, false, "F3 " + picture->FullTitle()},
        {"a verse of its own", MakeFxxItem(Verse(0, 0)), false, "F3 " + Verse(0, 0)->FullTitle()},
    };
    for (const auto &c : cases) {
        tFxxCache cache;
        // A verse with the flag is named by its store, anything else with the flag by the main
        // store, and without the flag the item's own title follows the key.
        cache.Set(3, c.item, c.wholeStore);
        EXPECT_EQ(cache.FxCaption(3), c.text) << c.what;
    }
}

TEST_F(uSetupFormStores, TheStoreChooserSetsTheWholeStoreFlagUnlessItGivesTheSameItem)
{
    const tFxxItem picture = MakeFxxItem(new tKep("/kepek/betlehem.jpg"));
    const tFxxItem ownVerse = MakeFxxItem(Verse(1, 0)); // the first verse of "Karácsony"
    EditProfil([&](tProfil &p) {
        p.Fxx[4] = picture;
        p.Fxx[1] = ownVerse;
        p.Fxx[6] = picture;
    });
    // Each ChooseStore is queued just before the button opens its chooser, because steps are used
    // in the order queued.
    ASSERT_TRUE(Run([&](QDialog &d) {
        ChooseStore(0); // "(fő énekrend)" for F5
        KotetBtnOn(d, 4);
        EXPECT_EQ(Row(d, 4).toStdString(), "F5 (fő énekrend)");
        ChooseStore(2); // its own store for F2: the same verse, nothing changes
        KotetBtnOn(d, 1);
        EXPECT_EQ(Row(d, 1).toStdString(), "F2 " + ownVerse->FullTitle());
        ChooseStore(3); // "Húsvét" for F7
        KotetBtnOn(d, 6);
        EXPECT_EQ(Row(d, 6).toStdString(), "F7 Húsvét");
        dialogs.steps.push_back([](QDialog &chooser) { ScriptedDialogs::Click(chooser, "CancelBtn"); });
        KotetBtnOn(d, 0); // cancelled: F1 stays empty and without the flag
    }));
    EXPECT_EQ(dialogs.seen.size(), 5u);
    const tProfil p = globals.GetProfil(0);
    // Choosing the main store leaves no item, only the flag.
    EXPECT_EQ(p.Fxx[4], nullptr);
    EXPECT_TRUE(p.FxxIsKotet[4]);
    EXPECT_EQ(p.Fxx[1], ownVerse);
    EXPECT_FALSE(p.FxxIsKotet[1]);
    // Choosing a store stores the first verse of that store, here "Húsvét".
    EXPECT_EQ(p.Fxx[6].get(), Verse(2, 0));
    EXPECT_TRUE(p.FxxIsKotet[6]);
    EXPECT_EQ(p.Fxx[0], nullptr);
    EXPECT_FALSE(p.FxxIsKotet[0]);
    // Slots 4 and 6 both held the picture; once both are replaced, only this local reference is
    // left.
    EXPECT_EQ(picture.use_count(), 1); // both slots let go of the picture
}

TEST_F(uSetupFormStores, TheSlideChooserReplacesDeletesOrKeepsTheKeysItem)
{
    const tFxxItem picture = MakeFxxItem(new tKep("/kepek/betlehem.jpg"));
    const tFxxItem verse = MakeFxxItem(Verse(1, 1));
    EditProfil([&](tProfil &p) {
        p.Fxx[0] = verse;
        p.FxxIsKotet[0] = true;
        p.Fxx[1] = picture;
        p.Fxx[2] = verse;
        p.FxxIsKotet[2] = true;
    });
    // The chooser's result decides: −1 empties the key, 1 takes the chosen item, 0 keeps
    // everything.
    const struct {
        int row;
        int result;
        tTxBase *chosen;
        tTxBase *after;
        bool wholeStore;
    } cases[] = {
        {1, -1, nullptr, nullptr, false},         // deleted: the picture is let go
        {0, 1, Verse(2, 0), Verse(2, 0), false},  // another verse: the whole-store flag is cleared
        {2, 1, Verse(1, 1), Verse(1, 1), true},   // the same verse: nothing changes
        {3, 0, nullptr, nullptr, false},          // cancelled
    };
    std::vector<const tTxBase *> offered;
    ASSERT_TRUE(Run([&](QDialog &d) {
        auto *page = Find<tSetupFxxPage>(d, "PgFxx");
        for (const auto &c : cases) {
            // The cases run in turn, one chooser per case, and each records what it was offered.
            page->SetSlideChooser([&](const tFxxItem &current, tFxxItem &chosen) {
                offered.push_back(current.get());
                chosen = c.chosen ? MakeFxxItem(c.chosen) : tFxxItem();
                return c.result;
            });
            Find<QListWidget>(d, "FxLst")->setCurrentRow(c.row);
            Click(d, "FxBtn");
        }
    }));
    // The picture is offered as a copy, a verse as itself, an empty slot as nothing.
    ASSERT_EQ(offered.size(), 4u);
    // A picture reaches the chooser as a new object, so changes made there cannot reach the stored
    // one.
    EXPECT_NE(offered[0], nullptr);
    EXPECT_NE(offered[0], picture.get());
    EXPECT_EQ((std::vector<const tTxBase *>(offered.begin() + 1, offered.end())),
              (std::vector<const tTxBase *>{Verse(1, 1), Verse(1, 1), nullptr}));
    const tProfil p = globals.GetProfil(0);
    for (const auto &c : cases) {
        EXPECT_EQ(p.Fxx[size_t(c.row)].get(), c.after) << c.row;
        EXPECT_EQ(p.FxxIsKotet[size_t(c.row)], c.wholeStore) << c.row;
    }
    EXPECT_EQ(picture.use_count(), 1);
}

TEST_F(uSetupFormStores, AFreeTextIsEditedAsACopyUntilOk)
{
    auto *text = new tLiteral;
    text->Name = "Hirdetés";
    text->Lines = {"régi"};
    EditProfil([&](tProfil &p) { p.Fxx[0] = MakeFxxItem(text); });
    // Changes the text of the item it is given and hands that same item back as the choice.
    const auto editInChooser = [](QDialog &d) {
        Find<tSetupFxxPage>(d, "PgFxx")->SetSlideChooser([](const tFxxItem &current, tFxxItem &chosen) {
            static_cast<tLiteral &>(*current).Lines = {"új"};
            chosen = current;
            return 1;
        });
        Find<QListWidget>(d, "FxLst")->setCurrentRow(0);
        Click(d, "FxBtn");
    };
    // Cancelled, so the profile still holds the original object with its old line.
    ASSERT_FALSE(Run(editInChooser, false));
    EXPECT_EQ(globals.GetProfil(0).Fxx[0].get(), text);
    EXPECT_EQ(text->Lines, std::vector<std::string>{"régi"});

    // On OK, a copy carrying the new line replaces the original in the profile.
    ASSERT_TRUE(Run(editInChooser));
    const auto *stored = dynamic_cast<const tLiteral *>(globals.GetProfil(0).Fxx[0].get());
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, text);
    EXPECT_EQ(stored->Name, "Hirdetés");
    EXPECT_EQ(stored->Lines, std::vector<std::string>{"új"});
}

TEST_F(uSetupFormStores, EachProfileKeepsItsOwnFunctionKeysWhileSwitchingAndCancelKeepsAll)
{
    EditProfil([](tProfil &p) { p.Fxx[0] = MakeFxxItem(new tKep("/kepek/a.jpg")); });
    const tFxxItem before = globals.GetProfil(0).Fxx[0];
    // The whole dialog is cancelled, so the store chosen inside it is dropped.
    ASSERT_FALSE(Run(
        [&](QDialog &d) {
            ChooseStore(1);
            KotetBtnOn(d, 0);
        },
        false));
    EXPECT_EQ(globals.GetProfil(0).Fxx[0], before);

    ASSERT_TRUE(Run([&](QDialog &d) {
        auto *profiles = Find<QComboBox>(d, "ProfilLst");
        profiles->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's
        // choice would.
        emit profiles->activated(1);
        EXPECT_EQ(Row(d, 0).toStdString(), "F1");
        ChooseStore(1);
        KotetBtnOn(d, 2);
        profiles->setCurrentIndex(0);
        emit profiles->activated(0);
        // Back on profile 0, its picture is still shown and row 2 is empty, as F3 was changed only
        // in profile 1.
        EXPECT_EQ(Row(d, 0).toStdString(), "F1 " + before->FullTitle());
        EXPECT_EQ(Row(d, 2).toStdString(), "F3");
    }));
    ASSERT_NE(globals.GetProfil(0).Fxx[0], nullptr); // the dialog's copy of the picture
    EXPECT_EQ(globals.GetProfil(0).Fxx[0]->Name, "/kepek/a.jpg");
    EXPECT_EQ(globals.GetProfil(1).Fxx[2].get(), Verse(0, 0));
    EXPECT_TRUE(globals.GetProfil(1).FxxIsKotet[2]);
}

TEST_F(uSetupFormStores, TheFlagsListShowsEveryStoreAndStoresOnlyItsThreeBits)
{
    AddStore("Advent");
    AddStore("Nagyböjt");
    globals.SetKotetList(stores);
    // Bit 0x10 lies outside the three columns the list shows.
    EditProfil([](tProfil &p) { p.LmrFlags[2] = 0x17; });
    ASSERT_TRUE(Run([](QDialog &d) {
        ShowPage(d, SetupPage::Lmr);
        auto *flags = Find<tLmrFlagsList>(d, "LmrFlagsList");
        ASSERT_EQ(flags->RowCount(), 5);
        EXPECT_EQ(flags->GetItemText(4), "Nagyböjt");
        // Only the three low bits of 0x17 are shown.
        EXPECT_EQ(flags->GetFlags(2), 7u);
        const int h = flags->ItemHeight();
        // Column j's boxes are centred at h + 2h·j, so x = 3h hits column 1, and y is the middle
        // of row 2.
        QTest::mouseClick(flags->Surface(), Qt::LeftButton, {}, QPoint(h + 2 * h, 2 * h + h / 2));
    }));
    // The click clears bit 0x2 (7 becomes 5), and 0x10 is kept, giving 0x15; row 3 was not
    // touched.
    EXPECT_EQ(globals.GetProfil(0).LmrFlags[2], 0x15);
    EXPECT_EQ(globals.GetProfil(0).LmrFlags[3], LmrFlag::Default);
}

TEST_F(uSetupFormStores, ColumnCaptionsStandAboveTheirBoxesWithArrowsDownToTheList)
{
    ASSERT_TRUE(Run([](QDialog &d) {
        ShowPage(d, SetupPage::Lmr);
        QApplication::processEvents();
        auto *flags = Find<tLmrFlagsList>(d, "LmrFlagsList");
        auto *panel = Find<QWidget>(d, "LumoraPanel");
        const int h = flags->ItemHeight();
        ASSERT_GT(h, 0);
        int bottom = 0;
        for (int j = 0; j < 3; ++j) {
            auto *caption = Find<QLabel>(d, ("LumoraLbl" + std::to_string(j + 1)).c_str());
            // The middle of column j's boxes, in the page's coordinates.
            const int middle = flags->Surface()->mapTo(panel->parentWidget(), QPoint(h + 2 * h * j, 0)).x();
            EXPECT_EQ(caption->x(), middle) << j;
            EXPECT_GT(caption->y(), bottom - 1) << "captions step down towards the list";
            bottom = caption->y() + caption->height();
            // Each caption ends more than 4 pixels above the list panel.
            EXPECT_LT(bottom, panel->y() - 4) << "room for the arrow head";
        }
        // The arrows are drawn between the captions and the list.
        auto *arrows = Find<QWidget>(d, "LumoraArrows");
        const QImage shot = arrows->grab().toImage();
        const int x = Find<QLabel>(d, "LumoraLbl1")->x();
        // One pixel above the panel, the arrow under caption 1 differs in colour from the pixel 6
        // to its right.
        const QRgb line = shot.pixel(x, panel->y() - 1), beside = shot.pixel(x + 6, panel->y() - 1);
        EXPECT_NE(line, beside);
        // 3 pixels to the left and 4 above the panel, the arrow head still has the line's colour.
        EXPECT_EQ(shot.pixel(x - 3, panel->y() - 4), line); // the widest row of the head
    }));
}

} // namespace
