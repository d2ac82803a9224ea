/*
 * Shows the loaded song stores as a two-column tree: each store row carries its file name, with
 * its songs below it and each song's verses below those. Each verse row has its text in the second
 * column. ShowStores clears the tree first, so a second call replaces the content.
 */
#include "app/uStoreOverview.h"

#include "core/uPaths.h"
#include "core/uRoutines.h"
#include "store/uTxTar.h"

#include <QHeaderView>

namespace {

// The verse's plain lines, one per row of the cell.
QString VerseText(const tVersszak &verse)
{
    QStringList lines;
    for (int i = 0; i < static_cast<int>(verse.Lines.size()); ++i)
        lines << QStr(verse.PlainLine(i));
    return lines.join('\n');
}

QString StoreCaption(const tKotet &store)
{
    // With a short name X and a name Y, the caption reads "X: Y"; without a short name, it is just
    // the name.
    return store.ShortName.empty() ? QStr(store.Name) : QStr(store.ShortName + ": " + store.Name);
}

} // namespace

tStoreOverview::tStoreOverview(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName("StoreOverview");
    setWindowTitle("Lumora64 - énektárak");
    setColumnCount(2);
    setHeaderLabels({"Énektár / ének / versszak", "Szöveg"});
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // Word wrap lets a verse cell show the separate lines that VerseText joins with line breaks.
    setWordWrap(true);
    setAlternatingRowColors(true);
    resize(900, 640);
}

void tStoreOverview::ShowStores(const std::vector<const tKotet *> &stores)
{
    clear();
    for (const tKotet *store : stores) {
        auto *storeItem = new QTreeWidgetItem(this, {StoreCaption(*store), QStr(ExtractFileName(store->FileName))});
        for (int s = 0; s < store->VersCount(); ++s) {
            const tVers &song = *store->GetVers(s);
            auto *songItem = new QTreeWidgetItem(storeItem, {QStr(song.Name)});
            for (int v = 0; v < song.VersszakCount(); ++v) {
                const tVersszak &verse = *song.GetVersszak(v);
                // A verse without a name is labelled with its Title().
                new QTreeWidgetItem(songItem, {QStr(verse.Name.empty() ? verse.Title() : verse.Name), VerseText(verse)});
            }
        }
    }
    expandAll();
}
