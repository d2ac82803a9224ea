/*
 * Tests the main window's song-order file handling: saving, exporting, loading into tabs, the
 * recent-file list, dated song orders, backups and error reports. The fixture stands in for the
 * window by implementing the tabs', file logic's and order list's host interfaces over a plain row
 * list, index fields and a log. The file logic writes through OpsProxy, which forwards each call
 * to whatever ops points at, so a test can swap in failing or killing operations after
 * construction. Message boxes and file dialogs come from the scripted UI scope, where tests queue
 * answers and chosen files and inspect what was shown.
 */
#include "app/uMainFilesLogic.h"

#include "app/uMainServicesLogic.h"
#include "app/uMainTabs.h"
#include "core/uGlobals.h"
#include "store/uTxTar.h"
#include "tests/support/FailingSaveOps.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <deque>
#include <gtest/gtest.h>

namespace {

// The main window as the files and the tabs see it: a plain song-order list.
class uMainFilesLogic : public ::testing::Test, public tTabsHost, public tFilesHost, public tOrderListView {
protected:
    TempDir dir;
    ScriptedUiScope ui;
    tGlobals globals;
    tTxList rows;
    int index = -1, top = 0;
    tCommonProperties props;
    bool locked = false;
    std::vector<std::string> log;
    std::vector<int> progress;
    // Records every reported percent. Tests read the last one, where -1 means hidden.
    tProgressBar bar{[this](int percent, const std::string &) { progress.push_back(percent); }};
    tMainTabs tabs{*this};
    // Tests repoint this at local failing objects and must restore the default before those
    // objects go out of scope.
    tSaveFileOps *ops = &DefaultSaveFileOps();
    tMainFiles files{*this, globals, opsProxy};

    // Lets a test put failing file operations in place after construction.
    struct OpsProxy final : tSaveFileOps {
        tSaveFileOps **target;
        explicit OpsProxy(tSaveFileOps **t) : target(t) {}
        tWriteError WriteFile(const std::string &p, const std::string &b) override { return (*target)->WriteFile(p, b); }
        bool Exists(const std::string &p) override { return (*target)->Exists(p); }
        bool Remove(const std::string &p) override { return (*target)->Remove(p); }
        bool Rename(const std::string &f, const std::string &t) override { return (*target)->Rename(f, t); }
        bool IsRegularFile(const std::string &p) override { return (*target)->IsRegularFile(p); }
        bool Link(const std::string &f, const std::string &t) override { return (*target)->Link(f, t); }
        bool Copy(const std::string &f, const std::string &t) override { return (*target)->Copy(f, t); }
        void SyncFolder(const std::string &f) override { (*target)->SyncFolder(f); }
        std::string LastError() const override { return (*target)->LastError(); }
    } opsProxy{&ops};

    void SetUp() override
    {
        ClearCommonProperties(props);
        // The tab count starts at 1, as the comment describes.
        tabs.SetTabCount(1, false); // as the window's first settings application makes it
    }

    // A song order of three free texts in the visible list, changed since it was saved.
    void MakeSongOrder(const std::string &first)
    {
        // Rows are made with new and, after SaveTabState, owned by the tab's record. The flag is
        // then set so the order counts as unsaved.
        for (const std::string &name : {first, std::string("második"), std::string("harmadik")}) {
            auto *text = new tLiteral;
            text->Name = name;
            text->Lines = {name + " sora"};
            rows.Add(text);
        }
        tabs.SaveTabState(); // the tab's record owns them from now on
        tabs.SetModified(true);
    }
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < rows.GetCount(); ++i)
            names.push_back(rows.GetTx(i)->Name);
        return names;
    }
    // Slot 1 is the newest, so front() is the most recent file.
    std::vector<std::string> Recent() const
    {
        std::vector<std::string> recent;
        for (int k = 1; k <= 9; ++k)
            recent.push_back(globals.GetLastFile(k));
        return recent;
    }
    // Queues the path as the save dialog's answer and returns it. EXPECT lets the test go on if
    // the save fails.
    std::string SavedFile(const std::string &name, const std::string &first)
    {
        MakeSongOrder(first);
        ui.ui.fileAnswers.push_back({dir.path(name)});
        EXPECT_TRUE(files.SaveDia(false, false));
        return dir.path(name);
    }

    // tTabsHost
    tOrderListView &OrderList() override { return *this; }
    tCommonProperties &OrderProperties() override { return props; }
    void ShowOrderList() override {}
    // The row is clamped to the last row, so an empty list gives -1. The log keeps the requested
    // row, not the clamped one.
    void ShowDia(int row) override
    {
        index = std::min(row, rows.GetCount() - 1);
        log.push_back("show " + std::to_string(row));
    }
    // In these tests, true as the first argument saves under the current name without a dialog,
    // and true as the second exports.
    bool SaveDia() override { return files.SaveDia(false, false); }
    void LoadDia(const std::string &file, int tab) override { files.LoadDia(file, tab); }
    void TabsChanged() override {}
    void CaptionChanged() override {}
    // tFilesHost
    tMainTabs &Tabs() override { return tabs; }
    tOrderListView &OrderView() override { return *this; }
    // Passes the profile's NoQuerySave setting to the tabs.
    void SetTabCount(int n) override { tabs.SetTabCount(n, globals.Profil().NoQuerySave); }
    bool IsLocked() override { return locked; }
    void SetLock(bool on) override
    {
        locked = on;
        log.push_back(on ? "lock" : "unlock");
    }
    tProgressBar &Progress() override { return bar; }
    tDiaWriteOptions WriteOptions() override { return {}; }
    // tOrderListView
    tTxList &Rows() override { return rows; }
    int ItemIndex() const override { return index; }
    void SetItemIndex(int n) override { index = n; }
    int TopIndex() const override { return top; }
    void SetTopIndex(int n) override { top = n; }
};

} // namespace

TEST_F(uMainFilesLogic, SaveAsAndLoadBackIntoAnotherTab)
{
    MakeSongOrder("első");
    props.FontSize = 44;
    // The name is typed without an extension, and the save adds ".dia". No ".$$$" temporary file
    // may be left behind.
    ui.ui.fileAnswers.push_back({dir.path("vasárnap")}); // typed without extension
    ASSERT_TRUE(files.SaveDia(false, false));
    const std::string path = dir.path("vasárnap.dia");
    EXPECT_TRUE(TempDir::exists(path));
    EXPECT_FALSE(TempDir::exists(path + ".$$$"));
    EXPECT_EQ(tabs.FileName(), path);
    EXPECT_FALSE(tabs.Modified());
    EXPECT_EQ(Recent().front(), path);
    EXPECT_EQ(tabs.Captions().front(), "&1. vasárnap");
    EXPECT_EQ(progress.back(), -1) << "the progress bar is hidden again";

    SetTabCount(2);
    // Loading into tab 2 fills that tab's record while tab 1 stays shown.
    files.LoadDia(path, 2);
    EXPECT_EQ(tabs.Tab(2).List.GetCount(), 3);
    EXPECT_EQ(tabs.Tab(2).Properties.FontSize, 44);
    EXPECT_EQ(tabs.Captions()[1], "&2. vasárnap");
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"első", "második", "harmadik"})) << "tab 1 is still shown";
    tabs.SelectTab(2);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"első", "második", "harmadik"}));
    EXPECT_EQ(tabs.FileName(), path);
}

TEST_F(uMainFilesLogic, LoadingIntoTheCurrentTabReplacesItAndShowsTheFirstRow)
{
    const std::string a = SavedFile("a.dia", "A");
    rows.Clear();
    tabs.ClearTab(1);
    MakeSongOrder("B");
    tabs.SetModified(false);
    // Index 2 before the load, and only "show 0" afterwards: a load into the current tab shows its
    // first row.
    index = 2;
    log.clear();
    files.LoadDia(a, 0);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "második", "harmadik"}));
    EXPECT_EQ(log, std::vector<std::string>{"show 0"});
    EXPECT_EQ(tabs.FileName(), a);
    EXPECT_FALSE(tabs.Modified());
}

TEST_F(uMainFilesLogic, OverwriteUsesTheNameExportKeepsItAndBothClearTheModifiedFlag)
{
    const std::string path = SavedFile("x.dia", "első");
    tabs.SetModified(true);
    ASSERT_TRUE(files.SaveDia(true, false));
    // The only dialog so far is the one SavedFile answered.
    EXPECT_EQ(ui.ui.fileDialogs.size(), 1u) << "no dialog for overwriting a named song order";
    tabs.SetModified(true);
    ui.ui.fileAnswers.push_back({dir.path("export.dia")});
    ASSERT_TRUE(files.SaveDia(false, true));
    EXPECT_EQ(tabs.FileName(), path);
    EXPECT_FALSE(tabs.Modified());
    const tFileDialogSpec &last = ui.ui.fileDialogs.back();
    EXPECT_EQ(last.Title, "Énekrend mentése");
    // The export dialog opens in the song order's folder, with its file name filled in.
    EXPECT_EQ(last.Folder + "|" + last.FileName, dir.path() + "/|x.dia") << "the dialog opens in the song order's folder";
    EXPECT_EQ(last.Filter, "Énekrend (*.dia)|*.dia|Minden fájl (*.*)|*.*");
    EXPECT_EQ(Recent()[0], path) << "the recent list names the song order, not the export";
}

TEST_F(uMainFilesLogic, ExportOfAnUnnamedSongOrderNamesIt)
{
    MakeSongOrder("első");
    ui.ui.fileAnswers.push_back({dir.path("kiv.dia")});
    ASSERT_TRUE(files.SaveDia(true, true));
    EXPECT_EQ(tabs.FileName(), dir.path("kiv.dia"));
}

TEST_F(uMainFilesLogic, CancelledSaveKeepsNameAndModifiedFlag)
{
    MakeSongOrder("első");
    // No file answer is queued, so the save dialog yields nothing and the save is cancelled.
    EXPECT_FALSE(files.SaveDia(false, false));
    EXPECT_TRUE(tabs.Modified());
    EXPECT_EQ(tabs.FileName(), "");
}

TEST_F(uMainFilesLogic, FailedSaveKeepsTheOldFileTheNameAndTheModifiedFlag)
{
    struct Case {
        FailStep step;
        const char *messageStart;
    };
    // Each case fails a different step of the save and expects a different message prefix.
    const std::vector<Case> cases = {
        {FailStep::CreateTemp, "A fájl nem hozható létre: \""},     // read-only folder
        {FailStep::WriteTemp, "A fájl nem hozható létre: \""},      // disk full
        {FailStep::MakeBackup, "A fájl nem írható felül: \""},      // no backup can be made
        {FailStep::MoveIntoPlace, "A fájl nem írható felül: \""},   // the new file cannot take the name
    };
    const std::string path = SavedFile("regi.dia", "régi");
    const std::string old = TempDir::read(path);
    rows.Add(new tTxSeparator("új sor"));
    tabs.SaveTabState();
    for (const Case &c : cases) {
        tabs.SetModified(true);
        FailingOps failing(c.step);
        // The failing object dies at the end of the loop body, which is why ops is reset before
        // then.
        ops = &failing;
        ui.ui.shown.clear();
        EXPECT_FALSE(files.SaveDia(true, false));
        ASSERT_EQ(ui.ui.shown.size(), 1u);
        EXPECT_EQ(ui.ui.shown[0].text.rfind(c.messageStart, 0), 0u) << ui.ui.shown[0].text;
        EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
        EXPECT_EQ(TempDir::read(path), old) << int(c.step);
        EXPECT_FALSE(TempDir::exists(path + ".$$$"));
        EXPECT_TRUE(tabs.Modified());
        EXPECT_EQ(tabs.FileName(), path);
        ops = &DefaultSaveFileOps();
    }
    // With the default operations back, the same save succeeds and writes the new separator row.
    ASSERT_TRUE(files.SaveDia(true, false));
    EXPECT_NE(TempDir::read(path).find("separator=új sor"), std::string::npos);
}

// The song order's save is cut off before and after each step; reopening the file gives the old or the new song
// order every time, never an empty one.
TEST_F(uMainFilesLogic, ASaveKilledAtAnyStepReopensWithoutLoss)
{
    const std::string path = SavedFile("rend.dia", "régi");
    const std::vector<std::string> before = RowNames();
    static_cast<tLiteral *>(rows.GetTx(0))->Name = "új";
    tabs.SaveTabState();
    const std::vector<std::string> after = RowNames();
    const std::string oldText = TempDir::read(path);
    KillingOps counting;
    ops = &counting;
    // A full save with the counting object measures how many steps a save takes. Each step is then
    // killed both before and after it runs.
    ASSERT_TRUE(files.SaveDia(true, false));
    const std::string newText = TempDir::read(path);
    for (int step = 0; step < counting.Steps(); ++step) {
        for (const bool done : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(step) + (done ? " done" : " not done"));
            // Each round starts again from the old file's bytes.
            dir.write("rend.dia", oldText);
            KillingOps killing(step, done);
            ops = &killing;
            EXPECT_THROW(files.SaveDia(true, false), SaveKilled);
            ops = &DefaultSaveFileOps();
            // Clears the flag left by the killed save before reloading.
            tabs.SetModified(false);
            files.LoadDia(path, 0);
            const std::vector<std::string> reopened = RowNames();
            EXPECT_TRUE(reopened == before || reopened == after) << reopened.front();
            EXPECT_TRUE(ui.ui.shown.empty());
        }
    }
}

TEST_F(uMainFilesLogic, AMissingSongOrderOffersItsBackup)
{
    const std::string path = SavedFile("rend.dia", "mentett");
    // Only the backup remains, as the comment describes.
    ASSERT_TRUE(QFile::rename(QStr(path), QStr(path + ".bak"))); // a save of an earlier version cut off
    // No leaves an empty, unchanged order under the original name. Yes loads the backup's rows and
    // marks them changed.
    for (const int answer : {MsgResult::No, MsgResult::Yes}) {
        ui.ui.shown.clear();
        ui.ui.answers = {answer};
        tabs.SetModified(false);
        files.LoadDia(path, 0);
        ASSERT_EQ(ui.ui.shown.size(), 1u);
        EXPECT_NE(ui.ui.shown[0].text.find(path + ".bak"), std::string::npos) << ui.ui.shown[0].text;
        EXPECT_EQ(tabs.FileName(), path);
        if (answer == MsgResult::No) {
            EXPECT_TRUE(RowNames().empty());
            EXPECT_FALSE(tabs.Modified());
        } else {
            EXPECT_EQ(RowNames(), (std::vector<std::string>{"mentett", "második", "harmadik"}));
            EXPECT_TRUE(tabs.Modified()); // so that it goes back under its name
        }
    }
    // The final save goes under the original name, not the backup's.
    ASSERT_TRUE(files.SaveDia(true, false));
    EXPECT_NE(TempDir::read(path).find("caption=mentett"), std::string::npos);
}

TEST_F(uMainFilesLogic, RecentListKeepsNineDistinctEntriesNewestFirst)
{
    using List = std::array<std::string, 9>;
    // A new name goes to the front and empty slots are dropped. An existing name moves to the
    // front without a duplicate. A full list loses its oldest name.
    EXPECT_EQ(RecentFilesWith(List{"a", "", "b"}, "c"), (List{"c", "a", "b"}));
    EXPECT_EQ(RecentFilesWith(List{"a", "", "b"}, "b"), (List{"b", "a"}));
    EXPECT_EQ(RecentFilesWith(List{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "x"),
              (List{"x", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(RecentFilesWith(List{"A.dia"}, "a.dia"), (List{"a.dia", "A.dia"})) << "compared case-sensitively";
}

TEST_F(uMainFilesLogic, RecentFileAsksToSaveAChangedSongOrderFirst)
{
    const std::string a = SavedFile("a.dia", "A");
    tabs.SetModified(true);
    // Cancel on the save question loads nothing and keeps the flag. The progress bar still ends
    // hidden.
    ui.ui.answers = {MsgResult::Cancel};
    files.LoadRecentFile(1);
    EXPECT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].text, "Az énekrend megváltozott, nincs elmentve.\rMenti az énekrendet?");
    EXPECT_TRUE(tabs.Modified()) << "Cancel loads nothing";
    EXPECT_EQ(progress.back(), -1);

    rows.Add(new tTxSeparator("elvész"));
    tabs.SaveTabState();
    // No drops the unsaved separator row and loads the file.
    ui.ui.answers = {MsgResult::No};
    files.LoadRecentFile(1);
    EXPECT_FALSE(tabs.Modified());
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"A", "második", "harmadik"}));

    ui.ui.shown.clear();
    // An empty slot shows no message.
    files.LoadRecentFile(5); // empty slot
    EXPECT_TRUE(ui.ui.shown.empty());
}

TEST_F(uMainFilesLogic, OpenSeveralFilesIntoTabsUpToTheLastTab)
{
    const std::string a = SavedFile("a.dia", "A");
    // Tab 98 is current, so of the four chosen files only tabs 98 and 99 are filled, and 99 is the
    // last tab. The log shows the lock taken before and released after.
    SetTabCount(98);
    tabs.SelectTab(98);
    ui.ui.fileAnswers.push_back({a, a, a, a});
    log.clear();
    files.OpenDiaDialog();
    EXPECT_EQ(tabs.TabCount(), 99);
    EXPECT_EQ(tabs.CurrentTab(), 98);
    EXPECT_EQ(tabs.Tab(98).FileName, a);
    EXPECT_EQ(tabs.Tab(99).FileName, a);
    EXPECT_EQ(tabs.Tab(99).List.GetCount(), 3);
    EXPECT_EQ(log.front(), "lock");
    EXPECT_EQ(log.back(), "unlock");
    EXPECT_FALSE(locked);
}

TEST_F(uMainFilesLogic, OpenKeepsTheLockItFoundAndCancelLoadsNothing)
{
    // A lock already held before the open stays held afterwards.
    locked = true;
    MakeSongOrder("megtartva");
    ui.ui.answers = {MsgResult::Cancel};
    files.OpenDiaDialog();
    EXPECT_TRUE(locked);
    EXPECT_TRUE(ui.ui.fileDialogs.empty()) << "no open dialog after Cancel";
    EXPECT_EQ(RowNames()[0], "megtartva");
}

TEST_F(uMainFilesLogic, TodaysSongOrderNamesInTheirOrder)
{
    // Ten name forms for the test's date, in search order: long and short year, zero-padded or
    // not, dashed, dotted and undotted.
    EXPECT_EQ(DatedDiaNames(QDate(2025, 3, 5)),
              (std::vector<std::string>{"2025-03-05", "25-03-05", "2025-3-5", "25-3-5", "2025.03.05", "25.03.05",
                                        "2025.3.5", "25.3.5", "20250305", "250305"}));
}

TEST_F(uMainFilesLogic, TodaysSongOrderIsFoundByTheEarliestNameAlsoWithATail)
{
    dir.write("dia/25.3.5 este.dia", "[main]\r\ndiaszam=0\r\n");
    dir.write("dia/2025.03.05.dia", "[main]\r\ndiaszam=0\r\n");
    dir.write("dia2/25-03-05 reggel.dia", "[main]\r\ndiaszam=0\r\n");
    const std::vector<std::string> names = DatedDiaNames(QDate(2025, 3, 5));
    // In the first folder both files match, and the earlier name in the list wins. In the second
    // folder a name with trailing text still matches, and a missing folder gives an empty result.
    EXPECT_EQ(FindDatedDia(dir.path("dia") + "/", names), dir.path("dia/2025.03.05.dia"));
    EXPECT_EQ(FindDatedDia(dir.path("dia2") + "/", names), dir.path("dia2/25-03-05 reggel.dia"));
    EXPECT_EQ(FindDatedDia(dir.path("none") + "/", names), "");

    // The first song-order folder does not exist, so the search falls through to the second.
    globals.SetDiaDir(dir.path("none"));
    globals.SetDiaDir2(dir.path("dia2"));
    files.LoadDatedDia(QDate(2025, 3, 5));
    EXPECT_EQ(tabs.FileName(), dir.path("dia2/25-03-05 reggel.dia"));
}

TEST_F(uMainFilesLogic, LoadErrorsAreReportedAndMissingEntriesKeptAsErrorRows)
{
    globals.SetUseTxHiba(true);
    globals.SetUseTxHibaMsg(true);
    // Two entries, the first naming a missing image. A single error report is shown, and the
    // broken entry is kept as an error row, so the count stays 2.
    const std::string path = dir.write("hibas.dia", "[main]\r\ndiaszam=2\r\n[1]\r\nkep=nincs.png\r\n[2]\r\ncaption=jó\r\n");
    files.LoadDia(path, 0);
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].text.rfind("Betöltési hibák:\r1.dia Fájl nincs: ", 0), 0u) << ui.ui.shown[0].text;
    EXPECT_EQ(rows.GetCount(), 2);
    EXPECT_NE(dynamic_cast<tTxHiba *>(rows.GetTx(0)), nullptr);
}
