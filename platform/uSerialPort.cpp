#include "platform/uSerialPort.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>
#include <cctype>

std::string tSerialPortNames::Device(int n) const
{
    if (n < 1 || n > kMaxPort)
        return {};
    const auto named = m_devices.find(n);
    return named != m_devices.end() ? named->second : "/dev/ttyS" + std::to_string(n - 1);
}

void tSerialPortNames::SetDevice(int n, const std::string &path)
{
    if (n < 1 || n > kMaxPort)
        return;
    if (path.empty())
        m_devices.erase(n);
    else
        m_devices[n] = path;
}

std::string tSerialPortNames::DeviceOf(const std::string &name) const
{
    if (name.starts_with('/'))
        return name;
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
    std::vector<tSerialPortEntry> list;
    for (int n = 1; n <= tSerialPortNames::kMaxPort; ++n)
        list.push_back({n, "COM" + std::to_string(n), names.Device(n)});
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
            if (error != QSerialPort::ResourceError || m_lostQueued)
                return;
            m_lostQueued = true;
            QMetaObject::invokeMethod(
                &m_port,
                [this] {
                    m_lostQueued = false;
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
        return true;
    }

    ~tQtSerialPort() override { Close(); }

    // The last bytes (a switch-off command, the box's lamps off) reach the device before the port closes.
    void Close() override
    {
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
        const bool written = m_port.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
        m_port.flush(); // out now, not when the event loop comes round
        return written;
    }

    void Drain(int ms) override
    {
        if (!m_port.isOpen())
            return;
        m_port.clear(QSerialPort::Input);
        QElapsedTimer clock;
        clock.start();
        // A device that never falls silent ends the drain after ten times the time.
        while (m_port.isOpen() && clock.elapsed() < 10 * ms) {
            const int left = std::max<int>(1, ms - int(clock.elapsed()));
            if (m_port.waitForReadyRead(left))
                m_port.readAll();
            else if (clock.elapsed() >= ms || m_port.error() != QSerialPort::TimeoutError)
                break;
        }
        m_port.readAll();
    }

    uint8_t ModemLines() override
    {
        const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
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
