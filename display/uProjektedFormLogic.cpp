// The projection's logic: which slide is shown or held back, what is published, when a frame is composed.
#include "display/uProjektedForm.h"

#include "core/uGlobals.h"
#include "core/uRoutines.h"
#include "display/uPaintResizedText.h"
#include "display/uSlideAhead.h"
#include "platform/uUiServices.h"
#include "store/uTxTar.h"

#include <QFileInfo>

tProjectionSettings ProjectionSettingsOf(const tGlobals &globals)
{
    const tGlobalVars &v = globals.Vars();
    tProjectionSettings s;
    s.Role = v.Role;
    s.DualOn = globals.DualOn();
    s.HideCursor = v.HideCursor;
    s.ScrCtrl = globals.GetScrCtrl();
    s.ScrProj = globals.GetScrProj();
    s.Geometry = {v.Border.Left, v.Border.Top, v.Border.Right, v.Border.Bottom, v.ScrRot, v.HKey};
    s.SyncPoint = v.SyncPoint;
    s.ScholaOn = globals.ScholaOn();
    s.KorusOn = globals.KorusOn();
    s.AkkordOn = globals.AkkordOn();
    s.KottaOn = globals.KottaOn() && v.ShowKotta;
    s.HideMain = globals.GetHideMain();
    s.UseTransitions = globals.GetUseTransitions();
    s.MaxTransTime = static_cast<int32_t>(globals.GetMaxTransTime());
    s.ShowBlankPic = globals.GetShowBlankPic();
    s.BgMode = globals.GetBgMode();
    s.StretchMode = globals.GetStretchMode();
    s.BackTransPerc = globals.GetBackTransPerc();
    s.BlankTransPerc = globals.GetBlankTransPerc();
    s.NoTxtTitle = globals.GetNoTxtTitle();
    s.BlankPicFile = globals.GetBlankPicFile();
    s.HideTitle = globals.GetHideTitle();
    s.DefCharAttribs = globals.GetDefCharAttribs();
    s.AutoResize = globals.GetAutoResize();
    s.InverzKotta = globals.GetInverzKotta();
    s.KottaPerc = globals.GetKottaPerc();
    s.AkkordPerc = globals.GetAkkordPerc();
    return s;
}

namespace {

// The footer a text slide shows on a canvas this wide: the next line in schola mode, cut to what a row can show
// (a next line from a peer can be megabytes long).
std::string FooterOf(bool schola, const std::string &nextLine, int canvasWidth)
{
    return schola ? CutUtf8(nextLine, MaxRowBytes(canvasWidth)) : std::string();
}

} // namespace

QColor ColorOf(int32_t windowsColour)
{
    if (windowsColour == ColorNotSet)
        return Qt::black;
    const auto c = static_cast<uint32_t>(windowsColour);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int32_t WindowsColourOf(const QColor &colour)
{
    return int32_t(uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16);
}

// Tells the link hub (not on a projector PC, which only receives) and the broker client.
template <typename F> void tProjektion::Publish(F call)
{
    if (LinkHub && !IsProjectorPc())
        call(*LinkHub);
    if (Broker)
        call(*Broker);
}

tProjektion::tProjektion(tProjektedFrame &frame, tTextSlidePainter &painter, tSettingsSource settings)
    : m_frame(frame)
    , m_painter(painter)
    , m_read(std::move(settings))
{
    m_settings = m_read();
}

tProjektion::~tProjektion()
{
    FreeItem(m_current);
    FreeItem(m_pending);
}

bool tProjektion::IsController() const
{
    return m_settings.Role == PcRole::Controller;
}

bool tProjektion::IsProjectorPc() const
{
    return m_settings.Role == PcRole::Projector;
}

bool tProjektion::WindowVisible() const
{
    return !IsController() || m_settings.DualOn;
}

void tProjektion::ReadSettings()
{
    DropAhead();
    m_settings = m_read();
    const tProjectionSettings &settings = m_settings;
    m_frame.Geometry = settings.Geometry;
    m_frame.UseTransitions = settings.UseTransitions;
    m_frame.TransTime = settings.MaxTransTime;
    m_frame.DrawMode = settings.BgMode;
    m_frame.StretchMode = settings.StretchMode;
    m_frame.SyncPoint = settings.SyncPoint;
    m_showBlankPic = settings.ShowBlankPic;
}

void tProjektion::ApplySettings(QSize windowSize)
{
    ReadSettings();
    UpdateDrawArea(windowSize);
    RenderSlide();
    RequestRepaint();
    PublishState();
    PublishBlank();
}

void tProjektion::SetCurrentItem(const tTxBase *item)
{
    HandOver(CloneItem(item));
}

void tProjektion::SetCurrentItem(std::unique_ptr<tLiteral> text)
{
    HandOver(text.release());
}

void tProjektion::ShowAgain()
{
    if (!m_locked)
        Show(m_current);
    else if (!m_pending)
        m_pending = CloneItem(m_current);
}

// owned is this projection's to free (a verse is its song's, which FreeItem knows).
void tProjektion::HandOver(tTxBase *owned)
{
    if (m_locked) {
        FreeItem(m_pending);
        m_pending = owned;
        return;
    }
    Show(owned);
}

// item is the one shown already when the slide is only drawn again.
void tProjektion::Show(tTxBase *item)
{
    if (item != m_current)
        FreeItem(m_current);
    m_converted.reset();
    m_current = item;
    m_painter.SetHighlightPos(0);
    m_layoutCached = false;
    m_drawnAhead = false;
    UpdateDrawArea(m_windowSize);
    RenderSlide();
    if (m_contentShown || WallNotice() != m_noticeOnWall)
        RequestRepaint();
}

void tProjektion::SetNextLine(const std::string &text)
{
    (m_locked ? m_pendingNextLine : m_nextLine) = text;
}

void tProjektion::SetLocked(bool on)
{
    if (on == m_locked)
        return;
    DropAhead();
    if (on) {
        m_pendingProps = m_props;
        m_pendingNextLine = m_nextLine;
        m_locked = true;
        return;
    }
    m_locked = false;
    m_props = m_pendingProps;
    m_nextLine = m_pendingNextLine;
    if (m_pending) {
        tTxBase *held = m_pending;
        m_pending = nullptr;
        Show(held);
    }
}

void tProjektion::SetProjecting(bool on)
{
    if (on && !m_projecting)
        m_keepPhoto = Photo && Photo->Visible();
    m_projecting = on;
    m_contentShown = on || ScholaOn();
    if (m_contentShown) {
        if (m_undrawn)
            DrawSlide();
        if (Ahead && !m_aheadWaiting.empty())
            Ahead->DrawAhead(std::exchange(m_aheadWaiting, {}));
    }
    const int perc = m_contentShown ? m_settings.BackTransPerc : m_settings.BlankTransPerc;
    m_alpha = 255 - perc * 255 / 100;
    PublishState();
    RequestRepaint();
}

void tProjektion::SetShowBlankPic(bool on)
{
    m_showBlankPic = on;
    if (!m_contentShown)
        RequestRepaint();
    PublishState();
}

int tProjektion::GetHighlightPos() const
{
    return m_painter.HighlightPos();
}

void tProjektion::SetHighlightPos(int pos)
{
    const int old = GetHighlightPos();
    if (pos == old)
        return;
    const tLiteralBase *text = ShownText();
    if (text && (m_drawnAhead || m_undrawn)) {
        // Lay the slide out first, so that the position is clamped to its own words.
        m_frame.FillBackBuffer(ColorOf(m_props.BkColor));
        DrawTextSlide(*text, false);
        m_layoutCached = true;
        m_drawnAhead = false;
        m_undrawn = false;
    }
    m_painter.SetHighlightPos(pos);
    if (!text)
        return;
    DrawTextSlide(*text, m_layoutCached);
    m_layoutCached = true;
    if (GetHighlightPos() == old)
        return;
    if (m_contentShown)
        RequestRepaint();
    PublishState();
}

void tProjektion::SetLinkError(const std::string &text)
{
    m_linkError = text;
    if (WallNotice() != m_noticeOnWall)
        RequestRepaint();
}

std::string tProjektion::WallNotice() const
{
    const bool received = m_current || ReceivedPicture;
    return IsProjectorPc() && !received ? m_linkError : std::string();
}

bool tProjektion::UpdateDrawArea(QSize windowSize)
{
    m_windowSize = windowSize;
    if (!m_frame.UpdateDrawArea(windowSize, IsController()))
        return false;
    m_layoutCached = false; // a fit made for the old size no longer fits
    DropAhead();
    return true;
}

void tProjektion::RenderSlide()
{
    ReadTextFile();
    if (m_contentShown) {
        DrawSlide();
    } else {
        // Drawn when the content first shows: until then the projection shows the blank frame and keeps no
        // full-screen buffer for a slide nobody sees.
        m_undrawn = true;
        m_layoutCached = false;
        m_drawnAhead = false;
        m_frame.FillBackBuffer(ColorOf(m_props.BkColor));
    }
    PublishSlide();
}

void tProjektion::ReadTextFile()
{
    m_converted.reset();
    m_textFileFound = false;
    if (!dynamic_cast<const tText *>(m_current))
        return;
    // A missing file shows the background alone, here and on the projector PCs: not its name as a title.
    m_textFileFound = QFileInfo(QStr(m_current->Name)).isFile();
    m_converted = m_textFileFound ? LoadTextAsLiteral(m_current->Name, m_settings.NoTxtTitle) : std::make_unique<tLiteral>();
}

void tProjektion::DrawSlide()
{
    m_undrawn = false;
    const auto *text = dynamic_cast<const tLiteralBase *>(m_current);
    // A frame drawn ahead replaces the whole back buffer. Filling one first would, when the shown frame holds
    // the old buffer, fill a new buffer only to drop it: a frame's worth of fresh pages inside the key press.
    const bool drawnAhead = text && !m_layoutCached && CopyFrameDrawnAhead(*text);
    // The shown slide's own background, also while later properties wait behind the lock.
    if (!drawnAhead)
        m_frame.FillBackBuffer(ColorOf(m_props.BkColor));
    if (!m_current) {
        if (IsProjectorPc() && ReceivedPicture)
            DrawPicture(m_frame.BackBuffer(), *ReceivedPicture, static_cast<int32_t>(tDrawMode::Fit), m_settings.StretchMode);
    } else if (dynamic_cast<const tKep *>(m_current)) {
        m_frame.DrawPictureFile(m_frame.BackBuffer(), m_current->Name, static_cast<int32_t>(tDrawMode::Fit));
    } else if (text) {
        if (!drawnAhead) {
            DrawTextSlide(*text, m_layoutCached);
            m_layoutCached = true;
            m_drawnAhead = false;
        }
    } else if (m_textFileFound) {
        DrawTextSlide(*m_converted, m_layoutCached);
        m_layoutCached = true;
    }
}

void tProjektion::PublishSlide()
{
    if (!m_current)
        return;
    if (dynamic_cast<const tKep *>(m_current)) {
        const std::string name = m_current->Name;
        Publish([&](tProjectionPublisher &p) { p.SendPic(name); p.StateChanged(); });
    } else if (const auto *text = dynamic_cast<const tLiteralBase *>(m_current)) {
        const std::string next = KorusOn() ? m_nextLine : std::string();
        Publish([&](tProjectionPublisher &p) { p.SendText(*text, next); p.StateChanged(); });
    } else if (m_converted) {
        const tLiteral &converted = *m_converted;
        Publish([&](tProjectionPublisher &p) { p.SendText(converted, std::string()); p.StateChanged(); });
    }
}

void tProjektion::DrawTextSlide(const tLiteralBase &item, bool repaintOnly)
{
    if (repaintOnly)
        m_frame.FillBackBuffer(ColorOf(m_props.BkColor));
    QImage &canvas = m_frame.BackBuffer();
    m_painter.Draw(canvas, item, m_props, FooterOf(ScholaOn(), m_nextLine, canvas.width()), repaintOnly);
}

tAheadSlide tProjektion::AheadSlideOf(const tLiteralBase &item, const tCommonProperties &props,
                                      const std::string &nextLine) const
{
    // Only what the slide can show: a frame is looked up for every slide shown, and a text can be megabytes long.
    tAheadSlide slide;
    slide.Size = m_frame.DrawAreaSize();
    slide.Title = TextSlideTitle(item, slide.Size.width());
    ForEachShownLine(item.Lines, slide.Size, [&slide](std::string_view line) { slide.Lines.push_back(line); });
    slide.Props = props;
    slide.Footer = FooterOf(ScholaOn(), nextLine, slide.Size.width());
    slide.Settings = m_read();
    return slide;
}

// A step to a slide whose frame is ready only copies it.
bool tProjektion::CopyFrameDrawnAhead(const tLiteralBase &item)
{
    if (!Ahead || Ahead->ReadyCount() == 0)
        return false; // no frame to look for: the slide's text is not copied for nothing
    QImage frame = Ahead->ReadyFrame(AheadSlideOf(item, m_props, m_nextLine));
    if (frame.isNull())
        return false;
    m_frame.SetBackBuffer(std::move(frame));
    m_drawnAhead = true;
    return true;
}

void tProjektion::DrawAhead(const std::vector<tComing> &slides)
{
    if (!Ahead || m_locked || m_frame.DrawAreaSize().isEmpty())
        return;
    std::vector<tAheadSlide> wanted;
    for (const tComing &coming : slides)
        if (const auto *text = dynamic_cast<const tLiteralBase *>(coming.Item))
            wanted.push_back(AheadSlideOf(*text, coming.Props, coming.NextLine));
    if (m_contentShown)
        Ahead->DrawAhead(std::move(wanted));
    else
        m_aheadWaiting = std::move(wanted);
}

void tProjektion::DropAhead()
{
    m_aheadWaiting.clear();
    if (Ahead)
        Ahead->Drop();
}

const tLiteralBase *tProjektion::ShownText() const
{
    if (m_converted)
        return m_converted.get();
    return dynamic_cast<const tLiteralBase *>(m_current);
}

void tProjektion::RequestRepaint()
{
    if (m_repaintQueued)
        return;
    m_repaintQueued = true;
    QMetaObject::invokeMethod(this, [this] { DoRepaint(); }, Qt::QueuedConnection);
}

void tProjektion::DoRepaint()
{
    m_repaintQueued = false;
    ComposeFrame();
    if (OnFrameReady)
        OnFrameReady();
    if (!Photo)
        return;
    if (m_projecting)
        Photo->ShowFoto();
    else if (!m_keepPhoto)
        Photo->HideFoto();
}

void tProjektion::ComposeFrame()
{
    tBlankFrame blank;
    blank.OffColor = ColorOf(m_props.OffColor);
    blank.ShowPicture = m_showBlankPic;
    if (IsProjectorPc())
        blank.Received = ReceivedBlank;
    else
        blank.PictureFile = m_settings.BlankPicFile;
    m_noticeOnWall = WallNotice();
    m_frame.ComposeFrame(m_contentShown, blank, m_noticeOnWall);
}

void tProjektion::AskEnd(tProjectionHost *host)
{
    // Never a second question while one is open (a key repeated into the box, a click behind it).
    if (!IsProjectorPc() || m_asking)
        return;
    m_asking = true;
    const int answer = QuestionBox("Program vége?", MsgButtons::YesNo);
    m_asking = false;
    if (answer == MsgResult::Yes && host)
        host->CloseProgram();
}

void tProjektion::PublishState()
{
    Publish([](tProjectionPublisher &p) { p.StateChanged(); });
}

void tProjektion::PublishBlank()
{
    Publish([](tProjectionPublisher &p) { p.BlankChanged(); });
}

