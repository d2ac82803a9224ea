#pragma once
// A plain window listing the loaded song stores with their songs and verses; it stands in for the main window
// until that exists.

#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

class tKotet;

class tStoreOverview : public QTreeWidget {
    Q_OBJECT
public:
    explicit tStoreOverview(QWidget *parent = nullptr);
    // One top-level row per store, its songs below it and their verses below them, with each verse's text.
    void ShowStores(const std::vector<const tKotet *> &stores);
};
