/*
 * Drives the tLmrLst widget with real Qt input in a shown window: clicks and keys on the store
 * selector, the drop-down surface and the browser surface, and the search button. The fixture
 * builds four stores of two-verse songs, marks Éneklő Egyház as favourite, and gives the widget
 * getters for settings and search hits plus a positions record. The drop-down closes only after
 * the input handler returns, so tests call Settle() before checking that it is gone. Some tests
 * save screenshots in the temp directory for viewing.
 */
#include "display/uLmrLst.h"

#include "core/uControlBase.h"
#include "store/uTxTar.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class uLmrLstTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddStore("Advent", "Ünnepek", 3);
        AddStore("Éneklő Egyház", "", 4);
        AddStore("Karácsony", "Ünnepek", 2);
        AddStore("Kis kórus", "", 2);
        settings.LmrFlags = {1, 1 | 4, 1, 1};
        window.resize(420, 320);
        browser = new tLmrLst(&stores, [this] { return settings; }, [this] { return hitsOn ? &hits : nullptr; },
                              &window, positions);
        // A fixed font gives the click test a known font for its row-height arithmetic.
        browser->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        browser->setGeometry(10, 10, 400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        browser->SetFocus();
        QApplication::processEvents();
    }
    void AddStore(const std::string &name, const std::string &group, int songs)
    {
        auto store = std::make_unique<tKotet>();
        store->Name = name;
        store->ShortName = name.substr(0, 2);
        store->Group = group;
        for (int s = 0; s < songs; ++s) {
            tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(s + 1) + " " + name + " dala"));
            for (int v = 0; v < 2; ++v) {
                auto verse = std::make_unique<tVersszak>();
                verse->Name = std::to_string(v + 1) + ".";
                verse->Lines = {"Első sor"};
                song->AddVersszak(std::move(verse));
            }
        }
        stores.push_back(std::move(store));
    }
    QWidget *Selector() { return browser->findChild<QWidget *>(QStringLiteral("StoreSelector")); }
    tControlBase *DropSurface()
    {
        // Returns nullptr while the drop-down is closed, so the tests can check through this
        // helper that no surface exists.
        return browser->DropDown() ? browser->DropDown()->findChild<tControlBase *>(QStringLiteral("StoreDropDownSurface"))
                                   : nullptr;
    }
    void Settle()
    {
        // Several event rounds let work queued by one handler, such as the close after a pick,
        // also run.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    tKotetList stores;
    tLmrLstSettings settings;
    std::vector<tVersszak *> hits;
    bool hitsOn = false;
    tLmrLstPositions positions;
    QWidget window;
    tLmrLst *browser = nullptr;
};

TEST_F(uLmrLstTest, SelectorClickOpensTheDropDownAndAStoreClickLoadsIt)
{
    QTest::mouseClick(Selector(), Qt::LeftButton);
    ASSERT_TRUE(browser->IsDropDownOpen());
    ASSERT_NE(DropSurface(), nullptr);
    EXPECT_TRUE(DropSurface()->hasFocus());
    window.grab().save(QDir::temp().filePath(QStringLiteral("lumora-dialst/browser-dropdown.png")));
    // Rows: kiemeltek, Éneklő Egyház, Ünnepek, Advent, Karácsony, then the flat list.
    const int rowHeight = QFontMetrics(browser->font()).boundingRect(QStringLiteral("Áy")).height();
    QTest::mouseClick(DropSurface(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 4 * rowHeight + rowHeight / 2));
    EXPECT_EQ(browser->Browser().StoreIndex(), 2);
    Settle();
    EXPECT_FALSE(browser->IsDropDownOpen());
    EXPECT_EQ(browser->DropDown(), nullptr);
}

TEST_F(uLmrLstTest, AltDOpensAndKeysNavigateTheTree)
{
    // The current store is Advent (store 0), found at row 3 under Ünnepek. Down moves to row 4,
    // typing "ki" then matches Kis kórus (store 3), and Return closes the drop-down and gives
    // focus back to the browser surface.
    QTest::keyClick(browser->Surface(), Qt::Key_D, Qt::AltModifier);
    ASSERT_TRUE(browser->IsDropDownOpen());
    QTest::keyClick(DropSurface(), Qt::Key_Down);
    EXPECT_EQ(browser->Browser().StoreIndex(), 2) << "Karácsony, below Advent in the group Ünnepek";
    QTest::keyClicks(DropSurface(), QStringLiteral("ki"));
    EXPECT_EQ(browser->Browser().StoreIndex(), 3);
    QTest::keyClick(DropSurface(), Qt::Key_Return);
    Settle();
    EXPECT_FALSE(browser->IsDropDownOpen());
    EXPECT_TRUE(browser->Surface()->hasFocus());
}

TEST_F(uLmrLstTest, FocusLeavingTheDropDownClosesIt)
{
    browser->ToggleDropDown();
    ASSERT_TRUE(browser->IsDropDownOpen());
    browser->Surface()->setFocus();
    Settle();
    EXPECT_FALSE(browser->IsDropDownOpen());
}

TEST_F(uLmrLstTest, BrowserRowsShowOneStoreAndRememberTheirPlace)
{
    // Two Downs move from row 0 to row 2. Éneklő Egyház's 4 songs of 2 verses give 8 rows, and
    // going back to store 0 restores its row 2.
    QTest::keyClick(browser->Surface(), Qt::Key_Down);
    QTest::keyClick(browser->Surface(), Qt::Key_Down);
    EXPECT_EQ(browser->Logic().ItemIndex(), 2);
    browser->SelectStore(1);
    EXPECT_EQ(browser->Logic().Count(), 8);
    browser->SelectStore(0);
    EXPECT_EQ(browser->Logic().ItemIndex(), 2);
    browser->grab().save(QDir::temp().filePath(QStringLiteral("lumora-dialst/browser.png")));
}

TEST_F(uLmrLstTest, SearchButtonShowsTheResultsAsAStore)
{
    hits = {stores[1]->GetVers(2)->GetVersszak(1), stores[3]->GetVers(0)->GetVersszak(0)};
    // The stub turns the hits on before it reports ShowResults, so the hits getter returns the two
    // verses when the results are shown.
    browser->RunSearch = [this](tVersszak *&) {
        hitsOn = true;
        return tSearchOutcome::ShowResults;
    };
    browser->findChild<QToolButton *>(QStringLiteral("SearchButton"))->click();
    EXPECT_TRUE(browser->Browser().ShowingSearchResults());
    EXPECT_EQ(browser->Logic().Count(), 2);
    browser->grab().save(QDir::temp().filePath(QStringLiteral("lumora-dialst/browser-results.png")));
}

TEST_F(uLmrLstTest, GoingToASearchedSongClicksOnceOnTheVerse)
{
    // The verse's store shown already or not: either way one click, with the verse current.
    std::vector<const tTxBase *> clicked; // outlives the loop: the handler stays set while the next store is chosen
    browser->OnClick = [&] { clicked.push_back(browser->Logic().Items().GetTx(browser->Logic().ItemIndex())); };
    for (const int store : {1, 3}) {
        browser->SelectStore(1);
        // Cleared after SelectStore(1), so only clicks made by the search count.
        clicked.clear();
        tVersszak *target = stores[size_t(store)]->GetVers(1)->GetVersszak(1);
        browser->RunSearch = [&](tVersszak *&goTo) {
            goTo = target;
            return tSearchOutcome::GoToSong;
        };
        browser->findChild<QToolButton *>(QStringLiteral("SearchButton"))->click();
        EXPECT_EQ(clicked, std::vector<const tTxBase *>{target}) << "store " << store;
        EXPECT_EQ(browser->Browser().StoreIndex(), store);
    }
}

} // namespace
