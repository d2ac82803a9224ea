/*
 * Runs the close as a small state machine. CloseQuery moves Open to Asking while its questions are
 * out, then on to Closing or back to Open. A projector PC skips the questions and goes straight to
 * Closing. Close leaves main-screen mode, runs the switch-off script unless declined, and ends in
 * Closed; a second call once Closed does nothing. Destroy then writes the settings back.
 */
#include "app/uMainCloseLogic.h"

#include "app/uMainTabs.h"
#include "core/uRoutines.h"
#include "platform/uUiServices.h"

bool tMainClose::CloseQuery()
{
    if (m_state != tState::Open)
        return false;
    if (m_host.IsProjectorPc()) {
        m_state = tState::Closing;
        return true;
    }
    m_state = tState::Asking;
    const bool allowed = Ask();
    m_state = allowed ? tState::Closing : tState::Open;
    return allowed;
}

bool tMainClose::Ask()
{
    tMainTabs &tabs = m_host.Tabs();
    tabs.SaveTabState();
    // Tabs are numbered from 1. The first changed tab whose save question is refused cancels the
    // whole close. With NoQuerySave set, changed tabs are not asked about at all.
    for (int t = 1; t <= tabs.TabCount(); ++t)
        if (tabs.Tab(t).Modified && !m_host.NoQuerySave() && !tabs.AskSaveDia(t))
            return Refuse();
    if (m_host.SerialAskOff()) {
        const int answer = QuestionBox("Kikapcsoljuk a projektort?", MsgButtons::YesNoCancel);
        if (answer == MsgResult::Cancel)
            return Refuse();
        // Yes switches the projector off at Close; No leaves it on.
        m_leaveProjectorOn = answer == MsgResult::No;
    }
    if (!m_host.SendEndCommand())
        return Refuse();
    return true;
}

bool tMainClose::Refuse()
{
    m_host.RefocusLater();
    return false;
}

void tMainClose::Close()
{
    if (m_state == tState::Closed)
        return;
    m_state = tState::Closing;
    m_host.LeaveMainScreenMode();
    if (!m_leaveProjectorOn)
        m_host.ProjectorOff();
    m_state = tState::Closed;
    m_host.RequestTermination();
}

void tMainClose::Destroy()
{
    m_host.SaveSettings();
}
