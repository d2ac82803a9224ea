#pragma once
// Closing the main window: the close questions and the ending over the window, one close at a time.

#include "app/uMainCloseLogic.h"

class TMainForm;

class tMainFormClose final : public tCloseHost {
public:
    explicit tMainFormClose(TMainForm &form) : m_form(form), m_close(*this) {}
    tMainClose &Logic() { return m_close; }

    tMainTabs &Tabs() override;
    bool IsProjectorPc() const override;
    bool NoQuerySave() const override;
    bool SerialAskOff() const override;
    void RefocusLater() override;
    void LeaveMainScreenMode() override;
    void ProjectorOff() override;
    void RequestTermination() override;
    bool SendEndCommand() override;
    void SaveSettings() override;

private:
    TMainForm &m_form;
    tMainClose m_close;
};
