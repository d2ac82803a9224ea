#pragma once
// Where the monitors are: their count, work areas and a one-line description, for placing the projection and
// photo windows, for pulling saved window rectangles onto a monitor and for the monitor choices in the settings.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <string>

class QScreen;

// Indexes count from 0 in the order the platform lists the screens.
int MonitorCount();
// Top-left corner and size of monitor i's work area (the area without panels); (0, 0) for an invalid index.
QPoint MonitorTopLeft(int i);
QSize MonitorSize(int i);
// "#2 "NAME" ( 1024 ; 0 ) / ( 800 x 600 )" from the full bounds, or "Monitor #i" for an invalid index.
std::string MonitorDescription(int i);
// Whether rect lies wholly in the work area of one monitor.
bool OnAMonitor(const QRect &rect);
// The top-left corner that centres a rectangle of that size on monitor i's work area; its top-left corner where
// the rectangle is larger.
QPoint CentredOnMonitor(QSize size, int i);

// Tells its owner when the monitors change: one comes (a projector switched on after the start), one goes, or
// one's bounds or work area change. A burst of changes (one xrandr call gives several) makes one call, from the
// event loop, after Qt has moved the windows of a monitor that went.
class tMonitorWatch final : public QObject {
public:
    explicit tMonitorWatch(std::function<void()> changed, QObject *parent = nullptr);

private:
    void Watch(QScreen *screen);
    void Queue();

    std::function<void()> m_changed;
    bool m_queued = false;
};
