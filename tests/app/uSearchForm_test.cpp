#include "app/uSearchForm.h"

#include "platform/uUiServices.h"
#include "store/uTxTar.h"
#include "tests/support/ScriptedUiServices.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

tKotetList Stores(int songs)
{
    tKotetList list;
    auto store = std::make_unique<tKotet>();
    store->Name = "Énektár";
    store->ShortName = "ÉT";
    for (int s = 0; s < songs; ++s) {
        tVers *song = store->AddVers(std::make_unique<tVers>(std::to_string(s + 1) + ". ének"));
        auto verse = std::make_unique<tVersszak>();
        verse->Name = "1";
        verse->Lines = {"Mint a szép híves patakra", "A szarvas kívánkozik"};
        song->AddVersszak(std::move(verse));
    }
    list.push_back(std::move(store));
    return list;
}

template <class T> T *Child(QWidget &form, const char *name) { return form.findChild<T *>(name); }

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
    EXPECT_EQ(Child<QListWidget>(form, "FindPanel")->count(), 9);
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
    auto run = [&](const char *button, int row) {
        QTimer::singleShot(0, [&, button, row] {
            QTest::mouseClick(Child<QPushButton>(form, "More1Btn"), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(form, "More2Btn"), Qt::LeftButton);
            Child<QLineEdit>(form, "Search1Ed")->setText("patakra");
            form.SearchBtnClick();
            Child<QListWidget>(form, "FindPanel")->setCurrentRow(row);
            if (std::string(button) == "ListBtn") {
                const QImage shot = form.grab().toImage();
                QSet<QRgb> colours;
                for (int y = 0; y < shot.height(); y += 2)
                    for (int x = 0; x < shot.width(); x += 2)
                        colours.insert(shot.pixel(x, y));
                EXPECT_GT(colours.size(), 8);
                QDir().mkpath(QDir::temp().filePath("lumora-w27"));
                EXPECT_TRUE(shot.save(QDir::temp().filePath("lumora-w27/search.png")));
            }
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
    EXPECT_EQ(run("DelLstBtn", 0), tSearchForm::NoList);
    EXPECT_FALSE(hits);
}
