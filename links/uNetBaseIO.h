#pragma once
// One local link (1..6) of the link hub: runs TCP or the shared folder, sending on a controller and receiving
// on a projector PC, turns what arrives into the hub's events and reports its status. Everything but the
// folder writer thread runs on the GUI thread; TCP frames are written from the GUI thread, one at a time.

#include "links/uNetBase.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;
class tNetIO;
class tNetThread;
class tNetSlots;

// The link's status codes.
namespace NetStatus {
constexpr int32_t Ok = 0;
constexpr int32_t InvalidFolder = 1;
constexpr int32_t TcpError = 2;
} // namespace NetStatus

// What the hub does with a link's events (GUI thread; status and connection events come from queued calls).
class tNetIOEvents {
public:
    virtual ~tNetIOEvents() = default;
    virtual void LinkStatusChanged(tNetIO &link) = 0;
    virtual void LinkConnected(tNetIO &link) = 0;
    virtual void LinkDisconnected(tNetIO &link) = 0;
    virtual void StateReceived(tNetIO &link, const tNetStateRec &record) = 0;
    virtual void ScrSizeReceived(tNetIO &link, const tScrSize &size) = 0;
    virtual void AskSizeReceived(tNetIO &link) = 0;
    virtual void PicReceived(tNetIO &link, QIODevice &stream, const std::string &formatHint) = 0;
    virtual void BlankReceived(tNetIO &link, QIODevice &stream, const std::string &formatHint) = 0;
    // The hub may keep what it is handed.
    virtual void TextReceived(tNetIO &link, tLiteral &&text, std::string &&nextLine) = 0;
};

// How a link runs, copied from the settings when the hub starts it.
struct tNetLinkConfig {
    bool OnIP = true;     // TCP, else the folder
    std::string Folder;   // NetDir
    std::string Address;  // the projector PC this link sends to
    int32_t Port = 0;
    int32_t RecPort = 0;  // where a projector PC listens
    std::string ListenAddress = "0.0.0.0";
    // The controllers a projector PC accepts (empty: any).
    std::vector<std::string> AllowedPeers = {};
    int64_t MaxPayload = kNetDefaultMaxPayload;
    bool operator==(const tNetLinkConfig &) const = default;
};

class tNetIO : public QObject, private tNetMessageSink {
    Q_OBJECT
public:
    static constexpr int kFolderPollMs = 30;
    tNetIO(int index, tNetIOEvents &events);
    ~tNetIO() override;

    int Index() const { return m_index; }
    // Each stops the link first. A projector PC listens over TCP on link 1 only. The links of a PC poll one folder
    // through one view of it: shared, when given, is the one another link started with the same settings (see
    // Folder); else the link makes its own.
    void StartReceiving(const tNetLinkConfig &config, std::shared_ptr<const tNetFolder> shared = {});
    void StartSending(const tNetLinkConfig &config, std::shared_ptr<const tNetFolder> shared = {});
    void Stop();
    // The folder this link polls and writes; none unless it runs the folder transport.
    const std::shared_ptr<const tNetFolder> &Folder() const { return m_folder; }

    bool Active() const { return m_active; }
    bool Connected() const { return m_connected; }
    int32_t Status() const { return m_status; }
    const std::string &ErrorText() const { return m_errorText; }
    // The reconnect interval of a sending TCP link: staggered so that links never retry together.
    int ReconnectMs() const { return m_index * 1271 + 4000; }
    // STATE messages this link has handed to its peer whole (TCP: into the system's socket; folder: the file).
    uint64_t SentStates() const;
    // The port a receiving TCP link listens on (0 when not listening).
    uint16_t ListenPort() const;

    // Each does nothing while the link is not active.
    void SendState(const tNetStateRec &record);
    void SendText(const tLiteralBase &item, const std::string &nextLine);
    void SendPic(const std::string &fileName);
    void SendBlank(const std::string &fileName);
    void SendScrSize(const tScrSize &size);

private:
    enum class tEvent { Status, Connected, Disconnected };
    // tNetMessageSink: what the parser or the folder poll delivers.
    void MarkConnected() override;
    void OnState(const tNetStateRec &record) override { m_events.StateReceived(*this, record); }
    void OnScrSize(const tScrSize &size) override { m_events.ScrSizeReceived(*this, size); }
    void OnPic(QIODevice &stream, const std::string &hint) override { m_events.PicReceived(*this, stream, hint); }
    void OnBlank(QIODevice &stream, const std::string &hint) override { m_events.BlankReceived(*this, stream, hint); }
    void OnText(tLiteral &&text, std::string &&nextLine) override;
    void OnAskSize() override { m_events.AskSizeReceived(*this); }

    // The reader renames and deletes what it takes: its folder must be one it may change.
    bool StartFolder(std::shared_ptr<const tNetFolder> shared, bool receiving);
    void Connect();
    void ReconnectTimer();
    void Accept();
    void UseSocket(QTcpSocket *socket);
    void SocketDisconnected(QTcpSocket *socket);
    void SocketError(QTcpSocket *socket);
    void OnReceive();
    void ParseReceived();
    void FolderTick();
    // A projector PC's folder that will not let it take the messages: said as the link's error (see
    // tNetFolder::Refused).
    void ShowRefusal();
    void Queue(tNetKind kind, const QByteArray &bytes);
    void ServeTcp();
    void SetStatus(int32_t status);
    void SetError(int32_t status, const std::string &text);
    // Status 0 and no error text: at a retry, at a connect, and at a start, where an error of the old settings
    // would stand until the link works, and for good on a link that takes no part (links 2 to 6 of a TCP
    // projector PC).
    void ClearError();
    bool CheckPort(int32_t port);
    void MarkDisconnected();
    void PostEvent(tEvent event);
    bool PeerAllowed(const QTcpSocket &socket) const;

    const int m_index;
    tNetIOEvents &m_events;
    QTimer m_timer{this}; // the reconnect or folder-poll timer
    std::string m_errorText;
    int32_t m_status = NetStatus::Ok;
    bool m_active = false;
    bool m_connected = false;
    bool m_sending = false;
    bool m_refusalShown = false;
    tNetLinkConfig m_config;
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_socket; // the connected socket (the client, or one the server accepted)
    tNetFrameParser m_parser;
    std::unique_ptr<char[]> m_readChunk; // one socket read, made once
    std::shared_ptr<const tNetFolder> m_folder;
    // TCP frames wait in these slots and are written from the GUI thread; the thread writes folder messages.
    std::unique_ptr<tNetSlots> m_tcpSlots;
    std::unique_ptr<tNetThread> m_thread;
    std::optional<tNetKind> m_inFlight;
    uint64_t m_tcpSentStates = 0;
    bool m_serving = false;
    bool m_serveAgain = false;
};
