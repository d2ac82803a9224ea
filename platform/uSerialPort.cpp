/*
 * Maps COM port numbers to device paths and drives one open Qt serial port. Numbers 1..32 name
 * /dev/ttyS0../dev/ttyS31 directly. Higher numbers index the system's other listed devices, sorted
 * by NameOrder, and that list is fetched again on each lookup. SerialPortList builds the settings
 * list from a single fetch, so captions and numbering come from the same moment. tQtSerialPort
 * wraps a QSerialPort; its error handler queues a close and the Lost callback, so an unplugged
 * device is reported from the event loop after the port's own notification has returned.
 */
#include "platform/uSerialPort.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>
#include <cctype>

namespace {

// Built-in port n is /dev/ttyS(n-1): COM1 is /dev/ttyS0 and COM32 is /dev/ttyS31.
std::string BuiltInDevice(int n)
{
    return "/dev/ttyS" + std::to_string(n - 1);
}

bool IsBuiltIn(const std::string &path)
{
    const std::string prefix = "/dev/ttyS";
    // At least one character must follow the prefix, and all of them must be digits. So /dev/ttyS3
    // is built-in, while /dev/ttyS alone, or a name with letters after the prefix, counts as an
    // adapter.
    return path.size() > prefix.size() && path.starts_with(prefix) &&
           std::all_of(path.begin() + std::ptrdiff_t(prefix.size()), path.end(),
                       [](unsigned char c) { return std::isdigit(c); });
}

// Names in the order a person reads them: "ttyUSB2" before "ttyUSB10".
bool NameOrder(const tSerialDevice &a, const tSerialDevice &b)
{
    // Splits a path into its text and its trailing number: /dev/ttyUSB10 gives (/dev/ttyUSB, 10),
    // so it sorts after /dev/ttyUSB2 with 2. A name without trailing digits gets -1 and sorts
    // before its numbered siblings. Only the first nine digits are parsed, which always fit an
    // int.
    const auto split = [](const std::string &path) {
        size_t digits = path.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(path[digits - 1])))
            --digits;
        const std::string number = path.substr(digits);
        return std::pair{path.substr(0, digits), number.empty() ? -1 : std::stoi(number.substr(0, 9))};
    };
    return split(a.Path) < split(b.Path);
}

// "ttyUSB0" from "/dev/ttyUSB0".
std::string ShortName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::vector<tSerialDevice> SystemSerialDevices()
{
    std::vector<tSerialDevice> devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        // Falls back to the manufacturer when the port gives no description; both may be empty.
        const QString description = info.description().isEmpty() ? info.manufacturer() : info.description();
        devices.push_back({info.systemLocation().toStdString(), description.toStdString()});
    }
    return devices;
}

tSerialPortNames::tSerialPortNames(tSerialDeviceLister devices) : m_devices(std::move(devices)) {}

std::vector<tSerialDevice> tSerialPortNames::Adapters(std::vector<tSerialDevice> devices)
{
    // Entries without a path are dropped along with the built-in ones. stable_sort keeps the
    // system's order for names that compare equal.
    std::erase_if(devices, [](const tSerialDevice &d) { return d.Path.empty() || IsBuiltIn(d.Path); });
    std::stable_sort(devices.begin(), devices.end(), NameOrder);
    return devices;
}

std::string tSerialPortNames::Device(int n) const
{
    if (n < 1 || n > kMaxPort)
        return {};
    if (n <= kBuiltInPorts)
        return BuiltInDevice(n);
    // Looked at when the port is opened, so that an adapter plugged in after the start is found.
    const std::vector<tSerialDevice> adapters = Adapters(Devices());
    // COM33 is the first adapter (k = 0). With one adapter present, COM34 gives k = 1 and so an
    // empty path.
    const size_t k = size_t(n - kFirstAdapterPort);
    return k < adapters.size() ? adapters[k].Path : std::string();
}

std::string tSerialPortNames::DeviceOf(const std::string &name) const
{
    if (name.starts_with('/'))
        return name;
    // Only three letters followed by one or two digits pass: COM5 or com12 do, COM100 does not.
    // COM0 passes here and comes back empty from Device.
    if (name.size() < 4 || name.size() > 5)
        return {};
    std::string prefix = name.substr(0, 3);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string digits = name.substr(3);
    if (prefix != "COM" || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return {};
    return Device(std::stoi(digits));
}

std::vector<tSerialPortEntry> SerialPortList(const tSerialPortNames &names)
{
    // One listing serves both the built-in descriptions and the adapter numbering.
    const std::vector<tSerialDevice> devices = names.Devices();
    const std::vector<tSerialDevice> adapters = tSerialPortNames::Adapters(devices);
    const auto caption = [](int n, const tSerialDevice &device) {
        std::string text = "COM" + std::to_string(n);
        if (device.Path.empty())
            return text;
        text += " (" + ShortName(device.Path);
        if (!device.Description.empty())
            text += ": " + device.Description;
        return text + ")";
    };
    std::vector<tSerialPortEntry> list;
    for (int n = 1; n <= tSerialPortNames::kMaxPort; ++n) {
        tSerialDevice device;
        // Built-in ports are always listed with their path, whether present or not; only the
        // description comes from the system list.
        if (n <= tSerialPortNames::kBuiltInPorts) {
            device.Path = BuiltInDevice(n);
            const auto listed = std::find_if(devices.begin(), devices.end(),
                                             [&](const tSerialDevice &d) { return d.Path == device.Path; });
            if (listed != devices.end())
                device.Description = listed->Description;
        } else if (size_t(n - tSerialPortNames::kFirstAdapterPort) < adapters.size()) {
            device = adapters[size_t(n - tSerialPortNames::kFirstAdapterPort)];
        }
        // A number past the last adapter keeps an empty device, so its caption is just COMn.
        list.push_back({n, caption(n, device), device.Path});
    }
    return list;
}

namespace {

constexpr int kFlushMs = 100;

class tQtSerialPort final : public tSerialPort {
public:
    tQtSerialPort()
    {
        // The error arrives inside the port's own notification; the port is closed and the owner told after it.
        QObject::connect(&m_port, &QSerialPort::errorOccurred, &m_port, [this](QSerialPort::SerialPortError error) {
            // Only a resource error (the device gone) is handled, and only once until the queued
            // call runs. m_lostQueued keeps a burst of errors from queuing several closes.
            if (error != QSerialPort::ResourceError || m_lostQueued)
                return;
            m_lostQueued = true;
            QMetaObject::invokeMethod(
                &m_port,
                [this] {
                    m_lostQueued = false;
                    // A port its owner closed before the queued call runs is not reported as lost.
                    if (!m_port.isOpen())
                        return;
                    m_port.close();
                    Lost();
                },
                Qt::QueuedConnection);
        });
    }

    bool Open(const std::string &device, int32_t baud) override
    {
        // Any device opened before is closed first, so one object holds at most one device.
        m_port.close();
        m_port.setPortName(QString::fromStdString(device));
        if (!m_port.open(QIODevice::ReadWrite))
            return false;
        // A pty refuses some line settings; what it takes is enough for the bytes.
        m_port.setBaudRate(baud);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        // The setters' results are not checked, so true means only that the device opened.
        return true;
    }

    ~tQtSerialPort() override { Close(); }

    // The last bytes (a switch-off command, the box's lamps off) reach the device before the port closes.
    void Close() override
    {
        // Waits at most kFlushMs for queued bytes, then closes either way.
        if (m_port.isOpen() && m_port.bytesToWrite() > 0)
            m_port.waitForBytesWritten(kFlushMs);
        m_port.close();
    }
    bool IsOpen() const override { return m_port.isOpen(); }

    std::string Read(size_t max) override
    {
        if (!m_port.isOpen())
            return {};
        return m_port.read(qint64(max)).toStdString();
    }

    bool Write(const std::string &bytes) override
    {
        if (!m_port.isOpen())
            return false;
        // True only when the whole buffer was accepted; flush then pushes it out without waiting
        // for the event loop.
        const bool written = m_port.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
        m_port.flush(); // out now, not when the event loop comes round
        return written;
    }

    void Drain(int ms) override
    {
        if (!m_port.isOpen())
            return;
        // Bytes already buffered are thrown away before timing starts.
        m_port.clear(QSerialPort::Input);
        QElapsedTimer clock;
        clock.start();
        // A device that never falls silent ends the drain after ten times the time.
        while (m_port.isOpen() && clock.elapsed() < 10 * ms) {
            // Each wait lasts only until ms has passed, and at least 1 ms. With ms = 50 and 40
            // elapsed, it waits 10 ms. After 50, any byte within 1 ms keeps the loop going, and
            // the first quiet millisecond ends it.
            const int left = std::max<int>(1, ms - int(clock.elapsed()));
            if (m_port.waitForReadyRead(left))
                m_port.readAll();
            else if (clock.elapsed() >= ms || m_port.error() != QSerialPort::TimeoutError)
                break;
        }
        // Discards bytes that arrived between the last wait and the end of the loop.
        m_port.readAll();
    }

    uint8_t ModemLines() override
    {
        const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
        // Qt's pin flags map to ModemLine bits: carrier detect together with clear-to-send gives
        // 0x05.
        uint8_t lines = 0;
        if (pins & QSerialPort::DataCarrierDetectSignal)
            lines |= ModemLine::Dcd;
        if (pins & QSerialPort::DataSetReadySignal)
            lines |= ModemLine::Dsr;
        if (pins & QSerialPort::ClearToSendSignal)
            lines |= ModemLine::Cts;
        if (pins & QSerialPort::RingIndicatorSignal)
            lines |= ModemLine::Ri;
        return lines;
    }

    bool SetDtr(bool on) override { return m_port.setDataTerminalReady(on); }
    bool SetRts(bool on) override { return m_port.setRequestToSend(on); }
    bool SetBreak(bool on) override { return m_port.setBreakEnabled(on); }

private:
    QSerialPort m_port;
    bool m_lostQueued = false;
};

} // namespace

std::unique_ptr<tSerialPort> CreateSerialPort()
{
    return std::make_unique<tQtSerialPort>();
}
