#include "links/uMQTT_IO.h"

#include "core/uGlobals.h"
#include "links/uNetBase.h"
#include "links/uNetStateRec.h"
#include "store/uTxTar.h"

#include <QDebug>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <chrono>

namespace {

constexpr uint16_t kKeepAliveSeconds = 10;
constexpr int kStandardPort = 1883;
constexpr int kStandardTlsPort = 8883;
constexpr int kStateSize = 349;

void Log(const std::string &text) { qDebug().noquote() << QString::fromStdString(text); }

uint64_t SteadyMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

} // namespace

tMQTT_IO::tMQTT_IO(tGlobals &globals, tMqttClock clock)
    : m_globals(globals), m_clock(clock ? std::move(clock) : tMqttClock(SteadyMs))
{
    m_lastTick = m_clock();
    m_timer = new QTimer(this);
    m_timer->setInterval(kTimerMs);
    connect(m_timer, &QTimer::timeout, this, &tMQTT_IO::TimerTick);
    m_timer->start();
}

tMQTT_IO::~tMQTT_IO()
{
    m_stopped = true;
    m_commandTimeout = 0;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

std::string tMQTT_IO::CheckUserName(const std::string &name)
{
    if (name.size() <= 3)
        return "Legalább 4 betűből álljon.";
    if (name.size() > 30)
        return "Ne legyen hosszabb 30 betűnél.";
    for (char c : name)
        if (!IsNameChar(c))
            return "Technikai okokból csak angol betűk, számok, kötőjel, pont, aláhúzás lehetnek a névben.";
    return {};
}

bool tMQTT_IO::IsAccountMode() const
{
    return m_mode != tMqttMode::Receive && m_mode != tMqttMode::Send;
}

// ---- starting and stopping

void tMQTT_IO::Start(tMqttMode mode)
{
    switch (mode) {
    case tMqttMode::Receive:
    case tMqttMode::Send:
    case tMqttMode::ListUsers:
    case tMqttMode::Register:
    case tMqttMode::TestLogin:
    case tMqttMode::SetPassword:
    case tMqttMode::ChangeEmail:
    case tMqttMode::Rename:
    case tMqttMode::Delete:
        break;
    default:
        return;
    }
    m_mode = mode;
    m_stopped = false;
    m_reconnect = 0;
    m_commandTimeout = IsAccountMode() ? kCommandMs : 0;
    m_lastError.clear();
    Channel = "1";
    // A name goes into a topic only when the account rules allow it: "/", "+" or "#" would reach other topics.
    const std::string refused = CheckUserName(UserName);
    m_baseTopic = refused.empty() ? "Lumora/" + UserName + "/" + Channel + "/" : std::string();
    m_receiveFilter = m_baseTopic.empty() ? "" : m_baseTopic + "#";
    m_stateTopic = m_baseTopic.empty() ? "" : m_baseTopic + "state";
    m_blankTopic = m_baseTopic.empty() ? "" : m_baseTopic + "blank";
    m_diaTopic = m_baseTopic.empty() ? "" : m_baseTopic + "dia";
    if (!IsAccountMode() && !refused.empty()) {
        Stop();
        m_lastError = "Hibás felhasználónév: " + refused;
        ReportError(m_lastError);
        return;
    }
    Connect();
}

void tMQTT_IO::Stop()
{
    m_stopped = true;
    Close();
}

void tMQTT_IO::Connect()
{
    Log("MQTT: Tcp Open");
    Close();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->deleteLater(); // it may be the sender of the event being handled
    }
    m_rx.clear();
    m_rxPos = 0;
    m_skip = 0;
    m_pingWait = 0;
    m_idle = kIdleMs;
    m_socket = new QSslSocket(this);
    const bool tls = m_globals.GetMqttTls();
    connect(m_socket, tls ? &QSslSocket::encrypted : &QSslSocket::connected, this, &tMQTT_IO::TcpConnected);
    connect(m_socket, &QSslSocket::disconnected, this, &tMQTT_IO::TcpDisconnected);
    connect(m_socket, &QSslSocket::errorOccurred, this,
            [this] { TcpError(m_socket->errorString().toStdString()); });
    connect(m_socket, &QSslSocket::readyRead, this, &tMQTT_IO::TcpReceive);

    const QString host = QString::fromStdString(m_globals.GetMqttHost());
    const int port = m_globals.GetMqttPort() > 0 ? m_globals.GetMqttPort() : tls ? kStandardTlsPort : kStandardPort;
    if (!tls) {
        m_socket->connectToHost(host, quint16(port));
        return;
    }
    // The server certificate is always verified; a private broker's CA comes on top of the system's.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_globals.GetMqttCaFile().empty())
        config.addCaCertificates(QString::fromStdString(m_globals.GetMqttCaFile()));
    m_socket->setSslConfiguration(config);
    m_socket->connectToHostEncrypted(host, quint16(port));
}

void tMQTT_IO::Close()
{
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort(); // a connected socket reports its disconnection
    m_connected = false;
}

void tMQTT_IO::CloseAndRetry()
{
    Close();
    m_reconnect = kReconnectMs;
}

// The client stops before the callback runs, so that a callback that starts the next operation is not undone.
void tMQTT_IO::EndOperation(const std::string &error)
{
    m_commandTimeout = 0;
    m_lastError = error;
    Stop();
    // A copy runs: the callback's owner clears OnFinish from inside it.
    if (const std::function<void()> finish = OnFinish)
        finish();
}

void tMQTT_IO::ReportError(const std::string &text)
{
    if (m_showError)
        m_showError(text);
}

// ---- socket events

void tMQTT_IO::TcpConnected()
{
    m_connected = true;
    Log("MQTT: Tcp Connected");
    if (IsAccountMode())
        m_commandTimeout = kCommandMs;
    SendConnect();
}

void tMQTT_IO::TcpDisconnected()
{
    m_connected = false;
    Log("MQTT: Tcp Disconnected");
    if (m_commandTimeout > 0)
        EndOperation("Tcp Disconnected");
    else if (!m_stopped)
        CloseAndRetry();
}

void tMQTT_IO::TcpError(const std::string &message)
{
    ReportError("MQTT TcpError: " + message);
    Log("MQTT: Tcp Error -> " + message);
    if (m_commandTimeout > 0)
        EndOperation("Tcp error: " + message);
    else if (!m_stopped && !m_connected)
        CloseAndRetry(); // a refused or failed attempt tries again, as a lost connection does
}

// Read in pieces, so that the body of a packet over the cap passes by without being held.
void tMQTT_IO::TcpReceive()
{
    QSslSocket *const socket = m_socket;
    if (socket->bytesAvailable() <= 0)
        return;
    // What arrives does not count for the keep-alive, which asks the client to send; but it shows that the
    // broker lives, and the answer to a ping may be queued behind it (a large retained picture).
    if (m_pingWait > 0)
        m_pingWait = kPingWaitMs;
    while (socket == m_socket && socket->bytesAvailable() > 0) {
        if (m_skip > 0) {
            const qint64 skipped = socket->skip(std::min(m_skip, socket->bytesAvailable()));
            if (skipped <= 0)
                return;
            m_skip -= skipped;
            continue;
        }
        m_rx.append(socket->read(kReadChunk));
        ReceiveData(); // may start again, which opens a new socket
    }
}

int32_t tMQTT_IO::PacketCap() const
{
    return int32_t(std::min<int64_t>(int64_t(m_globals.GetMqttMaxPacketMB()) * 1024 * 1024, INT32_MAX));
}

int32_t tMQTT_IO::PingAnswerLimitMs() const
{
    return std::max(kPingAnswerMinMs, int32_t(int64_t(PacketCap()) * 1000 / kSlowLinkBytesPerSecond));
}

void tMQTT_IO::ReceiveData()
{
    const int32_t cap = PacketCap();
    while (m_rxPos < m_rx.size()) {
        tMQTT_Message message;
        const tMQTT_Result result = message.Decode(m_rx.constData() + m_rxPos, m_rx.size() - m_rxPos, cap);
        if (result == tMQTT_Result::TooShort)
            break;
        if (result == tMQTT_Result::TooLarge) {
            SkipPacket(message, cap);
            continue;
        }
        if (result != tMQTT_Result::Ok) {
            ReportReceiveError(MqttResultText(int(result)));
            m_rx.clear();
            m_rxPos = 0;
            return;
        }
        m_rxPos += message.DecodedSize;
        Log("MQTT: Received " + message.TypeName());
        HandleMessage(message); // may start again, which empties the buffer
    }
    m_rx.remove(0, m_rxPos);
    m_rxPos = 0;
}

// A packet over the cap is reported and passed by: the packets behind it (a retained state after a retained
// picture too large to show) are still read.
void tMQTT_IO::SkipPacket(const tMQTT_Message &message, int32_t cap)
{
    ReportReceiveError(MqttTooLargeText(message.RemainingLength, cap));
    const qsizetype held = m_rx.size() - m_rxPos;
    if (message.DecodedSize <= held) {
        m_rxPos += message.DecodedSize;
        return;
    }
    m_skip = message.DecodedSize - held;
    m_rxPos = m_rx.size();
}

void tMQTT_IO::ReportReceiveError(const std::string &text)
{
    ReportError(text);
    Log("MQTT: Receive error: " + text);
}

// ---- packets received

void tMQTT_IO::HandleMessage(const tMQTT_Message &message)
{
    switch (message.Type) {
    case tMQTT_Type::Publish:
        PublishReceived(message);
        if (message.QoS == 1)
            SendAck(tMQTT_Type::PubAck, message.PacketId);
        else if (message.QoS == 2)
            SendAck(tMQTT_Type::PubRec, message.PacketId);
        break;
    case tMQTT_Type::ConnAck:
        ConnAckReceived(message);
        break;
    case tMQTT_Type::SubAck:
        if (IsAccountMode() && OnSubscribed)
            OnSubscribed();
        break;
    case tMQTT_Type::PingReq:
        SendAck(tMQTT_Type::PingResp, 0);
        break;
    case tMQTT_Type::PingResp:
        m_pingWait = 0;
        break;
    case tMQTT_Type::PubRec:
        SendAck(tMQTT_Type::PubRel, message.PacketId);
        break;
    case tMQTT_Type::PubRel:
        SendAck(tMQTT_Type::PubComp, message.PacketId);
        break;
    default:
        break;
    }
}

void tMQTT_IO::ConnAckReceived(const tMQTT_Message &message)
{
    if (message.ReturnCode == 0 && m_connected) {
        switch (m_mode) {
        case tMqttMode::Receive:
            Subscribe(m_receiveFilter);
            break;
        case tMqttMode::Send:
            PublishShown();
            break;
        case tMqttMode::TestLogin:
            EndOperation({});
            break;
        default:
            Subscribe(std::string(kControlTopic) + "/response");
            break;
        }
        return;
    }
    // A refused login is not retried: the same values would be refused again.
    std::string error;
    if (m_connected) {
        const std::string name = tMQTT_Message::ReturnCodeName(message.ReturnCode);
        Log("MQTT: connection refused: " + name);
        error = "Bejelentkezési hiba: " + name;
    } else {
        Log("MQTT: connection closed.");
        error = "Bejelentkezés közben lezárva.";
    }
    if (IsAccountMode()) {
        EndOperation(error);
        return;
    }
    m_lastError = error;
    Stop();
    ReportError(error);
}

void tMQTT_IO::PublishReceived(const tMQTT_Message &message)
{
    if (m_mode == tMqttMode::Send)
        return;
    Log("MQTT: Received in topic " + message.TopicName);
    if (message.Payload.isEmpty())
        return;
    if (m_mode == tMqttMode::Receive)
        ReceiverPublish(message.TopicName, message.Payload);
    else if (OnCommandAnswer)
        OnCommandAnswer(message.Payload);
}

void tMQTT_IO::ReceiverPublish(const std::string &topic, const QByteArray &payload)
{
    if (!m_receiver)
        return;
    if (topic == m_blankTopic) {
        PicReceived(payload.constData(), payload.size(), true);
    } else if (topic == m_stateTopic) {
        auto record = tNetStateRec::Decode(payload.constData(), std::min<qsizetype>(payload.size(), kStateSize));
        if (!record)
            return;
        // Anyone with a sender's login can publish a retained state: a command in it must never power off or
        // close this PC, now or at every later start.
        if (record->Command != 0)
            Log("MQTT: remote command ignored");
        record->Command = 0;
        m_receiver->OnState(*record);
    } else if (topic == m_diaTopic) {
        if (payload[0] == 'P') {
            PicReceived(payload.constData() + 1, payload.size() - 1, false);
        } else if (payload[0] == 'T') {
            tLiteral text;
            std::string nextLine = DecodeText(payload.constData() + 1, payload.size() - 1, text);
            m_receiver->OnText(std::move(text), std::move(nextLine));
        }
    }
}

// The extension runs to its zero byte or for 7 bytes; one byte after it is skipped, the rest is the picture.
void tMQTT_IO::PicReceived(const char *data, qsizetype size, bool blank)
{
    qsizetype n = 0;
    while (n < size && n < kNetMaxExtension && data[n] != '\0')
        ++n;
    const std::string extension(data, size_t(n));
    const qsizetype start = n + 1;
    if (start >= size)
        return;
    tMyMemStream stream;
    stream.SetPointer(data + start, size - start);
    const std::string hint = PictureFormatHint(extension);
    if (blank)
        m_receiver->OnBlank(stream, hint);
    else
        m_receiver->OnPic(stream, hint);
}

// ---- packets sent

void tMQTT_IO::SendConnect()
{
    tMQTT_Message m;
    m.Type = tMQTT_Type::Connect;
    m.CleanSession = true;
    m.KeepAlive = kKeepAliveSeconds;
    m.ClientId = std::to_string(ClientId);
    m.UserNameFlag = m.PasswordFlag = true;
    switch (m_mode) {
    case tMqttMode::Send:
    case tMqttMode::TestLogin:
        m.UserName = UserName;
        m.Password = Password;
        break;
    case tMqttMode::Receive:
        m.UserName = m_globals.GetMqttRecvU();
        m.Password = tGlobals::UnscrambleStr(m_globals.GetMqttRecvP());
        break;
    default:
        m.UserName = m_globals.GetMqttAdminU();
        m.Password = tGlobals::UnscrambleStr(m_globals.GetMqttAdminP());
        break;
    }
    SendMessage(m);
}

void tMQTT_IO::Subscribe(const std::string &filter)
{
    tMQTT_Message m;
    m.Type = tMQTT_Type::Subscribe;
    m.PacketId = 1;
    m.Filters = {{filter, 0}};
    Log("MQTT Subscribed to " + filter);
    SendMessage(m);
}

void tMQTT_IO::SendAck(tMQTT_Type type, uint16_t packetId)
{
    tMQTT_Message m;
    m.Type = type;
    m.PacketId = packetId;
    SendMessage(m);
}

void tMQTT_IO::SendPing()
{
    Log("MQTT: Send PINGREQ");
    if (m_pingWait <= 0)
        m_pingAnswerLeft = PingAnswerLimitMs(); // from the oldest ping still unanswered
    m_pingWait = kPingWaitMs;
    SendAck(tMQTT_Type::PingReq, 0);
}

void tMQTT_IO::SendControl(const std::string &json)
{
    tMQTT_Message m;
    m.Type = tMQTT_Type::Publish;
    m.TopicName = kControlTopic;
    m.Payload = tMQTT_Message::StrToBuf(json);
    m_commandTimeout = kCommandMs;
    SendMessage(m);
}

void tMQTT_IO::Publish(const std::string &topic, const QByteArray &payload)
{
    // Retained, so that a receiver that connects later gets the last state, slide and blank picture at once.
    tMQTT_Message m;
    m.Type = tMQTT_Type::Publish;
    m.Retain = true;
    m.TopicName = topic;
    m.Payload = payload;
    SendMessage(m);
}

// Packets are written only while connected; a packet that finds no connection is dropped and the connection
// opened again.
void tMQTT_IO::SendMessage(tMQTT_Message &message)
{
    if (!m_socket || !m_connected) {
        Log("TCP reopen...");
        if (!m_stopped)
            CloseAndRetry();
        return;
    }
    Log("MQTT Send: " + message.TypeName());
    message.CalcRemainingLength();
    m_socket->write(message.Encode());
    m_idle = kIdleMs;
}

// ---- publishing

bool tMQTT_IO::Publishing() const
{
    return m_mode == tMqttMode::Send && m_connected && !m_stopped;
}

void tMQTT_IO::StateChanged()
{
    if (!Publishing() || !m_projection)
        return;
    Log("MQTT: StateChanged");
    // A sender never asks a receiver to close or power off through the broker.
    Publish(m_stateTopic, FillStateRec(m_globals, *m_projection, 0).Encode());
}

// The slide's content is remembered also while nothing can be published: a session accepted later starts with it.
void tMQTT_IO::SendText(const tLiteralBase &item, const std::string &nextLine)
{
    m_shownText = "T" + EncodeText(item, nextLine);
    m_shownPic.clear();
    PublishShownText();
}

void tMQTT_IO::PublishShownText()
{
    if (!Publishing())
        return;
    Log("MQTT: SendText");
    Publish(m_diaTopic, m_shownText);
}

void tMQTT_IO::SendPic(const std::string &fileName, bool blank)
{
    if (!blank) {
        m_shownPic = fileName;
        m_shownText.clear();
    }
    if (!Publishing())
        return;
    Log("MQTT: SendPic");
    QFile file(QString::fromStdString(fileName));
    if (fileName.empty() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray field = EncodeExtField(fileName);
    QByteArray payload = blank ? QByteArray() : QByteArray("P");
    payload += QByteArray::fromStdString(DecodeExtField(field.constData()));
    payload += '\0';
    payload += file.readAll();
    Publish(blank ? m_blankTopic : m_diaTopic, payload);
}

void tMQTT_IO::BlankChanged()
{
    if (!Publishing())
        return;
    Log("MQTT: BlankChanged");
    SendPic(m_globals.GetBlankPicFile(), true);
}

// What a projector PC joining over a local link gets at once: the slide, the state and the blank picture, so
// that receivers see the wall as it is, also after the broker lost its retained messages.
void tMQTT_IO::PublishShown()
{
    Log("MQTT: publishing what is shown");
    if (m_projection && m_projection->CurrentItem()) {
        if (!m_shownPic.empty())
            SendPic(m_shownPic, false);
        else if (!m_shownText.isEmpty())
            PublishShownText();
    }
    StateChanged();
    BlankChanged();
}

// ---- timer

void tMQTT_IO::TimerTick()
{
    const uint64_t now = m_clock();
    uint64_t elapsed = now - m_lastTick;
    if (elapsed >= 10000) // the clock jumped (a suspended machine): count it as a moment
        elapsed = 1;
    m_lastTick = now;
    const auto step = int32_t(elapsed);

    if (m_reconnect > 0) {
        m_reconnect -= step;
        if (m_reconnect <= 0)
            Start(m_mode);
    }
    if (m_commandTimeout > 0) {
        m_commandTimeout -= step;
        if (m_commandTimeout <= 0)
            EndOperation("Időtúllépés...");
    }
    if (!m_connected)
        return;
    if (m_pingWait > 0) {
        m_pingWait -= step;
        m_pingAnswerLeft -= step;
        // The broker did not answer the ping: silent for the answer wait, or sending something that never lets
        // the answer through for longer than the largest packet takes over a slow link.
        if (m_pingWait <= 0 || m_pingAnswerLeft <= 0) {
            CloseAndRetry();
            return;
        }
    }
    // The broker closes a client that sent nothing for one and a half keep-alive periods, however much it
    // received meanwhile: the countdown runs from the last packet sent, also while a ping waits for its answer.
    if (m_idle > 0) {
        m_idle -= step;
        if (m_idle <= 0)
            SendPing();
    }
}
