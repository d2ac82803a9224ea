/*
 * Runs one link of the hub over either TCP or a shared folder, sending on a controller or
 * receiving on a projector PC. StartSending and StartReceiving call Stop first, copy the settings
 * and pick the transport. A single timer then either retries a sending TCP connection or polls the
 * folder. Outgoing messages pass through Queue: folder messages go to the writer thread, and TCP
 * frames go into per-kind slots that ServeTcp writes one at a time as the socket empties. Incoming
 * TCP bytes feed the frame parser in a queued call, and status and connection changes reach the
 * hub only through queued events.
 */
#include "links/uNetBaseIO.h"

#include "core/uRoutines.h"
#include "links/uNetQueue.h"
#include "links/uNetStateRec.h"
#include "store/uTxTar.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The socket's object goes once its signals have returned; it never calls this link again.
void Discard(QTcpSocket *socket, QObject *receiver)
{
    // A null socket is allowed: Stop passes m_client.release(), which is null when no client
    // exists.
    if (!socket)
        return;
    // Signals are cut before abort, so a disconnected or error signal raised by abort cannot reach
    // SocketDisconnected or SocketError.
    QObject::disconnect(socket, nullptr, receiver, nullptr);
    socket->abort();
    // deleteLater is used rather than delete, because this can run inside one of the socket's own
    // signal handlers, such as SocketDisconnected.
    socket->deleteLater();
}

constexpr char kInvalidFolder[] = "Érvénytelen hálózati könyvtár!";
// A projector PC takes each message out of the writer's way and deletes it once read.
constexpr char kFolderNotChangeable[] = "A vetítő gép fiókjának írási jog kell a könyvtárhoz.";

// The same joined text is used when a receiving link starts on a folder it may not change and by
// ShowRefusal.
std::string FolderNotChangeableError()
{
    return std::string(kInvalidFolder) + " " + kFolderNotChangeable;
}

bool SameHost(const QHostAddress &a, const QHostAddress &b)
{
    bool aIsV4 = false, bIsV4 = false;
    const quint32 a4 = a.toIPv4Address(&aIsV4), b4 = b.toIPv4Address(&bIsV4);
    return aIsV4 && bIsV4 ? a4 == b4 : a.isEqual(b);
}

} // namespace

// The timer is connected once and reused by every start. It is never started on a receiving TCP
// link.
tNetIO::tNetIO(int index, tNetIOEvents &events)
    : m_index(index), m_events(events), m_tcpSlots(std::make_unique<tNetSlots>()),
      m_thread(std::make_unique<tNetThread>(index))
{
    m_timer.setObjectName("LinkTimer");
    connect(&m_timer, &QTimer::timeout, this, [this] { m_sending && m_config.OnIP ? ReconnectTimer() : FolderTick(); });
}

tNetIO::~tNetIO()
{
    m_timer.stop();
    Stop();
}

// Undoes everything a start sets up. m_connected is cleared directly rather than through
// MarkDisconnected, so stopping posts no Disconnected event.
void tNetIO::Stop()
{
    m_active = false;
    m_thread->Reset();
    m_thread->SetFolder(nullptr);
    m_tcpSlots->Clear();
    m_timer.stop();
    // Only an accepted socket is discarded here; the client is discarded once below through
    // release, even when m_socket points at it.
    if (m_socket && m_socket != m_client.get())
        Discard(m_socket, this);
    m_socket = nullptr;
    Discard(m_client.release(), this);
    if (m_server) {
        m_server->close();
        // release hands the server to deferred deletion, so the unique_ptr does not delete it
        // while a signal may still be running.
        m_server.release()->deleteLater();
    }
    m_folder.reset();
    m_parser.Reset();
    m_inFlight.reset();
    m_connected = false;
    m_refusalShown = false;
}

void tNetIO::StartReceiving(const tNetLinkConfig &config, std::shared_ptr<const tNetFolder> shared)
{
    Stop();
    ClearError();
    m_config = config;
    m_sending = false;
    m_parser.SetMaxPayload(config.MaxPayload);
    if (!config.OnIP) {
        if (StartFolder(std::move(shared), true)) {
            m_folder->PrepareReceiving();
            m_timer.start(kFolderPollMs);
            // What waits in the folder is taken at the first chance the event loop gives, so that a projector PC
            // starting has it before its windows exist.
            QMetaObject::invokeMethod(this, &tNetIO::FolderTick, Qt::QueuedConnection);
        }
        return;
    }
    // Links 2 to 6 of a TCP projector PC stay inactive with status Ok, because ClearError has
    // already run.
    if (m_index != 1)
        return; // one port, one controller
    if (!CheckPort(config.RecPort))
        return;
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::newConnection, this, &tNetIO::Accept);
    // m_active is set before listen, so a link whose listen fails still counts as active and shows
    // the TCP error.
    m_active = true;
    if (!m_server->listen(QHostAddress(QStr(config.ListenAddress)), static_cast<quint16>(config.RecPort)))
        SetError(NetStatus::TcpError, std::to_string(m_index) + ".IP hiba: " + StdStr(m_server->errorString()));
}

void tNetIO::StartSending(const tNetLinkConfig &config, std::shared_ptr<const tNetFolder> shared)
{
    Stop();
    ClearError();
    m_config = config;
    m_sending = true;
    m_parser.SetMaxPayload(config.MaxPayload);
    if (!config.OnIP) {
        if (!StartFolder(std::move(shared), false))
            return;
        m_folder->PrepareSending();
        m_thread->SetFolder(m_folder);
        m_timer.start(kFolderPollMs);
        MarkConnected(); // no peer to wait for
        return;
    }
    // An empty address returns silently with status Ok and the link inactive; a bad port sets an
    // error instead.
    if (config.Address.empty() || !CheckPort(config.Port))
        return;
    m_client = std::make_unique<QTcpSocket>();
    QTcpSocket *client = m_client.get();
    // Each lambda captures the client so its handlers can match it against m_socket; a successful
    // connect goes through UseSocket like an accepted socket.
    connect(client, &QTcpSocket::connected, this, [this, client] { UseSocket(client); });
    connect(client, &QTcpSocket::disconnected, this, [this, client] { SocketDisconnected(client); });
    connect(client, &QTcpSocket::errorOccurred, this, [this, client] { SocketError(client); });
    m_active = true;
    Connect();
    // For example, link 2 retries every 2 * 1271 + 4000 = 6542 ms, and ReconnectTimer does nothing
    // while the socket is connected.
    m_timer.start(ReconnectMs());
}

bool tNetIO::StartFolder(std::shared_ptr<const tNetFolder> shared, bool receiving)
{
    if (m_config.Folder.empty()) {
        SetError(NetStatus::InvalidFolder, kInvalidFolder);
        return false;
    }
    // A view shared by another link is used as it is; otherwise the link builds its own from its
    // folder path and payload limit.
    auto folder = shared ? std::move(shared) : std::make_shared<const tNetFolder>(m_config.Folder, m_config.MaxPayload);
    if (!folder->Exists()) {
        SetError(NetStatus::InvalidFolder, kInvalidFolder);
        return false;
    }
    if (receiving && !folder->Changeable()) {
        SetError(NetStatus::InvalidFolder, FolderNotChangeableError());
        return false;
    }
    m_folder = std::move(folder);
    m_active = true;
    return true;
}

// A port outside 1..65535 would wrap into another port (or 0, any port): it is refused with an error.
bool tNetIO::CheckPort(int32_t port)
{
    if (port >= 1 && port <= 65535)
        return true;
    SetError(NetStatus::TcpError, std::to_string(m_index) + ".IP hiba: érvénytelen port: " + std::to_string(port));
    return false;
}

void tNetIO::Connect()
{
    // abort drops any half-finished attempt, so each retry begins a fresh connectToHost.
    m_client->abort();
    m_client->connectToHost(QStr(m_config.Address), static_cast<quint16>(m_config.Port));
}

void tNetIO::ReconnectTimer()
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return;
    // The old error is cleared at each retry; a failing attempt sets it again through SocketError.
    ClearError();
    Connect();
}

void tNetIO::Accept()
{
    // A single newConnection signal can stand for several connections, so all pending ones are
    // taken.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (!PeerAllowed(*socket)) {
            SetError(NetStatus::TcpError, std::to_string(m_index) + ".IP hiba: nem engedélyezett vezérlő: " +
                                              StdStr(socket->peerAddress().toString()));
            Discard(socket, this);
            continue;
        }
        // One controller at a time: the newest connection wins and starts with an empty buffer.
        if (m_socket)
            Discard(m_socket, this);
        m_socket = nullptr;
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { SocketDisconnected(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { SocketError(socket); });
        UseSocket(socket);
    }
}

bool tNetIO::PeerAllowed(const QTcpSocket &socket) const
{
    // An empty list accepts any peer.
    if (m_config.AllowedPeers.empty())
        return true;
    for (const std::string &allowed : m_config.AllowedPeers)
        if (SameHost(QHostAddress(QStr(allowed)), socket.peerAddress()))
            return true;
    return false;
}

void tNetIO::UseSocket(QTcpSocket *socket)
{
    // m_socket is a QPointer, so it turns null if the socket object is deleted.
    m_socket = socket;
    // The socket holds one read's worth and the parser takes it at once: a large frame streams through the
    // same memory rather than gathering in the socket in fresh blocks.
    socket->setReadBufferSize(kNetReadChunk);
    // UniqueConnection matters because the same client object passes through UseSocket at every
    // reconnect; without it, each reconnect would add another readyRead and bytesWritten slot.
    connect(socket, &QTcpSocket::readyRead, this, &tNetIO::OnReceive, Qt::UniqueConnection);
    connect(socket, &QTcpSocket::bytesWritten, this, &tNetIO::ServeTcp, Qt::UniqueConnection);
    // A partial frame or in-flight kind left from the previous connection must not carry over to
    // this one.
    m_parser.Reset();
    m_inFlight.reset();
    MarkConnected();
    ServeTcp();
}

void tNetIO::SocketDisconnected(QTcpSocket *socket)
{
    // Signals from a socket that is no longer current are ignored, for example an older accepted
    // socket or a client that never connected.
    if (socket != m_socket)
        return;
    m_socket = nullptr;
    m_parser.Reset();
    m_inFlight.reset();
    // The client socket is kept for the next reconnect; only accepted sockets are discarded.
    if (socket != m_client.get())
        Discard(socket, this);
    MarkDisconnected();
}

void tNetIO::SocketError(QTcpSocket *socket)
{
    // Only the error is set. Reconnecting is left to the timer and connection state to
    // SocketDisconnected.
    SetError(NetStatus::TcpError, std::to_string(m_index) + ".IP hiba: " + StdStr(socket->errorString()));
}

void tNetIO::OnReceive()
{
    if (!m_socket)
        return;
    // The chunk is allocated on the first read and then reused.
    if (!m_readChunk)
        m_readChunk = std::make_unique_for_overwrite<char[]>(kNetReadChunk);
    while (m_socket && m_socket->bytesAvailable() > 0) {
        const qint64 n = m_socket->read(m_readChunk.get(), kNetReadChunk);
        if (n <= 0)
            break;
        m_parser.Append(m_readChunk.get(), n);
        // Parsing runs from a queued call, so the hub's message handlers never run inside
        // readyRead.
        QMetaObject::invokeMethod(this, &tNetIO::ParseReceived, Qt::QueuedConnection);
    }
}

void tNetIO::ParseReceived()
{
    // Bytes that arrive after a disconnect stay unparsed; the parser is reset at the next
    // connection.
    if (m_connected)
        m_parser.Parse(*this);
}

void tNetIO::FolderTick()
{
    if (!m_folder)
        return;
    // A sending folder link takes the files meant for a controller and a receiving one those meant
    // for a projector PC; only the receiver checks for refusal.
    if (m_sending) {
        m_folder->TakeControllerFiles(*this);
        return;
    }
    m_folder->TakeProjectorFiles(*this);
    ShowRefusal();
}

// The messages stay where they stand; the one place the person setting it up looks says what right is missing,
// until a message is taken.
void tNetIO::ShowRefusal()
{
    const bool refused = m_folder->Refused();
    // Only a change is reported, so a standing refusal does not post a Status event at every 30 ms
    // tick.
    if (refused == m_refusalShown)
        return;
    m_refusalShown = refused;
    if (refused)
        SetError(NetStatus::InvalidFolder, FolderNotChangeableError());
    else
        ClearError();
}

void tNetIO::OnText(tLiteral &&text, std::string &&nextLine)
{
    m_events.TextReceived(*this, std::move(text), std::move(nextLine));
}

// ---- sending

void tNetIO::SendState(const tNetStateRec &record)
{
    const QByteArray payload = record.Encode();
    // Over TCP the payload is wrapped in a frame, while the folder thread gets the bare payload.
    Queue(tNetKind::State, m_config.OnIP ? BuildFrame(tNetKind::State, payload) : payload);
}

void tNetIO::SendText(const tLiteralBase &item, const std::string &nextLine)
{
    Queue(tNetKind::Text, m_config.OnIP ? BuildFrame(tNetKind::Text, EncodeText(item, nextLine))
                                        : EncodeFolderText(item, nextLine));
}

void tNetIO::SendPic(const std::string &fileName)
{
    // This check comes first because a TCP picture frame is built before Queue checks m_active.
    if (!m_active || fileName.empty())
        return;
    // The folder gets just the file name. Over TCP a frame is built from the named file, and
    // nothing is queued when no frame comes back.
    if (!m_config.OnIP)
        Queue(tNetKind::Pic, QByteArray::fromStdString(fileName));
    else if (auto frame = BuildPictureFrame(tNetKind::Pic, fileName))
        Queue(tNetKind::Pic, *frame);
}

void tNetIO::SendBlank(const std::string &fileName)
{
    if (!m_active || fileName.empty())
        return;
    if (!m_config.OnIP)
        Queue(tNetKind::Blank, QByteArray::fromStdString(fileName));
    else if (auto frame = BuildPictureFrame(tNetKind::Blank, fileName))
        Queue(tNetKind::Blank, *frame);
}

void tNetIO::SendScrSize(const tScrSize &size)
{
    const QByteArray payload = EncodeScrSize(size);
    Queue(tNetKind::ScrSize, m_config.OnIP ? BuildFrame(tNetKind::ScrSize, payload) : payload);
}

void tNetIO::Queue(tNetKind kind, const QByteArray &bytes)
{
    if (!m_active)
        return;
    if (!m_config.OnIP) {
        m_thread->Put(kind, bytes);
        return;
    }
    m_tcpSlots->Slot(kind).Put({bytes, 0});
    ServeTcp();
}

// Writes the pending frames in serve order, one at a time: the next is taken only when the previous one has
// left for the system, so a newer message of a kind still replaces a waiting one.
void tNetIO::ServeTcp()
{
    // This is a re-entry guard. A call that arrives while the loop runs makes the outer call loop
    // once more instead of nesting.
    if (m_serving) {
        m_serveAgain = true;
        return;
    }
    m_serving = true;
    do {
        m_serveAgain = false;
        // The loop continues only while nothing waits in the socket's buffer; with no socket,
        // every waiting frame is taken and dropped.
        while (!m_socket || m_socket->bytesToWrite() == 0) {
            // A STATE counts only once the buffer has emptied after it. For example, a STATE frame
            // is written, bytesWritten later finds 0 bytes left, the count goes up by one, and the
            // next frame is taken.
            if (m_inFlight && m_socket && *m_inFlight == tNetKind::State)
                ++m_tcpSentStates;
            m_inFlight.reset();
            auto next = m_tcpSlots->TakeNext();
            if (!next)
                break;
            if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
                continue; // nobody to send to: dropped
            m_inFlight = next->first;
            m_socket->write(next->second.Bytes);
            m_socket->flush();
        }
    } while (m_serveAgain);
    m_serving = false;
}

uint64_t tNetIO::SentStates() const
{
    // Adds the TCP count to the folder thread's count.
    return m_tcpSentStates + m_thread->SentStates();
}

uint16_t tNetIO::ListenPort() const
{
    // Returns 0 when there is no server or listen failed.
    return m_server && m_server->isListening() ? m_server->serverPort() : 0;
}

// ---- status and connection

void tNetIO::SetStatus(int32_t status)
{
    // An unchanged status posts no event.
    if (status == m_status)
        return;
    m_status = status;
    PostEvent(tEvent::Status);
}

void tNetIO::SetError(int32_t status, const std::string &text)
{
    m_errorText = text;
    if (status == m_status)
        PostEvent(tEvent::Status); // a new text for the same status is still shown
    SetStatus(status);
}

void tNetIO::ClearError()
{
    m_errorText.clear();
    SetStatus(NetStatus::Ok);
}

void tNetIO::MarkConnected()
{
    // Only the first call clears the error and posts Connected. A folder sender calls this once,
    // at start.
    if (m_connected)
        return;
    m_connected = true;
    ClearError();
    PostEvent(tEvent::Connected);
}

void tNetIO::MarkDisconnected()
{
    if (!m_connected)
        return;
    m_connected = false;
    PostEvent(tEvent::Disconnected);
}

// The hub's handlers never run inside a socket callback or a timer tick of the link.
void tNetIO::PostEvent(tEvent event)
{
    // Only the event kind is captured. The hub reads status and text when the call runs, so quick
    // successive changes are seen at their latest values.
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            switch (event) {
            case tEvent::Status:
                m_events.LinkStatusChanged(*this);
                break;
            case tEvent::Connected:
                m_events.LinkConnected(*this);
                break;
            case tEvent::Disconnected:
                m_events.LinkDisconnected(*this);
                break;
            }
        },
        Qt::QueuedConnection);
}
