/*
 * Drives up to eight button inputs and two lamp outputs over one of three port kinds, chosen by
 * SetPortType and opened by SetPortNo. A 10 ms TimerTick polls the open kind: the serial modem
 * lines on every eighth tick, the serial box on two ticks of every eight, and the parallel matrix
 * one position per tick. Each poll feeds InputChange, which passes only real level changes to
 * Dispatch and restarts that input's repeat countdown. Dispatch maps the input's action code to
 * host calls and to the local projection, background, direction and hidden states. A change of
 * those states, of a signal or of the port rewrites the outputs through WriteOutputs.
 */
#include "links/uCommBtns.h"

#include "core/uGlobals.h"
#include "links/uLptPorts.h"
#include "platform/uPortIO.h"

#include <QDebug>

namespace {

// Action codes by the table of the settings dialog.
enum tAction : int32_t {
    PRSW = 1, PRBT, PCSW, PCBT, PRON, PROF, PCON, PCOF, PFPN, PFPF, DRSW, DRBT, STEP, SGST, NEXT, BACK, SGNX, SGBK,
    WDNX, WDBK, SPNX, SPBK, FB01, FB12 = FB01 + 11, SHSW, SHBT, SHON, SHOF, SLST, SDSW, SDBT, SDON, SDOF, DIA1,
    DIA9 = DIA1 + 8, LKSW, LKBT, LKB1, LKB0
};
// Pins the last code at 56, so inserting or reordering a code, which would shift FB12, DIA9 and
// every later value, fails to compile.
static_assert(LKB0 == 56);

// Output signal codes read by OutputLevel; SNUL and any unknown code give level 0.
enum tSignal : int32_t { SNUL = 0, SPR1, SPI1, SFWD, SBWD, SSH0, SND1, SLCK };

// Both serial kinds open at this rate, the modem-line port as well as the box.
constexpr int32_t kBoxBaud = 2400;
constexpr size_t kBoxRead = 333;
constexpr int kDrainMs = 100;
// The data-line pattern written after reading matrix position c (index c - 1): the next position's line low.
constexpr uint8_t kMatrixPattern[8] = {0x7F, 0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF};
// The status-register bit ScanMatrix tests: set means level 1 for the position being scanned.
constexpr uint8_t kSelectBit = 0x10;

// True for the ten stepping codes STEP through SPBK, the only ones TimerTick repeats while an
// input is held.
bool Repeats(int32_t code)
{
    return code >= STEP && code <= SPBK;
}

} // namespace

tCommBtns::tCommBtns(const tSerialPortNames &names, tSerialPortFactory serialPorts, tPortIO &portIO, bool ownTimer)
    : m_names(names), m_serialPorts(std::move(serialPorts)), m_portIO(portIO)
{
    // Default layout before any settings are applied: input 1 switches projection, and inputs 2
    // and 3 step forward and back.
    SetAction(1, PRSW);
    SetAction(2, NEXT);
    SetAction(3, BACK);
    // Without its own timer the owner must call TimerTick every kTickMs, or no polling and no
    // repeats happen.
    if (ownTimer) {
        connect(&m_timer, &QTimer::timeout, this, &tCommBtns::TimerTick);
        m_timer.start(kTickMs);
    }
}

tCommBtns::~tCommBtns()
{
    // The timer stops first, so no tick polls while ClosePort turns the outputs off.
    m_timer.stop();
    ClosePort();
}

void tCommBtns::SetPortType(int32_t type)
{
    // Only stored: the new kind takes effect at the next SetPortNo.
    m_portType = type;
}

bool tCommBtns::SetPortNo(int32_t n)
{
    // Only a new kind or number reopens: lamps keep their light and the box is not drained on every change.
    const int32_t openNo = m_openType == int32_t(tCommPortType::Lpt) ? m_lptNo : m_serialNo;
    // openNo comes from the kind actually open, so an open LPT 1 asked for as COM 1 does not match
    // on the kind and is reopened as COM.
    if (PortOpen() && m_openType == m_portType && openNo == n)
        return true;
    // Closing comes first, so a failed open leaves no port open and returns false.
    ClosePort();
    if (!OpenPort(n))
        return false;
    // Set only after success; WriteOutputs switches on m_openType, so it must follow this line.
    m_openType = m_portType;
    WriteOutputs();
    return true;
}

bool tCommBtns::OpenPort(int32_t n)
{
    switch (tCommPortType(m_portType)) {
    case tCommPortType::Com:
        return OpenSerial(n, false);
    case tCommPortType::Box:
        return OpenSerial(n, true);
    case tCommPortType::Lpt:
        // Only parallel ports 1..LptPortCount() can open.
        if (n < 1 || n > LptPortCount())
            return false;
        m_lptNo = n;
        // The first scan reads a line already set, not whatever the data lines held: no action at opening.
        LptWrite(m_portIO, n, 0, kMatrixPattern[(m_scan > 1 ? m_scan - 1 : 8) % 8]);
        return true;
    case tCommPortType::None:
        break;
    }
    return false;
}

bool tCommBtns::OpenSerial(int32_t n, bool box)
{
    // Port numbers outside 1..kMaxPort fail before the factory creates any port object.
    if (n < 1 || n > tSerialPortNames::kMaxPort)
        return false;
    std::unique_ptr<tSerialPort> port = m_serialPorts();
    if (!port->Open(m_names.Device(n), kBoxBaud))
        return false;
    // Both lamp lines start low; SetPortNo sets them from the signals right after the open
    // succeeds. The box is drained for kDrainMs instead of holding a break.
    port->SetDtr(false);
    port->SetRts(false);
    // The modem lines are read with the transmit line held in the break state.
    if (!box)
        port->SetBreak(true);
    else
        port->Drain(kDrainMs);
    // A lost device only clears the open kind through PortLost; TimerTick then polls nothing until
    // the port is opened again.
    port->OnLost([this] { PortLost(); });
    m_serial = std::move(port);
    m_serialNo = n;
    return true;
}

void tCommBtns::ClosePort()
{
    if (m_serial) {
        if (m_serial->IsOpen()) {
            // These four bytes equal the WriteOutputs frame with both levels 0.
            if (m_openType == int32_t(tCommPortType::Box))
                m_serial->Write(std::string("!\0\0\0", 4)); // all outputs off
            // The break is released for both serial kinds before the port object is freed.
            m_serial->SetBreak(false);
        }
        m_serial.reset();
    }
    if (m_lptNo) {
        LptWrite(m_portIO, m_lptNo, 0, 0xFF);
        m_lptNo = 0;
    }
    // m_openType 0 stops every poll in TimerTick.
    m_serialNo = 0;
    m_openType = 0;
}

// The device went away: the port stays closed until the settings are applied again. The closed port object is
// kept, as this runs inside its own notification; the next open or close frees it.
void tCommBtns::PortLost()
{
    qInfo("CommBtns: the button port went away");
    m_serialNo = 0;
    m_openType = 0;
}

bool tCommBtns::PortOpen() const
{
    // A parallel port counts as open by its number alone, a serial one only while the device
    // reports it open, so a port kept after PortLost reads as closed.
    return (m_serial && m_serial->IsOpen()) || m_lptNo != 0;
}

void tCommBtns::SetRepeat(int32_t period, int32_t firstDelay)
{
    // Both are in tenths of a second; the countdowns multiply them by 10 to get 10 ms ticks, e.g.
    // period 2 gives 20 ticks, 200 ms.
    m_repeatPeriod = period;
    m_firstDelay = firstDelay;
}

void tCommBtns::SetAction(int input, int32_t code)
{
    // Inputs outside 1..kInputs are ignored; the repeat flag is cached together with the code.
    if (input < 1 || input > kInputs)
        return;
    m_actions[size_t(input - 1)] = code;
    m_repeats[size_t(input - 1)] = Repeats(code);
}

void tCommBtns::SetSignal(int output, int32_t code)
{
    // An out-of-range output only skips the storing; the outputs are still rewritten.
    if (output >= 1 && output <= kOutputs)
        m_signals[size_t(output - 1)] = code;
    WriteOutputs();
}

void tCommBtns::SetState(bool &state, bool on)
{
    // An unchanged state writes nothing, so a repeated call leaves the port untouched.
    if (state == on)
        return;
    state = on;
    WriteOutputs();
}

void tCommBtns::SetProjState(bool on)
{
    SetState(m_projState, on);
}

void tCommBtns::SetBackgroundState(bool on)
{
    SetState(m_backgroundState, on);
}

void tCommBtns::UpdateSignals()
{
    WriteOutputs();
}

uint8_t tCommBtns::OutputLevel(int output)
{
    if (output < 1 || output > kOutputs)
        return 0;
    switch (m_signals[size_t(output - 1)]) {
    case SPR1:
        // Every case yields 0 or 1, so each level fits one bit of the port registers.
        return m_projState;
    case SPI1:
        return m_backgroundState;
    case SFWD:
        return m_direction;
    case SBWD:
        return !m_direction;
    case SSH0:
        return m_mainHidden;
    case SND1:
        // Without a host the sound and lock signals read 0.
        return m_host && m_host->GetUseSound();
    case SLCK:
        return m_host && m_host->IsLocked();
    default:
        return 0;
    }
}

void tCommBtns::WriteOutputs()
{
    if (!PortOpen())
        return;
    const uint8_t out1 = OutputLevel(1);
    const uint8_t out2 = OutputLevel(2);
    // Switches on the kind the port was opened as, not on the stored setting.
    switch (tCommPortType(m_openType)) {
    case tCommPortType::Com:
        // DTR and RTS carry the two lamps; the break is set again so the modem lines keep being
        // read under break.
        m_serial->SetDtr(out1);
        m_serial->SetRts(out2);
        m_serial->SetBreak(true);
        break;
    case tCommPortType::Lpt: {
        // Read-modify-write keeps the control bits above the lowest two, e.g. control 0xCC with
        // out1 1 and out2 0 becomes 0xCD.
        const uint8_t control = LptRead(m_portIO, m_lptNo, 2);
        LptWrite(m_portIO, m_lptNo, 2, uint8_t((control & 0xFC) | out1 | (out2 << 1)));
        break;
    }
    case tCommPortType::Box: {
        // Both levels packed into one value 0..3, e.g. out1 0 and out2 1 give 2, sent twice after
        // '!' and a zero byte.
        const char v = char(out1 + 2 * out2);
        m_serial->Write(std::string{'!', '\0', v, v});
        break;
    }
    case tCommPortType::None:
        break;
    }
}

void tCommBtns::TimerTick()
{
    for (int i = 1; i <= kInputs; ++i) {
        int32_t &countdown = m_countdowns[size_t(i - 1)];
        // A countdown runs only for repeating codes; at zero it re-dispatches the held level and
        // reloads with the period. It also starts on release, where Dispatch does nothing because
        // each repeating code needs the active level. A first delay of 0 leaves it at 0, so
        // nothing repeats; a period of 0 stops after one repeat.
        if (!m_repeats[size_t(i - 1)] || countdown <= 0)
            continue;
        if (--countdown == 0) {
            Dispatch(i, m_levels[size_t(i - 1)]);
            countdown = m_repeatPeriod * 10;
        }
    }
    // m_scan runs 7, 6, ..., 1, then 8, one step per tick, so a full round takes 80 ms and the
    // modem lines are read once per round.
    if (--m_scan <= 0) {
        m_scan = 8;
        if (m_openType == int32_t(tCommPortType::Com))
            PollModemLines();
    }
    // m_scan is 8 and 4 twice per round, so the box is polled every 40 ms.
    if (m_openType == int32_t(tCommPortType::Box) && (m_scan == 8 || m_scan == 4))
        PollBox();
    // The matrix reads one position per tick, the one m_scan now holds.
    if (m_openType == int32_t(tCommPortType::Lpt))
        ScanMatrix();
}

void tCommBtns::PollModemLines()
{
    if (!m_serial || !m_serial->IsOpen())
        return;
    const uint8_t lines = m_serial->ModemLines();
    // A set line means level 1: DCD, DSR, CTS and RI feed inputs 1 to 4, and inputs 5 to 8 keep
    // their levels.
    InputChange(1, lines & ModemLine::Dcd ? 1 : 0);
    InputChange(2, lines & ModemLine::Dsr ? 1 : 0);
    InputChange(3, lines & ModemLine::Cts ? 1 : 0);
    InputChange(4, lines & ModemLine::Ri ? 1 : 0);
}

void tCommBtns::PollBox()
{
    if (!m_serial || !m_serial->IsOpen())
        return;
    // Reads up to kBoxRead bytes, of which only the first three are used.
    const std::string state = m_serial->Read(kBoxRead);
    // A shorter reply changes no input, but the "DI" below is still written.
    if (state.size() >= 3) {
        // Accepted only when s + t, truncated to a byte, equals c: e.g. s 0xFE and t 0x05 give
        // 0x03, and then input 1 reads level 1 and inputs 2 to 8 level 0.
        const uint8_t s = uint8_t(state[0]), t = uint8_t(state[1]), c = uint8_t(state[2]);
        // A button pulls its bit to 0.
        if (uint8_t(s + t) == c)
            for (int i = 1; i <= kInputs; ++i)
                InputChange(i, (s >> (i - 1)) & 1 ? 0 : 1);
    }
    // The port is checked again after the actions ran.
    if (m_serial && m_serial->IsOpen())
        m_serial->Write("DI");
}

void tCommBtns::ScanMatrix()
{
    if (!m_lptNo)
        return;
    // m_scan is 1..8 here because TimerTick resets it before calling; it selects both the input
    // and the pattern index.
    const int position = m_scan;
    InputChange(position, LptRead(m_portIO, m_lptNo, 1) & kSelectBit ? 1 : 0);
    // The port number is checked again after the action of this input ran.
    if (m_lptNo)
        LptWrite(m_portIO, m_lptNo, 0, kMatrixPattern[position - 1]);
}

void tCommBtns::InputChange(int input, uint8_t level)
{
    // m_levels starts at 0, so a first reading of 0 dispatches nothing.
    uint8_t &stored = m_levels[size_t(input - 1)];
    if (level == stored)
        return;
    stored = level;
    Dispatch(input, level);
    // The countdown restarts on every change, e.g. a first delay of 5 gives 50 ticks, 500 ms,
    // before the first repeat.
    m_countdowns[size_t(input - 1)] = m_firstDelay * 10;
}

void tCommBtns::Dispatch(int input, uint8_t level)
{
    if (!m_host)
        return;
    tCommBtnsHost &host = *m_host;
    const int32_t code = m_actions[size_t(input - 1)];
    const bool on = level != 0;
    // on is the raw level, while pressed compares it with the active level, so with active level 0
    // a level-0 reading counts as a press.
    const bool pressed = level == m_activeLevel;
    // Each helper keeps the local state that drives the lamps in step with the host call.
    const auto projecting = [&](bool p) {
        SetState(m_projState, p);
        host.SetProjecting(p);
    };
    const auto background = [&](bool b) {
        SetState(m_backgroundState, b);
        host.SetBackground(b);
    };
    const auto mainHidden = [&](bool h) {
        SetState(m_mainHidden, h);
        host.SetMainScreenMode(h);
    };
    if (code >= FB01 && code <= FB12) {
        // Function keys fire on level 0 whatever the active level; FB01 runs key 1 and FB12 key
        // 12.
        if (level == 0)
            host.ExecFunctionKey(code - FB01 + 1);
        return;
    }
    if (code >= DIA1 && code <= DIA9) {
        // DIA1 selects tab 1 and DIA9 tab 9.
        if (pressed)
            host.SelectTab(code - DIA1 + 1);
        return;
    }
    // Switches follow every change; the other actions run when the input reaches the active level.
    switch (code) {
    case PRSW: return projecting(on);
    case PCSW: return background(on);
    case DRSW: return SetState(m_direction, on);
    case SHSW: return mainHidden(on);
    // Runs on every change, so on both press and release.
    case SLST: return host.ShowSongOrderDia();
    // Inverted: sound is on while the input is at level 0.
    case SDSW: return host.SetUseSound(!on);
    case LKSW: return host.SetLock(on);
    default: break;
    }
    // From here on, actions run only when the input reaches the active level.
    if (!pressed)
        return;
    switch (code) {
    case PRBT: return projecting(!m_projState);
    case PCBT: return background(!m_backgroundState);
    case PRON: return projecting(true);
    case PROF: return projecting(false);
    case PCON: return background(true);
    case PCOF: return background(false);
    // Both end projection; PFPN turns the background on and PFPF turns it off.
    case PFPN:
    case PFPF:
        SetState(m_projState, false);
        SetState(m_backgroundState, code == PFPN);
        host.SetProjecting(false);
        host.SetBackground(code == PFPN);
        return;
    case DRBT: return SetState(m_direction, !m_direction);
    // STEP and SGST follow the direction that DRSW and DRBT set, which is backward at start.
    case STEP: return host.StepDia(m_direction, false);
    case SGST: return host.StepDia(m_direction, true);
    case NEXT: return host.StepDia(true, false);
    case BACK: return host.StepDia(false, false);
    case SGNX: return host.StepDia(true, true);
    case SGBK: return host.StepDia(false, true);
    case WDNX: return host.StepHighlight(true);
    case WDBK: return host.StepHighlight(false);
    case SPNX: return host.StepSeparator(true);
    case SPBK: return host.StepSeparator(false);
    case SHBT: return mainHidden(!m_mainHidden);
    case SHON: return mainHidden(false);
    case SHOF: return mainHidden(true);
    case SDBT: return host.SetUseSound(!host.GetUseSound());
    case SDON: return host.SetUseSound(true);
    case SDOF: return host.SetUseSound(false);
    case LKBT: return host.ToggleLock();
    case LKB1: return host.SetLock(true);
    case LKB0: return host.SetLock(false);
    default: return;
    }
}

void ApplyCommBtnSettings(tCommBtns &buttons, const tGlobals &globals)
{
    const tGlobalVars &vars = globals.Vars();
    // Type before number: SetPortNo opens by the type stored at that moment.
    buttons.SetPortType(vars.CommType);
    buttons.SetPortNo(vars.CommPort);
    // CommDown set makes level 1 the pressed level.
    buttons.SetActiveLevel(vars.CommDown ? 1 : 0);
    for (int i = 1; i <= tCommBtns::kInputs; ++i)
        buttons.SetAction(i, globals.GetCommBtn(i));
    for (int i = 1; i <= tCommBtns::kOutputs; ++i)
        buttons.SetSignal(i, globals.GetCommSign(i));
    buttons.SetRepeat(vars.CommRep, vars.CommRep1);
}
