#pragma once
// Ending the program from the main window, apart from the window: the save questions for changed song orders,
// the projector question, the switch-off script and the settings written back, with one close at a time.

class tMainTabs;

// What closing needs from the main window around it.
class tCloseHost {
public:
    virtual ~tCloseHost() = default;
    virtual tMainTabs &Tabs() = 0;
    virtual bool IsProjectorPc() const = 0;
    virtual bool NoQuerySave() const = 0;
    // Ask "Kikapcsoljuk a projektort?" before switching the projector off.
    virtual bool SerialAskOff() const = 0;
    virtual void RefocusLater() = 0;
    virtual void LeaveMainScreenMode() = 0;
    // Runs the serial switch-off script and returns when it has ended.
    virtual void ProjectorOff() = 0;
    // From here on settings changes are ignored; the event loop ends once the close is done.
    virtual void RequestTermination() = 0;
    // On a controller PC: takes the end command for the projector PCs from the settings or asks for it, and
    // sends it. False when the operator cancelled (the close is refused).
    virtual bool SendEndCommand() = 0;
    // Stores the window's place, the list limits and every setting (the registry is not written on a projector PC).
    virtual void SaveSettings() = 0;
};

class tMainClose {
public:
    enum class tState { Open, Asking, Closing, Closed };

    explicit tMainClose(tCloseHost &host) : m_host(host) {}

    // The close request: asks what it must and returns whether the window may close. A request while another
    // close is under way (a question still open) is refused and changes nothing.
    bool CloseQuery();
    // The allowed close: main-screen mode off, the switch-off script unless declined, termination requested.
    void Close();
    // The window is going away: the settings are written back.
    void Destroy();

    tState State() const { return m_state; }
    // A close is under way or done: commands, keys and clicks are ignored.
    bool Busy() const { return m_state != tState::Open; }
    bool LeaveProjectorOn() const { return m_leaveProjectorOn; }
    // A remote close that has already run the switch-off script (or was asked not to).
    void SetLeaveProjectorOn(bool on) { m_leaveProjectorOn = on; }

private:
    bool Ask();
    bool Refuse();

    tCloseHost &m_host;
    tState m_state = tState::Open;
    bool m_leaveProjectorOn = false;
};
