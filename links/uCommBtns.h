#pragma once
// The hardware buttons: up to eight inputs and two status outputs on the modem lines of a serial port, a button
// matrix on a parallel port or a serial button box, polled every 10 ms; a change of an input runs its action
// on the main window, and the outputs show the projection, the lock and the other states on lamps.

#include "platform/uSerialPort.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>

class tGlobals;
class tPortIO;

// The port kinds of the setting CommType.
enum class tCommPortType : int32_t { None = 0, Com = 1, Lpt = 2, Box = 3 };

// The main window's operations the actions run.
class tCommBtnsHost {
public:
    virtual ~tCommBtnsHost() = default;
    virtual void SetProjecting(bool on) = 0;
    virtual void SetBackground(bool on) = 0;
    virtual void StepDia(bool forward, bool wholeSong) = 0;
    virtual void StepHighlight(bool forward) = 0;
    virtual void StepSeparator(bool forward) = 0;
    virtual void ExecFunctionKey(int n) = 0;
    virtual void SetMainScreenMode(bool small) = 0;
    virtual void ShowSongOrderDia() = 0;
    virtual bool GetUseSound() const = 0;
    virtual void SetUseSound(bool on) = 0;
    virtual void SelectTab(int n) = 0;
    virtual void SetLock(bool locked) = 0;
    virtual void ToggleLock() = 0;
    virtual bool IsLocked() = 0;
};

class tCommBtns : public QObject {
    Q_OBJECT
public:
    static constexpr int kInputs = 8;
    static constexpr int kOutputs = 2;
    static constexpr int kTickMs = 10;

    // names and serialPorts: how port numbers open serial ports; portIO: the parallel ports. ownTimer: the
    // 10 ms polling timer runs (tests tick by hand without it).
    tCommBtns(const tSerialPortNames &names, tSerialPortFactory serialPorts, tPortIO &portIO,
              bool ownTimer = true);
    ~tCommBtns() override;

    // The main window the actions act on; none: actions do nothing.
    void SetHost(tCommBtnsHost *host) { m_host = host; }

    void SetPortType(int32_t type);
    // Opens port n of the current type and writes the outputs once; the port already open with this type and
    // number stays open as it is. False when nothing could be opened (type 0 among them).
    bool SetPortNo(int32_t n);
    void ClosePort();
    bool PortOpen() const;
    void SetActiveLevel(uint8_t level) { m_activeLevel = level ? 1 : 0; }
    // Tenths of a second; 0 for the first delay means no repeat.
    void SetRepeat(int32_t period, int32_t firstDelay);
    void SetAction(int input, int32_t code);
    void SetSignal(int output, int32_t code);
    void SetProjState(bool on);
    void SetBackgroundState(bool on);
    // Computes both outputs and writes them to the port.
    void UpdateSignals();
    void TimerTick();

    int32_t PortType() const { return m_portType; }
    uint8_t InputLevel(int input) const { return m_levels[size_t(input - 1)]; }
    bool Direction() const { return m_direction; }
    // Output level 0 or 1 of output 1..2 by its signal.
    uint8_t OutputLevel(int output);

private:
    bool OpenPort(int32_t n);
    bool OpenSerial(int32_t n, bool box);
    void InputChange(int input, uint8_t level);
    void Dispatch(int input, uint8_t level);
    void PollModemLines();
    void PollBox();
    void ScanMatrix();
    void WriteOutputs();
    void SetState(bool &state, bool on);
    void PortLost();

    const tSerialPortNames &m_names;
    tSerialPortFactory m_serialPorts;
    tPortIO &m_portIO;
    tCommBtnsHost *m_host = nullptr;

    int32_t m_portType = 0;
    uint8_t m_activeLevel = 1;
    std::array<int32_t, kInputs> m_actions{};
    std::array<uint8_t, kInputs> m_levels{};
    std::array<int32_t, kOutputs> m_signals{};
    bool m_projState = false;
    bool m_backgroundState = false;
    bool m_direction = false; // forward; starts backward
    bool m_mainHidden = false;
    int32_t m_repeatPeriod = 2;
    int32_t m_firstDelay = 5;
    std::array<int32_t, kInputs> m_countdowns{};
    std::array<bool, kInputs> m_repeats{};
    QTimer m_timer;
    int32_t m_openType = 0; // the type the open port was opened as
    int32_t m_serialNo = 0;
    std::unique_ptr<tSerialPort> m_serial;
    int32_t m_lptNo = 0;
    int32_t m_scan = 8;
};

// The settings application of the main window: port kind and number, active level, actions, signals, repeat.
void ApplyCommBtnSettings(tCommBtns &buttons, const tGlobals &globals);
