/*
 * Builds six tNetIO links that report back to this hub as their event handler, and restarts them
 * whenever the settings that shape them change. On a controller it fans pictures, texts, blanks
 * and state records out to every link. On a projector PC it turns what arrives into settings and
 * projection calls; whatever comes before a projection window exists is kept in m_held and
 * replayed by ShowHeld once SetProjection gives one. Remote commands from a link are queued onto
 * the event loop and held until SetHost gives a main window, while link errors go through
 * m_linkErrors to both the host's panel and the projection.
 */
#include "links/uNetwork.h"

#include "core/uGlobals.h"
#include "core/uPaths.h"
#include "core/uRemoteCmds.h"
#include "core/uRoutines.h"
#include "platform/uShutdown.h"
#include "platform/uUiServices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <utility>

namespace {

std::vector<std::string> SplitAddresses(const std::string &text)
{
    std::vector<std::string> out;
    for (const QString &part : QStr(text).split(QRegularExpression("[\\s,;]+"), Qt::SkipEmptyParts))
        out.push_back(StdStr(part));
    return out;
}

} // namespace

tNetwork::tNetwork(tGlobals &globals, const tFrameClock &clock) : m_globals(globals), m_clock(clock)
{
    // The default shutdown runs the configured shutdown command; SetShutdown can replace it.
    m_shutdown = [this] { return ShutdownWindows(m_globals.GetShutdownCmd()); };
    // Links are numbered 1..kLinks but the array is 0-based, so link i sits in slot i-1, the same
    // mapping GetLink and m_configs use.
    for (int i = 1; i <= kLinks; ++i)
        m_links[static_cast<size_t>(i - 1)] = std::make_unique<tNetIO>(i, static_cast<tNetIOEvents &>(*this));
}

tNetwork::~tNetwork()
{
    SetProjection(nullptr);
}

void tNetwork::SetProjection(tProjektion *projection)
{
    // The old projection is unhooked only if it still points at this hub, so one that another hub
    // has taken over keeps its pointers.
    if (m_projection && m_projection->LinkHub == this) {
        m_projection->LinkHub = nullptr;
        m_projection->ReceivedPicture = nullptr;
        m_projection->ReceivedBlank = nullptr;
    }
    m_projection = projection;
    if (!projection)
        return;
    projection->LinkHub = this;
    // A null image is handed on as nullptr, so the projection gets no picture rather than an empty
    // one.
    projection->ReceivedPicture = m_receivedPic.isNull() ? nullptr : &m_receivedPic;
    projection->ReceivedBlank = m_receivedBlank.isNull() ? nullptr : &m_receivedBlank;
    // The pointers are set first because the held blank switch replayed here relies on
    // ReceivedBlank.
    ShowHeld();
    projection->SetLinkError(m_linkErrors.Shown());
}

void tNetwork::SetHost(tNetworkHost *host)
{
    m_host = host;
    if (!host)
        return;
    if (!m_linkErrors.Shown().empty())
        host->ShowError(m_linkErrors.Shown());
    // std::exchange empties the list before the replay, so each held command is queued exactly
    // once, in the order it came.
    for (const tRemoteCommand &command : std::exchange(m_heldCommands, {}))
        QueueRemoteCommand(command);
}

void tNetwork::FollowSettings()
{
    m_globals.RegisterReceiver(tSettingsReceiver::LinkHub, [this] { ApplyNetSettings(); }, this);
}

tNetLinkConfig tNetwork::ConfigOf(const tGlobals &g, int link) const
{
    tNetLinkConfig c;
    c.OnIP = g.GetNetOnIP();
    // Kept with its trailing separator, so that the same folder typed with or without one is the same setting.
    c.Folder = g.GetNetDir().empty() ? std::string() : IncludeTrailingDelimiter(g.GetNetDir());
    // Address and port differ per link; the receiving port and the allowed peers are the same for
    // all six.
    c.Address = g.GetIPnum(link);
    c.Port = g.GetIPport(link);
    c.RecPort = g.GetRecIPport();
    c.AllowedPeers = SplitAddresses(g.GetRecIPallowed());
    c.MaxPayload = NetMaxPayload(g.GetNetMaxFrameMB());
    return c;
}

bool tNetwork::SameNetSettings() const
{
    // Role and the network switch are compared as well, since they decide whether the links send,
    // receive or stay stopped.
    if (m_role != m_globals.GetRole() || m_hasNet != m_globals.GetHasNet())
        return false;
    // Each stored config is compared with a freshly built one through tNetLinkConfig's operator==.
    for (int i = 1; i <= kLinks; ++i)
        if (!(m_configs[static_cast<size_t>(i - 1)] == ConfigOf(m_globals, i)))
            return false;
    return true;
}

void tNetwork::ApplyNetSettings()
{
    // The first call always goes through, even when the settings equal the defaults in m_configs,
    // so the links do get started once.
    if (m_started && SameNetSettings())
        return;
    m_started = true;
    // Every link is stopped before reconfiguring, including when the network is now switched off.
    for (auto &link : m_links)
        link->Stop();
    // What the links report from now on is of the new settings; without links there is no link error.
    const bool errorShown = !m_linkErrors.Shown().empty();
    m_linkErrors = tNetErrors();
    m_role = m_globals.GetRole();
    m_hasNet = m_globals.GetHasNet();
    for (int i = 1; i <= kLinks; ++i)
        m_configs[static_cast<size_t>(i - 1)] = ConfigOf(m_globals, i);
    // Without the network the links stay stopped and only the display is refreshed.
    if (!m_hasNet) {
        if (errorShown)
            ShowLinkError();
        return;
    }
    // The role sets the direction for all links together: a projector PC receives on each, any
    // other role sends.
    for (int i = 1; i <= kLinks; ++i) {
        const tNetLinkConfig &config = m_configs[static_cast<size_t>(i - 1)];
        // The links poll one folder through the first one's view of it: one watch of its writers, one log.
        if (IsProjectorPc())
            GetLink(i).StartReceiving(config, GetLink(1).Folder());
        else
            GetLink(i).StartSending(config, GetLink(1).Folder());
    }
}

template <typename F> void tNetwork::ForAllLinks(F call)
{
    for (auto &link : m_links)
        call(*link);
}

// ---- publishing

void tNetwork::SendPic(const std::string &fileName)
{
    // Nothing is published from a projector PC.
    if (!IsProjectorPc())
        ForAllLinks([&](tNetIO &link) { link.SendPic(fileName); });
}

void tNetwork::SendText(const tLiteralBase &item, const std::string &nextLine)
{
    if (!IsProjectorPc())
        ForAllLinks([&](tNetIO &link) { link.SendText(item, nextLine); });
}

bool tNetwork::FillStateRec(tNetStateRec &record) const
{
    if (!m_projection)
        return false;
    // Calls the free function of the same name; m_pendingCommand rides in every record built while
    // it is nonzero.
    record = ::FillStateRec(m_globals, *m_projection, m_pendingCommand);
    return true;
}

void tNetwork::SendState()
{
    tNetStateRec record;
    if (IsProjectorPc() || !FillStateRec(record))
        return;
    ForAllLinks([&](tNetIO &link) { link.SendState(record); });
}

void tNetwork::SendBlank()
{
    const std::string &file = m_globals.GetBlankPicFile();
    if (!IsProjectorPc() && !file.empty())
        ForAllLinks([&](tNetIO &link) { link.SendBlank(file); });
}

void tNetwork::SendRemoteCommand(uint32_t code)
{
    if (IsProjectorPc() || !m_projection)
        return;
    // Every link that has a peer now is waited for, each by its own count of states sent.
    std::vector<std::pair<tNetIO *, uint64_t>> waiting;
    ForAllLinks([&](tNetIO &link) {
        if (link.Active() && link.Connected())
            waiting.emplace_back(&link, link.SentStates());
    });
    // The code stays set after return, so later records, such as the one sent to a newly connected
    // peer, carry it too.
    m_pendingCommand = code;
    SendState();
    const auto allSent = [&waiting] {
        for (const auto &[link, before] : waiting)
            if (link->SentStates() <= before)
                return false;
        return true;
    };
    // Elapsed time uses unsigned subtraction, which stays correct across a wrap of NowMs.
    const uint32_t start = m_clock.NowMs();
    QEventLoop loop;
    QTimer poll;
    // Polls every millisecond; the loop ends when all waited links have sent, or once
    // kEndCommandWaitMs has passed.
    poll.setInterval(1);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (allSent() || m_clock.NowMs() - start >= kEndCommandWaitMs)
            loop.quit();
    });
    // With no link waited for, the list is empty and allSent is true at once, so the loop never
    // runs.
    if (allSent())
        return;
    poll.start();
    // ExcludeUserInputEvents keeps keys and clicks unhandled while waiting, whereas timers and
    // socket events still run.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// ---- link events

// Logged at once: on a projector PC the windows come later, and its main window stays hidden.
void tNetwork::LinkStatusChanged(tNetIO &link)
{
    // The error is logged only when Report returns true.
    if (m_linkErrors.Report(link.Index(), link.ErrorText())) {
        const tNetLinkConfig &config = m_configs[static_cast<size_t>(link.Index() - 1)];
        // A folder link names its folder in the log; an IP link adds nothing.
        const std::string where = config.OnIP ? std::string() : " (" + config.Folder + ")";
        qWarning().noquote() << QString("Network: link %1: ").arg(link.Index()) + QStr(link.ErrorText() + where);
    }
    // The display is refreshed on every status change, whether or not it was logged.
    ShowLinkError();
}

void tNetwork::ShowLinkError()
{
    const std::string shown = m_linkErrors.Shown();
    if (m_host)
        m_host->ShowError(shown);
    if (m_projection)
        m_projection->SetLinkError(shown);
}

void tNetwork::LinkConnected(tNetIO &link)
{
    m_linkErrors.Works(link.Index());
    if (IsProjectorPc())
        return;
    if (m_projection)
        m_projection->RenderSlide(); // the new peer gets the slide at once
    // An end command already under way stays in every record from now on.
    const uint32_t pending = m_pendingCommand;
    // Switch-on is added only when no end command is pending and the projector is switched over
    // serial, asking the user only if so configured.
    if (pending == 0 && m_globals.GetSerialOnProj() && (!m_globals.GetSerialNetAskOn() || AskProjectorOn()))
        m_pendingCommand = CmdProjectorOn;
    SendState();
    m_pendingCommand = pending;
    SendBlank();
    m_peerWidth = 1024;
    m_peerHeight = 768;
    if (m_host)
        m_host->ResizePreview();
}

bool tNetwork::AskProjectorOn()
{
    const uint32_t now = m_clock.NowMs();
    // Within kConnectBurstMs the last answer is reused; e.g. answered at 5000 ms, a connect at
    // 6500 gets it (1500 < 2000), while one at 7000 asks again.
    if (m_burstAsked && now - m_burstStart < kConnectBurstMs)
        return m_burstAnswer;
    if (m_asking)
        return false; // a connect while the question is open: its answer reaches the next connect
    // Set around the question box, so that a connect handled while it is open takes the early
    // return above.
    m_asking = true;
    m_burstAnswer = QuestionBox("Bekapcsoljuk a projektort?", MsgButtons::YesNo) == MsgResult::Yes;
    m_asking = false;
    m_burstAsked = true;
    // The clock is read again after the box closes, so the time the question stayed open is not
    // counted.
    m_burstStart = m_clock.NowMs();
    return m_burstAnswer;
}

void tNetwork::ScrSizeReceived(tNetIO &, const tScrSize &size)
{
    if (size.Width != m_peerWidth || size.Height != m_peerHeight) {
        m_peerWidth = 1024;
        m_peerHeight = 768;
        if (m_host)
            m_host->ResizePreview();
    }
    // A peer's chorus flag turns forced chorus on here; this path never turns it off.
    if (size.Chorus)
        m_globals.SetForcedKorus(true);
    SendState();
}

void tNetwork::AskSizeReceived(tNetIO &)
{
    const tGlobalVars &v = m_globals.Vars();
    // The chorus flag sent out is set when either forced chorus or forced schola is on.
    const tScrSize size{m_peerWidth, m_peerHeight, v.ForcedKorus || v.ForcedSchola};
    ForAllLinks([&](tNetIO &link) { link.SendScrSize(size); });
}

// ---- what a projector PC receives; a controller's links drop it

void tNetwork::StateReceived(tNetIO &, const tNetStateRec &record)
{
    if (IsProjectorPc())
        ApplyState(record, true);
}

void tNetwork::ApplyRemoteState(const tNetStateRec &record)
{
    // The broker path passes fromLink false, so no remote command in the record is queued.
    ApplyState(record, false);
}

void tNetwork::ApplyState(const tNetStateRec &record, bool fromLink)
{
    std::function<void(const tRemoteCommand &)> run;
    // For the broker path run is left empty.
    if (fromLink)
        run = [this](const tRemoteCommand &command) { QueueRemoteCommand(command); };
    // The settings in any case; the projection's switches wait for the window when there is none yet.
    if (!ApplyReceivedState(record, m_globals, nullptr, run))
        return;
    // Stored even without a window, so a blank picture arriving later uses the switch of the
    // latest record.
    m_lastShowBlankPic = record.ShowBlankPic;
    if (!m_projection) {
        // Only the newest state is kept; StateLast marks that it came after any held slide.
        m_held.State = record;
        m_held.StateLast = true;
        return;
    }
    ShowState(record);
}

void tNetwork::ShowState(const tNetStateRec &record)
{
    ShowReceivedState(record, *m_projection);
    // The highlight position is applied here only when the display properties changed and the item
    // was drawn again.
    if (FollowReceivedProps())
        m_projection->SetHighlightPos(record.HighlightPos);
}

bool tNetwork::FollowReceivedProps()
{
    if (!m_projection)
        return false;
    const tCommonProperties props = ProfileDisplayProperties(m_globals.Profil());
    // Equal properties: nothing is redrawn and false is returned.
    if (props == m_projection->CurrentProps())
        return false;
    m_projection->CurrentProps() = props;
    m_projection->ShowAgain();
    return true;
}

void tNetwork::TextReceived(tNetIO &, tLiteral &&text, std::string &&nextLine)
{
    if (IsProjectorPc())
        ApplyRemoteText(std::move(text), std::move(nextLine));
}

void tNetwork::ApplyRemoteText(tLiteral &&text, std::string &&nextLine)
{
    // Forced schola follows the next line: on when one came, off when it is empty.
    m_globals.SetForcedSchola(!nextLine.empty());
    // Member by member: a literal has no move of its own, and its lines can be megabytes long.
    auto shown = std::make_unique<tLiteral>();
    shown->Name = std::move(text.Name);
    shown->Lines = std::move(text.Lines);
    if (!m_projection) {
        // A held text replaces any held picture, and a held state now counts as earlier than this
        // slide.
        m_held.Text = std::move(shown);
        m_held.NextLine = std::move(nextLine);
        m_held.Picture = false;
        m_held.StateLast = false;
        return;
    }
    ShowText(std::move(shown), nextLine);
}

void tNetwork::ShowText(std::unique_ptr<tLiteral> text, const std::string &nextLine)
{
    // The properties are reset from the profile before the item is set, so the new text is drawn
    // in them.
    m_projection->CurrentProps() = ProfileDisplayProperties(m_globals.Profil());
    m_projection->SetNextLine(nextLine);
    m_projection->SetCurrentItem(std::move(text));
    m_projection->SetHighlightPos(0);
}

void tNetwork::PicReceived(tNetIO &, QIODevice &stream, const std::string &hint)
{
    if (IsProjectorPc())
        ApplyRemotePic(stream, hint);
}

void tNetwork::ApplyRemotePic(QIODevice &stream, const std::string &formatHint)
{
    QImage picture = ReadNetPicture(stream, formatHint);
    if (picture.isNull())
        return; // the previous picture stays
    m_receivedPic = std::move(picture);
    if (!m_projection) {
        // A held picture replaces any held text, and a held state now counts as earlier than it.
        m_held.Text.reset();
        m_held.Picture = true;
        m_held.StateLast = false;
        return;
    }
    ShowPicture();
}

void tNetwork::ShowPicture()
{
    // Re-pointed each time, since SetProjection leaves it null when the picture was still null
    // then.
    m_projection->ReceivedPicture = &m_receivedPic;
    m_projection->SetCurrentItem(nullptr);
}

void tNetwork::BlankReceived(tNetIO &, QIODevice &stream, const std::string &hint)
{
    if (IsProjectorPc())
        ApplyRemoteBlank(stream, hint);
}

void tNetwork::ApplyRemoteBlank(QIODevice &stream, const std::string &formatHint)
{
    QImage picture = ReadNetPicture(stream, formatHint);
    if (picture.isNull())
        return;
    m_receivedBlank = std::move(picture);
    if (!m_projection) {
        m_held.Blank = true;
        return;
    }
    m_projection->ReceivedBlank = &m_receivedBlank;
    // Blank messages carry no switch, so the one from the latest state record decides whether the
    // blank shows.
    m_projection->SetShowBlankPic(m_lastShowBlankPic);
}

// In the order it came, as the live entries above would have shown it (SetProjection pointed the projection at
// the received pictures).
void tNetwork::ShowHeld()
{
    // std::exchange empties m_held, so nothing is replayed twice.
    tHeld held = std::exchange(m_held, {});
    if (held.Blank)
        m_projection->SetShowBlankPic(m_lastShowBlankPic);
    // A state held before the slide is shown first so the slide ends up current; one held after it
    // is shown last so its switches win.
    if (held.State && !held.StateLast)
        ShowState(*held.State);
    if (held.Text)
        ShowText(std::move(held.Text), held.NextLine);
    else if (held.Picture)
        ShowPicture();
    if (held.State && held.StateLast)
        ShowState(*held.State);
}

// ---- remote commands: only a projector PC, only from its own link, never inside the receive handler

void tNetwork::QueueRemoteCommand(const tRemoteCommand &command)
{
    // The command is copied into the lambda and run in a later turn of the event loop, outside the
    // receive handler.
    QMetaObject::invokeMethod(this, [this, command] { DoRemoteCommand(command); }, Qt::QueuedConnection);
}

void tNetwork::DoRemoteCommand(const tRemoteCommand &command)
{
    if (!m_host) {
        m_heldCommands.push_back(command); // the windows are not there yet
        return;
    }
    // On and off run each time they come; only close and shutdown fall through to the latch, and
    // other actions are ignored.
    switch (command.Action) {
    case tRemoteAction::ProjectorOn:
        m_host->ProjectorOn();
        return;
    case tRemoteAction::ProjectorOff:
        m_host->ProjectorOff();
        return;
    case tRemoteAction::CloseProgram:
    case tRemoteAction::ShutdownPc:
        break;
    default:
        return;
    }
    // The same end command over several links or sends runs once; one that is carried out ends the program.
    if (std::exchange(m_endLatched, true))
        return;
    if (!command.KeepProjectorOn)
        m_host->ProjectorOff();
    if (command.Action == tRemoteAction::ShutdownPc) {
        // Without a shutdown function the error stays empty and no message is shown.
        const std::string error = m_shutdown ? m_shutdown() : std::string();
        if (!error.empty())
            MsgBox("Nem sikerül a rendszert leállítani!\r" + error, "Shutdown failed", MsgIcons::Stop);
    }
    // The program closes even when the shutdown failed, after its message box is dismissed.
    m_host->CloseProgramRemotely();
}
