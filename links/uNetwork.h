#pragma once
// The link hub: owns the six local links, starts them from the settings as senders (controller, stand-alone)
// or receivers (projector PC), fans out what the projection shows and turns what arrives into settings and
// projection calls. The broker client publishes the same state record and hands its content to the same
// receive entries.

#include "display/uProjektedForm.h"
#include "display/uProjektedFrame.h"
#include "links/uNetBaseIO.h"
#include "links/uNetErrors.h"
#include "links/uNetStateRec.h"
#include "store/uTxTar.h"

#include <QImage>
#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class tGlobals;

// What the hub needs from the main window.
class tNetworkHost {
public:
    virtual ~tNetworkHost() = default;
    // The main window's error panel; an empty text clears it.
    virtual void ShowError(const std::string &text) = 0;
    virtual void ResizePreview() = 0;
    virtual void ProjectorOn() = 0;
    // Returns once the switch-off script has ended.
    virtual void ProjectorOff() = 0;
    // Ends the program without running the switch-off script again.
    virtual void CloseProgramRemotely() = 0;
};

// The system shutdown a remote command asks for: the error text, empty when the request went through.
using tShutdownFn = std::function<std::string()>;

class tNetwork : public QObject, public tProjectionPublisher, private tNetIOEvents {
    Q_OBJECT
public:
    static constexpr int kLinks = 6;
    static constexpr uint32_t kEndCommandWaitMs = 1000;
    // Connects this close together share one answer to "Bekapcsoljuk a projektort?".
    static constexpr uint32_t kConnectBurstMs = 2000;

    explicit tNetwork(tGlobals &globals, const tFrameClock &clock = SteadyFrameClock());
    ~tNetwork() override;

    // The main window; a remote command taken before there was one is carried out once it is there, and a link's
    // error is shown.
    void SetHost(tNetworkHost *host);
    // The projection window's logic. Without one, what is received is kept, and shown when one is given; so is
    // a link's error, which a projector PC's wall shows.
    void SetProjection(tProjektion *projection);
    void SetShutdown(tShutdownFn shutdown) { m_shutdown = std::move(shutdown); }
    // Registers with the settings object; every change restarts the links when it touches them.
    void FollowSettings();
    void ApplyNetSettings();
    bool SameNetSettings() const;
    tNetIO &GetLink(int i) { return *m_links[static_cast<size_t>(i - 1)]; }

    // ---- publishing (tProjectionPublisher); nothing on a projector PC
    void SendPic(const std::string &fileName) override;
    void SendText(const tLiteralBase &item, const std::string &nextLine) override;
    void StateChanged() override { SendState(); }
    void BlankChanged() override { SendBlank(); }
    void SendState();
    void SendBlank();
    // The record as the projection stands, with the pending command; false without a projection window.
    bool FillStateRec(tNetStateRec &record) const;
    // The end command at a controller's close: sent on every link; returns when every active connected link
    // has sent it, or after kEndCommandWaitMs. Events are processed meanwhile (TCP is written by this thread).
    void SendRemoteCommand(uint32_t code);

    // ---- the broker client's receive entries (never a remote command)
    void ApplyRemoteState(const tNetStateRec &record);
    // Hands what it is given to the projection to show, uncopied.
    void ApplyRemoteText(tLiteral &&text, std::string &&nextLine);
    void ApplyRemotePic(QIODevice &stream, const std::string &formatHint);
    void ApplyRemoteBlank(QIODevice &stream, const std::string &formatHint);
    // The same entries as the broker client's receiver.
    tNetMessageSink &BrokerSink() { return m_brokerSink; }

    const QImage &ReceivedPicture() const { return m_receivedPic; }
    const QImage &ReceivedBlank() const { return m_receivedBlank; }

private:
    // Hands what the broker delivers to the receive entries; sizes and connection marks belong to local links.
    class tBrokerSink : public tNetMessageSink {
    public:
        explicit tBrokerSink(tNetwork &hub) : m_hub(hub) {}
        void MarkConnected() override {}
        void OnState(const tNetStateRec &record) override { m_hub.ApplyRemoteState(record); }
        void OnScrSize(const tScrSize &) override {}
        void OnPic(QIODevice &stream, const std::string &hint) override { m_hub.ApplyRemotePic(stream, hint); }
        void OnBlank(QIODevice &stream, const std::string &hint) override { m_hub.ApplyRemoteBlank(stream, hint); }
        void OnText(tLiteral &&text, std::string &&nextLine) override
        {
            m_hub.ApplyRemoteText(std::move(text), std::move(nextLine));
        }
        void OnAskSize() override {}

    private:
        tNetwork &m_hub;
    };

    // tNetIOEvents
    void LinkStatusChanged(tNetIO &link) override;
    void LinkConnected(tNetIO &link) override;
    void LinkDisconnected(tNetIO &) override {}
    void StateReceived(tNetIO &link, const tNetStateRec &record) override;
    void ScrSizeReceived(tNetIO &link, const tScrSize &size) override;
    void AskSizeReceived(tNetIO &link) override;
    void PicReceived(tNetIO &, QIODevice &stream, const std::string &hint) override;
    void BlankReceived(tNetIO &, QIODevice &stream, const std::string &hint) override;
    void TextReceived(tNetIO &, tLiteral &&text, std::string &&nextLine) override;

    bool IsProjectorPc() const { return m_role == PcRole::Projector; }
    tNetLinkConfig ConfigOf(const tGlobals &globals, int link) const;
    bool AskProjectorOn();
    void QueueRemoteCommand(const tRemoteCommand &command);
    void DoRemoteCommand(const tRemoteCommand &command);
    // fromLink: a remote command in the record may run (never from the broker).
    void ApplyState(const tNetStateRec &record, bool fromLink);
    // A projector PC draws received content in its profile's display properties, which the state record set:
    // when they changed, the shown text or picture is drawn again in them. True when drawn again.
    bool FollowReceivedProps();
    // What is received, shown on the projection.
    void ShowState(const tNetStateRec &record);
    void ShowText(std::unique_ptr<tLiteral> text, const std::string &nextLine);
    void ShowPicture();
    void ShowHeld();
    // The links' error as it stands, in the error panel and on a projector PC's wall.
    void ShowLinkError();
    template <typename F> void ForAllLinks(F call);

    tGlobals &m_globals;
    const tFrameClock &m_clock;
    tNetworkHost *m_host = nullptr;
    tProjektion *m_projection = nullptr;
    tShutdownFn m_shutdown;
    std::array<tNetLinkConfig, kLinks> m_configs;
    std::string m_folder;
    int32_t m_peerWidth = 800;
    int32_t m_peerHeight = 600;
    int32_t m_role = 0;
    bool m_hasNet = false;
    bool m_started = false;
    bool m_lastShowBlankPic = true;
    uint32_t m_pendingCommand = 0;
    // An end command is being carried out: later ones in this run are ignored.
    bool m_endLatched = false;
    // Remote commands taken before there was a main window to carry them out, in the order they came.
    std::vector<tRemoteCommand> m_heldCommands;
    // The last answer to the switch-on question and when it was given.
    bool m_burstAnswer = false;
    bool m_burstAsked = false;
    bool m_asking = false;
    uint32_t m_burstStart = 0;
    QImage m_receivedPic;
    QImage m_receivedBlank;
    // What came before there was a projection window: a projector PC's links start with the settings, before
    // the windows, and may take the controller's messages while the splash runs events. The last state's switches
    // and the last slide are shown, in the order they came, once the window is there.
    struct tHeld {
        std::optional<tNetStateRec> State;
        std::unique_ptr<tLiteral> Text;
        std::string NextLine;
        bool Picture = false;   // the slide is the received picture
        bool Blank = false;     // a blank picture came
        bool StateLast = false; // the state came after the slide
    };
    tHeld m_held;
    tNetErrors m_linkErrors;
    tBrokerSink m_brokerSink{*this};
    std::array<std::unique_ptr<tNetIO>, kLinks> m_links;
};
