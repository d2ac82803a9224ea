#include "app/uMainMenuLogic.h"

#include "tests/app/OrderStandIn.h"
#include "core/uGlobals.h"
#include "core/uProfil.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(uMainMenuLogic, SaveButtonFollowsHowOftenOverwriteIsUsed)
{
    int32_t cnt = 0;
    for (int i = 0; i < 3; ++i)
        cnt = AdjustSaveCnt(cnt, MenuCode::Overwrite);
    // Each Overwrite adds one, so three give 3, and at 3 Overwrite is the default code.
    EXPECT_EQ(SaveDefaultCode(cnt), MenuCode::Overwrite);
    // Save takes one back, 3 to 2, and at 2 the default is Save again.
    cnt = AdjustSaveCnt(cnt, MenuCode::Save);
    EXPECT_EQ(cnt, 2);
    EXPECT_EQ(SaveDefaultCode(cnt), MenuCode::Save);
    // The count stays within 0 to 5, and codes other than Save and Overwrite leave it alone.
    EXPECT_EQ(AdjustSaveCnt(5, MenuCode::Overwrite), 5);
    EXPECT_EQ(AdjustSaveCnt(0, MenuCode::Save), 0);
    EXPECT_EQ(AdjustSaveCnt(4, MenuCode::Export), 4);
}

TEST(uMainMenuLogic, PictureButtonFollowsTheThreeCounters)
{
    int32_t cnt = 0;
    for (int i = 0; i < 3; ++i)
        cnt = AdjustKottaCnt(cnt, MenuCode::Notation);
    // Three Notation picks raise the notation counter, read from bits 3 to 5, until Notation is
    // the default.
    EXPECT_EQ(PicDefaultCode(cnt), MenuCode::Notation);
    // A Sound pick takes one from the notation counter and adds one to the sound counter in bits 6
    // to 8, making them 2 and 1, and the default falls back to Background.
    cnt = AdjustKottaCnt(cnt, MenuCode::Sound);
    EXPECT_EQ((cnt >> 3) & 7, 2);
    EXPECT_EQ((cnt >> 6) & 7, 1);
    EXPECT_EQ(PicDefaultCode(cnt), MenuCode::Background);
    for (int i = 0; i < 9; ++i)
        cnt = AdjustKottaCnt(cnt, MenuCode::Notation);
    EXPECT_EQ((cnt >> 3) & 7, 5) << "a counter stops at 5";
    // The nine Notation picks have also taken the sound counter back to 0, so three Sound picks
    // bring it to exactly 3.
    for (int i = 0; i < 3; ++i)
        cnt = AdjustKottaCnt(cnt, MenuCode::Sound);
    EXPECT_EQ((cnt >> 6) & 7, 3);
    EXPECT_EQ(PicDefaultCode(cnt), MenuCode::Sound) << "sound wins over a notation counter of 3 or more";
    // Save is no picture code and leaves the packed value untouched.
    EXPECT_EQ(AdjustKottaCnt(cnt, MenuCode::Save), cnt);
}

TEST(uMainMenuLogic, DropDownItems)
{
    std::array<std::string, 9> last{};
    // With every recent entry empty, only the four fixed items remain.
    EXPECT_EQ(LoadMenuItems(last).size(), 4u) << "no separator without recent files";
    last[1] = "C:\\Énekrend\\húsvét.dia";
    last[4] = "/home/k/advent.dia";
    const auto load = LoadMenuItems(last);
    // Two recent files add a separator and one item each: four plus three gives seven.
    ASSERT_EQ(load.size(), 7u);
    EXPECT_EQ(load[0].Caption, "Betölté&s");
    EXPECT_TRUE(load[4].Separator);
    // The caption number is the array index plus one. The base name is cut both from a path with
    // backslashes and from one with slashes, and the hint keeps the full path.
    EXPECT_EQ(load[5].Caption, "&2. húsvét");
    EXPECT_EQ(load[5].Hint, last[1]);
    // Recent-file codes are 11 plus the index: index 1 gives 12 and index 4 gives 15.
    EXPECT_EQ(load[5].Code, 12);
    EXPECT_EQ(load[6].Code, 15);

    // The flag passed in shows as the check mark on the last item, which follows a separator.
    const auto save = SaveMenuItems(true);
    ASSERT_EQ(save.size(), 5u);
    EXPECT_EQ(save[0].Code, MenuCode::Overwrite);
    EXPECT_EQ(save[1].Code, MenuCode::Save);
    EXPECT_TRUE(save[3].Separator);
    EXPECT_TRUE(save[4].Checked);
    // The second flag checks the second item, and the unset first flag leaves the first unchecked.
    const auto pic = PicMenuItems(false, true, false);
    EXPECT_EQ(pic[1].Caption, "Kotta");
    EXPECT_TRUE(pic[1].Checked);
    EXPECT_FALSE(pic[0].Checked);
}

// Builds two songs of three verses each in one store. The fixture owns the songs and deletes them;
// each song owns its verses through AddVersszak.
struct StoreFixture {
    tKotet store;
    tVers *song1;
    tVers *song2;
    StoreFixture()
    {
        store.ShortName = "ÉE";
        song1 = new tVers("Krisztus feltámadt");
        song2 = new tVers("Ó, fényességes");
        for (tVers *s : {song1, song2}) {
            s->Store = &store;
            for (const char *n : {"1.", "2.", "3."}) {
                auto v = std::make_unique<tVersszak>();
                v->Name = n;
                s->AddVersszak(std::move(v));
            }
        }
    }
    ~StoreFixture()
    {
        delete song1;
        delete song2;
    }
};

TEST(uMainMenuLogic, ConsecutiveVersesOfOneSongShareAnEntry)
{
    StoreFixture f;
    tTxList rows;
    tTxSeparator sep("Bevonulás");
    rows.Add(&sep);
    for (int i = 0; i < 3; ++i)
        rows.Add(f.song1->GetVersszak(i));
    rows.Add(f.song2->GetVersszak(1));
    // The rows are the separator at 0, the first song's three verses at 1 to 3, and the second
    // song's second verse at 4; row 2 is current. The run of verses becomes one entry named by
    // store and song, with one child per verse. The current verse is checked, but its parent is
    // not. The lone verse gets the full caption, and every tag is the row index.
    const auto entries = ListPopupEntries(rows, 2);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Caption, "Bevonulás");
    EXPECT_EQ(entries[0].Tag, 0);
    EXPECT_EQ(entries[1].Caption, "ÉE: Krisztus feltámadt");
    ASSERT_EQ(entries[1].Children.size(), 3u);
    EXPECT_EQ(entries[1].Children[0].Caption, "/1.");
    EXPECT_EQ(entries[1].Children[0].Tag, 1);
    EXPECT_FALSE(entries[1].Checked);
    EXPECT_TRUE(entries[1].Children[1].Checked);
    EXPECT_EQ(entries[1].Children[2].Tag, 3);
    EXPECT_EQ(entries[2].Caption, "ÉE: Ó, fényességes/2.");
    EXPECT_EQ(entries[2].Tag, 4);
}

TEST(uMainMenuLogic, LongListsComeInPagesOfThirty)
{
    std::vector<std::unique_ptr<tTxSeparator>> items;
    tTxList rows;
    for (int i = 0; i < 35; ++i) {
        items.push_back(std::make_unique<tTxSeparator>("sor " + std::to_string(i + 1)));
        rows.Add(items.back().get());
    }
    // 35 rows with row 32 current come in pages of thirty, each named after its first row. Page
    // one holds rows 0 to 29 and page two holds 30 to 34, so row 32 is the third child of page
    // two.
    const auto pages = ListPopupEntries(rows, 32);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Caption, "sor 1");
    EXPECT_EQ(pages[1].Caption, "sor 31");
    EXPECT_EQ(pages[0].Children.size(), 30u);
    ASSERT_EQ(pages[1].Children.size(), 5u);
    EXPECT_TRUE(pages[1].Children[2].Checked);
    EXPECT_EQ(pages[1].Children[2].Tag, 32);
    // An empty list gives no entries at all.
    EXPECT_EQ(ListPopupEntries(tTxList(), 0).size(), 0u);
}

TEST(uMainMenuLogic, ShownPositionsMapToStoreIndexes)
{
    // Only flags that include Shown count as positions, whatever else is set. Positions 0, 1 and 2
    // fall on stores 0, 3 and 4, and a position past them or below zero gives -1.
    const std::vector<int32_t> flags = {LmrFlag::Shown, 0, 0, LmrFlag::Shown | LmrFlag::Favorite, LmrFlag::Shown};
    EXPECT_EQ(ShownStoreIndex(flags, 0), 0);
    EXPECT_EQ(ShownStoreIndex(flags, 1), 3) << "hidden stores do not shift the position";
    EXPECT_EQ(ShownStoreIndex(flags, 2), 4);
    EXPECT_EQ(ShownStoreIndex(flags, 3), -1);
    EXPECT_EQ(ShownStoreIndex(flags, -1), -1);
}

// --- the codes against the real tabs and settings

class MenuHostStandIn final : public tMenuHost, public OrderStandIn {
public:
    // The save hook answers true, so a Yes to the save question goes on. It also logs its call, so
    // its order against later host calls can be checked.
    MenuHostStandIn()
    {
        onSave = [this] {
            log.push_back("Save asked");
            return true;
        };
    }
    std::vector<std::string> log;
    std::string saveCaption, picCaption;
    bool picPressed = false, projection = true, blank = false;
    tLiterals liturgy; // what the liturgy form gives; nothing means it was cancelled
    // Set by the fixture, so ShowPicButton can click back the way the real toggle does.
    tMainMenuCommands *menu = nullptr;

    tMainTabs &Tabs() override { return tabs; }
    void ShowOrderList() override {}
    void ShowDia(int row) override { index = row; }
    using OrderStandIn::LoadDia;
    using OrderStandIn::SaveDia;
    void OpenDia() override { log.push_back("OpenDia"); }
    void LoadDia(const std::string &file) override { log.push_back("Load " + file); }
    void SaveDia(bool overwrite, bool exportIt) override
    {
        log.push_back(std::string("Save") + (overwrite ? " overwrite" : "") + (exportIt ? " export" : ""));
    }
    void EditSongOrder() override { log.push_back("Editor"); }
    bool RunLiturgyForm(tLiterals &slides) override
    {
        log.push_back("Liturgy");
        // The slides are moved out, so each run uses up host.liturgy and the tests refill it
        // before the next run.
        slides = std::move(liturgy);
        return !slides.empty();
    }
    void SetBackground(bool on) override { log.push_back(std::string("Background ") + (on ? "on" : "off")); }
    void SetUseSound(bool on) override { log.push_back(std::string("Sound ") + (on ? "on" : "off")); }
    bool BlankShown() const override { return blank; }
    bool ProjectionExists() const override { return projection; }
    void RefocusLater() override { log.push_back("Refocus"); }
    void ShowSaveButton(const std::string &c) override { saveCaption = c; }
    void ShowPicButton(const std::string &c, bool pressed) override
    {
        picCaption = c;
        picPressed = pressed;
        // A toggle whose state changes clicks itself.
        if (menu)
            menu->PicBtnClick();
    }
};

class uMainMenuLogicTest : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedUiScope ui;
    tGlobals globals;
    MenuHostStandIn host;
    tMainMenuCommands menu{host, globals};

    // Stored settings land in the test's own folder, so the tests can check whether the registry
    // file appears.
    uMainMenuLogicTest()
    {
        globals.SetRegistryFile(dir.path("registry.reg"));
        host.menu = &menu;
        host.tabs.ApplyTabSettings(1, {}, false);
    }
    // Leaves one modified row under a file name, so the commands that replace the order have
    // something to ask about.
    void FillOrder()
    {
        auto *l = new tLiteral;
        l->Name = "Köszöntés";
        host.rows.Add(l);
        host.tabs.SetFileName("/dia/vasárnap.dia");
        host.tabs.SetModified(true);
        host.tabs.SaveTabState(); // the tab's record owns the row and frees it at the end
    }
};

TEST_F(uMainMenuLogicTest, SaveCodesAndTheirButton)
{
    // Each command saves through the host and then asks for focus back; three Overwrites store a
    // count of 3 and switch the button to the overwrite caption.
    for (int i = 0; i < 3; ++i)
        menu.DoMenuCommand(MenuCode::Overwrite);
    EXPECT_EQ(host.saveCaption, "&Felülírás");
    EXPECT_EQ(globals.GetSaveCnt(), 3);
    // A single Save takes the count back to 2, and the button shows the save caption again.
    menu.DoMenuCommand(MenuCode::Save);
    EXPECT_EQ(host.saveCaption, "Me&ntés");
    EXPECT_EQ(host.log, (std::vector<std::string>{"Save overwrite", "Refocus", "Save overwrite", "Refocus",
                                                  "Save overwrite", "Refocus", "Save", "Refocus"}));
    // AutoSave changes the stored setting rather than saving.
    menu.DoMenuCommand(MenuCode::AutoSave);
    EXPECT_TRUE(globals.GetAutoSave());
}

TEST_F(uMainMenuLogicTest, EmptySongOrderLeavesAnUnmodifiedEmptyOrderUnlessCancelled)
{
    FillOrder();
    ui.ui.answers = {MsgResult::Cancel};
    menu.DoMenuCommand(MenuCode::EmptyOrder);
    EXPECT_EQ(host.rows.GetCount(), 1) << "Cancel keeps the song order";
    EXPECT_TRUE(host.tabs.Modified());

    // No declines saving. The order is emptied, its file name and modified flag are cleared, the
    // caption is cut back to the tab number, and row 0 is shown.
    ui.ui.answers = {MsgResult::No};
    menu.DoMenuCommand(MenuCode::EmptyOrder);
    EXPECT_EQ(host.rows.GetCount(), 0);
    EXPECT_FALSE(host.tabs.Modified());
    EXPECT_EQ(host.tabs.FileName(), "");
    EXPECT_EQ(host.tabs.Captions()[0], "&1.");
    EXPECT_EQ(host.index, 0);

    FillOrder();
    // Yes saves through the host's save hook first and only then opens the editor; one question
    // per command gives the three messages counted below.
    ui.ui.answers = {MsgResult::Yes};
    menu.DoMenuCommand(MenuCode::NewOrder);
    EXPECT_EQ(host.log, (std::vector<std::string>{"Save asked", "Editor"}));
    EXPECT_FALSE(host.tabs.Modified());
    EXPECT_EQ(ui.ui.shown.size(), 3u);
}

TEST_F(uMainMenuLogicTest, LiturgyReplacesTheSongOrderUnlessCancelled)
{
    FillOrder();
    auto liturgy = [] {
        tLiterals slides;
        for (const char *name : {"Himnusz/1", "Zsoltár/1"}) {
            slides.push_back(std::make_unique<tLiteral>());
            slides.back()->Name = name;
        }
        return slides;
    };
    host.liturgy = liturgy();
    // Cancel at the save question stops the command before the form runs.
    ui.ui.answers = {MsgResult::Cancel};
    menu.DoMenuCommand(MenuCode::Liturgy);
    EXPECT_TRUE(host.log.empty()) << "Cancel at the save question: no form";

    // An empty liturgy stands for a cancelled form: RunLiturgyForm returns false, and the old row
    // and the modified flag stay.
    host.liturgy.clear();
    ui.ui.answers = {MsgResult::No};
    menu.DoMenuCommand(MenuCode::Liturgy);
    EXPECT_EQ(host.log, std::vector<std::string>{"Liturgy"});
    ASSERT_EQ(host.rows.GetCount(), 1) << "a cancelled form changes nothing";
    EXPECT_TRUE(host.tabs.Modified());

    // Given slides, the form's result replaces the order, and the tab is reset as for a new order.
    host.liturgy = liturgy();
    ui.ui.answers = {MsgResult::No};
    menu.DoMenuCommand(MenuCode::Liturgy);
    ASSERT_EQ(host.rows.GetCount(), 2);
    EXPECT_EQ(host.rows.GetTx(0)->Name, "Himnusz/1");
    EXPECT_EQ(host.rows.GetTx(1)->Name, "Zsoltár/1");
    EXPECT_EQ(host.tabs.Tab(1).List.GetTx(1), host.rows.GetTx(1)) << "the tab's record owns the slides";
    EXPECT_FALSE(host.tabs.Modified());
    EXPECT_EQ(host.tabs.FileName(), "");
    EXPECT_EQ(host.tabs.Captions()[0], "&1.");
    EXPECT_EQ(host.index, 0);

    // With NoQuerySave set, a modified order is replaced without asking.
    globals.SetNoQuerySave(true);
    host.tabs.SetModified(true);
    host.liturgy = liturgy();
    ui.ui.shown.clear();
    menu.DoMenuCommand(MenuCode::Liturgy);
    EXPECT_TRUE(ui.ui.shown.empty()) << "NoQuerySave asks nothing";
    EXPECT_EQ(host.rows.GetCount(), 2);
}

TEST_F(uMainMenuLogicTest, NotationSwitchedOffEverywhereIsSwitchedOnAndStored)
{
    globals.SetUseKotta(false);
    globals.SetTavKotta(false);
    globals.SetShowKotta(false);
    // With all three settings off, Notation turns each of them on and writes the registry file.
    menu.DoMenuCommand(MenuCode::Notation);
    EXPECT_TRUE(globals.GetUseKotta());
    EXPECT_TRUE(globals.GetTavKotta());
    EXPECT_TRUE(globals.GetShowKotta());
    EXPECT_TRUE(TempDir::exists(dir.path("registry.reg")));
    // Once notation is in use, the command only toggles whether it is shown.
    menu.DoMenuCommand(MenuCode::Notation);
    EXPECT_FALSE(globals.GetShowKotta());
    EXPECT_TRUE(globals.GetUseKotta());
}

// Notation is switched on all the same when its settings cannot be stored, and the operator is told, as at every
// other save of the settings.
TEST_F(uMainMenuLogicTest, NotationThatCannotBeStoredIsReported)
{
    // A plain file where the settings folder would have to be makes the write fail.
    dir.write("taken", "a file where the settings folder would be");
    globals.SetRegistryFile(dir.path("taken/registry.reg"));
    globals.SetUseKotta(false);
    globals.SetTavKotta(false);
    globals.SetShowKotta(false);
    menu.DoMenuCommand(MenuCode::Notation);
    EXPECT_TRUE(globals.GetUseKotta());
    EXPECT_TRUE(globals.GetShowKotta());
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
    // The message is the fixed text, a line break and LastRegistryError, which names the registry
    // path.
    EXPECT_EQ(ui.ui.shown[0].text, "A beállítások mentése nem sikerült, a módosítások a program következő "
                                   "indításakor elvesznek!\n" + globals.LastRegistryError());
    EXPECT_NE(globals.LastRegistryError().find(dir.path("taken/registry.reg")), std::string::npos);
}

TEST_F(uMainMenuLogicTest, PictureButtonRunsItsActionOnceAndGuardsItsOwnToggle)
{
    globals.SetShowBlankPic(false);
    // The picture button starts on Background, and the click turns it on. ShowPicButton clicks
    // again while the pressed state is being set, and that nested click must do nothing.
    menu.PicBtnClick();
    EXPECT_EQ(host.log, (std::vector<std::string>{"Background on", "Refocus"}))
        << "setting the pressed state does not click again";
    for (int i = 0; i < 3; ++i)
        menu.DoMenuCommand(MenuCode::Sound);
    EXPECT_EQ(host.picCaption, "Hang");
    host.log.clear();
    // Without a projection window the click does nothing.
    host.projection = false;
    menu.PicBtnClick();
    EXPECT_TRUE(host.log.empty()) << "nothing without a projection window";
}

TEST_F(uMainMenuLogicTest, RecentFileCodes)
{
    globals.SetLastFile(3, "/dia/pünkösd.dia");
    // Code 13 is index 2, which is empty and loads nothing; code 14 is index 3, the entry set
    // above.
    menu.DoMenuCommand(13);
    menu.DoMenuCommand(14);
    EXPECT_EQ(host.log, std::vector<std::string>{"Load /dia/pünkösd.dia"});
}

} // namespace
