/*
 * Tests tStoreOverview, which shows loaded stores as a tree. There is one top item per store, with
 * its title and file name, songs as its children and verses under each song. A verse row holds its
 * name and its text, with the inline codes removed and the lines joined by newlines.
 */
#include "app/uStoreOverview.h"

#include "store/uTxTar.h"
#include "tests/support/TempDir.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(StoreOverview, ListsStoresSongsAndVerses)
{
    TempDir dir;
    tKotet store;
    // The expected verse text further down shows the \GD; and \B..\b codes dropped and the two
    // lines joined by a newline.
    ASSERT_TRUE(store.Load(dir.write("a.lmr", "NÉnekek\r\nRÉ\r\n>Dal\r\n/1.\r\n \\GD;Első \\Bsor\\b\r\n második\r\n"
                                               ">Másik\r\n ének\r\n")).Ok());
    tKotet empty;
    ASSERT_TRUE(empty.Load(dir.write("b.lmr", "NÜres\r\n")).Ok());

    tStoreOverview view;
    view.ShowStores({&store, &empty});
    ASSERT_EQ(view.topLevelItemCount(), 2);
    const QTreeWidgetItem *top = view.topLevelItem(0);
    EXPECT_EQ(top->text(0), "É: Énekek");
    EXPECT_EQ(top->text(1), "a.lmr");
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(0)->text(0), "Dal");
    EXPECT_EQ(top->child(0)->child(0)->text(0), "1.");
    EXPECT_EQ(top->child(0)->child(0)->text(1), "Első sor\nmásodik");
    EXPECT_EQ(top->child(1)->child(0)->text(0), "Másik"); // an unnamed verse shows its title
    // A store with only a name line still gets its top item, with no children.
    EXPECT_EQ(view.topLevelItem(1)->childCount(), 0);
}

TEST(StoreOverview, ShowsTheDemoStores)
{
    std::vector<std::unique_ptr<tKotet>> stores;
    std::vector<const tKotet *> shown;
    for (const char *name : {"zsoltarok.lmr", "regi_enekek.lmr", "karacsony.lmr"}) {
        auto store = std::make_unique<tKotet>();
        // The real demo stores from the source tree are loaded. The screenshot is saved only when
        // LUMORA_SHOT_DIR is set.
        ASSERT_TRUE(store->Load(std::string(LUMORA_SOURCE_DIR) + "/resources/demo/" + name).Ok()) << name;
        shown.push_back(store.get());
        stores.push_back(std::move(store));
    }
    tStoreOverview view;
    view.ShowStores(shown);
    view.show();
    EXPECT_EQ(view.topLevelItemCount(), 3);
    const QImage shot = view.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (qEnvironmentVariableIsSet("LUMORA_SHOT_DIR"))
        shot.save(qEnvironmentVariable("LUMORA_SHOT_DIR") + "/store-overview.png");
}
