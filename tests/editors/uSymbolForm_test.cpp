/*
 * Tests the symbol picker: which code points can be picked, the recent list, the row table that a
 * scan shrinks to the rows a font draws, per-script coverage against the font's metrics, the
 * dialog driven by scripted steps, and the scan thread racing the GUI thread. Each row holds ten
 * code points, row r starting at 10·r, and a row stays when the font draws any of them.
 * SymbolState resets the rows, the scan thread and the quick symbols around each test, because
 * that state outlives a test. Dialog tests queue steps in ScriptedDialogs, which run on the dialog
 * that SelectSymbol opens.
 */
#include "editors/uSymbolForm.h"

#include "core/uRoutines.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Every row back and the default symbols, so that no test sees what another left.
struct SymbolState {
    SymbolState()
    {
        // Stopped before the reset, so that a running scan cannot shrink the table after it is
        // filled again.
        StopSymbThread();
        SymbolRows().Reset();
        SetDefaultSymbols(QuickSymbols());
    }
    ~SymbolState()
    {
        StopSymbThread();
        SymbolRows().Reset();
        SetDefaultSymbols(QuickSymbols());
    }
};

// The scan with a font that draws only the code points from..to.
void ScanDrawing(char32_t from, char32_t to)
{
    // Never asked to stop, so the scan visits every row.
    std::stop_source never;
    SymbolRows().Scan([=](char32_t cp) { return cp >= from && cp <= to; }, never.get_token());
}

QString Cell(QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

QString Header(QTableView *grid, int row)
{
    return grid->model()->headerData(row, Qt::Vertical).toString();
}

QString Text(QDialog &d, const char *name)
{
    return d.findChild<QLabel *>(name)->text();
}

} // namespace

// Control characters, a surrogate, 0xFFFF, anything past 0xFFFF and negatives are refused;
// SymbolText is empty exactly for those.
TEST(SymbolForm, OnlyPrintableCodePointsUpTo0xFFFFArePickable)
{
    const struct {
        int32_t cp;
        bool pickable;
    } cases[] = {{' ', true},    {'A', true},     {8230, true},   {0xFFFD, true}, {0, false},       {9, false},
                 {31, false},    {127, false},    {0xD800, false}, {0xFFFF, false}, {0x10000, false}, {-5, false}};
    for (const auto &c : cases) {
        EXPECT_EQ(IsPickableSymbol(c.cp), c.pickable) << c.cp;
        EXPECT_EQ(SymbolText(c.cp).empty(), !c.pickable) << c.cp;
    }
    EXPECT_EQ(SymbolText(8230), "…");
}

// The list holds nine: the chosen one moves to the front, a new one pushes the ninth out, and one
// already listed is not repeated.
TEST(SymbolForm, RecentListMovesTheChosenToTheFront)
{
    const tQuickSymbols start{1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct {
        const char *name;
        int32_t chosen;
        tQuickSymbols after;
    } cases[] = {
        {"third moves up", 3, {3, 1, 2, 4, 5, 6, 7, 8, 9}},
        {"first stays", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"new drops the ninth", 42, {42, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"the ninth comes first once", 9, {9, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto &c : cases) {
        tQuickSymbols recent = start;
        PushRecentSymbol(recent, c.chosen);
        EXPECT_EQ(recent, c.after) << c.name;
    }
}

TEST(SymbolRows, ScanRemovesRowsTheFontCannotDraw)
{
    SymbolState state;
    int count = 0;
    // Nothing changed since the reset, so there is nothing to take yet.
    EXPECT_FALSE(SymbolRows().TakeChanged(count));
    // From 30 to 199 the font draws rows 3 through 19 (30/10 = 3, 199/10 = 19), which is 17 rows.
    ScanDrawing(30, 199); // rows 3 .. 19
    EXPECT_EQ(SymbolRows().Count(), 17);
    EXPECT_EQ(SymbolRows().RowAt(0), 3);
    EXPECT_EQ(SymbolRows().RowAt(16), 19);
    EXPECT_EQ(SymbolRows().RowAt(17), -1) << "past the table";
    ASSERT_TRUE(SymbolRows().TakeChanged(count));
    EXPECT_EQ(count, 17);
    // The change flag is cleared by the first take.
    EXPECT_FALSE(SymbolRows().TakeChanged(count)) << "taken once";
}

TEST(SymbolRows, AStopRequestEndsTheScan)
{
    SymbolState state;
    std::stop_source stop;
    int asked = 0;
    // The stop comes after 100 questions, all answered "not drawn", so only the few rows asked
    // about so far can go.
    SymbolRows().Scan(
        [&](char32_t) {
            if (++asked == 100)
                stop.request_stop();
            return false;
        },
        stop.get_token());
    EXPECT_GT(SymbolRows().Count(), tSymbolRows::InitialCount - 20);
}

namespace {

// The grid's font as the scan asks it.
QFont ScanFont()
{
    QFont font("Helvetica");
    font.setPixelSize(16);
    return font;
}

// Whether the font's metrics show each code point up to 0xFFFF, asked on a thread of its own as the scan asks.
std::vector<bool> ShownByMetrics()
{
    // One entry per code point from 0 to 0xFFFF.
    std::vector<bool> shown(0x10000);
    std::thread([&shown] {
        const QFontMetrics metrics(ScanFont());
        for (char32_t cp = 0; cp <= 0xFFFF; ++cp)
            shown[cp] = IsPickableSymbol(static_cast<int32_t>(cp)) && metrics.inFontUcs4(cp);
    }).join();
    return shown;
}

} // namespace

// Asked one script at a time, with the font engines let go in between, the fonts answer as the metrics of the
// grid's font do for every code point (the scan's result is unchanged, and so is a cache it left).
TEST(ScriptCoverage, AnswersAsTheFontsMetricsForEveryCodePoint)
{
    const std::vector<bool> expected = ShownByMetrics();
    std::vector<bool> shown(0x10000);
    std::thread([&shown] {
        tScriptCoverage coverage(ScanFont());
        std::stop_source never;
        for (char32_t cp = 0; cp <= 0xFFFF; ++cp)
            shown[cp] = coverage.Shows(cp, never.get_token());
    }).join();
    // Guards that the comparison is not empty: 'A' is drawn and 0x0007 is refused.
    ASSERT_TRUE(expected['A']);
    ASSERT_FALSE(expected[0x0007]);
    int differing = 0;
    for (char32_t cp = 0; cp <= 0xFFFF; ++cp)
        differing += shown[cp] != expected[cp];
    EXPECT_EQ(differing, 0);
}

// A stop while a script is asked answers "shown", so that the stopped scan keeps the row; the next question asks
// the script again.
TEST(ScriptCoverage, AStopLeavesTheScriptToBeAskedAgain)
{
    const std::vector<bool> expected = ShownByMetrics();
    // The first pickable code point from the space on that the metrics do not show.
    char32_t missing = 0x20;
    while (missing <= 0xFFFF && (expected[missing] || !IsPickableSymbol(static_cast<int32_t>(missing))))
        ++missing;
    ASSERT_LE(missing, 0xFFFFu) << "some pickable code point no font draws";
    std::thread([missing] {
        tScriptCoverage coverage(ScanFont());
        std::stop_source stopped;
        stopped.request_stop();
        // Stopped while asking, it answers "shown", so the row is kept.
        EXPECT_TRUE(coverage.Shows(missing, stopped.get_token()));
        std::stop_source never;
        // The stopped answer was not kept: asked again without a stop, the real answer comes back.
        EXPECT_FALSE(coverage.Shows(missing, never.get_token()));
        // A code point that cannot be picked is refused before the fonts are asked, stop or not.
        EXPECT_FALSE(coverage.Shows(0x0007, stopped.get_token())) << "not pickable: never asked";
    }).join();
}

class SymbolPicker : public ::testing::Test {
protected:
    // Built before the dialogs and destroyed after them, so the reset also follows the dialog's
    // end.
    SymbolState state;
    ScriptedDialogs dialogs;
};

TEST_F(SymbolPicker, OkAtOnceGivesASpaceAndCancelNothing)
{
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "OkBtn"); });
    // OK with nothing chosen gives the space the dialog starts with; the space then heads the
    // recent list.
    EXPECT_EQ(SelectSymbol(), 32);
    EXPECT_EQ(RecentSymbols()[0], 32);
    const tQuickSymbols before = RecentSymbols();
    dialogs.steps.push_back([](QDialog &d) { ScriptedDialogs::Click(d, "CancelBtn"); });
    // Cancel gives 0.
    EXPECT_EQ(SelectSymbol(), 0);
    EXPECT_EQ(RecentSymbols(), before) << "cancel changes nothing";
    EXPECT_EQ(dialogs.seen.front(), "SymbolForm Szimbólumok");
}

TEST_F(SymbolPicker, AfterTheScanTheFirstRowStartsAt30WithTheSpaceChosen)
{
    // Every row from 3 on stays, so row 0 of the grid is the one starting at 30.
    ScanDrawing(30, 0xFFFF);
    dialogs.steps.push_back([](QDialog &d) {
        auto *grid = d.findChild<QTableView *>("SymbGrid");
        EXPECT_EQ(Header(grid, 0), "30");
        EXPECT_EQ(grid->currentIndex().row(), 0);
        // Column 2 of that row is 30 + 2 = 32, the space.
        EXPECT_EQ(grid->currentIndex().column(), 2);
        EXPECT_EQ(Cell(grid, 0, 2), " ");
        // Column 5 is 35, '#', and column 0 is 30, a control character.
        EXPECT_EQ(Cell(grid, 0, 5), "#");
        EXPECT_EQ(Cell(grid, 0, 0), "") << "a control character is not drawn";
        EXPECT_EQ(Text(d, "CharPanel"), " ");
        // A cell chosen with the mouse becomes the symbol.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 5)).center());
        EXPECT_EQ(Text(d, "CharPanel"), "#");
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_EQ(SelectSymbol(), '#');
}

TEST_F(SymbolPicker, GridFollowsTheScanAndRowsPastTheTableStayEmpty)
{
    dialogs.steps.push_back([](QDialog &d) {
        auto &form = static_cast<TSymbolForm &>(d);
        auto *grid = d.findChild<QTableView *>("SymbGrid");
        // Before any scan, the grid shows every row of the table.
        EXPECT_EQ(grid->model()->rowCount(), tSymbolRows::InitialCount);
        auto *timer = d.findChild<QTimer *>("Tmr");
        EXPECT_TRUE(timer->isActive() && timer->interval() == 1000) << "the grid looks every second";
        // Code points above 65535 are never shown.
        for (int column = 6; column < 10; ++column)
            EXPECT_EQ(Cell(grid, 6553, column), "") << column;

        // 0x41..0x5A is 65..90, so rows 6 to 9 stay: four rows.
        ScanDrawing(0x41, 0x5A); // rows 6 .. 9 stay
        EXPECT_EQ(grid->model()->rowCount(), tSymbolRows::InitialCount) << "until the timer looks";
        // The table has shrunk to four rows while the model still counts the old rows, so row 100
        // has no code points behind it.
        EXPECT_EQ(Cell(grid, 100, 5), "") << "a row past the shrunken table draws empty";
        EXPECT_EQ(Header(grid, 100), "");
        EXPECT_EQ(grid->model()->flags(grid->model()->index(100, 5)), Qt::NoItemFlags);
        grid->setCurrentIndex(grid->model()->index(100, 5));
        // A cell with no flags does not change the choice, which stays the space.
        EXPECT_EQ(form.Chosen(), 32) << "and cannot be chosen";

        // The timer's slot is called directly, not waited for.
        form.TmrTimer();
        EXPECT_EQ(grid->model()->rowCount(), 4);
        // Row 6 starts at 60, and its column 5 is 65, 'A'.
        EXPECT_EQ(Header(grid, 0), "60");
        EXPECT_EQ(Cell(grid, 0, 5), "A");
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    EXPECT_EQ(SelectSymbol(), 0);
}

TEST_F(SymbolPicker, ModBtnStoresTheChosenAsAQuickSymbol)
{
    dialogs.steps.push_back([](QDialog &d) {
        auto *mod = d.findChild<QPushButton *>("ModBtn");
        EXPECT_FALSE(mod->isEnabled()) << "until a place is chosen";
        for (int i = 1; i <= 9; ++i)
            EXPECT_FALSE(d.findChild<QRadioButton *>(QString("Ena%1").arg(i))->isChecked());
        EXPECT_EQ(Text(d, "Fix5"), "–");
        QTest::mouseClick(d.findChild<QLabel *>("Fix9"), Qt::LeftButton); // "…"
        EXPECT_EQ(Text(d, "CharPanel"), "…");
        // Choosing a place enables ModBtn, which writes the chosen symbol into that quick slot.
        ScriptedDialogs::Click(d, "Ena2");
        EXPECT_TRUE(mod->isEnabled());
        ScriptedDialogs::Click(d, "ModBtn");
        EXPECT_EQ(Text(d, "Fix2"), "…");
        // A recent symbol is chosen by a click as well.
        QTest::mouseClick(d.findChild<QLabel *>("Last1"), Qt::LeftButton);
        EXPECT_EQ(Text(d, "CharPanel"), QStr(SymbolText(RecentSymbols()[0])));
        QTest::mouseClick(d.findChild<QLabel *>("Fix2"), Qt::LeftButton);
        ScriptedDialogs::Click(d, "OkBtn");
    });
    EXPECT_EQ(SelectSymbol(), 8230);
    // Index 1 is the second slot, Ena2.
    EXPECT_EQ(QuickSymbols()[1], 8230);
    EXPECT_EQ(RecentSymbols()[0], 8230);
}

TEST_F(SymbolPicker, DoubleClickOnAQuickSymbolChoosesIt)
{
    dialogs.steps.push_back([](QDialog &d) { QTest::mouseDClick(d.findChild<QLabel *>("Fix3"), Qt::LeftButton); });
    EXPECT_EQ(SelectSymbol(), 338);
}

// The scan thread against the GUI thread reading the same rows; run under ThreadSanitizer as well.
TEST(SymbThread, StartsStopsAndRestartsWhileTheGridReads)
{
    SymbolState state;
    StartSymbThread();
    // Stopping right away must work whether or not the scan has begun.
    StopSymbThread(); // at once, mid-scan or before it began
    EXPECT_FALSE(SymbThreadRunning());

    StartSymbThread();
    StartSymbThread(); // a running scan is stopped before the new one starts
    TSymbolForm form;
    int reads = 0;
    int count = 0;
    // The cap of 2 000 000 reads ends the loop even if the scan never finishes.
    while (SymbThreadRunning() && reads < 2000000) {
        for (int i = 0; i < 50; ++i)
            reads += SymbolRows().RowAt(i) >= 0;
        // The timer and TakeChanged read the rows on this thread while the scan thread shrinks
        // them.
        form.TmrTimer();
        SymbolRows().TakeChanged(count);
    }
    StopSymbThread();
    EXPECT_FALSE(SymbThreadRunning());
    const int rows = SymbolRows().Count();
    // The scan ran to its end, so rows 0 to 2, all below 30, were removed.
    EXPECT_LT(rows, tSymbolRows::InitialCount) << "control characters at least are gone";
    EXPECT_EQ(SymbolRows().RowAt(0), 3) << "the first row starts at 30";
}

TEST_F(SymbolPicker, PictureOfThePicker)
{
    // 30 to 0x2FF keeps rows 3 through 76.
    ScanDrawing(30, 0x2FF);
    dialogs.steps.push_back([](QDialog &d) {
        static_cast<TSymbolForm &>(d).TmrTimer();
        QTest::mouseClick(d.findChild<QLabel *>("Fix9"), Qt::LeftButton);
        const QImage image = d.grab().toImage();
        const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath() + "/lumora-editor");
        QDir().mkpath(folder);
        image.save(folder + "/symbol-picker.png");
        int dark = 0;
        // Every second pixel in each direction is sampled; a lightness below 100 counts as dark.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                dark += image.pixelColor(x, y).lightness() < 100;
        EXPECT_GT(dark, 500) << "characters are drawn";
        ScriptedDialogs::Click(d, "CancelBtn");
    });
    SelectSymbol();
}
