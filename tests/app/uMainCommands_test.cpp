/*
 * Drives the real main window, with the demo song stores, a copy of the demo folder and the
 * projection window, through keys, clicks and menu items. It checks rows, the projected item,
 * files written and boxes shown. SetUp builds the globals, the form and its projection in that
 * order, and TearDown takes them apart in reverse. A scripted UI answers message boxes unless a
 * test installs its own. Keys go to the focused widget of the main window, and events are then
 * processed so queued commands run.
 */
#include "app/uMain.h"

#include "app/uMainMenu.h"
#include "core/uControlBase.h"
#include "core/uGlobals.h"
#include "display/uDiaLst.h"
#include "display/uFotoForm.h"
#include "display/uLmrLst.h"
#include "display/uSound.h"
#include "store/uTxTar.h"
#include "store/uTxTarLib.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <filesystem>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Plays nothing, so tests run without sound output.
struct SilentPlayer final : tSoundPlayer {
    void Open(const std::string &) override {}
    void Play() override {}
    void Close() override {}
};

// The demo folder under the source tree that LUMORA_SOURCE_DIR names.
const std::string kDemo = std::string(LUMORA_SOURCE_DIR) + "/resources/demo";

// The real main window with the demo song stores and the projection window; the demo song order is recent file 1.
class uMainCommandsTest : public ::testing::Test {
protected:
    ScriptedUiScope ui;
    TempDir dir;
    tGlobals globals;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<tProjektedForm> projection;
    std::string demoDia;

    void SetUp() override
    {
        // Settings go to a file in the temporary folder, so tests can check whether a close wrote
        // them.
        globals.SetRegistryFile(dir.path("registry.reg"));
        // The stores are loaded from the original demo folder; only the copy below is written to.
        tLoadedStores loaded = LoadAllStores({kDemo});
        globals.SetKotetList(std::make_shared<tKotetList>(std::move(loaded.List)));
        // A copy with its pictures and text files, so that saving does not touch the demo.
        std::filesystem::remove_all(dir.path("demo"));
        // The old copy is removed first because ClosePaths reruns SetUp with the same temporary
        // folder, and copying onto existing files without an overwrite option fails.
        std::filesystem::copy(kDemo, dir.path("demo"), std::filesystem::copy_options::recursive);
        demoDia = dir.path("demo/demo.dia");
        // Recent file 1 is the copy, so Ctrl+1 loads it and saves land in the temporary folder.
        globals.SetLastFile(1, demoDia);
        form = std::make_unique<TMainForm>(globals, std::make_unique<SilentPlayer>());
        // The projection window is created after the form and handed to it.
        projection = CreateProjektedForm(globals, form.get());
        form->SetProjection(projection.get());
        form->show();
        form->activateWindow();
        // Keys are sent to the focused widget, so the test stops here if the window never becomes
        // active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override
    {
        // The popup goes first, and the projection is detached before it is destroyed, so the form
        // never points at a destroyed window; the form is reset last.
        FreeMainPopup();
        form->SetProjection(nullptr);
        projection.reset();
        form.reset();
    }
    // A key as the operator presses it in the main window: to whatever has the focus there.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        // A focus outside the main window, or no focus at all, sends the key to the form itself.
        QTest::keyClick(focus && focus->window() == form.get() ? focus : form.get(), key, mods);
        QApplication::processEvents(); // queued commands run after the key handler
    }
    void LoadDemo()
    {
        Key(Qt::Key_1, Qt::ControlModifier);
        // The demo song order has 10 rows.
        ASSERT_EQ(Rows(), 10);
    }
    int Rows() { return form->DiaLst().Items().GetCount(); }
    int Row() { return form->DiaLst().Logic().ItemIndex(); }
    std::string Shown() const
    {
        const tTxBase *item = projection->Logic().CurrentItem();
        return item ? item->Name : "(none)";
    }
    // The rows visited by pressing Down from row 0 until the end, with key sent by press.
    std::vector<int> Walk(const std::function<void()> &press)
    {
        LoadDemo(); // afresh, with the jump's repeat count
        std::vector<int> rows{Row()};
        // Twelve presses cover the ten moves of the demo path; presses at the end that leave the
        // row unchanged add nothing.
        for (int i = 0; i < 12; ++i) {
            press();
            QApplication::processEvents();
            // A jump's target is shown a few timer ticks later; the ticks are run here, not waited for.
            while (form->Navigation().DelayedShowTicks() > 0)
                form->Navigation().Tick();
            // Only changes are kept, so a press that leaves the row where it is does not count.
            if (Row() != rows.back())
                rows.push_back(Row());
        }
        return rows;
    }
    QAction *Item(QMenu *menu, const QString &caption)
    {
        // Returns the first action whose caption matches exactly, ampersand included.
        for (QAction *a : menu->findChildren<QAction *>())
            if (a->text() == caption)
                return a;
        ADD_FAILURE() << "no menu item " << caption.toStdString();
        return nullptr;
    }
};

TEST_F(uMainCommandsTest, DemoSongOrderStepsWithTheDefaultKeysFromEveryWindow)
{
    LoadDemo();
    EXPECT_EQ(Row(), 1) << "the first slide after the opening separator";
    EXPECT_EQ(Shown(), "RME: Boldogasszony Anyánk/1., R") << "a pair";
    Key(Qt::Key_Down);
    // Down moves over both halves of a pair, from row 1 to row 3.
    EXPECT_EQ(Row(), 3) << "over both halves of the pair";
    EXPECT_EQ(Shown(), "2.");
    Key(Qt::Key_Up);
    EXPECT_EQ(Row(), 1);
    Key(Qt::Key_PageDown); // next song
    // After Page Down, the projection shows the item of the current row.
    EXPECT_EQ(projection->Logic().CurrentItem(), form->DiaLst().Items().GetTx(Row()));
    EXPECT_GE(Row(), 3);

    const std::vector<int> main = Walk([this] { Key(Qt::Key_Down); });
    EXPECT_EQ(main, (std::vector<int>{1, 3, 5, 6, 7, 8, 5, 6, 7, 8, 9})) << "the jump at row 8 goes back once";
    // Return, and Down sent to the projection or the photo window, must all give the same path as
    // Down in the main window.
    EXPECT_EQ(Walk([this] { Key(Qt::Key_Return); }), main);
    EXPECT_EQ(Walk([this] { QTest::keyClick(projection.get(), Qt::Key_Down); }), main) << "projection window";
    // A photo window parented on the form passes its keys on as well.
    tFotoForm foto(form.get());
    EXPECT_EQ(Walk([&foto] { QTest::keyClick(&foto, Qt::Key_Down); }), main) << "photo window";
}

TEST_F(uMainCommandsTest, SpaceStepsUntilTheTypeAheadSearchStarts)
{
    LoadDemo();
    // With an empty search text, Space steps like Down, from row 1 to row 3.
    Key(Qt::Key_Space);
    EXPECT_EQ(Row(), 3);
    QTest::keyClick(projection.get(), Qt::Key_Space);
    EXPECT_GT(Row(), 3) << "from the projection window too";
    // Once letters are typed, Space becomes part of the search text instead of stepping.
    QTest::keyClicks(projection.get(), "Me");
    QTest::keyClick(projection.get(), Qt::Key_Space);
    EXPECT_EQ(form->DiaLst().Logic().SearchText(), "Me ") << "the typed letter is not also a command";
}

TEST_F(uMainCommandsTest, TheOpenStoreDropDownKeepsItsKeys)
{
    form->ShowStoreList();
    // With the store drop-down open, Down and K stay with it: no step and no type-ahead.
    form->LmrLst().ToggleDropDown();
    ASSERT_TRUE(form->LmrLst().IsDropDownOpen());
    const int row = form->LmrLst().Logic().ItemIndex();
    Key(Qt::Key_Down);
    Key(Qt::Key_K);
    EXPECT_EQ(form->LmrLst().Logic().ItemIndex(), row) << "no step";
    EXPECT_EQ(form->LmrLst().Logic().SearchText(), "") << "no type-ahead in the list";
}

TEST_F(uMainCommandsTest, AltBindingsWinOverTheButtonsMnemonics)
{
    LoadDemo();
    // Alt+T projects (a binding); the projection button's caption also says Alt+T ("Ve&títés").
    Key(Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(projection->Logic().Projecting());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(projection->Logic().Projecting());
    // Three tabs, so Alt+3 has a tab to select; Ctrl+Tab from tab 3 wraps to tab 1.
    form->SetTabCount(3);
    Key(Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(form->Tabs().CurrentTab(), 3);
    Key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(form->Tabs().CurrentTab(), 1);
    Key(Qt::Key_X, Qt::ControlModifier);
    // Ctrl+X marks the current row skipped, unless the row cannot be skipped.
    EXPECT_TRUE(form->DiaLst().Items().GetSkipped(Row()) || !form->DiaLst().Items().IsSkippable(Row()));
}

TEST_F(uMainCommandsTest, ButtonsGiveTheFocusBackToTheList)
{
    LoadDemo();
    // The focus is moved to a button first, so the check shows that the click gives it back to the
    // list's surface.
    form->findChild<QPushButton *>("ProjBtn")->setFocus();
    QTest::mouseClick(form->findChild<QPushButton *>("NextBtn"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(form->DiaLst().Surface()));
    form->findChild<QPushButton *>("ProjBtn")->setFocus();
    QTest::mouseClick(form->findChild<QPushButton *>("ProjBtn"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(form->DiaLst().Surface()));
}

TEST_F(uMainCommandsTest, DropDownMenusAndTheirAdaptiveButtons)
{
    LoadDemo();
    auto *saveBtn = form->findChild<QPushButton *>("SaveDiaBtn");
    EXPECT_EQ(saveBtn->text(), "Me&ntés");
    const QByteArray before = TempDir::read(demoDia).c_str();
    // The file is removed so that its presence after the save shows it was written.
    QFile::remove(QString::fromStdString(demoDia));
    form->SetModified(true);
    // The save drop-down is used three times with Felülírás; afterwards the save button takes that
    // item's caption and the tab is no longer modified.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(form->findChild<QPushButton *>("SaveDownBtn"), Qt::LeftButton);
        ASSERT_NE(form->DropDownMenu(), nullptr);
        Item(form->DropDownMenu(), "&Felülírás")->trigger();
    }
    EXPECT_EQ(saveBtn->text(), "&Felülírás");
    EXPECT_TRUE(TempDir::exists(demoDia)) << "the song order's own file was written";
    EXPECT_FALSE(form->Tabs().Modified());

    QTest::mouseClick(form->findChild<QPushButton *>("PicDownBtn"), Qt::LeftButton);
    const bool kotta = globals.GetShowKotta();
    // The Kotta item flips the globals' show-kotta flag.
    Item(form->DropDownMenu(), "Kotta")->trigger();
    EXPECT_NE(globals.GetShowKotta(), kotta);

    QTest::mouseClick(form->findChild<QPushButton *>("LoadDownBtn"), Qt::LeftButton);
    QMenu *load = form->DropDownMenu();
    EXPECT_NE(Item(load, "&1. demo"), nullptr) << "the recent file";
    // The empty song order item clears the rows and the file name without a question, since
    // nothing was modified.
    Item(load, "Üres éne&krend")->trigger();
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(form->Tabs().Modified());
    EXPECT_EQ(form->Tabs().FileName(), "");
    EXPECT_TRUE(ui.ui.shown.empty()) << "an unmodified song order is let go without a question";
}

TEST_F(uMainCommandsTest, PopupMainMenuAndListPopups)
{
    LoadDemo();
    form->ShowMainPopup(form->mapToGlobal(QPoint(200, 200)));
    ASSERT_NE(MainPopup(), nullptr);
    QMenu *menu = MainPopup()->Menu();
    // Előre in the popup steps like Down, from row 1 to row 3.
    Item(menu, "&Előre")->trigger();
    EXPECT_EQ(Row(), 3);
    // Énekrend opens a list menu of the song order's rows; triggering a row projects it.
    Item(menu, "Ének&rend")->trigger();
    QMenu *list = MainPopup()->ListMenu();
    ASSERT_NE(list, nullptr);
    QAction *row = Item(list, "Könyörgés");
    ASSERT_NE(row, nullptr);
    row->trigger();
    EXPECT_EQ(Shown(), "Könyörgés");

    // Hidden stores do not shift the store a "full lists" item opens.
    ASSERT_GE(globals.KotetCount(), 3);
    // The popup is rebuilt after the flags change, so its store items follow them.
    globals.SetLmrFlags(0, 0);
    RebuildMainPopup();
    form->ShowMainPopup(form->mapToGlobal(QPoint(200, 200)));
    const std::string second = (*globals.KotetList())[1]->Name;
    Item(MainPopup()->Menu(), QString::fromStdString(second))->trigger();
    EXPECT_EQ(form->LmrLst().Browser().StoreIndex(), 1);
    ASSERT_NE(MainPopup()->ListMenu(), nullptr);
    QAction *first = MainPopup()->ListMenu()->actions().value(0);
    ASSERT_NE(first, nullptr);
}

// A message box that, while it is open, presses the end button again and a step key, then answers.
class ReentrantUi final : public tUiServices {
public:
    // Runs inside MessageBox before the answer is given, so the window gets input while a question
    // is open.
    std::function<void()> whileOpen;
    std::deque<int> answers;
    std::vector<std::string> shown;
    int MessageBox(const std::string &text, const std::string &, int flags) override
    {
        shown.push_back(text);
        // ClosePaths clears this callback from inside itself, so a nested box does not run it
        // again.
        if (whileOpen)
            whileOpen();
        // When the answers run out, the box gives the default result for its flags.
        if (answers.empty())
            return DefaultMessageResult(flags);
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    // The save dialog is answered with the name it proposes.
    std::string SaveFileDialog(const tFileDialogSpec &spec) override { return spec.Folder + spec.FileName; }
};

TEST_F(uMainCommandsTest, ClosePaths)
{
    struct Case {
        const char *what;
        int answer;
        bool closes;
        bool saved;
    } cases[] = {
        {"save", MsgResult::Yes, true, true},
        {"don't save", MsgResult::No, true, false},
        {"cancel", MsgResult::Cancel, false, false},
    };
    for (const Case &c : cases) {
        // Calling TearDown and SetUp by hand gives each case a fresh form and demo copy.
        TearDown();
        SetUp();
        LoadDemo();
        // Both files are removed so that their presence afterwards shows what the close wrote.
        QFile::remove(QString::fromStdString(demoDia));
        QFile::remove(QString::fromStdString(dir.path("registry.reg")));
        form->SetModified(true);
        ReentrantUi boxes;
        boxes.answers = {c.answer};
        boxes.whileOpen = [&] {
            boxes.whileOpen = nullptr;
            form->close(); // a second close during the close
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), Qt::Key_Down);
            QTest::mouseClick(form->findChild<QPushButton *>("NextBtn"), Qt::LeftButton);
            QApplication::processEvents();
        };
        tUiServicesScope scope(boxes);
        Key(Qt::Key_V, Qt::AltModifier); // the end button's binding
        // One box: the nested close asked nothing more.
        EXPECT_EQ(boxes.shown.size(), 1u) << c.what;
        EXPECT_EQ(form->isVisible(), !c.closes) << c.what;
        EXPECT_EQ(TempDir::exists(demoDia), c.saved) << c.what;
        // Settings are written only when the close goes through.
        EXPECT_EQ(TempDir::exists(dir.path("registry.reg")), c.closes) << c.what << ": settings written";
        EXPECT_EQ(form->CloseBusy(), c.closes) << c.what;
        if (!c.closes) {
            Key(Qt::Key_Down);
            EXPECT_EQ(Row(), 3) << "the key and the click during the close did nothing; keys work again after it";
        }
    }
}

// Closing with a settings folder that takes no new file: the settings cannot be written, and an error box says
// which file and why (the close goes on).
TEST_F(uMainCommandsTest, ClosingOnAReadOnlySettingsFolderShowsTheErrorBox)
{
    const std::string file = dir.path("cfg/registry.reg");
    globals.SetRegistryFile(file);
    // A first save creates the folder and the file before the folder is made read-only.
    ASSERT_TRUE(globals.SaveToRegistry());
    ReadOnlyFolder readOnly(dir.path("cfg"));
    // Skips on systems where the folder cannot be made read-only.
    if (!readOnly.Ready())
        GTEST_SKIP() << readOnly.Why();
    form->close();
    EXPECT_FALSE(form->isVisible());
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(ui.ui.shown[0].caption, "Hiba történt!");
    EXPECT_EQ(ui.ui.shown[0].text, "A beállítások mentése nem sikerült, a módosítások a program következő "
                                   "indításakor elvesznek!\n" + globals.LastRegistryError());
    // rfind from position 0 checks that the error text starts with the file name and a newline.
    EXPECT_EQ(globals.LastRegistryError().rfind(file + "\n", 0), 0u) << "the box names the settings file";
}

TEST_F(uMainCommandsTest, ProjectorPcClosesWithoutQuestionsOrSettings)
{
    // Started as the projector PC, the close asks nothing and writes no settings file, even with a
    // modified song order.
    globals.StartAs(PcRole::Projector);
    form->SetModified(true);
    form->close();
    EXPECT_TRUE(ui.ui.shown.empty());
    EXPECT_FALSE(TempDir::exists(dir.path("registry.reg")));
}

} // namespace
