/*
 * Holds the window-free logic behind the main window's services, each part reporting back through
 * callbacks or a host interface. tErrorReport moves every report onto its own thread and clears it
 * once Tick sees kShowMs pass. tProgressBar keeps the percent and text and passes both to its show
 * callback. tHoverPreview counts its steps per row, and tMainScreenMode keeps the window mode and
 * the Scroll Lock light in step.
 */
#include "app/uMainServicesLogic.h"

#include "platform/uScrollLock.h"

#include <QThread>
#include <algorithm>

tErrorReport::tErrorReport(tShow show, const tTickClock &clock, QObject *parent)
    : QObject(parent)
    , m_show(std::move(show))
    , m_clock(clock)
{
}

void tErrorReport::ShowError(const std::string &text)
{
    if (QThread::currentThread() == thread()) {
        Update(text);
        return;
    }
    // The copy of the text is the call's own; a call still queued when this object goes is dropped with it.
    QMetaObject::invokeMethod(this, [this, text] { Update(text); }, Qt::QueuedConnection);
}

void tErrorReport::Update(const std::string &text)
{
    m_text = text;
    // A zero m_hideAt means nothing is waiting to be hidden; a report at 5000 ms hides at 15000
    // ms.
    m_hideAt = text.empty() ? 0 : m_clock.NowMs() + kShowMs;
    m_show(m_text);
}

void tErrorReport::Tick()
{
    if (m_hideAt != 0 && m_clock.NowMs() >= m_hideAt)
        Update({});
}

tProgressCaptions ProgressCaptions(int percent, const std::string &text, int panelWidth)
{
    tProgressCaptions c;
    const std::string number = std::to_string(percent);
    if (percent < 50)
        c.P2 = number + "% " + text;
    else
        c.P1 = text + " " + number + "%";
    // With a 400-pixel panel, 30 % gives 120 pixels, and 150 % is clamped to the full 400.
    c.P1Width = panelWidth * std::clamp(percent, 0, 100) / 100;
    return c;
}

void tProgressBar::SetProgressText(const std::string &text)
{
    m_text = text;
    // A new text always restarts the bar at 0 %.
    ShowProgress(text.empty() ? -1 : 0);
}

void tProgressBar::ShowProgress(int percent)
{
    m_percent = percent;
    m_show(percent, m_text);
}

void tHoverPreview::Step(bool appActive, int row, int hintStart, int hintStop, bool mayShow)
{
    // A new row, no row or an inactive application frees the hint and restarts the countdown; if
    // the application is inactive and no row was set, there is nothing to free.
    if (!appActive || row != m_row || row < 0) {
        if (!appActive && m_row < 0)
            return;
        m_row = appActive ? row : -1;
        m_actions.Free();
        m_start = hintStart;
        return;
    }
    if (m_stop >= 0 && --m_stop == 0)
        m_actions.Free();
    if (!mayShow)
        return;
    // The countdown passes zero only once per row, so with hintStart 5 the row is shown on its
    // fifth step and never again while the mouse stays there.
    if (m_start >= 0 && --m_start == 0) {
        m_actions.Show(row);
        m_stop = hintStop;
    }
}

QRect PreviewRect(QSize panel, QSize projection)
{
    const int w = projection.width(), h = projection.height();
    int width = panel.width();
    // Panel 400x200 with 1024x768: height 300 is too high, so height becomes 200, width 266 and x
    // 134.
    int height = w > 0 ? h * width / w : h;
    if (height > panel.height()) {
        height = panel.height();
        width = h > 0 ? w * height / h : w;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    return {panel.width() - width, 0, width, height};
}

QRect RectBehindProjection(const QRect &window, const QRect &projection)
{
    if (projection.contains(window))
        return window;
    return {projection.topLeft(), window.size().boundedTo(projection.size())};
}

QRect FitIntoScreen(const QRect &window, const QRect &available)
{
    QRect fitted({}, window.size().boundedTo(available.size()));
    // The bounds stay ordered because the fitted size is never larger than the free area.
    fitted.moveLeft(std::clamp(window.left(), available.left(), available.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(window.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return fitted;
}

bool StoredListWidthApplies(int stored, int minimum)
{
    return stored >= std::max(30, minimum);
}

int ListPanelWidth(int stored, int room, int minimum)
{
    if (StoredListWidthApplies(stored, minimum))
        return stored;
    // Room 1200 gives 400; room 500 gives 250, since half the room caps the 300-pixel floor.
    return std::max(minimum, std::min(std::max(room / 3, 300), room / 2));
}

void tMainScreenMode::SetMainScreenMode(bool small)
{
    // m_switching rejects a call that comes back from inside the host's own switch.
    if (small == m_small || m_switching || m_host.InBoundsUpdate())
        return;
    m_switching = true;
    m_small = small;
    // The key is pressed only when the light differs from the new mode.
    if (m_scrollLock.State() != small)
        m_scrollLock.Press();
    if (small)
        m_host.HideBehindProjection();
    else
        m_host.ShowMain();
    m_switching = false;
}

void tMainScreenMode::SyncScrollLock()
{
    SetMainScreenMode(m_scrollLock.State());
}

void ProjectorOn(tProjectorScripts &scripts)
{
    scripts.Start(tProjectorScript::SwitchOn);
}

void ProjectorOff(tProjectorScripts &scripts, const std::function<void()> &processEvents)
{
    scripts.Start(tProjectorScript::SwitchOff);
    while (scripts.Running())
        processEvents();
}
