/*
 * Tests the main window's dialogs for adding slides and its store browser's search, using one
 * store holding one song of three verses. Each test queues ScriptedDialogs steps that are used in
 * the order the dialogs open, nested ones included, and each step ends its dialog with a click, a
 * reject or a close. The quick-insert chooser is opened by AdHocBtn and the song-order editor by
 * EdBtn. Both contain a store browser whose search results are kept and shared with the main
 * window. Results are read back from the main slide list, the dialogs seen and the files written.
 */
#include "app/uMain.h"

#include "app/uAddOne.h"
#include "core/uControlBase.h"
#include "display/uLmrLst.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// The main window with one song store of three verses.
class MainAddOneTest : public MainFormFixture {
protected:
    // Verses are named 1., 2. and 3. from the count before each add. Only the second and third
    // lines contain "uram", which is why every search for it finds two verses. The song's sound
    // and photo files are what inserted rows are expected to take over.
    MainAddOneTest()
    {
        auto stores = std::make_shared<tKotetList>();
        auto store = std::make_unique<tKotet>();
        store->Name = "Éneklő Egyház";
        store->ShortName = "ÉE";
        tVers *song = store->AddVers(std::make_unique<tVers>("1 Mint a szép híves patakra"));
        song->SetSoundFile(dir.path("patak.mp3"));
        song->SetFotoFile(dir.path("patak.jpg"));
        for (const char *line : {"Mint a szép híves patakra", "Lelkem úgy óhajt Uramra", "Te vagy Uram"}) {
            auto verse = std::make_unique<tVersszak>();
            verse->Name = std::to_string(song->VersszakCount() + 1) + ".";
            verse->Lines = {line};
            song->AddVersszak(std::move(verse));
        }
        stores->push_back(std::move(store));
        globals.SetKotetList(stores);
    }
    // The browsers' remembered rows live for the run; later tests start from none.
    ~MainAddOneTest() override { SharedLmrLstPositions() = {}; }
    // Index i runs over the verses of the first store's only song, 0 to 2.
    tVersszak *Verse(int i) { return (*globals.KotetList())[0]->GetVers(0)->GetVersszak(i); }
    static tDiaLstLogic &StoreList(QDialog &d) { return d.findChild<tLmrLst *>("LmrLst")->Logic(); }
    // Saves the picture to LUMORA_SHOTS, or to the test directory when that is unset, and returns
    // it so that callers can check it is not empty.
    QImage Shot(QWidget &w, const char *name)
    {
        const QImage image = w.grab().toImage();
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QStr(dir.path()));
        QDir().mkpath(folder);
        image.save(folder + "/" + name + ".png");
        return image;
    }

    ScriptedDialogs dialogs;
};

TEST_F(MainAddOneTest, QuickInsertPutsTheChosenVersesAfterTheCurrentRowAndSaves)
{
    SetRows({"Kezdet", "Vég"});
    form->DiaLst().Logic().SelectSingle(0);
    dialogs.steps.push_back([](QDialog &d) {
        // SelectSingle picks row 1 and SetSelected adds row 2, so the chooser inserts verses 2.
        // and 3.
        StoreList(d).SelectSingle(1);
        StoreList(d).SetSelected(2, true);
        ScriptedDialogs::Click(d, "FixBtn");
    });
    // Answers the save dialog that follows the insertion with this path.
    ui.ui.fileAnswers.push_back({dir.path("vasarnap.dia")});
    QTest::mouseClick(form->findChild<QPushButton *>("AdHocBtn"), Qt::LeftButton);

    const tTxList &rows = form->DiaLst().Items();
    // Two original rows plus two inserted verses make four, with the inserted ones placed between
    // Kezdet and Vég.
    ASSERT_EQ(rows.GetCount(), 4);
    EXPECT_EQ(rows.GetTx(1), Verse(1));
    EXPECT_EQ(rows.GetTx(2), Verse(2));
    EXPECT_EQ(rows.GetTx(3)->Name, "Vég");
    EXPECT_EQ(rows.GetSoundFile(2), dir.path("patak.mp3")) << "the song's sound taken over";
    EXPECT_EQ(rows.GetSoundMode(2), tSoundMode::Play);
    EXPECT_EQ(rows.GetFotoFile(1), dir.path("patak.jpg")) << "the song's photo taken over";
    EXPECT_EQ(form->DiaLst().Logic().ItemIndex(), 1) << "the first new slide is shown";
    EXPECT_EQ(Shown(), Verse(1)->Name);
    EXPECT_TRUE(QFileInfo::exists(QStr(dir.path("vasarnap.dia")))) << "the song order was saved";
    EXPECT_EQ(dialogs.seen, (std::vector<std::string>{"AddOneForm Dia kiválasztása"}));
}

TEST_F(MainAddOneTest, ClickEveryControlOfTheChooserOnce)
{
    SetRows({"Kezdet"});
    form->DiaLst().Items().Add(new tTxSeparator("Áldozás"));
    form->Tabs().SaveTabState();
    // The steps queued after this one serve the dialogs opened by these clicks, in click order.
    dialogs.steps.push_back([this](QDialog &d) {
        // The file dialogs are cancelled, the verse editor, the input box and the jump-target dialog too: the
        // chooser stays.
        for (const char *name : {"AddPicBtn", "AddTxtBtn", "AddStrBtn", "SeparBtn", "GotoBtn"}) {
            // Two of these clicks end in file dialogs, counted at the end as 2. The others open
            // the dialogs that the steps below reject or cancel.
            ScriptedDialogs::Click(d, name);
            EXPECT_TRUE(d.isVisible()) << name;
        }
        // DelBtn is hidden in the chooser.
        EXPECT_FALSE(d.findChild<QPushButton *>("DelBtn")->isVisible());
        // Opens the search dialog, which the last queued step cancels.
        QTest::mouseClick(d.findChild<QToolButton *>("SearchButton"), Qt::LeftButton);
        EXPECT_GT(Shot(d, "AddOneForm-main").width(), 0);
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    dialogs.steps.push_back([](QDialog &editor) { editor.reject(); }); // the verse editor for a free text
    dialogs.steps.push_back([](QDialog &box) { box.reject(); });       // the separator's input box
    dialogs.steps.push_back([this](QDialog &target) {
        auto *list = target.findChild<QComboBox *>("SeparLst");
        EXPECT_EQ(list->count(), 1);
        // The separator added above is the only jump target offered.
        EXPECT_EQ(list->currentText(), QStr("Áldozás"));
        QTest::mouseClick(list, Qt::LeftButton);
        list->hidePopup();
        auto *count = target.findChild<QSpinBox *>("CntEd");
        // One Up step must leave the count at 1.
        QTest::keyClick(count, Qt::Key_Up);
        EXPECT_EQ(count->value(), 1);
        EXPECT_GT(Shot(target, "SelGotoTargetFrm").width(), 0);
        ScriptedDialogs::Click(target, "CancelBtn");
    });
    dialogs.steps.push_back([](QDialog &search) { ScriptedDialogs::Click(search, "CancelBtn"); });
    QTest::mouseClick(form->findChild<QPushButton *>("AdHocBtn"), Qt::LeftButton);
    // Entry 0 is the chooser, so entry 1 is the first nested dialog, the verse editor.
    EXPECT_EQ(dialogs.seen.at(1).substr(0, 11), "EditorForm ") << "the main window's verse editor";
    EXPECT_EQ(dialogs.seen.back(), "SearchForm Énekek keresése") << "the chooser's browser searches too";
    EXPECT_EQ(form->DiaLst().Items().GetCount(), 2) << "nothing added";
    // Only the picture and text buttons reach a file dialog.
    EXPECT_EQ(ui.ui.fileDialogs.size(), 2u);
}

TEST_F(MainAddOneTest, BrowserSearchButtonKeepsShowsAndDeletesTheHits)
{
    form->LstBtnClick(); // the store browser
    tLmrLst &browser = form->LmrLst();
    // Queues a step that searches for "uram", selects the given hit and leaves the search by the
    // given button. It then opens the search from the browser's own button.
    auto search = [&](const char *button, int row) {
        dialogs.steps.push_back([button, row](QDialog &d) {
            d.findChild<QLineEdit *>("Search1Ed")->setText("uram");
            ScriptedDialogs::Click(d, "SearchBtn");
            d.findChild<QWidget *>("FindPanel")->findChild<tDiaLst *>()->Logic().SelectSingle(row);
            ScriptedDialogs::Click(d, button);
        });
        QTest::mouseClick(browser.findChild<QToolButton *>("SearchButton"), Qt::LeftButton);
    };
    search("ListBtn", 0);
    EXPECT_TRUE(browser.Browser().ShowingSearchResults());
    EXPECT_EQ(browser.Items().GetCount(), 2) << "the two verses with \"Uram\"";

    // Hit 1 is verse 3. ShowBtn leaves the result list and shows that verse in its own store.
    search("ShowBtn", 1);
    EXPECT_FALSE(browser.Browser().ShowingSearchResults());
    EXPECT_EQ(browser.Items().GetTx(browser.Logic().ItemIndex()), Verse(2)) << "the verse shown in its store";

    search("ListBtn", 0);
    // ListBtn keeps the hits first, so that DelLstBtn has a kept list to delete.
    search("DelLstBtn", 0);
    EXPECT_FALSE(browser.Browser().ShowingSearchResults()) << "the kept list is gone";
}

// The search draws its hits in the profile's list font, also after the profile's list font changed.
TEST_F(MainAddOneTest, TheSearchHitsTakeTheProfilesListFont)
{
    form->LstBtnClick(); // the store browser
    // A second font set after the first search checks that a change made later is picked up.
    const std::pair<const char *, int> fonts[] = {{"Liberation Serif", 20}, {"Liberation Sans", 12}};
    for (const auto &[name, size] : fonts) {
        globals.SetListName(name);
        globals.SetListSize(size);
        dialogs.steps.push_back([name, size](QDialog &d) {
            const auto *panel = d.findChild<QWidget *>("FindPanel");
            // A missing panel or list is reported as a failure instead of being dereferenced.
            const tDiaLst *list = panel ? panel->findChild<tDiaLst *>() : nullptr;
            if (list) {
                EXPECT_EQ(StdStr(list->font().family()), name);
                EXPECT_EQ(list->font().pointSize(), size);
            } else {
                ADD_FAILURE() << "the hits are not in a slide list";
            }
            ScriptedDialogs::Click(d, "CancelBtn");
        });
        QTest::mouseClick(form->LmrLst().findChild<QToolButton *>("SearchButton"), Qt::LeftButton);
    }
    EXPECT_EQ(dialogs.seen, std::vector<std::string>(2, "SearchForm Énekek keresése"));
}

// The song-order editor's store browser searches as the window's own does: the kept hits show as the pseudo-store,
// its drop-down offers them, and a hit goes into the song order.
TEST_F(MainAddOneTest, TheSongOrderEditorsBrowserSearchesAndOffersTheKeptHits)
{
    SetRows({"Kezdet"});
    form->DiaLst().Logic().SelectSingle(0);
    // The search opened inside the editor is served by the second step, which keeps the hits with
    // ListBtn before control returns here.
    dialogs.steps.push_back([this](QDialog &d) {
        auto &browser = *d.findChild<tLmrLst *>("LmrLst");
        QTest::mouseClick(browser.findChild<QToolButton *>("SearchButton"), Qt::LeftButton);
        EXPECT_TRUE(browser.Browser().ShowingSearchResults());
        ASSERT_EQ(browser.Items().GetCount(), 2) << "the two verses with \"Uram\"";
        EXPECT_EQ(browser.Items().GetTx(0), Verse(1));
        d.resize(900, 520);
        EXPECT_GT(Shot(d, "AddForm-search").width(), 0);

        QTest::mouseClick(browser.findChild<QWidget *>("StoreSelector"), Qt::LeftButton);
        ASSERT_TRUE(browser.IsDropDownOpen());
        // The kept hits appear as the first row of the drop-down under this pseudo-store name.
        EXPECT_EQ(browser.Browser().TreeRowText(0), "(keresés eredménye)");
        browser.ToggleDropDown();

        // Row 1 of the hits is verse 3, which AddBtn puts after the current row.
        browser.Logic().SelectSingle(1);
        ScriptedDialogs::Click(d, "AddBtn");
        ScriptedDialogs::Click(d, "OkBtn");
    });
    dialogs.steps.push_back([](QDialog &search) {
        search.findChild<QLineEdit *>("Search1Ed")->setText("uram");
        ScriptedDialogs::Click(search, "SearchBtn");
        ScriptedDialogs::Click(search, "ListBtn");
    });
    QTest::mouseClick(form->findChild<QPushButton *>("EdBtn"), Qt::LeftButton);
    EXPECT_EQ(dialogs.seen.back(), "SearchForm Énekek keresése");
    const tTxList &rows = form->DiaLst().Items();
    ASSERT_EQ(rows.GetCount(), 2);
    EXPECT_EQ(rows.GetTx(1), Verse(2)) << "the second hit went in after the current row";
    // Hits kept inside the editor stay available to the main window after the editor closes.
    ASSERT_NE(form->SearchHits(), nullptr) << "the hits are kept for the window's own browser";
    EXPECT_EQ(form->SearchHits()->size(), 2u);
}

// An Alt the main window saw held still counts in its dialogs' store browsers: D alone opens the drop-down of the
// song-order editor and of the slide chooser.
TEST_F(MainAddOneTest, TheMainWindowsHeldAltReachesTheDialogsBrowsers)
{
    SetRows({"Kezdet"});
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Presses Alt with no release, so the main window still sees it held when the dialog opens.
    const auto holdAlt = [this] {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyPress(focus ? focus : form.get(), Qt::Key_Alt, Qt::AltModifier);
    };
    const auto plainD = [](QDialog &d) {
        auto &browser = *d.findChild<tLmrLst *>("LmrLst");
        // D is sent with no modifier; it opens the drop-down only because the Alt held in the main
        // window still counts.
        QTest::keyClick(static_cast<QWidget *>(browser.Surface()), Qt::Key_D);
        EXPECT_TRUE(browser.IsDropDownOpen()) << d.objectName().toStdString();
        browser.ToggleDropDown();
        ScriptedDialogs::Click(d, "CancelBtn");
    };
    dialogs.steps.push_back(plainD);
    holdAlt();
    QTest::mouseClick(form->findChild<QPushButton *>("EdBtn"), Qt::LeftButton);
    dialogs.steps.push_back(plainD);
    holdAlt();
    QTest::mouseClick(form->findChild<QPushButton *>("AdHocBtn"), Qt::LeftButton);
    // Both the song-order editor and the chooser were opened and closed once each.
    EXPECT_EQ(dialogs.seen.size(), 2u);
}

} // namespace
