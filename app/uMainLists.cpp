// The main window's song-order tabs and lists: the tab bar mirrors tMainTabs, which decides.
#include "app/uMain.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"
#include "store/uDiaWriter.h"

#include <QPushButton>
#include <QTabBar>

void TMainForm::SetTabCount(int n)
{
    m_tabs->SetTabCount(n, m_settings.NoQuerySave);
}

void TMainForm::SelectTab(int n)
{
    m_tabs->SelectTab(n);
}

void TMainForm::StepTab(bool forward)
{
    m_tabs->StepTab(forward, !m_tabBar->isHidden());
}

void TMainForm::ClearTab(int n)
{
    m_tabs->ClearTab(n);
}

namespace {

// The list limits travel with the switch, so the band of the current row stays where the operator put it.
void CopyLimits(tDiaLst &from, tDiaLst &to)
{
    if (from.isHidden())
        return;
    to.Logic().SetLstLimit1(from.Logic().LstLimit1());
    to.Logic().SetLstLimit2(from.Logic().LstLimit2());
}

} // namespace

void TMainForm::ShowOrderList()
{
    CopyLimits(*m_lmrLst, *m_diaLst);
    m_diaLst->show();
    m_lmrLst->hide();
    m_lstBtn->setChecked(false);
    PlaceTabs();
    ShowDia(m_diaLst->Logic().ItemIndex());
}

void TMainForm::ShowStoreList()
{
    CopyLimits(*m_diaLst, *m_lmrLst);
    m_diaLst->hide();
    m_tabBar->hide();
    m_lmrLst->show();
    m_lstBtn->setChecked(true);
    ShowDia(m_lmrLst->Logic().ItemIndex());
}

void TMainForm::LstBtnClick()
{
    // A jump target waiting for the timer belongs to the list being left.
    CancelDelayedShow();
    if (m_diaLst->isHidden())
        ShowOrderList();
    else
        ShowStoreList();
    m_lstBtn->setChecked(m_diaLst->isHidden());
}

void TMainForm::PlaceTabs()
{
    m_tabBar->setVisible(m_tabs->TabsShown(!m_diaLst->isHidden(), m_settings.AlwaysDiaTabs));
}

void TMainForm::TabsChanged()
{
    m_syncingTabs = true;
    const std::vector<std::string> &captions = m_tabs->Captions();
    while (m_tabBar->count() > int(captions.size()))
        m_tabBar->removeTab(m_tabBar->count() - 1);
    for (size_t i = 0; i < captions.size(); ++i) {
        if (int(i) >= m_tabBar->count())
            m_tabBar->addTab(QStr(captions[i]));
        else
            m_tabBar->setTabText(int(i), QStr(captions[i]));
    }
    m_tabBar->setCurrentIndex(m_tabs->CurrentTab() - 1);
    m_syncingTabs = false;
    PlaceTabs();
}

// A click on "+ (új)" adds a tab (up to 99) and shows it.
void TMainForm::TabBarChanged(int index)
{
    if (m_syncingTabs || index < 0)
        return;
    int n = index + 1;
    if (n > m_tabs->TabCount()) {
        n = std::min(n, tMainTabs::kMaxTabs);
        if (n > m_tabs->TabCount())
            SetTabCount(n);
    }
    SelectTab(n);
}
