/*
 * Tests the song-order tabs page of the settings dialog. It checks how DiaTabs builds each tab's
 * row text from its number and file and reads the file back, how the tab-count spin box trims or
 * extends the rows, and how the browse and delete buttons act on the selected tab. Each TEST_F
 * edits profile 0, runs the dialog once, and checks what OK stored in globals.
 */
#include "setup/uSetupFormDia.h"

#include "tests/setup/SetupPagesFixture.h"

#include <QListWidget>

namespace {

class uSetupFormDia : public SetupPagesFixture {
protected:
    // Reads the row texts of the tab list in display order.
    static std::vector<std::string> Rows(QDialog &d)
    {
        std::vector<std::string> rows;
        auto *list = Find<QListWidget>(d, "DiaLst");
        for (int i = 0; i < list->count(); ++i)
            rows.push_back(list->item(i)->text().toStdString());
        return rows;
    }
    static void Select(QDialog &d, int row) { Find<QListWidget>(d, "DiaLst")->setCurrentRow(row); }
};

TEST(DiaTabs, RowTextsAndTheirFiles)
{
    // Entry numbers rows from 1 and adds the file after a space only when there is one. FileOf
    // must undo this exactly, so a file starting with a space gives two spaces after the period
    // and still comes back whole.
    const struct {
        int row;
        std::string file, text;
    } cases[] = {
        {1, "C:\\Enekrendek\\litania.dia", "2. C:\\Enekrendek\\litania.dia"},
        {8, "", "9."},
        {9, "/enekrendek/rozsafuzer.dia", "10. /enekrendek/rozsafuzer.dia"},
        {98, " szóköz elöl.dia", "99.  szóköz elöl.dia"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DiaTabs::Entry(c.row, c.file), c.text);
        EXPECT_EQ(DiaTabs::FileOf(c.text), c.file) << c.text;
    }
    // Row 0 shows a fixed text even when it is given a file.
    EXPECT_EQ(DiaTabs::Entry(0, "x.dia"), "1. (mindig ez a fő énekrend)");
}

TEST_F(uSetupFormDia, TabsShowTheirFilesAndFollowTheCount)
{
    EditProfil([](tProfil &p) {
        p.NDiaLists = 12;
        p.DiaListFile.assign(12, "");
        p.DiaListFile[9] = "/enekrendek/litania.dia";
        p.DiaListFile[2] = "/enekrendek/rozsafuzer.dia";
    });
    std::vector<std::string> shown, reduced;
    ASSERT_TRUE(Run([&](QDialog &d) {
        shown = Rows(d);
        EXPECT_EQ(Find<QListWidget>(d, "DiaLst")->currentRow(), 0);
        // Shrinking to 3 drops tabs 4 to 12 together with their files. Growing to 5 brings tabs 4
        // and 5 back empty, so tab 10's file is gone while tab 3's file remains.
        SetSpin(d, "NDiaEd", 3);
        reduced = Rows(d);
        SetSpin(d, "NDiaEd", 5);
    }));
    ASSERT_EQ(shown.size(), 12u);
    EXPECT_EQ(shown[9], "10. /enekrendek/litania.dia");
    EXPECT_EQ(shown[11], "12.");
    EXPECT_EQ(reduced, (std::vector<std::string>{"1. (mindig ez a fő énekrend)", "2.", "3. /enekrendek/rozsafuzer.dia"}));
    const tProfil p = globals.GetProfil(0);
    EXPECT_EQ(p.NDiaLists, 5);
    EXPECT_EQ(p.DiaListFile, (std::vector<std::string>{"", "", "/enekrendek/rozsafuzer.dia", "", ""}));

    // Unchanged, tab 10's file comes back exactly.
    EditProfil([](tProfil &p) {
        p.NDiaLists = 12;
        p.DiaListFile.assign(12, "");
        p.DiaListFile[9] = "/enekrendek/litania.dia";
    });
    ASSERT_TRUE(Run([](QDialog &) {}));
    EXPECT_EQ(globals.GetProfil(0).DiaListFile[9], "/enekrendek/litania.dia");
}

TEST_F(uSetupFormDia, BrowseAndDeleteActOnASelectedTabBeyondTheFirst)
{
    EditProfil([](tProfil &p) {
        p.NDiaLists = 4;
        p.DiaListFile = {"", "/a/masodik.dia", "", "/a/negyedik.dia"};
    });
    ASSERT_TRUE(Run([this](QDialog &d) {
        // Tab 0 reacts to neither button: no file dialog opens and nothing is cleared. Tab 3 is
        // cleared and tab 1 gets the queued answer. Tab 2's dialog finds no answer queued and is
        // cancelled, so exactly two file dialogs open.
        Select(d, 0);
        Click(d, "DiaLstSetBtn"); // the main song order has no file: no dialog
        Click(d, "DiaLstDelBtn");
        Select(d, 3);
        Click(d, "DiaLstDelBtn");
        Select(d, 1);
        ui.ui.fileAnswers.push_back({"/b/uj.dia"});
        Click(d, "DiaLstSetBtn");
        Select(d, 2);
        Click(d, "DiaLstSetBtn"); // cancelled
    }));
    ASSERT_EQ(ui.ui.fileDialogs.size(), 2u);
    EXPECT_EQ(ui.ui.fileDialogs[0].Title, "Válasszon énekrendet!");
    EXPECT_EQ(ui.ui.fileDialogs[0].Filter, "Énekrendek (*.dia)|*.dia|Minden fájl (*.*)|*.*");
    // The file dialog starts at the tab's current file, which is empty for tab 2.
    EXPECT_EQ(ui.ui.fileDialogs[0].FileName, "/a/masodik.dia");
    EXPECT_EQ(ui.ui.fileDialogs[1].FileName, "");
    EXPECT_EQ(globals.GetProfil(0).DiaListFile, (std::vector<std::string>{"", "/b/uj.dia", "", ""}));
}

} // namespace
