/*
 * Builds the "Több énekrend" page: a spin box sets how many song-order tabs there are, and a list
 * holds one row per tab, with row 0 fixed as the main song order. File names live only in the row
 * texts, so LoadProfil writes them in through DiaTabs::Entry and StoreProfil reads them out
 * through DiaTabs::FileOf. NDiaEdChange keeps the row count equal to the spin box value. The
 * browse and delete buttons act only on a selected row other than row 0.
 */
#include "setup/uSetupFormDia.h"

#include "core/uRoutines.h"
#include "platform/uUiServices.h"
#include "setup/uSetupFormTools.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cctype>

namespace DiaTabs {

std::string Entry(int row, const std::string &file)
{
    // Row 0 carries no file, so its text ignores the file argument.
    if (row == 0)
        return "1. (mindig ez a fő énekrend)";
    // Tabs are numbered from 1: row 2 with file "a.dia" gives "3. a.dia", and with no file just
    // "3.".
    const std::string number = std::to_string(row + 1) + ".";
    return file.empty() ? number : number + " " + file;
}

std::string FileOf(const std::string &entry)
{
    // Reverses Entry: leading digits, then at most one point and one blank, are skipped. "3.
    // a.dia" gives "a.dia", "3." gives an empty name, and text without a number comes back whole.
    size_t at = 0;
    while (at < entry.size() && std::isdigit(static_cast<unsigned char>(entry[at])))
        ++at;
    if (at < entry.size() && entry[at] == '.')
        ++at;
    if (at < entry.size() && entry[at] == ' ')
        ++at;
    return entry.substr(at);
}

} // namespace DiaTabs

tSetupDiaPage::tSetupDiaPage(tGlobals &)
    : m_nDiaEd(new QSpinBox(this)),
      m_alwaysDiaTabCk(NamedCheckBox("AlwaysDiaTabCk", "Mindig látszanak a fülek", this)),
      m_diaLst(new QListWidget(this))
{
    // The tab count starts at its minimum of 1, which the single row added below matches before
    // any profile is loaded.
    m_nDiaEd->setObjectName("NDiaEd");
    m_nDiaEd->setRange(1, MaxDiaLists);
    m_diaLst->setObjectName("DiaLst");
    m_diaLst->addItem(QStr(DiaTabs::Entry(0, {})));
    auto *setBtn = new QPushButton("Tallóz...", this);
    setBtn->setObjectName("DiaLstSetBtn");
    auto *delBtn = new QPushButton("Töröl", this);
    delBtn->setObjectName("DiaLstDelBtn");

    auto *explanation = new QLabel("Egynél több énekrend engedélyezése esetén előre betölthetünk rendszeresen "
                                   "szükséges énekrendeket (pl. litánia, rózsafűzér):",
                                   this);
    explanation->setWordWrap(true);
    auto *count = new QHBoxLayout;
    count->addWidget(new QLabel("Fülek száma:", this));
    count->addWidget(m_nDiaEd);
    count->addSpacing(16);
    count->addWidget(m_alwaysDiaTabCk);
    count->addStretch(1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(setBtn);
    buttons->addWidget(delBtn);
    buttons->addStretch(1);
    auto *tabs = new QHBoxLayout;
    tabs->addWidget(m_diaLst, 1);
    tabs->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(count);
    layout->addWidget(explanation);
    layout->addLayout(tabs, 1);

    connect(m_nDiaEd, &QSpinBox::valueChanged, this, &tSetupDiaPage::NDiaEdChange);
    connect(setBtn, &QPushButton::clicked, this, &tSetupDiaPage::DiaLstSetBtnClick);
    connect(m_diaLst, &QListWidget::itemDoubleClicked, this, &tSetupDiaPage::DiaLstSetBtnClick);
    connect(delBtn, &QPushButton::clicked, this, &tSetupDiaPage::DiaLstDelBtnClick);
}

void tSetupDiaPage::LoadProfil(const tProfil &profil)
{
    m_nDiaEd->setValue(profil.NDiaLists);
    // setValue emits no valueChanged when the value is already n, so the list is sized here
    // explicitly; rows left from another profile are then rewritten by the loop below.
    NDiaEdChange();
    m_alwaysDiaTabCk->setChecked(profil.AlwaysDiaTabs);
    // Row 0 becomes current when no row is, and row 0 is never a target for the buttons.
    if (m_diaLst->currentRow() < 0)
        m_diaLst->setCurrentRow(0);
    for (int row = 1; row < m_diaLst->count(); ++row) {
        // Tabs past the end of DiaListFile get no file.
        const std::string file = size_t(row) < profil.DiaListFile.size() ? profil.DiaListFile[size_t(row)] : "";
        m_diaLst->item(row)->setText(QStr(DiaTabs::Entry(row, file)));
    }
}

void tSetupDiaPage::StoreProfil(tProfil &profil) const
{
    const int n = m_nDiaEd->value();
    profil.NDiaLists = n;
    // One slot per tab; slot 0 is not written here, and slots 1 to n−1 take the name back out of
    // the row text.
    profil.DiaListFile.resize(size_t(n));
    for (int row = 1; row < n; ++row)
        profil.DiaListFile[size_t(row)] = DiaTabs::FileOf(StdStr(m_diaLst->item(row)->text()));
    profil.AlwaysDiaTabs = m_alwaysDiaTabCk->isChecked();
}

void tSetupDiaPage::NDiaEdChange()
{
    const int n = m_nDiaEd->value();
    // takeItem hands the item back without freeing it, hence the delete. Rows go from the end, so
    // the remaining tabs keep their files: with 4 rows and value 2, rows 3 and 2 go.
    while (m_diaLst->count() > n)
        delete m_diaLst->takeItem(m_diaLst->count() - 1);
    while (m_diaLst->count() < n)
        m_diaLst->addItem(QStr(DiaTabs::Entry(m_diaLst->count(), {})));
}

int tSetupDiaPage::SelectedTab() const
{
    const int row = m_diaLst->currentRow();
    // currentRow can point at a row that is not selected; then no row is acted on.
    return row >= 1 && m_diaLst->item(row)->isSelected() ? row : -1;
}

void tSetupDiaPage::DiaLstSetBtnClick()
{
    const int row = SelectedTab();
    if (row < 0)
        return;
    const std::string file = DiaTabs::FileOf(StdStr(m_diaLst->item(row)->text()));
    // The dialog opens in the folder of the tab's current file with that file preset; with no
    // file, both stay empty.
    const std::vector<std::string> chosen = UiServices().OpenFileDialog(
        {"Válasszon énekrendet!", file.empty() ? "" : StdStr(QFileInfo(QStr(file)).path()), file,
         "Énekrendek (*.dia)|*.dia|Minden fájl (*.*)|*.*", {}},
        false);
    // Only the first returned name is used; an empty result leaves the row as it was.
    if (!chosen.empty())
        m_diaLst->item(row)->setText(QStr(DiaTabs::Entry(row, chosen.front())));
}

void tSetupDiaPage::DiaLstDelBtnClick()
{
    if (const int row = SelectedTab(); row >= 0)
        m_diaLst->item(row)->setText(QStr(DiaTabs::Entry(row, {})));
}
