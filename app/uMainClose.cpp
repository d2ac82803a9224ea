#include "app/uMainClose.h"

#include "app/uMain.h"
#include "core/uGlobals.h"
#include "display/uDiaLst.h"
#include "display/uLmrLst.h"
#include "links/uNetOffDlg.h"
#include "links/uNetwork.h"

#include <QCoreApplication>

tMainTabs &tMainFormClose::Tabs()
{
    return m_form.Tabs();
}

bool tMainFormClose::IsProjectorPc() const
{
    return m_form.m_settings.Role == PcRole::Projector;
}

bool tMainFormClose::NoQuerySave() const
{
    return m_form.m_globals.GetNoQuerySave();
}

bool tMainFormClose::SerialAskOff() const
{
    return m_form.m_globals.GetSerialAskOff();
}

void tMainFormClose::RefocusLater()
{
    m_form.RefocusLater();
}

void tMainFormClose::LeaveMainScreenMode()
{
    m_form.SetMainScreenMode(false);
}

void tMainFormClose::ProjectorOff()
{
    m_form.ProjectorOff();
}

void tMainFormClose::RequestTermination()
{
    // The event loop itself ends when the close is done (TMainForm::FormClose): a box the settings' save may show
    // still needs it, and Qt ends every loop running or started after the quit.
    m_form.m_closing = true;
}

bool tMainFormClose::SendEndCommand()
{
    const tGlobals &g = m_form.m_globals;
    if (g.GetRole() != PcRole::Controller)
        return true;
    uint32_t code = StoredEndCommand(g.GetEndProg(), g.GetSerialOffProj());
    if (g.GetEndAsk() != 0 || g.GetSerialNetAsk()) {
        const auto choice = tNetOffDlg::Ask(NetOffPresets(g.GetEndProg(), g.GetSerialOffProj()), &m_form);
        if (!choice)
            return false;
        code = NetOffCommand(*choice);
    }
    if (code != 0 && m_form.m_network)
        m_form.m_network->SendRemoteCommand(code);
    return true;
}

void tMainFormClose::SaveSettings()
{
    tGlobals &g = m_form.m_globals;
    const Qt::WindowStates state = m_form.windowState();
    tWindowPlaces &places = g.Windows();
    places.MainState = state & Qt::WindowMaximized ? 2 : 0;
    if (state == Qt::WindowNoState) {
        const QRect r = m_form.geometry();
        places.MainRect = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    m_form.StoreListLimits();
    // A projector PC for the run holds what its controller sent, however it became one; the settings the operator
    // confirmed in the dialog were written at its OK.
    if (!g.IsProjectorPc())
        g.SaveToRegistryOrReport(); // never by a copy started as a projector PC either
}

// ---- TMainForm

void TMainForm::CloseProgramRemotely()
{
    m_close->Logic().SetLeaveProjectorOn(true);
    CloseProgram();
}

bool TMainForm::CloseBusy() const
{
    return m_close && m_close->Logic().Busy();
}

bool TMainForm::FormCloseQuery()
{
    return m_close->Logic().CloseQuery();
}

void TMainForm::FormClose()
{
    m_close->Logic().Close();
    if (m_projForm)
        m_projForm->close();
    m_close->Logic().Destroy();
    QCoreApplication::quit();
}
