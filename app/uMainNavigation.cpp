// The main window's slide navigation: the buttons and lists call these, tMainNavigation decides.
#include "app/uMain.h"

#include "display/uDiaLst.h"
#include "display/uLmrLst.h"

#include <QMetaObject>

tNavList &TMainForm::ActiveList()
{
    return m_diaLst->isHidden() ? *m_storeView : *m_orderView;
}

void TMainForm::ShowDia(int n)
{
    m_nav->ShowDia(n);
}

void TMainForm::CancelDelayedShow()
{
    m_nav->CancelDelayedShow();
}

void TMainForm::StepDia(bool forward, bool wholeSong)
{
    m_nav->StepDia(forward, wholeSong);
}

void TMainForm::StepSeparator(bool forward)
{
    m_nav->StepSeparator(forward);
}

void TMainForm::StepHighlight(bool forward)
{
    m_nav->StepHighlight(forward);
}

void TMainForm::DiaLstClick()
{
    if (m_applying)
        m_nav->RepresentDia();
    else
        ShowDia(ActiveList().ItemIndex());
}

void TMainForm::PlayRowSound()
{
    m_nav->PlayRowSound();
}

// Painted with the window's next paint, never inside a show.
void TMainForm::QueuePreviewRepaint()
{
    if (m_repaintQueued)
        return;
    m_repaintQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_repaintQueued = false;
            m_scrBox->update();
        },
        Qt::QueuedConnection);
}

void TMainForm::ProjBtnClick()
{
    m_blinkCounter = 0; // the signal starts its blinking with the switch, not somewhere in a half second
    if (m_projForm)
        SetProjecting(!m_projForm->Logic().Projecting());
}
