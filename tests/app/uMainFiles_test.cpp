/*
 * Exercises the main window's file handling through MainFormFixture: saving a song order and
 * loading it back through the recent-file list, opening several files at once into tabs, keeping
 * the old file and the modified state when a save step fails, and asking before a recent file
 * replaces a modified order. Queued answers in ui.ui stand in for the operator, with paths in
 * fileAnswers and message-box results in answers. What the window asked is read back from
 * ui.ui.shown and ui.ui.fileDialogs. The .dia files are INI text: a [main] section giving the
 * slide count and one numbered section per slide.
 */
#include "app/uMain.h"

#include "tests/app/MainFormFixture.h"
#include "tests/support/FailingSaveOps.h"

#include <QTabBar>

namespace {

class uMainFiles : public MainFormFixture {
protected:
    // Finds the tab bar by its object name; findChild gives null if the form has no child of that
    // name and type, and the tests use the result directly.
    QTabBar *Tabs() { return form->findChild<QTabBar *>("DiaTabs"); }
};

} // namespace

TEST_F(uMainFiles, SaveAndLoadBackThroughTheWindow)
{
    SetRows({"Nyitóének", "Kyrie", "Gloria"});
    form->SetModified(true);
    // The queued path has no extension; the checks below show that the save adds .dia and uses the
    // base name for the title, the tab caption and recent entry 1.
    ui.ui.fileAnswers.push_back({dir.path("advent1")});
    ASSERT_TRUE(form->SaveDia(false, false));
    EXPECT_EQ(form->windowTitle(), "Lumora \u2013 advent1");
    // A tab caption is an ampersand mnemonic, the one-based tab number and the file's base name.
    EXPECT_EQ(Tabs()->tabText(0), "&1. advent1");
    EXPECT_EQ(globals.GetLastFile(1), dir.path("advent1.dia"));

    // SelectTab is one-based, so SelectTab(2) goes to the new, empty second tab, whose caption
    // sits at tab index 1; the recent entry must load into that tab, not the one it was saved
    // from.
    form->SetTabCount(2);
    form->SelectTab(2);
    EXPECT_EQ(form->DiaLst().Items().GetCount(), 0);
    form->LoadRecentFile(1);
    EXPECT_EQ(form->DiaLst().Items().GetCount(), 3);
    EXPECT_EQ(Shown(), "Nyitóének");
    EXPECT_EQ(Tabs()->tabText(1), "&2. advent1");
    EXPECT_EQ(form->windowTitle(), "Lumora \u2013 advent1");
}

TEST_F(uMainFiles, OpenSeveralFilesIntoTabs)
{
    const std::string a = dir.write("a.dia", "[main]\r\ndiaszam=1\r\n[1]\r\ncaption=A\r\n");
    const std::string b = dir.write("b.dia", "[main]\r\ndiaszam=2\r\n[1]\r\ncaption=B1\r\n[2]\r\ncaption=B2\r\n");
    // One answer holding two paths stands for a multiple selection; each file gets a tab of its
    // own in the order given.
    ui.ui.fileAnswers.push_back({a, b});
    form->OpenDiaDialog();
    ASSERT_EQ(Tabs()->count(), 3);
    EXPECT_EQ(Tabs()->tabText(0), "&1. a");
    EXPECT_EQ(Tabs()->tabText(1), "&2. b");
    EXPECT_EQ(Shown(), "A");
    EXPECT_FALSE(form->IsLocked()) << "the projection is released again";
    form->SelectTab(2);
    EXPECT_EQ(Shown(), "B1");
}

TEST_F(uMainFiles, AFailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    SetRows({"Régi"});
    ui.ui.fileAnswers.push_back({dir.path("vasarnap.dia")});
    ASSERT_TRUE(form->SaveDia(false, false));
    const std::string old = TempDir::read(dir.path("vasarnap.dia"));
    SetRows({"Új sor"});
    form->SetModified(true);
    // For each failing step the save must report failure with exactly one message, leave the file
    // from the first save unchanged on disk, and keep the asterisk that marks the order as
    // modified in the title.
    for (FailStep step : {FailStep::WriteTemp, FailStep::MakeBackup}) { // a full disk, no backup possible
        FailingOps failing(step);
        form->UseFileOps(failing);
        ui.ui.shown.clear();
        // SaveDia(true, false) overwrites the current file, so no file-dialog answer is queued for
        // it.
        EXPECT_FALSE(form->SaveDia(true, false));
        ASSERT_EQ(ui.ui.shown.size(), 1u);
        EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
        EXPECT_EQ(TempDir::read(dir.path("vasarnap.dia")), old);
        EXPECT_EQ(form->windowTitle(), "Lumora * vasarnap");
    }
}

TEST_F(uMainFiles, ScreenshotWithASongOrderLoaded)
{
    const std::string path =
        dir.write("2025-03-09 vasarnap.dia",
                  "[main]\r\ndiaszam=5\r\nutf8=1\r\n[1]\r\nseparator=Bevonulás\r\n[2]\r\ncaption=Nyitóének\r\nlines=2\r\n"
                  "line0=Áldjad, lelkem, az Urat \r\nline1=és egész bensőm az ő szent nevét! \r\n[3]\r\n"
                  "caption=Kyrie\r\nlines=1\r\nline0=Uram, irgalmazz! \r\n[4]\r\nseparator=Áldozás\r\n[5]\r\n"
                  "caption=Áldozási ének\r\nlines=1\r\nline0=Ó, üdvösséges áldozat \r\n");
    form->LoadDia(path, 0);
    form->SetProjecting(true);
    form->StepDia(true, false);
    // The captured image is only checked for being non-null; the row count and the shown caption
    // carry the real checks.
    const QImage shot = Screenshot("main-songorder");
    EXPECT_EQ(form->DiaLst().Items().GetCount(), 5);
    EXPECT_EQ(Shown(), "Kyrie");
    EXPECT_FALSE(shot.isNull());
}

TEST_F(uMainFiles, RecentFileByKeyOrMenuAsksFirstAndCancelKeepsTheSongOrder)
{
    const std::string a = dir.write("a.dia", "[main]\r\ndiaszam=1\r\n[1]\r\ncaption=A\r\n");
    globals.SetLastFile(1, a);
    SetRows({"Saját"});
    form->ShowDia(0);
    form->SetModified(true);
    // One Cancel answers the question the key asks and one the question the menu asks; after both,
    // the order and its modified flag are unchanged.
    ui.ui.answers = {MsgResult::Cancel, MsgResult::Cancel};
    form->LoadRecentFile(1); // the key
    form->LoadRecentDia(a);  // the menu
    ASSERT_EQ(ui.ui.shown.size(), 2u);
    EXPECT_EQ(ui.ui.shown[0].caption, "Ellenőrizze!");
    EXPECT_EQ(Shown(), "Saját");
    EXPECT_TRUE(form->Tabs().Modified());
    // No declines saving, so the load goes on, and the freshly loaded order starts unmodified.
    ui.ui.answers = {MsgResult::No};
    form->LoadRecentFile(1);
    EXPECT_EQ(Shown(), "A");
    EXPECT_FALSE(form->Tabs().Modified());
}

// A song order named by a path relative to the current folder is held, shown and remembered by its absolute path,
// so the recent entry still opens it after the current folder has changed.
TEST_F(uMainFiles, ARelativePathIsMadeAbsoluteOnOpening)
{
    dir.write("rend/vasarnap.dia", "[main]\r\ndiaszam=1\r\n[1]\r\ncaption=Kyrie\r\n");
    // The placeholder file only makes the second folder exist, so changing into it can succeed.
    dir.write("mashol/.keep", "");
    // The current folder is process-wide, so it is put back at the end for the tests that follow.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStr(dir.path())));
    form->LoadDia("rend/vasarnap.dia", 0);
    EXPECT_EQ(form->Tabs().FileName(), dir.path("rend/vasarnap.dia"));
    EXPECT_EQ(globals.GetLastFile(1), dir.path("rend/vasarnap.dia"));

    ASSERT_TRUE(QDir::setCurrent(QStr(dir.path("mashol"))));
    // With the tab cleared first, the shown Kyrie can only come from reloading the recent entry
    // through its absolute path.
    form->ClearTab(0);
    form->LoadRecentFile(1);
    EXPECT_EQ(Shown(), "Kyrie");
    QDir::setCurrent(before);
}

// With no song-order folder set, the file dialogs open in the current folder, not at the root.
TEST_F(uMainFiles, FileDialogsStartInTheCurrentFolderWhenNoSongOrderFolderExists)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStr(dir.path())));
    form->OpenDiaDialog();
    form->SaveDia(false, false);
    // Each dialog records the folder it was asked to start in; one open and one save give two
    // records.
    ASSERT_EQ(ui.ui.fileDialogs.size(), 2u);
    for (const tFileDialogSpec &spec : ui.ui.fileDialogs)
        EXPECT_EQ(spec.Folder, dir.path()) << spec.Title;
    QDir::setCurrent(before);
}
