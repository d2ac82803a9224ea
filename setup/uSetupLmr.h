#pragma once
// The song-store chooser: a function-key slot that stands for a whole song store is given a verse of the store
// the operator picks here, or no item for the main song order.

#include "core/uProfil.h"
#include "store/uTxTar.h"

#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

// The chooser's entries and what choosing one gives, without a window.
class tSetupLmrLogic {
public:
    static constexpr const char *kMainOrder = "(fő énekrend)";

    explicit tSetupLmrLogic(const tKotetList *stores);

    // "(fő énekrend)", then the name of every loaded store in list order.
    std::vector<std::string> Entries() const;
    // The entry of the store that owns item when it is a verse of a listed store, else entry 0.
    int Preselect(const tTxBase *item) const;
    // OK on entry row: entry 0 gives no item, a store its first verse (none when it has no verse). With no store
    // loaded the item stays as it was.
    void Choose(int row, tFxxItem &item) const;

private:
    const tKotetList *m_stores;
};

// "Válasszon Lumoraat!"
class tSetupLmrForm : public QDialog {
    Q_OBJECT
public:
    explicit tSetupLmrForm(const tKotetList *stores, QWidget *parent = nullptr);

    // Lets the operator pick a store for item; true when closed with OK (item then holds the choice).
    bool Execute(tFxxItem &item);

private:
    tSetupLmrLogic m_logic;
    QListWidget *m_lmrLst;
};
