#pragma once
// The broker client: a PC that drives the show publishes what it projects under its user's topics of an MQTT
// broker, a projector PC anywhere shows what one sender publishes, and the account operations run one at a time
// on the broker's control topic. One instance for the whole run, on the GUI thread.

#include "display/uProjektedForm.h"
#include "links/uMQTT.h"

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QSslSocket;
class QTimer;
class tGlobals;
class tNetMessageSink;
class tProjektion;

// What the client is started for; the numbers are those its callers use.
enum class tMqttMode : int32_t {
    Receive = 0,     // show a sender's projection: receiver service account, subscribed to its topics
    Send = 1,        // publish the own projection: the user's own login
    ListUsers = 3,   // the account operations: administration service account, subscribed to the answers
    Register = 4,
    TestLogin = 5,   // the user's own login, checked once
    SetPassword = 7,
    ChangeEmail = 8,
    Rename = 9,
    Delete = 10,
};

// Milliseconds on a monotonic clock; tests step their own.
using tMqttClock = std::function<uint64_t()>;

class tMQTT_IO : public QObject, public tProjectionPublisher {
    Q_OBJECT
public:
    static constexpr const char *kControlTopic = "$CONTROL/dynamic-security/v1";
    static constexpr int kTimerMs = 20;
    static constexpr int kIdleMs = 5000;
    static constexpr int kPingWaitMs = 1000;
    // However much keeps arriving, a ping is answered within several keep-alive periods, or within the time the
    // largest packet the client takes needs at 1 Mbit/s when that is longer; else the connection is dropped.
    static constexpr int32_t kPingAnswerMinMs = 60000;
    static constexpr int64_t kSlowLinkBytesPerSecond = 125000;
    static constexpr int kReconnectMs = 1000;
    static constexpr int kCommandMs = 10000;
    static constexpr qint64 kReadChunk = 1024 * 1024;

    explicit tMQTT_IO(tGlobals &globals, tMqttClock clock = {});
    ~tMQTT_IO() override;

    // The inputs of an operation, filled by the callers. The client id is the setting MqttId.
    int32_t ClientId = 0;
    std::string UserName, Password, Channel, Email, NewUserName;
    // Runs when an account operation or a login test ends; LastError() empty means success.
    std::function<void()> OnFinish;
    // The account operations: the subscription to the answers is confirmed (send the command now), and each
    // answer that arrives.
    std::function<void()> OnSubscribed;
    std::function<void(const QByteArray &)> OnCommandAnswer;

    // Where received content goes (the link hub's receive entries), the projection whose state is published,
    // and the main window's error panel.
    void SetReceiver(tNetMessageSink *sink) { m_receiver = sink; }
    void SetProjection(const tProjektion *projection) { m_projection = projection; }
    void SetErrorReport(std::function<void(const std::string &)> show) { m_showError = std::move(show); }

    // Starts (or restarts) in a mode; a mode without a meaning is ignored. A name that the account rules refuse
    // never becomes part of a topic: receiving and sending then stop with the rule's text as the last error.
    void Start(tMqttMode mode);
    void Stop();
    // The 20 ms timer's work: reconnect, command time-out, keep-alive ping.
    void TimerTick();

    // The publishing entries of the projection; each acts only while sending and connected.
    void StateChanged() override;
    void SendText(const tLiteralBase &item, const std::string &nextLine) override;
    void SendPic(const std::string &fileName) override { SendPic(fileName, false); }
    void BlankChanged() override;
    void SendPic(const std::string &fileName, bool blank);

    // An account command (JSON) on the control topic, not retained; the command time-out starts again.
    void SendControl(const std::string &json);
    // Whether an account operation waits for its end (its time-out runs).
    bool OperationPending() const { return m_commandTimeout > 0; }
    // Ends an account operation or a login test with its error text (empty: success): the client stops, then
    // OnFinish runs.
    void EndOperation(const std::string &error);
    // Shows a text in the main window's error panel.
    void ReportError(const std::string &text);

    bool Connected() const { return m_connected; }
    bool Stopped() const { return m_stopped; }
    tMqttMode Mode() const { return m_mode; }
    const std::string &LastError() const { return m_lastError; }
    const std::string &BaseTopic() const { return m_baseTopic; }

    // The account rules for a user name; empty when it may be used, else the reason.
    static std::string CheckUserName(const std::string &name);

private:
    bool IsAccountMode() const;
    void Connect();
    void Close();
    void CloseAndRetry();

    void TcpConnected();
    void TcpDisconnected();
    void TcpError(const std::string &message);
    void TcpReceive();
    void ReceiveData();
    // The size of the largest packet the client takes in; a larger one is passed by.
    int32_t PacketCap() const;
    int32_t PingAnswerLimitMs() const;
    void SkipPacket(const tMQTT_Message &message, int32_t cap);
    void ReportReceiveError(const std::string &text);
    void HandleMessage(const tMQTT_Message &message);
    void ConnAckReceived(const tMQTT_Message &message);
    void PublishReceived(const tMQTT_Message &message);
    void ReceiverPublish(const std::string &topic, const QByteArray &payload);
    void PicReceived(const char *data, qsizetype size, bool blank);

    void SendConnect();
    void Subscribe(const std::string &filter);
    void SendAck(tMQTT_Type type, uint16_t packetId);
    void SendPing();
    void Publish(const std::string &topic, const QByteArray &payload);
    void PublishShownText();
    void PublishShown();
    void SendMessage(tMQTT_Message &message);
    bool Publishing() const;

    tGlobals &m_globals;
    tMqttClock m_clock;
    tNetMessageSink *m_receiver = nullptr;
    const tProjektion *m_projection = nullptr;
    std::function<void(const std::string &)> m_showError;

    QSslSocket *m_socket = nullptr;
    bool m_connected = false;
    bool m_stopped = true;
    tMqttMode m_mode = tMqttMode::Receive;
    std::string m_baseTopic, m_receiveFilter, m_stateTopic, m_blankTopic, m_diaTopic;
    std::string m_lastError;
    // The slide last handed over for publishing: its text payload, or its picture file.
    QByteArray m_shownText;
    std::string m_shownPic;
    QByteArray m_rx;
    qsizetype m_rxPos = 0;
    qint64 m_skip = 0; // bytes still to pass by of a packet over the cap

    QTimer *m_timer = nullptr;
    uint64_t m_lastTick = 0;
    int32_t m_idle = kIdleMs;     // from the last packet sent; a ping when it runs out
    int32_t m_pingWait = 0;       // from the ping or the last bytes received after it
    int32_t m_pingAnswerLeft = 0; // from the oldest ping still unanswered
    int32_t m_reconnect = 0;
    int32_t m_commandTimeout = 0;
};
