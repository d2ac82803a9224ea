// The main window's song-order editor button: the editor works on clones of the song order's rows; OK hands its
// rows, current row and display properties to the song order, Cancel asks first and drops its clones.
#include "app/uAdd.h"
#include "app/uMain.h"

#include "display/uDiaLst.h"
#include "tests/app/MainFormFixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Adds a queue of scripted dialog steps to the main-form fixture. Names turns a row list into its
// names, so whole lists can be compared in one check.
class MainEdBtnTest : public MainFormFixture {
protected:
    // Each queued step handles the next modal dialog that opens, and steps are taken from the
    // front. Tests check afterwards that the queue is empty and, through seen, which dialogs
    // appeared.
    ScriptedDialogs dialogs;

    // Reads the rows by index from 0 to GetCount, so an empty list gives an empty vector.
    std::vector<std::string> Names(const tTxList &rows) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < rows.GetCount(); ++i)
            names.push_back(rows.GetTx(i)->Name);
        return names;
    }
    // Finds the button by its object name and clicks it with the mouse, so the button's own signal
    // path runs rather than a direct call.
    void ClickEdBtn() { QTest::mouseClick(form->findChild<QPushButton *>("EdBtn"), Qt::LeftButton); }
};

using Names_t = std::vector<std::string>;

} // namespace

// Trace: rows a, b, c with row 1 current. The editor removes "b", which leaves a, c with index 1
// now on "c". OK must carry over that list, that index, the font size and the row objects
// themselves.
TEST_F(MainEdBtnTest, OkHandsTheEditedRowsToTheSongOrder)
{
    SetRows({"a", "b", "c"});
    form->DiaLst().Logic().SetItemIndex(1);
    // Keeps the first row's address so the editor's first row can be shown to be a different
    // object.
    const tTxBase *original = form->DiaLst().Items().GetTx(0);
    std::vector<const tTxBase *> edited;
    // The step runs while the editor is modal, so every check of its state happens here, before OK
    // closes it.
    dialogs.steps.push_back([&](QDialog &d) {
        auto &add = static_cast<tAddForm &>(d);
        tDiaLstLogic &order = add.DiaLst().Logic();
        EXPECT_EQ(Names(order.Items()), (Names_t{"a", "b", "c"}));
        EXPECT_NE(order.Items().GetTx(0), original) << "the editor works on clones";
        EXPECT_EQ(order.ItemIndex(), 1);
        EXPECT_TRUE(order.IsSelected(1));
        ScriptedDialogs::Click(d, "SubBtn"); // "b" goes, "c" becomes current
        // Written straight into the dialog's properties, to show that they reach the navigation's
        // song-order properties.
        add.Props.FontSize = 40;
        // Collected after the removal and before OK, so edited holds the two surviving rows in
        // their order.
        for (int i = 0; i < order.Items().GetCount(); ++i)
            edited.push_back(order.Items().GetTx(i));
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ClickEdBtn();
    ASSERT_TRUE(dialogs.steps.empty());
    EXPECT_EQ(dialogs.seen, std::vector<std::string>{"AddForm Énekrend módosítása"});
    const tTxList &rows = form->DiaLst().Items();
    EXPECT_EQ(Names(rows), (Names_t{"a", "c"}));
    EXPECT_EQ(rows.GetTx(0), edited[0]) << "the dialog's objects move over, not copies";
    EXPECT_EQ(rows.GetTx(1), edited[1]);
    // Index 1 still points at a row after the removal, and Shown confirms that it is "c".
    EXPECT_EQ(form->DiaLst().Logic().ItemIndex(), 1);
    EXPECT_EQ(Shown(), "c");
    EXPECT_EQ(form->Navigation().SongOrderProps.FontSize, 40);
    EXPECT_TRUE(form->Tabs().Modified());
    // No message box is raised on the OK path.
    EXPECT_TRUE(ui.ui.shown.empty());
}

// The first step adds a separator so that Cancel has a change to throw away. The first answer
// declines the question, and the second confirms it.
TEST_F(MainEdBtnTest, CancelAsksAndLeavesTheSongOrder)
{
    SetRows({"a", "b"});
    form->DiaLst().Logic().SetItemIndex(0);
    const std::vector<const tTxBase *> before{form->DiaLst().Items().GetTx(0), form->DiaLst().Items().GetTx(1)};
    int clearedWith = -1;
    dialogs.steps.push_back([&](QDialog &d) {
        // The separator button opens a dialog of its own, which takes the second queued step while
        // this step is still running.
        ScriptedDialogs::Click(d, "SeparBtn");
        ui.ui.answers = {MsgResult::Cancel, MsgResult::Ok};
        ScriptedDialogs::Click(d, "CancelBtn");
        EXPECT_TRUE(d.isVisible()) << "kept open after the question was declined";
        // Taken before the closing Cancel, because the list outlives the dialog until the caller
        // empties it.
        tTxList &rows = static_cast<tAddForm &>(d).DiaLst().Items();
        ScriptedDialogs::Click(d, "CancelBtn");
        // The caller empties the dialog's list after the run, freeing the clones.
        auto wired = rows.OnDeleted;
        // The wrapper keeps the list's existing handler and calls it, so the list's own cleanup
        // still runs. A negative index is taken as the whole-list notice, and the count at that
        // moment is recorded.
        rows.OnDeleted = [&, wired](tTxList &list, int index) {
            if (index < 0)
                clearedWith = list.GetCount();
            wired(list, index);
        };
    });
    dialogs.steps.push_back([](QDialog &d) {
        ScriptedDialogs::Type(d, "ValueEd", "új");
        ScriptedDialogs::Click(d, "OkBtn");
    });
    ClickEdBtn();
    ASSERT_TRUE(dialogs.steps.empty());
    // Two questions are expected, one for each Cancel click.
    ASSERT_EQ(ui.ui.shown.size(), 2u);
    EXPECT_EQ(ui.ui.shown[0].text, "Eldobhatjuk a módosításokat?");
    EXPECT_EQ(clearedWith, 0);
    const tTxList &rows = form->DiaLst().Items();
    // The same objects and a count of 2 show that the separator never reached the song order.
    EXPECT_EQ(rows.GetTx(0), before[0]);
    EXPECT_EQ(rows.GetTx(1), before[1]);
    EXPECT_EQ(rows.GetCount(), 2);
    EXPECT_FALSE(form->Tabs().Modified());
}

TEST_F(MainEdBtnTest, AutomaticSaveWritesTheNamedSongOrderAfterOk)
{
    // The automatic save needs both the setting and a file name for the song order.
    globals.SetAutoSave(true);
    SetRows({"a"});
    const std::string file = dir.path("rend.dia");
    form->SetFileName(file);
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "OkBtn"); });
    form->ExecCommand(20); // the editor's hot-key command clicks the button
    // Lets queued events run before the file is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialogs.steps.empty());
    ASSERT_TRUE(TempDir::exists(file));
    EXPECT_NE(TempDir::read(file).find("a"), std::string::npos);
}

// The whole road of an edited verse: the song-order editor, the verse editor on a copy, the how-to-save dialog,
// and the private store file written with the new text and title.
TEST_F(MainEdBtnTest, AVerseEditedInTheEditorIsSavedIntoItsStore)
{
    // A private store with a temp-dir file name, holding one song with one verse. The song order
    // points at that verse object itself, not a clone.
    auto stores = std::make_shared<tKotetList>();
    auto store = std::make_unique<tKotet>();
    store->Name = "Saját";
    store->ShortName = "S";
    store->Private = true;
    store->FileName = dir.path("sajat.lmr");
    tVers *song = store->AddVers(std::make_unique<tVers>("Dal"));
    auto verse = std::make_unique<tVersszak>();
    verse->Name = "1.";
    verse->Lines = {"Első sor"};
    verse->SetId(7);
    tVersszak *edited = song->AddVersszak(std::move(verse));
    stores->push_back(std::move(store));
    globals.SetKotetList(stores);
    form->DiaLst().Items().Add(edited);
    form->Tabs().SaveTabState();
    form->DiaLst().Logic().SetItemIndex(0);

    dialogs.steps.push_back([](QDialog &add) {
        // The selection is set through the logic, not with the mouse, so UpdateButtons is called
        // by hand to bring the buttons in line with it.
        add.findChild<tDiaLst *>("DiaLst")->Logic().SelectSingle(0);
        static_cast<tAddForm &>(add).UpdateButtons();
        // Opens the verse editor, which takes the second step. The how-to-save dialog then takes
        // the third.
        ScriptedDialogs::Click(add, "ModStrBtn");
        ScriptedDialogs::Click(add, "OkBtn");
    });
    dialogs.steps.push_back([](QDialog &editor) {
        auto *title = editor.findChild<QLineEdit *>("NamEd");
        EXPECT_EQ(title->text().toStdString(), "Dal");
        title->setText("Dal 2");
        QWidget *box = editor.findChild<QWidget *>("EditBox");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, "!");
        ScriptedDialogs::Click(editor, "OkBtn");
    });
    dialogs.steps.push_back([](QDialog &howToSave) { ScriptedDialogs::Click(howToSave, "PrivatSaveBtn"); });
    ClickEdBtn();
    ASSERT_TRUE(dialogs.steps.empty());
    EXPECT_EQ(dialogs.seen.size(), 3u);
    EXPECT_EQ(edited->Lines, std::vector<std::string>{"Első sor!"});
    EXPECT_EQ(song->Name, "Dal 2");
    // The verse object is unchanged, so the edits landed in place in the store.
    EXPECT_EQ(form->DiaLst().Items().GetTx(0), edited) << "the song order keeps the store's verse";
    // The whole file is compared byte for byte, with CRLF line ends. The id set on the verse above
    // reappears in it.
    EXPECT_EQ(TempDir::read(dir.path("sajat.lmr")),
              "NSaját\r\nRS\r\nP\r\n\r\n>Dal 2\r\n/1.\r\n#00000007\r\n Első sor!\r\n");
    EXPECT_TRUE(ui.ui.shown.empty());
}
