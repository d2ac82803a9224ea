/*
 * Tests the whole main window with a real projection form connected to it. It covers the named
 * widgets and caption, the stepping buttons, the profile-driven tab bar, list switching, pending
 * jumps, settings propagation, panel layout, resize logging, the error panel and the restoring of
 * the stored window place. CountingPlayer counts Open calls, so a test can tell whether music was
 * restarted. SetUp connects the projection after both windows exist; TearDown gives the form a
 * null projection before destroying the projection and then the form.
 */
#include "app/uMain.h"

#include "core/uGlobals.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"
#include "display/uSound.h"
#include "store/uDiaWriter.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Counts only Open calls, through a counter owned by the fixture.
struct CountingPlayer final : tSoundPlayer {
    int *opened;
    explicit CountingPlayer(int *count) : opened(count) {}
    void Open(const std::string &) override { ++*opened; }
    void Play() override {}
    void Close() override {}
};

class uMainTest : public ::testing::Test {
protected:
    ScriptedUiScope ui;
    TempDir dir;
    tGlobals globals;
    int opened = 0;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<tProjektedForm> projection;

    void SetUp() override
    {
        form = std::make_unique<TMainForm>(globals, std::make_unique<CountingPlayer>(&opened));
        projection = CreateProjektedForm(globals, form.get());
        form->SetProjection(projection.get());
    }
    void TearDown() override
    {
        // Disconnect first so the form never holds a pointer to a destroyed projection.
        form->SetProjection(nullptr);
        projection.reset();
        form.reset();
    }
    // A new free text; the song order it is added to owns it.
    static tLiteral *Text(const std::string &name)
    {
        auto *text = new tLiteral;
        text->Name = name;
        text->Lines = {name + " első sora"};
        return text;
    }
    // Returns "(none)" when nothing is projected.
    std::string Shown() const
    {
        const tTxBase *item = projection->Logic().CurrentItem();
        return item ? item->Name : "(none)";
    }
    void Click(const char *button) { QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton); }
};

TEST_F(uMainTest, NamedComponentsAndCaption)
{
    for (const char *name : {"DiaLst", "LmrLst", "DiaTabs", "ScrBox", "ErrorPanel", "LstPanel", "ProjektPanel",
                             "MainSplitter", "FxxPanel", "BtnPanel", "F1Btn", "F12Lbl", "NextBtn", "PrevSongBtn",
                             "LoadDiaBtn", "LstBtn", "EndBtn"})
        EXPECT_NE(form->findChild<QObject *>(name), nullptr) << name;
    // Each function-key label carries its key number in its Tag property.
    EXPECT_EQ(form->findChild<QLabel *>("F3Lbl")->property("Tag").toInt(), 3);
    // With no file, the caption shows the version.
    EXPECT_EQ(form->windowTitle(), "Lumora \u2013 0.1");
    form->SetFileName("/dia/vasárnap.dia");
    form->SetModified(true);
    EXPECT_EQ(form->windowTitle(), "Lumora * vasárnap");
    form->SetModified(false);
    EXPECT_EQ(form->windowTitle(), "Lumora \u2013 vasárnap");
}

// Next and Prev move the list and the projection together; the projection's next line is the
// following row's first line, and stepping past the last row changes nothing.
TEST_F(uMainTest, ButtonsStepThroughTheSongOrderOnTheProjection)
{
    tTxList &rows = form->DiaLst().Items();
    for (const char *name : {"Első", "Második", "Harmadik"})
        rows.Add(Text(name));
    form->ShowDia(0);
    EXPECT_EQ(Shown(), "Első");
    Click("NextBtn");
    EXPECT_EQ(Shown(), "Második");
    EXPECT_EQ(projection->Logic().NextLine(), "Harmadik első sora");
    Click("NextBtn");
    Click("NextBtn");
    EXPECT_EQ(Shown(), "Harmadik") << "past the end nothing changes";
    Click("PrevBtn");
    EXPECT_EQ(Shown(), "Második");
    EXPECT_EQ(form->DiaLst().Logic().ItemIndex(), 1);
}

// A settings change hands the current row to the projection again as a new object. The 5000 ms
// countdown keeps its deadline, and the sound opened once is not opened again.
TEST_F(uMainTest, ASettingsChangeRepresentsTheRowWithoutRestartingItsSoundOrCountdown)
{
    globals.SetUseSound(true);
    tTxList &rows = form->DiaLst().Items();
    rows.Add(Text("Időzített"));
    rows.Add(Text("Következő"));
    rows.SetForwardMSec(0, 5000);
    rows.SetSoundFile(0, dir.write("zene.wav", "RIFF"));
    rows.SetSoundMode(0, tSoundMode::Play);
    projection->Logic().SetProjecting(true);
    form->ShowDia(0);
    ASSERT_EQ(opened, 1);
    const uint64_t deadline = form->Navigation().ForwardDeadline();
    ASSERT_NE(deadline, 0u);
    const tTxBase *before = projection->Logic().CurrentItem();
    globals.SetFotoFormUsage(1); // any change re-applies the settings
    EXPECT_NE(projection->Logic().CurrentItem(), before) << "the row was handed over again";
    EXPECT_EQ(Shown(), "Időzített");
    EXPECT_EQ(form->Navigation().ForwardDeadline(), deadline);
    EXPECT_EQ(opened, 1) << "the music goes on";
}

// Two lists in the profile give three tab-bar entries counting "+". Tab 2 is loaded from its
// start-up file and captioned with the file's base name.
TEST_F(uMainTest, TabCountFromTheProfileLoadsStartUpFilesAndYesSavesARemovedTab)
{
    tTxList order;
    order.Add(Text("Bevonulás"));
    const std::string file = dir.path("vasarnap.dia");
    ASSERT_TRUE(SaveDia(file, order, {}, {}).Ok());
    // The rows of a standalone tTxList are freed by hand with FreeItem.
    FreeItem(order.GetTx(0));
    globals.BeginUpdate();
    globals.SetNDiaLists(2);
    globals.SetDiaListFile(2, file);
    globals.EndUpdate();
    auto *bar = form->findChild<QTabBar *>("DiaTabs");
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabText(1), "&2. vasarnap");
    ASSERT_EQ(form->Tabs().Tab(2).List.GetCount(), 1);

    form->SelectTab(2);
    form->DiaLst().Items().Add(Text("Kivonulás"));
    form->SetModified(true);
    ui.ui.answers = {MsgResult::Yes};
    ui.ui.fileAnswers = {{file}}; // Yes saves through the save dialog
    // Shrinking to one list asks once about the changed tab 2; Yes saves it through the scripted
    // save dialog to the same file.
    globals.SetNDiaLists(1);
    ASSERT_EQ(ui.ui.shown.size(), 1u);
    EXPECT_EQ(bar->count(), 2);
    tTxList reread;
    LoadDia(file, reread, {}, {}, dir.path());
    ASSERT_EQ(reread.GetCount(), 2) << "the removed tab was saved while it was shown";
    EXPECT_EQ(reread.GetTx(1)->Name, "Kivonulás");
    for (int i = 0; i < reread.GetCount(); ++i)
        FreeItem(reread.GetTx(i));
}

// By default there is one real tab and the "+" entry, and the bar is hidden; three tabs show it.
// Choosing "+" adds tab 4 and selects it, and stepping forward from 4 wraps to 1.
TEST_F(uMainTest, TabBarFollowsTheTabsAndAddsOneOnPlusNew)
{
    auto *bar = form->findChild<QTabBar *>("DiaTabs");
    EXPECT_EQ(bar->count(), 2);
    EXPECT_TRUE(bar->isHidden()) << "one song order and tabs not always wanted";
    form->SetTabCount(3);
    ASSERT_EQ(bar->count(), 4);
    EXPECT_EQ(bar->tabText(2), "&3.");
    EXPECT_EQ(bar->tabText(3), "+ (új)");
    EXPECT_FALSE(bar->isHidden());
    bar->setCurrentIndex(3);
    EXPECT_EQ(bar->count(), 5);
    EXPECT_EQ(form->Tabs().CurrentTab(), 4);
    form->StepTab(true);
    EXPECT_EQ(form->Tabs().CurrentTab(), 1);
}

// A jump target waiting for the timer belongs to the rows it was found in: a song order loaded or a tab switched
// to in the meantime shows its own current row, not the old target's row number.
TEST_F(uMainTest, AWaitingJumpTargetIsDroppedWhenTheVisibleSongOrderIsReplaced)
{
    tTxList other;
    for (const char *name : {"Új 0", "Új 1", "Új 2"})
        other.Add(Text(name));
    const std::string file = dir.path("masik.dia");
    ASSERT_TRUE(SaveDia(file, other, {}, {}).Ok());
    struct Case {
        const char *what;
        std::function<void()> replace;
    };
    const std::vector<Case> cases{
        {"switching to another tab",
         [&] {
             form->SetTabCount(2);
             for (int i = 0; i < other.GetCount(); ++i)
                 form->Tabs().Tab(2).List.Add(Text(other.GetTx(i)->Name));
             form->SelectTab(2);
         }},
        {"loading a song order", [&] { form->LoadDia(file, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from one cleared tab.
        form->SetTabCount(1);
        form->ClearTab(0);
        tTxList &rows = form->DiaLst().Items();
        rows.Add(new tTxSeparator("Cél"));
        rows.Add(Text("Régi 1"));
        rows.Add(Text("Régi 2"));
        rows.Add(new tTxGoto("Cél"));
        // The rows are stored in the tab record before the replacement, so switching away from the
        // tab keeps them.
        form->Tabs().SaveTabState();
        // Row 3 is the jump, which leaves a target waiting for the timer instead of showing it at
        // once.
        form->ShowDia(3);
        ASSERT_GT(form->Navigation().DelayedShowTicks(), 0);
        c.replace();
        // Enough ticks for the old target to fire had it been kept; the new list still shows its
        // own row 0.
        for (int i = 0; i < tMainNavigation::kDelayTicks; ++i)
            form->Navigation().Tick();
        EXPECT_EQ(Shown(), "Új 0");
        EXPECT_EQ(form->DiaLst().Logic().ItemIndex(), 0);
        // Clearing the changed flag keeps the next case and TearDown from asking to save.
        form->SetModified(false);
    }
    for (int i = 0; i < other.GetCount(); ++i)
        FreeItem(other.GetTx(i));
}

// Switching lists with the list button cancels the waiting jump at once.
TEST_F(uMainTest, AWaitingJumpTargetIsDroppedWhenTheListButtonSwitchesLists)
{
    tTxList &rows = form->DiaLst().Items();
    rows.Add(new tTxSeparator("Cél"));
    rows.Add(Text("Régi 1"));
    rows.Add(new tTxGoto("Cél"));
    form->ShowDia(2);
    ASSERT_GT(form->Navigation().DelayedShowTicks(), 0);
    form->LstBtnClick();
    EXPECT_EQ(form->Navigation().DelayedShowTicks(), 0);
    form->SetModified(false);
}

// The list button swaps the song-order list for the store browser, hiding the tab bar with it, and
// a second click swaps back.
TEST_F(uMainTest, TheListButtonSwitchesToTheStoreBrowserAndBack)
{
    form->show();
    Click("LstBtn");
    EXPECT_TRUE(form->DiaLst().isHidden());
    EXPECT_FALSE(form->LmrLst().isHidden());
    EXPECT_TRUE(form->findChild<QTabBar *>("DiaTabs")->isHidden());
    Click("LstBtn");
    EXPECT_FALSE(form->DiaLst().isHidden());
    EXPECT_TRUE(form->LmrLst().isHidden());
}

TEST_F(uMainTest, TheProjectionButtonArmsAndCancelsForwarding)
{
    tTxList &rows = form->DiaLst().Items();
    rows.Add(Text("Időzített"));
    rows.SetForwardMSec(0, 3000);
    form->ShowDia(0);
    EXPECT_EQ(form->Navigation().ForwardDeadline(), 0u) << "not projecting";
    Click("ProjBtn");
    EXPECT_TRUE(projection->Logic().Projecting());
    EXPECT_NE(form->Navigation().ForwardDeadline(), 0u);
    Click("ProjBtn");
    EXPECT_FALSE(projection->Logic().Projecting());
    EXPECT_EQ(form->Navigation().ForwardDeadline(), 0u);
}

// Each case applies one setting on the same form and checks the widget or list logic that should
// follow; the changes build on one another.
TEST_F(uMainTest, SettingsChangesReachTheWidgets)
{
    auto hidden = [this](const char *name) { return form->findChild<QWidget *>(name)->isHidden(); };
    tDiaLstLogic &order = form->DiaLst().Logic();
    struct Case {
        const char *what;
        std::function<void()> change;
        std::function<bool()> holds;
    } cases[] = {
        {"Scroll-Lock hiding shows its button", [&] { globals.SetHideOnScrollLock(true); },
         [&] { return !hidden("HideBtn"); }},
        {"no song list, no button", [&] { globals.SetUseSongLst(false); }, [&] { return hidden("SongLstBtn"); }},
        {"a photo window brings its button", [&] { globals.SetFotoFormUsage(1); }, [&] { return !hidden("FotoBtn"); }},
        {"hidden function keys", [&] { globals.SetHideFxx(true); }, [&] { return hidden("FxxPanel"); }},
        {"plain list titles", [&] { globals.SetIndentedLst(false); },
         [&] { return order.TitleFormat() == tTitleFormat::tfFullTitle; }},
        {"no double slides", [&] { globals.SetUseDblDia(false); }, [&] { return !order.DoubleSlides(); }},
        {"list limits", [&] { globals.SetLstLimit1(35); }, [&] { return order.LstLimit1() == 35; }},
        {"limit markers only above 1", [&] { globals.SetUseLstLimit(1); }, [&] { return !order.ShowLimits(); }},
        {"tabs always", [&] { globals.SetAlwaysDiaTabs(true); }, [&] { return !hidden("DiaTabs"); }},
        {"no type-ahead search", [&] { globals.SetLstSearch(false); }, [&] { return !order.SearchEnabled(); }},
        {"list font size", [&] { globals.SetListSize(14); }, [&] { return form->DiaLst().font().pointSize() == 14; }},
    };
    for (const Case &c : cases) {
        c.change();
        EXPECT_TRUE(c.holds()) << c.what;
    }
}

// A stored width of 300 is applied; 20 is below thirty and leaves the panel at 300.
TEST_F(uMainTest, AStoredListWidthBelowThirtyIsIgnored)
{
    form->resize(1000, 600);
    form->show();
    QWidget *panel = form->findChild<QWidget *>("LstPanel");
    globals.SetDiaLstSplit(300);
    EXPECT_EQ(panel->width(), 300);
    globals.SetDiaLstSplit(20);
    EXPECT_EQ(panel->width(), 300);
}

// A new profile's stored width is below 140, so the first show sizes the panel itself. Later
// settings changes leave that width alone, and the file buttons fit inside it.
TEST_F(uMainTest, ANewProfilesListPanelTakesAThirdOfTheWindowAndKeepsIt)
{
    ASSERT_LT(globals.GetDiaLstSplit(), 140) << "a new profile has no usable width";
    form->resize(780, 560);
    form->show();
    QWidget *panel = form->findChild<QWidget *>("LstPanel");
    EXPECT_EQ(panel->width(), 300);
    globals.SetListSize(globals.Profil().ListSize + 2);
    EXPECT_EQ(panel->width(), 300) << "another settings change leaves the width alone";
    const int loadRight = form->findChild<QWidget *>("SaveDownBtn")->geometry().right();
    EXPECT_LE(loadRight, panel->width()) << "the file buttons fit";
}

// A window larger than the monitor's available area is fitted into it on first show.
TEST_F(uMainTest, TheFirstShowFitsTheWindowOnItsMonitor)
{
    const QRect monitor = form->screen()->availableGeometry();
    form->resize(monitor.width() + 40, monitor.height() + 40);
    form->show();
    EXPECT_TRUE(monitor.contains(form->frameGeometry())) << form->width() << " x " << form->height();
}

// Static storage, because the message handler installed below is a capture-less lambda that cannot
// reach test locals.
std::vector<std::string> &ResizeLog()
{
    static std::vector<std::string> lines;
    return lines;
}

// Each resize of the window is logged as its resizing step, around the standard handling, with the application's
// minimised mark.
TEST_F(uMainTest, EachResizeIsLoggedAsTheResizingStep)
{
    form->resize(800, 520);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    bool appMinimized = false;
    form->AppMinimized = [&] { return appMinimized; };
    ResizeLog().clear();
    // Only the resize lines are kept; the previous handler is put back after the two resizes.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.startsWith("MainForm.Resizing") || text == "MainForm.OnResize")
                ResizeLog().push_back(text.toStdString());
        });
    form->resize(820, 540);
    QCoreApplication::processEvents();
    appMinimized = true;
    form->resize(840, 560);
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_EQ(ResizeLog(), (std::vector<std::string>{"MainForm.Resizing: normal/appnorm", "MainForm.OnResize",
                                                     "MainForm.Resizing -- end", "MainForm.Resizing: normal/appmini",
                                                     "MainForm.OnResize", "MainForm.Resizing -- end"}));
}

// An error text shows in the visible error panel.
TEST_F(uMainTest, ErrorsShowInTheErrorPanel)
{
    form->show();
    form->ShowError("Túl sok egymást követő ugrás!");
    auto *panel = form->findChild<QLabel *>("ErrorPanel");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), "Túl sok egymást követő ugrás!");
}

} // namespace

// The window comes back where it was closed and maximised when it was; a rectangle never saved centres it.
TEST_F(uMainTest, TheStoredPlaceAndStateAreApplied)
{
    struct Case {
        tRect rect;
        int32_t state;
        QRect expected; // empty: centred on the screen
        bool maximised;
    };
    const Case cases[] = {
        {{100, 50, 700, 450}, 0, QRect(100, 50, 600, 400), false},
        {{100, 50, 700, 450}, 2, QRect(100, 50, 600, 400), true},
        {{}, 0, QRect(), false},
    };
    for (const Case &c : cases) {
        tGlobals stored;
        stored.Windows().MainRect = c.rect;
        stored.Windows().MainState = c.state;
        TMainForm placed(stored, std::make_unique<CountingPlayer>(&opened));
        if (c.expected.isEmpty())
            EXPECT_LE((placed.geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center())
                          .manhattanLength(),
                      2)
                << "centred";
        else
            EXPECT_EQ(placed.geometry(), c.expected);
        EXPECT_EQ(bool(placed.windowState() & Qt::WindowMaximized), c.maximised);
    }
}
