/*
 * Answers questions about the monitors from Qt's current screen list, fetched again on every call,
 * so an index means whatever screen holds that place at the moment; an invalid index gives empty
 * geometry rather than an error. tMonitorWatch connects to screen arrival, removal and each
 * screen's geometry signals, and folds any burst of them into one deferred call of its callback.
 */
#include "display/uMonitors.h"

#include "core/uRoutines.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace {

QScreen *ScreenAt(int i)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Negative or past-the-end indexes give null, which each caller turns into an empty result.
    return i >= 0 && i < screens.size() ? screens.at(i) : nullptr;
}

} // namespace

int MonitorCount()
{
    return static_cast<int>(QGuiApplication::screens().size());
}

QPoint MonitorTopLeft(int i)
{
    const QScreen *screen = ScreenAt(i);
    return screen ? screen->availableGeometry().topLeft() : QPoint();
}

QSize MonitorSize(int i)
{
    const QScreen *screen = ScreenAt(i);
    return screen ? screen->availableGeometry().size() : QSize(0, 0);
}

std::string MonitorDescription(int i)
{
    const QScreen *screen = ScreenAt(i);
    if (!screen)
        return "Monitor #" + std::to_string(i);
    const QRect r = screen->geometry();
    return "#" + std::to_string(i + 1) + " \"" + StdStr(screen->name()) + "\" ( " + std::to_string(r.left()) +
           " ; " + std::to_string(r.top()) + " ) / ( " + std::to_string(r.width()) + " x " +
           std::to_string(r.height()) + " )";
}

bool OnAMonitor(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&rect](const QScreen *screen) { return screen->availableGeometry().contains(rect); });
}

QPoint CentredOnMonitor(QSize size, int i)
{
    const QRect area(MonitorTopLeft(i), MonitorSize(i));
    QRect centred(QPoint(), size);
    centred.moveCenter(area.center());
    // Clamping keeps the corner inside the area: a 1200-wide window on a 1024-wide area would
    // start left of it, so x becomes the area's left.
    return QPoint(std::max(centred.left(), area.left()), std::max(centred.top(), area.top()));
}

tMonitorWatch::tMonitorWatch(std::function<void()> changed, QObject *parent)
    : QObject(parent), m_changed(std::move(changed))
{
    // A new screen gets its own geometry connections before the change is queued.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        Watch(screen);
        Queue();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &tMonitorWatch::Queue);
    for (QScreen *screen : QGuiApplication::screens())
        Watch(screen);
}

void tMonitorWatch::Watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &tMonitorWatch::Queue);
    connect(screen, &QScreen::availableGeometryChanged, this, &tMonitorWatch::Queue);
}

void tMonitorWatch::Queue()
{
    // Only one call is pending at a time; later signals in the same burst are dropped here.
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the callback, so a change raised during it queues a fresh call.
            m_queued = false;
            m_changed();
        },
        Qt::QueuedConnection);
}
