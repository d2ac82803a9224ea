/*
 * Implements construction, defaults, change batching and receiver notification for the settings
 * object. It also holds the indexed setters for buttons, signals and links, and the monitor-based
 * window placement. Each setter goes through Change, which calls NotifyChanged only when the value
 * differs. Inside a BeginUpdate/EndUpdate batch that only marks a pending change, and EndUpdate
 * sends one SettingsChanged for the whole batch. The newest object is the one Globals() returns,
 * and each object remembers the one it replaced so that its destructor can restore it.
 */
#include "core/uGlobals.h"

#include "core/uCommBtnCodes.h"
#include "platform/uMonitorSource.h"

#include <algorithm>

namespace {

// Set by each constructor, and restored by the destructor of the object in force.
tGlobals *g_globals = nullptr;

constexpr int kCommBtns = 8;
constexpr int kCommSigns = 2;
constexpr int kLinks = 6;

} // namespace

tGlobals *Globals()
{
    return g_globals;
}

tGlobals::tGlobals(std::vector<std::string> fontFamilies, QObject *parent)
    : QObject(parent), m_fontFamilies(std::move(fontFamilies)), m_previous(g_globals)
{
    // Must run before SetDefaults, which gives the general profile this font.
    m_defaultFont = ChooseDefaultFont(m_fontFamilies);
    SetDefaults();
    // The object becomes current only after its defaults are in place.
    g_globals = this;
}

tGlobals::~tGlobals()
{
    // An older object destroyed out of order leaves the current pointer alone.
    if (g_globals == this)
        g_globals = m_previous;
    // A batch still open is closed here, so a pending change still reaches the receivers.
    EndUpdate();
}

std::string tGlobals::ChooseDefaultFont(const std::vector<std::string> &fontFamilies)
{
    // The first preferred family that is installed wins; otherwise the first installed family is
    // used, and "Sans" when the list is empty.
    for (const char *wanted : {"Arial", "Liberation Sans", "Sans"})
        if (std::find(fontFamilies.begin(), fontFamilies.end(), wanted) != fontFamilies.end())
            return wanted;
    return fontFamilies.empty() ? "Sans" : fontFamilies.front();
}

void tGlobals::SetDirectories(const std::string &exeDir, const std::string &storeDir, const std::string &iniDiaDir,
                              const std::string &breviarDir)
{
    m_exeDir = exeDir;
    m_storeDir = storeDir;
    m_iniDiaDir = iniDiaDir;
    m_breviarDir = breviarDir;
}

void tGlobals::SetDefaults()
{
    // Assigns directly without NotifyChanged, so no receiver is told. Afterwards there is a single
    // general profile with every right, no profile index is selected, and that profile supplies
    // the current values.
    m_vars = tGlobalVars{};
    tProfil general;
    general.Name = "(általános)";
    SetProfileDefaults(general, m_defaultFont);
    general.Flags = ProfilRight::All;
    m_profiles.assign(1, general);
    m_profilIndex = -1;
    m_startProfilIndex = -1;
    m_windows = tWindowPlaces{};
    m_profil = m_profiles[0];
}

// ---- change notification ----------------------------------------------------------------------------------

void tGlobals::NotifyChanged()
{
    if (m_updating)
        m_changed = true;
    else
        SettingsChanged();
}

void tGlobals::BeginUpdate()
{
    // Batches do not nest: m_updating is a flag, so the first EndUpdate ends the batch.
    m_updating = true;
    m_changed = false;
}

void tGlobals::EndUpdate()
{
    // Without an open batch, nothing is sent.
    if (!m_updating)
        return;
    m_updating = false;
    if (m_changed) {
        m_changed = false;
        SettingsChanged();
    }
    m_changed = false;
}

void tGlobals::SettingsChanged()
{
    // A receiver may register or unregister others while it runs, so each slot is read when its turn comes.
    for (size_t i = 0; i < m_receivers.size(); ++i) {
        // Copied so that a receiver replacing or clearing its own slot does not destroy the
        // function while it runs.
        const tReceiver r = m_receivers[i];
        // A slot registered with a context is skipped once its QPointer has gone null; one
        // registered without a context runs whenever fn is set.
        if (r.fn && (!r.hasContext || r.context))
            r.fn();
    }
}

void tGlobals::RegisterReceiver(tSettingsReceiver slot, std::function<void()> fn, QObject *context)
{
    // hasContext tells "no context" apart from "context since destroyed", since both leave the
    // QPointer null.
    m_receivers[size_t(slot)] = tReceiver{std::move(fn), context, context != nullptr};
}

void tGlobals::UnregisterReceiver(tSettingsReceiver slot)
{
    m_receivers[size_t(slot)] = tReceiver{};
}

// ---- indexed settings -------------------------------------------------------------------------------------

void tGlobals::SetCommBtn(int n, int32_t code)
{
    // n is 1-based: SetCommBtn(1, 15) stores into CommBtn[0], and n outside 1..8 is ignored.
    if (n >= 1 && n <= kCommBtns)
        Change(m_vars.CommBtn[size_t(n - 1)], code);
}

int32_t tGlobals::GetCommBtn(int n) const
{
    return n >= 1 && n <= kCommBtns ? m_vars.CommBtn[size_t(n - 1)] : 0;
}

void tGlobals::SetCommSign(int n, int32_t code)
{
    if (n >= 1 && n <= kCommSigns)
        Change(m_vars.CommSign[size_t(n - 1)], code);
}

int32_t tGlobals::GetCommSign(int n) const
{
    return n >= 1 && n <= kCommSigns ? m_vars.CommSign[size_t(n - 1)] : 0;
}

std::string tGlobals::GetCommBtnCode(int n) const
{
    return ActionCode(GetCommBtn(n));
}

std::string tGlobals::GetCommSignCode(int n) const
{
    return SignalCode(GetCommSign(n));
}

void tGlobals::SetCommBtnCode(int n, const std::string &code)
{
    const int32_t action = FindActionCode(code);
    // Text that is no code changes nothing: "NEXT" stores 15, while "next" is ignored.
    if (action >= 0)
        SetCommBtn(n, action);
}

void tGlobals::SetCommSignCode(int n, const std::string &code)
{
    const int32_t signal = FindSignalCode(code);
    if (signal >= 0)
        SetCommSign(n, signal);
}

void tGlobals::SetIPnum(int n, const std::string &address)
{
    if (n >= 1 && n <= kLinks)
        Change(m_vars.IPnum[size_t(n - 1)], address);
}

std::string tGlobals::GetIPnum(int n) const
{
    return n >= 1 && n <= kLinks ? m_vars.IPnum[size_t(n - 1)] : std::string();
}

void tGlobals::SetIPport(int n, int32_t port)
{
    if (n >= 1 && n <= kLinks)
        Change(m_vars.IPport[size_t(n - 1)], port);
}

int32_t tGlobals::GetIPport(int n) const
{
    return n >= 1 && n <= kLinks ? m_vars.IPport[size_t(n - 1)] : 0;
}

void tGlobals::SetKotetList(std::shared_ptr<tKotetList> list)
{
    // Compares pointers, not contents, so handing in the same list again notifies nothing.
    if (list == m_kotetList)
        return;
    m_kotetList = std::move(list);
    NotifyChanged();
}

// ---- monitors and window places ---------------------------------------------------------------------------

int tGlobals::MonitorCount() const
{
    // Without a monitor source, one monitor is assumed.
    return m_monitors ? m_monitors->Count() : 1;
}

int32_t tGlobals::PresentMonitor(int32_t index) const
{
    // Only indices at or past the count become 0; with 2 monitors, 3 reads as 0.
    return index >= MonitorCount() ? 0 : index;
}

tRect tGlobals::FormStartRect(const tRect &formBounds, const tRect &saved, int32_t minWidth, int32_t minHeight)
{
    // A saved rectangle with a zero right or bottom counts as never saved.
    tRect r = (saved.Right != 0 && saved.Bottom != 0) ? saved : formBounds;
    // Minimum sizes grow the rectangle to the right and down, keeping Left and Top: a width of 300
    // with minWidth 400 sets Right to Left + 400.
    if (minWidth > 0 && r.Right - r.Left < minWidth)
        r.Right = r.Left + minWidth;
    if (minHeight > 0 && r.Bottom - r.Top < minHeight)
        r.Bottom = r.Top + minHeight;
    return r;
}

tRect tGlobals::FitRectToMonitor(const tRect &rect, int monitor) const
{
    const QRect bounds = m_monitors ? m_monitors->Bounds(monitor < 0 ? GetScrCtrl() : monitor) : QRect();
    const int32_t mx = bounds.x(), my = bounds.y(), mw = bounds.width(), mh = bounds.height();
    // No source, or a monitor reporting an empty size, leaves rect as it is.
    if (mw <= 0 || mh <= 0)
        return rect;
    tRect r = rect;
    auto shiftX = [&r](int32_t dx) { r.Left += dx; r.Right += dx; };
    auto shiftY = [&r](int32_t dy) { r.Top += dy; r.Bottom += dy; };
    // The near edges are moved inside first, then the far edges, so a rectangle larger than the
    // monitor ends flush with the monitor's right and bottom edges.
    if (r.Left < mx)
        shiftX(mx - r.Left);
    if (r.Top < my)
        shiftY(my - r.Top);
    if (r.Right > mx + mw)
        shiftX(mx + mw - r.Right);
    if (r.Bottom > my + mh)
        shiftY(my + mh - r.Bottom);
    // This clamp trims that overhang on the left and top. On a monitor at x 0 that is 1920 wide,
    // Left -100 Right 2100 shifts to 0..2200, then to -280..1920. Left then becomes 0, leaving
    // exactly the monitor's width.
    r.Left = std::max(r.Left, mx);
    r.Top = std::max(r.Top, my);
    return r;
}
