/*
 * tSetupLmrLogic computes the chooser's entries, preselection and result; tSetupLmrForm refills
 * its list from it on every Execute, runs modally and hands the chosen row back. Entry 0 is the
 * main song order, so store i sits at row i + 1.
 */
#include "setup/uSetupLmr.h"

#include "core/uRoutines.h"
#include "platform/gui/uDialogRunner.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The first verse of the first song that has any.
tVersszak *FirstVerse(const tKotet &store)
{
    // Songs without verses are skipped; the result is null when no song has one.
    for (int i = 0; i < store.VersCount(); ++i)
        if (store.GetVers(i)->VersszakCount() > 0)
            return store.GetVers(i)->GetVersszak(0);
    return nullptr;
}

} // namespace

tSetupLmrLogic::tSetupLmrLogic(const tKotetList *stores)
    : m_stores(stores)
{
}

std::vector<std::string> tSetupLmrLogic::Entries() const
{
    std::vector<std::string> entries{kMainOrder};
    if (m_stores)
        for (const auto &store : *m_stores)
            entries.push_back(store->Name);
    return entries;
}

// Example: a verse of the store at list index 2 preselects row 3; a non-verse or an unlisted store
// gives row 0.
int tSetupLmrLogic::Preselect(const tTxBase *item) const
{
    const auto *verse = dynamic_cast<const tVersszak *>(item);
    if (!verse || !m_stores)
        return 0;
    const tKotet *owner = verse->Store();
    for (size_t i = 0; i < m_stores->size(); ++i)
        if ((*m_stores)[i].get() == owner)
            return int(i) + 1;
    return 0;
}

void tSetupLmrLogic::Choose(int row, tFxxItem &item) const
{
    if (!m_stores || m_stores->empty())
        return;
    // The reset makes row 0, −1 or any out-of-range row give no item; row 2 takes the store at
    // index 1.
    item.reset();
    if (InRange(row, 1, int(m_stores->size())))
        item = MakeFxxItem(FirstVerse(*(*m_stores)[size_t(row) - 1]));
}

// ---- the form

tSetupLmrForm::tSetupLmrForm(const tKotetList *stores, QWidget *parent)
    : QDialog(parent), m_logic(stores), m_lmrLst(new QListWidget(this))
{
    setObjectName("SetupLmrForm");
    setWindowTitle("Válasszon Lumoraat!");
    m_lmrLst->setObjectName("LmrLst");
    const tDialogButtons buttons = CreateDialogButtons(*this, "Még&sem");
    connect(buttons.OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    // LmrLstDblClick: a double-click acts as OK.
    connect(m_lmrLst, &QListWidget::itemDoubleClicked, buttons.OkBtn, &QPushButton::click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lmrLst);
    layout->addLayout(buttons.Row);
    setFixedSize(300, 260);
}

bool tSetupLmrForm::Execute(tFxxItem &item)
{
    m_lmrLst->clear();
    for (const std::string &entry : m_logic.Entries())
        m_lmrLst->addItem(QStr(entry));
    m_lmrLst->setCurrentRow(m_logic.Preselect(item.get()));
    if (RunDialog(*this) != QDialog::Accepted)
        return false;
    // With no row selected, currentRow is −1 and the item ends empty whenever stores are loaded.
    m_logic.Choose(m_lmrLst->currentRow(), item);
    return true;
}
