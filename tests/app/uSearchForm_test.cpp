#include "app/uSearchForm.h"

#include "core/uControlBase.h"
#include "core/uPaths.h"
#include "core/uProfil.h"
#include "display/uCanvas.h"
#include "display/uDiaLst.h"
#include "platform/uUiServices.h"
#include "store/uTxTar.h"
#include "store/uTxTarLib.h"
#include "tests/support/DrawnColours.h"
#include "tests/support/EventCounter.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/XvfbRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

tKotetList Stores(int songs, const std::string &firstLine = "Mint a szép híves patakra")
{
    tKotetList list;
    auto store = std::make_unique<tKotet>();
    store->Name = "Énektár";
    store->ShortName = "ÉT";
    for (int s = 0; s < songs; ++s) {
        tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(s + 1) + ". ének"));
        auto verse = std::make_unique<tVersszak>();
        verse->Name = "1";
        verse->Lines = {firstLine, "A szarvas kívánkozik"};
        song->AddVersszak(std::move(verse));
    }
    list.push_back(std::move(store));
    return list;
}

template <class T> T *Child(QWidget &form, const char *name) { return form.findChild<T *>(name); }

// Three songs, each with a line of its own.
tKotetList Psalms()
{
    tKotetList list;
    auto store = std::make_unique<tKotet>();
    store->Name = "Zsoltárok";
    store->ShortName = "Zs";
    const char *const lines[] = {"Mint a szép híves patakra", "Te benned bíztunk eleitől fogva",
                                 "Áldjad, én lelkem, az Urat"};
    for (const char *line : lines) {
        tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(store->VersCount() + 1) + ". zsoltár"));
        auto verse = std::make_unique<tVersszak>();
        verse->Name = "1";
        verse->Lines = {line};
        song->AddVersszak(std::move(verse));
    }
    list.push_back(std::move(store));
    return list;
}

// A key pressed where the focus is, as the operator presses it.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

void Type(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, text);
}

// The hit list: the slide list in its panel.
tDiaLst *HitList(QWidget &form)
{
    auto *panel = Child<QWidget>(form, "FindPanel");
    return panel ? panel->findChild<tDiaLst *>() : nullptr;
}

// The rows' texts as the hit list shows them.
std::vector<std::string> Rows(QWidget &form)
{
    std::vector<std::string> rows;
    tDiaLstLogic &list = HitList(form)->Logic();
    for (int i = 0; i < list.Count(); ++i)
        rows.push_back(list.RowText(i));
    return rows;
}

// How many pixel lines of the picture show the colour, also a little shaded: the height of a row marked in it.
int LinesIn(const QImage &image, QColor colour)
{
    constexpr int kShade = 16;
    auto near = [&](QColor c) {
        return std::abs(c.red() - colour.red()) <= kShade && std::abs(c.green() - colour.green()) <= kShade &&
               std::abs(c.blue() - colour.blue()) <= kShade;
    };
    int lines = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y))) {
                ++lines;
                break;
            }
    return lines;
}

// The dialog as the operator sees it, drawn and saved under name in the screenshot folder.
void Photograph(QWidget &form, const QString &name)
{
    const QImage shot = form.grab().toImage();
    EXPECT_GT(DrawnColours(shot), 8u);
    const QString folder = qEnvironmentVariable("LUMORA_SHOTS", QDir::tempPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/" + name));
}

// The three psalms in a search dialog, and the list it hands over.
class tPsalmsDialog {
protected:
    const tKotetList stores = Psalms();
    tSearchForm form{stores, {3}};
    tVersszak *const firstPsalm = stores[0]->GetVers(0)->GetVersszak(0);
    tVersszak *const lastPsalm = stores[0]->GetVers(2)->GetVersszak(0);
    tSearchHits hits;

    // A list kept from an earlier search: the first psalm.
    void KeepFirstPsalm() { hits = std::make_unique<std::vector<tVersszak *>>(std::vector<tVersszak *>{firstPsalm}); }
};

// How the operator goes into a panel of the search dialog: a click, the label's Alt key or the Tab key.
enum class tEnter { Click, Label, Tab };

struct tPanelCase {
    const char *name;
    bool terms; // the left panel (the terms); otherwise the right one (the hits)
    tEnter enter;
};

void PrintTo(const tPanelCase &c, std::ostream *os) { *os << c.name; }

} // namespace

TEST(SearchForm, StoppedMidSearchKeepsHitsAndOnlyCancelStops)
{
    const tKotetList stores = Stores(50);
    tSearchForm form(stores, {3});
    Child<QLineEdit>(form, "Search1Ed")->setText("  szarvas ");
    int steps = 0;
    form.OnSearchStep = [&](int) {
        ++steps;
        EXPECT_TRUE(form.Searching());
        EXPECT_FALSE(Child<QPushButton>(form, "SearchBtn")->isEnabled());
        EXPECT_TRUE(Child<QPushButton>(form, "CancelBtn")->isEnabled());
        EXPECT_FALSE(HitList(form)->isEnabled());
        EXPECT_TRUE(HitList(form)->Logic().Updating()) << "the hit list is not drawn while the search runs";
        if (steps == 10) {
            form.reject(); // Escape / close: refused while searching
            EXPECT_TRUE(form.Searching());
            EXPECT_EQ(form.result(), 0);
            QTest::mouseClick(Child<QPushButton>(form, "CancelBtn"), Qt::LeftButton);
            EXPECT_FALSE(form.Searching());
        }
        return true;
    };
    form.SearchBtnClick();
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(form.Hits().size(), 9u) << "the songs searched before the stop";
    EXPECT_EQ(Child<QLineEdit>(form, "Search1Ed")->text(), "szarvas");
    EXPECT_TRUE(Child<QPushButton>(form, "SearchBtn")->isEnabled());
    EXPECT_EQ(Child<QLabel>(form, "PercentLbl")->text(), "9");
    tDiaLst &list = *HitList(form);
    EXPECT_TRUE(list.isEnabled());
    EXPECT_FALSE(list.Logic().Updating());
    EXPECT_EQ(list.Logic().Count(), 9);
    EXPECT_EQ(list.Logic().ItemIndex(), 0) << "the first hit is current";
}

TEST(SearchForm, BetweenForcesWholeWordsAndNothingGivenIsAnError)
{
    const tKotetList stores = Stores(2);
    tSearchForm form(stores, {3});
    ScriptedUiScope scope;
    form.SearchBtnClick();
    ASSERT_EQ(scope.ui.shown.size(), 1u);
    EXPECT_EQ(scope.ui.shown[0].text, "Semmit nem adott meg!?");

    QTest::mouseClick(Child<QPushButton>(form, "More1Btn"), Qt::LeftButton);
    Child<QCheckBox>(form, "Case1Ck")->setChecked(true);
    Child<QRadioButton>(form, "Between1Btn")->setChecked(true);
    EXPECT_TRUE(Child<QCheckBox>(form, "Word1Ck")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(form, "Word2Ck")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(form, "Case2Ck")->isChecked());
    Child<QCheckBox>(form, "Case1Ck")->setChecked(false);
    EXPECT_FALSE(Child<QCheckBox>(form, "Case2Ck")->isChecked());
    Child<QRadioButton>(form, "Or1Btn")->setChecked(true);
    EXPECT_TRUE(Child<QCheckBox>(form, "Word2Ck")->isEnabled());
}

TEST(SearchForm, ExecuteHandsHitsToTheBrowserAndScreenshot)
{
    const tKotetList stores = Stores(3);
    tSearchForm form(stores, {3});
    tSearchHits hits;
    // button: the button clicked with the row current; none: a double click on the row.
    auto run = [&](const char *button, int row) {
        QTimer::singleShot(0, [&, button, row] {
            QTest::mouseClick(Child<QPushButton>(form, "More1Btn"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(form, "More2Btn"), Qt::LeftButton);
            Child<QLineEdit>(form, "Search1Ed")->setText("patakra");
            form.SearchBtnClick();
            tDiaLst &list = *HitList(form);
            if (!button) {
                // A double click arrives as a click and then the double click itself.
                const QPoint at = list.Logic().RowRect(row).center();
                QTest::mouseClick(list.Surface(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list.Surface(), Qt::LeftButton, {}, at);
                return;
            }
            list.Logic().SelectSingle(row);
            if (std::string(button) == "ListBtn")
                Photograph(form, "search.png");
            QTest::mouseClick(Child<QPushButton>(form, button), Qt::LeftButton);
        });
        return form.Execute(hits);
    };
    EXPECT_EQ(run("ListBtn", 0), tSearchForm::ListKept);
    ASSERT_TRUE(hits);
    EXPECT_EQ(hits->size(), 3u);
    EXPECT_EQ(run("ShowBtn", 2), tSearchForm::ShowOne);
    ASSERT_TRUE(hits);
    EXPECT_EQ(*hits, (std::vector<tVersszak *>{stores[0]->GetVers(2)->GetVersszak(0)}));
    EXPECT_EQ(run(nullptr, 1), tSearchForm::ShowOne) << "a double click on a hit shows it";
    ASSERT_TRUE(hits);
    EXPECT_EQ(*hits, (std::vector<tVersszak *>{stores[0]->GetVers(1)->GetVersszak(0)}));
    EXPECT_EQ(run("DelLstBtn", 0), tSearchForm::NoList);
    EXPECT_FALSE(hits);
}

// The first opening, in a real X session (on the offscreen platform the test runs itself again under Xvfb): the
// longest hit of the bundled stores, a song title with its first line, shows whole, and so do the terms.
TEST(SearchForm, FirstOpeningShowsTheHitsWhole)
{
    if (QGuiApplication::platformName() != "xcb") {
        const tXvfbRun run = RunTestUnderXvfb("SearchForm.FirstOpeningShowsTheHitsWhole");
        ASSERT_TRUE(run.started) << "no Xvfb";
        EXPECT_TRUE(run.Passed()) << run.output.toStdString();
        return;
    }
    const tKotetList stores = LoadAllStores({std::string(LUMORA_SOURCE_DIR) + "/resources/demo"}).List;
    tSearchForm form(stores, {});
    tSearchHits hits;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kLoadedWaitMs));
        Child<QLineEdit>(form, "Search1Ed")->setText(QStr("tündöklő"));
        form.SearchBtnClick();
        QCoreApplication::processEvents();
        tDiaLst &list = *HitList(form);
        ASSERT_EQ(list.Logic().Count(), 1);
        // The hit's last piece, its first line, drawn whole inside the list.
        tRecordingCanvas canvas(list.Surface()->size());
        list.Logic().PaintRows(canvas);
        const std::vector<tCanvasCall> texts = canvas.Calls(tCanvasOp::Text);
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(texts.back().name.endsWith(QStr("tündöklő csillaga,)"))) << StdStr(texts.back().name);
        EXPECT_LT(texts.back().rect.right(), list.Surface()->width())
            << "the dialog opened at " << form.width() << "x" << form.height();
        for (const char *name : {"Search1Ed", "Word1Ck", "Case1Ck", "SearchBtn", "ClrBtn", "CancelBtn"}) {
            const QWidget *w = Child<QWidget>(form, name);
            EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name;
        }
        Photograph(form, "search-first-opening.png");
        form.reject();
    });
    EXPECT_EQ(form.Execute(hits), tSearchForm::Cancelled);
}

// A second search whose hits are as wide as the first one's keeps the side bar under the hit list while it runs:
// the dialog is not laid out and drawn again without the bar and once more with it.
TEST(SearchForm, ASecondSearchKeepsTheSideBarOfWideHits)
{
    // A first line wider than the hit list of a small monitor at 20 points.
    const tKotetList stores =
        Stores(200, "Mint a szép híves patakra a szarvas kívánkozik, lelkem úgy óhajt Istenére, és hozzá fohászkodik");
    tSearchForm form(stores, {3});
    form.SetListFont(QFont(QStringLiteral("Liberation Sans"), 20));
    tSearchHits hits;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, kLoadedWaitMs));
        Child<QLineEdit>(form, "Search1Ed")->setText(QStr("szarvas"));
        form.SearchBtnClick();
        tDiaLst &list = *HitList(form);
        auto *bar = list.findChild<QScrollBar *>("SideScrollBar");
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->isVisible(); }, kLoadedWaitMs))
            << "the hits are wider than the list";
        tEventCounter hides(QEvent::Hide);
        bar->installEventFilter(&hides);
        form.SearchBtnClick();
        ASSERT_EQ(list.Logic().Count(), 200);
        // The new hits drawn, and the bar following what they need.
        ASSERT_TRUE(QTest::qWaitFor([&list] { return list.Logic().ContentWidth() > 0; }, kLoadedWaitMs));
        QCoreApplication::processEvents();
        EXPECT_EQ(hides.count, 0);
        EXPECT_TRUE(bar->isVisible());
        form.reject();
    });
    EXPECT_EQ(form.Execute(hits), tSearchForm::Cancelled);
}

// The hits are drawn in the profile's list font: at the largest size the settings offer the rows stand well taller
// than at the profile's default size, and taller than a line in the dialog's own font.
TEST(SearchForm, HitRowsAreDrawnInTheListFont)
{
    const tKotetList stores = Psalms();
    const int defaultSize = tProfil().ListSize;
    constexpr int largeSize = 20;
    int dialogLine = 0;
    // The height of the current hit's marked row as drawn, with the list font at size.
    auto markedRow = [&](int size) {
        const QFont font(QStringLiteral("Liberation Sans"), size);
        tSearchForm form(stores, {3});
        form.SetListFont(font);
        dialogLine = QFontMetrics(form.font()).height();
        tSearchHits hits;
        int height = 0;
        QTimer::singleShot(0, [&] {
            Child<QLineEdit>(form, "Search1Ed")->setText("a");
            form.SearchBtnClick();
            QCoreApplication::processEvents();
            auto *panel = Child<QWidget>(form, "FindPanel");
            const QImage shot = panel->grab().toImage();
            EXPECT_GT(DrawnColours(shot), 8u) << "the hits are drawn";
            height = LinesIn(shot, panel->palette().color(QPalette::Highlight));
            Photograph(form, QString("search-list-size-%1.png").arg(size));
            if (const tDiaLst *list = HitList(form)) {
                EXPECT_EQ(list->font().family(), font.family());
                EXPECT_EQ(list->font().pointSize(), size);
            } else {
                ADD_FAILURE() << "the hits are not in a slide list";
            }
            form.reject();
        });
        EXPECT_EQ(form.Execute(hits), tSearchForm::Cancelled);
        return height;
    };
    const int normal = markedRow(defaultSize);
    const int large = markedRow(largeSize);
    EXPECT_GT(normal, 0);
    EXPECT_GT(large, normal * 3 / 2) << "at size " << largeSize << " against " << defaultSize;
    EXPECT_GT(large, dialogLine);
}

class SearchFormPanels : public ::testing::TestWithParam<tPanelCase>, protected tPsalmsDialog {
protected:
    // Goes into the panel from the other one, as the case says.
    void Enter(const tPanelCase &c)
    {
        switch (c.enter) {
        case tEnter::Click:
            if (c.terms) {
                QTest::mouseClick(Child<QLineEdit>(form, "Search1Ed"), Qt::LeftButton);
            } else {
                tDiaLst &list = *HitList(form);
                QTest::mouseClick(list.Surface(), Qt::LeftButton, {}, list.Logic().RowRect(0).center());
            }
            break;
        case tEnter::Label: // "Keresési &feltételek:" and "&Találatok:"
            Press(c.terms ? Qt::Key_F : Qt::Key_T, Qt::AltModifier);
            break;
        case tEnter::Tab: // the hit list is last in the tab order, the first term first
            Press(c.terms ? Qt::Key_Tab : Qt::Key_Backtab, c.terms ? Qt::NoModifier : Qt::ShiftModifier);
            break;
        }
    }
};

// Enter does what the panel the operator is in is for: in the terms it searches (also after a search, which
// moved the focus to the hits), in the hits it keeps the list (also the list kept from an earlier search).
TEST_P(SearchFormPanels, EnterSearchesInTheTermsAndKeepsTheListInTheHits)
{
    const tPanelCase &c = GetParam();
    if (!c.terms)
        KeepFirstPsalm();
    bool open = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(form, "Search1Ed"));
        if (c.terms) {
            Type("patakra");
            Press(Qt::Key_Return); // the first search, which takes the focus to the hits
            ASSERT_TRUE(form.isVisible());
            EXPECT_EQ(Rows(form), std::vector<std::string>{firstPsalm->FullTitle()});
            EXPECT_EQ(QApplication::focusWidget(), HitList(form)->Surface());
        }
        Enter(c);
        if (c.terms) {
            EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(form, "Search1Ed"));
            Press(Qt::Key_A, Qt::ControlModifier);
            Type("urat");
            Press(Qt::Key_Return); // a search for the new terms; the dialog stays
            open = form.isVisible();
            EXPECT_EQ(Rows(form), std::vector<std::string>{lastPsalm->FullTitle()});
            Photograph(form, "search-second-enter.png");
        } else {
            EXPECT_EQ(QApplication::focusWidget(), HitList(form)->Surface());
        }
        if (form.isVisible())
            Press(Qt::Key_Return); // in the hits: keeps the list
        if (form.isVisible()) {
            ADD_FAILURE() << "Enter in the hits did not close the dialog";
            form.reject();
        }
    });
    EXPECT_EQ(form.Execute(hits), tSearchForm::ListKept);
    EXPECT_EQ(open, c.terms);
    ASSERT_TRUE(hits);
    EXPECT_EQ(*hits, std::vector<tVersszak *>{c.terms ? lastPsalm : firstPsalm});
}

INSTANTIATE_TEST_SUITE_P(SearchForm, SearchFormPanels,
                         ::testing::Values(tPanelCase{"TermsByClick", true, tEnter::Click},
                                           tPanelCase{"TermsByLabel", true, tEnter::Label},
                                           tPanelCase{"TermsByTab", true, tEnter::Tab},
                                           tPanelCase{"HitsByClick", false, tEnter::Click},
                                           tPanelCase{"HitsByLabel", false, tEnter::Label},
                                           tPanelCase{"HitsByTab", false, tEnter::Tab}),
                         [](const ::testing::TestParamInfo<tPanelCase> &info) { return std::string(info.param.name); });

struct tNoHitCase {
    const char *name;
    bool kept;    // a list kept from an earlier search is there when the dialog opens
    bool stopped; // the search is stopped with "Mégsem" before its first song, so it has found nothing yet
};

void PrintTo(const tNoHitCase &c, std::ostream *os) { *os << c.name; }

class SearchFormNoHits : public ::testing::TestWithParam<tNoHitCase>, protected tPsalmsDialog {};

// A search that found nothing leaves the operator at the terms, the first one selected: Enter searches again, and
// a corrected term typed over the selection finds its hits. Nothing of it closes the dialog or drops a kept list.
TEST_P(SearchFormNoHits, TheFocusStaysInTheTermsForTheNextTry)
{
    const tNoHitCase &c = GetParam();
    if (c.kept)
        KeepFirstPsalm();
    bool stopping = c.stopped;
    form.OnSearchStep = [&](int) {
        if (stopping)
            QTest::mouseClick(Child<QPushButton>(form, "CancelBtn"), Qt::LeftButton);
        return true;
    };
    auto *term = Child<QLineEdit>(form, "Search1Ed");
    // Where the dialog stands after a search that found nothing.
    auto atTheTerms = [&](const char *after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(form.isVisible());
        EXPECT_TRUE(Rows(form).empty());
        EXPECT_EQ(Child<QLabel>(form, "PercentLbl")->text(), "0");
        EXPECT_EQ(QApplication::focusWidget(), term);
        EXPECT_TRUE(term->hasSelectedText());
        EXPECT_EQ(term->selectedText(), term->text());
        EXPECT_TRUE(Child<QPushButton>(form, "SearchBtn")->isDefault());
        EXPECT_FALSE(Child<QPushButton>(form, "ListBtn")->isDefault());
    };
    auto steps = [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Stopped, even a term with a hit has found nothing.
        Type(c.stopped ? "urat" : "harang");
        Press(Qt::Key_Return);
        atTheTerms("the first search");
        Photograph(form, QString("search-no-hits-%1.png").arg(c.name));
        Press(Qt::Key_Return);
        atTheTerms("Enter once more");
        stopping = false;
        Type("urat");
        EXPECT_EQ(term->text(), "urat");
        Press(Qt::Key_Return);
        ASSERT_TRUE(form.isVisible());
        EXPECT_EQ(Rows(form), std::vector<std::string>{lastPsalm->FullTitle()});
        EXPECT_EQ(QApplication::focusWidget(), HitList(form)->Surface());
        Press(Qt::Key_Escape);
    };
    QTimer::singleShot(0, [&] {
        steps();
        if (form.isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            form.reject();
        }
    });
    EXPECT_EQ(form.Execute(hits), tSearchForm::Cancelled);
    if (c.kept) {
        ASSERT_TRUE(hits);
        EXPECT_EQ(*hits, std::vector<tVersszak *>{firstPsalm});
    } else {
        EXPECT_FALSE(hits);
    }
}

INSTANTIATE_TEST_SUITE_P(SearchForm, SearchFormNoHits,
                         ::testing::Values(tNoHitCase{"NoHits", false, false},
                                           tNoHitCase{"NoHitsWithAKeptList", true, false},
                                           tNoHitCase{"StoppedBeforeAHit", false, true},
                                           tNoHitCase{"StoppedBeforeAHitWithAKeptList", true, true}),
                         [](const ::testing::TestParamInfo<tNoHitCase> &info) { return std::string(info.param.name); });

struct tScreenCase {
    const char *name;
    const char *screen; // the Xvfb screen
    bool narrow;        // too narrow for the longest hit at the larger font
};

void PrintTo(const tScreenCase &c, std::ostream *os) { *os << c.name; }

class SearchFormListFont : public ::testing::TestWithParam<tScreenCase> {};

static void PrintTo(const QSize &size, std::ostream *os) { *os << size.width() << "x" << size.height(); }

// The hit of "tündöklő" found in the open dialog, the right edge of its end as drawn, the hit list scrolled
// sideways to its end first when its side bar is shown.
struct tLongHit {
    QSize dialog;
    bool inTheMonitor = false;
    bool sideBar = false;
    int end = 0;
    int room = 0; // the hit list's width
};

tLongHit OpenWithTheLongHit(tSearchForm &form, const QString &shot)
{
    tLongHit seen;
    tSearchHits hits;
    auto look = [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        seen.dialog = form.size();
        seen.inTheMonitor = form.screen()->availableGeometry().contains(form.frameGeometry());
        Child<QLineEdit>(form, "Search1Ed")->setText(QStr("tündöklő"));
        form.SearchBtnClick();
        QCoreApplication::processEvents();
        tDiaLst &list = *HitList(form);
        auto *bar = list.findChild<QScrollBar *>("SideScrollBar");
        ASSERT_NE(bar, nullptr) << "the hit list cannot scroll sideways";
        // The hits drawn, and the side bar following what they need.
        ASSERT_TRUE(QTest::qWaitFor([&list, bar] {
            const int beyond = std::max(0, list.Logic().ContentWidth() - list.Logic().ViewSize().width());
            return list.Logic().ContentWidth() > 0 && bar->maximum() == beyond && bar->isVisible() == (beyond > 0);
        }));
        seen.sideBar = bar->isVisible();
        bar->setValue(bar->maximum());
        tRecordingCanvas canvas(list.Surface()->size());
        list.Logic().PaintRows(canvas);
        const std::vector<tCanvasCall> texts = canvas.Calls(tCanvasOp::Text);
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(texts.back().name.endsWith(QStr("tündöklő csillaga,)"))) << StdStr(texts.back().name);
        seen.end = texts.back().rect.right();
        seen.room = list.Surface()->width();
        Photograph(form, shot);
    };
    QTimer::singleShot(0, [&] {
        look();
        form.reject();
    });
    EXPECT_EQ(form.Execute(hits), tSearchForm::Cancelled);
    return seen;
}

// Opened once with the list font at 10 points, then at 20, the dialog takes the room its first opening at 20
// takes, within the monitor (without a window manager nobody could make it larger). On a monitor too narrow for
// the longest hit the hit list scrolls sideways to its end.
TEST_P(SearchFormListFont, ALaterFontGetsTheRoomOfAFirstOpeningInIt)
{
    const tScreenCase &c = GetParam();
    const ::testing::TestInfo &test = *::testing::UnitTest::GetInstance()->current_test_info();
    RunInXSession(
        QString("%1.%2").arg(test.test_suite_name(), test.name()),
        [&c] {
            const tKotetList stores = LoadAllStores({std::string(LUMORA_SOURCE_DIR) + "/resources/demo"}).List;
            const QFont small(QStringLiteral("Liberation Sans"), 10), large(QStringLiteral("Liberation Sans"), 20);
            tSearchForm first(stores, {});
            first.SetListFont(large);
            const tLongHit firstAtLarge = OpenWithTheLongHit(first, QString("search-first-at-20-%1.png").arg(c.name));

            tSearchForm form(stores, {});
            form.SetListFont(small);
            const tLongHit atSmall = OpenWithTheLongHit(form, QString("search-at-10-%1.png").arg(c.name));
            form.SetListFont(large);
            const tLongHit later = OpenWithTheLongHit(form, QString("search-then-at-20-%1.png").arg(c.name));

            EXPECT_EQ(later.dialog, firstAtLarge.dialog);
            EXPECT_TRUE(later.inTheMonitor) << ::testing::PrintToString(later.dialog);
            EXPECT_TRUE(atSmall.inTheMonitor);
            EXPECT_EQ(later.sideBar, c.narrow);
            EXPECT_LE(later.end, later.room) << "the hit's end in view";
            if (!c.narrow) {
                EXPECT_FALSE(atSmall.sideBar) << "at 10 points the hit shows whole";
                EXPECT_GT(later.dialog.width(), atSmall.dialog.width()) << "it grew with the font";
            }
        },
        [&c](const QString &testName) { return RunTestUnderXvfb(testName, c.screen); });
}

INSTANTIATE_TEST_SUITE_P(SearchForm, SearchFormListFont,
                         ::testing::Values(tScreenCase{"WideMonitor", "2560x1600x24", false},
                                           tScreenCase{"NarrowMonitor", "800x600x24", true}),
                         [](const ::testing::TestParamInfo<tScreenCase> &info) { return std::string(info.param.name); });
